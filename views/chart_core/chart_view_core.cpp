/*
 * Runs a chart view between its window and the model: it has a builder lay out figures, draws the
 * visible ones and turns keys, mouse and commands into selections and model changes. A model
 * change leads through OnUpdate to RecalcLayout, which builds the figures anew; Place then picks
 * those near the visible area for Draw and HitTest. Since a build replaces the figures, what must
 * outlive it is kept as a model object and looked up again. m_layoutDirty and m_placeDirty tell
 * which stage is due, and m_builds lets a command see whether its update has happened. Attach
 * supplies the document, drawing and builder.
 */
#include "views/chart_core/chart_view_core.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "edit/selection/l_overview_strategy.h"
#include "graphics/figures/gr_act_list.h"
#include "graphics/figures/gr_draw_info.h"
#include "graphics/figures/gr_obj.h"
#include "graphics/layout/chain_layout.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/model_doc.h"
#include "model/net_iterator.h"
#include "model/node.h"
#include "model/object.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "model/text_search.h"
#include "model/tq_view.h"
#include "platform/base/not_built.h"
#include "views/chart_core/position_locator.h"
#include "views/chart_core/tree_over_view_rows.h"

namespace {

// A figure's bounding rectangle, else its frame (units).
CRect FigureUnitsRect(CGrObj& figure) {
  CRect rect;
  figure.GetBoundingRect(rect);
  if (rect.IsRectEmpty())
    rect = CRect(figure.GetLeft(), figure.GetTop(), figure.GetRight(), figure.GetBottom());
  return rect;
}

// Touching edges count as inside, so a rectangle lies inside itself.
bool RectInside(const CRect& outer, const CRect& inner) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

// Virtual keys the view handles.
constexpr unsigned kVkTab = 0x09;
constexpr unsigned kVkReturn = 0x0D;
constexpr unsigned kVkShiftKey = 0x10;
constexpr unsigned kVkControlKey = 0x11;
constexpr unsigned kVkEscapeKey = 0x1B;
constexpr unsigned kVkSpace = 0x20;
constexpr unsigned kVkPrior = 0x21;
constexpr unsigned kVkNext = 0x22;
constexpr unsigned kVkEnd = 0x23;
constexpr unsigned kVkHome = 0x24;
constexpr unsigned kVkLeft = 0x25;
constexpr unsigned kVkUp = 0x26;
constexpr unsigned kVkRight = 0x27;
constexpr unsigned kVkDown = 0x28;
constexpr unsigned kVkDelete = 0x2E;

// The context menus: a single condition, another selection, none.
constexpr UINT kMenuCondition = 207;
constexpr UINT kMenuSelection = 164;
constexpr UINT kMenuNothingSelected = 167;
// The condition languages as the document answers them.
constexpr LONG kLanguageFbd = 1;

// The least width and height of the rectangle to zoom into, in pixels.
constexpr int kZoomRectLeast = 32;

// Distance of an aligned figure from the window's edge, in units.
constexpr int kAlignInset = 100;

std::unique_ptr<CGridFactory> MakeBuilder(int kind, CModelDoc* doc, CLObject* start = nullptr,
                                          int pane = kPaneMain, IGrTreeView* tree = nullptr) {
  // The pane decides before the view kind does: an overview pane gets its own builder whatever the
  // kind is. The permanent and operand views take no start node, as they are not built around one
  // step.
  if (pane == kPaneChainOverview) return std::make_unique<CGridChainOverView>(doc, nullptr, start);
  if (pane == kPaneTreeOverview) {
    auto panel = std::make_unique<CGridFactoryOverView>(doc, nullptr, start, true);
    panel->SetTreeView(tree);
    return panel;
  }
  switch (kind) {
    case ITqView::kOverview:
      return std::make_unique<CGridFactoryOverView>(doc, nullptr, start);
    case ITqView::kStepDetail:
      return std::make_unique<CGridFactoryDetailView>(doc, nullptr, start);
    case ITqView::kPermanent:
      return std::make_unique<CGridFactoryPermanentView>(doc, nullptr);
    case ITqView::kOperandTable:
      return std::make_unique<CGridFactoryOpdView>(doc, nullptr);
    default:
      return std::make_unique<CGridFactorySingleView>(doc, nullptr, start);
  }
}

std::unique_ptr<CSelStrategy> MakeStrategy(int kind, CViewSelSet* set, IStrategyView* view) {
  // The step detail view and the operand table share one strategy. A tree overview does not come
  // here: Attach makes its strategy with the tree's rows.
  switch (kind) {
    case ITqView::kStepDetail:
    case ITqView::kOperandTable:
      return std::make_unique<CDetailStrategy>(set, view);
    case ITqView::kPermanent:
      return std::make_unique<CPermanentStrategy>(set, view);
    default:
      return std::make_unique<CStructureStrategy>(set, view);
  }
}

// Raises a flag for the lifetime of the object.
class CFlagRaised {
 public:
  explicit CFlagRaised(bool& flag) : m_flag(flag) { m_flag = true; }
  ~CFlagRaised() { m_flag = false; }
  // Copying is barred because the first copy destroyed would lower the flag while the scope it
  // guards is still running.
  CFlagRaised(const CFlagRaised&) = delete;
  CFlagRaised& operator=(const CFlagRaised&) = delete;

 private:
  bool& m_flag;
};

// Whether a node is one of the block's steps now, found by its address.
bool IsStepOfBlock(CBlock* block, const CNode* node) {
  // The node is compared and never dereferenced here, so the question may be asked about a step
  // the model has already destroyed.
  if (block == nullptr || node == nullptr) return false;
  const CNetIterator steps(block, kFilterSteps, kModeColumnFirst, nullptr);
  return std::find(steps.begin(), steps.end(), node) != steps.end();
}

// The first step of the block in chain order that no delete marked.
CNode* FirstUnmarkedStep(CBlock* block) {
  if (block == nullptr) return nullptr;
  const CNetIterator steps(block, kFilterSteps, kModeColumnFirst, nullptr);
  const auto at = std::find_if(steps.begin(), steps.end(), [](const CNode* step) { return !step->IsDeleted(); });
  return at != steps.end() ? *at : nullptr;
}

// A step the step detail view may show in place of a step of the block a
// delete marked: the nearest step before it, else the nearest after it,
// else the block's first step; only a step no delete marked qualifies.
CNode* UnmarkedNeighbourStep(CBlock* block, CNode* marked) {
  const auto usable = [](CNode* node) { return node != nullptr && node->IsStep() && !node->IsDeleted(); };
  // The links of the marked step are followed, so it must still be in the block; RecalcLayout
  // checks that first.
  CNode* near = marked->m_pred != nullptr ? marked->m_pred->FindPrevStep() : nullptr;
  if (!usable(near)) near = marked->FindNextStep();
  return usable(near) ? near : FirstUnmarkedStep(block);
}

// Rests on the branch types forming one unbroken range from kTypeSimBegin to kTypeAltEnd. A type
// numbered between them would count as a branch; a null object is tested as -1.
bool IsBranchType(const CLObject* object) {
  const int type = object ? object->GetType() : -1;
  return type >= kTypeSimBegin && type <= kTypeAltEnd;
}

}  // namespace

// Makes the selection set, and the rows for a tree overview, but no builder and no strategy: until
// Attach the view has nothing to lay out.
CChartViewCore::CChartViewCore(int viewKind, IChartWindow& window, int pane)
    : m_kind(viewKind), m_pane(pane), m_window(window), m_coords(window) {
  m_selection = std::make_unique<CViewSelSet>(this);
  if (m_pane == kPaneTreeOverview) m_tree = std::make_unique<CTreeOverViewRows>(*this);
  // The overview panes show no comments.
  if (m_pane != kPaneMain) m_showComments = false;
}

CChartViewCore::~CChartViewCore() {
  // The document's history keeps no edit recorded through this view.
  if (m_editOpen) TakeBackRecordedEdit();
  if (m_tree) m_tree->ClearRows();
  // The set holds a plain pointer to the strategy, so it is detached before the strategy is
  // destroyed.
  m_selection->SetStrategy(nullptr);
  m_strategy.reset();
  m_displayed.RemoveAll();
}

void CChartViewCore::Attach(CModelDoc* doc, CChartDrawing drawing,
                            CChartLayoutFigures::Conditions conditions) {
  m_displayed.RemoveAll();
  m_doc = doc;
  m_drawing = std::move(drawing);
  // The figures ask the view for its zoom through their drawing information.
  if (m_drawing.info != nullptr) m_drawing.info->SetGrView(this);
  m_layoutFigures = CChartLayoutFigures(std::move(conditions));
  m_builder = MakeBuilder(m_kind, doc, nullptr, m_pane, m_tree.get());
  // The builder gets a pointer to a member of the view. It has to be given again to each builder
  // made later, as RecalcLayout, ReleaseFigures and SetCurrentObject do.
  m_builder->SetLayoutFigures(&m_layoutFigures);
  if (m_tree != nullptr)
    m_strategy = std::make_unique<CLOverviewStrategy>(m_selection.get(), this, m_tree.get());
  else
    m_strategy = MakeStrategy(m_kind, m_selection.get(), this);
  m_selection->SetStrategy(m_strategy.get());
  m_clipboard = std::make_unique<CClipboardManager>(m_window.GetClipboardStore(), m_window.GetDragSource());
  m_coords.MeasureDevice();
  m_layoutDirty = true;
  // The main panes share the document's tools; the overview panes take none.
  if (m_pane == kPaneMain) {
    // The listener is in place before the view joins the document's tools, so that no notice can
    // arrive without a receiver.
    m_pending.SetListener([this](const CSelectionState* selection) { OnSharedToolChanged(selection); });
    m_pending.Join(doc);
  }
}

// ---- layout and drawing ---------------------------------------------------------------

