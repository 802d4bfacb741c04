/*
 * Implements the undoable commands that insert structure into a chart: single nodes, a step with
 * its transition, opened and closed branch paths, and whole chains. A single insert creates its
 * node through the block, links it in and leaves the rest to CCmdInsertNode. The compound commands
 * build such inserts as macro members and run them with a null list, and only the compound passes
 * the caller's list to CTqCommand. Do must come first, since it stores the members, nodes and
 * pointers that Undo and Redo reuse. Undo takes members back in reverse order, because a later
 * member may hang on a node an earlier one created. Closing a branch needs two picks before Do and
 * adds a sibling join on top of its inserts.
 */
#include "edit/commands/cmd_insert.h"

#include <utility>

#include "edit/commands/cmd_node_rules.h"
#include "edit/edit_common.h"
#include "model/block.h"
#include "model/comment.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "model/transition.h"

namespace {

using edit_detail::AsNode;
using edit_detail::BlockOf;

// The chain node of a step or transition whose name string the front
// should know under its present number and name.
void RegisterName(CNode* node) {
  // Nodes of other types pass through untouched, so callers may hand over every node of a chain
  // walk.
  if (node->IsStep()) {
    auto* step = static_cast<CStep*>(node);
    step->GetNameString().SetName(step->GetName(), TRUE);
  } else if (node->IsTransition()) {
    auto* trans = static_cast<CTransition*>(node);
    trans->GetNameString().SetName(trans->GetName(), TRUE);
  }
}

// Creates the node between `below` and its present successor. Kind 0 asks the block for a free
// step number, kind 1 for a transition number: with 4 free and the prefix "Step" the node becomes
// number 4, named "Step4". A result under 1 means no number; the node is then created with 0 and
// is neither named nor registered here.
template <class T>
T* NewStepOrTransition(CBlock* block, CNode* below, int kind, const char* prefix) {
  int number = block->GetFreeNumber(kind);
  T* node = block->Create<T>(below->GetDocument(), below->m_succ, below, number >= 1 ? number : 0, TRUE, TRUE);
  if (number >= 1) {
    node->SetNumber(number, FALSE);
    node->SetNameUnchecked(prefix + std::to_string(number));
    RegisterName(node);
  }
  return node;
}

}  // namespace

// ---- single nodes ------------------------------------------------------------------

int CCmdInsertOne::CanApplyToModel(CLObject* object) {
  // The test depends on the kind of the new node, not on the target alone; anything that is not a
  // chain node is refused.
  CNode* x = AsChainNode(object);
  if (!x) return 0;
  switch (m_kind) {
    case kTypeStep: return CanInsertStepBelow(x);
    case kTypeTransition: return CanInsertTransitionBelow(x);
    case kTypeJump: return CanInsertJumpBelow(x);
    case kTypeChainEnd: return CanInsertChainEndBelow(x);
    case kTypeAltBegin: return CanInsertAltBeginBelow(x);
    case kTypeSimBegin: return CanInsertSimBeginBelow(x);
    case kTypeAltEnd: return CanInsertAltEndBelow(x);
    case kTypeSimEnd: return CanInsertSimEndBelow(x);
    default: return 0;
  }
}

int CCmdInsertOne::GetToolKind() {
  switch (m_kind) {
    case kTypeStep: return 3;
    case kTypeTransition: return 5;
    case kTypeJump: return 7;
    case kTypeAltBegin: return 11;
    case kTypeSimBegin: return 13;
    case kTypeAltEnd: return 15;
    case kTypeSimEnd: return 17;
    case kTypeChainEnd: return 19;
    default: return 0;
  }
}

