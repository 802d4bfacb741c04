// Replace commands: the replacement at a position, one occurrence replaced
// with its undo and redo, and "replace all" over reference charts with
// several texts: the counts, the dialog's messages, the change counters,
// and one undo giving back the block source text byte for byte.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "edit/commands/cmd_replace.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/comment.h"
#include "model/step.h"
#include "model/text_search.h"
#include "tests/edit/replace_support.h"

namespace replace_test {

using namespace replace_support;
using cmd_struct_support::Build;
using cmd_struct_support::Source;

struct PositionCase {
  const char* text;
  int position;
  const char* take;
  const char* put;
  int matchCase;
  const char* expected;
};

TEST(ReplaceAtPositionTest, ReplacesOnlyWhatStandsThere) {
  const PositionCase cases[] = {
      {"cdab", 2, "ab", "xyz", 1, "cdxyz"},
      {"cdAB", 2, "ab", "xyz", 0, "cdxyz"},
      {"cdAB", 2, "ab", "xyz", 1, "cdAB"},       // case differs: written back unchanged
      {"cdab", 1, "ab", "xyz", 1, "cdab"},       // not at this position
      {"abab", 0, "ab", "", 1, "ab"},            // taken out
      {"cdab", 3, "ab", "xyz", 1, "cdab"},       // runs past the end
      {"cdab", 9, "ab", "xyz", 1, "cdab"},       // position behind the text
      {"\xC3\xA4" "bab", 2, "ab", "X", 1, "\xC3\xA4" "bX"},  // positions count characters, not bytes
      {"x\xC3\xA4y", 1, "\xC3\x84", "e", 0, "xey"},            // upper case beyond ASCII
  };
  for (const PositionCase& c : cases)
    EXPECT_EQ(ReplaceAtPosition(c.text, c.position, c.take, c.put, c.matchCase), c.expected)
        << c.text << " @" << c.position << " " << c.take << " -> " << c.put << " case " << c.matchCase;
}

class ReplaceCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { Build("actions", doc); }
  CBlockComment& Comment() { return *doc.GetBlock()->GetBlockComment(); }
  // The block comment with its search cursor on a character.
  CBlockComment& CommentAt(const std::string& text, int character) {
    Comment().SetText(text);
    Comment().m_searchField = 0;
    Comment().m_searchChar = character;
    return Comment();
  }

  CReplaceDoc doc;
};

TEST_F(ReplaceCommandTest, OneReplacementUndoesAndRedoesAndMovesTheCursor) {
  CBlockComment& comment = CommentAt("one two three", 4);
  auto cmd = std::make_unique<CCmdReplaceString>(&doc, "two", "2", &comment, 0, 1, 0);
  EXPECT_EQ(cmd->GetPosition(), 4);
  EXPECT_EQ(cmd->GetName(), "Ersetzen");
  CTqCommand* held = RunCommandOwned(std::move(cmd), doc.undo.GetCommandList());
  ASSERT_NE(held, nullptr);
  EXPECT_TRUE(held->HasRun());
  EXPECT_EQ(comment.GetText(), "one 2 three");
  // The cursor moves by the length difference, also when the text got
  // shorter.
  EXPECT_EQ(comment.m_searchChar, 6);
  EXPECT_EQ(doc.Changes(kCmdChangeBlockComment), 1);
  EXPECT_EQ(held->GetSelectObject(), &comment);
  EXPECT_FALSE(doc.updates.empty());

  ASSERT_TRUE(doc.UndoCmdStep(false));
  EXPECT_EQ(comment.GetText(), "one two three");
  EXPECT_EQ(doc.Changes(kCmdChangeBlockComment), 0);
  ASSERT_TRUE(doc.RedoCmdStep(false));
  EXPECT_EQ(comment.GetText(), "one 2 three");
  EXPECT_EQ(doc.Changes(kCmdChangeBlockComment), 1);
  // Undo and redo leave the search cursor alone.
  EXPECT_EQ(comment.m_searchChar, 6);
}

