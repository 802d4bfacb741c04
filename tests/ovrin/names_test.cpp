// Names on the command line and in the output: how objects are named and
// found, and what reaches scripts, terminals and exported files.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "host/objbase/objbase.h"
#include "tests/ovrin/ovrin_fixture.h"

namespace ovrin_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST_F(OvrinTest, SourcesCannotBeNamedLikeABlockOrAnId) {
  Make();
  for (const char* name : {"fb5", "FB6", "Db7", "fc0010", "SFC17", "sfc1", "#6", "#x"}) {
    Result r = Run({"create", "source", name});
    EXPECT_EQ(tk::ovrin::kUsage, r.code) << name;
    EXPECT_THAT(r.err, HasSubstr("is named like")) << name;
    Result renamed = Run({"rename", "Main", name});
    EXPECT_EQ(tk::ovrin::kUsage, renamed.code) << name;
  }
  // Names that only resemble one are fine.
  for (const char* name : {"FB", "FB5a", "fb 5", "FBX1", "DB-1", "x#6", "SFC", "SF5"})
    EXPECT_EQ(0, Run({"create", "source", name}).code) << name;
  EXPECT_THAT(Run({"--tsv", "list", "source"}).out, Not(HasSubstr("\tfb5\t")));
}

TEST_F(OvrinTest, BlockNumbersAreDecimal) {
  Make();
  struct Case {
    std::vector<std::string> args;
    std::string created;
  } cases[] = {
      {{"create", "fb", "010"}, "FB10"},
      {{"create", "fc", "0008"}, "FC8"},
      {{"create", "db", "0"}, "DB0"},
  };
  for (const Case& c : cases) {
    Result r = Run(c.args);
    ASSERT_EQ(0, r.code) << r.err;
    EXPECT_THAT(r.out, HasSubstr("created " + c.created + " ")) << c.args[2];
  }
  for (const char* bad : {"0x10", "1e3", "+5", " 5", "5 ", "-1", "65536", "08a"})
    EXPECT_EQ(tk::ovrin::kUsage, Run({"create", "fb", bad}).code) << bad;
  // A block reference is decimal too: fb010 is FB10, never FB8.
  EXPECT_EQ(0, Run({"create", "fb", "8"}).code);
  Result show = Run({"--tsv", "show", "fb010"});
  ASSERT_EQ(0, show.code) << show.err;
  EXPECT_THAT(show.out, HasSubstr("name\tFB10\n"));
  EXPECT_THAT(show.out, HasSubstr("attr 0x1200008\tshort 10\n"));
  // The system functions of a new project are named the same way.
  EXPECT_THAT(Run({"--tsv", "show", "sfc017"}).out, HasSubstr("name\tSFC17\n"));
}

TEST_F(OvrinTest, RenamingABlockRenumbersIt) {
  Make();
  Result r = Run({"rename", "FB5", "fb06"});
  ASSERT_EQ(0, r.code) << r.err;
  Result show = Run({"--tsv", "show", "FB6"});
  ASSERT_EQ(0, show.code) << show.err;
  EXPECT_THAT(show.out, HasSubstr("name\tFB6\n"));
  EXPECT_THAT(show.out, HasSubstr("attr 0x1200008\tshort 6\n"));
  EXPECT_THAT(show.out, HasSubstr("attr 0x1200FA8\tstring 00006\n"));
  EXPECT_NE(0, Run({"show", "FB5"}).code);
  // FB5 is free again; two blocks of one kind never share a number.
  ASSERT_EQ(0, Run({"create", "fb", "5"}).code);
  EXPECT_EQ(tk::ovrin::kFailed, Run({"rename", "FB5", "FB6"}).code);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } refused[] = {
      {{"rename", "FB6", "Conveyor"}, "FB<number>"},
      {{"rename", "FB6", "DB6"}, "FB<number>"},
      {{"rename", "FB6", "FB70000"}, "FB<number>"},
      {{"rename", "FB6", ""}, "empty"},
      {{"set", "FB6", "4097", "string", ""}, "empty"},
      {{"set", "FB6", "4097", "string", "Conveyor"}, "FB<number>"},
      {{"set", "FB6", "4097", "long", "5"}, "name is a text"},
      {{"set", "FB6", "0x1200008", "short", "5"}, "rename"},
      {{"set", "FB6", "0x1200FA8", "string", "00005"}, "rename"},
      {{"set", "Main", "4097", "string", ""}, "empty"},
  };
  for (const Case& c : refused) {
    Result bad = Run(c.args);
    EXPECT_EQ(tk::ovrin::kUsage, bad.code) << c.args[0] << " " << c.args.back();
    EXPECT_THAT(bad.err, HasSubstr(c.message)) << c.args[0] << " " << c.args.back();
  }
  // Through `set`, the name follows the same rules as `rename`.
  ASSERT_EQ(0, Run({"set", "FB6", "4097", "string", "FB16"}).code);
  EXPECT_THAT(Run({"--tsv", "show", "FB16"}).out, HasSubstr("attr 0x1200008\tshort 16\n"));
  ASSERT_EQ(0, Run({"set", "Main", "4097", "string", "Conveyor"}).code);
  EXPECT_EQ(0, Run({"show", "Conveyor"}).code);
  Result list = Run({"--tsv", "list", "fb"});
  EXPECT_THAT(list.out, HasSubstr("\tFB5\t"));
  EXPECT_THAT(list.out, HasSubstr("\tFB16\t"));
  EXPECT_THAT(list.out, Not(HasSubstr("\tFB6\t")));
}

