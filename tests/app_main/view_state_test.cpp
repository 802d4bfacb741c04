// What a block window keeps of its views and how the views show that they
// are active, in the running editor: the chain view zoomed and scrolled
// comes back as it was after the overview (which starts at 40 %), the view
// with the focus draws its selection in the active colour and in the
// inactive one when the focus is elsewhere, and a setting changed in the
// settings dialog reaches the views of both block windows of the block
// (pictures editor_view_state_*.png).
#include <X11/keysym.h>
#include <cairo.h>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

namespace {

// The selection's fill in an active view and in an inactive one.
constexpr unsigned long kActiveSelection = 0xBFBFFF;
constexpr unsigned long kInactiveSelection = 0xD4D0C8;

// Whether two pictures show the same pixels in a rectangle.
bool SameArea(const std::string& a, const std::string& b, int x0, int y0, int width, int height) {
  cairo_surface_t* one = cairo_image_surface_create_from_png(a.c_str());
  cairo_surface_t* two = cairo_image_surface_create_from_png(b.c_str());
  bool same =
      cairo_surface_status(one) == CAIRO_STATUS_SUCCESS && cairo_surface_status(two) == CAIRO_STATUS_SUCCESS;
  if (same) {
    const int stride = cairo_image_surface_get_stride(one);
    const unsigned char* p = cairo_image_surface_get_data(one);
    const unsigned char* q = cairo_image_surface_get_data(two);
    for (int y = y0; y < y0 + height && same; ++y)
      same =
          std::memcmp(p + y * stride + x0 * 4, q + y * stride + x0 * 4, static_cast<size_t>(width) * 4) == 0;
  }
  cairo_surface_destroy(one);
  cairo_surface_destroy(two);
  return same;
}

}  // namespace

class ViewStateTest : public FramesTest {
 protected:
  // The chart view's part of the main window (the main window at 0, 0).
  static constexpr int kViewX = 290, kViewY = 110, kViewWidth = 760, kViewHeight = 440;
  // Step S2 of the linear chart in the single-chain view at 100 %.
  static constexpr int kS2X = 423, kS2Y = 426;
  // Empty space of the chain view.
  static constexpr int kEmptyX = 1000, kEmptyY = 520;
  // "Kommentare anzeigen" on the settings dialog's editor page.
  static constexpr int kCommentsX = 312, kCommentsY = 181;
  static constexpr int kOkX = 50, kOkY = 462;
};

TEST_F(ViewStateTest, TheChainViewComesBackZoomedAndScrolledAfterTheOverview) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // Zoomed in twice from the context menu of empty space (key v), the
  // first step selected (Home), a page down.
  bool clicked = true;
  for (int i = 0; i < 2; ++i) {
    clicked = screen.Click(at.x + kEmptyX, at.y + kEmptyY, 3) && clicked;
    Settle();
    screen.Key(XK_v);
    Settle();
  }
  screen.Key(XK_Home);
  Settle();
  screen.Key(XK_Next);
  Settle();
  const std::string before = Artifact("view_state_chain");
  EXPECT_TRUE(screen.Save(before));
  // F6: the overview, at its own 40 %; F6 again: the chain view.
  screen.Key(XK_F6);
  Settle();
  const std::string overview = Artifact("view_state_overview");
  EXPECT_TRUE(screen.Save(overview));
  screen.Key(XK_F6);
  Settle();
  const std::string after = Artifact("view_state_chain_again");
  EXPECT_TRUE(screen.Save(after));
  if (!clicked) {
    CloseEditor(screen, main, editor);
    GTEST_SKIP() << "the display server takes no input from a test";
  }
  EXPECT_FALSE(SameArea(before, overview, at.x + kViewX, at.y + kViewY, kViewWidth, kViewHeight))
      << "the overview shows what the chain view showed";
  EXPECT_TRUE(SameArea(before, after, at.x + kViewX, at.y + kViewY, kViewWidth, kViewHeight))
      << "the chain view came back otherwise than it was left";
  // The overview once more: the window closes with it, at 40 %; the
  // chain view was at 140 %.
  screen.Key(XK_F6);
  Settle();
  CloseEditor(screen, main, editor);
  BlockWindowLayout layout;
  ASSERT_TRUE(StoredLayout(layout, 0));
  EXPECT_EQ(1, layout.mainView.words[0]);
  EXPECT_EQ(40, layout.mainView.words[5]);
}

