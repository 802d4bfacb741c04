#include "model/numbers.h"

#include <algorithm>

#include "model/block.h"
#include "model/model_doc.h"
#include "model/net_iterator.h"
#include "model/node.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "model/transition.h"

namespace {

bool Exactly1ToN(const std::vector<CNode*>& nodes) {
  std::vector<int> numbers;
  for (CNode* n : nodes) numbers.push_back(n->GetNumber());
  std::sort(numbers.begin(), numbers.end());
  for (size_t i = 0; i < numbers.size(); ++i)
    if (numbers[i] != static_cast<int>(i) + 1) return false;
  return true;
}

BOOL SetNodeNumber(CNode* node, int number) {
  if (node->IsStep()) return static_cast<CStep*>(node)->SetNumber(number, FALSE);
  return static_cast<CTransition*>(node)->SetNumber(number, FALSE);
}

void CompactList(std::vector<CNode*>& list) {
  int previous = 0;
  for (int i = 1; !list.empty(); ++i) {
    size_t pick = 0;
    bool assign = true;
    for (size_t k = 0; k < list.size(); ++k) {
      int n = list[k]->GetNumber();
      if (n == i) {
        pick = k;
        assign = false;
        break;
      }
      if (n == previous + 1) {
        pick = k;
        break;
      }
      if (n < list[pick]->GetNumber()) pick = k;
    }
    previous = list[pick]->GetNumber();
    if (assign) SetNodeNumber(list[pick], i);
    list.erase(list.begin() + static_cast<long>(pick));
  }
}

}  // namespace

int CNumbers::HasGaps(CBlock* block) {
  m_mode = 2;
  m_steps.clear();
  m_transitions.clear();
  if (!block) return 0;
  for (size_t i = 0; i < block->GetChainCount(); ++i) {
    CTakroNet* chain = block->GetChain(i);
    chain->WalkBegin(chain->GetHead());
    for (CNode* n = chain->WalkNext(); n; n = chain->WalkNext()) {
      if (n->IsStep()) m_steps.push_back(n);
      else if (n->IsTransition()) m_transitions.push_back(n);
    }
  }
  if (!Exactly1ToN(m_steps) || !Exactly1ToN(m_transitions)) return 1;
  m_steps.clear();
  m_transitions.clear();
  return 0;
}

void CNumbers::Compact() {
  CompactList(m_steps);
  CompactList(m_transitions);
}

void CNumbers::SwapNumber(CNode* node, int number) {
  CModelDoc* doc = GetActiveModelDoc();
  CBlock* block = doc ? doc->GetBlock() : nullptr;
  if (!node || !block || (!node->IsStep() && !node->IsTransition())) return;
  bool step = node->IsStep();
  CNetIterator it(block, step ? kFilterSteps : kFilterTransitions, kModeColumnFirst, nullptr);
  CNode* other = nullptr;
  for (CNode* n : it)
    if (n->GetNumber() == number) {
      other = n;
      break;
    }
  if (!other || other == node) return;
  int temp = 999;
  while (temp > 0 && (step ? doc->IsStepNumberKnown(temp) : doc->IsTransitionNumberKnown(temp))) --temp;
  if (temp <= 0) return;
  int old = node->GetNumber();
  SetNodeNumber(other, temp);
  SetNodeNumber(node, number);
  SetNodeNumber(other, old);
}
