/*
 * Runs the action that unregisters the files listed in a control file and checks what it starts,
 * in which order, and what it logs. Server programs are small scripts that add a line to a common
 * file, which thus records the starts. For libraries and type libraries the tests look at the
 * registry keys that must go or stay. The last test calls the building of the search path
 * directly.
 */
#include "setup/unregister.h"

#include <dlfcn.h>

#include "setup/launch.h"
#include "tests/setup/setup_fixture.h"

namespace tk::setup::test {
namespace {

class UnregisterTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    session_->SetProperty("INIFILE", "control.ini");
    session_->SetProperty("SystemFolder", "C:\\Windows\\System32\\");
    session_->SetProperty("LOGGINGMAX", "1");
    // Lies beside the root, not in it, and does not exist until a server program is started.
    calls_ = dir_ / "calls.txt";
  }
  void Control(const std::string& text) { WriteFile(Host("C:\\Temp\\Support\\control.ini"), text); }
  // A server program that notes its name and arguments.
  void ServerProgram(const std::string& windows_path) {
    const fs::path place = Host(windows_path);
    // The line is appended, so the file keeps the order of the starts over several programs.
    WriteFile(place, "#!/bin/sh\necho \"$(basename \"$0\") $*\" >> '" + calls_.string() + "'\n");
    fs::permissions(place, fs::perms::owner_all);
  }
  void Run() {
    std::string error;
    EXPECT_EQ(installer::RunCustomAction(*session_, TK_SETUPCOMP, "_KYB_UnRegisterFiles", &error), 0u)
        << error;
  }
  // No file means that no program ran, which gives an empty text, not the marker of ReadFile.
  std::string Calls() { return fs::exists(calls_) ? ReadFile(calls_) : ""; }

  fs::path calls_;
};

TEST_F(UnregisterTest, EntriesGoFromLastToFirstWithMaxCountAndMarks) {
  for (const char* name : {"A.EXE", "B.EXE", "C.EXE", "D.EXE", "CORE.EXE"})
    ServerProgram(std::string("C:\\PFiles\\App\\") + name);
  // With MaxCount=5 the action goes from 5 down to 1: C.EXE is started, 4 is empty and passed
  // over, CORE.EXE is left alone as a system core file, then B.EXE and A.EXE follow. Entry 7 lies
  // beyond the count. YES, yes and Yes mean the same.
  Control(
      "[RegisterFiles]\nMaxCount=5\n"
      "FileName1=A.EXE\nSearch1=MAIN:\\\nUnRegister1=YES\n"
      "FileName2=B.EXE\nSearch2=[INSTALLDIR]\nUnRegister2=yes\n"
      "FileName3=CORE.EXE\nSearch3=[INSTALLDIR]\nUnRegister3=yes\nSysCoreFile3=yes\n"
      "FileName5=C.EXE\nSearch5=[INSTALLDIR]\nUnRegister5=Yes\n"
      "FileName7=D.EXE\nSearch7=[INSTALLDIR]\nUnRegister7=YES\n");  // after a gap beyond MaxCount
  Run();
  EXPECT_EQ(Calls(), "C.EXE /UNREGSERVER\nB.EXE /UNREGSERVER\nA.EXE /UNREGSERVER\n");
  EXPECT_NE(LogText().find("Unreg. result: 0 - C:\\PFILES\\APP\\C.EXE (V-1)"), std::string::npos)
      << LogText();

  // Without MaxCount the gap ends the list.
  fs::remove(calls_);
  // Entry 2 does not exist, so the list ends after A.EXE and entry 3 is not reached.
  Control(
      "[RegisterFiles]\nFileName1=A.EXE\nSearch1=[INSTALLDIR]\nUnRegister1=YES\n"
      "FileName3=C.EXE\nSearch3=[INSTALLDIR]\nUnRegister3=YES\n");
  Run();
  EXPECT_EQ(Calls(), "A.EXE /UNREGSERVER\n");

  // An empty first entry: nothing at all.
  fs::remove(calls_);
  // Entry 2 is complete and within MaxCount, but without an entry 1 the list counts as empty.
  Control("[RegisterFiles]\nMaxCount=3\nFileName2=A.EXE\nSearch2=[INSTALLDIR]\nUnRegister2=YES\n");
  Run();
  EXPECT_EQ(Calls(), "");
}

