#include "platform/ui/drag_drop.h"

#include <wx/aui/auibook.h>
#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/timer.h>
#include <wx/wx.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "platform/base/codepage.h"
#include "platform/ui/ole_control.h"
#include "platform/ui/registered_names.h"
#include "platform/ui/wx_access.h"

namespace {

std::optional<wxDataFormat> formatOf(UINT format) {
  if (format == CF_TEXT) return wxDataFormat(wxDF_UNICODETEXT);
  std::string name;
  if (!GetRegisteredName(format, name)) return std::nullopt;
  return wxDataFormat("application/x-tk-" + name);  // as on the clipboard
}

std::vector<UINT> knownFormats() {
  std::vector<UINT> ids;
  std::string name;
  for (UINT id = REGISTERED_ID_FIRST; id <= REGISTERED_ID_LAST && GetRegisteredName(id, name); ++id) ids.push_back(id);
  ids.push_back(CF_TEXT);
  return ids;
}

DROPEFFECT effectOf(wxDragResult r) {
  switch (r) {
    case wxDragCopy: return DROPEFFECT_COPY;
    case wxDragMove: return DROPEFFECT_MOVE;
    case wxDragLink: return DROPEFFECT_LINK;
    default: return DROPEFFECT_NONE;
  }
}

wxDragResult resultOf(DROPEFFECT e) {
  if (e & DROPEFFECT_MOVE) return wxDragMove;
  if (e & DROPEFFECT_COPY) return wxDragCopy;
  if (e & DROPEFFECT_LINK) return wxDragLink;
  return wxDragNone;
}

std::vector<BYTE> textBytes(const wxString& s) {
  const std::string cp = tk::Utf8ToCp1252(std::string(s.utf8_str()));
  std::vector<BYTE> v(cp.begin(), cp.end());
  v.push_back(0);
  return v;
}

}  // namespace

DWORD DragKeyState() {
  const wxMouseState m = wxGetMouseState();
  DWORD k = 0;
  if (m.LeftIsDown()) k |= MK_LBUTTON;
  if (m.RightIsDown()) k |= MK_RBUTTON;
  if (m.ShiftDown()) k |= MK_SHIFT;
  if (m.ControlDown()) k |= MK_CONTROL;
  return k;
}

// ---- data ------------------------------------------------------------------------------------

BOOL COleDataObject::IsDataAvailable(UINT format) const {
  return data_.count(format) != 0 || (offered_ != 0 && offered_ == format) ? TRUE : FALSE;
}

bool COleDataObject::GetData(UINT format, std::vector<BYTE>& data) const {
  auto it = data_.find(format);
  if (it == data_.end()) return false;
  data = it->second;
  return true;
}

void COleDataSource::CacheData(UINT format, std::vector<BYTE> data) {
  if (!formatOf(format)) return;
  if (format == CF_TEXT) data.erase(std::find(data.begin(), data.end(), BYTE{0}), data.end());
  data_[format] = std::move(data);
}

std::unique_ptr<wxDataObject> COleDataSource::MakeDataObject() const {
  if (data_.empty()) return nullptr;
  auto all = std::make_unique<wxDataObjectComposite>();
  for (const auto& [format, bytes] : data_) {
    if (format == CF_TEXT) {
      const std::string utf8 = tk::Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      all->Add(new wxTextDataObject(wxString::FromUTF8(utf8)), true);  // the composite owns its parts
    } else {
      auto* custom = new wxCustomDataObject(*formatOf(format));  // the composite owns its parts
      custom->SetData(bytes.size(), bytes.data());
      all->Add(custom);
    }
  }
  return all;
}

namespace {
// The data of the drag this process runs (null: none). The toolkit tells a
// target only the format of a drag until the drop; a drag of our own has
// its bytes here all the time.
const std::map<UINT, std::vector<BYTE>>*& LocalDrag() {
  static const std::map<UINT, std::vector<BYTE>>* data = nullptr;
  return data;
}
// The decisions of the source of that drag (null: none).
const DragSourceHooks*& LocalDragHooks() {
  static const DragSourceHooks* hooks = nullptr;
  return hooks;
}

// A toolkit drag source that tells the drag's source the effect a target answered.
class CFeedbackDropSource : public wxDropSource {
 public:
  CFeedbackDropSource(wxDataObject& data, wxWindow* from, const DragSourceHooks& hooks)
      : wxDropSource(data, from), hooks_(hooks) {}
  bool GiveFeedback(wxDragResult effect) override {
    return hooks_.giveFeedback && hooks_.giveFeedback(effectOf(effect)) == S_OK;
  }

 private:
  const DragSourceHooks& hooks_;
};

// Whether the source of this process's drag lets a release of the button drop.
bool LocalSourceDrops() {
  const DragSourceHooks* hooks = LocalDragHooks();
  if (LocalDrag() == nullptr || hooks == nullptr || !hooks->queryContinue) return true;
  return hooks->queryContinue(FALSE, DragKeyState() & ~static_cast<DWORD>(MK_LBUTTON)) != DRAGDROP_S_CANCEL;
}
}  // namespace

