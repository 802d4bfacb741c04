#include "views/frames/tq_mdi_child_wnd.h"

#include <utility>

#include "model/node.h"
#include "model/object.h"
#include "platform/ui/key_state.h"
#include "platform/ui/registered_names.h"
#include "views/chart/tq_view.h"
#include "views/frames/error_bar.h"
#include "views/frames/frame_common.h"
#include "views/frames/frame_doc.h"
#include "views/frames/frame_texts.h"
#include "views/frames/main_frame.h"
#include "views/frames/view_kinds.h"
#include "views/text/text_view.h"

namespace {
using detail::kKeyRepeatBit;
using detail::ResourceText;

// The commands that dock the interface bar at the left, top, right and
// bottom edge, and the bar's side for each.
constexpr UINT kIfxBarLeft = 32968, kIfxBarTop = 32969, kIfxBarRight = 32970, kIfxBarBottom = 32971;
constexpr int kIfxButtonFirstImage = 12;  // the images of the view toolbar's button, one per side

constexpr std::pair<UINT, UINT> kIfxBarSides[] = {{kIfxBarLeft, AFX_IDW_DOCKBAR_LEFT},
                                                  {kIfxBarTop, AFX_IDW_DOCKBAR_TOP},
                                                  {kIfxBarRight, AFX_IDW_DOCKBAR_RIGHT},
                                                  {kIfxBarBottom, AFX_IDW_DOCKBAR_BOTTOM}};

// The side of a command and the command of a side; anything else is the left.
UINT IfxBarDockSide(UINT command) {
  for (const auto& [c, side] : kIfxBarSides)
    if (c == command) return side;
  return AFX_IDW_DOCKBAR_LEFT;
}

UINT IfxBarCommand(UINT side) {
  for (const auto& [c, s] : kIfxBarSides)
    if (s == side) return c;
  return kIfxBarLeft;
}

// A chart view takes the display state, position and scroll kept of it.
void PutBack(CChartViewCore& core, const CTqMDIChildWnd::CKeptView& kept) {
  core.ApplyViewState(kept.state);
  core.RestorePosition(kept.position);
  core.RestoreScroll(kept.scroll);
}
}  // namespace

CTqMDIChildWnd::CTqMDIChildWnd(CMainFrame& main, IFrameDocument& doc) : m_main(main), m_doc(doc) {
  MapCommand(ID_VIEW_CHAIN, [this] { SetMainView(m_singleChain ? kViewSingleChain : kViewOverview); });
  MapUpdateCommandUI(ID_VIEW_CHAIN, [this](CCmdUI* ui) {
    const int kind = GetMainViewKind();
    ui->Enable(IsChartViewKind(kind));
    ui->SetCheck(kind == (m_singleChain ? kViewSingleChain : kViewOverview));
  });
  MapCommand(ID_VIEW_SINGLE_CHAIN, [this] {
    m_singleChain = !m_singleChain;
    SetMainView(m_singleChain ? kViewSingleChain : kViewOverview);
  });
  MapUpdateCommandUI(ID_VIEW_SINGLE_CHAIN, [this](CCmdUI* ui) {
    ui->Enable(IsChartViewKind(GetMainViewKind()));
    ui->SetCheck(m_singleChain);
  });
  MapCommand(ID_VIEW_STEP_DETAIL, [this] { SetMainView(kViewStepDetail); });
  MapUpdateCommandUI(ID_VIEW_STEP_DETAIL,
                     [this](CCmdUI* ui) { ui->SetCheck(GetMainViewKind() == kViewStepDetail); });
  MapCommand(ID_VIEW_PERMANENT, [this] { SetMainView(kViewPermanent); });
  MapUpdateCommandUI(ID_VIEW_PERMANENT,
                     [this](CCmdUI* ui) { ui->SetCheck(GetMainViewKind() == kViewPermanent); });
  const std::pair<UINT, int> textViews[] = {{ID_VIEW_BLOCK_PROPERTIES, kViewBlockText},
                                            {ID_VIEW_COMPILE_OPTIONS, kViewCompileOptions},
                                            {ID_VIEW_INTERFACE, kViewInterface}};
  for (const auto& [command, kind] : textViews) {
    // Chosen from the menu, the text view takes the keys.
    MapCommand(command, [this, kind = kind] {
      if (CFrameView* view = CreateTextView(kind)) view->SetFocus();
    });
    MapUpdateCommandUI(command, [this, kind = kind](CCmdUI* ui) { ui->SetCheck(GetMainViewKind() == kind); });
  }
  auto cycle = [this] { CyclePanes((GetKeyState(VK_SHIFT) & 0x8000) != 0); };
  MapCommand(ID_ACTIVATE_NEXT, cycle);
  MapCommand(ID_ACTIVATE_NEXT2, cycle);
  m_activation.AddClient(&m_viewClient);
  for (UINT command : {kIfxBarLeft, kIfxBarTop, kIfxBarRight, kIfxBarBottom}) {
    MapCommand(command, [this, command] { DockInterfaceBar(command); });
    MapUpdateCommandUI(command, [this](CCmdUI* ui) { ui->Enable(InterfaceBarButtonEnabled()); });
  }
  MapCommand(ID_INTERFACE_BAR, [this] { ToggleInterfaceBar(); });
  MapUpdateCommandUI(ID_INTERFACE_BAR, [this](CCmdUI* ui) { UpdateInterfaceBarButton(ui); });
}

