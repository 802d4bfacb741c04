// Start-up of the program as the host starts it ("-Embedding"): the
// failures that end it, with their messages.
#include <gmock/gmock.h>

#include "platform/base/sanitizers.h"
#include "platform/registry/registry.h"
#include "platform/registry/store.h"
#include "tests/app_main/app_main_fixture.h"

namespace startup_test {

using app_main_fixture::Beside;
using app_main_fixture::Result;
using ::testing::HasSubstr;

class StartupTest : public app_main_fixture::EditorTest {};

// Each case starts the editor in a child process with its own environment and expects exit code 1
// plus the message on the error stream. Texts are matched as substrings, so other output around
// them does no harm.
TEST_F(StartupTest, FailuresEndStartUpWithTheirMessages) {
  // A copy of the program without resource files beside it.
  const std::string lonely = dir_ + "/bin/tkeditor";
  std::filesystem::create_directories(dir_ + "/bin");
  // The target directory has to exist first: copy_file creates no directories and throws when it
  // fails.
  std::filesystem::copy_file(Beside("tkeditor"), lonely);
  std::filesystem::create_directories(dir_ + "/nores");
  {
    // The file exists and can be read but holds no project, so the failure comes from its content
    // and not from a missing path.
    std::ofstream bad(dir_ + "/bad.tkp", std::ios::binary);
    bad << "not a project";
  }
  struct Case {
    const char* what;
    std::string program;
    std::vector<std::pair<const char*, std::string>> env;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no language resources",
       lonely,
       {{"TK_RESOURCE_DIR", dir_ + "/nores"}},
       "Error loading default resource DLL\ntkresb.xml\nPlease contact your Korvath representative to get "
       "the "
       "resource DLLs\n\nProgram will be terminated!"},
      {"the host registration fails",
       Beside("tkeditor"),
       {{"TK_PROJECT", dir_ + "/bad.tkp"}},
       "Der Editor kann sich beim Host nicht anmelden."},
  };
  for (const Case& c : cases) {
    for (const auto& [name, value] : c.env) ::setenv(name, value.c_str(), 1);
    Result r = Editor({"-Embedding"}, "startup", c.program);
    // Removed again so that one case's variables do not reach the next; an earlier value of the
    // same name is not put back.
    for (const auto& [name, value] : c.env) ::unsetenv(name);
    EXPECT_EQ(1, r.code) << c.what;
    EXPECT_THAT(r.err, HasSubstr(c.message)) << c.what;
  }
}

#if TK_ASAN
// Started from any environment, the program's leak check at exit does not
// read dynamic TLS through __tls_get_addr: with the toolkit's threads still
// running at exit that way misread a loaded server module's block and
// crashed the check.
TEST_F(StartupTest, TheLeakCheckAtExitReadsTlsFromTheThreads) {
  const char* saved = std::getenv("ASAN_OPTIONS");
  // Copied because the pointer from getenv may become invalid once setenv changes the variable;
  // afterwards the pointer is only tested for null.
  const std::string keep = saved ? saved : "";
  ::setenv("ASAN_OPTIONS", "help=1", 1);
  // With help=1 the sanitizer runtime of the child lists its flags and their current values at
  // start. This process read its own options when it started and is not affected.
  Result r = Editor({"-RegServer"});
  if (saved)
    ::setenv("ASAN_OPTIONS", keep.c_str(), 1);
  else
    ::unsetenv("ASAN_OPTIONS");
  EXPECT_EQ(0, r.code) << r.err;
  EXPECT_THAT(r.out + r.err,
              HasSubstr("intercept_tls_get_addr\n\t\t- Intercept __tls_get_addr. (Current Value: false)"));
}
#endif

TEST_F(StartupTest, AUserStartWithoutADisplayIsRefused) {
  Result r = Editor({});
  EXPECT_EQ(1, r.code);
  EXPECT_THAT(r.err, HasSubstr("no display"));
}


// A value of the registry store as stored (type and bytes); empty when the
// key or the value is missing.
std::string RegValue(HKEY root, const std::string& key, const char* name) {
  HKEY handle = nullptr;
  if (RegOpenKeyEx(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return {};
  DWORD type = 0, size = 0;
  std::string bytes;
  // The first query passes no buffer and yields only type and size; the second fills a buffer of
  // that size. The stored terminator counts, so "/FB/" comes back as 5 bytes, while a missing
  // value gives 0.
  if (RegQueryValueEx(handle, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
    bytes.resize(size);
    if (RegQueryValueEx(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size) != ERROR_SUCCESS)
      bytes.clear();
  }
  RegCloseKey(handle);
  return bytes;
}

TEST_F(StartupTest, RegistrationAndTheProgramListAttribute) {
  const std::string linkList = "SOFTWARE\\Korvath\\Ovrin\\2.0\\General\\UDA\\Baustein\\Z9_linklist";
  // An expected value of one NUL byte means an empty string is stored; an empty expected value
  // means there is no such entry. Hence the explicit lengths: a plain literal would end at its
  // first NUL.
  struct Case {
    const char* what;
    bool declaredBefore;
    std::string value;
    std::string blocks;
  };
  const std::vector<Case> cases = {
      {"declared by the first start", false, std::string("\0", 1), std::string("/FB/\0", 5)},
      {"an existing declaration stays as it is", true, "", std::string("/FB/FC/\0", 8)},
  };
  ASSERT_EQ(0, Ovrin({"create-project", "Plant"}).code);
  int n = 0;
  for (const Case& c : cases) {
    ::setenv("TK_REGISTRY", (dir_ + "/registry" + std::to_string(++n) + ".db").c_str(), 1);
    // The reset is repeated whenever the store file changes hands: after the path changes, after
    // the seeding and before the results are read.
    tk::registry::ResetDefaultStore();
    if (c.declaredBefore) {
      HKEY key = nullptr;
      ASSERT_EQ(ERROR_SUCCESS, RegCreateKey(HKEY_LOCAL_MACHINE, linkList.c_str(), &key));
      // The 8 is the length of "/FB/FC/" with its terminator (7 + 1); a seeded case with another
      // text needs another count.
      ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key, "Blocks", 0, REG_SZ,
                                             reinterpret_cast<const BYTE*>(c.blocks.data()), 8));
      RegCloseKey(key);
    }
    tk::registry::ResetDefaultStore();
    ASSERT_EQ(0, Editor({"-RegServer"}).code) << c.what;
    Result r = Ovrin({"editor", "--hwnd"});
    ASSERT_EQ(0, r.code) << c.what << "\n" << r.err;
    ASSERT_TRUE(WaitUntilEditorGone());
    tk::registry::ResetDefaultStore();
    EXPECT_EQ(Beside("tkeditor") + std::string(1, '\0'),
              RegValue(HKEY_CLASSES_ROOT, "CLSID\\{193697AB-66D0-41CB-B825-557753267749}\\LocalServer32", ""))
        << c.what;
    EXPECT_EQ(c.value, RegValue(HKEY_LOCAL_MACHINE, linkList, "Value")) << c.what;
    EXPECT_EQ(c.blocks, RegValue(HKEY_LOCAL_MACHINE, linkList, "Blocks")) << c.what;
    tk::registry::ResetDefaultStore();
  }
}

}  // namespace startup_test