bool CChartViewCore::RecalcLayout() {
  // Lowered first and raised at the end of a completed build. The return value says something
  // else: false means that the open edit refused to end, while true may also mean that there was
  // nothing to build.
  m_lastLayoutBuilt = false;
  if (!EndTextEdit(true, 0)) return false;
  // A shown step the model took away gives way before anything is built
  // around it: the chain views go to the first chain, the step detail view
  // to a step no delete marked (the step before it, else the one after it,
  // else the block's first), else to the block's first step. A marked step
  // that no unmarked step can replace stays shown: it is still in the block.
  // The switch updates the view, which lays out again around the new step;
  // that layout takes the step as it is, so no switch starts another.
  if (ShowsOneChainOrStep() && m_shownChain != nullptr && m_doc != nullptr && !m_replacingShown) {
    CNode* gone = m_shownChain;
    CBlock* block = m_doc->GetBlock();
    const bool inBlock = IsStepOfBlock(block, gone);
    const bool detail = m_kind == ITqView::kStepDetail;
    CNode* instead = nullptr;
    if (detail && !inBlock) instead = FirstUnmarkedStep(block);
    // The step is looked into only when it was found in the block. One that is gone has been
    // compared by address and must not be touched.
    if (detail && inBlock && gone->IsDeleted()) instead = UnmarkedNeighbourStep(block, gone);
    if (!inBlock || instead != nullptr) {
      // Cleared first, or SetCurrentObject could find the step it is given already shown and
      // return without switching. It also stays null when no replacement is found.
      m_shownChain = nullptr;
      {
        const CFlagRaised replacing(m_replacingShown);
        // A null object makes SetCurrentObject take the first chain, which is what the chain views
        // want here.
        SetCurrentObject(instead);
      }
      // The switch has updated the view already, with a layout of its own; going on would build
      // the same figures twice.
      if (m_shownChain != nullptr) return true;
      // Nothing could replace the step: a builder without a start node takes over from the one
      // that still refers to it.
      m_builder = MakeBuilder(m_kind, m_doc, nullptr, m_pane, m_tree.get());
      m_builder->SetLayoutFigures(&m_layoutFigures);
    }
  }
  // The step detail view shows the block's first step until it is given one.
  if (m_kind == ITqView::kStepDetail && m_shownChain == nullptr && m_doc != nullptr && m_builder != nullptr &&
      m_drawing.info != nullptr) {
    SetCurrentObject(nullptr);
    if (m_shownChain != nullptr) return true;
  }
  // The active control's figure is built again; its control stays.
  CLObject* activeCondition = m_activeControl != nullptr ? m_activeControl->GetModelObject() : nullptr;
  m_activeControl = nullptr;
  // The selection is saved while its figures still exist; Reselect finds the new figures after the
  // build. Emptying the display list or building before this call would leave the selection with
  // figures that are gone.
  m_selection->SaveForRebuild();
  m_displayed.RemoveAll();
  m_placeDirty = true;
  // Without a document, builder or drawing information the view gets an empty layout with its zoom
  // kept. The layout stays marked as due, so a later call tries again.
  if (m_doc == nullptr || m_builder == nullptr || m_drawing.info == nullptr) {
    m_coords.SetLayout(false, CSize());
    m_coords.SetZoomFactor(m_coords.GetZoom());
    return true;
  }
  const CSize margins = m_coords.GetMargins();
  // The figures measure their texts while they are built: with the window's
  // DC in the view's mapping, else they take sizes that fit no text.
  CRect extent;
  // The tree's rows register themselves again as the builder makes them.
  if (m_tree) m_tree->ClearRows();
  m_window.WithMeasureDC([&](CDC& dc) {
    CDCStateGuard keep(dc);
    m_coords.PrepareDC(dc, false);
    CGrPushDC pushed(*m_drawing.info, &dc);
    extent = m_builder->Build(margins.cx, margins.cy, m_drawing.info, m_showComments ? TRUE : FALSE);
  });
  ++m_builds;
  m_layoutDirty = false;
  // The extent reaches to the far edge including the margin, so the margin is taken off again. A
  // right edge of 1500 with a margin of 200 gives 1300; an extent smaller than the margin gives 0
  // instead of a negative size.
  m_coords.SetLayout(
      true, CSize(std::max<int>(extent.right - margins.cx, 0), std::max<int>(extent.bottom - margins.cy, 0)));
  m_coords.SetZoomFactor(m_coords.GetZoom());
  // Skipped if the build has set an active control by itself.
  if (activeCondition != nullptr && m_activeControl == nullptr) m_activeControl = GetGrObjOf(activeCondition);
  StretchRows();
  m_selection->Reselect();
  ReapplyFocus();
  m_lastLayoutBuilt = true;
  return true;
}

// Lets the figures go without building new ones at once: a new builder around the same step waits
// for the next layout. As in RecalcLayout, the selection is saved before its figures disappear.
void CChartViewCore::ReleaseFigures() {
  if (m_builder == nullptr) return;
  m_activeControl = nullptr;
  m_selection->SaveForRebuild();
  m_displayed.RemoveAll();
  if (m_tree) m_tree->ClearRows();
  m_builder = MakeBuilder(m_kind, m_doc, m_shownChain, m_pane, m_tree.get());
  m_builder->SetLayoutFigures(&m_layoutFigures);
  m_layoutDirty = true;
  m_placeDirty = true;
}

void CChartViewCore::ReapplyFocus() {
  if (m_tree) m_tree->MarkCurrentRow();
}

void CChartViewCore::Place() {
  const CRect client = m_coords.GetClientUnits();
  // Placing is costly enough to skip when neither the layout nor the visible area has changed
  // since the last time.
  if (!m_placeDirty && client == m_placedRect) return;
  m_displayed.RemoveAll();
  m_placedRect = client;
  m_placeDirty = false;
  if (m_builder == nullptr) return;
  ++m_places;
  // The figures of the visible area and a little around it.
  CRect area = client;
  // With 100 units added on each side, figures just outside the window are in the list already,
  // for drawing and for hit tests.
  area.InflateRect(kAlignInset, kAlignInset);
  m_builder->PlaceObjects(m_displayed, area);
  // A view that shows figures but has no current object takes the first chain's figure, so that
  // the keys have a place to start from.
  if (m_displayed.GetCount() != 0 && m_selection->GetCurrentObject() == nullptr) {
    if (CGrObj* first = m_builder->GetNetwork(0)) m_selection->SelectGrObject(first, false, false, true);
  }
}

// Catches up on what is due before it paints: the layout, then the scroll to the focus, then the
// choice of figures. Each step uses the result of the one before it.
void CChartViewCore::Draw(CDC& dc) {
  if (m_layoutDirty) RecalcLayout();
  if (m_showFocusAfterUpdate) {
    // Lowered before the scroll, so that a paint caused by the scroll does not scroll again.
    m_showFocusAfterUpdate = false;
    if (CGrObj* focus = GetFocusFigure()) ScrollToObject(focus, 0, true);
  }
  // Comes after the scroll, which may have moved the visible area.
  Place();
  ReapplyFocus();
  CGrDrawInfo* info = m_drawing.info;
  if (info == nullptr) return;
  const CRect client = m_coords.GetClientUnits();
  if (m_drawing.setDrawRect) m_drawing.setDrawRect(client);
  if (m_drawing.onlineDisplay) info->SetOnlineDisplay(m_drawing.onlineDisplay() ? TRUE : FALSE);
  if (info->GetOnlineDisplay()) ShowStepTimes();
  CGrPushDC pushed(*info, &dc);
  // A paint clipped to its damage draws only the figures that meet it.
  CRgn clip;
  CRect damaged;
  // Without a clip region, or when its box cannot be read, no damage rectangle is passed and the
  // whole list is drawn.
  const bool clipped = dc.GetClipRgn(&clip) && dc.GetClipBox(&damaged) != ERROR;
  m_displayed.DrawLayers(&dc, info, nullptr, 0, clipped ? &damaged : nullptr);
  if (CGrObj* focus = GetFocusFigure(); focus && !m_displayed.List().empty()) {
    const auto& list = m_displayed.List();
    // Unclipped, this remains the whole extent the focus figure was drawn in. Clipped, the
    // intersection below shrinks it to the damaged part, and an empty intersection skips the
    // redraw. A focus figure outside the placed list is not drawn at all.
    CRect meet = focus->GetDrawnExtent();
    // The layers above come again only where the focus figure was drawn
    // over them: what lies beside it kept its pixels.
    if ((!clipped || meet.IntersectRect(&meet, &damaged)) &&
        std::find(list.begin(), list.end(), focus) != list.end())
      m_displayed.RedrawObject(focus, &dc, info, nullptr, &meet);
  }
  // The drop marker of a drag over the view, above everything else.
  if (const auto& list = m_displayed.List();
      m_dropFeedback.figure != nullptr &&
      std::find(list.begin(), list.end(), m_dropFeedback.figure) != list.end())
    m_dropFeedback.figure->DrawConnector(&dc, info);
}

void CChartViewCore::ShowStepTimes() {
  // The action tables show the two times their step's record gave.
  for (CGrObj* figure : m_displayed.List()) {
    // Figures of other classes fail this cast and are passed over. The static cast below rests on
    // an action table having an action list as its model object.
    auto* table = dynamic_cast<CGrActList*>(figure);
    const auto* list = table ? static_cast<const CActList*>(table->GetModelObject()) : nullptr;
    const CStep* step = list ? list->GetOwnerStep() : nullptr;
    if (step) table->SetOnlineTimes(step->OnlineFields().timeT, step->OnlineFields().timeU);
  }
}

// Brings the view up to date after a notice. The show, repaint and activation hints return early,
// as the figures stay valid; the others go on to the build, the automatic fit and a full repaint.
// The caller passes built as true when the figures have been built already.
void CChartViewCore::OnUpdate(int hint, CLObject* object, bool built) {
  switch (hint) {
    case kHintShowObject:
      if (CanShowObject(object)) {
        ShowObject(object);
      } else {
        m_window.Invalidate(nullptr, false);
        m_window.RedrawNow();
      }
      return;
    case kHintRepaint:
      m_window.Invalidate(nullptr, false);
      m_window.RedrawNow();
      return;
    case kHintActivation:
      m_window.Invalidate(nullptr, true);
      return;
    case kHintZoom:
      // A zoom hint that arrives while ZoomTo is at work is not answered with another zoom.
      if (!m_zooming) ZoomTo(m_coords.GetZoom());
      break;
    default:
      break;
  }
  // Only a model change builds the figures again; the display options
  // change what the figures show, so they build as well.
  if (HintBuilds(hint) && !built) RecalcLayout();
  // Fitting comes after the build because it needs the new size of the chart. The flag is there
  // since a zoom can change the client area and so lead into OnSize, which would start another
  // fit.
  if (m_autoFit && !m_fitting) {
    m_fitting = true;
    ZoomToFit();
    m_fitting = false;
  }
  // With hint 0 the scroll position is left alone; with another hint the next Draw brings the
  // focus figure into view.
  if (hint != 0) m_showFocusAfterUpdate = true;
  m_placeDirty = true;
  m_window.Invalidate(nullptr, true);
}

