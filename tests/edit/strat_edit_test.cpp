// What the strategies of the step detail view, the permanent instructions
// view and the chain view let a selection grow into, and which delete,
// content delete, copy, cut, paste and drop decisions and commands they
// make for it. Selections are made by scripted clicks on views laid out
// from fixture charts.
#include <gtest/gtest.h>

#include "edit/selection/extended_selection.h"
#include "platform/base/not_built.h"
#include "edit/commands/cmd_compound.h"
#include "edit/commands/cmd_content.h"
#include "edit/commands/cmd_delete.h"
#include "edit/commands/cmd_insert.h"
#include "edit/commands/cmd_paste_structure.h"
#include "model/chart_xml.h"
#include "model/function_call.h"
#include "model/op_list.h"
#include "model/permanent_kop.h"
#include "tests/edit/strat_support.h"

namespace strat_edit_test {

using strattest::kVkControl;
using strattest::kVkShift;

// What the strategy answers for the selection, and the classes of the
// commands it makes ("" for none).
struct Answers {
  bool canDelete, canDeleteContent, canCopy, canCut;
  std::string deleteCommand, contentCommand;
};

// The chart XML of objects on a clipboard store under a format, as a copy
// writes it.
void Copy(CMemoryClipStore& store, const std::vector<CLObject*>& objects, int format) {
  CExtendedSelection selection;
  for (CLObject* object : objects) selection.AddSelected(object);
  store = CMemoryClipStore();
  store.Write(format, CModelDescription::BuildDescriptionText(objects, selection));
}

std::string ClassOf(const CTqCommand* command) {
  if (command == nullptr) return "";
  if (dynamic_cast<const CCmdMakroDeleteStructure*>(command)) return "structure";
  if (dynamic_cast<const CCmdMakroDeleteActitems*>(command)) return "actions";
  if (dynamic_cast<const CCmdMakroDeletePermanent*>(command)) return "permanent";
  if (dynamic_cast<const CCmdMakroDeleteContentStructure*>(command)) return "content structure";
  if (dynamic_cast<const CCmdMakroDeleteContentLupe*>(command)) return "content lupe";
  if (dynamic_cast<const CCmdDeleteAItem*>(command)) return "action line";
  if (dynamic_cast<const CCmdDeleteST*>(command)) return "step or transition";
  return "other";
}

class StratEdit : public strattest::StrategyTest {
 protected:
  void SetUp() override {
    StrategyTest::SetUp();
    doc.deleteCommands = &deleteCommands;
    n = BuildNested();
  }
  void TearDown() override {
    StrategyTest::TearDown();
    doc.deleteCommands = nullptr;
  }

  Answers Ask() {
    return {strategy->CanDelete(), strategy->CanDeleteContent(), strategy->CanCopy(), strategy->CanCut(),
            ClassOf(strategy->CreateDeleteCommand(&doc).get()), ClassOf(strategy->CreateDeleteContentCommand(&doc).get())};
  }
  void Expect(const Answers& want) {
    const Answers got = Ask();
    EXPECT_EQ(got.canDelete, want.canDelete);
    EXPECT_EQ(got.canDeleteContent, want.canDeleteContent);
    EXPECT_EQ(got.canCopy, want.canCopy);
    EXPECT_EQ(got.canCut, want.canCut);
    EXPECT_EQ(got.deleteCommand, want.deleteCommand);
    EXPECT_EQ(got.contentCommand, want.contentCommand);
  }
  // Puts text under a clipboard format.
  void OnClipboard(int format) {
    clipboard = CMemoryClipStore();
    clipboard.Write(format, "<x/>");
  }
  bool Whole(const CLObject* object) { return view->IsMarkedWhole(view->Fig(object)); }

