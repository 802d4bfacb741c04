// Chains rebuilt from the topology tables of a compiled block: the node
// structure of linear chains, branches, jumps and chain ends, the checks of
// damaged tables, and the marking of the initial steps.
#include "online/recompile_chains.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front/compiler_settings.h"
#include "model/block.h"
#include "model/node.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "tests/model/fixture.h"
#include "tests/online/recompile_support.h"

namespace recompile_chains_test {

using Table = std::vector<int>;

// The tables of one block; entry 0 of each belongs to the heads.
struct Tables {
  int steps = 0, transitions = 0, chains = 1;
  Table ntts, ptts, assb, assj, nstt, pstt, lstt, atab, ataj, sini;
};

RecoByteTable Bytes(const Table& t) {
  RecoByteTable out;
  for (int v : t) out.push_back(static_cast<uint8_t>(v));
  return out;
}

Table Identity(int n) {
  Table t;
  for (int i = 0; i <= n; ++i) t.push_back(i);
  return t;
}

class RecompileChainsTest : public ModelTest {
 protected:
  // Runs the rebuild into the fixture's block: the first failing code, or 0.
  DWORD Rebuild(const Tables& t, bool* initialOk = nullptr) {
    target = std::make_unique<CTestDoc>();
    run = std::make_unique<CRecompileRun>(CRecompileRun{reco, env, target.get(), *target->GetBlock(),
                                                        target->GetBlock()->GetSettings(), {}, nullptr, {}, FALSE, {}});
    RecoTables& r = run->tables;
    r.tCount = static_cast<BYTE>(t.transitions);
    r.sCount = static_cast<BYTE>(t.steps);
    r.sqCount = static_cast<BYTE>(t.chains);
    r.ntts = Bytes(t.ntts);
    r.ptts = Bytes(t.ptts);
    r.assb = Bytes(t.assb.empty() ? Identity(t.steps) : t.assb);
    r.assj = Bytes(t.assj.empty() ? Identity(t.steps) : t.assj);
    r.nstt = Bytes(t.nstt);
    r.pstt = Bytes(t.pstt);
    r.lstt = Bytes(t.lstt.empty() ? Table(t.transitions + 1, 0) : t.lstt);
    r.atab = Bytes(t.atab.empty() ? Identity(t.transitions) : t.atab);
    r.ataj = Bytes(t.ataj.empty() ? Identity(t.transitions) : t.ataj);
    r.sini = Bytes(t.sini.empty() ? Table{2, 1, 0} : t.sini);
    chains = std::make_unique<CRecompileChains>(*run);
    for (auto phase : {&CRecompileChains::BuildChains, &CRecompileChains::ConnectDeferredJoins,
                       &CRecompileChains::InsertJumpDestinations, &CRecompileChains::MakeChainObjects})
      if (const DWORD rc = ((*chains).*phase)()) return rc;
    const bool ok = chains->MarkInitialSteps();
    if (initialOk) *initialOk = ok;
    return 0;
  }

  // The chains in walk order, branch rows included.
  std::vector<std::string> Chains() {
    std::vector<std::string> out;
    CBlock* b = target->GetBlock();
    for (size_t i = 0; i < b->GetChainCount(); ++i) out.push_back(Describe(Walk(b->GetChain(i))));
    return out;
  }

