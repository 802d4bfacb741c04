// Step actions rebuilt from step networks in the statement forms of the
// step action generator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/recompile_phases.h"
#include "tests/online/recompile_code_support.h"

namespace recompile_actions_test {

using recompile_code_support::FixtureInterface;
using recompile_code_support::RecoCodeTest;
using Lines = std::vector<std::string>;

// Feeds statement lists to the step action phase and compares the actions it leaves on the steps.
// A table-driven test hands one network at a time to the helper below, which sets up two steps,
// runs the phase and returns its code, 0 meaning success; the actions are then read from the step
// at table index 1. The tests for a lost name, a missing network and a cancel set up nodes and
// networks themselves, because they need both steps' networks or a change between setup and run.
// Nodes and networks have to be in place before the phase runs.
class RecompileActionsTest : public RecoCodeTest {
 protected:
  // One step (table index 1, number 12) whose network is `network`; the
  // step (2, number 7) is the target of step switches.
  DWORD Rebuild(const Lines& network) {
    // The position in this list is the table index used in #TqS[n] and in step switches; the value
    // is the number an action shows. So a network that loads index 2 gives S7, not S2.
    SetNodes({12, 7}, {});
    // The steps' networks follow three leading elements: the fourth belongs to index 1, the fifth
    // to index 2. The second step gets a bare return jump, so it adds no action and cannot fail
    // the run.
    SetNetworks({{"BEA"}, {"BEA"}, {"BEA"}, network, {"SPA SRET"}});
    return RebuildStepActions(Run());
  }
};

struct Case {
  const char* what;
  Lines network;
  Lines actions;  // text|operand 1 (or call)|operand 2
};

TEST_F(RecompileActionsTest, EveryStatementFormGivesItsAction) {
  // The event member gives the prefix, with X read as N, though TF, D, L and CALL show no N. A
  // negated LA adds the C suffix: S1 with UN LA and R T 1 gives S1 TRC. In a step switch the first
  // load is the target's table index and the second matches the number in the Y label. An operator
  // keeps the load order, while SLW swaps it: loading MW14, then MW12 gives MW12 SHL MW14.
  const std::vector<Case> cases = {
      {"a network of its return jump only", {"SPA SRET"}, {}},
      {"a network of its block end only", {"BEA"}, {}},
      {"N without event", {"U #TqS[1].X", "= M 1.0", "SPA SRET"}, {"N|M1.0|"}},
      {"S on an event", {"U #TqS[1].S1", "S M 1.0", "SPA SRET"}, {"S1 S|M1.0|"}},
      {"R of an operand", {"U #TqS[1].S0", "R M 1.0", "SPA SRET"}, {"S0 R|M1.0|"}},
      {"TR with the interlock suffix", {"U #TqS[1].S1", "UN #TqS[1].LA", "R T 1", "SPA SRET"}, {"S1 TRC|T1|"}},
      {"CR of a counter", {"U #TqS[1].S0", "R Z 1", "SPA SRET"}, {"S0 CR|Z1|"}},
      {"CU and CD", {"U #TqS[1].S1", "ZV Z 1", "U #TqS[1].V0", "ZR Z 2", "SPA SRET"}, {"S1 CU|Z1|", "V0 CD|Z2|"}},
      {"CS with its value", {"U #TqS[1].S1", "L MW 22", "S Z 1", "SPA SRET"}, {"S1 CS|Z1|MW22"}},
      {"TL, TD and TF",
       {"U #TqS[1].S1", "L MW 20", "SV T 1", "U #TqS[1].L1", "L MW 20", "SS T 2", "U #TqS[1].X", "L MW 20",
        "SA T 3", "SPA SRET"},
       {"S1 TL|T1|MW20", "L1 TD|T2|MW20", "TF|T3|MW20"}},
      {"ON names the target step by its number",
       {"U #TqS[1].S1", "L 2", "L 2", "NOP 1", "SPB SEIN", "Y2: NOP 0", "SPA SRET"},
       {"S1 ON|S7|"}},
      {"OFF with the suffix after the loads",
       {"U #TqS[1].R1", "L 2", "L 3", "UN #TqS[1].LA", "NOP 0", "SPB SAUS", "Y3: NOP 0", "SPA SRET"},
       {"R1 OFFC|S7|"}},
      {"every step off", {"U #TqS[1].A1", "L 1", "L 0", "SPB RSX", "X0: NOP 0", "SPA SRET"}, {"A1 OFF|S_ALL|"}},
      {"a simple assignment",
       {"U #TqS[1].X", "SPBN _0", "L MW 12", "T MW 10", "_0: NOP 0", "SPA SRET"},
       {"N|MW10 := MW12|"}},
      {"a counter value with the suffix",
       {"U #TqS[1].X", "UN #TqS[1].LA", "SPBN _0", "LC Z 1", "T MW 10", "_0: NOP 0", "SPA SRET"},
       {"NC|MW10 := Z1|"}},
      {"an operator", {"U #TqS[1].X", "SPBN _0", "L MW 12", "L MW 14", "+I", "T MW 10", "_0: NOP 0", "SPA SRET"},
       {"N|MW10 := MW12 + MW14|"}},
      {"a shift loads its operands in reverse",
       {"U #TqS[1].X", "SPBN _0", "L MW 14", "L MW 12", "SLW", "T MW 10", "_0: NOP 0", "SPA SRET"},
       {"N|MW10 := MW12 SHL MW14|"}},
      {"a function", {"U #TqS[1].X", "SPBN _0", "L MD 12", "NEGD", "T MD 10", "_0: NOP 0", "SPA SRET"},
       {"N|MD10 := NEG( MD12 )|"}},
      {"D and L", {"L T#5S", "L #TqS[1].T", "<D", "U #TqS[1].X", "= A 4.2", "L T#2S", "L #TqS[1].T", ">D",
                   "U #TqS[1].X", "UN #TqS[1].LA", "= A 4.3", "SPA SRET"},
       {"D|A4.2|T#5s", "LC|A4.3|T#2s"}},
      {"a call", {"U #TqS[1].S1", "SPBN C0", "CALL FC 5", "C0: SET", "SPA SRET"}, {"S1 CALL|FC5|"}},
      {"an operand of the step record in the chart's form",
       {"U #TqS[1].X", "= #TqS[2].V1", "SPA SRET"},
       {"N|S007.V1|"}},
      {"a bracketed call with its instance",
       {"U #TqS[1].X", "SPBN C0", "BLD 1", "AUF DI 20", "CALL FB 10", "BLD 2", "C0: SET", "SPA SRET"},
       {"CALL|FB 10,DB 20|"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(0u, Rebuild(c.network));
    // The whole list is compared, so a row passes only if no action of the row before is left on
    // the step.
    EXPECT_EQ(c.actions, Actions(StepAt(1)));
  }
}

// Code that follows no statement form ends the phase with a code; the
// actions read before it stay.
TEST_F(RecompileActionsTest, CodeOfNoFormEndsThePhaseKeepingTheActionsBeforeIt) {
  // An empty list means the failing statement came first and left no partial action. In the last
  // row the jump ends the reading early: M1.0 is kept, M1.1 never appears. Index 9 fails because
  // only two nodes exist.
  const std::vector<Case> cases = {
      {"an event on no step record member", {"U #TqS[1].X", "= M 1.0", "U #TqS[1].TT", "= M 1.1", "SPA SRET"},
       {"N|M1.0|"}},
      {"an event on an operand outside the instance", {"U M 2.0", "= M 1.0", "SPA SRET"}, {}},
      {"a load that starts no time action", {"L MW 2", "T MW 4", "SPA SRET"}, {}},
      {"a step switch to a step without node", {"U #TqS[1].S1", "L 9", "L 2", "NOP 1", "SPB SEIN", "SPA SRET"}, {}},
      {"a call not closed by SET", {"U #TqS[1].S1", "SPBN C0", "CALL FC 5", "SPA SRET"}, {}},
      {"an unclosed bracket", {"U #TqS[1].S1", "SPBN C0", "BLD 1", "CALL FC 5", "SPA SRET"}, {}},
      {"an assignment that stores nothing", {"U #TqS[1].X", "SPBN _0", "L MW 12", "NOP 0", "SPA SRET"}, {}},
      {"a return jump inside the network", {"U #TqS[1].X", "= M 1.0", "SPA SRET", "U #TqS[1].X", "= M 1.1"},
       {"N|M1.0|"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Any nonzero code passes; the rows do not pin which one.
    EXPECT_NE(0u, Rebuild(c.network));
    EXPECT_EQ(c.actions, Actions(StepAt(1)));
  }
}

// A name the block's interface no longer has: the action is rebuilt, the
// document counts an action change, and the host code is reported once in
// the recompiler's life.
TEST_F(RecompileActionsTest, ANameTheInterfaceLostCountsAsAnActionChange) {
  // Cutting four characters removes the length of "VAR\n", which the new prefix supplies again
  // with GONE declared first.
  SetInterface(std::string("VAR\n  GONE : BOOL;\n") + FixtureInterface().substr(4));
  SetNodes({12, 7}, {});
  SetNetworks({{"BEA"}, {"BEA"}, {"BEA"}, {"U #TqS[1].X", "= #GONE", "SPA SRET"}, {"U #TqS[2].X", "= #GONE"}});
  // GONE is declared while the networks are set and gone when the phase runs; swapping these steps
  // would not test a lost name.
  SetInterface(FixtureInterface());
  EXPECT_EQ(0u, RebuildStepActions(Run()));
  EXPECT_EQ((Lines{"N|#GONE|"}), Actions(StepAt(1)));
  EXPECT_EQ((Lines{"N|#GONE|"}), Actions(StepAt(2)));
  // Each step has one action on #GONE, so the changes add up to 2 while the host warning below
  // stays at 1.
  EXPECT_EQ(2, env.actionChanges);
  EXPECT_EQ(1u, Reco().m_hostWarning);
}

// A step whose network element is missing from the code section.
TEST_F(RecompileActionsTest, AMissingStepNetworkIsACode) {
  SetNodes({12, 7}, {});
  // Four elements where two steps need five: the second step's network is the one missing.
  SetNetworks({{"BEA"}, {"BEA"}, {"BEA"}, {"SPA SRET"}});
  EXPECT_EQ(kRecoCodeElementSize, RebuildStepActions(Run()));
  EXPECT_TRUE(Actions(StepAt(1)).empty());
}

// The cancel key is polled once per step network.
TEST_F(RecompileActionsTest, TheCancelKeyIsPolledBeforeEachStep) {
  SetNodes({12, 7}, {});
  SetNetworks({{"BEA"}, {"BEA"}, {"BEA"}, {"U #TqS[1].X", "= M 1.0", "SPA SRET"}, {"SPA SRET"}});
  // The first poll lets step 1 through and the second, before step 2, cancels. The exception
  // leaves step 1's action in place, and no third poll follows.
  env.cancelAt = 2;
  EXPECT_THROW(RebuildStepActions(Run()), CRecompileCancel);
  EXPECT_EQ((Lines{"N|M1.0|"}), Actions(StepAt(1)));
  EXPECT_EQ(2, env.polls);
}

}  // namespace recompile_actions_test