// Fails with 0, before a node is created, when target or block is missing, the kind is unknown or
// a jump has no valid place. Otherwise the node is created with its neighbours, linked in and
// handed to the base class.
int CCmdInsertOne::Do(CCmdList* list) {
  CBlock* block = BlockOf(GetDocument());
  if (!GetTarget() || !block) return 0;
  CNode* t = GetTarget();
  CModelDoc* doc = t->GetDocument();
  switch (m_kind) {
    case kTypeStep: SetNewNode(NewStepOrTransition<CStep>(block, t, 0, "Step")); break;
    case kTypeTransition: SetNewNode(NewStepOrTransition<CTransition>(block, t, 1, "Trans")); break;
    case kTypeJump:
      // A jump needs a transition or an alternative end above it, so this is tested again here for
      // callers that run Do without CanApplyToModel.
      if (!t->IsTransition() && t->GetType() != kTypeAltEnd) return 0;
      SetNewNode(block->Create<CJump>(doc, t));
      break;
    case kTypeChainEnd: SetNewNode(block->Create<CPitTransition>(doc, t)); break;
    case kTypeAltBegin:
    case kTypeSimBegin: {
      // A begin on a begin of its own kind widens the row: the new piece goes between t and t's
      // right neighbour and has no node above or below. With pieces P1 and P2 and the target P1,
      // the row becomes P1, new, P2. On another target the new begin goes between t and its
      // successor instead.
      const bool piece = t->GetType() == m_kind;
      CNode* succ = piece ? nullptr : t->m_succ;
      CNode* pred = piece ? nullptr : t;
      CNode* right = piece ? t->m_right : nullptr;
      CNode* left = piece ? t : nullptr;
      if (m_kind == kTypeAltBegin)
        SetNewNode(block->Create<CAltBranchBegin>(doc, succ, pred, right, left));
      else
        SetNewNode(block->Create<CSimBranchBegin>(doc, succ, pred, right, left));
      break;
    }
    case kTypeAltEnd: SetNewNode(block->Create<CAltBranchEnd>(doc, t->m_succ, t)); break;
    case kTypeSimEnd: SetNewNode(block->Create<CSimBranchEnd>(doc, t->m_succ, t)); break;
    default: return 0;
  }
  GetNewNode()->LinkIn();
  CCmdInsertNode::Do(list);
  SetHasRun(1);
  return 1;
}

// The symbol is taken back before the base class undoes the insert; Redo enters it again first.
void CCmdInsertOne::Undo(CCmdList* list) {
  if (!IsDone()) return;
  UpdateNodeSymbol(GetNewNode(), 0, GetDocument());
  CCmdInsertNode::Undo(list);
}

void CCmdInsertOne::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  UpdateNodeSymbol(GetNewNode(), 1, GetDocument());
  if (m_kind == kTypeJump || m_kind == kTypeAltBegin || m_kind == kTypeSimBegin) {
    // Linked in without the block: a piece without a node above never
    // becomes the head of a chain.
    GetNewNode()->LinkIn();
    // After relinking, the right neighbour may still hold the same node above or below as the new
    // piece. The links are cleared there, so that they stay with the left piece alone.
    if (GetNewNode()->m_right && GetNewNode()->m_right->m_pred == GetNewNode()->m_pred) GetNewNode()->m_right->m_pred = nullptr;
    if (GetNewNode()->m_right && GetNewNode()->m_right->m_succ == GetNewNode()->m_succ) GetNewNode()->m_right->m_succ = nullptr;
    // This path does not reach CCmdInsertNode::Redo, so it counts the structure change and calls
    // CTqCommand::Redo itself.
    if (CountsChange()) AddChanges(kCmdChangeStructure, 1);
    CTqCommand::Redo(list);
    return;
  }
  CCmdInsertNode::Redo(list);
}

std::string CCmdInsertPitTrans::GetName() { return ResourceText(32922, "Kettenende einfügen"); }

// ---- step and transition ----------------------------------------------------------

std::unique_ptr<CTqCommand> CCmdInsertST::Clone() {
  // The command adds one step and one transition, so both must still be allowed; otherwise there
  // is no new command and callers get null.
  if (!GetDocument()->Services().ChartXml().CanAddSteps(*GetDocument(), 1) ||
      !GetDocument()->Services().ChartXml().CanAddTransitions(*GetDocument(), 1))
    return nullptr;
  return std::make_unique<CCmdInsertST>(GetDocument());
}

int CCmdInsertST::CanApplyToModel(CLObject* object) {
  CNode* x = AsChainNode(object);
  return x && CanInsertStepAndTransitionBelow(x) ? 1 : 0;
}

std::string CCmdInsertST::GetName() { return ResourceText(32844, "Schritt/Transition einfügen"); }

// Matters only when the transition went in first, because then a step above may have got a new
// transition below it. That step is the target itself or the node directly above it, as when the
// target is a branch begin under a step. If neither is a step, nothing is updated.
void CCmdInsertST::RefreshOperandTables() {
  if (m_stepFirst || !GetTarget()) return;
  CNode* at = GetTarget()->IsStep() ? GetTarget() : (GetTarget()->m_pred && GetTarget()->m_pred->IsStep() ? GetTarget()->m_pred : nullptr);
  if (at) static_cast<CStep*>(at)->UpdateOperandTables(GetDocument(), FALSE);
}

