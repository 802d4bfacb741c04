// What the two overview panes of a block window's interface bar add to the
// chart view's core: the chain overview only shows every chain and takes
// no edits, the tree overview shows the block as rows; a click in either
// switches the block window's main pane to the kind that shows what was
// clicked.
#include <algorithm>
#include <iterator>

#include "graphics/figures/gr_tree_row.h"
#include "model/tq_view.h"
#include "views/chart_core/chart_view_core.h"
#include "views/chart_core/tree_over_view_rows.h"

namespace {

// The keys the chain overview leaves alone.
constexpr unsigned kPaneKeyReturn = 0x0D;
constexpr unsigned kPaneKeyDelete = 0x2E;

// The commands the chain overview takes no part in: inserts, edits, the
// clipboard, find and go-to, numbering, symbols and comments.
constexpr UINT kChainOverviewOff[] = {32850, 32851, 32883, 32814, 32901, 32913, 57636, 32854, 32962, 32963,
                                      32815, 32785, 57635, 57634, 57637, 32783, 32936, 32859, 32853, 32782};
constexpr UINT kTreeOverviewOff[] = {32883, 32814, 32962, 32963, 32913, 57636, 32854};

// The drag data a row must take to open under a resting drag: block calls.
constexpr int kHoverFormat = 7;

template <size_t N>
bool Holds(const UINT (&ids)[N], UINT id) {
  return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

}  // namespace

const CGrObj* CChartViewCore::OutermostItem(const CGrObj* figure) {
  const CGrObj* item = figure;
  for (const CGrObj* up = figure; up != nullptr; up = up->GetParent())
    if (dynamic_cast<const CGrListItem*>(up) != nullptr) item = up;
  return item;
}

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
  const int low = std::clamp(minZoom, 1, CChartCoordinates::kMaxZoom);
  m_coords.SetMinZoomSetting(low);
  m_coords.SetMaxZoomSetting(std::max(low, std::clamp(maxZoom, 1, CChartCoordinates::kMaxZoom)));
  ZoomTo(m_coords.GetZoom());
}

void CChartViewCore::MarkLayoutDirty() {
  m_layoutDirty = true;
  m_placeDirty = true;
  m_window.Invalidate(nullptr, true);
}

void CChartViewCore::StretchRows() {
  if (m_tree == nullptr || m_builder == nullptr || m_layoutDirty) return;
  // The rows reach across the wider of the layout and the client area.
  int width = m_builder->GetTotalWidth();
  width = std::max(width, static_cast<int>(m_coords.GetClientUnits().Width()));
  for (CGrListItem* row : m_tree->Rows())
    if (row->GetWidth() < width) row->SetSize(width, row->GetHeight());
  m_placeDirty = true;
}

bool CChartViewCore::DragHover(std::int64_t tick, CPoint device) {
  if (m_tree == nullptr) return false;
  if (m_hover.tick < 0 || device != m_hover.point) {
    m_hover.tick = tick;
    m_hover.point = device;
    return false;
  }
  if (tick - m_hover.tick <= kHoverExpandMs) return false;
  CGrObj* hit = HitTest(device, true);
  auto* row = dynamic_cast<CGrListItem*>(hit);
  if (row == nullptr) row = dynamic_cast<CGrListItem*>(const_cast<CGrObj*>(OutermostItem(hit)));
  if (row == nullptr || row->IsExpanded() || !row->HasButton()) return false;
  const CPoint units = m_coords.DeviceToLogical(device);
  if (row->GetConnectorKindAt(units.x, units.y, kHoverFormat, kDragEffectCopy) == 0) return false;
  row->SetExpanded(true);
  RecalcLayout();
  m_placeDirty = true;
  m_window.Invalidate(nullptr, false);
  return true;
}
