// Lower layers never include higher ones: every #include of the product
// folders and every library a target links is checked against the layer
// table of docs/layers.md (how the table is read: layer_rules.h), and
// every module loads with all its symbols bound. The checks are tried on
// small trees, lists and a broken module first, so that passing on the real
// tree means something.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/layers/layer_rules.h"
#include "tests/layers/module_probe.h"

namespace fs = std::filesystem;
using tk::layers::CheckOptions;
using tk::layers::CheckTree;
using tk::layers::LayerTable;
using tk::layers::ParseLayerTable;
using tk::layers::Violation;

namespace {

// The wxWidgets rule over tests/, fuzz/ and bench/ as well as the product.
constexpr bool kCheckWxIncludesOutsideProduct = true;

// Puts the forms a table can take into one text: two folders in a row, a trailing slash or none,
// remarks, a header as an item, a placeholder folder, an unchecked row, and "cond" with its
// published "cond/include". The second table must be ignored. Many expectations below depend on
// the exact cells and on the order of the rows, so a change here has to be followed through them.
const char* kTable = R"(# Architecture

| folder | built as | may include | may link |
|---|---|---|---|
| platform/base | `tk_base` (static) | std | threads |
| platform/xml | `tk_xml` (static) | platform/base | `tk_base`, pugixml |
| platform/ui | `tk_ui` (static) | platform/base | `tk_base`, wxWidgets, threads |
| host/objbase | `objbase` (shared) | platform/base | `tk_base`, SQLite |
| host/cpu | `cpu` (shared) | host/objbase/aut.h (the public header) | `objbase` |
| compiler/ | `tkcomp` (shared, `compiler/tkcomp.h`) | host/objbase/aut.h, platform/base, platform/xml (no display) | `objbase`, `tk_base`, `tk_xml` |
| front | `tk_front` | compiler/tkcomp.h, platform/base | `tkcomp`, `tk_base` |
| model/ | `tk_model` | front, cond/include | `tk_front` |
| graphics/, edit/ | `tk_graphics`, `tk_edit` | model, graphics/figures (the figures only) | `tk_model`, `tk_graphics` |
| cond | `pelmodel` (module) | cond/include, platform/base | `tk_base` |
| cond/include | the server's interfaces | platform/base | nothing |
| tests/<folder>/ | `test_<folder>` | anything | anything |

| command | tree |
|---|---|
| x | y |
)";

// The files the table names, so that it names nothing missing.
const char* kTableFiles[] = {"platform/base/t.h",    "platform/xml/x.h", "host/objbase/aut.h",
                             "compiler/tkcomp.h",    "front/f.h",        "cond/include/i.h",
                             "graphics/figures/f.h", "model/a.h"};

// A file that cannot be opened gives "", not an error, so callers must notice emptiness
// themselves: ParseLayerTable reports a missing table, and the link test looks for a known target.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps the order of the violations, which several tests compare by index or as a whole list.
std::vector<std::string> Described(const std::vector<Violation>& violations) {
  std::vector<std::string> out;
  for (const Violation& v : violations) out.push_back(tk::layers::Describe(v));
  return out;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. The streamed
// errors.front() is evaluated only when the expectation fails, that is, when there is a first
// error.
LayerTable FixtureTable() {
  std::vector<std::string> errors;
  LayerTable table = ParseLayerTable(kTable, errors);
  EXPECT_TRUE(errors.empty()) << errors.front();
  return table;
}

// A small source tree in a temporary folder, removed again.
class TempTree {
 public:
  TempTree() {
    // mkdtemp replaces the six X in the buffer itself, so the string must be writable and holds
    // the created folder's name afterwards.
    std::string pattern = (fs::temp_directory_path() / "tk_layers_test_XXXXXX").string();
    if (::mkdtemp(pattern.data())) root = pattern;
  }
  ~TempTree() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  void Write(const std::string& rel, const std::string& text) const {
    fs::create_directories((root / rel).parent_path());
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before a check reads it. Writing a path again replaces its text.
    std::ofstream(root / rel) << text;
  }

  fs::path root;
};

}  // namespace

