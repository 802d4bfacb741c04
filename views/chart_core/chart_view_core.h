// The chart view without its window: what every drawn chart view keeps and
// decides, driven by the window that shows it (IChartWindow). It owns the
// coordinates (zoom, scroll, mapping), the figures (layout builder, layout
// figures, displayed list, look-up and hit test), the selection set with
// the strategy of the view kind, and turns update hints, keys and mouse
// buttons into layouts, repaints, scrolls and selection requests. The
// selection set and the strategies reach their view through it, and the
// figures through their drawing information (IGrView).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "edit/clipboard/clip_manager.h"
#include "edit/commands/edit_cmd_helper.h"
#include "edit/commands/tq_command.h"
#include "edit/selection/sel_strategy.h"
#include "edit/selection/sel_view.h"
#include "edit/selection/view_sel_set.h"
#include "graphics/figures/gr_draw_info.h"
#include "graphics/figures/gr_list.h"
#include "graphics/layout/chart_layout_figures.h"
#include "graphics/layout/grid_factory.h"
#include "views/chart_core/chart_coordinates.h"
#include "views/chart_core/chart_window.h"
#include "views/chart_core/tool_chain.h"
#include "views/chart_core/view_state.h"

class CGrDrawInfo;
class CModelDoc;
class CNode;
class COpList;
class CStep;
class ITqView;
struct IUnknown;
struct CSearchPos;

// The update hints of the document's view updates.
enum ChartHint : int {
  kHintModelChanged = 0,  // relayout
  kHintActivation = 1,    // repaint for the active colours
  kHintDisplayOption = 2,
  kHintShowObject = 3,  // show the document's pending object, else repaint
  kHintCursor = 4,
  kHintZoom = 5,  // text metrics and zoom reapplied
  kHintRepaint = 6,
};

// Selection request modes the view sends to its selection set.
enum ChartSelectMode : int {
  kSelectPlain = 0,
  kSelectNextChain = 1,
  kSelectClick = 64,
  kSelectEdit = 128,
  kSelectSpace = 1024,
  kSelectDeferred = 0x100000,
};

// The view's commands the core runs and gives the state of.
enum ChartCommand : UINT {
  kCmdZoomIn = 32811,
  kCmdZoomOut = 32812,
  kCmdShowComments = 32815,
  kCmdZoomRect = 32897,
  kCmdDelete = 32783,
  kCmdSymbols = 32814,
  kCmdCopy = 57634,
  kCmdCut = 57635,
  kCmdPaste = 57637,
  kCmdProperties = 32782,
  kCmdCompareCall = 32960,
};

// The insert tools, the selection arrow and the editing mode.
enum ChartToolCommand : UINT {
  kCmdInsertStepTrans = 32786,
  kCmdJumpTarget = 32787,
  kCmdInsertChainEnd = 32788,
  kCmdOpenAltBranch = 32789,
  kCmdCloseAltBranch = 32790,
  kCmdOpenSimBranch = 32791,
  kCmdCloseSimBranch = 32792,
  kCmdInsertActionLine = 32858,
  kCmdSelectArrow = 32863,
  kCmdEditModeToggle = 32887,
  kCmdEditModeDirect = 32888,
  kCmdEditModeTool = 32889,
  kCmdUndo = 57643,
  kCmdRedo = 57644,
};

// The view's further commands: chains, supervision times, permanent
// inserts, the marking tool and operand completion.
enum ChartMoreCommand : UINT {
  kCmdInsertChain = 32785,
  kCmdInsertPermCondition = 32850,
  kCmdInsertPermCall = 32851,
  kCmdDeleteChain = 32859,
  kCmdActivateMarked = 32873,
  kCmdMarkTool = 32875,
  kCmdAutoCompletion = 32913,
  kCmdSupervisionU = 32914,
  kCmdSupervisionT = 32915,
  kCmdCompleteOperand = 32928,
  kCmdNumbering = 32901,
  kCmdDeleteContents = 32936,
  kCmdNextChain = 32840,
  kCmdPreviousChain = 32842,
};

// The menus of the condition languages: a LAD condition's element commands
// and the notation choice, the same for FBD.
constexpr UINT kMenuConditionLad = 203;
constexpr UINT kMenuConditionFbd = 205;

// What the further commands ask of the program beyond the document. Every
// member may be left empty: the command then does without (no settings:
// "??" as supervision time; no views: the tools stay the view's own).
class CChartViewCore;
class ISupervisionTimeSettings;
struct CChartCommandHooks {
  // The default supervision times of the editor settings.
  ISupervisionTimeSettings* supervisionTimes = nullptr;
  // A version-2 document takes no permanent inserts.
  std::function<bool()> isVersion2;
  // The status display runs in mode state 2 on the online document: steps
  // may be marked for activation.
  std::function<bool()> canMarkSteps;
  // Activates the marked steps on the controller (numbers newest first)
  // and switches the document's synchronisation off; false when they were
  // not activated (the tool stays armed with its marks).
  std::function<bool(const std::vector<int>&)> activateSteps;
  // Every chart view of the document, this one included.
  std::function<std::vector<CChartViewCore*>()> documentViews;
  // The armed-tool state for the condition controls: they lock their
  // operands while a tool is armed in tool mode.
  std::function<void(bool)> setOperandsLocked;
  // Raises an error of the editor by its number (no marked step: 7608).
  std::function<void(long)> raiseError;
  // While the document's status display runs: its status timer starts
  // again (after a zoom, a scroll, a new size, a scroll to a figure).
  std::function<void()> restartStatusTimer;
  // Ends the document's running status requests; the next restart of the
  // status timer builds them anew.
  std::function<void()> stopStatusRequests;
  // Sets the document's condition language: LAD (true) or FBD.
  std::function<void(bool lad)> setConditionLanguage;
  // Whether the document's background check runs (the pointer then shows
  // the arrow with the hourglass).
  std::function<bool()> backgroundCheckRunning;
};

// The editing mode of the application: in direct mode an insert command
// acts at once on the single selected object, in tool mode it arms a tool
// that acts on the next figure clicked.
enum ChartEditingMode : int { kEditingTool = 0, kEditingDirect = 1 };

