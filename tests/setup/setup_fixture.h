// Every test runs an installer session on the test package with a root
// folder, a registry store and a message log of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/file_io.h"
#include "platform/installer/session.h"
#include "platform/registry/registry.h"
#include "platform/registry/store.h"
#include "setup/log_file.h"

namespace tk::setup::test {

namespace fs = std::filesystem;

// What the installer's log receives.
class MessageLog : public installer::IMessageSink {
 public:
  // Keeps the text and drops the kind. The answer 1 is the value of IDOK, so a message never stops
  // an action.
  int OnMessage(INSTALLMESSAGE kind, const std::string& text) override {
    messages.push_back(text);
    return 1;
  }
  std::vector<std::string> messages;
};

// Gives each test a temporary folder that holds the root of the installation and the registry
// store. A derived fixture must call this SetUp before it touches session_, and handles opened in
// a test must be closed before TearDown counts them.
class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place, so the string must be writable and holds the name of
    // the new folder afterwards.
    std::string pattern = (fs::temp_directory_path() / "tksetup-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    root_ = dir_ / "root";
    fs::create_directories(root_);
    // The variable is set before the store is reset and the package opened, so that the store is
    // taken up anew with this test's own file.
    setenv("TK_REGISTRY", (dir_ / "registry.db").c_str(), 1);
    registry::ResetDefaultStore();
    ResetLevelCounters();
    OpenPackage(TK_SETUP_PACKAGE);
  }
  void TearDown() override {
    // The session goes first, so that handles it may hold are not counted as left open by the
    // test. It also holds a pointer to messages_, which must outlive it.
    session_.reset();
    EXPECT_EQ(registry::DefaultStore().OpenHandleCount(), 0u) << "registry handles left open";
    // The store is let go before its file is deleted with the folder.
    registry::ResetDefaultStore();
    unsetenv("TK_REGISTRY");
    fs::remove_all(dir_);
  }

  void OpenPackage(const char* package) {
    // An earlier session ends before the new one is opened on the same root folder, so a test can
    // call this again.
    session_.reset();
    std::string error;
    session_ = installer::Session::Open(package, root_, &error);
    ASSERT_TRUE(session_) << error;
    session_->SetMessageSink(&messages_);
    session_->SetProperty("LOGFILENAME", "C:\\Logs\\setup.log");
    fs::create_directories(root_ / "C" / "Logs");
    fs::create_directories(Host(Property("SUPPORTDIR")));  // the installer makes it before any action
  }

  MSIHANDLE Handle() const { return session_->Handle(); }
  std::string Property(const std::string& name) const { return session_->Property(name); }

  // The place of an installation path; the test fails when there is none.
  fs::path Host(const std::string& windows_path) const {
    auto p = session_->HostPath(windows_path);
    EXPECT_TRUE(p) << windows_path;
    // EXPECT_TRUE does not end the test, so a harmless path inside the root keeps the caller
    // going.
    return p.value_or(root_ / "none");
  }

  static void WriteFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    // The stream is a temporary and closes at the end of this statement, so the bytes are in the
    // file when the function returns.
    std::ofstream(file, std::ios::binary) << bytes;
  }
  static std::string ReadFile(const fs::path& file) {
    // The marker tells a file that is not there from an empty one.
    return ReadWholeFile(file.string()).value_or("<missing>");
  }

  std::string LogText() const { return ReadFile(Host("C:\\Logs\\setup.log")); }

  // Every file under the test's folder, relative to it.
  std::vector<std::string> AllFiles() const {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir_))
      if (e.is_regular_file()) files.push_back(fs::relative(e.path(), dir_).string());
    // The directory walk has no fixed order; sorting makes two lists comparable.
    std::sort(files.begin(), files.end());
    return files;
  }

  // Opens the key or creates it along with its parents. The caller owns the handle and must close
  // it.
  static HKEY CreateKey(HKEY root, const char* path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
  }
  // A string value, or "<none>".
  static std::string RegString(HKEY root, const char* path, const char* name) {
    HKEY key = nullptr;
    // A key that cannot be opened gives "<no key>", which tests use to tell it from a key without
    // the value.
    if (RegOpenKeyEx(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
    char buf[1024];
    DWORD size = sizeof buf, type = 0;
    LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? std::string(buf) : "<none>";
  }

  fs::path dir_, root_;
  std::unique_ptr<installer::Session> session_;
  MessageLog messages_;
};

// A file with a version resource of the given version.
inline std::string VersionedFile(unsigned a, unsigned b, unsigned c, unsigned d) {
  std::string bytes = "MZ some code before the resource";
  bytes.resize(40, '\0');
  const char key[] = "V\0S\0_\0V\0E\0R\0S\0I\0O\0N\0_\0I\0N\0F\0O\0\0";
  // The key holds nulls between its letters, so it is appended by length. It is 31 bytes long and
  // ends at 71; the padding below then brings the size to 72, a multiple of four.
  bytes.append(key, sizeof key - 1);
  while (bytes.size() % 4) bytes += '\0';
  auto word = [&](unsigned v) {
    // The low byte comes first: 0x00050001 is written as 01 00 05 00.
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  word(0xFEEF04BD);
  word(0x00010000);
  // Two parts share one word, so 5 and 1 give 0x00050001. A part must fit in 16 bits, or it would
  // spill into its neighbour.
  word(a << 16 | b);
  word(c << 16 | d);
  bytes += "the rest of the resource";
  return bytes;
}

// Lines of a text with CR LF line ends.
inline std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find("\r\n", pos);
    // A last line without a line end still counts. A line end at the very end adds no empty line:
    // "a", CR LF, CR LF, "b" gives "a", "" and "b".
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

}  // namespace tk::setup::test
