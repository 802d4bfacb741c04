// A generation context on an analysed chart for the network generators'
// tests, and the listings of the networks they write.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "compiler/frame/analyser.h"
#include "compiler/frame/instance.h"
#include "compiler/gen/cond_net_lines.h"
#include "compiler/gen/gen_context.h"
#include "tests/compiler/chart_builder.h"
#include "tests/compiler/tkcomp_fixture.h"

namespace gen_net_support {

using Listing = std::vector<std::string>;
// A message as (location, element, detail, operand, number).
using Message = std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t>;

// Statement lists and action tables that live as long as the test.
class Lists {
 public:
  gc_statement* Statements(std::initializer_list<std::pair<const char*, const char*>> lines) {
    std::vector<gc_statement>& list = statements_.emplace_back();
    for (const auto& [op, operand] : lines) {
      gc_statement s{};
      std::snprintf(s.operation, sizeof s.operation, "%s", op);
      std::snprintf(s.operand, sizeof s.operand, "%s", operand);
      list.push_back(s);
    }
    list.push_back(gc_statement{});
    return list.data();
  }
  // "E 1.0 and MW 10 > 5" in the criteria form: two criteria, then the
  // logic over them.
  gc_statement* InputAndComparison() {
    return Statements({{"U", "E1.0"},
                       {"=", "CRIT[0]"},
                       {"L", "MW10"},
                       {"L", "5"},
                       {">I", ""},
                       {"=", "CRIT[1]"},
                       {"NOP", "1"},
                       {"U", "CRIT[0]"},
                       {"U", "CRIT[1]"}});
  }
  gc_action_entry* Actions(std::initializer_list<std::tuple<const char*, const char*, const char*>> lines) {
    std::vector<gc_action_entry>& list = actions_.emplace_back();
    for (const auto& [event, operand, operand2] : lines) {
      gc_action_entry a{};
      std::snprintf(a.event, sizeof a.event, "%s", event);
      std::snprintf(a.operand, sizeof a.operand, "%s", operand);
      std::snprintf(a.operand2, sizeof a.operand2, "%s", operand2);
      list.push_back(a);
    }
    list.push_back(gc_action_entry{});
    return list.data();
  }
  gc_perm_op* Permanent(int32_t kind, gc_statement* statements, gc_perm_op* after = nullptr) {
    gc_perm_op& p = perms_.emplace_back();
    p.kind = kind;
    p.statements = statements;
    if (after) after->next = &p;
    return &p;
  }

 private:
  std::deque<std::vector<gc_statement>> statements_;
  std::deque<std::vector<gc_action_entry>> actions_;
  std::deque<gc_perm_op> perms_;
};

// Keeps the listing of every network written, by element.
class Recorder : public tk::comp::gen::NetObserver {
 public:
  Recorder() { tk::comp::gen::SetNetObserver(this); }
  ~Recorder() override { tk::comp::gen::SetNetObserver(nullptr); }
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;
  void Network(int32_t element, const tk::comp::gen::NetListing& net) override { nets[element] = net.Lines(); }
  std::map<int32_t, Listing> nets;
};

class GenNetTest : public tkcomp_test::ProjectTest {
 protected:
  // Opens an instance (chart-source version 34: block version 3; 60: 5.1),
  // analyses the chart and makes the context.
  tk::comp::gen::GenContext& Analyse(tkcomp_test::Chart& chart, int32_t version = 34, bool generate = true,
                                     int32_t target_machine = 233, char mnemonics = 'S') {
    gc_open_record record = Record(NewBlock(next_block_++), version);
    record.mnemonic_set = mnemonics;
    gc_open_result result{};
    EXPECT_EQ(0, gc_com_open(&record, &result));
    if (result.handle > 0) handles_.push_back(result.handle);
    instance_ = tk::comp::InstanceTable::Get()->Find(result.handle);
    EXPECT_NE(nullptr, instance_);
    instance_->options.SetTargetMachine(target_machine);
    // Version 5.1 comes with the switch memory.
    if (version >= 60) instance_->options.SetSaveSwitching(1);
    instance_->options.RecomputeVersion(1);
    instance_->errors.Clear();
    instance_->warnings.Clear();
    instance_->steps.Reset();
    instance_->transitions.Reset();
    analyser_ = std::make_unique<tk::comp::ChartAnalyser>(counts_, instance_->errors, instance_->steps,
                                                          instance_->transitions, false);
    EXPECT_EQ(0, analyser_->Analyse(&chart.Record()));
    analyser_->Publish(generate);
    EXPECT_EQ(0, instance_->errors.Count());
    ctx_ = std::make_unique<tk::comp::gen::GenContext>(*instance_, chart.Record(), counts_, *analyser_, generate);
    // The sequencer body's network stands in front of the generated ones.
    EXPECT_EQ(0u, blkcomp_WriteSection(ctx_->host.block, BC_SECTION_CODE, 1, 0, nullptr, 0, BC_WRITE_REPLACE));
    return *ctx_;
  }

  // Closes the instance and forgets what was recorded, for the next case.
  void Reset() {
    ctx_.reset();
    analyser_.reset();
    counts_ = tk::comp::ChartCounts();
    recorder_.nets.clear();
    if (!handles_.empty()) {
      EXPECT_EQ(0, gc_com_close(handles_.back()));
      handles_.pop_back();
    }
    instance_ = nullptr;
  }

  static std::vector<Message> List(const tk::comp::MessageList& list) {
    std::vector<Message> out;
    for (int32_t i = 0; i < list.Count(); ++i) {
      const gc_message& m = list.Array()[i];
      out.emplace_back(m.location, m.element, m.detail, m.reserved, m.number);
    }
    return out;
  }
  std::vector<Message> Errors() const { return List(instance_->errors); }
  std::vector<Message> Warnings() const { return List(instance_->warnings); }

  Recorder recorder_;
  Lists lists_;
  tk::comp::Instance* instance_ = nullptr;
  tk::comp::ChartCounts counts_;
  std::unique_ptr<tk::comp::ChartAnalyser> analyser_;
  std::unique_ptr<tk::comp::gen::GenContext> ctx_;
};

}  // namespace gen_net_support
