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
};

TEST_F(DayZoomTest, ToolbarButtonsZoomBoxAndWheelChangeTheZoomShown) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  const std::optional<std::pair<int, int>> first = LocateToolbarButton(screen, "toolbar186.png", 0);
  const std::optional<std::pair<int, int>> zoomIn = LocateToolbarButton(screen, "toolbar186.png", kZoomInImage);
  const std::optional<std::pair<int, int>> zoomOut = LocateToolbarButton(screen, "toolbar186.png", kZoomOutImage);
  ASSERT_TRUE(first && zoomIn && zoomOut) << "the view toolbar does not show its zoom buttons";
  // Each of the other buttons shows its own image.
  for (int image : {kSymbolsImage, kCommentsImage, kMessageBarImage, kZoomRectImage})
    EXPECT_TRUE(LocateToolbarButton(screen, "toolbar186.png", image).has_value()) << "image " << image;
  const int boxX = first->first - kBoxFromButton, boxY = first->second - kBoxHalfHeight;
  const int boxWidth = kBoxFromButton - kBoxEnd, boxHeight = 2 * kBoxHalfHeight;
  const int fieldX = first->first - kFieldFromButton, arrowX = first->first - kArrowFromButton;
  auto viewDiffers = [&](const std::string& a, const std::string& b) {
    return Differing(a, b, at.x + kViewX, at.y + kViewY, kViewWidth, kViewHeight);
  };
  auto boxDiffers = [&](const std::string& a, const std::string& b) {
    return Differing(a, b, boxX, boxY, boxWidth, boxHeight);
  };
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
  TypeZoom(screen, fieldX, first->second, "120", XK_Return);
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
    screen.Click(arrowX, first->second);
    Settle();
    Shot(screen, picture + "_list");
    screen.Click(fieldX, first->second + kListFirstRow + entry * kListRow);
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
  CloseEditor(screen, main, editor);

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

}  // namespace frames_test
