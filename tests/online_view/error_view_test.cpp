// The message view window: it draws the header, the summary, every message
// with its location and the count line, marks the selection, and moves the
// selection by clicks and keys.
#include "online/views/error_view.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/objbase/objbase.h"
#include "platform/draw/targets.h"
#include "platform/resources/language_resources.h"
#include "platform/ui/frame.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_image.h"
#include "tests/ui/gui_lsan.h"
#include "tests/ui/gui_test.h"

namespace error_view_test {

// Builds a stored message from the values these tests vary. The fourth member of gc_message stays
// 0, and the flag goes into reserved.
CCompileMessageCopy Copy(int32_t flag, int32_t location, int32_t element, int32_t detail, int32_t number) {
  CCompileMessageCopy c;
  c.reserved = flag;
  c.message = gc_message{location, element, detail, 0, number};
  return c;
}

class ErrorViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const tk::resources::BuiltinString strings[] = {
        {50118, "Geprüft:"},  {50078, "Fehler gefunden"}, {50086, "%d Fehler, %d Warnungen"},
        {50080, "Aktion"},    {50083, "Bedingung"},       {50081, "Überwachung"},
        {50084, "Warnung: "}, {50085, "Fehler: "},
    };
    tk::resources::RegisterBuiltinStrings(strings);
    // The German message texts, as the editor loads them for its language.
    const char* source = std::getenv("TK_SOURCE_DIR");
    // If the variable is not set, SetUp ends here and the test body does not run. TearDown still
    // does, and copes with the empty pointers.
    ASSERT_NE(nullptr, source);
    EXPECT_EQ('a',
              tk::objbase::LoadMessageTexts('a', {std::string(source) + "/platform/resources/res"}).language);
    list = std::make_unique<CCompileMessageList>(nullptr, 0);
    // The first list holds the three warnings and the second the one error. The view puts the
    // error first, so it is message 0 and the warnings are 1 to 3.
    list->AddResults(1, 3, 1, {Copy(0, 300, 1, 0, 251), Copy(0, 500, 1, -1, 551), Copy(0, 600, 2, 0, 553)},
                     {Copy(1, 400, 1, 1, 425)});
    model = std::make_unique<CErrorViewModel>(list.get());
    model->SetDocument(1, "FB1", 213);
  }
  void TearDown() override {
    // The model was built on a raw pointer to the list, so it goes first.
    model.reset();
    list.reset();
    tk::resources::ClearBuiltinStrings();
    tk::objbase::ClearMessageTexts();
  }
  // The view in a frame, shown; its jumps go to `jumps`.
  static void ShowView(CFrameWnd& frame, CErrorView& view, std::vector<int>& jumps) {
    // A failed ASSERT leaves only this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE. The view keeps a reference to jumps through onJump.
    ASSERT_TRUE(frame.Create("messages", CRect(0, 0, 560, 220)));
    ASSERT_TRUE(view.Create(&frame, CRect(0, 0, 540, 200), WS_CHILD | WS_VISIBLE, 1));
    view.onJump = [&jumps](int index) { jumps.push_back(index); };
    frame.ShowWindow(SW_SHOW);
    Pump();
  }
  // Reads the menu as a list of command ids, in which a separator appears as 0.
  static std::vector<UINT> MenuIds(CMenu& menu) {
    std::vector<UINT> ids;
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) ids.push_back(menu.GetMenuItemID(i));
    return ids;
  }
  std::unique_ptr<CCompileMessageList> list;
  std::unique_ptr<CErrorViewModel> model;
};

// Draws into a recording device context without creating a window, so this test needs no display.
TEST_F(ErrorViewTest, DrawsEveryLineAndTheSelectionBar) {
  CErrorView view(*model);
  CRecordingDC dc;
  view.OnDraw(&dc);
  std::vector<std::string> texts;
  std::vector<std::vector<long>> bars;
  for (const DrawRecord& r : dc.Records()) {
    if (r.op == "textout") texts.push_back(r.text);
    if (r.op == "fillrect") bars.push_back(r.args);
  }
  // Four messages at index 3 to 6, with three lines above them and the count line below. Checked
  // with ASSERT because the texts are read by index.
  ASSERT_EQ(8u, texts.size()) << dc.Dump();
  EXPECT_EQ("Geprüft: FB1", texts[0]);
  EXPECT_EQ("Fehler gefunden", texts[1]);
  // Each message line: its group, its place and its text.
  EXPECT_EQ("Fehler: (S1, Aktion 2) Der Operand muss ein beschreibbarer Operand vom Typ BOOL sein.",
            texts[3]);
  // The place shows how the detail is used: -1 gives "Bedingung" without a number, 0 gives
  // "Überwachung 1", and 1 gives "Aktion 2" for the error above.
  EXPECT_EQ("Warnung: (T1) Der Inhalt fehlt (Aktionen, Bedingung, Verriegelung oder Überwachung).", texts[4]);
  EXPECT_EQ("Warnung: (T1, Bedingung) Die Transition hat keine Bedingung; sie schaltet immer.", texts[5]);
  EXPECT_EQ(
      "Warnung: (S2, Überwachung 1) Das Ereignis braucht eine Verriegelung oder Überwachung, die der "
      "Schritt nicht hat.",
      texts[6]);
  EXPECT_EQ("1 Fehler, 3 Warnungen", texts[7]);
  ASSERT_EQ(2u, bars.size()) << "the background and the bar of the selected message: " << dc.Dump();
  ASSERT_GE(bars[1].size(), 2u);
  // The second argument of the fill is its top edge. Three lines stand above the messages, so
  // message 0 starts at three line heights.
  EXPECT_EQ(3 * view.LineHeight(), bars[1][1]) << "the first message, selected, on line 3";
}

