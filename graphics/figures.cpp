/*
 * Turns objects of the chart model into the figures that draw them. A call takes what the figure
 * needs out of the layout context, such as drawing information, tree view, condition host or
 * delete commands, and hands a newly built figure to the caller, who owns it. A null context is
 * accepted: the figure then receives null for those things. The factory has no data members, so
 * calls may come in any order. Op lists pass through one shared helper, which also gives the list
 * a callback for building the figures of its conditions.
 */
#include "graphics/figures.h"

#include "graphics/figures/gr_act_item.h"
#include "graphics/figures/gr_act_list.h"
#include "graphics/figures/gr_branch.h"
#include "graphics/figures/gr_comment.h"
#include "graphics/figures/gr_condition.h"
#include "graphics/figures/gr_function_call.h"
#include "graphics/figures/gr_jump.h"
#include "graphics/figures/gr_local_references.h"
#include "graphics/figures/gr_op_list.h"
#include "graphics/figures/gr_operand_table.h"
#include "graphics/figures/gr_step.h"
#include "graphics/figures/gr_transition.h"
#include "graphics/figures/gr_tree_row.h"
#include "graphics/figures/layout_context.h"
#include "model/kop.h"
#include "model/step.h"
#include "model/transition.h"

namespace {

// Null in, null out, which spares the callers a check of their own. A figure must cope with
// missing drawing information itself; CGrActItem, for one, then skips its measuring.
CGrDrawInfo* InfoOf(CLayoutContext* ctx) { return ctx ? ctx->GetDrawInfo() : nullptr; }

std::unique_ptr<IGrObj> BranchPiece(CGrBranch::Kind kind, int column, CNode* node, int x, int y,
                                    CGrDrawInfo* info) {
  // Any column other than 0 or 1 ends up as the right piece, so the caller must pass an offset
  // counted from the left piece of its group.
  const CGrBranch::Piece piece = column == 0   ? CGrBranch::Piece::Left
                                 : column == 1 ? CGrBranch::Piece::Mid
                                               : CGrBranch::Piece::Right;
  return std::make_unique<CGrBranch>(kind, piece, node, x, y, info);
}

}  // namespace

