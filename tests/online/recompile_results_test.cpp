// The results of a recompile on blocks that hold no usable chart, the
// recompile messages of the interface reading, the message list, and
// cancel at every step: whatever ends a recompile early leaves the block as
// it was and closes what the recompile opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/block.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "tests/online/recompile_support.h"

namespace recompile_results_test {

using recompile_support::RecompileTest;

// Stands in for the code phases, so that these tests see only the recompiler's own work on
// interface and chart. The three rebuild phases change nothing but poll for a cancel, which gives
// a cancel a place to strike inside each of them. The counters tell whether a phase was reached.
class CQuietPhases : public IRecompilePhases {
 public:
  DWORD RebuildStepActions(CRecompileRun& run) override { return Poll(run); }
  void RebuildConditions(CRecompileRun& run) override { Poll(run); }
  DWORD RebuildPermanentInstructions(CRecompileRun& run) override {
    // Counted before the poll, so a call that ends in a cancel is counted as well.
    ++permanentLists;
    return Poll(run);
  }
  // The one phase without a poll: it is also called after a cancel and must not raise another.
  void BuildInterfaceText(CRecompileRun& run) override { ++interfaceTexts; }
  DWORD Poll(CRecompileRun& run) {
    run.PollCancel();
    return 0;
  }
  int interfaceTexts = 0;
  int permanentLists = 0;
};

// "number/value/kind/location/number kind" of every listed message.
std::vector<std::string> Listed() {
  std::vector<std::string> out;
  RecoMessage m;
  // Mode 1 starts at the first message and mode 2 moves on. `m` is read only after a result of 0,
  // and the limit of 100 ends the loop should the cursor never reach the end.
  for (DWORD rc = NextRecompileMessage(1, &m); rc == 0 && out.size() < 100; rc = NextRecompileMessage(2, &m))
    out.push_back(std::to_string(m.number) + "/" + std::to_string(m.value) + "/" + std::to_string(m.locationKind) +
                  "/" + std::to_string(m.locationNumber) + "/" + std::to_string(m.numberKind));
  return out;
}

// A test compiles a small chart into the project's block, puts another chain into the document,
// changes the compiled block or the environment, and recompiles. The chain then in the document
// shows whether the result was taken over, and Closed() whether the project's block was released.
class RecompileResultsTest : public RecompileTest {
 public:
  // Compiles S1 T1 and the chain end; the block then holds a chart of
  // its own, which a failed recompile keeps.
  void CompileDefault() {
    while (doc.GetBlock()->GetNet(0)) doc.GetBlock()->DeleteNet(0);
    DefaultChain();
    // The front returns 0 or 1 when it generated. A failed ASSERT leaves only this helper, not the
    // calling test, which then goes on with a `kept` that was not set.
    ASSERT_LE(CompileChart(), 1);
    ASSERT_EQ(0, errors);
    // The compiled chain is removed from the document, so a later "S1 T1 END" can come only from
    // the recompile.
    doc.GetBlock()->DeleteNet(0);
    CStep* s = nullptr;
    NewChainOf(&s);
    kept = doc.GetBlock()->GetChain(0);
  }
  DWORD Recompile() {
    // Each call gets a new recompiler, so nothing carries over from an earlier run. The phases
    // have to be set before Recompile uses them.
    CVK2RecompilerV3 reco(&doc);
    reco.SetPhases(phases);
    return reco.Recompile(doc.GetBlock(), &renv, FALSE);
  }
  // Compares the chain by address, so a rebuilt chain of the same shape does not pass as the kept
  // one.
  bool KeptAsItWas() { return doc.GetBlock()->GetChainCount() == 1 && doc.GetBlock()->GetChain(0) == kept; }
  // The block can be opened again: the recompile closed it.
  bool Closed() {
    // Opening the same block in a new session is the probe. The session is closed on both ways
    // out, so the probe itself holds nothing open.
    HBCSESSION s = nullptr;
    if (blkcomp_OpenSession(&s, renv.program) != BC_OK) return false;
    const bool ok = blkcomp_OpenBlock(renv.block, s, 0) == BC_OK;
    if (ok) blkcomp_CloseBlock(renv.block);
    blkcomp_CloseSession(s);
    return ok;
  }

