/*
 * Implements the links and structural edits of chain nodes. Vertical order runs through m_pred and
 * m_succ; branch begins and branch ends also form rows through m_left and m_right, where the
 * leftmost begin carries the link up and the leftmost end the link down. Walks therefore go to the
 * first sibling before they leave a branch. Jumps and their destinations use m_right for each
 * other instead of a row. The block finds a chain by its head node, so an edit that changes the
 * first node must also move the chain's head. Most removals leave the removed node's own links as
 * they were, and several return values depend on that.
 */
#include "model/node.h"

#include <atomic>

#include "model/block.h"
#include "model/chart_xml.h"
#include "model/model_doc.h"
#include "model/net_iterator.h"
#include "model/search_pos.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "model/transition.h"
#include "model/visitor.h"

void CNode::GetSearchPos(CSearchPos& pos) { pos = {kSearchNode, this, this, 0, 0}; }

std::string CSimBranchBegin::GetXmlText(CExtendedSelection* selection) {
  return BranchXmlText(*this, selection);
}
std::string CAltBranchBegin::GetXmlText(CExtendedSelection* selection) {
  return BranchXmlText(*this, selection);
}
std::string CSimBranchEnd::GetXmlText(CExtendedSelection* selection) {
  return BranchXmlText(*this, selection);
}
std::string CAltBranchEnd::GetXmlText(CExtendedSelection* selection) {
  return BranchXmlText(*this, selection);
}

namespace {
// Relaxed ordering is enough here: the counter is a plain tally and publishes no other data
// between threads.
std::atomic<size_t> g_liveNodes{0};
}  // namespace

// The rail is copied from the predecessor once, at construction; a node made without one starts on
// rail 0, and callers that link it later must set the rail themselves, as OpenBranch does.
CNode::CNode(CModelDoc* doc, CNode* succ, CNode* pred) : CLinkedObj(doc) {
  g_liveNodes.fetch_add(1, std::memory_order_relaxed);
  m_succ = succ;
  m_pred = pred;
  if (succ) succ->m_pred = this;
  m_rail = pred ? pred->m_rail : 0;
}

CNode::~CNode() { g_liveNodes.fetch_sub(1, std::memory_order_relaxed); }

size_t CNode::LiveCount() { return g_liveNodes.load(std::memory_order_relaxed); }

// Null for a node without a document, so callers test the result before they create nodes or look
// up chains.
CBlock* CNode::Block() const {
  CModelDoc* doc = GetDocument();
  return doc ? doc->GetBlock() : nullptr;
}

bool CNode::IsBranchBegin() const {
  int t = GetType();
  return t == kTypeSimBegin || t == kTypeAltBegin;
}

bool CNode::IsBranchEnd() const {
  int t = GetType();
  return t == kTypeSimEnd || t == kTypeAltEnd;
}

// Follows m_pred only and does not move to the first sibling. From a right-hand column the walk
// ends at that column's begin, which has no predecessor, and the answer is -1 even if a matching
// node stands above the branch.
int CNode::NumberAbove(int type) const {
  for (const CNode* n = m_pred; n; n = n->m_pred)
    if (n->GetType() == type) return n->GetNumber();
  return -1;
}

int CNode::NumberBelow(int type) const {
  for (const CNode* n = m_succ; n; n = n->m_succ)
    if (n->GetType() == type) return n->GetNumber();
  return -1;
}

void CNode::FillLocation(CLocation& loc, int kind, int number, int sub) const {
  loc.kind = kind;
  loc.number = number;
  loc.sub = sub;
  loc.last = 0;
}

void CNode::Relink() {
  LinkIn();
  // In a row only one node holds the vertical link. When the right neighbour names the same
  // predecessor or successor as this node, this node keeps the link and the neighbour gives it up.
  if (m_right && m_right->m_pred && m_right->m_pred == m_pred) m_right->m_pred = nullptr;
  if (m_right && m_right->m_succ && m_right->m_succ == m_succ) m_right->m_succ = nullptr;
  // A node put in front of the former first node becomes the head; without this the block would
  // still start the chain at m_succ.
  if (!m_pred && m_succ) {
    if (CBlock* block = Block())
      if (CTakroNet* chain = block->FindChainByHead(m_succ)) chain->SetHead(this);
  }
}

