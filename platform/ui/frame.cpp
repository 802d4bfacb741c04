#include "platform/ui/frame.h"

#include <wx/aui/aui.h>
#include <wx/aui/tabmdi.h>
#include <wx/menu.h>
#include <wx/wx.h>

#include <string_view>
#include <utility>

#include "platform/resources/language_resources.h"
#include "platform/ui/app.h"
#include "platform/ui/bars.h"
#include "platform/ui/document.h"
#include "platform/ui/key_state.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/view.h"
#include "platform/ui/wx_access.h"
#include "platform/ui/wx_ids.h"

namespace {

// A block window inside the main window's tabs. Its toolkit widget is a
// child's, not a top-level window's, so the top-level handling of its
// realisation (the resize grip of a window of its own) does not apply: the
// toolkit would complain of a child taken for a window each time one opens.
// The widget is realised while it is created (the tabs show it at once), so
// the frame is made first and created afterwards.
class CTabChildFrame : public wxAuiMDIChildFrame {
 public:
#ifdef __WXGTK__
  void GTKHandleRealized() override { wxWindow::GTKHandleRealized(); }
#endif
};

// The docking manager draws every caption, border and dock background
// on each paint of its frame, and the toolkit paints the frame under every
// window in it that draws (a scrolled view: all of its area). Damage that
// lies wholly under the docked panes' windows shows none of that drawing.
// The frame's background is the manager's (it clears none itself), so the
// toolkit makes no erase context for it either.
class CDockingManager : public wxAuiManager {
 public:
  explicit CDockingManager(wxWindow* frame) : wxAuiManager(frame, wxAUI_MGR_DEFAULT) {
    frame->SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CDockingManager::OnFramePaint, this);
  }

 private:
  void OnFramePaint(wxPaintEvent& e) {
    wxRegion shown = m_frame->GetUpdateRegion();
    for (size_t i = 0; i < m_panes.GetCount(); ++i) {
      const wxAuiPaneInfo& pane = m_panes.Item(i);
      if (pane.window != nullptr && pane.IsShown() && !pane.IsFloating() && pane.window->IsShown())
        shown.Subtract(pane.window->GetRect());
    }
    if (!shown.IsEmpty()) e.Skip();  // the manager draws
  }
};

// The tabs of the MDI client lie under every view as well, and the toolkit
// paints them under a view it scrolls (all of its area). Their manager
// draws the tab frames' borders and sashes on each paint, all outside the
// pages' windows: damage wholly inside the shown page draws nothing of
// theirs and is left to the page. The manager takes the erase
// itself and clears nothing, so the toolkit makes no erase context either.
// The filter goes with the tabs' window.
class CTabsPaintFilter : public wxEvtHandler {
 public:
  static void Install(wxAuiNotebook* tabs) {
    tabs->SetBackgroundStyle(wxBG_STYLE_PAINT);
    tabs->PushEventHandler(new CTabsPaintFilter(tabs));
  }

 private:
  explicit CTabsPaintFilter(wxAuiNotebook* tabs) : tabs_(tabs) {
    Bind(wxEVT_PAINT, &CTabsPaintFilter::OnPaint, this);
    Bind(wxEVT_DESTROY, &CTabsPaintFilter::OnDestroy, this);
  }
  void OnPaint(wxPaintEvent& e) {
    // The selection runs ahead of the pages while one is added or removed.
    const int chosen = tabs_->GetSelection();
    wxWindow* page =
        chosen >= 0 && static_cast<size_t>(chosen) < tabs_->GetPageCount() ? tabs_->GetPage(chosen) : nullptr;
    if (page != nullptr && page->IsShown()) {
      wxRegion drawn = tabs_->GetUpdateRegion();
      drawn.Subtract(page->GetRect());
      if (drawn.IsEmpty()) return;
    }
    e.Skip();  // the manager draws
  }
  void OnDestroy(wxWindowDestroyEvent& e) {
    e.Skip();
    if (e.GetEventObject() != tabs_) return;  // a child's, on its way up
    tabs_->RemoveEventHandler(this);
    wxTheApp->ScheduleForDestruction(this);
  }
  wxAuiNotebook* tabs_;
};

// Menu items carry wx ids (wx_ids.h).
using tk::ui::FromWxId;
using tk::ui::ToWxId;

// A menu text as the toolkit reads it: the accelerator text after the tab
// in the toolkit's own key names. The toolkit knows only English names and
// takes a modifier it does not know for none ("Strg+N" would make N alone
// the item's shortcut), and drops a key it does not know.
std::string ToolkitMenuLabel(const std::string& text) {
  const std::size_t tab = text.find('\t');
  if (tab == std::string::npos) return text;
  static const std::pair<std::string_view, std::string_view> kNames[] = {
      {"Strg", "Ctrl"},    {"Umschalt", "Shift"}, {"Umsch", "Shift"},   {"Entf", "Del"},
      {"Einfg", "Ins"},    {"Pos1", "Home"},      {"Ende", "End"},      {"Bild auf", "PgUp"},
      {"Bild ab", "PgDn"}, {"Rücktaste", "Back"}, {"Eingabe", "Enter"}, {"Leertaste", "Space"}};
  std::string out = text.substr(0, tab + 1);
  std::string_view rest = std::string_view(text).substr(tab + 1);
  while (!rest.empty()) {
    const std::size_t plus = rest.find('+', 1);  // a lone "+" is the key itself
    const std::string_view part = rest.substr(0, plus);
    std::string_view name = part;
    for (const auto& [german, english] : kNames)
      if (part == german) name = english;
    out += name;
    if (plus == std::string_view::npos) break;
    out += '+';
    rest = rest.substr(plus + 1);
  }
  return out;
}