  CQuietPhases phases;
  // Not owned: the block owns the chain, and the pointer is only compared.
  CTakroNet* kept = nullptr;
};

TEST_F(RecompileResultsTest, BlocksWithoutUsableChart) {
  // `damage` runs after the compile and changes the stored block, so each case starts from a chart
  // that could be read. It gets the fixture as a parameter because its lambdas capture nothing.
  struct Case {
    const char* name;
    std::function<void(RecompileResultsTest&)> damage;
    DWORD result;
  };
  const std::vector<Case> cases = {
      {"code section not in the compiled state",
       [](RecompileResultsTest& f) {
         // State 5 instead of 6, the state that stands for compiled.
         f.EditBlock([](HAUTOBJ b) { EXPECT_EQ(BC_OK, blkcomp_SetSectionState(b, BC_SECTION_CODE, 5)); });
       },
       kRecoNotCompiledChart},
      {"release 70", [](RecompileResultsTest& f) { f.EditInterfaceText("Tq_RELEASE : BYTE := B#16#22", "Tq_RELEASE : BYTE := B#16#46"); },
       kRecoReleaseTooHigh},
      {"interface text shorter than 10 bytes",
       [](RecompileResultsTest& f) {
         // Seven bytes, below the limit of 10.
         f.EditBlock([](HAUTOBJ b) { WriteAttribute(b, BC_ATTR_INTERFACE_TEXT, "VAR END"); });
       },
       kRecoShortInterface},
      {"trailer marks in the wrong order",
       [](RecompileResultsTest& f) {
         // The two values change places. Each search text includes the member name, so the second
         // edit cannot hit the value the first one has just written.
         f.EditInterfaceText("Tq_ID2 : BYTE := B#16#71", "Tq_ID2 : BYTE := B#16#54");
         f.EditInterfaceText("Tq_ID1 : BYTE := B#16#54", "Tq_ID1 : BYTE := B#16#71");
       },
       kRecoDamaged},
      {"settings structure of 11 members is no fatal failure",
       [](RecompileResultsTest& f) { f.EditInterfaceText("ACK_REQ : BOOL := TRUE;", "ACK_REQ : BOOL := TRUE; EXTRA : BOOL;"); },
       kRecoDoneWithMessages},
      {"topology table with 257 entries",
       [](RecompileResultsTest& f) { f.EditInterfaceText("NTTS : ARRAY [0 .. 1 ]", "NTTS : ARRAY [0 .. 256 ]"); },
       kRecoDamaged},
      {"transition table value beyond the transitions",
       [](RecompileResultsTest& f) {
         // The table keeps its two entries and only the second value changes. The chart has a
         // single transition, so 7 points beyond it.
         f.EditInterfaceText("NTTS : ARRAY [0 .. 1 ] OF BYTE := B#16#00, B#16#01",
                             "NTTS : ARRAY [0 .. 1 ] OF BYTE := B#16#00, B#16#07");
       },
       kRecoDamaged},
      {"chain count of 2 for one chain",
       [](RecompileResultsTest& f) { f.EditInterfaceText("SQ_CNT : BYTE := B#16#01", "SQ_CNT : BYTE := B#16#02"); },
       kRecoDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh project through the fixture's own calls. The fixture object stays the
    // same, though: members that SetUp does not set, such as most of renv, keep their values from
    // the case before.
    TearDown();
    SetUp();
    CompileDefault();
    c.damage(*this);
    EXPECT_EQ(c.result, Recompile());
    // Results above kRecoDoneWithMessages are failures and must leave the chain alone. At or below
    // it the chart was rebuilt, messages or not, and has replaced the kept chain.
    if (c.result > kRecoDoneWithMessages) {
      EXPECT_TRUE(KeptAsItWas());
    } else {
      EXPECT_EQ(1u, doc.GetBlock()->GetChainCount());
      EXPECT_NE(kept, doc.GetBlock()->GetChain(0));
    }
    EXPECT_TRUE(Closed());
  }
}

TEST_F(RecompileResultsTest, CompiledStateWithoutInterfaceOrDataIsNoChart) {
  // A block the compiler never gave an interface: its code section says
  // compiled and it has a network text, nothing else.
  CompileDefault();
  HAUTOBJ fresh = AUTCreateWithName(AUT_TYPE_FB, renv.container, "FB2", 0);
  AUTSetShortAttribute(fresh, AUT_ATTR_BLOCK_NUMBER, 2);
  // EditBlock, Recompile and Closed all work on renv.block, so this turns them to the new block.
  renv.block = fresh;
  EditBlock([](HAUTOBJ b) {
    EXPECT_EQ(BC_OK, blkcomp_SetSectionState(b, BC_SECTION_CODE, 6));
    const char text[8] = {6, 7, 0, 8, 0, 6, 0, 0};
    EXPECT_EQ(BC_OK, blkcomp_WriteSection(b, BC_SECTION_NETWORK_TEXT, 0, sizeof text, text, 0, BC_WRITE_APPEND));
  });
  EXPECT_EQ(kRecoNoChart, Recompile());
  EXPECT_TRUE(KeptAsItWas());
  // A refusal this early skips even the interface text, whereas a cancelled run still builds it
  // once.
  EXPECT_EQ(0, phases.interfaceTexts) << "nothing was read";
  EXPECT_TRUE(Closed());
}

TEST_F(RecompileResultsTest, Release69IsRead) {
  CompileDefault();
  // B#16#45 is 69, the highest release that is read. B#16#46, one more, is refused as too high.
  EditInterfaceText("Tq_RELEASE : BYTE := B#16#22", "Tq_RELEASE : BYTE := B#16#45");
  EXPECT_EQ(kRecoDone, Recompile());
  EXPECT_EQ("S1 T1 END", Describe(doc.GetBlock()->GetChain(0)));
}

TEST_F(RecompileResultsTest, BelowRelease30ThePermanentListsCountAsAStructureChange) {
  struct Case {
    const char* release;
    int versionWord;
    int permanentLists, structureChanges;
  };
  // B#16#18 is 24 and B#16#1E is 30. At 24 the phase for the permanent lists is not called, and a
  // structure change is counted only with version word 3, not with 2. At 30 the phase runs and
  // nothing is counted.
  const std::vector<Case> cases = {{"B#16#18", 3, 0, 1}, {"B#16#18", 2, 0, 0}, {"B#16#1E", 3, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.release) + " " + std::to_string(c.versionWord));
    TearDown();
    SetUp();
    CompileDefault();
    EditInterfaceText("Tq_RELEASE : BYTE := B#16#22", std::string("Tq_RELEASE : BYTE := ") + c.release);
    renv.versionWord = c.versionWord;
    // The environment adds to this counter and survives TearDown and SetUp, so a count from the
    // case before would remain.
    renv.structureChanges = 0;
    phases.permanentLists = 0;
    EXPECT_EQ(kRecoDone, Recompile());
    EXPECT_EQ(c.permanentLists, phases.permanentLists);
    EXPECT_EQ(c.structureChanges, renv.structureChanges);
  }
}

TEST_F(RecompileResultsTest, InterfaceTextWithSyntaxErrorIsReadInBinaryForm) {
  CompileDefault();
  // The stray brackets break the syntax behind the first END_VAR but leave the attribute long
  // enough and the release readable, so the run falls back to the binary form and does not stop.
  EditInterfaceText("END_VAR", "END_VAR ) (");
  EXPECT_EQ(kRecoDoneWithMessages, Recompile());
  EXPECT_EQ((std::vector<std::string>{"1034/-1/0/0/0", "1033/-1/0/0/0"}), Listed());
  EXPECT_TRUE(renv.rebuiltWithoutSymbols);
  EXPECT_EQ("S1 T1 END", Describe(doc.GetBlock()->GetChain(0)));
  EXPECT_EQ("Step1", static_cast<CStep*>(doc.GetBlock()->GetChain(0)->GetHead())->GetName());
}

TEST_F(RecompileResultsTest, SymbolicDataIsLeftOnlineAndWithStampsThatDiffer) {
  struct Case {
    const char* name;
    bool online;
    int stamp;  // attribute changed, 0 none
    std::vector<std::string> messages;
  };
  // In each case that gives up the symbolic data, 1033 closes the list and the
  // rebuilt-without-symbols flag is set. Where a stamp differs, a message naming that stamp comes
  // first.
  const std::vector<Case> cases = {
      {"offline with agreeing stamps", false, 0, {}},
      {"online block", true, 0, {"1033/-1/0/0/0"}},
      {"interface stamps differ", false, 0x1200076, {"1031/-1/0/0/0", "1033/-1/0/0/0"}},
      {"code and text stamps differ", false, 0x12000DA, {"1042/-1/0/0/0", "1033/-1/0/0/0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    CompileDefault();
    if (c.stamp) {
      // An arbitrary stamp that only has to differ from the one it is compared with.
      unsigned char stamp[6] = {1, 2, 3, 4, 5, 6};
      ASSERT_EQ(AUT_OK, AUTSetTimestampAttribute(renv.block, c.stamp, stamp));
    }
    renv.online = c.online;
    EXPECT_EQ(c.messages.empty() ? kRecoDone : kRecoDoneWithMessages, Recompile());
    EXPECT_EQ(c.messages, Listed());
    EXPECT_EQ(!c.messages.empty(), renv.rebuiltWithoutSymbols);
    EXPECT_EQ("S1 T1 END", Describe(doc.GetBlock()->GetChain(0)));
  }
}

TEST_F(RecompileResultsTest, CancelAtEveryPollLeavesTheBlockAndNamesTheCancel) {
  CompileDefault();
  // A full run: how often the key is polled.
  renv.cancelAt = -1;
  ASSERT_EQ(kRecoDone, Recompile());
  // Copied, because the counter is reset in each round below while the loop bound must stay.
  const int polls = renv.polls;
  EXPECT_EQ(12, renv.steps);
  ASSERT_GE(polls, 10);
  for (int k = 1; k <= polls; ++k) {
    SCOPED_TRACE(k);
    TearDown();
    SetUp();
    CompileDefault();
    // cancelAt counts from the start of one run. Without the reset, the polls of the round before
    // would move the cancel or skip it.
    renv.polls = 0;
    renv.steps = 0;
    renv.cancelAt = k;
    phases.interfaceTexts = 0;
    EXPECT_EQ(kRecoCancelled, Recompile());
    EXPECT_TRUE(KeptAsItWas());
    RecoMessage m;
    // Read by mode 3 and not by a walk from mode 1: what it returns has to be the cancel message,
    // whatever else the run has listed.
    EXPECT_EQ(0u, NextRecompileMessage(3, &m));
    EXPECT_EQ(kRecoMsgCancelled, m.number);
    EXPECT_EQ(1, phases.interfaceTexts) << "the interface text is built after a cancel too";
    EXPECT_TRUE(Closed());
  }
}

// Needs no recompiler and no fixture, as the list and its cursor are global. For the same reason
// the test begins and ends by emptying the list that other tests share.
TEST(RecompileMessages, ListCursorAndModes) {
  FreeRecompileMessages();
  RecoMessage m;
  EXPECT_EQ(kRecoCancelled, NextRecompileMessage(1, &m)) << "empty list";
  // The value comes first and the message number second, so 7 is found in m.value and
  // kRecoMsgNetwork in m.number.
  AddRecompileMessage(7, kRecoMsgNetwork, kRecoLocTransition, 12, 1);
  AddRecompileMessage(-1, kRecoMsgInitialSteps, kRecoLocNone, 0, 0);
  ASSERT_EQ(0u, NextRecompileMessage(1, &m));
  EXPECT_EQ(kRecoMsgNetwork, m.number);
  EXPECT_EQ(7, m.value);
  EXPECT_EQ(kRecoLocTransition, m.locationKind);
  EXPECT_EQ(12, m.locationNumber);
  EXPECT_EQ(1u, m.numberKind);
  EXPECT_EQ(0u, m.reserved);
  ASSERT_EQ(0u, NextRecompileMessage(2, &m));
  EXPECT_EQ(kRecoMsgInitialSteps, m.number);
  EXPECT_EQ(kRecoCancelled, NextRecompileMessage(2, &m)) << "after the last";
  EXPECT_EQ(kRecoCancelled, NextRecompileMessage(4, &m)) << "another mode";
  FreeRecompileMessages();
  // Mode 2 depends on a cursor that mode 1 has set. Freeing the list drops it, so moving on gives
  // 1 and not the end-of-list result expected above.
  EXPECT_EQ(1u, NextRecompileMessage(2, &m)) << "the cursor went with the list";
  EXPECT_EQ(kRecoCancelled, NextRecompileMessage(1, &m));
}

}  // namespace recompile_results_test
