// A block window: the MDI child frame in which one open block is shown, its
// main view in a splitter. The main view switches between the chart view
// kinds 1..5 and the text views 6..8 in place; a position of the chart
// opens in a view kind that shows it; the window's layout (placement,
// z-order, main view kind, zoom and fit) is read and written as a record.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "edit/selection/selection_set.h"
#include "platform/ui/frame.h"
#include "platform/ui/splitter.h"
#include "views/chart/tq_view.h"
#include "views/frames/activate_svr.h"
#include "views/frames/caption_painter.h"
#include "views/frames/frame_view.h"
#include "views/frames/ifx_bar.h"

class CLObject;
class CMainFrame;
class CTqView;
class IFrameDocument;

// What a block window keeps of itself in the stored layout.
struct CBlockWindowState {
  WINDOWPLACEMENT placement{};
  int zOrder = 0;
  std::array<LONG, 8> mainView{};  // the view state record of the main view
  // The records of the interface bar's overview panes (the tree overview,
  // the chain overview); none: they start as they do in a new window.
  std::optional<std::array<LONG, 8>> overView, chainOverView;
  std::vector<BYTE> ifxBar;        // the interface bar's record (bar_info.h)
  std::optional<std::vector<BYTE>> ifxInternals;  // the interface editor's own state
};

class CStatusCmdUI;

class CTqMDIChildWnd : public CMDIChildWnd {
 public:
  // Timer of the document's status work.
  static constexpr UINT_PTR kStatusTimer = 300;
  // Posted by a chart view of the window: show step number wParam in the
  // step detail view (ShowDetailViewAt).
  static constexpr UINT kMsgShowStepDetail = WM_APP + 1;
  // Posted to itself when activated: the interface editor, the active
  // view, takes the keyboard focus once the activation is done.
  static constexpr UINT kMsgFocusInterface = WM_APP + 2;
  // Posted to itself when the window is activated: its main view takes the focus.
  static constexpr UINT kMsgFocusMainView = WM_APP + 3;
  // Posted to itself when the main view's loop for the mouse (the drag
  // detection, a rubber band) returned: what would have taken the view
  // away while it ran (a view switch, closing the window) comes now.
  static constexpr UINT kMsgAfterViewLoop = WM_APP + 4;
  // Posted to itself by a go-to of one of its chart views: the entry kept
  // in m_goToText is shown in the main pane.
  static constexpr UINT kMsgGoTo = WM_APP + 5;

  CTqMDIChildWnd(CMainFrame& main, IFrameDocument& doc);
  ~CTqMDIChildWnd() override;

  // Creates the window with the stored state (null: the default view kind
  // `defaultKind`, zoom 100). A state whose main view kind is no view kind
  // gives the default view.
  BOOL CreateBlockWindow(const CBlockWindowState* state, int defaultKind);
  // The open window takes a stored state: its main view kind (replaced
  // when it differs), placement, z-order and the views' records. FALSE
  // when the state names no view kind or its view cannot be made.
  BOOL ApplyState(const CBlockWindowState& state);

  // Replaces or re-uses the main view; null when no view of the kind can be
  // made. A chart view kind shown before in the window comes back as it was
  // left (display state, focus object, scroll position); one shown the
  // first time takes the display state of the view it replaces with its
  // kind's default display state over it.
  CFrameView* SetMainView(int kind);
  // Whether a switch of the main view waits for the main view's loop for
  // the mouse; `then` runs with the view switched to once it came (not when
  // the switch failed or the window closed meanwhile).
  bool IsSwitchDeferred() const { return m_deferredKind != 0; }
  void AfterDeferredSwitch(std::function<void(CFrameView*)> then) { m_afterSwitch = std::move(then); }
  // Whether one of the window's chart views waits for the mouse in a loop
  // of its own: the loop is ended and `afterwards` runs once it returned.
  bool EndViewLoop(std::function<void()> afterwards);
  // What the window keeps of a chart view kind while another view is
  // shown; null for a kind not shown yet.
  struct CKeptView {
    CViewState state;
    CViewPosition position;
    CPoint scroll;
  };
  const CKeptView* GetKeptView(int kind) const;
  // What the main view shows now, when it is a chart view, and the main
  // chart view put back to it (a print job that opened other views takes
  // the window back to what it showed).
  std::optional<CKeptView> GetMainViewState() const;
  void ApplyMainViewState(const CKeptView& kept);
  // The view of `kind` (a chart view kind or a text view kind) in the
  // main pane, as a print of that view opens it; null when it cannot be
  // made now. The window's single-chain mode is put back with the view a
  // print found (SetSingleChainMode).
  CFrameView* OpenView(int kind);
  void SetSingleChainMode(bool on) { m_singleChain = on; }
  // A text view (6, 7, 8) in the main pane; null for other kinds.
  CFrameView* CreateTextView(int kind);
  // 6, 7 or 8 for a view that shows a text view of that kind, else 0.
  static int GetTextViewKind(const CFrameView* view);
  // Opens the view kind that shows positions of `positionKind` when the
  // main view does not, brings the window to the top and answers the view.
  CFrameView* GoToPosition(int positionKind);
  // The step with `stepNumber` in a step detail view: a block window of
  // the document whose detail view shows it already comes to the top,
  // otherwise this window's main view becomes the step detail view on
  // that step. The window that shows it; null without such a step.
  CTqMDIChildWnd* ShowDetailViewAt(int stepNumber);
  CFrameView* GetMainView() const;
  int GetMainViewKind() const;
  bool IsSingleChainMode() const { return m_singleChain; }