// Update-UI of one menu item.
// The first command of a menu, found by descending into first popups (0: none).
UINT FirstMenuCommand(wxMenu* menu) {
  for (int depth = 0; menu != nullptr && depth < 16; ++depth) {
    if (menu->GetMenuItemCount() == 0) return 0;
    wxMenuItem* first = menu->FindItemByPosition(0);
    if (!first->IsSubMenu()) return first->IsSeparator() ? 0 : FromWxId(first->GetId());
    menu = first->GetSubMenu();
  }
  return 0;
}

// The window of the window layer that holds a toolkit window (itself or the
// nearest parent that is one); null when none does.
CWnd* LayerWindowOf(wxWindow* w) {
  for (; w != nullptr; w = w->GetParent())
    if (auto* c = static_cast<CWnd*>(w->GetClientData()); c != nullptr && tk::ui::WxOf(c) == w) return c;
  return nullptr;
}

// The prompt of a command: its string up to the first line break.
std::string CommandPrompt(UINT id) {
  const std::string text = tk::resources::AppResources().LoadString(id).value_or(std::string());
  return text.substr(0, text.find('\n'));
}

// The toolkit cannot turn an item into a check item: a check item takes its
// place (same id, text and enabled state); the new item.
wxMenuItem* MakeCheckItem(wxMenuItem* item) {
  wxMenu* owner = item->GetMenu();
  size_t pos = 0;
  owner->FindChildItem(item->GetId(), &pos);
  const wxString label = item->GetItemLabel();
  const bool enabled = item->IsEnabled();
  const int id = item->GetId();
  owner->Destroy(item);
  wxMenuItem* check = owner->InsertCheckItem(pos, id, label);
  check->Enable(enabled);
  return check;
}

class CMenuItemCmdUI : public CCmdUI {
 public:
  explicit CMenuItemCmdUI(wxMenuItem* item) : item_(item) { m_nID = FromWxId(item->GetId()); }
  void Enable(BOOL on) override {
    CCmdUI::Enable(on);
    item_->Enable(on != FALSE);
  }
  void SetCheck(int check) override {
    CCmdUI::SetCheck(check);
    if (!item_->IsCheckable() && check != 0) item_ = MakeCheckItem(item_);
    if (item_->IsCheckable()) item_->Check(check != 0);
  }
  // A choice among several items shows the chosen one checked.
  void SetRadio(BOOL on) override { SetCheck(on ? 1 : 0); }
  void SetText(const std::string& text) override {
    CCmdUI::SetText(text);
    item_->SetItemLabel(wxString::FromUTF8(ToolkitMenuLabel(text)));
  }
  std::string GetItemText() const override { return std::string(item_->GetItemLabel().utf8_str()); }

 private:
  wxMenuItem* item_;
};

// The command UI of the menu's items, those of its submenus included, from
// `target`'s route.
void UpdateMenuItems(wxMenu* menu, CCmdTarget* target) {
  // By position: an update may put a check item in an item's place.
  for (size_t i = 0; i < menu->GetMenuItemCount(); ++i) {
    wxMenuItem* item = menu->FindItemByPosition(i);
    if (item->IsSeparator()) continue;
    if (item->IsSubMenu()) {
      UpdateMenuItems(item->GetSubMenu(), target);
      continue;
    }
    CMenuItemCmdUI ui(item);
    ui.DoUpdate(target, true);
  }
}

int toWxDirection(UINT side) {
  switch (side) {
    case AFX_IDW_DOCKBAR_LEFT: return wxAUI_DOCK_LEFT;
    case AFX_IDW_DOCKBAR_RIGHT: return wxAUI_DOCK_RIGHT;
    case AFX_IDW_DOCKBAR_BOTTOM: return wxAUI_DOCK_BOTTOM;
    default: return wxAUI_DOCK_TOP;
  }
}

UINT fromWxDirection(int dir) {
  switch (dir) {
    case wxAUI_DOCK_LEFT: return AFX_IDW_DOCKBAR_LEFT;
    case wxAUI_DOCK_RIGHT: return AFX_IDW_DOCKBAR_RIGHT;
    case wxAUI_DOCK_BOTTOM: return AFX_IDW_DOCKBAR_BOTTOM;
    default: return AFX_IDW_DOCKBAR_TOP;
  }
}

}  // namespace

// ---- CMenu ------------------------------------------------------------------------

CMenu::CMenu() = default;

CMenu::~CMenu() = default;

BOOL CMenu::CreatePopupMenu() {
  if (menu_ != nullptr) return FALSE;
  owned_ = std::make_unique<wxMenu>();
  menu_ = owned_.get();
  return TRUE;
}

wxMenu* CMenu::Release() { return owned_.release(); }

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, const std::string& text) {
  if (menu_ == nullptr && !CreatePopupMenu()) return FALSE;
  if (flags & MF_SEPARATOR) {
    menu_->AppendSeparator();
    return TRUE;
  }
  if (flags & MF_POPUP) return FALSE;  // use AppendPopup
  wxString label = wxString::FromUTF8(ToolkitMenuLabel(text));
  wxMenuItem* item = menu_->Append(ToWxId(static_cast<UINT>(id)), label, wxEmptyString,
                                   (flags & MF_CHECKED) ? wxITEM_CHECK : wxITEM_NORMAL);
  if (flags & MF_CHECKED) item->Check(true);
  if (flags & (MF_GRAYED | MF_DISABLED)) item->Enable(false);
  return TRUE;
}

BOOL CMenu::AppendPopup(std::unique_ptr<CMenu> sub, const std::string& text) {
  if (!sub || sub->menu_ == nullptr) return FALSE;
  if (menu_ == nullptr && !CreatePopupMenu()) return FALSE;
  menu_->AppendSubMenu(sub->Release(), wxString::FromUTF8(text));
  return TRUE;
}

BOOL CMenu::InsertPopup(int pos, std::unique_ptr<CMenu> sub, const std::string& text) {
  if (!sub || sub->menu_ == nullptr) return FALSE;
  if (menu_ == nullptr && !CreatePopupMenu()) return FALSE;
  const size_t at = std::min(static_cast<size_t>(std::max(pos, 0)), menu_->GetMenuItemCount());
  menu_->Insert(at, wxID_ANY, wxString::FromUTF8(text), sub->Release());
  return TRUE;
}