// How an in-place edit ends: the next or previous text field of the
// figure, staying, or Enter (the next field when the figure moves on).
enum ChartEditMove : int { kEditMoveNext = 0, kEditMovePrevious = 1, kEditMoveStay = 2, kEditMoveEnter = 3 };

// The state of a command for its menu item or tool button.
struct CChartCommandState {
  bool enabled = false;
  int check = 0;
};

// The cursor a point of the view asks for.
enum ChartCursor : int {
  kCursorDefault = 0,  // the window's own
  kCursorCross,        // zoom rectangle
  kCursorIBeam,        // over a text that edits in place
  kCursorKept,         // a condition: its control sets its own
  kCursorToolAllowed,  // an armed tool accepts the figure
  kCursorToolRefused,  // an armed tool refuses the figure
  kCursorAppStarting,  // the document's background check runs
};

// Modifier bits of keys and buttons.
enum ChartModifier : unsigned { kModShift = 1, kModCtrl = 2, kModAlt = 4 };

// A view position: view kind, the object by its location, zoom and fit.
struct CViewPosition {
  int viewKind = 0;
  int objectNumber = -1;
  int locationKind = 0;
  int subIndex = 0;
  int zoom = 100;
  int autoFit = 0;
};

// How the view reaches its drawing information: the figures' interface,
// and the two settings only the concrete one has.
struct CChartDrawing {
  CGrDrawInfo* info = nullptr;
  std::function<void(const CRect&)> setDrawRect;
  std::function<void(BOOL)> setActive;
  // Whether the document's status display runs: the figures then draw
  // their online states. Asked before every paint; none: never online.
  std::function<bool()> onlineDisplay;
  // The view shows another chain or step (its status requests change).
  std::function<void()> shownChanged;
  // Operands shown by symbol or by address (command 32814); none: the
  // command is disabled.
  std::function<void(BOOL)> setShowSymbols;
  // The hosted condition controls: a control made in the view is attached
  // to the drawing settings (it gets them and follows their changes), is
  // given them again at each layout, and is detached before it goes.
  // None: the controls keep their own.
  std::function<void(IUnknown*)> attachControl;
  std::function<void(IUnknown*)> applyControl;
  std::function<void(IUnknown*)> detachControl;
  // The drawing's display options, read and set (the drawing objects are
  // made again); none: the view has no options of its drawing to keep.
  std::function<CChartDrawOptions()> getOptions;
  std::function<void(const CChartDrawOptions&)> setOptions;
  // The drawing takes the program's drawing settings again (colours,
  // fonts, widths); none: it keeps what it has.
  std::function<void()> reloadSettings;
};

// Where a chart view stands: the block window's main pane, or one of the
// two overview panes of its interface bar (both of the overview's kind).
enum ChartPane : int { kPaneMain = 0, kPaneChainOverview = 1, kPaneTreeOverview = 2 };

class CTreeOverViewRows;
class ITreeOverView;

class CChartViewCore : public IStrategyView, public IGrView {
 public:
  CChartViewCore(int viewKind, IChartWindow& window, int pane = kPaneMain);
  ~CChartViewCore() override;
  CChartViewCore(const CChartViewCore&) = delete;
  CChartViewCore& operator=(const CChartViewCore&) = delete;

  // The document and the drawing the view shows, with the maker of the
  // condition figures (the hosting view's, or a stand-in).
  void Attach(CModelDoc* doc, CChartDrawing drawing, CChartLayoutFigures::Conditions conditions);
  CModelDoc* GetDocument() const { return m_doc; }
  CGrDrawInfo* GetDrawInfo() const { return m_drawing.info; }

  // ---- coordinates
  CChartCoordinates& Coordinates() { return m_coords; }
  void PrepareDC(CDC& dc) const { m_coords.PrepareDC(dc); }

  // ---- layout and drawing
  // Builds every figure again with the view's margins (false: an in-place
  // edit that cannot end kept the figures as they were).
  bool RecalcLayout();
  // Drops the layout's figures (the window goes, and the condition controls
  // they use with it); a later layout builds them anew.
  void ReleaseFigures();
  // Whether the last RecalcLayout built the figures anew (not without a
  // document, a builder or drawing information).
  bool LastLayoutBuilt() const { return m_lastLayoutBuilt; }
  // The focus shown again on the figures of a new layout: the tree
  // overview's rows refresh their state (the row holding the focus object is
  // the marked one, else the one marked before); other views keep theirs.
  void ReapplyFocus();
  // Draws the displayed figures into a DC prepared by PrepareDC, placing
  // them first when the layout or the client area changed.
  void Draw(CDC& dc);
  // The document's update with a hint and its object; `built`: the caller
  // has built the figures for it already.
  void OnUpdate(int hint, CLObject* object, bool built = false);
  // Whether an update with the hint builds the figures again.
  static bool HintBuilds(int hint) { return hint == kHintModelChanged || hint == kHintDisplayOption; }
  // The window's size changed.
  void OnSize();
  // A scroll happened (the bars, the wheel or a key).
  void OnScrolled();
  // Scrolls to a position (pixels) kept from before: the focus stays
  // where it is (no scroll to it at the next paint).
  void RestoreScroll(CPoint pixels);
  // The scroll position in pixels of a scroll origin in layout units.
  CPoint ScrollPixelsOf(CPoint units) const;
  // The scroll origin of the block window's record, while it stands.
  void ApplyStoredScroll();
  // The document's status timer starts again while its display runs (a
  // scroll ended).
  void RestartStatusTimer() const {
    if (m_hooks.restartStatusTimer) m_hooks.restartStatusTimer();
  }
  // The document's running status requests end before the view shows
  // another part of the chart (a scroll, a zoom, a new size); the status
  // timer's restart builds them again for what it shows then.
  void StopStatusRequests() const {
    if (m_hooks.stopStatusRequests) m_hooks.stopStatusRequests();
  }
  // The figure at a point (device pixels with `device`, else units); none
  // while the layout is dirty.
  CGrObj* HitTest(CPoint point, bool device);
  // Whether the view waits in a loop of its own for the mouse (the drag
  // detection, a rubber band): the view must not go before it ended.
  bool InLocalLoop() const { return m_localLoops > 0; }
  CGridFactory* GetBuilder() const { return m_builder.get(); }
  // The figures the builders need beyond the model's (the print code
  // numbers the page references through them).
  CChartLayoutFigures& GetLayoutFigures() { return m_layoutFigures; }
  const CGrDisplayedList& GetDisplayed() const { return m_displayed; }
  // How often the figures were built and placed (a scroll or repaint
  // places, only a model change builds).
  int GetBuildCount() const { return m_builds; }
  int GetPlaceCount() const { return m_places; }
  bool IsLayoutDirty() const { return m_layoutDirty; }
  // The overview panes show no comments.
  void SetShowComments(bool show) { m_showComments = show && m_pane == kPaneMain; }