CTqMDIChildWnd::~CTqMDIChildWnd() { DestroyWindow(); }

void CTqMDIChildWnd::CyclePanes(bool back) {
  if (back)
    m_activation.ActivatePrev(&m_viewClient);
  else
    m_activation.ActivateNext(&m_viewClient);
}

BOOL CTqMDIChildWnd::CreateBlockWindow(const CBlockWindowState* state, int defaultKind) {
  int kind = IsChartViewKind(defaultKind) ? defaultKind : kViewSingleChain;
  if (state && (IsChartViewKind(static_cast<int>(state->mainView[0])) ||
                IsTextViewKind(static_cast<int>(state->mainView[0]))))
    kind = static_cast<int>(state->mainView[0]);
  if (!Create(m_doc.Title(), &m_main)) return FALSE;
  m_splitter = tk::ui::MakeWnd<CSplitterWnd>();
  if (!CreateInterfaceBar(state)) {
    DestroyWindow();
    return FALSE;
  }
  if (!m_splitter->CreateStatic(this, 1, 1, AFX_IDW_PANE_FIRST)) return FALSE;
  // A window opened beside others was sized before its bar and splitter
  // existed: they take their places before the view comes.
  RecalcLayout();
  if (state) m_zOrder = state->zOrder;
  if (!ReplaceMainView(kind)) {
    DestroyWindow();
    return FALSE;
  }
  m_singleChain = kind == kViewSingleChain;
  if (state) ApplyStoredViews(*state);
  m_caption.Install(
      m_hWnd, m_main.m_hWnd, m_main.m_hWnd,
      ResourceText(130, "Z9-TAKRO; Ablaufsteuerungen programmieren"),
      static_cast<COLORREF>(-1), static_cast<COLORREF>(-1));
  SendMessage(RegisterWindowMessage("AUT_REFRESHCAPTION"), 0, 0);
  UpdateTitle();
  Invalidate();
  return TRUE;
}

void CTqMDIChildWnd::ApplyStoredViews(const CBlockWindowState& state) {
  if (state.placement.length == sizeof(WINDOWPLACEMENT)) {
    WINDOWPLACEMENT placement = state.placement;
    SetWindowPlacement(&placement);
    RecalcLayout();
  }
  // The views made with the stored records, in the window's own size:
  // zoom and fit, the object shown and selected, the part shown. An
  // overview pane that was the window's active view becomes it again (its
  // tab shown), which leaves the main view inactive.
  m_view->RestorePosition(state.mainView);
  const std::optional<std::array<LONG, 8>>* panes[] = {&state.overView, &state.chainOverView};
  int activeTab = -1;
  for (int tab : {0, 1}) {
    CTqView* pane = m_ifxBar ? m_ifxBar->GetOverview(tab) : nullptr;
    if (pane == nullptr || !panes[tab]->has_value()) continue;
    pane->Core().ApplyViewState(**panes[tab]);
    if ((**panes[tab])[view_record::kActive] != 0 && activeTab < 0) activeTab = tab;
  }
  if (activeTab >= 0) {
    m_ifxBar->SelectTab(activeTab);
    SetActiveView(m_ifxBar->GetOverview(activeTab));
  }
}

BOOL CTqMDIChildWnd::ApplyState(const CBlockWindowState& state) {
  const int kind = static_cast<int>(state.mainView[0]);
  if (!IsChartViewKind(kind) && !IsTextViewKind(kind)) return FALSE;
  if (GetMainViewKind() != kind && ReplaceMainView(kind) == nullptr) return FALSE;
  if (IsChartViewKind(kind)) m_singleChain = kind == kViewSingleChain;
  m_zOrder = state.zOrder;
  ApplyStoredViews(state);
  UpdateTitle();
  Invalidate();
  return TRUE;
}

