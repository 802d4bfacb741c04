#include "model/branch_repair.h"

#include <unordered_set>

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
  CNode* expected = nullptr;  // the end the next arriving column must reach
  CNode* leftmost = nullptr;
  size_t matched = 0;  // ends of the row reached so far
  for (CNode* b = begin; b && m_msg == 0 && !m_changed; b = b->m_right) {
    if (b->GetType() != begin->GetType()) {
      m_msg = kMsgBranchMismatch;
      break;
    }
    CNode* end = CheckColumn(b->m_succ, depth);
    if (m_msg || m_changed || !end) continue;  // a column may end in a jump
    bool fits = Matches(begin, end) && (leftmost ? end == expected : end->m_left == nullptr);
    // An end left without successor closes a column only inside its row.
    if (m_option == 1 && !leftmost && !end->m_succ && !end->m_right) fits = false;
    if (!fits) {
      // A later column that arrives at another end than its place in the
      // row: the columns are crossed higher up, at a begin row.
      if (leftmost && expected && end != expected && Matches(begin, end)) {
        // The column that arrived at this row's end belongs to the other
        // row: the two columns trade places at their begins. Without such
        // a column, the row of begins above is swapped.
        if (!SwapCrossedColumns(b, expected)) SwapBegins(leftmost, matched);
      } else if (!leftmost && end->m_left && Matches(begin, end)) {
        // The first column arrived inside a row: its place there counts.
        std::size_t place = 0;
        for (CNode* l = end->m_left; l; l = l->m_left) ++place;
        SwapBegins(end->GetFirstSibling(), place);
      } else {
        m_msg = kMsgBranchMismatch;
      }
      break;
    }
    if (!leftmost) leftmost = end;
    expected = end->m_right;
    ++matched;
  }
  if (m_msg || m_changed) return nullptr;
  if (expected) m_msg = kMsgBranchMismatch;  // ends that no column reached
  return leftmost && m_msg == 0 ? leftmost->m_succ : nullptr;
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

bool CBranchRepair::Above(const CNode* upper, CNode* node) {
  std::unordered_set<CNode*> seen;
  for (CNode* n = node; n && seen.insert(n).second;) {
    if (n == upper) return true;
    // A right begin hangs below the leftmost begin of its row.
    n = n->m_pred ? n->m_pred : n->IsBranchBegin() ? n->GetFirstSibling() : nullptr;
  }
  return false;
}

bool CBranchRepair::SwapCrossedColumns(CNode* begin, CNode* expected) {
  CNode* other = expected->m_pred ? ColumnTop(expected) : nullptr;
  if (!other || other == begin || other->GetType() != begin->GetType()) return false;
  // Neither column may hold the other.
  if (Above(other, begin) || Above(begin, other)) return false;
  Swap(begin, other, false);
  return true;
}

void CBranchRepair::SwapBegins(CNode* leftmostEnd, size_t place) {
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
  if (!right) {
    m_msg = kMsgBranchMismatch;
    return;
  }
  Swap(begin, right, false);
}