// The tabs' drop targets take the formats registered by now.
static void RefreshTabTargets();

DROPEFFECT COleDataSource::DoDragDrop(DROPEFFECT allowed, DragSourceHooks hooks) {
  std::unique_ptr<wxDataObject> obj = MakeDataObject();
  if (!obj || (allowed & (DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK)) == 0) return DROPEFFECT_NONE;
  wxPoint at;
  wxWindow* from = wxFindWindowAtPointer(at);
  if (from == nullptr) from = wxWindow::FindFocus();
  CFeedbackDropSource source(*obj, from, hooks);
  int flags = wxDrag_CopyOnly;
  if (allowed & DROPEFFECT_MOVE) flags = wxDrag_AllowMove;
  if ((allowed & DROPEFFECT_MOVE) && !(allowed & DROPEFFECT_COPY)) flags = wxDrag_DefaultMove;
  RefreshTabTargets();
  const auto* outer = LocalDrag();
  const DragSourceHooks* outerHooks = LocalDragHooks();
  LocalDrag() = &data_;
  LocalDragHooks() = &hooks;
  const wxDragResult result = source.DoDragDrop(flags);
  LocalDrag() = outer;
  LocalDragHooks() = outerHooks;
  return effectOf(result) & allowed;
}

// A data object that takes every format the program knows.
static wxDataObjectComposite* ReceiverOfKnownFormats() {
  auto* all = new wxDataObjectComposite();
  for (UINT id : knownFormats()) {
    if (id == CF_TEXT)
      all->Add(new wxTextDataObject());
    else
      all->Add(new wxCustomDataObject(*formatOf(id)));
  }
  return all;
}

// ---- target -----------------------------------------------------------------------------------

struct COleDropTarget::Bridge : wxDropTarget {
  Bridge(COleDropTarget* owner, CWnd* wnd) : owner_(owner), wnd_(wnd) {
    SetDataObject(ReceiverOfKnownFormats());  // the drop target owns it
  }

  COleDataObject Offered() {
    COleDataObject d;
    const wxDataFormat f = GetMatchingPair();
    for (UINT id : knownFormats()) {
      if (formatOf(id) != f) continue;
      d.SetOffered(id);
      // A drag of this process: the bytes of that format are known before the drop.
      if (const auto* local = LocalDrag(); local != nullptr && local->count(id) != 0)
        d.SetData(id, id == CF_TEXT ? WithZero(local->at(id)) : local->at(id));
    }
    return d;
  }
  static std::vector<BYTE> WithZero(std::vector<BYTE> bytes) {
    bytes.push_back(0);
    return bytes;
  }

  wxDragResult Answer(DROPEFFECT e, wxDragResult def) {
    if (e == DROPEFFECT_NONE) return wxDragNone;
    const wxDragResult r = resultOf(e & (def == wxDragCopy ? DROPEFFECT_COPY | DROPEFFECT_LINK : ~0u));
    return r == wxDragNone ? resultOf(e) : r;
  }

  wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override {
    dropping_ = false;
    TellLeave();  // a leave still on its way comes first
    COleDataObject d = Offered();
    return last_ = Answer(owner_->OnDragEnter(wnd_, &d, DragKeyState(), CPoint(x, y)), def);
  }
  wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override {
    COleDataObject d = Offered();
    return last_ = Answer(owner_->OnDragOver(wnd_, &d, DragKeyState(), CPoint(x, y)), def);
  }
  // The toolkit tells a target that the drag left it before it tells the
  // drop: the leave reaches the owner a moment later, and not at all when
  // a drop came in between (the drop ends the drag for the owner).
  void OnLeave() override {
    leavePending_ = true;
    wxWindow* window = tk::ui::WxOf(wnd_);
    if (window == nullptr) return TellLeave();
    window->CallAfter([this, alive = std::weak_ptr<bool>(alive_)] {
      if (!alive.expired() && !dropping_) TellLeave();
    });
  }
  void TellLeave() {
    if (!std::exchange(leavePending_, false)) return;
    owner_->OnDragLeave(wnd_);
  }
  bool OnDrop(wxCoord, wxCoord) override {
    // The source of a drag of this process may cancel at the release.
    if (last_ == wxDragNone || !LocalSourceDrops()) {
      TellLeave();
      return false;
    }
    leavePending_ = false;
    dropping_ = true;  // until the data arrive
    return true;
  }
  wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override {
    dropping_ = false;
    if (!GetData()) {
      leavePending_ = true;
      TellLeave();
      return wxDragNone;
    }
    auto* all = static_cast<wxDataObjectComposite*>(GetDataObject());
    const wxDataFormat got = all->GetReceivedFormat();
    COleDataObject d;
    for (UINT id : knownFormats()) {
      if (formatOf(id) != got) continue;
      d.SetOffered(id);
      if (id == CF_TEXT) {
        auto* t = static_cast<wxTextDataObject*>(all->GetObject(got));
        if (t != nullptr) d.SetData(CF_TEXT, textBytes(t->GetText()));
      } else if (auto* c = static_cast<wxCustomDataObject*>(all->GetObject(got)); c != nullptr) {
        const auto* p = static_cast<const BYTE*>(c->GetData());
        d.SetData(id, std::vector<BYTE>(p, p + c->GetSize()));
      }
    }
    const DROPEFFECT e = effectOf(def);
    return owner_->OnDrop(wnd_, &d, e, CPoint(x, y)) ? def : wxDragNone;
  }

