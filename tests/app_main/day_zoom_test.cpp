// Zooming in the running editor as a user does it, and the commands that
// had no way in: the view toolbar's zoom buttons, the zoom box (typed and
// chosen, the fit entries and the previous zoom) and the wheel, each seen
// in the picture and in the zoom box; the zoom dialog from the view menu,
// the context menu at the selection by Shift+F10, the block check from
// the target menu and the object properties from the edit menu (pictures
// editor_day_zoom_*.png).
#include <X11/keysym.h>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

namespace {

// The chart view's part of the main window (at 0, 0).
constexpr int kViewX = 290, kViewY = 110, kViewWidth = 760, kViewHeight = 440;
// The zoom box lies left of the view toolbar's first button; its drop-down
// button at its right end.
constexpr int kBoxFromButton = 200, kBoxEnd = 14, kBoxHalfHeight = 10;
constexpr int kFieldFromButton = 80, kArrowFromButton = 24;
// The box's list opens below it: its rows (the middle of the first one
// below the toolbar button's middle, and their pitch); the whole chart's
// entry follows the ten percent entries, then the width's and the previous
// zoom's.
constexpr int kListFirstRow = 26, kListRow = 17, kFitAllEntry = 10;
// Step S1 of the linear chart at 100 %.
constexpr int kS1X = 423, kS1Y = 295;
// The zoom dialog's field.
constexpr int kDialogFieldX = 60, kDialogFieldY = 36;
// The output bar below the view.
constexpr int kBarX = 30, kBarY = 575, kBarWidth = 1000, kBarHeight = 100;
// The images of the view toolbar's buttons in toolbar186.png.
constexpr int kSymbolsImage = 3, kCommentsImage = 4, kMessageBarImage = 7, kZoomInImage = 8, kZoomOutImage = 9,
              kZoomRectImage = 10;

}  // namespace

class DayZoomTest : public FramesTest {
 protected:
  // A picture of the whole screen, named `name`; its path.
  static std::string Shot(Screen& screen, const std::string& name) {
    const std::string path = Artifact("day_zoom_" + name);
    EXPECT_TRUE(screen.Save(path));
    return path;
  }
  // The linear chart opened in a new editor, and where the view toolbar's
  // first button shows.
  struct Session {
    explicit Session(const std::string& display) : screen(display) {}
    Screen screen;
    Child editor;
    Window main = 0;
    XWindowAttributes at{};
    std::pair<int, int> first;
  };
  void Start(Session& s) {
    ASSERT_TRUE(s.screen.ok());
    ASSERT_NO_FATAL_FAILURE(OpenLinear(s.screen, s.editor, s.main));
    s.at = s.screen.Attributes(s.main);
    const std::optional<std::pair<int, int>> shown = LocateToolbarButton(s.screen, "toolbar186.png", 0);
    ASSERT_TRUE(shown.has_value()) << "the view toolbar does not show";
    s.first = *shown;
  }
  // The part of the screen where the picture `a` differs from `b`: the
  // chart view's, the zoom box's.
  int ViewDiffers(const XWindowAttributes& at, const std::string& a, const std::string& b) {
    return Differing(a, b, at.x + kViewX, at.y + kViewY, kViewWidth, kViewHeight);
  }
  int BoxDiffers(const std::pair<int, int>& first, const std::string& a, const std::string& b) {
    return Differing(a, b, first.first - kBoxFromButton, first.second - kBoxHalfHeight, kBoxFromButton - kBoxEnd,
                     2 * kBoxHalfHeight);
  }
};

