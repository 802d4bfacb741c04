#include "platform/ui/clipboard.h"

#include <dlfcn.h>
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include <algorithm>
#include <map>
#include <optional>
#include <memory>
#include <string>

#include "platform/base/codepage.h"
#include "platform/ui/app.h"
#include "platform/ui/registered_names.h"

namespace {

struct State {
  bool open = false;
  bool emptied = false;
  HWND openedBy = 0;
  HWND owner = 0;
  std::map<UINT, std::vector<BYTE>> pending;
  // What the desktop's clipboard offers, per format, as last asked; kept
  // only while its owner changes are heard, and forgotten on each change.
  bool ownerWatched = false;
  std::map<UINT, bool> offered;
  unsigned changes = 0;  // owner changes heard so far
};

State& state() {
  static State& s = *new State;  // never destroyed
  return s;
}

// The exchange format of a registered id; invalid for unknown ids.
std::optional<wxDataFormat> wxFormatOf(UINT format) {
  if (format == CF_TEXT) return wxDataFormat(wxDF_UNICODETEXT);
  std::string name;
  if (!GetRegisteredName(format, name)) return std::nullopt;
  return wxDataFormat("application/x-tk-" + name);
}

bool isKnown(UINT format) { return wxFormatOf(format).has_value(); }

// A change of the clipboard's owner (another program's copy or ours): the
// formats are asked again when next wanted, and the commands that depend on
// them are brought up to date.
void OwnerChanged(void*, void*, void*) {
  ++state().changes;
  state().offered.clear();
  tk::ui::MarkCommandStatesStale();
  wxWakeUpIdle();
}

// Listens to the toolkit's owner changes of the clipboard, where the display
// reports them; the functions are the toolkit's own, already in the process.
void WatchOwner(State& s) {
  static bool tried = false;
  if (tried) return;
  tried = true;
  using AtomIntern = void* (*)(const char*, int);
  using ClipboardGet = void* (*)(void*);
  using DisplayDefault = void* (*)();
  using SupportsNotification = int (*)(void*);
  using SignalConnect = unsigned long (*)(void*, const char*, void (*)(), void*, void*, int);
  auto intern = reinterpret_cast<AtomIntern>(::dlsym(RTLD_DEFAULT, "gdk_atom_intern"));
  auto get = reinterpret_cast<ClipboardGet>(::dlsym(RTLD_DEFAULT, "gtk_clipboard_get"));
  auto display = reinterpret_cast<DisplayDefault>(::dlsym(RTLD_DEFAULT, "gdk_display_get_default"));
  auto supports =
      reinterpret_cast<SupportsNotification>(::dlsym(RTLD_DEFAULT, "gdk_display_supports_selection_notification"));
  auto connect = reinterpret_cast<SignalConnect>(::dlsym(RTLD_DEFAULT, "g_signal_connect_data"));
  if (!intern || !get || !display || !supports || !connect) return;
  void* shown = display();
  void* clipboard = shown != nullptr && supports(shown) ? get(intern("CLIPBOARD", 0)) : nullptr;
  if (clipboard == nullptr) return;
  s.ownerWatched = connect(clipboard, "owner-change", reinterpret_cast<void (*)()>(&OwnerChanged), nullptr, nullptr, 0) != 0;
}

}  // namespace

BOOL OpenClipboard(HWND owner) {
  State& s = state();
  if (s.open) return FALSE;
  s.open = true;
  s.emptied = false;
  s.openedBy = owner;
  s.pending.clear();
  return TRUE;
}

BOOL EmptyClipboard() {
  State& s = state();
  if (!s.open) return FALSE;
  s.emptied = true;
  s.pending.clear();
  s.owner = s.openedBy;
  return TRUE;
}

BOOL SetClipboardData(UINT format, std::vector<BYTE> data) {
  State& s = state();
  if (!s.open || !isKnown(format)) return FALSE;
  if (format == CF_TEXT) {
    auto end = std::find(data.begin(), data.end(), BYTE{0});
    data.erase(end, data.end());
  }
  s.pending[format] = std::move(data);
  return TRUE;
}

BOOL CloseClipboard() {
  State& s = state();
  if (!s.open) return FALSE;
  s.open = false;
  if (!s.emptied && s.pending.empty()) return TRUE;
  auto all = std::make_unique<wxDataObjectComposite>();
  for (auto& [format, bytes] : s.pending) {
    if (format == CF_TEXT) {
      const std::string utf8 = tk::Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      all->Add(new wxTextDataObject(wxString::FromUTF8(utf8)));  // the composite owns its parts
    } else {
      auto* custom = new wxCustomDataObject(*wxFormatOf(format));  // the composite owns its parts
      custom->SetData(bytes.size(), bytes.data());
      all->Add(custom);
    }
  }
  s.pending.clear();
  s.offered.clear();
  wxClipboardLocker lock;
  if (!lock) return FALSE;
  if (s.emptied && all->GetFormatCount() == 0) {
    wxTheClipboard->Clear();
    return TRUE;
  }
  return wxTheClipboard->SetData(all.release()) ? TRUE : FALSE;  // the clipboard owns the data now
}

bool GetClipboardData(UINT format, std::vector<BYTE>& data) {
  State& s = state();
  if (!s.open || !isKnown(format)) return false;
  if (auto it = s.pending.find(format); it != s.pending.end()) {
    data = it->second;
    if (format == CF_TEXT) data.push_back(0);
    return true;
  }
  if (s.emptied) return false;
  wxClipboardLocker lock;
  if (!lock || !wxTheClipboard->IsSupported(*wxFormatOf(format))) return false;
  if (format == CF_TEXT) {
    wxTextDataObject text;
    if (!wxTheClipboard->GetData(text)) return false;
    const std::string cp = tk::Utf8ToCp1252(std::string(text.GetText().utf8_str()));
    data.assign(cp.begin(), cp.end());
    data.push_back(0);
    return true;
  }
  wxCustomDataObject custom(*wxFormatOf(format));
  if (!wxTheClipboard->GetData(custom)) return false;
  const auto* p = static_cast<const BYTE*>(custom.GetData());
  data.assign(p, p + custom.GetSize());
  return true;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  State& s = state();
  if (!isKnown(format)) return FALSE;
  if (s.open && s.pending.count(format) != 0) return TRUE;
  WatchOwner(s);
  if (s.ownerWatched)
    if (const auto it = s.offered.find(format); it != s.offered.end()) return it->second ? TRUE : FALSE;
  // The owner may change while it is asked: that answer is not kept.
  const unsigned changes = s.changes;
  wxClipboardLocker lock;
  const bool offered = !!lock && wxTheClipboard->IsSupported(*wxFormatOf(format));
  if (s.ownerWatched && !!lock && changes == s.changes) s.offered[format] = offered;
  return offered ? TRUE : FALSE;
}

HWND GetClipboardOwner() { return state().owner; }
