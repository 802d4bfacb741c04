/*
 * Builds a block's network from pairwise links between steps and transitions. The factory checks
 * the table and the IDs, then a short-lived CLinker looks at what already lies below the upper
 * node and above the lower one, and from that pair chooses a direct link, a new branch row or one
 * more node in an existing row. Steps and transitions must be created before they are linked, and
 * the shape grows with the order of the links: a first successor is linked directly, a second one
 * brings the row. Nodes made on the way are handed to the table, which keeps them alive.
 */
#include "runtime/block/doc_factory.h"

namespace qor {

namespace {

// The building rules over one node table. Every rule checks its
// preconditions before it makes a node.
class CLinker {
 public:
  explicit CLinker(CTqNodeTable& table) : m_table(table) {}

  HRESULT StepToTransition(CNodeBase* s, CNodeBase* t);
  HRESULT TransitionToStep(CNodeBase* t, CNodeBase* s);
  HRESULT Jump(CNodeBase* t, CNodeBase* s);
  HRESULT ChainEnd(CNodeBase* t);

 private:
  CTqBranch* Branch(LONG type) {
    ComPtr<CTqBranch> node;
    if (FAILED(tk::com::CreateComObject(&node, type))) return nullptr;
    // The table takes over the reference, so the raw pointer stays good for as long as the table
    // lives.
    return m_table.Adopt(std::move(node));
  }
  // A new row of two branch nodes of one type, or null.
  bool Pair(LONG type, CTqBranch*& u, CTqBranch*& v) {
    // The left node is the one that later carries the link shared by the whole row; the right one
    // gets a single branch. If the second node cannot be made, the first stays in the table
    // unlinked and the network is unchanged.
    u = Branch(type);
    v = u ? Branch(type) : nullptr;
    if (!v) return false;
    u->SetRight(v);
    return true;
  }
  static HRESULT Direct(CNodeBase* a, CNodeBase* b) {
    // Refuses when either end is taken, because SetDown would otherwise silently cut the older
    // neighbour off.
    if (a->Down() || b->Up()) return E_FAIL;
    a->SetDown(b);
    return S_OK;
  }
  HRESULT R1(CNodeBase* s2, CNodeBase* t);
  HRESULT R2(CNodeBase* s, CNodeBase* x);
  HRESULT R3(CNodeBase* a, CNodeBase* t2);
  HRESULT R4(CNodeBase* a, CNodeBase* t);
  HRESULT R5(CNodeBase* t2, CNodeBase* x);
  HRESULT R6(CNodeBase* t, CNodeBase* x);
  HRESULT R7(CNodeBase* a, CNodeBase* s2);
  HRESULT R8(CNodeBase* a, CNodeBase* s);
  // A new node of `type` appended at the right of `row`'s row.
  CTqBranch* AppendTo(CNodeBase* row, LONG type) {
    // Goes to the right end first, so any node of the row will do as `row`. On failure the row is
    // untouched.
    CTqBranch* n = Branch(type);
    if (n) row->Rightmost()->SetRight(n);
    return n;
  }