// Objects that the command line would name alike, made through the store
// as another program could have made them.
TEST_F(OvrinTest, ResolutionNeverPicksAnotherObjectThanTheOneNamed) {
  Make();
  ASSERT_EQ(AUT_OK, AUTOpenProject(project_.c_str(), 0));
  HAUTOBJ sources = AUTFindObject(AUT_TYPE_SOURCE_CONTAINER, nullptr, nullptr);
  ASSERT_NE(nullptr, sources);
  HAUTOBJ likeBlock = AUTCreateWithName(AUT_TYPE_SOURCE, sources, "FB5", 0);
  HAUTOBJ likeId = AUTCreateWithName(AUT_TYPE_SOURCE, sources, "#1", 0);
  HAUTOBJ plain = AUTCreateWithName(AUT_TYPE_SOURCE, sources, "fb7", 0);
  ASSERT_NE(nullptr, likeBlock);
  std::string blockSourceId = "#" + std::to_string(AUTGetObjectID(likeBlock));
  std::string plainId = "#" + std::to_string(AUTGetObjectID(plain));
  ASSERT_NE(nullptr, likeId);
  AUTCloseProject();

  struct Case {
    std::string ref;
    std::string shows;  // the name shown, or the start of the error
  } cases[] = {
      {"FB5", "ambiguous"},
      {"fb5", "name\tFB5\ntype\tFunction block\n"},  // a block's name; the source is "FB5"
      {"#1", "ambiguous"},
      {blockSourceId, "name\tFB5\ntype\tSource\n"},
      {"fb7", "name\tfb7\ntype\tSource\n"},  // no FB7: the source of that name
      {plainId, "name\tfb7\n"},
      {"fb07", "no block or source"},          // FB7, not the source fb7
      {"#0" + plainId.substr(1), "name\tfb7\n"},
      {"#" + plainId.substr(1) + "0", "no object"},
      {"#-1", "bad object id"},
      {"#0x1", "bad object id"},
  };
  for (const Case& c : cases) {
    Result r = Run({"--tsv", "show", c.ref});
    std::string all = r.out + r.err;
    EXPECT_THAT(all, HasSubstr(c.shows)) << c.ref;
    bool found = c.shows.rfind("name", 0) == 0;
    EXPECT_EQ(found, r.code == 0) << c.ref;
  }
}

TEST_F(OvrinTest, ScriptOutputIsEscapedAndNothingIsCut) {
  Make();
  std::string odd = "a\tb\nc\\d";
  std::string longName(5000, 'n');
  ASSERT_EQ(0, Run({"create", "source", odd}).code);
  ASSERT_EQ(0, Run({"create", "source", longName}).code);
  Result list = Run({"--tsv", "list", "source"});
  ASSERT_EQ(0, list.code) << list.err;
  EXPECT_THAT(list.out, HasSubstr("\tSource\ta\\tb\\nc\\\\d\tPlant/Program/Sources/a\\tb\\nc\\\\d\n"));
  EXPECT_THAT(list.out, HasSubstr("\tPlant/Program/Sources/" + longName + "\n"));
  // Every line has four fields.
  std::size_t lines = 0, start = 0;
  for (std::size_t nl; (nl = list.out.find('\n', start)) != std::string::npos; start = nl + 1, ++lines) {
    std::string line = list.out.substr(start, nl - start);
    EXPECT_EQ(3, std::count(line.begin(), line.end(), '\t')) << line;
  }
  EXPECT_EQ(3u, lines);
  Result show = Run({"--tsv", "show", longName});
  ASSERT_EQ(0, show.code) << show.err;
  EXPECT_THAT(show.out, HasSubstr("path\tPlant/Program/Sources/" + longName + "\n"));
  ASSERT_EQ(0, Run({"set-user", "Main", "k\tey", "line1\nline2"}).code);
  EXPECT_THAT(Run({"--tsv", "show", "Main"}).out, HasSubstr("user k\\tey\tline1\\nline2\n"));
}