// Unlinks the neighbours as the flags ask, while this node's own links stay untouched. For a node
// without predecessor the chain's head moves on, or the chain is removed, whatever the flags say;
// kRemovePred matters only when there is a predecessor.
int CNode::Remove(int flags) {
  if (!m_pred) {
    if (CBlock* block = Block()) {
      if (CTakroNet* chain = block->FindChainByHead(this)) {
        if (m_succ)
          chain->SetHead(m_succ);
        else
          block->RemoveChain(chain);
      }
    }
  } else if (flags & kRemovePred) {
    m_pred->m_succ = m_succ;
  }
  if ((flags & kRemoveSucc) && m_succ) m_succ->m_pred = m_pred;
  if ((flags & kRemoveRight) && m_right) m_right->m_left = m_left;
  if ((flags & kRemoveLeft) && m_left) m_left->m_right = m_right;
  // The right neighbour takes this node's place under the predecessor and becomes the link between
  // the row and what is above it.
  if ((flags & kRemoveHandAbove) && m_right) {
    m_right->m_pred = m_pred;
    m_right->m_left = m_left;
    if (m_left) m_left->m_right = m_right;
    if (m_pred) m_pred->m_succ = m_right;
  }
  // The four clear flags count only together with kRemoveHandBelow: 0x100 alone changes nothing
  // here, while 0x120 also cuts the predecessor's link down.
  if (flags & kRemoveHandBelow) {
    if (m_right) {
      m_right->m_succ = m_succ;
      m_right->m_left = m_left;
      if (m_left) m_left->m_right = m_right;
      if (m_succ) m_succ->m_pred = m_right;
    }
    if ((flags & kRemoveClearPredSucc) && m_pred) m_pred->m_succ = nullptr;
    if ((flags & kRemoveClearSuccPred) && m_succ) m_succ->m_pred = nullptr;
    if ((flags & kRemoveClearLeftRight) && m_left) m_left->m_right = nullptr;
    if ((flags & kRemoveClearRightLeft) && m_right) m_right->m_left = nullptr;
  }
  return 1;
}

CNode* CNode::GetFirstSibling() {
  CNode* n = this;
  while (n->m_left) n = n->m_left;
  return n;
}

// The search starts below this node, so a step never finds itself; FindPrevStep, in contrast, can
// return the node it starts from.
CStep* CNode::FindNextStep() {
  CNode* n = this;
  while (true) {
    // The leftmost end holds the successor, so a walk that reaches the bottom of any other column
    // must move there to get past the branch.
    if (n->IsBranchEnd()) n = n->GetFirstSibling();
    n = n->m_succ;
    if (!n) return nullptr;
    if (n->IsStep()) return static_cast<CStep*>(n);
  }
}

CStep* CNode::FindPrevStep() {
  CNode* n = this;
  while (n) {
    if (n->IsStep()) return static_cast<CStep*>(n);
    // The leftmost begin holds the predecessor; from any other column the climb would stop at the
    // begin.
    if (n->IsBranchBegin()) n = n->GetFirstSibling();
    n = n->m_pred;
  }
  return nullptr;
}

CNode* CNode::FindStepOrTransitionBelow() {
  for (CNode* n = this; n; n = n->m_succ)
    if (n->IsStep() || n->IsTransition()) return n;
  return nullptr;
}

// Alternates between moving to the left end of a row and climbing. The climb pauses at a node with
// a left neighbour, since the way up is at that row's first node; it ends at a node with neither a
// left neighbour nor a predecessor.
CNode* CNode::FindChainHead() {
  CNode* n = this;
  while (true) {
    n = n->GetFirstSibling();
    while (n->m_pred && !n->m_left) n = n->m_pred;
    if (!n->m_left) return n;
  }
}

// Overwrites the node's vertical links without undoing older ones, so the node must already be out
// of its former place. Its rail and row links stay as they are.
void CNode::InsertAfter(CNode* node) {
  node->m_pred = this;
  node->m_succ = m_succ;
  if (m_succ) m_succ->m_pred = node;
  m_succ = node;
}

