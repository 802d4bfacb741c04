// The chart figures as the chart model creates them, through the figure
// factory that the document hands down. The layout context carries the
// drawing information (graphics/figures/layout_context.h).
#pragma once

#include "model/figure_factory.h"

// Every figure but the net list item and the local references is built;
// those two throw CNotBuiltError.
class CChartFigureFactory : public IFigureFactory {
 public:
  // The kind alone selects the class, and for branches also the piece; the result may be null.
  std::unique_ptr<IGrObj> CreateNodeFigure(NodeFigure kind, CNode* node, int x, int y, CLayoutContext* ctx) override;
  std::unique_ptr<IGrObj> CreateStepFigure(CStep* step, int x, int y, BOOL initial, CLayoutContext* ctx) override;
  std::unique_ptr<IGrObj> CreateTransitionFigure(CTransition* trans, int x, int y, CLayoutContext* ctx) override;
  std::unique_ptr<IGrObj> CreateNetListItem(CTqNetwork* entry, int x, int y, CLayoutContext* ctx,
                                            CWnd* window) override;
  // When parts is not null, the new figures are appended to it and its present entries stay. The
  // pointers added there do not carry ownership.
  std::unique_ptr<IGrObj> CreateActListFigure(CActList* list, CLayoutContext* ctx, int x, int y, IGrObj* stepFigure,
                                              std::vector<IGrObj*>* parts) override;
  // Gives a call line, a two-line action or a plain line, depending on the item; a null item gives
  // null.
  std::unique_ptr<IGrObj> CreateActItemFigure(CActItem* item, int x, int y, CLayoutContext* ctx) override;
  std::unique_ptr<IGrObj> CreateBlockCommentFigure(CBlockComment* comment, int x, int y,
                                                   CLayoutContext* ctx) override;
  std::unique_ptr<IGrObj> CreateStepCommentFigure(CStepComment* comment, int x, int y, CLayoutContext* ctx) override;
  // Gives null for a null table. The document argument is not used by this factory.
  std::unique_ptr<IGrOperandTable> CreateOperandTableFigure(COperandTable* table, int x, int y, CLayoutContext* ctx,
                                                            CModelDoc* doc) override;
  std::unique_ptr<IGrObj> CreateFunctionCallFigure(CFunctionCall* call, int x, int y, CLayoutContext* ctx) override;
  std::unique_ptr<IGrObj> CreateOpListItem(COpList* list, int x, int y, CLayoutContext* ctx,
                                           CWnd* window) override;
  std::unique_ptr<IGrObj> CreateOpListFigure(COpList* list, int x, int y, CLayoutContext* ctx) override;
  // Differs from CreateOpListFigure in two ways: the figure is tied to a parent and never gets a
  // frame, whatever the view. A null list gives null.
  std::unique_ptr<IGrObj> CreateOpListFigureUnder(COpList* list, IGrObj* parent, int x, int y,
                                                  CLayoutContext* ctx) override;
  std::unique_ptr<IGrObj> CreateConditionFigure(CKop* condition, int x, int y, CLayoutContext* ctx) override;
  std::unique_ptr<IGrObj> CreateLocalReferencesFigure(CLocalReferences* refs, BOOL flag, int x, int y,
                                                      CLayoutContext* ctx) override;

 private:
  // Static because it needs nothing but its arguments. Both op list calls that return a list
  // figure go through it, so conditions are set up in one place; they differ in the frame they ask
  // for.
  static std::unique_ptr<IGrObj> MakeOpListFigure(COpList* list, int x, int y, CLayoutContext* ctx,
                                                  BOOL frame);
};
