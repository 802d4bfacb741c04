// The condition text through the outside block source parser: its
// condition-text entry drives a TqKopInput callback, which builds the
// expression tree and hands it to BuildConditionFromTree. The parser server
// and the callback come with the block source import.
#include "model/cond_network.h"
#include "platform/base/not_built.h"

HRESULT ParseConditionTextToNetwork(CKop&, const std::string&) {
  NotBuilt("the condition-text parse of the block source parser (TqKopInput)");
}