// The node keeps its own m_pred and m_succ, which lets callers still read m_succ afterwards to
// answer what followed.
void CNode::RemoveFromChain() {
  if (m_pred) {
    m_pred->m_succ = m_succ;
  } else if (CBlock* block = Block()) {
    // The chain starts at the successor, and stays (empty) when there is
    // none: the command that took the node out may still hold the chain,
    // and only the chain delete command removes a chain.
    if (CTakroNet* chain = block->FindChainByHead(this)) chain->SetHead(m_succ);
  }
  if (m_succ) m_succ->m_pred = m_pred;
}

// Closes the gap in the row and answers the left neighbour, else the new leftmost node, else null.
// When the leftmost node goes, its right neighbour inherits the predecessor. The successor and the
// chain's head are left to the caller.
CNode* CNode::RemoveFromRow() {
  if (m_left) {
    m_left->m_right = m_right;
    if (m_right) m_right->m_left = m_left;
    return m_left;
  }
  if (m_right) {
    m_right->m_left = nullptr;
    m_right->m_pred = m_pred;
    if (m_pred) m_pred->m_succ = m_right;
  }
  return m_right;
}

// Links alone prove nothing, since a node taken out keeps them. The head they lead to must be
// known to the block, and that chain must also contain this node.
BOOL CNode::IsInChain() {
  CBlock* block = Block();
  if (!block) return FALSE;
  CNode* head = FindChainHead();
  CTakroNet* chain = block->FindChainByHead(head);
  return chain && chain->Contains(head, this);
}

// With mode bit 4 only place 1 can succeed, and the predecessor decides as if asked at place 3.
// Example: an Alt begin below a step, asked for kind 1, mode 4, place 1, passes the question to
// the step. Otherwise kinds 0 to 2 fit at place 1 or 3, and mode bit 2 also refuses when the
// neighbour on that side is locked.
BOOL CNode::PasteRule(int kind, int mode, int place, int flag4Kind, int flag4PredType) const {
  if (LockRefuses(mode)) return FALSE;
  if (mode & 4) {
    if (place == 1 && kind == flag4Kind && m_pred && m_pred->GetType() == flag4PredType)
      return m_pred->CanPaste(kind, mode, 3);
    return FALSE;
  }
  if ((place == 1 || place == 3) && (mode & 3)) {
    if (kind < 0 || kind > 2) return FALSE;
    const CNode* side = place == 1 ? m_pred : m_succ;
    if ((mode & 2) && side && side->IsLocked()) return FALSE;
    return TRUE;
  }
  return FALSE;
}

// Falls back to the object itself when no step is found, so the answer is not necessarily a step;
// null gives null.
CLObject* GetContextStep(CLObject* obj) {
  // A condition belongs to the step at or above its owner node.
  if (obj && obj->GetType() == kTypeCondition) {
    CNode* owner = obj->GetOwnerNode();
    if (!owner) return obj;
    if (owner->GetType() == kTypeStep) return owner;
    CStep* step = owner->FindPrevStep();
    return step ? static_cast<CLObject*>(step) : obj;
  }
  auto* node = dynamic_cast<CNode*>(obj);
  if (!node) return obj;
  CStep* step = nullptr;
  switch (node->GetType()) {
    case kTypeStep:
      return node;
    // These two stand above the steps they lead to, so the step below is preferred and the one
    // above is only a fallback.
    case kTypeSimBegin:
    case kTypeDestOfJump:
      step = node->FindNextStep();
      if (!step) step = node->FindPrevStep();
      break;
    default:
      step = node->FindPrevStep();
      break;
  }
  return step ? static_cast<CLObject*>(step) : obj;
}

// ---- branch begins --------------------------------------------------------

CBranchBegin::CBranchBegin(CModelDoc* doc, CNode* succ, CNode* pred, CNode* right, CNode* left)
    : CNode(doc, succ, pred) {
  // Sets this begin's side of the row links only; the neighbours must be pointed back at it by the
  // caller.
  m_right = right;
  m_left = left;
}