  recompile_support::CRecompileEnvDouble env;
  CVK2Recompiler reco{&doc};
  std::unique_ptr<CRecompileRun> run;
  std::unique_ptr<CTestDoc> target;
  std::unique_ptr<CRecompileChains> chains;
};

// One chain S1 T1 S2 T2 and the chain end.
Tables Linear() {
  Tables t;
  t.steps = 2;
  t.transitions = 2;
  t.ntts = {0, 1, 2};
  t.ptts = {0, 0, 1};
  t.nstt = {0, 2, 0};
  t.pstt = {0, 1, 2};
  return t;
}

TEST_F(RecompileChainsTest, ChartsFromTables) {
  struct Case {
    const char* name;
    Tables tables;
    std::vector<std::string> chains;
  };
  Tables jump = Linear();
  jump.lstt = {0, 0, 1};
  jump.nstt = {0, 2, 1};
  // S1 then an alternative branch T1 | T2, both to S2, T3 chain end.
  Tables alt;
  alt.steps = 2;
  alt.transitions = 3;
  alt.ntts = {0, 1, 3};
  alt.ptts = {0, 0, 1};
  alt.nstt = {0, 2, 2, 0};
  alt.pstt = {0, 1, 1, 2};
  alt.atab = {0, 2, 1, 3};
  alt.ataj = {0, 2, 1, 3};
  // S1 T1, a simultaneous branch S2 | S3 joined before T2, S4 T3 end.
  Tables sim;
  sim.steps = 4;
  sim.transitions = 3;
  sim.ntts = {0, 1, 2, 2, 3};
  sim.ptts = {0, 0, 1, 1, 2};
  sim.nstt = {0, 2, 4, 0};
  sim.pstt = {0, 1, 2, 4};
  sim.assb = {0, 1, 3, 2, 4};
  sim.assj = {0, 1, 3, 2, 4};
  // Two chains: S1 T1 end and S2 T2 end.
  Tables two;
  two.steps = 2;
  two.transitions = 2;
  two.chains = 2;
  two.ntts = {0, 1, 2};
  two.ptts = {0, 0, 0};
  two.nstt = {0, 0, 0};
  two.pstt = {0, 1, 2};
  const std::vector<Case> cases = {
      {"linear chain with its end", Linear(), {"S1 T1 S2 T2 END"}},
      {"jump back to the first step", jump, {"D S1 T1 S2 T2 J"}},
      {"alternative branch", alt, {"S1 AB T1 AE AB T2 AE S2 T3 END"}},
      {"simultaneous branch", sim, {"S1 T1 SB S2 SE SB S3 SE T2 S4 T3 END"}},
      {"two chains", two, {"S1 T1 END", "S2 T2 END"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(0u, Rebuild(c.tables));
    EXPECT_EQ(c.chains, Chains());
  }
}

// S1 T1, simultaneous S2 | S3 whose join names S3 as its key, T2 S4 T3 end:
// the walk reaches S2 before the key exists and joins it afterwards.
Tables KeyWalkedLater() {
  Tables t;
  t.steps = 4;
  t.transitions = 3;
  t.ntts = {0, 1, 2, 2, 3};
  t.ptts = {0, 0, 1, 1, 2};
  t.nstt = {0, 2, 4, 0};
  t.pstt = {0, 1, 3, 4};
  t.assb = {0, 1, 3, 2, 4};
  t.assj = {0, 1, 3, 2, 4};
  return t;
}

TEST_F(RecompileChainsTest, JoinWhoseKeyIsWalkedLaterIsConnectedAfterTheWalks) {
  ASSERT_EQ(0u, Rebuild(KeyWalkedLater()));
  CStep* s2 = run->StepAt(2);
  CStep* s3 = run->StepAt(3);
  ASSERT_NE(nullptr, s2->m_succ);
  ASSERT_NE(nullptr, s3->m_succ);
  EXPECT_EQ(kTypeSimEnd, s2->m_succ->GetType());
  EXPECT_EQ(s3->m_succ, s2->m_succ->m_left) << "the key's end leads the row";
  EXPECT_EQ(s2, s2->m_succ->m_pred);
  EXPECT_EQ(run->TransitionAt(2), s3->m_succ->m_succ);
}

TEST_F(RecompileChainsTest, JumpDestinationsStandBeforeTheTargetLatestNearest) {
  // S1 T1 S2, then an alternative branch T2 (jump to S1) | T3 (jump to S1).
  Tables t;
  t.steps = 2;
  t.transitions = 3;
  t.ntts = {0, 1, 2};
  t.ptts = {0, 0, 1};
  t.nstt = {0, 2, 1, 1};
  t.pstt = {0, 1, 2, 2};
  t.lstt = {0, 0, 1, 1};
  t.atab = {0, 1, 3, 2};
  ASSERT_EQ(0u, Rebuild(t));
  CStep* s1 = run->StepAt(1);
  CNode* nearest = s1->m_pred;
  ASSERT_NE(nullptr, nearest);
  ASSERT_EQ(kTypeDestOfJump, nearest->GetType());
  ASSERT_NE(nullptr, nearest->m_pred);
  EXPECT_EQ(kTypeDestOfJump, nearest->m_pred->GetType());
  EXPECT_EQ(nullptr, nearest->m_pred->m_pred) << "the first destination heads the chain";
  EXPECT_EQ(nearest->m_pred, target->GetBlock()->GetChain(0)->GetHead());
  // Each destination and its jump are partners; the later jump is the nearer one.
  EXPECT_EQ(nearest, run->TransitionAt(3)->m_succ->m_right);
  EXPECT_EQ(run->TransitionAt(3)->m_succ, nearest->m_right);
  EXPECT_EQ(nearest->m_pred, run->TransitionAt(2)->m_succ->m_right);
}

TEST_F(RecompileChainsTest, DamagedTablesAreRejected) {
  struct Case {
    const char* name;
    Tables tables;
  };
  auto with = [](auto change) {
    Tables t = Linear();
    change(t);
    return t;
  };
  const std::vector<Case> cases = {
      {"chain count differs from the chain heads", with([](Tables& t) { t.chains = 2; })},
      {"transition table one entry short", with([](Tables& t) { t.nstt = {0, 2}; })},
      {"step table one entry long", with([](Tables& t) { t.ptts = {0, 0, 1, 0}; })},
      {"step number beyond the steps", with([](Tables& t) { t.nstt = {0, 3, 0}; })},
      {"transition number beyond the transitions", with([](Tables& t) { t.ntts = {0, 1, 9}; })},
      {"ASSB of the heads not 0", with([](Tables& t) { t.assb = {1, 1, 2}; })},
      {"ring that never comes back", with([](Tables& t) {
         t.transitions = 3;
         t.nstt = {0, 2, 0, 0};
         t.pstt = {0, 1, 2, 2};
         t.lstt = {0, 0, 0, 0};
         t.atab = {0, 1, 3, 2};
         t.ataj = {0, 1, 3, 3};
         t.ntts = {0, 1, 2};
       })},
      {"a step reached twice", with([](Tables& t) { t.nstt = {0, 1, 0}; })},
      {"jump without target", with([](Tables& t) {
         t.lstt = {0, 0, 1};
         t.nstt = {0, 2, 0};
       })},
      {"no step at all", with([](Tables& t) {
         t.steps = 0;
         t.transitions = 0;
         t.chains = 0;
         t.ntts = t.ptts = t.assb = t.assj = {0};
         t.nstt = t.pstt = t.lstt = t.atab = t.ataj = {0};
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(0u, Rebuild(c.tables));
  }
}

TEST_F(RecompileChainsTest, RingOf256MembersIsRejected) {
  // S1 opens an alternative branch of 255 transitions whose ring does not
  // close within them.
  Tables t;
  t.steps = 1;
  t.transitions = 255;
  t.ntts = {0, 1};
  t.ptts = {0, 0};
  t.nstt.assign(256, 0);
  t.pstt.assign(256, 1);
  t.pstt[0] = 0;
  t.atab = Identity(255);
  for (int i = 1; i < 255; ++i) t.atab[i] = i + 1;
  t.atab[255] = 2;  // back to the second member: the ring never reaches 1 again
  EXPECT_NE(0u, Rebuild(t));
}

TEST_F(RecompileChainsTest, InitialStepsFromSini) {
  struct Case {
    const char* name;
    Table sini;
    bool usable;
    std::vector<bool> initial;  // steps 1, 2
  };
  const std::vector<Case> cases = {
      {"one initial step", {2, 1, 0}, true, {true, false}},
      {"two initial steps", {3, 2, 1}, true, {true, true}},
      {"no initial step", {1, 0, 0}, true, {false, false}},
      {"count 0", {0, 1, 0}, false, {false, false}},
      {"count beyond the table", {4, 1, 2}, false, {false, false}},
      {"step beyond the steps, marks made before stay", {3, 1, 7}, false, {true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tables t = Linear();
    t.sini = c.sini;
    bool usable = !c.usable;
    ASSERT_EQ(0u, Rebuild(t, &usable));
    EXPECT_EQ(c.usable, usable);
    EXPECT_EQ(c.initial[0], run->StepAt(1)->m_initial != FALSE);
    EXPECT_EQ(c.initial[1], run->StepAt(2)->m_initial != FALSE);
  }
}

}  // namespace recompile_chains_test
