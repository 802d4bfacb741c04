// A selection as a value, as the commands keep it: the selection before a
// command first ran (restored after an undo) and the selection a command
// leaves behind. The selection sets of the chart views fill and apply these
// states (IViewSelSet); commands only record and hand them back.
#pragma once

#include "edit/selection/selection_state.h"

// The selection set of a chart view as the commands use it.
class IViewSelSet {
 public:
  virtual ~IViewSelSet() = default;
  virtual void GetSelectionState(CSelectionState& state) = 0;
  virtual void SetSelectionState(const CSelectionState& state) = 0;
};
