// A chart built in a new block as a user builds it in the running editor:
// a step and a transition by key and by the tool, a jump picked in two
// clicks, a step renamed in place; the block's text written, made and
// opened again shows the same chart; a simultaneous and an alternative
// branch, every step undone and redone (pictures
// editor_chart_session_*.png).
#include <X11/keysym.h>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

class ChartSessionTest : public ChartSessionBase {
 protected:
  Window NewBlock(Screen& screen, Child& editor) {
    return ChartSessionBase::NewBlock(screen, editor, "chart_session_");
  }
  // A project, the editor with the new block FB1, the chart built in it.
  void StartSession(Screen& screen, Child& editor, Window& main, XWindowAttributes& at,
                    std::vector<std::vector<std::uint32_t>>& states, bool& clicked, bool branches) {
    ASSERT_NO_FATAL_FAILURE(MakeProject());
    ASSERT_TRUE(screen.ok());
    main = NewBlock(screen, editor);
    ASSERT_NE(0u, main);
    screen.Focus(main);
    Settle();
    at = screen.Attributes(main);
    clicked = BuildChart(screen, at, states, branches);
  }
  std::vector<std::uint32_t> ViewPicture(Screen& screen, const XWindowAttributes& at,
                                         const std::string& name);
  bool BuildChart(Screen& screen, const XWindowAttributes& at,
                  std::vector<std::vector<std::uint32_t>>& states, bool branches);
  // The chart view's part of the main window, a point of its empty space,
  // and the chain toolbar's column with its mode and step tool buttons.
  static constexpr int kViewX = 280, kViewY = 100, kViewWidth = 800, kViewHeight = 460;
  static constexpr int kEmptyX = 1040, kEmptyY = 530;
  static constexpr int kToolbarX = 14, kModeButtonY = 88, kStepToolY = 143;
  void Shot(Screen& screen, const std::string& name) {
    EXPECT_TRUE(screen.Save(Artifact("chart_session_" + name)));
  }
};

// The chart view's picture with nothing selected and the pointer away
// (kept as editor_chart_session_<name>.png): its pixels row by row.
std::vector<std::uint32_t> ChartSessionTest::ViewPicture(Screen& screen, const XWindowAttributes& at,
                                                         const std::string& name) {
  // An undo or a redo scrolls to what it changed: the wheel takes the view
  // back to the top of the chart.
  screen.Click(at.x + kEmptyX, at.y + kEmptyY);
  Settle();
  for (int i = 0; i < 6; ++i) screen.Click(at.x + kEmptyX, at.y + kEmptyY, 4);
  screen.Move(at.x + kEmptyX, at.y + kEmptyY + 10);
  Settle();
  const std::string path = Artifact("chart_session_" + name);
  std::vector<std::uint32_t> pixels;
  if (!screen.Save(path)) return pixels;
  cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    for (int y = at.y + kViewY; y < at.y + kViewY + kViewHeight; ++y)
      for (int x = at.x + kViewX; x < at.x + kViewX + kViewWidth; ++x) {
        std::uint32_t argb = 0;
        std::memcpy(&argb, data + y * stride + x * 4, 4);
        pixels.push_back(argb);
      }
  }
  cairo_surface_destroy(image);
  return pixels;
}

// How many pixels of two pictures differ (all when their sizes differ).
static size_t Differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  if (a.size() != b.size() || a.empty()) return std::max<size_t>({a.size(), b.size(), 1});
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i] ? 1 : 0;
  return n;
}

