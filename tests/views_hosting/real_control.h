// Serves the real condition control module's version-2 class by class id
// (the module named by PELLEGACY_MODULE), for the tests that show real
// conditions in a view.
#pragma once

#include <dlfcn.h>

#include "condition/control2/include/zem_ocx_interfaces.h"
#include "platform/com/activation.h"
#include "platform/com/com_ptr.h"

namespace hosting_support {

// Serves the control module's version-2 class from the process class
// table while it lives. The module stays loaded: controls made from it may
// outlive a test's view by a message or two.
class CServeRealControl {
 public:
  CServeRealControl() {
    static void* const module = ::dlopen(PELLEGACY_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return;
    using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
    auto get = reinterpret_cast<GetClassObject>(::dlsym(module, "DllGetClassObject"));
    tk::com::ComPtr<IClassFactory> factory;
    if (get == nullptr || FAILED(get(CLSID_ZemOcx2, IClassFactory::iid, factory.PutVoid()))) return;
    CoRegisterClassObject(CLSID_ZemOcx2, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
  }
  ~CServeRealControl() {
    if (cookie_ != 0) CoRevokeClassObject(cookie_);
  }
  CServeRealControl(const CServeRealControl&) = delete;
  CServeRealControl& operator=(const CServeRealControl&) = delete;
  bool Serving() const { return cookie_ != 0; }

 private:
  DWORD cookie_ = 0;
};

}  // namespace hosting_support