// The target decides the order: below a transition that a step may follow it becomes step, then
// transition; below a step it becomes transition, then step. The second member takes the first
// one's new node as its target, so it can only be built after the first has run. The lower of the
// two nodes becomes the command's new node.
int CCmdInsertST::Do(CCmdList* list) {
  if (!GetTarget()) return 0;
  m_stepFirst = MayFollow(GetTarget(), kTypeStep);
  if (m_stepFirst) {
    m_step = std::make_unique<CCmdInsertStep>(GetDocument(), GetTarget());
    m_step->SetMacroMember(1);
    m_step->SetCountsChange(CountsChange());
    if (!m_step->Do(nullptr)) return 0;
    m_trans = std::make_unique<CCmdInsertTrans>(GetDocument(), m_step->GetNewNode());
    m_trans->SetMacroMember(1);
    m_trans->SetCountsChange(CountsChange());
    m_trans->Do(nullptr);
    SetNewNode(m_trans->GetNewNode());
  } else {
    m_trans = std::make_unique<CCmdInsertTrans>(GetDocument(), GetTarget());
    m_trans->SetMacroMember(1);
    m_trans->SetCountsChange(CountsChange());
    if (!m_trans->Do(nullptr)) return 0;
    m_step = std::make_unique<CCmdInsertStep>(GetDocument(), m_trans->GetNewNode());
    m_step->SetMacroMember(1);
    m_step->SetCountsChange(CountsChange());
    m_step->Do(nullptr);
    SetNewNode(m_step->GetNewNode());
    // Runs after both members, so the tables are updated against the finished structure.
    RefreshOperandTables();
  }
  CTqCommand::Do(list);
  SetHasRun(1);
  return 1;
}

// The lower node goes first, since it was inserted below the other one.
void CCmdInsertST::Undo(CCmdList* list) {
  if (!IsDone()) return;
  if (m_stepFirst) {
    m_trans->Undo(nullptr);
    m_step->Undo(nullptr);
  } else {
    m_step->Undo(nullptr);
    m_trans->Undo(nullptr);
    RefreshOperandTables();
  }
  CTqCommand::Undo(list);
}

// Repeats the order of Do from the stored m_stepFirst; the target is not tested again, so the same
// nodes return to the same places.
void CCmdInsertST::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  if (m_stepFirst) {
    m_step->Redo(nullptr);
    m_trans->Redo(nullptr);
  } else {
    m_trans->Redo(nullptr);
    m_step->Redo(nullptr);
    RefreshOperandTables();
  }
  CTqCommand::Redo(list);
}

CLObject* CCmdInsertST::GetSelectObject() {
  if (!IsDone()) return GetTarget();
  return GetNewNode();
}

// ---- opening a path -----------------------------------------------------------------

int CCmdOpenBranch::CanApplyToModel(CLObject* object) {
  CNode* x = AsChainNode(object);
  return x && CanOpenBranchBelow(x, m_beginKind) ? 1 : 0;
}

// Example for an alternative below Step1, which Trans1 follows: a first begin goes between the
// two, a second begin goes to its right, and the new transition hangs below the second. Trans1
// stays below the first begin as the old path. If a begin of the kind is already there, only the
// second begin and the path node are added.
int CCmdOpenBranch::Do(CCmdList* list) {
  if (!GetTarget()) return 0;
  const bool alt = m_beginKind == kTypeAltBegin;
  CNode* t = GetTarget();
  const int tt = t->GetType();
  const bool adjust = alt ? (tt == kTypeStep || tt == kTypeSimEnd) : (tt == kTypeTransition || tt == kTypeAltEnd);
  // When the branch already exists directly below the target, the target moves to its begin piece.
  // Without this a second branch would be nested above the existing one instead of the row getting
  // one more piece.
  if (adjust && t->m_succ && t->m_succ->GetType() == m_beginKind) {
    CCmdInsertNode::SetTargetModel(t->m_succ);
    t = t->m_succ;
  }
  CNode* work = t;
  auto makeBegin = [&](CNode* at) -> std::unique_ptr<CCmdInsertOne> {
    if (alt) return std::make_unique<CCmdInsertAltBegin>(GetDocument(), at);
    return std::make_unique<CCmdInsertSimBegin>(GetDocument(), at);
  };
  if (t->GetType() != m_beginKind) {
    m_firstBegin = makeBegin(t);
    m_firstBegin->SetMacroMember(1);
    m_firstBegin->SetCountsChange(CountsChange());
    if (!m_firstBegin->Do(nullptr)) return 0;
    work = m_firstBegin->GetNewNode();
  }
  // `work` is a begin of the command's kind by now, so this insert takes the sideways case of
  // CCmdInsertOne::Do and yields a piece to the right of it.
  m_secondBegin = makeBegin(work);
  m_secondBegin->SetMacroMember(1);
  m_secondBegin->SetCountsChange(CountsChange());
  m_secondBegin->Do(nullptr);
  CNode* piece = m_secondBegin->GetNewNode();
  if (alt)
    m_path = std::make_unique<CCmdInsertTrans>(GetDocument(), piece);
  else
    m_path = std::make_unique<CCmdInsertStep>(GetDocument(), piece);
  m_path->SetMacroMember(1);
  m_path->SetCountsChange(CountsChange());
  m_path->Do(nullptr);
  SetNewNode(m_path->GetNewNode());
  CTqCommand::Do(list);
  SetHasRun(1);
  return 1;
}

