// A temporary project with a program, its block folder and function blocks,
// and the open record of a compiler instance on one of those blocks.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "compiler/tkcomp.h"
#include "host/blkcomp/blkcomp.h"
#include "host/objbase/objbase.h"

namespace tkcomp_test {

// Whoever opens a compiler instance closes it: the library never closes
// instances on its own, not even at exit. Closes what a test left open so
// that the next test starts clean, and fails the test for it.
inline void ExpectNoInstanceOpen() {
  for (int32_t h = 1; h < 18; ++h) EXPECT_NE(0, gc_com_close(h)) << "instance " << h << " left open";
}

// A block of the project as the block library keeps it: its name, its
// number (as text and as number) and its declaration text.
inline HAUTOBJ MakeBlock(HAUTOBJ folder, int type, const std::string& name, int number,
                         const std::string& declaration) {
  HAUTOBJ b = AUTCreateWithName(type, folder, name.c_str(), 0);
  char text[16];
  snprintf(text, sizeof text, "%05d", number);
  AUTSetStringAttribute(b, AUT_ATTR_NUMBER_TEXT, text);
  AUTSetShortAttribute(b, AUT_ATTR_BLOCK_NUMBER, static_cast<short>(number));
  AUTSetLongBinaryAttribute(b, BC_ATTR_INTERFACE_TEXT, declaration.c_str(), static_cast<int>(declaration.size() + 1));
  return b;
}

class ProjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "tkcomp_test_XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
    ASSERT_EQ(AUT_OK, AUTOpenProject((dir_ + "/project.tkp").c_str(), AUT_OPEN_CREATE));
    project_ = AUTCreateWithName(AUT_TYPE_PROJECT, nullptr, "Demo", 0);
    program_ = AUTCreateWithName(AUT_TYPE_PROGRAM, project_, "Program", 0);
    blocks_ = AUTCreateWithName(AUT_TYPE_OFFLINE_CONTAINER, program_, "Blocks", 0);
    ASSERT_NE(nullptr, blocks_);
  }
  void TearDown() override {
    for (int32_t h : handles_) gc_com_close(h);
    ExpectNoInstanceOpen();
    AUTCloseProject();
    std::filesystem::remove_all(dir_);
  }

  HAUTOBJ NewBlock(int number) {
    char name[16];
    snprintf(name, sizeof name, "FB%d", number);
    HAUTOBJ b = AUTCreateWithName(AUT_TYPE_FB, blocks_, name, 0);
    AUTSetShortAttribute(b, AUT_ATTR_BLOCK_NUMBER, static_cast<short>(number));
    return b;
  }

  gc_open_record Record(HAUTOBJ block, int32_t version = 34) const {
    gc_open_record r{};
    r.program = program_;
    r.container = blocks_;
    r.block = block;
    r.fb_interface = 252;
    r.mnemonic_set = 'S';
    r.chart_source_version = version;
    return r;
  }

  // Opens an instance on a new block; closed at tear-down.
  int32_t Open(int32_t version = 34) {
    gc_open_record r = Record(NewBlock(next_block_++), version);
    gc_open_result result{};
    EXPECT_EQ(0, gc_com_open(&r, &result));
    if (result.handle > 0) handles_.push_back(result.handle);
    return result.handle;
  }

  std::string dir_;
  HAUTOBJ project_ = nullptr;
  HAUTOBJ program_ = nullptr;
  HAUTOBJ blocks_ = nullptr;
  int next_block_ = 1;
  std::vector<int32_t> handles_;
};

}  // namespace tkcomp_test
