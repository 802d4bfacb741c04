#include "hostext/xref_texts.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "hostext/hostext_app.h"
#include "hostext/text_format.h"
#include "tests/hostext/hostext_fixture.h"

namespace tk::hostext {
namespace {

struct XrefCase {
  unsigned kind;
  int b, c, d, e;
  const char* text2;
};

// The English texts of the language file.
const XrefCase kXrefCases[] = {
    {10, 3, 4, 5, 0, "Step S3 Action 4 Line 5 "},
    {10, 3, 4, -1, 0, "Step S3 Action 4  "},
    {11, 3, 4, 5, 0, "Step S3 Interlock  "},
    {12, 3, 4, 5, 0, "Step S3 Supervision  "},
    {13, 3, 4, 5, 0, "Step S3   "},
    {19, 8, 4, 5, 50, "Step S8   /CALL"},
    {20, 7, 4, 5, 0, "Transition T7   "},
    {29, 7, 4, 5, 50, "Transition T7   /CALL"},
    {30, 2, 9, 5, 0, "Chain 2   "},
    {31, 2, 9, 5, 0, "Chain 2 Line 9  "},
    {31, 2, -1, 5, 0, "Chain 2   "},
    {40, 2, 9, 5, 0, "Block 2   "},
    {41, 2, 9, 5, 0, "Block 2 Line 9  "},
    {41, 2, -1, 5, 0, "Block 2   "},
    {99, 2, 9, 5, 0, "Block 2   "},
    {0, 1, 2, 3, 0, "   "},
    {5, 1, 2, 3, 50, "   /CALL"},
};

using XrefTexts = tk::testing::HostInstallation;

TEST_F(XrefTexts, KindsAndNumbers) {
  CTkhostextApp app;
  ASSERT_TRUE(app.InitInstance());
  char text1[kXrefText1Size];
  char text2[kXrefText2Size];
  for (const XrefCase& c : kXrefCases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(XrefUlongToChar(app, "b", 0x106, c.kind, c.b, c.c, c.d, c.e, text1, text2), 0);
    EXPECT_STREQ(text1, "Sequencer");
    EXPECT_STREQ(text2, c.text2);
  }
}

TEST_F(XrefTexts, LanguagesAndFailures) {
  CTkhostextApp app;
  ASSERT_TRUE(app.InitInstance());
  char text1[kXrefText1Size];
  char text2[kXrefText2Size];
  const struct {
    const char* language;
    unsigned blockLanguage;
    int result;
    const char* text1;
    const char* text2;
  } cases[] = {
      {"a", 6, 0, "Ablaufsteuerung", "Transition T7   "},
      {"A", 6, 0, "Ablaufsteuerung", "Transition T7   "},
      {"deutsch", 6, -2, "", ""},  // "D": no file of that language
      {"b", 6, 0, "Sequencer", "Transition T7   "},
      {nullptr, 6, 0, "Sequencer", "Transition T7   "},
      // The capital "J" stands for English; "j" is the language of that letter.
      {"J", 6, 0, "Sequencer", "Transition T7   "},
      {"Japanese", 6, 0, "Sequencer", "Transition T7   "},
      {"j", 6, -2, "", ""},
      {"", 6, -1, "", ""},
      {"c", 6, -2, "", ""},
      {"?", 6, -2, "", ""},
      {"b", 7, -3, "Error in Block Language", "Block Language 7"},
      {"b", 0x1207, -3, "Error in Block Language", "Block Language 7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language == nullptr ? "(null)" : c.language);
    std::strcpy(text1, "old");
    std::strcpy(text2, "old");
    EXPECT_EQ(XrefUlongToChar(app, c.language, c.blockLanguage, 20, 7, 0, 0, 0, text1, text2), c.result);
    EXPECT_STREQ(text1, c.text1);
    EXPECT_STREQ(text2, c.text2);
  }
}

TEST(XrefPatterns, OneNumberAndNothingElse) {
  const struct {
    const char* pattern;
    const char* text;
  } cases[] = {
      {"S%d", "S-12"},          {"%3d%%", "-12%"},  {"[%5d]", "[  -12]"},
      {"[%-5d]", "[-12  ]"},    {"%05d", "-0012"},  {"%d %d", "-12 %d"},
      {"%s %n %x", "%s %n %x"}, {"end %", "end %"}, {"none", "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.pattern, -12), c.text) << c.pattern;
}

// A language file of letter j in `folder`: the English one with its own
// heading.
void WriteLanguageJ(const std::filesystem::path& folder) {
  std::ifstream in(folder / "tkresb.xml");
  std::stringstream text;
  text << in.rdbuf();
  std::string xml = text.str();
  const auto replace = [&xml](const std::string& from, const std::string& to) {
    const std::size_t at = xml.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    xml.replace(at, from.size(), to);
  };
  replace("language=\"b\"", "language=\"j\"");
  replace("<string id=\"50163\">Sequencer<", "<string id=\"50163\">Sequencer (J)<");
  std::ofstream(folder / "tkresj.xml") << xml;
}

// The library as the editor's cross-reference provider reaches it.
using HostextLibrary = tk::testing::LoadedHost;

TEST_F(HostextLibrary, XrefUlongToCharBoundByName) {
  void* library = ::dlopen(TK_HOSTEXT_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << ::dlerror();
  using Xref = int (*)(const char*, unsigned, unsigned, int, int, int, int, char*, char*);
  const auto xref = reinterpret_cast<Xref>(::dlsym(library, "XrefUlongToChar"));
  ASSERT_NE(xref, nullptr);
  char text1[kXrefText1Size];
  char text2[kXrefText2Size];
  EXPECT_EQ(xref("b", 6, 10, 1, 2, 3, 50, text1, text2), 0);
  EXPECT_STREQ(text1, "Sequencer");
  EXPECT_STREQ(text2, "Step S1 Action 2 Line 3 /CALL");
  EXPECT_EQ(xref("b", 9, 10, 1, 2, 3, 50, text1, text2), -3);
  EXPECT_STREQ(text2, "Block Language 9");
  // "J" is English, "j" the language of its letter (its file is installed
  // here as a copy of the English one with its own heading).
  WriteLanguageJ(Host() / "Z9TKR" / "res");
  EXPECT_EQ(xref("J", 6, 20, 7, 0, 0, 0, text1, text2), 0);
  EXPECT_STREQ(text1, "Sequencer");
  EXPECT_EQ(xref("j", 6, 20, 7, 0, 0, 0, text1, text2), 0);
  EXPECT_STREQ(text1, "Sequencer (J)");
  EXPECT_STREQ(text2, "Transition T7   ");
  EXPECT_EQ(xref("b", 6, 20, 7, 0, 0, 0, text1, text2), 0);
  EXPECT_STREQ(text1, "Sequencer");
  // Nothing of the library's internals is visible.
  EXPECT_EQ(::dlsym(library, "_ZN2tk7hostext6TheAppEv"), nullptr);
  // Kept loaded, as its callers keep it: its application object lives as
  // long as the library.
}

}  // namespace
}  // namespace tk::hostext
