// Classes of an in-process COM server library served from the process class
// table, as its registration would make them creatable: for fuzz targets
// whose readers make their neighbours by class id.
#pragma once

#include <dlfcn.h>

#include <initializer_list>

#include "fuzz/fuzz_support.h"
#include "platform/com/activation.h"
#include "platform/com/com_ptr.h"

namespace tkfuzz {

// Loads `library` for the life of the process and registers its class
// objects of `classes`; they stay registered.
inline void ServeClasses(const char* library, std::initializer_list<CLSID> classes) {
  void* lib = ::dlopen(library, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!lib) Fail(::dlerror());
  using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
  auto get = reinterpret_cast<GetClassObject>(::dlsym(lib, "DllGetClassObject"));
  Require(get != nullptr, "the server library has its class object entry");
  for (const CLSID& clsid : classes) {
    tk::com::ComPtr<IClassFactory> factory;
    Require(get(clsid, IClassFactory::iid, factory.PutVoid()) == S_OK, "a class object of the server");
    DWORD cookie = 0;
    Require(CoRegisterClassObject(clsid, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie) ==
                S_OK,
            "serve a class");
  }
}

}  // namespace tkfuzz
