/*
 * Runs the actions that create and remove shortcuts and checks the link files, icons, folders,
 * registry values and log lines they leave. The fixture sets the properties and keys for this, and
 * the tests then vary the language properties and call Run. CompLocal is marked as being installed
 * for the creation and has to be switched to being removed before the removal runs. The last test
 * needs no session and checks the text of a link file directly.
 */
#include "setup/shortcuts.h"

#include "tests/setup/setup_fixture.h"

namespace tk::setup::test {
namespace {

class ShortcutsTest : public SetupTest {
 protected:
  void SetUp() override {
    // The base class opens the session that the following lines use.
    SetupTest::SetUp();
    session_->SetProperty("LOGGINGMAX", "1");
    session_->SetProperty("WindowsFolder", "C:\\Windows\\");
    session_->SetProperty("StartMenuFolder", "C:\\Menu\\");
    session_->SetProperty("LANG_AV_PRODUCT", "1031,2055,1033");
    session_->SetProperty("REG_KEY", "Tool");
    RegCloseKey(CreateKey(HKEY_LOCAL_MACHINE, "Software\\Korvath\\Shared Tools\\Tool"));
    HKEY global = CreateKey(HKEY_LOCAL_MACHINE, "Software\\Korvath\\Kelbo\\Global");
    // The size 9 is the eight letters of the name and the terminating null.
    RegSetValueEx(global, "ReadmeStartEntry", 0, REG_SZ, reinterpret_cast<const BYTE*>("Liesmich"), 9);
    RegCloseKey(global);
    ASSERT_TRUE(session_->SetComponentState("CompLocal", INSTALLSTATE_ABSENT, INSTALLSTATE_LOCAL));
  }
  void Run(const char* action) {
    std::string error;
    EXPECT_EQ(installer::RunCustomAction(*session_, TK_SETUPCOMP, action, &error), 0u) << error;
  }
  bool Exists(const std::string& windows_path) { return fs::exists(Host(windows_path)); }
  std::string IconFolder() { return "C:\\Windows\\Installer\\" + Property("ProductCode") + "_Icon\\"; }
};

TEST_F(ShortcutsTest, SelectedShortcutsAreCreatedAndRemovedWithTheirFolders) {
  // The primary language is in the low ten bits: 2055 is 0x0807 and 1031 is 0x0407, so both give
  // 7.
  session_->SetProperty("SystemLanguageID", "2055");  // same primary language as 1031
  Run("_KYB_CreateShortcuts");
  const fs::path editor = Host("C:\\PFiles\\App\\Editor.desktop");
  const fs::path app = Host("C:\\PFiles\\App\\");
  // In the Exec line a percent sign starts a field code, so the argument %1 is written as %%1. The
  // comment is not a command and keeps its quotes, $HOME and %f unchanged.
  EXPECT_EQ(ReadFile(editor),
            "[Desktop Entry]\nType=Application\nName=Editor\n"
            "Comment=The editor \"quoted\" $HOME %f\n"
            "Exec=\"" +
                (app / "tkeditor.exe").string() +
                "\" \"-open\" \"%%1\" \"Setup\" \"Test\"\n"
                "Path=" +
                app.string() + "\n");
  EXPECT_TRUE(Exists(IconFolder() + "first.ico"));
  EXPECT_TRUE(Exists(IconFolder() + "second.ico"));
  EXPECT_TRUE(Exists("C:\\Menu\\Velumar\\Hilfe.desktop"));
  EXPECT_TRUE(Exists("C:\\Menu\\Velumar\\Liesmich\\Readme.desktop"));
  EXPECT_FALSE(Exists("C:\\PFiles\\App\\Shared.desktop")) << "component being removed";
  // A link must land neither beside the drive folders nor above the root.
  EXPECT_FALSE(fs::exists(root_ / "outside.desktop"));
  EXPECT_FALSE(fs::exists(dir_ / "outside.desktop"));
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, "Software\\Korvath\\Shared Tools\\Tool", "CreatedShortCutPath"),
            "C:\\Menu\\Velumar\\Liesmich\\");
  const std::string log = LogText();
  EXPECT_NE(log.find("** ERROR: Shortcutname: Name empty"), std::string::npos);
  // The list asks for icon 2 of a file that holds none: the link is saved
  // without one.
  EXPECT_NE(log.find("** ERROR: SetIconLocation failed: " + IconFolder() + "first.ico,2"), std::string::npos);
  EXPECT_NE(ReadFile(Host("C:\\Menu\\Velumar\\Hilfe.desktop")).find("Icon=" + Host(IconFolder()).string()),
            std::string::npos);
  // The entry without a name must be dropped, not saved as a link called just ".desktop".
  EXPECT_EQ(log.find("\\.desktop"), std::string::npos);