  CEditDeleteCommands deleteCommands;
  Nested n;
};

// ---- the step detail view ------------------------------------------------------------------------

class StratEditDetail : public StratEdit {
 protected:
  void SetUp() override {
    StratEdit::SetUp();
    Open<CDetailStrategy>(std::make_unique<CGridFactoryDetailView>(&doc, nullptr, n.s1), n.s1);
  }
};

TEST_F(StratEditDetail, AStepGrowsIntoItsContentAndOffersItsContentForDeletion) {
  Click(n.s1);
  EXPECT_EQ(SelectionSet(), (std::set<CLObject*>{n.s1, n.s1->GetActList(), n.s1->GetSupervision(),
                                                 n.s1->GetInterlock()}));
  EXPECT_TRUE(Whole(n.s1->GetSupervision()));
  EXPECT_TRUE(Whole(n.s1->GetInterlock()));
  Expect({false, true, true, true, "", "content structure"});
}

TEST_F(StratEditDetail, ContentsPickedWithANodeBecomeTheirNodes) {
  Click(n.a1);
  Click(n.t1, {kVkControl});
  // The action stands for its step; both nodes bring their contents.
  EXPECT_EQ(SelectionSet(), (std::set<CLObject*>{n.s1, n.t1, n.s1->GetActList(), n.s1->GetSupervision(),
                                                 n.s1->GetInterlock(), n.t1->GetCondition()}));
  for (CLObject* condition :
       std::initializer_list<CLObject*>{n.s1->GetSupervision(), n.s1->GetInterlock(), n.t1->GetCondition()})
    EXPECT_TRUE(Whole(condition));
}

TEST_F(StratEditDetail, ContentsOfTwoContainersAreSelectedAsWholeContainers) {
  Click(n.a1);
  Click(n.t1->GetCondition(), {kVkControl});
  EXPECT_EQ(SelectionSet(), (std::set<CLObject*>{n.s1->GetActList(), n.t1->GetCondition()}));
  EXPECT_TRUE(Whole(n.t1->GetCondition()));
  EXPECT_EQ(strategy->GetMarkedConditions(), (std::vector<CGrObj*>{view->Fig(n.t1->GetCondition())}));
  // Emptied together; a table and a condition are not copied together.
  Expect({false, true, false, false, "", "content lupe"});
}

TEST_F(StratEditDetail, ActionLinesAreDeletedOneByOneOrTogether) {
  Click(n.a1);
  EXPECT_TRUE(strategy->CanDelete());
  // One line goes through its own delete command.
  {
    auto one = strategy->CreateDeleteCommand(&doc);
    ASSERT_NE(dynamic_cast<CCmdDeleteAItem*>(one.get()), nullptr);
    EXPECT_EQ(one->GetTargetModel(), n.a1);
  }
  Click(n.a2, {kVkControl});
  Expect({true, false, true, true, "actions", ""});
  auto command = strategy->CreateDeleteCommand(&doc);
  EXPECT_EQ(static_cast<CCmdMakroDeleteActitems*>(command.get())->GetEntryCount(), 2u);
}

TEST_F(StratEditDetail, AnActiveConditionDeletesInsideWhenItsControlCan) {
  Click(n.s1->GetSupervision());
  CGrObj* figure = view->Fig(n.s1->GetSupervision());
  ASSERT_EQ(view->activeControl, figure);
  EXPECT_FALSE(strategy->CanDelete());
  view->deletesInside.insert(figure);
  EXPECT_TRUE(strategy->CanDelete());
  // The paste of a condition goes into the active control whatever the
  // clipboard holds.
  int into = 1;
  for (int format : {1, 3, 6}) {
    OnClipboard(format);
    EXPECT_EQ(strategy->CanPaste(into), figure->AcceptsPasteType(format) != FALSE) << format;
  }
}

TEST_F(StratEditDetail, PasteDecisionsFollowTheClipboardFormatAndTheSelection) {
  struct Case {
    const char* what;
    std::vector<CLObject*> picks;  // the first clicked, the others Ctrl-clicked
    int format;
    bool can;
    int into;
  };
  const std::vector<Case> cases = {
      {"a step's content onto the step", {n.s1}, 1, true, 0},
      {"a transition's content onto the step", {n.s1}, 2, false, 1},
      {"a transition's content onto the transition", {n.t1}, 2, true, 0},
      {"actions onto an action", {n.a1}, 6, true, 1},
      {"actions onto two lines of one table", {n.a1, n.a2}, 7, true, 1},
      {"one condition onto a condition", {n.t1->GetCondition()}, 3, true, 1},
      {"a chain fragment", {n.s1}, 0, false, 1},
      {"nothing on the clipboard", {n.s1}, -1, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Click(c.picks.front());
    for (size_t i = 1; i < c.picks.size(); ++i) Click(c.picks[i], {kVkControl});
    clipboard = CMemoryClipStore();
    if (c.format >= 0) clipboard.Write(c.format, "<x/>");
    view->activeControl = nullptr;
    int into = 1;
    EXPECT_EQ(strategy->CanPaste(into), c.can);
    EXPECT_EQ(into, c.into);
  }
}

TEST_F(StratEditDetail, TheCommentOfAStepJoinsNoOtherFigure) {
  n.s1->SetComment("Fills the tank.");
  Open<CDetailStrategy>(std::make_unique<CGridFactoryDetailView>(&doc, nullptr, n.s1), n.s1, TRUE);
  CLObject* comment = nullptr;
  for (CGrObj* figure : view->Builder().GetFigures().List())
    if (figure->GetModelObject() != nullptr && figure->GetModelObject()->GetType() == kTypeStepComment)
      comment = figure->GetModelObject();
  ASSERT_NE(comment, nullptr);
  Click(n.s1);
  EXPECT_EQ(Click(comment, {kVkControl}), 0);
  EXPECT_EQ(view->beeps, 1);
  // Clicked alone, the comment is selected.
  EXPECT_EQ(Click(comment), 1);
  EXPECT_EQ(Selection(), (std::vector<CLObject*>{comment}));
}

// ---- the permanent instructions view --------------------------------------------------------

class StratEditPermanent : public StratEdit {
 protected:
  void SetUp() override {
    StratEdit::SetUp();
    COpList* pre = Block()->GetPermanentList(TRUE);
    auto c = std::make_unique<CFunctionCall>(Block());
    c->SetTextMember("FC_Watchdog");
    call = c.get();
    pre->Add(std::move(c));
    auto k = std::make_unique<CPermanentKop>(Block());
    k->SetConditionText(k->GetEmptyText(4));
    condition = k.get();
    pre->Add(std::move(k));
    list = pre;
    Open<CPermanentStrategy>(std::make_unique<CGridFactoryPermanentView>(&doc, nullptr, 1));
  }

  CLObject* call = nullptr;
  CLObject* condition = nullptr;
  CLObject* list = nullptr;
};

TEST_F(StratEditPermanent, InstructionsAreSelectedTogetherAndDeletedAsOneCommand) {
  ASSERT_NE(view->Fig(call), nullptr);
  ASSERT_NE(view->Fig(condition), nullptr);
  Click(call);
  EXPECT_TRUE(strategy->CanDelete());
  // One instruction goes through its own delete command.
  {
    auto one = strategy->CreateDeleteCommand(&doc);
    ASSERT_NE(dynamic_cast<CCmdDeletePermanent*>(one.get()), nullptr);
    EXPECT_EQ(one->GetTargetModel(), call);
  }
  Click(condition, {kVkControl});
  EXPECT_EQ(SelectionSet(), (std::set<CLObject*>{call, condition}));
  // Two containers: the condition is taken as a whole.
  EXPECT_TRUE(Whole(condition));
  EXPECT_TRUE(strategy->CanDelete());
  EXPECT_EQ(ClassOf(strategy->CreateDeleteCommand(&doc).get()), "permanent");
  OnClipboard(5);
  int into = 1;
  EXPECT_TRUE(strategy->CanPaste(into));
  OnClipboard(6);
  EXPECT_FALSE(strategy->CanPaste(into));
}

TEST_F(StratEditPermanent, TheListDropsOutOfASelectionOfSeveralFigures) {
  Click(list);
  EXPECT_EQ(Selection(), (std::vector<CLObject*>{list}));
  // The list alone is neither deleted nor cut; its instructions go as its
  // content.
  Expect({false, true, true, false, "", "permanent"});
  Click(call, {kVkControl});
  EXPECT_EQ(Selection(), (std::vector<CLObject*>{call}));
}

TEST_F(StratEditPermanent, AConditionSelectedFromAnotherPaneIsTakenAsAWhole) {
  set->AddObject(condition, false, false);
  EXPECT_TRUE(Whole(condition));
}

TEST_F(StratEditPermanent, AMoveOntoTheDraggedInstructionsIsRefused) {
  CGrObj* listFigure = view->Fig(list);
  clipboard = CMemoryClipStore();
  Copy(clipboard, {call}, 7);
  CClipboardObj payload(&clipboard);
  ASSERT_TRUE(payload.ReadClipboard());
  const CPoint centre = view->Centre(list);
  view->itemAt = call;
  view->neighbourAt = condition;
  const int copy = strategy->CanDrop(listFigure, &payload, 0, centre.x, centre.y, kDropCopy | kDropMove);
  ASSERT_EQ(copy, static_cast<int>(kDropCopy));
  ASSERT_EQ(strategy->CanDrop(listFigure, &payload, kKeyShift, centre.x, centre.y, kDropCopy | kDropMove),
            static_cast<int>(kDropMove));
  call->SetLocked(TRUE);
  EXPECT_EQ(strategy->CanDrop(listFigure, &payload, kKeyShift, centre.x, centre.y, kDropCopy | kDropMove), 0);
  call->SetLocked(FALSE);
  condition->SetLocked(TRUE);
  EXPECT_EQ(strategy->CanDrop(listFigure, &payload, kKeyShift, centre.x, centre.y, kDropCopy | kDropMove), 0);
  // A copy is never refused for that.
  EXPECT_EQ(strategy->CanDrop(listFigure, &payload, 0, centre.x, centre.y, kDropCopy | kDropMove), copy);
  condition->SetLocked(FALSE);
}

// ---- the chain view ----------------------------------------------------------------------------------

class StratEditChain : public StratEdit {
 protected:
  void SetUp() override {
    StratEdit::SetUp();
    Open<CStructureStrategy>(std::make_unique<CGridFactorySingleView>(&doc, nullptr));
  }
};

TEST_F(StratEditChain, DecisionsForTheSelectionsOfAChainView) {
  struct Case {
    const char* what;
    std::vector<CLObject*> picks;  // the first clicked, then Shift- (range) or Ctrl-clicked
    unsigned key;
    Answers answers;
  };
  const std::vector<Case> cases = {
      {"one step", {n.s2}, 0, {true, true, true, true, "step or transition", "content structure"}},
      {"a range of nodes", {n.s2, n.s4}, kVkShift, {true, true, true, true, "structure", "content structure"}},
      {"two action lines", {n.a1, n.a2}, kVkControl, {true, false, true, true, "actions", ""}},
      {"an action table", {n.s1->GetActList()}, 0, {false, true, true, true, "", "content lupe"}},
      // A branch begin is neither copied nor deleted on its own: its figure
      // hands out no delete command.
      {"a branch begin alone", {n.sb}, 0, {true, false, false, false, "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Click(c.picks.front());
    for (size_t i = 1; i < c.picks.size(); ++i) Click(c.picks[i], {c.key});
    Expect(c.answers);
  }
}

TEST_F(StratEditChain, AConditionMarkedAsAWholeIsNotDeletedButEmptied) {
  CGrObj* condition = view->Fig(n.t1->GetCondition());
  Click(n.t1->GetCondition());
  view->MarkWhole(condition, true);
  EXPECT_FALSE(strategy->CanDelete());
  EXPECT_EQ(strategy->CreateDeleteCommand(&doc), nullptr);
  EXPECT_EQ(ClassOf(strategy->CreateDeleteContentCommand(&doc).get()), "content lupe");
}

TEST_F(StratEditChain, PasteDecisionsOfAChainView) {
  struct Case {
    const char* what;
    std::vector<CLObject*> picks;
    int format;
    bool can;
  };
  const std::vector<Case> cases = {
      {"a fragment behind a step", {n.s2}, 0, true},
      {"a step behind a transition", {n.t2}, 1, true},
      {"a fragment behind two nodes", {n.s2, n.t2}, 0, false},
      {"a fragment onto an action", {n.a1}, 0, false},
      {"a fragment into an empty view", {}, 0, true},
      {"actions onto two lines of one table", {n.a1, n.a2}, 6, true},
      {"more conditions", {n.t1->GetCondition()}, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Click(c.picks.empty() ? nullptr : c.picks.front());
    for (size_t i = 1; i < c.picks.size(); ++i) Click(c.picks[i], {kVkControl});
    view->activeControl = nullptr;
    OnClipboard(c.format);
    int into = 1;
    EXPECT_EQ(strategy->CanPaste(into), c.can);
  }
}

TEST_F(StratEditChain, PasteCommandsByFormat) {
  CModelDescription description;
  std::vector<CGrObj*> targets{view->Fig(n.s2)};
  struct Case {
    int format;
    const char* command;
  };
  for (const Case& c : std::initializer_list<Case>{{0, "fragment"}, {1, "fragment"}, {3, "condition"},
                                                   {6, "actions"}, {7, "actions"}, {4, ""}, {8, ""}}) {
    SCOPED_TRACE(c.format);
    std::unique_ptr<CTqCommand> command = strategy->CreatePasteCommand(targets, c.format, &doc, 3, description);
    std::string kind;
    if (dynamic_cast<CCmdPasteStructure*>(command.get())) kind = "fragment";
    if (dynamic_cast<CCmdPasteOneZem*>(command.get())) kind = "condition";
    if (dynamic_cast<CCmdPasteAction*>(command.get())) kind = "actions";
    EXPECT_EQ(kind, c.command);
  }
  // The content of a step goes onto the first target figure when it is a
  // step, selected or not (a drop target need not be selected).
  Click(nullptr);
  EXPECT_NE(dynamic_cast<CCmdPasteStructureContent*>(
                strategy->CreatePasteContentCommand(targets, 1, &doc, description).get()),
            nullptr);
  Click(n.s2);
  EXPECT_NE(dynamic_cast<CCmdPasteStructureContent*>(
                strategy->CreatePasteContentCommand(targets, 1, &doc, description).get()),
            nullptr);
  EXPECT_EQ(strategy->CreatePasteContentCommand(targets, 2, &doc, description), nullptr);
}

TEST_F(StratEditChain, DragEffectsOfTheSelection) {
  Click(n.s2);
  EXPECT_EQ(strategy->GetDragEffects(), static_cast<int>(kDropCopy | kDropMove));
  Click(nullptr);
  EXPECT_EQ(strategy->GetDragEffects(), 0);
}

// The effect a drop chooses from what the source allows, what the target
// accepts and the keys held.
class CEffectProbe : public CStructureStrategy {
 public:
  using CSelStrategy::ChooseDropEffect;
};

TEST(StratDropEffect, KeysChooseAmongTheEffectsBothSidesAllow) {
  struct Case {
    DWORD keys;
    int allowed, accepted, effect;
  } cases[] = {
      {0, 3, 7, 1},                       // no keys: copy before move
      {kKeyShift, 3, 7, 2},               // Shift forces move
      {kKeyControl, 3, 7, 1},             // Ctrl copy
      {kKeyShift | kKeyControl, 7, 7, 4}, // both: link
      {kKeyShift | kKeyControl, 3, 7, 1}, // no link offered: Ctrl's copy
      {kKeyShift, 1, 7, 1},               // one effect left: that one
      {0, 6, 7, 2},                       // the first of what is left
      {0, 4, 3, 0},                       // nothing in common
      {0, static_cast<int>(0x80000001u), static_cast<int>(0x80000007u), 0},  // scrolling
      {0, static_cast<int>(0x80000001u), 7, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keys << " " << c.allowed << " " << c.accepted);
    EXPECT_EQ(CEffectProbe::ChooseDropEffect(c.keys, c.allowed, c.accepted), c.effect);
  }
}

// ---- link drops: closing a branch ------------------------------------------------------------------

// S1 T1 S2 AB[T2 | T3] with both paths open.
class StratLinkDrop : public strattest::StrategyTest {
 protected:
  void SetUp() override {
    StrategyTest::SetUp();
    CStep* first = nullptr;
    NewChain(&first, 1);
    s1 = first;
    CTransition* t1 = AddTrans(s1, 1);
    s2 = AddStep(t1, 2);
    t2 = AddTrans(s2, 2);
    t3 = T(s2->OpenBranch());
    t3->SetNumber(3, FALSE);
    Open<CStructureStrategy>(std::make_unique<CGridFactorySingleView>(&doc, nullptr));
  }

  CStep *s1 = nullptr, *s2 = nullptr;
  CTransition *t2 = nullptr, *t3 = nullptr;
};

TEST_F(StratLinkDrop, ADroppedBranchDescriptionClosesTheBranchWhereTheCloseTestAllows) {
  Copy(clipboard, {t3}, 2);
  CClipboardObj payload(&clipboard);
  ASSERT_TRUE(payload.ReadClipboard());
  ASSERT_EQ(payload.GetFormatIndex(), 2);
  const CPoint onT2 = view->Centre(t2);
  EXPECT_EQ(strategy->CanDrop(view->Fig(t2), &payload, kKeyShift | kKeyControl, onT2.x, onT2.y, 7),
            static_cast<int>(kDropLink));
  // Not onto the step above the branch, nor onto the described path itself.
  const CPoint onS1 = view->Centre(s1);
  EXPECT_EQ(strategy->CanDrop(view->Fig(s1), &payload, kKeyShift | kKeyControl, onS1.x, onS1.y, 4), 0);
  const CPoint onT3 = view->Centre(t3);
  EXPECT_EQ(strategy->CanDrop(view->Fig(t3), &payload, kKeyShift | kKeyControl, onT3.x, onT3.y, 4), 0);
  // The left path dropped on the right one joins them as well.
  CMemoryClipStore left;
  Copy(left, {t2}, 2);
  CClipboardObj leftPath(&left);
  ASSERT_TRUE(leftPath.ReadClipboard());
  EXPECT_EQ(strategy->CanDrop(view->Fig(t3), &leftPath, kKeyShift | kKeyControl, onT3.x, onT3.y, 4),
            static_cast<int>(kDropLink));
  // Another format than a single node: no link.
  CMemoryClipStore other;
  Copy(other, {s2, t2}, 0);
  CClipboardObj fragment(&other);
  ASSERT_TRUE(fragment.ReadClipboard());
  EXPECT_EQ(strategy->CanDrop(view->Fig(t2), &fragment, kKeyShift | kKeyControl, onT2.x, onT2.y, 4), 0);

  std::unique_ptr<CTqCommand> close = strategy->CreateDropCommand(view->Fig(t2), &doc, payload.GetText(), 3, 1);
  ASSERT_NE(dynamic_cast<CCmdCloseAltBranch*>(close.get()), nullptr);
  ASSERT_EQ(close->Do(nullptr), 1);
  ASSERT_NE(t2->m_succ, nullptr);
  ASSERT_NE(t3->m_succ, nullptr);
  EXPECT_EQ(t2->m_succ->GetType(), kTypeAltEnd);
  EXPECT_EQ(t2->m_succ->m_right, t3->m_succ);
  close->Undo(nullptr);
  EXPECT_EQ(t2->m_succ, nullptr);
  EXPECT_EQ(t3->m_succ, nullptr);
  // Dragged the other way, the left path onto the right one: the same join.
  close = strategy->CreateDropCommand(view->Fig(t3), &doc, leftPath.GetText(), 2, 1);
  ASSERT_NE(close, nullptr);
  ASSERT_EQ(close->Do(nullptr), 1);
  ASSERT_NE(t2->m_succ, nullptr);
  EXPECT_EQ(t2->m_succ->m_right, t3->m_succ);
  close->Undo(nullptr);
  EXPECT_EQ(t3->m_succ, nullptr);
  // A number that names nothing, or a kind that does not close there.
  EXPECT_EQ(strategy->CreateDropCommand(view->Fig(t2), &doc, "", 99, 1), nullptr);
  EXPECT_EQ(strategy->CreateDropCommand(view->Fig(s1), &doc, "", 3, 1), nullptr);
}

TEST_F(StratLinkDrop, AnOpenPathOffersToLinkWhenDragged) {
  Click(t3);
  EXPECT_EQ(strategy->GetDragEffects() & static_cast<int>(kDropLink), static_cast<int>(kDropLink));
  Click(s1);
  EXPECT_EQ(strategy->GetDragEffects() & static_cast<int>(kDropLink), 0);
}

}  // namespace strat_edit_test
