#include "graphics/figures.h"

#include "platform/base/not_built.h"

std::unique_ptr<IGrObj> CChartFigureFactory::CreateNodeFigure(NodeFigure, CNode*, int, int, CLayoutContext*) {
  NotBuilt("the node figures");
}
std::unique_ptr<IGrObj> CChartFigureFactory::CreateStepFigure(CStep*, int, int, BOOL, CLayoutContext*) {
  NotBuilt("CGrStep");
}
std::unique_ptr<IGrObj> CChartFigureFactory::CreateTransitionFigure(CTransition*, int, int, CLayoutContext*) {
  NotBuilt("CGrTransition");
}
std::unique_ptr<IGrObj> CChartFigureFactory::CreateNetListItem(CTqNetwork*, int, int, CLayoutContext*, CWnd*) {
  NotBuilt("CGrNetListItem");
}
std::unique_ptr<IGrObj> CChartFigureFactory::CreateActListFigure(CActList*, CLayoutContext*, int, int, int,
                                                                 std::vector<IGrObj*>*) {
  NotBuilt("CGrActList");
}
std::unique_ptr<IGrObj> CChartFigureFactory::CreateBlockCommentFigure(CBlockComment*, int, int, int) {
  NotBuilt("CGrBlockComment");
}
std::unique_ptr<IGrObj> CChartFigureFactory::CreateStepCommentFigure(CStepComment*, int, int, int) {
  NotBuilt("CGrStepComment");
}
std::unique_ptr<IGrOperandTable> CChartFigureFactory::CreateOperandTableFigure(COperandTable*, int, int, int,
                                                                               CModelDoc*) {
  NotBuilt("CGrOperandTable");
}
std::unique_ptr<IGrObj> CChartFigureFactory::CreateLocalReferencesFigure(CLocalReferences*, BOOL, int, int,
                                                                         CLayoutContext*) {
  NotBuilt("CGrLocalReferences");
}