  CTqNodeTable& m_table;
};

HRESULT CLinker::R1(CNodeBase* s2, CNodeBase* t) {
  // Read before any relinking: once u sits between them, t->Up() would give u and no longer the
  // step.
  CNodeBase* s1 = t->Up();
  if (s2->Down() || !s1 || s1->Type() != tqStep) return E_FAIL;
  CTqBranch *u, *v;
  if (!Pair(tqSimBranchClose, u, v)) return E_OUTOFMEMORY;
  u->SetUp(s1);
  u->SetDown(t);
  v->SetUp(s2);
  return S_OK;
}

HRESULT CLinker::R2(CNodeBase* s, CNodeBase* x) {
  if (s->Down() || x->UpType() != tqSimBranchClose) return E_FAIL;
  // x hangs under the node that carries the row's shared link, so x->Up() is a way into the row;
  // the new node needs just its upper link.
  CTqBranch* n = AppendTo(x->Up(), tqSimBranchClose);
  if (!n) return E_OUTOFMEMORY;
  n->SetUp(s);
  return S_OK;
}

HRESULT CLinker::R3(CNodeBase* a, CNodeBase* t2) {
  CNodeBase* t1 = a->Down();
  if (!t1 || t1->Type() != tqTransition || t2->Up()) return E_FAIL;
  CTqBranch *u, *v;
  // Example: with S1 over T1, linking S1 to T2 gives a row u, v where S1 is above u, T1 below u
  // and T2 below v. A third transition then goes through R4.
  if (!Pair(tqAltBranchOpen, u, v)) return E_OUTOFMEMORY;
  u->SetDown(t1);
  u->SetUp(a);
  v->SetDown(t2);
  return S_OK;
}

HRESULT CLinker::R4(CNodeBase* a, CNodeBase* t) {
  if (a->DownType() != tqAltBranchOpen || t->Up()) return E_FAIL;
  CTqBranch* n = AppendTo(a->Down(), tqAltBranchOpen);
  if (!n) return E_OUTOFMEMORY;
  n->SetDown(t);
  return S_OK;
}

HRESULT CLinker::R5(CNodeBase* t2, CNodeBase* x) {
  // `x` is what follows the join: a step, a jump destination stacked on it, or the left node of an
  // opening simultaneous row.
  CNodeBase* t1 = x->Up();
  if (!t1 || t1->Type() != tqTransition || t2->Down()) return E_FAIL;
  CTqBranch *u, *v;
  if (!Pair(tqAltBranchClose, u, v)) return E_OUTOFMEMORY;
  u->SetUp(t1);
  u->SetDown(x);
  v->SetUp(t2);
  return S_OK;
}

HRESULT CLinker::R6(CNodeBase* t, CNodeBase* x) {
  if (t->Down() || x->UpType() != tqAltBranchClose) return E_FAIL;
  CTqBranch* n = AppendTo(x->Up(), tqAltBranchClose);
  if (!n) return E_OUTOFMEMORY;
  n->SetUp(t);
  return S_OK;
}

HRESULT CLinker::R7(CNodeBase* a, CNodeBase* s2) {
  CNodeBase* y = a->Down();
  // A jump destination is accepted like a step because it stands directly above one and moves
  // under the new row together with it.
  if (s2->Up() || !y || (y->Type() != tqStep && y->Type() != tqJumpDestination)) return E_FAIL;
  CTqBranch *u, *v;
  if (!Pair(tqSimBranchOpen, u, v)) return E_OUTOFMEMORY;
  u->SetDown(y);
  u->SetUp(a);
  v->SetDown(s2);
  return S_OK;
}

HRESULT CLinker::R8(CNodeBase* a, CNodeBase* s) {
  if (s->Up() || a->DownType() != tqSimBranchOpen) return E_FAIL;
  CTqBranch* n = AppendTo(a->Down(), tqSimBranchOpen);
  if (!n) return E_OUTOFMEMORY;
  n->SetDown(s);
  return S_OK;
}

// The choice rests on the type below `s` and the type above `t`, with 0 for no neighbour. Every
// pair without a rule of its own fails before anything is changed.
HRESULT CLinker::StepToTransition(CNodeBase* s, CNodeBase* t) {
  const LONG a = s->DownType(), b = t->UpType();
  switch (a) {
    case 0:
      switch (b) {
        case 0:
          return Direct(s, t);
        case tqStep:
          return R1(s, t);
        case tqAltBranchOpen: {
          CNodeBase* o = t->Up();
          // The upper link of an opening row is held by its leftmost node, so a transition further
          // right has to go there first.
          if (!o->Up()) o = o->Leftmost();
          if (!o->Up()) return E_FAIL;
          if (o->UpType() == tqStep) return R1(s, o);
          if (o->UpType() == tqSimBranchClose) return R2(s, o);
          return E_FAIL;
        }
        case tqSimBranchClose:
          return R2(s, t);
        default:
          return E_FAIL;
      }
    case tqTransition:
      return b == 0 ? R3(s, t) : E_FAIL;
    case tqAltBranchOpen:
      return b == 0 ? R4(s, t) : E_FAIL;
    case tqSimBranchClose: {
      // Nothing to build when both rows exist: after S1-T1, S1-T2 and S2-T1, the steps close into
      // a row above the row of transitions, so S2-T2 already holds. A transition with nothing
      // above it is instead added below the closing row.
      if (b != 0) return b == tqAltBranchOpen ? S_OK : E_FAIL;
      CNodeBase* c = s->Down();
      if (!c->Down()) c = c->Leftmost();
      if (c->DownType() == tqTransition) return R3(c, t);
      if (c->DownType() == tqAltBranchOpen) return R4(c, t);
      return E_FAIL;
    }
    default:
      return E_FAIL;
  }
}

// Mirrors StepToTransition with the row kinds exchanged: several transitions into one step make an
// alternative row, several steps after one transition a simultaneous row. What lies below `t` is
// settled first; the second switch runs for a transition that still leads nowhere.
HRESULT CLinker::TransitionToStep(CNodeBase* t, CNodeBase* s) {
  const LONG a = t->DownType(), b = s->UpType();
  switch (a) {
    case 0:
      break;
    case tqStep:
      return b == 0 ? R7(t, s) : E_FAIL;
    case tqAltBranchClose: {
      if (b != 0) return b == tqSimBranchOpen ? S_OK : E_FAIL;
      // The lower link of a closing row is on its leftmost node, so the branch to `s` has to be
      // opened there.
      CNodeBase* c = t->Down()->Leftmost();
      const LONG below = c->DownType();
      if (below == tqStep || below == tqJumpDestination) return R7(c, s);
      if (below == tqSimBranchOpen) return R8(c, s);
      return E_FAIL;
    }
    case tqSimBranchOpen:
      return b == 0 ? R8(t, s) : E_FAIL;
    default:
      return E_FAIL;
  }
  // Nothing below t yet.
  auto intoOpenRow = [&](CNodeBase* o) -> HRESULT {
    if (!o->Up()) o = o->Leftmost();
    if (!o->Up()) return E_FAIL;
    if (o->UpType() == tqTransition) return R5(t, o);
    if (o->UpType() == tqAltBranchClose) return R6(t, o);
    return E_FAIL;
  };
  switch (b) {
    case 0:
      return Direct(t, s);
    case tqTransition:
      return R5(t, s);
    case tqAltBranchClose:
      return R6(t, s);
    case tqSimBranchOpen:
      return intoOpenRow(s->Up());
    case tqJumpDestination: {
      CNodeBase* x = s->Up();
      // Several jumps to one step leave their destinations stacked above it. The climb ends at the
      // first other node or at the top of the stack, so the join lands above the whole stack; the
      // bound ends it if the links form a ring.
      for (int i = 0; x->Type() == tqJumpDestination && x->Up() && i < (1 << 16); ++i) x = x->Up();
      switch (x->Type()) {
        case tqTransition:
          return R5(t, x->Down());
        case tqAltBranchClose:
          return R6(t, x->Down());
        case tqSimBranchOpen:
          return intoOpenRow(x);
        case tqJumpDestination:
          // The stack has nothing above it, so its topmost destination takes the link in place of
          // the step.
          return Direct(t, x);
        default:
          return E_FAIL;
      }
    }
    default:
      return E_FAIL;
  }
}

// A jump from a transition that already leads somewhere is refused: taking
// its lower link would cut the old successor out of the network.
HRESULT CLinker::Jump(CNodeBase* t, CNodeBase* s) {
  if (t->Down()) return E_FAIL;
  ComPtr<CTqJump> source, destination;
  // Both halves are made before the first link changes, so running out of memory leaves the
  // network as it was.
  if (FAILED(tk::com::CreateComObject(&source, static_cast<LONG>(tqJumpSource))) ||
      FAILED(tk::com::CreateComObject(&destination, static_cast<LONG>(tqJumpDestination))))
    return E_OUTOFMEMORY;
  CTqJump* j1 = m_table.Adopt(std::move(source));
  CTqJump* j2 = m_table.Adopt(std::move(destination));
  t->SetDown(j1);
  // The old upper neighbour must be fetched before j2 is put on top of `s`; afterwards s->Up()
  // would be j2 itself. A second jump to the same step therefore ends up below the first
  // destination, next to the step.
  if (CNodeBase* above = s->Up()) above->SetDown(j2);
  j2->SetDown(s);
  // Each half must know the other: labels and the search for predecessor transitions cross the
  // jump this way.
  j1->Connect(j2);
  j2->Connect(j1);
  return S_OK;
}

HRESULT CLinker::ChainEnd(CNodeBase* t) {
  if (t->Down()) return E_FAIL;
  ComPtr<CTqChainEnd> end;
  if (FAILED(tk::com::CreateComObject(&end))) return E_OUTOFMEMORY;
  t->SetDown(m_table.Adopt(std::move(end)));
  return S_OK;
}

std::string Text(BSTR text) { return tk::com::BstrToUtf8(text); }

}  // namespace

// Adds to the steps already there and gives back the total, which is also the last ID: asking for
// 3 and then 2 yields 3 and then 5.
HRESULT CTqDocFactory::CreateSteps(LONG nCount, LONG* nLastIndex) {
  if (!nLastIndex) return E_POINTER;
  if (!m_table) return E_UNEXPECTED;
  *nLastIndex = m_table->CreateSteps(nCount);
  return S_OK;
}

HRESULT CTqDocFactory::CreateTransitions(LONG nCount, LONG* nLastIndex) {
  if (!nLastIndex) return E_POINTER;
  if (!m_table) return E_UNEXPECTED;
  *nLastIndex = m_table->CreateTransitions(nCount);
  return S_OK;
}

// Attributes whose bit is missing from `mask` keep their value, and the matching arguments are not
// read.
HRESULT CTqDocFactory::ChangeStepAttributes(LONG nStepIndex, LONG mask, BSTR bstrStepName, LONG nStepNumber,
                                            VARIANT_BOOL vbInitStep, BSTR bstrLongName, BSTR bstrComment) {
  if (!m_table) return E_UNEXPECTED;
  CTqStep* s = m_table->StepById(nStepIndex);
  if (!s) return E_INVALIDARG;
  if (mask & tqStepName) s->name = Text(bstrStepName);
  if (mask & tqStepNumber) s->number = nStepNumber;
  if (mask & tqStepInitFlag) s->initial = vbInitStep;
  if (mask & tqStepLongName) s->longName = Text(bstrLongName);
  if (mask & tqStepComment) s->comment = Text(bstrComment);
  return S_OK;
}

HRESULT CTqDocFactory::ChangeTransitionAttributes(LONG nTransIndex, LONG mask, BSTR bstrTransName,
                                                  LONG nTransNumber) {
  if (!m_table) return E_UNEXPECTED;
  CTqTransition* t = m_table->TransitionById(nTransIndex);
  if (!t) return E_INVALIDARG;
  if (mask & tqTransitionName) t->name = Text(bstrTransName);
  if (mask & tqTransitionNumber) t->number = nTransNumber;
  return S_OK;
}

// The text is dropped, and the answer is S_OK with or without a table.
HRESULT CTqDocFactory::IssueMessage(BSTR) { return S_OK; }

HRESULT CTqDocFactory::LinkStepToTransition(LONG nStepID, LONG nTransID) {
  if (!m_table) return E_UNEXPECTED;
  CTqStep* s = m_table->StepById(nStepID);
  CTqTransition* t = m_table->TransitionById(nTransID);
  if (!s || !t) return E_INVALIDARG;
  return CLinker(*m_table).StepToTransition(s, t);
}

HRESULT CTqDocFactory::LinkTransitionToStep(LONG nTransID, LONG nStepID, LONG LinkType) {
  if (!m_table) return E_UNEXPECTED;
  CTqTransition* t = m_table->TransitionById(nTransID);
  // Step 0 passes this test because a chain end needs no step. For the other link types it finds
  // no step below and gives E_POINTER.
  if (!t || nStepID < 0 || nStepID > m_table->StepCount() || LinkType < tqLinkNormal || LinkType > tqLinkEnd)
    return E_INVALIDARG;
  CLinker linker(*m_table);
  if (LinkType == tqLinkEnd) return linker.ChainEnd(t);
  CTqStep* s = m_table->StepById(nStepID);
  if (!s) return E_POINTER;
  return LinkType == tqLinkByJump ? linker.Jump(t, s) : linker.TransitionToStep(t, s);
}

HRESULT CTqDocFactory::SetStepContents(LONG nStepID, LONG ContentsFlags) {
  if (!m_table) return E_UNEXPECTED;
  CTqStep* s = m_table->StepById(nStepID);
  if (!s) return E_INVALIDARG;
  // Replaces the whole set of flags; nothing is merged with earlier ones.
  s->contents = ContentsFlags;
  return S_OK;
}

HRESULT CTqDocFactory::SetTransitionContents(LONG nTransID, VARIANT_BOOL value) {
  if (!m_table) return E_UNEXPECTED;
  CTqTransition* t = m_table->TransitionById(nTransID);
  if (!t) return E_INVALIDARG;
  // Compares with VARIANT_TRUE, which is -1, so a plain 1 is stored as false.
  t->hasContent = value == VARIANT_TRUE;
  return S_OK;
}

}  // namespace qor
