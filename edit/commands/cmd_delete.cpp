/*
 * Deletes parts of a step chain and records enough to undo and redo it. CEditDeleteCommands
 * creates a command, the caller gives it a target through SetTargetModel, and Do then stores the
 * neighbours, positions and path nodes that Undo and Redo reuse. Nodes are only unlinked and
 * relinked, while chains, permanent instructions and action lines move into a unique_ptr of the
 * command until Undo moves them back. Step, branch and chain deletes run the jump deletes of their
 * nodes as members through CJumpMembers. Undo works broadly in the reverse order of Do, because
 * each removal was made on the links the earlier ones left.
 */
#include "edit/commands/cmd_delete.h"

#include <algorithm>
#include <set>
#include <utility>

#include "edit/commands/cmd_compound.h"
#include "edit/commands/cmd_node_rules.h"
#include "edit/edit_common.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/comment.h"
#include "model/kop.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "model/transition.h"
#include "platform/base/not_built.h"

namespace {

using edit_detail::BlockOf;

// Limit for loops that follow m_pred or m_succ: one more than the block's node count, so a walk
// still ends if the links form a ring. Without a block a fixed limit takes its place.
size_t WalkBound(CModelDoc* doc) {
  CBlock* block = BlockOf(doc);
  return block ? block->GetNodeCount() + 1 : 100000;
}

// The right piece of a row stands alone once the other pieces are gone.
bool StandsAlone(const CNode* node) { return node && !node->m_left && !node->m_right; }

}  // namespace

// ---- marking ------------------------------------------------------------------------

void MarkNodeDeleted(CNode*& target, CNode*& partner, BOOL& upper, BOOL& single, CModelDoc* doc, int check,
                     int symbols) {
  // The outputs are reset first, so a caller that gets no partner, upper or single knows the node
  // only had its mark toggled and is still linked.
  partner = nullptr;
  upper = FALSE;
  single = FALSE;
  target->SetDeleted(target->IsDeleted() ? FALSE : TRUE);
  // The upper neighbour is tested first. Example: S2 is marked and T2 below it is deleted now, so
  // partner becomes T2, target moves up to S2 and upper is set. If the marked neighbour is the
  // lower one, target stays and upper remains FALSE.
  if (target->m_pred && target->m_pred->IsDeleted()) {
    partner = target;
    target = target->m_pred;
    upper = TRUE;
  } else if (target->m_succ && target->m_succ->IsDeleted()) {
    partner = target->m_succ;
  }
  if (partner) {
    RemoveNodePair(target, partner, doc, 0, check, symbols);
    return;
  }
  // Only a marked node leaves the chain alone: a revived one stays.
  const CNode* pred = target->m_pred;
  // This applies only at the open end of a path: nothing follows, and above is nothing, a step or
  // a transition. Below a branch piece or a jump destination the node keeps its place and just
  // carries the mark.
  if (target->IsDeleted() && !target->m_succ && (!pred || pred->IsStep() || pred->IsTransition())) {
    single = TRUE;
    RemoveSingleNode(target, doc, 0, check, symbols);
  }
}

// ---- jumps --------------------------------------------------------------------------

BOOL CCmdDeleteJump::CanExecute(CNode* node) { return HasJumpPartner(node); }

int CCmdDeleteJump::CanApplyToModel(CLObject* object) { return CanExecute(AsChainNode(object)); }

BOOL CCmdDeleteJump::SetTargetModel(CLObject* object) {
  CNode* node = AsChainNode(object);
  if (!node || !CanExecute(node)) return FALSE;
  SetTarget(node);
  return TRUE;
}

// Returns 0 before anything changes when the target has no m_right, which is where a jump and its
// destination refer to each other. The partner is stored in m_partner because Undo and Redo work
// from that pointer and do not search again.
int CCmdDeleteJump::Do(CCmdList* list) {
  if (!GetTarget() || !GetTarget()->m_right) return 0;
  m_partner = GetTarget()->m_right;
  GetTarget()->Remove(7);
  m_partner->Remove(7);
  CCmdDeleteNode::Do(list);
  if (CountsChange()) AddChanges(kCmdChangeStructure, 1);
  SetHasRun(1);
  return 1;
}

// The partner was removed last, so it is relinked first. Undo and Redo go straight to CTqCommand
// and count -2 and 2 themselves; the two amounts must stay opposites so that a redo followed by an
// undo leaves the count unchanged.
void CCmdDeleteJump::Undo(CCmdList* list) {
  if (!IsDone()) return;
  m_partner->Relink();
  GetTarget()->Relink();
  if (CountsChange()) AddChanges(kCmdChangeStructure, -2);
  CTqCommand::Undo(list);
}

