// Registering server modules as an installation does: each library's
// classes go under HKEY_CLASSES_ROOT of the registry; a library that does
// not load or is no server module fails and names itself.
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>

#include "host/srcparse/srcparse.h"
#include "platform/com/activation.h"
#include "platform/registry/store.h"
#include "tests/ovrin/ovrin_fixture.h"

namespace register_command_test {

using ovrin_test::Result;
using ::testing::HasSubstr;

class RegisterCommandTest : public ovrin_test::OvrinTest {
 protected:
  void SetUp() override {
    OvrinTest::SetUp();
    registry_ = std::filesystem::temp_directory_path() / ("tk_ovrin_register_" + std::to_string(::getpid()) + ".db");
    ::setenv("TK_REGISTRY", registry_.c_str(), 1);
    tk::registry::ResetDefaultStore();
  }
  void TearDown() override {
    tk::registry::ResetDefaultStore();
    ::unsetenv("TK_REGISTRY");
    std::filesystem::remove(registry_);
    OvrinTest::TearDown();
  }
  std::filesystem::path registry_;
};

TEST_F(RegisterCommandTest, ServerModulesAreRegisteredOthersNamed) {
  CLSID clsid{};
  EXPECT_NE(tk::com::ClsidFromProgId(kTqSourceParserProgId, &clsid), S_OK);
  Result r = Run({"register", SRCPARSE_SERVER}, false);
  EXPECT_EQ(tk::ovrin::kOk, r.code) << r.err;
  EXPECT_THAT(r.out, HasSubstr("registered"));
  ASSERT_EQ(tk::com::ClsidFromProgId(kTqSourceParserProgId, &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_TqSourceParser);

  r = Run({"register", "/nonexistent/libnothing.so", OBJBASE_LIBRARY}, false);
  EXPECT_EQ(tk::ovrin::kFailed, r.code);
  EXPECT_THAT(r.err, HasSubstr("cannot load /nonexistent/libnothing.so"));
  EXPECT_THAT(r.err, HasSubstr(std::string(OBJBASE_LIBRARY) + " is no server module"));
  EXPECT_EQ(tk::ovrin::kUsage, Run({"register"}, false).code);
}

}  // namespace register_command_test
