/*
 * Runs the setup's custom actions against a test session and checks what they leave behind. A test
 * seeds the properties, registry values and files it needs, calls an action by name through Run,
 * and then looks at the files, properties, registry, log or messages. For the erase action the
 * entries come from the control file, which Control writes first. The last test calls a function
 * exported by the module directly, without the session.
 */
#include "setup/control_file.h"

#include <dlfcn.h>

#include "tests/setup/setup_fixture.h"

namespace tk::setup::test {
namespace {

class ControlFileTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    // Has to be the name that Control writes under C:\Temp\Support, or the erase action would not
    // find the entries of the test.
    session_->SetProperty("INIFILE", "control.ini");
    session_->SetProperty("LOGGINGMAX", "1");
  }
  // The error text is checked apart from the code, so a test can expect a refusal such as 1625 and
  // still fail on a reported error.
  UINT Run(const char* action) {
    std::string error;
    const UINT rc = installer::RunCustomAction(*session_, TK_SETUPCOMP, action, &error);
    EXPECT_TRUE(error.empty()) << error;
    return rc;
  }
  void Control(const std::string& text) { WriteFile(Host("C:\\Temp\\Support\\control.ini"), text); }
  void SetRegString(const char* key, const char* name, const std::string& value) {
    HKEY k = CreateKey(HKEY_LOCAL_MACHINE, key);
    RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), value.size() + 1);
    RegCloseKey(k);
  }
};

TEST_F(ControlFileTest, StreamOutWritesTheControlFileAndTheSetupPrograms) {
  EXPECT_EQ(Run("_StreamOutSteuerdatei"), 0u);
  EXPECT_EQ(ReadFile(Host("C:\\Temp\\Support\\control.ini")),
            ReadFile(fs::path(TK_SETUP_PACKAGE_SOURCES) / "control.ini"));
  // Both programs are expected to hold the content of the same app.txt. start2.exe cannot be
  // streamed out, yet the action returns 0 and only logs it.
  const std::string app = ReadFile(fs::path(TK_SETUP_PACKAGE_SOURCES) / "app.txt");
  EXPECT_EQ(ReadFile(Host("C:\\Temp\\Support\\brelvon.dll")), app);
  EXPECT_EQ(ReadFile(Host("C:\\Temp\\Support\\start1.exe")), app);
  EXPECT_FALSE(fs::exists(Host("C:\\Temp\\Support\\start2.exe")));
  EXPECT_NE(LogText().find("Streaming out failed for: start2.exe"), std::string::npos);
}