std::string CMenu::GetPopupText(int pos) const {
  if (menu_ == nullptr || pos < 0 || pos >= GetMenuItemCount()) return {};
  wxMenuItem* item = menu_->FindItemByPosition(static_cast<size_t>(pos));
  return item->IsSubMenu() ? std::string(item->GetItemLabel().utf8_str()) : std::string();
}

std::unique_ptr<CMenu> CMenu::GetSubMenu(int pos) const {
  if (menu_ == nullptr || pos < 0 || pos >= GetMenuItemCount()) return nullptr;
  wxMenuItem* item = menu_->FindItemByPosition(static_cast<size_t>(pos));
  if (!item->IsSubMenu()) return nullptr;
  auto sub = std::make_unique<CMenu>();
  sub->menu_ = item->GetSubMenu();
  return sub;
}

UINT CMenu::EnableMenuItem(UINT id, UINT enable) {
  wxMenuItem* item = menu_ != nullptr ? menu_->FindItem(ToWxId(id)) : nullptr;
  if (item == nullptr) return static_cast<UINT>(-1);
  const UINT was = item->IsEnabled() ? MF_ENABLED : MF_GRAYED;
  item->Enable((enable & (MF_GRAYED | MF_DISABLED)) == 0);
  return was;
}

UINT CMenu::CheckMenuItem(UINT id, UINT check) {
  wxMenuItem* item = menu_ != nullptr ? menu_->FindItem(ToWxId(id)) : nullptr;
  if (item == nullptr) return static_cast<UINT>(-1);
  if (!item->IsCheckable()) item = MakeCheckItem(item);
  const UINT was = item->IsChecked() ? MF_CHECKED : MF_UNCHECKED;
  item->Check((check & MF_CHECKED) != 0);
  return was;
}

int CMenu::GetMenuItemCount() const { return menu_ != nullptr ? static_cast<int>(menu_->GetMenuItemCount()) : -1; }

UINT CMenu::GetMenuItemID(int pos) const {
  if (menu_ == nullptr || pos < 0 || pos >= GetMenuItemCount()) return static_cast<UINT>(-1);
  wxMenuItem* item = menu_->FindItemByPosition(static_cast<size_t>(pos));
  if (item->IsSubMenu()) return static_cast<UINT>(-1);
  return item->IsSeparator() ? 0 : FromWxId(item->GetId());
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner) {
  if (menu_ == nullptr || owner == nullptr || tk::ui::WxOf(owner) == nullptr) return FALSE;
  if ((flags & TPM_NONOTIFY) == 0) {
    UpdateMenuItems(menu_, owner);
  } else {
    // The menu's opening ends at the menu, so no frame updates its items.
    menu_->Bind(wxEVT_MENU_OPEN, [](wxMenuEvent&) {});
  }
  const wxPoint at = tk::ui::WxOf(owner)->ScreenToClient(wxPoint(x, y));
  const int id = tk::ui::WxOf(owner)->GetPopupMenuSelectionFromUser(*menu_, at);
  if (id == wxID_NONE) return FALSE;
  const UINT cmd = FromWxId(id);
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(cmd);
  owner->SendMessage(WM_COMMAND, MAKEWPARAM(cmd, 0), 0);
  return TRUE;
}

std::string CMenu::GetMenuString(UINT id) const {
  wxMenuItem* item = menu_ != nullptr ? menu_->FindItem(ToWxId(id)) : nullptr;
  return item != nullptr ? std::string(item->GetItemLabel().utf8_str()) : std::string();
}

BOOL CMenu::RemoveMenu(UINT item, UINT flags) {
  if (menu_ == nullptr) return FALSE;
  wxMenuItem* found = nullptr;
  if (flags & MF_BYPOSITION) {
    if (item >= menu_->GetMenuItemCount()) return FALSE;
    found = menu_->FindItemByPosition(item);
  } else {
    found = menu_->FindChildItem(ToWxId(item));
  }
  if (found == nullptr) return FALSE;
  menu_->Destroy(found);
  return TRUE;
}

// ---- CFrameWnd ------------------------------------------------------------------------

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() {
  // The views go while they are whole, so that their OnDestroy runs.
  views_.clear();
  if (aui_) aui_->UnInit();
  if (m_hAccelTable != 0) DestroyAcceleratorTable(m_hAccelTable);
}

BOOL CFrameWnd::LoadAccelTable(const ACCEL* entries, int count) {
  const HACCEL table = CreateAcceleratorTable(entries, count);
  if (table == 0) return FALSE;
  if (m_hAccelTable != 0) DestroyAcceleratorTable(m_hAccelTable);
  m_hAccelTable = table;
  return TRUE;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg) {
  if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST || m_hAccelTable == 0) return FALSE;
  return ::TranslateAccelerator(m_hWnd, m_hAccelTable, msg) != 0 ? TRUE : FALSE;
}

BOOL CFrameWnd::Create(const std::string& title, const CRect& rect) {
  if (tk::ui::WxOf(this) != nullptr || !AfxToolkitStarted()) return FALSE;
  auto* f = new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(title), wxPoint(rect.left, rect.top),
                        wxSize(rect.Width(), rect.Height()));  // wx deletes it after Destroy
  tk::ui::WxAccess::AttachFrame(*this, f);
  return TRUE;
}

