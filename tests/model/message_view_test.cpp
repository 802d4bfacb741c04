// The message view's logic without a window: its lines, the count line by
// warning level, hits on message lines only, key moves and the copied text.
#include "online/message_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/compile_messages.h"
#include "platform/resources/language_resources.h"
#include "tests/model/compile_support.h"

namespace message_view_test {

// Adds the texts the view looks up by id to the compile session fixture. They are registered after
// the base set-up and cleared before the base tear-down, so they do not carry over into another
// test.
class MessageViewTest : public compile_support::CompileSessionTest {
 protected:
  void SetUp() override {
    CompileSessionTest::SetUp();
    static const tk::resources::BuiltinString strings[] = {
        {50087, "%s: (Rück-) Übersetzungsmeldungen"},
        {50117, "Unverändert:"},
        {50118, "Geprüft:"},
        {50077, "Keine Meldungen"},
        {50078, "Fehler gefunden"},
        {50079, "Warnungen gefunden"},
        {50075, "Keine Warnungen gemeldet"},
        {50074, "%d Fehler"},
        {50086, "%d Fehler, %d Warnungen %s"},
    };
    tk::resources::RegisterBuiltinStrings(strings);
  }
  void TearDown() override {
    tk::resources::ClearBuiltinStrings();
    CompileSessionTest::TearDown();
  }
  static CCompileMessageCopy Copy(int32_t flag, int32_t location, int32_t element, int32_t number) {
    CCompileMessageCopy c;
    c.reserved = flag;
    c.message = gc_message{location, element, 0, 0, number};
    return c;
  }
};

TEST_F(MessageViewTest, LinesFollowTheListAndTheWarningLevel) {
  DefaultChain();
  CCompileMessageList list(doc.GetBlock(), 0);
  CErrorViewModel view(&list);
  view.SetDocument(1, "FB1", 213);
  // The title is string 50087 without its leading "%s: ".
  EXPECT_EQ("(Rück-) Übersetzungsmeldungen", CErrorViewModel::Title());

  list.AddResults(1, 2, 1, {Copy(0, 300, 1, 551), Copy(0, 200, 1, 251)}, {Copy(1, 200, 1, 420)});
  std::vector<std::string> lines = view.Lines();
  // Three header lines, three messages and the count line make 7; the assert also keeps the
  // indexing below in range.
  ASSERT_EQ(7u, lines.size());
  EXPECT_EQ("Geprüft: FB1", lines[0]);
  EXPECT_EQ("Fehler gefunden", lines[1]);
  EXPECT_EQ("", lines[2]);
  EXPECT_NE(std::string::npos, lines[3].find("(S1) ")) << "the error comes first: " << lines[3];
  EXPECT_NE(std::string::npos, lines[4].find("(T1) "));
  EXPECT_EQ("1 Fehler, 2 Warnungen %s", lines[6]) << "only %d is filled; the text is never a format";

  view.SetDocument(1, "FB1", 210);
  EXPECT_EQ("1 Fehler", view.Lines().back()) << "warning level 210 counts errors only";

  // Without results only the header is drawn.
  list.SetMode(0);
  view.SetHasResults(false);
  EXPECT_EQ(std::vector<std::string>{"Geprüft: FB1"}, view.Lines());
  view.SetHasResults(true);
  view.SetDocument(0, "FB1", 210);
  EXPECT_EQ((std::vector<std::string>{"Unverändert: FB1", "Keine Warnungen gemeldet", ""}), view.Lines());
}

TEST_F(MessageViewTest, ClicksKeysAndCopy) {
  DefaultChain();
  CCompileMessageList list(doc.GetBlock(), 0);
  CErrorViewModel view(&list);
  view.SetDocument(1, "FB1", 213);
  std::vector<CCompileMessageCopy> warnings;
  for (int i = 0; i < 12; ++i) warnings.push_back(Copy(0, 100, 0, 7000 + i));
  list.AddResults(1, 12, 0, warnings, {});
  ASSERT_EQ(12, view.MessageCount());

  struct Hit {
    int y, scroll, want;
  };
  for (const Hit& h : std::vector<Hit>{{0, 0, -1},
                                       {29, 0, -1},
                                       {30, 0, 0},
                                       {45, 0, 1},
                                       {5, 100, 7},
                                       {150, 0, -1},
                                       {149, 0, 11},
                                       {-20, 0, -1}})
    EXPECT_EQ(h.want, view.HitTest(h.y, h.scroll, 10)) << h.y << "+" << h.scroll;

  struct Move {
    int delta, want;
  };
  list.Select(0, false);
  // Moves are clamped to 0..11 and each starts where the last one ended. A page of 10 lines moves
  // by 8, so 1 goes to 9 and then stops at 11; a page of 2 lines still moves by 1.
  for (const Move& m : std::vector<Move>{{-1, 0},
                                         {1, 1},
                                         {view.PageDelta(10), 9},
                                         {view.PageDelta(10), 11},
                                         {1, 11},
                                         {-view.PageDelta(10), 3},
                                         {-view.PageDelta(2), 2}})
    EXPECT_EQ(m.want, view.MoveSelection(m.delta)) << m.delta;

  const std::string copy = view.CopyText();
  EXPECT_EQ(0u, copy.find("Geprüft: FB1\nWarnungen gefunden\n\n"));
  EXPECT_NE(std::string::npos, copy.find("\n\n0 Fehler, 12 Warnungen %s"));
  EXPECT_EQ(2, list.GetSelection()) << "copying leaves the selection";

  // The width is the larger of text plus margin (300 + 7) and the given 200 or 500. The height is
  // 16 lines of 10: three header lines, 12 messages and the count line.
  auto sizes = view.Sizes(300, 7, 200, 10);
  EXPECT_EQ(307, sizes.width);
  EXPECT_EQ(160, sizes.height);
  EXPECT_EQ(500, view.Sizes(300, 7, 500, 10).width);
}

TEST_F(MessageViewTest, CopyWithoutMessagesHasNoCountLine) {
  CCompileMessageList list(doc.GetBlock(), 0);
  CErrorViewModel view(&list);
  view.SetDocument(0, "FB1", 213);
  // At level 213 an empty list reads "Keine Meldungen", where level 210 gave "Keine Warnungen
  // gemeldet" above.
  EXPECT_EQ("Unverändert: FB1\nKeine Meldungen\n\n\n", view.CopyText());
  EXPECT_EQ(-1, view.HitTest(35, 0, 10)) << "a double click above or without messages does nothing";
}

}  // namespace message_view_test
