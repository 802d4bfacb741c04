// The synchronisation of the sequencer with the process in the running
// editor against the running controller: "Synchronisieren..." of the target
// menu asks to prepare the sequencer, OK switches it to manual mode (read
// back from the controller), the synchronisation points' dialog comes up,
// a click marks a step and the dialog's "Aktivieren" makes it the active
// one, with the automatic mode as it was (pictures editor_sync_*.png).
#include <X11/keysym.h>

#include "app/editor_settings.h"
#include "online/seq_control.h"
#include "tests/app_main/editor_screen.h"

namespace frames_test {

// The editor setting "SyncMode": 0 the transitions, 1 also the interlocks.
class SyncTest : public ControllerMemoryTest, public ::testing::WithParamInterface<int> {};

TEST_P(SyncTest, TheTargetMenuSynchronisesTheSequencerOntoTheMarkedStep) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  {
    tk::registry::ResetDefaultStore();
    CTqApp profile;
    profile.SetRegistryBase(CTqApp::kRegistryKey, HKEY_CURRENT_USER, nullptr);
    ASSERT_TRUE(profile.WriteProfileInt(CEditorSettings::kSection, "SyncMode", GetParam()));
  }
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  OnlineEditor online;
  // The chart compiled with synchronisation available.
  ASSERT_NO_FATAL_FAILURE(StartOnlineEditor(screen, online, [](std::string& text) {
    const std::string version = "Z9Takro-Version: 3000";
    const size_t at = text.find(version);
    ASSERT_NE(std::string::npos, at);
    text.replace(at, version.size(), "Z9Takro-Version: 4000");
    text.insert(text.find("END_CMPSET"), "         SyncAvail: T\n");
  }));
  ASSERT_NO_FATAL_FAILURE(ReadLayout());
  ASSERT_EQ(1, Row(kRowAuto)) << "the controller starts in automatic mode";

  // The target menu's last item.
  screen.Focus(online.main);
  Settle();
  screen.KeyWith(XK_Alt_L, XK_z);
  Settle();
  screen.Key(XK_End);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("sync_menu_" + std::to_string(GetParam()))));
  screen.Key(XK_Return);
  const Window prepare = WaitForWindow(screen, "Ablaufkette vorbereiten");
  ASSERT_NE(0u, prepare) << app_main_fixture::ReadFile(online.editor.err);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("sync_prepare_" + std::to_string(GetParam()))));
  screen.Focus(prepare);
  Settle();
  screen.Key(XK_Return);  // OK: prepare
  EXPECT_TRUE(Until([&] { return Row(kRowMan) == 1; })) << "the sequencer did not go to manual mode";
  EXPECT_TRUE(Until([&] { return Row(kRowTPerm) == 1; })) << "the transitions are not worked permanently";
  EXPECT_EQ(GetParam(), Row(kRowIlPerm)) << "the interlocks as the mode says";
  const Window points = WaitForWindow(screen, "Synchronisationspunkte");
  EXPECT_NE(0u, points) << app_main_fixture::ReadFile(online.editor.err);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("sync_points_" + std::to_string(GetParam()))));
  // The mark tool is armed: a click marks S2, the dialog's default button
  // activates it and ends the synchronisation.
  const XWindowAttributes at = screen.Attributes(online.main);
  const int s2x = at.x + 400, s2y = at.y + 455;
  const unsigned long s2Before = screen.PixelAt(s2x, s2y);
  screen.Click(s2x, s2y);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("sync_marked_" + std::to_string(GetParam()))));
  // The dialog raised again and its "Aktivieren" clicked (dialog units:
  // the template is 260 by 62, the button's middle at 171, 49).
  if (points) {
    Display* dpy = XOpenDisplay(display_.c_str());
    ASSERT_NE(nullptr, dpy);
    XRaiseWindow(dpy, points);
    XCloseDisplay(dpy);
    Settle();
    const XWindowAttributes box = screen.Attributes(points);
    screen.Click(box.x + box.width * 171 / 260, box.y + box.height * 49 / 62);
  }
  EXPECT_TRUE(Until([&] { return Row(kRowAuto) == 1; })) << "the automatic mode did not come back";
  EXPECT_EQ(0, Row(kRowTPerm));
  EXPECT_EQ(0, Row(kRowIlPerm));
  // The next answer of the controller shows S2 active.
  unsigned long s2After = s2Before;
  ShowsSoon(screen, [&] { return (s2After = screen.PixelAt(s2x, s2y)) != s2Before; });
  EXPECT_TRUE(WaitUntilGone(screen, "Synchronisationspunkte"));
  EXPECT_TRUE(screen.Save(Artifact("sync_ended_" + std::to_string(GetParam()))));
  CloseEditor(screen, online.main, online.editor);
  EXPECT_NE(s2Before, s2After) << "S2 did not become active";
}

INSTANTIATE_TEST_SUITE_P(BothModes, SyncTest, ::testing::Values(0, 1));

}  // namespace frames_test
