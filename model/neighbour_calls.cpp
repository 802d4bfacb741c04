// What the model asks of the layers above it, through the interfaces it owns
// and the parts its document hands down: the figures that draw its objects,
// the delete commands, the chain tree views, the main frame and the online
// status requests.
#include <string>

#include "model/block.h"
#include "model/delete_commands.h"
#include "model/figure_factory.h"
#include "model/kop.h"
#include "model/main_frame.h"
#include "model/model_doc.h"
#include "model/node.h"
#include "model/status_req_list.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "model/transition.h"
#include "model/tree_over_view.h"

// A null document and a missing interface end up the same way, in NotBuilt. The reference is
// formed from the pointer right afterwards, so NotBuilt must not return; callers therefore use the
// result without a test.
IDeleteCommands& DeleteCommandsOf(CModelDoc* doc) {
  IDeleteCommands* commands = doc ? doc->Services().Neighbours().GetDeleteCommands() : nullptr;
  if (!commands) NotBuilt("the delete commands");
  return *commands;
}

IFigureFactory& FiguresOf(CModelDoc* doc) {
  IFigureFactory* figures = doc ? doc->Services().Neighbours().GetFigureFactory() : nullptr;
  if (!figures) NotBuilt("the chart figures");
  return *figures;
}

IMainFrame& MainFrameOf(CModelDoc* doc) {
  IMainFrame* frame = doc ? doc->Services().Neighbours().GetMainFrame() : nullptr;
  if (!frame) NotBuilt("the main frame");
  return *frame;
}

namespace {

// A command of the kind targeted at the object; null when the command does
// not take the target.
std::unique_ptr<ITqCommand> Targeted(IDeleteCommands& commands, DeleteCmdKind kind, CModelDoc* doc, CNode* node,
                                     CLObject* target) {
  // A null result means either that no command was created or that it refused the target. In the
  // second case the command is destroyed here, so callers only ever hold a command that has its
  // target.
  std::unique_ptr<ITqCommand> cmd = commands.Create(kind, doc, node);
  if (!cmd || !cmd->SetTargetModel(target)) return nullptr;
  return cmd;
}

// Left, Mid or Right figure by the node's place in its row.
NodeFigure RowFigure(const CNode* node, NodeFigure left) {
  // The arithmetic needs the Left, Mid and Right values of each kind to stand consecutively in
  // NodeFigure. No left neighbour adds 0, neighbours on both sides add 1, and only a left
  // neighbour adds 2; a node alone in its row counts as Left. A middle node with kSimBegLeft thus
  // yields the value kSimBegLeft + 1.
  const int offset = !node->m_left ? 0 : !node->m_right ? 2 : 1;
  return static_cast<NodeFigure>(static_cast<int>(left) + offset);
}

// Steps 1, 2 and 4 of a step's or transition's delete command around the
// chain test of step 3.
template <typename ChainTest>
std::unique_ptr<ITqCommand> DeleteStepOrTransition(CNode* node, CModelDoc* doc, ChainTest chainTest) {
  // The order of the tests decides which command wins: a partner comes before the chain, and the
  // chain before the single element. chainTest is called only when there is no partner.
  IDeleteCommands& commands = DeleteCommandsOf(doc);
  if (!commands.CanExecute(DeleteCmdKind::kStepOrTransition, node)) return nullptr;
  CNode* partner = nullptr;
  if (commands.FindPartner(node, partner)) {
    // Once a partner is found the branch is the only choice: if it cannot be deleted, the answer
    // is null and there is no falling back to the chain or the single element.
    if (!commands.CanExecute(DeleteCmdKind::kBranch, partner)) return nullptr;
    return Targeted(commands, DeleteCmdKind::kBranch, doc, node, partner);
  }
  // Unlike the partner case, this one is allowed to fail: when the chain command is not executable
  // or refuses the node, control goes on to the plain delete below.
  if (chainTest() && commands.CanExecute(DeleteCmdKind::kChain, node)) {
    if (auto cmd = Targeted(commands, DeleteCmdKind::kChain, doc, nullptr, node)) return cmd;
  }
  return Targeted(commands, DeleteCmdKind::kStepOrTransition, doc, nullptr, node);
}

// A null node counts as an end, so callers can pass a successor link without testing it first.
bool EndsChain(const CNode* node) {
  return !node || node->GetType() == kTypeJump || node->GetType() == kTypeChainEnd;
}

}  // namespace

// Figures.