void CChartViewCore::OnSize() {
  // The status requests pause while the visible area changes and start again at the end, when the
  // new area is settled.
  if (m_builder != nullptr) StopStatusRequests();
  m_coords.MarkScrollDirty();
  m_placeDirty = true;
  // The rows are stretched to the new window before the fit below measures anything.
  StretchRows();
  if (m_autoFit && !m_fitting && m_builder != nullptr) {
    m_fitting = true;
    ZoomToFit();
    m_fitting = false;
  }
  ApplyStoredScroll();
  if (m_builder != nullptr) RestartStatusTimer();
}

void CChartViewCore::ScrollPage(bool down) {
  const CSize client = m_window.GetClientSize();
  CPoint pos = m_window.GetScrollPixels();
  // The top is the limit when paging up: from pixel 300 in a window 500 high the result is 0 and
  // not -200. The lower end is not limited here.
  pos.y = std::max(0, static_cast<int>(pos.y + (down ? client.cy : -client.cy)));
  StopStatusRequests();
  m_window.ScrollToPixels(pos);
  OnScrolled();
  RestartStatusTimer();
}

void CChartViewCore::OnScrolled() {
  // The view has really moved, so a scroll position still waiting to be applied no longer counts.
  m_storedScroll.reset();
  m_coords.MarkScrollDirty();
  m_window.Invalidate(nullptr, true);
}

// Answers null while a layout is due and does not build one, so the figure a caller gets belongs
// to the present layout. The search covers the placed figures, which means the visible area and a
// little around it.
CGrObj* CChartViewCore::HitTest(CPoint point, bool device) {
  if (m_layoutDirty || m_builder == nullptr) return nullptr;
  if (device) point = m_coords.DeviceToLogical(point);
  Place();
  if (CGrObj* hit = m_displayed.HitTest(point.x, point.y)) return hit;
  return nullptr;
}

// ---- zoom ---------------------------------------------------------------------------------

void CChartViewCore::ZoomTo(int percent) {
  if (m_zooming) return;
  // The text edit ends before the zoom changes; if it refuses, the zoom stays as it is.
  if (!EndTextEdit(true, 0)) return;
  m_zooming = true;
  const int before = m_coords.GetZoom();
  // A request beyond the limits is not refused but moved to the nearer limit.
  const int target = std::clamp(percent, m_coords.GetMinZoom(), m_coords.GetMaxZoom());
  const bool stopped = target != before;
  if (stopped) StopStatusRequests();
  m_coords.SetZoomFactor(target);
  // The zoom is read back because the coordinates may not have taken the target. What follows
  // depends on the zoom in force, not on the one asked for.
  const bool changed = m_coords.GetZoom() != before;
  if (changed) {
    m_storedScroll.reset();
    m_placeDirty = true;
  }
  // Also when a limit of the device kept the zoom: the requests stopped.
  if (changed || stopped) RestartStatusTimer();
  m_window.Invalidate(nullptr, true);
  // Reported even when the percentage is the same, because m_autoFit may have changed before the
  // call, as in ZoomIn.
  m_window.ZoomChanged(m_coords.GetZoom(), m_autoFit);
  m_zooming = false;
}

void CChartViewCore::ZoomIn() {
  // A zoom chosen by hand ends the automatic fit, or the next update would undo it. A target of 0
  // means that there is no further step.
  m_autoFit = false;
  if (const int target = m_coords.ZoomInTarget()) ZoomTo(target);
}

void CChartViewCore::ZoomOut() {
  m_autoFit = false;
  if (const int target = m_coords.ZoomOutTarget()) ZoomTo(target);
}

void CChartViewCore::ZoomToFit() {
  if (m_tree != nullptr) {
    TreeZoomToFit(false);
    return;
  }
  // The first zoom can make scroll bars come or go, which changes the client area the fit was
  // computed for. The second round uses the new size. Two rounds are the limit, so a scroll bar
  // that comes and goes cannot keep the loop running.
  for (int round = 0; round < 2; ++round) {
    const CSize client = m_window.GetClientSize();
    const CSize units = m_coords.GetTotalUnits();
    ZoomTo(m_coords.SmallerFit(units, client));
    if (m_window.GetClientSize() == client && m_coords.GetTotalUnits() == units) break;
  }
}

void CChartViewCore::ZoomToFitWidth() {
  if (m_tree != nullptr) {
    TreeZoomToFit(true);
    return;
  }
  // Two rounds for the same reason as in ZoomToFit, here with the width alone.
  for (int round = 0; round < 2; ++round) {
    const CSize client = m_window.GetClientSize();
    const CSize units = m_coords.GetTotalUnits();
    ZoomTo(m_coords.WidthFit(units, client));
    if (m_window.GetClientSize() == client && m_coords.GetTotalUnits() == units) break;
  }
}

bool CChartViewCore::ZoomToText(const std::string& text) {
  const int zoom = CChartCoordinates::ParseZoomText(text);
  // Text that gives no positive zoom is refused before the previous zoom or the automatic fit is
  // touched.
  if (zoom <= 0) return false;
  m_previousZoom = m_coords.GetZoom();
  m_autoFit = false;
  ZoomTo(zoom);
  return true;
}

void CChartViewCore::ZoomToRect(CRect device) {
  // The rectangle may have been drawn in any direction; it is put in order before its size is
  // tested, and empty sizes must go before the divisions below.
  device.NormalizeRect();
  const CSize client = m_window.GetClientSize();
  if (device.Width() <= 0 || device.Height() <= 0 || client.cx <= 0 || client.cy <= 0) return;
  const int old = m_coords.GetZoom();
  // The smaller factor wins, so that the whole rectangle fits. At zoom 100 with a client area of
  // 800 by 600, a rectangle of 200 by 100 allows 400 across and 600 down, so 400 is taken. The
  // products are 64 bits wide because they can exceed an int.
  const long long wanted =
      std::min(1LL * old * client.cx / device.Width(), 1LL * old * client.cy / device.Height());
  m_previousZoom = old;
  m_autoFit = false;
  const CPoint scroll = m_window.GetScrollPixels();
  // Limited before it is narrowed to int: a very small rectangle can ask for a huge zoom.
  ZoomTo(static_cast<int>(std::min<long long>(wanted, m_coords.GetMaxZoom())));
  const int now = m_coords.GetZoom();
  if (now == old) return;
  // The corner is taken from the window to the chart by adding the old scroll, then scaled. With
  // left 50, scroll 30 and a zoom going from 100 to 400, the new scroll is 80 * 400 / 100 = 320.
  m_window.ScrollToPixels(CPoint(static_cast<int>(1LL * (device.left + scroll.x) * now / old),
                                 static_cast<int>(1LL * (device.top + scroll.y) * now / old)));
  OnScrolled();
}

// ---- commands ---------------------------------------------------------------------------

bool CChartViewCore::ExecuteCommand(UINT id) {
  // The pane may swallow a command first, then the view kind may take it. What is not handled here
  // passes on to the tool commands.
  if (PaneSwallowsCommand(id)) return true;
  if (ExecuteViewKindCommand(id)) return true;
  switch (id) {
    case kCmdZoomIn:
      ZoomIn();
      return true;
    case kCmdZoomOut:
      ZoomOut();
      return true;
    case kCmdShowComments:
      m_showComments = !m_showComments;
      OnUpdate(kHintDisplayOption, nullptr);
      return true;
    case kCmdZoomRect:
      m_zoomRectMode = !m_zoomRectMode;
      // Choosing the command again also drops a rectangle whose start has been pressed but not
      // released.
      m_zoomRectTracking = false;
      return true;
    case kCmdDelete:
      DeleteSelection();
      return true;
    case kCmdSymbols:
      if (!m_drawing.setShowSymbols || m_drawing.info == nullptr) return true;
      m_drawing.setShowSymbols(m_drawing.info->GetShowSymbols() ? FALSE : TRUE);
      OnUpdate(kHintDisplayOption, nullptr);
      return true;
    case kCmdCopy:
      CopySelection();
      return true;
    case kCmdCut:
      CutSelection();
      return true;
    case kCmdPaste:
      PasteAtSelection();
      return true;
    case kCmdProperties:
      EditFocusProperties();
      return true;
    case kCmdCompareCall:
      CompareCall();
      return true;
    default:
      return ExecuteToolCommand(id);
  }
}

bool CChartViewCore::IsReadOnly() const {
  // The chain overview only shows.
  if (IsOnline() || m_pane == kPaneChainOverview) return true;
  IDragDocument* doc = DragDocumentOf(m_doc);
  // A document without the drag interface counts as editable.
  return doc != nullptr && doc->IsReadOnlyOrOnline();
}

// Finishes a command that changed the model. The caller passes the build count from before the
// change: if it was 7 and the notice to all views made it 8, this view is up to date; if it is
// still 7, the view updates itself. Needs a document.
void CChartViewCore::UpdateAfterChange(int builds) {
  m_doc->Services().Notices().UpdateAllViews();
  if (m_builds == builds) OnUpdate(kHintModelChanged, nullptr);
}

bool CChartViewCore::CopySelection() {
  // Copying is refused online but not for a document that is merely read-only, since it changes
  // nothing. A refusal is silent, unlike those of cut, paste and delete.
  if (m_doc == nullptr || m_clipboard == nullptr || IsOnline() || !m_selection->CanCopy()) return false;
  return m_clipboard->Copy(*m_selection) != 0;
}

