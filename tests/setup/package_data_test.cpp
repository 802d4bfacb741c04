/*
 * Checks the helpers that read a setup package and its surroundings: table rows written out as
 * files, property references, ini values, file versions, registry strings and the removal of
 * folder trees. The tests call them directly and judge the result code together with the text or
 * files produced. Windows paths go through Host() before the test touches the files itself, while
 * paths below dir_ are host paths already.
 */
#include "setup/package_data.h"

#include "tests/setup/setup_fixture.h"

namespace tk::setup::test {
namespace {

using PackageDataTest = SetupTest;

TEST_F(PackageDataTest, BinaryRowsAreWrittenOutByName) {
  const std::string target = "C:\\Temp\\Support\\list.ini";
  fs::create_directories(Host("C:\\Temp\\Support"));
  WriteFile(Host(target), std::string(5000, 'x'));  // overwritten from the start
  EXPECT_EQ(StreamOutBinaryRow(Handle(), "MBRegEntries", target), 0);
  EXPECT_EQ(ReadFile(Host(target)), ReadFile(fs::path(TK_SETUP_PACKAGE_SOURCES) / "reg_entries.ini"));

  // A name the table does not hold, also one that would change the query
  // were it pasted into it, finds no row and makes no file.
  for (const char* row : {"NoSuchRow", "x' OR Name<>'", "KYBCopyFiles' OR '1'='1"}) {
    EXPECT_EQ(StreamOutBinaryRow(Handle(), row, "C:\\Temp\\Support\\other.ini"), -4) << row;
    EXPECT_FALSE(fs::exists(Host("C:\\Temp\\Support\\other.ini"))) << row;
  }
}

TEST_F(PackageDataTest, TableRowsAreWrittenOutAsFilesOfTheirNames) {
  fs::create_directories(Host("C:\\Icons"));
  EXPECT_EQ(StreamOutTableRows(Handle(), "Icon", "C:\\Icons\\"), 0);
  EXPECT_EQ(ReadFile(Host("C:\\Icons\\first.ico")),
            ReadFile(fs::path(TK_SETUP_PACKAGE_SOURCES) / "copy_files.ini"));
  EXPECT_TRUE(fs::exists(Host("C:\\Icons\\second.ico")));
  // A table name is never part of a query's text unquoted.
  EXPECT_EQ(StreamOutTableRows(Handle(), "Icon` WHERE `Name` <> '", "C:\\Icons\\"), -6);
  EXPECT_EQ(StreamOutTableRows(Handle(), "NoSuchTable", "C:\\Icons\\"), -6);
}

TEST_F(PackageDataTest, PropertyReferencesAreExpandedOnce) {
  session_->SetProperty("X", "1");
  session_->SetProperty("R", "[X]");
  // An inserted value is not searched again, so "[R]" stops at "[X]" and does not go on to "1". An
  // undefined property becomes empty text and still counts as success; an open or empty bracket
  // gives -1 and leaves the text unchanged.
  struct Case {
    const char* in;
    const char* out;
    int result;
  } cases[] = {{"a[X]b", "a1b", 0}, {"a[Undefined]b", "ab", 0}, {"a[b", "a[b", -1},
               {"[R]", "[X]", 0},   {"x[]y", "x[]y", -1},       {"[X][X]", "11", 0}};
  for (const Case& c : cases) {
    std::string text = c.in;
    EXPECT_EQ(ExpandProperties(Handle(), text), c.result) << c.in;
    EXPECT_EQ(text, c.out) << c.in;
  }
}

TEST_F(PackageDataTest, SupportFolderAndIniValues) {
  session_->SetProperty("SUPPORTDIR", "C:\\Temp\\Support\\");
  session_->SetProperty("INIFILE", "control.ini");
  EXPECT_EQ(GetSupportDir(Handle()), "C:\\Temp\\Support\\");
  EXPECT_EQ(GetControlFilePath(Handle()), "C:\\Temp\\Support\\control.ini");

  const fs::path ini = dir_ / "list.ini";
  WriteFile(ini,
            "[Files]\r\nName = value with blanks \r\nQuoted=\"q\"\r\nEmpty=\r\n[Other]\r\nName=other\r\n"
            "[Long]\r\nCut=" +
                std::string(3000, 'z') + "\r\n");
  std::string out;
  // The result is the length of the value: 17 characters, without the blank at the end of the
  // line. Section and key are found regardless of case.
  EXPECT_EQ(GetProfString(ini, "files", "name", out), 17);
  EXPECT_EQ(out, "value with blanks");
  EXPECT_EQ(GetProfString(ini, "Files", "Quoted", out), 1);
  EXPECT_EQ(out, "q");
  // An empty value and a missing key cannot be told apart by the result: both give -1.
  EXPECT_EQ(GetProfString(ini, "Files", "Empty", out), -1);
  EXPECT_EQ(GetProfString(ini, "Files", "Missing", out), -1);
  EXPECT_EQ(out, "");
  // The 3000 characters are cut to 2047, and -2 tells the caller that the value is not whole.
  EXPECT_EQ(GetProfString(ini, "Long", "Cut", out), -2);
  EXPECT_EQ(out.size(), 2047u);
  EXPECT_EQ(GetProfSectionNames(ini), (std::vector<std::string>{"Files", "Other", "Long"}));
}

TEST_F(PackageDataTest, FileVersionsAndFolderTrees) {
  WriteFile(dir_ / "v.dll", VersionedFile(5, 1, 2, 18));
  WriteFile(dir_ / "plain.txt", "no version here");
  EXPECT_EQ(GetFileVers(dir_ / "v.dll"), "5.1.2.18");
  // Failures come back as text in place of a version: "-1" for a file without one, "-2" for a file
  // that is missing.
  EXPECT_EQ(GetFileVers(dir_ / "plain.txt"), "-1");
  EXPECT_EQ(GetFileVers(dir_ / "missing.dll"), "-2");

  const fs::path tree = dir_ / "tree";
  WriteFile(tree / "sub" / "ro.txt", "read-only");
  // A file without write permission must not stop the removal, nor must the slash at the end of
  // the path. A tree that does not exist counts as removed.
  fs::permissions(tree / "sub" / "ro.txt", fs::perms::owner_read);
  WriteFile(tree / "a.txt", "a");
  EXPECT_EQ(DeleteDirectoryTree(tree.string() + "/"), 0);
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_EQ(DeleteDirectoryTree(dir_ / "never"), 0);
}

TEST_F(PackageDataTest, StateNamesRegistryStringsAndCommonPath) {
  EXPECT_EQ(InstallStateName(3), "INSTALLSTATE_LOCAL");
  EXPECT_EQ(InstallStateName(-7), "INSTALLSTATE_NOTUSED");
  // 6 lies just above the highest install state, INSTALLSTATE_DEFAULT with 5.
  EXPECT_EQ(InstallStateName(6), "UNDEFINED - NO STATE - ERROR");

  std::string out;
  EXPECT_FALSE(GetCommonPath(out));
  // The codes tell the cases apart: -3 for a missing key, -2 for a missing value in an existing
  // key, and 1 for a value that is there but empty.
  EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvath\\Kelbo\\Global", "SharedPath", out), -3);
  HKEY key = CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvath\\Kelbo\\Global");
  // The size includes the closing zero byte: 9 characters and 1 make 10.
  RegSetValueEx(key, "SharedPath", 0, REG_SZ, reinterpret_cast<const BYTE*>("D:\\Shared"), 10);
  RegSetValueEx(key, "Empty", 0, REG_SZ, nullptr, 0);
  RegCloseKey(key);
  EXPECT_TRUE(GetCommonPath(out));
  // The stored path has no backslash at its end; GetCommonPath adds it.
  EXPECT_EQ(out, "D:\\Shared\\");
  EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvath\\Kelbo\\Global", "Empty", out), 1);
  EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvath\\Kelbo\\Global", "Missing", out), -2);
}

}  // namespace
}  // namespace tk::setup::test
