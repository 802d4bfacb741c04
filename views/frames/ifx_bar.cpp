/*
 * Runs a dockable bar whose tab window holds two overviews and the interface editor, and converts
 * its docking state to and from a stored record. CreateBar comes first and builds the views; the
 * other methods mostly test for a missing tab window, editor view or frame and then do nothing or
 * give a neutral answer. m_views owns the views, while m_ifxView and m_overviews point to the same
 * objects. Tab changes from the keyboard and from PrepareStoredTab run through SelectTab, which
 * also moves the focus; GetBarInfo and SetBarInfo work through the dock state of the docking
 * frame.
 */
#include "views/frames/ifx_bar.h"

#include "platform/ui/key_state.h"
#include "views/chart/tq_view.h"
#include "views/frames/bar_shell_view.h"
#include "views/frames/frame_common.h"
#include "views/frames/frame_doc.h"

namespace {

using detail::CBarShellView;
using detail::ResourceText;

constexpr UINT IDS_IFX_BAR_CAPTION = 50988;  // the interface editor's name
constexpr const char* kIfxBarCaption = "Schnittstelleneditor";
// The third tab's id, 50986 + 2, equals IDS_IFX_BAR_CAPTION, so that tab and the bar's caption
// read the same string.
constexpr UINT IDS_IFX_TAB_FIRST = 50986;  // the tabs' titles: 50986..50988
constexpr UINT IDS_IFX_VIEW_EMPTY = 50980;
constexpr const char* kIfxTabTitles[] = {"Übersicht", "Kettenübersicht", "Schnittstelleneditor"};

}  // namespace

CIfxBar::CIfxBar() = default;
CIfxBar::~CIfxBar() = default;

// Fails when the bar, the tab window or all the tabs cannot be made. Each AddTab is paired with a
// push_back, so m_views and the tab window stay in the same order; a skipped tab moves the later
// ones down, while m_overviews goes by the loop number.
BOOL CIfxBar::CreateBar(CFrameWnd* frame, IIfxViewDocument* doc, IFrameDocument* chart) {
  if (!Create(frame, ResourceText(IDS_IFX_BAR_CAPTION, kIfxBarCaption), kBarId, CSize(240, 200))) return FALSE;
  m_tabs = tk::ui::MakeWnd<CTabWnd>();
  CRect client;
  GetClientRect(&client);
  if (!m_tabs->Create(this, client, 0xE900)) return FALSE;
  for (int i = 0; i < kTabCount; ++i) {
    const std::string title = ResourceText(IDS_IFX_TAB_FIRST + static_cast<UINT>(i), kIfxTabTitles[i]);
    if (i == kInterfaceTab) {
      // A view that cannot be made gets no tab; the others still show.
      auto ifx = tk::ui::MakeWnd<CViewIfx>(doc);
      if (!ifx->Create(m_tabs.get(), CRect(), WS_CHILD | WS_VISIBLE, 1001)) continue;
      ifx->OnInitialUpdate();
      m_ifxView = ifx.get();
      // The view can exist without its control, so the bar is told that it hosts one only when
      // there is one.
      SetHostsControls(ifx->GetControl() != nullptr);
      m_tabs->AddTab(ifx.get(), title);
      m_views.push_back(std::move(ifx));
      continue;
    }
    if (chart != nullptr) {
      // The overview as a chart view of the document, when it has a chart.
      tk::ui::WndPtr<CTqView> pane;
      if (i == 0)
        pane = tk::ui::MakeWnd<CTreeOverView>();
      else
        pane = tk::ui::MakeWnd<CChainOverView>();
      // The window must exist before the document attaches its chart. If either step fails, `pane`
      // goes out of scope and the shell view below takes the tab, with the same child id 1001.
      if (pane->Create(m_tabs.get(), CRect(), WS_CHILD | WS_VISIBLE, 1001) && chart->AttachChartView(*pane)) {
        pane->OnInitialUpdate();
        m_overviews[i] = pane.get();
        m_tabs->AddTab(pane.get(), title);
        m_views.push_back(std::move(pane));
        continue;
      }
    }
    auto view = tk::ui::MakeWnd<CBarShellView>(
        title, IDS_IFX_VIEW_EMPTY, "%s: der Inhalt wird hier gezeigt, sobald diese Ansicht gebaut ist.");
    if (!view->Create(m_tabs.get(), CRect(), WS_CHILD | WS_VISIBLE, 1001)) continue;
    m_tabs->AddTab(view.get(), title);
    m_views.push_back(std::move(view));
  }
  if (m_views.empty()) return FALSE;
  // ActivateTab rather than SelectTab, so that building the bar does not go on to set the focus or
  // the frame's active view.
  m_tabs->ActivateTab(0);
  return TRUE;
}