TEST(LayerTableTest, RowsAllowWhatTheyNameAndNothingThatFollows) {
  const LayerTable t = FixtureTable();
  // Twelve rows of the first table; neither the separator line nor the row "x | y" of the second
  // table is counted.
  EXPECT_EQ(t.rows.size(), 12u);
  EXPECT_EQ(t.FolderOf("front/tq_error.h"), "front");
  EXPECT_EQ(t.FolderOf("compiler/frame/x.cpp"), "compiler");
  // Both "cond" and "cond/include" hold this path, and the longer one wins.
  EXPECT_EQ(t.FolderOf("cond/include/i.h"), "cond/include");
  // A shared beginning is not enough: after "platform/base" comes "m", not a slash.
  EXPECT_EQ(t.FolderOf("platform/basement/x.h"), "");
  EXPECT_EQ(t.FolderOf("tests/model/x.cpp"), "tests");
  EXPECT_FALSE(t.IsChecked("tests"));
  // Either folder of a shared row finds the same row, and the links keep the order of the cell,
  // without backticks.
  EXPECT_EQ(t.RowOf("edit")->links, (std::vector<std::string>{"tk_model", "tk_graphics"}));
  EXPECT_TRUE(t.RowOf("cond/include")->links.empty());

  // The folder is given as FolderOf would return it. MayInclude works on the strings alone, so
  // none of the targets has to exist on disk.
  struct Case {
    const char* folder;
    const char* target;
    bool allowed;
  } cases[] = {
      {"model", "model/sub/a.h", true},          // its own files
      {"compiler", "compiler/frame/b.h", true},  // a row holds its sub-folders
      {"model", "front/f.h", true},              // a named folder
      {"model", "cond/include/i.h", true},       // a named interface folder
      {"model", "cond/cond_element.h", false},   // the server's own headers
      {"model", "compiler/tkcomp.h", false},     // front may include it; model may not
      {"model", "platform/base/t.h", false},     // nothing closes over the rows named
      {"host/cpu", "host/objbase/aut.h", true},  // a named header
      {"host/cpu", "host/objbase/db.h", false},  // another header of its folder
      {"edit", "graphics/figures/f.h", true},    // a named sub-folder
      {"edit", "graphics/layout/l.h", false},    // a sub-folder not named
      {"edit", "graphics/g.h", false},           // edit shares graphics' row, not its files
      {"edit", "model/deeper/m.h", false},       // a named folder's sub-folder
      {"platform/base", "platform/xml/x.h", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(t.MayInclude(c.folder, c.target), c.allowed) << c.folder << " -> " << c.target;
}

// Each case breaks one rule of the table format. In "a group", the rows hold "host/a" and "m";
// neither holds "host" itself, so naming the common parent of some folders is refused rather than
// read as all of them.
TEST(LayerTableTest, WhatCannotBeReadIsAnError) {
  const std::string head = "| folder | built as | may include | may link |\n|---|---|---|---|\n";
  // The error field is a part of the expected message, so the wording around it may change freely.
  struct Case {
    const char* name;
    std::string table;
    const char* error;
  } cases[] = {
      {"no table", "# nothing here\n", "no table with the header"},
      {"the old header", "| folder | built as | may use |\n|---|---|---|\n| m | `m` | std |\n",
       "no table with the header"},
      {"unknown item", head + "| model/ | `m` | the declared neighbours | nothing |\n",
       "cannot read 'the declared neighbours'"},
      {"a group", head + "| host/a | `a` | std | nothing |\n| m | `m` | host | nothing |\n",
       "'host' lies in no folder"},
      {"test code named",
       head + "| m | `m` | tests/support | nothing |\n| tests/<f>/ | `t` | anything | anything |\n",
       "not product code"},
      {"a published library whole",
       head + "| c | `c` | std | nothing |\n| c/include | i | std | nothing |\n| m | `m` | c | nothing |\n",
       "'c' is inside c, whose interface is c/include"},
      {"a published library's own header",
       head + "| c | `c` | std | nothing |\n| c/include | i | std | nothing |\n| m | `m` | c/server/s.h | "
              "nothing |\n",
       "whose interface is c/include"},
      {"row with three cells", head + "| m | `m` | std |\n", "four cells"},
      {"unknown library", head + "| m | `m` | std | `tk_nowhere` |\n",
       "may link 'tk_nowhere', which is no library"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> errors;
    // The returned table is dropped, as only the collected errors matter here.
    ParseLayerTable(c.table, errors);
    // An ASSERT leaves the whole test, so the cases after a text that parsed without errors are
    // not tried.
    ASSERT_FALSE(errors.empty());
    bool found = false;
    // Any of the errors may match; a case does not claim to cause only one.
    for (const std::string& e : errors) found = found || e.find(c.error) != std::string::npos;
    EXPECT_TRUE(found) << errors.front();
  }
}

TEST(LayerTreeTest, IncludesAreCheckedAgainstTheTable) {
  struct Case {
    const char* file;
    const char* text;
    const char* violation;  // a part of the one violation expected; null: none
  } cases[] = {
      {"model/a.cpp",
       "#include \"model/a.h\"\n#include \"front/f.h\"\n#include \"cond/include/i.h\"\n#include <vector>\n",
       nullptr},
      {"model/closure.cpp", "#include \"compiler/tkcomp.h\"\n",
       "model/closure.cpp:1: #include \"compiler/tkcomp.h\": model may not include compiler/tkcomp.h (of "
       "compiler; it may "
       "include: front, cond/include)"},
      {"model/internal.cpp", "#include \"cond/cond_element.h\"\n",
       "model may not include cond/cond_element.h (of cond;"},
      {"host/cpu/ok.cpp", "#include \"host/objbase/aut.h\"\n", nullptr},
      {"host/cpu/internal.cpp", "#include \"host/objbase/db.h\"\n",
       "host/cpu may not include host/objbase/db.h"},
      {"model/up.cpp", "#include \"model/a.h\"\n#include \"edit/e.h\"\n",
       "model/up.cpp:2: #include \"edit/e.h\": model may not include edit/e.h"},
      {"model/spaced.cpp", "  #  include   \"graphics/g.h\"  // figures\n",
       "model may not include graphics/g.h"},
      {"model/angled.cpp", "#include <edit/e.h>\n", "model may not include edit/e.h"},
      {"platform/base/up.cpp", "#include \"host/objbase/aut.h\"\n",
       "(of host/objbase; it may include: nothing else)"},
      {"front/up.cpp", "#include \"model/a.h\"\n", "front may not include model/a.h"},
      {"edit/side.cpp", "#include \"graphics/g.h\"\n", "edit may not include graphics/g.h"},
      {"edit/sub.cpp", "#include \"graphics/layout/l.h\"\n", "edit may not include graphics/layout/l.h"},
      {"edit/ok.cpp", "#include \"model/a.h\"\n#include \"graphics/figures/f.h\"\n", nullptr},
      {"edit/tests.cpp", "#include \"tests/support/doc.h\"\n",
       "edit may not include tests/support/doc.h (of tests;"},
      {"edit/docs.cpp", "#include \"docs/x.h\"\n", "edit may not include docs/x.h (of no row;"},
      // Relative includes count where they land.
      {"host/objbase/rel.cpp", "#include \"db.h\"\n#include \"../../platform/base/t.h\"\n", nullptr},
      {"host/objbase/relup.cpp", "#include \"../../compiler/tkcomp.h\"\n",
       "host/objbase may not include compiler/tkcomp.h"},
      {"compiler/frame/x.cpp", "#include \"compiler/tkcomp.h\"\n#include \"host/objbase/aut.h\"\n", nullptr},
      {"graphics/wx.cpp", "#include <wx/window.h>\n", "wxWidgets only in platform/ui"},
      {"platform/ui/wx.cpp", "#include <wx/window.h>\n", nullptr},
      {"graphics/door.cpp", "#include \"platform/ui/wx_access.h\"\n", "wxWidgets only in platform/ui"},
      {"runtime/x.cpp", "#include \"platform/base/t.h\"\n", "no row of the layer table holds"},
      {"online/status.cpp", "", "no row of the layer table holds"},
  };
  const LayerTable table = FixtureTable();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A fresh tree for each case, so that the file of one case cannot add violations to the next.
    TempTree tree;
    // CheckTree reports every "may include" item that is not on disk, so these files must be there
    // or each case would show extra violations.
    for (const char* f : kTableFiles) tree.Write(f, "");
    // These three serve single cases. A name in quotes is found beside its includer only if the
    // file exists, which "db.h" needs, and docs/x.h makes docs a folder of the tree: the table has
    // no row for it, so otherwise the include would pass as not ours.
    for (const char* f : {"host/objbase/db.h", "tests/support/doc.h", "docs/x.h"}) tree.Write(f, "");
    tree.Write(c.file, c.text);
    std::vector<std::string> found = Described(CheckTree(tree.root, table, {}));
    if (!c.violation) {
      EXPECT_TRUE(found.empty()) << found.front();
      continue;
    }
    // Exactly one, so that a wx include, or a file without a row, is seen not to be reported a
    // second time by a later rule.
    ASSERT_EQ(found.size(), 1u) << (found.empty() ? "none" : found.front());
    EXPECT_NE(found[0].find(c.violation), std::string::npos) << found[0];
  }
}

TEST(LayerTreeTest, WhatTheTableNamesIsInTheTree) {
  TempTree tree;
  for (const char* f : kTableFiles)
    if (std::string(f) != "host/objbase/aut.h") tree.Write(f, "");
  std::vector<std::string> found = Described(CheckTree(tree.root, FixtureTable(), {}));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0],
            "docs/layers.md: host/cpu may include host/objbase/aut.h, which is not in the tree");
  EXPECT_EQ(found[1],
            "docs/layers.md: compiler may include host/objbase/aut.h, which is not in the tree");
}