TEST_F(DayZoomTest, ToolbarButtonsZoomBoxAndWheelChangeTheZoomShown) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Session session(display_);
  ASSERT_NO_FATAL_FAILURE(Start(session));
  Screen& screen = session.screen;
  const Window main = session.main;
  const XWindowAttributes& at = session.at;
  const std::pair<int, int>& first = session.first;
  const std::optional<std::pair<int, int>> zoomIn = LocateToolbarButton(screen, "toolbar186.png", kZoomInImage);
  const std::optional<std::pair<int, int>> zoomOut = LocateToolbarButton(screen, "toolbar186.png", kZoomOutImage);
  ASSERT_TRUE(zoomIn && zoomOut) << "the view toolbar does not show its zoom buttons";
  // Each of the other buttons shows its own image.
  for (int image : {kSymbolsImage, kCommentsImage, kMessageBarImage, kZoomRectImage})
    EXPECT_TRUE(LocateToolbarButton(screen, "toolbar186.png", image).has_value()) << "image " << image;
  const int fieldX = first.first - kFieldFromButton, arrowX = first.first - kArrowFromButton;
  auto viewDiffers = [&](const std::string& a, const std::string& b) { return ViewDiffers(at, a, b); };
  auto boxDiffers = [&](const std::string& a, const std::string& b) { return BoxDiffers(first, a, b); };
  auto ink = [&] { return screen.DarkPixels(at.x + kViewX, at.y + kViewY, kViewWidth, kViewHeight); };

  // The zoom-in button's tooltip names it.
  const int tipBefore = screen.DarkPixels(zoomIn->first - 20, zoomIn->second + 12, 160, 40);
  screen.Move(zoomIn->first - 2, zoomIn->second);
  Settle();
  screen.Move(zoomIn->first, zoomIn->second);
  const bool tip = ShowsSoon(screen, [&] {
    return screen.DarkPixels(zoomIn->first - 20, zoomIn->second + 12, 160, 40) > tipBefore + 30;
  });
  Shot(screen, "tooltip");
  screen.Move(at.x + 20, at.y + at.height - 60);
  Settle();

  const std::string at100 = Shot(screen, "100");
  const int ink100 = ink();
  screen.Click(zoomIn->first, zoomIn->second);
  Settle();
  const std::string in = Shot(screen, "button_in");
  const int inkIn = ink();
  screen.Click(zoomOut->first, zoomOut->second);
  Settle();
  const std::string out = Shot(screen, "button_out");
  // The same zoom typed into the box gives the same picture and box.
  TypeZoom(screen, fieldX, first.second, "120", XK_Return);
  const std::string typed = Shot(screen, "typed_120");

  // The wheel scrolls the picture; the zoom stays.
  screen.Click(at.x + kViewX + kViewWidth / 2, at.y + kViewY + kViewHeight / 2, 5);
  Settle();
  const std::string wheeled = Shot(screen, "wheel_down");
  screen.Click(at.x + kViewX + kViewWidth / 2, at.y + kViewY + kViewHeight / 2, 4);
  Settle();
  const std::string wheeledBack = Shot(screen, "wheel_up");

  // The box's list, its entries whole: the fit entries and the previous
  // zoom chosen from it. The box shows the chosen entry until Escape
  // returns to the view, which writes its zoom into it.
  auto choose = [&](int entry, const std::string& picture) {
    // Into the box's field first, then its arrow: a press on the arrow
    // while the view has the keys is not always taken by the toolkit's
    // box (seen in the optimised program only).
    screen.Click(fieldX, first.second);
    Settle();
    screen.Click(arrowX, first.second);
    Settle();
    Shot(screen, picture + "_list");
    screen.Click(fieldX, first.second + kListFirstRow + entry * kListRow);
    Settle();
    Shot(screen, picture + "_chosen");
    screen.Key(XK_Escape);
    Settle();
    return Shot(screen, picture);
  };
  const std::string fitAll = choose(kFitAllEntry, "fit_all");
  const int inkFitAll = ink();
  const std::string fitWidth = choose(kFitAllEntry + 1, "fit_width");
  const std::string previous = choose(kFitAllEntry + 2, "previous");
  CloseEditor(screen, main, session.editor);

  EXPECT_TRUE(tip) << "no tooltip on the zoom-in button";
  EXPECT_GT(viewDiffers(at100, in), 1000) << "the zoom-in button did not change the picture";
  EXPECT_GT(inkIn, ink100) << "the zoom-in button did not enlarge the chart";
  EXPECT_GT(boxDiffers(at100, in), 20) << "the zoom box did not follow the zoom-in button";
  EXPECT_EQ(0, viewDiffers(at100, out)) << "the zoom-out button did not return to 100 %";
  EXPECT_EQ(0, boxDiffers(at100, out)) << "the zoom box does not show 100 % again";
  EXPECT_EQ(0, viewDiffers(in, typed)) << "the zoom-in button did not zoom to 120 %";
  EXPECT_EQ(0, boxDiffers(in, typed)) << "the zoom box after the button does not show 120 %";
  EXPECT_GT(viewDiffers(typed, wheeled), 1000) << "the wheel did not scroll";
  EXPECT_EQ(0, boxDiffers(typed, wheeled)) << "the wheel changed the zoom";
  EXPECT_EQ(0, viewDiffers(typed, wheeledBack)) << "the wheel did not scroll back";
  EXPECT_LT(inkFitAll, ink100) << "the whole chart at 100 % does not fit";
  EXPECT_GT(boxDiffers(typed, fitAll), 20) << "the zoom box does not show the fitted zoom";
  EXPECT_GT(viewDiffers(fitAll, fitWidth), 1000) << "fitting the width changed nothing";
  EXPECT_GT(boxDiffers(fitAll, fitWidth), 20) << "the zoom box does not show the width's zoom";
  EXPECT_EQ(0, viewDiffers(fitAll, previous)) << "the previous zoom is not the whole chart's";
  EXPECT_EQ(0, boxDiffers(fitAll, previous)) << "the zoom box does not show the previous zoom";
}

