/*
 * Hosts the output bar: compile messages in tab 0, four list views in the tabs behind it.
 * SetDocument and NotifyViews pass changes of the document down to the views. In the other
 * direction the list views ask the bar, as their context, about the active block. Those methods go
 * from the docking frame to the active block window and its chart or interface view, and answer
 * null, 0, -1 or false when a link on the way is missing. m_views has to keep the order of the
 * tabs, because views are looked up by tab number.
 */
#include "views/frames/error_bar.h"

#include "online/views/error_view.h"
#include "platform/draw/dc.h"
#include "platform/ui/input.h"
#include "platform/ui/key_state.h"
#include "views/bars/bar_views.h"
#include "views/chart/tq_view.h"
#include "views/frames/frame_common.h"
#include "views/frames/frame_doc.h"
#include "views/frames/ifx_bar.h"
#include "views/frames/main_frame.h"
#include "views/frames/tq_mdi_child_wnd.h"
#include "views/frames/view_kinds.h"

namespace {

using detail::ResourceText;

}  // namespace

CErrorBar::CErrorBar() {
  MapCommand(kCmdHideBar, [this] { ShowBar(0); });
  MapCommand(kCmdAllowDocking, [this] { ToggleDocking(); });
  MapUpdateCommandUI(kCmdAllowDocking, [this](CCmdUI* ui) {
    CFrameWnd* frame = GetDockingFrame();
    ui->SetCheck(frame && frame->IsBarDockingAllowed(this) ? 1 : 0);
  });
}
CErrorBar::~CErrorBar() {
  DestroyWindow();
  // OnDestroy removes the client and clears m_list, so this line acts only if that has not
  // happened.
  if (m_list) m_list->RemoveClient(&m_client);
}

BOOL CErrorBar::CreateBar(CFrameWnd* frame, CActivateSvr* activationList) {
  if (!Create(frame, ResourceText(IDS_OUTPUT_BAR_TITLE, "Ausgaben"), kBarId, CSize(600, 140))) return FALSE;
  m_tabs = tk::ui::MakeWnd<CTabWnd>();
  CRect client;
  GetClientRect(&client);
  if (!m_tabs->Create(this, client, 0xE900)) return FALSE;
  auto errorView = tk::ui::MakeWnd<CErrorView>(m_model);
  // Both callbacks capture the bar, which owns this view through m_views.
  errorView->onJump = [this](int index) { GoToMessage(index); };
  errorView->ownerCommands = [this](UINT id, Query query, CCmdUI* ui) { return StepMessage(id, query, ui); };
  if (!errorView->Create(m_tabs.get(), CRect(), WS_CHILD | WS_VISIBLE, 1001)) return FALSE;
  m_tabs->AddTab(errorView.get(), CErrorViewModel::Title());
  m_views.push_back(std::move(errorView));
  IBarContext& context = *this;
  std::vector<tk::ui::WndPtr<CBarView>> lists;
  lists.push_back(tk::ui::MakeWnd<CIfxListView>(context));
  lists.push_back(tk::ui::MakeWnd<COperandView>(context));
  lists.push_back(tk::ui::MakeWnd<CXRefView>(context, 1));
  lists.push_back(tk::ui::MakeWnd<CXRefView>(context, 0));
  // AddTab and push_back go together so that a view's index in m_views equals its tab number. A
  // view that cannot be created ends the setup before the bar has joined the activation list.
  for (auto& view : lists) {
    if (!view->Create(m_tabs.get(), CRect(0, 0, 600, 140), WS_CHILD | WS_VISIBLE, 1001)) return FALSE;
    m_tabs->AddTab(view.get(), view->GetViewTitle());
    m_views.push_back(std::move(view));
  }
  m_tabs->ActivateTab(0);
  m_list = activationList;
  if (m_list) m_list->AddClient(&m_client);
  return TRUE;
}

// Without a document or its compile messages the jump only beeps. Otherwise the message view is
// repainted after the jump.
void CErrorBar::GoToMessage(int index) {
  IViewCompileMessages* messages = m_doc ? m_doc->CompileMessages() : nullptr;
  if (!messages) {
    MessageBeep(MB_ICONQUESTION);
    return;
  }
  messages->GoToMessage(index, nullptr);
  m_model.SetHasResults(true);
  if (CErrorView* view = MessageView()) view->Invalidate();
}

