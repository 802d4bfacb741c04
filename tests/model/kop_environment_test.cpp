// Every condition of the model makes its condition object by class id. For
// the tests of this program the condition server's library serves the two
// classes of the earlier condition family from the process class table, as
// registered classes would; the registry store is a temporary one.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "condition/model/include/cond_server_interfaces.h"
#include "platform/com/activation.h"
#include "platform/registry/store.h"
#include "tests/model/kop_support.h"

namespace kop_environment_test {

class ConditionClasses : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "tk_model_cond_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ::setenv("TK_REGISTRY", (dir_ / "registry.db").c_str(), 1);
    tk::registry::ResetDefaultStore();

    // The library stays loaded: the server pins itself when it serves.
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

}  // namespace kop_environment_test
