// Branch stores and link records: the chart XML reader collects the node
// numbers of every branch row and transition links while it reads, and
// builds the rows and links once all steps and transitions exist.
#pragma once

#include <vector>

#include "model/object.h"

class CNode;
class CTransition;

// The reader side: every node that building creates is handed over here
// (besides being appended to the node list).
class CStructureSink {
 public:
  virtual ~CStructureSink() = default;
  virtual void Register(CLObject* obj) = 0;
};

class CBranchStore {
 public:
  virtual ~CBranchStore() = default;
  // Appends a node number to the store's list.
  virtual void AddNumber(int number) { m_numbers.push_back(number); }
  // Builds the row and joins the stored nodes to it. Builds nothing (and
  // answers FALSE) when fewer than two nodes are named, when a number names
  // no node of the store's kind or the same node twice, or when a named
  // node already has the link the store would set.
  virtual BOOL Build(CStructureSink* reader, std::vector<CLObject*>& nodes) = 0;

  const std::vector<int>& GetNumbers() const { return m_numbers; }

 protected:
  // The nodes of a kind named by the stored numbers, in stored order;
  // empty when any number names none or a node repeats.
  std::vector<CNode*> Take(int type, const std::vector<CLObject*>& nodes) const;

 private:
  std::vector<int> m_numbers;
};

// Steps without predecessor below a new row of simultaneous begins.
class CSimBranchBeginStore : public CBranchStore {
 public:
  BOOL Build(CStructureSink* reader, std::vector<CLObject*>& nodes) override;
};

// Transitions without predecessor below a new row of alternative begins.
class CAltBranchBeginStore : public CBranchStore {
 public:
  BOOL Build(CStructureSink* reader, std::vector<CLObject*>& nodes) override;
};

// Steps without successor above a new row of simultaneous ends.
class CSimBranchEndStore : public CBranchStore {
 public:
  BOOL Build(CStructureSink* reader, std::vector<CLObject*>& nodes) override;
};

// Transitions without successor above a new row of alternative ends.
class CAltBranchEndStore : public CBranchStore {
 public:
  BOOL Build(CStructureSink* reader, std::vector<CLObject*>& nodes) override;
};

// The links of one read transition: the numbers of the steps above and
// below it and the number of its jump target (-1: no jump).
struct CTransLinkRecord {
  CTransition* trans = nullptr;
  std::vector<int> from;
  std::vector<int> to;
  int jumpTarget = -1;

  // Each answers 0 or the message of the transition's link operation; a
  // listed number without a step in the node list is kMsgBranchMismatch and
  // links nothing.
  int LinkAbove(CStructureSink* reader, std::vector<CLObject*>& nodes);
  int LinkBelow(CStructureSink* reader, std::vector<CLObject*>& nodes);
  // Appends the jump and attaches it to the target step; kMsgBranchMismatch
  // without the target step (nothing appended).
  int LinkJump(CStructureSink* reader, std::vector<CLObject*>& nodes);
};
