// The automation object as the host reaches it: ovrin creates the editor's
// document object by class id, which starts tkeditor ("-Embedding") when no
// editor serves it yet, and prints what each call answers.
#include <gmock/gmock.h>

#include "tests/app_main/app_main_fixture.h"

namespace automation_test {

using app_main_fixture::Collect;
using app_main_fixture::Lines;
using app_main_fixture::ReadFile;
using app_main_fixture::Result;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

class AutomationTest : public app_main_fixture::EditorTest {};

// Each case is one ovrin run against the same project, and its whole output must match line for
// line, in order. With one object counted, GetObjectArray is still expected three times: the
// object, an all-zero entry, then E_FAIL.
TEST_F(AutomationTest, RequestsAnswerTheirResultCodes) {
  MakeProject();
  // Read up front because the expected lines are built from it; an empty identity would leave them
  // meaningless, so the test stops there.
  const std::string fb5 = Identity("FB5");
  ASSERT_FALSE(fb5.empty());
  // A block the editor did not write: its creating language is another.
  ASSERT_EQ(0, Ovrin({"set", "DB7", "0x120001A", "string", "STL"}).code);
  const std::string none = "0x0 0 0x0 0 0x0 0";
  // ovrin's exit status follows the answers: 1 when one says the request failed.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> lines;
    // Not every failure-like answer counts: SetParam -1 and SetObjectArray -1 go with 1, while
    // E_FAIL, E_NOTIMPL and HWNDApp 0 leave the status at 0.
    int code;
  };
  const std::vector<Case> cases = {
      {"edit with a closing script for a block that is not open: nothing opens",
       {"EDIT ", "FB5", "--options", "Tq_CLOSE", "--objects"},
       {"SetParam 0", "GetObjectCount 1", "GetObjectArray " + fb5, "GetObjectArray " + none,
        "GetObjectArray E_FAIL"},
       0},
      {"a verb outside the list",
       {"open", "FB5", "--objects"},
       {"SetParam -1", "GetObjectCount 1", "GetObjectArray " + none, "GetObjectArray " + none,
        "GetObjectArray E_FAIL"},
       1},
      {"an object that does not exist",
       {"edit", "0x116101,4711,0,0,0,0", "--objects"},
       {"SetParam -1", "GetObjectCount 1", "GetObjectArray 0x116101 4711 0x0 0 0x0 0",
        "GetObjectArray " + none, "GetObjectArray E_FAIL"},
       1},
      {"edit with a deferred argument other than 0 and 1",
       {"edit", "FB5", "--deferred", "3"},
       {"SetParam -1"},
       1},
      {"makeedit with a deferred argument other than 0 and 1",
       {"makeedit", "FB5", "--deferred", "-1"},
       {"SetParam -1"},
       1},
      {"a block of another language does not open",
       {"make", "DB7", "--objects"},
       {"SetParam -1", "GetObjectCount 1", "GetObjectArray " + Identity("DB7"), "GetObjectArray " + none,
        "GetObjectArray E_FAIL"},
       1},
      {"nothing pending for SetObjectArray", {"--array", "FB5"}, {"SetObjectArray -1"}, 1},
      {"SetManyParam is not implemented", {"--many"}, {"SetManyParam E_NOTIMPL"}, 0},
      {"no main window without a display", {"--hwnd"}, {"HWNDApp 0"}, 0},
  };
  for (const Case& c : cases) {
    // The case's arguments follow the common subcommand, so {"--many"} runs as editor --many.
    std::vector<std::string> args{"editor"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result r = Ovrin(args);
    EXPECT_EQ(c.code, r.code) << c.what << "\n" << r.err;
    EXPECT_THAT(Lines(r.out), ElementsAreArray(c.lines)) << c.what;
    if (c.code != 0) {
      EXPECT_THAT(r.err, HasSubstr("the request failed")) << c.what;
    }
  }
}

// The file named by --options already holds a line, which shows that make appends its message and
// does not overwrite the file. The answer here is 4104, not -1, yet ovrin still ends with 1.
TEST_F(AutomationTest, MakeWithABadDeferredArgumentWritesOneMessageLine) {
  MakeProject();
  const std::string file = dir_ + "/make.txt";
  {
    // Binary mode keeps the \r\n as written, and the enclosing block closes the file, so the line
    // is on disk before ovrin starts.
    std::ofstream earlier(file, std::ios::binary);
    earlier << "earlier line\r\n";
  }
  Result r = Ovrin({"editor", "make", "FB5", "--deferred", "2", "--options", file, "--objects"});
  ASSERT_EQ(1, r.code) << r.err;
  EXPECT_EQ("SetParam 4104", Lines(r.out).at(0));
  // The message the make wrote, with its text.
  EXPECT_EQ("message 7649 Ungültiger Parameter „deferred“ für „make“.", Lines(r.out).at(1));
  EXPECT_EQ("GetObjectCount 1", Lines(r.out).at(2));
  // Appended: flags, location kind, three numbers, message number 7649, text.
  const std::string text = ReadFile(file);
  ASSERT_EQ(0u, text.find("earlier line\r\n"));
  // 14 is the length of the earlier line: 12 characters and its \r\n. The assertion above
  // guarantees that they are there to skip.
  const std::string line = text.substr(14);
  // The number is written in hexadecimal here: 1de1 is the 7649 that ovrin printed in decimal.
  EXPECT_THAT(line, ::testing::MatchesRegex("[0-9a-f]+ 0 0 0 0 1de1 .*\r\n"));
  // The pattern's .* may run across a line end, so the first \r\n must also be the last two
  // characters.
  EXPECT_EQ(line.find("\r\n"), line.size() - 2) << "one line";
  EXPECT_NE(0u, std::stoul(line.substr(0, line.find(' ')), nullptr, 16) & 0x1000000u) << "the line has a number";
}

TEST_F(AutomationTest, TwoClientsAtOnceAreBothServed) {
  MakeProject();
  const std::string fb5 = Identity("FB5");
  // Both clients are started before either result is collected, so neither waits for the other's
  // end.
  auto first = StartOvrin({"editor", "edit", "FB5", "--options", "Tq_CLOSE", "--objects"}, "first");
  auto second = StartOvrin({"editor", "edit", "FB5", "--options", "Tq_SAVE_CLOSE", "--objects"}, "second");
  for (const Result& r : {Collect(first), Collect(second)}) {
    EXPECT_EQ(0, r.code) << r.err;
    // The plain texts are wrapped in std::string because the list needs one element type and the
    // third line is a concatenated string.
    EXPECT_THAT(Lines(r.out), ElementsAreArray({std::string("SetParam 0"), std::string("GetObjectCount 1"),
                                                "GetObjectArray " + fb5, std::string("GetObjectArray 0x0 0 0x0 0 0x0 0"),
                                                std::string("GetObjectArray E_FAIL")}));
  }
}

TEST_F(AutomationTest, AnEditorThatIsNotRegisteredIsNamed) {
  // The project is set up by separate commands instead of MakeProject, as the editor must stay
  // unregistered here.
  ASSERT_EQ(0, Ovrin({"create-project", "Plant"}).code);
  ASSERT_EQ(0, Ovrin({"create", "fb", "5"}).code);
  Result r = Ovrin({"editor", "edit", "FB5"});
  EXPECT_EQ(1, r.code);
  EXPECT_THAT(r.err, HasSubstr("tkeditor -RegServer"));
}

TEST_F(AutomationTest, UnderADisplayTheEditorShowsItsMainWindow) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  MakeProject();
  ::setenv("DISPLAY", display_.c_str(), 1);
  // DISPLAY is set before this call because a child process gets its environment when it starts.
  Result r = Ovrin({"editor", "--hwnd"});
  ASSERT_EQ(0, r.code) << r.err;
  ASSERT_EQ(1u, Lines(r.out).size());
  EXPECT_THAT(r.out, ::testing::StartsWith("HWNDApp "));
  // The window's number differs from run to run, so only zero, the answer without a display, is
  // ruled out.
  EXPECT_NE("HWNDApp 0", Lines(r.out)[0]);
}

}  // namespace automation_test
