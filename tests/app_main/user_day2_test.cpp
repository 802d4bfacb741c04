// A whole working day with the editor on the demonstration project, through
// the mouse and the keys only, the controller running the project's first
// block: FB1 opened by a double click in the host's browser; zoomed by the
// toolbar's buttons; a step shown in the step detail view
// by F7; the conditions switched to FBD and back through the insert menu; a
// step selected by a click and the next object by a key; a step pair
// inserted, undone through the undo list and redone; saved and downloaded into the controller through
// the download dialog; the status display switched on, an input of the
// plant set and the active step seen moving; the sequencer switched to
// manual mode in its control dialog; help on a toolbar button. What the day stored is read
// back through `ovrin export` and from the controller (pictures
// editor_day2_*.png).
#include <X11/keysym.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "online/seq_control.h"
#include "tests/app_main/editor_screen.h"

namespace frames_test {

namespace {

// A window manager on the display of the case, as on a desktop: dialogs
// get the focus when they show, windows their frames. It ends with the
// case.
class WindowManager {
 public:
  explicit WindowManager(const std::string& display) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setenv("DISPLAY", display.c_str(), 1);
      // Its notes (a menu file it misses) are not the editor's output.
      const int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) {
        ::dup2(null, 1);
        ::dup2(null, 2);
      }
      ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Running once it has named itself on the root window.
    Display* dpy = XOpenDisplay(display.c_str());
    if (dpy == nullptr) return;
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    for (int i = 0; i < 500 && !running_ && pid_ > 0; ++i) {
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      running_ = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW, &type, &format,
                                    &count, &after, &data) == Success &&
                 count == 1;
      if (data) XFree(data);
      if (!running_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XCloseDisplay(dpy);
  }
  ~WindowManager() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  bool running() const { return running_; }

 private:
  pid_t pid_ = -1;
  bool running_ = false;
};

}  // namespace

class UserDayTest : public ControllerMemoryTest {
 protected:
  // Waits until the window manager has put `w` into its frame and placed
  // it: only then is its place on the screen the one it keeps.
  static bool Framed(Screen& screen, Display* dpy, Window w) {
    return ShowsSoon(screen, [&] {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned n = 0;
      if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return false;
      if (children) XFree(children);
      return parent != root;
    });
  }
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

  WindowManager manager(display_);
  ASSERT_TRUE(manager.running()) << "no window manager (openbox) runs on the display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(display_.c_str()), XCloseDisplay);
  ASSERT_NE(nullptr, display);
  Display* dpy = display.get();
  Child editor = StartEditor("day2");
  const Window main = WaitForWindow(screen, "Z9-TAKRO");
  ASSERT_NE(0u, main);
  ASSERT_TRUE(Framed(screen, dpy, main));
  Settle();
  screen.Focus(main);
  Settle();
  const XWindowAttributes at = screen.Attributes(main);
  EXPECT_TRUE(screen.Save(Artifact("day2_started")));

  // FB1 opened by a double click in the host's browser: the sources come
  // first, then the blocks, FB1 the eighth row.
  const Window open = OpenBrowser(screen);
  ASSERT_NE(0u, open) << app_main_fixture::ReadFile(editor.err);
  ASSERT_TRUE(Framed(screen, dpy, open));
  Settle();
  const XWindowAttributes o = screen.Attributes(open);
  const bool clicked = screen.Click(o.x + 100, o.y + 184, 1, 2);
  EXPECT_TRUE(WaitUntilGone(screen, "\xC3\x96" "ffnen"));
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_opened")));
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";

  // The chart area of the block window, where pictures are compared.
  const int chartX = at.x + 280, chartY = at.y + 100, chartWidth = 780, chartHeight = 460;
  auto differing = [&](const char* a, const char* b) {
    return Differing(Artifact(a), Artifact(b), chartX, chartY, chartWidth, chartHeight);
  };

  // Zoomed in and out by the view toolbar's buttons: the picture is the one
  // of the start.
  EXPECT_TRUE(screen.Save(Artifact("day2_zoom_100")));
  const auto zoomIn = LocateToolbarButton(screen, "toolbar186.png", 8);
  const auto zoomOut = LocateToolbarButton(screen, "toolbar186.png", 9);
  ASSERT_TRUE(zoomIn && zoomOut) << "the view toolbar shows no zoom buttons";
  screen.Click(zoomIn->first, zoomIn->second);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_zoom_in")));
  screen.Click(zoomOut->first, zoomOut->second);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_zoom_out")));
  EXPECT_GT(differing("day2_zoom_100", "day2_zoom_in"), 1000) << "the zoom-in button changed nothing";
  EXPECT_EQ(0, differing("day2_zoom_100", "day2_zoom_out")) << "zoomed in and out is not the start";

  // S2 selected by a click and shown in the step detail view by F7; F5
  // goes back to the chain view.
  constexpr int kStepX = 615, kS1Y = 322, kS2Y = 478;
  screen.Click(at.x + kStepX, at.y + kS2Y);
  Settle();
  screen.Key(XK_F7);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_detail")));
  screen.Key(XK_F5);
  Settle();
  EXPECT_GT(differing("day2_zoom_100", "day2_detail"), 1000) << "F7 showed no step detail";

