#include "graphics/figures.h"

#include <string>

#include "model/model_doc.h"

std::unique_ptr<CGrObj> CChartFigureFactory::CreateNodeFigure(NodeFigure, CNode*, int, int, CLayoutContext*) {
  NotBuilt("the node figures");
}
std::unique_ptr<CGrObj> CChartFigureFactory::CreateStepFigure(CStep*, int, int, BOOL, CLayoutContext*) {
  NotBuilt("CGrStep");
}
std::unique_ptr<CGrObj> CChartFigureFactory::CreateTransitionFigure(CTransition*, int, int, CLayoutContext*) {
  NotBuilt("CGrTransition");
}
std::unique_ptr<CGrObj> CChartFigureFactory::CreateNetListItem(CTqNetwork*, int, int, CLayoutContext*, CWnd*) {
  NotBuilt("CGrNetListItem");
}

std::unique_ptr<CGrObj> CFigureFactory::CreateActListFigure(CActList*, CLayoutContext*, int, int, int,
                                                            std::vector<CGrObj*>*) {
  NotBuilt("CGrActList");
}
std::unique_ptr<CGrObj> CFigureFactory::CreateBlockCommentFigure(CBlockComment*, int, int, int) {
  NotBuilt("CGrBlockComment");
}
std::unique_ptr<CGrObj> CFigureFactory::CreateStepCommentFigure(CStepComment*, int, int, int) {
  NotBuilt("CGrStepComment");
}
std::unique_ptr<CGrOperandTable> CFigureFactory::CreateOperandTableFigure(COperandTable*, int, int, int, CModelDoc*) {
  NotBuilt("CGrOperandTable");
}
std::unique_ptr<CGrObj> CFigureFactory::CreateLocalReferencesFigure(CLocalReferences*, BOOL, int, int,
                                                                    CLayoutContext*) {
  NotBuilt("CGrLocalReferences");
}
