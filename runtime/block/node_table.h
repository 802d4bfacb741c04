// The node table of one block: its steps and transitions by ID, every
// other node of its network, and the chain start nodes.
#pragma once

#include <vector>

#include "platform/com/com_ptr.h"
#include "runtime/block/nodes.h"

namespace qor {

using tk::com::ComPtr;

class CTqNodeTable {
 public:
  CTqNodeTable() = default;
  // Cuts every link of the network, then lets go of its nodes.
  ~CTqNodeTable();
  CTqNodeTable(const CTqNodeTable&) = delete;
  CTqNodeTable& operator=(const CTqNodeTable&) = delete;

  // Append steps or transitions with default numbers and names; the new
  // count. A negative count changes nothing.
  LONG CreateSteps(LONG count);
  LONG CreateTransitions(LONG count);

  LONG StepCount() const { return static_cast<LONG>(m_steps.size()); }
  LONG TransitionCount() const { return static_cast<LONG>(m_transitions.size()); }
  // 1-based; null outside the range or for an entry that was not made.
  CTqStep* StepById(LONG id) const;
  CTqTransition* TransitionById(LONG id) const;
  CTqStep* StepByNumber(LONG number) const;
  CTqTransition* TransitionByNumber(LONG number) const;

  // The table keeps branch, jump and chain end nodes that the factory makes.
  template <class T>
  T* Adopt(tk::com::ComPtr<T> node) {
    T* raw = node.Get();
    m_others.push_back(raw);
    m_keep.emplace_back(raw->GetUnknown());
    return raw;
  }

  void CollectChainStarts();
  const std::vector<CNodeBase*>& ChainStarts() const { return m_chainStarts; }

  std::vector<LONG> PredecessorTransitions(LONG stepId) const;
  std::vector<LONG> SuccessorTransitions(LONG stepId) const;
  std::vector<LONG> SelectedSteps() const;

  void ResetOnlineStates();
  void ClearSyncFlags();
  void ClearSyncBits(LONG bits);
  void ToggleSelection(LONG stepId);

  // Simulations.
  void ActivateInitialSteps();
  void SetStepState(LONG stepId, LONG state);
  void ToggleStepActive(LONG stepId);
  void ActivateSelectedSteps();
  void Push();

 private:
  std::vector<tk::com::ComPtr<CTqStep>> m_steps;
  std::vector<tk::com::ComPtr<CTqTransition>> m_transitions;
  std::vector<CNodeBase*> m_others;
  std::vector<tk::com::ComPtr<IUnknown>> m_keep;
  std::vector<CNodeBase*> m_chainStarts;
};

}  // namespace qor
