#include "condition/model/commands/cmd_replace_network.h"

#include "condition/model/document/condition.h"

namespace zem {

bool CCmdReplaceNetwork::CanExecute() {
  return !condition_->IsClone() && condition_->GetWorkMode() == zemEdit && !condition_->IsStructureLocked();
}

void CCmdReplaceNetwork::DoExecute() {
  // Pasted texts are read without the checks against the descriptions.
  condition_->SetXmlCheckOff(true);
  const HRESULT hr = condition_->ReadXmlWithOptions(xml_, readOptions_, true);
  condition_->SetXmlCheckOff(false);
  if (FAILED(hr)) SetFailed();
}

}  // namespace zem
