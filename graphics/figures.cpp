#include "graphics/figures.h"

#include "graphics/figures/gr_branch.h"
#include "graphics/figures/gr_jump.h"
#include "graphics/figures/gr_step.h"
#include "graphics/figures/gr_transition.h"
#include "graphics/figures/layout_context.h"
#include "model/step.h"
#include "model/transition.h"
#include "platform/base/not_built.h"

namespace {

CGrDrawInfo* InfoOf(CLayoutContext* ctx) { return ctx ? ctx->GetDrawInfo() : nullptr; }

std::unique_ptr<IGrObj> BranchPiece(CGrBranch::Kind kind, int column, CNode* node, int x, int y,
                                    CGrDrawInfo* info) {
  const CGrBranch::Piece piece = column == 0   ? CGrBranch::Piece::Left
                                 : column == 1 ? CGrBranch::Piece::Mid
                                               : CGrBranch::Piece::Right;
  return std::make_unique<CGrBranch>(kind, piece, node, x, y, info);
}

}  // namespace

std::unique_ptr<IGrObj> CChartFigureFactory::CreateNodeFigure(NodeFigure kind, CNode* node, int x, int y,
                                                              CLayoutContext* ctx) {
  CGrDrawInfo* info = InfoOf(ctx);
  const int k = static_cast<int>(kind);
  if (kind <= NodeFigure::kSimBegRight) return BranchPiece(CGrBranch::Kind::SimBegin, k, node, x, y, info);
  if (kind <= NodeFigure::kSimEndRight) return BranchPiece(CGrBranch::Kind::SimEnd, k - 3, node, x, y, info);
  if (kind <= NodeFigure::kAltBegRight) return BranchPiece(CGrBranch::Kind::AltBegin, k - 6, node, x, y, info);
  if (kind <= NodeFigure::kAltEndRight) return BranchPiece(CGrBranch::Kind::AltEnd, k - 9, node, x, y, info);
  switch (kind) {
    case NodeFigure::kJump:
      return std::make_unique<CGrJump>(node, x, y, info);
    case NodeFigure::kDestOfJump:
      return std::make_unique<CGrDestOfJump>(node, x, y, info);
    case NodeFigure::kPitTransition:
      return std::make_unique<CGrPitTransition>(node, x, y, info);
    default:
      return nullptr;
  }
}
std::unique_ptr<IGrObj> CChartFigureFactory::CreateStepFigure(CStep* step, int x, int y, BOOL initial,
                                                              CLayoutContext* ctx) {
  return std::make_unique<CGrStep>(step, x, y, initial, InfoOf(ctx));
}
std::unique_ptr<IGrObj> CChartFigureFactory::CreateTransitionFigure(CTransition* trans, int x, int y,
                                                                    CLayoutContext* ctx) {
  return std::make_unique<CGrTransition>(trans, x, y, InfoOf(ctx));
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