// Adds a column directly right of this one and answers the first node in it. In a row A, B,
// opening at A gives A, new, B. The new begin has no predecessor, so its rail would stay 0 without
// the copy.
CNode* CBranchBegin::OpenBranch() {
  CBranchBegin* begin = NewSibling();
  if (!begin) return nullptr;
  begin->m_left = this;
  begin->m_right = m_right;
  if (m_right) m_right->m_left = begin;
  m_right = begin;
  begin->m_rail = m_rail;
  return begin->AppendSuccessor();
}

// A column that holds something can only be merged, and only if a begin of the same type stands
// directly below; otherwise the answer is null and nothing changes. Example: in row A, B, C with a
// nested row X, Y under B, the result is A, X, Y, C and the answer is X.
CNode* CBranchBegin::MergeOrDrop() {
  // A leftmost begin without predecessor is the first node of its chain;
  // the chain then starts at what takes its place.
  CBlock* block = Block();
  // Looked up before any link changes, while this begin is still the chain's first node.
  CTakroNet* chain = !m_pred && !m_left && block ? block->FindChainByHead(this) : nullptr;
  if (m_succ) {
    CNode* nested = m_succ;
    if (nested->GetType() != GetType()) return nullptr;
    CNode* rightmost = nested;
    while (rightmost->m_right) rightmost = rightmost->m_right;
    rightmost->m_right = m_right;
    if (m_right) m_right->m_left = rightmost;
    // Inside a row the nested begin must lose its predecessor, which was this begin; at the left
    // end it takes over this begin's predecessor instead.
    if (m_left) {
      nested->m_left = m_left;
      m_left->m_right = nested;
      nested->m_pred = nullptr;
    } else {
      nested->m_pred = m_pred;
      if (m_pred) m_pred->m_succ = nested;
    }
    if (chain) chain->SetHead(nested);
    return nested;
  }
  CNode* next = RemoveFromRow();
  if (!next) return nullptr;
  // Must come before RemoveFromChain below, which finds the chain by its head and then moves the
  // head on to the remaining column's first node.
  if (chain) chain->SetHead(next);
  CNode* first = next->GetFirstSibling();
  // At least two begins remain, so the branch stays.
  if (first->m_right) return next;
  // One begin left: the branch is gone.
  CNode* above = first->m_pred;
  first->RemoveFromChain();
  return above;
}

// Made without any links; OpenBranch puts it into the row.
CBranchBegin* CSimBranchBegin::NewSibling() {
  CBlock* block = Block();
  return block ? block->Create<CSimBranchBegin>(GetDocument(), nullptr, nullptr, nullptr, nullptr) : nullptr;
}

CBranchBegin* CAltBranchBegin::NewSibling() {
  CBlock* block = Block();
  return block ? block->Create<CAltBranchBegin>(GetDocument(), nullptr, nullptr, nullptr, nullptr) : nullptr;
}

// Zero-based: the leftmost node is column 0.
static int ColumnOf(const CNode* n) {
  int col = 0;
  for (const CNode* l = n->m_left; l; l = l->m_left) ++col;
  return col;
}

// The climb starts at the leftmost begin, as the others have no predecessor. It does not step
// sideways at outer branches, so inside a right-hand column of one the number can be -1.
void CSimBranchBegin::GetLocation(CLocation& loc) const {
  const CNode* first = this;
  while (first->m_left) first = first->m_left;
  int number = -1;
  for (const CNode* n = first->m_pred; n; n = n->m_pred)
    if (n->IsTransition()) { number = n->GetNumber(); break; }
  FillLocation(loc, 932, number, ColumnOf(this));
}

void CAltBranchBegin::GetLocation(CLocation& loc) const {
  const CNode* first = this;
  while (first->m_left) first = first->m_left;
  int number = -1;
  for (const CNode* n = first->m_pred; n; n = n->m_pred)
    if (n->IsStep()) { number = n->GetNumber(); break; }
  FillLocation(loc, 930, number, ColumnOf(this));
}