TEST_F(ReplaceCommandTest, KeptSearchPositionStays) {
  CBlockComment& comment = CommentAt("one two", 4);
  CCmdReplaceString cmd(&doc, "two", "seventeen", &comment, 0, 1, 1);
  ASSERT_TRUE(cmd.Do(nullptr));
  EXPECT_EQ(comment.GetText(), "one seventeen");
  EXPECT_EQ(comment.m_searchChar, 4);
}

TEST_F(ReplaceCommandTest, RefusedOrUnreadableReplacementIsNotRecorded) {
  {
    // A view that keeps its edit: nothing happens.
    CBlockComment& comment = CommentAt("one two", 4);
    doc.viewKeepsEdit = true;
    auto cmd = std::make_unique<CCmdReplaceString>(&doc, "two", "2", &comment, 0, 1, 0);
    EXPECT_EQ(RunCommandOwned(std::move(cmd), doc.undo.GetCommandList()), nullptr);
    EXPECT_EQ(comment.GetText(), "one two");
    doc.viewKeepsEdit = false;
  }
  {
    // A field the object does not have.
    CBlockComment& comment = CommentAt("one two", 4);
    comment.m_searchField = 3;
    auto cmd = std::make_unique<CCmdReplaceString>(&doc, "two", "2", &comment, 0, 1, 0);
    EXPECT_EQ(RunCommandOwned(std::move(cmd), doc.undo.GetCommandList()), nullptr);
  }
  {
    // The text moved away from the position: written back unchanged; the
    // comment refuses an unchanged text, so the command has not run.
    CBlockComment& comment = CommentAt("one two", 2);
    auto cmd = std::make_unique<CCmdReplaceString>(&doc, "two", "2", &comment, 0, 1, 0);
    EXPECT_EQ(RunCommandOwned(std::move(cmd), doc.undo.GetCommandList()), nullptr);
    EXPECT_EQ(comment.GetText(), "one two");
  }
  EXPECT_FALSE(doc.undo.CanUndo());
  EXPECT_EQ(doc.Changes(kCmdChangeBlockComment), 0);
}

TEST_F(ReplaceCommandTest, StepCommentPositionCountsBehindItsTitle) {
  auto* step = static_cast<CStep*>(cmd_struct_support::Step(doc, 1));
  ASSERT_NE(step, nullptr);
  CStepComment& comment = step->GetCommentObject();
  comment.SetText("xy@ab ab");
  comment.m_searchField = 0;
  comment.m_searchChar = 0;  // the search counts behind the at sign
  CCmdReplaceString cmd(&doc, "ab", "xyz", &comment, 0, 1, 0);
  EXPECT_EQ(cmd.GetPosition(), 3);
  ASSERT_TRUE(cmd.Do(nullptr));
  EXPECT_EQ(comment.GetText(), "xy@xyz ab");
  EXPECT_EQ(doc.Changes(kCmdChangeStepComment), 1);
}

TEST_F(ReplaceCommandTest, ActionLineChangeLeavesTheRecompileFlagAlone) {
  auto* step = static_cast<CStep*>(cmd_struct_support::Step(doc, 2));
  ASSERT_NE(step, nullptr);
  CActItem* line = step->GetActList()->GetAt(0);
  std::string before;
  ASSERT_TRUE(line->GetSearchText(1, before, 0));
  ASSERT_EQ(before, "M6.0");
  line->m_searchField = 1;
  line->m_searchChar = 0;
  auto cmd = std::make_unique<CCmdReplaceString>(&doc, "M6", "M8", line, 0, 1, 0);
  ASSERT_NE(RunCommandOwned(std::move(cmd), doc.undo.GetCommandList()), nullptr);
  std::string after;
  ASSERT_TRUE(line->GetSearchText(1, after, 0));
  EXPECT_EQ(after, "M8.0");
  EXPECT_EQ(doc.Changes(kCmdChangeAction), 1);
  EXPECT_FALSE(doc.recompileNeeded);
}

// ---- replace all --------------------------------------------------------------------

