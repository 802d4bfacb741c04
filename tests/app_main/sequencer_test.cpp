// The sequencer control dialog in the running editor against the running
// controller: opened from the view menu (the status display comes on with
// it), the sequencer switched to manual mode, a step chosen by its number
// and switched on, INIT pulsed and a supervision error acknowledged; what
// each click wrote is read back from the controller through `ovrin plc
// show`; closing after a change of mode and switch tells the user both
// (pictures editor_sequencer_*.png).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "online/seq_control.h"
#include "tests/app_main/editor_screen.h"

namespace frames_test {

namespace {

// The top-level window whose name holds `part`.

}  // namespace

class SequencerTest : public ControllerMemoryTest {};

TEST_F(SequencerTest, TheControlDialogDrivesTheSequencerOfTheRunningController) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  OnlineEditor online;
  ASSERT_NO_FATAL_FAILURE(StartOnlineEditor(screen, online));
  ASSERT_NO_FATAL_FAILURE(ReadLayout());
  ASSERT_EQ(1, Row(kRowAuto)) << "the controller starts in automatic mode";

  // The view menu's item before the last one opens the dialog.
  SequencerControlCommand(screen, online.main, "sequencer_menu");
  Window dialog = 0;
  Display* dpy = XOpenDisplay(display_.c_str());
  ASSERT_NE(nullptr, dpy);
  for (int i = 0; i < 100 && !dialog; ++i) {
    dialog = FindNamed(dpy, DefaultRootWindow(dpy), ": FB1,DB1", 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(0u, dialog) << "the control dialog did not open\n"
                        << app_main_fixture::ReadFile(online.editor.err);
  Settle();
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("sequencer_open")));
  // Dialog units to pixels: the standard size ends at the frame mark
  // (155 by 133 units) where the display shrinks the window, else it keeps
  // the whole dialog (286 by 150 units).
  // The size is looked at anew for each click: the dialog shrinks to its
  // standard size once it is shown.
  XWindowAttributes at = screen.Attributes(dialog);
  auto click = [&](double ux, double uy) {
    at = screen.Attributes(dialog);
    const bool shrunk = at.width < at.height * 3 / 2;
    const double sx = at.width / (shrunk ? 155.0 : 286.0), sy = at.height / (shrunk ? 133.0 : 150.0);
    return screen.Click(at.x + static_cast<int>(ux * sx), at.y + static_cast<int>(uy * sy));
  };
  // The activity bar shows answers: its green part moves on with each one
  // (the dialog has its first answer, the mode it opened with).
  auto nextAnswer = [&] {
    const int green = screen.CountColour(0x00FF00, at.x, at.y, at.width, at.height);
    return ShowsSoon(screen, [&] { return screen.CountColour(0x00FF00, at.x, at.y, at.width, at.height) != green; });
  };
  EXPECT_TRUE(nextAnswer()) << "no activity shown";

  // The mode boxes take a click only in their square: one on TAP's text
  // writes nothing.
  ASSERT_TRUE(click(40, 37)) << "no mouse from a test";
  EXPECT_TRUE(nextAnswer() && nextAnswer()) << "no answer after the click";
  EXPECT_EQ(0, Row(kRowTap));
  EXPECT_EQ(1, Row(kRowAuto));