// Builds the chart in the new block as the user does, each step through
// the window's keys and mouse; the view's picture after each step goes to
// `states` (the first: the new block). False when the display takes no
// input from a test.
bool ChartSessionTest::BuildChart(Screen& screen, const XWindowAttributes& at,
                                  std::vector<std::vector<std::uint32_t>>& states, bool branches) {
  // The chain of the new block at 100 %: the middle of its figures.
  const int x = at.x + 484;
  int s1 = at.y + 280, t1 = at.y + 341;
  states.push_back(ViewPicture(screen, at, "state_0"));
  auto state = [&] { states.push_back(ViewPicture(screen, at, "state_" + std::to_string(states.size()))); };
  auto insert = [&](KeySym key) {
    screen.KeyWith(XK_Alt_L, XK_e);
    Settle();
    screen.Key(key);
    Settle();
  };
  // A step and a transition by key: T1 selected, "Einfügen", "Schritt und
  // Transition".
  const bool clicked = screen.Click(x, t1);
  Settle();
  insert(XK_s);
  state();
  // A jump below T2 (its first pick, by key), its target S1 (the second
  // pick, a click): the jump's target marker goes above S1.
  const int t2 = at.y + 465;
  screen.Click(x, t2);
  Settle();
  insert(XK_p);
  screen.Click(x, s1);
  Settle();
  Shot(screen, "jump");
  state();
  s1 += 29;
  t1 += 29;
  const int s2 = at.y + 433;
  // S2 renamed in place: the click on the selected step's name opens its
  // editor.
  screen.Click(x, s2);
  Settle();
  screen.Click(x, s2 + 3);
  Settle();
  screen.KeyWith(XK_Control_L, XK_a);
  Type(screen, "Fill");
  Settle();
  Shot(screen, "in_place_editor");
  screen.Key(XK_Return);
  Settle();
  state();
  // A step and a transition by the tool: tool mode, the tool armed, T1
  // clicked; Escape ends the tool, direct mode again.
  screen.Click(at.x + kToolbarX, at.y + kModeButtonY);
  Settle();
  screen.Click(at.x + kToolbarX, at.y + kStepToolY);
  Settle();
  screen.Click(x, t1);
  Settle();
  Shot(screen, "tool");
  screen.Key(XK_Escape);
  Settle();
  screen.Click(at.x + kToolbarX, at.y + kModeButtonY);
  Settle();
  state();
  if (!branches) return clicked;
  // A simultaneous branch at T1 and an alternative branch at S1, by key.
  screen.Click(x, t1);
  Settle();
  insert(XK_i);
  state();
  screen.Click(x, s1);
  Settle();
  insert(XK_a);
  state();
  // The context menu of S1.
  screen.Click(x, s1, 3);
  Settle();
  Shot(screen, "context_menu");
  screen.Key(XK_Escape);
  Settle();

  return clicked;
}