BOOL CSimBranchBegin::CanPaste(int kind, int mode, int place) const {
  return PasteRule(kind, mode, place, 2, kTypeTransition);
}

BOOL CAltBranchBegin::CanPaste(int kind, int mode, int place) const {
  return PasteRule(kind, mode, place, 1, kTypeStep);
}

// A column of a Sim branch starts with a step, one of an Alt branch with a transition.
CNode* CSimBranchBegin::AppendSuccessor() {
  CBlock* block = Block();
  return block ? block->CreateBelow<CStep>(this, 0, FALSE, TRUE) : nullptr;
}

CNode* CAltBranchBegin::AppendSuccessor() {
  CBlock* block = Block();
  return block ? block->CreateBelow<CTransition>(this, 0, FALSE, TRUE) : nullptr;
}

CNode* CSimBranchBegin::AttachJump(CJump* jump, CDestOfJump* dest) {
  return m_succ ? m_succ->AttachJump(jump, dest) : nullptr;
}

// ---- branch ends ----------------------------------------------------------

void CBranchEnd::GetLocation(CLocation& loc) const {
  int type = GetType() == kTypeAltEnd ? kTypeTransition : kTypeStep;
  int number = -1;
  for (const CNode* n = m_pred; n; n = n->m_pred)
    if (n->GetType() == type) { number = n->GetNumber(); break; }
  FillLocation(loc, 933, number, 0);
}

// Takes out one column's end and leaves that column open at the bottom. Example: with ends E1, E2
// above node S, removing E1 makes E2 the lead with successor S; as E2 is then alone, it is bridged
// too and its predecessor links straight to S.
CNode* CBranchEnd::RemoveColumnEnd() {
  CNode* above = m_pred;
  if (above) above->m_succ = nullptr;
  if (m_left) {
    m_left->m_right = m_right;
    if (m_right) m_right->m_left = m_left;
  } else if (m_right) {
    // The leftmost end owned the link down, so the next end becomes the lead, and the node below
    // takes its rail from the lead's column.
    CNode* lead = m_right;
    lead->m_left = nullptr;
    lead->m_succ = m_succ;
    if (m_succ) {
      m_succ->m_pred = lead;
      m_succ->m_rail = lead->m_pred ? lead->m_pred->m_rail : lead->m_rail;
    }
  }
  // This end's own row links are still intact and serve to find what is left of the row.
  CNode* any = m_left ? m_left : m_right;
  if (any) {
    CNode* first = any->GetFirstSibling();
    if (!first->m_right) {
      // One end left: bridge over it.
      if (first->m_pred) first->m_pred->m_succ = first->m_succ;
      if (first->m_succ) first->m_succ->m_pred = first->m_pred;
    }
  }
  return above;
}

BOOL CSimBranchEnd::CanPaste(int kind, int mode, int place) const {
  return PasteRule(kind, mode, place, 1, kTypeStep);
}

BOOL CAltBranchEnd::CanPaste(int kind, int mode, int place) const {
  return PasteRule(kind, mode, place, 2, kTypeTransition);
}

// Only the leftmost end can continue below the branch; the others answer null.
CNode* CSimBranchEnd::AppendSuccessor() {
  CBlock* block = Block();
  if (m_left || !block) return nullptr;
  return block->CreateBelow<CTransition>(this, 0, FALSE, TRUE);
}

CNode* CAltBranchEnd::AppendSuccessor() {
  CBlock* block = Block();
  if (m_left || !block) return nullptr;
  return block->CreateBelow<CStep>(this, 0, FALSE, TRUE);
}

// Branches after the joined columns: an Alt begin is created below this end, and the answer is the
// first node of its second column. A missing transition is appended first; any other kind of
// successor refuses. CAltBranchEnd does the same with a step and a Sim begin.
CNode* CSimBranchEnd::OpenBranch() {
  CBlock* block = Block();
  if (m_left || !block) return nullptr;
  if (!m_succ) AppendSuccessor();
  if (!m_succ || !m_succ->IsTransition()) return nullptr;
  return block->CreateBelow<CAltBranchBegin>(this, nullptr, nullptr)->OpenBranch();
}

