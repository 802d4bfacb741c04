// The LAD conditions of the linear chart's transitions T1 and T2 as the
// screen shows them at 100 %: where their contacts are and how many each
// network has, read from the screen's pixels. Shared by the windowed tests
// that move condition elements between the two.
#pragma once

#include <functional>

#include "tests/app_main/editor_screen.h"

namespace condition_screen {

using frames_test::Screen;

// Where the dark runs of screen row `y` begin between x0 and x1 (picture
// `shot` taken now): across the bars of a LAD network these are its left
// rail and the two bars of each contact.
inline std::vector<int> DarkRuns(Screen& screen, const std::string& shot, int x0, int x1, int y) {
  std::vector<int> runs;
  if (!screen.Save(shot)) return runs;
  cairo_surface_t* image = cairo_image_surface_create_from_png(shot.c_str());
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS && y >= 0 &&
      y < cairo_image_surface_get_height(image)) {
    cairo_surface_flush(image);
    const unsigned char* row =
        cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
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

// Each pixel of a part of picture `shot` (x, y and its colour as 0xRRGGBB).
inline void ScanPixels(const std::string& shot, int x0, int y0, int width, int height,
                       const std::function<void(int, int, std::uint32_t)>& look) {
  cairo_surface_t* image = cairo_image_surface_create_from_png(shot.c_str());
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(image);
    const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    for (int y = std::max(0, y0); y < std::min(h, y0 + height); ++y) {
      const unsigned char* row =
          cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
      for (int x = std::max(0, x0); x < std::min(w, x0 + width); ++x) {
        std::uint32_t argb = 0;
        std::memcpy(&argb, row + x * 4, 4);
        look(x, y, argb & 0xFFFFFF);
      }
    }
  }
  cairo_surface_destroy(image);
}

// How many pixels of a part of picture `shot` are blue rather than grey:
// the frame of a highlighted or selected condition element.
inline int BluishPixels(const std::string& shot, int x0, int y0, int width, int height) {
  int n = 0;
  ScanPixels(shot, x0, y0, width, height,
             [&](int, int, std::uint32_t rgb) { n += (rgb & 0xFF) > ((rgb >> 16) & 0xFF) + 60 ? 1 : 0; });
  return n;
}

using frames_test::Differing;

// The two networks on the screen of the editor whose main window is `at`.
class TwoConditions {
 public:
  // `shot`: the picture the rows are read from.
  TwoConditions(Screen& screen, const XWindowAttributes& at, std::string shot)
      : screen_(screen), at_(at), shot_(std::move(shot)) {}
  ~TwoConditions() { std::filesystem::remove(shot_); }

  // The rows of the contacts E0.0 of T1 and E0.1 of T2.
  int T1Row() const { return at_.y + 388; }
  int T2Row() const { return at_.y + 544; }
  // The pointer away from the conditions, so that no tip covers them.
  void Away(const std::function<void()>& settle) {
    screen_.Move(at_.x + 950, at_.y + 200);
    settle();
  }
  // The contacts the network of row `y` shows: two bars close together
  // each (the rail, the network's end and the chart's lines stand alone).
  int Contacts(int y) { return static_cast<int>(ContactMiddles(y).size()); }
  // The middle of the network's first contact; the chart moves sideways as
  // its conditions grow, so the contacts are looked for.
  std::optional<int> Contact(int y) {
    const std::vector<int> middles = ContactMiddles(y);
    if (middles.empty()) return std::nullopt;
    return middles.front();
  }

 private:
  // The two bars of a contact are this close.
  static constexpr int kContactBars = 12;
  std::vector<int> ContactMiddles(int y) {
    const std::vector<int> r = Runs(y);
    std::vector<int> middles;
    for (std::size_t i = 0; i + 1 < r.size(); ++i)
      if (r[i + 1] - r[i] <= kContactBars) {
        middles.push_back((r[i] + r[i + 1]) / 2);
        ++i;
      }
    return middles;
  }
  std::vector<int> Runs(int y) { return DarkRuns(screen_, shot_, at_.x + 200, at_.x + 620, y - 6); }

  Screen& screen_;
  XWindowAttributes at_;
  std::string shot_;
};

// The linear chart opened in a new editor that draws its conditions with
// the condition control.
class ConditionScreenTest : public frames_test::FramesTest {
 protected:
  void OpenWithConditionControl(Screen& screen, app_main_fixture::Child& editor, Window& main) {
    // The condition control registered first, so the editor shows it.
    const app_main_fixture::Result registered = Ovrin({"register", PELLEGACY_SERVER});
    ASSERT_EQ(0, registered.code) << registered.err;
    ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  }
};

}  // namespace condition_screen