TEST_F(ControlFileTest, EraseDirsDeletesOnlyBelowASetBase) {
  session_->SetProperty("CommonFilesFolder", "C:\\Common\\");
  SetRegString("SOFTWARE\\Korvath\\Kelbo\\MainProduct", "Path", "C:\\Main");
  for (const char* f : {"C:\\PFiles\\App\\Data\\a.txt", "C:\\PFiles\\App\\keep.txt", "C:\\Main\\Cache\\c.txt",
                        "C:\\Main\\keep.txt", "C:\\Windows\\win.ini", "C:\\Plain\\Folder\\p.txt",
                        "C:\\Common\\Korvath\\Tmp\\t.txt", "C:\\PFiles\\App\\Later\\l.txt"})
    WriteFile(Host(f), "x");
  // Dir1, Dir4 and Dir7 name folders below a base and go. Dir2 and Dir6 are a base itself, Dir3
  // has no base, and Dir5 climbs from C:\Common to C:\Windows; these stay. Dir10 follows a gap, as
  // there is no Dir9, and its folder stays as well.
  Control(
      "[MainProd]\nName=MainProduct\n[EraseDirs]\n"
      "Dir1=[INSTALLDIR]Data\nDir2=[INSTALLDIR]\nDir3=Plain\\Folder\nDir4=MAIN:Cache\n"
      "Dir5=[COMMONDIR]..\\..\\Windows\nDir6=MAIN:\\\nDir7=[COMMONDIR]\\Korvath\\Tmp\nDir8=[NODIR]x\n"
      "Dir10=[INSTALLDIR]Later\n");
  EXPECT_EQ(Run("_KYB_EraseDirs"), 0u);
  EXPECT_FALSE(fs::exists(Host("C:\\PFiles\\App\\Data")));
  EXPECT_FALSE(fs::exists(Host("C:\\Main\\Cache")));
  EXPECT_FALSE(fs::exists(Host("C:\\Common\\Korvath\\Tmp")));
  for (const char* f : {"C:\\PFiles\\App\\keep.txt", "C:\\Main\\keep.txt", "C:\\Windows\\win.ini",
                        "C:\\Plain\\Folder\\p.txt", "C:\\PFiles\\App\\Later\\l.txt"})
    EXPECT_TRUE(fs::exists(Host(f))) << f;
  const std::string log = LogText();
  EXPECT_NE(log.find("Directory  [INSTALLDIR]  cannot delete"), std::string::npos) << log;
  EXPECT_NE(log.find("Directory  Plain\\Folder  cannot delete"), std::string::npos);

  // A base that is a drive, or missing: nothing goes.
  SetRegString("SOFTWARE\\Korvath\\Kelbo\\MainProduct", "Path", "C:\\");
  session_->SetProperty("INSTALLDIR", "");
  WriteFile(Host("C:\\Cache\\c.txt"), "x");
  Control("[MainProd]\nName=MainProduct\n[EraseDirs]\nDir1=MAIN:Cache\nDir2=[INSTALLDIR]Later\n");
  EXPECT_EQ(Run("_KYB_EraseDirs"), 0u);
  EXPECT_TRUE(fs::exists(Host("C:\\Cache\\c.txt")));
  EXPECT_TRUE(fs::exists(Host("C:\\PFiles\\App\\Later\\l.txt")));

  // Without the product's key the shared path is the base.
  SetRegString("SOFTWARE\\Korvath\\Kelbo\\Global", "SharedPath", "C:\\Main\\");
  WriteFile(Host("C:\\Main\\Cache\\c.txt"), "x");
  Control("[MainProd]\nName=Other\n[EraseDirs]\nDir1=MAIN:Cache\n");
  EXPECT_EQ(Run("_KYB_EraseDirs"), 0u);
  EXPECT_FALSE(fs::exists(Host("C:\\Main\\Cache")));
  EXPECT_TRUE(fs::exists(Host("C:\\Main\\keep.txt")));
}

TEST_F(ControlFileTest, SetDirsChoosesTheMenuFolderAndSwitchesFolders) {
  session_->SetProperty("StartMenuFolder", "C:\\Classic\\");
  session_->SetProperty("KORVATH_AUTOMATION", "C:\\Automation\\");
  // PLUS and CLASSIC decide whatever the version, and a lower-case classic counts too. With an
  // empty or unknown place the version decides: 502 still gives the classic folder, 600 the
  // automation one.
  const struct {
    const char* place;
    const char* version;  // VersionNT
    const char* folder;
  } menus[] = {
      {"PLUS", "601", "C:\\Automation\\"}, {"PLUS", "501", "C:\\Automation\\"},
      {"classic", "601", "C:\\Classic\\"}, {"CLASSIC", "501", "C:\\Classic\\"},
      {"", "601", "C:\\Automation\\"},     {"", "600", "C:\\Automation\\"},
      {"", "501", "C:\\Classic\\"},        {"other", "502", "C:\\Classic\\"},
  };
  for (const auto& m : menus) {
    session_->SetProperty("STARTMENU_PLACE", m.place);
    session_->SetProperty("VersionNT", m.version);
    EXPECT_EQ(Run("_KYB_SetDirs"), 0u);
    EXPECT_EQ(Property("KORVATHMENUFOLDER"), m.folder) << m.place << " " << m.version;
  }
  session_->SetProperty("VersionNT", "601");
  const std::string alternative = Property("SWITCHDIR_1_ALT");
  ASSERT_FALSE(alternative.empty());
  // Entry 1 has a condition that holds, entry 2 one that cannot be parsed, and entry 3 gets none
  // here. The errors are logged but neither stop entry 1 nor change the return code.
  session_->SetProperty("SWITCHDIR_NUMBER", "3");
  session_->SetProperty("SWITCHDIR_1_CONDITION", "MODE = \"alt\"");
  session_->SetProperty("SWITCHDIR_2_CONDITION", "((");
  session_->SetProperty("MODE", "alt");
  const std::string before = Property("SWITCHDIR_1");
  EXPECT_EQ(Run("_KYB_SetDirs"), 0u);
  EXPECT_EQ(Property("SWITCHDIR_1"), alternative);
  // Rules out a first value that already was the alternative, which would pass the check above
  // without a switch.
  EXPECT_NE(before, alternative);
  const std::string log = LogText();
  EXPECT_NE(log.find(" Condition Error at:  SWITCHDIR_2_CONDITION= (("), std::string::npos) << log;
  EXPECT_NE(log.find(" cannot read ConditionalDestination !"), std::string::npos);
}

