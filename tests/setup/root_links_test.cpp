// The custom actions on a session whose folders are symbolic links: every
// file they touch stays below the session's root. Links that lead out of it
// are refused (nothing is written, renamed or deleted there), links that
// stay inside are followed, and the setup log is the user's only.
#include <sys/stat.h>

#include "tests/setup/setup_fixture.h"

namespace tk::setup::test {
namespace {

class RootLinksTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    outside_ = dir_ / "outside";
    fs::create_directories(outside_);
  }
  UINT Run(const char* library, const char* action) {
    std::string error;
    const UINT rc = installer::RunCustomAction(*session_, library, action, &error);
    EXPECT_TRUE(error.empty()) << error;
    return rc;
  }
  // `windows_folder` (a folder of the session) becomes a link to `target`.
  void LinkFolder(std::string windows_folder, const fs::path& target) {
    std::replace(windows_folder.begin(), windows_folder.end(), '\\', '/');
    const fs::path place = root_ / "C" / windows_folder;
    fs::remove_all(place);
    fs::create_directories(place.parent_path());
    fs::create_directory_symlink(target, place);
  }
  // The files below the folder outside the root, with their contents.
  std::vector<std::string> OutsideFiles() const {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(outside_))
      if (e.is_regular_file()) files.push_back(fs::relative(e.path(), outside_).string() + "=" + ReadFile(e.path()));
    std::sort(files.begin(), files.end());
    return files;
  }

  fs::path outside_;
};

TEST_F(RootLinksTest, TheLogIsNotWrittenThroughALinkOutOfTheRoot) {
  LinkFolder("Logs", outside_);
  session_->SetProperty("LOGGINGMAX", "1");
  EXPECT_EQ(Run(TK_SETUPCOMP, "_KYB_SetDirs"), 0u);
  EXPECT_EQ(Run(TK_SETUPCUST, "Cust_ProcessAfterDataMove"), 0u);
  EXPECT_TRUE(OutsideFiles().empty());
  EXPECT_FALSE(session_->HostPath("C:\\Logs\\setup.log"));
  // The installer's own log still hears every entry.
  EXPECT_NE(std::find(messages_.messages.begin(), messages_.messages.end(), "KYB: DisplayProductLanguage is not set"),
            messages_.messages.end());

  // The log file itself a link out of the root: refused as well.
  fs::remove(root_ / "C" / "Logs");
  fs::create_directories(root_ / "C" / "Logs");
  fs::create_symlink(outside_ / "stolen.log", root_ / "C" / "Logs" / "setup.log");
  EXPECT_EQ(Run(TK_SETUPCOMP, "_KYB_SetDirs"), 0u);
  EXPECT_TRUE(OutsideFiles().empty());
  EXPECT_FALSE(fs::exists(outside_ / "stolen.log"));
}

