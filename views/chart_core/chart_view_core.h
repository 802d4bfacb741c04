// The chart view without its window: what every drawn chart view keeps and
// decides, driven by the window that shows it (IChartWindow). It owns the
// coordinates (zoom, scroll, mapping), the figures (layout builder, layout
// figures, displayed list, look-up and hit test), the selection set with
// the strategy of the view kind, and turns update hints, keys and mouse
// buttons into layouts, repaints, scrolls and selection requests. The
// selection set and the strategies reach their view through it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "edit/selection/sel_strategy.h"
#include "edit/selection/sel_view.h"
#include "edit/selection/view_sel_set.h"
#include "graphics/figures/gr_list.h"
#include "graphics/layout/chart_layout_figures.h"
#include "graphics/layout/grid_factory.h"
#include "views/chart_core/chart_coordinates.h"
#include "views/chart_core/chart_window.h"

class CGrDrawInfo;
class CModelDoc;
class CNode;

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
};

class CChartViewCore : public IStrategyView {
 public:
  CChartViewCore(int viewKind, IChartWindow& window);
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
  // Builds every figure again with the view's margins (false: no document).
  bool RecalcLayout();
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
  // The figure at a point (device pixels with `device`, else units); none
  // while the layout is dirty.
  CGrObj* HitTest(CPoint point, bool device);
  CGridFactory* GetBuilder() const { return m_builder.get(); }
  const CGrDisplayedList& GetDisplayed() const { return m_displayed; }
  // How often the figures were built and placed (a scroll or repaint
  // places, only a model change builds).
  int GetBuildCount() const { return m_builds; }
  int GetPlaceCount() const { return m_places; }
  bool IsLayoutDirty() const { return m_layoutDirty; }
  void SetShowComments(bool show) { m_showComments = show; }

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
  void OnKeyDown(unsigned virtualKey, unsigned modifiers);
  void OnLButtonDown(CPoint device, unsigned modifiers);
  void OnLButtonUp(CPoint device, unsigned modifiers);
  // The wheel: the lines to scroll (positive up).
  int OnMouseWheel(int delta);
  // Scrolls the figure into view with an alignment (0 centre, 1 top,
  // 2 bottom, 3 left, 4 right); keepIfVisible leaves a wholly visible
  // figure where it is.
  int ScrollToObject(CGrObj* figure, int alignment, bool keepIfVisible);
  // Selects the first node of the first chain (after a view switch).
  void SelectFirstStep();
  CGrObj* GetGrObjOf(const CLObject* object) const;

  // ---- positions
  void SavePosition(CViewPosition& position);
  void RestorePosition(const CViewPosition& position);
  // "%u %u %u %u %u" of a position for the host.
  std::string DescribePosition(const CViewPosition& position);

  // ---- ISelView
  int GetViewKind() const override { return m_kind; }
  CLObject* MapToShownObject(CLObject* object) override { return object; }
  bool HasLayout() const override { return m_builder != nullptr; }
  CGrObj* FindGrObj(const CLObject* object) override;
  void ShowOrSwitch(CLObject* object) override;
  void ShowModelObject(CLObject* object, int mode) override;
  bool HasTextEdit() const override { return false; }
  bool EndTextEdit(bool commit, int focusMode) override { return true; }
  bool IsActiveControl(const CGrObj* figure) const override { return figure && figure == m_activeControl; }
  void DropActiveControl() override { m_activeControl = nullptr; }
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
  bool CanDeleteInside(CGrObj* figure) override { return false; }
  bool RequestedRubberBand(const CGrObj* figure) override { return false; }
  void SelectElementsInRect(CGrObj* figure, const CRect& device, int combine, int state) override {}
  bool GetListItemsAt(CGrObj* figure, CPoint point, CLObject*& item, CLObject*& neighbour) override;
  bool IsKeyDown(unsigned virtualKey) override { return m_window.IsKeyDown(virtualKey); }
  void Beep() override { m_window.Beep(kBeepQuestion); }
  IClipboardStore* GetClipboardStore() override { return m_window.GetClipboardStore(); }

 private:
  void Place();
  unsigned KeyModifiers();
  void ShowAndSelect(CLObject* object, int alignment, int mode);
  bool MoveToNeighbour(unsigned key, int mode);
  bool StructuralJump(unsigned key, int mode);
  void MoveByKey(unsigned key, int mode);
  CNode* FocusNode();

  int m_kind;
  IChartWindow& m_window;
  CChartCoordinates m_coords;
  CModelDoc* m_doc = nullptr;
  CChartDrawing m_drawing;
  CChartLayoutFigures m_layoutFigures;
  std::unique_ptr<CGridFactory> m_builder;
  CGrDisplayedList m_displayed;
  std::unique_ptr<CViewSelSet> m_selection;
  std::unique_ptr<CSelStrategy> m_strategy;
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
  CGrObj* m_activeControl = nullptr;
  std::vector<const CGrObj*> m_whole;
};
