// A step's own time supervision in the running editor: the insert menu's
// supervision times apply to the step selected in the step detail view,
// one undo step each, and are refused for the step in the chain view
// (pictures editor_supervision_detail_*.png).
#include <X11/keysym.h>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

class SupervisionDetailTest : public FramesTest {
 protected:
  // S1 of the linear chart at 100 %, the chart view's part of the main
  // window, and the insert menu with its supervision entries T and U.
  static constexpr int kS1X = 423, kS1Y = 295;
  static constexpr int kViewX = 280, kViewY = 100, kViewWidth = 760, kViewHeight = 440;
  static constexpr int kMenuX = 173, kEntryX = 230, kSupervisionTY = 212, kSupervisionUY = 237;
};

TEST_F(SupervisionDetailTest, AStepTakesItsSupervisionInTheStepDetailViewOnly) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  auto view = [&] {
    screen.Move(at.x + 900, at.y + 650);
    Settle();
    return screen.DarkPixels(at.x + kViewX, at.y + kViewY, kViewWidth, kViewHeight);
  };
  auto insert = [&](int entryY, const std::string& picture) {
    screen.Click(at.x + kMenuX, at.y + 12);
    Settle();
    if (!picture.empty()) {
      EXPECT_TRUE(screen.Save(Artifact("supervision_detail_" + picture)));
    }
    screen.Click(at.x + kEntryX, at.y + entryY);
    Settle();
  };
  // A refused entry leaves the menu open.
  auto refused = [&](int entryY, const std::string& picture) {
    insert(entryY, picture);
    screen.Key(XK_Escape);
    Settle();
  };
  // The chain view: S1 selected, the entry refused.
  const bool clicked = screen.Click(at.x + kS1X, at.y + kS1Y);
  Settle();
  const int chain = view();
  refused(kSupervisionTY, "chain_menu");
  refused(kSupervisionUY, "");
  const int chainAfter = view();
  // The step detail view of S1 (F7): S1 comes selected with its parts.
  screen.Key(XK_F7);
  Settle();
  const int detail = view();
  insert(kSupervisionTY, "detail_menu");
  EXPECT_TRUE(screen.Save(Artifact("supervision_detail_t")));
  const int supervisedT = view();
  screen.KeyWith(XK_Control_L, XK_z);
  Settle();
  const int undone = view();
  insert(kSupervisionUY, "");
  EXPECT_TRUE(screen.Save(Artifact("supervision_detail_u")));
  const int supervisedU = view();
  const Result written =
      Ovrin({"editor", "edit", "FB1", "--options", "Tq_GENERATE_SOURCE"}, "supervision_source");
  EXPECT_EQ(0, written.code) << written.err;
  Settle();
  const Result source = Ovrin({"export", "FB1 (Quelle)"}, "supervision_export");
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";

  EXPECT_EQ(chain, chainAfter) << "the chain view gave the step its supervision";
  EXPECT_NE(supervisedT, detail) << "the step detail view refused the supervision time T";
  EXPECT_EQ(undone, detail) << "one undo did not take the supervision time back";
  EXPECT_NE(supervisedU, detail) << "the step detail view refused the supervision time U";
  ASSERT_EQ(0, source.code) << source.err;
  // S1 ("Start") supervised by U only.
  const size_t s1 = source.out.find("INITIAL_STEP Start");
  ASSERT_NE(std::string::npos, s1) << source.out;
  const std::string step = source.out.substr(s1, source.out.find("END_STEP", s1) - s1);
  EXPECT_NE(std::string::npos, step.find("SUPERVISION")) << step;
  EXPECT_NE(std::string::npos, step.find("Start.U")) << step;
  EXPECT_EQ(std::string::npos, step.find("Start.T")) << step;
}

}  // namespace frames_test