TEST_F(RootLinksTest, TheLogIsTheUsersOnly) {
  EXPECT_EQ(Run(TK_SETUPCOMP, "_KYB_SetDirs"), 0u);
  struct stat st {};
  ASSERT_EQ(::stat(Host("C:\\Logs\\setup.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RootLinksTest, CopyFilesLeavesAComponentFolderOutsideTheRootAlone) {
  ASSERT_TRUE(session_->SetComponentState("CompLocal", INSTALLSTATE_ABSENT, INSTALLSTATE_LOCAL));
  ASSERT_EQ(Property("INSTALLDIR"), "C:\\PFiles\\App\\");
  WriteFile(outside_ / "tool.dl_", VersionedFile(2, 0, 0, 0));
  WriteFile(outside_ / "tool.dll", VersionedFile(1, 0, 0, 0));
  const std::vector<std::string> before = OutsideFiles();
  for (const fs::path& target : {outside_, fs::path("../../../outside")}) {
    SCOPED_TRACE(target);
    LinkFolder("PFiles\\App", target);
    EXPECT_EQ(Run(TK_SETUPCOMP, "_kyb_copyfiles"), 0u);
    EXPECT_EQ(OutsideFiles(), before);
    EXPECT_NE(Property("KYB_ERRORCOUNT"), "");
  }
  // Removal through the link deletes nothing either.
  session_->SetProperty("REMOVE", "ALL");
  ASSERT_TRUE(session_->SetComponentState("CompLocal", INSTALLSTATE_LOCAL, INSTALLSTATE_UNKNOWN));
  EXPECT_EQ(Run(TK_SETUPCOMP, "_kyb_copyfiles"), 0u);
  EXPECT_EQ(OutsideFiles(), before);
}

// The package's rows written out into a support folder that is a link out
// of the root: the control file and the setup programs go nowhere, and the
// actions that read them say so in the log.
TEST_F(RootLinksTest, RowsAreNotWrittenOutThroughASupportFolderOutOfTheRoot) {
  std::string support = Property("SUPPORTDIR");
  ASSERT_EQ(support.rfind("C:\\", 0), 0u) << support;
  if (support.back() == '\\') support.pop_back();
  LinkFolder(support.substr(3), outside_);
  EXPECT_EQ(Run(TK_SETUPCOMP, "_StreamOutSteuerdatei"), 0u);
  ASSERT_TRUE(session_->SetComponentState("CompLocal", INSTALLSTATE_ABSENT, INSTALLSTATE_LOCAL));
  EXPECT_EQ(Run(TK_SETUPCOMP, "_kyb_copyfiles"), 0u);
  EXPECT_TRUE(OutsideFiles().empty());
  EXPECT_NE(LogText().find("No files listed."), std::string::npos);
}

TEST_F(RootLinksTest, LinksThatStayInsideTheRootAreFollowed) {
  ASSERT_TRUE(session_->SetComponentState("CompLocal", INSTALLSTATE_ABSENT, INSTALLSTATE_LOCAL));
  const fs::path real = root_ / "D" / "Real" / "App";
  fs::create_directories(real);
  WriteFile(real / "tool.dl_", VersionedFile(2, 0, 0, 0));
  WriteFile(real / "tool.dll", VersionedFile(1, 0, 0, 0));
  for (const fs::path& target : {real, fs::path("../../D/Real/App")}) {
    SCOPED_TRACE(target);
    LinkFolder("PFiles\\App", target);
    EXPECT_EQ(Run(TK_SETUPCOMP, "_kyb_copyfiles"), 0u);
    EXPECT_EQ(ReadFile(real / "tool.dll"), VersionedFile(2, 0, 0, 0));
    EXPECT_FALSE(fs::exists(real / "tool.dl_"));
    EXPECT_EQ(session_->HostPath("C:\\PFiles\\App\\tool.dll"), real / "tool.dll");
    WriteFile(real / "tool.dl_", VersionedFile(2, 0, 0, 0));
    WriteFile(real / "tool.dll", VersionedFile(1, 0, 0, 0));
  }
}

TEST_F(RootLinksTest, ErasedFoldersTakeLinksNotWhatTheyName) {
  session_->SetProperty("INIFILE", "control.ini");
  WriteFile(outside_ / "keep.txt", "keep");
  fs::permissions(outside_ / "keep.txt", fs::perms::owner_read);
  WriteFile(Host("C:\\PFiles\\App\\Data\\a.txt"), "a");
  fs::create_directory_symlink(outside_, Host("C:\\PFiles\\App\\Data\\outside"));
  fs::create_symlink(outside_ / "keep.txt", Host("C:\\PFiles\\App\\Data\\keep.txt"));
  WriteFile(Host("C:\\Temp\\Support\\control.ini"), "[EraseDirs]\nDir1=[INSTALLDIR]Data\n");
  EXPECT_EQ(Run(TK_SETUPCOMP, "_KYB_EraseDirs"), 0u);
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "C" / "PFiles" / "App" / "Data")));
  EXPECT_EQ(OutsideFiles(), std::vector<std::string>{"keep.txt=keep"});
  EXPECT_EQ(fs::status(outside_ / "keep.txt").permissions() & fs::perms::owner_write, fs::perms::none);
  fs::permissions(outside_ / "keep.txt", fs::perms::owner_write, fs::perm_options::add);

  // A base folder that is a link out of the root is no base.
  LinkFolder("PFiles\\App", outside_);
  fs::create_directories(outside_ / "Data");
  WriteFile(outside_ / "Data" / "b.txt", "b");
  EXPECT_EQ(Run(TK_SETUPCOMP, "_KYB_EraseDirs"), 0u);
  EXPECT_EQ(ReadFile(outside_ / "Data" / "b.txt"), "b");
}

}  // namespace
}  // namespace tk::setup::test