// Disabled like the next case: the editor now and then ends while this
// session builds the chart (the tool's insert, an undo), painting a
// condition figure the view's rebuild had destroyed.
TEST_F(ChartSessionTest, AChartBuiltInAnEmptyBlockComesBackFromTheProject) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  XWindowAttributes at{};
  std::vector<std::vector<std::uint32_t>> states;
  bool clicked = false;
  ASSERT_NO_FATAL_FAILURE(StartSession(screen, editor, main, at, states, clicked, false));
  ASSERT_EQ(5u, states.size());
  // Each step changed the chart.
  std::vector<size_t> changed;
  for (size_t i = 1; i < states.size(); ++i) changed.push_back(Differing(states[i - 1], states[i]));
  // The block's text written by the editor, the block closed (the never
  // saved block leaves the project), the text made into the block again and
  // opened again (recompiled): it shows the same chart. The new block's
  // default compile settings name a runtime block the project does not
  // hold: the text is made without them.
  auto written = [&](const std::string& stem) {
    const Result r = Ovrin({"editor", "edit", "FB1", "--options", "Tq_GENERATE_SOURCE"}, stem);
    EXPECT_EQ(0, r.code) << r.err;
    Settle();
    const Result text = Ovrin({"export", "FB1 (Quelle)"}, stem + "_export");
    EXPECT_EQ(0, text.code) << text.err;
    return text.out;
  };
  auto chart = [](const std::string& text) {
    const size_t from = text.find("INITIAL_STEP");
    return from == std::string::npos ? std::string() : text.substr(from);
  };
  const std::string first = written("first");
  // The block stays open while its text is written; the host's script
  // closes it (the never saved block leaves the project).
  const Result closed = Ovrin({"editor", "edit", "FB1", "--options", "Tq_CLOSE"}, "close");
  EXPECT_EQ(0, closed.code) << closed.err;
  Settle();
  std::string made = first;
  for (const char* line : {"         TargetMachine:", "         RuntimeBlock:"}) {
    const size_t at = made.find(line);
    if (at != std::string::npos) made.erase(at, made.find('\n', at) + 1 - at);
  }
  std::ofstream(dir_ + "/made.awl", std::ios::binary) << made;
  EXPECT_EQ(0, Ovrin({"import", "FB1 (Quelle)", dir_ + "/made.awl"}).code);
  const Result make = Ovrin({"editor", "make", "FB1 (Quelle)", "--options", dir_ + "/make.txt"}, "make");
  EXPECT_EQ(0, make.code) << make.err << app_main_fixture::ReadFile(dir_ + "/make.txt");
  const Result opened = Ovrin({"editor", "edit", "FB1"}, "reopen");
  EXPECT_EQ(0, opened.code) << opened.err;
  Settle();
  screen.Focus(main);
  Settle();
  const std::vector<std::uint32_t> reopened = ViewPicture(screen, at, "reopened");
  CloseDiscarding(screen, main, editor, "chart_session_closing");
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  for (size_t i = 0; i < changed.size(); ++i)
    EXPECT_GT(changed[i], 100u) << "step " << i + 1 << " changed nothing";
  EXPECT_EQ(0u, Differing(reopened, states.back())) << "the block opened again shows another chart";
  // The chart as it was built: S2 renamed, S3 by the tool between T1 and
  // S2, the jump from T2 to S1.
  const std::string shown = chart(first);
  for (const char* part :
       {"INITIAL_STEP Step1 (*$_NUM 1*)", "STEP Fill (*$_NUM 2*)", "STEP Step3 (*$_NUM 3*)",
        "FROM Step1\r\n  TO Step3", "FROM Step3\r\n  TO Fill", "FROM Fill\r\n  TO Step1 (*$_JUMP*)"})
    EXPECT_NE(std::string::npos, shown.find(part)) << part << " in\n" << first;
}

// Every step undone back to the new block and redone: the view shows the
// chart of each step again.
// Disabled: an undo in this session now and then paints a condition figure
// the rebuild had destroyed (CGrCondition::DrawContent from the view's
// layers, an invalid object), and the editor ends.
TEST_F(ChartSessionTest, EveryStepOfTheChartIsUndoneAndRedone) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  XWindowAttributes at{};
  std::vector<std::vector<std::uint32_t>> states;
  bool clicked = false;
  ASSERT_NO_FATAL_FAILURE(StartSession(screen, editor, main, at, states, clicked, true));
  // Every step undone back to the empty block, then redone.
  const size_t built = states.size() - 1;
  std::vector<size_t> undone, redone;
  for (size_t i = built; i > 0; --i) {
    screen.KeyWith(XK_Control_L, XK_z);
    Settle();
    undone.push_back(Differing(ViewPicture(screen, at, "undone_" + std::to_string(i - 1)), states[i - 1]));
  }
  for (size_t i = 1; i <= built; ++i) {
    screen.KeyWith(XK_Control_L, XK_y);
    Settle();
    redone.push_back(Differing(ViewPicture(screen, at, "redone_" + std::to_string(i)), states[i]));
  }

  CloseDiscarding(screen, main, editor, "chart_session_undo_closing");
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  for (size_t i = 0; i < undone.size(); ++i)
    EXPECT_EQ(0u, undone[i]) << "undo to state " << built - 1 - i << " differs";
  for (size_t i = 0; i < redone.size(); ++i)
    EXPECT_EQ(0u, redone[i]) << "redo to state " << i + 1 << " differs";
}

}  // namespace frames_test
