// The link of an instance as the editor meets it: messages found while the
// instance opens, the editor's installations through the library's C
// interface, and the link's texts from the language resources.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "tests/compiler/chart_builder.h"
#include "tests/compiler/tkcomp_fixture.h"
#include "tests/ifxeditor/ifx_test_env.h"

namespace link_mends_test {

using namespace ifxtest;

std::vector<uint32_t> g_helps;
void RecordHelp(uint32_t context) { g_helps.push_back(context); }

std::vector<uintptr_t> g_sent;
intptr_t RecordWindow(void*, uint32_t message, uintptr_t wparam, intptr_t, int32_t) {
  if (message == 0x400) g_sent.push_back(wparam);
  return 0;
}

class LinkMends : public tkcomp_test::ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    editor = NewEditor();
  }
  int32_t OpenWith(int32_t fb, const char* declaration = nullptr) {
    gc_open_record r = Record(NewBlock(next_block_++));
    r.interface_editor = static_cast<IUnknown*>(editor.Get());
    r.fb_interface = fb;
    r.declaration_text = declaration;
    r.source_or_unsaved = declaration ? 0 : 1;
    gc_open_result result{};
    EXPECT_EQ(gc_com_open(&r, &result), 0);
    EXPECT_EQ(result.reason, 0);
    if (result.handle > 0) handles_.push_back(result.handle);
    return result.handle;
  }
  static std::vector<int32_t> ErrorNumbers(int32_t h) {
    const gc_message* list = nullptr;
    const int32_t n = gc_res_get_err(h, &list);
    std::vector<int32_t> numbers;
    for (int32_t i = 0; i < n; ++i) numbers.push_back(list[i].number);
    return numbers;
  }
  ComPtr<IIfxEditor> editor;
};

// A declaration fault found while the instance opens is listed with the
// first compile's messages, and gone after the second compile.
TEST_F(LinkMends, MessagesOfTheOpenSurviveTheFirstCompile) {
  const int32_t h = OpenWith(253, "VAR\r\n  a : INT;\r\nEND_STRUCT;\r\nEND_VAR\r\n");
  ASSERT_GT(h, 0);
  ASSERT_EQ(ErrorNumbers(h), std::vector<int32_t>{449});

  tkcomp_test::Chart faulty;  // a node of an unknown kind: error 10
  faulty.T0()->down = faulty.Add(99);
  EXPECT_EQ(gc_com_compile_code(h, &faulty.Record(), 0) & 2, 2);
  const std::vector<int32_t> first = ErrorNumbers(h);
  EXPECT_NE(std::find(first.begin(), first.end(), 449), first.end());
  EXPECT_NE(std::find(first.begin(), first.end(), 10), first.end());

  tkcomp_test::Chart again;
  again.T0()->down = again.Add(99);
  gc_com_compile_code(h, &again.Record(), 0);
  EXPECT_EQ(ErrorNumbers(h), std::vector<int32_t>{10});
}

// A compile's change bits reach the interface editor: the interface change
// of a first compile is reported at the interface's root item, and a new
// block is handed over.
TEST_F(LinkMends, ChangeBitsOfACompileReachTheInterfaceEditor) {
  const int32_t h = OpenWith(252);
  ASSERT_GT(h, 0);
  ItemPtr root;
  ASSERT_EQ(editor->get_RootItem(&root), S_OK);
  ASSERT_TRUE(root);
  LONG rootId = 0;
  root->get_Id(&rootId);
  ASSERT_NE(rootId, 0);
  ASSERT_EQ(editor->SetHostObject(0), S_OK);

  tkcomp_test::Chart chart;
  gc_chart_record& r = chart.Record();
  r.program = program_;
  r.container = blocks_;
  r.block = NewBlock(next_block_++);
  r.change_bits = 0x10 | 0x20 | 0x40;
  r.first_compile = 1;
  gc_com_compile_code(h, &r, 0);
  const gc_message* list = nullptr;
  const int32_t n = gc_res_get_err(h, &list);
  const gc_message* first = std::find_if(list, list + n, [](const gc_message& m) { return m.number == 7634; });
  ASSERT_NE(first, list + n);
  EXPECT_EQ(first->location, 120);
  EXPECT_EQ(first->element, rootId);
  LONGLONG handed = 0;
  editor->get_HostObject(&handed);
  EXPECT_EQ(handed, reinterpret_cast<intptr_t>(r.block));

  // Without the bits nothing is reported and nothing handed over.
  ASSERT_EQ(editor->SetHostObject(0), S_OK);
  r.change_bits = 0x10;
  r.first_compile = 0;
  gc_com_compile_code(h, &r, 0);
  const std::vector<int32_t> numbers = ErrorNumbers(h);
  EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 7634), 0);
  editor->get_HostObject(&handed);
  EXPECT_EQ(handed, 0);
}