BOOL CTqMDIChildWnd::CreateInterfaceBar(const CBlockWindowState* state) {
  EnableDocking();
  m_ifxBar = tk::ui::MakeWnd<CIfxBar>();
  if (!m_ifxBar->CreateBar(this, m_doc.InterfaceEditorDocument(), &m_doc)) return FALSE;
  for (int tab : {0, 1}) ConnectOverview(m_ifxBar->GetOverview(tab));
  CViewIfx* ifx = m_ifxBar->GetInterfaceView();
  if (ifx && state && state->ifxInternals) ifx->WriteInternals(*state->ifxInternals);
  // The interface editor is one of the window's activation clients.
  if (ifx) {
    m_ifxClient = std::make_unique<CActivateClt>([this] { return m_ifxBar && m_ifxBar->IsWindowVisible(); },
                                                 [this] { m_ifxBar->SelectTab(CIfxBar::kInterfaceTab); });
    m_activation.AddClient(m_ifxClient.get());
    ifx->SetFocusCycle([this](bool back) {
      if (back)
        m_activation.ActivatePrev(m_ifxClient.get());
      else
        m_activation.ActivateNext(m_ifxClient.get());
    });
    // Activated, it brings up the messages at their interface tab.
    ifx->SetMessageBarShow([this] {
      if (CErrorBar* messages = m_main.GetOutputBar()) {
        messages->ShowBar(1);
        messages->SelectTab(1);
      }
    });
  }
  const std::optional<TqSECControlBarInfoEx> stored =
      state ? ReadBarInfo(state->ifxBar) : std::optional<TqSECControlBarInfoEx>();
  if (stored) {
    m_ifxBar->SetBarInfo(*stored);
    m_ifxBar->PrepareStoredTab(static_cast<int>(stored->selectedTab));
  } else {
    // A new window has the bar at the left; a stored one without a readable
    // record of the bar at the top.
    DockControlBar(m_ifxBar.get(), state ? AFX_IDW_DOCKBAR_TOP : AFX_IDW_DOCKBAR_LEFT);
    ShowControlBar(m_ifxBar.get(), TRUE);
  }
  return TRUE;
}

void CTqMDIChildWnd::DockInterfaceBar(UINT command) {
  if (!m_ifxBar) return;
  DockControlBar(m_ifxBar.get(), IfxBarDockSide(command));
  m_ifxSide = static_cast<int>(command);
  if (!m_ifxBar->IsWindowVisible()) ShowControlBar(m_ifxBar.get(), TRUE);
  RecalcLayout();
}

void CTqMDIChildWnd::ToggleInterfaceBar() {
  if (!m_ifxBar) return;
  const bool visible = m_ifxBar->IsWindowVisible() != FALSE;
  DockControlBar(m_ifxBar.get(), IfxBarDockSide(static_cast<UINT>(m_ifxSide)));
  ShowControlBar(m_ifxBar.get(), visible ? FALSE : TRUE);
  RecalcLayout();
}

void CTqMDIChildWnd::UpdateInterfaceBarButton(CCmdUI* ui) {
  // The chart views do not refuse the bar: it is always allowed.
  ui->Enable(m_ifxBar != nullptr);
  if (!m_ifxBar) return;
  ui->SetCheck(m_ifxBar->IsWindowVisible() ? 1 : 0);
  if (const UINT side = m_ifxBar->GetDockSide(); side != 0) m_ifxSide = static_cast<int>(IfxBarCommand(side));
  if (m_ifxSide >= static_cast<int>(kIfxBarLeft) && m_ifxSide <= static_cast<int>(kIfxBarBottom))
    m_main.GetViewToolBar().SetButtonImageOnce(
        ID_INTERFACE_BAR, kIfxButtonFirstImage + m_ifxSide - static_cast<int>(kIfxBarLeft));
}

bool CTqMDIChildWnd::InterfaceBarButtonEnabled() const {
  return !m_main.GetSafeHwnd() || m_main.GetViewToolBar().IsButtonEnabled(ID_INTERFACE_BAR) != FALSE;
}