void CCmdDeleteJump::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  GetTarget()->Remove(7);
  m_partner->Remove(7);
  if (CountsChange()) AddChanges(kCmdChangeStructure, 2);
  CTqCommand::Redo(list);
}

std::string CCmdDeleteJump::GetName() { return ResourceText(32880, "Sprung löschen"); }

// Collects the jump pairs among the nodes and deletes each through its own CCmdDeleteJump. The
// partner may lie outside the given nodes, for example a jump in another chain that leads to a
// destination in this one; it goes as well.
void CJumpMembers::DeleteAll(CModelDoc* doc, const std::vector<CNode*>& nodes, int counts) {
  // A jump and its destination are one pair: each pair goes once.
  std::set<CNode*> gone;
  auto run = [&](CNode* n) {
    if (gone.count(n) || !n->m_right) return;
    // Both ends are noted before Do runs. With a jump J and its destination D both in the list,
    // the first pass deletes J and the second finds D in the set and skips it.
    gone.insert(n);
    gone.insert(n->m_right);
    auto cmd = std::make_unique<CCmdDeleteJump>(doc, n);
    cmd->SetMacroMember(1);
    cmd->SetCountsChange(counts);
    // Only deletes that succeeded are kept, so Undo and Redo never meet a member that did nothing.
    if (cmd->Do(nullptr)) m_members.push_back(std::move(cmd));
  };
  for (CNode* n : nodes)
    if (n->GetType() == kTypeJump) run(n);
  for (CNode* n : nodes)
    if (n->GetType() == kTypeDestOfJump) run(n);
}

// Runs backwards: a later delete worked on the links the earlier ones had left, so its nodes must
// be relinked first. Redo runs forwards for the same reason.
void CJumpMembers::Undo() {
  for (auto it = m_members.rbegin(); it != m_members.rend(); ++it) (*it)->Undo(nullptr);
}

void CJumpMembers::Redo() {
  for (auto& m : m_members) m->Redo(nullptr);
}

void CJumpMembers::SetCountsChange(int counts) {
  for (auto& m : m_members) m->SetCountsChange(counts);
}

// ---- steps and transitions ----------------------------------------------------------

BOOL CCmdDeleteST::CanExecute(CNode* node) { return CanDeleteStepOrTransition(node); }

// begin is overwritten in either case and is null when the result is FALSE.
BOOL CCmdDeleteST::FindBranchBegin(CNode* node, CNode*& begin) {
  begin = FindBranchBeginOf(node);
  return begin ? TRUE : FALSE;
}

int CCmdDeleteST::CanApplyToModel(CLObject* object) { return CanExecute(AsChainNode(object)); }

// Takes any step or transition without asking CanExecute; that question is answered by
// CanApplyToModel.
BOOL CCmdDeleteST::SetTargetModel(CLObject* object) {
  CNode* node = AsChainNode(object);
  if (!node || (!node->IsStep() && !node->IsTransition())) return FALSE;
  SetTarget(node);
  return TRUE;
}

// Marks the target and takes out whatever the mark completes. Three outcomes are possible: a pair
// is removed (m_partner), one node is removed (m_single), or the node stays linked and marked and
// loses its content.
int CCmdDeleteST::Do(CCmdList* list) {
  if (!GetTarget()) return 0;
  // Recorded before the marking, because the target can move to the upper node of a pair while
  // GetName must still name the node the user chose.
  m_user = GetTarget();
  m_wasStep = GetTarget()->IsStep();
  m_number = GetTarget()->GetNumber();
  // Only a node about to be marked takes along the jump destinations directly above it; reviving a
  // node deletes no jumps. The destinations are collected first, since the jump deletes unlink the
  // very nodes this walk follows. With D1, D2 and S3 in a row, deleting S3 collects D2 and then
  // D1.
  if (!GetTarget()->IsDeleted()) {
    std::vector<CNode*> destinations;
    size_t guard = WalkBound(GetDocument());
    for (CNode* n = GetTarget()->m_pred; n && n->GetType() == kTypeDestOfJump && guard--; n = n->m_pred)
      destinations.push_back(n);
    m_jumps.DeleteAll(GetDocument(), destinations, CountsChange());
  }
  // MarkNodeDeleted takes the target by reference and may replace it, so a local copy goes in and
  // the result is stored back.
  CNode* target = GetTarget();
  MarkNodeDeleted(target, m_partner, m_upper, m_single, GetDocument(), CountsChange(), 1);
  SetTarget(target);
  if (!m_partner && !m_single && GetTarget()->IsDeleted() && GetTarget()->HasContent()) {
    // A node that only gets its mark loses its content with it, through
    // the compound content delete; the node's own change is what counts.
    auto content =
        std::make_unique<CCmdMakroDeleteContentStructure>(GetDocument(), std::vector<CLObject*>{GetTarget()});
    // The content delete runs as a member with its counting switched off, so that one user action
    // is not counted twice. It is kept in m_content for Undo and Redo.
    content->SetMacroMember(1);
    content->SetCountsChangeAll(0);
    content->Do(nullptr);
    m_content = std::move(content);
  }
  CCmdDeleteNode::Do(list);
  SetHasRun(1);
  return 1;
}

