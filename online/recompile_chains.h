// Rebuilding the chains from the topology tables: steps, transitions,
// branch openings and closings, jumps with their destinations and chain
// ends; then the chain objects and the initial steps.
#pragma once

#include <vector>

#include "online/recompile.h"

class CRecompileChains {
 public:
  explicit CRecompileChains(CRecompileRun& run) : m_run(run) {}

  // Checks the tables, walks every chain. 0 or a code.
  DWORD BuildChains();
  DWORD ConnectDeferredJoins();
  DWORD InsertJumpDestinations();
  // The chain objects of the block. 0 or a code.
  DWORD MakeChainObjects();
  // Marks the initial steps; false when SINI is unusable (message 1035).
  bool MarkInitialSteps();

  // Every node this rebuild created, in creation order.
  const std::vector<CNode*>& AllNodes() const { return m_all; }

 private:
  DWORD WalkChain(CNode* start);
  int IndexOf(const CNode* node) const;
  DWORD Created(CNode* node, int index);
  template <class T>
  DWORD Ring(CNode* x, const RecoByteTable& table, int start, bool pending, CNode** first);

  CRecompileRun& m_run;
  std::vector<CNode*> m_heads;
  std::vector<CNode*> m_all;
  std::vector<CNode*> m_ends;
  std::vector<CNode*> m_pending;
  std::vector<CNode*> m_deferred;
  std::vector<int> m_index;  // parallel to m_all
  size_t m_capacity = 0, m_endCapacity = 0, m_pendingCapacity = 0, m_deferredCapacity = 0;
  size_t m_chain = 0;
};
