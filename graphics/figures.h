// The chart figures as the chart model creates them, through the figure
// factory that the document hands down. The layout context carries the
// drawing information (graphics/figures/layout_context.h).
#pragma once

#include "model/figure_factory.h"

// The node, step and transition figures are built; the other operations
// throw CNotBuiltError.
class CChartFigureFactory : public IFigureFactory {
 public:
  std::unique_ptr<IGrObj> CreateNodeFigure(NodeFigure kind, CNode* node, int x, int y, CLayoutContext* ctx) override;
  std::unique_ptr<IGrObj> CreateStepFigure(CStep* step, int x, int y, BOOL initial, CLayoutContext* ctx) override;
  std::unique_ptr<IGrObj> CreateTransitionFigure(CTransition* trans, int x, int y, CLayoutContext* ctx) override;
  std::unique_ptr<IGrObj> CreateNetListItem(CTqNetwork* entry, int x, int y, CLayoutContext* ctx,
                                            CWnd* window) override;
  std::unique_ptr<IGrObj> CreateActListFigure(CActList* list, CLayoutContext* ctx, int a, int b, int c,
                                              std::vector<IGrObj*>* parts) override;
  std::unique_ptr<IGrObj> CreateBlockCommentFigure(CBlockComment* comment, int a, int b, int c) override;
  std::unique_ptr<IGrObj> CreateStepCommentFigure(CStepComment* comment, int a, int b, int c) override;
  std::unique_ptr<IGrOperandTable> CreateOperandTableFigure(COperandTable* table, int a, int b, int c,
                                                            CModelDoc* doc) override;
  std::unique_ptr<IGrObj> CreateLocalReferencesFigure(CLocalReferences* refs, BOOL flag, int x, int y,
                                                      CLayoutContext* ctx) override;
};
