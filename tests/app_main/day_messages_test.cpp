// The open dialog and the compile messages in the running editor on the
// demonstration project: a block opened by Enter on its entry in the open
// dialog, another by a double click; an operand that is no contact typed
// into T1's condition of FB1 and saved: the message shows in the output
// bar; with the chart scrolled away, a double click on the message, Enter
// on it and "Gehe zum Objekt" of its context menu (the right button) show
// and select T1's condition in the block window; the operand mended, the
// block saves without message and its source holds the mended operand
// (pictures editor_day_messages_*.png).
#include <X11/keysym.h>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

namespace {

// The open dialog's list (the dialog at its top left corner): its rows'
// left, the first row's middle and the row height. The sources come first
// (seven), then the blocks FB1 to FB7.
constexpr int kListX = 100, kFirstRowY = 30, kRowHeight = 22;
constexpr int kSources = 7;
// The tabs of the first and the second block window.
constexpr int kFirstTabX = 40, kSecondTabX = 470, kTabY = 72, kTabWidth = 300;
// In the main window: T1's contact in FB1 (the linear chart) at 100 %, the
// chart's empty space, and T1's condition around the contact.
constexpr int kT1ContactX = 376, kT1ContactY = 379;
constexpr int kEmptyX = 1000, kEmptyY = 450;
constexpr int kConditionX = 310, kConditionY = 330, kConditionWidth = 160, kConditionHeight = 75;
// The message view: the first message's line and the count line below it.
constexpr int kMessageX = 200, kMessageY = 650;

}  // namespace

class DayMessagesTest : public ChartSessionBase {
 protected:
  // Waits until the open dialog has gone and what the editor opened is
  // drawn.
  bool BrowserGone(Screen& screen) {
    const bool gone = ShowsSoon(screen, [&] {
      for (const char* title : {"\xD6"
                                "ffnen",
                                "\xC3\x96"
                                "ffnen"})
        if (const Window w = screen.FindTopLevel(title); w != 0 && screen.Attributes(w).map_state == IsViewable)
          return false;
      return true;
    });
    Settle();
    return gone;
  }
  // T1's condition typed anew.
  static void TypeT1Operand(Screen& screen, const XWindowAttributes& at, const std::string& operand) {
    TypeContactOperand(screen, at, {kT1ContactX, kT1ContactY}, {kEmptyX, kEmptyY}, operand);
  }
  // The chart's selection cleared by a click on its empty space, then the
  // chart scrolled away from T1 by the wheel: T1's condition is not shown.
  void ScrollAwayFromT1(Screen& screen, const XWindowAttributes& at) {
    screen.Click(at.x + kEmptyX, at.y + kEmptyY);
    Settle();
    for (int i = 0; i < 3; ++i) {
      screen.Click(at.x + kEmptyX, at.y + kEmptyY, 5);
      Settle();
    }
  }
};

