// The make result file the editor writes for the host: a new one is the
// user's only, an existing one keeps its mode and gets the lines appended.
#include "app/tkeditor/message_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "online/compile_messages.h"

namespace message_file_test {
namespace {

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

TEST(MessageFileTest, ANewFileIsTheUsersOnlyAndAnOldOneKeepsItsMode) {
  std::string dir = (std::filesystem::temp_directory_path() / "message_file_XXXXXX").string();
  ASSERT_NE(nullptr, mkdtemp(dir.data()));
  CCompileMessageList list(nullptr, 0);
  CCompileMessageCopy error;
  error.reserved = 1;
  error.message = gc_message{0, 0, 0, 0, 7649};
  error.text = "message";
  list.AddMessage(error);
  const mode_t mask = umask(022);

  const std::string made = dir + "/made.txt";
  EXPECT_NE(-1, WriteMessageFile(made, list));
  EXPECT_EQ(0600u, ModeOf(made));

  const std::string shared = dir + "/shared.txt";
  std::ofstream(shared, std::ios::binary) << "earlier\r\n";
  ASSERT_EQ(0, chmod(shared.c_str(), 0640));
  EXPECT_NE(-1, WriteMessageFile(shared, list));
  EXPECT_EQ(0640u, ModeOf(shared));
  std::ifstream in(shared, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(0u, text.find("earlier\r\n"));
  EXPECT_NE(std::string::npos, text.find(" 1de1 ")) << text;

  umask(mask);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace message_file_test
