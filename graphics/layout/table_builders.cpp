// The builders that lay out tables rather than chains: the operand-table
// view, the permanent-instructions view and the rows of an action table.
#include <algorithm>

#include "graphics/figures/gr_op_list.h"
#include "graphics/layout/grid_factory.h"
#include "model/block.h"
#include "model/kop.h"
#include "model/model_doc.h"
#include "model/op_list.h"

// Turns block contents into positioned figures and reports the rectangle they cover. The two view
// builders clear first, adopt new figures, append them to Figures() and pass the measured extent
// to SetTotals. In the permanent view, Build calls PlaceList for the lists it shows and stacks
// them downwards. The action-list builder creates no figures: it aligns and stacks the rows
// already in m_rows.
CRect CGridFactoryOpdView::Build(int x, int, CGrDrawInfo* info, BOOL) {
  Clear(true);
  CBlock* block = m_doc ? m_doc->GetBlock() : nullptr;
  if (block) {
    CGrObj* table = Adopt(block->CreateGrBlockOperandTable(x + 100, 150, Context(info), m_doc));
    if (table) Figures().AddTail(table);
  }
  const CRect extent = GetExtent(Figures().List());
  SetTotals(extent);
  return extent;
}

// m_pre and m_post are plain pointers into the previous layout, so they are reset along with the
// base class's own clearing.
void CGridFactoryPermanentView::Clear(bool destroy) {
  CGridFactory::Clear(destroy);
  m_nodes.RemoveAll();
  m_conditions.RemoveAll();
  m_actions.RemoveAll();
  m_pre = nullptr;
  m_post = nullptr;
}

CGrObj* CGridFactoryPermanentView::PlaceList(BOOL atBegin, int x, int y, CGrDrawInfo* info) {
  CBlock* block = m_doc ? m_doc->GetBlock() : nullptr;
  if (!block) return nullptr;
  CGrOpList::ConditionFigureMaker conditions;
  if (ILayoutFigures* figures = GetLayoutFigures())
    conditions = [figures](CLObject* condition, int cx, int cy, CGrDrawInfo* di) {
      return figures->CreateCondition(static_cast<CKop*>(condition), cx, cy, nullptr, di);
    };
  auto figure = std::make_unique<CGrOpList>(block->GetPermanentList(atBegin), x, y, info, TRUE, conditions);
  CGrOpList* list = figure.get();
  Adopt(std::unique_ptr<CGrObj>(std::move(figure)));
  Figures().AddTail(list);
  list->CollectChildren(&Figures());
  return list;
}

CRect CGridFactoryPermanentView::Build(int x, int y, CGrDrawInfo* info, BOOL) {
  Clear(true);
  int cursor = y + 20;
  if (m_selector == 1 || m_printMode) {
    m_pre = PlaceList(TRUE, x, y + 20, info);
    if (!m_pre || m_pre->GetHeight() == 0)
      cursor = y;
    else
      cursor = m_pre->GetBottom() + 150;
  }
  if (m_selector == 0 || m_printMode) {
    // The second list hangs 20 below what is already placed, not at cursor: with y = 0 and a first
    // list ending at 320, cursor is 470 but this list starts at 340.
    const int b = Figures().GetCount() ? GetExtent(Figures().List()).bottom : y;
    m_post = PlaceList(FALSE, x, b + 20, info);
    cursor = GetExtent(Figures().List()).bottom + 150;
  }
  CBlock* block = m_doc ? m_doc->GetBlock() : nullptr;
  if (m_printMode && info && info->GetShowOperandList() && block) {
    CGrObj* pre = Adopt(block->CreateGrPreOperandTable(x, cursor, Context(info), m_doc));
    if (pre) {
      Figures().AddTail(pre);
      cursor = pre->GetBottom() + 100;
    }
    CGrObj* post = Adopt(block->CreateGrPostOperandTable(x, cursor, Context(info), m_doc));
    if (post) Figures().AddTail(post);
  }
  const CRect extent = GetExtent(Figures().List());
  SetTotals(extent);
  return extent;
}

CRect CGridFactoryActList::Build(int x, int y, CGrDrawInfo* info) {
  int first = 0;
  // The widest first column is found before any row is measured, because the next pass sets it on
  // each row and only then reads the figure's width.
  for (IRow* row : m_rows) first = std::max(first, row->GetFirstColumnWidth());
  int width = 0;
  for (IRow* row : m_rows) {
    row->SetFirstColumnWidth(first);
    width = std::max(width, row->Figure().GetWidth());
  }
  int running = y;
  for (IRow* row : m_rows) {
    CGrObj& f = row->Figure();
    f.SetSize(width, f.GetHeight());
    row->TellDrawInfo(info);
    f.SetPosition(x, running);
    // Rows of heights 40 and 60 from y = 10 land at 10 and 50; running ends at 110, so m_height
    // becomes 100.
    running += f.GetHeight();
  }
  m_width = m_rows.empty() ? 0 : width;
  m_height = running - y;
  return CRect(x, y, x + m_width, y + m_height);
}