  // ---- zoom
  void ZoomTo(int percent);
  void ZoomIn();
  void ZoomOut();
  void ZoomToFit();
  void ZoomToFitWidth();
  // A zoom box or dialog entry; false when it is no number.
  bool ZoomToText(const std::string& text);
  bool IsAutoFit() const { return m_autoFit; }
  void SetAutoFit(bool on) { m_autoFit = on; }
  // The previous zoom the zoom dialog returns to.
  int GetPreviousZoom() const { return m_previousZoom; }
  // Zooms so that a rectangle of client pixels fills the window, its
  // top-left corner at the window's.
  void ZoomToRect(CRect device);
  // While on, the next left-button drag draws the rectangle to zoom into.
  bool IsZoomRectMode() const { return m_zoomRectMode; }

  // ---- commands
  // Runs one of the ChartCommand ids; false for another id.
  bool ExecuteCommand(UINT id);
  // The state of one of them; false for another id.
  bool GetCommandState(UINT id, CChartCommandState& state) const;
  bool GetShowComments() const { return m_showComments; }
  // The selection's delete command, run and every view updated; refused
  // (a beep and the status text) when the selection cannot be deleted.
  bool DeleteSelection();
  // Empties what the selection holds (its strategy's content delete); the
  // next or previous chain of the block shown with its first node selected.
  bool DeleteSelectionContents();
  bool ShowNeighbourChain(bool next);
  // Copy, cut and paste of the selection through the window's clipboard.
  // Copy does nothing while online; a refused cut or paste beeps and
  // shows its status text.
  bool CopySelection();
  bool CutSelection();
  bool PasteAtSelection();

  // ---- selection, keys and mouse
  CViewSelSet& Selection() { return *m_selection; }
  // The figure of the selection set's focus object.
  CGrObj* GetFocusFigure();
  // A selection request with Shift and Ctrl added from the keyboard.
  int SelectFigure(CGrObj* figure, int mode);
  // The last request's mode as the strategy got it (Shift 1, Ctrl 2 added).
  int GetLastSelectMode() const { return m_lastMode; }
  // How many requests the view sent so far.
  int GetSelectCount() const { return m_selects; }
  // `repeat` and `flags` go with any other key to the command the single
  // selected figure makes for it.
  void OnKeyDown(unsigned virtualKey, unsigned modifiers, unsigned repeat = 1, unsigned flags = 0);
  // The left button: a press on a figure selects it or defers its
  // selection to the release; a drag from empty space draws a rubber band
  // that selects what it catches, a click there clears the selection.
  void OnLButtonDown(CPoint device, unsigned modifiers);
  void OnLButtonUp(CPoint device, unsigned modifiers);
  // The pointer moved (`leftDown`: with the left button held). After a
  // press on a figure that may be dragged, a move out of the square of
  // kDragSquare pixels around the press, or any move once kDragTimeout
  // milliseconds have passed since it, starts the drag of the selection
  // (the toolkit starts drags from a mouse event only).
  void OnMouseMove(CPoint device, bool leftDown);
  // Whether a press waits for the pointer to move to start a drag.
  bool IsDragPending() const { return m_drag.armed; }
  // The drag and drop of the selection through the clipboard manager:
  // 0 when it ran, E_FAIL when refused (online, no drag source) or nothing
  // was dragged. A drag that changed the model updates every view.
  HRESULT StartDragDrop();
  // What a drag over the view drops on: the figure at a point (device
  // pixels; the point in units), none while the document takes no drops
  // (write-protected or online) or the figures wait for a build.
  CGrObj* DropFigureAt(CPoint device, CPoint& logical);
  // The drop marker of a drag over the view: `figure` shows where a drop at
  // `logical` attaches (its part for the payload format and effect); the
  // marker moves only when the figure, the part or the effect changes (the
  // insertion part 4 follows every move). Null, or a figure without a part
  // there, clears it.
  void SetDropFeedback(CGrObj* figure, CPoint logical, int format, DWORD effect);
  void ClearDropFeedback() { SetDropFeedback(nullptr, CPoint(0, 0), 0, 0); }
  // The model object whose figure shows the marker, and its part (0: none).
  CLObject* GetDropFeedbackObject() const { return m_dropFeedback.object; }
  int GetDropFeedbackPart() const { return m_dropFeedback.part; }
  // The clipboard manager of copy, paste, drags and drops; null before a
  // document is attached.
  CClipboardManager* GetClipboardManager() const { return m_clipboard.get(); }
  static constexpr int kDragSquare = 12;
  static constexpr int kDragTimeout = 1000;
  // The right button: a selected figure keeps the selection (for the
  // context menu), anything else is a left press without a drag; with
  // Shift or Ctrl a drag from empty space draws a rubber band.
  void OnRButtonDown(CPoint device, unsigned modifiers);
  // The double click: an open in-place edit ends first; the model object
  // under the point is answered (a step for its block window to open in
  // the step detail view, another object to be opened when the button is
  // released); none over empty space, when the edit would not end, or
  // while the figures wait for a build.
  CLObject* OnLButtonDblClk(CPoint device);
  // The context menu: the resource of its menu (a single condition 207,
  // another selection 164, nothing selected 167; 0: none, a comment has no
  // menu), for a condition the menu of its language that goes at the top
  // (kMenuConditionLad or kMenuConditionFbd, 0 for none), and where it
  // opens in client pixels: at `device`, or for the keyboard (-1, -1) at the
  // first selected figure, inside the client area.
  struct CContextMenu {
    UINT menuId = 0;
    UINT languageMenuId = 0;
    CPoint at;
  };
  CContextMenu GetContextMenu(CPoint device);
  // The cursor over a point of the client area.
  ChartCursor CursorAt(CPoint device);
  // The tooltip of the figure under a point ("" over none).
  std::string ToolTipAt(CPoint device);
  // The object a go-to entry names: "S12" the step 12, "T3" the transition
  // 3 (either letter in either case), any other text searched as text from
  // the active object of `view`; none when nothing matches.
  CLObject* FindGoToObject(const std::string& text, ITqView* view);
  // Shows and selects an object found (mode 0); false without its figure.
  bool GoToObject(CLObject* object);
  // The step with a number, shown and selected; none without one.
  CLObject* GoToStepNumber(int number);
  // The status display follows an object: unless `always`, only when its
  // figure is not wholly inside the client area, the object is selected
  // alone (its chain or step shown first when the view shows another) and
  // scrolled into view. True when it was.
  bool FollowObject(CLObject* object, bool always);
  // The synchronisation with the process: the mark-for-activation tool
  // started (unless it runs) or removed, and the steps it marked activated
  // (false when none was marked, reported, or the activation failed).
  void ToggleMarkActivate(bool on);
  bool ActivateMarkedSteps();
  // Scrolls a client height down or up.
  void ScrollPage(bool down);
  // The wheel: the lines to scroll (positive up).
  int OnMouseWheel(int delta);
  // Scrolls the figure into view with an alignment (0 centre, 1 top,
  // 2 bottom, 3 left, 4 right); keepIfVisible leaves a wholly visible
  // figure where it is.
  int ScrollToObject(CGrObj* figure, int alignment, bool keepIfVisible);
  // Selects the first node of the first chain (after a view switch).
  void SelectFirstStep();
  CGrObj* GetGrObjOf(const CLObject* object) const;
  // The overview and the chain view show one chain: the object's chain
  // becomes the shown one (none: the first chain). The step detail view
  // shows one step: the object's step (none: the first chain's first). The
  // other kinds show what they show.
  void SetCurrentObject(CLObject* object);
  // The head step of the chain shown, or the step the step detail view
  // shows; none before one was chosen.
  CNode* GetShownChainNode() const { return m_shownChain; }

