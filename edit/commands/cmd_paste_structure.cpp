/*
 * Splices a ready fragment of linked nodes into a block's chains and takes it out again, and
 * reshapes such a fragment beforehand so that its ends fit. The paste command relinks only the
 * neighbours of the fragment; the nodes stay its own between undo and redo. The reshaping works on
 * an object list and a name table that the caller owns. Scan finds the tops and the bottom of the
 * fragment, and the removing, prepending and appending methods work from these, so it has to come
 * first. Placeholder steps and transitions are removed where the structure allows it, and new ones
 * are made where an end lacks its step or transition.
 */
#include "edit/commands/cmd_paste_structure.h"

#include <algorithm>

#include "edit/commands/cmd_node_rules.h"
#include "edit/commands/node_commands.h"
#include "edit/edit_common.h"
#include "model/block.h"
#include "model/model_doc.h"
#include "model/model_factory.h"
#include "model/node.h"
#include "model/step.h"
#include "model/transition.h"

namespace {

// Depends on the node types filling one unbroken range of codes from step to chain end.
bool IsNode(const CLObject* o) { return o && o->GetType() >= kTypeStep && o->GetType() <= kTypeChainEnd; }

using edit_detail::AsNode;

// Kinds that count as a step where steps and transitions alternate: PrependTransitions puts a
// transition above a start of this kind, PrependSteps leaves it as it is.
bool StepLike(const CNode* n) {
  const int t = n->GetType();
  return t == kTypeStep || t == kTypeSimBegin || t == kTypeSimEnd || t == kTypeDestOfJump;
}
bool TransitionLike(const CNode* n) {
  const int t = n->GetType();
  return t == kTypeTransition || t == kTypeAltBegin || t == kTypeAltEnd;
}

// The last entry of a row of branch nodes (bounded by the block's nodes).
CNode* RowLast(CNode* n, size_t bound) {
  for (size_t i = 0; n && n->m_right && i < bound; ++i) n = n->m_right;
  return n;
}

// One more than the node count, so that a bounded walk ends even if links ran in a circle; 0
// without a document or block, where such a walk takes no step.
size_t NodeBound(CModelDoc* doc) {
  CBlock* block = doc ? doc->GetBlock() : nullptr;
  return block ? block->GetNodeCount() + 1 : 0;
}

}  // namespace

// ---- CCmdPasteStructure ----

CCmdPasteStructure::CCmdPasteStructure(CModelDoc* doc, int position, const std::vector<CLObject*>& targets,
                                       std::vector<CLObject*> pasted)
    : CTqCommand(doc), m_position(position), m_pasted(std::move(pasted)) {
  m_target = targets.empty() ? nullptr : AsNode(targets.front());
  // The fragment ends where its successor links end: the reader's list
  // need not hold that node last (a chain end closing a copied chain).
  m_first = m_pasted.empty() ? nullptr : AsNode(m_pasted.front());
  m_last = m_first;
  for (size_t i = 0; m_last && m_last->m_succ && i < m_pasted.size(); ++i) m_last = m_last->m_succ;
  m_below = m_target;
  // Position 1 inserts above the target. Jump destinations directly above the target stay with it:
  // in the chain P, D1, D2, target the walk ends with m_pred at P and m_below at D1, so the
  // fragment goes between P and D1.
  if (m_position == 1 && m_target) {
    m_pred = m_target->m_pred;
    for (size_t i = 0, bound = NodeBound(doc); m_pred && m_pred->GetType() == kTypeDestOfJump && i < bound;
         ++i) {
      m_below = m_pred;
      m_pred = m_pred->m_pred;
    }
  }
}

// A command that is done leaves its nodes to the block, where they are part of the chart.
// Otherwise they are deleted here. Their symbols need removing only if the command never ran,
// because Undo has already removed them in the other case.
CCmdPasteStructure::~CCmdPasteStructure() {
  if (IsDone()) return;
  CBlock* block = GetDocument() ? GetDocument()->GetBlock() : nullptr;
  if (!block) return;
  if (!m_everRun) Symbols(0);
  for (CLObject* o : m_pasted)
    if (CNode* n = AsNode(o)) block->DeleteNode(n);
}

