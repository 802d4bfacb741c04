// Puts the columns of the branches of a chain in order: every column must
// arrive at the end of its own row, in the order of the begins.
#pragma once

#include <cstddef>
#include <vector>

class CNode;

// One column path: from its first node along the successors to the branch
// end at its bottom (or nullptr when it ends otherwise).
struct CBranch {
  int column = 0;
  CNode* first = nullptr;
  CNode* end = nullptr;
};

class CBranchRepair {
 public:
  // Option 0 for an import, 1 for pasted chart text (a column may then end
  // in a lone end).
  CBranchRepair(CNode* first, int option) : m_first(first), m_option(option) {}
  // 0, or kMsgBranchMismatch when the branches cannot be put in order.
  int Run();
  bool Changed() const { return m_changed; }

 private:
  void Collect();
  int CollectPath(CNode* start, int depth);
  void Mark();
  bool SwapEnds();
  bool Swap(CNode* a, CNode* b);
  // Swaps the columns of the begin found above the row of ends at which a
  // column arrived out of place; ends the nesting check.
  void SwapBegins(CNode* leftmostEnd, std::size_t place);
  // Checks that every column of the row of begins arrives at its own end
  // row in order; answers the node below the branch.
  CNode* CheckRow(CNode* begin, int depth);
  CNode* CheckColumn(CNode* node, int depth);

  CNode* m_first;
  int m_option;
  int m_msg = 0;
  int m_next = 0;
  std::vector<CBranch> m_branches;
  CNode* m_swapA = nullptr;
  CNode* m_swapB = nullptr;
  bool m_changed = false;
};
