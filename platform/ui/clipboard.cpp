#include "platform/ui/clipboard.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include <algorithm>
#include <map>
#include <optional>
#include <memory>
#include <string>

#include "platform/base/codepage.h"
#include "platform/ui/registered_names.h"

namespace {

struct State {
  bool open = false;
  bool emptied = false;
  HWND openedBy = 0;
  HWND owner = 0;
  std::map<UINT, std::vector<BYTE>> pending;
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
  wxClipboardLocker lock;
  return !!lock && wxTheClipboard->IsSupported(*wxFormatOf(format)) ? TRUE : FALSE;
}

HWND GetClipboardOwner() { return state().owner; }
