// The link as the editor reaches it: through the gc_ exports of an instance
// opened with an interface editor.
#include <gtest/gtest.h>

#include "compiler/interface/factory.h"
#include "tests/compiler/tkcomp_fixture.h"
#include "tests/ifxeditor/ifx_test_env.h"

namespace {

using namespace ifxtest;

// Drives a compiler instance through its gc_ exports and checks that each call acts on the
// interface editor given when the instance was opened. RecordWindow keeps the messages sent to the
// editor window in g_window; SetUp installs it before a test opens an instance, so the messages of
// the opening are kept too. Open handles are listed in handles_ of the base class, and a test that
// closes one itself takes it off that list.
std::vector<std::pair<uintptr_t, intptr_t>> g_window;

intptr_t RecordWindow(void*, uint32_t message, uintptr_t wparam, intptr_t lparam, int32_t) {
  // For wparam 4 lparam points to a text, so it is no number to compare.
  if (message == 0x400 && wparam != 4) g_window.emplace_back(wparam, lparam);
  return 0;
}

class FrameLink : public tkcomp_test::ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    tk::comp::ifx::SetEditorMessageFn(&RecordWindow);
    g_window.clear();
    editor = NewEditor();
  }
  void TearDown() override {
    // The recorder stays installed until the base has torn down, so messages sent meanwhile still
    // reach it.
    ProjectTest::TearDown();
    tk::comp::ifx::SetEditorMessageFn(nullptr);
  }
  int32_t OpenWith(int32_t fb, uint8_t sourceOrUnsaved = 1) {
    gc_open_record r = Record(NewBlock(next_block_++));
    r.interface_editor = static_cast<IUnknown*>(editor.Get());
    r.fb_interface = fb;
    r.source_or_unsaved = sourceOrUnsaved;
    gc_open_result result{};
    EXPECT_EQ(gc_com_open(&r, &result), 0);
    EXPECT_EQ(result.reason, 0);
    if (result.handle > 0) handles_.push_back(result.handle);
    return result.handle;
  }
  ComPtr<IIfxEditor> editor;
};

TEST_F(FrameLink, ExportsReachTheLinkOfTheInstance) {
  const int32_t h = OpenWith(253);
  ASSERT_GT(h, 0);
  int32_t type = 0;
  EXPECT_EQ(gc_get_ifx_interface_type(h, &type), 253);
  EXPECT_EQ(type, 253);
  EXPECT_EQ(Names(Section(editor.Get(), IFX_KIND_INPUT).Get()), std::vector<std::string>{"INIT_SQ"});

  EXPECT_EQ(gc_com_create_item_ifx(h, 0), 0);
  // The top bit selects the output table: this is output row 0, S_NO, while the call before made
  // input row 0, OFF_SQ.
  EXPECT_EQ(gc_com_create_item_ifx(h, static_cast<int32_t>(0x80000000u)), 0);
  EXPECT_EQ(Names(Section(editor.Get(), IFX_KIND_INPUT).Get()), (std::vector<std::string>{"OFF_SQ", "INIT_SQ"}));
  uint32_t switches = 0;
  EXPECT_STREQ(gc_com_getascii_ifx(h, &switches),
               "VAR_INPUT\r\n  OFF_SQ : BOOL := FALSE;\r\n  INIT_SQ : BOOL := FALSE;\r\nEND_VAR\r\n"
               "VAR_OUTPUT\r\n  S_NO : INT := 0;\r\nEND_VAR\r\n");
  EXPECT_EQ(switches, 4401u);

  gc_set_st_address(h, 120, 240);
  int32_t first = 0, second = 0;
  gc_get_st_address(h, &first, &second);
  EXPECT_EQ(first, 120);
  EXPECT_EQ(second, 240);

  // The symbol tables refuse the names of interface items and reserved names.
  EXPECT_EQ(gc_sym_def_s(h, 1, "OFF_SQ"), 202);
  EXPECT_EQ(gc_sym_def_s(h, 2, "LOG_L1"), 206);
  EXPECT_EQ(gc_sym_def_s(h, 3, "Fill"), 0);

  // Events reach the sink only while it is on; a step name is refused.
  ItemPtr out;
  // "Fill" became a step name through gc_sym_def_s above, so the sink refuses it as a variable.
  EXPECT_EQ(editor->UserInsert(Section(editor.Get(), IFX_KIND_TEMP).Get(), -1, Bstr("Fill"), Bstr("INT"), &out), S_FALSE);
  gc_com_ifx_sink_off(h);
  EXPECT_EQ(editor->UserInsert(Section(editor.Get(), IFX_KIND_TEMP).Get(), -1, Bstr("Fill"), Bstr("INT"), &out), S_OK);
  gc_com_ifx_sink_on(h);
  // The added temporary fits no smaller standard set, so the type is now 250.
  EXPECT_EQ(gc_get_ifx_interface_type(h, &type), 250);
  EXPECT_NE(std::find(g_window.begin(), g_window.end(), std::pair<uintptr_t, intptr_t>{7, 253}), g_window.end());
}

TEST_F(FrameLink, CloseDiscardsTheInterfaceUnlessKept) {
  for (bool keep : {false, true}) {
    editor = NewEditor();
    const int32_t h = OpenWith(252);
    ASSERT_GT(h, 0);
    if (keep) {
      EXPECT_EQ(gc_com_keep_ifx(h), 0);
    }
    EXPECT_EQ(gc_com_close(h), 0);
    handles_.pop_back();
    ItemPtr root;
    editor->get_RootItem(&root);
    EXPECT_EQ(static_cast<bool>(root), keep);
  }
}

}  // namespace