  // ---- view kinds (chart_view_kinds.cpp)
  // The view's part of the block window's title: the chain shown, the
  // step shown ("no step" without one), or the kind's own title.
  std::string GetViewTitle() const;
  // The permanent view's list: 1 the list at the begin, 0 the one at the
  // end; -1 in the other kinds.
  int GetPermanentSelector() const;
  // The permanent view shows the list (a permanent list object); mode 1
  // through the update of the view, any other mode laid out at once.
  void ShowPermanentList(CLObject* list, int mode);
  // The step the step detail view shows: the shown object when it is a
  // step, else the next step after it, else the one before it.
  CStep* GetCurrentStep() const;
  // The next (previous) step of the block's steps in the step detail
  // view; false at the ends and in other kinds.
  bool ShowNeighbourStep(bool next);
  // The operand-table view fills the block's table anew when it opens.
  void RefillOperandTable();
  // The overview and the chain view take the chain they show at their
  // first update: that of the selected node, else of the first step.
  void TakeInitialChain();

  // ---- display state, settings, activation and help (chart_view_state.cpp)
  // The view's display state, and the state applied: the flags, the
  // drawing's options, the figures built again and the zoom.
  CViewState GetViewState() const;
  void ApplyViewState(const CViewState& state);
  // The block window's record of the view (kind, position, scroll, zoom,
  // fit; not the active flag, which is the window's).
  CViewRecord GetViewRecord();
  // The view made with the block window's record: its zoom and fit, the
  // object of its position shown and selected, its scroll origin.
  void ApplyViewState(const CViewRecord& record);
  // The display state a view kind starts with: the overview and the chain
  // view fill seven of the nine words (the cross references and the fit
  // stay as given) and answer true; the other kinds have none.
  bool GetDefaultViewState(CViewState& state) const;
  // The settings every view takes over: the display part and the print
  // part (printing without the dialog from then on, the start pages).
  void ApplySettings(const CViewSettings& settings);
  // Only the display part: the condition language, the comments of the
  // view's kind and the drawing's options; the figures are built again.
  void ApplyDisplaySettings(const CViewSettings& settings);
  // The drawing takes the program's drawing settings again (its colours,
  // fonts and widths; the system's colours changed) and the view repaints.
  void ReloadDrawSettings();
  bool IsSilentPrint() const { return m_silentPrint; }
  void SetSilentPrint(bool silent) { m_silentPrint = silent; }
  // The print start page of the view's kind (-10: none).
  LONG GetPrintStartPage() const;
  // False forbids opening the in-place editor.
  bool IsEditEnabled() const { return m_editEnabled; }
  void SetEditEnabled(bool enabled) { m_editEnabled = enabled; }
  // The view became the active one (it has the focus) or stopped being
  // it: its drawing takes the active or the inactive colours (the
  // selection's above all) and the view repaints.
  void SetActive(bool active);
  bool IsActive() const { return m_active; }
  // Exactly one object selected (the step detail view counts a focused
  // step comment as one too).
  bool HasSingleSelection() const;
  // Whether the view can show an object now, and shows it: scrolled to
  // its figure and the block window raised. The step detail view shows
  // any step (it switches to the object's step, or the first).
  bool CanShowObject(CLObject* object);
  void ShowObject(CLObject* object);
  // The help id of the view kind (overview 120, chain view 121, step
  // detail 122, permanent and operand table 128; 0 in other kinds).
  int GetHelpId() const;
  // The help context of a point (client pixels): 0x50000 plus the kind of
  // the figure there, else plus the view's help id.
  DWORD HelpHitTest(CPoint device);
  // The help context of the focus figure; 0 without one or its help id.
  DWORD GetObjectHelp();
  static constexpr DWORD kHelpContextBase = 0x50000;
  // ---- the overview panes (chart_overview_panes.cpp)
  int GetPane() const { return m_pane; }
  // The tree overview's rows and their expanded states; null in the other views.
  CTreeOverViewRows* GetTreeRows() const { return m_tree.get(); }
  // The same as the model's tree view (none in the other views).
  ITreeOverView* GetTreeOverView() const;
  // The view kind a click on `figure` in an overview pane switches the
  // block window's main pane to: the permanent view for what a list row
  // holds, else the chain view the chain-view flag asks for (2 when set,
  // 1 when not); 0 when the main pane shows that kind already or the
  // figure stands for nothing.
  static int MainPaneKindFor(const CGrObj* figure, int mainKind, bool chainViewFlag);
  // The row or figure whose model object a pane switches the main pane
  // for: the outermost row holding the figure, else the figure itself.
  static const CGrObj* OutermostItem(const CGrObj* figure);
  // A drag resting over the tree overview (tick in milliseconds, point in
  // client pixels): a collapsed row that can expand and takes block calls
  // there expands once the pointer rested more than kHoverExpandMs. True
  // when a row expanded.
  bool DragHover(std::int64_t tick, CPoint device);
  void DragHoverReset() { m_hover = CDragHover(); }
  static constexpr std::int64_t kHoverExpandMs = 300;
  // The figures are built again at the next paint (a row asked from
  // inside its own handling).
  void MarkLayoutDirty();
  // The zoom limits of the view (clamped to 1..1000).
  void SetZoomLimits(int minZoom, int maxZoom);

