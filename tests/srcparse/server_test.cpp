// The parser as its callers reach it: registered, made by class id, parsing
// files and condition texts through its interface.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "host/srcparse/cond_reader.h"
#include "platform/registry/store.h"
#include "tests/srcparse/recorder.h"

namespace srcparse_server_test {

using srcparse_test::CAsciiRecorder;
using srcparse_test::CKopRecorder;
using tk::com::Bstr;
using tk::com::ComPtr;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Tests the parser as a registered component first and its condition reader by direct calls after
// that. Before the first test the environment makes a temporary directory, points the registry at
// a file in it and lets the module register itself there; after the last test it removes the
// directory. The tests in between create the parser through its program id and put their source
// files into the same directory. A recorder passed as callback object then shows which calls a
// text led to.
class RegisteredParser : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "tk_srcparse_XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so it needs the string's own buffer,
    // and `pattern` names a real directory only after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ::setenv("TK_REGISTRY", (dir_ / "registry.db").c_str(), 1);
    // Has to follow the setenv and precede the registration, so that a default store already in
    // use does not keep its earlier place.
    tk::registry::ResetDefaultStore();
    // RTLD_NOW resolves the module's symbols at once, so an unresolved one fails here with a
    // dlerror text and not in the middle of a later call.
    void* lib = ::dlopen(TK_SRCPARSE_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    auto reg = reinterpret_cast<HRESULT (*)()>(::dlsym(lib, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
    ::dlclose(lib);
  }
  void TearDown() override {
    // Lets go of the store before the directory that holds its file is removed.
    tk::registry::ResetDefaultStore();
    std::error_code ec;
    // The overload with an error code does not throw, so a directory that cannot be removed does
    // not fail the run.
    std::filesystem::remove_all(dir_, ec);
  }
  static std::filesystem::path Dir() { return dir_; }

 private:
  // Static, because the tests reach the directory through Dir() without having the environment
  // object.
  static inline std::filesystem::path dir_;
};

// Initialised before main runs, which registers the environment in time for the first test.
// GoogleTest takes ownership of the object, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const g_registered_parser =
    ::testing::AddGlobalTestEnvironment(new RegisteredParser);

// The checks are EXPECTs, since an ASSERT cannot be used in a function that returns a value. After
// a failure the pointer may be empty, which is why callers assert it before use.
ComPtr<ITqSourceParser> NewParser() {
  CLSID clsid{};
  EXPECT_EQ(tk::com::ClsidFromProgId(kTqSourceParserIndependentProgId, &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_TqSourceParser);
  ComPtr<ITqSourceParser> parser;
  EXPECT_EQ(tk::com::CreateInstance(clsid, &parser, 7), S_OK);
  return parser;
}

std::string WriteFile(const std::string& name, const std::string& bytes) {
  const std::string path = (RegisteredParser::Dir() / name).string();
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before its path is handed out. Binary mode keeps the line ends and single bytes such as \xE4
  // as given.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(SourceParserServer, ParsesAFileAndTellsWhereItIs) {
  ComPtr<ITqSourceParser> parser = NewParser();
  ASSERT_TRUE(parser);
  const std::string path = WriteFile("good.awl",
                                     "FUNCTION_BLOCK FB1\r\n"
                                     "(*$_COM \xE4*)\r\n"  // Windows-1252: a-umlaut
                                     "STEP S1 (*$_NUM 1*):\r\n"
                                     "END_STEP\r\n"
                                     "END_FUNCTION_BLOCK\r\n");
  auto rec = tk::com::MakeComObject<CAsciiRecorder>();
  rec->parser = parser.Get();
  Bstr error;
  LONG line = -1;
  EXPECT_EQ(parser->Parse(Bstr(path), rec.Get(), &error, &line), S_OK);
  EXPECT_EQ(line, 0);
  EXPECT_TRUE(error.Empty());
  // The file's single byte E4 arrives as the two UTF-8 bytes C3 A4, and the blank after the
  // comment's mark stays part of the text.
  EXPECT_THAT(rec->calls, ::testing::Contains("SetBlockComment( \xC3\xA4)"));
  EXPECT_THAT(rec->positions, ElementsAre("3:1 38%"));
  LONG column = -1, percent = -1;
  EXPECT_EQ(parser->GetPosition(&column, &line), S_OK);
  EXPECT_EQ(line, 0) << "outside a parse";
  EXPECT_EQ(parser->GetProgress(&percent), S_OK);
  EXPECT_EQ(percent, 100);
}

TEST(SourceParserServer, FailuresOfTheFileAndOfTheText) {
  ComPtr<ITqSourceParser> parser = NewParser();
  ASSERT_TRUE(parser);
  auto rec = tk::com::MakeComObject<CAsciiRecorder>();
  Bstr error;
  LONG line = 0;
  const HRESULT missing =
      parser->Parse(Bstr((RegisteredParser::Dir() / "missing.awl").string()), rec.Get(), &error, &line);
  // An unreadable file gives a failure code, while a faulty text gives S_FALSE, which FAILED does
  // not catch; a caller has to tell the two apart.
  EXPECT_TRUE(FAILED(missing));
  EXPECT_THAT(error.ToUtf8(), HasSubstr("cannot be read"));
  EXPECT_TRUE(rec->calls.empty());

  const std::string path = WriteFile("bad.awl", "FUNCTION_BLOCK FB1\r\nSTEP S1:\r\n");
  EXPECT_EQ(parser->Parse(Bstr(path), rec.Get(), &error, &line), S_FALSE);
  EXPECT_EQ(line, 2);
  // "STEP S1:" has 8 characters, so column 9 is the place just after it, where the number should
  // have followed.
  EXPECT_EQ(error.ToUtf8(), "line 2, column 9: (*$_NUM expected");
  EXPECT_EQ(parser->Parse(Bstr(path), nullptr, &error, &line), E_POINTER);
}

TEST(SourceParserServer, ConditionTextsThroughTheInterface) {
  ComPtr<ITqSourceParser> parser = NewParser();
  ASSERT_TRUE(parser);
  auto rec = tk::com::MakeComObject<CKopRecorder>();
  LONG value = -1;
  EXPECT_EQ(parser->ParseCondition(Bstr("CONDITION := NOT E1.0"), rec.Get(), &value), S_OK);
  EXPECT_EQ(value, S_OK);
  EXPECT_THAT(rec->calls, ElementsAre("begin", "NOT", "operand E1.0", "text", "element", "end"));
  rec->calls.clear();
  // The fault lies at the very end of the text, yet not even "begin" was called: the text is read
  // completely before the first call goes out.
  EXPECT_EQ(parser->ParseCondition(Bstr("CONDITION := E1.0 AND"), rec.Get(), &value), S_FALSE);
  EXPECT_TRUE(rec->calls.empty()) << "a faulty text makes no call";
}

// ---- the condition reader ----------------------------------------------------------

std::vector<std::string> ConditionCalls(const std::string& text, std::string* error = nullptr,
                                        HRESULT expect = S_OK) {
  auto rec = tk::com::MakeComObject<CKopRecorder>();
  LONG value = -1;
  std::string e;
  // The reader always gets the local string, so the message can be shown on a mismatch even when
  // the caller passed no `error`.
  EXPECT_EQ(tk::srcparse::ReadCondition(text, rec.Get(), &value, &e), expect) << text << ": " << e;
  if (error) *error = e;
  return rec->calls;
}

TEST(ConditionReader, ExpressionsAsCalls) {
  // Operators come before their operands, and each operand of AND or OR stands in its own
  // parentheses. As AND binds tighter, "E1.0 AND E1.1 OR E2.0" starts with OR and holds the AND as
  // its first operand. Two NOTs cancel out, a target before := leaves no call, and an empty
  // condition gives "end" without "begin".
  const struct {
    const char* text;
    std::vector<std::string> calls;
  } cases[] = {
      {"CONDITION := E1.0", {"begin", "operand E1.0", "text", "element", "end"}},
      {"E1.0 AND E1.1 OR E2.0",
       {"begin", "OR", "element", "(", "AND", "element", "(", "operand E1.0", "text", "element", ")", "(",
        "operand E1.1", "text", "element", ")", ")", "(", "operand E2.0", "text", "element", ")", "end"}},
      {"NOT (E1.0 OR E1.1)",
       {"begin", "NOT", "OR", "element", "(", "operand E1.0", "text", "element", ")", "(", "operand E1.1", "text",
        "element", ")", "end"}},
      {"NOT NOT E1.0", {"begin", "operand E1.0", "text", "element", "end"}},
      {"M5.0 (=) := NOT MW2 >=I MW4",
       {"begin", "NOT", "element", "operand MW2", "text", "operand >=I", "store 1", "operand MW4", "store 2",
        "compare", "end"}},
      {"COIL ( S, M1.0 ) := E1.0 AND #\"odd (name\"#",
       {"begin", "AND", "element", "(", "operand E1.0", "text", "element", ")", "(", "operand #\"odd (name\"#",
        "text", "element", ")", "end"}},
      {"CONDITION := ", {"end"}},
  };
  for (const auto& c : cases) EXPECT_THAT(ConditionCalls(c.text), ElementsAreArray(c.calls)) << c.text;
}

TEST(ConditionReader, FaultsWithTheirColumn) {
  // 300 nested parentheses are well formed, so only the limit on depth can refuse this text.
  std::string deep = "CONDITION := ";
  for (int i = 0; i < 300; ++i) deep += "(";
  deep += "E1.0";
  for (int i = 0; i < 300; ++i) deep += ")";
  // When something is missing, the column is one past the text: "E1.0 AND" has 8 characters and
  // reports 9. An unexpected word or an unclosed quote is reported where it begins, as column 10
  // for the quote after "E1.0 AND ".
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {"E1.0 AND", "column 9: an operand expected"},
      {"E1.0 E1.1", "column 6: unexpected E1.1"},
      {"(E1.0 OR E1.1", "column 14: ) expected"},
      {"MW2 >=I", "column 8: the comparison's second operand expected"},
      {"E1.0 AND #\"open", "column 10: the quoted text is not closed"},
      {"AND E1.0", "column 1: an operand expected instead of AND"},
      {deep, "nested too deeply"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_TRUE(ConditionCalls(c.text, &error, S_FALSE).empty()) << c.text;
    EXPECT_THAT(error, HasSubstr(c.error)) << c.text;
  }
}

}  // namespace srcparse_server_test
