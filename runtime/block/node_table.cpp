/*
 * Keeps the steps and transitions of a block in ID order and answers questions about its network
 * by walking the links up or down from a step. The walks rely on the layout the factory builds,
 * where the leftmost node of a branch row carries the link shared by the row. The remaining
 * methods change online states and selection flags, partly to imitate a controller. Chain starts
 * are a snapshot, so they have to be collected again after links change.
 */
#include "runtime/block/node_table.h"

#include <new>

namespace qor {

namespace {

// Bound of the climbs over a network (a damaged network could hold a ring).
constexpr int kMaxClimb = 1 << 16;

template <class T, class Table>
LONG Append(Table& table, LONG count) {
  if (count <= 0) return static_cast<LONG>(table.size());
  const size_t first = table.size();
  table.reserve(first + static_cast<size_t>(count));
  for (LONG i = 0; i < count; ++i) {
    tk::com::ComPtr<T> node;
    // IDs follow from the position: with 3 nodes present, the next two get 4 and 5. Stopping at
    // the first failure leaves no gap, which ById depends on.
    if (FAILED(tk::com::CreateComObject(&node, static_cast<LONG>(first) + i + 1))) break;
    table.push_back(std::move(node));
  }
  return static_cast<LONG>(table.size());
}

template <class T, class Table>
T* ById(const Table& table, LONG id) {
  if (id <= 0 || static_cast<size_t>(id) > table.size()) return nullptr;
  return table[static_cast<size_t>(id) - 1].Get();
}

template <class T, class Table>
T* ByNumber(const Table& table, LONG number) {
  // Numbers need not be unique; the node with the lowest ID wins.
  for (const auto& node : table)
    if (node && node->number == number) return node.Get();
  return nullptr;
}

}  // namespace

CTqNodeTable::~CTqNodeTable() {
  // Nodes point at each other with raw pointers, and a client may hold one longer than the table
  // does. Cutting first leaves such a node without neighbours instead of with dangling ones. The
  // references are dropped after this body, so the pointers in m_others are still good here.
  for (auto& s : m_steps) s->Cut();
  for (auto& t : m_transitions) t->Cut();
  for (CNodeBase* n : m_others) n->Cut();
}

LONG CTqNodeTable::CreateSteps(LONG count) { return Append<CTqStep>(m_steps, count); }
LONG CTqNodeTable::CreateTransitions(LONG count) { return Append<CTqTransition>(m_transitions, count); }

CTqStep* CTqNodeTable::StepById(LONG id) const { return ById<CTqStep>(m_steps, id); }
CTqTransition* CTqNodeTable::TransitionById(LONG id) const { return ById<CTqTransition>(m_transitions, id); }
CTqStep* CTqNodeTable::StepByNumber(LONG number) const { return ByNumber<CTqStep>(m_steps, number); }
CTqTransition* CTqNodeTable::TransitionByNumber(LONG number) const {
  return ByNumber<CTqTransition>(m_transitions, number);
}

void CTqNodeTable::CollectChainStarts() {
  m_chainStarts.clear();
  for (auto& s : m_steps) {
    CNodeBase* n = s.Get();
    // A step that is jumped to begins at the topmost of its stacked jump destinations, so that
    // node becomes the start.
    for (int i = 0; n->Up() && n->Up()->Type() == tqJumpDestination && i < kMaxClimb; ++i) n = n->Up();
    if (!n->Up()) m_chainStarts.push_back(n);
  }
}

// Example: T1 and then T2 jump to S3, and T4 leads to it directly. The climb meets T2's
// destination, then T1's, then T4, so the result is 2, 1, 4. An unknown step gives an empty list.
std::vector<LONG> CTqNodeTable::PredecessorTransitions(LONG stepId) const {
  std::vector<LONG> ids;
  CNodeBase* n = StepById(stepId);
  for (int guard = 0; n && n->Up() && guard < kMaxClimb; ++guard) {
    CNodeBase* u = n->Up();
    switch (u->Type()) {
      case tqJumpDestination: {
        // Crosses to the source half of the jump and climbs from there to the transition that
        // jumps.
        CNodeBase* x = static_cast<CTqJump*>(u)->Connected();
        for (int i = 0; x && x->Type() != tqTransition && x->Up() && i < kMaxClimb; ++i) x = x->Up();
        if (!x || x->Type() != tqTransition) return ids;
        ids.push_back(x->Id());
        // Goes on above the destination, since more jumps or an ordinary predecessor may follow.
        n = u;
        break;
      }
      case tqTransition:
        ids.push_back(u->Id());
        return ids;
      case tqAltBranchClose:
        for (CNodeBase* r = u->Leftmost(); r; r = r->Right()) {
          if (r->Up() && r->Up()->Type() == tqTransition) ids.push_back(r->Up()->Id());
          if (ids.size() > static_cast<size_t>(kMaxClimb)) break;
        }
        return ids;
      case tqSimBranchOpen:
        // Steps further right in the row have no way up of their own.
        n = u->Leftmost();
        break;
      default:
        n = u;
        break;
    }
  }
  return ids;
}

// The downward counterpart. It has no jump case because the factory hangs jumps below transitions,
// not between a step and its transitions.
std::vector<LONG> CTqNodeTable::SuccessorTransitions(LONG stepId) const {
  std::vector<LONG> ids;
  CNodeBase* n = StepById(stepId);
  for (int guard = 0; n && n->Down() && guard < kMaxClimb; ++guard) {
    CNodeBase* d = n->Down();
    switch (d->Type()) {
      case tqTransition:
        ids.push_back(d->Id());
        return ids;
      case tqAltBranchOpen:
        for (CNodeBase* r = d->Leftmost(); r; r = r->Right()) {
          if (r->Down() && r->Down()->Type() == tqTransition) ids.push_back(r->Down()->Id());
          if (ids.size() > static_cast<size_t>(kMaxClimb)) break;
        }
        return ids;
      case tqSimBranchClose:
        n = d->Leftmost();
        break;
      default:
        n = d;
        break;
    }
  }
  return ids;
}

std::vector<LONG> CTqNodeTable::SelectedSteps() const {
  std::vector<LONG> ids;
  for (auto& s : m_steps)
    if (s->sync & SyncSelect) ids.push_back(s->Id());
  return ids;
}

void CTqNodeTable::ResetOnlineStates() {
  for (auto& s : m_steps) s->ResetOnline();
  for (auto& t : m_transitions) t->ResetOnline();
}

void CTqNodeTable::ClearSyncFlags() {
  for (auto& s : m_steps) s->sync = 0;
}

// Leaves the other bits alone, unlike ClearSyncFlags.
void CTqNodeTable::ClearSyncBits(LONG bits) {
  for (auto& s : m_steps) s->sync &= ~bits;
}

void CTqNodeTable::ToggleSelection(LONG stepId) {
  if (CTqStep* s = StepById(stepId)) s->sync ^= SyncSelect;
}

void CTqNodeTable::ActivateInitialSteps() {
  for (auto& s : m_steps)
    if (s->initial != 0) s->state = StateActive;
}

void CTqNodeTable::SetStepState(LONG stepId, LONG state) {
  if (CTqStep* s = StepById(stepId)) s->state = state;
}

void CTqNodeTable::ToggleStepActive(LONG stepId) {
  // Flips the one bit, so a fault flag survives.
  if (CTqStep* s = StepById(stepId)) s->state ^= StateActive;
}

void CTqNodeTable::ActivateSelectedSteps() {
  for (auto& s : m_steps)
    if (s->sync & SyncSelect) s->state = StateActive;
}

// Moves the activation by ID, not along the links: of three steps with the third active, (2 + 1) %
// 3 = 0 makes the first active. The return keeps it to one move a call; without it the loop would
// meet the step just activated and carry on. With no active step nothing happens.
void CTqNodeTable::Push() {
  for (size_t i = 0; i < m_steps.size(); ++i) {
    if (m_steps[i]->state & StateActive) {
      m_steps[i]->state = 0;
      m_steps[(i + 1) % m_steps.size()]->state = StateActive;
      return;
    }
  }
}

}  // namespace qor
