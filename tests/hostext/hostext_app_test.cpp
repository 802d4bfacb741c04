/*
 * Checks the extension's application object against a temporary host folder and the registry
 * values that name it. InitInstance works out the host and editor folders and the language calls
 * then look for their files there, so each test calls it first. The last test shows that nothing
 * loads without an absolute host folder.
 */
#include "hostext/hostext_app.h"

#include <gtest/gtest.h>

#include "tests/hostext/hostext_fixture.h"
#include "tests/support/temp_registry.h"

TK_TEMP_REGISTRY_ENVIRONMENT("hostext");

namespace tk::hostext {
namespace {

using HostextApp = tk::testing::HostInstallation;

TEST_F(HostextApp, FindsFoldersAndLoadsTheHostLanguage) {
  CTkhostextApp app;
  ASSERT_TRUE(app.InitInstance()) << app.Error();
  EXPECT_EQ(app.HostDirectory(), host_.string());
  EXPECT_EQ(app.EditorDirectory(), editor_.string());
  // '\0' means that no load was tried yet; a failed one leaves ' ' instead.
  EXPECT_EQ(app.LoadedLetter(), '\0');

  ASSERT_TRUE(app.LoadHostLanguage()) << app.Error();
  // The registry's current language is English, whose extension value is "b"; the letter is kept
  // in upper case.
  EXPECT_EQ(app.LoadedLetter(), 'B');
  EXPECT_EQ(app.HelpFile(), (editor_ / "tkhelpb.hlp").string());
  EXPECT_EQ(app.LanguageFile(), (editor_ / "res" / "tkresb.xml").string());
  EXPECT_EQ(app.String(50163), "Sequencer");

  // A relative path is taken from the host folder, and the folder need not exist: nothing creates
  // Editor here.
  tk::testing::SetHostValue("Applications\\tkeditor", "Path", "Editor");
  ASSERT_TRUE(app.InitInstance());
  EXPECT_EQ(app.EditorDirectory(), (host_ / "Editor").string());
}

TEST_F(HostextApp, LettersInEitherCaseAndAnEarlierFileReplaced) {
  CTkhostextApp app;
  ASSERT_TRUE(app.InitInstance());
  ASSERT_TRUE(app.LoadLanguage('a'));
  EXPECT_EQ(app.LoadedLetter(), 'A');
  EXPECT_EQ(app.String(50163), "Ablaufsteuerung");
  EXPECT_TRUE(app.LoadLanguage('A'));  // the same letter: nothing to load

  ASSERT_TRUE(app.LoadLanguage('B'));
  EXPECT_EQ(app.String(50163), "Sequencer");
  EXPECT_EQ(app.LanguageFile(), (editor_ / "res" / "tkresb.xml").string());

  // A letter without a file: the next call tries again, the texts stay.
  EXPECT_FALSE(app.LoadLanguage('c'));
  EXPECT_EQ(app.LoadedLetter(), ' ');
  EXPECT_NE(app.Error(), "");
  EXPECT_EQ(app.String(50163), "Sequencer");
  EXPECT_TRUE(app.LoadLanguage('b'));
  EXPECT_EQ(app.LoadedLetter(), 'B');
  EXPECT_FALSE(app.LoadLanguage('x'));
  EXPECT_FALSE(app.LoadLanguage('\0'));
}

TEST_F(HostextApp, AMissingOrRelativeHostFolderIsAnError) {
  // A language file in the working folder must never be found.
  const std::filesystem::path previous = std::filesystem::current_path();
  // With the host folder as working folder, "." would really lead to the language files; elsewhere
  // the refusals would prove little.
  std::filesystem::current_path(host_);
  for (const char* host : {"", "."}) {
    SCOPED_TRACE(host);
    if (*host == '\0')
      tk::testing::RemoveHostValue("General\\Paths", "Ovrin_Dir");
    else
      tk::testing::SetHostValue("General\\Paths", "Ovrin_Dir", host);
    CTkhostextApp app;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_NE(app.Error(), "");
    EXPECT_EQ(app.EditorDirectory(), "");
    EXPECT_FALSE(app.LoadLanguage('b'));
    EXPECT_EQ(app.LoadedLetter(), ' ');
    EXPECT_EQ(app.String(50163), std::nullopt);
  }
  // Must come before TearDown deletes the host folder, which is still the working folder.
  std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace tk::hostext
