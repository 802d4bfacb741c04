// The message texts of the error service: every number of the message-number
// headers has a German and an English text, and the texts follow the
// language they are loaded for.
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/resources/message_file.h"
#include "tests/objbase/project_fixture.h"

namespace objbase_test {
namespace {

using ::testing::IsEmpty;

std::string SourceDir() {
  const char* dir = std::getenv("TK_SOURCE_DIR");
  return dir ? dir : "";
}

std::string ReadSource(const std::string& relative) {
  std::ifstream in(SourceDir() + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The message numbers a header declares: "kName = <number>" (a constant or
// an enumerator), and "kName = GC_..." with the value tkcomp.h defines.
// Location kinds (kAt...) and the details of an internal failure
// (kDetail...) are no message numbers; names of other constants only repeat
// a number already declared.
std::map<int, std::string> DeclaredNumbers(const std::string& header) {
  std::map<std::string, int> defines;
  const std::string tkcomp = ReadSource("compiler/tkcomp.h");
  const std::regex define(R"(#define (GC_\w+) (\d+))");
  for (auto it = std::sregex_iterator(tkcomp.begin(), tkcomp.end(), define); it != std::sregex_iterator();
       ++it)
    defines[(*it)[1]] = std::stoi((*it)[2]);
  std::map<int, std::string> numbers;
  const std::string text = ReadSource(header);
  const std::regex constant(R"(\b(k\w+) = (\d+|GC_\w+)[;,])");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), constant); it != std::sregex_iterator();
       ++it) {
    const std::string name = (*it)[1], value = (*it)[2];
    if (name.rfind("kAt", 0) == 0 || name.rfind("kDetail", 0) == 0) continue;
    if (value.rfind("GC_", 0) == 0) {
      EXPECT_TRUE(defines.count(value)) << header << ": " << name << " = " << value;
      if (defines.count(value)) numbers.emplace(defines[value], name);
    } else {
      numbers.emplace(std::stoi(value), name);
    }
  }
  return numbers;
}

// "%1" and "%2" as the text uses them.
std::set<char> Insertions(const std::string& text) {
  std::set<char> used;
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '%' && (text[i + 1] == '1' || text[i + 1] == '2')) used.insert(text[i + 1]);
  return used;
}

TEST(MessageCatalogueTest, EveryDeclaredNumberHasAGermanAndAnEnglishText) {
  ASSERT_FALSE(SourceDir().empty()) << "TK_SOURCE_DIR names the source tree";
  const std::string res = SourceDir() + "/platform/resources/res/";
  std::string error;
  const auto german = tk::resources::ReadMessageFile(res + "tkmsga.xml", 'a', &error);
  ASSERT_TRUE(german) << error;
  const auto english = tk::resources::ReadMessageFile(res + "tkmsgb.xml", 'b', &error);
  ASSERT_TRUE(english) << error;

  std::size_t declared = 0;
  for (const char* header : {"compiler/frame/message_numbers.h", "front/message_numbers.h"}) {
    const std::map<int, std::string> numbers = DeclaredNumbers(header);
    EXPECT_GT(numbers.size(), 40u) << header;
    declared += numbers.size();
    for (const auto& [number, name] : numbers) {
      EXPECT_TRUE(german->count({"TKR", number}))
          << header << ": " << name << " = " << number << " has no German text";
      EXPECT_TRUE(english->count({"TKR", number}))
          << header << ": " << name << " = " << number << " has no English text";
    }
  }
  EXPECT_GT(declared, 200u);

  // The two languages know the same numbers, use the same insertions and
  // give the same error groups.
  for (const auto& [key, entry] : *german) {
    auto it = english->find(key);
    if (it == english->end()) {
      ADD_FAILURE() << key.first << " " << key.second << " has no English text";
      continue;
    }
    EXPECT_EQ(Insertions(entry.text), Insertions(it->second.text)) << key.first << " " << key.second;
    EXPECT_EQ(entry.group, it->second.group) << key.first << " " << key.second;
  }
  for (const auto& [key, entry] : *english) EXPECT_TRUE(german->count(key)) << key.first << " " << key.second;
}

class MessageTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetErrorService();
    std::string pattern = (std::filesystem::temp_directory_path() / "message_texts_XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
    trace_ = AUTCreateTraceBuffer(0, 0);
    AUTSetActiveTraceBuffer(trace_);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) AUTSetErrMode(i, j, AUT_ERRMODE_QUIET);
  }
  void TearDown() override {
    AUTDeleteTraceBuffer(trace_);
    ResetErrorService();
    std::filesystem::remove_all(dir_);
  }
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ + "/" + name) << text; }
  std::string Logged(int number, const char* t1 = nullptr, const char* t2 = nullptr) {
    AUTLogError2("TKR", number, -1, 2, t1, t2);
    return tk::objbase::TraceText(nullptr);
  }
  std::string dir_;
  HAUTTRACE trace_ = nullptr;
};

