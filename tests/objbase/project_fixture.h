// A temporary project file with one project tree, a current project set and
// a clean error service for every test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/objbase/objbase.h"

namespace objbase_test {

inline std::string TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "objbase_test_XXXXXX").string();
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

inline void ResetErrorService() {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) AUTSetErrMode(i, j, AUT_ERRMODE_SHOW);
  tk::objbase::SetErrorBox({});
  tk::objbase::ClearMessageTexts();
  tk::objbase::SetNotifySink(nullptr);
  AUTSetActiveTraceBuffer(nullptr);
  AUTSetErrorTitle("");
}

class ProjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = TempDir();
    ASSERT_FALSE(dir_.empty());
    path_ = dir_ + "/project.tkp";
    ASSERT_EQ(AUT_OK, AUTOpenProject(path_.c_str(), AUT_OPEN_CREATE)) << tk::objbase::LastError();
    Enter();
    project_ = AUTCreateWithName(AUT_TYPE_PROJECT, nullptr, "Demo", 0);
    program_ = AUTCreateWithName(AUT_TYPE_PROGRAM, project_, "Program", 0);
    blocks_ = AUTCreateWithName(AUT_TYPE_OFFLINE_CONTAINER, program_, "Blocks", 0);
    ASSERT_NE(nullptr, blocks_);
    ResetErrorService();
  }
  void TearDown() override {
    ResetErrorService();
    AUTCloseProject();
    EXPECT_EQ("", tk::objbase::OpenHandles());  // what a test opens, it closes
    std::filesystem::remove_all(dir_);
  }
  // Opens a project set and makes it current.
  void Enter() {
    set_ = AUTOpenObjectSet(AUT_SET_PROJECT);
    ASSERT_NE(nullptr, set_);
    ASSERT_EQ(AUT_OK, AUTSetCurrentObjectSet(set_));
  }
  // Reopens the file (as another process would see it) and finds the folder again.
  void Reopen() {
    ASSERT_EQ(AUT_OK, AUTCloseProject());
    ASSERT_EQ(AUT_OK, AUTOpenProject(path_.c_str(), 0)) << tk::objbase::LastError();
    Enter();
  }
  HAUTOBJ Block(const char* name) { return AUTCreateWithName(AUT_TYPE_FB, blocks_, name, 0); }

  std::string dir_;
  std::string path_;
  HAUTSET set_ = nullptr;
  HAUTOBJ project_ = nullptr;
  HAUTOBJ program_ = nullptr;
  HAUTOBJ blocks_ = nullptr;
};

}  // namespace objbase_test