  CBlockWindowState GetState() const;
  // Each splitter column takes its current width as its ideal width again,
  // and the window lays out its bar and panes in its present size: before
  // and after the window is moved beside another one.
  void ReapplySplitterWidths();
  void SetZOrder(int z) { m_zOrder = z; }
  int GetZOrder() const { return m_zOrder; }

  IFrameDocument& Document() { return m_doc; }
  // The window's number among the windows of its block (0: the only one).
  // The window's number among its document's windows (0: the only one);
  // the title follows.
  void SetWindowNumber(int n);
  int GetWindowNumber() const { return m_windowNumber; }
  // "block;view;path[;n]" for the caption library.
  std::string CaptionText() const;
  // The window's title from its document's: "@" in front while the status
  // display runs, the window number and the view's title behind.
  void UpdateTitle();
  CActivateSvr& ActivationList() { return m_activation; }
  // The focus passes from the main view to the next (`back`: previous)
  // pane of the window's activation list.
  void CyclePanes(bool back);
  // The window's active view: the main view, the interface editor's view
  // or an overview pane of the interface bar (the frame's GetActiveView). A
  // click into one of them makes it the active view, as does a pane that
  // switches the main pane; activated again, the window gives the keyboard focus back
  // to the interface editor when its view is the active one.
  bool IsInterfaceViewActive() const;
  // The overview pane of the interface bar that is the window's active
  // view (a click into it makes it one); null when none is.
  CTqView* GetActiveOverviewPane() const;
  // The current object of the active chart view (an overview pane, else
  // the main view); null without one.
  CLObject* SelectedChartObject() const;
  // The object a go-to entry names (see CTqView::GoTo), shown and selected
  // in the main pane, which switches to a kind that shows it; the error is
  // reported when nothing matches.
  void GoToEntry(const std::string& text);
  CIfxBar* GetInterfaceBar() const { return m_ifxBar.get(); }
  // The window's selection manager: the main view's selection set and the
  // output bar's views register with it, so that the bars follow what the
  // main view shows and selects.
  CSelManager& SelectionManager() { return m_selManager; }
  // The last of the commands 32968..32971 that placed the interface bar
  // (-1: none yet).
  int GetInterfaceBarSide() const { return m_ifxSide; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The document fills the status panes it shows before anyone else.
  bool OnCmdMsg(UINT id, Query query, CCmdUI* ui) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated) override;
  void OnClose() override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  // The status work's timer goes to the document.
  void OnTimer(UINT_PTR id) override;

 private:
  CFrameView* ReplaceMainView(int kind);
  // Whether the main view waits for the mouse in a loop of its own (the
  // drag detection, a rubber band): the loop is ended, and what would take
  // the view away (m_deferredKind, m_deferredClose) comes once it has
  // returned.
  bool DeferWhileMainViewLoops();
  // The chart view going keeps its state; the chart view coming takes the
  // state kept of its kind, else its default over the one going.
  void KeepMainView();
  void TakeKeptState(CTqView& chart, const std::optional<CViewState>& before);
  // The interface bar's overview panes switch the main pane (ShowInMainPane:
  // kind 0 keeps the main view's kind) and show the object there.
  void ConnectOverview(CTqView* pane);
  // A go-to of the chart view goes through the window (kMsgGoTo).
  void ConnectGoTo(CTqView* chart);
  void ShowInMainPane(int kind, CLObject* object);
  BOOL CreateInterfaceBar(const CBlockWindowState* state);
  // Placement and the stored records of the main view and the overview panes.
  void ApplyStoredViews(const CBlockWindowState& state);
  // Docks the interface bar at the side of command 32968..32971.
  void DockInterfaceBar(UINT command);
  void ToggleInterfaceBar();
  void UpdateInterfaceBarButton(CCmdUI* ui);
  // The view toolbar's button of the interface bar is enabled.
  bool InterfaceBarButtonEnabled() const;
  bool UpdateDocumentPane(CStatusCmdUI& pane);
  // The view (main view, interface editor view or overview pane) that holds `wnd`; null
  // for any other window.
  CWnd* ViewHolding(HWND wnd) const;

  CMainFrame& m_main;
  IFrameDocument& m_doc;
  // Before the views: it outlives their selection sets (each detaches
  // itself; the manager detaches those left when it goes).
  CSelManager m_selManager;
  tk::ui::WndPtr<CSplitterWnd> m_splitter;
  tk::ui::WndPtr<CFrameView> m_view;
  tk::ui::WndPtr<CIfxBar> m_ifxBar;
  int m_ifxSide = -1;
  bool m_singleChain = false;
  bool m_switching = false;
  int m_zOrder = 0;
  int m_windowNumber = 0;
  std::map<int, CKeptView> m_kept;
  std::string m_goToText;
  int m_deferredKind = 0;
  std::function<void(CFrameView*)> m_afterSwitch;
  bool m_deferredClose = false;
  CCaptionPainterEx m_caption;
  CActivateSvr m_activation;
  std::unique_ptr<CActivateClt> m_ifxClient;  // the interface editor's
  CActivateClt m_viewClient{nullptr, [this] {
                              if (CFrameView* v = GetMainView()) {
                                SetActiveView(v);
                                v->SetFocus();
                              }
                            }};
};
