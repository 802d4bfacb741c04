// The installer's condition language as far as packages and custom actions
// use it: property names, "texts", whole numbers, the prefixes $ and ? (action
// and installed state of a component), & and ! (of a feature) and % (an
// environment variable), the comparisons = <> < > <= >=, NOT, AND, OR and
// parentheses. A value alone is true when it is not empty and not 0. Two
// sides that are both whole numbers compare as numbers, else as texts. Words
// are matched without regard to case.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/installer/msi.h"

namespace tk::installer {

struct ConditionContext {
  std::function<std::string(const std::string&)> property;
  // The state of a component or feature (action state when `action`), or
  // nothing when there is no such one.
  std::function<std::optional<int>(const std::string&, bool action)> component;
  std::function<std::optional<int>(const std::string&, bool action)> feature;
};

// MSICONDITION_TRUE or _FALSE; _NONE for an empty condition; _ERROR when it
// cannot be read.
MSICONDITION EvaluateCondition(const std::string& condition, const ConditionContext& context);

}  // namespace tk::installer