CNode* CAltBranchEnd::OpenBranch() {
  CBlock* block = Block();
  if (m_left || !block) return nullptr;
  if (!m_succ) AppendSuccessor();
  if (!m_succ || !m_succ->IsStep()) return nullptr;
  return block->CreateBelow<CSimBranchBegin>(this, nullptr, nullptr)->OpenBranch();
}

// Columns closed by a Sim end finish with a step, those closed by an Alt end with a transition; a
// node of another kind cannot join.
CNode* CSimBranchEnd::CloseBranch(CNode* node) {
  return node && node->IsStep() ? this : nullptr;
}

CNode* CAltBranchEnd::CloseBranch(CNode* node) {
  return node && node->IsTransition() ? this : nullptr;
}

// Passed down to the node below; an end without a successor, such as one that is not leftmost,
// answers null.
CNode* CAltBranchEnd::AttachJump(CJump* jump, CDestOfJump* dest) {
  return m_succ ? m_succ->AttachJump(jump, dest) : nullptr;
}

// ---- jumps, destinations, chain ends --------------------------------------

void CJump::GetLocation(CLocation& loc) const { FillLocation(loc, 934, NumberAbove(kTypeTransition), 0); }

CDestOfJump* CJump::GetDestination() const {
  return m_right && m_right->GetType() == kTypeDestOfJump ? static_cast<CDestOfJump*>(m_right) : nullptr;
}

// Several destinations can stand above one step, so all of them are skipped: D1, D2, S7 gives S7
// for the jump of either.
CStep* CJump::GetTargetStep() const {
  CDestOfJump* dest = GetDestination();
  if (!dest) return nullptr;
  CNode* n = dest->m_succ;
  while (n && n->GetType() == kTypeDestOfJump) n = n->m_succ;
  return n && n->IsStep() ? static_cast<CStep*>(n) : nullptr;
}

// Read from the target each time, so renumbering that step needs no update here.
int CJump::GetNumber() const {
  CStep* step = GetTargetStep();
  return step ? step->GetNumber() : -1;
}

// m_right joins the jump to its destination and is no row link. Both m_left links must be null, or
// GetFirstSibling and the walks built on it would cross from one to the other.
void CJump::Relink() {
  CNode::Relink();
  m_left = nullptr;
  if (m_right) m_right->m_left = nullptr;
}

// The predecessor is cut only if it still points here, so a node that has since taken this place
// is kept. The destination is not touched.
CNode* CJump::RemoveFromNet(CTakroNet*) {
  if (m_pred && m_pred->m_succ == this) m_pred->m_succ = nullptr;
  return m_pred;
}

// The step and the jump's position are checked before the old destination is removed, so these
// refusals leave the present target in place.
BOOL CJump::SetTarget(int number, CDestOfJump* reuse) {
  CDestOfJump* old = GetDestination();
  if (number == -1) {
    if (old) old->RemoveFromNet(nullptr);
    m_right = nullptr;
    return TRUE;
  }
  // The target is a step of the jump's own block, whichever window is
  // active (the editor keeps no program-wide current document).
  CStep* step = FindStepWithNumber(Block(), number);
  if (!step) return FALSE;
  // A jump that does not stand below a transition cannot be attached: refuse
  // before the old destination is taken out, so nothing changes.
  if (m_pred && m_pred->GetType() != kTypeTransition) return FALSE;
  if (old) old->RemoveFromNet(nullptr);
  return step->AttachJump(this, reuse) ? TRUE : FALSE;
}

CDestOfJump::CDestOfJump(CModelDoc* doc, CNode* succ, CNode* pred, CJump* jump) : CNode(doc, succ, pred) {
  // Only the link back to the jump is set; the jump's own m_right must be set separately.
  m_right = jump;
}

void CDestOfJump::GetLocation(CLocation& loc) const { FillLocation(loc, 935, NumberBelow(kTypeStep), 0); }

void CDestOfJump::Relink() {
  CNode::Relink();
  m_left = nullptr;
  if (m_right) m_right->m_left = nullptr;
}

