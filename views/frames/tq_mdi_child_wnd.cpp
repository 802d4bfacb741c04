#include "views/frames/tq_mdi_child_wnd.h"

#include "platform/ui/key_state.h"
#include "platform/ui/registered_names.h"
#include "views/frames/error_bar.h"
#include "views/frames/frame_common.h"
#include "views/frames/frame_doc.h"
#include "views/frames/main_frame.h"
#include "views/frames/view_kinds.h"

namespace {
using detail::kKeyRepeatBit;
using detail::ResourceText;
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
  auto cycle = [this] {
    if (GetKeyState(VK_SHIFT) & 0x8000)
      m_activation.ActivatePrev(&m_viewClient);
    else
      m_activation.ActivateNext(&m_viewClient);
  };
  MapCommand(ID_ACTIVATE_NEXT, cycle);
  MapCommand(ID_ACTIVATE_NEXT2, cycle);
  m_activation.AddClient(&m_viewClient);
}

CTqMDIChildWnd::~CTqMDIChildWnd() { DestroyWindow(); }

BOOL CTqMDIChildWnd::CreateBlockWindow(const CBlockWindowState* state, int defaultKind) {
  int kind = IsChartViewKind(defaultKind) ? defaultKind : kViewSingleChain;
  if (state && (IsChartViewKind(static_cast<int>(state->mainView[0])) ||
                IsTextViewKind(static_cast<int>(state->mainView[0]))))
    kind = static_cast<int>(state->mainView[0]);
  if (!Create(m_doc.Title(), &m_main)) return FALSE;
  m_splitter = tk::ui::MakeWnd<CSplitterWnd>();
  if (!m_splitter->CreateStatic(this, 1, 1, AFX_IDW_PANE_FIRST)) return FALSE;
  if (state) m_zOrder = state->zOrder;
  if (!ReplaceMainView(kind)) {
    DestroyWindow();
    return FALSE;
  }
  m_singleChain = kind == kViewSingleChain;
  if (state) m_view->RestorePosition(state->mainView);
  if (state && state->placement.length == sizeof(WINDOWPLACEMENT)) {
    WINDOWPLACEMENT placement = state->placement;
    SetWindowPlacement(&placement);
  }
  m_caption.Install(
      m_hWnd, m_main.m_hWnd, m_main.m_hWnd,
      ResourceText(130, "Z9-TAKRO; Ablaufsteuerungen programmieren"),
      static_cast<COLORREF>(-1), static_cast<COLORREF>(-1));
  SendMessage(RegisterWindowMessage("AUT_REFRESHCAPTION"), 0, 0);
  UpdateTitle();
  return TRUE;
}

CFrameView* CTqMDIChildWnd::ReplaceMainView(int kind) {
  m_switching = true;
  const bool hadFocus = m_view && CWnd::GetFocus() == m_view.get();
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
  view->CreateChartView(m_doc);
  m_view = std::move(view);
  m_switching = false;
  SetActiveView(m_view.get());
  if (hadFocus) m_view->SetFocus();
  UpdateTitle();
  if (CErrorBar* bar = m_main.GetOutputBar()) bar->NotifyViews(1);
  return m_view.get();
}

CFrameView* CTqMDIChildWnd::SetMainView(int kind) {
  if (!IsChartViewKind(kind)) return nullptr;
  if (m_view && m_view->GetViewKind() == kind) {
    SetActiveView(m_view.get());
    return m_view.get();
  }
  // The new view keeps the zoom and fit of the one it replaces.
  const auto position = m_view ? m_view->SavePosition() : std::array<LONG, 8>{};
  CFrameView* view = ReplaceMainView(kind);
  if (view && position[5] > 0) view->RestorePosition(position);
  if (view && kind == kViewSingleChain) m_singleChain = true;
  if (view && kind == kViewOverview) m_singleChain = false;
  return view;
}

CFrameView* CTqMDIChildWnd::CreateTextView(int kind) {
  if (!IsTextViewKind(kind)) return nullptr;
  if (m_view && m_view->GetViewKind() == kind) return m_view.get();
  return ReplaceMainView(kind);
}

CFrameView* CTqMDIChildWnd::GoToPosition(int positionKind) {
  CFrameView* view = GetMainView();
  if (!view || !ViewShowsPosition(view->GetViewKind(), positionKind))
    view = SetMainView(ViewKindForPosition(positionKind));
  MDIActivate();
  if (view) SetActiveView(view);
  return view;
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
  if (m_view) {
    state.mainView = m_view->SavePosition();
    state.mainView[7] = 1;  // the only pane is the splitter's active one
  }
  return state;
}

std::string CTqMDIChildWnd::CaptionText() const {
  std::optional<CCaptionParts> parts = m_doc.CaptionParts();
  if (parts && m_view) parts->viewTitle = m_view->GetViewTitle();
  return MakeCaptionText(parts, m_windowNumber, false);
}

void CTqMDIChildWnd::UpdateTitle() {
  std::string title = m_doc.Title();
  if (m_windowNumber > 0) title += ":" + std::to_string(m_windowNumber);
  if (m_view) title += " - " + m_view->GetViewTitle();
  SetWindowText(title);
}

LRESULT CTqMDIChildWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == RegisterWindowMessage("AUT_CAPTIONTEXT"))
    return CopyCaptionText(CaptionText(), reinterpret_cast<char*>(lParam), static_cast<std::size_t>(wParam));
  if (message == RegisterWindowMessage("AUT_ONLINE"))
    return (m_doc.StatusDisplayOn() || m_doc.OpenedOnline()) ? 1 : 0;
  return CMDIChildWnd::WindowProc(message, wParam, lParam);
}

BOOL CTqMDIChildWnd::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && (static_cast<UINT>(msg->lParam) & kKeyRepeatBit)) return FALSE;
  return CMDIChildWnd::PreTranslateMessage(msg);
}

void CTqMDIChildWnd::OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated) {
  CMDIChildWnd::OnMDIActivate(activate, activated, deactivated);
  if (activate) m_main.BlockWindowActivated(this);
}

void CTqMDIChildWnd::OnClose() { m_main.CloseBlockWindow(this); }

void CTqMDIChildWnd::OnDestroy() {
  m_caption.Uninstall();
  if (m_main.GetSafeHwnd()) m_main.PostMessage(RegisterWindowMessage("AUT_REFRESHCAPTION"), 0, 0);
  CMDIChildWnd::OnDestroy();
}

void CTqMDIChildWnd::OnSize(UINT, int cx, int cy) {
  if (m_splitter && m_splitter->GetSafeHwnd()) m_splitter->MoveWindow(0, 0, cx, cy);
}