void CFrameWnd::AttachFrame(wxWindow* frame) {
  tk::ui::WxAccess::Attach(*this, frame, 0, WS_OVERLAPPED);
  tk::ui::EventsOf(this)->Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
    if (!ReceiveMessage(WM_COMMAND, MAKEWPARAM(FromWxId(e.GetId()), 0), 0)) e.Skip();
  });
  tk::ui::EventsOf(this)->Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& e) {
    if (e.GetMenu() != nullptr) UpdateMenu(e.GetMenu());
    // A menu of the bar opening is its popup highlighted.
    if (e.GetMenu() != nullptr && e.GetMenu()->GetParent() == nullptr && e.GetMenu()->GetMenuBar() != nullptr)
      ReceiveMessage(WM_MENUSELECT, MAKEWPARAM(FirstMenuCommand(e.GetMenu()), MF_POPUP), 0);
    e.Skip();
  });
  tk::ui::EventsOf(this)->Bind(wxEVT_MENU_HIGHLIGHT, [this](wxMenuEvent& e) {
    wxMenuItem* item = e.GetMenu() != nullptr ? e.GetMenu()->FindItem(e.GetMenuId()) : nullptr;
    if (item == nullptr || item->IsSeparator()) return;
    if (item->IsSubMenu())
      ReceiveMessage(WM_MENUSELECT, MAKEWPARAM(FirstMenuCommand(item->GetSubMenu()), MF_POPUP), 0);
    else
      ReceiveMessage(WM_MENUSELECT, MAKEWPARAM(FromWxId(item->GetId()), 0), 0);
  });
  tk::ui::EventsOf(this)->Bind(wxEVT_MENU_CLOSE, [this](wxMenuEvent& e) {
    if (e.GetMenu() == nullptr || (e.GetMenu()->GetParent() == nullptr && e.GetMenu()->GetMenuBar() != nullptr))
      ReceiveMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    e.Skip();
  });
  // Keys whose window does not hand them to the window layer (the frame
  // itself, the tabs of an MDI frame without children) still run the
  // frame's accelerators.
  tk::ui::EventsOf(this)->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (helpDone_ && e.GetKeyCode() == WXK_ESCAPE) {
      EndContextHelp(nullptr, CPoint());
      return;
    }
    e.Skip();
    CWnd* focus = LayerWindowOf(wxWindow::FindFocus());
    if (focus != nullptr && tk::ui::WxAccess::TakesKeys(*focus) && tk::ui::WxOf(focus) == wxWindow::FindFocus())
      return;
    const UINT vk = VirtualKeyFromWx(e.GetKeyCode());
    if (vk == 0) return;
    // no window of ours saw the modifiers go down or up
    tk::ui::RecordKey(VK_CONTROL, e.ControlDown());
    tk::ui::RecordKey(VK_SHIFT, e.ShiftDown());
    tk::ui::RecordKey(VK_MENU, e.AltDown());
    MSG m{focus != nullptr ? focus->m_hWnd : m_hWnd,
          e.AltDown() && !e.ControlDown() ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, 1};
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->PreTranslateMessage(&m)) e.Skip(false);
  });
  // The click that ends the context-help mode.
  for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_RIGHT_DOWN})
    tk::ui::EventsOf(this)->Bind(type, [this, type](wxMouseEvent& e) {
      if (!helpDone_) {
        e.Skip();
        return;
      }
      const wxPoint at = wxGetMousePosition();
      CWnd* target = type == wxEVT_LEFT_DOWN ? LayerWindowOf(wxFindWindowAtPoint(at)) : nullptr;
      EndContextHelp(target, CPoint(at.x, at.y));
    });
  tk::ui::EventsOf(this)->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    if (helpDone_) EndContextHelp(nullptr, CPoint());
  });
  tk::ui::EventsOf(this)->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    if (e.CanVeto()) ReceiveMessage(WM_CLOSE, 0, 0);  // OnClose decides; the default destroys
    else DestroyWindow();
  });
  tk::ui::EventsOf(this)->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
    if (e.GetEventObject() == tk::ui::WxOf(this) && aui_) {
      aui_->UnInit();
      aui_.reset();
    }
    e.Skip();
  });
}

BOOL CFrameWnd::OnCreateClient(CCreateContext* context) {
  if (context == nullptr || context->m_pNewViewClass == nullptr) return TRUE;  // a frame without views
  CView* view = CreateView(context);
  if (view == nullptr) return FALSE;
  // The view fills the frame.
  auto* sizer = new wxBoxSizer(wxVERTICAL);  // owned by the frame's window
  sizer->Add(tk::ui::WxOf(view), 1, wxEXPAND);
  tk::ui::WxOf(this)->SetSizer(sizer);
  tk::ui::WxOf(this)->Layout();
  return TRUE;
}

void CFrameWnd::SetActiveView(CWnd* view, BOOL notify) {
  const HWND now = view != nullptr ? view->m_hWnd : 0;
  if (now == activeView_) return;
  auto* old = dynamic_cast<CView*>(GetActiveView());
  activeView_ = now;
  if (!notify) return;
  auto* next = dynamic_cast<CView*>(view);
  if (old != nullptr) old->OnActivateView(FALSE, next, old);
  // The old view's handler may have destroyed the new one.
  if (next != nullptr && CWnd::FromHandle(now) == next) next->OnActivateView(TRUE, next, old);
}

CView* CFrameWnd::CreateView(CCreateContext* context, UINT id) {
  if (context == nullptr || tk::ui::WxOf(this) == nullptr) return nullptr;
  CRect rc;
  GetClientRect(&rc);
  tk::ui::WndPtr<CView> view = tk::ui::CreateViewFromClass(context->m_pNewViewClass, this, rc, id, context);
  if (!view) return nullptr;
  if (GetActiveView() == nullptr) SetActiveView(view.get());
  views_.push_back(std::move(view));
  return views_.back().get();
}

void CFrameWnd::SetRecentFileList(const CRecentFileList* list, std::size_t maxChars) {
  recent_ = list;
  recentChars_ = maxChars;
  RefreshRecentFileMenu();
}