  // ---- positions
  void SavePosition(CViewPosition& position);
  void RestorePosition(const CViewPosition& position);
  // "%u %u %u %u %u" of a position for the host.
  std::string DescribePosition(const CViewPosition& position);

  // ---- ISelView
  int GetViewKind() const override { return m_kind; }
  // The object this kind of view shows for another one (chart_view_kinds.cpp).
  CLObject* MapToShownObject(CLObject* object) override;
  bool HasLayout() const override { return m_builder != nullptr; }
  CGrObj* FindGrObj(const CLObject* object) override;
  void ShowOrSwitch(CLObject* object) override;
  void ShowModelObject(CLObject* object, int mode) override;
  bool HasTextEdit() const override { return m_editOpen; }
  // Ends the open in-place edit (see ChartEditMove); false while it stays
  // open: a text its command refuses keeps the editor with the typing.
  bool EndTextEdit(bool commit, int move) override;
  bool PendingToolRefuses(CGrObj* figure) override;
  bool IsActiveControl(const CGrObj* figure) const override { return figure && figure == m_activeControl; }
  void DropActiveControl() override { SetActiveControl(nullptr); }
  void ActivateControl(CGrObj* figure) override;
  bool IsMarkedWhole(const CGrObj* figure) const override;
  void MarkWhole(CGrObj* figure, bool on) override;
  void RedrawFigures(const std::vector<CGrObj*>& figures, bool invalidate) override;
  void CollectFigures(const CRect& rect, std::vector<CGrObj*>& figures) override;

  // ---- IStrategyView
  CGrObj* GetFirstFigure() override;
  CGrObj* GetFirstFigureOfChain(int chainIndex) override;
  CLObject* GetBoundObject() override { return nullptr; }
  void DeviceToLogical(CRect& rect) override { rect = m_coords.DeviceToLogical(rect); }
  void LogicalToDevice(CRect& rect) override { rect = m_coords.LogicalToDevice(rect); }
  CPoint GetCursorLogical() override { return m_coords.DeviceToLogical(m_window.GetCursorClient()); }
  void AfterClick(CGrObj* figure) override {}
  bool CanDeleteInside(CGrObj* figure) override;
  bool RequestedRubberBand(const CGrObj* figure) override;
  void SelectElementsInRect(CGrObj* figure, const CRect& device, int combine, int state) override;
  bool GetListItemsAt(CGrObj* figure, CPoint point, CLObject*& item, CLObject*& neighbour) override;
  bool IsKeyDown(unsigned virtualKey) override { return m_window.IsKeyDown(virtualKey); }
  void Beep() override { m_window.Beep(kBeepQuestion); }
  IClipboardStore* GetClipboardStore() override { return m_window.GetClipboardStore(); }

  // ---- IGrView
  int GetZoomPercent() const override { return m_coords.GetZoom(); }
  // The drop markers' client DC is not built: it throws.
  bool BeginTextEdit(const CRect& rect, const std::string& text, const LOGFONT& font, DWORD style,
                     int maxChars, bool hasBackground, COLORREF background) override;
  void InvalidateLogical(const CRect& rect, bool erase) override;
  void PlaceCaretAt(int x, int y) override {
    if (m_editOpen) m_window.PlaceEditorCaretAt(m_coords.LogicalToDevice(CPoint(x, y)));
  }
  CModelDoc* GetModelDocument() const override { return m_doc; }
  std::unique_ptr<CDC> CreateClientDC() override;
  CGrDrawInfo* GetGrDrawInfo() override { return m_drawing.info; }
  std::unique_ptr<ITqCommand> CreateTextEditCommand(CLObject* target, int editKind) override;
  // The properties dialogs through the window (chart_properties.cpp); read
  // only also while the view is.
  std::unique_ptr<ITqCommand> EditStepProperties(CStep* step, bool readOnly) override;
  std::unique_ptr<ITqCommand> EditTransitionProperties(CTransition* transition, bool readOnly) override;
  std::unique_ptr<ITqCommand> EditActionProperties(CActItem* item, bool readOnly) override;
  void EditBlockProperties() override { m_window.RunBlockProperties(); }
  // Command 32782: the focus figure's properties dialog; what it changed
  // runs as one step of the document's undo. False when nothing ran.
  bool EditFocusProperties();
  // Whether the numbering dialog may open for this view: an overview or a
  // single-chain view of a writable document, offline, whose focus figure
  // is a step or a transition.
  bool CanOpenNumbering();
  bool CanEditFocusProperties() const;
  // Command 32960 (chart_call_compare.cpp): the selected block call next
  // to a call built afresh from the callee's interface with the actual
  // parameters carried over by formal name; on OK the new call replaces
  // the old one as one step of the document's undo. False when nothing
  // changed.
  bool CompareCall();
  // A single selected call of an action line or a permanent list whose
  // callee was found, in a writable view.
  bool CanCompareCall() const;
  std::unique_ptr<ITqCommand> CreatePartEditCommand(CLObject* target, int fields, int param) override;
  std::unique_ptr<ITqCommand> EditObjectPart(CLObject* object, int part) override;
  bool ReplacePartText(CLObject* target, int fields, int param, const std::string& text) override;

