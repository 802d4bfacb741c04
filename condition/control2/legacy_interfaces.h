// The earlier condition interfaces as the control calls them: the family
// the figures read (condition/control2/layout/cond_interfaces.h), with the
// condition's second interface from which the control reads the longest
// operand text.
#pragma once

#include "condition/control2/layout/cond_interfaces.h"
#include "platform/com/data_object.h"

namespace legacy {

using pel2::ICondElement;
using pel2::ICondition;

// Languages of a condition.
enum : LONG { kLanguageFbd = 1, kLanguageLad = 2 };
// Work modes.
enum : LONG { kModeEdit = 1, kModeOnline = 2 };

using pel2::ICondition2;

// Cut, copy, paste, drag and drop of the condition and its elements.
using pel2::IClipboardActions;

}  // namespace legacy