std::optional<CTqMDIChildWnd::CKeptView> CTqMDIChildWnd::GetMainViewState() const {
  CTqView* chart = m_view ? m_view->GetChartView() : nullptr;
  if (chart == nullptr) return std::nullopt;
  CKeptView kept;
  kept.state = chart->Core().GetViewState();
  chart->Core().SavePosition(kept.position);
  kept.scroll = chart->GetDeviceScrollPosition();
  return kept;
}

void CTqMDIChildWnd::ApplyMainViewState(const CKeptView& kept) {
  if (CTqView* chart = m_view ? m_view->GetChartView() : nullptr) PutBack(chart->Core(), kept);
}

void CTqMDIChildWnd::KeepMainView() {
  CTqView* chart = m_view ? m_view->GetChartView() : nullptr;
  if (std::optional<CKeptView> kept = GetMainViewState()) m_kept[chart->GetViewKind()] = *kept;
}

const CTqMDIChildWnd::CKeptView* CTqMDIChildWnd::GetKeptView(int kind) const {
  const auto found = m_kept.find(kind);
  return found != m_kept.end() ? &found->second : nullptr;
}

void CTqMDIChildWnd::TakeKeptState(CTqView& chart, const std::optional<CViewState>& before) {
  CChartViewCore& core = chart.Core();
  if (const CKeptView* kept = GetKeptView(chart.GetViewKind())) {
    PutBack(core, *kept);
    return;
  }
  CViewState state = before ? *before : core.GetViewState();
  if (core.GetDefaultViewState(state) || before) core.ApplyViewState(state);
}

bool CTqMDIChildWnd::EndViewLoop(std::function<void()> afterwards) {
  CFrameView* main = m_view.get();
  CTqView* views[] = {main != nullptr ? main->GetChartView() : nullptr,
                      m_ifxBar ? m_ifxBar->GetOverview(0) : nullptr,
                      m_ifxBar ? m_ifxBar->GetOverview(1) : nullptr};
  for (CTqView* view : views)
    if (view != nullptr && view->EndLocalLoop(afterwards)) return true;
  return false;
}

bool CTqMDIChildWnd::DeferWhileMainViewLoops() {
  CTqView* chart = m_view ? m_view->GetChartView() : nullptr;
  if (chart == nullptr) return false;
  const HWND self = m_hWnd;
  return chart->EndLocalLoop([self] { ::PostMessage(self, kMsgAfterViewLoop, 0, 0); });
}

CFrameView* CTqMDIChildWnd::ReplaceMainView(int kind) {
  // A key can switch the view while it waits for the mouse (the button
  // held): the view goes once its loop has returned.
  if (DeferWhileMainViewLoops()) {
    m_deferredKind = kind;
    return nullptr;
  }
  m_switching = true;
  // Whether the focus is in the view or one of its windows.
  bool hadFocus = false;
  for (CWnd* w = CWnd::GetFocus(); w != nullptr && m_view && !hadFocus; w = w->GetParent())
    hadFocus = w == m_view.get();
  const bool replacing = m_view != nullptr;
  std::optional<CViewState> before;
  if (CTqView* chart = m_view ? m_view->GetChartView() : nullptr) before = chart->Core().GetViewState();
  KeepMainView();
  if (m_view) m_main.ChartViewGoing(m_view->GetChartView());
  m_splitter->DeleteView(0, 0);
  m_view.reset();
  auto view = tk::ui::MakeWnd<CFrameView>(kind);
  if (!view->Create(m_splitter.get(), CRect(0, 0, 100, 100), WS_CHILD | WS_VISIBLE,
                    m_splitter->IdFromRowCol(0, 0))) {
    m_switching = false;
    return nullptr;
  }
  m_splitter->SetPane(0, 0, view.get());
  m_splitter->RecalcLayout();
  if (!view->CreateChartView(m_doc)) view->CreateTextView(m_doc);
  ConnectGoTo(view->GetChartView());
  // The window's first view starts as its settings say.
  if (CTqView* chart = view->GetChartView(); chart != nullptr && replacing) TakeKeptState(*chart, before);
  m_view = std::move(view);
  m_switching = false;
  if (CTqView* chart = m_view->GetChartView()) chart->Core().Selection().SetManager(&m_selManager);
  SetActiveView(m_view.get());
  if (hadFocus) m_view->SetFocus();
  m_doc.NumberWindows();
  UpdateTitle();
  if (CErrorBar* bar = m_main.GetOutputBar()) bar->NotifyViews(1);
  return m_view.get();
}

void CTqMDIChildWnd::ConnectGoTo(CTqView* chart) {
  if (chart == nullptr) return;
  chart->onGoTo = [this](const std::string& text) {
    m_goToText = text;
    PostMessage(kMsgGoTo, 0, 0);
  };
}

