// A block source text as the writer writes it imports into a block that
// writes the same text again, byte for byte, in the symbolic and in the
// program form; and a block built through the model writes a text whose
// import writes it again.
#include <gtest/gtest.h>

#include "model/act_list.h"
#include "model/function_call.h"
#include "model/permanent_kop.h"
#include "model/step.h"
#include "model/transition.h"
#include "tests/model/source_import_support.h"

namespace source_import_roundtrip_test {

[[maybe_unused]] ::testing::Environment* const g_source_parser_class =
    ::testing::AddGlobalTestEnvironment(new SourceParserClass(SRCPARSE_SERVER));

// Chain 1: S1 Fill (initial) with supervision and actions, T1 Start into a
// simultaneous branch Heat | Stir, T2 Done jumping back to Fill; chain 2:
// Drain, T3 Empty, chain end; permanent operations before and after.
const char* const kTankBody =
    "PERM_CONDITION_AT_BEGIN\n"
    "M5.0 (=) := E5.0\n"
    "END_PERM_CONDITION\n"
    "\n"
    "PERM_CONDITION_AT_BEGIN\n"
    "(FC20) (SYM_CALL   EN := M6.0)\n"
    "END_PERM_CONDITION\n"
    "\n"
    "INITIAL_STEP Fill (*$_NUM 1*):\n"
    "(*$_COM Fill@opens ( *valve* )*)\n"
    "\n"
    "SUPERVISION\n"
    " CONDITION :=  E1.0\n"
    "END_SUPERVISION\n"
    "M1.0   (S)\n"
    "(FB10,DB10) (SYM_CALL   IN1 := E1.0   IN2 := \xC2\xA7"
    "A B\xC2\xA7)\n"
    "END_STEP\n"
    "\n"
    "STEP Heat (*$_NUM 2*):\n"
    "INTERLOCK\n"
    " CONDITION :=  E2.0\n"
    "END_INTERLOCK\n"
    "END_STEP\n"
    "\n"
    "STEP Stir (*$_NUM 3*):\n"
    "END_STEP\n"
    "\n"
    "STEP Drain (*$_NUM 4*):\n"
    "END_STEP\n"
    "\n"
    "TRANSITION Start (*$_NUM 1*)\n"
    "  FROM Fill\n"
    "  TO (Heat, Stir) :\n"
    "CONDITION :=  E0.0 AND E0.1\n"
    "END_TRANSITION\n"
    "\n"
    "TRANSITION Done (*$_NUM 2*)\n"
    "  FROM ( Heat, Stir) \n"
    "  TO Fill (*$_JUMP*)\n"
    "CONDITION :=  E3.0\n"
    "END_TRANSITION\n"
    "\n"
    "TRANSITION Empty (*$_NUM 3*)\n"
    "  FROM Drain\n"
    "  TO (*$_END*)\n"
    "END_TRANSITION\n"
    "\n"
    "PERM_CONDITION_AT_END\n"
    "(FC21) (SYM_CALL)\n"
    "END_PERM_CONDITION\n"
    "\n";

// Alternative branches: Fill leads to Heat or Cool, both to Drain (in the
// writer's order: steps by chain columns, transitions by rows).
const char* const kAlternativeBody =
    "INITIAL_STEP Fill (*$_NUM 1*):\n"
    "M1.0   (S)\n"
    "END_STEP\n"
    "\n"
    "STEP Cool (*$_NUM 3*):\n"
    "M1.1   (D   T#5S)\n"
    "END_STEP\n"
    "\n"
    "STEP Drain (*$_NUM 4*):\n"
    "END_STEP\n"
    "\n"
    "STEP Heat (*$_NUM 2*):\n"
    "END_STEP\n"
    "\n"
    "TRANSITION Hot (*$_NUM 1*)\n"
    "  FROM Fill\n"
    "  TO Heat\n"
    "CONDITION :=  E1.0\n"
    "END_TRANSITION\n"
    "\n"
    "TRANSITION Warm (*$_NUM 3*)\n"
    "  FROM Heat\n"
    "  TO Drain\n"
    "END_TRANSITION\n"
    "\n"
    "TRANSITION Cold (*$_NUM 2*)\n"
    "  FROM Fill\n"
    "  TO Cool\n"
    "CONDITION :=  E1.1\n"
    "END_TRANSITION\n"
    "\n"
    "TRANSITION Chilled (*$_NUM 4*)\n"
    "  FROM Cool\n"
    "  TO Drain\n"
    "END_TRANSITION\n"
    "\n"
    "TRANSITION Again (*$_NUM 5*)\n"
    "  FROM Drain\n"
    "  TO Fill (*$_JUMP*)\n"
    "END_TRANSITION\n"
    "\n";

const char* const kVersion5100Head =
    "PROGRAM Mixer\n"
    "(*$_COM first line\n"
    "second line*)\n"
    "\n"
    "{ Z9_linklist := Prog1; Prog2;  }\n"
    "\n"
    "(*$_CMPSET\n"
    "         Z9Takro-Version: 5100\n"
    "         WarningLevel: None\n"
    "         FBInterface: UserDefined\n"
    "         SSBLevel: LowMem\n"
    "         ASMsgLevel: YesAndSend\n"
    "         TargetMachine: KX500\n"
    "         RuntimeBlock: FC \n"
    "         CritAvail: T\n"
    "         SSkipOn: T\n"
    "         AckReq: F\n"
    "         SyncAvail: T\n"
    "         PermILMan: T\n"
    "         SWMLocked: T\n"
    "         InitVarStat: 4000000000\n"
    "         SaveSwitching: T\n"
    "*)\n"
    "\n"
    "(*$_SETTINGS\n"
    "         ProgLang: FBD\n"
    "*)\n"
    "\n"
    "VAR_INPUT\n"
    "  start : BOOL;\n"
    "END_VAR\n"
    "\n";

const char* const kProgramBody =
    "INITIAL_STEP S1 (*$_NUM 1*):\n"
    "M1.0   (S) ; \n"
    "END_STEP\n"
    "\n"
    "TRANSITION T1 (*$_NUM 1*)\n"
    "  FROM S1\n"
    "  TO (*$_END*)\n"
    "  :=  E0.0 ; \n"
    "END_TRANSITION\n"
    "\n";


// Marked deleted nodes, a comment over lines, a condition with groups and
// negations, and a permanent call whose parameters go over two lines.
const char* const kDetailBody =
    "INITIAL_STEP S1 (*$_NUM 1*):\n"
    "(*$_COM title@first\n"
    "second ( *line* )*)\n"
    "\n"
    "INTERLOCK\n"
    " CONDITION :=  E1.0 AND (E1.1 OR NOT E1.2)\n"
    "END_INTERLOCK\n"
    "M1.0   (S)\n"
    "END_STEP\n"
    "\n"
    "STEP (*$_DELETE*) S2 (*$_NUM 2*):\n"
    "END_STEP\n"
    "\n"
    "TRANSITION T1 (*$_NUM 1*)\n"
    "  FROM S1\n"
    "  TO S2\n"
    "END_TRANSITION\n"
    "\n"
    "TRANSITION (*$_DELETE*) T2 (*$_NUM 2*)\n"
    "  FROM S2\n"
    "  TO (*$_END*)\n"
    "END_TRANSITION\n"
    "\n"
    "PERM_CONDITION_AT_END\n"
    "(FC21) (SYM_CALL   P0 := M0.0   P1 := M0.1   P2 := M0.2   P3 := M0.3   P4 := M0.4\n"
    "                  P5 := M0.5)\n"
    "END_PERM_CONDITION\n"
    "\n";

TEST(SourceRoundTrip, TextsComeBackByteForByte) {
  const struct {
    const char* what;
    std::string text;
    int form;
  } cases[] = {
      {"simultaneous branch, jump, two chains, permanent operations",
       SourceHead("FUNCTION_BLOCK \"Tank\"", "Tank ( *demo* )") + kTankBody + "END_FUNCTION_BLOCK\n",
       kSourceSymbolic},
      {"alternative branches", SourceHead("FUNCTION_BLOCK FB7") + kAlternativeBody + "END_FUNCTION_BLOCK\n",
       kSourceSymbolic},
      {"deleted nodes, comment over lines, groups, a call over lines",
       SourceHead() + kDetailBody + "END_FUNCTION_BLOCK\n", kSourceSymbolic},
      {"program form, version 5100, interface, linked programs",
       std::string(kVersion5100Head) + kProgramBody + "END_PROGRAM\n", kSourceProgram},
  };
  for (const auto& c : cases) {
    CImportFixture f;
    ASSERT_EQ(f.Import(c.text), 1) << c.what << "\n" << testing::PrintToString(f.Messages());
    EXPECT_TRUE(f.Messages().empty()) << c.what << "\n" << testing::PrintToString(f.Messages());
    EXPECT_EQ(f.Write(c.form), c.text) << c.what;
    // Imported again, the model is the same: it writes the same text in
    // every form, and holds the same settings, comment and interface.
    CImportFixture again;
    ASSERT_EQ(again.Import(f.Write(c.form)), 1) << c.what;
    for (int form : {int(kSourceSymbolic), int(kSourceProgram), 0})
      EXPECT_EQ(again.Write(form), f.Write(form)) << c.what << " form " << form;
    EXPECT_EQ(again.Block()->GetSettings(), f.Block()->GetSettings()) << c.what;
    EXPECT_EQ(again.Block()->GetComment(), f.Block()->GetComment()) << c.what;
    EXPECT_EQ(again.Block()->GetInterfaceSource(), f.Block()->GetInterfaceSource()) << c.what;
    EXPECT_EQ(again.Block()->GetInitVarStat(), f.Block()->GetInitVarStat()) << c.what;
    EXPECT_EQ(again.doc.programs, f.doc.programs) << c.what;
  }
}

// With the editor set to the program form, a target that was a source step
// before becomes a jump, and unnamed transitions get their names.
TEST(SourceRoundTrip, ProgramFormSetting) {
  CImportFixture symbolic;
  ASSERT_EQ(symbolic.Import(SourceHead("FUNCTION_BLOCK \"Tank\"", "Tank") + kTankBody + "END_FUNCTION_BLOCK\n"), 1);
  const std::string program = symbolic.Write(kSourceProgram);
  CImportFixture f;
  f.doc.sourceForm = kSourceProgram;
  ASSERT_EQ(f.Import(program), 1) << testing::PrintToString(f.Messages());
  EXPECT_EQ(f.Write(kSourceProgram), program);

  CImportFixture unnamed;
  unnamed.doc.sourceForm = kSourceProgram;
  ASSERT_EQ(unnamed.Import(SourceHead() +
                           "INITIAL_STEP S1 (*$_NUM 1*):\nEND_STEP\n\n"
                           "TRANSITION (*$_NUM 4*)\n  FROM S1\n  TO S1\nEND_TRANSITION\n\n"
                           "END_FUNCTION_BLOCK\n"),
            1)
      << testing::PrintToString(unnamed.Messages());
  EXPECT_NE(unnamed.Write().find("TRANSITION Trans4 (*$_NUM 4*)\n  FROM S1\n  TO S1 (*$_JUMP*)\n"), std::string::npos)
      << unnamed.Write();
}

// Without any one of its lines the text either still makes a block that
// writes a text again, or fails and leaves nothing.
TEST(SourceRoundTrip, EveryLineLeftOutEndsCleanly) {
  const std::string text = SourceHead("FUNCTION_BLOCK \"Tank\"", "Tank") + kTankBody + "END_FUNCTION_BLOCK\n";
  std::vector<size_t> starts{0};
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '\n') starts.push_back(i + 1);
  for (size_t k = 0; k < starts.size(); ++k) {
    const size_t end = k + 1 < starts.size() ? starts[k + 1] : text.size();
    const std::string damaged = text.substr(0, starts[k]) + text.substr(end);
    CImportFixture f;
    const int result = f.Import(damaged);
    const std::string what = "without line " + std::to_string(k + 1) + ": " + text.substr(starts[k], end - starts[k]);
    if (result == 1) {
      std::ostringstream out;
      EXPECT_TRUE(f.Block()->WriteSource(out, kSourceSymbolic)) << what;
      CImportFixture again;
      EXPECT_EQ(again.Import(out.str()), 1) << what << testing::PrintToString(again.Messages());
    } else {
      EXPECT_EQ(result, -1) << what;
      EXPECT_EQ(f.Block()->GetChainCount(), 0u) << what;
      EXPECT_EQ(f.Block()->GetNodeCount(), 0u) << what;
      EXPECT_EQ(f.Block()->GetPermanentCount(TRUE) + f.Block()->GetPermanentCount(FALSE), 0) << what;
    }
  }
}

}  // namespace source_import_roundtrip_test

// A step or transition that the text names by its number only keeps its
// provisional name, written the same way after every import.
TEST(SourceRoundTrip, NodesWithoutNamesWriteTheSameTextAgain) {
  CImportFixture f;
  ASSERT_EQ(f.Import(SourceHead() +
                     "INITIAL_STEP (*$_NUM 1*):\nEND_STEP\n\n"
                     "TRANSITION (*$_NUM 4*)\n  FROM 1\n  TO (*$_END*)\nEND_TRANSITION\n\n"
                     "END_FUNCTION_BLOCK\n"),
            1)
      << testing::PrintToString(f.Messages());
  const std::string written = f.Write();
  EXPECT_NE(written.find("INITIAL_STEP Step? (*$_NUM 1*):\n"), std::string::npos) << written;
  EXPECT_NE(written.find("TRANSITION Trans? (*$_NUM 4*)\n  FROM Step?\n"), std::string::npos) << written;
  CImportFixture again;
  ASSERT_EQ(again.Import(written), 1);
  EXPECT_EQ(again.Write(), written);
}
