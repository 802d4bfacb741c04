// `ovrin run`: a project's blocks downloaded into the controller simulator
// and run for cycles with given inputs, as users and scripts call it.
#include <gtest/gtest.h>

#include "tests/cpu/ovrin_run_fixture.h"

namespace ovrin_run_test {

TEST_F(OvrinRunTest, RunsCyclesWithInputsAndShowsValues) {
  ASSERT_EQ(tk::ovrin::kOk, Run({"run", "FC1", "--cycles", "3", "--set", "E0.0=1", "--set", "EW2=0x1234", "--show",
                                 "A0.0", "--show", "AW2", "--show", "MW10"}))
      << err_.str();
  EXPECT_EQ("A0.0\t1\nAW2\t4660\nMW10\t3\n", out_.str());
  ASSERT_EQ(tk::ovrin::kOk, Run({"run", "FC1", "--force", "E0.0=0", "--set", "E0.0=1", "--show", "A0.0"}));
  EXPECT_EQ("A0.0\t0\n", out_.str());
}

TEST_F(OvrinRunTest, StopAndBadArgumentsAreReported) {
  EXPECT_EQ(tk::ovrin::kFailed, Run({"run", "FC1,FC2", "--show", "MW10"}));
  EXPECT_EQ("MW10\t1\n", out_.str());
  EXPECT_NE(std::string::npos, err_.str().find("STOP: FC 2 network 1 statement 2")) << err_.str();
  EXPECT_EQ(tk::ovrin::kFailed, Run({"run", "FC9"}));
  EXPECT_NE(std::string::npos, err_.str().find("FC 9")) << err_.str();
  EXPECT_EQ(tk::ovrin::kUsage, Run({"run", "FB1"}));
  EXPECT_EQ(tk::ovrin::kUsage, Run({"run", "FC1", "--cycles", "0"}));
  EXPECT_EQ(tk::ovrin::kUsage, Run({"run", "FC1", "--set", "E0.0=2"}));
  EXPECT_EQ(tk::ovrin::kUsage, Run({"run", "FC1", "--force", "MW0=1"}));
  EXPECT_EQ(tk::ovrin::kUsage, Run({"run", "FC1", "--show", "FC1"}));
  // A place the controller does not have is no value.
  EXPECT_EQ(tk::ovrin::kFailed, Run({"run", "FC1", "--show", "DB99.DBW0", "--show", "MW10"}));
  EXPECT_EQ("DB99.DBW0\t-\nMW10\t1\n", out_.str());
  EXPECT_NE(std::string::npos, err_.str().find("no such place in the controller: \"DB99.DBW0\""))
      << err_.str();
}

TEST_F(OvrinRunTest, DownloadedBlocksRunFromTheControllersFolder) {
  // Without a CPU module there is nowhere to download to.
  EXPECT_EQ(tk::ovrin::kFailed, Run({"download", "FC1"}));
  EXPECT_NE(std::string::npos, err_.str().find("create-cpu")) << err_.str();
  ASSERT_EQ(tk::ovrin::kOk, Run({"create-cpu"})) << err_.str();
  EXPECT_EQ(tk::ovrin::kFailed, Run({"create-cpu"}));

  // Nothing downloaded yet: the online run misses the block and stops.
  EXPECT_EQ(tk::ovrin::kFailed, Run({"run", "FC1", "--online"}));
  EXPECT_NE(std::string::npos, err_.str().find("FC 1")) << err_.str();

  ASSERT_EQ(tk::ovrin::kOk, Run({"download", "FC1", "FC2"})) << err_.str();
  EXPECT_EQ("downloaded FC1\ndownloaded FC2\n", out_.str());
  ASSERT_EQ(tk::ovrin::kOk, Run({"list", "fc"})) << err_.str();
  EXPECT_NE(std::string::npos, out_.str().find("\tFC1\tDemo/CPU/Blocks/FC1\n")) << out_.str();
  ASSERT_EQ(tk::ovrin::kOk, Run({"run", "FC1", "--online", "--cycles", "2", "--show", "MW10"})) << err_.str();
  EXPECT_EQ("MW10\t2\n", out_.str());

  // The program's FC 1 changes; the controller keeps the old one until the
  // next download replaces it.
  ASSERT_EQ(tk::ovrin::kOk, Run({"delete", "FC1"})) << err_.str();
  ASSERT_EQ(tk::ovrin::kOk, Run({"rename", "FC3", "FC1"})) << err_.str();
  ASSERT_EQ(tk::ovrin::kOk, Run({"run", "FC1", "--show", "MW10"})) << err_.str();
  EXPECT_EQ("MW10\t7\n", out_.str());
  ASSERT_EQ(tk::ovrin::kOk, Run({"run", "FC1", "--online", "--show", "MW10"})) << err_.str();
  EXPECT_EQ("MW10\t1\n", out_.str());
  ASSERT_EQ(tk::ovrin::kOk, Run({"download", "FC1"})) << err_.str();
  ASSERT_EQ(tk::ovrin::kOk, Run({"run", "FC1", "--online", "--show", "MW10"})) << err_.str();
  EXPECT_EQ("MW10\t7\n", out_.str());

  // Names reach the program's blocks, never the downloaded copies; a
  // failed download copies nothing.
  ASSERT_EQ(tk::ovrin::kOk, Run({"show", "FC2"})) << err_.str();
  EXPECT_EQ(tk::ovrin::kFailed, Run({"download", "FC2", "FC9"}));
  EXPECT_EQ(tk::ovrin::kUsage, Run({"download"}));
}

// A block that was never compiled has no code: it is neither downloaded nor
// run (as a block that would do nothing), and the message says why.
TEST_F(OvrinRunTest, ABlockWithoutCodeIsNeitherDownloadedNorRun) {
  ASSERT_EQ(tk::ovrin::kOk, Run({"create", "fc", "4"})) << err_.str();
  ASSERT_EQ(tk::ovrin::kOk, Run({"create-cpu"})) << err_.str();
  const std::string why = "FC 4: the code section is empty or missing";
  EXPECT_EQ(tk::ovrin::kFailed, Run({"download", "FC1", "FC4"}));
  EXPECT_NE(std::string::npos, err_.str().find(why)) << err_.str();
  ASSERT_EQ(tk::ovrin::kOk, Run({"list", "fc"})) << err_.str();
  EXPECT_EQ(std::string::npos, out_.str().find("CPU/Blocks")) << out_.str();
  EXPECT_EQ(tk::ovrin::kFailed, Run({"run", "FC4"}));
  EXPECT_NE(std::string::npos, err_.str().find(why)) << err_.str();
  EXPECT_EQ(tk::ovrin::kFailed, Run({"run", "FC1"}));  // the program's blocks are loaded all or none
  EXPECT_NE(std::string::npos, err_.str().find(why)) << err_.str();
}

}  // namespace ovrin_run_test