void CTqMDIChildWnd::ConnectOverview(CTqView* pane) {
  if (pane == nullptr) return;
  ConnectGoTo(pane);
  pane->mainPaneKind = [this] { return GetMainViewKind(); };
  pane->chainViewFlag = [this] { return m_singleChain; };
  pane->onSwitchMainPane = [this, pane](int kind, CLObject* object) {
    ShowInMainPane(kind, object);
    // The pane clicked or walked in becomes the window's active view.
    if (pane->GetSafeHwnd()) SetActiveView(pane);
  };
}

void CTqMDIChildWnd::ShowInMainPane(int kind, CLObject* object) {
  CWnd* focus = CWnd::GetFocus();
  if (kind != 0 && SetMainView(kind) == nullptr) return;
  CFrameView* main = GetMainView();
  CTqView* chart = main != nullptr ? main->GetChartView() : nullptr;
  if (chart == nullptr || object == nullptr) return;
  // The main view shows what it shows of the object: a chain's first
  // step, a list itself.
  CChartViewCore& core = chart->Core();
  if (CLObject* shown = core.MapToShownObject(object)) core.ShowOrSwitch(shown);
  // The pane keeps the keys.
  if (focus != nullptr && focus != CWnd::GetFocus()) focus->SetFocus();
}

CFrameView* CTqMDIChildWnd::SetMainView(int kind) {
  if (!IsChartViewKind(kind)) return nullptr;
  if (m_view && m_view->GetViewKind() == kind) {
    SetActiveView(m_view.get());
    return m_view.get();
  }
  // The step detail view comes on the step of what is selected (a
  // condition or an action: its step; a transition: the step before it);
  // without a selection it shows the block's first step.
  CLObject* selected = kind == kViewStepDetail ? SelectedChartObject() : nullptr;
  CFrameView* view = ReplaceMainView(kind);
  if (view && kind == kViewSingleChain) m_singleChain = true;
  if (view && kind == kViewOverview) m_singleChain = false;
  if (CTqView* detail = view && selected ? view->GetChartView() : nullptr) {
    CNode* owner = selected->GetOwnerNode();
    if (owner != nullptr) detail->Core().SetCurrentObject(owner);
  }
  return view;
}

CLObject* CTqMDIChildWnd::SelectedChartObject() const {
  CTqView* chart = GetActiveOverviewPane();
  if (chart == nullptr) chart = m_view ? m_view->GetChartView() : nullptr;
  return chart != nullptr ? chart->Core().Selection().GetCurrentObject() : nullptr;
}

CFrameView* CTqMDIChildWnd::OpenView(int kind) {
  return IsTextViewKind(kind) ? CreateTextView(kind) : SetMainView(kind);
}

CFrameView* CTqMDIChildWnd::CreateTextView(int kind) {
  if (!IsTextViewKind(kind)) return nullptr;
  if (m_view && m_view->GetViewKind() == kind) return m_view.get();
  return ReplaceMainView(kind);
}

int CTqMDIChildWnd::GetTextViewKind(const CFrameView* view) {
  const CTqTextView* text = view ? view->GetTextView() : nullptr;
  return text ? text->GetTextViewKind() : 0;
}

CFrameView* CTqMDIChildWnd::GoToPosition(int positionKind) {
  CFrameView* view = GetMainView();
  if (!view || !ViewShowsPosition(view->GetViewKind(), positionKind))
    view = SetMainView(ViewKindForPosition(positionKind));
  MDIActivate();
  if (view) SetActiveView(view);
  return view;
}

CTqMDIChildWnd* CTqMDIChildWnd::ShowDetailViewAt(int stepNumber) {
  for (CTqMDIChildWnd* window : m_main.BlockWindows(&m_doc)) {
    const CFrameView* view = window->GetMainView();
    CTqView* chart = view && view->GetViewKind() == kViewStepDetail ? view->GetChartView() : nullptr;
    const CNode* shown = chart ? chart->Core().GetShownChainNode() : nullptr;
    if (shown != nullptr && shown->GetNumber() == stepNumber) {
      window->MDIActivate();
      return window;
    }
  }
  CTqMDIChildWnd* target = this;
  if (m_main.windowRecycling && m_main.windowRecycling()) {
    target = m_main.OpenBlockWindow(m_doc, nullptr, kViewStepDetail);
    if (target == nullptr) return nullptr;
  }
  CFrameView* view = target == this ? SetMainView(kViewStepDetail) : target->GetMainView();
  CTqView* chart = view ? view->GetChartView() : nullptr;
  if (chart == nullptr || chart->Core().GoToStepNumber(stepNumber) == nullptr) return nullptr;
  target->MDIActivate();
  return target;
}