// The same tree is checked twice. Without the option the files in tests, fuzz and bench are not
// even listed; with it they are read, but their includes of edit/e.h and views/v.h still pass, as
// only the wx rule applies to them.
TEST(LayerTreeTest, TestsFuzzAndBenchMayUseAnythingButWxOnlyWhenAsked) {
  TempTree tree;
  for (const char* f : kTableFiles) tree.Write(f, "");
  tree.Write("tests/model/t.cpp", "#include \"edit/e.h\"\n#include <wx/app.h>\n");
  tree.Write("fuzz/f.cpp", "#include \"views/v.h\"\n");
  tree.Write("bench/b.cpp", "#include <wx/frame.h>\n");
  // This file alone marks build-test as a build tree. Without it the folder would count as product
  // code, and gen.cpp would be reported for having no row.
  tree.Write("build-test/CMakeCache.txt", "");
  tree.Write("build-test/model/gen.cpp", "#include \"edit/e.h\"\n");
  tree.Write(".git/x.cpp", "#include \"edit/e.h\"\n");
  const LayerTable table = FixtureTable();
  EXPECT_TRUE(CheckTree(tree.root, table, {}).empty());
  CheckOptions wx;
  wx.wxOutsideProduct = true;
  std::vector<std::string> found = Described(CheckTree(tree.root, table, wx));
  ASSERT_EQ(found.size(), 2u);
  // bench comes before tests because the source files are sorted by path, not taken in the order
  // of writing.
  EXPECT_EQ(found[0], "bench/b.cpp:1: #include <wx/frame.h>: wxWidgets only in platform/ui");
  EXPECT_EQ(found[1], "tests/model/t.cpp:2: #include <wx/app.h>: wxWidgets only in platform/ui");
}

