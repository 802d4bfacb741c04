// The tree overview's side of its rows: the rows of the last layout in
// their order, the expanded state per model object (it outlives every
// layout), and what a row asks of its view, answered through the chart
// view's core. It is also the tree view the model tells when a chain entry
// goes.
#pragma once

#include <map>
#include <vector>

#include "graphics/figures/gr_tree_row.h"
#include "model/tree_over_view.h"

class CChartViewCore;

class CTreeOverViewRows : public IGrTreeView, public ITreeOverView {
 public:
  explicit CTreeOverViewRows(CChartViewCore& core) : m_core(core) {}

  // Before a layout: the rows of the last one go with it.
  void ClearRows() { m_rows.clear(); }
  const std::vector<CGrListItem*>& Rows() const { return m_rows; }
  // The row that holds an object (the last one that does), none without.
  CGrListItem* RowOf(const CLObject* object) const;
  // The first row that holds an object, none without.
  CGrListItem* FirstRowOf(const CLObject* object) const;
  // The marked row follows the focus object; without a row holding it the
  // mark stays where it was (also across layouts).
  void MarkCurrentRow();
  // The last row holding the object becomes the marked one, the one
  // marked before is released; nothing changes when no row holds it.
  void MarkRowOf(const CLObject* object);
  // The marked row (the first whose mark is set), none without.
  CGrListItem* FindMarkedFigure() const { return GetCurrentRow(); }

  // ---- IGrTreeView
  bool IsExpanded(const CLObject* object) const override;
  void SetExpanded(const CLObject* object, bool expanded) override;
  void AddRow(CGrListItem* row) override { m_rows.push_back(row); }
  int IndexOfRoot(const CLObject* object) const override;
  CGrListItem* GetRow(int index) const override;
  int GetRowCount() const override { return static_cast<int>(m_rows.size()); }
  CGrListItem* GetCurrentRow() const override;
  CLObject* GetFocusObject() const override;
  bool IsSelected(const CLObject* object) const override;
  bool IsSelectionBusy() const override { return false; }
  void SelectObject(CLObject* object) override;
  void ShowModelObject(CLObject* object, int mode) override;
  void UpdateOrInvalidate(int hint) override;
  void ScrollPage(bool down) override;
  bool LayOutChain(CTqNetwork* chain, CPoint& point, std::vector<CGrObj*>& figures, CSize& size) override;
  void InvalidateLogical(const CRect& rect) override;

  // ---- ITreeOverView
  void OnNetworkGone(CTqNetwork* entry) noexcept override;

 private:
  CChartViewCore& m_core;
  std::vector<CGrListItem*> m_rows;
  std::map<const CLObject*, bool> m_expanded;
  // The model object of the marked row: rows go with each layout.
  const CLObject* m_marked = nullptr;
};
