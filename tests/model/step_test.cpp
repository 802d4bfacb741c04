/*
 * Checks steps and transitions as single nodes: their names, comments, numbers, deletion flags,
 * paste answers and the marks they count on their chain, and at the end the text form of a time in
 * milliseconds. Tests that need neighbours build a chain with NewChain and extend it with AddTrans
 * and AddStep. Several tables run against the same nodes in sequence, so the state left by one row
 * is the starting point of the next.
 */
#include "tests/model/fixture.h"

TEST_F(ModelTest, DefaultNamesOfNewNodes) {
  struct Case {
    int number;
    const char *step, *trans;
  } cases[] = {{0, "Step?", "Trans?"}, {12, "Step12", "Trans12"}, {-3, "Step?", "Trans?"}};
  for (const Case& c : cases) {
    CStep s(&doc, nullptr, nullptr, c.number);
    CTransition t(&doc, nullptr, nullptr, c.number);
    EXPECT_EQ(s.GetName(), c.step);
    EXPECT_EQ(t.GetName(), c.trans);
    // A node made without a number has none (-1) until one is set.
    EXPECT_EQ(s.GetNumber(), c.number > 0 ? c.number : -1);
    EXPECT_EQ(t.GetNumber(), c.number > 0 ? c.number : -1);
    // A name made up from the number has not been through a name check, and the step says so.
    EXPECT_FALSE(s.IsNameChecked());
  }
}

TEST(CustomNameTest, GeneratedNamesAreNotCustom) {
  struct Case {
    const char* text;
    // Each class knows its own letter alone: a generated name is empty, or that letter in either
    // case followed by digits or nothing. So "S12" is generated for a step but custom for a
    // transition, and "Start" is custom for both because letters follow the S.
    BOOL step, trans;
  } cases[] = {
      {"", FALSE, FALSE},   {"S12", FALSE, TRUE}, {"s007", FALSE, TRUE}, {"S", FALSE, TRUE},
      {"S12a", TRUE, TRUE}, {"Fill", TRUE, TRUE}, {"T1", TRUE, FALSE},   {"t12", TRUE, FALSE},
      {"T", TRUE, FALSE},   {"T3x", TRUE, TRUE},  {"Start", TRUE, TRUE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CStep::IsCustomName(c.text), c.step) << c.text;
    EXPECT_EQ(CTransition::IsCustomName(c.text), c.trans) << c.text;
  }
}

TEST_F(ModelTest, CommentTitleAndBody) {
  CStep* s;
  NewChain(&s, 3);
  // The name is set because it stands in as the head whenever the comment has none.
  s->SetNameUnchecked("S3");
  s->SetComment("Fill tank@opens valve V1");
  EXPECT_EQ(s->GetCommentHead(), "Fill tank");
  EXPECT_EQ(s->GetCommentBody(), "opens valve V1");
  // Without an '@' the whole text is the body, and the head falls back to the name.
  s->SetComment("no title\there");
  EXPECT_EQ(s->GetCommentHead(), "S3");
  EXPECT_EQ(s->GetCommentBody(), "no title\there");
  s->SetComment("x");
  // An empty head is replaced by the name when stored, so "x" becomes "S3@x" with the body kept.
  s->SetCommentHead("");
  EXPECT_EQ(s->GetComment(), "S3@x");
  // Tab, carriage return and line feed are dropped, not turned into blanks; the real space before
  // "now" stays.
  s->SetCommentHead("Heat\tup\r\n now");
  EXPECT_EQ(s->GetComment(), "Heatup now@x");
  // The first '@' is the separator, so a further one in the body survives reading back.
  s->SetCommentBody("a@b");
  EXPECT_EQ(s->GetComment(), "Heatup now@a@b");
  EXPECT_EQ(s->GetCommentBody(), "a@b");
}

TEST_F(ModelTest, TextLimitsCountCharacters) {
  CStep* s;
  NewChain(&s, 1);
  std::string umlauts;
  for (int i = 0; i < 30; ++i) umlauts += "\xC3\xA4";  // a-umlaut, one character each
  s->SetNameUnchecked(umlauts);
  // Each umlaut takes two bytes, so 48 bytes are 24 characters: the limit counts characters and
  // does not cut one in half.
  EXPECT_EQ(s->GetName(), umlauts.substr(0, 48));
  s->SetComment(std::string(3000, 'c'));
  EXPECT_EQ(s->GetComment().size(), 2048u);
}