TEST(LayerLinkTest, EveryTargetLinksOnlyWhatItsRowAllows) {
  // Written as the build would list it, with flags, imported targets and settings among the
  // libraries. tkcomp names tkcomp_gen, which comes a line later and is in no cell of the table;
  // it passes because compiler/gen belongs to the folder "compiler" too.
  const std::string list =
      "tk_base|platform/base|Threads::Threads;tk_options\n"
      "tk_xml|platform/xml|tk_base;pugixml::pugixml;tk_options\n"
      "tk_ui|platform/ui|tk_base;-L/usr/lib/x86_64-linux-gnu;-pthread;-lwx_gtk3u_core-3.2;tk_options\n"
      "objbase|host/objbase|tk_base;PkgConfig::SQLITE3\n"
      "cpu|host/cpu|objbase;tk_base\n"                   // beside its row
      "tkcomp|compiler|tkcomp_gen;objbase;tk_options\n"  // its own row's part
      "tkcomp_gen|compiler/gen|tk_xml;objbase\n"
      "tk_front|front|tkcomp;tk_base\n"
      "tk_model|model|tk_front;objbase\n"        // what front may link, not model
      "tk_graphics|graphics|tk_model;tk_edit\n"  // a row's other folder
      "tk_edit|edit|tk_model;tk_graphics\n"
      "pelmodel|cond|tk_base;dl\n"         // an outside library not named
      "odd|model|$<LINK_ONLY:tk_front>\n"  // what the check cannot read
      "stray|runtime|tk_base\n"
      "test_model|tests/model|tk_edit;tk_ui;dl\n";
  const std::vector<tk::layers::LinkedTarget> targets = tk::layers::ReadLinkList(list);
  ASSERT_EQ(targets.size(), 15u);
  // Reading filters nothing: tk_base, the -L path, -pthread, the wx library and tk_options are all
  // kept, and the path and the settings are dropped only when CheckLinks translates the names.
  EXPECT_EQ(targets[2].libraries.size(), 5u);
  // Compares the whole list, so targets missing from it are proved to pass. tk_edit may link
  // tk_graphics because their shared row names it, while tk_graphics may not link tk_edit, which
  // it does not. test_model is passed over, as its folder begins with "tests".
  EXPECT_EQ(Described(tk::layers::CheckLinks(FixtureTable(), targets)),
            (std::vector<std::string>{"cpu: links tk_base, which host/cpu may not link",
                                      "tk_model: links objbase, which model may not link",
                                      "tk_graphics: links tk_edit, which graphics may not link",
                                      "pelmodel: links dl, which cond may not link",
                                      "odd: links $<LINK_ONLY:tk_front>, which model may not link",
                                      "stray: no row of the layer table holds runtime"}));
}