bool CChartViewCore::CutSelection() {
  if (m_doc == nullptr || m_clipboard == nullptr || IsReadOnly() || !m_selection->CanCut()) {
    m_window.Beep(kBeepRefused);
    m_window.SetIdleText(IDS_CUT_REFUSED);
    return false;
  }
  const int builds = m_builds;
  // A zero result means that nothing was cut, so there is nothing to update.
  if (m_clipboard->Cut(*m_selection, m_doc) == 0) return false;
  UpdateAfterChange(builds);
  return true;
}

bool CChartViewCore::PasteAtSelection() {
  // CanPaste fills this in and Paste receives it, so both work on the same place.
  int into = 0;
  if (m_doc == nullptr || m_clipboard == nullptr || IsReadOnly() ||
      !m_clipboard->CanPaste(*m_selection, into)) {
    m_window.Beep(kBeepRefused);
    m_window.SetIdleText(IDS_PASTE_REFUSED);
    return false;
  }
  const int builds = m_builds;
  if (m_clipboard->Paste(*m_selection, into, m_doc) == 0) return false;
  UpdateAfterChange(builds);
  return true;
}

bool CChartViewCore::DeleteSelection() {
  if (m_doc == nullptr || m_selection->IsEmpty() || !m_selection->CanDelete()) {
    m_window.Beep(kBeepRefused);
    m_window.SetIdleText(IDS_DELETE_REFUSED);
    return false;
  }
  // Taken before the delete, because UpdateAfterChange compares it with the count afterwards.
  const int builds = m_builds;
  if (m_selection->Delete(m_doc) == 0) return false;
  // Its figures may show what the delete took away.
  UpdateAfterChange(builds);
  return true;
}

bool CChartViewCore::GetCommandState(UINT id, CChartCommandState& state) const {
  // Asks in the same order as ExecuteCommand, so that the state shown comes from the part that
  // would handle the command.
  if (PaneSwallowsCommand(id)) {
    state = CChartCommandState();
    return true;
  }
  if (GetViewKindCommandState(id, state)) return true;
  // Reset here because GetViewKindCommandState was given the caller's state and has not answered.
  state = CChartCommandState();
  switch (id) {
    case kCmdZoomIn:
      state.enabled = m_coords.CanZoomIn();
      return true;
    case kCmdZoomOut:
      state.enabled = m_coords.CanZoomOut();
      return true;
    case kCmdShowComments:
      state.enabled = m_doc != nullptr;
      state.check = m_showComments ? 1 : 0;
      return true;
    case kCmdZoomRect:
      state.enabled = m_builder != nullptr;
      state.check = m_zoomRectMode ? 1 : 0;
      return true;
    case kCmdDelete:
      state.enabled = m_doc != nullptr && !m_selection->IsEmpty() && m_selection->CanDelete();
      return true;
    case kCmdSymbols:
      state.enabled = m_drawing.setShowSymbols && m_drawing.info != nullptr;
      // The check looks at enabled first, since the drawing information may be null when the
      // command is disabled.
      state.check = state.enabled && m_drawing.info->GetShowSymbols() ? 1 : 0;
      return true;
    case kCmdCopy:
      state.enabled = m_doc != nullptr && m_clipboard != nullptr && !IsOnline() && m_selection->CanCopy();
      return true;
    case kCmdCut:
      state.enabled = m_doc != nullptr && m_clipboard != nullptr && !IsReadOnly() && m_selection->CanCut();
      return true;
    case kCmdPaste: {
      int into = 0;
      state.enabled = m_doc != nullptr && m_clipboard != nullptr && !IsReadOnly() &&
                      m_clipboard->CanPaste(*m_selection, into);
      return true;
    }
    case kCmdProperties:
      state.enabled = CanEditFocusProperties();
      return true;
    case kCmdCompareCall:
      state.enabled = CanCompareCall();
      return true;
    default:
      return GetToolCommandState(id, state);
  }
}

// ---- selection, keys and mouse ----------------------------------------------------------

CGrObj* CChartViewCore::GetFocusFigure() {
  // The focus is the selection's current object. Its figure is looked up in the builder each time,
  // so it is right after a build, and null when this view does not show the object.
  return m_builder ? m_builder->FindGrObj(m_selection->GetCurrentObject()) : nullptr;
}

unsigned CChartViewCore::KeyModifiers() {
  return (m_window.IsKeyDown(kVkShiftKey) ? kModShift : 0u) |
         (m_window.IsKeyDown(kVkControlKey) ? kModCtrl : 0u);
}

// Selects with the keys held at this moment, not with those of an event passed in. Callers that
// must not depend on the keyboard, such as FollowObject, go to the selection set directly.
int CChartViewCore::SelectFigure(CGrObj* figure, int mode) {
  const unsigned mods = KeyModifiers();
  // Shift adds 1 and Ctrl adds 2, so the base modes have to leave those values free. A base mode
  // of 4 becomes 6 with Ctrl and 7 with both keys.
  m_lastMode = mode + ((mods & kModShift) ? 1 : 0) + ((mods & kModCtrl) ? 2 : 0);
  ++m_selects;
  return m_selection->SelectObject(figure, m_lastMode, true, true);
}

// Searches all the figures built, not only the placed ones, so it also finds what is scrolled out
// of sight. A tree looks through its rows instead.
CGrObj* CChartViewCore::GetGrObjOf(const CLObject* object) const {
  if (m_tree != nullptr) return TreeFindGrObj(object);
  return m_builder && object ? m_builder->FindGrObj(object) : nullptr;
}

void CChartViewCore::ShowAndSelect(CLObject* object, int alignment, int mode) {
  CGrObj* figure = GetGrObjOf(object);
  if (figure == nullptr) return;
  ScrollToObject(figure, alignment, true);
  SelectFigure(figure, mode);
}

CNode* CChartViewCore::FocusNode() {
  CLObject* object = m_selection->GetCurrentObject();
  return object ? object->GetOwnerNode() : nullptr;
}

// Follows the links that the figure itself offers. False means no link, or a neighbour without a
// figure in this view; OnKeyDown then searches by position with MoveByKey.
bool CChartViewCore::MoveToNeighbour(unsigned key, int mode) {
  CGrObj* focus = GetFocusFigure();
  if (focus == nullptr) return false;
  CLObject* neighbour = nullptr;
  // Alignments are read by ScrollToObject: 1 to 4 put the figure at the top, bottom, left or right
  // edge of the window, 0 centres it.
  int alignment = 0;
  switch (key) {
    case kVkLeft:
      neighbour = focus->GetLeftLink();
      alignment = neighbour && neighbour->GetType() == kTypeCondition ? 4 : 3;
      break;
    case kVkUp:
      neighbour = focus->GetUpLink();
      alignment = 1;
      break;
    case kVkRight:
      neighbour = focus->GetRightLink();
      alignment = neighbour && neighbour->GetType() == kTypeJump ? 0 : 4;
      break;
    default:
      neighbour = focus->GetDownLink();
      alignment = neighbour && neighbour->GetType() == kTypeDestOfJump ? 0 : 2;
      break;
  }
  if (neighbour == nullptr || GetGrObjOf(neighbour) == nullptr) return false;
  ShowAndSelect(neighbour, alignment, mode);
  return true;
}

// Moves along the chain's own links to the next structural stop. False passes the key on to the
// ordinary moves, while true also covers a target this view does not show.
bool CChartViewCore::StructuralJump(unsigned key, int mode) {
  CNode* node = FocusNode();
  if (node == nullptr) return false;
  CNode* next = nullptr;
  int alignment = 1;
  // A side link marks the place where chains run next to each other, and a run along steps and
  // transitions stops there. In a plain chain S1, T1, S2, T2, going down from S1 ends at T2.
  const auto hasSide = [](const CNode* n) { return n->m_left != nullptr || n->m_right != nullptr; };
  switch (key) {
    case kVkUp:
      next = node->m_pred;
      if (next == nullptr) return false;
      if (next->IsStep() || next->IsTransition()) {
        while (next->m_pred != nullptr && !hasSide(next)) next = next->m_pred;
      } else {
        while (next->m_pred != nullptr) next = next->m_pred;
      }
      break;
    case kVkDown:
      next = node->m_succ;
      if (next == nullptr) return false;
      if (next->IsStep() || next->IsTransition()) {
        while (next->m_succ != nullptr && !hasSide(next)) next = next->m_succ;
        alignment = 2;
      } else {
        while (next->m_succ != nullptr) next = next->m_succ;
      }
      break;
    case kVkLeft:
      next = node->m_left;
      if (next == nullptr) return false;
      // From branch to branch the move runs on to the end of the row; another node moves by one.
      if (IsBranchType(next))
        while (next->m_left != nullptr) next = next->m_left;
      alignment = 3;
      break;
    default:
      next = node->m_right;
      if (next == nullptr) return false;
      if (IsBranchType(next))
        while (next->m_right != nullptr) next = next->m_right;
      alignment = 4;
      break;
  }
  if (GetGrObjOf(next) == nullptr) return true;  // not a node this view shows: nothing happens
  ShowAndSelect(next, alignment, mode);
  return true;
}