TEST_F(ModelTest, RenumberingRenamesReferencesOutsideBulkBuilding) {
  CStep* s;
  NewChain(&s, 7);
  CTransition* t = AddTrans(s, 3);
  doc.renames.clear();
  struct Case {
    CNode* node;
    int to;
    bool bulk;
    std::vector<std::pair<std::string, std::string>> renames;
  } cases[] = {
      {s, 8, false, {{"S007", "S008"}}},
      {s, 8, false, {}},
      {t, 12, false, {{"T003", "T012"}}},
      {s, 9, true, {}},
      {s, 0, false, {}},
      {s, 5, false, {}},  // from number 0 nothing is rewritten
  };
  for (const Case& c : cases) {
    doc.renames.clear();
    // The object has to live until the end of the pass so that SetNumber runs while bulk building
    // is on; the number still changes then, but no reference is renamed.
    std::unique_ptr<CBulkBuild> bulk = c.bulk ? std::make_unique<CBulkBuild>() : nullptr;
    BOOL ok = c.node->IsStep() ? S(c.node)->SetNumber(c.to, FALSE) : T(c.node)->SetNumber(c.to, FALSE);
    EXPECT_TRUE(ok);
    EXPECT_EQ(c.node->GetNumber(), c.to);
    EXPECT_EQ(doc.renames, c.renames) << c.to;
  }
  // 1000 and -1 are out of range and leave the number at 5, whereas 0 was accepted in the table.
  EXPECT_FALSE(s->SetNumber(1000, FALSE));
  EXPECT_FALSE(s->SetNumber(-1, FALSE));
  EXPECT_EQ(s->GetNumber(), 5);
  // The answer follows the step's number 5; it is not the lowest unused number, 1.
  EXPECT_EQ(Block()->GetFirstFreeStepNumber(), 6);
  // Without a compiler front a number cannot be registered: refused, kept.
  EXPECT_FALSE(s->SetNumber(4, TRUE));
  EXPECT_FALSE(t->SetNumber(4, TRUE));
  EXPECT_EQ(s->GetNumber(), 5);
  EXPECT_EQ(s->GetNameString().GetNumber(), 5);
}

TEST_F(ModelTest, OnlyStepOfTheOnlyChainIsNeverReportedDeleted) {
  CStep* s;
  NewChain(&s, 1);
  CTransition* t = AddTrans(s, 1);
  // The flag is stored although IsDeleted denies it: once a second step exists below, the same
  // flag shows without being set again.
  s->SetDeleted(TRUE);
  t->SetDeleted(TRUE);
  EXPECT_FALSE(s->IsDeleted());
  EXPECT_TRUE(t->IsDeleted());
  CStep* s2 = AddStep(t, 2);
  EXPECT_TRUE(s->IsDeleted());
  s2->SetDeleted(TRUE);
  // The exception depends on how many steps exist, not on how many are still undeleted, so the
  // last one left unflagged gets no protection.
  EXPECT_TRUE(s2->IsDeleted());
}

TEST_F(ModelTest, PasteAnswersOfSteps) {
  CStep* s;
  NewChain(&s, 1);
  CTransition* t = AddTrans(s, 1);
  struct Case {
    int kind, mode, place;
    BOOL step, trans;
  } cases[] = {
      {1, 1, 2, TRUE, FALSE}, {0, 1, 2, FALSE, FALSE}, {2, 1, 2, FALSE, TRUE},  {0, 1, 1, TRUE, TRUE},
      {2, 2, 3, TRUE, TRUE},  {3, 1, 3, FALSE, FALSE}, {1, 4, 1, TRUE, TRUE},   {2, 4, 1, FALSE, TRUE},
      {0, 4, 1, FALSE, FALSE}, {0, 0, 1, FALSE, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.mode) + "/" + std::to_string(c.place));
    EXPECT_EQ(s->CanPaste(c.kind, c.mode, c.place), c.step);
    EXPECT_EQ(t->CanPaste(c.kind, c.mode, c.place), c.trans);
  }
  // A locked neighbour refuses mode flag 2 on its side; a locked node refuses flags 2 and 4.
  t->SetLocked(TRUE);
  // The transition follows the step, so its lock affects the step's place 3, where the table still
  // accepted mode 2.
  EXPECT_FALSE(s->CanPaste(0, 2, 3));
  EXPECT_TRUE(s->CanPaste(0, 1, 3));
  EXPECT_FALSE(t->CanPaste(0, 2, 1));
  EXPECT_FALSE(t->CanPaste(2, 1, 2));
  EXPECT_TRUE(t->CanPaste(0, 1, 1));
  EXPECT_EQ(s->GetPasteType(), 7);
  EXPECT_TRUE(s->AcceptsPasteType(2));
  EXPECT_FALSE(s->AcceptsPasteType(3));
}

TEST_F(ModelTest, MarksCountOnTheChainEntry) {
  CStep* s;
  CTakroNet* chain = NewChain(&s, 1);
  s->SetSyncPoint(TRUE);
  // A repeated TRUE counts again, hence 2 below from a single step.
  s->SetSyncPoint(TRUE);
  s->SetMarkActivate(TRUE);
  s->SetMarkActivate(FALSE);
  EXPECT_EQ(chain->GetNetwork()->m_syncPoints, 2);
  EXPECT_EQ(chain->GetNetwork()->m_activations, 0);
  EXPECT_EQ(s->GetNetwork(), chain->GetNetwork());
  // Once its chain is gone, the step has no entry to count on.
  CStep* lone;
  NewChain(&lone, 2);
  lone->SetSyncPoint(TRUE);
  // Remove takes the step out of its links but leaves the object alive, so it can still be asked
  // for its network.
  lone->Remove(kRemovePred | kRemoveSucc);
  EXPECT_EQ(lone->GetNetwork(), nullptr);
  lone->SetSyncPoint(FALSE);
}

TEST(TimeStringTest, Texts) {
  struct Case {
    DWORD ms;
    const char* text;
  } cases[] = {
      {0, "T#000ms"},
      {999, "T#999ms"},
      {1500, "T#1s500ms"},
      {61000, "T#1min1s000ms"},
      {3600000, "T#1h0min0s000ms"},
      {90000000, "T#1d1h0min0s000ms"},
      {4294967295u, "T#49d17h2min47s295ms"},
  };
  for (const Case& c : cases) EXPECT_EQ(CTimeString(c.ms).GetText(), c.text) << c.ms;
}