// Repeats the removal recorded by Do, or reverses it when restore is 1. A restore passes 0 for the
// check argument, whatever CountsChange says. When the node was only marked, neither branch
// applies and nothing happens.
void CCmdDeleteST::RemoveMarked(int restore) {
  if (m_partner)
    RemoveNodePair(GetTarget(), m_partner, GetDocument(), restore, restore ? 0 : CountsChange(), 1);
  else if (m_single)
    RemoveSingleNode(GetTarget(), GetDocument(), restore, restore ? 0 : CountsChange(), 1);
}

// Goes back through Do in reverse: content, mark, links, then the jumps above the node.
void CCmdDeleteST::Undo(CCmdList* list) {
  if (!IsDone()) return;
  if (m_content) m_content->Undo(nullptr);
  // With m_upper set, the target is the neighbour that was marked earlier and m_partner is the
  // node the user deleted. Only the user's node may have its mark toggled; the other keeps the
  // mark from its own command.
  CNode* user = m_upper ? m_partner : GetTarget();
  user->SetDeleted(user->IsDeleted() ? FALSE : TRUE);
  RemoveMarked(1);
  m_jumps.Undo();
  if (CountsChange()) AddChanges(kCmdChangeStructure, -1);
  CTqCommand::Undo(list);
}

void CCmdDeleteST::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  // The jumps go first, as in Do, so that the removal below finds the same links as the first
  // time.
  m_jumps.Redo();
  CNode* user = m_upper ? m_partner : GetTarget();
  user->SetDeleted(user->IsDeleted() ? FALSE : TRUE);
  RemoveMarked(0);
  if (m_content) m_content->Redo(nullptr);
  if (CountsChange()) AddChanges(kCmdChangeStructure, 1);
  CTqCommand::Redo(list);
}

// Before Do the target supplies number and kind, afterwards the recorded values do. Step 12 turns
// "Schritt S%d löschen" into "Schritt S12 löschen"; a text without the placeholder is returned
// unchanged.
std::string CCmdDeleteST::GetName() {
  CNode* node = m_user ? m_user : GetTarget();
  const int number = m_user ? m_number : (node ? node->GetNumber() : -1);
  const bool step = m_user ? m_wasStep : (node && node->IsStep());
  std::string text = step ? ResourceText(32836, "Schritt S%d löschen") : ResourceText(32841, "Transition T%d löschen");
  const size_t at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(number));
  return text;
}

// ---- a branch path ------------------------------------------------------------------

BOOL CCmdDeleteBranch::CanExecute(CNode* begin) { return CanDeleteBranchAt(begin); }

int CCmdDeleteBranch::CanApplyToModel(CLObject* object) { return CanExecute(AsChainNode(object)); }

BOOL CCmdDeleteBranch::SetTargetModel(CLObject* object) {
  CNode* node = AsChainNode(object);
  if (!node || !node->IsBranchBegin()) return FALSE;
  SetTarget(node);
  m_begin = node;
  return TRUE;
}

// Takes the begin piece out of its row. The leftmost piece, with a path below and a neighbour at
// its right, is removed with kRemoveHandAbove; other pieces are cut at pred, left and right. Do
// still reads m_left, m_right and m_succ of the removed piece afterwards, so these pointers must
// stay readable.
void CCmdDeleteBranch::DetachBegin() {
  CNode* b = m_begin;
  if (!b->m_left && b->m_succ && b->m_right)
    b->Remove(kRemoveHandAbove);
  else
    b->Remove(kRemovePred | kRemoveLeft | kRemoveRight);
}