void CCmdOpenBranch::Undo(CCmdList* list) {
  if (!IsDone()) return;
  // m_firstBegin is null when the branch existed before, hence the null test; the order is the
  // reverse of Do.
  for (auto* m : {m_path.get(), m_secondBegin.get(), m_firstBegin.get()})
    if (m && m->IsDone()) m->Undo(nullptr);
  CTqCommand::Undo(list);
}

void CCmdOpenBranch::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  for (auto* m : {m_firstBegin.get(), m_secondBegin.get(), m_path.get()})
    if (m && m->CanRedo()) m->Redo(nullptr);
  CTqCommand::Redo(list);
}

std::unique_ptr<CTqCommand> CCmdOpenAltBranch::Clone() {
  // An alternative path starts with a transition and the command adds no step, so only the
  // transition limit is asked. The simultaneous command below does the same with steps.
  if (!GetDocument()->Services().ChartXml().CanAddTransitions(*GetDocument(), 1)) return nullptr;
  return std::make_unique<CCmdOpenAltBranch>(GetDocument());
}
std::string CCmdOpenAltBranch::GetName() { return ResourceText(32867, "Alternativ-Auf einfügen"); }

std::unique_ptr<CTqCommand> CCmdOpenSimBranch::Clone() {
  if (!GetDocument()->Services().ChartXml().CanAddSteps(*GetDocument(), 1)) return nullptr;
  return std::make_unique<CCmdOpenSimBranch>(GetDocument());
}
std::string CCmdOpenSimBranch::GetName() { return ResourceText(32923, "Simultan-Auf einfügen"); }

// ---- closing two paths --------------------------------------------------------------

void CSiblingJoin::Init(CNode* a, CNode* b) {
  // Only stores the two pieces. The calls must then run Init, Join, Unjoin, Rejoin, the last two
  // alternating; the state is recorded but not tested.
  m_a = a;
  m_b = b;
  m_state = kInitialised;
}

// Sets the links purely from the stored pointers, so Join and Rejoin give the same row. B becomes
// A's direct right neighbour, what stood right of A moves behind B's last piece, and what stood
// left of B moves to the left of A.
void CSiblingJoin::Splice() {
  if (m_firstSplice) {
    m_z->m_right = m_r;
    m_r->m_left = m_z;
  }
  if (m_secondSplice) {
    m_a->m_left = m_l;
    m_l->m_right = m_a;
  }
  m_a->m_right = m_b;
  m_b->m_left = m_a;
}

// Example: A heads the row A, A2 and B the row B, B2. m_r is A2 and m_z is B2, and the result is
// A, B, B2, A2. The neighbours must be read before Splice overwrites them; afterwards
// Rightmost(m_b) would run on into A's old neighbours.
void CSiblingJoin::Join() {
  m_r = m_a->m_right;
  m_firstSplice = m_r != nullptr;
  if (m_firstSplice) m_z = Rightmost(m_b);
  m_l = m_b->m_left;
  m_secondSplice = m_l != nullptr;
  Splice();
  m_state = kJoined;
}