TEST_F(ErrorViewTest, WindowClicksKeysAndPicture) {
  if (!GuiUp()) GTEST_SKIP() << "no display";
  CFrameWnd frame;
  CErrorView view(*model);
  std::vector<int> jumps;
  ASSERT_NO_FATAL_FAILURE(ShowView(frame, view, jumps));
  CRecordingDC dc;
  view.OnDraw(&dc);  // the line height of the font
  const int h = view.LineHeight();
  ASSERT_GT(h, 0);

  view.OnLButtonDown(0, CPoint(5, h * 5 + 2));
  EXPECT_EQ(2, model->Selection()) << "a click selects the message of its line";
  view.OnLButtonDblClk(0, CPoint(5, h * 1 + 2));
  EXPECT_TRUE(jumps.empty()) << "a double click above the first message does nothing";
  view.OnLButtonDblClk(0, CPoint(5, h * 3 + 2));
  EXPECT_EQ(std::vector<int>{0}, jumps);
  // The double click left message 0 selected, so two steps down reach message 2.
  view.OnKeyDown(VK_DOWN, 1, 0);
  view.OnKeyDown(VK_DOWN, 1, 0);
  EXPECT_EQ(2, model->Selection());
  view.OnKeyDown(VK_NEXT, 1, 0);
  EXPECT_EQ(3, model->Selection()) << "a page down stops at the last message";
  view.OnKeyDown(VK_RETURN, 1, 0);
  EXPECT_EQ((std::vector<int>{0, 3}), jumps);
  // A page up from message 3 ends at message 0, as there are fewer messages than a page would
  // skip.
  view.OnKeyDown(VK_PRIOR, 1, 0);
  EXPECT_EQ(0, model->Selection());
  view.OnKeyDown(VK_DOWN, 1, 0);
  // The repaint has to be carried out before the picture is taken; it then shows message 1
  // selected.
  view.Invalidate();
  Pump();
  std::filesystem::create_directories(TK_ARTIFACTS_DIR);
  EXPECT_TRUE(SaveWindowImage(&frame, std::string(TK_ARTIFACTS_DIR) + "/message_view.png"));
  view.DestroyWindow();
  frame.DestroyWindow();
  Pump();
}

// The context menu (menu 233): a right click on a message selects it and
// offers the jump; elsewhere the jump is left out. Its commands: the jump,
// next and previous through the owner, copy.
TEST_F(ErrorViewTest, ContextMenuSelectsTheMessageAndRunsItsCommands) {
  if (!GuiUp()) GTEST_SKIP() << "no display";
  const char* source = std::getenv("TK_SOURCE_DIR");
  ASSERT_NE(nullptr, source);
  // The context menu comes from the application resources, so they must be loaded before the first
  // right click.
  ASSERT_TRUE(tk::resources::AppResources().Load('a', {.directories = {std::string(source) + "/platform/resources/res"}}));
  CFrameWnd frame;
  CErrorView view(*model);
  std::vector<int> jumps;
  ASSERT_NO_FATAL_FAILURE(ShowView(frame, view, jumps));
  std::vector<UINT> owned;
  // The owner is also asked about its commands without running them. Only an execute is recorded,
  // so owned holds what was really chosen.
  view.ownerCommands = [&](UINT id, CCmdTarget::Query query, CCmdUI*) {
    if (id != 32780 && id != 32781) return false;
    if (query == CCmdTarget::Query::execute) owned.push_back(id);
    return true;
  };
  std::vector<std::vector<UINT>> offered;
  UINT choice = 0;
  // Stands in for the popup, which would wait for the user. It notes what was offered and returns
  // choice as the picked command, with 0 for none.
  view.trackMenu = [&](CMenu& menu, CPoint) {
    offered.push_back(MenuIds(menu));
    return choice;
  };
  CRecordingDC dc;
  view.OnDraw(&dc);
  const int h = view.LineHeight();
  auto rightClick = [&](int line) {
    CPoint at(30, h * line + 2);
    // OnContextMenu takes screen coordinates, while the lines are measured inside the view.
    view.ClientToScreen(&at);
    view.OnContextMenu(&view, at);
  };

  choice = CErrorView::kCmdGoToObject;
  rightClick(5);
  EXPECT_EQ(2, model->Selection()) << "the right click selects its message";
  EXPECT_EQ(std::vector<int>{2}, jumps);
  choice = 0;
  rightClick(1);
  ASSERT_EQ(2u, offered.size());
  EXPECT_EQ((std::vector<UINT>{32932, 32780, 32781, 0, 57634}), offered[0]);
  EXPECT_EQ((std::vector<UINT>{32780, 32781, 0, 57634}), offered[1]) << "no jump away from the messages";
  EXPECT_EQ(2, model->Selection());
  for (const UINT id : {32780u, 32781u}) {
    choice = id;
    rightClick(4);
  }
  EXPECT_EQ((std::vector<UINT>{32780, 32781}), owned) << "next and previous are the owner's";
  // The menu key: at the selection.
  choice = CErrorView::kCmdGoToObject;
  // The key has no mouse position to go by, so the menu opens for the selected message 1. The jump
  // chosen there adds 1 after the earlier 2.
  EXPECT_TRUE(view.Execute(CErrorView::kCmdContextMenuKey));
  EXPECT_EQ((std::vector<int>{2, 1}), jumps);
  view.DestroyWindow();
  frame.DestroyWindow();
  Pump();
  // The application resources are shared beyond this test, so they are loaded again from another
  // directory at the end.
  tk::resources::AppResources().Load('a', {.directories = {std::string(source) + "/none"}});
}

}  // namespace error_view_test