  // A second run finds the read-me folder made and stores nothing.
  HKEY tool = CreateKey(HKEY_LOCAL_MACHINE, "Software\\Korvath\\Shared Tools\\Tool");
  // With the value deleted, one found after the second run could only have been stored by that
  // run.
  RegDeleteValue(tool, "CreatedShortCutPath");
  RegCloseKey(tool);
  Run("_KYB_CreateShortcuts");
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, "Software\\Korvath\\Shared Tools\\Tool", "CreatedShortCutPath"),
            "<none>");
  // The value is put back as the first run stored it, because the removal needs it to know the
  // read-me folder as one that this setup made.
  tool = CreateKey(HKEY_LOCAL_MACHINE, "Software\\Korvath\\Shared Tools\\Tool");
  const std::string made = "C:\\Menu\\Velumar\\Liesmich\\";
  RegSetValueEx(tool, "CreatedShortCutPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(made.c_str()),
                made.size() + 1);
  RegCloseKey(tool);

  // Removal while the component is still installed locally.
  ASSERT_TRUE(session_->SetComponentState("CompLocal", INSTALLSTATE_LOCAL, INSTALLSTATE_ABSENT));
  Run("_KYB_RemoveShortcuts");
  EXPECT_FALSE(fs::exists(editor));
  EXPECT_FALSE(Exists("C:\\Menu\\Velumar\\Liesmich\\Readme.desktop"));
  EXPECT_FALSE(Exists("C:\\Menu\\Velumar\\Hilfe.desktop"));
  EXPECT_FALSE(Exists("C:\\Windows\\Installer\\" + Property("ProductCode") + "_Icon"));
  EXPECT_FALSE(Exists("C:\\Menu\\Velumar\\Liesmich")) << "the read-me folder this setup made goes";
  EXPECT_TRUE(Exists("C:\\Menu\\Velumar")) << "the package's own folder stays";
}

TEST_F(ShortcutsTest, StartMenuLanguageDecidesLanguageShortcuts) {
  // One row holds the system's and the user's language, the languages on offer and whether the
  // German link is expected.
  struct Case {
    const char* system;
    const char* user;
    const char* offered;
    bool german;
  };
  const Case cases[] = {
      {"1031", "", "1031,2055,1033", true},
      {"2055", "", "1031,2055,1033", true},
      {"1033", "", "1031,2055,1033", false},
      {"2055", "", "1031,1033", false},   // not offered: 1033
      {"2055", "", "12055,1033", false},  // identifiers compare whole
      {"", "1031", "1031", true},         // the user's language when the system's is unset
  };
  for (const Case& c : cases) {
    session_->SetProperty("SystemLanguageID", c.system);
    // Set in every round, also to an empty text, so that the value of an earlier row does not
    // carry over.
    session_->SetProperty("UserLanguageID", c.user);
    session_->SetProperty("LANG_AV_PRODUCT", c.offered);
    Run("_KYB_CreateShortcuts");
    EXPECT_EQ(Exists("C:\\Menu\\Velumar\\Hilfe.desktop"), c.german) << c.system << " " << c.offered;
    // The link is deleted after each row, or one made earlier would pass for a result of the next.
    // Removing a link that was not made does no harm.
    fs::remove(Host("C:\\Menu\\Velumar\\Hilfe.desktop"));
  }
}

TEST(DesktopEntryTest, ValuesStayOnOneLineAndArgumentsAreQuoted) {
  // The line break in the name becomes a backslash and an n, so "Exec=evil" stays part of the name
  // and does not become a line of its own. The two empty arguments at the end leave out the lines
  // for folder and icon.
  const std::string text =
      DesktopEntryText("N\nExec=evil", "two\nlines", "/p/a b", "x\"y $z `c` 50%", "", "");
  // The arguments are split at blanks and quoted one by one. Quote, dollar and backquote are
  // escaped twice, once for the quoting and once for the value in the file, so $z is preceded by
  // two backslashes. The percent sign is doubled.
  EXPECT_EQ(text,
            "[Desktop Entry]\nType=Application\nName=N\\nExec=evil\nComment=two\\nlines\n"
            "Exec=\"/p/a b\" \"x\\\\\"y\" \"\\\\$z\" \"\\\\`c\\\\`\" \"50%%\"\n");
}

}  // namespace
}  // namespace tk::setup::test
