// The chart view's operand jump (command 32854): the view as the
// cross-reference lookup of the document reads it.
#pragma once

#include "platform/base/types.h"
#include "platform/ui/cmd_target.h"

class CTqDoc;
class CTqView;

// The command's enabling and execution for a chart view of the document;
// false for any other command.
bool OnChartXRefCommand(CTqView& view, CTqDoc& doc, UINT id, CCmdTarget::Query query, CCmdUI* ui);
