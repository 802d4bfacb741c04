#include "edit/commands/cmd_node_rules.h"

#include <vector>

#include "model/block.h"
#include "model/model_doc.h"
#include "model/node.h"
#include "model/takro_net.h"

namespace {

// Every walk over links is bounded by the block's node count.
size_t Bound(const CNode* node) {
  CModelDoc* doc = node ? node->GetDocument() : nullptr;
  CBlock* block = doc ? doc->GetBlock() : nullptr;
  return block ? block->GetNodeCount() + 1 : 100000;
}

int TypeOf(const CNode* node) { return node ? node->GetType() : -1; }

bool IsBranchNode(const CNode* node) {
  const int t = TypeOf(node);
  return t >= kTypeSimBegin && t <= kTypeAltEnd;
}

// Above the node there are only jump destinations (or nothing).
bool OnlyDestinationsAbove(const CNode* node) {
  size_t guard = Bound(node);
  for (const CNode* n = node->m_pred; n && guard--; n = n->m_pred)
    if (n->GetType() != kTypeDestOfJump) return false;
  return true;
}

bool IsSimBeginJumpOrEnd(const CNode* node) {
  const int t = TypeOf(node);
  return t == kTypeSimBegin || t == kTypeJump || t == kTypeChainEnd;
}

// The begin piece that heads the column the node lies in, passing over the
// branches closed above it; null in a chain's main column. An end row that
// joins only some columns of a begin row leaves its path in the first of
// them. `budget` bounds the walks together.
CNode* ColumnHead(CNode* node, size_t& budget) {
  std::vector<CNode*> passedEnds;  // end rows entered from below, innermost last
  CNode* top = node;
  for (CNode* n = node->m_pred; n && budget; top = n, n = n->m_pred) {
    --budget;
    if (n->IsBranchEnd()) {
      passedEnds.push_back(n);
    } else if (n->IsBranchBegin()) {
      if (passedEnds.empty()) return n;
      CNode* lastPiece = Rightmost(passedEnds.back());
      passedEnds.pop_back();
      if (ColumnHead(lastPiece, budget) != Rightmost(n)) return n;
    }
  }
  return top->m_left ? top : nullptr;
}

}  // namespace

CNode* AsChainNode(CLObject* object) {
  if (!object) return nullptr;
  const int t = object->GetType();
  return t >= kTypeStep && t <= kTypeChainEnd ? static_cast<CNode*>(object) : nullptr;
}

bool MayFollow(const CNode* above, int below) {
  return above && CTakroNet::CanInsertBelow(above->GetType(), below) != 0;
}

bool IsBeginOfKind(const CNode* node, int kind) { return TypeOf(node) == kind; }
bool IsEndOfKind(const CNode* node, int kind) { return TypeOf(node) == kind; }

CNode* Rightmost(CNode* node) {
  size_t guard = Bound(node);
  while (node && node->m_right && guard--) node = node->m_right;
  return node;
}

CNode* Leftmost(CNode* node) {
  size_t guard = Bound(node);
  while (node && node->m_left && guard--) node = node->m_left;
  return node;
}

int CountNodes(CBlock* block, int kind) {
  int count = 0;
  if (!block) return 0;
  for (size_t c = 0; c < block->GetChainCount(); ++c) {
    CTakroNet* chain = block->GetChain(c);
    if (!chain || !chain->GetHead()) continue;
    chain->WalkBegin(chain->GetHead());
    for (CNode* n = chain->WalkNext(); n; n = chain->WalkNext())
      if (n->GetType() == kind) ++count;
  }
  return count;
}

BOOL CanRemoveNodePair(CNode* a, CNode* b) {
  if (!a || !b) return TRUE;
  if (OnlyDestinationsAbove(a)) {
    CNode* after = b->m_succ;
    if (IsSimBeginJumpOrEnd(after)) return FALSE;
    if (after && after->IsBranchEnd()) {
      CNode* piece = after->m_succ ? after : (after->m_left ? after->m_left : after);
      if (IsSimBeginJumpOrEnd(piece->m_succ)) return FALSE;
    }
  }
  CNode* prev = a->m_pred;
  CNode* next = b->m_succ;
  const int nt = TypeOf(next);
  if (IsBranchNode(prev) && (IsBranchNode(next) || nt == kTypeJump || nt == kTypeChainEnd)) {
    const int pt = TypeOf(prev);
    const bool allowed = (pt == kTypeAltEnd && nt == kTypeSimBegin) || (pt == kTypeSimEnd && nt == kTypeAltBegin);
    if (!allowed) return FALSE;
  }
  return TRUE;
}

