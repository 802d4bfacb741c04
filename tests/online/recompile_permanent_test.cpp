// Permanent instructions rebuilt from the networks of the lists before and
// after the sequencer: permanent conditions with their targets, block
// calls with their parameters, bracketed calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/function_call.h"
#include "model/permanent_kop.h"
#include "model/syntax_string.h"
#include "online/recompile_permanent.h"
#include "online/recompile_phases.h"
#include "tests/online/recompile_code_support.h"

namespace recompile_permanent_test {

using recompile_code_support::RecoCodeTest;
using Lines = std::vector<std::string>;

// Each test hands Rebuild the networks of the two permanent lists, then compares List(true) and
// List(false) with expected lines and Messages() with the expected failures. Rebuild calls
// RebuildPermanentInstructions directly, so step actions and transition conditions are not rebuilt
// here.
class RecompilePermanentTest : public RecoCodeTest {
 protected:
  // Step 12 and transition 3; the list before the sequencer in elements 6
  // and on, the list after it behind.
  void Rebuild(const std::vector<Lines>& before, const std::vector<Lines>& after, bool reduced) {
    // The message list is shared by the whole program and outlives a call. A test that rebuilds in
    // a loop would otherwise see the messages of the round before.
    FreeRecompileMessages();
    // Both lists are emptied from the front, because a rebuild adds to whatever the block already
    // holds.
    for (BOOL atBegin : {TRUE, FALSE})
      while (doc.GetBlock()->GetPermanentCount(atBegin) > 0) doc.GetBlock()->RemovePermanentOp(0, atBegin);
    SetNodes({12}, {3});
    Reco().m_reducedRecords = reduced;
    // The two counts are the only marks of where one list ends and the next begins, so they must
    // match the networks inserted below.
    Run().tables.preCount = static_cast<WORD>(before.size());
    Run().tables.postCount = static_cast<WORD>(after.size());
    // Five fixed networks come first, which is why the list before the sequencer starts at element
    // 6. With two networks in `before`, these are elements 6 and 7, and the first one of `after`
    // is element 8.
    std::vector<Lines> networks = {{"BEA"}, {"CLR"}, {"SET", "SPA TRET"}, {"CLR"}, {"SPA SRET"}};
    networks.insert(networks.end(), before.begin(), before.end());
    networks.insert(networks.end(), after.begin(), after.end());
    SetNetworks(networks);
    EXPECT_EQ(0u, RebuildPermanentInstructions(Run()));
  }

