// The scripted condition inserts' side of the chart view: an element goes
// into a condition through the condition's hosted control, at the control's
// current position, as the element commands of the view put it there.
#pragma once

#include "platform/base/types.h"
#include "platform/com/unknown.h"

class CLObject;
class CTqView;

// What the insert answers.
enum ConditionInsertResult : int {
  kConditionInserted = -1,  // the element is in; `element` is the new one
  kConditionRefused = 0,    // the control cannot insert it at its position
  kConditionNoControl = 1,  // the view shows no control for the condition
};

// Inserts the element of the view's element command `command` (32793 ..
// 32907) into `condition` through its control in `view`: the control takes
// the focus (and with it its current element), the command runs in the
// view (in the direct mode, whatever mode is set), and the element the
// control selects afterwards is the new one.
int InsertConditionElement(CTqView& view, CLObject* condition, UINT command,
                           tk::com::ComPtr<IUnknown>& element);
