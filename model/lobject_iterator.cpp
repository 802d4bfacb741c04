/*
 * Fills flat lists of model objects and lets a visitor run over them. Each kind of list does its
 * collecting in its constructor, through Add and the helpers built on it; a null step, transition
 * or block leaves the list empty. The list keeps bare pointers and deletes nothing, so the objects
 * have to outlive it.
 */
#include "model/lobject_iterator.h"

#include "model/block.h"
#include "model/net_iterator.h"
#include "model/step.h"
#include "model/transition.h"

void CLObjectIterator::Add(CLObject* object) {
  if (!object) return;
  bool wasDone = IsDone();
  // std::list keeps its iterators, end() included, valid over push_back, so a cursor in the middle
  // of a reading stays where it was.
  m_objects.push_back(object);
  ++m_count;
  // A cursor past the end stays there; a fresh list starts at its first.
  if (wasDone && m_count == 1) m_cursor = m_objects.begin();
}

void CLObjectIterator::AcceptAll(CModelVisitor* visitor) {
  for (First(); !IsDone(); Next()) Current()->Accept(visitor);
}

void CLObjectIterator::AddStepContents(CStep* step) {
  if (CActList* list = step->GetActList()) {
    Add(list);
    for (int i = 0; i < list->GetCount(); ++i) Add(list->GetAt(i));
  }
  Add(step->GetSupervision());
  Add(step->GetInterlock());
}

namespace {

void AddPermanentList(CLObjectIterator& it, CBlock* block, BOOL atBegin) {
  if (!block) return;
  COpList* list = block->GetPermanentList(atBegin);
  for (int i = 0; i < list->GetCount(); ++i) it.Add(list->GetAt(i));
}

}  // namespace

CObjectsOfStep::CObjectsOfStep(CStep* step, BOOL below) {
  if (!step) return;
  AddStepContents(step);
  if (below) AddBelow(step);
  First();
}

// Walks down until a transition is met or the chain runs out. At a kTypeAltBegin node the nodes
// reached over m_right are collected by recursion before the walk goes on along m_succ; elsewhere
// m_left is the fallback when m_succ is null.
void CObjectsOfStep::AddBelow(CNode* node) {
  while (node) {
    if (node->IsTransition()) {
      Add(static_cast<CTransition*>(node)->GetCondition());
      return;
    }
    if (node->GetType() == kTypeAltBegin) {
      if (node->m_right) {
        Add(node->m_right);
        AddBelow(node->m_right);
      }
      node = node->m_succ;
    } else {
      node = node->m_succ ? node->m_succ : node->m_left;
    }
    Add(node);
  }
}

CObjectsOfTrans::CObjectsOfTrans(CTransition* trans) {
  if (trans) Add(trans->GetCondition());
  First();
}

CPrePermOpsIter::CPrePermOpsIter(CBlock* block) {
  AddPermanentList(*this, block, TRUE);
  First();
}

CPostPermOpsIter::CPostPermOpsIter(CBlock* block) {
  AddPermanentList(*this, block, FALSE);
  First();
}

CAllObjIter::CAllObjIter(CBlock* block) {
  if (!block) return;
  CNetIterator steps(block, kFilterSteps, kModeColumnFirst, nullptr);
  for (CNode* n : steps) AddStepContents(static_cast<CStep*>(n));
  CNetIterator transitions(block, kFilterTransitions, kModeColumnFirst, nullptr);
  for (CNode* n : transitions) Add(static_cast<CTransition*>(n)->GetCondition());
  AddPermanentList(*this, block, TRUE);
  AddPermanentList(*this, block, FALSE);
  First();
}
