// The condition UI module and the control modules as a client reaches them:
// their entry points called directly, their keys read back, and the error
// information a failing call leaves.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/com/com.h"
#include "platform/registry/registry.h"
#include "tests/support/registry_value.h"

namespace condition_ui_test {

inline HRESULT CallModuleExport(const std::string& path, const char* name) {
  void* lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(lib, nullptr) << ::dlerror();
  if (!lib) return E_FAIL;
  auto fn = reinterpret_cast<HRESULT (*)()>(::dlsym(lib, name));
  EXPECT_NE(fn, nullptr) << name;
  const HRESULT hr = fn ? fn() : E_FAIL;
  ::dlclose(lib);  // the activation layer loads it again by its registered path
  return hr;
}

inline std::optional<std::string> ReadClassesValue(const std::string& subkey, const char* name = nullptr) {
  return tk::testing::ReadRegistryValue(HKEY_CLASSES_ROOT, subkey, name);
}

// The description of this thread's error information; "" without one.
inline std::string TakeErrorText() {
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || !info) return {};
  BSTR text = nullptr;
  info->GetDescription(&text);
  std::string out = tk::com::BstrToUtf8(text);
  SysFreeString(text);
  info->Release();
  return out;
}

}  // namespace condition_ui_test