TEST_F(DayMessagesTest, OpenByEnterAndDoubleClickAndGoToTheObjectOfAMessage) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  const Window main = screen.ok() ? StartOnDemoProject(screen, editor, "day") : 0;
  ASSERT_NE(0u, main) << "the editor does not show on the demonstration project";
  const XWindowAttributes at = screen.Attributes(main);
  auto path = [&](const std::string& name) { return Artifact("day_messages_" + name); };
  // The caption of a block window's tab in the main window.
  auto tabInk = [&](int x) { return screen.DarkPixels(at.x + x, at.y + kTabY, kTabWidth, 14); };
  auto conditionDiffers = [&](const std::string& a, const std::string& b) {
    return Differing(path(a), path(b), kConditionX, kConditionY, kConditionWidth, kConditionHeight);
  };

  // FB2 by Enter on its entry, FB1 by a double click on its entry.
  Window open = OpenBrowser(screen);
  ASSERT_NE(0u, open) << app_main_fixture::ReadFile(editor.err);
  Settle();
  XWindowAttributes o = screen.Attributes(open);
  const bool clicked = screen.Click(o.x + kListX, o.y + kFirstRowY + (kSources + 1) * kRowHeight);
  Settle();
  EXPECT_TRUE(screen.Save(path("browser_chosen")));
  screen.Key(XK_Return);
  const bool goneByEnter = BrowserGone(screen);
  EXPECT_TRUE(screen.Save(path("opened_by_enter")));
  const int firstTabInk = tabInk(kFirstTabX), noSecondTabInk = tabInk(kSecondTabX);
  open = OpenBrowser(screen);
  ASSERT_NE(0u, open);
  Settle();
  o = screen.Attributes(open);
  screen.Click(o.x + kListX, o.y + kFirstRowY + kSources * kRowHeight, 1, 2);
  const bool goneByDoubleClick = BrowserGone(screen);
  EXPECT_TRUE(screen.Save(path("opened_by_double_click")));
  const int secondTabInk = tabInk(kSecondTabX);

  // An operand that is no contact, saved: the message shows.
  EXPECT_TRUE(screen.Save(path("before_error")));
  TypeT1Operand(screen, at, "EW0");
  screen.KeyWith(XK_Control_L, XK_s);
  Settle();
  EXPECT_TRUE(screen.Save(path("saved_with_error")));
  const int messageInk = screen.DarkPixels(at.x + 30, at.y + kMessageY - 7, 600, 14);

  // A double click on the message shows T1's condition, selected.
  ScrollAwayFromT1(screen, at);
  EXPECT_TRUE(screen.Save(path("scrolled_away")));
  screen.Click(at.x + kMessageX, at.y + kMessageY, 1, 2);
  Settle();
  EXPECT_TRUE(screen.Save(path("double_clicked")));

  // Enter on the selected message does the same.
  ScrollAwayFromT1(screen, at);
  screen.Click(at.x + kMessageX, at.y + kMessageY);
  Settle();
  screen.Key(XK_Return);
  Settle();
  EXPECT_TRUE(screen.Save(path("entered")));

  // The right button on the message: its context menu; "Gehe zum Objekt".
  ScrollAwayFromT1(screen, at);
  screen.Click(at.x + kMessageX, at.y + kMessageY, 3);
  Settle();
  EXPECT_TRUE(screen.Save(path("context_menu")));
  screen.Key(XK_g);
  Settle();
  EXPECT_TRUE(screen.Save(path("context_menu_chosen")));

  // The operand mended, the chart scrolled back to its top: the block
  // saves without message.
  for (int i = 0; i < 5; ++i) {
    screen.Click(at.x + kEmptyX, at.y + kEmptyY, 4);
    Settle();
  }
  TypeT1Operand(screen, at, "E0.5");
  screen.KeyWith(XK_Control_L, XK_s);
  Settle();
  EXPECT_TRUE(screen.Save(path("mended")));
  const int mendedInk = screen.DarkPixels(at.x + 30, at.y + kMessageY - 7, 600, 14);
  const std::string source = Source("FB1", "source");
  CloseAnsweringBoxes(screen, main, editor, {kBoxTitle}, XK_n);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";

  EXPECT_TRUE(goneByEnter && goneByDoubleClick) << "the open dialog stayed";
  EXPECT_GT(firstTabInk, 100) << "Enter in the open dialog opened no block";
  EXPECT_LT(noSecondTabInk, 10);
  EXPECT_GT(secondTabInk, 100) << "a double click in the open dialog opened no block";
  EXPECT_GT(messageInk, 200) << "no message line after the save with the error";
  EXPECT_GT(conditionDiffers("saved_with_error", "scrolled_away"), 200) << "the chart did not scroll away";
  for (const char* jumped : {"double_clicked", "entered", "context_menu_chosen"}) {
    // T1's condition is back where it was, now selected.
    EXPECT_GT(conditionDiffers("scrolled_away", jumped), 200) << jumped << ": T1's condition is not shown";
    EXPECT_GT(conditionDiffers("before_error", jumped), 20) << jumped << ": T1's condition is not selected";
  }
  EXPECT_LT(mendedInk, messageInk / 2) << "the message stayed after the mended save";
  EXPECT_NE(std::string::npos, source.find("CONDITION :=  E0.5")) << source;
  EXPECT_EQ(std::string::npos, source.find("EW0")) << source;
}

}  // namespace frames_test