  // ---- insert tools (chart_tools.cpp)
  static int GetEditingMode();
  static void SetEditingMode(int mode);
  // The pending command: an armed tool or the edit of the open editor.
  CTqCommand* GetPendingCommand() const { return m_pending.get(); }
  // Arms the tool of a kind (the same kind again disarms it).
  void StartTool(int kind);
  // Ends the pending command; one that did half its work (a jump inserted
  // before its target was picked) takes it back. A tool shared by the
  // document's views ends in all of them; they take the selection the
  // ending leaves.
  void EndToolCommand(bool update);
  // Where a tool armed now is pending: in tool mode in every chart view of
  // the document (the main panes), in direct mode in this view alone.
  static int ToolHome();
  // The home level of the pending command (0: none).
  int GetPendingHome() const { return m_pending.Home(); }
  // Ends the open edit (commit) and the pending tool; false when the edit
  // refused to end.
  bool CancelToolAndEdit(bool commit);
  // The enable and check state of a tool kind.
  CChartCommandState GetToolState(int kind) const;
  // The tool's feedback while a two-click tool waits for its second pick:
  // the line from its first figure to the pointer (client pixels; empty:
  // none), doubled for the simultaneous close.
  struct CToolFeedback {
    std::vector<CPoint> points;
    bool doubled = false;
  };
  CToolFeedback GetToolFeedback(CPoint cursor);
  // The tool changed: this view's feedback and the armed-tool state of the
  // controls, and with a shared tool the other views of the document (with
  // the selection an ending left).
  void ToolChanged(bool shared, const CSelectionState* selection = nullptr);
  // Another view changed or ended the tool this view shares.
  void OnSharedToolChanged(const CSelectionState* selection);

  // ---- the hosted condition controls (chart_conditions.cpp)
  // The condition element commands (32793 to 32797, 32905 to 32909).
  static bool IsConditionCommand(UINT id);
  // In direct mode the focused control runs the command and every view
  // updates; in tool mode the command arms its tool (the same again
  // disarms it).
  void RunConditionCommand(UINT id);
  // Direct mode: enabled when the focused control can run it; tool mode:
  // the tool's state.
  CChartCommandState GetConditionCommandState(UINT id);
  // A hosted control got the focus: the in-place edit ends, and unless the
  // view activates the control itself (`activating`) the control's figure
  // is selected (kSelectDeferred).
  void OnControlFocus(CGrObj* figure, bool activating);
  // Whether the control of a condition figure may become UI-active: not in
  // zoom-rectangle mode, else when the selection may select the figure.
  bool CanActivateControl(CGrObj* figure);
  // A control asked for the view's rubber band from a press (device pixels).
  void TrackControlRubberBand(CPoint device);
  // The delete commands a condition figure hands out: the permanent
  // instruction's delete (none when the condition is not one), and the
  // placeholder for a delete the control made itself.
  std::unique_ptr<ITqCommand> CreateDeletePermanent(CModelDoc* doc, CLObject* condition);
  std::unique_ptr<ITqCommand> CreatePlaceholderDelete(CLObject* condition);
  // ---- further commands (chart_commands.cpp)
  void SetCommandHooks(CChartCommandHooks hooks) { m_hooks = std::move(hooks); }
  const CChartCommandHooks& GetCommandHooks() const { return m_hooks; }
  // The application's automatic operand completion (command 32913).
  static bool GetAutoCompletion();
  static void SetAutoCompletion(bool on);
  // Every other chart view of the document ends its in-place edit without
  // commit and its tool; with `update` every view updates after a pending
  // command of this view.
  void CancelToolsInAllViews(bool update);
  // Sends the armed-tool state to the condition controls when it changed
  // since it was last sent (`force`: always).
  void SendArmedToolState(bool force = false) const;
  // Whether the single selected figure's texts hold operands (a condition,
  // an action line, a block call): its editor completes them.
  bool EditsOperandText() const;
  // While the context menu is open (the new chain then needs more than one
  // selected object or none).
  void SetContextMenuOpen(bool open) { m_contextMenuOpen = open; }
  bool IsContextMenuOpen() const { return m_contextMenuOpen; }
  // Whether an armed tool was last sent.
  bool GetSentArmedToolState() const { return m_sentArmed == 1; }

  // ---- in-place editing (chart_text_edit.cpp)
  // A key the editor leaves to the view: Tab, Enter, Escape, the arrows at
  // the text's ends.
  void OnEditKey(unsigned key);
  // Opens the editor of the figure's text at a point (units; x -1: the
  // field y), or of its next (mode 1) or previous (mode 2) field; false
  // when the figure has no text there.
  bool OpenEdit(CGrObj* figure, int mode, CPoint units);
  // An object's text edited where a search or a script finds it: the edit
  // at a point of its figure (units; x -1: the figure's text field y); its
  // search field opened with the characters from start selected (start -1:
  // none); the view's text selection in it as a search position (the
  // editor's selection, else the object's own place with nothing selected).
  bool BeginEditAt(CLObject* object, int x, int y);
  bool ActivateObject(CLObject* object, int field, int start, int length);
  void ExecuteOnObject(CLObject* object, CSearchPos& pos);
  // The search field of a figure's edited part.
  static int SearchFieldOfPart(const CGrObj* figure, int part);
  // Typing `typed` on the focus figure: while no tool is armed and no
  // editor is open, its editor opens at the text the last click on it
  // pointed at, else at its first text; a letter typed on a step or a
  // transition goes to its name, not to its number. Whether one opened.
  bool BeginEditByTyping(unsigned typed = 0);
  // The in-place editor refused a character past its limit.
  void OnEditorFull();
  // Undo and redo inside an open edit: the typing since the editor opened
  // is one step, taken back to the text it opened with and done again.
  void UndoRedoTyping(bool redo);
  bool CanUndoRedoTyping(bool redo) const;
  // Why the last commit was refused (a status text id; 0: none).
  UINT GetEditRefusal() const { return m_editRefusal; }
  // The editors of operand texts (one line that wraps, no line breaks of
  // their own) grow with their text: upwards from the bottom edge, one
  // line of the requested height for each `charsPerLine` characters, never
  // smaller than the height reached so far.
  static bool AutoSizes(DWORD style);
  static int AutoSizeHeight(int characters, int charsPerLine, int lineHeight, int reached);
  // The open editor's text changed: an editor that grows is moved and
  // resized when its text needs more lines.
  void OnEditorChanged();
  // The draw info's characters of an operand line (24 without one).
  int OperandCharsPerLine() const;
  // The editor's text changed (typing, a paste, a completion): the first
  // change records the edit as the document's open edit command, later
  // ones give it the text, so that undo and redo act on the typing while
  // the editor is open.
  void OnEditorTextChanged();
  // The view as the document's edit recorder drives it.
  ICmdEditorView* GetEditorLink() { return &m_editLink; }
  // The recorded edit of the open editor; null before the first change.
  CCmdChangeEditCtrl* GetRecordedEdit() const;

