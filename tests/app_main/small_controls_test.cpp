// The zoom box and the settings sheet in the running editor: a zoom typed
// into the box's field takes effect with Enter or Tab, a text that is no
// number stays in the box, Escape returns to the view (pictures
// editor_small_controls_zoom_*.png); the settings sheet shows OK at the
// left and Cancel in Apply's place (editor_small_controls_sheet.png), and
// Enter in the printer page's step range leaves the sheet open
// (editor_small_controls_printer.png).
#include <X11/keysym.h>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

namespace {

// The chart view's part of the main window.
constexpr int kViewX = 290, kViewY = 110, kViewWidth = 760, kViewHeight = 440;
// The zoom box lies left of the view toolbar's first button.
constexpr int kZoomFieldFromButton = 80;
// In the settings sheet (main window at 0, 0): the printer page's
// "Schritte" and its step range field, the editor page's "Erlaubte
// Aufträge".
constexpr int kStepsRadioX = 445, kStepsRadioY = 402;
constexpr int kStepRangeX = 577, kStepRangeY = 402;
constexpr int kAllowedJobsX = 455, kAllowedJobsY = 528;

}  // namespace

using SmallControlsTest = FramesTest;

TEST_F(SmallControlsTest, TheZoomBoxTakesEnterTabAndEscapeAndTheSettingsSheetItsButtons) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  auto ink = [&] { return screen.DarkPixels(at.x + kViewX, at.y + kViewY, kViewWidth, kViewHeight); };
  const std::optional<std::pair<int, int>> first = LocateToolbarButton(screen, "toolbar186.png", 0);
  ASSERT_TRUE(first.has_value()) << "the view toolbar does not show";
  const int boxX = first->first - kZoomFieldFromButton, boxY = first->second;
  const int atHundred = ink();

  TypeZoom(screen, boxX, boxY, "50", XK_Return);
  EXPECT_TRUE(screen.Save(Artifact("small_controls_zoom_enter")));
  const int atFifty = ink();
  // Tab with a text that is no number: nothing changes, the text stays.
  TypeZoom(screen, boxX, boxY, "abc", XK_Tab);
  EXPECT_TRUE(screen.Save(Artifact("small_controls_zoom_text")));
  const int afterText = ink();
  // Escape: back to the view, whose zoom the box shows again.
  screen.Key(XK_Escape);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("small_controls_zoom_escape")));
  TypeZoom(screen, boxX, boxY, "100", XK_Tab);
  EXPECT_TRUE(screen.Save(Artifact("small_controls_zoom_tab")));
  const int backAtHundred = ink();

  // Datei, Einstellungen: OK at the left, Cancel in Apply's place.
  screen.Focus(main);
  screen.KeyWith(XK_Alt_L, XK_d);
  Settle();
  screen.Key(XK_e);
  const Window sheet = WaitForWindow(screen, "Einstellungen");
  ASSERT_NE(0u, sheet);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("small_controls_sheet")));
  // The printer page (the fifth): Enter in its step range checks it and
  // leaves the sheet open.
  for (int i = 0; i < 4; ++i) screen.KeyWith(XK_Control_L, XK_Page_Down);
  Settle();
  screen.Click(at.x + kStepsRadioX, at.y + kStepsRadioY);
  Settle();
  screen.Click(at.x + kStepRangeX, at.y + kStepRangeY);
  screen.Type("2");
  screen.Key(XK_Return);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("small_controls_printer")));
  const bool stayed = screen.FindTopLevel("Einstellungen") != 0;
  // Enter in another field is OK.
  for (int i = 0; i < 4; ++i) screen.KeyWith(XK_Control_L, XK_Page_Up);
  Settle();
  screen.Click(at.x + kAllowedJobsX, at.y + kAllowedJobsY);
  screen.Key(XK_Return);
  Settle();
  const bool closedByEnter = screen.FindTopLevel("Einstellungen") == 0;
  if (!closedByEnter) {
    screen.Key(XK_Escape);
    Settle();
  }
  if (screen.FindTopLevel("Einstellungen") != 0) {
    ADD_FAILURE() << "the settings sheet did not close";
    screen.Close(screen.FindTopLevel("Einstellungen"));
    Settle();
  }
  CloseEditor(screen, main, editor);

  EXPECT_GT(atHundred, atFifty) << "Enter did not zoom the view to 50 %";
  EXPECT_EQ(atFifty, afterText) << "a text that is no number changed the zoom";
  EXPECT_EQ(atHundred, backAtHundred) << "Tab did not zoom the view back to 100 %";
  EXPECT_TRUE(stayed) << "Enter in the step range closed the sheet";
  EXPECT_TRUE(closedByEnter) << "Enter in another field did not confirm the sheet";
}

}  // namespace frames_test
