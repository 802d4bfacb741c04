// Condition elements between two transitions' conditions in the running
// editor, as a user moves them: a contact selected in T1's LAD condition
// and copied with Ctrl+C goes into T2's condition with Ctrl+V after the
// contact selected there, and one Ctrl+Z takes it out again (pictures
// editor_clip_*.png).
#include "tests/app_main/editor_screen.h"

namespace condition_clip_test {

using app_main_fixture::Child;
using app_main_fixture::Result;
using frames_test::Artifact;
using frames_test::FramesTest;
using frames_test::Screen;

// Where the dark runs of screen row `y` begin between x0 and x1: across
// the bars of a LAD network these are its left rail and the two bars of
// each contact.
std::vector<int> DarkRuns(Screen& screen, const std::string& shot, int x0, int x1, int y) {
  std::vector<int> runs;
  if (!screen.Save(shot)) return runs;
  cairo_surface_t* image = cairo_image_surface_create_from_png(shot.c_str());
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS && y >= 0 && y < cairo_image_surface_get_height(image)) {
    cairo_surface_flush(image);
    const unsigned char* row = cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
    bool dark = false;
    for (int x = std::max(0, x0); x < std::min(x1, cairo_image_surface_get_width(image)); ++x) {
      std::uint32_t argb = 0;
      std::memcpy(&argb, row + x * 4, 4);
      const int grey = (((argb >> 16) & 0xFF) + ((argb >> 8) & 0xFF) + (argb & 0xFF)) / 3;
      if (grey < 128 && !dark) runs.push_back(x);
      dark = grey < 128;
    }
  }
  cairo_surface_destroy(image);
  return runs;
}

TEST_F(FramesTest, AContactIsCopiedFromOneTransitionsConditionIntoAnother) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  // The condition control registered first, so the editor shows it.
  const Result registered = Ovrin({"register", PELLEGACY_SERVER});
  ASSERT_EQ(0, registered.code) << registered.err;
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // At 100 %: the rows of the contacts E0.0 of T1 and E0.1 of T2; the chart
  // moves sideways as its conditions grow, so the contacts are looked for.
  const int t1Y = at.y + 378, t2Y = at.y + 525, barRow = -6;
  const int areaX = at.x + 200, areaW = 420;
  const std::string shot = Artifact("clip_search");
  // The pointer away from the conditions, so that no tip covers them.
  auto away = [&] {
    screen.Move(at.x + 950, at.y + 200);
    Settle();
  };
  auto runs = [&](int y) { return DarkRuns(screen, shot, areaX, areaX + areaW, y + barRow); };
  // The contacts a network shows: two bars each right of the rail.
  auto t1 = [&] { return (static_cast<int>(runs(t1Y).size()) - 1) / 2; };
  auto t2 = [&] { return (static_cast<int>(runs(t2Y).size()) - 1) / 2; };
  // The middle of a network's first contact.
  auto contact = [&](int y) -> std::optional<int> {
    const std::vector<int> r = runs(y);
    if (r.size() < 3) return std::nullopt;
    return (r[1] + r[2]) / 2;
  };
  away();
  EXPECT_TRUE(screen.Save(Artifact("clip_before")));
  const int t1Before = t1(), t2Before = t2();

  // Copy in T1's control, paste in T2's.
  const std::optional<int> c1 = contact(t1Y), c2 = contact(t2Y);
  ASSERT_TRUE(c1 && c2) << "the contacts of T1 and T2 are not shown";
  const bool clicked = screen.Click(*c1, t1Y);
  Settle();
  screen.KeyWith(XK_Control_L, XK_c);
  away();
  EXPECT_TRUE(screen.Save(Artifact("clip_copied")));
  screen.Click(*c2, t2Y);
  Settle();
  screen.KeyWith(XK_Control_L, XK_v);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("clip_pasted")));
  screen.Key(XK_Escape);
  away();
  const int t2Pasted = t2(), t1AfterPaste = t1();
  // One undo takes the paste back.
  screen.KeyWith(XK_Control_L, XK_z);
  away();
  EXPECT_TRUE(screen.Save(Artifact("clip_undone")));
  const int t2Undone = t2();

  std::filesystem::remove(shot);
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";

  EXPECT_EQ(t1Before, 1);
  EXPECT_EQ(t2Before, 1);
  // The paste adds a contact to T2 and nothing to T1.
  EXPECT_EQ(t2Pasted, 2) << "the pasted contact does not show in T2's condition";
  EXPECT_EQ(t1AfterPaste, 1);
  // One undo step: T2 as it was.
  EXPECT_EQ(t2Undone, 1);
}

}  // namespace condition_clip_test
