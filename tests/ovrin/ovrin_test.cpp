// The command-line front, run in process and as the built program.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "host/objbase/aut.h"
#include "tests/ovrin/ovrin_fixture.h"

namespace ovrin_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST_F(OvrinTest, ProjectBlocksAndSourcesThroughTheirLife) {
  Make();
  Result list = Run({"--tsv", "list"});
  ASSERT_EQ(0, list.code) << list.err;
  EXPECT_THAT(list.out, HasSubstr("\tFunction block\tFB5\tPlant/Program/Blocks/FB5\n"));
  EXPECT_THAT(list.out, HasSubstr("\tData block\tDB7\tPlant/Program/Blocks/DB7\n"));
  EXPECT_THAT(list.out, HasSubstr("\tSource\tMain\tPlant/Program/Sources/Main\n"));
  EXPECT_THAT(Run({"list", "db"}).out, Not(HasSubstr("FB5")));

  Result show = Run({"--tsv", "show", "fb5"});
  ASSERT_EQ(0, show.code) << show.err;
  EXPECT_THAT(show.out, HasSubstr("attr 0x1200008\tshort 5\n"));
  EXPECT_THAT(show.out, HasSubstr("attr 0x1200FA8\tstring 00005\n"));
  EXPECT_THAT(show.out, HasSubstr("attr 0x120001A\tstring Takro\n"));

  // Every attribute kind, and user attributes.
  struct Set {
    std::vector<std::string> args;
    std::string line;
  } sets[] = {
      {{"set", "FB5", "100", "byte", "200"}, "attr 0x64\tbyte 200\n"},
      {{"set", "FB5", "0x65", "short", "-3"}, "attr 0x65\tshort -3\n"},
      {{"set", "FB5", "102", "long", "70000"}, "attr 0x66\tlong 70000\n"},
      {{"set", "FB5", "103", "string", "hello world"}, "attr 0x67\tstring hello world\n"},
      {{"set", "FB5", "104", "binary", "00ff10"}, "attr 0x68\tbinary 00ff10\n"},
      {{"set", "FB5", "105", "time", "000000000001"}, "attr 0x69\ttime 1984-01-02 00:00:00.000\n"},
      // Both parts big-endian, as the editor writes them.
      {{"set", "FB5", "105", "time", "036FF5663D49"}, "attr 0x69\ttime 2026-12-15 16:01:08.966\n"},
      {{"set-user", "FB5", "Z9_merok", "true"}, "user Z9_merok\ttrue\n"},
  };
  for (const Set& s : sets) {
    Result r = Run(s.args);
    ASSERT_EQ(0, r.code) << r.err;
    EXPECT_THAT(Run({"--tsv", "show", "FB5"}).out, HasSubstr(s.line));
  }
  // A stamp of now, as ovrin writes it, reads as today.
  ASSERT_EQ(0, Run({"set", "FB5", "106", "time", "now"}).code);
  {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char today[16];
    std::strftime(today, sizeof today, "%Y-%m-%d", &local);
    const std::string shown = Run({"--tsv", "show", "FB5"}).out;
    EXPECT_THAT(shown, HasSubstr(std::string("attr 0x6A\ttime ") + today)) << shown;
    EXPECT_THAT(shown, HasSubstr(std::string("attr 0x1003\ttime ") + today)) << "the creation time of create fb";
  }
  EXPECT_EQ(0, Run({"unset-user", "FB5", "Z9_merok"}).code);
  EXPECT_THAT(Run({"--tsv", "show", "FB5"}).out, Not(HasSubstr("Z9_merok")));

