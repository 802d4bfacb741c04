// Statement lists and action tables of chart nodes from texts, living as
// long as their owner: for compile tests and the compile benchmark (no
// test framework needed).
#pragma once

#include <cstdio>
#include <deque>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "compiler/tkcomp.h"

namespace tkcomp_test {

class ChartLists {
 public:
  // (operation, operand) per statement.
  using Statement = std::pair<std::string, std::string>;
  // (event, operand, second operand) per action line.
  using Line = std::tuple<std::string, std::string, std::string>;

  gc_statement* Statements(const std::vector<Statement>& lines) {
    std::vector<gc_statement>& list = statements_.emplace_back();
    for (const auto& [op, operand] : lines) {
      gc_statement s{};
      std::snprintf(s.operation, sizeof s.operation, "%s", op.c_str());
      std::snprintf(s.operand, sizeof s.operand, "%s", operand.c_str());
      list.push_back(s);
    }
    list.push_back(gc_statement{});
    return list.data();
  }
  gc_action_entry* Actions(const std::vector<Line>& lines) {
    std::vector<gc_action_entry>& list = actions_.emplace_back();
    for (const auto& [event, operand, operand2] : lines) {
      gc_action_entry a{};
      std::snprintf(a.event, sizeof a.event, "%s", event.c_str());
      std::snprintf(a.operand, sizeof a.operand, "%s", operand.c_str());
      std::snprintf(a.operand2, sizeof a.operand2, "%s", operand2.c_str());
      list.push_back(a);
    }
    list.push_back(gc_action_entry{});
    return list.data();
  }

 private:
  std::deque<std::vector<gc_statement>> statements_;
  std::deque<std::vector<gc_action_entry>> actions_;
};

}  // namespace tkcomp_test