// The commands that had no way in, each reached as the user reaches it.
TEST_F(DayZoomTest, ZoomDialogContextMenuKeyCheckAndPropertiesHaveTheirEntries) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Session session(display_);
  ASSERT_NO_FATAL_FAILURE(Start(session));
  Screen& screen = session.screen;
  const XWindowAttributes& at = session.at;
  auto menu = [&](KeySym popup, KeySym item, const std::string& picture) {
    screen.Focus(session.main);
    Settle();
    screen.KeyWith(XK_Alt_L, popup);
    Settle();
    Shot(screen, picture);
    screen.Key(item);
    Settle();
  };

  // Shift+F10 opens the context menu at the selected step; its
  // "Eigenschaften" shows the step's properties.
  screen.Click(at.x + kS1X, at.y + kS1Y);
  Settle();
  screen.KeyWith(XK_Shift_L, XK_F10);
  Settle();
  const std::string contextMenu = Shot(screen, "context_menu");
  screen.Key(XK_c);
  const Window properties = WaitForWindow(screen, "Schritteigenschaften");
  Shot(screen, "context_properties");
  if (properties != 0) {
    screen.Key(XK_Escape);
    EXPECT_TRUE(WaitUntilGone(screen, "Schritteigenschaften"));
  }

  // Ansicht, Zoomfaktor: the dialog; 60 typed into it.
  screen.Move(at.x + 700, at.y + 660);
  Settle();
  const std::string at100 = Shot(screen, "before_dialog");
  menu(XK_a, XK_z, "view_menu");
  const Window zoom = WaitForWindow(screen, "Zoom");
  Shot(screen, "dialog");
  if (zoom != 0) {
    const XWindowAttributes d = screen.Attributes(zoom);
    screen.Click(d.x + kDialogFieldX, d.y + kDialogFieldY, 1, 3);
    Settle();
    screen.KeyWith(XK_Control_L, XK_a);
    screen.Type("60");
    screen.Key(XK_Return);
    EXPECT_TRUE(WaitUntilGone(screen, "Zoom"));
  }
  // The pointer off the chart, where the closed dialog left it: a tip of
  // the chart's would show in the picture.
  screen.Move(at.x + 700, at.y + 660);
  Settle();
  const std::string dialog60 = Shot(screen, "dialog_60");
  TypeZoom(screen, session.first.first - kFieldFromButton, session.first.second, "60", XK_Return);
  const std::string typed60 = Shot(screen, "typed_60");

  // The view toolbar's output button hides the output bar; the block check
  // of the target menu shows it again with the check's messages.
  const std::optional<std::pair<int, int>> bar = LocateToolbarButton(screen, "toolbar186.png", kMessageBarImage);
  ASSERT_TRUE(bar.has_value()) << "no output bar button";
  const std::string barShown = Shot(screen, "bar_shown");
  screen.Click(bar->first, bar->second);
  Settle();
  const std::string barHidden = Shot(screen, "bar_hidden");
  menu(XK_z, XK_p, "target_menu");
  const std::string checked = Shot(screen, "checked");

  // Bearbeiten, Objekteigenschaften: the host is asked for the block's
  // properties; this host has no tool for them and says so in a box that
  // the command's menu entry titles.
  menu(XK_b, XK_j, "edit_menu");
  const Window hostBox = WaitForWindow(screen, "Bearbeiten");
  Shot(screen, "object_properties");
  if (hostBox != 0) {
    screen.Focus(hostBox);
    screen.Key(XK_Return);
    EXPECT_TRUE(WaitUntilGone(screen, "Bearbeiten"));
  }
  CloseEditor(screen, session.main, session.editor);

  EXPECT_NE(0u, properties) << "Shift+F10 gave no context menu with the step's properties";
  EXPECT_NE(0u, zoom) << "the view menu's zoom entry shows no dialog";
  EXPECT_NE(0u, hostBox) << "the edit menu's object properties did not reach the host";
  EXPECT_GT(ViewDiffers(at, at100, dialog60), 1000) << "the zoom dialog did not zoom";
  EXPECT_EQ(0, ViewDiffers(at, dialog60, typed60)) << "the zoom dialog's 60 % is not the box's";
  EXPECT_EQ(0, BoxDiffers(session.first, dialog60, typed60)) << "the zoom box does not show the dialog's 60 %";
  const auto barDiffers = [&](const std::string& a, const std::string& b) {
    return Differing(a, b, at.x + kBarX, at.y + kBarY, kBarWidth, kBarHeight);
  };
  EXPECT_GT(barDiffers(barShown, barHidden), 1000) << "the output button did not hide the bar";
  EXPECT_GT(barDiffers(barHidden, checked), 1000) << "the block check did not show its messages";
}

}  // namespace frames_test
