// A whole installation of the test package and its removal, as the installer
// runs the custom actions: the installer's own steps (files, keys of the
// Registry table, registrations) are done by the test.
#include <dlfcn.h>

#include <map>

#include "setup/setup_text.h"
#include "tests/setup/setup_fixture.h"

namespace tk::setup::test {
namespace {

using RegistryDump = std::map<std::string, std::string>;

// Every key and value below a root, as "path" and "path|value" -> data.
void Dump(HKEY root, const std::string& path, RegistryDump& out) {
  HKEY key = nullptr;
  // An empty path stands for the root itself, which is opened with a null subkey. A key that
  // cannot be opened is left out of the dump without a message, together with everything below it.
  if (RegOpenKeyEx(root, path.empty() ? nullptr : path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  out[path] = "";
  char name[1024];
  BYTE data[4096];
  for (DWORD i = 0;; ++i) {
    // RegEnumValue takes the buffer sizes in these variables and overwrites them with the lengths
    // it found, so they are set back to the full sizes on each pass. Otherwise a short name would
    // limit the room for the next one.
    DWORD name_size = sizeof name, data_size = sizeof data, type = 0;
    if (RegEnumValue(key, i, name, &name_size, nullptr, &type, data, &data_size) != ERROR_SUCCESS) break;
    // The data is kept as raw bytes of the stored length, so the terminating null of a string
    // counts too: "Ann" is kept as four bytes. The type is not recorded.
    out[path + "|" + name] = std::string(reinterpret_cast<char*>(data), data_size);
  }
  // The names of the children are collected before the key is closed and the recursion starts
  // after that, so the depth of the tree does not add to the handles held open here.
  const std::vector<std::string> children = detail::SubKeyNames(key);
  RegCloseKey(key);
  for (const std::string& child : children) Dump(root, path.empty() ? child : path + "\\" + child, out);
}

// The number of the root handle goes in front of each path, so the same path below two roots gives
// two entries and neither overwrites the other.
RegistryDump WholeRegistry() {
  RegistryDump all;
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS}) {
    RegistryDump one;
    Dump(root, "", one);
    for (auto& [k, v] : one) all[std::to_string(reinterpret_cast<std::uintptr_t>(root)) + ":" + k] = v;
  }
  return all;
}

class ScenarioTest : public SetupTest {
 protected:
  // The action's return code goes to the caller for comparison, while a text in error fails the
  // test here. A caller therefore sees both kinds of failure.
  UINT Run(const char* library, const char* action) {
    std::string error;
    const UINT rc = installer::RunCustomAction(*session_, library, action, &error);
    EXPECT_TRUE(error.empty()) << error;
    return rc;
  }
  void SetRegString(const char* key, const char* name, const std::string& value) {
    HKEY k = CreateKey(HKEY_LOCAL_MACHINE, key);
    // The size counts the terminating null, which belongs to REG_SZ data.
    RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), value.size() + 1);
    RegCloseKey(k);
  }
  // The installer's part: the folders of the installation hold these files.
  std::vector<fs::path> InstalledFiles() {
    // The same list serves to lay out the files and to delete them at the end, so a file added
    // here is covered in both places.
    return {Host("C:\\PFiles\\App\\local.txt"), Host("C:\\PFiles\\App\\bin\\calc.dll"),
            Host("C:\\PFiles\\App\\calc.tlb"), Host("C:\\PFiles\\App\\SERVER.EXE")};
  }
};