// Looks for the next figure by position: it probes outward from the focus until it hits another
// figure or reaches the edge of the chart. Nothing is selected when the probes find none.
void CChartViewCore::MoveByKey(unsigned key, int mode) {
  if (m_tree != nullptr) {
    TreeMoveByKey(key, mode);
    return;
  }
  CGrObj* focus = GetFocusFigure();
  if (focus == nullptr || m_builder == nullptr) return;
  const int width = m_builder->GetTotalWidth() + m_coords.GetMargins().cx;
  const int height = m_builder->GetTotalHeight() + m_coords.GetMargins().cy;
  const int cx = (focus->GetLeft() + focus->GetRight()) / 2, cy = (focus->GetTop() + focus->GetBottom()) / 2;
  CGrObj* found = nullptr;
  int alignment = 0;
  // A hit on the focus figure itself does not count, or the search could end where it began.
  const auto probe = [&](int x, int y) {
    CGrObj* hit = m_builder->HitTest(x, y);
    return hit != nullptr && hit != focus ? hit : nullptr;
  };
  switch (key) {
    case kVkLeft:
      alignment = 3;
      // Sideways the probes are 100 units apart at half the figure's height. With a left edge at
      // 350 they are made at 250, 150 and 50.
      for (int x = focus->GetLeft() - 100; x > 0 && !found; x -= 100) found = probe(x, cy);
      break;
    case kVkRight:
      alignment = 4;
      for (int x = focus->GetRight() + 100; x < width && !found; x += 100) found = probe(x, cy);
      break;
    case kVkUp:
      alignment = 1;
      for (int y = focus->GetTop() - 50; y > 0 && !found; y -= 50) found = probe(cx, y);
      // A second pass just inside the left edge finds figures that the line through the middle
      // misses. It runs only if the first pass found nothing.
      for (int y = focus->GetTop() - 50; y > 0 && !found; y -= 50) found = probe(focus->GetLeft() + 2, y);
      break;
    default:
      alignment = 2;
      for (int y = focus->GetBottom() + 50; y < height && !found; y += 50) found = probe(cx, y);
      for (int y = focus->GetBottom() + 50; y < height && !found; y += 50)
        found = probe(focus->GetLeft() + 2, y);
      break;
  }
  if (found != nullptr && found->GetModelObject() != nullptr)
    ShowAndSelect(found->GetModelObject(), alignment, mode);
}

void CChartViewCore::OnKeyDown(unsigned key, unsigned modifiers, unsigned repeat, unsigned flags) {
  m_window.SetIdleText(0);
  if (PaneSwallowsKey(key)) return;
  const bool shift = (modifiers & kModShift) != 0, ctrl = (modifiers & kModCtrl) != 0;
  const bool alt = (modifiers & kModAlt) != 0;
  // Tab is kept from the tree row, so it can still move the selection to another figure.
  if (key != kVkTab && TreeRowTakesKey(key)) return;
  // A key that moves or ends the selection leaves the text clicked.
  if (key == kVkTab || key == kVkReturn || key == kVkEscapeKey || key == kVkHome || key == kVkEnd ||
      key == kVkLeft || key == kVkUp || key == kVkRight || key == kVkDown || key == kVkPrior || key == kVkNext)
    m_clickedObject = nullptr;
  switch (key) {
    case kVkTab: {
      // Tab with Ctrl or Alt is left unused here.
      if (ctrl || alt || m_builder == nullptr) return;
      CGrObj* figure = GetFocusFigure();
      if (m_builder->GetStartFigure(shift ? 0 : 1, figure) != 0 && figure != nullptr)
        SelectFigure(figure, kSelectPlain);
      return;
    }
    case kVkReturn: {
      CGrObj* focus = GetFocusFigure();
      if (focus == nullptr) return;
      // An armed tool acts on the focus figure.
      if (m_pending != nullptr && !m_editOpen) {
        ApplyToolAt(focus, CPoint(-1, -1));
        return;
      }
      if (shift || ctrl) return;
      SelectFigure(focus, kSelectEdit);
      // The focus figure is asked for again, because selecting may have replaced the figure taken
      // above.
      if (CGrObj* edited = GetFocusFigure()) OpenEdit(edited, 0, CPoint(-1, 0));
      return;
    }
    case kVkEscapeKey:
      // One press ends an armed tool and clears the selection.
      m_drag = CDragWatch();
      if (m_pending != nullptr && !m_editOpen) EndToolCommand(true);
      SelectFigure(nullptr, kSelectPlain);
      m_zoomRectMode = m_zoomRectTracking = false;
      return;
    case kVkDelete:
      // Sent as a command, so that the pane and the view kind can take or swallow it as they do
      // for a menu choice.
      ExecuteCommand(kCmdDelete);
      return;
    case kVkSpace:
      if (CGrObj* focus = GetFocusFigure(); focus && !IsActiveControl(focus))
        SelectFigure(focus, kSelectSpace);
      return;
    case kVkPrior:
    case kVkNext:
      ScrollPage(key == kVkNext);
      return;
    case kVkHome:
    case kVkEnd: {
      const int mode = CViewSelSet::TranslateSelectMode(key);
      // With Shift the search stays in the chain of the focus; without it the search starts at the
      // first chain.
      CNode* node = shift ? FocusNode() : nullptr;
      if (!shift) {
        CGrObj* first = m_builder ? m_builder->GetNetwork(0) : nullptr;
        node = first && first->GetModelObject() ? first->GetModelObject()->GetOwnerNode() : nullptr;
      }
      if (node == nullptr) return;
      // Home without Shift needs no walk, as it starts from the first chain's node. End follows
      // the successors in both cases.
      if (key == kVkHome) {
        while (shift && node->m_pred != nullptr) node = node->m_pred;
      } else {
        while (node->m_succ != nullptr) node = node->m_succ;
      }
      // With Shift the result then moves to the leftmost node of its row.
      if (shift)
        while (node->m_left != nullptr) node = node->m_left;
      ShowAndSelect(node, key == kVkHome ? 1 : 2, mode);
      return;
    }
    case kVkLeft:
    case kVkUp:
    case kVkRight:
    case kVkDown: {
      const int mode = CViewSelSet::TranslateSelectMode(key);
      // The ways to move are tried from the most special to the most general, and the first that
      // takes the key ends the search. The search by position comes last.
      if (DetailConditionKey(key, alt && ctrl, mode)) return;
      if (alt && ctrl && StructuralJump(key, mode)) return;
      if (PermanentMoveByKey(key, mode)) return;
      if (!MoveToNeighbour(key, mode)) MoveByKey(key, mode);
      return;
    }
    default:
      RunKeyCommand(key, modifiers, repeat, flags);
      return;
  }
}

// Lets the selected figure make a command for a key that nothing else has taken. It needs one
// selected object in an editable view.
void CChartViewCore::RunKeyCommand(unsigned key, unsigned modifiers, unsigned repeat, unsigned flags) {
  const bool modifierKey = key == kVkControlKey || key == kVkShiftKey;
  // Pressing Shift or Ctrl alone is the start of a combination, so it does not beep here.
  if (!HasSingleSelection()) {
    if (!modifierKey) m_window.Beep(kBeepRefused);
    return;
  }
  if (m_doc == nullptr || IsReadOnly()) {
    if (key != kVkControlKey) m_window.Beep(kBeepRefused);
    return;
  }
  const std::vector<CGrObj*>& figures = m_selection->GetFigures();
  CGrObj* figure = figures.empty() ? nullptr : figures.front();
  if (figure == nullptr) return;
  std::unique_ptr<ITqCommand> made = figure->CreateKeyCommand(m_doc, this, key, repeat, flags);
  auto* command = dynamic_cast<CTqCommand*>(made.get());
  if (command == nullptr) return;
  // Ownership moves only after the cast has succeeded; a command of another class is still
  // destroyed by its first pointer.
  made.release();
  (void)modifiers;
  const int builds = m_builds;
  m_selection->ExecuteCommand(std::unique_ptr<CTqCommand>(command), m_doc, false, true);
  UpdateAfterChange(builds);
}

void CChartViewCore::OnLButtonDown(CPoint device, unsigned modifiers) {
  ClickOperandTable(device);
  Press(device, modifiers, true);
}

// Shared by both buttons. It ends an edit, then selects, defers the selection or starts a rubber
// band. Armed tools and the rectangle to zoom into only prepare here and act at the release.
void CChartViewCore::Press(CPoint device, unsigned modifiers, bool left) {
  m_window.SetIdleText(0);
  m_drag = CDragWatch();
  if (m_zoomRectMode) {
    m_zoomRectTracking = true;
    m_zoomRectStart = device;
    return;
  }
  CGrObj* figure = HitTest(device, true);
  const bool toolArmed = left && m_pending != nullptr && !m_editOpen;
  // Noted before the edit ends: the press that closes one edit must not open the next at its
  // release.
  const bool wasEditing = m_editOpen;
  m_pressOnSelected = false;
  m_clickedObject = nullptr;
  // Returns before the edit or the selection is touched.
  if (toolArmed && PendingToolRefuses(figure)) return;
  if (!EndTextEdit(true, kEditMoveStay)) return;
  // The edit taken may have built the layout anew: the figure under the
  // press is looked for again.
  if (wasEditing) figure = HitTest(device, true);
  // An armed tool acts at the release.
  if (toolArmed) return;
  if (figure != nullptr && figure->GetModelObject() != nullptr) {
    // The free area of a list: the list is selected (not with Ctrl) and a
    // drag draws a rubber band; a press without a drag is a click on it.
    if (!IsOnline() && IsRubberBandArea(figure, device)) {
      if ((modifiers & kModCtrl) == 0) SelectFigure(figure, kSelectClick);
      // A nonzero result means that a drag took place and has been handled; the press is finished
      // then.
      if (StartRubberBand(device) != 0) return;
    }
    // A press on the one figure selected may open its text at the release.
    m_pressOnSelected = left && !wasEditing && m_selection->GetCount() == 1 && m_selection->Contains(figure);
    // Runs after the test above, because it may select the figure, and a first press would then
    // look like a press on a selected one.
    PressOnFigure(figure, device, modifiers, left);
    return;
  }
  // Empty space: a drag draws a rubber band, a click clears the selection.
  if (StartRubberBand(device) == 0) SelectFigure(nullptr, kSelectClick);
}

void CChartViewCore::PressOnFigure(CGrObj* figure, CPoint device, unsigned modifiers, bool left) {
  const bool shift = (modifiers & kModShift) != 0, ctrl = (modifiers & kModCtrl) != 0;
  // Shift, or a plain press on a figure not yet selected, selects at once. Ctrl, or a press on a
  // selected figure, waits for the release, so that a drag can begin with the present selection.
  if (shift || (!ctrl && !m_selection->Contains(figure))) {
    SelectFigure(figure, kSelectClick);
    m_deferred = nullptr;
  } else {
    // Kept as the object, so that a build between press and release does no harm.
    m_deferred = figure->GetModelObject();
  }
  const CPoint point = m_coords.DeviceToLogical(device);
  if (left && !IsOnline() && m_window.GetDragSource() != nullptr && figure->CanStartDrag(point.x, point.y)) {
    // This only arms the drag; OnMouseMove decides later whether it starts.
    m_drag.armed = true;
    m_drag.start = device;
    m_drag.pressed = m_window.NowMilliseconds();
  }
}

