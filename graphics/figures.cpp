#include "graphics/figures.h"

#include <string>

#include "model/model_doc.h"

namespace {

[[noreturn]] void NotBuilt(const char* what) {
  throw CNotBuiltError(std::string(what) + " is not built yet");
}

}  // namespace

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
