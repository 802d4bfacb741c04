// What the two overview panes of a block window's interface bar add to the
// chart view's core: the chain overview only shows every chain and takes
// no edits, the tree overview shows the block as rows; a click in either
// switches the block window's main pane to the kind that shows what was
// clicked.
#include <algorithm>
#include <iterator>

#include "graphics/figures/gr_tree_row.h"
#include "model/block.h"
#include "model/kop.h"
#include "model/model_doc.h"
#include "model/op_list.h"
#include "model/tq_view.h"
#include "views/chart_core/chart_view_core.h"
#include "views/chart_core/tree_over_view_rows.h"

namespace {

// The keys the chain overview leaves alone.
constexpr unsigned kPaneKeyReturn = 0x0D;
// Return and Delete are held back only in the chain overview; PaneSwallowsKey lets them through in
// the tree overview.
constexpr unsigned kPaneKeyDelete = 0x2E;

// The commands the chain overview takes no part in: inserts, edits, the
// clipboard, find and go-to, numbering, symbols and comments.
constexpr UINT kChainOverviewOff[] = {32850, 32851, 32883, 32814, 32901, 32913, 57636, 32854, 32962, 32963,
                                      32815, 32785, 57635, 57634, 57637, 32783, 32936, 32859, 32853, 32782};
// Each command here is also in the longer chain overview list, so the tree overview lets through
// whatever the chain overview does, and more. The two lists are kept by hand: a command meant for
// both has to be added twice.
constexpr UINT kTreeOverviewOff[] = {32883, 32814, 32962, 32963, 32913, 57636, 32854};

// The drag data a row must take to open under a resting drag: block calls.
constexpr int kHoverFormat = 7;

constexpr unsigned kKeyLeft = 0x25;
constexpr unsigned kKeyUp = 0x26;
constexpr unsigned kKeyRight = 0x27;
constexpr unsigned kKeyDown = 0x28;
// The probing steps of the arrow keys across the rows.
constexpr int kProbeAcross = 100;
constexpr int kProbeDown = 50;

// The row a figure stands in (its nearest enclosing row), none for a row
// itself or a figure outside every row.
CGrListItem* ParentRow(const CGrObj* figure) {
  for (CGrObj* up = figure != nullptr ? figure->GetParent() : nullptr; up != nullptr; up = up->GetParent())
    if (auto* row = dynamic_cast<CGrListItem*>(up)) return row;
  return nullptr;
}

// The walk starts at the parent, so a figure does not count as inside itself. A null figure gives
// false.
bool IsInside(const CGrObj* figure, const CGrObj* container) {
  for (const CGrObj* up = figure != nullptr ? figure->GetParent() : nullptr; up != nullptr;
       up = up->GetParent())
    if (up == container) return true;
  return false;
}

// A range test on the type numbers: it holds only while the node types lie together between
// kTypeStep and kTypeChainEnd. A type numbered in between counts as a tree node here.
bool IsTreeNodeType(int type) { return type >= kTypeStep && type <= kTypeChainEnd; }

template <size_t N>
bool Holds(const UINT (&ids)[N], UINT id) {
  return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

}  // namespace

// The walk does not stop at the first row but goes on to the root, so the last row met, the
// outermost one, wins. A figure outside every row is returned itself, and null gives null.
const CGrObj* CChartViewCore::OutermostItem(const CGrObj* figure) {
  const CGrObj* item = figure;
  for (const CGrObj* up = figure; up != nullptr; up = up->GetParent())
    if (dynamic_cast<const CGrListItem*>(up) != nullptr) item = up;
  return item;
}

// Answers the pane kind to switch to, or 0 when the main pane should stay as it is: nothing with a
// model object was hit, or the right kind already shows. With chainViewFlag set, a chain clicked
// while the main pane is kOverview gives kSingleChain; clicked again in kSingleChain it gives 0.
// An operation list row leads to kPermanent whatever the flag says.
int CChartViewCore::MainPaneKindFor(const CGrObj* figure, int mainKind, bool chainViewFlag) {
  const CGrObj* item = OutermostItem(figure);
  if (item == nullptr || item->GetModelObject() == nullptr) return 0;
  if (dynamic_cast<const CGrOpListItem*>(item) != nullptr)
    return mainKind == ITqView::kPermanent ? 0 : ITqView::kPermanent;
  const int chainKind = chainViewFlag ? ITqView::kSingleChain : ITqView::kOverview;
  return mainKind == chainKind ? 0 : chainKind;
}

ITreeOverView* CChartViewCore::GetTreeOverView() const { return m_tree.get(); }

bool CChartViewCore::PaneSwallowsCommand(UINT id) const {
  if (m_pane == kPaneChainOverview) return Holds(kChainOverviewOff, id);
  if (m_pane == kPaneTreeOverview) return Holds(kTreeOverviewOff, id);
  return false;
}

bool CChartViewCore::PaneSwallowsKey(unsigned key) const {
  return m_pane == kPaneChainOverview && (key == kPaneKeyReturn || key == kPaneKeyDelete);
}

void CChartViewCore::SetZoomLimits(int minZoom, int maxZoom) {
  // The lower limit is settled first and the upper one is raised to it if need be, so the range is
  // never reversed. A minimum of 50 with a maximum of 20 makes both 50, provided kMaxZoom reaches
  // that far.
  const int low = std::clamp(minZoom, 1, CChartCoordinates::kMaxZoom);
  m_coords.SetMinZoomSetting(low);
  m_coords.SetMaxZoomSetting(std::max(low, std::clamp(maxZoom, 1, CChartCoordinates::kMaxZoom)));
  // The current zoom goes through ZoomTo again once both new limits are in place.
  ZoomTo(m_coords.GetZoom());
}

// Nothing is laid out here. Methods that need current figures test m_layoutDirty and call
// RecalcLayout themselves, so several changes in a row cost one layout.
void CChartViewCore::MarkLayoutDirty() {
  m_layoutDirty = true;
  m_placeDirty = true;
  m_window.Invalidate(nullptr, true);
}

void CChartViewCore::StretchRows() {
  // With a layout still due the widths would be out of date, so nothing is stretched; callers run
  // RecalcLayout first.
  if (m_tree == nullptr || m_builder == nullptr || m_layoutDirty) return;
  // The rows reach across the wider of the layout and the client area.
  int width = m_builder->GetTotalWidth();
  width = std::max(width, static_cast<int>(m_coords.GetClientUnits().Width()));
  // Rows are only ever widened here. Making them narrower again takes a new layout.
  for (CGrListItem* row : m_tree->Rows())
    if (row->GetWidth() < width) row->SetSize(width, row->GetHeight());
  m_placeDirty = true;
}

// Meant to be called repeatedly during a drag. The first call, or any call at another point,
// restarts the wait and answers false; only a later call at the same point can open a row, and
// then the answer is true.
bool CChartViewCore::DragHover(std::int64_t tick, CPoint device) {
  if (m_tree == nullptr) return false;
  if (m_hover.tick < 0 || device != m_hover.point) {
    m_hover.tick = tick;
    m_hover.point = device;
    return false;
  }
  // A negative tick means that no wait has begun. A rest of exactly kHoverExpandMs is still too
  // short.
  if (tick - m_hover.tick <= kHoverExpandMs) return false;
  CGrObj* hit = HitTest(device, true);
  auto* row = dynamic_cast<CGrListItem*>(hit);
  // When the hit is a figure inside a row, the outermost row around it is tried, not the nearest
  // one.
  if (row == nullptr) row = dynamic_cast<CGrListItem*>(const_cast<CGrObj*>(OutermostItem(hit)));
  if (row == nullptr || row->IsExpanded() || !row->HasButton()) return false;
  const CPoint units = m_coords.DeviceToLogical(device);
  // The row opens only if it would take a copied block call at this very point; 0 means it would
  // not.
  if (row->GetConnectorKindAt(units.x, units.y, kHoverFormat, kDragEffectCopy) == 0) return false;
  row->SetExpanded(true);
  // Opening changes the space the rows take, so the layout is renewed at once and the next hit
  // test of the drag meets the new places.
  RecalcLayout();
  m_placeDirty = true;
  m_window.Invalidate(nullptr, false);
  return true;
}

// ---- the tree overview -----------------------------------------------------------------

CGrObj* CChartViewCore::TreeFindGrObj(const CLObject* object) const {
  if (object == nullptr || m_builder == nullptr) return nullptr;
  // A list row's list figure stands for the list as the row does: the row
  // is the list's figure.
  const auto own = [object](const CGrObj* figure) {
    // A figure counts only if the nearest row around it stands for another object. Where a row and
    // the list figure in it both show the same list, the inner figure is passed over and the row
    // is found.
    if (figure->GetModelObject() != object) return false;
    const CGrObj* parent = ParentRow(figure);
    return parent == nullptr || parent->GetModelObject() != object;
  };
  // Displayed figures are searched before all those of the builder, so a displayed one wins when
  // both would do.
  for (CGrObj* figure : m_displayed.List())
    if (own(figure)) return figure;
  for (CGrObj* figure : m_builder->GetFigures().List())
    if (own(figure)) return figure;
  return nullptr;
}

CLObject* CChartViewCore::TreeMapToShownObject(CLObject* object) {
  if (object == nullptr) return nullptr;
  CBlock* block = m_doc != nullptr ? m_doc->GetBlock() : nullptr;
  const CLObject* blockComment = block != nullptr ? block->GetBlockComment() : nullptr;
  const auto isPermanentOp = [](const CLObject* o) {
    return o->GetType() == kTypeCall ||
           (o->GetType() == kTypeCondition && static_cast<const CKop*>(o)->GetRole() == kKopPermanent);
  };
  const int type = object->GetType();
  const bool kept = IsTreeNodeType(type) || object == blockComment || type == kTypePermList ||
                    type == kTypeNetwork || isPermanentOp(object);
  // Whatever has no place of its own in the tree is replaced by the node that owns it. Without an
  // owner the object stays as it is.
  if (!kept)
    if (CNode* owner = object->GetOwnerNode()) object = owner;
  // The lookup below reads the figures, so a layout that is due has to come first.
  if (m_layoutDirty) RecalcLayout();
  const bool shown = TreeFindGrObj(object) != nullptr;
  // A permanent operation without a figure, as in a closed row, is represented by the list that
  // holds it, at the block's beginning or end. One found in neither list is returned unchanged.
  if (isPermanentOp(object) && !shown) {
    BOOL atBegin = FALSE;
    int index = -1;
    if (block != nullptr && block->FindPermanentOp(object, atBegin, index))
      return block->GetPermanentList(atBegin);
    return object;
  }
  if (shown) return object;
  // The remaining fallbacks go from near to far: the first row for the object, then, for the block
  // comment alone, whatever row is marked, and last the object itself.
  if (CGrListItem* row = m_tree->FirstRowOf(object)) return row->GetModelObject();
  if (object == blockComment)
    if (CGrListItem* marked = m_tree->FindMarkedFigure()) return marked->GetModelObject();
  return object;
}

bool CChartViewCore::TreeRowTakesKey(unsigned key) {
  if (m_tree == nullptr) return false;
  // The layout comes before the search for the marked row, so that the row asked is one of the
  // current layout.
  if (m_layoutDirty) RecalcLayout();
  CGrListItem* marked = m_tree->FindMarkedFigure();
  return marked != nullptr && marked->OnKeyDown(key);
}

// Looks for a neighbour by hit tests at fixed steps outward from the focus figure's edge, along
// the line through its centre, and takes the first hit. With the left edge at 450, the left key
// probes x at 350, 250, 150 and 50 and then stops.
void CChartViewCore::TreeMoveByKey(unsigned key, int mode) {
  CGrObj* focus = GetFocusFigure();
  if (focus == nullptr || m_builder == nullptr) return;
  const int width = m_builder->GetTotalWidth() + m_coords.GetMargins().cx;
  const int height = m_builder->GetTotalHeight() + m_coords.GetMargins().cy;
  CRect anchorRect;
  focus->GetRect(anchorRect);
  anchorRect.NormalizeRect();
  const CPoint anchor = anchorRect.CenterPoint();
  // A figure that holds the focus figure does not count as its neighbour.
  const auto probe = [&](int x, int y) -> CGrObj* {
    CGrObj* hit = m_builder->HitTest(x, y);
    return hit != nullptr && hit != focus && !IsInside(focus, hit) ? hit : nullptr;
  };
  const auto rootOf = [](const CGrObj* figure) { return OutermostItem(figure); };
  CGrObj* found = nullptr;
  int alignment = 0;
  switch (key) {
    case kKeyLeft:
      alignment = 3;
      for (int x = focus->GetLeft() - kProbeAcross; x >= 1 && found == nullptr; x -= kProbeAcross)
        found = probe(x, anchor.y);
      // With nothing to the left, the move goes out to the enclosing row. A figure without one is
      // found again itself, whereas the right key without a hit does nothing.
      if (found == nullptr) found = ParentRow(focus) != nullptr ? ParentRow(focus) : focus;
      break;
    case kKeyRight:
      alignment = 4;
      for (int x = focus->GetRight() + kProbeAcross; x < width && found == nullptr; x += kProbeAcross)
        found = probe(x, anchor.y);
      break;
    case kKeyUp: {
      alignment = 1;
      for (int y = focus->GetTop() - kProbeDown; y >= 1 && found == nullptr; y -= kProbeDown)
        found = probe(anchor.x, y);
      // The second pass runs at x = 2, near the left edge, and finds rows that have nothing at the
      // focus figure's centre line.
      for (int y = focus->GetTop() - kProbeDown; y >= 1 && found == nullptr; y -= kProbeDown)
        found = probe(2, y);
      // Two cases lead to the parent of the marked row: no hit at all, and a hit under another
      // outermost row. In the second case that parent replaces the hit. ParentRow accepts null, so
      // a missing mark leaves the hit as it was.
      CGrListItem* marked = m_tree->FindMarkedFigure();
      if (found == nullptr) found = ParentRow(marked);
      // Into another row: the row rather than a figure inside it.
      if (found != nullptr && rootOf(found) != rootOf(focus) && ParentRow(marked) != nullptr)
        found = ParentRow(marked);
      break;
    }
    case kKeyDown:
      alignment = 2;
      for (int y = focus->GetBottom() + kProbeDown; y < height && found == nullptr; y += kProbeDown)
        found = probe(anchor.x, y);
      for (int y = focus->GetBottom() + kProbeDown; y < height && found == nullptr; y += kProbeDown)
        found = probe(2, y);
      // Unlike the up key, this takes the row around the hit itself, so moving down into another
      // outermost row selects a row and not a figure in it.
      if (found != nullptr && rootOf(found) != rootOf(focus) && ParentRow(found) != nullptr)
        found = ParentRow(found);
      break;
    default:
      return;
  }
  // A figure without a model object is neither scrolled to nor selected.
  if (found != nullptr && found->GetModelObject() != nullptr) {
    ScrollToObject(found, alignment, true);
    SelectFigure(found, mode);
  }
}

void CChartViewCore::TreeZoomToFit(bool widthOnly) {
  if (m_tree == nullptr || m_builder == nullptr) return;
  if (m_layoutDirty) RecalcLayout();
  // The rows' captions keep their size in pixels: only what lies below
  // them takes the zoom.
  int width = 0, height = 0, headers = 0;
  // The rows stand one below the other: the widest gives the width, while heights and captions add
  // up.
  for (const CGrListItem* row : m_tree->Rows()) {
    width = std::max(width, row->GetWidth());
    height += row->GetHeight();
    headers += row->GetHeaderHeight();
  }
  if (width <= 0 || height <= 0) return;
  const CSize margins = m_coords.GetMargins();
  // The margin counts on both sides: a width of 1000 with a margin of 50 asks for 1100.
  const CSize units(width + 2 * margins.cx, height + 2 * margins.cy);
  const int headerPixels = m_coords.LogicalToDevice(CRect(0, 0, 0, headers)).Height();
  CSize client = m_window.GetClientSize();
  // The captions' pixels come off the client height before the fit: 600 with 120 of captions
  // leaves 480 for the zoomed part. The height stays at least 1 when the captions alone fill the
  // window.
  client.cy = std::max<LONG>(1, client.cy - std::abs(headerPixels));
  ZoomTo(widthOnly ? m_coords.WidthFit(units, client) : m_coords.SmallerFit(units, client));
  // The order matters: StretchRows does nothing while the layout is dirty, and it measures the
  // client area in units, which depend on the new zoom.
  RecalcLayout();
  StretchRows();
  m_placeDirty = true;
  m_window.Invalidate(nullptr, true);
}

// The new operation is found by comparing the block's two permanent lists before and after the
// command: from A, B to A, C, B the new entry is C. If several are new, the last one found counts.
void CChartViewCore::TreeInsertPermanent(UINT id) {
  CBlock* block = m_doc != nullptr ? m_doc->GetBlock() : nullptr;
  std::vector<const CLObject*> before;
  for (BOOL begin : {TRUE, FALSE})
    for (int i = 0; block != nullptr && i < block->GetPermanentList(begin)->GetCount(); ++i)
      before.push_back(block->GetPermanentList(begin)->GetAt(i));
  RunToolCommand(id);
  if (block == nullptr) return;
  CLObject* inserted = nullptr;
  for (BOOL begin : {TRUE, FALSE})
    for (int i = 0; i < block->GetPermanentList(begin)->GetCount(); ++i)
      if (CLObject* entry = block->GetPermanentList(begin)->GetAt(i);
          std::find(before.begin(), before.end(), entry) == before.end())
        inserted = entry;
  if (inserted == nullptr) return;
  if (m_layoutDirty) RecalcLayout();
  CGrListItem* marked = m_tree->FindMarkedFigure();
  // Only a closed marked row needs the rest.
  if (marked == nullptr || marked->IsExpanded()) return;
  CGrObj* figure = GetGrObjOf(MapToShownObject(inserted));
  if (figure == nullptr || m_selection->Contains(figure)) return;
  // The figure is added to the present selection, so what was selected before remains so.
  std::vector<CGrObj*> figures = m_selection->GetFigures();
  figures.push_back(figure);
  m_selection->SelectFigures(figures, false, true);
}
