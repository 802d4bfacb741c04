#include "model/net_iterator.h"

#include <algorithm>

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
  if (m_mode == kModeRowFirst || m_mode == kModeRowFirstReversed)
    RowFirst(node);
  else
    ColumnFirst(node);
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

static bool LeadsRight(const CNode* n) {
  int t = n->GetType();
  return n->m_right && t != kTypeJump && t != kTypeDestOfJump && !n->IsBranchEnd();
}

void CNetIterator::ColumnFirst(CNode* node) {
  while (node) {
    if (Accepts(node)) push_back(node);
    if (node == m_stop) return;
    ColumnFirst(node->m_succ);
    node = LeadsRight(node) ? node->m_right : nullptr;
  }
}

void CNetIterator::RowFirst(CNode* node) {
  while (node) {
    if (Accepts(node)) push_back(node);
    if (node == m_stop) return;
    if (LeadsRight(node)) RowFirst(node->m_right);
    node = node->m_succ;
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