// Returns true for the two step commands even when there is no message to go to, so they count as
// handled and the update query can disable them. A target of -1 stands for no message; other
// commands return false and can be routed on.
bool CErrorBar::StepMessage(UINT id, Query query, CCmdUI* ui) {
  if (id != kCmdNextMessage && id != kCmdPreviousMessage) return false;
  IViewCompileMessages* messages = m_doc ? m_doc->CompileMessages() : nullptr;
  const int target = messages ? SteppedCompileMessage(*messages, id == kCmdNextMessage ? +1 : -1) : -1;
  if (query == Query::execute && target >= 0) GoToMessage(target);
  if (query == Query::update && ui) ui->Enable(target >= 0 ? TRUE : FALSE);
  return true;
}

void CErrorBar::FillContextMenu(CMenu& menu) {
  CFrameWnd* frame = GetDockingFrame();
  const bool docking = frame && frame->IsBarDockingAllowed(this);
  menu.AppendMenu(MF_STRING | (docking ? MF_CHECKED : MF_UNCHECKED), kCmdAllowDocking,
                  ResourceText(50446, "Allow Docking"));
  menu.AppendMenu(MF_STRING, kCmdHideBar, ResourceText(50447, "Hide"));
}

void CErrorBar::OnContextMenu(CWnd*, CPoint screenPoint) {
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  FillContextMenu(menu);
  // With trackMenu set, the callback shows the menu and returns the chosen command, 0 for none.
  // The command is then sent as WM_COMMAND and reaches the same handlers as a choice from the real
  // menu.
  if (!trackMenu) {
    menu.TrackPopupMenu(TPM_RIGHTBUTTON, screenPoint.x, screenPoint.y, this);
  } else if (const UINT command = trackMenu(menu, screenPoint); command != 0) {
    SendMessage(WM_COMMAND, command, 0);
  }
}

void CErrorBar::ToggleDocking() {
  CFrameWnd* frame = GetDockingFrame();
  if (!frame) return;
  const bool allow = !frame->IsBarDockingAllowed(this);
  frame->AllowBarDocking(this, allow);
  // Allowed again, the bar goes back to its place below the block windows.
  if (allow) frame->DockControlBar(this, AFX_IDW_DOCKBAR_BOTTOM);
}

void CErrorBar::OnSize(UINT, int cx, int cy) {
  if (m_tabs && m_tabs->GetSafeHwnd()) m_tabs->MoveWindow(0, 0, cx, cy);
}

void CErrorBar::OnDestroy() {
  if (m_list) m_list->RemoveClient(&m_client);
  m_list = nullptr;
}

// 0 hides the bar, 1 shows it, 2 toggles it; any other value hides it. The views are notified in
// each case, even without a frame.
void CErrorBar::ShowBar(int how) {
  CFrameWnd* frame = GetDockingFrame();
  const bool show = how == 1 || (how == 2 && !IsWindowVisible());
  if (frame) frame->ShowControlBar(this, show ? TRUE : FALSE, FALSE);
  NotifyViews(0);
}

// A number out of range or the tab already active is ignored, so the views get no code 7 without a
// change of tab.
void CErrorBar::SelectTab(int n) {
  if (m_tabs && n >= 0 && n < m_tabs->GetTabCount() && n != m_tabs->GetActiveTab()) {
    m_tabs->ActivateTab(n);
    NotifyViews(7);
  }
}

bool CErrorBar::RouteCommand(UINT id, Query query, CCmdUI* ui) {
  return detail::RouteToFocusedTab(m_tabs.get(), id, query, ui);
}

void CErrorBar::ShowHelp(DWORD context) {
  if (auto* main = dynamic_cast<CMainFrame*>(GetDockingFrame()); main && context != 0) main->WinHelp(context);
}

int CErrorBar::GetCurrentTab() const { return m_tabs ? m_tabs->GetActiveTab() : -1; }
int CErrorBar::GetTabCount() const { return m_tabs ? m_tabs->GetTabCount() : 0; }
std::string CErrorBar::GetTabLabel(int n) const { return m_tabs ? m_tabs->GetTabLabel(n) : std::string(); }