BOOL CanDeleteStepOrTransition(CNode* x) {
  if (!x || (!x->IsStep() && !x->IsTransition())) return FALSE;
  size_t guard = Bound(x);
  CNode* top = x;
  for (CNode* n = x->m_pred; n && n->GetType() == kTypeDestOfJump && guard--; n = n->m_pred) {
    if (!n->m_right) return FALSE;  // a destination without its jump
    top = n;
  }
  if (x->IsStep() && !top->m_pred) {
    CModelDoc* doc = x->GetDocument();
    if (doc && doc->GetBlock() && CountNodes(doc->GetBlock(), kTypeStep) == 1) return FALSE;
  }
  if (x->m_pred && x->m_pred->IsDeleted()) return CanRemoveNodePair(x->m_pred, x);
  if (x->m_succ && x->m_succ->IsDeleted()) return CanRemoveNodePair(x, x->m_succ);
  return TRUE;
}

CNode* FindBranchBeginOf(CNode* n) {
  if (!n) return nullptr;
  size_t guard = Bound(n);
  CNode* x = nullptr;
  if (!n->m_succ && !n->m_pred) {
    x = n;
  } else if (n->m_succ && !n->m_succ->m_succ && n->m_succ->IsDeleted() && !(n->m_pred && n->m_pred->IsDeleted())) {
    x = n->m_succ;
  } else {
    CNode* up = n->m_pred;
    while (up && up->IsDeleted() && !up->IsBranchBegin() && guard--) up = up->m_pred;
    // A node at the open end of its path is its own lower stop: it is the
    // marked node without next node once it is deleted.
    CNode* down = n->m_succ;
    while (down && down->IsDeleted() && !down->IsBranchEnd() && down->m_succ && guard--) down = down->m_succ;
    const bool upperOk = up && up->IsBranchBegin();
    const bool lowerOk = !n->m_succ || (down && (down->IsBranchEnd() || (down->IsDeleted() && !down->m_succ)));
    if (upperOk && lowerOk) x = n;
  }
  if (!x) return nullptr;
  CNode* p = x->m_pred;
  if (p && p->IsBranchBegin()) return p;
  if (p && p->IsDeleted() && p->m_pred && p->m_pred->IsBranchBegin()) return p->m_pred;
  if (p == n && n->m_pred && n->m_pred->IsBranchBegin()) return n->m_pred;
  return nullptr;
}

BOOL CanDeleteBranchAt(CNode* n) {
  if (!n || !n->IsBranchBegin()) return FALSE;
  bool ok = n->m_left || (n->m_succ && n->m_right);
  if (n->m_left && !n->m_left->m_left && !n->m_right) {
    CNode* l = n->m_left;
    if (l->m_pred && l->m_succ && l->m_pred->IsDeleted() && l->m_succ->IsDeleted())
      ok = CanRemoveNodePair(l->m_pred, l->m_succ);
  } else if (!n->m_left && n->m_right && !n->m_right->m_right) {
    CNode* r = n->m_right;
    if (n->m_pred && r->m_succ && n->m_pred->IsDeleted() && r->m_succ->IsDeleted())
      ok = CanRemoveNodePair(n->m_pred, r->m_succ);
  }
  if (!ok) return FALSE;
  const int endKind = n->GetType() == kTypeAltBegin ? kTypeAltEnd : kTypeSimEnd;
  size_t guard = Bound(n);
  for (CNode* m = n->m_succ; m && guard--; m = m->m_succ) {
    if (m->GetType() == endKind) break;
    if (m->m_right) return FALSE;
    if (!m->m_succ) break;
  }
  return TRUE;
}

BOOL CanDeleteEnd(CNode* x, int endKind) {
  if (!x || x->GetType() != endKind) return FALSE;
  if (x->m_left && !x->m_right) {
    CNode* l = x->m_left;
    if (l->m_pred && l->m_succ && l->m_pred->IsDeleted() && l->m_succ->IsDeleted())
      return CanRemoveNodePair(l->m_pred, l->m_succ);
  }
  return TRUE;
}

BOOL HasJumpPartner(CNode* x) {
  if (!x) return FALSE;
  if (x->GetType() == kTypeJump) return x->m_right ? TRUE : FALSE;
  if (x->GetType() == kTypeDestOfJump) return x->m_right ? TRUE : FALSE;
  return FALSE;
}

BOOL CanDeleteChainOf(CLObject* object) {
  if (!object) return FALSE;
  if (!AsChainNode(object) && object->GetType() != kTypeNetwork) return FALSE;
  // The chain's own block; the active document only for an object without one.
  CModelDoc* doc = object->GetDocument();
  if (!doc) doc = GetActiveModelDoc();
  CBlock* block = doc ? doc->GetBlock() : nullptr;
  return block && block->GetChainCount() >= 2;
}

BOOL CanInsertStepBelow(CNode* x) { return MayFollow(x, kTypeStep); }
BOOL CanInsertTransitionBelow(CNode* x) { return MayFollow(x, kTypeTransition); }

BOOL CanInsertStepAndTransitionBelow(CNode* x) {
  if (!MayFollow(x, kTypeStep) && !MayFollow(x, kTypeTransition)) return FALSE;
  return !x->m_left || x->m_succ;
}