std::unique_ptr<IGrObj> CStep::CreateGrObj(int x, int y, CLayoutContext* ctx) {
  // The figure factory is reached through the object's own document, whereas the delete commands
  // below use the document passed in. The initial flag goes along as it is at the time of the
  // call.
  return FiguresOf(GetDocument()).CreateStepFigure(this, x, y, m_initial, ctx);
}

std::unique_ptr<IGrObj> CTransition::CreateGrObj(int x, int y, CLayoutContext* ctx) {
  return FiguresOf(GetDocument()).CreateTransitionFigure(this, x, y, ctx);
}

// Only the Left figure is named here; RowFigure moves on to Mid or Right from the links to the row
// neighbours, so these must be set before the figure is created.
std::unique_ptr<IGrObj> CSimBranchBegin::CreateGrObj(int x, int y, CLayoutContext* ctx) {
  return FiguresOf(GetDocument()).CreateNodeFigure(RowFigure(this, NodeFigure::kSimBegLeft), this, x, y, ctx);
}

std::unique_ptr<IGrObj> CSimBranchEnd::CreateGrObj(int x, int y, CLayoutContext* ctx) {
  return FiguresOf(GetDocument()).CreateNodeFigure(RowFigure(this, NodeFigure::kSimEndLeft), this, x, y, ctx);
}

std::unique_ptr<IGrObj> CAltBranchBegin::CreateGrObj(int x, int y, CLayoutContext* ctx) {
  return FiguresOf(GetDocument()).CreateNodeFigure(RowFigure(this, NodeFigure::kAltBegLeft), this, x, y, ctx);
}

std::unique_ptr<IGrObj> CAltBranchEnd::CreateGrObj(int x, int y, CLayoutContext* ctx) {
  return FiguresOf(GetDocument()).CreateNodeFigure(RowFigure(this, NodeFigure::kAltEndLeft), this, x, y, ctx);
}

std::unique_ptr<IGrObj> CJump::CreateGrObj(int x, int y, CLayoutContext* ctx) {
  return FiguresOf(GetDocument()).CreateNodeFigure(NodeFigure::kJump, this, x, y, ctx);
}

std::unique_ptr<IGrObj> CDestOfJump::CreateGrObj(int x, int y, CLayoutContext* ctx) {
  return FiguresOf(GetDocument()).CreateNodeFigure(NodeFigure::kDestOfJump, this, x, y, ctx);
}

std::unique_ptr<IGrObj> CPitTransition::CreateGrObj(int x, int y, CLayoutContext* ctx) {
  return FiguresOf(GetDocument()).CreateNodeFigure(NodeFigure::kPitTransition, this, x, y, ctx);
}

std::unique_ptr<IGrObj> CTqNetwork::CreateListItem(CWnd* window, int x, int y, CLayoutContext* ctx) {
  return FiguresOf(GetDocument()).CreateNetListItem(this, x, y, ctx, window);
}

// Delete commands.

std::unique_ptr<ITqCommand> CStep::CreateDeleteCmd(CModelDoc* doc) {
  return DeleteStepOrTransition(this, doc, [this] {
    // The step is last when nothing follows it, or when a deleted node follows and after that
    // comes nothing, a jump or a chain end. Step, deleted transition, jump passes; with a
    // transition that is not deleted the test fails.
    const bool lastInChain = !m_succ || (m_succ->IsDeleted() && EndsChain(m_succ->m_succ));
    if (!lastInChain) return false;
    // Above the step only jump destinations may stand; the first node of another type rules the
    // chain delete out. With no node above, the loop does not run and the test holds.
    for (const CNode* above = m_pred; above; above = above->m_pred) {
      if (above->GetType() != kTypeDestOfJump) return false;
    }
    return true;
  });
}

std::unique_ptr<ITqCommand> CTransition::CreateDeleteCmd(CModelDoc* doc) {
  return DeleteStepOrTransition(this, doc, [this] {
    // The counterpart of the step's test: the step directly above must already be deleted and be
    // the head of the chain. Here nothing at all may follow, so even a jump below leads to the
    // plain delete.
    return m_pred && m_pred->IsStep() && m_pred->IsDeleted() && !m_pred->m_pred && !m_succ;
  });
}

std::unique_ptr<ITqCommand> CSimBranchBegin::CreateDeleteCmd(CModelDoc* doc) {
  IDeleteCommands& commands = DeleteCommandsOf(doc);
  if (!commands.CanExecute(DeleteCmdKind::kBranch, this)) return nullptr;
  // The branch begin is handed over both as the node and as the target, while a step or transition
  // with a partner passes itself as the node and the partner as the target.
  return Targeted(commands, DeleteCmdKind::kBranch, doc, this, this);
}

