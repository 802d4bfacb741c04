// The editor command's own checks: what is refused before the editor is
// called (the calls themselves are tested with the editor program, in
// tests/app_main).
#include <gmock/gmock.h>

#include "tests/ovrin/ovrin_fixture.h"

namespace editor_command_test {

using ovrin_test::Result;
using ::testing::HasSubstr;

class EditorCommandTest : public ovrin_test::OvrinTest {};

TEST_F(EditorCommandTest, LinesThatCannotBeCalled) {
  Make();
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"editor"}, tk::ovrin::kUsage, "editor [VERB OBJECT]"},
      {{"editor", "edit"}, tk::ovrin::kUsage, "editor [VERB OBJECT]"},
      {{"editor", "edit", "FB5", "DB7"}, tk::ovrin::kUsage, "editor [VERB OBJECT]"},
      {{"editor", "edit", "1,2,3"}, tk::ovrin::kUsage, "six numbers are needed"},
      {{"editor", "edit", "1,2,3,4,5,6,7"}, tk::ovrin::kUsage, "six numbers are needed"},
      {{"editor", "edit", "1,2,x,4,5,6"}, tk::ovrin::kUsage, "bad number"},
      {{"editor", "edit", "FB5", "--flags", "many"}, tk::ovrin::kUsage, "bad number for --flags"},
      {{"editor", "edit", "FB5", "--options"}, tk::ovrin::kUsage, "--options needs a value"},
      {{"editor", "edit", "FB5", "--later"}, tk::ovrin::kUsage, "unknown option --later"},
      {{"editor", "edit", "FB99"}, tk::ovrin::kFailed, "no block or source named \"FB99\""},
  };
  for (const Case& c : cases) {
    Result r = Run(c.args);
    EXPECT_EQ(c.code, r.code) << c.args.back();
    EXPECT_THAT(r.err, HasSubstr(c.message)) << c.args.back();
    EXPECT_EQ("", r.out) << c.args.back();
  }
}

}  // namespace editor_command_test
