/*
 * Supplies the figures a chart layout asks for: condition figures go through the callbacks in
 * `m_conditions`, connectors and page arrows are built here, and a transition figure is asked
 * where its bar lies.
 */
#include "graphics/layout/chart_layout_figures.h"

#include "graphics/figures/gr_arrow.h"
#include "graphics/figures/gr_connector.h"
#include "graphics/figures/gr_transition.h"
#include "graphics/layout/pr_page.h"
#include "platform/base/not_built.h"

std::unique_ptr<CGrObj> CChartLayoutFigures::CreateCondition(CKop* condition, int x, int y, CGrObj* node,
                                                             CGrDrawInfo* info) {
  // Testing the callback first lets NotBuilt name what is absent; calling an empty std::function
  // would only throw std::bad_function_call.
  if (!m_conditions.create) NotBuilt("the condition figures");
  return m_conditions.create(condition, x, y, node, info);
}

int CChartLayoutFigures::ConditionLineY(const CGrObj& condition) const {
  if (!m_conditions.lineY) NotBuilt("the condition figures' connection line");
  return m_conditions.lineY(condition);
}

int CChartLayoutFigures::TransitionBarY(const CGrObj& transition) const {
  // The pointer cast gives null for another kind of figure, whose top edge then serves as the bar.
  const auto* t = dynamic_cast<const CGrTransition*>(&transition);
  return t ? t->GetBarY() : transition.GetTop();
}

void CChartLayoutFigures::AdjustConditionWidth(CGrObj& condition, int width) {
  if (!m_conditions.adjustWidth) NotBuilt("the condition figures' width adjustment");
  m_conditions.adjustWidth(condition, width);
}

std::unique_ptr<CGrObj> CChartLayoutFigures::CreateConnector(const std::string& text, const CRect& rect,
                                                             CGrDrawInfo* info) {
  return std::make_unique<CGrConnector>(text, rect, info);
}

// Reads the neighbour numbers now, in the order above, below, left, right, so NumberPages sets
// them before asking for the arrow.
std::unique_ptr<CGrObj> CChartLayoutFigures::CreatePageReference(CPrPage* page, CModelDoc*) {
  return std::make_unique<CGrArrow>(page, m_job,
                                    std::array<int, 4>{page->above, page->below, page->left, page->right});
}