void CFrameWnd::RefreshRecentFileMenu() {
  auto* frame = dynamic_cast<wxFrame*>(tk::ui::WxOf(this));
  wxMenuBar* bar = frame != nullptr ? frame->GetMenuBar() : nullptr;
  if (bar == nullptr || recent_ == nullptr) return;
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) UpdateRecentFiles(bar->GetMenu(i));
}

void CFrameWnd::UpdateRecentFiles(wxMenu* menu) {
  if (recent_ == nullptr) return;
  auto isRecent = [](wxMenuItem* item) {
    const UINT id = FromWxId(item->GetId());
    return !item->IsSeparator() && !item->IsSubMenu() && id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_LAST;
  };
  for (wxMenuItem* item : menu->GetMenuItems())
    if (item->IsSubMenu()) UpdateRecentFiles(item->GetSubMenu());
  int pos = -1;
  for (size_t i = 0; i < menu->GetMenuItemCount(); ++i) {
    wxMenuItem* item = menu->FindItemByPosition(i);
    if (!isRecent(item)) continue;
    if (pos < 0) {
      pos = static_cast<int>(i);
      if (recentPlaceholder_.empty()) recentPlaceholder_ = std::string(item->GetItemLabel().utf8_str());
    }
  }
  if (pos < 0) return;
  for (size_t i = menu->GetMenuItemCount(); i-- > static_cast<size_t>(pos);) {
    wxMenuItem* item = menu->FindItemByPosition(i);
    if (isRecent(item)) menu->Destroy(item);
  }
  if (recent_->GetSize() == 0) {
    menu->Insert(static_cast<size_t>(pos), ToWxId(ID_FILE_MRU_FILE1), wxString::FromUTF8(recentPlaceholder_))
        ->Enable(false);
    return;
  }
  for (int i = 0; i < recent_->GetSize(); ++i) {
    menu->Insert(static_cast<size_t>(pos + i), ToWxId(ID_FILE_MRU_FILE1 + static_cast<UINT>(i)),
                 wxString::FromUTF8(recent_->GetMenuText(i, recentChars_)));
  }
}

void CFrameWnd::UpdateMenu(wxMenu* menu) {
  UpdateRecentFiles(menu);
  UpdateMenuItems(menu, this);
}

void CFrameWnd::SetMenuBar(std::vector<std::pair<std::string, std::unique_ptr<CMenu>>> menus) {
  auto* frame = dynamic_cast<wxFrame*>(tk::ui::WxOf(this));
  if (frame == nullptr) return;
  auto* bar = new wxMenuBar();  // the frame owns it
  for (auto& [title, menu] : menus)
    if (menu && tk::ui::WxAccess::Menu(*menu) != nullptr) bar->Append(tk::ui::WxAccess::Release(*menu), wxString::FromUTF8(title));
  frame->SetMenuBar(bar);
}

int CFrameWnd::GetMenuBarCount() const {
  auto* frame = dynamic_cast<wxFrame*>(tk::ui::WxOf(this));
  wxMenuBar* bar = frame != nullptr ? frame->GetMenuBar() : nullptr;
  return bar != nullptr ? static_cast<int>(bar->GetMenuCount()) : 0;
}

std::unique_ptr<CMenu> CFrameWnd::GetMenuBarMenu(int index) const {
  if (index < 0 || index >= GetMenuBarCount()) return nullptr;
  auto* frame = dynamic_cast<wxFrame*>(tk::ui::WxOf(this));
  auto menu = std::make_unique<CMenu>();
  tk::ui::WxAccess::SetMenu(*menu, frame->GetMenuBar()->GetMenu(static_cast<size_t>(index)));
  return menu;
}

bool CFrameWnd::OnCmdMsg(UINT id, Query query, CCmdUI* ui) {
  if (CWnd* view = GetActiveView(); view != nullptr && view != this && view->OnCmdMsg(id, query, ui)) return true;
  if (CWnd::OnCmdMsg(id, query, ui)) return true;
  if (dynamic_cast<CMDIChildWnd*>(this) != nullptr) return false;  // the MDI frame asks the application
  CWinApp* app = AfxGetApp();
  return app != nullptr && app->OnCmdMsg(id, query, ui);
}

void CFrameWnd::OnUpdateCmdUI() {
  for (CControlBar* bar : Bars())
    if (auto* tb = dynamic_cast<CToolBar*>(bar); tb != nullptr && tb->IsWindowVisible()) tb->OnUpdateCmdUI(this, true);
  if (CStatusBar* status = GetStatusBar(); status != nullptr) status->OnUpdateCmdUI(this, true);
}

void CFrameWnd::SetMessageText(const std::string& text) {
  if (CStatusBar* status = GetStatusBar(); status != nullptr) status->SetPaneText(0, text);
}

LRESULT CFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETMESSAGESTRING) {
    tracking_ = static_cast<UINT>(wParam);
    if (wParam != 0)
      SetMessageText(CommandPrompt(static_cast<UINT>(wParam)));
    else
      SetMessageText(lParam != 0 ? std::string(reinterpret_cast<const char*>(lParam)) : std::string());
    return 0;
  }
  if (message == WM_MENUSELECT) {
    const UINT flags = HIWORD(wParam);
    if (flags == 0xFFFF) {
      SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE, 0);
    } else if (flags & (MF_POPUP | MF_SEPARATOR)) {
      tracking_ = 0;
      SetMessageText("");
    } else {
      SendMessage(WM_SETMESSAGESTRING, LOWORD(wParam), 0);
    }
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void CFrameWnd::BeginContextHelp(std::function<void(CWnd*, CPoint)> done) {
  wxWindow* w = tk::ui::WxOf(this);
  if (w == nullptr || helpDone_ || !done) return;
  helpDone_ = std::move(done);
  w->SetCursor(wxCursor(wxCURSOR_QUESTION_ARROW));
  if (!w->HasCapture()) w->CaptureMouse();
}

