// The keys and the rubber band of a transition's LAD condition in the
// running editor: a band started on the condition's empty space selects its
// elements, not the chart's; the arrow keys, Home and End move inside the
// condition without scrolling the chart; Delete removes the selected
// element through the condition (pictures editor_cond_keys_*.png).
#include "tests/app_main/condition_screen.h"
#include "tests/app_main/editor_screen.h"

namespace condition_keys_test {

using app_main_fixture::Child;
using condition_screen::BluishPixels;
using condition_screen::ConditionScreenTest;
using condition_screen::Differing;
using condition_screen::TwoConditions;
using frames_test::Artifact;
using frames_test::Screen;

class ConditionKeysTest : public ConditionScreenTest {
 protected:
  // The editor open on the linear chart, T1's contact found.
  void Open(Screen& screen) {
    ASSERT_NO_FATAL_FAILURE(OpenWithConditionControl(screen, editor_, main_));
    at_ = screen.Attributes(main_);
    TwoConditions lad(screen, at_, Artifact("cond_keys_search"));
    lad.Away(Settle);
    const std::optional<int> contact = lad.Contact(lad.T1Row());
    ASSERT_TRUE(contact) << "T1's contact is not shown";
    cx_ = *contact;
    y_ = lad.T1Row();
  }
  // Closes the editor; false when it had ended by itself.
  bool Close(Screen& screen) {
    int status = 0;
    const bool alive = waitpid(editor_.pid, &status, WNOHANG) == 0;
    if (alive) CloseEditor(screen, main_, editor_);
    return alive;
  }
  std::string Shot(Screen& screen, const std::string& name) {
    const std::string path = Artifact("cond_keys_" + name);
    EXPECT_TRUE(screen.Save(path));
    return path;
  }

  Child editor_;
  Window main_ = 0;
  XWindowAttributes at_{};
  int cx_ = 0;  // the middle of T1's contact
  int y_ = 0;   // the row of T1's network
};

// The conditions' controls draw into the chart's picture, which a scroll
// moves: scrolled down by the wheel and back, the chart shows its conditions
// as it drew them whole before, pixel for pixel.
TEST_F(ConditionKeysTest, TheChartScrolledDownAndBackShowsItsConditionsAsDrawnWhole) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_NO_FATAL_FAILURE(Open(screen));
  const int x = at_.x + 1000, y = at_.y + 520;  // empty space of the view
  screen.Move(x, y);
  Settle();
  const std::string whole = Shot(screen, "scroll_whole");
  bool sent = true;
  std::vector<std::string> shots;
  for (const unsigned button : {5u, 4u}) {  // two steps down, then two up
    for (int i = 0; i < 2; ++i) {
      sent = screen.Click(x, y, button) && sent;
      Settle();
    }
    shots.push_back(Shot(screen, button == 5u ? "scroll_down" : "scroll_back"));
  }
  const std::string& back = shots.back();
  ASSERT_TRUE(Close(screen)) << "the editor ended on the wheel";
  if (!sent) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_GT(Differing(whole, shots.front(), at_.x + 280, at_.y + 100, 740, 440), 0)
      << "the wheel did not scroll the chart";
  EXPECT_EQ(Differing(whole, back, at_.x + 280, at_.y + 100, 740, 440), 0)
      << "the chart scrolled back does not show the picture drawn whole";
}

// The arrow keys, Home and End move the selection inside the condition and
// leave the keys with the chart view: Left comes back from the network's end
// element, and the chart around the condition neither scrolls nor changes.
TEST_F(ConditionKeysTest, KeysMoveInsideTheConditionAndLeaveTheChartAlone) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_NO_FATAL_FAILURE(Open(screen));
  const XWindowAttributes& at = at_;
  const int cx = cx_, y = y_;
  TwoConditions lad(screen, at, Artifact("cond_keys_runs"));
  // The contact's frame, the network's end element right of it, the chart
  // right of the condition.
  auto contactFramed = [&](const std::string& shot) { return BluishPixels(shot, cx - 40, y - 20, 70, 30); };
  auto endFramed = [&](const std::string& shot) { return BluishPixels(shot, cx + 70, y - 20, 20, 30); };
  const int chartX = at.x + 520, chartY = at.y + 200, chartW = 430, chartH = 340;
  const bool clicked = screen.Click(cx, y);
  lad.Away(Settle);
  const std::string selected = Shot(screen, "selected");
  struct Step {
    KeySym key;
    const char* name;
    bool onEnd;  // the end element selected afterwards, else the contact
  };
  const Step steps[] = {{XK_Right, "right", true}, {XK_Left, "left", false}, {XK_End, "end", true},
                        {XK_Home, "home", false},  {XK_End, "end2", true},   {XK_Left, "left2", false}};
  std::vector<std::string> shots;
  for (const Step& step : steps) {
    screen.Key(step.key);
    Settle();
    shots.push_back(Shot(screen, step.name));
  }
  ASSERT_TRUE(Close(screen)) << "the editor ended on a key";
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_GT(contactFramed(selected), 20) << "the click does not select the contact";
  for (std::size_t i = 0; i < shots.size(); ++i) {
    const Step& step = steps[i];
    if (step.onEnd) {
      EXPECT_GT(endFramed(shots[i]), 20) << step.name << ": the end element is not selected";
      EXPECT_EQ(contactFramed(shots[i]), 0) << step.name << ": the contact stays selected";
    } else {
      EXPECT_GT(contactFramed(shots[i]), 20) << step.name << ": the contact is not selected";
      EXPECT_EQ(endFramed(shots[i]), 0) << step.name << ": the end element stays selected";
    }
    EXPECT_EQ(Differing(selected, shots[i], chartX, chartY, chartW, chartH), 0)
        << step.name << ": the chart moved or changed";
  }
}