  COleDropTarget* owner_;
  CWnd* wnd_;
  wxDragResult last_ = wxDragNone;
  bool leavePending_ = false;
  bool dropping_ = false;
  // Gone with the bridge: a leave told later finds it expired.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

namespace {

// The drop target of the tabs: it follows the drag from tab to tab and, once
// the drag has stayed on one tab for kRestMs, selects it.
class TabRaiseTarget : public wxDropTarget {
 public:
  static constexpr int kRestMs = 400;

  explicit TabRaiseTarget(wxAuiNotebook* tabs) : tabs_(tabs), timer_(*this) {
    Refresh();
    Live().push_back(this);
  }
  ~TabRaiseTarget() override { Live().erase(std::find(Live().begin(), Live().end(), this)); }
  TabRaiseTarget(const TabRaiseTarget&) = delete;
  TabRaiseTarget& operator=(const TabRaiseTarget&) = delete;

  static std::vector<TabRaiseTarget*>& Live() {
    static std::vector<TabRaiseTarget*>& live = *new std::vector<TabRaiseTarget*>();
    return live;
  }
  // A drag of a format registered after the target was made would pass it by.
  void Refresh() {
    const std::size_t known = knownFormats().size();
    if (known == formats_) return;
    formats_ = known;
    SetDataObject(ReceiverOfKnownFormats());  // the drop target owns it
  }

  wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override { return OnDragOver(x, y, def); }
  wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult) override {
    long flags = 0;
    const int page = tabs_->HitTest(wxPoint(x, y), &flags);
    const int tab = page != wxNOT_FOUND && (flags & wxBK_HITTEST_ONITEM) != 0 ? page : wxNOT_FOUND;
    if (tab != resting_) {
      resting_ = tab;
      timer_.Stop();
      if (tab != wxNOT_FOUND && tab != tabs_->GetSelection()) timer_.StartOnce(kRestMs);
    }
    return wxDragNone;
  }
  void OnLeave() override {
    resting_ = wxNOT_FOUND;
    timer_.Stop();
  }
  bool OnDrop(wxCoord, wxCoord) override { return false; }
  wxDragResult OnData(wxCoord, wxCoord, wxDragResult) override { return wxDragNone; }

 private:
  struct RestTimer : wxTimer {
    explicit RestTimer(TabRaiseTarget& owner) : owner_(owner) {}
    void Notify() override { owner_.Rested(); }
    TabRaiseTarget& owner_;
  };
  void Rested() {
    if (resting_ != wxNOT_FOUND && resting_ < static_cast<int>(tabs_->GetPageCount()))
      tabs_->SetSelection(static_cast<size_t>(resting_));
  }

  wxAuiNotebook* tabs_;
  std::size_t formats_ = 0;
  RestTimer timer_;
  int resting_ = wxNOT_FOUND;
};

}  // namespace

static void RefreshTabTargets() {
  for (TabRaiseTarget* target : TabRaiseTarget::Live()) target->Refresh();
}

namespace tk::ui {

void RaiseTabsUnderDrags(wxAuiNotebook* tabs) {
  if (tabs != nullptr && tabs->GetDropTarget() == nullptr)
    tabs->SetDropTarget(new TabRaiseTarget(tabs));  // the window owns it
}

}  // namespace tk::ui

COleDropTarget::COleDropTarget() = default;

COleDropTarget::~COleDropTarget() { Revoke(); }

BOOL COleDropTarget::Register(CWnd* wnd) {
  if (wnd == nullptr || tk::ui::WxOf(wnd) == nullptr || hwnd_ != 0) return FALSE;
  hwnd_ = wnd->m_hWnd;
  bridge_ = new Bridge(this, wnd);  // the window owns its drop target
  tk::ui::WxOf(wnd)->SetDropTarget(bridge_);
  return TRUE;
}

void COleDropTarget::Revoke() {
  // The window may be gone already (and its drop target with it).
  CWnd* wnd = CWnd::FromHandle(hwnd_);
  if (wnd != nullptr && tk::ui::WxOf(wnd) != nullptr && tk::ui::WxOf(wnd)->GetDropTarget() == bridge_)
    tk::ui::WxOf(wnd)->SetDropTarget(nullptr);  // deletes the bridge
  hwnd_ = 0;
  bridge_ = nullptr;
}