std::string CCmdPasteStructure::GetName() { return ResourceText(32948, "Struktur einfügen"); }

// Joins the fragment to its upper neighbour P and lower neighbour Q, and keeps in members what
// Unlink needs to restore the chart. P is the target itself for position 3; other positions than 1
// and 3 change no links.
void CCmdPasteStructure::Link() {
  m_mergedBegin = m_mergedEnd = nullptr;
  m_headReplaced = false;
  if (m_position != 1 && m_position != 3) return;
  CNode* p = m_position == 1 ? m_pred : m_target;
  // Without P the fragment becomes the top of the chain, and Q is the node that was on top before.
  CNode* q = p ? p->m_succ : m_below;
  m_p = p;
  m_q = q;
  const size_t bound = NodeBound(GetDocument());
  CBlock* block = GetDocument() ? GetDocument()->GetBlock() : nullptr;

  const int pt = p ? p->GetType() : -1;
  if (p && pt == m_first->GetType() && (pt == kTypeSimBegin || pt == kTypeAltBegin)) {
    // The pasted begin takes P's place; P's row continues the pasted row.
    m_mergedBegin = p;
    // Only the neighbours are turned to the pasted begin. P keeps its own links, and Unlink reads
    // the old neighbours from them.
    m_first->m_pred = p->m_pred;
    m_first->m_left = p->m_left;
    if (p->m_pred && p->m_pred->m_succ == p) p->m_pred->m_succ = m_first;
    if (p->m_left) p->m_left->m_right = m_first;
    // P was the head of its chain only if it had neither a predecessor nor a left piece.
    if (!p->m_pred && !p->m_left && block) {
      block->ReplaceNetHead(p, m_first);
      m_headReplaced = true;
    }
    // With R to the right of P and a pasted row F, G, the new row is F, G, R; m_beginRowLast holds
    // G, the place where Unlink cuts the row again.
    m_beginRowLast = RowLast(m_first, bound);
    m_beginRowLast->m_right = p->m_right;
    if (p->m_right) p->m_right->m_left = m_beginRowLast;
  } else {
    m_first->m_pred = p;
    if (p) {
      p->m_succ = m_first;
    } else if (block && m_below) {
      block->ReplaceNetHead(m_below, m_first);
      m_headReplaced = true;
    }
  }

  const int qt = q ? q->GetType() : -1;
  // The same merge at the bottom: the pasted end takes over Q's successor and left neighbour, Q's
  // further pieces follow the pasted row, and Q keeps its own links for Unlink.
  if (q && qt == m_last->GetType() && (qt == kTypeSimEnd || qt == kTypeAltEnd)) {
    m_mergedEnd = q;
    m_last->m_succ = q->m_succ;
    m_last->m_left = q->m_left;
    if (q->m_succ && q->m_succ->m_pred == q) q->m_succ->m_pred = m_last;
    if (q->m_left) q->m_left->m_right = m_last;
    m_endRowLast = RowLast(m_last, bound);
    m_endRowLast->m_right = q->m_right;
    if (q->m_right) q->m_right->m_left = m_endRowLast;
  } else {
    m_last->m_succ = q;
    if (q) q->m_pred = m_last;
  }
}

// Takes the fragment out with the help of the links that the replaced pieces still hold. Only the
// outer links of the fragment are cleared; its inner links stay, so that Redo can join the same
// nodes again.
void CCmdPasteStructure::Unlink() {
  if (m_position != 1 && m_position != 3) return;
  CNode* p = m_p;
  CNode* q = m_q;
  CBlock* block = GetDocument() ? GetDocument()->GetBlock() : nullptr;
  if (CNode* e = m_mergedEnd) {
    if (e->m_succ) e->m_succ->m_pred = e;
    if (e->m_left) e->m_left->m_right = e;
    if (e->m_right) e->m_right->m_left = e;
    m_endRowLast->m_right = nullptr;
    m_last->m_succ = nullptr;
    m_last->m_left = nullptr;
  } else {
    if (q) q->m_pred = p;
    m_last->m_succ = nullptr;
  }
  if (CNode* b = m_mergedBegin) {
    if (b->m_pred) b->m_pred->m_succ = b;
    if (b->m_left) b->m_left->m_right = b;
    if (b->m_right) b->m_right->m_left = b;
    m_beginRowLast->m_right = nullptr;
    if (m_headReplaced && block) block->ReplaceNetHead(m_first, b);
    m_first->m_pred = nullptr;
    m_first->m_left = nullptr;
  } else {
    if (p) {
      p->m_succ = q;
    } else if (m_headReplaced && block) {
      block->ReplaceNetHead(m_first, m_below);
    }
    m_first->m_pred = nullptr;
  }
}

