// A short-lived list of model objects, filled once and read in order, and
// its kinds that collect the contents of a step, a transition, the
// permanent lists or the whole block.
#pragma once

#include <list>

#include "platform/base/types.h"

class CBlock;
class CLObject;
class CModelVisitor;
class CNode;
class CStep;
class CTransition;

class CLObjectIterator {
 public:
  virtual ~CLObjectIterator() = default;

  virtual void First() { m_cursor = m_objects.begin(); }
  virtual void Next() {
    if (m_cursor != m_objects.end()) ++m_cursor;
  }
  virtual bool IsDone() const { return m_cursor == m_objects.end(); }
  virtual CLObject* Current() const { return IsDone() ? nullptr : *m_cursor; }

  // Appends and counts a non-null object; null is ignored.
  void Add(CLObject* object);
  int GetCount() const { return m_count; }

  // Runs the visitor over every object, from the first.
  void AcceptAll(CModelVisitor* visitor);

 protected:
  // The action list and its actions, the supervision, the interlock.
  void AddStepContents(CStep* step);

 private:
  int m_count = 0;
  std::list<CLObject*> m_objects;
  std::list<CLObject*>::iterator m_cursor = m_objects.end();
};

// The contents of a step; with the flag also the nodes below the step up
// to the transitions that can follow it, with their conditions. Asking for
// the conditions creates them when the step has none.
class CObjectsOfStep : public CLObjectIterator {
 public:
  CObjectsOfStep(CStep* step, BOOL below);

 private:
  void AddBelow(CNode* node);
};

// The condition of a transition.
class CObjectsOfTrans : public CLObjectIterator {
 public:
  explicit CObjectsOfTrans(CTransition* trans);
};

// The entries of the permanent list at the begin of the cycle.
class CPrePermOpsIter : public CLObjectIterator {
 public:
  explicit CPrePermOpsIter(CBlock* block);
};

// The entries of the permanent list at the end of the cycle.
class CPostPermOpsIter : public CLObjectIterator {
 public:
  explicit CPostPermOpsIter(CBlock* block);
};

// The contents of every step (column-first over all chains), then every
// transition's condition, then both permanent lists.
class CAllObjIter : public CLObjectIterator {
 public:
  explicit CAllObjIter(CBlock* block);
};
