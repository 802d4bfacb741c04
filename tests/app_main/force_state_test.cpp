// The controller's force list in the running editor: an input forced in
// the running controller (`ovrin plc force`), the status display switched
// on by the standard toolbar's button; the target menu's "Forcezustand"
// carries the check mark; the input released and the item chosen, the
// mark goes (pictures editor_force_*.png).
#include <X11/keysym.h>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

class ForceStateTest : public ControllerMemoryTest {
 protected:
  // The target menu opened, pictured and closed again.
  void TargetMenu(Screen& screen, Window main, const std::string& picture) {
    screen.Focus(main);
    Settle();
    screen.KeyWith(XK_Alt_L, XK_z);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact(picture)));
    screen.Key(XK_Escape);
    Settle();
  }
};

TEST_F(ForceStateTest, TheTargetMenuShowsForcedInputsAndReadsThemAgain) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  OnlineEditor online;
  ASSERT_NO_FATAL_FAILURE(StartOnlineEditor(screen, online));
  ASSERT_EQ(0, Ovrin({"plc", "force", "E1.7=1"}, "plc_force").code);
  ASSERT_TRUE(online.button) << "the status button is not shown (or not enabled)";
  if (!screen.Click(online.button->first + 8, online.button->second + 7)) {
    CloseEditor(screen, online.main, online.editor);
    GTEST_SKIP() << "the display server takes no input from a test";
  }
  // The status display runs: the CPU pane shows the chain running (green).
  EXPECT_TRUE(ShowsSoon(screen, [&] {
    const XWindowAttributes at = screen.Attributes(online.main);
    return screen.CountColour(0x00FF00, at.x, at.y + at.height - 22, at.width, 22) > 20;
  })) << "the status display does not run";
  TargetMenu(screen, online.main, "force_forced");

  // Released in the controller; the menu's item reads the list again.
  ASSERT_EQ(0, Ovrin({"plc", "unforce", "E1.7"}, "plc_unforce").code);
  screen.Focus(online.main);
  Settle();
  screen.KeyWith(XK_Alt_L, XK_z);
  Settle();
  screen.Key(XK_f);
  Settle();
  TargetMenu(screen, online.main, "force_released");
  const Result forces = Ovrin({"plc", "forces"}, "plc_forces");
  EXPECT_EQ("0\n", forces.out);
  // The item's check box (the menu opens below "Zielsystem") lost its mark.
  const XWindowAttributes at = screen.Attributes(online.main);
  EXPECT_GT(Differing(Artifact("force_forced"), Artifact("force_released"), at.x + 270, at.y + 145, 40, 35), 20)
      << "the check mark did not change";
  CloseEditor(screen, online.main, online.editor);
  const std::string err = app_main_fixture::ReadFile(online.editor.err);
  EXPECT_EQ(std::string::npos, err.find("ERROR")) << err;
}

}  // namespace frames_test
