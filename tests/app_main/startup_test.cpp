// Start-up of the program as the host starts it ("-Embedding"): the
// failures that end it, with their messages.
#include <gmock/gmock.h>

#include "tests/app_main/app_main_fixture.h"

namespace startup_test {

using app_main_fixture::Beside;
using app_main_fixture::Result;
using ::testing::HasSubstr;

class StartupTest : public app_main_fixture::EditorTest {};

TEST_F(StartupTest, FailuresEndStartUpWithTheirMessages) {
  // A copy of the program without resource files beside it.
  const std::string lonely = dir_ + "/bin/tkeditor";
  std::filesystem::create_directories(dir_ + "/bin");
  std::filesystem::copy_file(Beside("tkeditor"), lonely);
  std::filesystem::create_directories(dir_ + "/nores");
  {
    std::ofstream bad(dir_ + "/bad.tkp", std::ios::binary);
    bad << "not a project";
  }
  struct Case {
    const char* what;
    std::string program;
    std::vector<std::pair<const char*, std::string>> env;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no language resources", lonely, {{"TK_RESOURCE_DIR", dir_ + "/nores"}},
       "Error loading default resource DLL\ntkresb.xml\nPlease contact your Korvath representative to get the "
       "resource DLLs\n\nProgram will be terminated!"},
      {"the host registration fails", Beside("tkeditor"), {{"TK_PROJECT", dir_ + "/bad.tkp"}}, "TKR 1076"},
  };
  for (const Case& c : cases) {
    for (const auto& [name, value] : c.env) ::setenv(name, value.c_str(), 1);
    Result r = Editor({"-Embedding"}, "startup", c.program);
    for (const auto& [name, value] : c.env) ::unsetenv(name);
    EXPECT_EQ(1, r.code) << c.what;
    EXPECT_THAT(r.err, HasSubstr(c.message)) << c.what;
  }
}

TEST_F(StartupTest, AUserStartWithoutADisplayIsRefused) {
  Result r = Editor({});
  EXPECT_EQ(1, r.code);
  EXPECT_THAT(r.err, HasSubstr("no display"));
}

}  // namespace startup_test
