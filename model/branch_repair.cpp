#include "model/branch_repair.h"

#include <unordered_set>
#include <vector>

#include "front/message_numbers.h"
#include "model/node.h"
#include "model/takro_net.h"

namespace {

bool Matches(const CNode* begin, const CNode* end) {
  return (begin->GetType() == kTypeSimBegin && end->GetType() == kTypeSimEnd) ||
         (begin->GetType() == kTypeAltBegin && end->GetType() == kTypeAltEnd);
}

}  // namespace

int CBranchRepair::Run() {
  m_msg = 0;
  m_swapA = m_swapB = nullptr;
  if (!m_first) return 0;
  // Marking reuses the rail indexes; the walk starts from the first node's.
  int firstRail = m_first->m_rail;
  Collect();
  // Each pass either ends or swaps two columns; more passes than pairs of
  // columns can only be a cycle of swaps.
  size_t passes = 0;
  while (m_msg == 0) {
    size_t n = m_branches.size();
    if (++passes > n * n + 1) {
      m_msg = kMsgBranchMismatch;
      break;
    }
    m_changed = false;
    Mark();
    bool swapped = SwapEnds();
    if (m_msg) break;
    if (!swapped) {
      if (CheckColumn(m_first, 0) && m_msg == 0 && !m_changed) m_msg = kMsgBranchMismatch;
      if (m_msg || !m_changed) break;
    }
    Collect();
  }
  m_first->m_rail = firstRail;
  return m_msg;
}

void CBranchRepair::Collect() {
  m_branches.clear();
  m_next = 0;
  if (m_first) CollectPath(m_first, 0);
}

int CBranchRepair::CollectPath(CNode* start, int depth) {
  if (depth >= kWalkRails) {
    m_msg = kMsgBranchMismatch;
    return 0;
  }
  std::unordered_set<CNode*> seen;
  for (CNode* n = start; n && m_msg == 0; n = n->m_succ) {
    if (!seen.insert(n).second) {
      m_msg = kMsgBranchMismatch;  // successor links run in a circle
      return 0;
    }
    if (n->IsBranchBegin() && n->m_right) CollectPath(n->m_right, depth + 1);
  }
  m_branches.push_back({++m_next, start, nullptr});
  return m_next;
}

void CBranchRepair::Mark() {
  for (auto it = m_branches.rbegin(); it != m_branches.rend(); ++it) {
    CNode* last = nullptr;
    for (CNode* n = it->first; n; n = n->m_succ) {
      n->m_rail = it->column;
      last = n;
    }
    it->end = last && last->IsBranchEnd() ? last : nullptr;
  }
}

bool CBranchRepair::SwapEnds() {
  bool swapped = false;
  for (CBranch& b : m_branches) {
    if (!b.end) continue;
    for (CNode* left = b.end->m_left; left; left = left->m_left) {
      if (left->m_rail >= b.end->m_rail) continue;
      if (!Swap(left, b.end, true)) return swapped;
      std::swap(left->m_rail, b.end->m_rail);
      swapped = true;
    }
  }
  return swapped;
}

bool CBranchRepair::Swap(CNode* a, CNode* b, bool atEnds) {
  // Either way round, swapping the pair again undoes the previous swap.
  if ((a == m_swapB && b == m_swapA) || (a == m_swapA && b == m_swapB)) {
    m_msg = kMsgBranchMismatch;
    return false;
  }
  // At ends the nodes trade predecessors, at begins successors.
  CNode* CNode::*link = atEnds ? &CNode::m_pred : &CNode::m_succ;
  CNode* CNode::*back = atEnds ? &CNode::m_succ : &CNode::m_pred;
  CNode* la = a->*link;
  CNode* lb = b->*link;
  a->*link = lb;
  b->*link = la;
  if (la) la->*back = b;
  if (lb) lb->*back = a;
  m_swapA = a;
  m_swapB = b;
  m_changed = true;
  return true;
}

CNode* CBranchRepair::CheckColumn(CNode* node, int depth) {
  CNode* n = node;
  while (n && m_msg == 0 && !m_changed) {
    if (n->IsBranchEnd()) return n;
    n = n->IsBranchBegin() ? CheckRow(n, depth + 1) : n->m_succ;
  }
  return nullptr;
}

CNode* CBranchRepair::CheckRow(CNode* begin, int depth) {
  if (depth >= kWalkRails || begin->m_left || !begin->m_right) {
    m_msg = kMsgBranchMismatch;
    return nullptr;
  }
  // Every column first (nested rows are put in order on the way), then the
  // ends they reached.
  std::vector<std::pair<CNode*, CNode*>> columns;  // begin, end reached
  for (CNode* b = begin; b && m_msg == 0 && !m_changed; b = b->m_right) {
    if (b->GetType() != begin->GetType()) {
      m_msg = kMsgBranchMismatch;
      break;
    }
    columns.emplace_back(b, CheckColumn(b->m_succ, depth));
  }
  if (m_msg || m_changed) return nullptr;
  CNode* expected = nullptr;  // the end the next arriving column must reach
  CNode* leftmost = nullptr;
  size_t matched = 0;  // ends of the row reached so far
  for (auto [b, end] : columns) {
    if (!end) continue;  // a column may end in a jump
    bool fits = Matches(begin, end) && (leftmost ? end == expected : end->m_left == nullptr);
    // An end left without successor closes a column only inside its row.
    if (m_option == 1 && !leftmost && !end->m_succ && !end->m_right) fits = false;
    if (!fits) {
      if (!SwapMisplaced(columns, b, end, leftmost, expected, matched)) m_msg = kMsgBranchMismatch;
      return nullptr;
    }
    if (!leftmost) leftmost = end;
    expected = end->m_right;
    ++matched;
  }
  // Ends that no column of the row reached: the row of ends may be that of
  // a branch around this one.
  if (expected && !SwapIntoInnerRow(columns, leftmost)) m_msg = kMsgBranchMismatch;
  return leftmost && m_msg == 0 && !m_changed ? leftmost->m_succ : nullptr;
}

