// The chart view: the window of every drawn chart view of a block window.
// It hosts the condition controls (CZemView) and turns the window's
// messages into calls of its core (CChartViewCore), which keeps zoom,
// scrolling, figures and selection; it paints the core's drawing through a
// memory bitmap and gives the core its client area, scroll bars and
// keyboard state. The model reaches it as ITqView.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "edit/commands/cmd_content.h"
#include "model/search_pos.h"
#include "model/tq_view.h"
#include "platform/draw/gdi_objects.h"
#include "platform/ui/accelerators.h"
#include "platform/ui/tooltip.h"
#include "views/chart/tq_edit.h"
#include "views/chart/zem_edit_ctrl.h"
#include "views/chart_core/chart_view_core.h"
#include "views/clipboard/chart_clipboard.h"
#include "views/hosting/zem_view.h"

class CNumbers;

class CTqView;

// The document's compile messages as its views step through them (the
// chart view, the message view).
class IViewCompileMessages {
 public:
  virtual ~IViewCompileMessages() = default;
  virtual int MessageCount() = 0;
  // The list's current message.
  virtual int SelectedMessage() = 0;
  // Makes message `index` the current one and goes to its object, shown
  // in `view`, or in the document's first chart view when null.
  virtual void GoToMessage(int index, CTqView* view) = 0;
};

// The next (`by` +1, command 32780) or previous (-1, 32781) message from
// the list's current one; -1 when there is none that way.
int SteppedCompileMessage(IViewCompileMessages& messages, int by);

