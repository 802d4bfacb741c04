// Language resource files: format, search order, fall-back chain.
#include "platform/resources/language_resources.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace tk::resources {
namespace {

namespace fs = std::filesystem;

std::string File(char letter, const std::string& body) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resources language=\"") + letter + "\">\n" +
         body + "\n</resources>\n";
}

std::string Strings(char letter, const std::string& text) {
  return File(letter, "<strings><string id=\"100\">" + text + "</string></strings>");
}

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tk_res_XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    fs::create_directories(root_ / "one");
    fs::create_directories(root_ / "two");
    static constexpr BuiltinString kBuiltin[] = {{100, "eingebaut 100"}, {200, "eingebaut 200"}};
    RegisterBuiltinStrings(kBuiltin);
  }
  void TearDown() override {
    ClearBuiltinStrings();
    fs::remove_all(root_);
  }
  void Write(const std::string& dir, const std::string& name, const std::string& content) {
    std::ofstream(root_ / dir / name, std::ios::binary) << content;
  }
  LoadOptions Options() const { return {.directories = {(root_ / "one").string(), (root_ / "two").string()}}; }

  fs::path root_;
};

TEST_F(ResourcesTest, FallBackChainRequestedThenDefaultThenBuiltin) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // "dir/name", content
    char request;
    char defaultLanguage;
    char loaded;           // '\0': only built-in texts
    const char* text100;
    bool problems;
  };
  const std::vector<Case> cases = {
      {"requested found", {{"one/tkresa.xml", Strings('a', "A")}, {"one/tkresb.xml", Strings('b', "B")}}, 'b', 'a', 'b', "B", false},
      {"letter case ignored", {{"one/tkresb.xml", Strings('b', "B")}}, 'B', 'a', 'b', "B", false},
      {"requested missing", {{"one/tkresa.xml", Strings('a', "A")}}, 'c', 'a', 'a', "A", false},
      {"first folder wins", {{"one/tkresb.xml", Strings('b', "B1")}, {"two/tkresb.xml", Strings('b', "B2")}}, 'b', 'a', 'b', "B1", false},
      {"later folder", {{"one/tkresa.xml", Strings('a', "A")}, {"two/tkresb.xml", Strings('b', "B2")}}, 'b', 'a', 'b', "B2", false},
      {"bad requested file", {{"one/tkresb.xml", "<resources"}, {"one/tkresa.xml", Strings('a', "A")}}, 'b', 'a', 'a', "A", true},
      {"bad file, good one later", {{"one/tkresb.xml", Strings('a', "wrong letter")}, {"two/tkresb.xml", Strings('b', "B2")}}, 'b', 'a', 'b', "B2", true},
      {"unknown letter", {{"one/tkresa.xml", Strings('a', "A")}}, 'x', 'a', 'a', "A", true},
      {"other default", {{"one/tkresa.xml", Strings('a', "A")}, {"two/tkresd.xml", Strings('d', "D")}}, 'e', 'd', 'd', "D", false},
      {"nothing found", {}, 'b', 'a', '\0', "eingebaut 100", false},
      {"all bad", {{"one/tkresb.xml", ""}, {"two/tkresa.xml", File('a', "<strings><x/></strings>")}}, 'b', 'a', '\0', "eingebaut 100", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* dir : {"one", "two"}) {
      for (const auto& e : fs::directory_iterator(root_ / dir)) fs::remove(e.path());
    }
    for (const auto& [name, content] : c.files) {
      std::ofstream(root_ / name, std::ios::binary) << content;
    }
    LoadOptions options = Options();
    options.defaultLanguage = c.defaultLanguage;
    LanguageResources res;
    EXPECT_EQ(res.Load(c.request, options), c.loaded != '\0');
    EXPECT_EQ(res.Language(), c.loaded);
    EXPECT_EQ(res.HasFile(), c.loaded != '\0');
    EXPECT_EQ(res.LoadString(100), c.text100);
    EXPECT_EQ(!res.Problems().empty(), c.problems);
    EXPECT_EQ(res.StartupProblem().empty(), c.loaded != '\0') << res.StartupProblem();
  }
}

