// Renumbering of steps and transitions: the gap check, compaction before
// saving and number swaps.
#pragma once

#include <vector>

#include "platform/base/types.h"

class CBlock;
class CNode;

class CNumbers {
 public:
  virtual ~CNumbers() = default;

  // 1 when the step numbers are not exactly 1..steps or the transition
  // numbers not exactly 1..transitions; the lists are then kept for Compact.
  int HasGaps(CBlock* block);
  // Renumbers what HasGaps kept, each kind 1..n in the order of the present
  // numbers, and empties the lists.
  void Compact();
  // Gives the node a number that another node of its kind holds, and that
  // node the first node's old number. Works on the active document's block.
  static void SwapNumber(CNode* node, int number);

 private:
  int m_mode = 2;
  std::vector<CNode*> m_steps;
  std::vector<CNode*> m_transitions;
};