TEST_F(UnregisterTest, ProgramsOutsideTheInstallationAreNeverStarted) {
  // Both programs exist and can be executed, so an empty record means that they were refused, not
  // that they were not found.
  ServerProgram("C:\\Windows\\System32\\SYS.EXE");
  ServerProgram("C:\\Windows\\System32\\Sub\\SUB.EXE");
  // Entry 1 names no folder and is still found in the system folder. Entry 3 is inside the
  // installation but has no file, which gives a different message.
  Control(
      "[RegisterFiles]\nFileName1=SYS.EXE\nUnRegister1=YES\n"
      "FileName2=SUB.EXE\nSearch2=WINSYS:\\Sub\nUnRegister2=YES\n"
      "FileName3=GONE.EXE\nSearch3=[INSTALLDIR]\nUnRegister3=YES\n");
  Run();
  EXPECT_EQ(Calls(), "");
  const std::string log = LogText();
  EXPECT_NE(log.find("C:\\Windows\\System32\\Sub\\SUB.EXE is outside the installation's folders"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("C:\\Windows\\System32\\SYS.EXE is outside"), std::string::npos);
  EXPECT_NE(log.find("C:\\PFiles\\App; GONE.EXE not found."), std::string::npos);
}

TEST_F(UnregisterTest, InProcessServersAndTypeLibrariesLoseTheirRegistrations) {
  const fs::path library = Host("C:\\PFiles\\App\\bin\\calc.dll");
  // copy_file does not make folders, so the target folder has to exist first.
  fs::create_directories(library.parent_path());
  fs::copy_file(TK_COM_TEST_SERVER, library);
  {
    void* module = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(module, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), 0);
    dlclose(module);
  }
  // Makes sure that the registration is there, or its absence after the run would prove nothing.
  ASSERT_NE(RegString(HKEY_CLASSES_ROOT, "TkTest.Calc.1\\CLSID", ""), "<no key>");
  // Plain text is enough, since the registration is found by the path in the registry and not by
  // the file's content.
  WriteFile(Host("C:\\PFiles\\App\\calc.tlb"), "type library");
  const char* kLib = "TypeLib\\{6F1D5C2A-0C47-4D5E-9B1E-2B7E3C0A1F99}";
  // Two versions of one library point to the same file, written in another case than on disk. Both
  // must be found, so that the whole key of the library goes.
  for (const char* version : {"\\1.0\\0\\win32", "\\1.1\\409\\win64"}) {
    HKEY k = CreateKey(HKEY_CLASSES_ROOT, (std::string(kLib) + version).c_str());
    const std::string path = "c:\\pfiles\\app\\CALC.TLB";
    RegSetValueEx(k, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()), path.size() + 1);
    RegCloseKey(k);
  }
  // This library belongs to another file and must survive the run.
  HKEY other = CreateKey(HKEY_CLASSES_ROOT, "TypeLib\\{00000000-0000-0000-0000-000000000001}\\1.0\\0\\win32");
  RegSetValueEx(other, "", 0, REG_SZ, reinterpret_cast<const BYTE*>("C:\\x.tlb"), 9);
  RegCloseKey(other);

  // The reference that is not closed is logged, and the run still goes on to both files.
  Control(
      "[Environment]\nSearchInPath1=[INSTALLDIR]bin\nSearchInPath2=[NOPE\n"
      "[RegisterFiles]\nFileName1=calc.tlb\nSearch1=MAIN:\\\nUnRegister1=YES\n"
      "FileName2=calc.dll\nSearch2=[INSTALLDIR]bin\\\nUnRegister2=YES\n");
  Run();
  EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, "TkTest.Calc.1\\CLSID", ""), "<no key>");
  EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, kLib, ""), "<no key>");
  EXPECT_NE(
      RegString(HKEY_CLASSES_ROOT, "TypeLib\\{00000000-0000-0000-0000-000000000001}\\1.0\\0\\win32", ""),
      "<no key>");
  const std::string log = LogText();
  // The result of a library is logged in hexadecimal, that of a type library as a plain 0.
  EXPECT_NE(log.find("Unreg. result: 0x00000000 - C:\\PFILES\\APP\\BIN\\CALC.DLL"), std::string::npos) << log;
  EXPECT_NE(log.find("Unreg. result: 0 - C:\\PFILES\\APP\\CALC.TLB"), std::string::npos) << log;
  EXPECT_NE(log.find("Unknown property in 'SearchInPath [*]': [NOPE"), std::string::npos) << log;
}

TEST_F(UnregisterTest, SearchPathEntriesExpandAndAnUnclosedReferenceIsLeftOut) {
  Control(
      "[Environment]\nSearchInPath1=[INSTALLDIR]bin\nSearchInPath2=[UNDEFINED]C:\\Tools\n"
      "SearchInPath3=C:\\Broken[\nSearchInPath4=C:\\Last\n");
  CRuntimeLogFile log;
  std::string added, all;
  // Copied into a string because the pointer from getenv may no longer be valid after setenv.
  const std::string path = std::getenv("PATH");
  // The place of C:\Last is put on the path beforehand, so that entry belongs in the full list but
  // not among the added ones.
  setenv("PATH", (Host("C:\\Last").string() + ":/usr/bin").c_str(), 1);  // already searched
  const int result = BuildSearchPath(Handle(), "C:\\Temp\\Support\\control.ini", added, all, log);
  setenv("PATH", path.c_str(), 1);
  // The entry "C:\Broken[" makes the result -1, yet the other entries are still used. An unknown
  // property expands to nothing, so "[UNDEFINED]C:\Tools" becomes "C:\Tools".
  EXPECT_EQ(result, -1);
  EXPECT_EQ(all, "C:\\PFiles\\App\\bin;C:\\Tools;C:\\Last;");
  EXPECT_EQ(added, "C:\\PFiles\\App\\bin;C:\\Tools;");
}

}  // namespace
}  // namespace tk::setup::test