// Do makes no call here; Redo defines the symbols again after Undo has taken them away.
void CCmdPasteStructure::Symbols(int define) {
  for (CLObject* o : m_pasted)
    if (CNode* n = AsNode(o)) UpdateNodeSymbol(n, define, GetDocument());
}

int CCmdPasteStructure::Do(CCmdList* list) {
  // A missing target or an empty fragment ends the run before a link changes.
  if (!m_target || !m_first || !m_last) return 0;
  Link();
  m_everRun = true;
  AddChanges(kCmdChangeStructure, 1);
  StartCheck();
  const int result = CTqCommand::Do(list);
  SetHasRun(1);
  return result;
}

void CCmdPasteStructure::Undo(CCmdList* list) {
  if (!IsDone()) return;
  // The mirror of Redo: there the nodes are linked before the symbols are defined, here the
  // symbols go before the links.
  Symbols(0);
  Unlink();
  AddChanges(kCmdChangeStructure, -1);
  StartCheck();
  CTqCommand::Undo(list);
}

void CCmdPasteStructure::Redo(CCmdList* list) {
  Link();
  Symbols(1);
  AddChanges(kCmdChangeStructure, 1);
  StartCheck();
  CTqCommand::Redo(list);
}

CSelectionState& CCmdPasteStructure::GetSelectionAfter(CSelectionState& state) {
  if (!IsDone()) return CTqCommand::GetSelectionAfter(state);
  state.Clear();
  for (CLObject* o : m_pasted) state.AddObject(o);
  return state;
}

// ---- CExtendStructure ----

CExtendStructure::CExtendStructure(std::vector<CLObject*>& objects, CTqNameTable& names, CModelDoc* doc)
    : m_objects(objects), m_names(names), m_doc(doc) {}

// Makes one of four node kinds, lists it among the objects and registers its name. The new node is
// given its neighbours, but the neighbours' links back to it are the caller's task. The answer is
// null without a block or for another kind.
CNode* CExtendStructure::NewNode(int type, CNode* succ, CNode* pred) {
  CBlock* block = m_doc ? m_doc->GetBlock() : nullptr;
  if (!block) return nullptr;
  CNode* node = nullptr;
  switch (type) {
    case kTypeStep: {
      int number = block->GetFreeNumber(0);
      if (number < 0) number = block->GetFirstFreeStepNumber();
      node = block->Create<CStep>(m_doc, succ, pred, number, TRUE, FALSE);
      // The deleted flag makes the new step a placeholder, which a later Extend may remove again.
      node->SetDeleted(TRUE);
      break;
    }
    case kTypeTransition: {
      int number = block->GetFreeNumber(1);
      if (number < 0) number = block->GetFirstFreeTransitionNumber();
      node = block->Create<CTransition>(m_doc, succ, pred, number, TRUE, FALSE);
      node->SetDeleted(TRUE);
      break;
    }
    case kTypeSimBegin:
      node = block->Create<CSimBranchBegin>(m_doc, succ, pred, nullptr, nullptr);
      break;
    case kTypeAltBegin:
      node = block->Create<CAltBranchBegin>(m_doc, succ, pred, nullptr, nullptr);
      break;
    default:
      return nullptr;
  }
  m_objects.push_back(node);
  m_names.Register(node);
  return node;
}

