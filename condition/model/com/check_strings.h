// ZemCheckStrings3: whether two condition texts (bool strings or condition
// XML) describe the same condition. Each text is read by a private
// Condition3 object and written back in one fixed form; the two forms are
// compared without regard to letter case. The object keeps no state.
#pragma once

#include "condition/model/com/com_guard.h"
#include "condition/model/include/zem_interfaces.h"
#include "platform/com/object.h"

namespace zem {

class CZemCheckStrings final : public tk::com::ComObject<ICheckStrings3> {
 public:
  // The class factory's creation (CLSID_ZemCheckStrings3).
  static HRESULT Create(REFIID riid, void** ppv) noexcept;

  HRESULT Compare(BSTR bstrA, BSTR bstrB, VARIANT_BOOL* bEqual) override;
  HRESULT CompareXML(StringOptionsConstants Options, BSTR bstrA, BSTR bstrB, VARIANT_BOOL* bEqual) override;
  HRESULT CompareXMLInLanguage(ConditionConstants newVal, StringOptionsConstants Options, BSTR bstrA,
                               BSTR bstrB, VARIANT_BOOL* bEqual) override;
};

}  // namespace zem
