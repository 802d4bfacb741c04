#include "condition/model/zem_object_types.h"

namespace zem {

HRESULT CZemObjectTypes::Create(REFIID riid, void** ppv) noexcept {
  return tk::com::CreateComObjectFor<CZemObjectTypes>(riid, ppv);
}

HRESULT CZemObjectTypes::LoadSet(BSTR target) {
  return Guard([&] { return set_.LoadSet(tk::com::BstrToUtf8(target)); });
}

}  // namespace zem