BOOL CanInsertJumpBelow(CNode* x) { return MayFollow(x, kTypeJump) && !x->IsDeleted() && !x->m_succ; }
BOOL CanInsertChainEndBelow(CNode* x) { return MayFollow(x, kTypeChainEnd) && !x->m_succ; }

BOOL CanInsertAltBeginBelow(CNode* x) {
  return MayFollow(x, kTypeAltBegin) && TypeOf(x->m_succ) != kTypeSimEnd;
}

BOOL CanInsertSimBeginBelow(CNode* x) {
  const int t = TypeOf(x ? x->m_succ : nullptr);
  return MayFollow(x, kTypeSimBegin) && t != kTypeAltEnd && t != kTypeJump && t != kTypeChainEnd;
}

BOOL CanInsertAltEndBelow(CNode* x) {
  const int t = TypeOf(x ? x->m_succ : nullptr);
  return MayFollow(x, kTypeAltEnd) && t != kTypeJump && t != kTypeChainEnd;
}

BOOL CanInsertSimEndBelow(CNode* x) { return MayFollow(x, kTypeSimEnd); }

BOOL CanOpenBranchBelow(CNode* x, int beginKind) {
  if (!x) return FALSE;
  const BOOL begin = beginKind == kTypeAltBegin ? CanInsertAltBeginBelow(x) : CanInsertSimBeginBelow(x);
  return begin && x->m_succ;
}

CNode* CloseCandidate(CNode* x, int endKind) {
  if (x && x->GetType() != endKind && TypeOf(x->m_succ) == endKind) return x->m_succ;
  return x;
}

BOOL CanCloseBranchFirst(CNode* x, int endKind) {
  x = CloseCandidate(x, endKind);
  if (!x || !MayFollow(x, endKind)) return FALSE;
  // A piece of an end row right of others: the row as the left path.
  if (x->GetType() == endKind && x->m_left) return TRUE;
  if (x->m_succ) return FALSE;
  // The open end of any column of a branch, the first one included.
  size_t budget = Bound(x) * 4;
  return ColumnHead(x, budget) != nullptr;
}

CNode* CloseJoinPlace(CNode* p, CNode* q, int endKind) {
  p = CloseCandidate(p, endKind);
  q = CloseCandidate(q, endKind);
  // An end row as the right path joins with its first piece.
  if (q && q->GetType() == endKind) q = Leftmost(q);
  if (!p || !q || !MayFollow(p, endKind) || !MayFollow(q, endKind) || q->m_succ || q->m_left) return nullptr;
  const bool pIsEnd = p->GetType() == endKind;
  // A new end goes between P and its next node, which must be allowed
  // below an end (no alternative end above a jump).
  if (!pIsEnd && p->m_succ && CTakroNet::CanInsertBelow(endKind, p->m_succ->GetType()) == 0) return nullptr;
  CNode* pRow = pIsEnd ? Leftmost(p) : nullptr;
  if (q == p || q == pRow) return nullptr;
  // Both paths belong to branches of the end's kind: alternative paths
  // never join in a simultaneous end row, nor the other way round.
  size_t budget = Bound(q) * 4;
  const int beginKind = endKind == kTypeAltEnd ? kTypeAltBegin : kTypeSimBegin;
  if (TypeOf(ColumnHead(q, budget)) != beginKind || TypeOf(ColumnHead(p, budget)) != beginKind)
    return nullptr;

  // From the column left of Q's path leftwards to P: closed branches and
  // groups of joined columns are passed, a column that ends in a jump or
  // a chain end too. The join is at P, or at the first piece of P's end
  // row met, which is the one next to Q's path.
  size_t guard = Bound(q) * 4;
  CNode* top = q;
  while (top->m_pred && guard--) top = top->m_pred;
  CNode* cur = top->m_left;
  if (!cur) return nullptr;
  while (guard--) {
    bool found = false;
    while (cur->m_succ && !found && guard--) {
      cur = cur->m_succ;
      if (cur->IsBranchBegin())
        cur = Rightmost(cur);
      else if (cur == p || (pRow && cur->GetType() == endKind && Leftmost(cur) == pRow))
        found = true;
      else if (cur->IsBranchEnd() && cur->m_right)
        return nullptr;
    }
    if (found) {
      // A row is not put into the middle of another row.
      if (q->m_right && cur->m_left && cur->m_right) return nullptr;
      return cur;
    }
    if (cur->m_left) {
      cur = Leftmost(cur);
    } else {
      // A column left open between the two paths would be cut by the end
      // row.
      if (TypeOf(cur) != kTypeJump && TypeOf(cur) != kTypeChainEnd) return nullptr;
      while (cur->m_pred && guard--) cur = cur->m_pred;
      cur = cur->m_left;
      if (!cur) return nullptr;
    }
  }
  return nullptr;
}

CCloseJoin FindCloseJoin(CNode* first, CNode* second, int endKind) {
  if (CNode* left = CloseJoinPlace(second, first, endKind)) return {left, true};
  if (CNode* left = CloseJoinPlace(first, second, endKind)) return {left, false};
  return {};
}