// Cuts the link between A and B first, then gives each its old neighbour back and ends the moved
// parts with null. In the example of Join, A is again followed by A2, and B2 is last in its row.
void CSiblingJoin::Unjoin() {
  m_a->m_right = nullptr;
  m_b->m_left = nullptr;
  if (m_firstSplice) {
    m_a->m_right = m_r;
    m_r->m_left = m_a;
    m_z->m_right = nullptr;
  }
  if (m_secondSplice) {
    m_b->m_left = m_l;
    m_l->m_right = m_b;
    m_a->m_left = nullptr;
  }
  m_state = kUnjoined;
}

void CSiblingJoin::Rejoin() {
  Splice();
  m_state = kRejoined;
}

namespace {
constexpr const char* kCloseBranchInconsistent = "error in CCmdCloseBranch: inconsistent state!";
}  // namespace

// Only prepares the insert; the chart stays unchanged until Do runs it, so a command dropped
// between the picks leaves no node behind.
std::unique_ptr<CCmdInsertOne> CCmdCloseBranch::NewEnd(CNode* below) {
  std::unique_ptr<CCmdInsertOne> end;
  if (m_endKind == kTypeAltEnd)
    end = std::make_unique<CCmdInsertAltEnd>(GetDocument(), below);
  else
    end = std::make_unique<CCmdInsertSimEnd>(GetDocument(), below);
  end->SetMacroMember(1);
  return end;
}

// Before the first pick the node is judged alone; after it, the chart must offer a join between
// the target and the mapped node.
int CCmdCloseBranch::CanApplyToModel(CLObject* object) {
  CNode* x = AsChainNode(object);
  if (!x) return 0;
  if (!GetTarget()) return CanCloseBranchFirst(x, m_endKind);
  CNode* y = AsChainNode(MapTarget(x));
  return FindCloseJoin(GetTarget(), y, m_endKind).left ? 1 : 0;
}

// A node directly below a path's end stands for that end. Closing alternatives, a step below a
// transition maps to the transition, and a step below an alternative end maps to the rightmost
// piece of that row. Closing simultaneous paths does the same with steps and transitions
// exchanged. Other objects come back unchanged.
CLObject* CCmdCloseBranch::MapTarget(CLObject* object) {
  CNode* x = AsChainNode(object);
  if (!x || !x->m_pred) return object;
  const int pt = x->m_pred->GetType();
  if (m_endKind == kTypeAltEnd && x->IsStep()) {
    if (pt == kTypeTransition) return x->m_pred;
    if (pt == kTypeAltEnd) return Rightmost(x->m_pred);
  }
  if (m_endKind == kTypeSimEnd && x->IsTransition()) {
    if (pt == kTypeStep) return x->m_pred;
    if (pt == kTypeSimEnd) return Rightmost(x->m_pred);
  }
  return object;
}

UINT CCmdCloseBranch::GetCursor(int allowed) {
  if (!GetTarget()) return CCmdInsertNode::GetCursor(allowed);
  if (m_endKind == kTypeAltEnd) return allowed == 1 ? 230 : 229;
  return allowed == 1 ? 232 : 231;
}

// The first pick fixes the target, the second the partner; a further one returns FALSE. Each pick
// either reuses an existing end piece or prepares a new end below the node.
BOOL CCmdCloseBranch::Pick(CLObject* object, const RECT* drawn) {
  CNode* x = AsChainNode(object);
  if (!x || m_bothPicked) return FALSE;
  x = CloseCandidate(x, m_endKind);
  if (!GetTarget()) {
    if (x->GetType() == m_endKind)
      m_firstEnd = x;
    else
      m_firstInsert = NewEnd(x);
    // Calls the base class by name because this class's own SetTargetModel refuses every target.
    CCmdInsertNode::SetTargetModel(x);
    if (drawn) m_firstRect = *drawn;
    return TRUE;
  }
  CNode* y = AsChainNode(MapTarget(x));
  if (!y) return FALSE;
  // If the second pick meets the very piece that the first one holds, a new end is prepared, since
  // one piece cannot be both sides of the join.
  if (y->GetType() != m_endKind || y == m_firstEnd)
    m_secondInsert = NewEnd(y);
  else
    m_secondEnd = y;
  m_second = y;
  if (drawn) m_secondRect = *drawn;
  m_bothPicked = 1;
  return TRUE;
}