// Clears every link from listed nodes to this one and takes it out of the list, the starts and the
// name table before the block deletes it. It does not close the gap, so callers that want the
// neighbours joined must do that first. m_last is not adjusted either: AppendKind sets it itself,
// and Extend scans again after a removal that leaves nodes.
void CExtendStructure::Drop(CNode* node) {
  if (!node) return;
  for (CLObject* o : m_objects) {
    if (!IsNode(o)) continue;
    auto* n = static_cast<CNode*>(o);
    if (n->m_pred == node) n->m_pred = nullptr;
    if (n->m_succ == node) n->m_succ = nullptr;
    if (n->m_left == node) n->m_left = nullptr;
    if (n->m_right == node) n->m_right = nullptr;
  }
  m_objects.erase(std::remove(m_objects.begin(), m_objects.end(), node), m_objects.end());
  std::erase(m_starts, node);
  m_names.Unregister(node);
  if (CBlock* block = m_doc ? m_doc->GetBlock() : nullptr) block->DeleteNode(node);
}

void CExtendStructure::MoveToFront(CNode* node) {
  auto it = std::find(m_objects.begin(), m_objects.end(), node);
  // The others keep their order: A, B, C with C moved gives C, A, B.
  if (it != m_objects.end()) std::rotate(m_objects.begin(), it, it + 1);
}

void CExtendStructure::MoveToEnd(CNode* node) {
  auto it = std::find(m_objects.begin(), m_objects.end(), node);
  if (it != m_objects.end()) std::rotate(it, it + 1, m_objects.end());
}

// Collects the nodes without a predecessor as starts. A branch begin counts only as the leftmost
// piece of its row, so a row of three pieces gives one start. The last node is found by following
// the successors of the first start alone. Clearing m_rescan allows Extend to run again.
BOOL CExtendStructure::Scan() {
  m_starts.clear();
  m_last = nullptr;
  for (CLObject* o : m_objects) {
    CNode* n = AsNode(o);
    if (!n || n->m_pred) continue;
    const int t = n->GetType();
    if (t == kTypeStep || t == kTypeTransition || t == kTypeDestOfJump ||
        ((t == kTypeSimBegin || t == kTypeAltBegin) && !n->m_left))
      m_starts.push_back(n);
  }
  if (!m_starts.empty()) {
    CNode* n = m_starts.front();
    for (size_t i = 0; n->m_succ && i < Bound(); ++i) n = n->m_succ;
    m_last = n;
  }
  m_rescan = FALSE;
  return !m_starts.empty() && m_last ? TRUE : FALSE;
}

bool CExtendStructure::Pasted(const CNode* n) const {
  return n && std::find(m_objects.begin(), m_objects.end(), n) != m_objects.end();
}

bool CExtendStructure::IsPlaceholder(const CNode* n) const {
  // The flag alone is not enough: the node must also be in the object list, so nodes outside the
  // fragment are not taken for placeholders.
  return n && (n->IsStep() || n->IsTransition()) && n->IsDeleted() && Pasted(n);
}

// A run of placeholders that fills the first path below a branch begin down
// to a begin of the same kind: that begin takes the outer begin's place,
// the outer begin's other pieces join its row, and the outer begin and the
// run go.
bool CExtendStructure::MergeBelowBegin(CNode* n) {
  CNode* begin = n->m_pred;
  if (!begin || begin->m_succ != n || !begin->IsBranchBegin()) return false;
  std::vector<CNode*> run;
  CNode* x = n;
  for (size_t i = 0; IsPlaceholder(x) && i < Bound(); ++i, x = x->m_succ) run.push_back(x);
  // The inner begin has to be the leftmost of its row, because the outer begin's left neighbour is
  // attached there.
  if (!x || x->GetType() != begin->GetType() || x->m_left) return false;
  CNode* above = begin->m_pred;
  CNode* left = begin->m_left;
  CNode* right = begin->m_right;
  x->m_pred = above;
  if (above && above->m_succ == begin) above->m_succ = x;
  x->m_left = left;
  if (left) left->m_right = x;
  // With an outer row B, C and an inner row X, Y below B, the result is the row X, Y, C.
  CNode* rowEnd = x;
  for (size_t i = 0; rowEnd->m_right && i < Bound(); ++i) rowEnd = rowEnd->m_right;
  rowEnd->m_right = right;
  if (right) right->m_left = rowEnd;
  begin->m_pred = begin->m_left = begin->m_right = begin->m_succ = nullptr;
  run.back()->m_succ = nullptr;
  Drop(begin);
  for (CNode* r : run) Drop(r);
  return true;
}