// Counterpart of DetachBegin for the lower end. m_end need not be an end piece: on a path that
// ends open it is the last node, which takes the second branch.
void CCmdDeleteBranch::DetachEnd() {
  CNode* e = m_end;
  const int endKind = m_begin->GetType() == kTypeAltBegin ? kTypeAltEnd : kTypeSimEnd;
  if (e->GetType() == endKind && !e->m_left && e->m_right && e->m_pred)
    e->Remove(kRemoveHandBelow);
  else
    e->Remove(kRemoveSucc | kRemoveLeft | kRemoveRight);
}

void CCmdDeleteBranch::PathSymbols(int define) {
  for (CNode* n : m_pathNodes) UpdateNodeSymbol(n, define, GetDocument());
}

// Updates the operand tables of the step before the branch, or of the whole block if there is
// none. The check is started only if the path held a step or transition. Nothing is done when an
// enclosing command does the counting.
void CCmdDeleteBranch::Refresh() {
  if (!CountsChange()) return;
  if (CStep* step = m_begin->FindPrevStep())
    step->UpdateOperandTables(GetDocument(), FALSE);
  else if (CBlock* block = BlockOf(GetDocument()))
    block->UpdateOperandTables(GetDocument());
  if (m_hasNodes) StartCheck();
}

// Detaches the begin piece, finds the lower end of the path and detaches that, then records the
// nodes between them for the symbols and the jump deletes.
int CCmdDeleteBranch::Do(CCmdList* list) {
  if (!m_begin) return 0;
  CNode* b = m_begin;
  DetachBegin();
  // A begin row needs at least two pieces. With A and B, deleting A leaves B without neighbours,
  // so B is taken out too and kept in m_remainingBegin. With A, B and C, B still has C at its
  // right and stays.
  CNode* other = b->m_right ? b->m_right : b->m_left;
  if (StandsAlone(other)) {
    m_remainingBegin = other;
    other->Remove(kRemovePred | kRemoveSucc);
  }
  // The end kind must match the begin kind, so that an alternative path stops at an alternative
  // end and a simultaneous path at a simultaneous end.
  const int endKind = b->GetType() == kTypeAltBegin ? kTypeAltEnd : kTypeSimEnd;
  size_t guard = WalkBound(GetDocument());
  CNode* e = b;
  while (e->m_succ && e->GetType() != endKind && guard--) {
    e = e->m_succ;
    if (e->GetType() == endKind) break;
  }
  // e is still the begin piece when nothing hangs below it; then there is no end to detach and no
  // path to record.
  if (e != b) {
    m_end = e;
    DetachEnd();
    CNode* piece = e->GetType() == endKind ? (e->m_right ? e->m_right : e->m_left) : nullptr;
    if (StandsAlone(piece)) {
      m_remainingEnd = piece;
      piece->Remove(kRemovePred | kRemoveSucc);
    }
    for (CNode* n = b->m_succ; n && n != e && guard--; n = n->m_succ) m_pathNodes.push_back(n);
    // An end piece is not part of the path, but the last node of an open path is. T1 and S2
    // followed by an end piece give T1 and S2; if the path stops at S2, the loop above yields T1
    // and this line adds S2.
    if (e->GetType() != endKind) m_pathNodes.push_back(e);
    for (CNode* n : m_pathNodes)
      if (n->IsStep() || n->IsTransition()) m_hasNodes = TRUE;
    PathSymbols(0);
    m_pathDone = TRUE;
    // The jumps come after the path has been recorded, because deleting them changes the links the
    // walks above depend on.
    m_jumps.DeleteAll(GetDocument(), m_pathNodes, CountsChange());
  }
  CCmdDeleteNode::Do(list);
  Refresh();
  SetHasRun(1);
  return 1;
}

// Relinks from the inside out: the leftover end piece, the end, the leftover begin piece, then the
// begin. Refresh must come last, since it looks for the previous step starting from the relinked
// begin.
void CCmdDeleteBranch::Undo(CCmdList* list) {
  if (!IsDone()) return;
  CCmdDeleteNode::Undo(list);
  m_jumps.Undo();
  PathSymbols(1);
  if (m_remainingEnd) m_remainingEnd->Relink();
  if (m_end) m_end->Relink();
  if (m_remainingBegin) m_remainingBegin->Relink();
  m_begin->Relink();
  Refresh();
}