// Both rectangles must be set. A smaller left edge puts the first pick left only if its top is not
// smaller too: left 100, top 500 against left 400, top 300 gives true, while tops 300 and 500 give
// false. With equal left edges, a greater right edge or a smaller top gives false, and the rest
// counts as undecided.
bool CCmdCloseBranch::FirstDrawnLeft(bool& told) {
  const RECT& f = *m_firstRect;
  const RECT& s = *m_secondRect;
  if (f.left > s.left) return false;
  if (f.left < s.left) return !(f.top < s.top);
  if (f.right > s.right) return false;
  if (f.top < s.top) return false;
  GetDocument()->Services().Notices().ShowMessageBox(kCloseBranchInconsistent);
  told = true;
  return true;
}

int CCmdCloseBranch::Do(CCmdList* list) {
  if (!m_bothPicked) return 0;
  // The ends go in the order their figures lie. Where that order is one the
  // chart does not allow (a left path picked first and drawn higher than the
  // right one would end right of it) and the other order is, the chart's
  // order is taken; without figures the chart decides.
  bool told = false;
  CCloseJoin join;
  if (m_firstRect && m_secondRect) {
    const bool firstLeft = FirstDrawnLeft(told);
    CNode* first = AsChainNode(GetTarget());
    // The order from the figures is taken only if CloseJoinPlace finds a place for it; otherwise
    // join.left stays null and the chart is asked below.
    if (CNode* at = CloseJoinPlace(firstLeft ? first : m_second, firstLeft ? m_second : first, m_endKind))
      join = {at, !firstLeft};
  }
  if (!join.left) join = FindCloseJoin(GetTarget(), m_second, m_endKind);
  // Nothing changes for a join that the chart does not allow.
  if (!join.left) {
    // FirstDrawnLeft may have shown this same message already; `told` keeps it from appearing
    // twice.
    if (!told) GetDocument()->Services().Notices().ShowMessageBox(kCloseBranchInconsistent);
    return 0;
  }
  // An end that already existed is used as it is; a prepared one is inserted now, after the join
  // is known to be possible.
  CNode* a = m_firstEnd;
  if (!a) {
    m_firstInsert->SetCountsChange(CountsChange());
    if (!m_firstInsert->Do(nullptr)) return 0;
    a = m_firstInsert->GetNewNode();
  }
  CNode* b = m_secondEnd;
  if (!b) {
    m_secondInsert->SetCountsChange(CountsChange());
    if (!m_secondInsert->Do(nullptr)) return 0;
    b = m_secondInsert->GetNewNode();
  }
  // The left path's end takes the right path's end as its right neighbour.
  // End rows join at their pieces next to the other path: the left row's
  // piece the closing test met, the right row's first piece.
  CNode* left = join.firstIsRight ? b : a;
  CNode* right = Leftmost(join.firstIsRight ? a : b);
  // join.left counts only where the left path already had an end row. A newly inserted end is
  // itself the left piece.
  if (join.firstIsRight ? m_secondEnd : m_firstEnd) left = join.left;
  m_join.Init(left, right);
  m_join.Join();
  CTqCommand::Do(list);
  SetHasRun(1);
  return 1;
}

// The join must be undone first, so that each new end has its own neighbours back before its
// insert is undone.
void CCmdCloseBranch::Undo(CCmdList* list) {
  if (!IsDone()) return;
  m_join.Unjoin();
  if (m_secondInsert && m_secondInsert->IsDone()) m_secondInsert->Undo(nullptr);
  if (m_firstInsert && m_firstInsert->IsDone()) m_firstInsert->Undo(nullptr);
  CTqCommand::Undo(list);
}

void CCmdCloseBranch::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  if (m_firstInsert && m_firstInsert->CanRedo()) m_firstInsert->Redo(nullptr);
  if (m_secondInsert && m_secondInsert->CanRedo()) m_secondInsert->Redo(nullptr);
  // Works on stored pointers, so the redone inserts must have put the same end nodes back before
  // this.
  m_join.Rejoin();
  CTqCommand::Redo(list);
}

// Prefers an end that the command inserted, the first pick's before the second's. If both ends
// existed already, there is no new object to select and the result is null.
CLObject* CCmdCloseBranch::GetSelectObject() {
  if (!IsDone()) return GetTarget();
  if (m_firstInsert) return m_firstInsert->GetSelectObject();
  if (m_secondInsert) return m_secondInsert->GetSelectObject();
  return nullptr;
}