TEST_F(ResourcesTest, StartupCheckNamesTheFilesLookedFor) {
  Write("two", "tkresb.xml", "not xml");
  LanguageResources res;
  EXPECT_FALSE(res.Load('b', Options()));
  const std::string message = res.StartupProblem();
  for (const fs::path& p : {root_ / "one" / "tkresb.xml", root_ / "two" / "tkresb.xml", root_ / "one" / "tkresa.xml",
                            root_ / "two" / "tkresa.xml"}) {
    EXPECT_NE(message.find(p.string()), std::string::npos) << message;
  }
  ASSERT_EQ(res.Problems().size(), 1u);
  EXPECT_NE(res.Problems()[0].find("tkresb.xml"), std::string::npos);
}

TEST_F(ResourcesTest, MissingIdsFallBackToBuiltinTexts) {
  Write("one", "tkresb.xml",
        File('b', "<strings><string id=\"100\">file 100</string><string id=\"300\">\xC3\x9C"
                  "berwachung ( V ) := </string></strings>"));
  LanguageResources res;
  ASSERT_TRUE(res.Load('b', Options()));
  EXPECT_EQ(res.LoadString(100), "file 100");
  EXPECT_EQ(res.LoadString(200), "eingebaut 200");
  EXPECT_EQ(res.LoadString(300), "\xC3\x9C" "berwachung ( V ) := ");
  EXPECT_EQ(res.LoadString(999), std::nullopt);

  struct Case {
    UINT id;
    int size;
    int result;
    const char* text;
  };
  const Case cases[] = {
      {100, 64, 8, "file 100"},
      {100, 5, 4, "file"},
      {200, 64, 13, "eingebaut 200"},
      {300, 3, 2, "\xC3\x9C"},
      {300, 2, 0, ""},  // never half a character
      {999, 64, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + "/" + std::to_string(c.size));
    char buffer[64];
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(res.LoadString(c.id, buffer, c.size), c.result);
    EXPECT_STREQ(buffer, c.text);
  }
  EXPECT_EQ(res.LoadString(100, nullptr, 10), 0);
}

TEST_F(ResourcesTest, FileFormat) {
  const std::string good = File('b', R"(
  <menus><menu id="1"/></menus>
  <strings>
    <!-- comment -->
    <string id="1">  padded  </string>
    <string id="2">line
two &amp; &lt;tag&gt; &#x20AC;</string>
    <string id="3"><![CDATA[<raw> & ]]>text</string>
    <string id="4"></string>
  </strings>
  <strings><string id="65535">last</string></strings>)");
  const fs::path path = root_ / "one" / "good.xml";
  std::ofstream(path, std::ios::binary) << good;
  std::string error;
  const std::optional<StringTable> table = ReadResourceFile(path.string(), 'b', &error);
  ASSERT_TRUE(table.has_value()) << error;
  const StringTable expected = {{1, "  padded  "}, {2, "line\ntwo & <tag> \xE2\x82\xAC"}, {3, "<raw> & text"},
                                {4, ""}, {65535, "last"}};
  EXPECT_EQ(*table, expected);

  struct Bad {
    const char* what;
    std::string content;
  };
  const Bad bad[] = {
      {"not XML", "<resources language=\"b\">"},
      {"other root", "<strings language=\"b\"/>"},
      {"no language", "<resources><strings/></resources>"},
      {"wrong language", File('a', "")},
      {"no id", File('b', "<strings><string>x</string></strings>")},
      {"empty id", File('b', "<strings><string id=\"\">x</string></strings>")},
      {"id not a number", File('b', "<strings><string id=\"12a\">x</string></strings>")},
      {"negative id", File('b', "<strings><string id=\"-1\">x</string></strings>")},
      {"id too large", File('b', "<strings><string id=\"65536\">x</string></strings>")},
      {"id twice", File('b', "<strings><string id=\"7\">x</string><string id=\"07\">y</string></strings>")},
      {"unknown element", File('b', "<strings><str id=\"7\">x</str></strings>")},
      {"loose text", File('b', "<strings>text</strings>")},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << b.content;
    error.clear();
    EXPECT_FALSE(ReadResourceFile(path.string(), 'b', &error).has_value());
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
  }
}