// Works from the pieces and path nodes stored by Do and does not search for them again.
void CCmdDeleteBranch::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  DetachBegin();
  if (m_remainingBegin) m_remainingBegin->Remove(15);
  if (m_end) DetachEnd();
  if (m_remainingEnd) m_remainingEnd->Remove(kRemovePred | kRemoveSucc);
  PathSymbols(0);
  m_jumps.Redo();
  CCmdDeleteNode::Redo(list);
  Refresh();
}

std::string CCmdDeleteBranch::GetName() { return ResourceText(32876, "Teilkette löschen"); }

// Before the delete this is the node that caused it, or the begin piece if there is no cause.
// Afterwards it is the node above the leftover begin piece, whose m_pred is still read after its
// removal.
CLObject* CCmdDeleteBranch::GetSelectObject() {
  if (!IsDone()) return m_cause ? static_cast<CLObject*>(m_cause) : m_begin;
  if (m_remainingBegin && m_remainingBegin->m_pred) return m_remainingBegin->m_pred;
  return CCmdDeleteNode::GetSelectObject();
}

// ---- a chain ------------------------------------------------------------------------

BOOL CCmdDeleteChain::CanExecute(CLObject* object) { return CanDeleteChainOf(object); }

// Accepts a chain entry, which leads to its chain directly, or a chain node, whose head is looked
// up in the block. It refuses if chain, head or position cannot be found.
BOOL CCmdDeleteChain::SetTargetModel(CLObject* object) {
  CBlock* block = BlockOf(GetDocument());
  if (!object || !block) return FALSE;
  if (object->GetType() == kTypeNetwork) {
    m_chain = static_cast<CTqNetwork*>(object)->GetChain();
    m_top = m_chain ? m_chain->GetHead() : nullptr;
  } else if (CNode* node = AsChainNode(object)) {
    m_top = node->FindChainHead();
    m_chain = block->FindChainByHead(m_top);
  } else {
    return FALSE;
  }
  if (!m_chain || !m_top) return FALSE;
  m_index = block->IndexOf(m_chain);
  if (m_index < 0) return FALSE;
  m_object = object;
  size_t guard = WalkBound(GetDocument());
  // Skips jump destinations at the head so that a selection lands on the first real node. It stops
  // at the last node, so m_first is never null when the chain has a head.
  m_first = m_top;
  while (m_first && m_first->GetType() == kTypeDestOfJump && m_first->m_succ && guard--) m_first = m_first->m_succ;
  return TRUE;
}

void CCmdDeleteChain::ChainSymbols(int define) {
  for (CNode* n : m_nodes) UpdateNodeSymbol(n, define, GetDocument());
}

// The nodes are listed before the jump deletes change the chain, so ChainSymbols covers the
// removed destinations as well. The position is looked up again at the moment of removal, as other
// changes may have moved the chain since SetTargetModel.
int CCmdDeleteChain::Do(CCmdList* list) {
  CBlock* block = BlockOf(GetDocument());
  if (!m_chain || !block) return 0;
  m_nodes.clear();
  m_chain->WalkBegin(m_top);
  for (CNode* n = m_chain->WalkNext(); n; n = m_chain->WalkNext()) m_nodes.push_back(n);
  m_jumps.DeleteAll(GetDocument(), m_nodes, CountsChange());
  ChainSymbols(0);
  m_index = block->IndexOf(m_chain);
  // m_removed now owns the chain, which keeps the raw pointers m_chain and m_top usable for Undo.
  m_removed = block->RemoveNet(m_index);
  CTqCommand::Do(list);
  if (CountsChange()) AddChanges(kCmdChangeStructure, 1);
  SetHasRun(1);
  return 1;
}

void CCmdDeleteChain::Undo(CCmdList* list) {
  if (!IsDone() || !m_removed) return;
  ChainSymbols(1);
  m_jumps.Undo();
  // The move leaves m_removed empty, so a second Undo returns at the top. m_top becomes the head
  // again, also when it was a jump destination that the jump deletes had taken out.
  BlockOf(GetDocument())->InsertNet(m_index, std::move(m_removed));
  m_chain->SetHead(m_top);
  CTqCommand::Undo(list);
  if (CountsChange()) AddChanges(kCmdChangeStructure, -1);
}

void CCmdDeleteChain::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  m_jumps.Redo();
  ChainSymbols(0);
  CBlock* block = BlockOf(GetDocument());
  m_removed = block->RemoveNet(block->IndexOf(m_chain));
  CTqCommand::Redo(list);
  if (CountsChange()) AddChanges(kCmdChangeStructure, 1);
}

