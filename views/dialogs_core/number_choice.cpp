/*
 * Finds where numbering begins by walking the successor chain from the focused node, and keeps two
 * check boxes from both being off. FindNumberStart makes two walks that share one budget, the
 * second going on behind the node the first one found, so together they visit at most `limit`
 * nodes even if the chain loops.
 */
#include "views/dialogs_core/number_choice.h"

#include "model/node.h"

namespace {

// The node at or after `from` along the successors that `wanted` accepts;
// `budget` counts the nodes visited.
template <class Wanted>
CNode* Ahead(CNode* from, size_t& budget, Wanted wanted) {
  for (CNode* n = from; n != nullptr && budget > 0; n = n->m_succ) {
    --budget;
    if (wanted(n)) return n;
  }
  return nullptr;
}

}  // namespace

CNumberStart FindNumberStart(CLObject* focus, int step, int transition, size_t limit) {
  CNumberStart start{nullptr, step, transition};
  CNode* node = focus != nullptr ? focus->GetOwnerNode() : nullptr;
  size_t budget = limit;
  CNode* first = Ahead(node, budget, [](CNode* n) { return n->IsStep() || n->IsTransition(); });
  if (first == nullptr) return start;
  start.shown = first;
  const bool fromStep = first->IsStep();
  // The references let one path serve both kinds: when a transition comes first, firstNumber is
  // start.transition. Start numbers passed in as nonzero are kept.
  int& firstNumber = fromStep ? start.step : start.transition;
  int& otherNumber = fromStep ? start.transition : start.step;
  if (firstNumber == 0) firstNumber = first->GetNumber();
  CNode* other = Ahead(first->m_succ, budget,
                       [fromStep](CNode* n) { return fromStep ? n->IsTransition() : n->IsStep(); });
  if (other != nullptr && otherNumber == 0) otherNumber = other->GetNumber();
  return start;
}

void CNumberChecks::Set(bool steps, bool transitions) {
  m_steps = steps;
  m_transitions = transitions;
  if (!m_steps && !m_transitions) m_steps = true;
}

int CNumberChecks::Clicked(int box, bool checked) {
  const bool steps = box == kStepBox;
  bool& mine = steps ? m_steps : m_transitions;
  const bool other = steps ? m_transitions : m_steps;
  // Unchecking holds only while the other box is checked; the focus then moves to the other edit.
  mine = checked || !other;
  const int myEdit = steps ? kStepEdit : kTransitionEdit;
  const int otherEdit = steps ? kTransitionEdit : kStepEdit;
  return mine ? myEdit : otherEdit;
}
