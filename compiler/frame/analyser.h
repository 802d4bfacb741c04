// The chart analyser: walks the chart node network of a compile, sorts its
// elements, counts them, registers steps and transitions and checks limits.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "compiler/frame/messages.h"
#include "compiler/frame/options.h"
#include "compiler/frame/symbols.h"
#include "compiler/tkcomp.h"

namespace tk::comp {

struct ChartCounts {
  int32_t steps = 0;
  int32_t transitions = 0;
  int32_t supervisions = 0;
  int32_t interlocks = 0;
  int32_t permanent_before = 0;
  int32_t permanent_after = 0;
  int32_t chains = 0;
  int32_t sim_groups = 0;
  int32_t sim_ends = 0;
  int32_t alt_groups = 0;
  int32_t alt_ends = 0;
  int32_t jumps = 0;
  int32_t jump_dests = 0;
  int32_t chain_ends = 0;
  int32_t parallel_branches = 0;
  int32_t branches = 0;
  int32_t initial_steps = 0;
  int32_t further1 = 0;
  int32_t further2 = 0;
  int32_t actions_on_step = 0;
  int32_t actions_on_all = 0;
};

class ChartAnalyser {
 public:
  static constexpr int32_t kVisited = 7070;
  static constexpr int32_t kBranchMark = 7071;
  static constexpr size_t kFrontier = 500;
  static constexpr size_t kMaxSequences = 90;

  struct Sequence {
    const gc_chart_node* first = nullptr;
    const gc_chart_node* last = nullptr;
    int32_t number = 0;
  };

  ChartAnalyser(ChartCounts& counts, MessageList& errors, SymbolTable& steps,
                SymbolTable& transitions, bool save_switching);

  // 0, 5 (no chart or root), 10 (unknown kind) or 49 (capacity or frontier).
  int32_t Analyse(const gc_chart_record* chart);
  void Publish(bool generate);
  // Limits check after publishing.
  void CheckLimits(const Options& options, MessageList& warnings);

  const std::vector<gc_chart_node*>& Steps() const { return steps_; }
  const std::vector<gc_chart_node*>& Transitions() const { return transitions_; }
  const std::vector<gc_chart_node*>& InitialSteps() const { return initial_; }
  const std::vector<gc_chart_node*>& Chains() const { return chains_; }
  const std::vector<gc_chart_node*>& SimGroups() const { return sim_groups_; }
  const std::vector<gc_chart_node*>& SimEnds() const { return sim_ends_; }
  const std::vector<gc_chart_node*>& AltGroups() const { return alt_groups_; }
  const std::vector<gc_chart_node*>& AltEnds() const { return alt_ends_; }
  const std::vector<gc_chart_node*>& Jumps() const { return jumps_; }
  const std::vector<gc_chart_node*>& JumpDests() const { return jump_dests_; }
  const std::vector<gc_chart_node*>& ChainEnds() const { return chain_ends_; }
  const std::vector<Sequence>& Sequences() const { return sequences_; }
  // Per step index the sequence number, -1 for none.
  const std::vector<int32_t>& StepSequence() const { return step_sequence_; }
  uint8_t Relation(size_t j, size_t k) const { return relation_[j * sequences_.size() + k]; }
  // Bit j*N+k set when sequences j and k have no relation; 32-bit words,
  // each in big-endian byte order.
  const std::vector<uint8_t>& ParallelSet() const { return parallel_; }
  int32_t FbNumber() const { return fb_number_; }

  // Index of a node in the sorted tables (after publishing), -1 when not there.
  int StepIndex(const gc_chart_node* node) const;
  int TransitionIndex(const gc_chart_node* node) const;

  static const gc_chart_node* Leftmost(const gc_chart_node* node);

 private:
  void AddGroup(std::vector<gc_chart_node*>& table, gc_chart_node* node, int32_t code, int32_t& result);
  void AddSequence(const gc_chart_node* node);
  void SequenceAnalysis();
  void DownWalk(const gc_chart_node* node, bool right, size_t j);
  void UpWalk(gc_chart_node* node, size_t j);
  int32_t SequenceAtOrBelow(const gc_chart_node* node) const;
  int32_t SequenceAtOrAbove(const gc_chart_node* node) const;
  bool Mark(size_t j, int32_t k, uint8_t bit, int32_t& memo);

  ChartCounts& counts_;
  MessageList& errors_;
  SymbolTable& step_table_;
  SymbolTable& transition_table_;
  bool save_switching_;

  int32_t fb_number_ = 0;
  gc_perm_op* before_ = nullptr;
  gc_perm_op* after_ = nullptr;
  std::vector<gc_chart_node*> steps_, transitions_, initial_, chains_, sim_groups_, sim_ends_,
      alt_groups_, alt_ends_, jumps_, jump_dests_, chain_ends_;
  std::vector<Sequence> sequences_;
  std::unordered_map<const gc_chart_node*, int> step_index_, transition_index_;
  std::vector<int32_t> step_sequence_;
  std::vector<uint8_t> relation_;
  std::vector<uint8_t> parallel_;
  int32_t down_memo_ = -1;
  int32_t up_memo_ = -1;
  size_t budget_ = 0;  // node visits left for the walks of one sequence
  int depth_ = 0;      // nesting of the walks
};

}  // namespace tk::comp
