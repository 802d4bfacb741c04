/*
 * Turns the linked nodes of an analysed chart into byte tables of step and transition indexes.
 * Builder::Entry follows the links from a node to the nearest step or transition and gives its
 * index, or a failure code together with a message. Builder::Rings joins the branches of a group
 * into a cycle within a table. BuildTopology fills the neighbour tables first, since the jump
 * table copies from nstt, then lays the rings over identity tables and finally lists the initial
 * steps.
 */
#include "compiler/frame/topology.h"

#include "compiler/frame/message_numbers.h"

namespace tk::comp {

namespace {

// Bounds a walk over links that form a loop; a walk that reaches the limit ends as OutOfLinks.
constexpr int kTopologyChaseLimit = 4096;
// A group has at most 250 branches.
constexpr int kTopologyMaxMembers = 251;

// The vertical link has priority, and the left link is followed only where a node has no vertical
// one in that direction.
const gc_chart_node* Forward(const gc_chart_node* n) { return n->down ? n->down : n->left; }
const gc_chart_node* Backward(const gc_chart_node* n) { return n->up ? n->up : n->left; }

enum class Stop { Found, ChainEnd, OutOfLinks, Deleted };

struct WalkResult {
  Stop stop;
  const gc_chart_node* node = nullptr;
};

// Walks from `start` (excluded) to the first node of kind `target`. A jump
// is left through its target link when `through_jumps`.
WalkResult Walk(const gc_chart_node* start, bool forward, int32_t target, bool through_jumps) {
  const gc_chart_node* n = start;
  for (int i = 0; i < kTopologyChaseLimit; ++i) {
    const gc_chart_node* next = nullptr;
    if (through_jumps && n->kind == GC_NODE_JUMP && n->right) next = n->right;
    else next = forward ? Forward(n) : Backward(n);
    if (!next) return {Stop::OutOfLinks, n};
    n = next;
    // Tested before the kind, so a deleted node ends the walk even if it is of the kind looked
    // for.
    if (n->deleted) return {Stop::Deleted, n};
    if (n->kind == target) return {Stop::Found, n};
    // The chain end stops only a search for a step. A search for a transition goes on through
    // whatever links the node has.
    if (target == GC_NODE_STEP && n->kind == GC_NODE_CHAIN_END) return {Stop::ChainEnd, n};
  }
  return {Stop::OutOfLinks, n};
}

class Builder {
 public:
  Builder(const ChartAnalyser& a, MessageList& errors) : a_(a), errors_(errors) {}

  // Location of a node: at the step with its number, at the transition with its.
  static int32_t Location(const gc_chart_node* n) {
    return n->kind == GC_NODE_TRANSITION ? msg::kAtTransition : msg::kAtStep;
  }

  int Index(const gc_chart_node* n) const {
    return n->kind == GC_NODE_STEP ? a_.StepIndex(n) : a_.TransitionIndex(n);
  }

  // One table entry; codes give the messages for each failure, in the
  // order: out of links, deleted, not in the table.
  uint8_t Entry(const gc_chart_node* start, int32_t start_location, bool forward, int32_t target,
                bool through_jumps, int32_t out_code, int32_t deleted_code, int32_t missing_code,
                bool deleted_needs_number) {
    uint8_t fail = target == GC_NODE_STEP ? Topology::kNoStep : Topology::kNoTransition;
    // A table slot without a node has no number to report, so both messages are given with number
    // 0.
    if (!start) {
      errors_.Add(start_location, 0, 0, msg::kTopologyBefore);
      errors_.Add(start_location, 0, 0, msg::kTopologyAfter);
      return fail;
    }
    WalkResult r = Walk(start, forward, target, through_jumps);
    switch (r.stop) {
      case Stop::ChainEnd:
        // A chain that ends without a further step leads to index 0, the fixed head, and is no
        // error.
        return 0;
      case Stop::OutOfLinks:
        errors_.Add(start_location, start->number, 0, out_code);
        return fail;
      case Stop::Deleted:
        // The flag only silences the message for a start node numbered 0; the entry still gets the
        // failure code.
        if (!deleted_needs_number || start->number != 0) errors_.Add(start_location, start->number, 0, deleted_code);
        return fail;
      case Stop::Found: {
        int index = Index(r.node);
        // The upper bound keeps real indexes clear of 254 and 255, which mark a failure in the
        // same byte.
        if (index < 0 || index > 250) {
          errors_.Add(Location(r.node), r.node->number, 0, missing_code);
          return fail;
        }
        return static_cast<uint8_t>(index);
      }
    }
    return fail;
  }

  // A ring member: the first step or transition of a branch (forward) or
  // the last (backward).
  int RingMember(const gc_chart_node* member, bool forward, int32_t target) {
    int32_t location = target == GC_NODE_STEP ? msg::kAtStep : msg::kAtTransition;
    if (!member) {
      errors_.Add(location, 0, 0, msg::kTopologyBefore);
      errors_.Add(location, 0, 0, msg::kTopologyAfter);
      return -1;
    }
    WalkResult r = Walk(member, forward, target, false);
    // A chain end counts as a failure here, unlike in Entry, because a branch without a member
    // cannot take part in a ring.
    if (r.stop != Stop::Found) {
      errors_.Add(msg::kAtStep, 0, 0, msg::kTopologyBefore);
      errors_.Add(msg::kAtStep, 0, 0, msg::kTopologyAfter);
      return -1;
    }
    int index = Index(r.node);
    if (index < 0) {
      errors_.Add(Location(r.node), r.node->number, 0, msg::kTopologyBefore);
      errors_.Add(Location(r.node), r.node->number, 0, msg::kTopologyAfter);
    }
    return index;
  }