TEST_F(MessageTextsTest, TheLanguagesFileOverlaysTheDefaultLanguageAndTheTextsBuiltIn) {
  Write("tkmsgb.xml",
        "<messages language=\"b\"><module name=\"TKR\">"
        "<message number=\"425\">%1 The operand must be a writable Boolean.</message>"
        "</module></messages>");
  tk::objbase::MessageTextsLoad load = tk::objbase::LoadMessageTexts('b', {dir_});
  EXPECT_EQ('b', load.language);
  EXPECT_THAT(load.problems, IsEmpty());
  EXPECT_EQ("(S1, Aktion 2) The operand must be a writable Boolean.", Logged(425, "(S1, Aktion 2) "));
  // What the file lacks comes from the German texts built in.
  EXPECT_EQ("Der Editor kann sich beim Host nicht anmelden.", Logged(1076));
  EXPECT_EQ("TKR 9999: x", Logged(9999, "x"));

  // Back to German: the file's texts are replaced.
  load = tk::objbase::LoadMessageTexts('a', {dir_});
  EXPECT_EQ('\0', load.language) << "no German file in the folder";
  EXPECT_EQ("(S1, Aktion 2) Der Operand muss ein beschreibbarer Operand vom Typ BOOL sein.",
            Logged(425, "(S1, Aktion 2) "));
  // The texts say which messages are errors, whatever their severity.
  EXPECT_EQ(1, AUTGetTraceErrGroup(nullptr));
  EXPECT_EQ("(T3) Die Transition hat keine Bedingung; sie schaltet immer.", Logged(551, "(T3) "));
  EXPECT_EQ(0, AUTGetTraceErrGroup(nullptr));
}

TEST_F(MessageTextsTest, AFileThatBreaksTheRulesIsNamedAndLeavesTheTextsBuiltIn) {
  const struct {
    const char* file;
    const char* problem;
  } cases[] = {
      {"<messages language=\"a\"><module name=\"TKR\"><message number=\"1\">x</message></module></messages>",
       "instead of"},
      {"<messages language=\"b\"><module name=\"TKR\"><message number=\"0\">x</message></module></messages>",
       "number is not a number"},
      {"<messages language=\"b\"><module name=\"TKR\"><message number=\"5\"> </message></module></messages>",
       "the text is empty"},
      {"<messages language=\"b\"><module name=\"TKR\"><message number=\"5\">x</message>"
       "<message number=\"5\">y</message></module></messages>",
       "used twice"},
      {"<messages language=\"b\"><module><message number=\"5\">x</message></module></messages>",
       "module name"},
      {"<messages language=\"b\"><module name=\"TKR\"><message number=\"5\" group=\"x\">x</message>"
       "</module></messages>",
       "group is not a number"},
      {"<messages language=\"b\"><text/></messages>", "not a <module>"},
      {"<messages language=\"b\"><module name=\"TKR\">", "line"},
  };
  for (const auto& c : cases) {
    Write("tkmsgb.xml", c.file);
    const tk::objbase::MessageTextsLoad load = tk::objbase::LoadMessageTexts('b', {dir_});
    EXPECT_EQ('\0', load.language) << c.file;
    ASSERT_EQ(1u, load.problems.size()) << c.file;
    EXPECT_THAT(load.problems[0], ::testing::HasSubstr(c.problem)) << c.file;
    EXPECT_EQ("Nicht genügend Speicher.", Logged(6)) << c.file;
  }
}

}  // namespace
}  // namespace objbase_test
