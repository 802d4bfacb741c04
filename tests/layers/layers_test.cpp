// Lower layers never include higher ones: every #include of the product
// folders is checked against the layer table of docs/architecture.md (how
// the table is read: layer_rules.h). The checker itself is tried on small
// trees first, so that a check that passes on the real tree means something.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/layers/layer_rules.h"

namespace fs = std::filesystem;
using tk::layers::CheckOptions;
using tk::layers::CheckTree;
using tk::layers::LayerTable;
using tk::layers::ParseLayerTable;
using tk::layers::Violation;

namespace {

// The wxWidgets rule over tests/, fuzz/ and bench/ as well as the product.
constexpr bool kCheckWxIncludesOutsideProduct = true;

const char* kTable = R"(# Architecture

| folder | built as | may use |
|---|---|---|
| platform/base | `tk_base` (static) | std |
| platform/xml | `tk_xml` (static) | base, pugixml |
| platform/ui | `tk_ui` (static) | base, wxWidgets |
| host/objbase | `objbase` (shared) | base, SQLite |
| compiler/ | `tkcomp` (shared, `compiler/tkcomp.h`) | host, platform (everything below) |
| online/front | `tk_online_compiler` | tkcomp |
| model/ | `tk_model` | online/front |
| graphics/, edit/ | `tk_graphics`, `tk_edit` | model |
| tests/<folder>/ | `test_<folder>` | anything |

| command | tree |
|---|---|
| x | y |
)";

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Described(const std::vector<Violation>& violations) {
  std::vector<std::string> out;
  for (const Violation& v : violations) out.push_back(tk::layers::Describe(v));
  return out;
}

// A small source tree in a temporary folder.
class LayerTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tk_layers_test_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    std::vector<std::string> errors;
    table = ParseLayerTable(kTable, errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  void Write(const std::string& rel, const std::string& text) {
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel) << text;
  }

  fs::path root;
  LayerTable table;
};

}  // namespace

TEST(LayerTableTest, RowsAreReadWithTheirClosure) {
  std::vector<std::string> errors;
  LayerTable t = ParseLayerTable(kTable, errors);
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(t.rows.size(), 9u);
  EXPECT_EQ(t.FolderOf("online/front/tq_error.h"), "online/front");
  EXPECT_EQ(t.FolderOf("online/status.h"), "");
  EXPECT_EQ(t.FolderOf("compiler/frame/x.cpp"), "compiler");
  EXPECT_EQ(t.FolderOf("platform/basement/x.h"), "");
  EXPECT_EQ(t.FolderOf("tests/model/x.cpp"), "tests");
  EXPECT_FALSE(t.IsChecked("tests"));

  using Set = std::set<std::string>;
  EXPECT_EQ(t.allowed.at("platform/base"), (Set{"platform/base"}));
  EXPECT_EQ(t.allowed.at("platform/xml"), (Set{"platform/xml", "platform/base"}));
  // A library name, a group and the closure through the rows named.
  EXPECT_EQ(t.allowed.at("online/front"),
            (Set{"online/front", "compiler", "host/objbase", "platform/base", "platform/xml", "platform/ui"}));
  // Folders of one row share its uses.
  Set edit = t.allowed.at("edit"), graphics = t.allowed.at("graphics");
  edit.erase("edit");
  graphics.erase("graphics");
  EXPECT_EQ(edit, graphics);
  EXPECT_TRUE(edit.count("online/front"));
  EXPECT_FALSE(t.allowed.at("model").count("edit"));
  EXPECT_FALSE(t.allowed.at("edit").count("graphics"));
}