 private:
  // ---- view kinds (chart_view_kinds.cpp)
  CLObject* MapToPermanentList(CLObject* object);
  COpList* PermanentListOf(CLObject* object) const;
  // The permanent view switches to the list of an object it does not
  // show and selects it; false when the object's list is the shown one.
  bool ShowOrSwitchPermanent(CLObject* object);
  // An arrow key from the end of one permanent list to the other list.
  bool PermanentMoveByKey(unsigned key, int mode);
  // A click on the operand-table view's table (its header sorts); false
  // elsewhere and in other kinds.
  bool ClickOperandTable(CPoint device);
  // The commands a kind adds or turns off: run (true when taken) and
  // their state (true when the kind decides it).
  bool ExecuteViewKindCommand(UINT id);
  bool GetViewKindCommandState(UINT id, CChartCommandState& state) const;

  // Online: the action tables take their steps' times.
  void ShowStepTimes();
  void Place();
  // The overview, the chain view and the step detail view show one chain
  // or step at a time.
  bool ShowsOneChainOrStep() const;
  bool IsOnline() const { return m_drawing.onlineDisplay && m_drawing.onlineDisplay(); }
  // Write-protected or showing the status display.
  bool IsReadOnly() const;
  // Every view updates after a change of the model; this one builds at
  // once when the document did not update it.
  void UpdateAfterChange(int builds);
  unsigned KeyModifiers();
  void ShowAndSelect(CLObject* object, int alignment, int mode);
  bool MoveToNeighbour(unsigned key, int mode);
  // A key of no command of the view's own: the single selected figure's
  // command for it runs (refused on a write-protected or online document).
  void RunKeyCommand(unsigned key, unsigned modifiers, unsigned repeat, unsigned flags);
  bool StructuralJump(unsigned key, int mode);
  void MoveByKey(unsigned key, int mode);
  // The step detail view's arrow keys while a condition is the focus
  // figure (detail_condition_keys.cpp): false hands the key on to the
  // common handling.
  bool DetailConditionKey(unsigned key, bool altCtrl, int mode);
  CNode* FocusNode();
  // The tools: the command of a kind, whether it may apply to the single
  // selection, the insert commands by id, a click with an armed tool.
  std::unique_ptr<CTqCommand> CreateToolCommand(int kind) const;
  bool RunToolCommand(UINT id);
  bool ExecuteToolCommand(UINT id);
  bool GetToolCommandState(UINT id, CChartCommandState& state) const;
  bool ExecuteMoreCommand(UINT id);
  bool GetMoreCommandState(UINT id, CChartCommandState& state) const;
  bool ExecuteRestCommand(UINT id);
  bool GetRestCommandState(UINT id, CChartCommandState& state) const;
  bool ApplyMarkTool(CLObject* object);
  void InsertChain();
  void DeleteChain();
  bool CanMarkSteps() const;
  bool CanCompleteOperand() const;
  bool ApplyToolAt(CGrObj* figure, CPoint units);
  void RunPendingTool();
  CLObject* SingleSelectedObject() const;
  bool ToolKindFits(int kind) const;
  static int ToolKindOf(UINT id);
  // The condition-element tools: the command of a kind 36 to 45 with its
  // control command; none for another kind.
  std::unique_ptr<CTqCommand> CreateConditionToolCommand(int kind) const;
  void SetActiveControl(CGrObj* figure);
  void CloseTextEditor();
  // Opens the editor through a figure's begin operation; the command it
  // gives becomes the pending edit.
  bool OpenEditWith(const std::function<std::unique_ptr<ITqCommand>(CDC&)>& begin, bool beepOnRefusal);
  // The document's edit recorder; null when the document has none.
  CEditCmdHelper* EditHelper() const;
  // The recorded edit leaves the history: its change command becomes the
  // pending one again, as before the first change.
  void TakeBackRecordedEdit();
  // The view's editor and its window as the edit recorder drives them.
  class CEditLink : public ICmdEditorView, public ICmdEditWindow {
   public:
    explicit CEditLink(CChartViewCore& core) : m_core(core) {}
    CTqCommand* GetPendingToolCommand() override { return m_core.m_pending.get(); }
    std::unique_ptr<CTqCommand> ReleasePendingToolCommand() override { return m_core.m_pending.Take(); }
    void CancelInPlaceEdit() override {
      if (m_core.m_editOpen) m_core.EndTextEdit(false, kEditMoveStay);
    }
    int CloseTextEditor() override {
      m_core.CloseTextEditor();
      return 1;
    }
    void EndToolCommand() override { m_core.EndToolCommand(true); }
    void SetWindowText(const std::string& text) override;
    void GetSelection(long& start, long& end) override { m_core.m_window.GetEditorSelection(start, end); }
    void SetSelection(long start, long end) override { m_core.m_window.SetEditorSelection(start, end); }