CErrorView* CErrorBar::MessageView() const {
  return m_views.empty() ? nullptr : dynamic_cast<CErrorView*>(m_views.front().get());
}

// Tab 0 holds the message view, which is not a list view, so numbers start at 1 and 0 gives null.
CBarView* CErrorBar::BarView(int n) const {
  return n >= 1 && static_cast<size_t>(n) < m_views.size()
             ? dynamic_cast<CBarView*>(m_views[static_cast<size_t>(n)].get())
             : nullptr;
}

void CErrorBar::SetDocument(IFrameDocument* doc) {
  // m_doc has to be set first, because NotifyViews reads the message list and title from it.
  // Losing the document is announced as code 4.
  m_doc = doc;
  NotifyViews(doc ? 0 : 4);
}

void CErrorBar::NotifyViews(int code) {
  // Codes 0, 1 and 4 also reload the message model, which gets a null list when there is no
  // document.
  if (code == 0 || code == 1 || code == 4) {
    m_model.SetList(m_doc ? m_doc->MessageList() : nullptr);
    m_model.SetHasResults(m_doc != nullptr);
    if (m_doc) m_model.SetDocument(m_doc->CompileState(), m_doc->Title(), m_doc->WarningLevel());
    if (CErrorView* view = MessageView()) view->Invalidate();
  }
  // Code 7 concerns only the tab now in front. If that is the message tab, BarView returns null
  // and nothing is sent; the other codes go to all list views.
  if (code == 7) {
    if (CBarView* view = BarView(GetCurrentTab())) view->OnBarNotify(code);
    return;
  }
  for (int n = 1; n < static_cast<int>(m_views.size()); ++n)
    if (CBarView* view = BarView(n)) view->OnBarNotify(code);
}

// ---- the active block window as the list views see it

namespace {

CTqMDIChildWnd* ActiveBlockWindow(CFrameWnd* frame) {
  auto* main = dynamic_cast<CMainFrame*>(frame);
  return main ? main->GetActiveBlockWindow() : nullptr;
}

}  // namespace

CModelDoc* CErrorBar::ActiveDocument() {
  // m_doc is tested first: a bar without a document answers null even while a block window is
  // active. The other context methods follow the same rule.
  CTqMDIChildWnd* window = m_doc ? ActiveBlockWindow(GetDockingFrame()) : nullptr;
  CFrameView* view = window ? window->GetMainView() : nullptr;
  CTqView* chart = view ? view->GetChartView() : nullptr;
  return chart ? chart->GetDocument() : nullptr;
}

CSelManager* CErrorBar::SelectionManager() {
  CTqMDIChildWnd* window = m_doc ? ActiveBlockWindow(GetDockingFrame()) : nullptr;
  return window ? &window->SelectionManager() : nullptr;
}

int CErrorBar::MainViewKind() {
  CTqMDIChildWnd* window = m_doc ? ActiveBlockWindow(GetDockingFrame()) : nullptr;
  return window ? window->GetMainViewKind() : 0;
}

CStep* CErrorBar::ShownStep() {
  CTqMDIChildWnd* window = m_doc ? ActiveBlockWindow(GetDockingFrame()) : nullptr;
  CFrameView* view = window ? window->GetMainView() : nullptr;
  CTqView* chart = view ? view->GetChartView() : nullptr;
  // A step is reported only while the chart is the step detail view; any other view kind gives
  // null.
  return chart && chart->GetViewKind() == kViewStepDetail ? chart->Core().GetCurrentStep() : nullptr;
}

int CErrorBar::PermanentSelector() {
  CTqMDIChildWnd* window = m_doc ? ActiveBlockWindow(GetDockingFrame()) : nullptr;
  CFrameView* view = window ? window->GetMainView() : nullptr;
  CTqView* chart = view ? view->GetChartView() : nullptr;
  return chart ? chart->Core().GetPermanentSelector() : -1;
}

bool CErrorBar::StatusDisplayOn() { return m_doc && m_doc->StatusDisplayOn(); }

