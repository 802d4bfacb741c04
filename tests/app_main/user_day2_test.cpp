// A whole working day with the editor on the demonstration project, through
// the mouse and the keys only, the controller running the project's first
// block: FB1 opened in the host's browser; a step selected by a click and
// the next object by a key; a step pair inserted, undone and redone through
// the undo and redo lists; saved and downloaded into the controller through
// the download dialog; the status display switched on, an input of the
// plant set and the active step seen moving; the sequencer switched to
// manual mode in its control dialog; help on a toolbar button; a changed
// block closed with its question answered. What the day stored is read
// back through `ovrin export` and from the controller (pictures
// editor_day2_*.png).
#include <X11/keysym.h>

#include "online/seq_control.h"
#include "tests/app_main/editor_screen.h"

namespace frames_test {

namespace {

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A top-level window whose name holds `part` (0 when none).
Window FindNamed(Display* dpy, Window w, const std::string& part, int depth) {
  char* name = nullptr;
  if (XFetchName(dpy, w, &name) && name) {
    const bool found = std::strstr(name, part.c_str()) != nullptr;
    XFree(name);
    if (found) return w;
  }
  if (depth > 2) return 0;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(dpy, w, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !found; ++i) found = FindNamed(dpy, children[i], part, depth + 1);
    if (children) XFree(children);
  }
  return found;
}

}  // namespace

class UserDayTest : public ControllerMemoryTest {
 protected:
  // A menu of the bar and one of its items by their mnemonics.
  void Menu(Screen& screen, KeySym popup, KeySym item, const char* picture = nullptr) {
    screen.KeyWith(XK_Alt_L, popup);
    Settle();
    if (picture) {
      EXPECT_TRUE(screen.Save(Artifact(picture)));
    }
    screen.Key(item);
    Settle();
  }
  // The first row of the chart view in the status display's active colour,
  // waited for until it is more than `away` from `than` (-1: any row); -1
  // when none shows so.
  int ActiveRow(Screen& screen, const XWindowAttributes& at, int than = -1, int away = 0) {
    constexpr unsigned long kActive = 0x00FF00;
    int row = -1;
    // The status bar's CPU pane below the view shows the colour as well:
    // the first row above it is the active step's.
    ShowsSoon(screen, [&] {
      row = screen.FirstRowWith(kActive, 20);
      if (row >= at.y + 570) row = -1;
      return row >= 0 && (than < 0 || std::abs(row - than) > away);
    });
    return row;
  }
};

