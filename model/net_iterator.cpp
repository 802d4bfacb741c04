#include "model/net_iterator.h"

#include <algorithm>
#include <vector>

#include "model/block.h"
#include "model/model_doc.h"
#include "model/node.h"
#include "model/step.h"

BOOL CFindStepWithThisNumber::Test(CNode* node) {
  return node && node->IsStep() && node->GetNumber() == m_number ? TRUE : FALSE;
}

CNetIterator::CNetIterator(CBlock* block, int filter, int mode, CNetItTest* test)
    : m_block(block), m_mode(mode ? mode : 1), m_filter(filter ? filter : 1), m_test(test) {
  reserve(32);
  Collect();
}

CNetIterator::CNetIterator(CNode* start, int filter, int mode)
    : m_start(start), m_mode(mode ? mode : 1), m_filter(filter ? filter : 1) {
  reserve(32);
  Collect();
}

CNetIterator::CNetIterator(CNode* start, CNode* stop, int filter, int mode)
    : m_start(start), m_stop(stop), m_mode(mode ? mode : 1), m_filter(filter ? filter : 1) {
  reserve(32);
  Collect();
}

void CNetIterator::Reset(CBlock* block, int filter, int mode) {
  if (!block) return;
  m_block = block;
  if (filter) m_filter = filter;
  if (mode) m_mode = mode;
  Collect();
}

void CNetIterator::ResetFromNode(CNode* node, int filter, int mode) {
  m_block = nullptr;
  if (node) m_start = node;
  if (filter) m_filter = filter;
  if (mode) m_mode = mode;
  Collect();
}

CNode* CNetIterator::First() {
  m_cursor = 0;
  return empty() ? nullptr : front();
}

CNode* CNetIterator::Next() {
  if (m_cursor + 1 >= size()) return nullptr;
  return (*this)[++m_cursor];
}

void CNetIterator::Collect() {
  clear();
  m_cursor = 0;
  if (m_block) {
    for (size_t i = 0; i < m_block->GetChainCount(); ++i) FromNode(m_block->GetChain(i)->GetHead());
  } else {
    FromNode(m_start);
  }
  if (m_mode == kModeColumnFirstReversed || m_mode == kModeRowFirstReversed) std::reverse(begin(), end());
}

void CNetIterator::FromNode(CNode* node) {
  Walk(node, m_mode == kModeRowFirst || m_mode == kModeRowFirstReversed);
}

bool CNetIterator::Accepts(CNode* node) const {
  int t = node->GetType();
  bool pass = false;
  switch (m_filter) {
    case kFilterAll: pass = true; break;
    case kFilterSteps: pass = t == kTypeStep; break;
    case kFilterTransitions: pass = t == kTypeTransition; break;
    case kFilterStepsAndTransitions: pass = t == kTypeStep || t == kTypeTransition; break;
    case kFilterJumps: pass = t == kTypeJump; break;
    case kFilterDestinations: pass = t == kTypeDestOfJump; break;
    case kFilterJumpsAndDestinations: pass = t == kTypeJump || t == kTypeDestOfJump; break;
    case kFilterBranchNodes: pass = t >= kTypeSimBegin && t <= kTypeAltEnd; break;
    default: pass = false; break;
  }
  if (pass && m_test) pass = (m_test->Test(node) & 0xFF) == 1;
  return pass;
}

namespace {

constexpr const char* kLoopedLinks = "the links of a chain form a loop";

bool LeadsRight(const CNode* n) {
  int t = n->GetType();
  return n->m_right && t != kTypeJump && t != kTypeDestOfJump && !n->IsBranchEnd();
}

}  // namespace

// The walk keeps the nodes still to visit in a list of its own, so that a
// long chain needs no deep call stack. A chain walked without loops visits
// each node once: a walk that visits more nodes than exist follows links
// that loop, and stops with an error instead of running forever.
void CNetIterator::Walk(CNode* start, bool rowFirst) {
  std::vector<CNode*> pending{start};  // taken from the end
  size_t visits = 0;
  const size_t bound = CNode::LiveCount();
  while (!pending.empty()) {
    CNode* node = pending.back();
    pending.pop_back();
    if (!node) continue;
    if (++visits > bound) throw CModelLimitError(kLoopedLinks);
    if (Accepts(node)) push_back(node);
    if (node == m_stop) continue;
    CNode* right = LeadsRight(node) ? node->m_right : nullptr;
    // Column first: the node's column below, then the nodes right of it
    // with theirs; row first: the columns right of it, then its own below.
    pending.push_back(rowFirst ? node->m_succ : right);
    pending.push_back(rowFirst ? right : node->m_succ);
  }
}

CStep* FindStepWithNumber(int number) {
  CModelDoc* doc = GetActiveModelDoc();
  return FindStepWithNumber(doc ? doc->GetBlock() : nullptr, number);
}

CStep* FindStepWithNumber(CBlock* block, int number) {
  if (!block) return nullptr;
  CFindStepWithThisNumber test(number);
  CNetIterator it(block, kFilterSteps, kModeColumnFirst, &test);
  return it.empty() ? nullptr : static_cast<CStep*>(it.front());
}