std::string CCmdDeleteChain::GetName() { return ResourceText(32882, "Kette löschen"); }

// After the delete the chain before the gap is selected: index 3 gives chain 2. Index 0 stays 0,
// which is then the chain that followed the deleted one.
CLObject* CCmdDeleteChain::GetSelectObject() {
  if (!IsDone()) return m_first;
  CBlock* block = BlockOf(GetDocument());
  CTakroNet* chain = block ? block->GetNet(m_index > 0 ? m_index - 1 : 0) : nullptr;
  return chain ? chain->GetNetwork() : nullptr;
}

// ---- end pieces ---------------------------------------------------------------------

BOOL CCmdDeleteEnd::SetTargetModel(CLObject* object) {
  CNode* node = AsChainNode(object);
  if (!node || node->GetType() != m_endKind) return FALSE;
  SetTarget(node);
  m_piece = node;
  return TRUE;
}

int CCmdDeleteEnd::CanApplyToModel(CLObject* object) { return CanDeleteEnd(AsChainNode(object), m_endKind); }

// Needs m_remaining to be decided already. A piece with a left neighbour is cut out completely,
// while the leftmost piece is removed with kRemoveHandBelow.
void CCmdDeleteEnd::Detach() {
  CNode* n = m_piece;
  if (n->m_left) {
    n->Remove(15);
    if (m_remaining) m_remaining->Remove(15);
  } else {
    n->Remove(kRemoveHandBelow | kRemoveClearPredSucc);
    if (m_remaining) m_remaining->Remove(kRemovePred | kRemoveSucc);
  }
}

int CCmdDeleteEnd::Do(CCmdList* list) {
  if (!m_piece) return 0;
  CNode* n = m_piece;
  // Decides, while the row is still intact, whether a single piece would be left over; Redo reuses
  // the answer. With A and B, deleting either one leaves the other as m_remaining. With A, B and C
  // it is null for each of them: A sees C beyond B, B has neighbours on both sides, and C sees A
  // beyond B.
  if (n->m_left)
    m_remaining = !n->m_left->m_left && !n->m_right ? n->m_left : nullptr;
  else
    m_remaining = n->m_right && !n->m_right->m_right ? n->m_right : nullptr;
  Detach();
  CCmdDeleteNode::Do(list);
  SetHasRun(1);
  return 1;
}

// The leftover piece was removed last and is therefore relinked first.
void CCmdDeleteEnd::Undo(CCmdList* list) {
  if (!IsDone()) return;
  if (m_remaining) m_remaining->Relink();
  m_piece->Relink();
  CCmdDeleteNode::Undo(list);
}

void CCmdDeleteEnd::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  Detach();
  CCmdDeleteNode::Redo(list);
}

BOOL CCmdDeleteAltEnd::CanExecute(CNode* node) { return CanDeleteEnd(node, kTypeAltEnd); }
BOOL CCmdDeleteSimEnd::CanExecute(CNode* node) { return CanDeleteEnd(node, kTypeSimEnd); }
std::string CCmdDeleteAltEnd::GetName() { return ResourceText(32870, "Alternativ-Zu löschen"); }
std::string CCmdDeleteSimEnd::GetName() { return ResourceText(32894, "Simultan-Zu löschen"); }

// ---- chain end ----------------------------------------------------------------------

BOOL CCmdDeletePitTrans::SetTargetModel(CLObject* object) {
  CNode* node = AsChainNode(object);
  if (!node || node->GetType() != kTypeChainEnd) return FALSE;
  SetTarget(node);
  return TRUE;
}

int CCmdDeletePitTrans::CanApplyToModel(CLObject* object) {
  CNode* node = AsChainNode(object);
  return node && node->GetType() == kTypeChainEnd ? 1 : 0;
}

// Only the link to the node above is cut. Undo is not overridden in this class; CCmdDeleteNode
// supplies it.
int CCmdDeletePitTrans::Do(CCmdList* list) {
  if (!GetTarget()) return 0;
  GetTarget()->Remove(kRemovePred);
  CCmdDeleteNode::Do(list);
  SetHasRun(1);
  return 1;
}

void CCmdDeletePitTrans::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  GetTarget()->Remove(kRemovePred);
  CCmdDeleteNode::Redo(list);
}

std::string CCmdDeletePitTrans::GetName() { return ResourceText(32893, "Kettenende löschen"); }

