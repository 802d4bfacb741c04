// The block root: chains by index, head replacement, node and chain lookup,
// permanent lists, hand-over members, the id map, free numbers through the
// compiler front, take-over of another block's content, and what is not
// built yet.
#include <gtest/gtest.h>

#include "model/block.h"
#include "model/block_source.h"
#include "model/function_call.h"
#include "model/local_references.h"
#include "model/op_list.h"
#include "model/permanent_kop.h"
#include "model/step.h"
#include "model/transition.h"
#include "platform/base/not_built.h"
#include "tests/model/block_source_support.h"
#include "tests/model/compiler_fixture.h"
#include "tests/model/fixture.h"

namespace block_root_test {

// Checks how a block keeps its chains, permanent operations, settings, id map and free step and
// transition numbers. Chains and permanent operations go in and come out as owning pointers, so
// the tests keep raw pointers beforehand and compare identities afterwards. The number search runs
// on an accepting front that counts its trials, which shows where a search began. The take-over
// test joins these parts: it fills a second block, moves everything across, and checks that the
// moved objects name the new block as theirs.
class BlockRootTest : public ModelTest {
 protected:
  // A chain S(n) T(n) with a chain end.
  CTakroNet* Chain(int n, CStep** head = nullptr) {
    CStep* s;
    // NewChain sets s to the first step, which the next line needs to hang the transition below
    // it.
    CTakroNet* chain = NewChain(&s, n);
    AddTrans(s, n)->AppendChainEnd();
    if (head) *head = s;
    return chain;
  }
  // Lists the chains in block order, as in "S2 S1", with "-" for a chain without a first node. The
  // loop ends at the first null that GetNet returns, so it relies on an index past the end giving
  // null.
  std::string Heads() {
    std::string text;
    for (int i = 0; CTakroNet* c = Block()->GetNet(i); ++i) {
      if (!text.empty()) text += ' ';
      text += c->GetHead() ? "S" + std::to_string(c->GetHead()->GetNumber()) : std::string("-");
    }
    return text;
  }
};

TEST_F(BlockRootTest, ChainsByIndex) {
  EXPECT_EQ(Block()->GetNet(-1), nullptr);
  EXPECT_EQ(Block()->GetNet(0), nullptr);
  // Without a chain to insert, the call makes an empty one itself; -1 puts it at the end.
  ASSERT_TRUE(Block()->InsertNet(-1));
  EXPECT_EQ(Heads(), "-") << "a new empty chain is appended";
  Block()->DeleteNet(0);
  EXPECT_EQ(Block()->GetChainCount(), 0u);

  CTakroNet* c1 = Chain(1);
  CTakroNet* c2 = Chain(2);
  EXPECT_EQ(Block()->GetNet(static_cast<int>(Block()->GetChainCount())), nullptr);
  // The chain leaves the block but lives on in the returned pointer, so it can go back in at
  // another place. Comparing it with c2 shows that it is the same object.
  auto moved = Block()->RemoveNet(1);
  EXPECT_EQ(moved.get(), c2);
  EXPECT_EQ(Block()->RemoveNet(5), nullptr);
  ASSERT_TRUE(Block()->InsertNet(0, std::move(moved)));
  EXPECT_EQ(Heads(), "S2 S1");
  auto detached = Block()->DetachNet(c1);
  EXPECT_EQ(detached.get(), c1);
  // The chain is still alive in detached but no longer in the block, so a second detach finds
  // nothing.
  EXPECT_EQ(Block()->DetachNet(c1), nullptr);
  ASSERT_TRUE(Block()->InsertNet(7, std::move(detached)));
  EXPECT_EQ(Heads(), "S2 S1") << "an index past the end appends";
}

TEST_F(BlockRootTest, DefaultChainGoesFirstWithItsInitialStep) {
  // S5 is there beforehand, so that the new chain can be seen to go to index 0 and push S5 to
  // index 1.
  Chain(5);
  ASSERT_TRUE(Block()->CreateDefaultNet());
  ASSERT_EQ(Block()->GetChainCount(), 2u);
  CNode* head = Block()->GetNet(0)->GetHead();
  ASSERT_NE(head, nullptr);
  ASSERT_TRUE(head->IsStep());
  EXPECT_TRUE(static_cast<CStep*>(head)->m_initial);
  EXPECT_EQ(Block()->GetNet(1)->GetHead()->GetNumber(), 5);
}

TEST_F(BlockRootTest, ReplaceNetHead) {
  CStep* s1;
  Chain(1, &s1);
  Chain(2);
  // A second entry for the same first node, as an import can leave it.
  Block()->AddChain(s1);
  CStep* fresh = Block()->Create<CStep>(&doc, nullptr, nullptr, 9);
  // The old first node comes back and both entries change: S1 S2 S1 becomes S9 S2 S9. S1 itself
  // stays alive, as it is used again below.
  EXPECT_EQ(Block()->ReplaceNetHead(s1, fresh), s1);
  EXPECT_EQ(Heads(), "S9 S2 S9");
  EXPECT_EQ(Block()->ReplaceNetHead(fresh, nullptr), fresh);
  EXPECT_EQ(Heads(), "S2") << "every chain that started there is deleted";
  // With no old node there is nothing to replace: the call returns null and appends a new chain
  // that starts with S1.
  EXPECT_EQ(Block()->ReplaceNetHead(nullptr, s1), nullptr);
  EXPECT_EQ(Heads(), "S2 S1");
}

TEST_F(BlockRootTest, FindNodeAndChainIndex) {
  Chain(1);
  CStep* s2;
  Chain(2, &s2);
  // An alternative branch below S2: the right column leads up through its
  // begin's left link.
  CTransition* t2 = static_cast<CTransition*>(s2->m_succ);
  // OpenBranch returns the transition of the new right column, while t2 stays in the left one.
  // Both must lead to chain index 1.
  CTransition* t3 = T(s2->OpenBranch());
  t3->SetNumber(3, FALSE);
  int index = -1;
  EXPECT_EQ(Block()->FindNode(kTypeTransition, 3, &index), t3);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(Block()->FindNode(kTypeStep, 1, &index), Block()->GetNet(0)->GetHead());
  EXPECT_EQ(index, 0);
  EXPECT_EQ(Block()->FindNode(kTypeStep, 7, &index), nullptr);
  // Type 2 finds nothing although there are nodes with number 1.
  EXPECT_EQ(Block()->FindNode(2, 1), nullptr) << "only steps and transitions";
  EXPECT_EQ(Block()->FindNetIndex(t3), 1);
  EXPECT_EQ(Block()->FindNetIndex(t2), 1);
  EXPECT_EQ(Block()->FindNetIndex(nullptr), -1);
  // This step is created by the block but never added to a chain, so no index belongs to it.
  CStep* loose = Block()->Create<CStep>(&doc, nullptr, nullptr, 8);
  EXPECT_EQ(Block()->FindNetIndex(loose), -1);
}

TEST_F(BlockRootTest, PermanentLists) {
  auto first = std::make_unique<CFunctionCall>(Block());
  // The raw pointer is taken before the move below empties first; it serves only to recognise the
  // entry later.
  CFunctionCall* a = first.get();
  auto second = std::make_unique<CFunctionCall>(Block());
  CFunctionCall* b = second.get();
  auto third = std::make_unique<CFunctionCall>(Block());
  CFunctionCall* c = third.get();
  EXPECT_EQ(Block()->AddPermanentOp(std::move(first), TRUE), 0);
  EXPECT_EQ(Block()->AddPermanentOp(std::move(second), FALSE), 0);
  // Inserting at 0 puts c in front of b, so the end list reads c, b and index 2 is already past
  // its end.
  Block()->InsertPermanentOp(0, std::move(third), FALSE);
  EXPECT_EQ(Block()->GetPermanentCount(TRUE), 1);
  EXPECT_EQ(Block()->GetPermanentCount(FALSE), 2);
  EXPECT_EQ(Block()->GetPermanentOp(0, FALSE), c);
  EXPECT_EQ(Block()->GetPermanentOp(2, FALSE), nullptr);

  BOOL atBegin = FALSE;
  int index = -1;
  // The search covers both lists and reports through its two outputs which list holds the entry
  // and at which place.
  ASSERT_TRUE(Block()->FindPermanentOp(a, atBegin, index));
  EXPECT_TRUE(atBegin);
  EXPECT_EQ(index, 0);
  ASSERT_TRUE(Block()->FindPermanentOp(b, atBegin, index));
  EXPECT_FALSE(atBegin);
  EXPECT_EQ(index, 1);
  auto removed = Block()->RemovePermanentOp(1, FALSE);
  EXPECT_EQ(removed.get(), b);
  // removed still owns b here, so the search gets a pointer to a living object that is simply no
  // longer listed.
  EXPECT_FALSE(Block()->FindPermanentOp(b, atBegin, index));
  EXPECT_EQ(Block()->RemovePermanentOp(3, FALSE), nullptr);
}

TEST_F(BlockRootTest, FreshBlockAndHandOverMembers) {
  EXPECT_EQ(Block()->GetInterfaceSource(), "");
  EXPECT_EQ(Block()->GetInitVarStat(), 0u);
  EXPECT_EQ(Block()->GetStateWord(0), 0u);
  EXPECT_EQ(Block()->GetCompiler(), nullptr);
  EXPECT_EQ(Block()->GetBlockLink(), nullptr);
  EXPECT_EQ(Block()->GetSettings().conditionEditor, DefaultCompilerSettings().conditionEditor);
  ASSERT_NE(Block()->GetBlockComment(), nullptr);

  Block()->SetComment("Line 3");
  EXPECT_EQ(Block()->GetBlockComment()->GetText(), "Line 3");
  Block()->SetInterfaceSource("VAR END_VAR");
  EXPECT_EQ(Block()->GetInterfaceSource(), "VAR END_VAR");
  // The source state shows up as state word 1, which is how the take-over test reads it too.
  Block()->SetSourceState(5);
  EXPECT_EQ(Block()->GetStateWord(1), 5u);
  CCompilerSettings options;
  options.fbInterface = source_settings::kMinimum;
  options.syncAvail = TRUE;
  Block()->CopySettings(options);
  EXPECT_EQ(Block()->GetSettings().fbInterface, source_settings::kMinimum);
  EXPECT_TRUE(Block()->GetSettings().syncAvail);

  // The id map keeps the last object stored under an id.
  CStep* s1;
  Chain(1, &s1);
  Block()->SetObjectForId(7, s1->m_succ);
  // The second call replaces the entry for id 7; the transition stored first is no longer found
  // there.
  Block()->SetObjectForId(7, s1);
  EXPECT_EQ(Block()->GetObjectForId(7), s1);
  EXPECT_EQ(Block()->GetObjectForId(8), nullptr);
}

TEST(BlockRootDefaults, NewBlocksCopyTheDefaultCompileOptions) {
  // This is a reference to the shared defaults, so the changes below reach every block made
  // afterwards. The saved copy is put back at the end, and only EXPECT checks stand in between, so
  // that a failed one does not skip the restoring.
  CCompilerSettings& defaults = DefaultCompilerSettings();
  const CCompilerSettings saved = defaults;
  defaults.conditionEditor = source_settings::kFBD;
  defaults.runtimeBlock = 17;
  // The document is made after the defaults were changed, because its block copies them when it is
  // new.
  CTestDoc doc;
  EXPECT_EQ(doc.GetBlock()->GetSettings().conditionEditor, source_settings::kFBD);
  EXPECT_EQ(doc.GetBlock()->GetSettings().runtimeBlock, 17);
  defaults = saved;
}

TEST(BlockFreeNumbers, SearchFromTheCounterThenBelowIt) {
  // The front is declared before the document, so it is destroyed after the document that points
  // to it.
  CAcceptingFront front;
  CSourceDoc doc;
  CBlock* block = doc.GetBlock();
  EXPECT_EQ(block->GetFreeNumber(0), -1) << "no front";
  doc.compiler = &front;
  EXPECT_EQ(block->GetFreeNumber(2), -1) << "neither steps nor transitions";

  // Counter at 998 with 998 and 999 taken: the lowest free number below.
  block->SetNextStepNumber(998);
  front.takenSteps = {1, 2, 998, 999};
  // Trace: 998 and 999 are taken, the search goes on from the bottom, 1 and 2 are taken, 3 is
  // free.
  EXPECT_EQ(block->GetFreeNumber(0), 3);
  // The counter moved past it.
  front.takenSteps.insert(3);
  front.trials = 0;
  EXPECT_EQ(block->GetFreeNumber(0), 4);
  // One trial proves that the search began at 4; a start at 1 would have needed four.
  EXPECT_EQ(front.trials, 1);

  block->SetNextTransitionNumber(10);
  front.takenTransitions = {10};
  // Transitions have a counter and taken numbers of their own: 10 is taken, so 11 follows,
  // whatever the steps hold.
  EXPECT_EQ(block->GetFreeNumber(1), 11);

  // Every number taken: -1, and the counter stays.
  for (int n = 0; n <= 999; ++n) front.takenSteps.insert(n);
  block->SetNextStepNumber(500);
  EXPECT_EQ(block->GetFreeNumber(0), -1);
  front.takenSteps.erase(600);
  front.trials = 0;
  EXPECT_EQ(block->GetFreeNumber(0), 600);
  // Trying 500 to 600, both included, makes 101 trials.
  EXPECT_EQ(front.trials, 101) << "the search started at the counter, which had stayed at 500";
}

TEST(BlockFreeNumbers, InterfaceUpdatesAreSwitchedOffDuringTheSearch) {
  CUpdaterDouble updater;
  // The front double notes whether the updater was on at any trial.
  class CWatchingFront : public CAcceptingFront {
   public:
    int32_t DefineStep(int32_t n, const std::string& name) override {
      // Once set, the flag stays set, so a single trial with the updater on is enough to fail the
      // test.
      seenEnabled = seenEnabled || GetInterfaceUpdater()->IsEnabled();
      return CAcceptingFront::DefineStep(n, name);
    }
    bool seenEnabled = false;
  } watching;
  watching.SetInterfaceUpdater(&updater);
  CSourceDoc doc;
  doc.compiler = &watching;
  EXPECT_EQ(doc.GetBlock()->GetFreeNumber(0), 1);
  EXPECT_FALSE(watching.seenEnabled);
  EXPECT_TRUE(updater.IsEnabled()) << "restored afterwards";
}

TEST_F(BlockRootTest, TakeOverMovesChainsListsAndOptions) {
  CTestDoc otherDoc;
  CBlock* other = otherDoc.GetBlock();
  // The other document is the active one while its nodes are made; the test's own document becomes
  // active again before the take-over.
  SetActiveModelDoc(&otherDoc);
  for (int n = 1; n <= 3; ++n) {
    CStep* s = other->Create<CStep>(&otherDoc, nullptr, nullptr, n);
    other->AddChain(s);
    auto* t = static_cast<CTransition*>(s->AppendSuccessor());
    t->SetNumber(n, FALSE);
    t->AppendChainEnd();
  }
  auto call = std::make_unique<CFunctionCall>(other);
  CFunctionCall* entry = call.get();
  other->AddPermanentOp(std::move(call), FALSE);
  auto kop = std::make_unique<CPermanentKop>(other);
  CPermanentKop* condition = kop.get();
  other->AddPermanentOp(std::move(kop), TRUE);
  other->SetObjectForId(7, entry);
  other->SetComment("Other");
  other->SetInterfaceSource("VAR_INPUT END_VAR");
  other->GetSettings().ackRequired = TRUE;
  other->SetSourceState(9);
  // Remembered before the move, to show that the node itself changes blocks and is not copied.
  CNode* head2 = other->GetNet(1)->GetHead();
  SetActiveModelDoc(&doc);

  Block()->TakeOver(*other);
  EXPECT_EQ(Heads(), "S1 S2 S3");
  EXPECT_EQ(Block()->GetNet(1)->GetHead(), head2);
  EXPECT_EQ(Block()->GetNet(1)->GetBlock(), Block());
  EXPECT_EQ(other->GetChainCount(), 0u);
  EXPECT_EQ(Block()->GetPermanentOp(0, FALSE), entry);
  EXPECT_EQ(other->GetPermanentCount(FALSE), 0);
  // The entries and the recompiler's ids now belong to this block.
  EXPECT_EQ(entry->GetBlock(), Block());
  EXPECT_EQ(condition->GetBlock(), Block());
  EXPECT_EQ(Block()->GetObjectForId(7), entry);
  // The id entry is moved, not shared: the old block no longer knows id 7.
  EXPECT_EQ(other->GetObjectForId(7), nullptr);
  EXPECT_EQ(Block()->GetComment(), "Other");
  EXPECT_EQ(Block()->GetInterfaceSource(), "VAR_INPUT END_VAR");
  EXPECT_TRUE(Block()->GetSettings().ackRequired);
  EXPECT_EQ(Block()->GetStateWord(1), 9u);
  // The moved chains are whole: a walk reaches the chain end, and each
  // node finds its chain in this block.
  EXPECT_EQ(Describe(Walk(Block()->GetNet(2))), "S3 T3 END");
  // The last node of the walk is the chain end of the third chain, so its index is 2.
  EXPECT_EQ(Block()->FindNetIndex(Walk(Block()->GetNet(2)).back()), 2);
}

TEST_F(BlockRootTest, LocalReferencesAreMadeOnFirstUse) {
  // Without a compiler front they stay empty; the same object each time.
  CLocalReferences* refs = Block()->GetLocalReferences(&doc);
  ASSERT_NE(refs, nullptr);
  EXPECT_EQ(refs, Block()->GetLocalReferences(&doc));
  EXPECT_EQ(refs->GetCount(true) + refs->GetCount(false), 0);
  // The references before and after are separate objects, each with its own getter.
  EXPECT_NE(Block()->GetPreLocalReferences(&doc), Block()->GetPostLocalReferences(&doc));
  EXPECT_NO_THROW(Block()->UpdateLocalReferences(&doc));
  // Figures need the document's figure factory.
  EXPECT_THROW(Block()->CreateGrBlockComment(0, 0, 0), CNotBuiltError);
}

}  // namespace block_root_test
