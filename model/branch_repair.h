// Puts the columns of the branches of a chain in order: every column must
// arrive at the end of its own row, in the order of the begins.
#pragma once

#include <cstddef>
#include <utility>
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
  // Swaps the columns above two ends, or below two begins; false (and
  // kMsgBranchMismatch) when that would undo the previous swap.
  bool Swap(CNode* a, CNode* b, bool atEnds);
  // Swaps the columns of the begin found above the row of ends at which a
  // column arrived out of place; ends the nesting check.
  // False when no such begin with a right neighbour exists.
  bool SwapBegins(CNode* leftmostEnd, std::size_t place);
  // A column of a row of begins that arrived at an end of another row,
  // while the end it should reach is reached from elsewhere: the column
  // reaching that end swaps places with it at the begins. False when no
  // such column exists or one column holds the other.
  bool SwapCrossedColumns(CNode* begin, CNode* expected);
  // A column of the row of `rowBegin` (at `mover`) arrived outside the row
  // of ends at `end`: a column of another branch that arrives in that row
  // swaps places with it at the begins. False when there is none or one
  // column holds the other.
  bool SwapIntoRow(CNode* mover, CNode* rowBegin, CNode* end);
  // The column at `b` of a row of begins arrived at `end`, which is not its
  // place: swaps columns so that the next pass comes closer to order.
  // False when no swap explains it.
  bool SwapMisplaced(const std::vector<std::pair<CNode*, CNode*>>& columns, CNode* b, CNode* end,
                     CNode* leftmost, CNode* expected, std::size_t matched);
  // The columns of a row of begins arrived at the row of ends at `first`,
  // which closes a branch around theirs: one of them trades places with a
  // column of another branch that arrives at the row of ends right above
  // an end of that row. False when there is none.
  bool SwapIntoInnerRow(const std::vector<std::pair<CNode*, CNode*>>& columns, CNode* first);
  // The begin at the top of the column that arrives at the end.
  static CNode* ColumnTop(CNode* end);
  // Whether the node lies in the begin's column or in a column of a row
  // that the column passes: swapping the two begins would close a circle.
  static bool Holds(const CNode* begin, const CNode* node);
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