// A placeholder next to another one, where the step and transition delete
// would take the two out together: both go and the chain closes over them.
bool CExtendStructure::RemovePair(CNode* n) {
  if (!CanDeleteStepOrTransition(n)) return false;
  CNode* upper = nullptr;
  CNode* lower = nullptr;
  // The node above is tried as partner first, then the one below; the check gets the upper node of
  // the pair first in both cases.
  if (IsPlaceholder(n->m_pred) && CanRemoveNodePair(n->m_pred, n)) {
    upper = n->m_pred;
    lower = n;
  } else if (IsPlaceholder(n->m_succ) && CanRemoveNodePair(n, n->m_succ)) {
    upper = n;
    lower = n->m_succ;
  } else {
    return false;
  }
  // The chain A, p1, p2, B closes to A, B. Without a node above, B is left as a top, which the
  // Scan in Extend then finds.
  CNode* above = upper->m_pred;
  CNode* below = lower->m_succ;
  if (above) above->m_succ = below;
  if (below) below->m_pred = above;
  upper->m_pred = upper->m_succ = lower->m_pred = lower->m_succ = nullptr;
  Drop(upper);
  Drop(lower);
  return true;
}

// A placeholder whose path below a begin piece holds nothing but
// placeholders down to an end piece or to the open bottom of the fragment,
// where the branch delete allows taking the path out: the path goes with
// its begin piece and its end piece, and a piece left alone in its row goes
// as well (the branch closes to a plain sequence).
bool CExtendStructure::RemovePath(CNode* n) {
  CNode* begin = FindBranchBeginOf(n);
  if (!begin || !CanDeleteBranchAt(begin) || !Pasted(begin)) return false;
  const int endKind = begin->GetType() == kTypeAltBegin ? kTypeAltEnd : kTypeSimEnd;
  std::vector<CNode*> path;
  CNode* end = begin->m_succ;
  for (size_t i = 0; end && end->GetType() != endKind && i < Bound(); ++i, end = end->m_succ) {
    // One real node in the path is enough to keep the whole path.
    if (!IsPlaceholder(end)) return false;
    path.push_back(end);
  }
  // A null end is the open bottom of the fragment and is allowed; an end piece that is not in the
  // object list is not.
  if (path.empty() || (end && (end->GetType() != endKind || !Pasted(end)))) return false;
  // Nodes are collected here and dropped only after all relinking, because the tests on the rows
  // still read their links.
  std::vector<CNode*> gone = path;
  if (!begin->m_left && begin->m_succ && begin->m_right)
    begin->Remove(kRemoveHandAbove);
  else
    begin->Remove(kRemovePred | kRemoveLeft | kRemoveRight);
  gone.push_back(begin);
  CNode* other = begin->m_right ? begin->m_right : begin->m_left;
  if (other && !other->m_left && !other->m_right && Pasted(other)) {
    other->Remove(kRemovePred | kRemoveSucc);
    gone.push_back(other);
  }
  if (end) RemoveEndPiece(end, gone);
  for (CNode* g : gone) g->m_pred = g->m_succ = g->m_left = g->m_right = nullptr;
  for (CNode* g : gone) Drop(g);
  return true;
}

// Unhooks the end piece and, if that leaves a single piece in the row, this one too. Both are only
// added to gone; the caller clears their links and drops them.
void CExtendStructure::RemoveEndPiece(CNode* end, std::vector<CNode*>& gone) {
  if (!end->m_left && end->m_right && end->m_pred)
    end->Remove(kRemoveHandBelow);
  else
    end->Remove(kRemoveSucc | kRemoveLeft | kRemoveRight);
  gone.push_back(end);
  CNode* piece = end->m_right ? end->m_right : end->m_left;
  if (piece && !piece->m_left && !piece->m_right && Pasted(piece)) {
    piece->Remove(kRemovePred | kRemoveSucc);
    gone.push_back(piece);
  }
}