struct ReplaceAllCase {
  const char* chart;
  const char* find;
  const char* replace;
  DWORD scope;
  int matchCase;
  int wholeWord;
  int count;
  UINT message;
  const char* expectedFind;  // what changes in the source text ("" when nothing)
  const char* expectedReplace;
};

class ReplaceAllTest : public ::testing::TestWithParam<ReplaceAllCase> {};

TEST_P(ReplaceAllTest, CountsMessageAndOneUndo) {
  const ReplaceAllCase& c = GetParam();
  CReplaceDoc doc;
  Build(c.chart, doc);
  CSearchView view(&doc);
  const std::string before = Source(doc);
  ASSERT_FALSE(before.empty());

  const CReplaceAllResult result =
      RunReplaceAll(&doc, &view, c.find, c.replace, c.scope, c.matchCase, c.wholeWord, 0);
  EXPECT_EQ(result.count, c.count);
  EXPECT_EQ(result.message, c.message);
  EXPECT_EQ(result.parameter, c.message == kMsgReplacedMany ? std::to_string(c.count) : "");

  const std::string replaced = Source(doc);
  const std::string expected = *c.expectedFind ? ReplaceEvery(before, c.expectedFind, c.expectedReplace) : before;
  EXPECT_EQ(replaced, expected);
  if (c.count == 0) {
    EXPECT_FALSE(doc.undo.CanUndo()) << "a replace-all that found nothing is not recorded";
    EXPECT_TRUE(doc.idleTexts.empty());
    return;
  }
  EXPECT_EQ(doc.undo.GetHistory().GetCount(), 1u) << "every replacement is one entry of the history";
  // The views show the new texts after the replacement, its undo and its
  // redo.
  EXPECT_FALSE(doc.updates.empty()) << "the views were not told";
  std::size_t told = doc.updates.size();
  ASSERT_EQ(doc.idleTexts.size(), 1u);
  EXPECT_NE(doc.idleTexts[0].find(std::to_string(c.count)), std::string::npos) << doc.idleTexts[0];
  EXPECT_FALSE(doc.recompileNeeded);

  ASSERT_TRUE(doc.UndoCmdStep(false));
  EXPECT_EQ(Source(doc), before) << "one undo gives every text back";
  EXPECT_GT(doc.updates.size(), told) << "the views were not told of the undo";
  told = doc.updates.size();
  ASSERT_TRUE(doc.RedoCmdStep(false));
  EXPECT_EQ(Source(doc), expected);
  EXPECT_GT(doc.updates.size(), told) << "the views were not told of the redo";
  ASSERT_TRUE(doc.UndoCmdStep(false));
  EXPECT_EQ(Source(doc), before);
  EXPECT_EQ(doc.idleTexts.size(), 1u) << "no status text on undo and redo";
}