namespace {

CViewIfx* ActiveInterfaceView(CFrameWnd* frame) {
  CTqMDIChildWnd* window = ActiveBlockWindow(frame);
  CIfxBar* bar = window ? window->GetInterfaceBar() : nullptr;
  return bar ? bar->GetInterfaceView() : nullptr;
}

}  // namespace

// Returns 0 while the editor is in use in the block window itself. The bar pointer may be used in
// the second condition because an editor can only have been found through a bar.
HWND CErrorBar::InterfaceEditorWindow() {
  CTqMDIChildWnd* window = m_doc ? ActiveBlockWindow(GetDockingFrame()) : nullptr;
  CIfxBar* bar = window ? window->GetInterfaceBar() : nullptr;
  CViewIfx* view = bar ? bar->GetInterfaceView() : nullptr;
  CWnd* editor = view ? view->GetControl() : nullptr;
  // While the block window shows its interface tab the editor stays there.
  if (editor == nullptr || (bar->IsWindowVisible() && bar->GetCurrentTab() == CIfxBar::kInterfaceTab))
    return 0;
  return editor->GetSafeHwnd();
}

// False without an interface view leaves the command unhandled for the caller.
bool CErrorBar::RouteInterfaceCommand(UINT id, Query query, CCmdUI* ui) {
  CViewIfx* view = m_doc ? ActiveInterfaceView(GetDockingFrame()) : nullptr;
  return view != nullptr && view->OnCmdMsg(id, query, ui);
}

bool CErrorBar::ToggleInterfaceInsertMode() {
  CViewIfx* view = m_doc ? ActiveInterfaceView(GetDockingFrame()) : nullptr;
  return view != nullptr && view->ToggleInsertMode();
}

void CErrorBar::ApplyInterfaceInsertMode() {
  if (CViewIfx* view = m_doc ? ActiveInterfaceView(GetDockingFrame()) : nullptr) view->ApplyInsertMode();
}

bool CErrorBar::TranslateMainAccelerators(MSG* msg) {
  // An auto-repeated key runs no accelerator again (as in the main window).
  if (msg->message == WM_KEYDOWN && (static_cast<UINT>(msg->lParam) & detail::kKeyRepeatBit)) return false;
  CFrameWnd* frame = GetDockingFrame();
  const HACCEL table = frame != nullptr ? frame->GetAccelTable() : 0;
  // The accelerator is translated for the frame's window, so its command goes to the main window
  // and not to this bar. False lets the caller treat the key as normal input.
  return table != 0 && ::TranslateAccelerator(frame->m_hWnd, table, msg) != 0;
}

DWORD CErrorBar::ChangeMask() { return m_doc ? m_doc->ChangeMask() : 0; }

void CErrorBar::ActivateCurrentTab() {
  const int tab = GetCurrentTab();
  // A tab number of 0 or more also proves that m_tabs exists, since GetCurrentTab gives -1 without
  // it.
  if (tab >= 0)
    if (CWnd* wnd = m_tabs->GetTabWnd(tab)) wnd->SetFocus();
}

BOOL CErrorBar::PreTranslateMessage(MSG* msg) {
  // Ctrl+Page Down/Up cycle the tabs, wrapping at the ends.
  if (msg->message == WM_KEYDOWN && (GetKeyState(VK_CONTROL) & 0x8000) && m_tabs && GetTabCount() > 0 &&
      (msg->wParam == VK_NEXT || msg->wParam == VK_PRIOR)) {
    const int n = GetTabCount();
    const int step = msg->wParam == VK_NEXT ? 1 : -1;
    const int current = GetCurrentTab();
    // Adding n keeps the sum from going negative. With 5 tabs, Page Up from tab 0 gives (0 - 1 +
    // 5) % 5 = 4, and Page Down from tab 4 gives 10 % 5 = 0.
    m_tabs->ActivateTab((current + step + n) % n);
    // This path does not go through SelectTab, so it has to send the tab change itself. TRUE then
    // keeps the key from the focused view.
    NotifyViews(7);
    return TRUE;
  }
  return CControlBar::PreTranslateMessage(msg);
}