bool CBranchRepair::SwapMisplaced(const std::vector<std::pair<CNode*, CNode*>>& columns, CNode* b, CNode* end,
                                  CNode* leftmost, CNode* expected, std::size_t matched) {
  CNode* begin = columns.front().first;
  if (!Matches(begin, end)) return false;
  if (leftmost && expected && end != expected) {
    // A later column that arrives at another end than its place in the
    // row. The column that arrived at this row's end belongs to the other
    // row: the two columns trade places at their begins. When that column
    // holds this row, the first column is the one out of place: it trades
    // places with a column of another branch that arrives at the row this
    // column reached. Without either, the row of begins above is swapped.
    return SwapCrossedColumns(b, expected) || SwapIntoRow(begin, begin, end) || SwapBegins(leftmost, matched);
  }
  if (leftmost || !end->m_left) return false;
  // The first column arrived inside a row: its place there counts, for the
  // row of begins above. Without such a begin, a later column that arrives
  // in another row trades places with a column of another branch that
  // arrives inside the first one's row, or the first column with a column
  // of another branch in the later one's row; else the first column trades
  // with the one at its row's first end.
  std::size_t place = 0;
  for (CNode* l = end->m_left; l; l = l->m_left) ++place;
  CNode* first = end->GetFirstSibling();
  if (SwapBegins(first, place)) return true;
  for (auto [other, otherEnd] : columns)
    if (otherEnd && otherEnd->GetFirstSibling() != first && SwapIntoRow(other, begin, first)) return true;
  for (auto [other, otherEnd] : columns)
    if (otherEnd && otherEnd->GetFirstSibling() != first && SwapIntoRow(begin, begin, otherEnd)) return true;
  return SwapIntoInnerRow(columns, first) || SwapCrossedColumns(b, first);
}

bool CBranchRepair::SwapIntoInnerRow(const std::vector<std::pair<CNode*, CNode*>>& columns, CNode* first) {
  // A row of ends right above an end of that row closes a branch inside a
  // column that arrives there: the columns of the row of begins may belong
  // to it.
  CNode* begin = columns.front().first;
  std::unordered_set<CNode*> seen;
  for (CNode* e = first; e && seen.insert(e).second; e = e->m_right) {
    CNode* inner = e->m_pred;
    if (!inner || !inner->IsBranchEnd() || inner->GetFirstSibling() == first) continue;
    for (auto [other, otherEnd] : columns)
      if (SwapIntoRow(other, begin, inner)) return true;
  }
  return false;
}

CNode* CBranchRepair::ColumnTop(CNode* end) {
  // Up from the end: every end passed opens a row that a begin above closes
  // again; the begin left over tops the column.
  std::size_t count = 1;
  std::unordered_set<CNode*> seen;
  for (CNode* n = end->m_pred; n && seen.insert(n).second;) {
    if (n->IsBranchEnd()) {
      ++count;
    } else if (n->IsBranchBegin()) {
      if (--count == 0) return n;
      // The row is passed: on above its leftmost begin.
      n = n->GetFirstSibling();
    }
    n = n->m_pred;
  }
  return nullptr;
}

bool CBranchRepair::Holds(const CNode* begin, const CNode* node) {
  // Down the begin's column, into every column of the rows it passes.
  std::vector<const CNode*> open{begin->m_succ};
  std::unordered_set<const CNode*> seen;
  while (!open.empty()) {
    const CNode* n = open.back();
    open.pop_back();
    for (; n && seen.insert(n).second; n = n->m_succ) {
      if (n == node) return true;
      if (n->IsBranchBegin() && n->m_right) open.push_back(n->m_right);
    }
  }
  return false;
}

bool CBranchRepair::SwapCrossedColumns(CNode* begin, CNode* expected) {
  CNode* other = expected->m_pred ? ColumnTop(expected) : nullptr;
  if (!other || other == begin || other->GetType() != begin->GetType()) return false;
  // Neither column may hold the other.
  if (Holds(other, begin) || Holds(begin, other)) return false;
  Swap(begin, other, false);
  return true;
}

bool CBranchRepair::SwapIntoRow(CNode* mover, CNode* rowBegin, CNode* end) {
  std::unordered_set<CNode*> seen;
  for (CNode* e = end->GetFirstSibling(); e && seen.insert(e).second; e = e->m_right) {
    CNode* other = e->m_pred ? ColumnTop(e) : nullptr;
    if (!other || other->GetFirstSibling() == rowBegin || other->GetType() != mover->GetType()) continue;
    if (Holds(other, mover) || Holds(mover, other)) continue;
    Swap(mover, other, false);
    return true;
  }
  return false;
}

bool CBranchRepair::SwapBegins(CNode* leftmostEnd, size_t place) {
  // Up from the row: every end passed opens a row that a begin above
  // closes again; the begin that is left over once the place of the
  // misplaced end in the row is used up is the one whose columns are crossed.
  size_t count = place + 1;
  CNode* begin = nullptr;
  std::unordered_set<CNode*> seen;
  for (CNode* n = leftmostEnd->m_pred; n && seen.insert(n).second; n = n->m_pred) {
    if (n->IsBranchEnd()) {
      ++count;
    } else if (n->IsBranchBegin() && --count == 0) {
      begin = n;
      break;
    }
  }
  CNode* right = begin ? begin->m_right : nullptr;
  if (!right) return false;
  Swap(begin, right, false);
  return true;
}
