// The files kept beside a project: a source's text in a file of its own that
// the project names, private to the user, replaced by each import and gone
// with the source.
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "host/objbase/objbase.h"
#include "tests/ovrin/ovrin_fixture.h"

namespace ovrin_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SourceFilesTest : public OvrinTest {
 protected:
  void SetUp() override {
    OvrinTest::SetUp();
    mask_ = umask(022);  // what most users have: new files readable by all
    folder_ = project_ + ".sources";
  }
  void TearDown() override {
    umask(mask_);
    OvrinTest::TearDown();
  }
  // The file the source's attribute names.
  std::string Named(const std::string& source) {
    Result shown = Run({"--tsv", "show", source});
    const std::string mark = "attr 0x8001\tstring ";
    const std::size_t at = shown.out.find(mark);
    if (at == std::string::npos) return "";
    return shown.out.substr(at + mark.size(), shown.out.find('\n', at) - at - mark.size());
  }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder_, ec))
      names.insert(e.path().filename().string());
    return names;
  }
  static unsigned Mode(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
  }
  void Import(const std::string& source, const std::string& text) {
    const std::string in = dir_ + "/in.txt";
    WriteFile(in, text);
    Result r = Run({"import", source, in});
    ASSERT_EQ(0, r.code) << r.err;
  }
  int Id(const std::string& ref) {
    Result shown = Run({"--tsv", "show", ref});
    const std::size_t at = shown.out.find("identity\t");
    return at == std::string::npos ? 0 : std::stoi(shown.out.substr(shown.out.find(' ', at) + 1));
  }
  mode_t mask_ = 0;
  std::string folder_;
};

TEST_F(SourceFilesTest, EachImportWritesAFileOfTheUsersOnlyThatTheProjectNames) {
  Make();
  Import("Main", "first\n");
  EXPECT_EQ(0700u, Mode(folder_));
  const std::string first = Named("Main");
  EXPECT_EQ(folder_, std::filesystem::path(first).parent_path().string());
  EXPECT_EQ(0600u, Mode(first));
  EXPECT_EQ("first\n", ReadFile(first));

  Import("Main", "second\n");
  const std::string second = Named("Main");
  EXPECT_EQ("second\n", ReadFile(second));
  EXPECT_EQ(0600u, Mode(second));
  EXPECT_THAT(Files(), ElementsAre(std::filesystem::path(second).filename().string()));

  // What an earlier version left: a folder others may enter and a file all
  // may read, named "<id>.awl"; beside it what an interrupted import left,
  // and files that are not the source's.
  const std::string id = std::to_string(Id("Main"));
  ASSERT_EQ(0, chmod(folder_.c_str(), 0755));
  const std::string old = folder_ + "/" + id + ".awl";
  WriteFile(old, "old\n");
  ASSERT_EQ(0, chmod(old.c_str(), 0644));
  ASSERT_EQ(0, Run({"set", "Main", "0x8001", "string", old}).code);
  WriteFile(folder_ + "/" + id + ".Ab12Cd.awl", "left over\n");
  const std::set<std::string> others = {id + "0.Ab12Cd.awl", "1" + id + ".awl", id + ".awl.bak", "notes.txt"};
  for (const std::string& name : others) WriteFile(folder_ + "/" + name, "kept\n");
  Import("Main", "third\n");
  EXPECT_EQ(0700u, Mode(folder_));
  const std::string third = Named("Main");
  EXPECT_EQ("third\n", ReadFile(third));
  std::set<std::string> left = others;
  left.insert(std::filesystem::path(third).filename().string());
  EXPECT_EQ(left, Files());
}

TEST_F(SourceFilesTest, DeletingASourceOrItsFolderRemovesTheirFilesAndNothingElse) {
  Make();
  ASSERT_EQ(0, Run({"create", "source", "Other"}).code);
  ASSERT_EQ(0, Run({"create", "source", "Elsewhere"}).code);
  Import("Main", "main\n");
  Import("Other", "other\n");
  // A source whose attribute names a file outside the folder.
  const std::string outside = dir_ + "/outside.awl";
  WriteFile(outside, "mine\n");
  ASSERT_EQ(0, Run({"set", "Elsewhere", "0x8001", "string", outside}).code);
  const std::string other = std::filesystem::path(Named("Other")).filename().string();

  ASSERT_EQ(0, Run({"delete", "Main"}).code);
  EXPECT_THAT(Files(), ElementsAre(other));
  ASSERT_EQ(0, Run({"delete", "Elsewhere"}).code);
  EXPECT_EQ("mine\n", ReadFile(outside));

  // The whole source folder goes with the files of its sources.
  ASSERT_EQ(AUT_OK, AUTOpenProject(project_.c_str(), 0));
  HAUTOBJ folder = AUTFindObject(AUT_TYPE_SOURCE_CONTAINER, nullptr, nullptr);
  ASSERT_NE(nullptr, folder);
  const std::string ref = "#" + std::to_string(AUTGetObjectID(folder));
  AUTCloseProject();
  Result r = Run({"delete", ref});
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_THAT(Files(), IsEmpty());
}

}  // namespace
}  // namespace ovrin_test
