// The operation set: the operations of the condition language that a client
// allows in a condition editor. Filled through ISelectOpSet, asked through
// IOpSet; both are answered by name and id through IDispatch.
#pragma once

#include <set>
#include <vector>

#include "condition/ui/include/pelui_interfaces.h"
#include "platform/com/dispatch.h"
#include "platform/com/errorinfo.h"
#include "platform/com/object.h"

namespace pelui {

class COpSet final
    : public tk::com::DispatchImpl<COpSet, tk::com::ComObject<IOpSet, ISelectOpSet, ISupportErrorInfo>> {
 public:
  static HRESULT Create(REFIID riid, void** ppv) noexcept;
  static const std::vector<tk::com::DispMember<COpSet>>& DispatchMembers();

  // ISupportErrorInfo
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

  // IOpSet
  HRESULT get_IsOpEnabled(OpConstants eOp, BOOL* pbEnabled) override;

  // ISelectOpSet
  HRESULT EnableOp(OpConstants eOp) override;
  HRESULT EnableMultiOps(MultiOpConstants eMOp) override;
  HRESULT DisableOp(OpConstants eOp) override;
  HRESULT EnableAll() override;
  HRESULT DisableAll() override;
  HRESULT Clone(ISelectOpSet** ppSelectOpSet) override;

  // The codes of the set, in order.
  const std::set<LONG>& Codes() const { return codes_; }

 private:
  std::set<LONG> codes_;
};

}  // namespace pelui