INSTANTIATE_TEST_SUITE_P(
    Charts, ReplaceAllTest,
    ::testing::Values(
        // Action operands of several steps.
        ReplaceAllCase{"actions", "M6.", "M8.", kScopeAll, 1, 0, 8, kMsgReplacedMany, "M6.", "M8."},
        // Without case, the search text in any case finds the same.
        ReplaceAllCase{"actions", "m6.", "M8.", kScopeAll, 0, 0, 8, kMsgReplacedMany, "M6.", "M8."},
        ReplaceAllCase{"actions", "m6.", "M8.", kScopeAll, 1, 0, 0, kMsgNothingFound, "", ""},
        // Condition operands (supervisions, interlocks, transition
        // conditions) through the condition objects.
        ReplaceAllCase{"actions", "E4.", "E7.", kScopeAll, 1, 0, 5, kMsgReplacedMany, "E4.", "E7."},
        // Only interlocks in scope.
        ReplaceAllCase{"actions", "E4.1", "E7.1", kScopeInterlocks, 1, 0, 1, kMsgReplacedOne, "E4.1", "E7.1"},
        ReplaceAllCase{"actions", "E4.2", "E7.2", kScopeInterlocks, 1, 0, 0, kMsgNothingFound, "", ""},
        // The block comment.
        ReplaceAllCase{"actions", "kind", "sort", kScopeAll, 1, 0, 1, kMsgReplacedOne, "Every kind", "Every sort"},
        ReplaceAllCase{"actions", "nowhere", "x", kScopeAll, 1, 0, 0, kMsgNothingFound, "", ""},
        // Permanent conditions at the begin of the block.
        ReplaceAllCase{"permanent", "E9.", "E8.", kScopeAll, 1, 0, 7, kMsgReplacedMany, "E9.", "E8."},
        // Only permanent instructions in scope: the transitions keep theirs.
        ReplaceAllCase{"permanent", "E9.4", "E8.4", kScopePermanent, 1, 0, 1, kMsgReplacedOne, "E9.4", "E8.4"},
        ReplaceAllCase{"permanent", "E9.5", "E8.5", kScopePermanent, 1, 0, 0, kMsgNothingFound, "", ""},
        // A step's name with the title of its action list.
        ReplaceAllCase{"linear", "Heat", "Warm", kScopeAll, 0, 0, 2, kMsgReplacedMany, "Heat", "Warm"},
        // The largest chart: every contact of the transitions' conditions and
        // every action operand of a range, each in one step.
        ReplaceAllCase{"largest", "E1", "E7", kScopeAll, 1, 0, 888, kMsgReplacedMany, "E1", "E7"},
        ReplaceAllCase{"largest", "M2", "M3", kScopeAll, 1, 0, 500, kMsgReplacedMany, "M2", "M3"}),
    [](const ::testing::TestParamInfo<ReplaceAllCase>& info) { return "case" + std::to_string(info.index); });

TEST(ReplaceAllOneTextTest, SeveralOccurrencesInOneTextGoFromTheEnd) {
  CReplaceDoc doc;
  Build("actions", doc);
  CSearchView view(&doc);
  CBlockComment& comment = *doc.GetBlock()->GetBlockComment();
  comment.SetText("ab cd ab ab");
  const std::string before = Source(doc);

  auto cmd = std::make_unique<CCmdReplaceAll>(&doc, &view, "ab", "xyz", kScopeBlockComment, 1, 0, 0);
  ASSERT_EQ(cmd->GetCount(), 3);
  EXPECT_EQ(cmd->GetName(), "alles Ersetzen");
  // The members stand newest first: the last occurrence leads.
  const CCmdList& members = cmd->GetMembers();
  ASSERT_EQ(members.GetCount(), 3u);
  EXPECT_EQ(static_cast<CCmdReplaceString*>(members.GetAt(0))->GetPosition(), 9);
  EXPECT_EQ(static_cast<CCmdReplaceString*>(members.GetAt(2))->GetPosition(), 0);
  EXPECT_EQ(comment.GetText(), "ab cd ab ab") << "nothing changes before Do";

  ASSERT_NE(RunCommandOwned(std::move(cmd), doc.undo.GetCommandList()), nullptr);
  EXPECT_EQ(comment.GetText(), "xyz cd xyz xyz");
  EXPECT_EQ(doc.Changes(kCmdChangeBlockComment), 3) << "each occurrence counts";
  ASSERT_TRUE(doc.UndoCmdStep(false));
  EXPECT_EQ(comment.GetText(), "ab cd ab ab");
  EXPECT_EQ(Source(doc), before);
  EXPECT_EQ(doc.Changes(kCmdChangeBlockComment), 0);
}

TEST(ReplaceAllOneTextTest, WholeWordsSkipPartsOfWords) {
  CReplaceDoc doc;
  Build("actions", doc);
  CSearchView view(&doc);
  CBlockComment& comment = *doc.GetBlock()->GetBlockComment();
  comment.SetText("ab abc cab ab");
  const CReplaceAllResult result = RunReplaceAll(&doc, &view, "ab", "Z", kScopeBlockComment, 1, 1, 0);
  EXPECT_EQ(result.count, 2);
  EXPECT_EQ(result.message, kMsgReplacedMany);
  EXPECT_EQ(comment.GetText(), "Z abc cab Z");
}

}  // namespace replace_test