TEST_F(ControlFileTest, StandAloneStartIsRefusedWithoutAWindow) {
  RegCloseKey(CreateKey(HKEY_LOCAL_MACHINE, "Software\\Korvath\\Shared Tools\\CompSetup"));
  EXPECT_EQ(Run("_ExitIfStandAlone"), 1625u);
  EXPECT_EQ(Property("KYB_COMP_BREAK"), "1");
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, "Software\\Korvath\\Shared Tools\\CompSetup", "SetupSucceeded"),
            "-4");
  EXPECT_NE(std::find(messages_.messages.begin(), messages_.messages.end(),
                      "This shared component cannot be used alone!"),
            messages_.messages.end());

  // Cleared first, so that the empty value after the run shows that the action did not set it
  // again.
  session_->SetProperty("KYB_COMP_BREAK", "");
  session_->SetProperty("KYB_DEINST", "1");
  EXPECT_EQ(Run("_ExitIfStandAlone"), 0u);
  EXPECT_EQ(Property("KYB_COMP_BREAK"), "");
}

// As a setup script calls it: bound by name, the mode first.
TEST_F(ControlFileTest, UninstallDependencies) {
  void* library = ::dlopen(TK_SETUPCOMP, RTLD_NOW | RTLD_LOCAL);  // kept loaded, as the installer keeps it
  ASSERT_NE(library, nullptr) << ::dlerror();
  using Test = int (*)(const char* mode, const char* component);
  const auto test = reinterpret_cast<Test>(::dlsym(library, "TestUninstDependencies"));
  ASSERT_NE(test, nullptr);
  // The dependency takes two values, one naming a key and the other a value in it, so the answer
  // stays 0 until SOFTWARE\Other holds Uses.
  SetRegString("Software\\Korvath\\Shared Tools\\Comp\\Dependency1", "NoUninstIfKey", "SOFTWARE\\Other");
  SetRegString("Software\\Korvath\\Shared Tools\\Comp\\Dependency1", "NoUninstIfValueExists", "Uses");
  EXPECT_EQ(test("Post", "Comp"), 0) << "the value is not there";
  SetRegString("SOFTWARE\\Other", "Uses", "Comp");
  EXPECT_EQ(test("Post", "Comp"), 1);
  // Of the modes tried, only Post reports the dependency, though it is met by now.
  EXPECT_EQ(test("2", "Comp"), 0);
  EXPECT_EQ(test("pre", "Comp"), 0);
  EXPECT_EQ(test("Post", "Missing"), 0);
  EXPECT_EQ(test("Comp", "Post"), 0) << "no component of that name";
}

}  // namespace
}  // namespace tk::setup::test