  // T1's condition switched to FBD through the insert menu's condition
  // submenu, and back to LAD.
  Menu(screen, XK_e, XK_g, "day2_condition_menu");  // Einfügen, Bedingung
  screen.Key(XK_u);  // FUP
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_fbd")));
  Menu(screen, XK_e, XK_g);
  screen.Key(XK_k);  // KOP
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_lad")));
  EXPECT_GT(differing("day2_zoom_100", "day2_fbd"), 100) << "the conditions are not shown in FBD";

  // S1 selected by a click, T1 by the arrow key; a step pair inserted
  // behind T1 through the insert menu.
  screen.Click(at.x + kStepX, at.y + kS1Y);
  Settle();
  screen.Key(XK_Down);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_selected")));
  Menu(screen, XK_e, XK_s, "day2_insert_menu");  // Einfügen, Schritt und Transition
  EXPECT_TRUE(screen.Save(Artifact("day2_inserted")));

  // Undone through the undo list of the standard toolbar (the arrow beside
  // the button drops it down; its first entry is the insertion), redone by
  // the key.
  const auto undo = LocateToolbarButton(screen, "toolbar187.png", 4);
  ASSERT_TRUE(undo) << "no undo button";
  screen.Click(undo->first + 17, undo->second);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_undo_list")));
  screen.Click(undo->first + 40, undo->second + 13 + 11);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_undone")));
  EXPECT_GT(differing("day2_inserted", "day2_undone"), 500) << "the undo list's entry undid nothing";
  screen.KeyWith(XK_Control_L, XK_y);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_redone")));
  EXPECT_EQ(0, differing("day2_inserted", "day2_redone")) << "the redo is not the insertion";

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
  ASSERT_TRUE(Framed(screen, dpy, download));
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
  ShowsSoon(screen, [&] { return (control = FindNamed(dpy, DefaultRootWindow(dpy), ": FB1,DB1", 0)) != 0; });
  ASSERT_NE(0u, control) << app_main_fixture::ReadFile(editor.err);
  ASSERT_TRUE(Framed(screen, dpy, control));
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_sequencer")));
  // Dialog units to pixels: the standard size ends at the frame mark (155
  // by 133 units) where the display shrinks the window, else it keeps the
  // whole dialog (286 by 150 units).
  auto click = [&](double ux, double uy) {
    const XWindowAttributes c = screen.Attributes(control);
    const bool shrunk = c.width < c.height * 3 / 2;
    const double sx = c.width / (shrunk ? 155.0 : 286.0), sy = c.height / (shrunk ? 133.0 : 150.0);
    return screen.Click(c.x + static_cast<int>(ux * sx), c.y + static_cast<int>(uy * sy));
  };
  // The activity bar moves on with each answer of the controller.
  auto nextAnswer = [&] {
    const XWindowAttributes c = screen.Attributes(control);
    const int green = screen.CountColour(0x00FF00, c.x, c.y, c.width, c.height);
    return ShowsSoon(screen, [&] { return screen.CountColour(0x00FF00, c.x, c.y, c.width, c.height) != green; });
  };
  click(18, 25);  // MAN
  EXPECT_TRUE(Until([&] { return Row(kRowMan) == 1; })) << "the sequencer is not in manual mode";
  // An answer may have been under way before the mode was written: the one
  // after it shows it.
  EXPECT_TRUE(nextAnswer() && nextAnswer()) << "no answer after MAN";
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_manual")));
  // Closed by its button (at the left of its bottom row): the changed mode
  // is told in a box under the title of the host's last command.
  {
    const XWindowAttributes c = screen.Attributes(control);
    screen.Click(c.x + c.width / 10, c.y + c.height * 79 / 100);
  }
  std::string told;
  ShowsSoon(screen, [&] {
    for (const char* title : {"Bausteine", "\xC3\x96" "ffnen", kBoxTitle})
      if (screen.FindTopLevelNamed(title) != 0) told = title;
    return !told.empty();
  });
  EXPECT_FALSE(told.empty()) << "the changed mode is not told";
  if (!told.empty()) {
    EXPECT_EQ(1, AnswerBoxes(screen, told, "day2_told"));
  }
  Settle();

  // Help on the new button in the context-help mode: its topic.
  screen.Focus(main);
  Settle();
  const auto newButton = LocateToolbarButton(screen, "toolbar187.png", 0);
  ASSERT_TRUE(newButton) << "no button for a new block";
  screen.KeyWith(XK_Shift_L, XK_F1);
  Settle();
  screen.Click(newButton->first, newButton->second);
  const Window help = WaitForWindow(screen, "Z9-Takro Hilfe - Neu");
  if (help != 0) {
    EXPECT_TRUE(Framed(screen, dpy, help));
  }
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_help")));
  ASSERT_NE(0u, help) << "no help on the button";
  const XWindowAttributes h = screen.Attributes(help);
  EXPECT_GT(screen.DarkPixels(h.x + 16, h.y + 70, h.width - 32, h.height - 80), 400) << "the topic says nothing";
  screen.Close(help);
  Settle();

  CloseAnsweringBoxes(screen, main, editor, {kBoxTitle, "Bausteine"}, XK_n);
  const std::string log = app_main_fixture::ReadFile(editor.err);
  EXPECT_EQ(std::string::npos, log.find("not built")) << log;
}

}  // namespace frames_test