CFrameView* CTqMDIChildWnd::GetMainView() const { return m_switching ? nullptr : m_view.get(); }
int CTqMDIChildWnd::GetMainViewKind() const {
  const CFrameView* view = GetMainView();
  return view ? view->GetViewKind() : 0;
}

CBlockWindowState CTqMDIChildWnd::GetState() const {
  CBlockWindowState state;
  state.placement.length = sizeof(WINDOWPLACEMENT);
  GetWindowPlacement(&state.placement);
  state.zOrder = m_zOrder;
  if (m_ifxBar) state.ifxBar = StoreBarInfo(m_ifxBar->GetBarInfo());
  if (m_ifxBar && m_ifxBar->GetInterfaceView())
    state.ifxInternals = m_ifxBar->GetInterfaceView()->ReadInternals();
  if (m_view) {
    state.mainView = m_view->SavePosition();
    // The splitter's only pane is its active one while it is the window's
    // active view.
    state.mainView[view_record::kActive] = GetActiveView() == m_view.get() ? 1 : 0;
  }
  std::optional<std::array<LONG, 8>>* panes[] = {&state.overView, &state.chainOverView};
  for (int tab : {0, 1}) {
    CTqView* pane = m_ifxBar ? m_ifxBar->GetOverview(tab) : nullptr;
    if (pane == nullptr) continue;
    *panes[tab] = pane->Core().GetViewRecord();
    (**panes[tab])[view_record::kActive] = GetActiveView() == pane ? 1 : 0;
  }
  return state;
}

std::string CTqMDIChildWnd::CaptionText() const {
  std::optional<CCaptionParts> parts = m_doc.CaptionParts();
  if (parts && m_view) parts->viewTitle = m_view->GetViewTitle();
  return MakeCaptionText(parts, m_windowNumber, false);
}

void CTqMDIChildWnd::SetWindowNumber(int n) {
  if (n == m_windowNumber) return;
  m_windowNumber = n;
  if (GetSafeHwnd()) UpdateTitle();
}

void CTqMDIChildWnd::UpdateTitle() {
  std::string title = (m_doc.StatusDisplayOn() ? "@" : "") + m_doc.Title();
  if (m_windowNumber > 0) title += ":" + std::to_string(m_windowNumber);
  if (m_view) title += " - " + m_view->GetViewTitle();
  SetWindowText(title);
}

LRESULT CTqMDIChildWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Help goes to the main view; 0 without one.
  if (message == WM_COMMANDHELP) {
    CFrameView* view = GetMainView();
    return view ? view->SendMessage(WM_COMMANDHELP, wParam, lParam) : 0;
  }
  if (message == RegisterWindowMessage("AUT_CAPTIONTEXT"))
    return CopyCaptionText(CaptionText(), reinterpret_cast<char*>(lParam), static_cast<std::size_t>(wParam));
  if (message == kMsgFocusMainView) {
    // Unless a window inside it has it already (or another window came up).
    CWnd* focus = CWnd::GetFocus();
    bool inside = false;
    for (CWnd* w = focus != nullptr ? focus->GetParent() : nullptr; w != nullptr && !inside;
         w = w->GetParent())
      inside = w == this;
    if (inside || m_switching || m_main.MDIGetActive() != this) return 0;
    // An overview pane that is the active view takes the keys back; a
    // hidden one leaves the active view to the main view.
    CTqView* pane = GetActiveOverviewPane();
    if (pane != nullptr && !pane->IsWindowVisible()) {
      pane = nullptr;
      if (m_view) SetActiveView(m_view.get());
    }
    if (pane != nullptr)
      pane->SetFocus();
    else if (m_view)
      m_view->SetFocus();
    return 0;
  }
  if (message == kMsgGoTo) {
    GoToEntry(std::exchange(m_goToText, std::string()));
    return 0;
  }
  if (message == kMsgAfterViewLoop) {
    std::function<void(CFrameView*)> then = std::exchange(m_afterSwitch, nullptr);
    if (std::exchange(m_deferredClose, false)) {
      m_deferredKind = 0;
      OnClose();
      return 0;
    }
    const int kind = std::exchange(m_deferredKind, 0);
    CFrameView* made = nullptr;
    if (IsTextViewKind(kind))
      made = CreateTextView(kind);
    else if (kind != 0)
      made = SetMainView(kind);
    if (made != nullptr && then) then(made);
    return 0;
  }
  if (message == kMsgShowStepDetail) {
    ShowDetailViewAt(static_cast<int>(wParam));
    return 0;
  }
  if (message == kMsgFocusInterface) {
    CIfxCtrl* control = IsInterfaceViewActive() ? m_ifxBar->GetInterfaceView()->GetControl() : nullptr;
    if (control != nullptr && control->GetSafeHwnd() && m_main.GetActiveBlockWindow() == this) control->SetFocus();
    return 0;
  }
  if (message == RegisterWindowMessage("AUT_ONLINE"))
    return (m_doc.StatusDisplayOn() || m_doc.OpenedOnline()) ? 1 : 0;
  return CMDIChildWnd::WindowProc(message, wParam, lParam);
}

