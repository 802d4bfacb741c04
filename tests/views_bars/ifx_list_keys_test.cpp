// The interface list's own keys and help: Insert flips the insert mode,
// the main window's accelerators come before the editor's keys, Ctrl+Page
// Up/Down stay with the bar's tabs; the help of a point is the editor's,
// else the interface bar command's.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/frame.h"
#include "platform/ui/key_state.h"
#include "platform/ui/messages.h"
#include "platform/ui/testing/ui_testing.h"
#include "views/bars/bar_views.h"

namespace {

constexpr UINT kVkF7 = 0x76;

// The editor's window: it answers a help of its own when told to.
class CEditorStandIn : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_HELPHITTEST) return help;
    return CWnd::WindowProc(message, wParam, lParam);
  }
  LRESULT help = 0;
};

class CIfxContext : public IBarContext {
 public:
  CModelDoc* ActiveDocument() override { return nullptr; }
  int MainViewKind() override { return 1; }
  CStep* ShownStep() override { return nullptr; }
  int PermanentSelector() override { return -1; }
  bool StatusDisplayOn() override { return false; }
  DWORD ChangeMask() override { return 0; }
  HWND InterfaceEditorWindow() override { return editor; }
  bool ToggleInterfaceInsertMode() override {
    ++toggles;
    return editor != 0;
  }
  void ApplyInterfaceInsertMode() override { ++applied; }
  bool TranslateMainAccelerators(MSG* msg) override {
    translated.push_back(static_cast<UINT>(msg->wParam));
    return msg->wParam == kVkF7;  // the only accelerator here
  }
  HWND editor = 0;
  int toggles = 0;
  int applied = 0;
  std::vector<UINT> translated;
};

MSG KeyDown(HWND hwnd, UINT vk) { return MSG{hwnd, WM_KEYDOWN, vk, 1}; }

class IfxListKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tk::ui::testing::ToolkitUp()) GTEST_SKIP() << "no display";
    ASSERT_TRUE(frame.Create("ifx", CRect(0, 0, 400, 200)));
    frame.ShowWindow(SW_SHOW);
    ASSERT_TRUE(editor.Create(&frame, CRect(0, 0, 100, 100), WS_CHILD | WS_VISIBLE, 7));
    ASSERT_TRUE(view.Create(&frame, CRect(0, 0, 400, 200), WS_CHILD | WS_VISIBLE, 1001));
    context.editor = editor.GetSafeHwnd();
    view.OnBarNotify(kBarShown);
    tk::ui::testing::Pump();
  }
  void TearDown() override {
    tk::ui::RecordKey(VK_CONTROL, false);
    tk::ui::RecordKey(VK_SHIFT, false);
    if (view.GetSafeHwnd()) view.DestroyWindow();
    if (frame.GetSafeHwnd()) frame.DestroyWindow();
  }
  CFrameWnd frame;
  CEditorStandIn editor;
  CIfxContext context;
  CIfxListView view{context};
};

TEST_F(IfxListKeys, InsertFlipsTheInsertModeAndTheAcceleratorsComeFirst) {
  ASSERT_EQ(view.AttachedWindow(), editor.GetSafeHwnd()) << "the editor did not move into the list";
  MSG insert = KeyDown(editor.GetSafeHwnd(), VK_INSERT);
  EXPECT_TRUE(view.PreTranslateMessage(&insert));
  EXPECT_EQ(context.toggles, 1);
  EXPECT_TRUE(context.translated.empty()) << "Insert is the list's own";
  // With Shift or Ctrl, Insert is the editor's (or an accelerator's).
  for (const UINT modifier : {VK_SHIFT, VK_CONTROL}) {
    tk::ui::RecordKey(modifier, true);
    EXPECT_FALSE(view.PreTranslateMessage(&insert));
    tk::ui::RecordKey(modifier, false);
  }
  EXPECT_EQ(context.toggles, 1);

  // An accelerator runs before the editor sees the key; other keys go on.
  MSG f7 = KeyDown(editor.GetSafeHwnd(), kVkF7), down = KeyDown(editor.GetSafeHwnd(), VK_DOWN);
  EXPECT_TRUE(view.PreTranslateMessage(&f7));
  EXPECT_FALSE(view.PreTranslateMessage(&down));
  // Ctrl+Page Up/Down are left to the bar around.
  tk::ui::RecordKey(VK_CONTROL, true);
  MSG next = KeyDown(editor.GetSafeHwnd(), VK_NEXT), prior = KeyDown(editor.GetSafeHwnd(), VK_PRIOR);
  EXPECT_FALSE(view.PreTranslateMessage(&next));
  EXPECT_FALSE(view.PreTranslateMessage(&prior));
  tk::ui::RecordKey(VK_CONTROL, false);
  EXPECT_EQ(context.translated, (std::vector<UINT>{VK_INSERT, VK_INSERT, kVkF7, VK_DOWN}));

  // The focus passed on to the editor gives it the application's mode.
  view.SetFocus();
  tk::ui::testing::Pump();
  EXPECT_GE(context.applied, 1);
}

TEST_F(IfxListKeys, TheHelpOfAPointIsTheEditorsElseTheInterfaceBarCommands) {
  EXPECT_EQ(view.SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(10, 10)), static_cast<LRESULT>(0x1807F));
  editor.help = 0x20123;
  EXPECT_EQ(view.SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(10, 10)), 0x20123);
  // Without an editor inside.
  context.editor = 0;
  view.OnBarNotify(kBarDocumentClosing);
  EXPECT_EQ(view.AttachedWindow(), HWND{0});
  EXPECT_EQ(view.SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(10, 10)), static_cast<LRESULT>(0x1807F));
  MSG insert = KeyDown(view.GetSafeHwnd(), VK_INSERT);
  EXPECT_FALSE(view.PreTranslateMessage(&insert)) << "nothing to flip without an editor";
}

}  // namespace
