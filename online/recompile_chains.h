// Rebuilding the chains from the topology tables: steps, transitions,
// branch openings and closings, jumps with their destinations and chain
// ends; then the chain objects and the initial steps.
#pragma once

#include <unordered_map>
#include <vector>

#include "online/recompile.h"

class CRecompileChains {
 public:
  explicit CRecompileChains(CRecompileRun& run) : m_run(run) {}

  // Checks the tables and walks every chain. 0 or a code.
  DWORD BuildChains();
  DWORD ConnectDeferredJoins();
  DWORD InsertJumpDestinations();
  // The chain objects of the block. 0 or a code.
  DWORD MakeChainObjects();
  // Marks the initial steps; false when SINI is unusable (message 1035;
  // the marks made so far stay).
  bool MarkInitialSteps();

  // Every node this rebuild created, in creation order.
  const std::vector<CNode*>& AllNodes() const { return m_all; }

 private:
  DWORD CheckTables() const;
  DWORD WalkChain(CNode* start);
  // One step of a walk from x: the node to go on with, null to end the walk.
  DWORD Advance(CNode* x, CNode*& next);
  DWORD NewStep(CNode* above, int s, CNode*& made);
  DWORD NewTransition(CNode* above, int t, CNode*& made);
  DWORD Add(CNode* node, int index);
  // A ring of branch nodes of kind T over the table from start; the first
  // member below x. Further members of an opening are pending.
  template <class T>
  DWORD Ring(CNode* x, const RecoByteTable& table, int start, bool opening, CNode*& first);
  // The member with the index among the closing row that node key's
  // successor starts; null when there is none.
  CNode* RowMember(CNode* keyNode, int keyType, int keyIndex, int index) const;
  int IndexOf(const CNode* node) const;

  CRecompileRun& m_run;
  std::vector<CNode*> m_heads;
  std::vector<CNode*> m_all;
  std::vector<CNode*> m_ends;
  std::vector<CNode*> m_pending;
  std::vector<CNode*> m_deferred;
  std::unordered_map<const CNode*, int> m_index;
  size_t m_allCapacity = 0, m_endCapacity = 0, m_pendingCapacity = 0, m_deferredCapacity = 0;
  size_t m_headCapacity = 0;
  size_t m_chain = 0;
};