TEST_F(ViewStateTest, OnlyTheViewWithTheFocusDrawsTheSelectionInTheActiveColour) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  auto count = [&](unsigned long colour) {
    return screen.CountColour(colour, at.x + kViewX, at.y + kViewY, kViewWidth, kViewHeight);
  };
  const bool clicked = screen.Click(at.x + kS2X, at.y + kS2Y);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("view_state_active")));
  const int activeFill = count(kActiveSelection);
  // The focus in the output bar: the view shows its selection inactive.
  screen.Click(at.x + 200, at.y + 620);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("view_state_inactive")));
  const int activeAway = count(kActiveSelection), inactiveAway = count(kInactiveSelection);
  // A second block window of the block (Fenster, Neues Fenster): its view
  // has the focus; back in the first one with Ctrl+F6, that view has it.
  screen.KeyWith(XK_Alt_L, XK_f);
  Settle();
  screen.Key(XK_n);
  Settle();
  screen.Click(at.x + kS2X, at.y + kS2Y);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("view_state_second_window")));
  const int secondFill = count(kActiveSelection);
  screen.KeyWith(XK_Control_L, XK_F6);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("view_state_first_again")));
  const int firstAgain = count(kActiveSelection);
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_LT(500, activeFill) << "the selected step is not filled in the active colour";
  EXPECT_EQ(0, activeAway) << "the view without the focus still draws the active colour";
  EXPECT_LT(500, inactiveAway) << "the view without the focus shows no inactive selection";
  EXPECT_LT(500, secondFill) << "the second window's view is not active";
  EXPECT_LT(500, firstAgain) << "the first window's view is not active again";
}

// The settings dialog's "Kommentare anzeigen" switched off with two block
// windows of the block open: both views lose the block comment and show
// the same picture.
TEST_F(ViewStateTest, ASettingChangedReachesTheViewsOfBothBlockWindows) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // A second block window (Fenster, Neues Fenster).
  screen.KeyWith(XK_Alt_L, XK_f);
  Settle();
  const bool typed = screen.Key(XK_n);
  Settle();
  const std::string before = Artifact("view_state_settings_before");
  EXPECT_TRUE(screen.Save(before));
  // Datei, Einstellungen: the editor page's "Kommentare anzeigen" off, OK.
  screen.KeyWith(XK_Alt_L, XK_d);
  Settle();
  screen.Key(XK_e);
  const Window sheet = WaitForWindow(screen, "Einstellungen");
  ASSERT_NE(0u, sheet);
  Settle();
  const XWindowAttributes dialog = screen.Attributes(sheet);
  EXPECT_TRUE(screen.Save(Artifact("view_state_settings_dialog")));
  screen.Click(dialog.x + kCommentsX, dialog.y + kCommentsY);
  Settle();
  screen.Click(dialog.x + kOkX, dialog.y + kOkY);
  Settle();
  // A sheet still open goes, so that the editor can end.
  if (screen.FindTopLevel("Einstellungen") != 0) {
    ADD_FAILURE() << "the settings dialog did not close";
    screen.Key(XK_Escape);
    Settle();
  }
  const std::string second = Artifact("view_state_settings_second");
  EXPECT_TRUE(screen.Save(second));
  screen.KeyWith(XK_Control_L, XK_F6);
  Settle();
  const std::string first = Artifact("view_state_settings_first");
  EXPECT_TRUE(screen.Save(first));
  CloseEditor(screen, main, editor);
  if (!typed) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_FALSE(SameArea(before, second, at.x + kViewX, at.y + kViewY, kViewWidth, kViewHeight))
      << "the active window's view did not follow the settings";
  EXPECT_TRUE(SameArea(second, first, at.x + kViewX, at.y + kViewY, kViewWidth, kViewHeight))
      << "the other window's view shows otherwise";
}

}  // namespace frames_test
