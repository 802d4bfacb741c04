// Names and dispatch ids of the members of ICondition3 and of its event
// dispatch interface, in slot order: the one table from which Condition3's
// dispatch side is built and by which clients look ids up.
#pragma once

#include <span>
#include <string_view>

#include "platform/com/dispatch.h"

namespace zem {

// Two tables describe the dispatch members of the condition object and of its events, one row per
// accessor with its name, dispatch id and kind of call. A caller finds an id by passing one of the
// tables and a name to DispIdOfName. The kCondition3Members rows follow the order of the methods
// in ICondition3, while the ids do not follow the rows: SetBoolString stands second and has the id
// 39, and XMLPrePasteCheck with 56 stands before Lock with 52. A method added to the interface
// needs its row at the same position, and the ids already given out must stay as they are.
struct DispMemberName {
  // The bare property name, without the get_, put_ or putref_ prefix of the method in ICondition3.
  // A property that can be read and written therefore has two rows with the same name, such as the
  // two for Language. A lookup by name alone can stop at either of them, because both carry the
  // same id.
  const char* name;
  // Unique per member name, not per row: both Language rows have 2. It cannot be worked out from
  // the row's position, as row 0 has the id 1 and row 1 the id 39. In the event table the ids do
  // run with the rows, from 1 for ContentChanged to 9 for CanceledCmdExecution.
  DISPID id;
  // Tells apart the rows that share an id, so a slot is found by id and kind together: id 33 with
  // PROPERTYGET is get_OperandChecker2, and id 33 with PROPERTYPUTREF is putref_OperandChecker2.
  // Properties that take an object pointer use PUTREF, the others PUT. The order within a pair
  // follows the interface, so DefaultBinOpndText has its PUT row first.
  WORD kind;  // DISPATCH_METHOD, DISPATCH_PROPERTYGET, ...PUT, ...PUTREF
};

// The 79 members of ICondition3 after IUnknown and IDispatch. Ids 8, 10 and
// 18 are not used.
inline constexpr DispMemberName kCondition3Members[] = {
    {"GetBoolString", 1, DISPATCH_METHOD},
    {"SetBoolString", 39, DISPATCH_METHOD},
    {"Language", 2, DISPATCH_PROPERTYGET},
    {"Language", 2, DISPATCH_PROPERTYPUT},
    {"StartElement", 3, DISPATCH_PROPERTYGET},
    {"UndoManager", 4, DISPATCH_PROPERTYGET},
    {"WorkMode", 5, DISPATCH_PROPERTYGET},
    {"WorkMode", 5, DISPATCH_PROPERTYPUT},
    {"SetStatusInfo", 6, DISPATCH_METHOD},
    {"ClearStatusInfo", 7, DISPATCH_METHOD},
    {"RemoveMany", 9, DISPATCH_METHOD},
    {"LookUp", 11, DISPATCH_METHOD},
    {"IsValidConditionElement", 12, DISPATCH_METHOD},
    {"OnlineValid", 13, DISPATCH_PROPERTYGET},
    {"OnlineValid", 13, DISPATCH_PROPERTYPUT},
    {"IsExpressionEmpty", 14, DISPATCH_PROPERTYGET},
    {"NoExplicitTarget", 15, DISPATCH_PROPERTYGET},
    {"NoExplicitTarget", 15, DISPATCH_PROPERTYPUT},
    {"EditableTarget", 16, DISPATCH_PROPERTYGET},
    {"EditableTarget", 16, DISPATCH_PROPERTYPUT},
    {"ConnectedEmptyKop", 17, DISPATCH_PROPERTYGET},
    {"ConnectedEmptyKop", 17, DISPATCH_PROPERTYPUT},
    {"CheckSyntax", 19, DISPATCH_METHOD},
    {"Operands", 20, DISPATCH_PROPERTYGET},
    {"Name", 21, DISPATCH_PROPERTYGET},
    {"Name", 21, DISPATCH_PROPERTYPUT},
    {"AllowNegatedSubTrees", 22, DISPATCH_PROPERTYGET},
    {"AllowNegatedSubTrees", 22, DISPATCH_PROPERTYPUT},
    {"MaxElementCount", 23, DISPATCH_PROPERTYGET},
    {"MaxElementCount", 23, DISPATCH_PROPERTYPUT},
    {"ActElementCount", 24, DISPATCH_PROPERTYGET},
    {"SymbolicLeading", 25, DISPATCH_PROPERTYGET},
    {"SymbolicLeading", 25, DISPATCH_PROPERTYPUT},
    {"SubCondition", 26, DISPATCH_PROPERTYGET},
    {"CanRemoveMany", 27, DISPATCH_METHOD},
    {"RemoveManyEx", 28, DISPATCH_METHOD},
    {"HasCloneStartElement", 29, DISPATCH_PROPERTYGET},
    {"HasCloneTargetAssignElement", 30, DISPATCH_PROPERTYGET},
    {"OpenBranchesInClone", 31, DISPATCH_PROPERTYGET},
    {"MaxOperandLength", 32, DISPATCH_PROPERTYGET},
    {"MaxOperandLength", 32, DISPATCH_PROPERTYPUT},
    {"OperandChecker2", 33, DISPATCH_PROPERTYGET},
    {"OperandChecker2", 33, DISPATCH_PROPERTYPUTREF},
    {"CheckOperand", 34, DISPATCH_METHOD},
    {"DefaultBinOpndText", 35, DISPATCH_PROPERTYPUT},
    {"DefaultBinOpndText", 35, DISPATCH_PROPERTYGET},
    {"DefaultOpndText", 36, DISPATCH_PROPERTYPUT},
    {"DefaultOpndText", 36, DISPATCH_PROPERTYGET},
    {"AllOperands", 37, DISPATCH_PROPERTYGET},
    {"MnemonicMode", 38, DISPATCH_PROPERTYPUT},
    {"MnemonicMode", 38, DISPATCH_PROPERTYGET},
    {"ZemSetDescription", 40, DISPATCH_PROPERTYGET},
    {"ZemSetDescription", 40, DISPATCH_PROPERTYPUTREF},
    {"SetResLanguage", 41, DISPATCH_METHOD},
    {"GetXmlString", 42, DISPATCH_METHOD},
    {"SetXmlString", 43, DISPATCH_METHOD},
    {"DefaultNotRequiredOpndText", 44, DISPATCH_PROPERTYPUT},
    {"DefaultNotRequiredOpndText", 44, DISPATCH_PROPERTYGET},
    {"CanSwitchLanguageTo", 45, DISPATCH_METHOD},
    {"DisplayDynBoxInEmptyBox", 46, DISPATCH_PROPERTYPUT},
    {"DisplayDynBoxInEmptyBox", 46, DISPATCH_PROPERTYGET},
    {"DisplayComboInDynBox", 47, DISPATCH_PROPERTYPUT},
    {"DisplayComboInDynBox", 47, DISPATCH_PROPERTYGET},
    {"LineInAlwaysNotRequired", 48, DISPATCH_PROPERTYPUT},
    {"LineInAlwaysNotRequired", 48, DISPATCH_PROPERTYGET},
    {"HasPreConnectFunction", 50, DISPATCH_PROPERTYGET},
    {"EnableIncrementalCheck", 49, DISPATCH_PROPERTYPUT},
    {"EnableIncrementalCheck", 49, DISPATCH_PROPERTYGET},
    {"EmptyBoxRange", 51, DISPATCH_PROPERTYGET},
    {"EmptyBoxRange", 51, DISPATCH_PROPERTYPUTREF},
    {"XMLPrePasteCheck", 56, DISPATCH_PROPERTYGET},
    {"XMLPrePasteCheck", 56, DISPATCH_PROPERTYPUTREF},
    {"Lock", 52, DISPATCH_PROPERTYGET},
    {"Lock", 52, DISPATCH_PROPERTYPUT},
    {"GetDragElement", 53, DISPATCH_METHOD},
    {"EnableMultipleTargets", 54, DISPATCH_PROPERTYGET},
    {"EnableMultipleTargets", 54, DISPATCH_PROPERTYPUT},
    {"EnableKopPreConnection", 55, DISPATCH_PROPERTYGET},
    {"EnableKopPreConnection", 55, DISPATCH_PROPERTYPUT},
};

// The nine events of _DIConditionEvents3, in the order of _IConditionEvents3.
inline constexpr DispMemberName kConditionEvents3Members[] = {
    {"ContentChanged", 1, DISPATCH_METHOD},       {"LanguageChanged", 2, DISPATCH_METHOD},
    {"OnlineStateChanged", 3, DISPATCH_METHOD},   {"SyntaxCheckFinished", 4, DISPATCH_METHOD},
    {"ReportProblem", 5, DISPATCH_METHOD},        {"BeforeCmdExecution", 6, DISPATCH_METHOD},
    {"AfterCmdExecution", 7, DISPATCH_METHOD},    {"ObjectDeleted", 8, DISPATCH_METHOD},
    {"CanceledCmdExecution", 9, DISPATCH_METHOD},
};

// Dispatch id of a member name (without regard to case, as IDispatch
// looks names up); DISPID_UNKNOWN when the table has no such name.
DISPID DispIdOfName(std::span<const DispMemberName> table, std::string_view name);

}  // namespace zem