BOOL CTqMDIChildWnd::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && (static_cast<UINT>(msg->lParam) & kKeyRepeatBit)) return FALSE;
  // A click into a view makes it the window's active view.
  if (msg->message == WM_LBUTTONDOWN || msg->message == WM_RBUTTONDOWN || msg->message == WM_LBUTTONDBLCLK) {
    CWnd* view = ViewHolding(msg->hwnd);
    if (view != nullptr && view != GetActiveView()) {
      SetActiveView(view);
      if (IsInterfaceViewActive()) m_ifxBar->GetInterfaceView()->OnActivateView();
    }
  }
  return CMDIChildWnd::PreTranslateMessage(msg);
}

CWnd* CTqMDIChildWnd::ViewHolding(HWND wnd) const {
  CViewIfx* ifx = m_ifxBar ? m_ifxBar->GetInterfaceView() : nullptr;
  CFrameView* main = GetMainView();
  CTqView* panes[] = {m_ifxBar ? m_ifxBar->GetOverview(0) : nullptr,
                      m_ifxBar ? m_ifxBar->GetOverview(1) : nullptr};
  for (CWnd* w = CWnd::FromHandle(wnd); w != nullptr && w != this; w = w->GetParent()) {
    if (w == ifx) return ifx;
    if (w == main) return main;
    for (CTqView* pane : panes)
      if (pane != nullptr && w == pane) return pane;
  }
  return nullptr;
}

CTqView* CTqMDIChildWnd::GetActiveOverviewPane() const {
  CWnd* active = GetActiveView();
  for (int tab : {0, 1})
    if (CTqView* pane = m_ifxBar ? m_ifxBar->GetOverview(tab) : nullptr; pane != nullptr && pane == active)
      return pane;
  return nullptr;
}

void CTqMDIChildWnd::GoToEntry(const std::string& text) {
  // The search starts from the active object of the main pane's chart
  // view, else of the tree overview (the main pane shows a text).
  CFrameView* main = GetMainView();
  CTqView* chart = main != nullptr ? main->GetChartView() : nullptr;
  if (chart == nullptr && m_ifxBar) chart = m_ifxBar->GetOverview(0);
  if (chart == nullptr) return;
  CLObject* object = chart->Core().FindGoToObject(text, chart);
  if (object != nullptr) {
    CSearchPos pos;
    object->GetSearchPos(pos);
    CFrameView* view = GoToPosition(pos.kind);
    if (view == nullptr && IsSwitchDeferred()) {
      // The main view waits for the mouse: shown in the view switched to.
      AfterDeferredSwitch([object](CFrameView* switched) {
        if (CTqView* shown = switched->GetChartView()) shown->ShowGoToObject(object);
      });
      return;
    }
    chart = view != nullptr ? view->GetChartView() : nullptr;
    if (chart == nullptr) return;
  }
  chart->ShowGoToObject(object);
}

bool CTqMDIChildWnd::IsInterfaceViewActive() const {
  CWnd* active = GetActiveView();
  return active != nullptr && m_ifxBar && active == m_ifxBar->GetInterfaceView();
}

void CTqMDIChildWnd::OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated) {
  CMDIChildWnd::OnMDIActivate(activate, activated, deactivated);
  if (!activate) return;
  m_main.BlockWindowActivated(this);
  // The interface editor as the active view takes the keyboard back, also
  // from whatever the activation gives the focus to; else the window comes
  // with the focus in its main view once it shows.
  if (IsInterfaceViewActive()) {
    m_ifxBar->GetInterfaceView()->OnActivateView();
    PostMessage(kMsgFocusInterface, 0, 0);
  } else {
    PostMessage(kMsgFocusMainView, 0, 0);
  }
}