class CTqView : public CZemView,
                public ITqView,
                public IConditionControlView,
                private IChartWindow,
                private IChartDropSite {
 public:
  // `pane`: the block window's main pane, or one of its overview panes.
  explicit CTqView(int viewKind, int pane = kPaneMain);
  ~CTqView() override;

  // The chart view of the active block window; null when none.
  static CTqView* GetActiveTqView();
  // Set by the window layer when the active block window changes.
  static void SetActiveTqView(CTqView* view);

  // The document and the drawing information the view shows (owned by the
  // view); `drawing` reaches the concrete drawing information.
  void AttachDocument(CModelDoc* doc, std::shared_ptr<CGrDrawInfo> info, CChartDrawing drawing);
  CChartViewCore& Core() { return m_core; }
  // Set by every update of the view: a match the find dialog showed may
  // have moved or gone, so the next replace searches anew.
  bool IsSearchInvalid() const { return m_searchInvalid; }
  void SetSearchInvalid(bool invalid) { m_searchInvalid = invalid; }
  // The match the find dialog shows in `object` (field, character, length
  // of `match`): the view's text selection inside that object while the
  // object stays selected and the view is not updated.
  void SetSearchMatch(CLObject* object, const CSearchPos& match);
  using CZemView::Invalidate;
  using CZemView::SetScrollSizes;

  // The block window's status bar and zoom box.
  std::function<void(UINT)> onIdleText;
  std::function<void(int, bool)> onZoomChanged;
  // The program's side of the view: the timers its document runs on the
  // view, the commands the view leaves to its document, and what the
  // program ties to the view's life (released first when the view goes).
  std::function<void(UINT)> onTimer;
  std::function<bool(UINT, Query, CCmdUI*)> documentCommands;
  // The next and previous compile message (32780, 32781) and the end of
  // the background check (32833: every view of the document updated with
  // `updateAllViews`' hint).
  std::shared_ptr<IViewCompileMessages> compileMessages;
  std::function<void(LPARAM hint)> updateAllViews;
  std::shared_ptr<void> attachment;
  // A double click on a step: the block window opens the step with this
  // number in the step detail view. The view may go with the switch, so
  // the block window does it after the click has been handled.
  std::function<void(int)> onOpenStep;
  // A double click on any other object, released: the program opens the
  // block the selected object calls and answers true; otherwise the view
  // posts itself message 1325, which runs the cross-reference jump of its
  // focus object (`onCrossReferenceJump`).
  std::function<bool(CLObject* object)> openCalledBlock;
  std::function<void()> onCrossReferenceJump;
  // Commands 32945 and 32947 with the keys in this view: the block window
  // passes them to its next (`back`: previous) pane.
  std::function<void(bool back)> focusCycle;
  // The application's insert mode (true: insert, false: overwrite): the
  // in-place editors open in it, and the Insert key switches it.
  std::function<bool()> insertMode;
  std::function<void(bool insert)> setInsertMode;
  // An overview pane: a click on a figure switches the block window's main
  // pane to the kind that shows its object (0: the kind shown stays) and
  // shows the object there.
  std::function<void(int kind, CLObject* object)> onSwitchMainPane;
  // The block window's main view kind and its chain-view flag, which the
  // overview panes switch by.
  std::function<int()> mainPaneKind;
  std::function<bool()> chainViewFlag;
  // What the view shows changed: the block window's title follows.
  std::function<void()> onTitleChanged;
  // Shows the help of a context (F1 on the view: its focus figure's).
  std::function<void(DWORD)> onHelp;
  // The document's accelerators of the condition language: tried first for
  // the keys of this view (0 or unset: none).
  std::function<HACCEL()> conditionAccelerators;
  // The view's part of the block window's title.
  std::string GetViewTitle() const { return m_core.GetViewTitle(); }
  // The numbering object of the view while its dialog is open (null
  // otherwise); command 32901 makes it and opens the dialog.
  CNumbers* GetNumbers() const { return m_numbers.get(); }
  // A window of the view's dialogs that is done with: its object is deleted
  // after the message that ended it, not inside its own handler; with it
  // goes the numbering object when its dialog is closed.
  void RetireWindow(tk::ui::WndPtr<CWnd> window);
  // The clipboard of copy, cut and paste (null: none); given before the
  // document is attached.
  IClipboardStore* clipboard = nullptr;
  // The operand chooser of the in-place editor (none: the editor offers no
  // choices).
  CTqEdit::OperandChooser operandChooser;

  // ---- ITqView
  int GetViewKind() const override { return m_core.GetViewKind(); }
  CModelDoc* GetDocument() override { return m_core.GetDocument(); }
  CLObject* GetSelectedModelObject() override;
  IGrObj* ShowModelObject(CLObject* object, int a, int b, int c) override;
  void SelectObject(CLObject* object, int mode) override;
  // The match shown by the find dialog, when it is still the view's
  // selection in `object`; else no text is selected inside it and the
  // search starts at the object's own position.
  void DescribeSelection(CLObject* object, CSearchPos& pos, BOOL up, int variant) override;

  // ---- the window
  void OnInitialUpdate() override;
  void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
  void RecalcLayout() override { m_core.RecalcLayout(); }
  void LayoutSoon() override;
  bool LayoutBuiltAnew() const override { return m_core.LastLayoutBuilt(); }
  BOOL UpdateNeedsLayout(LPARAM hint, CObject*) override {
    return CChartViewCore::HintBuilds(static_cast<int>(hint)) ? TRUE : FALSE;
  }
  void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;
  void OnPaint() override;
  void OnDraw(CDC* dc) override;
  BOOL OnScrollBy(CSize device, BOOL doScroll = TRUE) override;
  void OnSize(UINT type, int cx, int cy) override;
  // An overview pane whose tab shows builds what changed while it was hidden.
  void OnShowWindow(BOOL show, UINT status) override;
  void OnHScroll(UINT code, UINT pos, CWnd* bar) override;
  void OnVScroll(UINT code, UINT pos, CWnd* bar) override;
  BOOL OnMouseWheel(UINT flags, short delta, CPoint screenPoint) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  // The release of a double click: the one selected object opened.
  void OpenSelectedObject();
  void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
  // A printable character typed on the focus figure opens its editor with
  // that character.
  void OnChar(UINT ch, UINT repeat, UINT flags) override;
  void OnRButtonDown(UINT flags, CPoint point) override;
  void OnContextMenu(CWnd* wnd, CPoint screenPoint) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnSetFocus(CWnd* oldWnd) override;
  void OnTimer(UINT_PTR id) override;
  bool OnCmdMsg(UINT id, Query query, CCmdUI* ui) override;

  // The go-to entry: the object it names shown and selected; none (and
  // the error reported) when nothing matches.
  CLObject* GoTo(const std::string& text);
  // An object a go-to found, shown and selected in this view; false (and
  // the error reported) without it or its figure.
  bool ShowGoToObject(CLObject* object);
  // Command 32853: the go-to dialog, and the go-to of what it was given:
  // through the block window (`onGoTo`) when it takes it, else here.
  void OnGoTo();
  // The block window's go-to of an entry: the object is shown in its main
  // pane, switched to a kind that shows it, once the command has returned
  // (the view may go with the switch).
  std::function<void(const std::string& text)> onGoTo;
  // The tooltip text of the figure under the mouse.
  const std::string& GetToolTipText() const { return m_tipText; }
  void OnKillFocus(CWnd* newWnd) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  // The open in-place editor; null when none.
  CTqEdit* GetEditCtrl() const { return m_editor.get(); }

  // ---- the hosted condition controls (tq_view_conditions.cpp)
  // The condition figure whose control has the focus; null when none.
  CGrCondition* GetFocusConditionFigure();
  // A logical point of the chart in client pixels (zoom and scrolling).
  CPoint LogicalToDevice(CPoint logical) override { return m_core.Coordinates().LogicalToDevice(logical); }
  // ---- IConditionControlView
  BOOL CanDoControlCommandAt(void* conditionObject, LONG command, LONG x, LONG y) override;
  LONG GetControlInsertMode(void* conditionObject) override;
  void SetControlInsertMode(void* conditionObject, LONG mode) override;
  HRESULT DoControlCommand(LONG command) override { return CZemView::DoControlCommand(command); }
  // Selects the element now and once more after the next update, which
  // gives the control the condition's new elements.
  void SelectConditionElement(CLObject* condition, LONG element) override;
  BOOL IsStepDetailView() override;
  BOOL IsInsertMode() override;
  BOOL GetSingleSelectedElementType(CLObject* condition, LONG& type) override;
  // ---- IConditionDeleteCommands
  std::unique_ptr<ITqCommand> CreateDeletePermanent(CModelDoc* doc, CLObject* condition) override {
    return m_core.CreateDeletePermanent(doc, condition);
  }
  std::unique_ptr<ITqCommand> CreatePlaceholderDelete(CLObject* condition) override {
    return m_core.CreatePlaceholderDelete(condition);
  }

  // While the view waits in a loop of its own for the mouse (the drag
  // detection, a rubber band): ends it by taking the capture away, keeps
  // `afterwards` to run once the loop has returned and answers true; the
  // view must not go before then. Input reaches the windows also from
  // inside the toolkit's pumping, which runs posted work as well:
  // `afterwards` posts what takes the view away.
  bool EndLocalLoop(std::function<void()> afterwards);
  void LocalLoopEnded() override;

 protected:
  // ---- CZemView
  void OnControlFocus() override;
  void OnOperandEditBegun(CGrCondition* figure, LONG hwnd) override;
  BOOL CanActivateControl(COleControlSiteEx* site) override;
  void TrackRubberBand(CPoint point) override;
  // Escape leaves the active control (its operand editor takes its own).
  BOOL OnKeyBeforeControl(UINT virtualKey) override;
  void ApplyDrawSettingsToControl(CZemOcxEx& control) override;
  void PreReleaseControl(CZemOcxEx& control) override;
  void ReleaseControlUsers() override { m_core.ReleaseFigures(); }

 private:
  unsigned Modifiers() const;
  // An overview pane's click: a tree row's own click (true: handled), else
  // the main pane switched for the figure's object.
  bool SwitchMainPaneAt(CPoint point, UINT flags);
  // Switches the block window's main pane to the kind that shows the
  // figure's object and shows it there.
  void SwitchMainPaneFor(const CGrObj* figure, CLObject* object);
  // The tree overview asks again whether a resting drag opens its row.
  void HoverTick();
  static constexpr UINT_PTR kHoverTimer = 7301;
  static constexpr UINT kHoverTimerMs = 100;
  CPoint m_hoverPoint;
  // The clipboard commands and Delete of the open in-place editor: run
  // (state null) or their state; false while no editor is open.
  bool EditorCommand(UINT id, CChartCommandState* state);
  // The commands of the view beyond the tools: chains, supervision times,
  // permanent inserts, the marking tool and operand completion.
  void MapMoreCommands();
  // Goes `by` messages forward or back in the document's compile messages.
  void StepCompileMessage(int by);
  void OpenNumbering();
  void ReleaseRetired();

  // ---- IChartWindow
  CSize GetClientSize() override;
  CSize GetPixelsPerCm() override;
  bool IsVisible() override { return GetSafeHwnd() != 0 && IsWindowVisible(); }
  CPoint GetScrollPixels() override { return GetDeviceScrollPosition(); }
  void SetScrollSizes(const CSize& total, const CSize& page, const CSize& line) override;
  void ScrollToPixels(CPoint position) override;
  void Invalidate(const CRect* device, bool erase) override;
  void RedrawNow() override;
  void SetIdleText(UINT textId) override;
  void ZoomChanged(int zoom, bool autoFit) override;
  void Beep(UINT type) override;
  bool IsKeyDown(unsigned virtualKey) override;
  CPoint GetCursorClient() override;
  void WithMeasureDC(const std::function<void(CDC&)>& work) override;
  void UpdateWithHint(int hint) override { OnUpdate(nullptr, hint, nullptr); }
  void TitleChanged() override {
    if (onTitleChanged) onTitleChanged();
  }
  IClipboardStore* GetClipboardStore() override { return clipboard; }
  bool DetectDrag(CPoint device) override;
  ITrackWindow* GetTrackWindow() override;
  bool OpenTextEditor(const CTextEditor& editor) override;
  std::string GetEditorText() override;
  void SetEditorText(const std::string& text) override;
  void GetEditorSelection(long& start, long& end) override;
  void SetEditorSelection(long start, long end) override;
  void PlaceEditorCaretAt(CPoint device) override;
  void FocusTextEditor() override;
  void CloseTextEditor() override;
  void MoveTextEditor(const CRect& rect) override;
  // A double click in the in-place editor ended: the block a call names
  // would open.
  void OnLButtonUpCall();
  void ToolFeedbackChanged() override;
  void BringToTop() override;
  IChartDragSource* GetDragSource() override { return &m_dragSource; }
  void ActivateConditionControl(CGrObj* figure) override;
  LONG MapToControlCommand(UINT id) override { return CZemView::MapToControlCommand(id); }
  bool DoConditionCommand(UINT id) override;
  bool CanDoConditionCommand(UINT id) override;
  // The figure that shows a control of this view; null when none does.
  CGrCondition* FigureOfControl(const IConditionControl* control);
  // Moves the control sites to their figures' places in the client area
  // (they take the mouse there), after a scroll or a zoom: after a layout
  // or a change of the view's size all of them, else only those on the
  // screen before or after.
  void PlaceControls();
  // Sorts the sites by their figures' logical tops once per layout; TRUE
  // when it did (the sites' places are then all to be looked at).
  bool IndexControlSites(COleControlContainerEx& container, CSize client);
  // The property dialogs (tq_view_dialogs.cpp).
  bool RunStepProperties(CStep& step, CStepPropData& data, bool readOnly) override;
  bool RunCallCompare(int zoom, CLObject& oldCall, CLObject& newCall) override;
  bool RunTransitionProperties(CTransition& transition, CTransPropData& data, bool readOnly) override;
  bool RunActionProperties(CActItem& item, CActPropData& data, bool readOnly) override;
  // The document's object properties command (32774), when it is enabled.
  void RunBlockProperties() override;
  CCompiler* Compiler();

  // ---- IChartDropSite
  CGrObj* FigureAt(CPoint client, CPoint& logical) override { return m_core.DropFigureAt(client, logical); }
  CViewSelSet& GetDropSelSet() override { return m_core.Selection(); }
  CClipboardManager& GetDropManager() override { return *m_core.GetClipboardManager(); }
  CModelDoc* GetDropDocument() override { return m_core.GetDocument(); }
  void ShowDropFeedback(CGrObj* figure, CPoint logical, int format, DWORD effect) override {
    m_core.SetDropFeedback(figure, logical, format, effect);
  }
  void DragMoved(CPoint client, bool inside) override;
  void DragEntered() override;
  void DropEnded() override;

  CChartViewCore m_core;
  std::shared_ptr<CGrDrawInfo> m_info;
  // What the drawing gives the controls made in the view.
  std::function<void(IUnknown*)> m_attachControl;
  std::function<void(IUnknown*)> m_applyControl;
  std::function<void(IUnknown*)> m_detachControl;
  std::vector<IUnknown*> m_attachedControls;
  // The condition sites by their figures' logical tops, as the layout
  // m_siteIndexBuild left them, and the indices of those on the screen
  // after the last placing: a paint or a scroll looks only at the sites
  // that meet the screen before or after it.
  struct CIndexedSite {
    CGrCondition* figure;
    COleControlSiteEx* site;
    CRect logical;  // normalised
  };
  std::vector<CIndexedSite> m_siteIndex;
  std::vector<size_t> m_sitesOnScreen;
  int m_siteIndexTallest = 0;
  int m_siteIndexBuild = -1;
  const COleControlContainerEx* m_siteIndexContainer = nullptr;
  size_t m_siteIndexSites = 0;
  CSize m_siteIndexClient;
  // The chart as last drawn, which each paint shows (m_shown, kept on the
  // display): a paint draws its damage and what was asked for since
  // (m_redraw, client pixels) into m_bitmap and copies that into the
  // picture; after a scroll (m_scrolled) only what was asked for and what
  // came into view; all of it while it is not kept (none yet, the size
  // changed, the whole view asked for). m_shift: device pixels scrolled
  // since it was drawn, by which the picture moves in place.
  CBitmap m_bitmap;
  CBitmap m_shown;
  CSize m_bitmapSize;
  bool m_bitmapKept = false;
  CRect m_redraw;
  CPoint m_shift;
  bool m_scrolled = false;
  bool m_holdWholeRedraw = false;
  void RedrawRequested(const RECT* rect);
  void OnScrolledKeepingPicture();
  // Moves the kept picture by the scroll since it was drawn; false when
  // nothing of it stays in view.
  bool ShiftKeptBitmap();
  CToolTipCtrl m_tooltip;
  bool m_hasTooltip = false;
  bool m_searchInvalid = false;
  // A change came while this overview pane was hidden.
  bool m_buildWhenShown = false;
  // The element to select in a condition's control after the next update.
  CLObject* m_elementCondition = nullptr;
  LONG m_pendingElement = 0;
  void ApplyPendingElement();
  CLObject* m_searchMatchObject = nullptr;
  CSearchPos m_searchMatch;
  std::string m_tipText;
  // The rubber band's loop over the window's queue, and its frame (client
  // pixels; empty: none), which the paint draws over the chart.
  class CTrackLoop;
  std::unique_ptr<CTrackLoop> m_trackLoop;
  std::function<void()> m_afterLocalLoop;
  CRect m_band;
  std::unique_ptr<CTqEdit> m_editor;
  // The operand edit box of a condition control being typed in.
  std::unique_ptr<CZemEditCtrl> m_zemEdit;
  // The caret of the open editor on the character at a point (client
  // pixels of the view).
  void PlaceCaretNow(const CTqEdit* editor, CPoint device);
  // The tool's feedback line as last drawn (client pixels).
  CChartViewCore::CToolFeedback m_feedback;
  // Drags of the selection out of the view, drops into it. The view keeps
  // the focus through its own drag (the toolkit's drag takes it away).
  class CViewDragSource : public IChartDragSource {
   public:
    explicit CViewDragSource(CTqView& view) : m_view(view) {}
    int DoDragDrop(const CMemoryClipStore& data, int allowedEffects) override;

   private:
    CTqView& m_view;
    CChartDragSource m_source;
  };
  CViewDragSource m_dragSource{*this};
  CChartDropTarget m_dropTarget{*this};
  std::unique_ptr<CNumbers> m_numbers;
  std::vector<tk::ui::WndPtr<CWnd>> m_retired;
  bool m_closing = false;
  bool m_layoutPosted = false;  // a layout waits for its posted message
  // A double click on an object that is not a step holds the mouse until
  // the button is released, which opens the object.
  bool m_openOnRelease = false;
};

class COverView : public CTqView {
 public:
  COverView() : CTqView(kOverview) {}

 protected:
  COverView(int pane) : CTqView(kOverview, pane) {}
};

// The interface bar's chain overview: every chain side by side, read-only.
class CChainOverView : public COverView {
 public:
  CChainOverView() : COverView(kPaneChainOverview) {}
};

// The interface bar's tree overview: a row per chain and per permanent
// list that expands to show them.
class CTreeOverView : public COverView {
 public:
  CTreeOverView() : COverView(kPaneTreeOverview) {}
};

class CSingleView : public CTqView {
 public:
  CSingleView() : CTqView(kSingleChain) {}
};
