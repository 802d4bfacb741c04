// The chart view's operand jump (command 32854): the view as the
// cross-reference lookup of the document reads it.
#pragma once

#include "platform/base/types.h"
#include "platform/ui/cmd_target.h"

class CLObject;
class CTqDoc;
class CTqView;

// The command's enabling and execution for a chart view of the document;
// false for any other command.
bool OnChartXRefCommand(CTqView& view, CTqDoc& doc, UINT id, CCmdTarget::Query query, CCmdUI* ui);

// A double click on `object` in a chart view: when it calls a block, that
// block is opened through the host (the document's cross references of
// the block's name); false when it calls none. `writeSymbols` is the
// editor setting of the source form's symbols.
bool OpenCalledBlock(CTqView& view, CTqDoc& doc, CLObject* object, int writeSymbols);
// Message 1325: the cross-reference jump of the view's focus object, to the
// other use of its operand.
void JumpToReferenceOfFocus(CTqView& view, CTqDoc& doc);