void CTqMDIChildWnd::OnClose() {
  // Closed while a view waits for the mouse: once its loop returned.
  const HWND self = m_hWnd;
  if (EndViewLoop([self] { ::PostMessage(self, kMsgAfterViewLoop, 0, 0); })) {
    m_deferredClose = true;
    return;
  }
  m_main.CloseBlockWindow(this);
}

void CTqMDIChildWnd::OnDestroy() {
  if (m_ifxClient) m_activation.RemoveClient(m_ifxClient.get());
  if (m_view) m_main.ChartViewGoing(m_view->GetChartView());
  m_caption.Uninstall();
  if (m_main.GetSafeHwnd()) m_main.PostMessage(RegisterWindowMessage("AUT_REFRESHCAPTION"), 0, 0);
  CMDIChildWnd::OnDestroy();
}

void CTqMDIChildWnd::OnTimer(UINT_PTR id) {
  if (id == kStatusTimer) m_doc.OnFrameTimer(static_cast<UINT>(id));
}

void CTqMDIChildWnd::ReapplySplitterWidths() {
  if (!m_splitter || !m_splitter->GetSafeHwnd()) return;
  for (int col = 0; col < m_splitter->GetColumnCount(); ++col) {
    int current = 0, least = 0;
    m_splitter->GetColumnInfo(col, current, least);
    m_splitter->SetColumnInfo(col, current, least);
  }
  RecalcLayout();
  m_splitter->RecalcLayout();
}

void CTqMDIChildWnd::OnSize(UINT, int cx, int cy) {
  // With the interface bar docked the main pane takes what the bar leaves.
  if (m_ifxBar) {
    RecalcLayout();
    return;
  }
  if (m_splitter && m_splitter->GetSafeHwnd()) m_splitter->MoveWindow(0, 0, cx, cy);
}

bool CTqMDIChildWnd::OnCmdMsg(UINT id, Query query, CCmdUI* ui) {
  if (query == Query::update)
    if (auto* pane = dynamic_cast<CStatusCmdUI*>(ui); pane != nullptr && UpdateDocumentPane(*pane)) return true;
  // With the focus in the interface bar its view has the edit commands first.
  if (m_ifxBar && m_ifxBar->RouteCommand(id, query, ui)) return true;
  if (CMDIChildWnd::OnCmdMsg(id, query, ui)) return true;
  // The interface editor's view shows the same document: what it leaves
  // (undo, save, the document's commands) goes the main view's way.
  CFrameView* main = GetMainView();
  return (IsInterfaceViewActive() || GetActiveOverviewPane() != nullptr) && main != nullptr &&
         main->OnCmdMsg(id, query, ui);
}

bool CTqMDIChildWnd::UpdateDocumentPane(CStatusCmdUI& pane) {
  const std::optional<CDocPaneFacts> facts = m_doc.PaneFacts();
  if (!facts) return false;
  // The CPU state panes show the state of the document's controller (the
  // debug display's statistics take the state pane's place).
  if ((pane.m_nID == kCpuStatePane || pane.m_nID == kCpuImagePane) && facts->statistics.empty()) {
    const bool imageForm = pane.m_nID == kCpuImagePane;
    CCpuPaneUpdate update(pane, m_main.GetStatusBar(), imageForm);
    if (m_doc.ShowCpuState(update, imageForm)) return true;
  }
  if (const std::optional<CPaneLook> look = DocumentOnlinePane(pane.m_nID, *facts)) {
    pane.Enable(look->enabled ? TRUE : FALSE);
    pane.SetText(look->textId != 0 ? ResourceText(look->textId, "") : look->text);
    pane.SetTip(look->tipId != 0 ? ResourceText(look->tipId, "") : std::string());
    if (look->colours)
      pane.SetColors(look->colours->first, look->colours->second);
    else
      pane.ResetColors();
    if (look->mode >= 0) m_main.GetStatusBar().SetMode(look->mode);
    return true;
  }
  const std::optional<CPaneTexts> texts = DocumentPaneTexts(pane.m_nID, *facts);
  if (!texts) return false;
  pane.Enable(TRUE);
  pane.SetText(texts->text != 0 ? ResourceText(texts->text, "") : std::string());
  pane.SetTip(texts->tip != 0 ? ResourceText(texts->tip, "") : std::string());
  return true;
}