TEST_F(OvrinTest, ControlCharactersNeverReachATerminalRaw) {
  Make();
  std::string esc = "evil\x1b]0;title\x07\x1b[2J\xc2\x9b" "1m";
  ASSERT_EQ(0, Run({"create", "source", esc}).code);
  for (bool tsv : {false, true}) {
    std::vector<std::string> args = {"list"};
    if (tsv) args.insert(args.begin(), "--tsv");
    Result r = Run(args);
    ASSERT_EQ(0, r.code);
    EXPECT_THAT(r.out, Not(HasSubstr("\x1b"))) << tsv;
    EXPECT_THAT(r.out, Not(HasSubstr("\x07"))) << tsv;
    EXPECT_THAT(r.out, Not(HasSubstr("\xc2\x9b"))) << tsv;
    EXPECT_THAT(r.out, HasSubstr("evil\\x1b]0;title\\x07")) << tsv;
  }
  // Messages name the object escaped too.
  Result missing = Run({"show", "no\x1b[2Jsuch"});
  EXPECT_THAT(missing.err, Not(HasSubstr("\x1b"))) << missing.err;
  // A source's text reaches a terminal escaped, a pipe or file byte for byte.
  std::string text = "line\r\nred \x1b[31mtext\x1b[0m\tend\n";
  std::string in = dir_ + "/in.txt";
  WriteFile(in, text);
  ASSERT_EQ(0, Run({"import", "Main", in}).code);
  EXPECT_EQ(text, Run({"export", "Main"}).out);
  Result shown = Run({"export", "Main"}, true, true);
  ASSERT_EQ(0, shown.code);
  EXPECT_EQ("line\r\nred \\x1b[31mtext\\x1b[0m\tend\n", shown.out);
}

TEST_F(OvrinTest, ExportMakesAFileOfTheUsersOnlyKeepsTheTargetsModeAndSaysWhyItCannotWrite) {
  Make();
  std::string in = dir_ + "/in.txt";
  WriteFile(in, "text\n");
  ASSERT_EQ(0, Run({"import", "Main", in}).code);
  // A new file is the user's only, whatever the mask lets others have.
  const std::string fresh = dir_ + "/fresh.txt";
  const mode_t mask = umask(022);
  const Result made = Run({"export", "Main", fresh});
  umask(mask);
  ASSERT_EQ(0, made.code) << made.err;
  struct stat st {};
  ASSERT_EQ(0, stat(fresh.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 07777);
  std::string target = dir_ + "/out.txt";
  WriteFile(target, "old");
  ASSERT_EQ(0, chmod(target.c_str(), 0640));
  ASSERT_EQ(0, Run({"export", "Main", target}).code);
  ASSERT_EQ(0, stat(target.c_str(), &st));
  EXPECT_EQ(0640u, st.st_mode & 07777);
  EXPECT_EQ("text\n", ReadFile(target));
  // Through a link: the file it names is written, the link stays.
  std::string link = dir_ + "/link.txt";
  std::filesystem::create_symlink(target, link);
  WriteFile(in, "again\n");
  ASSERT_EQ(0, Run({"import", "Main", in}).code);
  ASSERT_EQ(0, Run({"export", "Main", link}).code);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ("again\n", ReadFile(target));

  struct Case {
    std::string target;
    std::string reason;
  } cases[] = {
      {dir_ + "/no/such/dir/x.txt", "No such file or directory"},
      {dir_, "Is a directory"},
  };
  for (const Case& c : cases) {
    Result r = Run({"export", "Main", c.target});
    EXPECT_EQ(tk::ovrin::kFailed, r.code) << c.target;
    EXPECT_THAT(r.err, HasSubstr("cannot write")) << c.target;
    EXPECT_THAT(r.err, HasSubstr(c.reason)) << c.target;
  }
  // Nothing is left beside the targets.
  std::filesystem::path folder(dir_);
  for (const auto& e : std::filesystem::directory_iterator(folder.parent_path()))
    EXPECT_NE(0u, e.path().filename().string().rfind(folder.filename().string() + ".", 0)) << e.path();
  for (const auto& e : std::filesystem::directory_iterator(folder))
    EXPECT_EQ(std::string::npos, e.path().filename().string().find(".txt.")) << e.path();
}

}  // namespace
}  // namespace ovrin_test
