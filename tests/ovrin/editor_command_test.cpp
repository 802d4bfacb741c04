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

// What a make appended to its message file: a line per message with its
// text, a help line after a message that has help; other lines are passed
// over, and a message without a text shows its number.
TEST(MadeMessagesTest, MessageLinesGiveNumberAndText) {
  const std::string appended =
      "81000000 190 1 0 0 1a4 (S1, Aktion 1) Der Operand MW10 ist hier nicht zulässig.\r\n"
      "83000000 0 0 0 0 1de1 Hilfe folgt\r\n"
      "5 hilfe.hlp\r\n"
      "not a message line\r\n"
      "81000000 0 0 0 0 1e2a \r\n"
      "41000000 64 0 0 0 97 Die Ablaufkette hat keinen Anfangsschritt.";
  const std::vector<tk::ovrin::MadeMessage> messages = tk::ovrin::MadeMessages(appended);
  ASSERT_EQ(4u, messages.size());
  EXPECT_EQ(420u, messages[0].number);
  EXPECT_EQ("(S1, Aktion 1) Der Operand MW10 ist hier nicht zulässig.", messages[0].text);
  EXPECT_EQ(7649u, messages[1].number);
  EXPECT_EQ("Hilfe folgt", messages[1].text);
  EXPECT_EQ(7722u, messages[2].number);
  EXPECT_EQ("TKR 7722", messages[2].text);
  EXPECT_EQ(151u, messages[3].number);
  EXPECT_EQ("Die Ablaufkette hat keinen Anfangsschritt.", messages[3].text);
}

}  // namespace editor_command_test
