// What the tests of the control over the condition server's conditions
// share: the server registered in the program's temporary registry, and a
// view that hosts controls.
#pragma once

#include <dlfcn.h>

#include "platform/ui/control_host.h"
#include "platform/ui/scroll_view.h"

namespace real_condition_support {

// Registers the condition server (the control module is registered for the
// whole program).
inline HRESULT RegisterConditionServer() {
  void* lib = ::dlopen(PELMODEL_SERVER, RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) return E_FAIL;
  auto reg = reinterpret_cast<HRESULT (*)()>(::dlsym(lib, "DllRegisterServer"));
  const HRESULT hr = reg != nullptr ? reg() : E_FAIL;
  ::dlclose(lib);
  return hr;
}

class HostView : public CScrollView {
 public:
  HostView() : controls(this) {}
  void OnDraw(CDC* dc) override { controls.DrawControls(dc); }
  CControlContainer controls;
};

}  // namespace real_condition_support