// A rubber band started on the condition's empty space selects the
// condition's elements it touches; the chart's objects stay as they were.
TEST_F(ConditionKeysTest, ABandOnTheConditionSelectsItsElements) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_NO_FATAL_FAILURE(Open(screen));
  const XWindowAttributes& at = at_;
  const int cx = cx_, y = y_;
  TwoConditions lad(screen, at, Artifact("cond_keys_band_runs"));
  auto contactFramed = [&](const std::string& shot) { return BluishPixels(shot, cx - 40, y - 20, 70, 30); };
  const int chartX = at.x + 520, chartY = at.y + 200, chartW = 430, chartH = 340;
  const std::string before = Shot(screen, "band_before");
  // From below the network, left of the contact, up across it.
  const bool dragged = screen.Drag(cx - 35, y + 14, cx + 5, y - 4);
  lad.Away(Settle);
  const std::string banded = Shot(screen, "band");
  ASSERT_TRUE(Close(screen)) << "the editor ended in the band";
  if (!dragged) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_EQ(contactFramed(before), 0);
  EXPECT_GT(contactFramed(banded), 20) << "the band does not select the contact";
  EXPECT_EQ(Differing(before, banded, chartX, chartY, chartW, chartH), 0) << "the band selects chart objects";
}

// Delete removes the selected condition element through the condition, one
// undo step; inside the operand editor it deletes text only.
TEST_F(ConditionKeysTest, DeleteRemovesTheSelectedElement) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_NO_FATAL_FAILURE(Open(screen));
  const XWindowAttributes& at = at_;
  const int cx = cx_, y = y_;
  TwoConditions lad(screen, at, Artifact("cond_keys_delete_runs"));
  // Whether the contact is there: its operand's text above it, looked at
  // with nothing selected (a selection's frame would count as text).
  auto contactShown = [&] {
    screen.Click(at.x + 950, at.y + 200);
    lad.Away(Settle);
    return screen.DarkPixels(cx - 15, y - 30, 30, 14) > 10;
  };
  const bool shownBefore = contactShown();
  // In the operand's editor Delete takes the selected text.
  const bool clicked = screen.Click(cx, y);
  Settle();
  screen.Key(XK_Tab);
  Settle();
  screen.Key(XK_Delete);
  Settle();
  Shot(screen, "delete_in_editor");
  screen.Key(XK_Escape);
  Settle();
  const bool shownAfterEditor = contactShown();
  // On the selected contact it deletes the contact.
  screen.Click(cx, y);
  Settle();
  screen.Key(XK_Delete);
  lad.Away(Settle);
  Shot(screen, "deleted");
  const bool shownDeleted = contactShown();
  screen.KeyWith(XK_Control_L, XK_z);
  lad.Away(Settle);
  Shot(screen, "delete_undone");
  const bool shownUndone = contactShown();
  ASSERT_TRUE(Close(screen)) << "the editor ended on Delete";
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_TRUE(shownBefore);
  EXPECT_TRUE(shownAfterEditor) << "Delete in the operand's editor deletes the contact";
  EXPECT_FALSE(shownDeleted) << "Delete leaves the selected contact";
  EXPECT_TRUE(shownUndone) << "the undo does not bring the contact back";
}

// The keys of the condition language's accelerator table insert condition
// elements as the LAD toolbar's buttons do: Ctrl+1 a normally open contact
// behind the selected contact, Ctrl+2 a normally closed one behind that;
// the block's source shows both in T1's condition.
TEST_F(ConditionKeysTest, CtrlAndADigitInsertsTheLanguagesConditionElement) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_NO_FATAL_FAILURE(Open(screen));
  // T1's condition line of the block's source.
  auto t1 = [&](const std::string& stem) {
    const std::string chart = Source("FB1", stem);
    const size_t at = chart.find("TRANSITION StartPressed");
    const size_t line = at == std::string::npos ? at : chart.find("CONDITION :=", at);
    return line == std::string::npos ? std::string() : chart.substr(line, chart.find('\n', line) - line);
  };
  const std::string before = t1("keys_before");
  const bool clicked = screen.Click(cx_, y_);
  Settle();
  screen.KeyWith(XK_Control_L, XK_1);
  Settle();
  Shot(screen, "ctrl_1");
  const std::string afterOpen = t1("keys_ctrl_1");
  screen.KeyWith(XK_Control_L, XK_2);
  Settle();
  Shot(screen, "ctrl_2");
  const std::string afterClosed = t1("keys_ctrl_2");
  ASSERT_TRUE(Close(screen)) << "the editor ended on a condition key";
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_EQ(before, "CONDITION :=  E0.0");
  auto count = [](const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(afterOpen, "??.?"), 1) << afterOpen;
  EXPECT_EQ(count(afterOpen, "NOT"), 0) << afterOpen;
  EXPECT_EQ(count(afterClosed, "??.?"), 2) << afterClosed;
  EXPECT_EQ(count(afterClosed, "NOT"), 1) << afterClosed;
}

}  // namespace condition_keys_test