bool CChartViewCore::IsRubberBandArea(CGrObj* figure, CPoint device) {
  const CPoint point = m_coords.DeviceToLogical(device);
  bool free = false;
  m_window.WithMeasureDC(
      [&](CDC& dc) { free = figure->IsBackgroundAt(&dc, m_drawing.info, point.x, point.y) != FALSE; });
  return free;
}

// Returns 0 when no drag took place, which the callers treat as a click.
int CChartViewCore::StartRubberBand(CPoint device) {
  if (m_doc == nullptr || IsOnline()) return 0;
  ITrackWindow* track = m_window.GetTrackWindow();
  if (track == nullptr) return 0;
  // Lives through both the drag detection and the tracking.
  CLocalLoop loop(*this);
  if (!m_window.DetectDrag(device)) return 0;
  return m_selection->StartTracking(track, device.x, device.y);
}

void CChartViewCore::OnMouseMove(CPoint device, bool leftDown) {
  if (!m_drag.armed) return;
  // The button went up without this view seeing it, for example outside the window.
  if (!leftDown) {
    m_drag = CDragWatch();
    return;
  }
  CRect square(m_drag.start.x - kDragSquare, m_drag.start.y - kDragSquare, m_drag.start.x + kDragSquare,
               m_drag.start.y + kDragSquare);
  square.left = std::max<LONG>(square.left, 0);
  square.top = std::max<LONG>(square.top, 0);
  // A drag starts when the pointer leaves the square or when the time has run out, whichever a
  // move finds first. After kDragTimeout a move inside the square is enough.
  const bool timedOut = m_window.NowMilliseconds() - m_drag.pressed > kDragTimeout;
  if (square.PtInRect(device) && !timedOut) return;
  // Disarmed before the drag begins, so that moves arriving during it cannot start a second one.
  m_drag = CDragWatch();
  // A selection put off at the press has to be settled first, since the drag takes what is
  // selected.
  ApplyDeferred();
  StartDragDrop();
}

void CChartViewCore::ApplyDeferred() {
  CGrObj* deferred = m_deferred != nullptr ? GetGrObjOf(m_deferred) : nullptr;
  // Cleared before the figure is tested, so a release after the drag finds nothing left to select.
  m_deferred = nullptr;
  if (deferred == nullptr) return;
  if (m_selection->Contains(deferred))
    m_selection->SelectGrObject(deferred, true, true, false);
  else
    SelectFigure(deferred, kSelectDeferred);
}

HRESULT CChartViewCore::StartDragDrop() {
  if (m_doc == nullptr || m_clipboard == nullptr || IsOnline() || m_window.GetDragSource() == nullptr)
    return E_FAIL;
  const int builds = m_builds;
  if (m_clipboard->StartDrag(*m_selection, m_doc) == 0) return E_FAIL;
  UpdateAfterChange(builds);
  return S_OK;
}

CGrObj* CChartViewCore::DropFigureAt(CPoint device, CPoint& logical) {
  // The position is filled in even when no figure is returned.
  logical = m_coords.DeviceToLogical(device);
  if (m_doc == nullptr || IsReadOnly() || m_layoutDirty) return nullptr;
  return HitTest(device, true);
}

void CChartViewCore::SetDropFeedback(CGrObj* figure, CPoint logical, int format, DWORD effect) {
  // Part 0 means that the figure offers no place for this format and effect at the point; it is
  // then treated as no figure.
  const int part = figure != nullptr ? figure->GetConnectorKindAt(logical.x, logical.y, format, effect) : 0;
  if (part == 0) figure = nullptr;
  // A figure of an earlier build is not asked again.
  const auto& list = m_displayed.List();
  CGrObj* shown = m_dropFeedback.figure != nullptr &&
                          std::find(list.begin(), list.end(), m_dropFeedback.figure) != list.end()
                      ? m_dropFeedback.figure
                      : nullptr;
  // Nothing changes while figure, part and effect stay the same. Part 4 is the exception and is
  // set again at each call, with the new point.
  if (figure != nullptr && figure == shown && part == m_dropFeedback.part &&
      effect == m_dropFeedback.effect && part != 4)
    return;
  // The old marker is switched off before the new one is set, so that two figures do not show one
  // at once.
  if (shown != nullptr) shown->SetConnector(0, 0, FALSE, 0, this, format);
  m_dropFeedback = CDropFeedback();
  if (figure == nullptr) return;
  figure->SetConnector(logical.x, logical.y, TRUE, effect, this, format);
  m_dropFeedback = {figure->GetModelObject(), figure, part, effect};
}

// Completes what Press began, in this order: the rectangle to zoom into, an armed tool, a deferred
// selection, and last the opening of a text.
void CChartViewCore::OnLButtonUp(CPoint device, unsigned modifiers) {
  m_drag = CDragWatch();
  if (m_zoomRectMode) {
    // One rectangle, at least as large as the tracker's least size.
    if (!m_zoomRectTracking) return;
    m_zoomRectMode = m_zoomRectTracking = false;
    CRect rect(m_zoomRectStart, device);
    rect.NormalizeRect();
    // A click without a drag still gives a usable rectangle: at (100, 80) it reaches to (132,
    // 112).
    rect.right = std::max<LONG>(rect.right, rect.left + kZoomRectLeast);
    rect.bottom = std::max<LONG>(rect.bottom, rect.top + kZoomRectLeast);
    ZoomToRect(rect);
    return;
  }
  if (m_layoutDirty) return;
  CGrObj* figure = HitTest(device, true);
  // Read and cleared at once, so that no later release can use it, whichever way this one returns.
  const bool pressOnSelected = m_pressOnSelected;
  m_pressOnSelected = false;
  if (figure == nullptr) return;
  if (m_pending != nullptr && !m_editOpen) {
    ApplyToolAt(figure, m_coords.DeviceToLogical(device));
    return;
  }
  if (m_deferred != nullptr) {
    CGrObj* deferred = GetGrObjOf(m_deferred);
    m_deferred = nullptr;
    if (deferred != nullptr) SelectFigure(deferred, kSelectDeferred);
  }
  // A click on the text of the figure that was selected edits the text;
  // typing after a first click edits the text clicked.
  const CLObject* object = figure->GetModelObject();
  if ((modifiers & (kModShift | kModCtrl)) == 0 && object != nullptr && object->GetType() != kTypeCondition) {
    m_clickedObject = object;
    m_clickedPoint = m_coords.DeviceToLogical(device);
  }
  if (!pressOnSelected || (modifiers & (kModShift | kModCtrl)) != 0 || object == nullptr ||
      object->GetType() == kTypeCondition)
    return;
  SelectFigure(figure, kSelectEdit);
  // Looked up through the object, as selecting may have replaced the figure.
  if (CGrObj* edited = GetGrObjOf(object)) OpenEdit(edited, 0, m_coords.DeviceToLogical(device));
}

void CChartViewCore::OnRButtonDown(CPoint device, unsigned modifiers) {
  if (m_zoomRectMode) return;
  CGrObj* figure = HitTest(device, true);
  // A selected figure keeps the selection for the context menu, unless the
  // press is on a list's free area.
  if (figure != nullptr && m_selection->Contains(figure) && !IsRubberBandArea(figure, device)) return;
  // With Shift or Ctrl the press leaves a figure's selection alone; only a rubber band from empty
  // space can start.
  if ((modifiers & (kModShift | kModCtrl)) != 0) {
    if (figure == nullptr || figure->GetModelObject() == nullptr) StartRubberBand(device);
    return;
  }
  // Passing false for left keeps the armed tool, the drag and the opening of a text out of a right
  // press.
  Press(device, modifiers, false);
  // No release follows for the left button: nothing stays deferred.
  m_deferred = nullptr;
}

CLObject* CChartViewCore::OnLButtonDblClk(CPoint device) {
  // Ending the edit may leave a layout due; the hit test would have nothing to answer with then.
  if (!EndTextEdit(true, 0) || m_layoutDirty) return nullptr;
  CGrObj* figure = HitTest(device, true);
  return figure != nullptr ? figure->GetModelObject() : nullptr;
}

CChartViewCore::CContextMenu CChartViewCore::GetContextMenu(CPoint device) {
  CContextMenu menu;
  if (m_zoomRectMode || !EndTextEdit(true, 0)) return menu;
  const CSize client = m_window.GetClientSize();
  const std::vector<CGrObj*>& selected = m_selection->GetFigures();
  CGrObj* first = selected.empty() ? nullptr : selected.front();
  menu.at = device;
  // Windows sends (-1, -1) when the menu is opened from the keyboard. The menu then opens at the
  // first selected figure, or at the window's corner if there is none.
  if (device.x == -1 && device.y == -1) {
    menu.at = CPoint(0, 0);
    if (first != nullptr) menu.at = m_coords.LogicalToDevice(CPoint(first->GetLeft(), first->GetTop()));
  }
  // A figure scrolled out of sight would put the menu outside the window. In a client area 800
  // wide, 950 becomes 799. The inner maximum keeps the upper limit at 0 for an empty client area.
  menu.at.x = std::clamp<LONG>(menu.at.x, 0, std::max<LONG>(client.cx - 1, 0));
  menu.at.y = std::clamp<LONG>(menu.at.y, 0, std::max<LONG>(client.cy - 1, 0));
  const CLObject* object = first != nullptr ? first->GetModelObject() : nullptr;
  // The kind is needed to pick out the comments of a step or of the block, for which menuId keeps
  // its default.
  const int kind = first != nullptr ? first->GetFigureKind() : 0;
  if (first == nullptr)
    menu.menuId = kMenuNothingSelected;
  else if (selected.size() == 1 && object != nullptr && object->GetType() == kTypeCondition) {
    menu.menuId = kMenuCondition;
    const bool fbd =
        m_doc != nullptr && m_doc->Services().Conditions().GetConditionLanguage() == kLanguageFbd;
    menu.languageMenuId = fbd ? kMenuConditionFbd : kMenuConditionLad;
  } else if (kind != kFigStepComment && kind != kFigBlockComment)
    menu.menuId = kMenuSelection;
  return menu;
}