// ---- permanent instructions ---------------------------------------------------------

int CCmdDeletePermanent::CanApplyToModel(CLObject* object) {
  if (!object) return 0;
  if (object->GetType() == kTypeCall) return 1;
  // The type test must come before the cast, which is valid only for a condition. Conditions with
  // another role are refused.
  return object->GetType() == kTypeCondition && static_cast<CKop*>(object)->GetRole() == 4 ? 1 : 0;
}

BOOL CCmdDeletePermanent::SetTargetModel(CLObject* object) {
  if (!CanApplyToModel(object)) return FALSE;
  m_object = object;
  return TRUE;
}

// Searches for the object anew on each run, so Redo does not depend on an old index. m_list and
// m_index serve Undo, which clears them; m_lastList and m_lastIndex outlive it and serve the
// selection. Returns 0 if the object is not in a list or nothing came out.
int CCmdDeletePermanent::Remove() {
  CBlock* block = BlockOf(GetDocument());
  BOOL atBegin = TRUE;
  int index = -1;
  if (!block || !block->FindPermanentOp(m_object, atBegin, index)) return 0;
  m_list = atBegin ? 1 : 0;
  m_index = index;
  m_lastList = atBegin;
  m_lastIndex = index;
  m_owned = block->RemovePermanentOp(index, atBegin);
  return m_owned ? 1 : 0;
}

int CCmdDeletePermanent::Do(CCmdList* list) {
  if (!m_object || !Remove()) return 0;
  if (CountsChange()) AddChanges(kCmdChangePermanentList, 1);
  CTqCommand::Do(list);
  // The tables are rebuilt after the removal, so that they reflect the list without the
  // instruction.
  if (CountsChange()) BlockOf(GetDocument())->UpdateOperandTables(GetDocument());
  SetHasRun(1);
  return 1;
}

void CCmdDeletePermanent::Undo(CCmdList* list) {
  if (!IsDone() || !m_owned) return;
  // Has to run before m_list and m_index are cleared below, since both say where the instruction
  // goes.
  BlockOf(GetDocument())->InsertPermanentOp(m_index, std::move(m_owned), m_list == 1);
  m_list = -1;
  m_index = -1;
  if (CountsChange()) AddChanges(kCmdChangePermanentList, -1);
  CTqCommand::Undo(list);
  if (CountsChange()) BlockOf(GetDocument())->UpdateOperandTables(GetDocument());
}

void CCmdDeletePermanent::Redo(CCmdList* list) {
  if (!CanRedo() || !Remove()) return;
  if (CountsChange()) AddChanges(kCmdChangePermanentList, 1);
  CTqCommand::Redo(list);
  if (CountsChange()) BlockOf(GetDocument())->UpdateOperandTables(GetDocument());
}

std::string CCmdDeletePermanent::GetName() { return ResourceText(32890, "permanente Operation löschen"); }

CLObject* CCmdDeletePermanent::GetSelectObject() {
  if (!IsDone()) return m_object;
  CBlock* block = BlockOf(GetDocument());
  if (!block) return nullptr;
  // With the first entry gone the list itself is selected; otherwise the entry before it, so index
  // 3 gives entry 2.
  if (m_lastIndex <= 0) return block->GetPermanentList(m_lastList);
  return block->GetPermanentOp(m_lastIndex - 1, m_lastList);
}

// ---- action lines -------------------------------------------------------------------

void CCmdDeleteAItem::SetItem(CActItem* item) {
  m_item = item;
  CNode* owner = item ? item->GetOwnerNode() : nullptr;
  m_list = owner && owner->IsStep() ? static_cast<CStep*>(owner)->GetActList() : nullptr;
  m_position = -1;
  for (int i = 0; m_list && i < m_list->GetCount(); ++i)
    if (m_list->GetItem(i) == item) m_position = i;
}

CLObject* CCmdDeleteAItem::GetTargetModel() const { return m_item; }

// Expects m_list to be set, which Do checks beforehand. The item stays alive in m_owned, so m_item
// remains a valid pointer.
void CCmdDeleteAItem::Remove() {
  m_owned = m_list->RemoveItem(m_item);
  if (CountsChange()) {
    if (CStep* step = m_list->GetOwnerStep()) step->UpdateOperandTables(GetDocument(), FALSE);
    AddChanges(kCmdChangeAction, 1);
  }
}

