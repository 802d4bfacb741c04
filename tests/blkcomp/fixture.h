// A temporary project with a program, its block folder and a session.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "host/blkcomp/blkcomp.h"
#include "host/objbase/objbase.h"

namespace blkcomp_test {

// Tables are written with "\n"; the library writes "\r\n".
inline std::string Crlf(std::string_view text) {
  // A text that already holds "\r\n" would come out with a doubled "\r", so the input must use
  // bare "\n": "a\nb" becomes "a\r\nb".
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// SetUp builds from the outside in, project, program, block folder, then a session on the program,
// because each step needs the handle from the one before it.
class ProjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so the pattern has to be a writable string, and dir_ is
    // copied from it only afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "blkcomp_test_XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
    path_ = dir_ + "/project.tkp";
    ASSERT_EQ(AUT_OK, AUTOpenProject(path_.c_str(), AUT_OPEN_CREATE)) << tk::objbase::LastError();
    project_ = AUTCreateWithName(AUT_TYPE_PROJECT, nullptr, "Demo", 0);
    program_ = AUTCreateWithName(AUT_TYPE_PROGRAM, project_, "Program", 0);
    blocks_ = AUTCreateWithName(AUT_TYPE_OFFLINE_CONTAINER, program_, "Blocks", 0);
    ASSERT_NE(nullptr, blocks_);
    ASSERT_EQ(BC_OK, blkcomp_OpenSession(&session_, program_));
  }
  void TearDown() override {
    // Teardown runs in reverse: the session goes before its project, and the directory last, since
    // the project file lies in it.
    blkcomp_CloseSession(session_);
    AUTCloseProject();
    std::filesystem::remove_all(dir_);
  }
  HAUTOBJ NewBlock(int type, const char* name, int number) {
    HAUTOBJ b = AUTCreateWithName(type, blocks_, name, 0);
    char text[16];
    // The number is stored twice, as zero-padded text and as a short, so 5 gives "00005" and 5.
    snprintf(text, sizeof text, "%05d", number);
    AUTSetStringAttribute(b, AUT_ATTR_NUMBER_TEXT, text);
    AUTSetShortAttribute(b, AUT_ATTR_BLOCK_NUMBER, static_cast<short>(number));
    return b;
  }

  std::string dir_;
  std::string path_;
  HAUTOBJ project_ = nullptr;
  HAUTOBJ program_ = nullptr;
  HAUTOBJ blocks_ = nullptr;
  HBCSESSION session_ = nullptr;
};

}  // namespace blkcomp_test