void CIfxBar::OnSize(UINT, int cx, int cy) {
  if (m_tabs && m_tabs->GetSafeHwnd()) m_tabs->MoveWindow(0, 0, cx, cy);
}

void CIfxBar::SelectTab(int n) {
  if (!m_tabs || n < 0 || n >= m_tabs->GetTabCount()) return;
  m_tabs->ActivateTab(n);
  if (CWnd* wnd = m_tabs->GetTabWnd(n)) wnd->SetFocus();
  // Only the interface editor becomes the frame's active view; choosing an overview leaves the
  // active view as it was.
  if (!m_ifxView || m_tabs->GetTabWnd(n) != m_ifxView) return;
  if (CFrameWnd* frame = GetDockingFrame()) frame->SetActiveView(m_ifxView);
  m_ifxView->OnActivateView();
}

LRESULT CIfxBar::OnHelpHitTest(WPARAM wParam, LPARAM lParam) {
  if (!m_tabs || !m_tabs->GetSafeHwnd()) return 0;
  CPoint at(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  ClientToScreen(&at);
  // The point arrives in the bar's client coordinates and TabFromPoint is given the tab window's,
  // hence the way over the screen.
  m_tabs->ScreenToClient(&at);
  CWnd* tab = m_tabs->GetTabWnd(m_tabs->TabFromPoint(at));
  return tab ? tab->SendMessage(WM_HELPHITTEST, wParam, MAKELPARAM(at.x, at.y)) : 0;
}

LRESULT CIfxBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HELPHITTEST) return OnHelpHitTest(wParam, lParam);
  return COleControlBar::WindowProc(message, wParam, lParam);
}

// Numbers other than 0 and 1 never reach m_overviews; the -1 that GetCurrentTab gives without a
// tab window answers null.
CTqView* CIfxBar::GetOverview(int tab) const { return tab == 0 || tab == 1 ? m_overviews[tab] : nullptr; }

int CIfxBar::GetCurrentTab() const { return m_tabs ? m_tabs->GetActiveTab() : -1; }
int CIfxBar::GetTabCount() const { return m_tabs ? m_tabs->GetTabCount() : 0; }
std::string CIfxBar::GetTabLabel(int n) const { return m_tabs ? m_tabs->GetTabLabel(n) : std::string(); }

std::string CIfxBar::GetTabEmptyText(int n) const {
  if (n < 0 || n >= static_cast<int>(m_views.size())) return {};
  // Only a shell view has an empty text; a tab with a real overview or the editor gives "".
  const auto* shell = dynamic_cast<const CBarShellView*>(m_views[static_cast<std::size_t>(n)].get());
  return shell ? shell->EmptyText() : std::string();
}

bool CIfxBar::RouteCommand(UINT id, Query query, CCmdUI* ui) {
  return detail::RouteToFocusedTab(m_tabs.get(), id, query, ui);
}

void CIfxBar::PrepareStoredTab(int tab) {
  if (m_ifxView && m_ifxView->GetControl()) m_ifxView->GetControl()->CallDispid36(TRUE);
  if (tab < 0 || tab >= GetTabCount()) return;
  // The message bar is switched off while SelectTab activates the editor view, then put back to
  // the setting read here. A tab number out of range has returned before this, with the setting
  // untouched.
  const bool shows = m_ifxView && m_ifxView->ShowsMessageBar();
  if (m_ifxView) m_ifxView->SetShowMessageBar(false);
  SelectTab(tab);
  if (m_ifxView) m_ifxView->SetShowMessageBar(shows);
}