std::unique_ptr<IGrObj> CChartFigureFactory::CreateNodeFigure(NodeFigure kind, CNode* node, int x, int y,
                                                              CLayoutContext* ctx) {
  CGrDrawInfo* info = InfoOf(ctx);
  // The tests below rely on the enumerators running in groups of three (left, mid, right) in the
  // order tested. Subtracting the start of the group gives the column: value 7 gets past the
  // groups 0 to 2 and 3 to 5, and 7 - 6 = 1 makes the mid piece of an AltBegin. An enumerator
  // inserted among them would shift the later pieces.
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
    // Kinds without a figure here give null, so the result has to be checked before use.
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
std::unique_ptr<IGrObj> CChartFigureFactory::CreateNetListItem(CTqNetwork* chain, int x, int y, CLayoutContext* ctx,
                                                               CWnd*) {
  return std::make_unique<CGrNetListItem>(chain, x, y, InfoOf(ctx), ctx ? ctx->GetTreeView() : nullptr);
}
std::unique_ptr<IGrObj> CChartFigureFactory::CreateActListFigure(CActList* list, CLayoutContext* ctx, int x, int y,
                                                                 IGrObj* stepFigure, std::vector<IGrObj*>* parts) {
  // The cast gives null for a null step figure and for one that is no CGrObj; the table is then
  // built with a null step.
  auto* step = dynamic_cast<CGrObj*>(stepFigure);
  auto table = std::make_unique<CGrActList>(list, step, x, y, InfoOf(ctx));
  // The parts list gets bare pointers, the rows first and the table after them. The table itself
  // belongs to the returned pointer, so its entry is valid only as long as the caller keeps the
  // result.
  if (parts) {
    std::vector<CGrObj*> rows;
    table->CollectRows(rows);
    parts->insert(parts->end(), rows.begin(), rows.end());
    parts->push_back(table.get());
  }
  return table;
}
std::unique_ptr<IGrObj> CChartFigureFactory::CreateActItemFigure(CActItem* item, int x, int y, CLayoutContext* ctx) {
  // The null list marks a line that stands alone, outside a table, which makes it format itself at
  // once by characters per line.
  return CreateGrActItem(item, x, y, nullptr, InfoOf(ctx));
}
std::unique_ptr<IGrObj> CChartFigureFactory::CreateBlockCommentFigure(CBlockComment* comment, int x, int y,
                                                                      CLayoutContext* ctx) {
  return std::make_unique<CGrBlockComment>(comment, x, y, InfoOf(ctx));
}
std::unique_ptr<IGrObj> CChartFigureFactory::CreateStepCommentFigure(CStepComment* comment, int x, int y,
                                                                     CLayoutContext* ctx) {
  return std::make_unique<CGrStepComment>(comment, x, y, InfoOf(ctx));
}
std::unique_ptr<IGrOperandTable> CChartFigureFactory::CreateOperandTableFigure(COperandTable* table, int x, int y,
                                                                               CLayoutContext* ctx, CModelDoc*) {
  if (!table) return nullptr;
  return std::make_unique<CGrOperandTable>(table, x, y, InfoOf(ctx));
}
std::unique_ptr<IGrObj> CChartFigureFactory::CreateFunctionCallFigure(CFunctionCall* call, int x, int y,
                                                                      CLayoutContext* ctx) {
  return std::make_unique<CGrFunctionCall>(call, x, y, InfoOf(ctx));
}
std::unique_ptr<IGrObj> CChartFigureFactory::CreateOpListFigure(COpList* list, int x, int y, CLayoutContext* ctx) {
  // The frame is asked for in a permanent view; without a context there is none.
  return MakeOpListFigure(list, x, y, ctx, ctx ? ctx->IsPermanentView() : FALSE);
}
std::unique_ptr<IGrObj> CChartFigureFactory::CreateOpListFigureUnder(COpList* list, IGrObj* parent, int x,
                                                                     int y, CLayoutContext* ctx) {
  if (!list) return nullptr;
  auto figure = MakeOpListFigure(list, x, y, ctx, FALSE);
  // The static cast holds because MakeOpListFigure builds a CGrOpList in every case. A parent that
  // is no container is passed on as null.
  static_cast<CGrObj*>(figure.get())->SetParent(dynamic_cast<CGrContainer*>(parent));
  return figure;
}
std::unique_ptr<IGrObj> CChartFigureFactory::MakeOpListFigure(COpList* list, int x, int y,
                                                              CLayoutContext* ctx, BOOL frame) {
  // The conditions of the list get their figures as every condition does,
  // hosted by the same view.
  auto conditions = [ctx](CLObject* entry, int cx, int cy, CGrDrawInfo* info) -> std::unique_ptr<CGrObj> {
    // An entry that is no CKop gets no figure. The lambda holds a copy of the context pointer, not
    // of the context, so the context must live as long as the callback may be called.
    auto* kop = dynamic_cast<CKop*>(entry);
    if (!kop) return nullptr;
    return std::make_unique<CGrCondition>(kop, cx, cy, info, ctx ? ctx->GetConditionHost() : nullptr,
                                          ctx ? ctx->GetDeleteCommands() : nullptr);
  };
  return std::make_unique<CGrOpList>(list, x, y, InfoOf(ctx), frame, conditions);
}
std::unique_ptr<IGrObj> CChartFigureFactory::CreateOpListItem(COpList* list, int x, int y,
                                                              CLayoutContext* ctx, CWnd*) {
  return std::make_unique<CGrOpListItem>(list, x, y, InfoOf(ctx), ctx ? ctx->GetTreeView() : nullptr,
                                         ctx ? ctx->GetConditionFigures() : nullptr);
}
std::unique_ptr<IGrObj> CChartFigureFactory::CreateConditionFigure(CKop* condition, int x, int y,
                                                                   CLayoutContext* ctx) {
  // Takes the same host and delete commands as the callback in MakeOpListFigure; a change to one
  // belongs in the other, or conditions would behave differently inside a list.
  return std::make_unique<CGrCondition>(condition, x, y, InfoOf(ctx), ctx ? ctx->GetConditionHost() : nullptr,
                                        ctx ? ctx->GetDeleteCommands() : nullptr);
}
std::unique_ptr<IGrObj> CChartFigureFactory::CreateLocalReferencesFigure(CLocalReferences* refs, BOOL forward,
                                                                         int x, int y, CLayoutContext* ctx) {
  return std::make_unique<CGrLocalReferences>(refs, forward, x, y, InfoOf(ctx));
}