// The new node is of the same kind as the nearest step or transition below: above S7 a step is
// created. With neither below, the answer is null.
CNode* CDestOfJump::AppendSuccessor() {
  CBlock* block = Block();
  CNode* below = m_succ ? m_succ->FindStepOrTransitionBelow() : nullptr;
  if (!below || !block) return nullptr;
  if (below->IsTransition()) return block->CreateBelow<CTransition>(this, 0, FALSE, TRUE);
  return block->CreateBelow<CStep>(this, 0, FALSE, TRUE);
}

CNode* CDestOfJump::AttachJump(CJump* jump, CDestOfJump* dest) {
  return m_succ ? m_succ->AttachJump(jump, dest) : nullptr;
}

// m_succ is still valid after the removal and names the node the destination stood above.
CNode* CDestOfJump::RemoveFromNet(CTakroNet*) {
  RemoveFromChain();
  return m_succ;
}

void CPitTransition::GetLocation(CLocation& loc) const {
  FillLocation(loc, 936, NumberAbove(kTypeTransition), 0);
}

CNode* CPitTransition::RemoveFromNet(CTakroNet*) {
  if (m_pred && m_pred->m_succ == this) m_pred->m_succ = nullptr;
  return m_pred;
}

// A lock refuses mode bits 2 and 4 everywhere, but bit 1 only at place 2, the element itself. So a
// locked step still allows mode 1 at place 3, beside it.
BOOL CNode::PasteAtElement(int kind, int mode, int place, int own, int other) const {
  if (IsLocked() && ((mode & 6) || ((mode & 1) && place == 2))) return FALSE;
  if (mode & 4) {
    if (kind == own) return TRUE;
    if (kind == other) return m_pred ? m_pred->CanPaste(other, mode, 3) : FALSE;
    return FALSE;
  }
  if (place == 2) return kind == own && (mode & 3) ? TRUE : FALSE;
  if ((place == 1 || place == 3) && (mode & 3)) {
    if (kind < 0 || kind > 2) return FALSE;
    const CNode* side = place == 1 ? m_pred : m_succ;
    if ((mode & 2) && side && side->IsLocked()) return FALSE;
    return TRUE;
  }
  return FALSE;
}

CNode* CNode::LeaveNetWithDeletedNeighbour() {
  if (!m_succ) {
    CNode* pred = m_pred;
    RemoveFromChain();
    return pred;
  }
  // The neighbour goes first, which moves this node's m_succ past it. In S1, T1, S2, T2, S3 with
  // T2 deleted, removing S2 joins T1 to S3 and answers S3.
  if (m_succ->IsDeleted()) {
    m_succ->RemoveFromChain();
    RemoveFromChain();
    return m_succ;
  }
  // Same order upwards: removing the predecessor first hands its place to this node, including the
  // chain's head if it was the first, and the second removal passes that on to m_succ.
  if (m_pred && m_pred->IsDeleted()) {
    m_pred->RemoveFromChain();
    RemoveFromChain();
    return m_succ;
  }
  return nullptr;
}

// Visitors.

void CSimBranchBegin::Accept(CModelVisitor* visitor) {
  // Each Accept calls the visitor method for its own class, so visitors need no type test; a null
  // visitor is ignored.
  if (visitor) visitor->VisitSimBranchBegin(this);
}
void CAltBranchBegin::Accept(CModelVisitor* visitor) {
  if (visitor) visitor->VisitAltBranchBegin(this);
}
void CSimBranchEnd::Accept(CModelVisitor* visitor) {
  if (visitor) visitor->VisitSimBranchEnd(this);
}
void CAltBranchEnd::Accept(CModelVisitor* visitor) {
  if (visitor) visitor->VisitAltBranchEnd(this);
}
void CJump::Accept(CModelVisitor* visitor) {
  if (visitor) visitor->VisitJump(this);
}
void CDestOfJump::Accept(CModelVisitor* visitor) {
  if (visitor) visitor->VisitDestOfJump(this);
}
void CPitTransition::Accept(CModelVisitor* visitor) {
  if (visitor) visitor->VisitPitTransition(this);
}