  // MAN: the four mode bits written, the box follows the answer.
  ASSERT_TRUE(click(12, 25));
  EXPECT_TRUE(Until([&] { return Row(kRowMan) == 1; }));
  EXPECT_EQ(0, Row(kRowAuto));
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("sequencer_manual")));

  // Step 2 chosen by its number and switched on: a one-entry list at SONX.
  // The number field takes input once an answer has shown MAN (one may
  // have been under way before the mode was written).
  EXPECT_TRUE(nextAnswer() && nextAnswer()) << "no answer after MAN";
  screen.Focus(dialog);
  click(80, 24);
  Settle();
  Type(screen, "2");
  Settle();
  click(112, 24);
  EXPECT_TRUE(Until([&] { return Show("DB1.DBB" + std::to_string(idb->Sonx() + 1)) == 2; }));
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("sequencer_step")));

  // INIT: the sequencer takes it (the bit back at 0) and starts again at
  // its initial step; ACK likewise.
  const long sax = idb->Sax();
  ASSERT_TRUE(click(128, 45));
  EXPECT_TRUE(Until([&] { return Row(kRowInit) == 0 && Show("DB1.DBB" + std::to_string(sax + 1)) == 1; }));
  ASSERT_TRUE(click(84, 45));
  EXPECT_TRUE(Until([&] { return Row(kRowAck) == 0; }));
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("sequencer_init")));

  // The extended size shows the switches (a block of the base level keeps
  // HALT, TMS_HALT, LOCK, SUP and the operands fixed); SSKIP clicked goes
  // on.
  // The switch is warned of first; "do not show again" checked, then OK.
  ASSERT_TRUE(click(126, 119));
  const Window warning = WaitForWindow(screen, "Hinweis");
  if (warning != 0) {
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("sequencer_warning")));
    screen.Focus(warning);
    screen.Key(XK_space);  // the check box has the focus first
    screen.Key(XK_Return);
    Settle();
  }
  EXPECT_NE(0u, warning) << "no warning before the extended part";
  EXPECT_EQ(0u, screen.FindTopLevel("Hinweis")) << "the warning stays";
  EXPECT_TRUE(screen.Save(Artifact("sequencer_extended")));
  ASSERT_EQ(0, Row(kRowSskip));
  ASSERT_TRUE(click(168, 95));
  EXPECT_TRUE(Until([&] { return Row(kRowSskip) == 1; }));
  // The dialog reads the switch back: one answer may have been under way
  // before it was written, the one after it shows it.
  EXPECT_TRUE(nextAnswer() && nextAnswer()) << "no answer after the switch";
  EXPECT_TRUE(screen.Save(Artifact("sequencer_switch")));

  // Closed by its close button: the changed mode and switch are told.
  ASSERT_TRUE(click(189, 137));
  // Told in boxes, one message each, under the editor's own title, not
  // under the one the host's open of the block left behind. The second box
  // comes right after the first, under the same title: each is answered and
  // waited for by its window.
  int told = 0;
  for (Window box = WaitForBox(screen); box != 0 && told < 4; box = WaitForBox(screen, kBoxTitle, {}, 2)) {
    EXPECT_TRUE(screen.Save(Artifact("sequencer_told")));
    screen.Focus(box);
    screen.Sync();
    screen.Key(XK_Return);
    EXPECT_TRUE(ShowsSoon(screen, [&] {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned n = 0;
      if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) return true;
      bool still = false;
      for (unsigned i = 0; i < n; ++i) still = still || children[i] == box;
      if (children) XFree(children);
      return !still || screen.Attributes(box).map_state != IsViewable;
    })) << "the box stays";
    ++told;
  }
  EXPECT_EQ(2, told);
  EXPECT_EQ(0u, screen.FindTopLevelNamed("Öffnen")) << "a message under the host's title";
  bool closed = false;
  for (int i = 0; i < 300 && !closed; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    closed = FindNamed(dpy, DefaultRootWindow(dpy), ": FB1,DB1", 0) == 0;
  }
  XCloseDisplay(dpy);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("sequencer_closed")));
  EXPECT_TRUE(closed) << "the dialog stays";
  CloseEditor(screen, online.main, online.editor);
  const std::string err = app_main_fixture::ReadFile(online.editor.err);
  EXPECT_NE(std::string::npos, err.find("Schalter der Ablaufkette wurden geändert.")) << err;
  EXPECT_NE(std::string::npos, err.find("Die Betriebsart der Ablaufkette wurde geändert.")) << err;
}

}  // namespace frames_test