TEST_F(ResourcesTest, SearchFoldersAndFileNames) {
  EXPECT_EQ(ResourceFileName('j'), "tkresj.xml");
  EXPECT_EQ(ResourceFileName('b', "lang_{}.res.xml"), "lang_b.res.xml");
  for (char c : std::string("abcdej")) EXPECT_TRUE(IsLanguageLetter(c)) << c;
  for (char c : std::string("fzA\0", 4)) EXPECT_FALSE(IsLanguageLetter(c)) << int(c);

  const char* old = std::getenv("TK_RESOURCE_DIR");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  const fs::path exeFolder = fs::read_symlink("/proc/self/exe").parent_path();

  setenv("TK_RESOURCE_DIR", (root_ / "one").c_str(), 1);
  std::vector<std::string> dirs = DefaultResourceDirectories();
  EXPECT_EQ(dirs, (std::vector<std::string>{(root_ / "one").string(), (exeFolder / "res").string(),
                                            (exeFolder.parent_path() / "share" / "tkeditor" / "res").string()}));
  // The environment folder comes first.
  Write("one", "tkresb.xml", Strings('b', "from env"));
  LanguageResources res;
  ASSERT_TRUE(res.Load('b'));
  EXPECT_EQ(res.LoadString(100), "from env");

  unsetenv("TK_RESOURCE_DIR");
  EXPECT_EQ(DefaultResourceDirectories().size(), 2u);
  if (saved) setenv("TK_RESOURCE_DIR", saved->c_str(), 1);
}

// The files shipped with the program, as the build copies them next to the
// binaries, and as they are in the source tree.
TEST(ShippedResourcesTest, ShippedFilesLoad) {
  const char* source = std::getenv("TK_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const fs::path copies = fs::read_symlink("/proc/self/exe").parent_path() / "res";
  for (char letter : {'a', 'b'}) {
    SCOPED_TRACE(letter);
    for (const fs::path& dir : {fs::path(source) / "platform" / "resources" / "res", copies}) {
      std::string error;
      const std::optional<StringTable> table =
          ReadResourceFile((dir / ResourceFileName(letter)).string(), letter, &error);
      ASSERT_TRUE(table.has_value()) << error;
      EXPECT_EQ(table->at(57344), "Z9-Takro");
    }
  }
  LanguageResources res;
  ASSERT_TRUE(res.Load('b', {.directories = {copies.string()}}));
  EXPECT_EQ(res.LoadString(50287), "Interlock ( C ) := ");
  ASSERT_TRUE(res.Load('c', {.directories = {copies.string()}}));
  EXPECT_EQ(res.Language(), 'a');
  EXPECT_EQ(res.LoadString(50287), "Verriegelung ( C ) := ");
}

// The toolbar dialog lists the main frame's bars as condition, chain,
// standard and view, top down, each box named after its bar.
TEST(ShippedResourcesTest, ToolbarDialogNamesTheBarsInTheOrderOfItsBoxes) {
  const fs::path copies = fs::read_symlink("/proc/self/exe").parent_path() / "res";
  struct Case {
    char letter;
    std::array<const char*, 4> labels;
  };
  for (const Case& c : {Case{'a', {"Bedingungen", "Ablaufkette", "Standard", "Ansicht"}},
                        Case{'b', {"Conditions", "Sequence chain", "Standard", "View"}}}) {
    SCOPED_TRACE(c.letter);
    LanguageResources res;
    ASSERT_TRUE(res.Load(c.letter, {.directories = {copies.string()}}));
    const std::optional<DialogTemplate> dlg = res.LoadDialog(1289);
    ASSERT_TRUE(dlg);
    const std::array<int, 4> boxes = {1220, 1219, 1218, 1221};
    int lastY = -1;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      auto it = std::find_if(dlg->controls.begin(), dlg->controls.end(),
                             [&](const DialogControl& control) { return control.id == boxes[i]; });
      ASSERT_NE(it, dlg->controls.end()) << boxes[i];
      EXPECT_EQ(it->kind, DialogControl::Kind::checkBox);
      EXPECT_EQ(it->text, c.labels[i]);
      EXPECT_GT(it->y, lastY);
      lastY = it->y;
    }
  }
}

}  // namespace
}  // namespace tk::resources
