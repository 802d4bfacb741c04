// The armed tool's cursor as the user sees it: over a figure the tool
// applies to, the tool's own picture; elsewhere its crossed-out picture;
// once the tool ends (back in direct mode), neither.
#include "tests/app_main/editor_screen.h"

namespace frames_test {
namespace {

// The alpha values of a cursor picture of the program's resources.
Screen::CursorPicture ResourceCursor(int id) {
  const std::string path = std::string(TK_RESOURCE_SOURCE_DIR) + "/cursor" + std::to_string(id) + ".png";
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  Screen::CursorPicture picture;
  if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(png);
    picture.width = cairo_image_surface_get_width(png);
    picture.height = cairo_image_surface_get_height(png);
    const int stride = cairo_image_surface_get_stride(png);
    const unsigned char* data = cairo_image_surface_get_data(png);
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) {
        std::uint32_t px = 0;
        std::memcpy(&px, data + y * stride + x * 4, 4);
        picture.alpha.push_back(static_cast<unsigned char>(px >> 24));
      }
  }
  cairo_surface_destroy(png);
  return picture;
}

bool Same(const std::optional<Screen::CursorPicture>& shown, const Screen::CursorPicture& own) {
  return shown && shown->width == own.width && shown->height == own.height && shown->alpha == own.alpha &&
         shown->hotX == 0 && shown->hotY == 0;
}

TEST_F(FramesTest, AnArmedToolShowsItsCursorWhereItAppliesAndItsRefusalElsewhere) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // The single-chain view of the linear chart at 100 %: T1 between S1 and S2.
  const int x = at.x + 423, t1y = at.y + (295 + 426) / 2;
  // The tools are enabled once something is selected.
  screen.Click(x, at.y + 295);
  Settle();
  const std::optional<std::pair<int, int>> modeButton = LocateToolbarButton(screen, "toolbar138.png", 0);
  const std::optional<std::pair<int, int>> toolButton = LocateToolbarButton(screen, "toolbar138.png", 2);
  if (!modeButton || !toolButton) {
    CloseEditor(screen, main, editor);
    FAIL() << "the chain toolbar's buttons are not shown";
  }
  const bool clicked = screen.Click(modeButton->first, modeButton->second);
  Settle();
  screen.Click(toolButton->first, toolButton->second);
  Settle();

  screen.Move(x, t1y);
  Settle();
  const std::optional<Screen::CursorPicture> overT1 = screen.Cursor();
  EXPECT_TRUE(screen.Save(Artifact("tool_cursor_armed")));
  if (overT1) overT1->Save(Artifact("tool_cursor_over_t1"));
  screen.Move(at.x + 900, at.y + 300);  // empty space beside the chain
  Settle();
  const std::optional<Screen::CursorPicture> beside = screen.Cursor();
  if (beside) beside->Save(Artifact("tool_cursor_beside"));
  // Back to direct mode, which ends the tool.
  screen.Click(modeButton->first, modeButton->second);
  Settle();
  screen.Move(x, t1y + 2);
  Settle();
  const std::optional<Screen::CursorPicture> ended = screen.Cursor();
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  if (!overT1) GTEST_SKIP() << "the display server does not tell its cursor";

  // The step-and-transition tool's pictures.
  const Screen::CursorPicture allowed = ResourceCursor(145), refused = ResourceCursor(169);
  ASSERT_EQ(allowed.width, 32);
  EXPECT_TRUE(Same(overT1, allowed)) << overT1->width << "x" << overT1->height;
  EXPECT_TRUE(Same(beside, refused));
  EXPECT_FALSE(Same(ended, allowed) || Same(ended, refused));
}

}  // namespace
}  // namespace frames_test
