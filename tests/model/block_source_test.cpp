// The block source text: the shared quoting and escaping rules, the
// compile-settings section of every version, the permanent sections, the
// transition lines, and whole blocks written into files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "model/block.h"
#include "model/block_source.h"
#include "model/function_call.h"
#include "model/op_list.h"
#include "model/permanent_kop.h"
#include "model/step.h"
#include "model/transition.h"
#include "platform/base/not_built.h"
#include "tests/model/block_source_support.h"

namespace block_source_test {

TEST(BlockSourceRules, CommentsCannotCloseTheirPragma) {
  EXPECT_EQ(EscapeSourceComment("(*x*)"), "( *x* )");
  EXPECT_EQ(EscapeSourceComment("a (* b *) c *) (*"), "a ( * b * ) c * ) ( *");
  EXPECT_EQ(EscapeSourceComment("plain"), "plain");
}

TEST(BlockSourceRules, QuotingOfNamesAndOperands) {
  EXPECT_EQ(QuoteSourceText("", TRUE), "#3#");
  EXPECT_EQ(QuoteSourceText("", FALSE), "#3#");
  EXPECT_EQ(QuoteSourceText("M1.0", TRUE), "M1.0");
  EXPECT_EQ(QuoteSourceText("M1.x", FALSE), "#\"M1.x\"#");
}

TEST(BlockSourceRules, ActualParametersByForm) {
  const struct {
    const char* text;
    BOOL valid;
    int form, version;
    const char* expect;
  } cases[] = {
      {"", TRUE, 1, 5000, "#3#"},
      {"A B", TRUE, 1, 3000, "\xC2\xA7" "A B\xC2\xA7"},
      {"A B", TRUE, 2, 3000, "\"A B\""},
      {"A B", TRUE, 2, 4000, "\xC2\xA7" "A B\xC2\xA7"},
      {"A B", TRUE, 0, 3000, "\"A B\""},
      {"A B", TRUE, 0, 5100, "\xC2\xA7" "A B\xC2\xA7"},
      // A blank in first place does not count.
      {" AB", TRUE, 1, 5000, " AB"},
      {"\"DB\".X", TRUE, 1, 5000, "\"DB\".X"},
      {"\"DB\".X", TRUE, 2, 5000, "#\"\"DB\".X\"#"},
      {"\"DB\".X", TRUE, 0, 5000, "#\"\"DB\".X\"#"},
      {"M1.0", TRUE, 2, 5000, "M1.0"},
      {"M1.x", FALSE, 1, 5000, "#\"M1.x\"#"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(QuoteSourceParameter(c.text, c.valid, c.form, c.version), c.expect)
        << c.text << " form " << c.form << " version " << c.version;
}

TEST(BlockSourceRules, FileFormIsWindows1252WithCrLf) {
  EXPECT_EQ(SourceTextToFile("a\n\xC2\xA7" "b\xC3\xA4\n"), "a\r\n\xA7" "b\xE4\r\n");
}

// ---- compile-settings section --------------------------------------------------------

class CompileSettingsSection : public ::testing::Test {
 protected:
  std::string Write(CCompilerSettings& s, int formatVersion, int form) {
    std::ostringstream out;
    EXPECT_TRUE(s.WriteSource(out, formatVersion, form, &doc));
    return out.str();
  }
  CSourceDoc doc;
};

TEST_F(CompileSettingsSection, BareFrameOfVersion3000) {
  CCompilerSettings s;
  EXPECT_EQ(Write(s, 3, 1),
            "CMPSET\n"
            "         Z9Takro-Version: 3000\n"
            "         WarningLevel: All\n"
            "         FBInterface: Standard\n"
            "         SSBLevel: Array\n"
            "         ASMsgLevel: No\n"
            "         CritAvail: F\n"
            "         SSkipOn: F\n"
            "         AckReq: F\n"
            "END_CMPSET\n\n");
  EXPECT_EQ(s.GetVersion(), 3000);
  EXPECT_EQ(doc.extendedAsked, 1) << "the compiler decides on the actions";
}

TEST_F(CompileSettingsSection, Version4000ForTheRuntimeBlockAndSynchronisation) {
  CCompilerSettings s;
  s.targetMachine = CCompilerSettings::kKX500StdBlock;
  s.runtimeBlock = 12;
  s.syncAvail = TRUE;
  s.permILMan = TRUE;
  s.critAvail = TRUE;
  s.warningLevel = CCompilerSettings::kWarnNetCond;
  s.ssbLevel = CCompilerSettings::kIndividualNoLoad;
  s.messageOption = CCompilerSettings::kMsgIlAckSvNoAck;
  EXPECT_EQ(Write(s, 3, 1),
            "CMPSET\n"
            "         Z9Takro-Version: 4000\n"
            "         WarningLevel: NetCond\n"
            "         FBInterface: Standard\n"
            "         SSBLevel: IndividualNoLoad\n"
            "         ASMsgLevel: IlAckAndSvNoAck\n"
            "         TargetMachine: KX500StdBlock\n"
            "         RuntimeBlock: FC 12\n"
            "         CritAvail: T\n"
            "         SSkipOn: F\n"
            "         AckReq: F\n"
            "         SyncAvail: T\n"
            "         PermILMan: T\n"
            "END_CMPSET\n\n");
}

TEST_F(CompileSettingsSection, VersionChoice) {
  const struct {
    const char* what;
    int formatVersion, form;
    void (*set)(CCompilerSettings&);
    BOOL extended;
    int expect;
  } cases[] = {
      {"format version 2", 2, 2, [](CCompilerSettings& s) { s.saveSwitching = TRUE; }, TRUE, 2000},
      {"plain", 3, 1, [](CCompilerSettings&) {}, FALSE, 3000},
      {"message combination", 3, 1, [](CCompilerSettings& s) { s.messageOption = 516; }, FALSE, 4000},
      {"permanent interlock", 3, 1, [](CCompilerSettings& s) { s.permILMan = TRUE; }, FALSE, 4000},
      {"extended actions", 3, 1, [](CCompilerSettings&) {}, TRUE, 5000},
      {"user-defined interface", 3, 1, [](CCompilerSettings& s) { s.fbInterface = 250; }, FALSE, 5000},
      {"switch memory locked", 3, 0, [](CCompilerSettings& s) { s.swmLocked = TRUE; }, FALSE, 5000},
      {"program form", 3, 2, [](CCompilerSettings&) {}, FALSE, 5100},
      {"low memory", 3, 1, [](CCompilerSettings& s) { s.ssbLevel = 266; }, FALSE, 5100},
      {"save switching", 3, 1, [](CCompilerSettings& s) { s.saveSwitching = TRUE; }, FALSE, 5100},
  };
  for (const auto& c : cases) {
    CCompilerSettings s;
    c.set(s);
    doc.extendedActions = c.extended;
    std::ostringstream out;
    ASSERT_TRUE(s.WriteSource(out, c.formatVersion, c.form, &doc)) << c.what;
    EXPECT_EQ(s.GetVersion(), c.expect) << c.what;
    const bool framed = c.expect >= 5000;
    EXPECT_EQ(out.str().rfind(framed ? "(*$_CMPSET\n" : "CMPSET\n", 0), 0u) << c.what;
    EXPECT_NE(out.str().find(framed ? "\n*)\n\n" : "\nEND_CMPSET\n\n"), std::string::npos) << c.what;
  }
}

TEST_F(CompileSettingsSection, Version5100WithInitVarStatAndUnknownValues) {
  CCompilerSettings s;
  s.warningLevel = 999;
  s.fbInterface = 0;
  s.ssbLevel = CCompilerSettings::kLowMem;
  s.messageOption = CCompilerSettings::kMsgYesAndSend;
  s.swmLocked = TRUE;
  s.saveSwitching = TRUE;
  doc.initVarStat = 4000000000u;
  EXPECT_EQ(Write(s, 3, 2),
            "(*$_CMPSET\n"
            "         Z9Takro-Version: 5100\n"
            "         WarningLevel: 0\n"
            "         FBInterface: 0\n"
            "         SSBLevel: LowMem\n"
            "         ASMsgLevel: YesAndSend\n"
            "         TargetMachine: KX500\n"
            "         RuntimeBlock: FC \n"
            "         CritAvail: F\n"
            "         SSkipOn: F\n"
            "         AckReq: F\n"
            "         SyncAvail: F\n"
            "         PermILMan: F\n"
            "         SWMLocked: T\n"
            "         InitVarStat: 4000000000\n"
            "         SaveSwitching: T\n"
            "*)\n\n");
  EXPECT_EQ(doc.extendedAsked, 0);
}

TEST(CompileSettingsNames, MessageModes) {
  const std::pair<LONG, const char*> cases[] = {
      {240, "No"},   {241, "NoAck"}, {242, "Ack"},
      {245, "Yes"},  {246, "YesAndSend"},
      {514, "Ack"},  {516, "IlNoAckAndSvAck"}, {1026, "IlAckAndSvNoAck"}, {1028, "NoAck"},
  };
  for (const auto& [code, name] : cases) {
    CCompilerSettings s;
    s.messageOption = code;
    EXPECT_EQ(s.MessageModeName(), name) << code;
  }
}

// ---- blocks --------------------------------------------------------------------------

class BlockSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doc.compiler = &front;
    SetActiveModelDoc(&doc);
  }
  void TearDown() override { SetActiveModelDoc(nullptr); }

  CBlock* Block() { return doc.GetBlock(); }
  static CStep* S(CNode* n) { return static_cast<CStep*>(n); }
  static CTransition* T(CNode* n) { return static_cast<CTransition*>(n); }

  CStep* Step(CNode* above, int number, const std::string& name) {
    CStep* s = above ? S(above->AppendSuccessor()) : Block()->Create<CStep>(&doc, nullptr, nullptr, number);
    Name(s, number, name);
    return s;
  }
  CTransition* Trans(CNode* above, int number, const std::string& name) {
    CTransition* t = above ? T(above->AppendSuccessor()) : Block()->Create<CTransition>(&doc, nullptr, nullptr, number);
    Name(t, number, name);
    return t;
  }
  template <class Node>
  static void Name(Node* n, int number, const std::string& name) {
    n->SetNumber(number, FALSE);
    n->SetName(name);
    ASSERT_TRUE(n->GetNameString().IsValid()) << name;
  }
  // Closes a branch: an end below every column's last node, linked as a
  // row; the leftmost end takes the node below.
  static CNode* CloseRow(const std::vector<CNode*>& lasts, CNode* below) {
    std::vector<CNode*> ends;
    for (CNode* last : lasts) ends.push_back(last->CloseBranch(nullptr));
    for (size_t i = 0; i + 1 < ends.size(); ++i) {
      ends[i]->m_right = ends[i + 1];
      ends[i + 1]->m_left = ends[i];
    }
    ends[0]->m_succ = below;
    if (below) below->m_pred = ends[0];
    return ends[0];
  }
  static void SetKop(CKop* kop, const std::string& text, LONG language = condserver::condKop) {
    ASSERT_TRUE(kop->ConditionObject());
    ASSERT_EQ(kop->ConditionObject()->put_Language(language), S_OK);
    ASSERT_TRUE(kop->SetConditionText(text)) << text;
    LONG kept = 0;
    ASSERT_EQ(kop->ConditionObject()->get_Language(&kept), S_OK);
    ASSERT_EQ(kept, language) << text;
  }
  CActItem* Action(CStep* s, const std::string& op, const std::string& opd1, const std::string& opd2 = {}) {
    return s->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, op, opd1, opd2), -1);
  }
  CPermanentKop* PermanentKop(BOOL atBegin, const std::string& text) {
    auto kop = std::make_unique<CPermanentKop>(Block());
    CPermanentKop* raw = kop.get();
    EXPECT_GE(Block()->AddPermanentOp(std::move(kop), atBegin), 0);
    EXPECT_TRUE(raw->SetConditionText(text)) << text;
    return raw;
  }
  CFunctionCall* PermanentCall(BOOL atBegin, const std::string& callee,
                               const std::vector<std::pair<std::string, std::string>>& params) {
    auto call = std::make_unique<CFunctionCall>(Block());
    CFunctionCall* raw = call.get();
    raw->SetTextMember(callee);
    for (size_t i = 0; i < params.size(); ++i) {
      raw->AddParam(params[i].first, static_cast<int>(i));
      raw->SetParamValue(params[i].second, static_cast<int>(i));
    }
    EXPECT_GE(Block()->AddPermanentOp(std::move(call), atBegin), 0);
    return raw;
  }

  std::string Text(int form) {
    std::ostringstream out;
    EXPECT_TRUE(Block()->WriteSource(out, form));
    return out.str();
  }
  std::string Permanent(BOOL atBegin, int form = 1) {
    std::ostringstream out;
    EXPECT_TRUE(Block()->WritePermanentOps(out, form, atBegin));
    return out.str();
  }

  // Chain 1: S1 Fill (initial), T1 Start, a simultaneous branch S2 Heat |
  // S3 Stir, T2 Done with a jump to S1. Chain 2: S4 Drain, T3 Empty, chain
  // end. LAD and FBD conditions, a simple and a call action, a permanent
  // condition and calls.
  void BuildSmallBlock() {
    doc.link.symbol = "Tank";
    doc.link.number = 7;
    Block()->SetComment("Tank (*demo*)");
    CStep* s1 = Step(nullptr, 1, "Fill");
    s1->m_initial = TRUE;
    Block()->AddChain(s1);
    CTransition* t1 = Trans(s1, 1, "Start");
    CStep* s3 = S(t1->OpenBranch());
    Name(s3, 3, "Stir");
    CNode* sb = t1->m_succ;
    CStep* s2 = S(sb->AppendSuccessor());
    Name(s2, 2, "Heat");
    CTransition* t2 = Block()->Create<CTransition>(&doc, nullptr, nullptr, 2);
    Name(t2, 2, "Done");
    CloseRow({s2, s3}, t2);
    ASSERT_TRUE(static_cast<CJump*>(t2->AppendJump())->SetTarget(1, nullptr));

    CStep* s4 = Step(nullptr, 4, "Drain");
    Block()->AddChain(s4);
    CTransition* t3 = Trans(s4, 3, "Empty");
    t3->AppendChainEnd();

    s1->SetComment("Fill@opens (*valve*)");
    SetKop(s1->GetSupervision(), "Ueberwachung ( V ) := E1.0");
    Action(s1, "S", "M1.0");
    CActItem* call = Action(s1, "CALL", "FB10, DB10");
    call->AddParam("IN1", 0);
    call->AddParam("IN2", 1);
    call->SetParamValue("E1.0", 0);
    call->SetParamValue("A B", 1);
    SetKop(s2->GetInterlock(), "Verriegelung ( V ) := E2.0");
    SetKop(t1->GetCondition(), "CONDITION := E0.0 AND E0.1", condserver::condFup);
    SetKop(t2->GetCondition(), "CONDITION := E3.0");

    PermanentKop(TRUE, "M5.0 (=) := E5.0");
    PermanentCall(TRUE, "FC20", {{"EN", "M6.0"}});
    PermanentCall(FALSE, "FC21", {});
  }

  CAcceptingFront front;  // outlives the block of the document
  CSourceDoc doc;
};

TEST_F(BlockSourceTest, SmallBlockAsWorkedOutByHand) {
  BuildSmallBlock();
  const std::string expect =
      "FUNCTION_BLOCK \"Tank\"\n"
      "(*$_COM Tank ( *demo* )*)\n"
      "\n"
      "CMPSET\n"
      "         Z9Takro-Version: 3000\n"
      "         WarningLevel: All\n"
      "         FBInterface: Standard\n"
      "         SSBLevel: Array\n"
      "         ASMsgLevel: No\n"
      "         CritAvail: F\n"
      "         SSkipOn: F\n"
      "         AckReq: F\n"
      "END_CMPSET\n"
      "\n"
      "(*$_SETTINGS\n"
      "         ProgLang: LAD\n"
      "*)\n"
      "\n"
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
      "(FB10,DB10) (SYM_CALL   IN1 := E1.0   IN2 := \xC2\xA7" "A B\xC2\xA7)\n"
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
      "\n"
      "END_FUNCTION_BLOCK\n";
  EXPECT_EQ(Text(kSourceSymbolic), expect);
}

}  // namespace block_source_test
