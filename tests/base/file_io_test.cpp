/*
 * Checks that WriteFileAtomically replaces a file completely or leaves everything as it was, and
 * that ReadWholeFile returns exact bytes or an error naming the path. Each test works in a fresh
 * temporary folder that the fixture creates and deletes. Listing that folder after a write shows
 * whether a temporary file was left behind, on success as well as on failure.
 */
#include "platform/base/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace tk {
namespace {

namespace fs = std::filesystem;

class FileIoTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "tk_file_io_XXXXXX").string();
    // mkdtemp replaces the trailing X characters in place, so it needs the string's own writable
    // buffer; templ holds the real name only afterwards.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }

  // Writes with a plain stream, so preparing a file does not depend on the function under test.
  // The stream is a temporary and closes at the end of the statement, before the caller goes on.
  static void Put(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }

  fs::path dir_;
};

TEST_F(FileIoTest, ReplacesContentAndLeavesNoTemporaryFile) {
  const std::string target = PathOf("chart.xml");
  // The explicit length keeps the bytes after the embedded NUL.
  const std::string binary("a\0b\xFF\n", 5);
  // All rounds write the same target, and the empty content comes last, so leftovers of the
  // previous content would be noticed.
  for (const std::string& content : {std::string("first"), binary, std::string()}) {
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(target, content, &error)) << error;
    std::string readError;
    const auto back = ReadWholeFile(target, &readError);
    ASSERT_TRUE(back.has_value()) << readError;
    EXPECT_EQ(*back, content);
    EXPECT_EQ(Entries(), std::set<std::string>{"chart.xml"});
  }
}

TEST_F(FileIoTest, MakesANewFileTheUsersOnlyAndKeepsPermissionBitsOfTheTarget) {
  // Whatever the mask lets others have.
  const std::string fresh = PathOf("new.xml");
  // A mask of 022 would let an ordinary new file have 0644, so 0600 must come from the writer. The
  // mask belongs to the whole process and is put back before the first assertion that could leave
  // the test.
  const mode_t mask = ::umask(022);
  const bool written = WriteFileAtomically(fresh, "new");
  ::umask(mask);
  ASSERT_TRUE(written);
  struct stat made {};
  ASSERT_EQ(::stat(fresh.c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 07777, 0600u);

  const std::string target = PathOf("settings");
  Put(target, "old");
  // chmod ignores the mask, so the target really starts with 0640, which differs from the 0600 of
  // a new file.
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  ASSERT_TRUE(WriteFileAtomically(target, "new"));
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(FileIoTest, FailureInMissingFolderCreatesNothing) {
  const std::string target = PathOf("missing/sub/file.txt");
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(target, "data", &error));
  // The message must name the requested target, not just some temporary path.
  EXPECT_NE(error.find(target), std::string::npos) << error;
  EXPECT_TRUE(Entries().empty());
}

TEST_F(FileIoTest, FailedRenameRemovesTemporaryAndKeepsTarget) {
  // A folder in the target's place makes the final step fail after the
  // temporary file has been written.
  const std::string target = PathOf("busy");
  fs::create_directory(target);
  // Gives the folder content, so the test can also see that the failed step did not empty it.
  Put(PathOf("busy/inside"), "keep");
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(target, "data", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Entries(), std::set<std::string>{"busy"});
  EXPECT_EQ(ReadWholeFile(PathOf("busy/inside")).value_or(""), "keep");
}

TEST_F(FileIoTest, ReadWholeFileReportsErrors) {
  for (const std::string& path : {PathOf("absent"), dir_.string()}) {
    std::string error;
    EXPECT_FALSE(ReadWholeFile(path, &error).has_value());
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
  EXPECT_FALSE(ReadWholeFile(PathOf("absent")).has_value());  // no error sink needed
}

TEST_F(FileIoTest, ReadsLargeFileCompletely) {
  std::string big(300000, '\0');
  // Since 7 is odd, i * 7 runs through all 256 byte values every 256 positions, so NULs and line
  // ends appear throughout.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  const std::string target = PathOf("big.bin");
  ASSERT_TRUE(WriteFileAtomically(target, big));
  EXPECT_EQ(ReadWholeFile(target).value_or(""), big);
}

}  // namespace
}  // namespace tk