  // "target(kind) := expression" or "call [name/section/actual/type/type text ...]".
  std::vector<std::string> List(bool atBegin) {
    // Objects that are neither a condition nor a call add no line, so they would show up only as a
    // shorter list.
    std::vector<std::string> out;
    CBlock* block = doc.GetBlock();
    for (int i = 0; i < block->GetPermanentCount(atBegin ? TRUE : FALSE); ++i) {
      CLObject* op = block->GetPermanentOp(i, atBegin ? TRUE : FALSE);
      if (auto* kop = dynamic_cast<CPermanentKop*>(op)) {
        std::string target, kind;
        kop->GetTexts(target, kind);
        out.push_back(target + "(" + kind + ") := " + Body(kop));
      } else if (auto* call = dynamic_cast<CFunctionCall*>(op)) {
        std::string line = call->GetCallee().GetText();
        // A parameter without an actual value still gets its part of the line, with nothing
        // between the second and third slash.
        for (int p = 0; p < call->GetParamCount(); ++p) {
          CCallParamString* param = call->GetParam(p);
          line += " " + param->GetFormalName() + "/" + param->GetSection() + "/" + param->GetText() + "/" +
                  param->GetDataType() + "/" + param->GetParserText();
        }
        out.push_back(line);
      }
    }
    return out;
  }
  std::string Condition(const std::string& target, const std::string& kind, const std::string& expression) {
    return target + "(" + kind + ") := " + AsWritten(expression);
  }
};

TEST_F(RecompilePermanentTest, TheReducedFormGivesConditionsAndCallsAtTheirPositions) {
  // The target's instruction gives the kind: "=" leaves it empty, S and R become "S" and "R". A
  // network may start with or without CLR, and the jump to PREX or the BEA that ends a list adds
  // no instruction of its own.
  Rebuild({{"CLR", "U E 1.0", "= A 4.0"}, {"CALL FC 5", "SPA PREX"}},
          {{"CLR", "U E 1.1", "UN M 2.0", "S M 1.0"}, {"O E 2.0", "O E 2.1", "R M 1.1"}, {"CALL FB 10,DB 20", "BEA"}},
          true);
  EXPECT_EQ((Lines{Condition("A4.0", "", "E1.0"), "FC5"}), List(true));
  EXPECT_EQ((Lines{Condition("M1.0", "S", "E1.1 AND NOT M2.0"), Condition("M1.1", "R", "E2.0 OR E2.1"),
                   "FB10,DB20"}),
            List(false));
  EXPECT_TRUE(Messages().empty());
  // A rebuilt instruction carries its element number as object id: 5 fixed networks plus the
  // second of the list before give 7, and the first of the list after gives 8.
  EXPECT_EQ(doc.GetBlock()->GetPermanentOp(1, TRUE), doc.GetBlock()->GetObjectForId(7));
  EXPECT_EQ(doc.GetBlock()->GetPermanentOp(0, FALSE), doc.GetBlock()->GetObjectForId(8));
}

TEST_F(RecompilePermanentTest, TheCriteriaFormReadsItsCriteriaBitsFromTheInstance) {
  // E1.0 is stored in DIX 20.0 and the comparison of MW4 with 7 in DIX 20.1. After NOP 1 the logic
  // reads only these bits, so each has to be replaced by its criterion to give E1.0 OR MW4 <I 7.
  // DIX 20.2 takes the result and must not appear in the text.
  Rebuild({{"CLR", "U E 1.0", "= DIX 20.0", "L MW 4", "L 7", "<I", "= DIX 20.1", "NOP 1", "U DIX 20.0", "O",
            "U DIX 20.1", "= DIX 20.2", "= A 4.0", "SPA PREX"}},
          {}, false);
  EXPECT_EQ((Lines{Condition("A4.0", "", "E1.0 OR MW4 <I 7")}), List(true));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(RecompilePermanentTest, CallsNameTheirParametersByTheCalledInterface) {
  // Parameters are numbered through all sections in declaration order: 1 is A, 2 is S, 3 is B and
  // 4 is C.
  CalledBlock(AUT_TYPE_FC, "Mix", 5,
              "VAR_INPUT\n  A : INT;\n  S : STRING[12];\nEND_VAR\nVAR_OUTPUT\n  B : BOOL;\nEND_VAR\n"
              "VAR_IN_OUT\n  C : WORD;\nEND_VAR\n");
  Rebuild({{"CALL FC 5 | 1=MW 30 | 3=M 3.0 | 4=#TqS[1].X", "SPA PREX"}}, {}, true);
  // The call passes nothing for number 2, so S keeps an empty actual value. The index 1 in
  // #TqS[1].X stands for the first step, whose number is 12, hence S012.X.
  EXPECT_EQ((Lines{"FC5 A/IN/MW30/INT/INT S/IN//STRING[12]/STRING[12] B/OUT/M3.0/BOOL/BOOL "
                   "C/IN_OUT/S012.X/WORD/WORD"}),
            List(true));
}

TEST_F(RecompilePermanentTest, BracketedCallsTakeTheirInstanceAsDataBlock) {
  // The jump to PREX stands in the first of two networks here, and the call behind it is still
  // expected: the jump does not end the list.
  Rebuild({{"BLD 1", "AUF DI 20", "CALL FB 10", "BLD 2", "SPA PREX"}, {"BLD 1", "CALL FC 7", "BLD 2"}}, {}, true);
  EXPECT_EQ((Lines{"FB 10,DB 20", "FC 7"}), List(true));
}

// A network that holds no instruction gives its message with its element
// number; the instructions around it keep their places.
TEST_F(RecompilePermanentTest, ANetworkOfNoInstructionGivesItsMessage) {
  const std::vector<Lines> failing = {
      {"CLR", "SET", "= A 4.0"},                            // no condition starts with SET
      {"CLR", "U E 1.0", "T MW 2"},                         // no assignment at its end
      {"CALL FC 5", "U E 1.0", "= A 4.0"},                  // a call and more
      {"BLD 1", "AUF DI 20", "CALL FB 10", "SPA PREX"},    // a bracket never closed
      {"BLD 1", "AUF DB 20", "CALL FB 10", "BLD 2"},       // an instance without the letter I
      {"CLR", "U E 1.0", "= DIX 0.0", "U DIX 0.0", "= A 4.0"},  // criteria without separator
  };
  for (const Lines& network : failing) {
    SCOPED_TRACE(network[1]);
    // The faulty network stands between two good calls, so the test also shows that reading goes
    // on behind it. It is the second network of the list and therefore element 7 in the message.
    Rebuild({{"CLR", "CALL FC 4"}, network, {"CALL FC 5", "SPA PREX"}}, {}, false);
    EXPECT_EQ((Lines{"FC4", "FC5"}), List(true));
    EXPECT_EQ((Lines{"1041/1/7/1"}), Messages());
  }
}

TEST_F(RecompilePermanentTest, AnEmptyNetworkIsNoInstruction) {
  // The empty network still counts in preCount and takes element 6, but it yields neither an
  // instruction nor a message.
  Rebuild({{}, {"CALL FC 5", "SPA PREX"}}, {}, true);
  EXPECT_EQ((Lines{"FC5"}), List(true));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(RecompilePermanentTest, TheCancelKeyIsPolledBeforeEachNetwork) {
  // Polls 1 and 2 come before FC 5 and FC 6, and poll 3 comes before FC 7 and throws. The two
  // calls already added stay in the block, since this phase does not take back its own work.
  env.cancelAt = 3;
  EXPECT_THROW(Rebuild({{"CALL FC 5"}, {"CALL FC 6"}}, {{"CALL FC 7", "BEA"}}, true), CRecompileCancel);
  EXPECT_EQ((Lines{"FC5", "FC6"}), List(true));
}

}  // namespace recompile_permanent_test
