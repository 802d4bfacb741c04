// The document factory: turns the pairwise links a recompiler states into
// the node network of a block's node table, with the branch rows, jump
// pairs and chain ends that the links need.
#pragma once

#include "platform/com/object.h"
#include "runtime/block/node_table.h"
#include "runtime/include/qor_interfaces.h"

namespace qor {

class CTqDocFactory final : public tk::com::ComObject<ITqDocFactory> {
 public:
  // Works on `table` until Detach; the block that made it owns the table.
  explicit CTqDocFactory(CTqNodeTable* table) : m_table(table) {}
  // After the open: every further call is refused (E_UNEXPECTED), so a
  // recompiler that keeps the factory cannot reach a table that is gone.
  void Detach() { m_table = nullptr; }

  HRESULT CreateSteps(LONG nCount, LONG* nLastIndex) override;
  HRESULT CreateTransitions(LONG nCount, LONG* nLastIndex) override;
  HRESULT ChangeStepAttributes(LONG nStepIndex, LONG AttributesToSet, BSTR bstrStepName, LONG nStepNumber,
                               VARIANT_BOOL vbInitStep, BSTR bstrLongName, BSTR bstrComment) override;
  HRESULT ChangeTransitionAttributes(LONG nTransIndex, LONG AttributesToSet, BSTR bstrTransName,
                                     LONG nTransNumber) override;
  HRESULT IssueMessage(BSTR bstrMessage) override;
  HRESULT LinkStepToTransition(LONG nStepID, LONG nTransID) override;
  HRESULT LinkTransitionToStep(LONG nTransID, LONG nStepID, LONG LinkType) override;
  HRESULT SetStepContents(LONG nStepID, LONG ContentsFlags) override;
  HRESULT SetTransitionContents(LONG nTransID, VARIANT_BOOL vbTransitionHasCondition) override;

 private:
  CTqNodeTable* m_table;
};

}  // namespace qor
