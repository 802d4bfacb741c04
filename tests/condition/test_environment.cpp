// Every test of this executable runs against a temporary registry store, and
// at the end no COM object is alive: neither one of the condition model
// linked into the tests nor one of the server library.
#include <dlfcn.h>

#include "platform/com/object.h"
#include "tests/support/temp_registry.h"

namespace {

class NoObjectsLeft : public ::testing::Environment {
 public:
  void TearDown() override {
    EXPECT_EQ(tk::com::detail::ModuleLockCount(), 0) << "COM objects of the tests left alive";
    if (void* lib = ::dlopen(PELMODEL_SERVER, RTLD_NOW | RTLD_NOLOAD)) {
      auto canUnload = reinterpret_cast<HRESULT (*)()>(::dlsym(lib, "DllCanUnloadNow"));
      ASSERT_NE(canUnload, nullptr);
      EXPECT_EQ(canUnload(), S_OK) << "objects of the condition server left alive";
      ::dlclose(lib);
    }
  }
};

}  // namespace

TK_TEMP_REGISTRY_ENVIRONMENT("condition");
[[maybe_unused]] static ::testing::Environment* const g_no_objects_left =
    ::testing::AddGlobalTestEnvironment(new NoObjectsLeft);
