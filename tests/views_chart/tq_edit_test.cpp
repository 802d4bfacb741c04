// The in-place editor's operand completion: the operand at the caret found
// in the editor's text, offered with the document's choices below the
// editor, replaced by the choice picked; automatically after typed
// characters while the application's completion is on.
#include "views/chart/tq_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/key_state.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/testing/ui_testing.h"
#include "tests/ui/gui_test.h"
#include "views/chart_core/chart_view_core.h"

namespace {

class OperandCompletion : public WithFrame {
 protected:
  void SetUp() override {
    WithFrame::SetUp();
    if (IsSkipped()) return;
    LOGFONT font{};
    font.lfHeight = 14;
    font.lfFaceName = "DejaVu Sans Mono";
    ASSERT_TRUE(edit.Open(&frame, CRect(20, 30, 420, 60), "", font, 0, 200));
    edit.SetOperandDetection(
        true,
        [this](int start, int end, const CRect& screen, const std::string& operand,
               const CTqEdit::ChoicePicker& choose, std::string& chosen) {
          asked.push_back(operand);
          range = {start, end};
          given = screen;
          std::vector<std::string> names;
          for (const char* name : {"Start", "Stop", "Motor"})
            if (std::string(name).rfind(operand, 0) == 0) names.push_back(name);
          if (names.empty()) return false;
          chosen = choose(names, CPoint(screen.left, screen.bottom));
          return !chosen.empty();
        },
        [this](const std::vector<std::string>& choices, CPoint screen) {
          offered = choices;
          at = screen;
          return pick;
        });
    Pump();
  }
  void TearDown() override {
    CChartViewCore::SetAutoCompletion(false);
    if (!IsSkipped()) edit.DestroyWindow();
    WithFrame::TearDown();
  }
  void Type(const std::string& text, int caret) {
    edit.SetText(text);
    edit.SetSel(caret, caret);
  }
  // The typed text arrives, then the detection the editor posted to
  // itself runs through the window layer's queue.
  bool Typed(const std::string& keys, const std::string& text) {
    if (!tk::ui::testing::TypeText(edit, keys)) return false;
    if (!tk::ui::testing::PumpUntil([&] { return edit.GetText() == text; })) return false;
    MSG msg;
    while (::PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
    return true;
  }
  int Caret() {
    int start = 0, end = 0;
    edit.GetSel(start, end);
    return start == end ? end : -1;
  }

  CTqEdit edit;
  std::vector<std::string> asked;
  std::pair<int, int> range;
  CRect given;
  std::vector<std::string> offered;
  CPoint at;
  std::string pick;
};

TEST_F(OperandCompletion, ThePickReplacesTheOperandAtTheCaret) {
  struct Case {
    const char* text;
    int caret;
    const char* pick;
    const char* operand;  // asked for; null: no operand found
    std::pair<int, int> range;
    const char* after;
    int caretAfter;
  };
  const Case cases[] = {
      {"Eingang AND Sta", 15, "Start", "Sta", {12, 15}, "Eingang AND Start", -1},
      {"Eingang AND Sta", 13, "Stop", "Sta", {12, 15}, "Eingang AND Stop", -1},
      // Between tokens the chosen name is inserted at the caret.
      {"Eingang AND ", 12, "Motor", "", {12, 12}, "Eingang AND Motor", -1},
      // Nothing picked: the text stays, the caret goes to the operand's end.
      {"Sta OR X", 1, "", "Sta", {0, 3}, "Sta OR X", 3},
      // In an operator there is no operand to complete.
      {"A AND B", 3, "Start", nullptr, {}, "A AND B", 3},
  };
  for (const Case& c : cases) {
    asked.clear();
    pick = c.pick;
    Type(c.text, c.caret);
    EXPECT_EQ(edit.DetectOperand(true), c.operand != nullptr) << c.text;
    EXPECT_EQ(edit.GetText(), c.after) << c.text;
    if (c.operand != nullptr) {
      EXPECT_EQ(asked, std::vector<std::string>{c.operand}) << c.text;
      EXPECT_EQ(range, c.range) << c.text;
    }
    if (c.caretAfter >= 0) {
      EXPECT_EQ(Caret(), c.caretAfter) << c.text;
    }
    EXPECT_FALSE(edit.IsOperandMarked());
  }
  // The chooser is told where the editor is on the screen.
  CRect screen;
  edit.GetWindowRect(&screen);
  EXPECT_EQ(given, screen);
  EXPECT_EQ(at, CPoint(screen.left, screen.bottom));
}

// Typing completes only while the application's automatic completion is
// on, and not after a double quote.
TEST_F(OperandCompletion, TypedCharactersCompleteWhenSwitchedOn) {
  pick = "Motor";
  Type("", 0);
  ASSERT_TRUE(Typed("M", "M")) << edit.GetText();
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(edit.GetText(), "M");
  CChartViewCore::SetAutoCompletion(true);
  ASSERT_TRUE(Typed("o", "Mo")) << edit.GetText();
  EXPECT_EQ(asked, std::vector<std::string>{"Mo"});
  EXPECT_EQ(edit.GetText(), "Motor");
  EXPECT_EQ(offered, std::vector<std::string>{"Motor"});
  asked.clear();
  ASSERT_TRUE(Typed(" ", "Motor ")) << edit.GetText();
  ASSERT_TRUE(Typed("\"", "Motor \"")) << edit.GetText();
  EXPECT_TRUE(asked.empty());
}

// Shift+Tab leaves the editor towards the previous field (the view gets
// the left arrow); Ctrl+Tab types a tab into the text. The modifier is
// held as the window layer records it.
TEST_F(OperandCompletion, ShiftTabGoesBackAndCtrlTabTypesATab) {
  Type("ab", 2);
  tk::ui::RecordKey(0x11, true);
  ASSERT_TRUE(tk::ui::testing::PressKey(edit, 0x09, false, true));
  EXPECT_TRUE(tk::ui::testing::PumpUntil([&] { return edit.GetText() == "ab\t"; }, 2000)) << edit.GetText();
  tk::ui::RecordKey(0x11, false);
  tk::ui::RecordKey(0x10, true);
  ASSERT_TRUE(tk::ui::testing::PressKey(edit, 0x09, true, false));
  std::vector<WPARAM> keys;
  EXPECT_TRUE(tk::ui::testing::PumpUntil([&] {
    MSG msg;
    while (::PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
      if (msg.message == kMsgInPlaceEditKey)
        keys.push_back(msg.wParam);
      else
        ::DispatchMessage(&msg);
    }
    return !keys.empty();
  }));
  tk::ui::RecordKey(0x10, false);
  EXPECT_EQ(keys, std::vector<WPARAM>{0x25});
  EXPECT_EQ(edit.GetText(), "ab\t");
}

}  // namespace
