/*
 * Creates the object-set class for COM callers and loads a set by its UTF-8 converted target name,
 * turning exceptions into result codes.
 */
#include "condition/model/com/zem_object_types.h"

#include "condition/model/com/com_guard.h"

namespace zem {

HRESULT CZemObjectTypes::Create(REFIID riid, void** ppv) noexcept {
  return tk::com::CreateComObjectFor<CZemObjectTypes>(riid, ppv);
}

HRESULT CZemObjectTypes::LoadSet(BSTR target) {
  return Guarded(IZemSetConfigure::iid, [&]() -> HRESULT {
    return Guard([&] { return set_.LoadSet(tk::com::BstrToUtf8(target)); });
  });
}

}  // namespace zem