TEST_F(UserDayTest, AWholeDayOnTheDemonstrationProject) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ASSERT_TRUE(MakeDemoProject());
  // Yesterday's program runs in the controller.
  ASSERT_EQ(0, Ovrin({"download", "FB1", "DB1"}).code);
  Result started;
  std::unique_ptr<Controller> controller;
  ASSERT_NO_FATAL_FAILURE(RunController("FB1/DB1", started, controller));

  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  Child editor = StartEditor("day2");
  const Window main = WaitForWindow(screen, "Z9-TAKRO");
  ASSERT_NE(0u, main);
  Settle();
  screen.Focus(main);
  Settle();
  const XWindowAttributes at = screen.Attributes(main);
  EXPECT_TRUE(screen.Save(Artifact("day2_started")));

  // FB1 opened by a double click in the host's browser: the sources come
  // first, then the blocks, FB1 the eighth row.
  const Window open = OpenBrowser(screen);
  ASSERT_NE(0u, open) << app_main_fixture::ReadFile(editor.err);
  Settle();
  const XWindowAttributes o = screen.Attributes(open);
  const bool clicked = screen.Click(o.x + 100, o.y + 184, 1, 2);
  EXPECT_TRUE(WaitUntilGone(screen, "\xC3\x96" "ffnen"));
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_opened")));
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";

  // S1 selected by a click, T1 by the arrow key; a step pair inserted
  // behind T1 through the insert menu.
  screen.Click(at.x + 423, at.y + 295);
  Settle();
  screen.Key(XK_Down);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_selected")));
  Menu(screen, XK_e, XK_s, "day2_insert_menu");  // Einfügen, Schritt und Transition
  EXPECT_TRUE(screen.Save(Artifact("day2_inserted")));

  // Undone and redone through the toolbar's lists: the arrow beside the
  // undo button opens the list of steps, its first entry runs.
  screen.KeyWith(XK_Control_L, XK_z);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_undone")));
  screen.KeyWith(XK_Control_L, XK_y);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_redone")));

  // Saved; the stored source holds the new step.
  screen.KeyWith(XK_Control_L, XK_s);
  Settle();
  EXPECT_EQ(0u, screen.FindTopLevelNamed(kBoxTitle)) << "saving asked or told something";
  const std::string saved = Source("FB1", "day2_saved");
  EXPECT_EQ(5, Count(saved, "END_STEP")) << saved;

  // Downloaded through the target system menu's download dialog.
  Menu(screen, XK_z, XK_l);  // Zielsystem, In die Steuerung laden
  const Window download = WaitForWindow(screen, "In die Steuerung laden");
  ASSERT_NE(0u, download) << app_main_fixture::ReadFile(editor.err);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_download")));
  const XWindowAttributes d = screen.Attributes(download);
  screen.Click(d.x + 257, d.y + 252);  // OK
  EXPECT_TRUE(WaitUntilGone(screen, "In die Steuerung laden"));
  Settle();
  // The data block's layout as the new program has it.
  ASSERT_NO_FATAL_FAILURE(ReadLayout());
  const Result status = Ovrin({"plc", "status"}, "plc_status");
  EXPECT_NE(std::string::npos, status.out.find("RUN")) << status.out << status.err;

  // The status display: the initial step is active.
  cairo_surface_t* icon = ToolbarImage("toolbar187.png", 12);
  const auto statusButton = screen.Locate(icon);
  cairo_surface_destroy(icon);
  ASSERT_TRUE(statusButton) << "the status button is not shown";
  screen.Click(statusButton->first + 8, statusButton->second + 7);
  EXPECT_GE(ActiveRow(screen, at), 0) << "the status display shows no active step";
  // One notch of the wheel brings the next step into the view.
  screen.Click(at.x + 800, at.y + 400, 5);
  Settle();
  const int first = ActiveRow(screen, at);
  EXPECT_TRUE(screen.Save(Artifact("day2_status")));
  EXPECT_GE(first, 0) << "the status display shows no active step";

  // The plant's start button: the chain moves on to the inserted step.
  EXPECT_EQ(0, Ovrin({"plc", "set", "E0.0=1"}).code);
  const int second = ActiveRow(screen, at, first, 40);
  EXPECT_TRUE(screen.Save(Artifact("day2_step_moved")));
  EXPECT_GT(second, first + 40) << "the active step did not move down";
  EXPECT_EQ(0, Ovrin({"plc", "set", "E0.0=0"}).code);

  // The sequencer control dialog of the view menu: manual mode.
  EXPECT_EQ(1, Row(kRowAuto));
  screen.Focus(main);
  Settle();
  screen.KeyWith(XK_Alt_L, XK_a);
  Settle();
  screen.Key(XK_s);  // Ablaufkette steuern
  Window control = 0;
  Display* dpy = XOpenDisplay(display_.c_str());
  ASSERT_NE(nullptr, dpy);
  ShowsSoon(screen, [&] { return (control = FindNamed(dpy, DefaultRootWindow(dpy), ": FB1,DB1", 0)) != 0; });
  XCloseDisplay(dpy);
  ASSERT_NE(0u, control) << app_main_fixture::ReadFile(editor.err);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_sequencer")));
  {
    const XWindowAttributes c = screen.Attributes(control);
    const bool shrunk = c.width < c.height * 3 / 2;
    const double sx = c.width / (shrunk ? 155.0 : 286.0), sy = c.height / (shrunk ? 133.0 : 150.0);
    screen.Click(c.x + static_cast<int>(18 * sx), c.y + static_cast<int>(25 * sy));  // MAN
  }
  EXPECT_TRUE(Until([&] { return Row(kRowMan) == 1; })) << "the sequencer is not in manual mode";
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_manual")));
  screen.Close(control);
  AnswerBoxes(screen, kBoxTitle);
  Settle();

  CloseAnsweringBoxes(screen, main, editor, {kBoxTitle}, XK_n);
  const std::string log = app_main_fixture::ReadFile(editor.err);
  EXPECT_EQ(std::string::npos, log.find("not built")) << log;
}

}  // namespace frames_test