void CFrameWnd::EndContextHelp(CWnd* target, CPoint screen) {
  if (!helpDone_) return;
  std::function<void(CWnd*, CPoint)> done = std::move(helpDone_);
  helpDone_ = nullptr;
  if (wxWindow* w = tk::ui::WxOf(this); w != nullptr) {
    if (w->HasCapture()) w->ReleaseMouse();
    w->SetCursor(wxNullCursor);
  }
  done(target, screen);
}

void CFrameWnd::EnableDocking(DWORD) {
  if (aui_ || tk::ui::WxOf(this) == nullptr) return;
  aui_ = std::make_unique<CDockingManager>(tk::ui::WxOf(this));
  // With a font of its own the frame does not ask the theme for its
  // default one each time the docking manager draws it (its children keep
  // theirs).
  wxWindow* frame = tk::ui::WxOf(this);
  frame->SetOwnFont(frame->GetFont());
  // the manager takes an MDI client as its centre pane by itself
  if (auto* mdi = dynamic_cast<wxAuiMDIParentFrame*>(tk::ui::WxOf(this)); mdi != nullptr) {
    // The tabs lie under every view as well; the context their manager
    // draws with asks the theme for font and colour unless the window has
    // its own.
    if (wxAuiMDIClientWindow* tabs = mdi->GetClientWindow(); tabs != nullptr) {
      tabs->SetOwnFont(tabs->GetFont());
      tabs->SetOwnForegroundColour(tabs->GetForegroundColour());
      CTabsPaintFilter::Install(tabs);
    }
    if (!aui_->GetPane(mdi->GetClientWindow()).IsOk())
      aui_->AddPane(mdi->GetClientWindow(), wxAuiPaneInfo().Name("mdiclient").CenterPane());
  }
  // A right click on a docked bar's caption or border is the bar's context menu.
  tk::ui::WxOf(this)->Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent& e) {
    e.Skip();
    if (!aui_) return;
    for (CControlBar* bar : Bars()) {
      wxWindow* w = tk::ui::WxOf(bar);
      const wxAuiPaneInfo& pane = aui_->GetPane(w);
      if (!pane.IsOk() || !pane.IsShown() || pane.IsFloating()) continue;
      // The bar's window and its caption above it.
      wxRect area = w->GetRect();
      const int caption = aui_->GetArtProvider()->GetMetric(wxAUI_DOCKART_CAPTION_SIZE);
      area.y -= caption;
      area.height += caption;
      if (!area.Contains(e.GetPosition()) && !pane.rect.Contains(e.GetPosition())) continue;
      const wxPoint screen = tk::ui::WxOf(this)->ClientToScreen(e.GetPosition());
      bar->SendMessage(WM_CONTEXTMENU, static_cast<WPARAM>(bar->m_hWnd), MAKELPARAM(screen.x, screen.y));
      return;
    }
  });
  aui_->Update();
}

void CFrameWnd::SetStatusBarObject(CStatusBar* bar) { statusBar_ = bar != nullptr ? bar->m_hWnd : 0; }

CStatusBar* CFrameWnd::GetStatusBar() const { return dynamic_cast<CStatusBar*>(CWnd::FromHandle(statusBar_)); }

std::vector<CControlBar*> CFrameWnd::Bars() const {
  std::vector<CControlBar*> live;
  for (HWND h : bars_)
    if (auto* bar = dynamic_cast<CControlBar*>(CWnd::FromHandle(h)); bar != nullptr) live.push_back(bar);
  return live;
}

void CFrameWnd::AddBar(CControlBar* bar) {
  bars_.push_back(bar->m_hWnd);
  EnableDocking();
}

void CFrameWnd::RemoveBar(CControlBar* bar) {
  std::erase(bars_, bar->m_hWnd);
  if (aui_ && tk::ui::WxOf(bar) != nullptr) {
    aui_->DetachPane(tk::ui::WxOf(bar));
    aui_->Update();
  }
}

CControlBar* CFrameWnd::GetControlBar(UINT id) const {
  for (CControlBar* b : Bars())
    if (b->GetDlgCtrlID() == id) return b;
  return nullptr;
}

void CFrameWnd::DockControlBar(CControlBar* bar, UINT side, int row, int position) {
  if (!aui_ || bar == nullptr || tk::ui::WxOf(bar) == nullptr) return;
  wxAuiPaneInfo& pane = aui_->GetPane(tk::ui::WxOf(bar));
  if (!pane.IsOk()) return;
  pane.Direction(toWxDirection(side)).Row(row).Dock().Show();
  if (position >= 0) pane.Position(position);
  aui_->Update();
}

void CFrameWnd::FloatControlBar(CControlBar* bar, CPoint pos) {
  if (!aui_ || bar == nullptr || tk::ui::WxOf(bar) == nullptr) return;
  wxAuiPaneInfo& pane = aui_->GetPane(tk::ui::WxOf(bar));
  if (!pane.IsOk()) return;
  pane.Float().FloatingPosition(pos.x, pos.y).Show();
  aui_->Update();
}

void CFrameWnd::AllowBarDocking(CControlBar* bar, bool allow) {
  if (!aui_ || bar == nullptr || tk::ui::WxOf(bar) == nullptr) return;
  wxAuiPaneInfo& pane = aui_->GetPane(tk::ui::WxOf(bar));
  if (!pane.IsOk()) return;
  pane.Dockable(allow);
  if (!allow && pane.IsDocked()) {
    const wxPoint at = tk::ui::WxOf(bar)->GetScreenPosition();
    pane.Float().FloatingPosition(at);
  }
  aui_->Update();
}

bool CFrameWnd::IsBarDockingAllowed(const CControlBar* bar) const {
  if (!aui_ || bar == nullptr || tk::ui::WxOf(bar) == nullptr) return false;
  const wxAuiPaneInfo& pane = aui_->GetPane(tk::ui::WxOf(bar));
  return pane.IsOk() && pane.IsDockable();
}