TEST(ModuleProbeTest, AModuleWithAnUndefinedSymbolDoesNotLoad) {
  const std::string error = tk::layers::LoadModuleNow(TK_LAYERS_UNDEFINED_MODULE);
  // The text must name the missing symbol as well; the kind of error alone would not show that
  // this module failed for the intended reason.
  EXPECT_NE(error.find("undefined symbol"), std::string::npos) << error;
  EXPECT_NE(error.find("tk_layers_nowhere_defined"), std::string::npos) << error;
  // For a path that does not exist only a non-empty text is expected, whatever its wording.
  EXPECT_NE(tk::layers::LoadModuleNow("/nonexistent/module.so"), "");
}

// The real tree against the real table.
class SourceTreeTest : public ::testing::Test {
 protected:
  // Runs before each test of the fixture. A fatal failure here keeps the test's body from running,
  // so the bodies can rely on root and on a table read without errors.
  void SetUp() override {
    const char* dir = std::getenv("TK_SOURCE_DIR");
    ASSERT_NE(dir, nullptr) << "TK_SOURCE_DIR names the source tree";
    root = dir;
    std::vector<std::string> errors;
    table = ParseLayerTable(Slurp(root / "docs/layers.md"), errors);
    // Reports all errors before the ASSERT stops the test, so one run shows everything wrong with
    // the table.
    for (const std::string& e : errors) ADD_FAILURE() << "docs/layers.md: " << e;
    ASSERT_TRUE(errors.empty());
  }

  fs::path root;
  LayerTable table;
};

TEST_F(SourceTreeTest, EveryIncludeOfTheProductKeepsToItsLayer) {
  // The rows this tree relies on; a table that lost them would pass anything.
  for (const char* folder : {"platform/base", "platform/ui", "front", "model", "edit", "graphics", "online",
                             "online/views", "views/frames", "app", "compiler", "condition/model/include"})
    EXPECT_TRUE(table.IsChecked(folder)) << folder;
  // MayInclude is false for an unknown folder as well, so these lines carry weight only together
  // with the loop above, which shows that "model" and "front" have checked rows.
  EXPECT_FALSE(table.MayInclude("model", "edit/edit_mode.h"));
  EXPECT_FALSE(table.MayInclude("model", "online/status_req_list.h"));
  EXPECT_FALSE(table.MayInclude("front", "model/block.h"));
  EXPECT_FALSE(table.MayInclude("model", "condition/model/elements/element.h"));
  // The model and the compiler are built and tested without a display.
  EXPECT_FALSE(table.MayInclude("model", "platform/ui/wnd.h"));
  EXPECT_FALSE(table.MayInclude("compiler", "platform/ui/wnd.h"));
  // Each violation becomes a failure of its own, so one run lists them all.
  for (const Violation& v : CheckTree(root, table, {})) ADD_FAILURE() << tk::layers::Describe(v);
}

TEST_F(SourceTreeTest, EveryTargetOfTheBuildLinksWithinItsRow) {
  // An empty or unreadable list would give no targets and so no violations; looking for tkeditor
  // below keeps that from passing.
  const std::vector<tk::layers::LinkedTarget> targets = tk::layers::ReadLinkList(Slurp(TK_LAYERS_LINK_LIST));
  // The build's list holds the product, down to the editor program.
  bool editor = false;
  for (const tk::layers::LinkedTarget& t : targets) editor = editor || t.name == "tkeditor";
  EXPECT_TRUE(editor) << TK_LAYERS_LINK_LIST;
  for (const Violation& v : tk::layers::CheckLinks(table, targets)) ADD_FAILURE() << tk::layers::Describe(v);
}

TEST_F(SourceTreeTest, WxWidgetsOnlyInPlatformUiEverywhere) {
  if (!kCheckWxIncludesOutsideProduct) GTEST_SKIP() << "kCheckWxIncludesOutsideProduct is off";
  CheckOptions wx;
  wx.wxOutsideProduct = true;
  // The option adds folders and takes none away, so a violation in the product shows up here as
  // well as in the include test.
  for (const Violation& v : CheckTree(root, table, wx)) ADD_FAILURE() << tk::layers::Describe(v);
}