std::unique_ptr<ITqCommand> CAltBranchBegin::CreateDeleteCmd(CModelDoc* doc) {
  IDeleteCommands& commands = DeleteCommandsOf(doc);
  if (!commands.CanExecute(DeleteCmdKind::kBranch, this)) return nullptr;
  return Targeted(commands, DeleteCmdKind::kBranch, doc, this, this);
}

std::unique_ptr<ITqCommand> CSimBranchEnd::CreateDeleteCmd(CModelDoc* doc) {
  IDeleteCommands& commands = DeleteCommandsOf(doc);
  if (!commands.CanExecute(DeleteCmdKind::kSimEnd, this)) return nullptr;
  // The end nodes have command kinds of their own and pass no node, only themselves as the target.
  return Targeted(commands, DeleteCmdKind::kSimEnd, doc, nullptr, this);
}

std::unique_ptr<ITqCommand> CAltBranchEnd::CreateDeleteCmd(CModelDoc* doc) {
  IDeleteCommands& commands = DeleteCommandsOf(doc);
  if (!commands.CanExecute(DeleteCmdKind::kAltEnd, this)) return nullptr;
  return Targeted(commands, DeleteCmdKind::kAltEnd, doc, nullptr, this);
}

std::unique_ptr<ITqCommand> CJump::CreateDeleteCmd(CModelDoc* doc) {
  // A jump without a destination has no delete command. The test comes before DeleteCommandsOf, so
  // this answer does not depend on the interface being present.
  if (!GetDestination()) return nullptr;
  return Targeted(DeleteCommandsOf(doc), DeleteCmdKind::kJump, doc, nullptr, this);
}

std::unique_ptr<ITqCommand> CDestOfJump::CreateDeleteCmd(CModelDoc* doc) {
  // The same command kind as for the jump, here with the destination as its target. No CanExecute
  // is asked first, so only Create or SetTargetModel can turn the request down.
  return Targeted(DeleteCommandsOf(doc), DeleteCmdKind::kJump, doc, nullptr, this);
}

std::unique_ptr<ITqCommand> CPitTransition::CreateDeleteCmd(CModelDoc* doc) {
  return Targeted(DeleteCommandsOf(doc), DeleteCmdKind::kPitTrans, doc, nullptr, this);
}

std::unique_ptr<ITqCommand> CTqNetwork::CreateDeleteCmd(CModelDoc* doc) {
  if (!CanDeleteChain()) return nullptr;
  // The target is the network itself, whereas a step or transition that asks for the same kind
  // passes its node. SetTargetModel therefore has to cope with both.
  return Targeted(DeleteCommandsOf(doc), DeleteCmdKind::kChain, doc, nullptr, this);
}

// Chain tree views.

CTqNetwork::~CTqNetwork() {
  // The views are told from the destructor body, while the network's own members still exist;
  // after the call the pointer must not be kept. A network without a document has no views to
  // reach and tells nobody.
  CModelDoc* doc = GetDocument();
  if (!doc) return;
  for (ITreeOverView* view : doc->Services().Neighbours().GetTreeOverViews()) {
    if (view) view->OnNetworkGone(this);
  }
}

// Status requests.

int CStep::AddStatusRequests(CStatusReqContext* ctx) {
  if (!ctx || !ctx->list) return 0;
  BOOL added = FALSE;
  // Exactly one request is offered per step: the full one or the flags only. The result counts
  // what the list took, so a request it turns down gives 0.
  if (ctx->fullStatus) {
    added = ctx->list->Add(std::make_unique<CStatusReqStep>(GetNumber(), 0), kReqStep, ctx->addrByte, ctx->addrWord);
  } else {
    added = ctx->list->Add(std::make_unique<CStatusStepFlags>(GetNumber(), 0), kReqStepFlags, ctx->addrByte,
                           ctx->addrWord);
  }
  return added ? 1 : 0;
}

int CTransition::AddStatusRequests(CStatusReqContext* ctx) {
  if (!ctx || !ctx->list) return 0;
  int fromCondition = 0;
  if (GetCondition() && ctx->fullStatus) {
    // The number goes into the shared context before the condition is asked, so that it is there
    // during that call; it stays set afterwards.
    ctx->number = GetNumber();
    fromCondition = GetCondition()->AddStatusRequests(ctx);
  }
  // The flags request is offered with or without full status, and also when the condition added
  // nothing. If the condition reports 3 and this one is taken, the result is 4.
  const BOOL added = ctx->list->Add(std::make_unique<CStatusTransFlags>(GetNumber(), 0), kReqTransFlags,
                                    ctx->addrByte, ctx->addrWord);
  return fromCondition + (added ? 1 : 0);
}