   private:
    CChartViewCore& m_core;
  };
  // One undo or redo step of the document, the view showing what it did.
  void UndoRedo(bool redo);
  // A rubber band from a press at a point when the pointer is dragged:
  // 1 when it was drawn (refused online).
  int StartRubberBand(CPoint device);
  // A press of the left or the right button (`left`); only the left one
  // may start a drag.
  void Press(CPoint device, unsigned modifiers, bool left);
  // The press on a figure: its selection now or deferred to the release,
  // and the drag watch for a left press.
  void PressOnFigure(CGrObj* figure, CPoint device, unsigned modifiers, bool left);
  // The free area of a list figure at a point (device pixels): a drag
  // there draws a rubber band.
  bool IsRubberBandArea(CGrObj* figure, CPoint device);
  // The deferred selection applied: a figure still selected takes the
  // focus, another one is selected with kSelectDeferred.
  void ApplyDeferred();

  // The tree overview (chart_overview_panes.cpp): what it shows of an
  // object, the figure of an object (a row rather than the figure inside
  // it that stands for the same object), the arrow keys probing the rows,
  // the marked row's own keys, and the zoom that fits the rows.
  CLObject* TreeMapToShownObject(CLObject* object);
  CGrObj* TreeFindGrObj(const CLObject* object) const;
  void TreeMoveByKey(unsigned key, int mode);
  bool TreeRowTakesKey(unsigned key);
  void TreeZoomToFit(bool widthOnly);
  // A permanent insert in the tree overview: what it inserted into a list
  // whose row stays closed is selected there by its row.
  void TreeInsertPermanent(UINT id);
  // The panes' commands and keys.
  bool PaneSwallowsCommand(UINT id) const;
  bool PaneSwallowsKey(unsigned key) const;
  // The tree overview's rows as wide as the layout or the client area.
  void StretchRows();

  int m_kind;
  int m_pane = kPaneMain;
  std::unique_ptr<CTreeOverViewRows> m_tree;
  struct CDragHover {
    std::int64_t tick = -1;
    CPoint point{-1, -1};
  } m_hover;
  IChartWindow& m_window;
  CChartCoordinates m_coords;
  CModelDoc* m_doc = nullptr;
  CChartDrawing m_drawing;
  CChartLayoutFigures m_layoutFigures;
  bool m_lastLayoutBuilt = false;
  std::unique_ptr<CGridFactory> m_builder;
  CGrDisplayedList m_displayed;
  std::unique_ptr<CViewSelSet> m_selection;
  std::unique_ptr<CSelStrategy> m_strategy;
  std::unique_ptr<CClipboardManager> m_clipboard;
  bool m_layoutDirty = true;
  bool m_placeDirty = true;
  CRect m_placedRect;
  int m_builds = 0;
  int m_places = 0;
  bool m_showComments = true;
  bool m_autoFit = false;
  bool m_zooming = false;
  bool m_fitting = false;
  int m_previousZoom = 100;
  bool m_showFocusAfterUpdate = false;
  int m_lastMode = -1;
  int m_selects = 0;
  CLObject* m_deferred = nullptr;
  // A left press on a figure waiting for the pointer to move.
  struct CDropFeedback {
    CLObject* object = nullptr;
    CGrObj* figure = nullptr;
    int part = 0;
    DWORD effect = 0;
  };
  CDropFeedback m_dropFeedback;
  struct CDragWatch {
    bool armed = false;
    CPoint start;
    std::int64_t pressed = 0;
  } m_drag;
  CNode* m_shownChain = nullptr;
  // Set while a shown step the model took away gives way to another.
  bool m_replacingShown = false;
  bool m_switching = false;
  bool m_zoomRectMode = false;
  bool m_zoomRectTracking = false;
  CPoint m_zoomRectStart;
  CGrObj* m_activeControl = nullptr;
  std::vector<const CGrObj*> m_whole;
  // The pending command (armed tool or in-place edit), the open editor's
  // figure, and whether the press selected what the release may edit.
  CToolChain m_pending;
  // The loops for the mouse running in this view, counted while they run.
  int m_localLoops = 0;
  // The scroll origin (layout units) the view was made with, until the
  // view scrolls or zooms otherwise.
  std::optional<CPoint> m_storedScroll;
  struct CLocalLoop {
    explicit CLocalLoop(CChartViewCore& core) : m_core(core) { ++m_core.m_localLoops; }
    ~CLocalLoop() {
      if (--m_core.m_localLoops == 0) m_core.m_window.LocalLoopEnded();
    }
    CLocalLoop(const CLocalLoop&) = delete;
    CLocalLoop& operator=(const CLocalLoop&) = delete;
    CChartViewCore& m_core;
  };
  bool m_editOpen = false;
  UINT m_editRefusal = 0;
  bool m_pressOnSelected = false;
  // The object of the figure last clicked and the point clicked (units):
  // typing on it edits the text there. Compared, never followed.
  const CLObject* m_clickedObject = nullptr;
  CPoint m_clickedPoint;
  bool m_toolRunning = false;
  std::string m_editOriginal;
  CChartCommandHooks m_hooks;
  // The armed-tool state last sent (-1: never).
  mutable int m_sentArmed = -1;
  bool m_contextMenuOpen = false;
  // Whether the pending edit's command refuses invalid texts (numbers and
  // names), else it only finds unchanged ones invalid.
  bool m_editRefusesInvalid = true;
  // The typing an undo inside the open edit took back, for its redo
  // (a document without an edit recorder).
  std::optional<std::string> m_editUndone;
  // The editor's text as last recorded.
  std::string m_editLast;
  CEditLink m_editLink{*this};
  // The device context a figure opens its editor with, while it does.
  CDC* m_editDC = nullptr;
  // The open editor's growth: its rectangle (client pixels), the height of
  // one line, and whether it grows at all.
  CRect m_autoSizeRect;
  int m_autoSizeLine = 0;
  bool m_autoSize = false;
  bool m_editEnabled = true;
  bool m_active = true;
  bool m_silentPrint = false;
  // The print start pages: chain views, step detail view, permanent view.
  std::array<LONG, 3> m_startPages{-10, -10, -10};
};