void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL delay) {
  if (!aui_ || bar == nullptr || tk::ui::WxOf(bar) == nullptr) return;
  wxAuiPaneInfo& pane = aui_->GetPane(tk::ui::WxOf(bar));
  if (!pane.IsOk()) return;
  pane.Show(show != FALSE);
  if (!delay) aui_->Update();
}

void CFrameWnd::GetDockState(CDockState& state) const {
  state.Clear();
  if (!aui_) return;
  for (CControlBar* bar : Bars()) {
    const wxAuiPaneInfo& pane = aui_->GetPane(tk::ui::WxOf(bar));
    if (!pane.IsOk()) continue;
    CControlBarInfo info;
    info.m_nBarID = bar->GetDlgCtrlID();
    info.m_strName = bar->PaneName();
    info.m_bVisible = pane.IsShown();
    info.m_bFloating = pane.IsFloating();
    info.m_nDockBarID = fromWxDirection(pane.dock_direction);
    info.m_nRow = pane.dock_row;
    info.m_nPosInRow = pane.dock_pos;
    info.m_pointPos = CPoint(pane.floating_pos.x, pane.floating_pos.y);
    const wxSize size = pane.IsFloating() && pane.floating_size.IsFullySpecified()
                            ? pane.floating_size
                            : tk::ui::WxOf(bar)->GetSize();
    info.m_size = CSize(std::max(0, size.x), std::max(0, size.y));
    state.m_arrBarInfo.push_back(info);
  }
}

void CFrameWnd::SetDockState(const CDockState& state) {
  if (!aui_) return;
  for (const CControlBarInfo& info : state.m_arrBarInfo) {
    CControlBar* bar = GetControlBar(info.m_nBarID);
    if (bar == nullptr || tk::ui::WxOf(bar) == nullptr) continue;  // a bar this frame no longer has
    wxAuiPaneInfo& pane = aui_->GetPane(tk::ui::WxOf(bar));
    if (!pane.IsOk()) continue;
    pane.Show(info.m_bVisible);
    if (info.m_bFloating) {
      pane.Float().FloatingPosition(info.m_pointPos.x, info.m_pointPos.y);
      if (info.m_size.cx > 0 && info.m_size.cy > 0) pane.FloatingSize(info.m_size.cx, info.m_size.cy);
    } else {
      pane.Dock().Direction(toWxDirection(info.m_nDockBarID)).Row(info.m_nRow).Position(info.m_nPosInRow);
      if (!bar->IsToolBar() && info.m_size.cx > 0 && info.m_size.cy > 0) pane.BestSize(info.m_size.cx, info.m_size.cy);
    }
  }
  aui_->Update();
}

void CFrameWnd::RecalcLayout() {
  wxWindow* self = tk::ui::WxOf(this);
  if (self == nullptr) return;
  // The main pane (child AFX_IDW_PANE_FIRST: a view or a splitter) takes
  // what the bars leave: the centre of the docking manager, or the whole
  // client area of a frame without bars (unless a sizer places it).
  wxWindow* main = nullptr;
  for (wxWindow* child : self->GetChildren())
    if (auto* c = static_cast<CWnd*>(child->GetClientData());
        c != nullptr && tk::ui::WxOf(c) == child && c->GetDlgCtrlID() == AFX_IDW_PANE_FIRST && !child->IsTopLevel()) {
      main = child;
      break;
    }
  if (aui_) {
    if (main != nullptr && !aui_->GetPane(main).IsOk()) {
      if (wxSizer* sizer = self->GetSizer(); sizer != nullptr) sizer->Detach(main);
      aui_->AddPane(main, wxAuiPaneInfo().Name("mainpane").CenterPane());
    }
    aui_->Update();
    return;
  }
  if (main != nullptr && self->GetSizer() == nullptr) {
    const wxSize client = self->GetClientSize();
    main->SetSize(0, 0, client.x, client.y);
  }
  self->Layout();
}

BOOL CFrameWnd::GetWindowPlacement(WINDOWPLACEMENT* wp) const {
  auto* top = dynamic_cast<wxTopLevelWindow*>(tk::ui::WxOf(this));
  if (wp == nullptr || top == nullptr) return FALSE;
  *wp = WINDOWPLACEMENT{};
  wp->showCmd = top->IsIconized() ? SW_SHOWMINIMIZED : top->IsMaximized() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  const wxRect r = top->GetRect();
  wp->rcNormalPosition = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
  wp->ptMinPosition = POINT{-1, -1};
  wp->ptMaxPosition = POINT{-1, -1};
  return TRUE;
}

BOOL CFrameWnd::SetWindowPlacement(const WINDOWPLACEMENT* wp) {
  auto* top = dynamic_cast<wxTopLevelWindow*>(tk::ui::WxOf(this));
  if (wp == nullptr || top == nullptr || wp->length != sizeof(WINDOWPLACEMENT)) return FALSE;
  const RECT& r = wp->rcNormalPosition;
  if (r.right > r.left && r.bottom > r.top) top->SetSize(r.left, r.top, r.right - r.left, r.bottom - r.top);
  ShowWindow(static_cast<int>(wp->showCmd));
  return TRUE;
}

// ---- MDI ------------------------------------------------------------------------------

BOOL CMDIFrameWnd::Create(const std::string& title, const CRect& rect) {
  if (tk::ui::WxOf(this) != nullptr || !AfxToolkitStarted()) return FALSE;
  auto* f = new wxAuiMDIParentFrame(nullptr, wxID_ANY, wxString::FromUTF8(title), wxPoint(rect.left, rect.top),
                                    wxSize(rect.Width(), rect.Height()));  // wx deletes it after Destroy
  // The menus are the program's own: no window menu of the toolkit's.
  f->SetWindowMenu(nullptr);
  tk::ui::WxAccess::AttachFrame(*this, f);
  return TRUE;
}