  // Each member's entry names the next member and the last one names the first: members 3, 5 and 8
  // give table[3] = 5, table[5] = 8 and table[8] = 3. A member that could not be resolved is left
  // out and the ring closes over the others; a single member points to itself.
  void Rings(std::vector<uint8_t>& table, const std::vector<gc_chart_node*>& groups, int32_t group_kind,
             bool forward, int32_t target) {
    for (const gc_chart_node* g : groups) {
      if (g->kind != group_kind) continue;
      std::vector<int> members;
      int i = 0;
      for (const gc_chart_node* m = g; m && i < kTopologyMaxMembers; m = m->right, ++i) {
        int index = RingMember(m, forward, target);
        if (index >= 0 && static_cast<size_t>(index) < table.size()) members.push_back(index);
      }
      for (size_t k = 0; k < members.size(); ++k)
        table[static_cast<size_t>(members[k])] = static_cast<uint8_t>(members[(k + 1) % members.size()]);
    }
  }

 private:
  const ChartAnalyser& a_;
  MessageList& errors_;
};

// The state before any ring is laid: an element in no group is its own successor.
std::vector<uint8_t> Identity(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i);
  return v;
}

}  // namespace

Topology BuildTopology(const ChartAnalyser& a, int32_t max_sact, MessageList& errors) {
  Builder b(a, errors);
  const auto& steps = a.Steps();
  const auto& transitions = a.Transitions();
  const size_t S = steps.size();
  const size_t T = transitions.size();
  Topology t;

  t.ntts.resize(S);
  for (size_t s = 0; s < S; ++s)
    t.ntts[s] = b.Entry(steps[s], msg::kAtStep, true, GC_NODE_TRANSITION, false, msg::kTopologyAfter, msg::kTopologyAfter, msg::kTopologyBefore, false);
  t.ptts.assign(S, 0);
  // Starts at 1, so the head keeps 0 as its preceding transition.
  for (size_t s = 1; s < S; ++s)
    t.ptts[s] = b.Entry(steps[s], msg::kAtStep, false, GC_NODE_TRANSITION, false, msg::kTopologyBefore, msg::kTopologyBefore, msg::kTopologyAfter, true);
  t.nstt.resize(T);
  for (size_t i = 0; i < T; ++i)
    t.nstt[i] = b.Entry(transitions[i], msg::kAtTransition, true, GC_NODE_STEP, true, msg::kTopologyAfter, msg::kTopologyAfter, msg::kTopologyBefore, true);
  t.pstt.resize(T);
  for (size_t i = 0; i < T; ++i)
    t.pstt[i] = b.Entry(transitions[i], msg::kAtTransition, false, GC_NODE_STEP, false, msg::kTopologyBefore, msg::kTopologyBefore, msg::kTopologyAfter, false);

  t.lstt.assign(T, 0);
  // lstt holds a target only for a transition that leads into a jump; the others stay 0. The walk
  // goes back from the jump to that transition, whose nstt entry has already been followed through
  // the jump to its target step.
  for (const gc_chart_node* jump : a.Jumps()) {
    uint8_t before = b.Entry(jump, msg::kAtStep, false, GC_NODE_TRANSITION, false, msg::kTopologyBefore, msg::kTopologyBefore, msg::kTopologyAfter, true);
    // A failed walk returns 254, which this bound keeps out as long as T does not exceed 254.
    if (before < T) t.lstt[before] = t.nstt[before];
  }

  t.assb = Identity(S);
  t.assj = Identity(S);
  t.atab = Identity(T);
  t.ataj = Identity(T);
  b.Rings(t.assb, a.SimGroups(), GC_NODE_SIM_BEGIN, true, GC_NODE_STEP);
  b.Rings(t.assj, a.SimEnds(), GC_NODE_SIM_END, false, GC_NODE_STEP);
  b.Rings(t.atab, a.AltGroups(), GC_NODE_ALT_BEGIN, true, GC_NODE_TRANSITION);
  b.Rings(t.ataj, a.AltEnds(), GC_NODE_ALT_END, false, GC_NODE_TRANSITION);

  t.sini.assign(static_cast<size_t>(max_sact) + 2, 0);
  const auto& initial = a.InitialSteps();
  // The first byte is the number of initial steps plus one, then come their indexes, and the rest
  // stays 0. With initial steps 1 and 4 and max_sact 3 the table is 3, 1, 4, 0, 0.
  t.sini[0] = static_cast<uint8_t>(initial.size() + 1);
  for (size_t k = 0; k < initial.size() && k + 1 < t.sini.size(); ++k) {
    int index = a.StepIndex(initial[k]);
    t.sini[k + 1] = index < 0 ? Topology::kNoStep : static_cast<uint8_t>(index);
  }
  return t;
}

}  // namespace tk::comp
