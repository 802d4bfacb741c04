// The conditions that a recompile rebuilds make their condition objects by
// class id: this test program serves the condition server's classes from
// its library through the process class table, with a temporary registry
// store.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "condition/model/include/cond_server_interfaces.h"
#include "platform/com/activation.h"
#include "platform/registry/store.h"
#include "tests/model/kop_support.h"

namespace recompile_code_environment_test {

class ConditionClasses : public ::testing::Environment {
 public:
  void SetUp() override {
    // Another environment of this program may serve them already.
    if (!ServedConditionClasses().empty()) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "tk_online_cond_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ::setenv("TK_REGISTRY", (dir_ / "registry.db").c_str(), 1);
    tk::registry::ResetDefaultStore();
    void* lib = ::dlopen(PELMODEL_SERVER, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
    auto get = reinterpret_cast<GetClassObject>(::dlsym(lib, "DllGetClassObject"));
    ASSERT_NE(get, nullptr);
    for (const CLSID& clsid : {condserver::CLSID_Condition, condserver::CLSID_CheckStrings}) {
      CServedClass served;
      served.clsid = clsid;
      ASSERT_EQ(get(clsid, IClassFactory::iid, served.factory.PutVoid()), S_OK);
      EXPECT_EQ(CoRegisterClassObject(clsid, served.factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                      &served.cookie),
                S_OK);
      ServedConditionClasses().push_back(std::move(served));
    }
    ::dlclose(lib);
  }
  void TearDown() override {
    if (dir_.empty()) return;
    for (CServedClass& served : ServedConditionClasses()) {
      if (served.cookie) CoRevokeClassObject(served.cookie);
      served.factory.Reset();
    }
    ServedConditionClasses().clear();
    tk::registry::ResetDefaultStore();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

 private:
  std::filesystem::path dir_;
};

[[maybe_unused]] ::testing::Environment* const g_condition_classes =
    ::testing::AddGlobalTestEnvironment(new ConditionClasses);

}  // namespace recompile_code_environment_test