int CCmdDeleteAItem::Do(CCmdList* list) {
  if (!m_list || m_position < 0) return 0;
  Remove();
  if (!m_owned) return 0;
  CTqCommand::Do(list);
  SetHasRun(1);
  return 1;
}

void CCmdDeleteAItem::Undo(CCmdList* list) {
  if (!IsDone() || !m_owned) return;
  // m_position counts from 0, and InsertItem receives one more: an item taken from index 2 goes
  // back with 3.
  m_list->InsertItem(std::move(m_owned), m_position + 1);
  if (CountsChange()) {
    if (CStep* step = m_list->GetOwnerStep()) step->UpdateOperandTables(GetDocument(), FALSE);
    AddChanges(kCmdChangeAction, -1);
  }
  CTqCommand::Undo(list);
}

void CCmdDeleteAItem::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  Remove();
  CTqCommand::Redo(list);
}

std::string CCmdDeleteAItem::GetName() { return ResourceText(32834, "Aktion löschen"); }

// Selects the item that moved up into the gap. If the last of four was removed, position 3 equals
// the new count, so item 2 is taken. An emptied list is selected itself.
CLObject* CCmdDeleteAItem::GetSelectObject() {
  if (!IsDone()) return m_item;
  if (!m_list) return nullptr;
  if (m_list->GetCount() == 0) return m_list;
  if (m_position < m_list->GetCount()) return m_list->GetItem(m_position);
  return m_list->GetItem(m_list->GetCount() - 1);
}

// ---- the model's factory ------------------------------------------------------------

BOOL CEditDeleteCommands::CanExecute(DeleteCmdKind kind, CNode* node) {
  // Each kind asks the rule of its own command class; a chain end needs no more than the right
  // node type.
  switch (kind) {
    case DeleteCmdKind::kChain: return CCmdDeleteChain::CanExecute(node);
    case DeleteCmdKind::kStepOrTransition: return CCmdDeleteST::CanExecute(node);
    case DeleteCmdKind::kBranch: return CCmdDeleteBranch::CanExecute(node);
    case DeleteCmdKind::kJump: return CCmdDeleteJump::CanExecute(node);
    case DeleteCmdKind::kSimEnd: return CCmdDeleteSimEnd::CanExecute(node);
    case DeleteCmdKind::kAltEnd: return CCmdDeleteAltEnd::CanExecute(node);
    case DeleteCmdKind::kPitTrans: return node && node->GetType() == kTypeChainEnd ? TRUE : FALSE;
  }
  return FALSE;
}

BOOL CEditDeleteCommands::FindPartner(CNode* node, CNode*& partner) {
  return CCmdDeleteST::FindBranchBegin(node, partner);
}

// A command is returned even for an item without a step's list; its Do then returns 0.
// CreatePermanentDelete instead returns null for an object it cannot accept.
std::unique_ptr<ITqCommand> CEditDeleteCommands::CreateActionDelete(CModelDoc* doc, CActItem* item) {
  auto command = std::make_unique<CCmdDeleteAItem>(doc);
  command->SetItem(item);
  return command;
}

std::unique_ptr<ITqCommand> CEditDeleteCommands::CreatePermanentDelete(CModelDoc* doc, CLObject* object) {
  auto command = std::make_unique<CCmdDeletePermanent>(doc);
  if (!command->SetTargetModel(object)) return nullptr;
  return command;
}

// Only the branch delete receives the node, and only as its cause, not as its target. Every
// command made here therefore needs a successful SetTargetModel before Do, which otherwise returns
// 0.
std::unique_ptr<ITqCommand> CEditDeleteCommands::Create(DeleteCmdKind kind, CModelDoc* doc, CNode* node) {
  switch (kind) {
    case DeleteCmdKind::kChain: return std::make_unique<CCmdDeleteChain>(doc);
    case DeleteCmdKind::kStepOrTransition: return std::make_unique<CCmdDeleteST>(doc);
    case DeleteCmdKind::kBranch: return std::make_unique<CCmdDeleteBranch>(doc, node);
    case DeleteCmdKind::kJump: return std::make_unique<CCmdDeleteJump>(doc);
    case DeleteCmdKind::kPitTrans: return std::make_unique<CCmdDeletePitTrans>(doc);
    case DeleteCmdKind::kSimEnd: return std::make_unique<CCmdDeleteSimEnd>(doc);
    case DeleteCmdKind::kAltEnd: return std::make_unique<CCmdDeleteAltEnd>(doc);
  }
  return nullptr;
}
