// Every test of this executable runs against a temporary registry store, and
// at the end no COM object created by the tests is alive.
#include "platform/com/object.h"
#include "tests/support/temp_registry.h"

namespace {

class NoObjectsLeft : public ::testing::Environment {
 public:
  void TearDown() override {
    EXPECT_EQ(tk::com::detail::ModuleLockCount(), 0) << "COM objects of the tests left alive";
  }
};

}  // namespace

TK_TEMP_REGISTRY_ENVIRONMENT("com");
[[maybe_unused]] static ::testing::Environment* const g_no_objects_left =
    ::testing::AddGlobalTestEnvironment(new NoObjectsLeft);