// Works in three phases: build an older installation and take a snapshot of registry and files,
// install over it, then remove and compare with the snapshot. The keys of the older installation
// are part of the snapshot, so the removal must leave them as they were.
TEST_F(ScenarioTest, InstallMigrateAndUninstallLeaveNothingBehind) {
  // An older installation of the product.
  SetRegString("SOFTWARE\\Korvath\\Kelbo\\Tool", "RegPath", "Korvath\\Tool\\5.1");
  SetRegString("SOFTWARE\\Korvath\\Kelbo\\Tool", "Path", "C:\\PFiles\\App\\");
  SetRegString("SOFTWARE\\Korvath\\Tool\\5.1\\General\\Setup", "InstComps", "E1M0");
  SetRegString("SOFTWARE\\Korvath\\Tool\\5.1\\General\\UserInfo", "Name", "Ann");
  // Two of the three languages in the properties below, GERMAN and FRENCH, are listed here;
  // ENGLISH is not.
  SetRegString("SOFTWARE\\Korvath\\Tool\\General\\InstLanguages", "Applications", "GERMAN,FRENCH");
  SetRegString("Software\\Korvath\\Kelbo\\Global", "ReadmeStartEntry", "Readme");
  // These parent keys are made before the snapshot because the registrations below them come and
  // go during the test. A parent made only later and then left behind would count as a difference.
  for (const char* key : {"CLSID", "TypeLib"}) RegCloseKey(CreateKey(HKEY_CLASSES_ROOT, key));
  // The snapshot has to come after the last key of the older installation and before the first
  // action, or the final comparison would mix up the two.
  const RegistryDump registry_before = WholeRegistry();
  const std::vector<std::string> files_before = AllFiles();

  const std::map<std::string, std::string> properties = {{"LOGGINGMAX", "1"},
                                                         {"INIFILE", "control.ini"},
                                                         {"WindowsFolder", "C:\\Windows\\"},
                                                         {"StartMenuFolder", "C:\\Menu\\"},
                                                         {"LANG_AV_PRODUCT", "1031 1033"},
                                                         {"SystemLanguageID", "1031"},
                                                         {"REG_KEY", "Tool"},
                                                         {"RK_KELBO", "Tool"},
                                                         {"INST_PROD_NAME", "Tool"},
                                                         {"INST_VERSION", "5.1"},
                                                         {"PRODUCTVERSIONTYPE", "FULLVERSION"},
                                                         {"RP_COMPANY", "Korvath"},
                                                         {"RP_PRIVATE", "Tool"},
                                                         {"DLG_PRODUCT_LANGUAGE", "1"},
                                                         {"DLG_CUSTOMER_INFORMATION", "1"},
                                                         {"DLG_CUSTOM_SETUP", "1"},
                                                         {"LANG_COUNT", "3"},
                                                         {"LANG1_NAME", "GERMAN"},
                                                         {"LANG1_ID", "1031"},
                                                         {"LANG2_NAME", "ENGLISH"},
                                                         {"LANG2_ID", "1033"},
                                                         {"LANG3_NAME", "FRENCH"},
                                                         {"LANG3_ID", "1036"},
                                                         {"KYB_CALLED_EXTERNAL", "1"},
                                                         {"LANG_LIST_INST_NAMES", "GERMAN,FRENCH"},
                                                         {"LANG_STARTNAME", "GERMAN"}};
  for (const auto& [name, value] : properties) session_->SetProperty(name, value);

  // Installation: the user interface sequence migrates the settings.
  session_->SetProperty("INSTALLDIR", "");
  // INSTALLDIR was emptied just before, so the path expected next can only come from the Path
  // value of the older installation.
  EXPECT_EQ(Run(TK_SETUPCUST, "ReadInstalledVersionSettings"), 0u);
  EXPECT_EQ(Property("INSTALLDIR"), "C:\\PFiles\\App\\");
  EXPECT_EQ(Property("USERNAME"), "Ann");
  // The properties are joined, so "11" means that two of them are "1" and the third is empty, in
  // line with the two languages of the older installation.
  EXPECT_EQ(Property("LANG1_INST") + Property("LANG2_INST") + Property("LANG3_INST"), "11");
  INSTALLSTATE installed = 0, action = 0;
  // The call fills in the present state and the requested one. Only the requested state is
  // checked, as that is what the migration decides.
  MsiGetFeatureState(Handle(), "EX01", &installed, &action);
  EXPECT_EQ(action, INSTALLSTATE_LOCAL);
  MsiGetFeatureState(Handle(), "EXAMPLES", &installed, &action);
  EXPECT_EQ(action, INSTALLSTATE_LOCAL);  // "E" is in "E1M0"
  MsiGetFeatureState(Handle(), "VRCONVERTER", &installed, &action);
  EXPECT_EQ(action, INSTALLSTATE_ABSENT);

  // The execute sequence.
  EXPECT_EQ(Run(TK_SETUPCOMP, "_ExitIfStandAlone"), 0u);
  EXPECT_EQ(Run(TK_SETUPCOMP, "_StreamOutSteuerdatei"), 0u);
  // From absent to local means that the component is being installed. The removal below sets the
  // opposite pair before its actions run.
  ASSERT_TRUE(session_->SetComponentState("CompLocal", INSTALLSTATE_ABSENT, INSTALLSTATE_LOCAL));
  // WriteFile also makes the folders. The text is a mere placeholder, and the next steps replace
  // it for the two files that have to be loaded or started.
  for (const fs::path& f : InstalledFiles()) WriteFile(f, "file");
  // The placeholder already lies at this path, so without overwrite_existing the copy would fail.
  fs::copy_file(TK_COM_TEST_SERVER, Host("C:\\PFiles\\App\\bin\\calc.dll"),
                fs::copy_options::overwrite_existing);
  // The script prints its working directory. The log is searched for that line after the removal,
  // which proves both that it was started and in which folder.
  WriteFile(Host("C:\\PFiles\\App\\SERVER.EXE"), "#!/bin/sh\necho \"unregistered in $(pwd)\"\n");
  // A newly written file has no execute permission, and the script could not be started without
  // it.
  fs::permissions(Host("C:\\PFiles\\App\\SERVER.EXE"), fs::perms::owner_all);
  // These four keys stand in for the installer's Registry table. They are created before the
  // actions and deleted by the test itself at the end.
  RegCloseKey(CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvath\\Takro"));
  RegCloseKey(CreateKey(HKEY_CURRENT_USER, "Software\\Korvath\\Takro"));
  RegCloseKey(CreateKey(HKEY_LOCAL_MACHINE, "Software\\Korvath\\Shared Tools\\Tool"));
  RegCloseKey(CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvath\\Tool\\General\\Languages"));
  {
    // The library is registered from its installed place, so the registration refers to the copy
    // that the removal has to deal with.
    void* module = dlopen(Host("C:\\PFiles\\App\\bin\\calc.dll").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    ASSERT_EQ(reinterpret_cast<HRESULT (*)()>(dlsym(module, "DllRegisterServer"))(), 0);
    dlclose(module);
  }
  // A type library is registered by keys alone. The default value, the one with the empty name,
  // holds the path of the file.
  HKEY lib = CreateKey(HKEY_CLASSES_ROOT, "TypeLib\\{6F1D5C2A-0C47-4D5E-9B1E-2B7E3C0A1F99}\\1.0\\0\\win32");
  const std::string tlb = "C:\\PFiles\\App\\calc.tlb";
  RegSetValueEx(lib, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(tlb.c_str()), tlb.size() + 1);
  RegCloseKey(lib);
  EXPECT_EQ(Run(TK_SETUPCOMP, "_KYB_WriteRegistryValues"), 0u);
  EXPECT_EQ(Run(TK_SETUPCOMP, "_KYB_CreateShortcuts"), 0u);
  EXPECT_EQ(Run(TK_SETUPCUST, "Cust_ProcessAfterDataMove"), 0u);
  // This file is not in InstalledFiles, so the test does not delete it. The removal actions must
  // do so, or the App folder is not empty when its turn comes below.
  WriteFile(Host("C:\\PFiles\\App\\Data\\user.dat"), "made by the program");

  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvath\\Takro", "Version"), "5.1");
  EXPECT_TRUE(fs::exists(Host("C:\\PFiles\\App\\Editor.desktop")));
  EXPECT_TRUE(fs::exists(Host("C:\\Menu\\Velumar\\Hilfe.desktop")));
  // The inner folder takes its name from the ReadmeStartEntry value stored at the start.
  EXPECT_TRUE(fs::exists(Host("C:\\Menu\\Velumar\\Readme\\Readme.desktop")));
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvath\\Tool\\General\\Languages", "Current"),
            "GERMAN");
  // RegString gives "<no key>" only when the key cannot be opened, so this tests that the key
  // exists, whatever it holds.
  EXPECT_NE(RegString(HKEY_CLASSES_ROOT, "TkTest.Calc.1\\CLSID", ""), "<no key>");

  // Removal.
  session_->SetProperty("KYB_DEINST", "1");
  ASSERT_TRUE(session_->SetComponentState("CompLocal", INSTALLSTATE_LOCAL, INSTALLSTATE_ABSENT));
  // Unregistering comes before the files are deleted, because the library must still be loaded and
  // the server program still be started.
  EXPECT_EQ(Run(TK_SETUPCOMP, "_KYB_UnRegisterFiles"), 0u);
  EXPECT_EQ(Run(TK_SETUPCOMP, "_KYB_RemoveShortcuts"), 0u);
  EXPECT_EQ(Run(TK_SETUPCOMP, "_KYB_EraseDirs"), 0u);
  // SERVER.EXE lies in App, yet the directory expected is App\bin: the working directory is not
  // simply the program's own folder.
  EXPECT_NE(LogText().find("CreateProcess, StdOut: unregistered in " + Host("C:\\PFiles\\App\\bin").string()),
            std::string::npos);
  // The installer's part: files, folders and the keys of its Registry table.
  for (const fs::path& f : InstalledFiles()) EXPECT_TRUE(fs::remove(f)) << f;
  // Removing a path that does not exist gives false, and a folder that still holds something is an
  // error. The list therefore runs from the inside out, such as bin, App, PFiles, and shows on the
  // way that nothing unexpected is left in them.
  for (const char* folder : {"C:\\PFiles\\App\\bin", "C:\\PFiles\\App", "C:\\PFiles", "C:\\Menu\\Velumar",
                             "C:\\Menu", "C:\\Temp\\Support\\control.ini", "C:\\Temp\\Support\\brelvon.dll",
                             "C:\\Temp\\Support\\start1.exe", "C:\\Temp\\Support\\MBRegEntries.ini",
                             "C:\\Temp\\Support\\MBShortcuts.ini", "C:\\Windows\\Installer", "C:\\Windows"})
    EXPECT_TRUE(fs::remove(Host(folder))) << folder << " not there or not empty";
  for (const char* key : {"SOFTWARE\\Korvath\\Takro", "Software\\Korvath\\Shared Tools\\Tool",
                          "Software\\Korvath\\Shared Tools", "SOFTWARE\\Korvath\\Tool\\General\\Languages"})
    EXPECT_EQ(detail::DeleteKeyTree(HKEY_LOCAL_MACHINE, key), ERROR_SUCCESS) << key;
  EXPECT_EQ(detail::DeleteKeyTree(HKEY_CURRENT_USER, "Software\\Korvath\\Takro"), ERROR_SUCCESS);
  // Creating the Takro key also made these two parents, which the snapshot does not hold. The
  // inner one goes first, since RegDeleteKey refuses a key that has subkeys.
  RegDeleteKey(HKEY_CURRENT_USER, "Software\\Korvath");
  RegDeleteKey(HKEY_CURRENT_USER, "Software");
  fs::remove(Host("C:\\Logs\\setup.log"));  // kept by the installer; compared without it

  EXPECT_EQ(WholeRegistry(), registry_before);
  std::vector<std::string> expected = files_before;
  // The log may or may not be in the first list; erase does nothing when it is not there.
  std::erase(expected, "root/C/Logs/setup.log");
  EXPECT_EQ(AllFiles(), expected);
  std::vector<std::string> left;
  // AllFiles lists regular files only, so this second walk is needed to find empty folders left
  // behind. The ones expected are the log and support folders, with their parents, that exist
  // before any action. The walk has no fixed order, hence the sort.
  for (const auto& e : fs::recursive_directory_iterator(root_)) left.push_back(fs::relative(e.path(), root_));
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"C", "C/Logs", "C/Temp", "C/Temp/Support"}));
}

}  // namespace
}  // namespace tk::setup::test
