/*
 * Answers what the overview's rows ask and keeps their marking and expansion across layouts. A
 * layout clears the row list and refills it through AddRow, so row pointers hold only until the
 * next one; expansion and mark are therefore stored by model object. Selection, scrolling and
 * painting go on to the core.
 */
#include "views/chart_core/tree_over_view_rows.h"

#include "graphics/layout/chain_layout.h"
#include "model/takro_net.h"
#include "views/chart_core/chart_view_core.h"

CGrListItem* CTreeOverViewRows::RowOf(const CLObject* object) const {
  CGrListItem* found = nullptr;
  if (object == nullptr) return nullptr;
  for (CGrListItem* row : m_rows)
    if (row->GetModelObject() == object || row->Contains(object)) found = row;
  return found;
}

CGrListItem* CTreeOverViewRows::FirstRowOf(const CLObject* object) const {
  if (object == nullptr) return nullptr;
  for (CGrListItem* row : m_rows)
    if (row->GetModelObject() == object || row->Contains(object)) return row;
  return nullptr;
}

void CTreeOverViewRows::MarkCurrentRow() {
  if (RowOf(GetFocusObject()) != nullptr) {
    MarkRowOf(GetFocusObject());
    return;
  }
  // No row holds the focus object, so the remembered mark is put back on the rows, which may be
  // new since it was set. The comparison is with the row's own object, not with what it contains;
  // without a remembered object every mark is cleared.
  for (CGrListItem* row : m_rows) row->SetCurrent(m_marked != nullptr && row->GetModelObject() == m_marked);
}

void CTreeOverViewRows::MarkRowOf(const CLObject* object) {
  CGrListItem* marked = RowOf(object);
  if (marked == nullptr) return;
  // The row's own object is kept, not the one passed in, which may only be contained in the row.
  // The comparison in MarkCurrentRow depends on this.
  m_marked = marked->GetModelObject();
  for (CGrListItem* row : m_rows)
    if (row != marked) row->SetCurrent(false);
  marked->SetCurrent(true);
}

bool CTreeOverViewRows::IsExpanded(const CLObject* object) const {
  // Looking up with find adds no entry for a mere question; an object never set counts as
  // collapsed.
  const auto at = m_expanded.find(object);
  return object != nullptr && at != m_expanded.end() && at->second;
}

void CTreeOverViewRows::SetExpanded(const CLObject* object, bool expanded) {
  if (object != nullptr) m_expanded[object] = expanded;
}

int CTreeOverViewRows::IndexOfRoot(const CLObject* object) const {
  CGrListItem* row = RowOf(object);
  // An object without a row skips the loop and gives -1.
  for (size_t i = 0; i < m_rows.size() && row != nullptr; ++i)
    if (m_rows[i] == row) return static_cast<int>(i);
  return -1;
}

CGrListItem* CTreeOverViewRows::GetRow(int index) const {
  return index >= 0 && index < GetRowCount() ? m_rows[static_cast<size_t>(index)] : nullptr;
}

CGrListItem* CTreeOverViewRows::GetCurrentRow() const {
  for (CGrListItem* row : m_rows)
    if (row->IsCurrent()) return row;
  return nullptr;
}

CLObject* CTreeOverViewRows::GetFocusObject() const { return m_core.Selection().GetCurrentObject(); }

bool CTreeOverViewRows::IsSelected(const CLObject* object) const {
  CGrObj* figure = object != nullptr ? m_core.GetGrObjOf(object) : nullptr;
  return figure != nullptr && m_core.Selection().Contains(figure);
}

void CTreeOverViewRows::SelectObject(CLObject* object) {
  if (CGrObj* figure = object != nullptr ? m_core.GetGrObjOf(object) : nullptr)
    m_core.SelectFigure(figure, kSelectPlain);
}

void CTreeOverViewRows::ShowModelObject(CLObject* object, int mode) { m_core.ShowModelObject(object, mode); }

void CTreeOverViewRows::UpdateOrInvalidate(int) {
  // A row asks from inside its own handling: the rows are laid out again
  // at the next paint, not while the row runs.
  m_core.MarkLayoutDirty();
}

void CTreeOverViewRows::ScrollPage(bool down) { m_core.ScrollPage(down); }

bool CTreeOverViewRows::LayOutChain(CTqNetwork* chain, CPoint& point, std::vector<CGrObj*>& figures,
                                    CSize& size) {
  auto* builder = dynamic_cast<CGridFactoryOverView*>(m_core.GetBuilder());
  // On failure the point, the size and the figures stay as the caller passed them.
  if (builder == nullptr || chain == nullptr || chain->GetChain() == nullptr) return false;
  const CRect rect =
      builder->PlaceChainInto(chain->GetChain(), point.x, point.y, m_core.GetDrawInfo(), figures);
  size = CSize(rect.Width(), rect.Height());
  // The next chain starts below this one: a chain whose rectangle ends at 260 leaves y at 260,
  // with x unchanged.
  point.y = rect.bottom;
  return true;
}

void CTreeOverViewRows::InvalidateLogical(const CRect& rect) { m_core.InvalidateLogical(rect, false); }

void CTreeOverViewRows::OnNetworkGone(CTqNetwork* entry) noexcept {
  // The states are keyed by address, so an entry left behind could pass to a later object at the
  // same address.
  m_expanded.erase(entry);
  if (m_marked == entry) m_marked = nullptr;
  // The rows stay until the next layout, so a row of this entry must drop its chain now.
  for (CGrListItem* row : m_rows)
    if (row->GetModelObject() == entry)
      if (auto* chainRow = dynamic_cast<CGrNetListItem*>(row)) chainRow->ForgetChain();
  m_core.MarkLayoutDirty();
}
