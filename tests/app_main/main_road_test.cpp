// The main road without a window, as a user drives it: ovrin makes a
// project and imports a reference chart's source, the editor makes it
// (compile, store, instance data block) on the host's request, and the
// block runs in the controller simulator stepping as the chart says.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/app_main/app_main_fixture.h"

namespace main_road_test {

using app_main_fixture::Beside;
using app_main_fixture::Collect;
using app_main_fixture::Result;
using app_main_fixture::Spawn;
using ::testing::HasSubstr;

using MainRoadTest = app_main_fixture::EditorTest;

TEST_F(MainRoadTest, ASourceIsMadeIntoABlockThatRunsAsItsChartSays) {
  ASSERT_NO_FATAL_FAILURE(ImportLinear());
  const std::string messages = dir_ + "/make.txt";
  Result r = Ovrin({"editor", "make", "Linear", "--options", messages, "--objects"});
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_THAT(r.out, HasSubstr("SetParam 4096\n")) << r.out;  // made, without a message
  EXPECT_THAT(r.out, HasSubstr("GetObjectCount 2\n"));       // the source and the instance data block
  EXPECT_THAT(Ovrin({"list", "fb"}).out, HasSubstr("FB1"));
  EXPECT_THAT(Ovrin({"list", "db"}).out, HasSubstr("DB1"));

  // Start waits for E0.0, Fill for E0.1, Heat for E0.2, each step showing
  // itself on its output.
  struct Case {
    std::vector<std::string> inputs;
    const char* active;
  };
  const Case cases[] = {{{}, "A0.0 = 1"},
                        {{"E0.0=1"}, "A0.1 = 1"},
                        {{"E0.0=1", "E0.1=1"}, "A0.2 = 1"},
                        {{"E0.0=1", "E0.1=1", "E0.2=1"}, "A0.3 = 1"}};
  for (const Case& c : cases) {
    std::vector<std::string> args = {"run", "FB1/DB1", "--cycles", "4"};
    for (const std::string& in : c.inputs) {
      args.push_back("--set");
      args.push_back(in);
    }
    for (const char* out : {"A0.0", "A0.1", "A0.2", "A0.3"}) {
      args.push_back("--show");
      args.push_back(out);
    }
    r = Ovrin(args);
    ASSERT_EQ(0, r.code) << r.err;
    EXPECT_THAT(r.out, HasSubstr(c.active)) << r.out;
    // One step is active at a time.
    size_t ones = 0;
    for (size_t at = r.out.find("= 1"); at != std::string::npos; at = r.out.find("= 1", at + 1)) ++ones;
    EXPECT_EQ(1u, ones) << r.out;
  }
}

// A chart of an earlier version raised to the next format level by its
// options (synchronisation available): the block made from it opens in the
// editor again (its trailer has the items its format mark promises).
TEST_F(MainRoadTest, ABlockMadeWithSynchronisationAvailableOpensAgain) {
  ASSERT_NO_FATAL_FAILURE(ImportLinear([](std::string& text) {
    const std::size_t end = text.find("END_CMPSET");
    ASSERT_NE(std::string::npos, end);
    text.insert(end, "         SyncAvail: T\r\n");
  }));
  Result r = Ovrin({"editor", "make", "Linear", "--options", dir_ + "/make.txt"});
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_THAT(r.out, HasSubstr("SetParam 4096\n")) << r.out;
  r = Ovrin({"editor", "edit", "FB1", "--options", "Tq_CLOSE"});
  EXPECT_EQ(0, r.code) << r.err;
  EXPECT_THAT(r.out, HasSubstr("SetParam 0\n")) << r.out;
}

// A make whose chart has an error: the editor files it with its text, and
// ovrin shows the text the make wrote to its message file.
TEST_F(MainRoadTest, AnErrorOfAMakeIsShownWithItsText) {
  // The first step sets a word: an action operand that is not Boolean.
  ASSERT_NO_FATAL_FAILURE(ImportLinear([](std::string& text) {
    const std::size_t action = text.find("A0.0   (N)");
    ASSERT_NE(std::string::npos, action);
    text.replace(action, 4, "MW10");
  }));
  const std::string messages = dir_ + "/make.txt";
  Result r = Ovrin({"editor", "make", "Linear", "--options", messages});
  // The make answered failure: ovrin says so in its exit status.
  ASSERT_EQ(1, r.code) << r.err;
  EXPECT_THAT(r.out, HasSubstr("message 420 (S1, Aktion 1) Der Operand MW10 ist hier nicht zulässig.\n"))
      << r.out;
  EXPECT_THAT(app_main_fixture::ReadFile(messages),
              HasSubstr(" 1a4 (S1, Aktion 1) Der Operand MW10 ist hier nicht zulässig.\r\n"));
}

// The run command's demonstration project: made once, every block made by
// the editor with its instance data block; a second run leaves it alone.
TEST_F(MainRoadTest, TheDemonstrationProjectIsMadeOnce) {
  const std::string build = std::filesystem::path(Beside("tkeditor")).parent_path().parent_path().string();
  const std::string folder = dir_ + "/demo";
  const std::vector<std::string> args = {TK_DEMO_SCRIPT, build, folder};
  Result r = Collect(Spawn("/bin/bash", args, dir_ + "/demo1"));
  ASSERT_EQ(0, r.code) << r.err << r.out;
  project_ = folder + "/demo.tkp";
  const std::string fbs = Ovrin({"list", "fb"}).out;
  const std::string dbs = Ovrin({"list", "db"}).out;
  for (int n = 1; n <= 7; ++n) {
    EXPECT_THAT(fbs, HasSubstr("FB" + std::to_string(n) + " ")) << fbs;
    EXPECT_THAT(dbs, HasSubstr("DB" + std::to_string(n) + " ")) << dbs;
  }
  // The linear chart's first step is active in the made block.
  r = Ovrin({"run", "FB1/DB1", "--cycles", "4", "--show", "A0.0"});
  EXPECT_THAT(r.out, HasSubstr("A0.0 = 1")) << r.out << r.err;

  r = Collect(Spawn("/bin/bash", args, dir_ + "/demo2"));
  EXPECT_EQ(0, r.code) << r.err;
  EXPECT_EQ("", r.out);
}

}  // namespace main_road_test