// The window and help functions reach the link through the exports the
// editor calls.
TEST_F(LinkMends, WindowAndHelpFunctionsAreInstalledThroughTheExports) {
  g_helps.clear();
  g_sent.clear();
  gc_ifx_set_window_fn(&RecordWindow);
  gc_ifx_set_help_fn(&RecordHelp);
  const int32_t h = OpenWith(252);
  ASSERT_GT(h, 0);
  EXPECT_NE(std::find(g_sent.begin(), g_sent.end(), 7u), g_sent.end());
  EXPECT_EQ(editor->UserHelp(1), S_OK);
  EXPECT_EQ(g_helps, std::vector<uint32_t>{98464});

  gc_ifx_set_window_fn(nullptr);
  gc_ifx_set_help_fn(nullptr);
  g_sent.clear();
  EXPECT_EQ(editor->UserHelp(1), S_OK);
  EXPECT_EQ(g_helps.size(), 1u);
  EXPECT_EQ(gc_com_create_item_ifx(h, 0), 0);
  EXPECT_TRUE(g_sent.empty());
}

// The link's texts come from the resource file of the language the editor
// names: the comments of the standard parameters and the names of a new
// interface's fixed items.
TEST_F(LinkMends, LinkTextsComeFromTheLanguageResources) {
  const std::filesystem::path dir = std::filesystem::path(dir_) / "res";
  std::filesystem::create_directories(dir);
  {
    std::ofstream f(dir / "tkresc.xml");
    f << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resources language=\"c\"><strings>"
         "<string id=\"50306\">initialiser la s\xC3\xA9quence</string>"
         "<string id=\"15105\">Interface FB</string>"
         "</strings></resources>\n";
  }
  const char* before = getenv("TK_RESOURCE_DIR");
  const std::string saved = before ? before : "";
  setenv("TK_RESOURCE_DIR", dir.c_str(), 1);
  ASSERT_EQ(gc_set_language('c'), 1);

  const int32_t h = OpenWith(253);
  ASSERT_GT(h, 0);
  ItemPtr input = Section(editor.Get(), IFX_KIND_INPUT);
  ASSERT_EQ(Names(input.Get()), std::vector<std::string>{"INIT_SQ"});
  EXPECT_EQ(Comment(Kids(input.Get())[0].Get()), "initialiser la s\xC3\xA9quence");
  ItemPtr objects;
  editor->get_ObjectsItem(&objects);
  ASSERT_TRUE(objects);
  ComPtr<IDispatch> fixed;
  objects->ItemsOfKind(1, Variant(static_cast<int>(IFX_KIND_FIXED1)), 0, &fixed);
  ItemPtr first = At(fixed.Get(), 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(Name(first.Get()), "Interface FB");

  // The files the program ships: German and English.
  for (const auto& [letter, comment] : {std::pair<char, const char*>{'a', "Schrittkette in Grundstellung"},
                                        std::pair<char, const char*>{'b', "init sequence"}}) {
    ASSERT_EQ(gc_set_language(letter), 1);
    editor = NewEditor();
    ASSERT_GT(OpenWith(253), 0);
    EXPECT_EQ(Comment(Kids(Section(editor.Get(), IFX_KIND_INPUT).Get())[0].Get()), comment) << letter;
  }
  gc_set_language('a');

  if (before)
    setenv("TK_RESOURCE_DIR", saved.c_str(), 1);
  else
    unsetenv("TK_RESOURCE_DIR");
}

}  // namespace link_mends_test