  // Source text in and out, byte for byte.
  std::string text = "FUNCTION_BLOCK FB5\n  \"umlaut \xC3\xA4\"\r\nEND_FUNCTION_BLOCK\n";
  std::string in = dir_ + "/in.txt", out = dir_ + "/out.txt";
  std::ofstream(in, std::ios::binary) << text;
  ASSERT_EQ(0, Run({"import", "Main", in}).code);
  EXPECT_EQ(text, Run({"export", "Main"}).out);
  ASSERT_EQ(0, Run({"export", "Main", out}).code);
  std::ifstream back(out, std::ios::binary);
  std::string got((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, got);
  // The editor reads the source from the file its source attribute names.
  const std::string shown = Run({"--tsv", "show", "Main"}).out;
  const std::string mark = "attr 0x8001\tstring ";
  const size_t at = shown.find(mark);
  ASSERT_NE(std::string::npos, at) << shown;
  const std::string sourceFile = shown.substr(at + mark.size(), shown.find('\n', at) - at - mark.size());
  EXPECT_EQ(sourceFile.rfind(project_ + ".sources/", 0), 0u) << sourceFile;
  std::ifstream fromFile(sourceFile, std::ios::binary);
  EXPECT_EQ(text, std::string((std::istreambuf_iterator<char>(fromFile)), std::istreambuf_iterator<char>()));

  ASSERT_EQ(0, Run({"rename", "Main", "Conveyor"}).code);
  EXPECT_EQ(text, Run({"export", "Conveyor"}).out);
  ASSERT_EQ(0, Run({"delete", "DB7"}).code);
  ASSERT_EQ(0, Run({"delete", "Conveyor"}).code);
  list = Run({"--tsv", "list"});
  EXPECT_THAT(list.out, HasSubstr("FB5"));
  EXPECT_THAT(list.out, Not(HasSubstr("DB7")));
  EXPECT_THAT(list.out, Not(HasSubstr("Conveyor")));

  // The new project has a CPU module, which takes no block without code:
  // nothing lands in its online folder.
  Result download = Run({"download", "FB5"});
  EXPECT_EQ(tk::ovrin::kFailed, download.code);
  EXPECT_THAT(download.err, HasSubstr("FB 5: the code section is empty or missing"));
  EXPECT_THAT(Run({"--tsv", "list", "fb"}).out, Not(HasSubstr("CPU/Blocks")));
}

// A stamp ovrin writes of now (create, set ... time now) is read by the
// editor's rule: milliseconds of the day and days since 1984-01-01, both
// big-endian (ovrin's show of such a stamp: the table above).
TEST_F(OvrinTest, StampsOfNowReadAsTheEditorReadsThem) {
  // The local day and millisecond of a stamp by that rule.
  auto read = [](const unsigned char s[6]) {
    const std::uint32_t ms = (static_cast<std::uint32_t>(s[0]) << 24) | (s[1] << 16) | (s[2] << 8) | s[3];
    std::tm day{};
    day.tm_year = 84;
    day.tm_mday = 1 + ((s[4] << 8) | s[5]);
    day.tm_isdst = -1;
    std::mktime(&day);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &day);
    return std::make_pair(std::string(text), ms);
  };
  auto now = [] {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return std::make_pair(std::string(text), static_cast<std::uint32_t>((local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 1000));
  };
  const auto before = now();
  Make();
  ASSERT_EQ(0, Run({"set", "FB5", "106", "time", "now"}).code);
  const auto after = now();
  ASSERT_EQ(AUT_OK, AUTOpenProject(project_.c_str(), 0));
  HAUTOBJ fb = AUTFindObject(AUT_TYPE_FB, nullptr, nullptr);
  ASSERT_NE(nullptr, fb);
  for (const int attribute : {0x1003, 106}) {
    unsigned char stamp[6] = {};
    ASSERT_EQ(AUT_OK, AUTGetTimestampAttribute(fb, attribute, stamp)) << attribute;
    const auto [day, ms] = read(stamp);
    EXPECT_TRUE(day == before.first || day == after.first) << attribute << ": " << day;
    // Within the seconds the commands took (a day that turned round aside).
    if (before.first == after.first) {
      EXPECT_LE(before.second, ms) << attribute;
      EXPECT_GE(after.second + 999, ms) << attribute;
    }
  }
  AUTCloseProject();
}

// Values of megabytes, as another program may store them: show prints
// their start and length, never the whole value.
TEST_F(OvrinTest, ShowPrintsTheStartOfALongValueAndItsLength) {
  Make();
  constexpr std::size_t kLong = 3000000;
  std::string umlauts = "a";  // two-byte characters across the point where the shown part ends
  while (umlauts.size() < kLong) umlauts += "\xC3\xA4";
  ASSERT_EQ(AUT_OK, AUTOpenProject(project_.c_str(), 0));
  HAUTOBJ fb = AUTFindObject(AUT_TYPE_FB, nullptr, nullptr);
  ASSERT_NE(nullptr, fb);
  const std::vector<unsigned char> bytes(kLong, 0xAB);
  ASSERT_EQ(AUT_OK, AUTSetStringAttribute(fb, 0x70, umlauts.c_str()));
  ASSERT_EQ(AUT_OK, AUTSetLongBinaryAttribute(fb, 0x71, bytes.data(), static_cast<int>(bytes.size())));
  ASSERT_EQ(AUT_OK, AUTSetStringAttribute(fb, 0x72, "short"));
  AUTCloseProject();

  Result show = Run({"--tsv", "show", "FB5"});
  ASSERT_EQ(0, show.code) << show.err;
  EXPECT_LT(show.out.size(), 20000u);
  const std::string length = "... (" + std::to_string(umlauts.size()) + " bytes)\n";
  EXPECT_THAT(show.out, HasSubstr("attr 0x70\tstring a\xC3\xA4\xC3\xA4"));
  EXPECT_THAT(show.out, HasSubstr("\xC3\xA4" + length));  // whole characters only
  EXPECT_THAT(show.out, Not(HasSubstr("\\x")));
  EXPECT_THAT(show.out, HasSubstr("attr 0x71\tbinary abababab"));
  EXPECT_THAT(show.out, HasSubstr("ab... (" + std::to_string(kLong) + " bytes)\n"));
  EXPECT_THAT(show.out, HasSubstr("attr 0x72\tstring short\n"));
}

TEST_F(OvrinTest, EveryErrorHasAMessageAndANonZeroExit) {
  Make();
  std::string binary = dir_ + "/bin.dat";
  std::ofstream(binary, std::ios::binary) << std::string("a\0b", 3);
  std::string garbage = dir_ + "/garbage.tkp";
  std::ofstream(garbage) << "this is not a project";
  struct Case {
    std::vector<std::string> args;
    bool withProject;
    int code;
    std::string message;
  } cases[] = {
      {{}, true, tk::ovrin::kUsage, "no command"},
      {{"frobnicate"}, true, tk::ovrin::kUsage, "unknown command"},
      {{"--bogus", "list"}, true, tk::ovrin::kUsage, "unknown option"},
      {{"list"}, false, tk::ovrin::kUsage, "no project file"},
      {{"--project", garbage, "list"}, false, tk::ovrin::kFailed, "not a project file"},
      {{"--project", dir_ + "/missing.tkp", "list"}, false, tk::ovrin::kFailed, "cannot open"},
      {{"create-project", "Plant"}, true, tk::ovrin::kFailed, "exists already"},
      {{"create", "fb", "5"}, true, tk::ovrin::kFailed, "exists already"},
      {{"create", "fb", "70000"}, true, tk::ovrin::kUsage, "bad block number"},
      {{"create", "ob", "1"}, true, tk::ovrin::kUsage, "unknown kind"},
      {{"create", "fb"}, true, tk::ovrin::kUsage, "usage: ovrin create"},
      {{"show", "FB99"}, true, tk::ovrin::kFailed, "no block or source"},
      {{"show", "#99999"}, true, tk::ovrin::kFailed, "no object"},
      {{"set", "FB5", "1", "byte", "300"}, true, tk::ovrin::kUsage, "0 to 255"},
      {{"set", "FB5", "1", "binary", "0g"}, true, tk::ovrin::kUsage, "hexadecimal"},
      {{"set", "FB5", "1", "time", "01"}, true, tk::ovrin::kUsage, "6 bytes"},
      {{"set", "FB5", "x", "long", "1"}, true, tk::ovrin::kUsage, "bad attribute id"},
      {{"set", "FB5", "1", "float", "1"}, true, tk::ovrin::kUsage, "unknown attribute kind"},
      {{"unset-user", "FB5", "nope"}, true, tk::ovrin::kFailed, "not set"},
      {{"import", "FB5", binary}, true, tk::ovrin::kFailed, "not a text file"},
      {{"import", "Main", dir_ + "/none.txt"}, true, tk::ovrin::kFailed, "cannot read"},
      {{"import", "FB5", dir_ + "/plant.tkp"}, true, tk::ovrin::kFailed, "not a text file"},
      {{"export", "Main", dir_ + "/no/such/dir/x.txt"}, true, tk::ovrin::kFailed, "cannot write"},
      {{"--name", "Other", "list"}, true, tk::ovrin::kFailed, "no project named"},
      // The system functions that create-project makes are found, and kept.
      {{"download", "SFC17"}, true, tk::ovrin::kUsage, "\"SFC17\" is a system function"},
      {{"download", "sfc064"}, true, tk::ovrin::kUsage, "is a system function"},
  };
  for (const Case& c : cases) {
    Result r = Run(c.args, c.withProject);
    std::string what = c.args.empty() ? "(none)" : c.args.back();
    EXPECT_EQ(c.code, r.code) << what;
    EXPECT_THAT(r.err, HasSubstr("ovrin: ")) << what;
    EXPECT_THAT(r.err, HasSubstr(c.message)) << what;
  }
  // Two projects in one file need --name.
  ASSERT_EQ(0, Run({"create-project", "Second"}).code);
  EXPECT_THAT(Run({"list"}).err, HasSubstr("--name"));
  EXPECT_EQ(0, Run({"--name", "Second", "create", "fb", "5"}).code);
  EXPECT_EQ(0, Run({"--name", "Plant", "show", "DB7"}).code);
}

TEST_F(OvrinTest, HelpAndTheBuiltProgram) {
  Result help = Run({"--help"}, false);
  EXPECT_EQ(0, help.code);
  for (const char* command : {"create-project", "create", "list", "rename", "delete", "show", "set", "import", "export"})
    EXPECT_THAT(help.out, HasSubstr(std::string("  ") + command + " "));
  EXPECT_THAT(Run({"set", "--help"}, false).out, HasSubstr("usage: ovrin set OBJECT"));

  // The program itself, with the project named by TK_PROJECT.
  std::string exe = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "ovrin").string();
  ASSERT_TRUE(std::filesystem::exists(exe)) << exe;
  std::string env = "TK_PROJECT='" + project_ + "' ";
  EXPECT_EQ(0, std::system((env + exe + " create-project Plant >/dev/null").c_str()));
  EXPECT_EQ(0, std::system((env + exe + " create fb 1 >/dev/null").c_str()));
  std::string listed = dir_ + "/list.txt";
  EXPECT_EQ(0, std::system((env + exe + " --tsv list fb >'" + listed + "'").c_str()));
  std::ifstream in(listed);
  std::string line;
  std::getline(in, line);
  EXPECT_THAT(line, HasSubstr("\tFB1\t"));
  int status = std::system((env + exe + " delete FB2 2>/dev/null").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(tk::ovrin::kFailed, WEXITSTATUS(status));
}

}  // namespace
}  // namespace ovrin_test