// The first state that applies decides: the zoom rectangle, an armed tool, a running background
// check, then what lies under the pointer.
ChartCursor CChartViewCore::CursorAt(CPoint device) {
  if (m_zoomRectMode) return kCursorCross;
  const CSize client = m_window.GetClientSize();
  if (device.x < 0 || device.y < 0 || device.x >= client.cx || device.y >= client.cy) return kCursorDefault;
  CGrObj* figure = HitTest(device, true);
  if (m_pending != nullptr && !m_editOpen) {
    // An armed tool shows one of its two cursors all over the client area, and empty space counts
    // as refused.
    const bool allowed = figure != nullptr && m_pending->CanApplyToGrObj(figure) != 0;
    return allowed ? kCursorToolAllowed : kCursorToolRefused;
  }
  if (m_hooks.backgroundCheckRunning && m_hooks.backgroundCheckRunning()) return kCursorAppStarting;
  if (figure == nullptr || m_drawing.info == nullptr || m_contextMenuOpen || IsOnline())
    return kCursorDefault;
  const CLObject* object = figure->GetModelObject();
  if (object != nullptr && object->GetType() == kTypeCondition) return kCursorKept;
  const CPoint units = m_coords.DeviceToLogical(device);
  bool overText = false;
  // The figure is asked with the same mapping that RecalcLayout builds with, so its text is
  // measured as it was laid out.
  m_window.WithMeasureDC([&](CDC& dc) {
    CDCStateGuard keep(dc);
    m_coords.PrepareDC(dc, false);
    CGrPushDC pushed(*m_drawing.info, &dc);
    overText = figure->IsEditablePointAt(&dc, m_drawing.info, units.x, units.y) != FALSE;
  });
  return overText ? kCursorIBeam : kCursorDefault;
}

std::string CChartViewCore::ToolTipAt(CPoint device) {
  std::string text;
  CGrObj* figure = HitTest(device, true);
  if (figure == nullptr) return text;
  const CPoint units = m_coords.DeviceToLogical(device);
  figure->GetToolTipText(text, m_doc, units.x, units.y);
  return text;
}