LRESULT CMDIFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CFrameWnd::WindowProc(message, wParam, lParam);
  if (message != WM_DESTROY) return result;
  // The toolkit's child frames must not outlive the frame's window.
  auto* f = dynamic_cast<wxAuiMDIParentFrame*>(tk::ui::WxOf(this));
  wxAuiMDIClientWindow* client = f != nullptr ? f->GetClientWindow() : nullptr;
  while (client != nullptr && client->GetPageCount() > 0) {
    const size_t before = client->GetPageCount();
    wxWindow* page = client->GetPage(0);
    if (auto* c = static_cast<CWnd*>(page->GetClientData()); c != nullptr) c->DestroyWindow();
    else page->Destroy();
    if (client->GetPageCount() >= before) break;
  }
  return result;
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive() const {
  auto* f = dynamic_cast<wxAuiMDIParentFrame*>(tk::ui::WxOf(this));
  wxAuiMDIChildFrame* active = f != nullptr ? f->GetActiveChild() : nullptr;
  return active != nullptr ? dynamic_cast<CMDIChildWnd*>(static_cast<CWnd*>(active->GetClientData())) : nullptr;
}

void CMDIFrameWnd::MDIActivate(CMDIChildWnd* child) {
  if (child != nullptr) child->MDIActivate();
}

void CMDIFrameWnd::MDINext() {
  if (auto* f = dynamic_cast<wxAuiMDIParentFrame*>(tk::ui::WxOf(this)); f != nullptr) f->ActivateNext();
}

bool CMDIFrameWnd::MDITileSideBySide(CMDIChildWnd* left, CMDIChildWnd* right) {
  auto* f = dynamic_cast<wxAuiMDIParentFrame*>(tk::ui::WxOf(this));
  wxAuiMDIClientWindow* client = f != nullptr ? f->GetClientWindow() : nullptr;
  if (client == nullptr || left == nullptr || right == nullptr || left == right) return false;
  const int l = client->GetPageIndex(tk::ui::WxOf(left)), r = client->GetPageIndex(tk::ui::WxOf(right));
  if (l == wxNOT_FOUND || r == wxNOT_FOUND) return false;
  client->Split(static_cast<size_t>(r), wxRIGHT);
  // Each area shows its page; the right one ends active.
  client->SetSelection(static_cast<size_t>(client->GetPageIndex(tk::ui::WxOf(left))));
  client->SetSelection(static_cast<size_t>(client->GetPageIndex(tk::ui::WxOf(right))));
  return true;
}

bool CMDIFrameWnd::OnCmdMsg(UINT id, Query query, CCmdUI* ui) {
  if (CMDIChildWnd* child = MDIGetActive(); child != nullptr && child->OnCmdMsg(id, query, ui)) return true;
  return CFrameWnd::OnCmdMsg(id, query, ui);
}

void CMDIFrameWnd::OnUpdateCmdUI() {
  CFrameWnd::OnUpdateCmdUI();
  if (CMDIChildWnd* child = MDIGetActive(); child != nullptr) child->OnUpdateCmdUI();
}

void CMDIFrameWnd::RecalcLayout() { CFrameWnd::RecalcLayout(); }

BOOL CMDIChildWnd::Create(const std::string& title, CMDIFrameWnd* parent) {
  auto* pf = parent != nullptr ? dynamic_cast<wxAuiMDIParentFrame*>(tk::ui::WxOf(parent)) : nullptr;
  if (tk::ui::WxOf(this) != nullptr || pf == nullptr) return FALSE;
  parent_ = parent->m_hWnd;
  auto* f = new CTabChildFrame;  // owned by the MDI client
  f->Create(pf, wxID_ANY, wxString::FromUTF8(title));
  tk::ui::WxAccess::AttachFrame(*this, f);
  // With the first child the program's data formats are registered.
  tk::ui::RaiseTabsUnderDrags(pf->GetClientWindow());
  // The tabs tell the frame losing the activation first; the notices go out
  // when the one gaining it is known.
  tk::ui::EventsOf(this)->Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
    if (e.GetActive())
      if (CMDIFrameWnd* frame = GetMDIFrame(); frame != nullptr) frame->ActivationMoved(this);
    e.Skip();
  });
  // A new child is active at once (the tabs selected it while it was made).
  if (pf->GetActiveChild() == f) parent->ActivationMoved(this);
  return TRUE;
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const { return dynamic_cast<CMDIFrameWnd*>(CWnd::FromHandle(parent_)); }

void CMDIFrameWnd::ActivationMoved(CMDIChildWnd* child) {
  const HWND now = child != nullptr ? child->m_hWnd : 0;
  const HWND before = activeChild_;
  if (now == before) return;
  activeChild_ = now;
  // Handles: a handler may close either frame.
  if (before != 0) ::SendMessage(before, WM_MDIACTIVATE, before, now);
  if (now != 0) ::SendMessage(now, WM_MDIACTIVATE, before, now);
}

LRESULT CMDIChildWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MDIACTIVATE) {
    const auto activated = static_cast<HWND>(lParam);
    OnMDIActivate(activated == m_hWnd, CWnd::FromHandle(activated), CWnd::FromHandle(static_cast<HWND>(wParam)));
    return 0;
  }
  const HWND self = m_hWnd;
  CMDIFrameWnd* frame = GetMDIFrame();
  const LRESULT result = CFrameWnd::WindowProc(message, wParam, lParam);
  // A closing active child takes the activation along.
  if (message == WM_DESTROY && frame != nullptr && frame->activeChild_ == self) frame->activeChild_ = 0;
  return result;
}

void CMDIChildWnd::OnMDIActivate(BOOL activate, CWnd*, CWnd*) {
  auto* view = dynamic_cast<CView*>(GetActiveView());
  if (view != nullptr) view->OnActivateView(activate, view, view);
}

void CMDIChildWnd::MDIActivate() {
  if (auto* f = dynamic_cast<wxAuiMDIChildFrame*>(tk::ui::WxOf(this)); f != nullptr) f->Activate();
}
