/*
 * Turns the linked node network of a chart into tables, counts, registered names and messages, and
 * works out which step sequences can run in parallel. Analyse collects the nodes by kind; Publish
 * then sorts, indexes and registers them and may start the sequence analysis; CheckLimits judges
 * the counts that Publish wrote, so the calls belong in that order. The nodes' work field is
 * shared by the phases: a visited mark during Analyse, the step's index after Publish, and a
 * branch mark during the upward walks.
 */
#include "compiler/frame/analyser.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string_view>

#include "compiler/frame/message_numbers.h"
#include "host/objbase/aut.h"

namespace tk::comp {

namespace {

// The symbol tables' answers that become a message at the step or transition.
bool IsNameOrNumberFault(int32_t code) {
  // Publish reports these codes at the element itself. Other non-zero codes, apart from the one
  // for too many elements, become an internal error of the library.
  return code == msg::kNumberUsed || code == msg::kNameUsed || code == msg::kNumberOutOfRange ||
         code == msg::kInvalidName;
}

// Holds for every table but those of steps and transitions, which have one more place. A branch
// group takes one place, however many branches it has.
constexpr size_t kTableCapacity = 250;
// Steps and transitions with the fixed heads.
constexpr size_t kStepCapacity = kMaxElements + 1;
// Bounds of every link chase, so that a malformed network cannot loop: a
// chain holds at most 251 steps, 251 transitions and their jump
// destinations; a group at most 250 branches.
constexpr int kChaseLimit = 1024;
constexpr int kMaxMembers = 256;
// Node visits of the walks of one sequence, per node of the chart.
constexpr size_t kVisitsPerNode = 16;
// Nesting of the branch walks; far above what 250 branches need.
constexpr int kMaxDepth = 2000;

// Node kinds that may lie inside a sequence. Any other kind except a step ends both the search for
// a step and the sequence.
bool Passable(const gc_chart_node* n) {
  return n->kind == GC_NODE_TRANSITION || n->kind == GC_NODE_JUMP_DEST;
}

// Between two steps lie at most a transition and jump destinations.
constexpr int kStepChase = 16;

// Gives the node itself when it is a step. The answer is null for a null node, when a branch,
// jump, chain head or chain end comes first, or when no step is found within 16 nodes.
const gc_chart_node* StepAtOrBelow(const gc_chart_node* n) {
  for (int i = 0; n && i < kStepChase; ++i, n = n->down) {
    if (n->kind == GC_NODE_STEP) return n;
    if (!Passable(n)) return nullptr;
  }
  return nullptr;
}

// The same search along the up links, with the same null answers.
const gc_chart_node* StepAtOrAbove(const gc_chart_node* n) {
  for (int i = 0; n && i < kStepChase; ++i, n = n->up) {
    if (n->kind == GC_NODE_STEP) return n;
    if (!Passable(n)) return nullptr;
  }
  return nullptr;
}

// Accepts a step by number or by name. S12 is looked up as number 12 first; when no such step
// exists, or the number is 0, the whole operand is still tried as a name.
bool IsStepReference(std::string_view operand, const SymbolTable& steps) {
  if (operand.size() >= 2 && operand.size() <= 4 && (operand[0] == 'S' || operand[0] == 's') &&
      std::all_of(operand.begin() + 1, operand.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    // The length test above leaves at most three digits, so the number stays within 999 and the
    // conversion cannot throw.
    int32_t number = std::stoi(std::string(operand.substr(1)));
    if (number > 0 && steps.IndexOfNumber(number) != SymbolTable::kNone) return true;
  }
  int index = steps.IndexOfName(operand);
  return index != SymbolTable::kNone && index != 0;
}

// Counts the nesting of the recursive walks and counts down again on each way out, including their
// early returns.
struct DepthGuard {
  explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  int& depth_;
};

// A name may fill its field completely and then has no closing null, so the search for the end
// stops at the field's size.
std::string_view Text(const char* field, size_t size) {
  return std::string_view(field, strnlen(field, size));
}

}  // namespace

// The sequence number -1 stands for a step that belongs to no sequence; the later lookups pass it
// on as "none".
ChartAnalyser::ChartAnalyser(ChartCounts& counts, MessageList& errors, SymbolTable& steps,
                             SymbolTable& transitions, bool save_switching)
    : counts_(counts),
      errors_(errors),
      step_table_(steps),
      transition_table_(transitions),
      save_switching_(save_switching),
      step_sequence_(252, -1) {}

const gc_chart_node* ChartAnalyser::Leftmost(const gc_chart_node* node) {
  // A group has at most 250 branches; a longer left chain is cut there.
  for (int i = 0; node && node->left && i < kMaxMembers; ++i) node = node->left;
  return node;
}

// Stores a group under its leftmost branch, whichever branch the walk reached. A group of three
// branches leads to three calls but one entry, and later loops reach the other members through the
// right links.
void ChartAnalyser::AddGroup(std::vector<gc_chart_node*>& table, gc_chart_node* node, int32_t code,
                             int32_t& result) {
  if (table.size() >= kTableCapacity) {
    errors_.Add(msg::kAtChart, 0, 0, code);
    result = msg::kInternal;
    return;
  }
  auto* leftmost = const_cast<gc_chart_node*>(Leftmost(node));
  if (std::find(table.begin(), table.end(), leftmost) == table.end()) table.push_back(leftmost);
}

// Walks the network level by level from the root along the down, right and left links. The tables
// are filled by appending and are not emptied first, so an object serves one chart. The result is
// 0, or the code for a missing chart, an overflow or an unknown node kind; an overflow code is not
// replaced by the one for an unknown kind.
int32_t ChartAnalyser::Analyse(const gc_chart_record* chart) {
  if (!chart || !chart->root) {
    errors_.Add(msg::kAtChart, 0, 0, msg::kNoChart);
    return msg::kNoChart;
  }
  int32_t result = 0;
  short number = 0;
  if (chart->block && AUTGetShortAttribute(chart->block, 0x1200008, &number) == AUT_OK)
    fb_number_ = static_cast<uint16_t>(number);
  before_ = chart->permanent_before;
  after_ = chart->permanent_after;

  // A node that finds its table full is reported and left out of the table, but the walk still
  // follows its links.
  auto add = [&](std::vector<gc_chart_node*>& table, gc_chart_node* node, size_t capacity, int32_t code) {
    if (table.size() < capacity) {
      table.push_back(node);
      return true;
    }
    errors_.Add(msg::kAtChart, 0, 0, code);
    result = msg::kInternal;
    return false;
  };

  std::vector<gc_chart_node*> frontier{chart->root};
  chart->root->work = kVisited;
  std::vector<gc_chart_node*> next;
  while (!frontier.empty()) {
    for (gc_chart_node* node : frontier) {
      switch (node->kind) {
        case GC_NODE_STEP:
          // The test for an initial step runs only after the step got its place, so the initial
          // table holds no step that is missing from the step table.
          if (add(steps_, node, kStepCapacity, msg::kTooManySteps) && node->initial > 0)
            add(initial_, node, kTableCapacity, msg::kTooManyInitialSteps);
          break;
        case GC_NODE_TRANSITION: add(transitions_, node, kStepCapacity, msg::kTooManyTransitions); break;
        case GC_NODE_SIM_BEGIN: AddGroup(sim_groups_, node, msg::kTooManyChainsOrSimBranches, result); break;
        case GC_NODE_SIM_END: AddGroup(sim_ends_, node, msg::kTooManyChainsOrSimBranches, result); break;
        case GC_NODE_ALT_BEGIN: AddGroup(alt_groups_, node, msg::kTooManyAltBranchesOrJumps, result); break;
        case GC_NODE_ALT_END: AddGroup(alt_ends_, node, msg::kTooManyAltBranchesOrJumps, result); break;
        case GC_NODE_JUMP: add(jumps_, node, kTableCapacity, msg::kTooManyAltBranchesOrJumps); break;
        case GC_NODE_JUMP_DEST: add(jump_dests_, node, kTableCapacity, msg::kTooManyAltBranchesOrJumps); break;
        case GC_NODE_CHAIN_END: add(chain_ends_, node, kTableCapacity, msg::kTooManyAltBranchesOrJumps); break;
        case GC_NODE_CHAIN_HEAD:
          // A chain head is entered twice: as a chain, and as a member of a parallel group,
          // because chains run side by side like simultaneous branches. This is why the parallel
          // branches counted later include the chains.
          add(chains_, node, kTableCapacity, msg::kTooManyChainsOrSimBranches);
          AddGroup(sim_groups_, node, msg::kTooManyChainsOrSimBranches, result);
          break;
        default:
          errors_.Add(msg::kAtChart, 0, 0, msg::kUnknownNodeKind);
          if (result == 0) result = msg::kUnknownNodeKind;
          break;
      }
    }
    next.clear();
    for (gc_chart_node* node : frontier) {
      for (gc_chart_node* linked : {node->down, node->right, node->left}) {
        // Nodes are marked when they are queued, not when they are handled. Otherwise a node
        // linked from two nodes of the same level, such as neighbouring branches, would enter the
        // next level twice.
        if (!linked || linked->work == kVisited) continue;
        if (next.size() >= kFrontier) {
          errors_.Add(msg::kAtLibrary, 0, msg::kDetailFrontierExceeded, msg::kInternal);
          result = msg::kInternal;
          continue;
        }
        linked->work = kVisited;
        next.push_back(linked);
      }
    }
    frontier.swap(next);
  }

  // Clears the visited marks, because the work field gets other meanings in Publish and in the
  // upward walk.
  auto reset = [](const std::vector<gc_chart_node*>& table) {
    for (gc_chart_node* n : table) n->work = 0;
  };
  for (auto* table : {&steps_, &transitions_, &initial_, &chains_, &jumps_, &jump_dests_, &chain_ends_})
    reset(*table);
  for (auto* table : {&sim_groups_, &sim_ends_, &alt_groups_, &alt_ends_}) {
    // The table holds only the leftmost branch, so the marks of the others are cleared along the
    // right links.
    for (gc_chart_node* n : *table) {
      for (int i = 0; n && i < kMaxMembers; ++i, n = n->right) n->work = 0;
    }
  }
  return result;
}

// Gives -1 for null, for a node that is no step, and for any node before Publish has filled the
// index.
int ChartAnalyser::StepIndex(const gc_chart_node* node) const {
  auto it = step_index_.find(node);
  return it == step_index_.end() ? -1 : it->second;
}

int ChartAnalyser::TransitionIndex(const gc_chart_node* node) const {
  auto it = transition_index_.find(node);
  return it == transition_index_.end() ? -1 : it->second;
}

// The order inside matters: sorting fixes the indexes, names are registered before action operands
// are looked up among them, permanent operations are numbered before messages refer to them, and
// the sequence analysis comes last because it needs the indexes and the complete error list.
void ChartAnalyser::Publish(bool generate) {
  auto members = [](const std::vector<gc_chart_node*>& groups) {
    int32_t n = 0;
    for (const gc_chart_node* g : groups)
      for (int i = 0; g && i < kMaxMembers; ++i, g = g->right) ++n;
    return n;
  };
  ChartCounts& c = counts_;
  c.steps = static_cast<int32_t>(steps_.size());
  c.transitions = static_cast<int32_t>(transitions_.size());
  c.chains = static_cast<int32_t>(chains_.size());
  c.sim_groups = static_cast<int32_t>(sim_groups_.size());
  c.sim_ends = static_cast<int32_t>(sim_ends_.size());
  c.alt_groups = static_cast<int32_t>(alt_groups_.size());
  c.alt_ends = static_cast<int32_t>(alt_ends_.size());
  c.jumps = static_cast<int32_t>(jumps_.size());
  c.jump_dests = static_cast<int32_t>(jump_dests_.size());
  c.chain_ends = static_cast<int32_t>(chain_ends_.size());
  c.initial_steps = static_cast<int32_t>(initial_.size());
  int32_t parallel = members(sim_groups_);
  // Both counts are capped at 250, but the sum uses the uncapped parallel count. With 200 parallel
  // and 100 alternative branches the counts become 200 and 250.
  c.parallel_branches = std::min(parallel, 250);
  c.branches = std::min(parallel + members(alt_groups_), 250);

  auto by_number = [](const gc_chart_node* a, const gc_chart_node* b) { return a->number < b->number; };
  // The loops from 1 below rely on the fixed head sorting to position 0. The stable sort keeps
  // elements with equal numbers in the order the walk found them, so it is settled which of them
  // is registered first.
  std::stable_sort(steps_.begin(), steps_.end(), by_number);
  std::stable_sort(transitions_.begin(), transitions_.end(), by_number);
  // The index is the position after sorting, not the step's number: behind the head, steps 5 and 9
  // get the indexes 1 and 2.
  for (size_t i = 0; i < steps_.size(); ++i) step_index_[steps_[i]] = static_cast<int>(i);
  for (size_t i = 0; i < transitions_.size(); ++i) transition_index_[transitions_[i]] = static_cast<int>(i);

  for (size_t i = 1; i < steps_.size(); ++i) {
    const gc_chart_node* s = steps_[i];
    int32_t code = step_table_.Define(s->number, Text(s->name, sizeof s->name), s->comment);
    // Too many steps is a fault of the chart as a whole, so it is reported there and not at the
    // step that happened to come last.
    if (code == msg::kTooManySteps) errors_.Add(msg::kAtChart, 0, 0, code);
    else if (IsNameOrNumberFault(code)) errors_.Add(msg::kAtStep, s->number, 0, code);
    else if (code != 0) errors_.Add(msg::kAtLibrary, 0, msg::kDetailStepNotRegistered, msg::kInternal);
  }
  for (size_t i = 1; i < transitions_.size(); ++i) {
    const gc_chart_node* t = transitions_[i];
    int32_t code = transition_table_.Define(t->number, Text(t->name, sizeof t->name));
    if (code == msg::kTooManyTransitions) errors_.Add(msg::kAtChart, 0, 0, code);
    else if (IsNameOrNumberFault(code)) errors_.Add(msg::kAtTransition, t->number, 0, code);
    else if (code != 0) errors_.Add(msg::kAtLibrary, 0, msg::kDetailTransitionNotRegistered, msg::kInternal);
  }

  for (size_t i = 0; i < steps_.size(); ++i) {
    gc_chart_node* s = steps_[i];
    if (s->supervision) ++c.supervisions;
    if (s->interlock) ++c.interlocks;
    // The actions form an array that ends at the first entry with an empty event; a step without
    // actions has a null pointer.
    for (const gc_action_entry* a = s->actions; a && a->event[0] != '\0'; ++a) {
      std::string_view event = Text(a->event, sizeof a->event);
      if (event == "PARAM") continue;
      std::string_view operand = Text(a->operand, sizeof a->operand);
      if (operand == "S_ALL" || operand == "%S_ALL") ++c.actions_on_all;
      else if (IsStepReference(operand, step_table_)) ++c.actions_on_step;
    }
    s->work = static_cast<int32_t>(i);
  }

  int32_t index = 0;
  // Each of the two lists is numbered from 0 on its own; the messages below name an operation by
  // this index.
  for (gc_perm_op* p = before_; p; p = p->next) p->index = index++;
  c.permanent_before = index;
  index = 0;
  for (gc_perm_op* p = after_; p; p = p->next) p->index = index++;
  c.permanent_after = index;

  // Conditions already marked as faulty become errors here, before the sequence analysis, which
  // gives up as soon as the error list is not empty.
  for (size_t i = 1; i < transitions_.size(); ++i)
    if (transitions_[i]->fault_bits & 0x01) errors_.Add(msg::kAtTransitionCondition, transitions_[i]->number, 0, msg::kConditionFaultMark);
  for (size_t i = 1; i < steps_.size(); ++i) {
    if (steps_[i]->fault_bits & 0x02) errors_.Add(msg::kAtInterlock, steps_[i]->number, 0, msg::kConditionFaultMark);
    if (steps_[i]->fault_bits & 0x04) errors_.Add(msg::kAtSupervision, steps_[i]->number, 0, msg::kConditionFaultMark);
  }
  for (const gc_perm_op* p = before_; p; p = p->next)
    if (p->kind == 1 && (p->flags & 8)) errors_.Add(msg::kAtPermanentBefore, p->index, 0, msg::kConditionFaultMark);
  for (const gc_perm_op* p = after_; p; p = p->next)
    if (p->kind == 1 && (p->flags & 8)) errors_.Add(msg::kAtPermanentAfter, p->index, 0, msg::kConditionFaultMark);

  if (generate && save_switching_) SequenceAnalysis();
}

// Reads the counts, not the tables, so Publish must have run. Findings that still allow a compile
// go to the separate warning list.
void ChartAnalyser::CheckLimits(const Options& options, MessageList& warnings) {
  const ChartCounts& c = counts_;
  const VersionFlags& v = options.version;
  // With none of these version flags set, even a single permanent operation is an error; otherwise
  // each list may hold up to 250.
  if (v.v3 || v.v4 || v.v50 || v.v51) {
    if (c.permanent_before > 250) errors_.Add(msg::kAtPermanentBefore, 0, 0, msg::kTooManyPermanent);
    if (c.permanent_after > 250) errors_.Add(msg::kAtPermanentAfter, 0, 0, msg::kTooManyPermanent);
  } else {
    if (c.permanent_before > 0) errors_.Add(msg::kAtPermanentBefore, 0, 0, msg::kPermanentInVersion2);
    if (c.permanent_after > 0) errors_.Add(msg::kAtPermanentAfter, 0, 0, msg::kPermanentInVersion2);
  }
  // The counts hold the fixed heads.
  if (c.steps > kMaxElements + 1) errors_.Add(msg::kAtChart, 0, 0, msg::kTooManySteps);
  if (c.transitions > kMaxElements + 1) errors_.Add(msg::kAtChart, 0, 0, msg::kTooManyTransitions);
  // Each initial step needs a parallel branch of its own, with chain heads counted as branches. A
  // single chain without simultaneous branches has one, so a second initial step is an error.
  if (c.initial_steps > 250 || c.initial_steps > c.parallel_branches) errors_.Add(msg::kAtChart, 0, 0, msg::kTooManyInitialSteps);
  if (c.initial_steps == 0) {
    if (options.plc_open) errors_.Add(msg::kAtChart, 0, 0, msg::kNoInitialStepOpenStandard);
    else warnings.Add(msg::kAtChart, 0, 0, msg::kNoInitialStep);
  }
  // The fixed head is part of the count, so a count of 1 means that the chart has no transition of
  // its own.
  if (c.transitions < 2) warnings.Add(msg::kAtChart, 0, 0, msg::kNoTransition);
}

// ---- sequence relation analysis ---------------------------------------------

void ChartAnalyser::AddSequence(const gc_chart_node* node) {
  // A sequence is a run of steps with only transitions and jump destinations between them, and its
  // number is its position in the list. When the entry node leads to no step directly, for
  // instance to another branch, nothing is added.
  if (sequences_.size() >= kMaxSequences) {
    errors_.Add(msg::kAtChart, 0, 0, msg::kTooManySequences);
    return;
  }
  const gc_chart_node* first = StepAtOrBelow(node);
  if (!first) return;
  auto number = static_cast<int32_t>(sequences_.size());
  auto map = [&](const gc_chart_node* step) {
    int index = StepIndex(step);
    if (index >= 0 && static_cast<size_t>(index) < step_sequence_.size())
      step_sequence_[static_cast<size_t>(index)] = number;
  };
  map(first);
  // The last step is looked for one or two nodes above the node that ends the run: in S1, T1, S2,
  // T2 followed by a branch it is S2. If something else lies there it stays null, and the sequence
  // gets no downward walk.
  const gc_chart_node* last = nullptr;
  const gc_chart_node* n = first->down;
  for (int i = 0;; ++i, n = n->down) {
    if (!n || i >= kChaseLimit || budget_ == 0) return;  // dropped: no number taken
    --budget_;
    if (n->kind == GC_NODE_STEP) {
      map(n);
      continue;
    }
    if (Passable(n)) continue;
    const gc_chart_node* up = n->up;
    if (up && up->kind == GC_NODE_STEP) {
      last = up;
      map(up);
    } else if (up && up->kind == GC_NODE_TRANSITION && up->up && up->up->kind == GC_NODE_STEP) {
      last = up->up;
    }
    break;
  }
  sequences_.push_back(Sequence{first, last, number});
}

// Gives -1 both when no step is found and when the step found belongs to no sequence.
int32_t ChartAnalyser::SequenceAtOrBelow(const gc_chart_node* node) const {
  int index = StepIndex(StepAtOrBelow(node));
  return index < 0 ? -1 : step_sequence_[static_cast<size_t>(index)];
}

int32_t ChartAnalyser::SequenceAtOrAbove(const gc_chart_node* node) const {
  int index = StepIndex(StepAtOrAbove(node));
  return index < 0 ? -1 : step_sequence_[static_cast<size_t>(index)];
}

// Marks (j, k); false when the pair had the bit already (the walk stops).
bool ChartAnalyser::Mark(size_t j, int32_t k, uint8_t bit, int32_t& memo) {
  // A node without a sequence marks nothing and does not stop the walk.
  if (k < 0 || static_cast<size_t>(k) >= sequences_.size()) {
    memo = -1;
    return true;
  }
  // Neighbouring nodes of one sequence ask for the same pair again. Without this memo the second
  // step of a sequence would find the bit set, and the walk would stop before it reached what lies
  // beyond.
  if (k == memo) return true;
  uint8_t& cell = relation_[j * sequences_.size() + static_cast<size_t>(k)];
  if (cell & bit) {
    memo = -1;
    return false;
  }
  // The walks down and up have bits of their own, so a pair found in one direction does not stop
  // the walk in the other. For the result it counts only that the cell is not zero.
  cell |= static_cast<uint8_t>(bit | 0x01);
  memo = k;
  return true;
}

// Marks the sequences that can be reached below a node as related to sequence j. The flag says to
// which side to spread over the branches of a group, so the walk moves away from the branch it
// came from. A branch marked by UpWalk ends the walk, because it may run parallel to j.
void ChartAnalyser::DownWalk(const gc_chart_node* node, bool right, size_t j) {
  if (depth_ >= kMaxDepth) return;
  DepthGuard guard(depth_);
  for (; node && node->work != kBranchMark; node = node->down) {
    // A walk that runs out of visits leaves pairs unmarked, and unmarked pairs count as parallel
    // in the result.
    if (budget_ == 0) return;
    --budget_;
    switch (node->kind) {
      case GC_NODE_SIM_BEGIN:
      case GC_NODE_ALT_BEGIN:
        if (right) {
          DownWalk(node->right, true, j);
        } else {
          DownWalk(node->left, false, j);
        }
        break;
      case GC_NODE_SIM_END:
      case GC_NODE_ALT_END:
        DownWalk(node->left, false, j);
        // Below the end of a group the walk stands on the main line again, so it spreads to the
        // right over the next group.
        right = true;
        break;
      // The walk ends at a jump; its destination is not followed from here.
      case GC_NODE_JUMP:
      case GC_NODE_CHAIN_END:
        return;
      default:
        if (!Mark(j, SequenceAtOrBelow(node), 0x02, down_memo_)) return;
        break;
    }
  }
}

// Marks the sequences above a node as related to sequence j. Branches of a simultaneous group
// passed on the way are not walked down, which leaves them unmarked and so parallel. Branches of
// an alternative group are walked down, because only one of them runs and they are therefore not
// parallel to j.
void ChartAnalyser::UpWalk(gc_chart_node* node, size_t j) {
  if (depth_ >= kMaxDepth) return;
  DepthGuard guard(depth_);
  for (; node; node = node->up) {
    if (budget_ == 0) return;
    --budget_;
    switch (node->kind) {
      case GC_NODE_SIM_BEGIN: {
        // Every member marked counts against the budget.
        auto* leftmost = const_cast<gc_chart_node*>(Leftmost(node));
        int marked = 0;
        for (gc_chart_node* m = leftmost; m && marked < kMaxMembers && budget_ > 0; m = m->right, --budget_) {
          m->work = kBranchMark;
          ++marked;
        }
        UpWalk(node->left, j);
        UpWalk(node->up, j);
        // Clears as many members as were marked, in the same order, even when the budget cut the
        // marking short.
        gc_chart_node* m = leftmost;
        for (int i = 0; m && i < marked; m = m->right, ++i) m->work = 0;
        return;
      }
      // The walk ends at its own chain's head and does not cross to the other heads, so it finds
      // no relation to the other chains.
      case GC_NODE_CHAIN_HEAD:
        return;
      case GC_NODE_SIM_END:
      case GC_NODE_ALT_END:
        // The end of a group is entered from below, so all its branches lie above: the recursion
        // climbs those to the right, the loop goes on with this one.
        UpWalk(node->right, j);
        break;
      case GC_NODE_ALT_BEGIN:
        DownWalk(node->right, true, j);
        DownWalk(node->left, false, j);
        UpWalk(node->left, j);
        break;
      default:
        if (!Mark(j, SequenceAtOrAbove(node), 0x04, up_memo_)) return;
        break;
    }
  }
}

// Forms the sequences, walks down and up from each to mark the related ones, and then takes each
// unmarked pair as parallel.
void ChartAnalyser::SequenceAnalysis() {
  size_t nodes = steps_.size() + transitions_.size() + jumps_.size() + jump_dests_.size() + chain_ends_.size() +
                 chains_.size();
  for (const auto* groups : {&sim_groups_, &sim_ends_, &alt_groups_, &alt_ends_})
    for (const gc_chart_node* g : *groups)
      for (int i = 0; g && i < kMaxMembers; g = g->right, ++i) ++nodes;
  // The limit grows with the chart, so a malformed network cannot keep the walks running: 100
  // nodes allow 16 * 104 = 1664 visits. Forming the sequences shares one such budget; afterwards
  // each sequence gets a fresh one for its two walks.
  const size_t budget = kVisitsPerNode * (nodes + 4);

  // Forming the sequences shares one budget of node visits.
  budget_ = budget;
  auto from_members = [&](const std::vector<gc_chart_node*>& groups) {
    for (const gc_chart_node* g : groups)
      for (int i = 0; g && i < kMaxMembers; g = g->right, ++i) AddSequence(g->down);
  };
  from_members(sim_groups_);
  from_members(alt_groups_);
  // For the end of a group only the stored leftmost member is followed down, while each branch of
  // a begin group starts a sequence.
  for (const gc_chart_node* g : sim_ends_) AddSequence(g->down);
  for (const gc_chart_node* g : alt_ends_) AddSequence(g->down);
  // Steps mapped by a dropped last sequence name no sequence.
  for (int32_t& k : step_sequence_)
    if (k >= static_cast<int32_t>(sequences_.size())) k = -1;
  // With an error from any earlier phase the analysis ends here, before the relation and the
  // parallel bits are built.
  if (errors_.Count() != 0) return;

  size_t n = sequences_.size();
  try {
    relation_.assign(n * n, 0);
  } catch (const std::bad_alloc&) {
    errors_.Add(msg::kAtLibrary, 0, 0, msg::kOutOfMemory);
    return;
  }
  for (size_t j = 0; j < n; ++j) {
    budget_ = budget;
    down_memo_ = -1;
    if (sequences_[j].last) DownWalk(sequences_[j].last, true, j);
    // A sequence is never parallel to itself, not even when it has no last step and the walk down
    // was left out.
    relation_[j * n + j] |= 0x01;
    up_memo_ = -1;
    UpWalk(const_cast<gc_chart_node*>(sequences_[j].first), j);
  }
  size_t bits = n * n;
  // Rounds up to whole 32-bit words: 6 sequences give 36 bits, so 2 words or 8 bytes.
  parallel_.assign((bits + 31) / 32 * 4, 0);
  for (size_t b = 0; b < bits; ++b) {
    if (relation_[b] != 0) continue;
    size_t word = b / 32, bit = b % 32;
    // Within each word the highest byte comes first. With 6 sequences the pair (1, 3) is bit 9,
    // which lands in byte 2 with the mask 0x02; bit 40 lands in byte 6 with the mask 0x01.
    parallel_[word * 4 + (3 - bit / 8)] |= static_cast<uint8_t>(1u << (bit % 8));
  }
}

}  // namespace tk::comp