CLObject* CChartViewCore::FindGoToObject(const std::string& text, ITqView* view) {
  CBlock* block = m_doc ? m_doc->GetBlock() : nullptr;
  if (block == nullptr || text.empty()) return nullptr;
  const char first = text[0];
  // "S12" asks for number 12 of kind 0 and "t3" for number 3 of kind 1. Other text, including "T0"
  // or "Start", goes to the text search.
  const int kind = (first == 'S' || first == 's') ? 0 : (first == 'T' || first == 't') ? 1 : -1;
  if (kind >= 0 && text.size() > 1 &&
      std::all_of(text.begin() + 1, text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const int number = std::atoi(text.c_str() + 1);
    // One letter and at most nine digits, a number that fits an int. A number without a node
    // returns null and is not searched for as text.
    if (number > 0 && text.size() <= 10) return block->FindNode(kind, number);
  }
  CTextSearch search(m_doc);
  search.SetScope(kScopeAll);
  search.SetDirection(1);
  search.SetMatchCase(FALSE);
  search.SetWholeWord(FALSE);
  search.SetPattern(text);
  search.Attach(view);
  search.BuildObjectList();
  CLObject* object = search.Start();
  // Down from the active object; a wrap at the end goes on at the first.
  for (int round = 0; round < 3; ++round) {
    const int code = search.FindNext(object);
    if (code == kSearchFound) return object;
    if (code != kSearchWrappedDown) break;
  }
  return nullptr;
}

bool CChartViewCore::GoToObject(CLObject* object) {
  if (object == nullptr) return false;
  if (m_layoutDirty) RecalcLayout();
  // An object without a figure may belong to a chain or step not shown; that one is brought in,
  // and the figure is looked up again. If there is still none, the view cannot show the object.
  if (GetGrObjOf(object) == nullptr) SetCurrentObject(object);
  CGrObj* figure = GetGrObjOf(object);
  if (figure == nullptr) return false;
  ShowModelObject(object, 0);
  SelectFigure(figure, kSelectPlain);
  return true;
}

CLObject* CChartViewCore::GoToStepNumber(int number) {
  CBlock* block = m_doc ? m_doc->GetBlock() : nullptr;
  // A number below 1 gives a null step, which GoToObject refuses.
  CLObject* step = block && number > 0 ? block->FindNode(0, number) : nullptr;
  return GoToObject(step) ? step : nullptr;
}

// Tells whether the view moved to the object. False also covers an object that is fully visible
// already, unless always is set.
bool CChartViewCore::FollowObject(CLObject* object, bool always) {
  if (object == nullptr || m_doc == nullptr) return false;
  if (m_layoutDirty) RecalcLayout();
  CGrObj* figure = GetGrObjOf(object);
  if (figure != nullptr && !always && RectInside(m_coords.GetClientUnits(), FigureUnitsRect(*figure)))
    return false;
  if (figure == nullptr && ShowsOneChainOrStep()) {
    SetCurrentObject(object);
    figure = GetGrObjOf(object);
  }
  if (figure == nullptr) return false;
  // Plain, whatever keys the user holds: the timer selects, not the user.
  m_selection->SelectObject(figure, kSelectPlain, true, true);
  ScrollToObject(figure, 0, true);
  m_window.Invalidate(nullptr, true);
  return true;
}

int CChartViewCore::OnMouseWheel(int delta) { return m_coords.AddWheelDelta(delta); }

CPoint CChartViewCore::ScrollPixelsOf(CPoint units) const {
  // Rounded up: the units of a pixel position (rounded down) give that
  // position back while a unit is less than a pixel.
  const CSize ppcm = m_coords.GetPixelsPerCm();
  const long long zoom = m_coords.GetZoom(), extent = CChartCoordinates::kWindowExtent;
  auto pixels = [&](long long u, long long perCm) {
    // Adding extent - 1 before the division rounds up: a product of 250 over an extent of 100
    // gives 349 / 100 = 3, where plain division gives 2. Positions at or below 0 give 0.
    return static_cast<int>(u <= 0 ? 0 : (u * perCm * zoom + extent - 1) / extent);
  };
  return CPoint(pixels(units.x, ppcm.cx), pixels(units.y, ppcm.cy));
}

// Scrolls so that the figure can be seen. The result is 0 unless the figure is being edited, in
// which case nothing moves and the figure's answer is returned.
int CChartViewCore::ScrollToObject(CGrObj* figure, int alignment, bool keepIfVisible) {
  if (figure == nullptr) return 0;
  if (const BOOL editing = figure->IsEditing(nullptr)) return editing;
  const CRect client = m_coords.GetClientUnits();
  const CRect rect = FigureUnitsRect(*figure);
  const bool inside = RectInside(client, rect);
  if (inside && keepIfVisible) return 0;
  const bool outX = rect.left < client.left || rect.right > client.right;
  const bool outY = rect.top < client.top || rect.bottom > client.bottom;
  CPoint target = client.TopLeft();
  // Centres the figure: one from 1000 to 1400 in a window 2000 wide gives (2400 - 2000) / 2 = 200,
  // which leaves 800 on either side.
  const int centreX = (rect.left + rect.right - client.Width()) / 2;
  const int centreY = (rect.top + rect.bottom - client.Height()) / 2;
  // The four edges each fix one direction with an inset of 100 units; a top at 500 puts the
  // window's top at 400. The other direction moves only when the figure is not fully visible in
  // it, which avoids needless jumps.
  switch (alignment) {
    case 1:
      target.y = rect.top - kAlignInset;
      if (outX) target.x = centreX;
      break;
    case 2:
      target.y = rect.bottom + kAlignInset - client.Height();
      if (outX) target.x = centreX;
      break;
    case 3:
      target.x = rect.left - kAlignInset;
      if (outY) target.y = centreY;
      break;
    case 4:
      target.x = rect.right + kAlignInset - client.Width();
      if (outY) target.y = centreY;
      break;
    default:
      target = CPoint(centreX, centreY);
      break;
  }
  target.x = std::max<int>(target.x, 0);
  target.y = std::max<int>(target.y, 0);
  const CPoint pixels = ScrollPixelsOf(target);
  // When the position is already right, a stored scroll is kept and the requests are not stopped.
  if (pixels != m_window.GetScrollPixels()) {
    StopStatusRequests();
    m_window.ScrollToPixels(pixels);
    OnScrolled();
  }
  RestartStatusTimer();
  return 0;
}

void CChartViewCore::SelectFirstStep() {
  if (m_layoutDirty) RecalcLayout();
  if (CGrObj* first = m_builder ? m_builder->GetNetwork(0) : nullptr) SelectFigure(first, kSelectPlain);
}

// ---- positions ------------------------------------------------------------------------------

void CChartViewCore::SavePosition(CViewPosition& position) {
  position.viewKind = m_kind;
  position.zoom = m_coords.GetZoom();
  position.autoFit = m_autoFit ? 1 : 0;
  // The value -1 stands for no current object. RestorePosition does nothing with such a position,
  // so its zoom is not restored either.
  position.objectNumber = -1;
  position.locationKind = 0;
  position.subIndex = 0;
  if (CLObject* object = m_selection->GetCurrentObject()) {
    CLocation loc;
    object->GetLocation(loc);
    position.objectNumber = loc.number;
    position.locationKind = loc.kind;
    position.subIndex = loc.sub;
  }
}

void CChartViewCore::RestorePosition(const CViewPosition& position) {
  if (position.objectNumber < 0) return;
  // Set before ZoomTo, which reports it to the window.
  m_autoFit = position.autoFit != 0;
  ZoomTo(position.zoom);
  if (m_layoutDirty) RecalcLayout();
  if (m_builder == nullptr || m_doc == nullptr) return;
  // The object of the position, brought into the view (its chain, list or
  // step), and what this view shows of it selected.
  CLObject* object = CPositionLocator(m_doc->GetBlock(), position).Locate();
  if (object == nullptr) return;
  if (GetGrObjOf(object) == nullptr) {
    // The permanent view needs the list that holds the object; SetCurrentObject returns at once
    // for this kind and serves the chain and step views.
    if (m_kind == ITqView::kPermanent) ShowPermanentList(PermanentListOf(object), 1);
    SetCurrentObject(object);
    if (m_layoutDirty) RecalcLayout();
  }
  CLObject* shown = MapToShownObject(object);
  // Selected by what the view shows for the object, which need not be the object itself.
  CGrObj* figure = GetGrObjOf(shown);
  if (figure == nullptr) return;
  ShowModelObject(shown, 0);
  SelectFigure(figure, kSelectPlain);
}

// Writes a position as five unsigned numbers. Location kind 500 with number 3 and sub index 2
// gives "20 3 2 2 0"; a kind not listed keeps the code 0.
std::string CChartViewCore::DescribePosition(const CViewPosition& position) {
  unsigned code = 0;
  long counter = position.objectNumber, sub = position.subIndex, line = position.subIndex, fifth = 0;
  switch (position.locationKind) {
    case 400:
      code = 10;
      // A sub index of 0 is written as -1, which the cast to unsigned turns into 4294967295 for 32
      // bits.
      line = position.subIndex == 0 ? -1 : position.subIndex;
      fifth = -1;
      break;
    case 500:
      code = 20;
      break;
    case 600:
      code = 12;
      break;
    case 700:
      code = 11;
      break;
    case 800:
      // From kind 800 on the number is written one higher than it is stored, so 4 comes out as 5.
      code = 30, ++counter;
      break;
    case 850:
      code = 31, ++counter, line = -1, fifth = -1;
      break;
    case 900:
      code = 40, ++counter;
      break;
    case 950:
      code = 41, ++counter, line = -1, fifth = -1;
      break;
    default:
      break;
  }
  // Five 32-bit numbers of up to ten digits with four spaces need 54 characters and the closing
  // zero.
  char text[96];
  std::snprintf(text, sizeof text, "%u %u %u %u %u", code, static_cast<unsigned>(counter),
                static_cast<unsigned>(sub), static_cast<unsigned>(line), static_cast<unsigned>(fifth));
  return text;
}

// ---- ISelView / IStrategyView ---------------------------------------------------------------

CGrObj* CChartViewCore::FindGrObj(const CLObject* object) {
  // Tries the placed figures first and then all those built, so an object out of sight is found
  // too.
  if (m_tree != nullptr) return TreeFindGrObj(object);
  if (object == nullptr) return nullptr;
  for (CGrObj* figure : m_displayed.List())
    if (figure->GetModelObject() == object) return figure;
  return GetGrObjOf(object);
}

// Makes an object visible, by scrolling or by changing to its list, chain or step. m_switching is
// raised during a change because the selection made there calls back into this method.
void CChartViewCore::ShowOrSwitch(CLObject* object) {
  if (object == nullptr) return;
  if (m_layoutDirty) RecalcLayout();
  // The tree overview marks the row that holds the object.
  if (m_tree != nullptr) {
    m_tree->MarkRowOf(object);
    return;
  }
  if (m_kind == ITqView::kPermanent && !m_switching) {
    m_switching = true;
    const bool switched = ShowOrSwitchPermanent(object);
    m_switching = false;
    if (switched) return;
  }
  CGrObj* figure = GetGrObjOf(object);
  if (figure != nullptr) {
    const CRect client = m_coords.GetClientUnits();
    const CRect rect(figure->GetLeft(), figure->GetTop(), figure->GetRight(), figure->GetBottom());
    CRect meet;
    // The figure lies wholly in the window, so nothing has to move.
    if (meet.IntersectRect(&client, &rect) && meet == rect) return;
  }
  // An object of a chain not shown: its chain comes, and the object is
  // selected there (the selection set calls back here, which only scrolls).
  if (figure == nullptr && !m_switching && ShowsOneChainOrStep()) {
    m_switching = true;
    SetCurrentObject(object);
    figure = GetGrObjOf(object);
    // An object new in the chain shown: its figure comes with a build.
    if (figure == nullptr && !m_layoutDirty) {
      m_layoutDirty = true;
      m_window.UpdateWithHint(kHintDisplayOption);
      // The window may have run the layout during its update; if the flag is still up, the view
      // does it itself.
      if (m_layoutDirty) OnUpdate(kHintDisplayOption, nullptr);
      figure = GetGrObjOf(object);
    }
    if (figure != nullptr) SelectFigure(figure, kSelectPlain);
    m_switching = false;
  }
  if (figure != nullptr) ScrollToObject(figure, 0, true);
}

bool CChartViewCore::ShowsOneChainOrStep() const {
  if (m_pane != kPaneMain) return false;
  return m_kind == ITqView::kOverview || m_kind == ITqView::kSingleChain || m_kind == ITqView::kStepDetail;
}

// Chooses the step that the view is built around. The step detail view starts from the object
// itself, the chain views from the head of its chain. Without a usable object both fall back to
// the head of the first chain.
void CChartViewCore::SetCurrentObject(CLObject* object) {
  if (!ShowsOneChainOrStep()) return;
  CBlock* block = m_doc ? m_doc->GetBlock() : nullptr;
  if (block == nullptr) return;
  CLObject* candidate = object;
  if (m_kind != ITqView::kStepDetail) {
    CNode* owner = object ? object->GetOwnerNode() : nullptr;
    const int index = owner ? block->FindNetIndex(owner) : -1;
    CTakroNet* chain = index >= 0 ? block->GetChain(static_cast<size_t>(index)) : nullptr;
    candidate = chain ? chain->GetHead() : nullptr;
  }
  if (candidate == nullptr) {
    CTakroNet* first = block->GetChain(0);
    candidate = first ? first->GetHead() : nullptr;
    if (candidate == nullptr) return;
  }
  // What is not a step is replaced by the step it belongs to; if there is none, the view stays as
  // it is.
  if (candidate->GetType() != kTypeStep) candidate = GetContextStep(candidate);
  if (candidate == nullptr || candidate->GetType() != kTypeStep) return;
  auto* node = static_cast<CNode*>(candidate);
  // Returning here for the step already shown keeps repeated calls from rebuilding the view and
  // dropping the selection.
  if (node == m_shownChain) return;
  m_shownChain = node;
  // The selection, the active control and the figure lists are emptied before the builder is
  // replaced, since they refer to figures of the old one.
  m_selection->ClearSelection(false, false);
  m_selection->SetCurrentObject(nullptr, false, false, false);
  m_activeControl = nullptr;
  m_whole.clear();
  m_displayed.RemoveAll();
  m_builder = MakeBuilder(m_kind, m_doc, node, m_pane, m_tree.get());
  m_builder->SetLayoutFigures(&m_layoutFigures);
  m_layoutDirty = true;
  if (m_drawing.shownChanged) m_drawing.shownChanged();
  // The window updates through its hosting of the condition controls; a
  // window without one leaves the update to the core.
  m_window.UpdateWithHint(kHintDisplayOption);
  if (m_layoutDirty) OnUpdate(kHintDisplayOption, nullptr);
  // The step detail view selects the step it shows.
  if (m_kind == ITqView::kStepDetail)
    if (CGrObj* figure = GetGrObjOf(node)) SelectFigure(figure, kSelectPlain);
  m_window.TitleChanged();
}

void CChartViewCore::ShowModelObject(CLObject* object, int mode) {
  if (m_layoutDirty) RecalcLayout();
  if (CGrObj* figure = GetGrObjOf(object)) ScrollToObject(figure, mode, true);
}

bool CChartViewCore::IsMarkedWhole(const CGrObj* figure) const {
  return std::find(m_whole.begin(), m_whole.end(), figure) != m_whole.end();
}

// Marking twice or clearing a mark that is not set changes nothing. A figure marked as a whole
// cannot stay the active control.
void CChartViewCore::MarkWhole(CGrObj* figure, bool on) {
  const auto at = std::find(m_whole.begin(), m_whole.end(), figure);
  if (on && at == m_whole.end()) {
    m_whole.push_back(figure);
    if (figure == m_activeControl) SetActiveControl(nullptr);
  } else if (!on && at != m_whole.end()) {
    m_whole.erase(at);
  }
}

void CChartViewCore::RedrawFigures(const std::vector<CGrObj*>& figures, bool invalidate) {
  // With a layout due the figures' places are out of date, so no areas are computed from them.
  if (m_layoutDirty) return;
  for (CGrObj* figure : figures) {
    if (figure == nullptr) continue;
    CRect rect = m_coords.LogicalToDevice(
        CRect(figure->GetLeft(), figure->GetTop(), figure->GetRight(), figure->GetBottom()));
    // Two pixels more on each side cover the rounding of the conversion and lines drawn on the
    // edge.
    rect.InflateRect(2, 2);
    m_window.Invalidate(&rect, invalidate);
  }
}

// Adds to what the caller has collected already; a figure in the list is not added a second time.
void CChartViewCore::CollectFigures(const CRect& rect, std::vector<CGrObj*>& figures) {
  if (m_builder == nullptr) return;
  CGrList list;
  m_builder->CollectObjects(list, rect);
  for (CGrObj* figure : list)
    if (std::find(figures.begin(), figures.end(), figure) == figures.end()) figures.push_back(figure);
}

CGrObj* CChartViewCore::GetFirstFigure() {
  if (m_builder == nullptr) return nullptr;
  const auto& all = m_builder->GetFigures().List();
  return all.empty() ? nullptr : all.front();
}

CGrObj* CChartViewCore::GetFirstFigureOfChain(int chainIndex) {
  return m_builder ? m_builder->GetNetwork(chainIndex) : nullptr;
}

bool CChartViewCore::GetListItemsAt(CGrObj* figure, CPoint point, CLObject*& item, CLObject*& neighbour) {
  // This view reports no list items; both results are cleared so that the caller does not read old
  // values.
  item = neighbour = nullptr;
  return false;
}

// ---- IGrView ------------------------------------------------------------------------------------

void CChartViewCore::InvalidateLogical(const CRect& rect, bool erase) {
  const CRect device = m_coords.LogicalToDevice(rect);
  m_window.Invalidate(&device, erase);
}

// The view draws drop markers with its paint, above the figures: a figure
// that would draw one at once invalidates its area instead.
std::unique_ptr<CDC> CChartViewCore::CreateClientDC() { return nullptr; }