TEST(LayerTableTest, WhatCannotBeReadIsAnError) {
  struct Case {
    const char* name;
    std::string table;
    const char* error;
  } cases[] = {
      {"no table", "# nothing here\n", "no table with the header"},
      {"unknown item", "| folder | built as | may use |\n|---|---|---|\n| model/ | `m` | the declared neighbours |\n",
       "cannot read 'the declared neighbours'"},
      {"ambiguous last part",
       "| folder | built as | may use |\n|---|---|---|\n| a/x | `a` | std |\n| b/x | `b` | std |\n| c | `c` | x |\n",
       "fits several folders"},
      {"test code named", "| folder | built as | may use |\n|---|---|---|\n| m | `m` | tests |\n| tests/<f>/ | `t` | anything |\n",
       "not product code"},
      {"row with two cells", "| folder | built as | may use |\n|---|---|---|\n| m | std |\n", "three cells"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> errors;
    ParseLayerTable(c.table, errors);
    ASSERT_FALSE(errors.empty());
    bool found = false;
    for (const std::string& e : errors) found = found || e.find(c.error) != std::string::npos;
    EXPECT_TRUE(found) << errors.front();
  }
}

TEST_F(LayerTreeTest, IncludesAreCheckedAgainstTheTable) {
  struct Case {
    const char* file;
    const char* text;
    const char* violation;  // a part of the one violation expected; null: none
  } cases[] = {
      {"model/a.cpp", "#include \"model/a.h\"\n#include \"online/front/f.h\"\n#include <vector>\n", nullptr},
      {"model/b.cpp", "#include \"platform/base/t.h\"\n#include \"compiler/tkcomp.h\"\n", nullptr},
      {"model/up.cpp", "#include \"model/a.h\"\n#include \"edit/e.h\"\n", "model/up.cpp:2: #include \"edit/e.h\": model may not use edit"},
      {"model/spaced.cpp", "  #  include   \"graphics/g.h\"  // figures\n", "model may not use graphics"},
      {"model/angled.cpp", "#include <edit/e.h>\n", "model may not use edit"},
      {"platform/base/up.cpp", "#include \"host/objbase/aut.h\"\n", "platform/base may not use host/objbase (it may use: nothing else)"},
      {"host/objbase/up.cpp", "#include \"compiler/tkcomp.h\"\n", "host/objbase may not use compiler"},
      {"online/front/up.cpp", "#include \"model/a.h\"\n", "online/front may not use model"},
      {"edit/side.cpp", "#include \"graphics/g.h\"\n", "edit may not use graphics"},
      {"edit/ok.cpp", "#include \"model/a.h\"\n#include \"platform/xml/x.h\"\n", nullptr},
      {"edit/tests.cpp", "#include \"tests/support/doc.h\"\n", "edit may not use tests"},
      {"edit/docs.cpp", "#include \"docs/x.h\"\n", "edit may not use docs/x.h"},
      // Relative includes count where they land.
      {"host/objbase/rel.cpp", "#include \"store.h\"\n#include \"../../platform/base/t.h\"\n", nullptr},
      {"host/objbase/relup.cpp", "#include \"../../compiler/tkcomp.h\"\n", "host/objbase may not use compiler"},
      {"compiler/frame/x.cpp", "#include \"compiler/tkcomp.h\"\n#include \"host/objbase/aut.h\"\n", nullptr},
      {"graphics/wx.cpp", "#include <wx/window.h>\n", "wxWidgets only in platform/ui"},
      {"platform/ui/wx.cpp", "#include <wx/window.h>\n", nullptr},
      {"graphics/door.cpp", "#include \"platform/ui/wx_access.h\"\n", "wxWidgets only in platform/ui"},
      {"runtime/x.cpp", "#include \"platform/base/t.h\"\n", "no row of the layer table holds"},
      {"online/status.cpp", "", "no row of the layer table holds"},
  };
  // The files included must exist for the relative ones.
  Write("host/objbase/store.h", "");
  Write("platform/base/t.h", "");
  Write("compiler/tkcomp.h", "");
  Write("tests/support/doc.h", "");
  Write("docs/x.h", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    fs::remove_all(root / "model");
    fs::remove_all(root / "edit");
    fs::remove_all(root / "runtime");
    fs::remove_all(root / "online");
    for (const char* stale : {"platform/base/up.cpp", "host/objbase/up.cpp", "host/objbase/rel.cpp",
                              "host/objbase/relup.cpp", "compiler/frame/x.cpp", "graphics/wx.cpp", "graphics/door.cpp",
                              "platform/ui/wx.cpp"})
      fs::remove(root / stale);
    Write(c.file, c.text);
    std::vector<std::string> found = Described(CheckTree(root, table, {}));
    if (!c.violation) {
      EXPECT_TRUE(found.empty()) << found.front();
      continue;
    }
    ASSERT_EQ(found.size(), 1u) << (found.empty() ? "none" : found.front());
    EXPECT_NE(found[0].find(c.violation), std::string::npos) << found[0];
  }
}

TEST_F(LayerTreeTest, TestsFuzzAndBenchMayUseAnythingButWxOnlyWhenAsked) {
  Write("tests/model/t.cpp", "#include \"edit/e.h\"\n#include <wx/app.h>\n");
  Write("fuzz/f.cpp", "#include \"views/v.h\"\n");
  Write("bench/b.cpp", "#include <wx/frame.h>\n");
  Write("build-test/CMakeCache.txt", "");
  Write("build-test/model/gen.cpp", "#include \"edit/e.h\"\n");
  Write(".git/x.cpp", "#include \"edit/e.h\"\n");
  EXPECT_TRUE(CheckTree(root, table, {}).empty());
  CheckOptions wx;
  wx.wxOutsideProduct = true;
  std::vector<std::string> found = Described(CheckTree(root, table, wx));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], "bench/b.cpp:1: #include <wx/frame.h>: wxWidgets only in platform/ui");
  EXPECT_EQ(found[1], "tests/model/t.cpp:2: #include <wx/app.h>: wxWidgets only in platform/ui");
}

// The real tree against the real table.
class SourceTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* dir = std::getenv("TK_SOURCE_DIR");
    ASSERT_NE(dir, nullptr) << "TK_SOURCE_DIR names the source tree";
    root = dir;
    std::vector<std::string> errors;
    table = ParseLayerTable(Slurp(root / "docs/architecture.md"), errors);
    for (const std::string& e : errors) ADD_FAILURE() << "docs/architecture.md: " << e;
    ASSERT_TRUE(errors.empty());
  }

  fs::path root;
  LayerTable table;
};

TEST_F(SourceTreeTest, EveryIncludeOfTheProductKeepsToItsLayer) {
  // The rows this tree relies on; a table that lost them would pass anything.
  for (const char* folder : {"platform/base", "platform/ui", "online/front", "model", "edit", "graphics", "online",
                             "views", "app", "compiler"})
    EXPECT_TRUE(table.IsChecked(folder)) << folder;
  EXPECT_FALSE(table.allowed.at("model").count("edit"));
  EXPECT_FALSE(table.allowed.at("model").count("online"));
  EXPECT_FALSE(table.allowed.at("online/front").count("model"));
  // The model and the compiler are built and tested without a display.
  EXPECT_FALSE(table.allowed.at("model").count("platform/ui"));
  EXPECT_FALSE(table.allowed.at("compiler").count("platform/ui"));
  for (const Violation& v : CheckTree(root, table, {})) ADD_FAILURE() << tk::layers::Describe(v);
}

TEST_F(SourceTreeTest, WxWidgetsOnlyInPlatformUiEverywhere) {
  if (!kCheckWxIncludesOutsideProduct) GTEST_SKIP() << "kCheckWxIncludesOutsideProduct is off";
  CheckOptions wx;
  wx.wxOutsideProduct = true;
  for (const Violation& v : CheckTree(root, table, wx)) ADD_FAILURE() << tk::layers::Describe(v);
}