std::string CCmdCloseAltBranch::GetName() { return ResourceText(32866, "Alternativ-Zu einfügen"); }
std::string CCmdCloseSimBranch::GetName() { return ResourceText(32924, "Simultan-Zu einfügen"); }

// ---- a chain ------------------------------------------------------------------------

void CCmdInsertNet::DefineSymbols(int define) {
  // The walk starts at the head, so a chain without one leaves the symbols as they are.
  if (!m_chain || !m_chain->GetHead()) return;
  m_chain->WalkBegin(m_chain->GetHead());
  for (CNode* n = m_chain->WalkNext(); n; n = m_chain->WalkNext()) UpdateNodeSymbol(n, define, GetDocument());
}

CCmdInsertNet::CCmdInsertNet(CModelDoc* doc, std::vector<CLObject*> pasted)
    : CTqCommand(doc), m_pasted(std::move(pasted)) {
  if (!m_pasted.empty()) SetTargetModel(m_pasted.front());
}

CCmdInsertNet::~CCmdInsertNet() {
  // While the command is done, the block's chain holds the nodes and nothing may be deleted here.
  // A command for a default chain has no pasted nodes and also stops here.
  if (IsDone() || m_pasted.empty()) return;
  CBlock* block = BlockOf(GetDocument());
  if (!block) return;
  // Pasted nodes that never became (or are no longer) a chain go with the
  // command; their symbols were already taken back by the undo.
  if (!m_everRun)
    for (CLObject* o : m_pasted)
      if (CNode* n = AsNode(o)) UpdateNodeSymbol(n, 0, GetDocument());
  // Starts only after the loop above has finished, so no symbol update meets a node that is
  // already deleted.
  for (CLObject* o : m_pasted)
    if (CNode* n = AsNode(o)) block->DeleteNode(n);
}

int CCmdInsertNet::Do(CCmdList* list) {
  CBlock* block = BlockOf(GetDocument());
  if (!block) return 0;
  CNode* pastedHead = m_pasted.empty() ? nullptr : AsNode(m_pasted.front());
  // Pasted objects whose first one is no node cannot form a chain; refusing here leaves block and
  // symbols unchanged.
  if (!m_pasted.empty() && !pastedHead) return 0;
  auto chain = std::make_unique<CTakroNet>(block, pastedHead);
  if (!pastedHead) chain->CreateDefault(block);
  // The raw pointer is kept because the next line moves ownership to the block; Undo needs it to
  // name the chain to detach.
  m_chain = chain.get();
  block->InsertNet(-1, std::move(chain));
  m_head = m_chain->GetHead();
  if (pastedHead) {
    // The pasted names are registered by the reader already.
    m_everRun = true;
    if (CountsChange()) AddChanges(kCmdChangeStructure, 1);
    StartCheck();
  } else {
    m_chain->WalkBegin(m_head);
    for (CNode* n = m_chain->WalkNext(); n; n = m_chain->WalkNext()) RegisterName(n);
    if (CountsChange()) AddChanges(kCmdChangeStructure, 1);
  }
  CTqCommand::Do(list);
  SetHasRun(1);
  return 1;
}

void CCmdInsertNet::Undo(CCmdList* list) {
  if (!IsDone()) return;
  // Must precede the detaching, since the walk needs the chain with its head. Afterwards m_removed
  // owns the chain object, and m_chain still points to it.
  DefineSymbols(0);
  m_removed = BlockOf(GetDocument())->DetachNet(m_chain);
  if (CountsChange()) AddChanges(kCmdChangeStructure, -1);
  CTqCommand::Undo(list);
}

void CCmdInsertNet::Redo(CCmdList* list) {
  if (!CanRedo() || !m_removed) return;
  BlockOf(GetDocument())->InsertNet(-1, std::move(m_removed));
  // The head is set again from the stored pointer before the symbols are defined, because
  // DefineSymbols does nothing for a chain without a head.
  m_chain->SetHead(m_head);
  DefineSymbols(1);
  if (CountsChange()) AddChanges(kCmdChangeStructure, 1);
  CTqCommand::Redo(list);
}

// Selects the node below the head, or the head if nothing follows it. m_head is not reset by Undo,
// so null is returned only before the first successful Do.
CLObject* CCmdInsertNet::GetSelectObject() {
  if (!m_head) return nullptr;
  return m_head->m_succ ? m_head->m_succ : m_head;
}

std::string CCmdInsertNet::GetName() { return ResourceText(32916, "Kette einfügen"); }
