// The editor setting "WindowRecycling": a double click on a step that no
// block window shows in detail opens a block window of its own for the
// step's detail view, and the clicked window keeps its chain view
// (picture editor_recycling_detail.png).
#include <X11/keysym.h>

#include "app/editor_settings.h"
#include "tests/app_main/editor_screen.h"

namespace frames_test {

TEST_F(FramesTest, WithWindowRecyclingADoubleClickedStepGetsABlockWindowOfItsOwn) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  {
    tk::registry::ResetDefaultStore();
    CTqApp profile;
    profile.SetRegistryBase(CTqApp::kRegistryKey, HKEY_CURRENT_USER, nullptr);
    ASSERT_TRUE(profile.WriteProfileInt(CEditorSettings::kSection, "WindowRecycling", 1));
  }
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // The single-chain view of the linear chart at 100 %: step S2.
  const bool clicked = screen.Click(at.x + 423, at.y + 426, 1, 2);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("recycling_detail")));
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  BlockWindowLayout first, second;
  ASSERT_TRUE(StoredLayout(first, 0));
  ASSERT_TRUE(StoredLayout(second, 1)) << "no second block window";
  // The windows are stored in their order on the screen, the active first.
  std::vector<LONG> kinds{first.mainView.words[0], second.mainView.words[0]};
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ((std::vector<LONG>{2, 4}), kinds)
      << "one chain view (the clicked window) and one step detail view";
}

}  // namespace frames_test