BOOL CIfxBar::PreTranslateMessage(MSG* msg) {
  // GetKeyState is negative while the key is down, so everything but a key press with Ctrl held
  // goes to the base class.
  if (msg->message != WM_KEYDOWN || !m_tabs || GetKeyState(VK_CONTROL) >= 0)
    return COleControlBar::PreTranslateMessage(msg);
  const int count = m_tabs->GetTabCount();
  // Ctrl+F4 inside the bar goes nowhere: the block window stays open.
  if (msg->wParam == VK_F1 + 3) return TRUE;
  // The test for no tabs also keeps the modulo below from dividing by zero.
  if (count == 0 || (msg->wParam != VK_NEXT && msg->wParam != VK_PRIOR))
    return COleControlBar::PreTranslateMessage(msg);
  const int active = m_tabs->GetActiveTab();
  int next = 0;
  // Wraps at both ends: with three tabs, Page Up on tab 0 gives (0 + 3 - 1) % 3 = 2, and Page Down
  // on tab 2 gives 0. Without an active tab the first one is chosen.
  if (active >= 0) next = msg->wParam == VK_NEXT ? (active + 1) % count : (active + count - 1) % count;
  SelectTab(next);
  return TRUE;
}

TqSECControlBarInfoEx CIfxBar::GetBarInfo() const {
  TqSECControlBarInfoEx info;
  info.barId = kBarId;
  // A first answer from the window itself; the dock state replaces it below when it knows the bar.
  info.visible = IsWindowVisible() ? 1 : 0;
  const int tab = GetCurrentTab();
  info.selectedTab = tab < 0 ? 0 : static_cast<DWORD>(tab);
  CFrameWnd* frame = GetDockingFrame();
  if (!frame) return info;
  CDockState state;
  frame->GetDockState(state);
  const CControlBarInfo* bar = state.Find(kBarId);
  if (!bar) return info;
  info.visible = bar->m_bVisible ? 1 : 0;
  info.floating = bar->m_bFloating ? 1 : 0;
  info.horizontal =
      bar->m_nDockBarID == AFX_IDW_DOCKBAR_TOP || bar->m_nDockBarID == AFX_IDW_DOCKBAR_BOTTOM ? 1 : 0;
  info.position = bar->m_pointPos;
  info.docking = 1;
  info.mruDockBarId = bar->m_nDockBarID;
  // Only the size counts here, as SetBarInfo reads nothing else of this rectangle.
  info.mruDockRect = CRect(CPoint(0, 0), bar->m_size);
  info.mruFloatPosition = bar->m_pointPos;
  return info;
}

// The reverse of GetBarInfo, though the horizontal and docking flags are not read: the side comes
// from mruDockBarId alone. Without a docking frame nothing is applied, not even the tab.
void CIfxBar::SetBarInfo(const TqSECControlBarInfoEx& info) {
  CFrameWnd* frame = GetDockingFrame();
  if (!frame) return;
  CControlBarInfo bar;
  bar.m_nBarID = kBarId;
  bar.m_strName = PaneName();
  bar.m_bVisible = info.visible != 0;
  bar.m_bFloating = info.floating != 0;
  // A side that is none of the four docks the bar at the left.
  bar.m_nDockBarID = info.mruDockBarId >= AFX_IDW_DOCKBAR_TOP && info.mruDockBarId <= AFX_IDW_DOCKBAR_BOTTOM
                         ? info.mruDockBarId
                         : AFX_IDW_DOCKBAR_LEFT;
  bar.m_pointPos = info.position;
  // A record without a size falls back to the 240 by 200 that CreateBar uses.
  bar.m_size = info.mruDockRect.IsRectEmpty() ? CSize(240, 200) : info.mruDockRect.Size();
  CDockState state;
  state.m_arrBarInfo.push_back(bar);
  frame->SetDockState(state);
  frame->RecalcLayout();
  if (static_cast<int>(info.selectedTab) < GetTabCount() && m_tabs)
    m_tabs->ActivateTab(static_cast<int>(info.selectedTab));
}

UINT CIfxBar::GetDockSide() const {
  CFrameWnd* frame = GetDockingFrame();
  if (!frame) return 0;
  CDockState state;
  frame->GetDockState(state);
  const CControlBarInfo* bar = state.Find(kBarId);
  // 0 stands for a floating bar as well as for one the dock state does not list.
  return bar && !bar->m_bFloating ? bar->m_nDockBarID : 0;
}