BOOL CExtendStructure::Extend(BOOL completeEnds) {
  // One run for each Scan: the flag is set on the way out, and a further call answers FALSE until
  // Scan clears it.
  if (m_rescan) return FALSE;
  // The kinds of both ends are read before the removal, which may delete these very nodes. If a
  // fragment began with a step and a transition is on top afterwards, the difference shows that a
  // step has to be put back.
  CNode* firstStart = m_starts.empty() ? nullptr : m_starts.front();
  const bool startWasStepLike = firstStart && StepLike(firstStart);
  const bool startWasTransitionLike = firstStart && TransitionLike(firstStart);
  const bool lastWasStepLike = m_last && StepLike(m_last);
  const bool lastWasTransitionLike = m_last && TransitionLike(m_last);
  // Pasted placeholders go where the structure allows it; the others stay
  // placeholders. Each pass over the list removes at least one node or
  // ends, so the passes are bounded by the list's length.
  bool removed = false;
  for (size_t pass = 0; pass < Bound(); ++pass) {
    bool changed = false;
    const std::vector<CLObject*> snapshot = m_objects;
    for (CLObject* o : snapshot) {
      CNode* n = AsNode(o);
      if (!IsPlaceholder(n)) continue;
      if (MergeBelowBegin(n) || RemovePair(n) || RemovePath(n)) {
        changed = removed = true;
        break;  // the snapshot may name dropped nodes now
      }
      n->SetDeleted(TRUE);
    }
    if (!changed) break;
  }
  std::erase(m_objects, nullptr);
  const bool any = std::any_of(m_objects.begin(), m_objects.end(), [](CLObject* o) { return IsNode(o); });
  if (removed && any) {
    // The starts and the last node as the removal left them.
    Scan();
  }
  // When the ends are not to be completed, the answer only tells whether nodes are left after the
  // removal.
  if (!completeEnds || !any || m_starts.empty() || !m_last) {
    m_rescan = TRUE;
    return any ? TRUE : FALSE;
  }
  MoveToFront(m_starts.front());
  MoveToEnd(m_last);
  // m_chainMade and m_endFlag remember an earlier MakeChain or append. The nodes those made are
  // placeholders that the removal may have taken, so the ends are completed anew.
  if (m_chainMade) {
    MakeChain();
  } else if (startWasStepLike && TransitionLike(m_starts.front())) {
    PrependSteps();
  } else if (startWasTransitionLike && StepLike(m_starts.front())) {
    PrependTransitions();
  }
  if (m_endFlag && m_last) {
    if (lastWasStepLike && TransitionLike(m_last))
      AppendStep();
    else if (lastWasTransitionLike && StepLike(m_last))
      AppendTransition();
  }
  m_rescan = TRUE;
  return TRUE;
}

// Puts a node above each start that needs one, then joins several starts under one row of begins.
// For PrependTransitions with a step S1 and a transition T2 as starts, S1 gets a transition T1,
// then T1 and T2 each get a begin piece, B1 and B2, linked side by side.
BOOL CExtendStructure::PrependKind(int nodeType, int beginType, bool (*needs)(const CNode*)) {
  if (m_starts.empty()) return FALSE;
  // The reference writes the new node back into m_starts, so that the begins below are set above
  // it and not above the old start.
  for (CNode*& s : m_starts) {
    if (!needs(s)) continue;
    CNode* n = NewNode(nodeType, s, nullptr);
    if (!n) return FALSE;
    s->m_pred = n;
    s = n;
  }
  if (m_starts.size() > 1) {
    CNode* previous = nullptr;
    CNode* firstBegin = nullptr;
    for (CNode* s : m_starts) {
      CNode* b = NewNode(beginType, s, nullptr);
      if (!b) return FALSE;
      s->m_pred = b;
      if (previous) {
        previous->m_right = b;
        b->m_left = previous;
      } else {
        firstBegin = b;
      }
      previous = b;
    }
    // The whole row counts as one start, its leftmost piece, by the same rule as in Scan.
    m_starts = {firstBegin};
  }
  MoveToFront(m_starts.front());
  return TRUE;
}

// The paths of a simultaneous branch begin with steps, those of an alternative branch with
// transitions; this decides which begin goes with which node.
BOOL CExtendStructure::PrependSteps() { return PrependKind(kTypeStep, kTypeSimBegin, TransitionLike); }

BOOL CExtendStructure::PrependTransitions() { return PrependKind(kTypeTransition, kTypeAltBegin, StepLike); }

// Completes the top so that the fragment can stand as a chain, with a step or a jump destination
// first.
BOOL CExtendStructure::MakeChain() {
  m_chainMade = TRUE;
  if (m_last) MoveToEnd(m_last);
  if (m_starts.size() == 1) {
    CNode* s = m_starts.front();
    const int t = s->GetType();
    if (TransitionLike(s)) {
      CNode* n = NewNode(kTypeStep, s, nullptr);
      if (!n) return FALSE;
      s->m_pred = n;
      m_starts = {n};
    } else if (t == kTypeSimBegin) {
      // A transition belongs above a simultaneous begin and a step above that, so two nodes are
      // needed here.
      CNode* tr = NewNode(kTypeTransition, s, nullptr);
      CNode* st = tr ? NewNode(kTypeStep, tr, nullptr) : nullptr;
      if (!st) return FALSE;
      s->m_pred = tr;
      tr->m_pred = st;
      m_starts = {st};
    } else if (t != kTypeStep && t != kTypeDestOfJump) {
      return FALSE;
    }
    MoveToFront(m_starts.front());
    return TRUE;
  }
  if (m_starts.empty()) return FALSE;
  // The order matters: the first call leaves a single alternative begin as start, which the second
  // one treats as a transition and tops with a step. Starts S1 and S2 end up as step, alternative
  // begin, two transitions, S1 and S2.
  return PrependTransitions() && PrependSteps() ? TRUE : FALSE;
}

BOOL CExtendStructure::AppendKind(int nodeType) {
  m_endFlag = TRUE;
  if (!m_last) return FALSE;
  // Nothing can follow a chain end or a jump, so it is dropped and the node above becomes the last
  // one. Without a node above it stays, and the answer is FALSE.
  if (m_last->GetType() == kTypeChainEnd || m_last->GetType() == kTypeJump) {
    CNode* end = m_last;
    CNode* above = end->m_pred;
    if (!above) return FALSE;
    above->m_succ = nullptr;
    // A destination reached through the jump's right link goes together with the jump if it is in
    // the list, and its neighbours are joined first.
    if (end->GetType() == kTypeJump && end->m_right &&
        std::find(m_objects.begin(), m_objects.end(), end->m_right) != m_objects.end()) {
      CNode* dest = end->m_right;
      if (dest->m_pred) dest->m_pred->m_succ = dest->m_succ;
      if (dest->m_succ) dest->m_succ->m_pred = dest->m_pred;
      Drop(dest);
    }
    Drop(end);
    m_last = above;
  }
  const int t = m_last->GetType();
  // Narrower than StepLike and TransitionLike: a begin or a jump destination at the bottom still
  // gets a node appended.
  const bool fits = nodeType == kTypeStep ? (t == kTypeStep || t == kTypeSimEnd)
                                          : (t == kTypeTransition || t == kTypeAltEnd);
  if (!fits) {
    CNode* n = NewNode(nodeType, nullptr, m_last);
    if (!n) return FALSE;
    m_last->m_succ = n;
    m_last = n;
  }
  MoveToEnd(m_last);
  return TRUE;
}

BOOL CExtendStructure::AppendStep() { return AppendKind(kTypeStep); }
BOOL CExtendStructure::AppendTransition() { return AppendKind(kTypeTransition); }

BOOL CExtendStructure::AppendTransitionAfterEnd() {
  if (!AppendKind(kTypeTransition)) return FALSE;
  // An alternative end with exactly one further piece to its right is taken away again. Two paths
  // that end in T1 and T2 are then open at the bottom, m_last is T1, and FALSE tells that no
  // common end is left. A longer row stays and gives TRUE.
  if (m_last->GetType() == kTypeAltEnd && m_last->m_right && !m_last->m_right->m_right) {
    CNode* end = m_last;
    CNode* piece = end->m_right;
    CNode* above = end->m_pred;
    if (above) above->m_succ = nullptr;
    if (piece->m_pred) piece->m_pred->m_succ = nullptr;
    Drop(piece);
    Drop(end);
    m_last = above;
    return FALSE;
  }
  return TRUE;
}
