// The block source text: the shared quoting and escaping rules, the
// compile-settings section of every version, the permanent sections, the
// transition lines, and whole blocks in their file form.
#include "model/block_source.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <sstream>

#include "front/options_block.h"
#include "model/block.h"
#include "model/function_call.h"
#include "model/op_list.h"
#include "model/permanent_kop.h"
#include "model/step.h"
#include "model/transition.h"
#include "platform/base/not_built.h"
#include "tests/model/block_source_support.h"

namespace block_source_test {

// Checks the text a block is written as, from single quoting rules up to whole blocks in symbolic
// and program form. The settings section comes first in this: its content decides a version
// number, and that version decides the frame, the lines written and how parameters with a blank
// are quoted further down. Blocks are built from steps, transitions and branches by the helpers of
// the fixture, on a front that accepts names so that they count as checked. Expected texts are
// spelled out in full or searched for in order. Two further tests cover a block that cannot be
// written to its end and a document without a block link.
TEST(BlockSourceRules, CommentsCannotCloseTheirPragma) {
  // A blank goes between the bracket and the star of both marks, so a comment can neither open nor
  // close the (*$_COM ...*) around it.
  EXPECT_EQ(EscapeSourceComment("(*x*)"), "( *x* )");
  EXPECT_EQ(EscapeSourceComment("a (* b *) c *) (*"), "a ( * b * ) c * ) ( *");
  EXPECT_EQ(EscapeSourceComment("plain"), "plain");
}

TEST(BlockSourceRules, QuotingOfNamesAndOperands) {
  // An empty text becomes #3# whether it counts as valid or not. Only for other texts does the
  // flag matter: valid ones stand as they are, others are wrapped in #"..."#.
  EXPECT_EQ(QuoteSourceText("", TRUE), "#3#");
  EXPECT_EQ(QuoteSourceText("", FALSE), "#3#");
  EXPECT_EQ(QuoteSourceText("M1.0", TRUE), "M1.0");
  EXPECT_EQ(QuoteSourceText("M1.x", FALSE), "#\"M1.x\"#");
}

TEST(BlockSourceRules, ActualParametersByForm) {
  // The table shows three rules. An empty text gives #3#. A text with a blank after its first
  // character gets a quote chosen by form and version: the symbolic form 1 uses the section sign
  // even at 3000, while form 2 has the double quote at 3000 and the section sign from 4000. A text
  // with double quotes inside stays as it is only in form 1. The literals are split after \xA7
  // because the A that follows would otherwise be read as a further hex digit.
  const struct {
    const char* text;
    BOOL valid;
    int form, version;
    const char* expect;
  } cases[] = {
      {"", TRUE, 1, 5000, "#3#"},
      {"A B", TRUE, 1, 3000,
       "\xC2\xA7"
       "A B\xC2\xA7"},
      {"A B", TRUE, 2, 3000, "\"A B\""},
      {"A B", TRUE, 2, 4000,
       "\xC2\xA7"
       "A B\xC2\xA7"},
      {"A B", TRUE, 0, 3000, "\"A B\""},
      {"A B", TRUE, 0, 5100,
       "\xC2\xA7"
       "A B\xC2\xA7"},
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
  // The model's text is UTF-8 with bare line feeds. In the file C2 A7 becomes the single byte A7,
  // C3 A4 becomes E4, and each line feed gets a carriage return in front.
  EXPECT_EQ(SourceTextToFile("a\n\xC2\xA7"
                             "b\xC3\xA4\n"),
            "a\r\n\xA7"
            "b\xE4\r\n");
}

// ---- compile-settings section --------------------------------------------------------

class CompileSettingsSection : public ::testing::Test {
 protected:
  // Returns the section's text. The version it chose lands in the member version, where a test can
  // read it after the call.
  std::string Write(const CCompilerSettings& s, int formatVersion, int form) {
    std::ostringstream out;
    EXPECT_TRUE(WriteSettingsSource(out, s, formatVersion, form, &doc, version));
    return out.str();
  }
  CSourceDoc doc;
  int version = 0;
};

TEST_F(CompileSettingsSection, BareFrameOfVersion3000) {
  CCompilerSettings s;
  // The plain target keeps the version at 3000; the default standard block would raise it to 4000.
  s.targetMachine = source_settings::kKX500;
  EXPECT_EQ(Write(s, 3, 1),
            "CMPSET\n"
            "         Z9Takro-Version: 3000\n"
            "         WarningLevel: All\n"
            "         FBInterface: Standard\n"
            "         SSBLevel: Array\n"
            "         ASMsgLevel: No\n"
            "         CritAvail: F\n"
            "         SSkipOn: F\n"
            "         AckReq: T\n"
            "END_CMPSET\n\n");
  // The writer reports its choice through the last argument, the same number that stands in the
  // text.
  EXPECT_EQ(version, 3000);
  EXPECT_EQ(doc.extendedAsked, 1) << "the compiler decides on the actions";
}

TEST_F(CompileSettingsSection, Version4000ForTheRuntimeBlockAndSynchronisation) {
  CCompilerSettings s;
  s.targetMachine = source_settings::kKX500StdBlock;
  // The number appears in the text as "FC 12".
  s.runtimeBlock = 12;
  s.syncAvail = TRUE;
  s.permInterlockManual = TRUE;
  s.critAvail = TRUE;
  s.warningLevel = source_settings::kWarnNetCond;
  s.ssbLevel = source_settings::kIndividualNoLoad;
  s.messageUse = source_settings::kMsgIlAckSvNoAck;
  // Compared with version 3000 the section gains the TargetMachine, RuntimeBlock, SyncAvail and
  // PermILMan lines; the frame is still CMPSET and END_CMPSET.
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
            "         AckReq: T\n"
            "         SyncAvail: T\n"
            "         PermILMan: T\n"
            "END_CMPSET\n\n");
}

TEST_F(CompileSettingsSection, VersionChoice) {
  // Each row changes one thing and names the version it needs. The first row shows the exception:
  // with format version 2 the result is 2000, although program form, save switching and extended
  // actions would each ask for more.
  const struct {
    const char* what;
    int formatVersion, form;
    // Lambdas without captures convert to this plain function pointer, so a row can carry its own
    // change of the settings.
    void (*set)(CCompilerSettings&);
    BOOL extended;
    int expect;
  } cases[] = {
      {"format version 2", 2, 2, [](CCompilerSettings& s) { s.saveSwitching = TRUE; }, TRUE, 2000},
      {"plain", 3, 1, [](CCompilerSettings&) {}, FALSE, 3000},
      {"message combination", 3, 1, [](CCompilerSettings& s) { s.messageUse = 516; }, FALSE, 4000},
      {"permanent interlock", 3, 1, [](CCompilerSettings& s) { s.permInterlockManual = TRUE; }, FALSE, 4000},
      {"extended actions", 3, 1, [](CCompilerSettings&) {}, TRUE, 5000},
      {"user-defined interface", 3, 1, [](CCompilerSettings& s) { s.fbInterface = 250; }, FALSE, 5000},
      {"switch memory locked", 3, 0, [](CCompilerSettings& s) { s.modeSwitchLock = TRUE; }, FALSE, 5000},
      {"program form", 3, 2, [](CCompilerSettings&) {}, FALSE, 5100},
      {"low memory", 3, 1, [](CCompilerSettings& s) { s.ssbLevel = 266; }, FALSE, 5100},
      {"save switching", 3, 1, [](CCompilerSettings& s) { s.saveSwitching = TRUE; }, FALSE, 5100},
  };
  for (const auto& c : cases) {
    // New settings for each row, so that no change carries over to the next one.
    CCompilerSettings s;
    s.targetMachine = source_settings::kKX500;  // the standard block alone needs 4000
    c.set(s);
    doc.extendedActions = c.extended;
    std::ostringstream out;
    ASSERT_TRUE(WriteSettingsSource(out, s, c.formatVersion, c.form, &doc, version)) << c.what;
    EXPECT_EQ(version, c.expect) << c.what;
    const bool framed = c.expect >= 5000;
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with the frame.
    EXPECT_EQ(out.str().rfind(framed ? "(*$_CMPSET\n" : "CMPSET\n", 0), 0u) << c.what;
    EXPECT_NE(out.str().find(framed ? "\n*)\n\n" : "\nEND_CMPSET\n\n"), std::string::npos) << c.what;
  }
}

TEST_F(CompileSettingsSection, Version5100WithInitVarStatAndUnknownValues) {
  CCompilerSettings s;
  // A value without a name does not stop the writer: 999 here and the 0 below are both written as
  // 0.
  s.warningLevel = 999;
  s.fbInterface = 0;
  s.targetMachine = source_settings::kKX500;
  s.ssbLevel = source_settings::kLowMem;
  s.messageUse = source_settings::kMsgYesAndSend;
  s.modeSwitchLock = TRUE;
  s.saveSwitching = TRUE;
  // Larger than a signed 32-bit number can hold. Printed as signed it would come out as
  // -294967296, so the expected line proves unsigned output.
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
            "         AckReq: T\n"
            "         SyncAvail: F\n"
            "         PermILMan: F\n"
            "         SWMLocked: T\n"
            "         InitVarStat: 4000000000\n"
            "         SaveSwitching: T\n"
            "*)\n\n");
  // Program form, low memory and save switching already call for 5100, so the compiler is not
  // asked about extended actions.
  EXPECT_EQ(doc.extendedAsked, 0);
}

TEST(CompileSettingsNames, MessageModes) {
  // The larger decimal codes are combinations of bits. 514 is 0x0202 and so holds both 0x0002 and
  // 0x0200, which stand alone further down: the first gives the acknowledgement for Il, the second
  // for Sv, and together they give Ack. 516 is 0x0204 and keeps only the one for Sv.
  const std::pair<LONG, const char*> cases[] = {
      {240, "No"},
      {241, "NoAck"},
      {242, "Ack"},
      {245, "Yes"},
      {246, "YesAndSend"},
      {514, "Ack"},
      {516, "IlNoAckAndSvAck"},
      {1026, "IlAckAndSvNoAck"},
      {1028, "NoAck"},
      // Bit sets as a compiled block keeps them, named by their bits.
      {0x0101, "Yes"},
      {0x0001, "Yes"},
      {0x0201, "Yes"},
      {0x8181, "YesAndSend"},
      {0x0181, "YesAndSend"},
      {0x8100, "YesAndSend"},
      {0x0002, "IlAckAndSvNoAck"},
      {0x0200, "IlNoAckAndSvAck"},
      {0x0004, "NoAck"},
      {0x0080, "No"},
  };
  for (const auto& [code, name] : cases) {
    EXPECT_EQ(SourceMessageModeName(code), name) << code;
  }
}

// Every message use the settings can hold is written with a name, which
// reads back as a message use of the same name.
TEST(CompileSettingsNames, EveryMessageUseIsWrittenByName) {
  // The closed list of names a settings section may hold for this entry; any other result fails
  // below.
  const std::set<std::string> names = {
      "No", "NoAck", "Ack", "Yes", "YesAndSend", "IlAckAndSvNoAck", "IlNoAckAndSvAck"};
  for (int32_t use = 1; use <= 0xFFFF; ++use) {
    // The loop runs over all 16-bit values above 0, and those the settings do not admit are left
    // out.
    if (!CCompilerSettings::IsValidMessageUse(use)) continue;
    const std::string name = SourceMessageModeName(use);
    ASSERT_EQ(names.count(name), 1u) << use << " " << name;
    CCompilerSettings read;
    ImportOptionsBlock("CMPSET\n ASMsgLevel: " + name + "\nEND_CMPSET\n", read);
    // Names are compared, not numbers, because several values share one name: 0x0001 and 0x0101
    // are both Yes, and reading Yes can give back only one value.
    EXPECT_EQ(SourceMessageModeName(read.messageUse), name) << use;
    // Only the code 240 and a set without a kind of message are "No".
    const bool code = use >= 240 && use <= 246;
    // The mask 0x0707 keeps the lowest three bits of each byte. For 0x0080 nothing remains, so the
    // name is No; for 0x0181 the rest is 0x0101, so it must have another name.
    EXPECT_EQ(name == "No", use == 240 || (!code && (use & 0x0707) == 0)) << use;
  }
}

// ---- blocks --------------------------------------------------------------------------

class BlockSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The document needs the front before the first node is named, since Name insists on a checked
    // name.
    doc.compiler = &front;
    SetActiveModelDoc(&doc);
  }
  // Runs before the members are destroyed, so the active document never points to one that is
  // gone.
  void TearDown() override { SetActiveModelDoc(nullptr); }

  CBlock* Block() { return doc.GetBlock(); }
  // S and T cast without a check: the caller must know from the structure that the node is a step
  // or a transition.
  static CStep* S(CNode* n) { return static_cast<CStep*>(n); }
  static CTransition* T(CNode* n) { return static_cast<CTransition*>(n); }

  // With a node above, the step is its successor, so that node must be one whose successor is a
  // step, such as a transition. Without one the step stands alone, and the caller has to add it as
  // a chain or link it.
  CStep* Step(CNode* above, int number, const std::string& name) {
    CStep* s = above ? S(above->AppendSuccessor()) : Block()->Create<CStep>(&doc, nullptr, nullptr, number);
    Name(s, number, name);
    return s;
  }
  // The counterpart of Step: the node above must be one that a transition follows. Without it the
  // transition is not linked to anything yet, which CloseRow and the chain without a first step
  // make use of.
  CTransition* Trans(CNode* above, int number, const std::string& name) {
    CTransition* t =
        above ? T(above->AppendSuccessor()) : Block()->Create<CTransition>(&doc, nullptr, nullptr, number);
    Name(t, number, name);
    return t;
  }
  // Sets the number and then the name, and requires that the name counts as checked, because a
  // name that does not is written in #"..."# and would change the expected texts. The front
  // accepts numbers from 1 to 999. A failed ASSERT leaves only this helper, not the test that
  // called it.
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
    // Each end is made without a node below, because only one of them may carry the link to it.
    for (CNode* last : lasts) ends.push_back(last->CloseBranch(nullptr));
    // Links neighbours in both directions, in the order of the columns from left to right. Writing
    // i + 1 < size instead of i < size - 1 avoids an unsigned wrap when there are no ends.
    for (size_t i = 0; i + 1 < ends.size(); ++i) {
      ends[i]->m_right = ends[i + 1];
      ends[i + 1]->m_left = ends[i];
    }
    // The row must have at least one column. Only the leftmost end gets the successor; from any
    // other column the way down leads over the left links to this end.
    ends[0]->m_succ = below;
    if (below) below->m_pred = ends[0];
    return ends[0];
  }
  static void SetKop(CKop* kop, const std::string& text, LONG language = condserver::condKop) {
    ASSERT_TRUE(kop->ConditionObject());
    // The language is set before the text. After the text is in, it is read back, to make sure
    // that setting the text did not switch the condition to another language.
    ASSERT_EQ(kop->ConditionObject()->put_Language(language), S_OK);
    ASSERT_TRUE(kop->SetConditionText(text)) << text;
    LONG kept = 0;
    ASSERT_EQ(kop->ConditionObject()->get_Language(&kept), S_OK);
    ASSERT_EQ(kept, language) << text;
  }
  CActItem* Action(CStep* s, const std::string& op, const std::string& opd1, const std::string& opd2 = {}) {
    // Index -1 appends, so actions are written in the order of the calls. The list takes over the
    // item, and the returned pointer is only for further changes to it.
    return s->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, op, opd1, opd2), -1);
  }
  CPermanentKop* PermanentKop(BOOL atBegin, const std::string& text) {
    auto kop = std::make_unique<CPermanentKop>(Block());
    // Taken before the move, as kop is empty afterwards. The text is set only once the block holds
    // the operation.
    CPermanentKop* raw = kop.get();
    EXPECT_GE(Block()->AddPermanentOp(std::move(kop), atBegin), 0);
    EXPECT_TRUE(raw->SetConditionText(text)) << text;
    return raw;
  }
  // Fills in the callee and its parameters first and then hands the call to the block. Name and
  // value of a parameter go to the same index, so the order of params is the order in the text.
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
    // Success is expected here, so a test of text that breaks off has to call the writer itself.
    EXPECT_TRUE(Block()->WriteSource(out, form));
    return out.str();
  }
  // Writes the sections of one of the two permanent lists alone, without the block around them.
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
    // Symbol and number are both set, so that each form can choose the one it writes in the first
    // line.
    doc.link.symbol = "Tank";
    doc.link.number = 7;
    Block()->SetComment("Tank (*demo*)");
    CStep* s1 = Step(nullptr, 1, "Fill");
    s1->m_initial = TRUE;
    Block()->AddChain(s1);
    CTransition* t1 = Trans(s1, 1, "Start");
    // OpenBranch returns the step of the new right column, which is therefore S3. The left column
    // is still without a step at this point.
    CStep* s3 = S(t1->OpenBranch());
    Name(s3, 3, "Stir");
    // After the branch was opened, the successor of T1 is the begin of the branch; the step
    // appended to it is the left column, S2.
    CNode* sb = t1->m_succ;
    CStep* s2 = S(sb->AppendSuccessor());
    Name(s2, 2, "Heat");
    // T2 is created on its own because it follows a whole row of branch ends. CloseRow then links
    // it below the leftmost one.
    CTransition* t2 = Block()->Create<CTransition>(&doc, nullptr, nullptr, 2);
    Name(t2, 2, "Done");
    CloseRow({s2, s3}, t2);
    // The jump names its target by step number; the text shows that step's name, "TO Fill
    // (*$_JUMP*)".
    ASSERT_TRUE(static_cast<CJump*>(t2->AppendJump())->SetTarget(1, nullptr));

    CStep* s4 = Step(nullptr, 4, "Drain");
    Block()->AddChain(s4);
    CTransition* t3 = Trans(s4, 3, "Empty");
    t3->AppendChainEnd();

    // The comment holds both comment marks, so the text has to show them taken apart.
    s1->SetComment("Fill@opens (*valve*)");
    SetKop(s1->GetSupervision(), "Ueberwachung ( V ) := E1.0");
    Action(s1, "S", "M1.0");
    CActItem* call = Action(s1, "CALL", "FB10, DB10");
    call->AddParam("IN1", 0);
    call->AddParam("IN2", 1);
    call->SetParamValue("E1.0", 0);
    // The blank in the value calls for a quote, and which one depends on form and settings
    // version.
    call->SetParamValue("A B", 1);
    SetKop(s2->GetInterlock(), "Verriegelung ( V ) := E2.0");
    // Written in FBD, although the block's own language is LAD. The text of the condition looks
    // the same in both.
    SetKop(t1->GetCondition(), "CONDITION := E0.0 AND E0.1", condserver::condFup);
    SetKop(t2->GetCondition(), "CONDITION := E3.0");

    PermanentKop(TRUE, "M5.0 (=) := E5.0");
    PermanentCall(TRUE, "FC20", {{"EN", "M6.0"}});
    // A call without parameters is written with nothing after its keyword, as "(FC21) (SYM_CALL)".
    PermanentCall(FALSE, "FC21", {});
  }

  CAcceptingFront front;  // outlives the block of the document
  CSourceDoc doc;
};

TEST_F(BlockSourceTest, SmallBlockAsWorkedOutByHand) {
  BuildSmallBlock();
  // The order is fixed: header, settings, permanent operations at the beginning, all steps of both
  // chains, then all transitions, then the permanent operations at the end. Drain of the second
  // chain therefore stands before Start of the first. A part without content leaves no lines, as
  // with Stir, or Empty without a condition. The version is 4000 because the default target is the
  // standard block.
  const std::string expect =
      "FUNCTION_BLOCK \"Tank\"\n"
      "(*$_COM Tank ( *demo* )*)\n"
      "\n"
      "CMPSET\n"
      "         Z9Takro-Version: 4000\n"
      "         WarningLevel: All\n"
      "         FBInterface: Standard\n"
      "         SSBLevel: Array\n"
      "         ASMsgLevel: No\n"
      "         TargetMachine: KX500StdBlock\n"
      "         RuntimeBlock: FC 72\n"
      "         CritAvail: F\n"
      "         SSkipOn: F\n"
      "         AckReq: T\n"
      "         SyncAvail: F\n"
      "         PermILMan: F\n"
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
      "\n"
      "END_FUNCTION_BLOCK\n";
  EXPECT_EQ(Text(kSourceSymbolic), expect);
}

// The program form as a file holds it: every line of the hand-worked text in
// its program variant.
TEST_F(BlockSourceTest, ProgramFormFileAsWorkedOutByHand) {
  BuildSmallBlock();
  std::string bytes;
  ASSERT_TRUE(Block()->WriteSourceFileForm(bytes, kSourceProgram));
  const std::string expect =
      "PROGRAM Tank\r\n"
      "(*$_COM Tank ( *demo* )*)\r\n"
      "\r\n"
      "(*$_CMPSET\r\n"
      "         Z9Takro-Version: 5100\r\n"
      "         WarningLevel: All\r\n"
      "         FBInterface: Standard\r\n"
      "         SSBLevel: Array\r\n"
      "         ASMsgLevel: No\r\n"
      "         TargetMachine: KX500StdBlock\r\n"
      "         RuntimeBlock: FC 72\r\n"
      "         CritAvail: F\r\n"
      "         SSkipOn: F\r\n"
      "         AckReq: T\r\n"
      "         SyncAvail: F\r\n"
      "         PermILMan: F\r\n"
      "         SWMLocked: F\r\n"
      "         InitVarStat: 0\r\n"
      "         SaveSwitching: F\r\n"
      "*)\r\n"
      "\r\n"
      "(*$_SETTINGS\r\n"
      "         ProgLang: LAD\r\n"
      "*)\r\n"
      "\r\n"
      "PERM_CONDITION_AT_BEGIN\r\n"
      "M5.0 (=) := E5.0 ; \r\n"
      "END_PERM_CONDITION\r\n"
      "\r\n"
      "PERM_CONDITION_AT_BEGIN\r\n"
      "(FC20) (CALL   EN := M6.0) ; \r\n"
      "END_PERM_CONDITION\r\n"
      "\r\n"
      "INITIAL_STEP Fill (*$_NUM 1*):\r\n"
      "(*$_COM Fill@opens ( *valve* )*)\r\n"
      "\r\n"
      "SUPERVISION\r\n"
      " :=  E1.0 ; \r\n"
      "END_SUPERVISION\r\n"
      "M1.0   (S) ; \r\n"
      "(FB10,DB10) (CALL   IN1 := E1.0   IN2 := \xA7"
      "A B\xA7) ; \r\n"
      "END_STEP\r\n"
      "\r\n"
      "STEP Heat (*$_NUM 2*):\r\n"
      "INTERLOCK\r\n"
      " :=  E2.0 ; \r\n"
      "END_INTERLOCK\r\n"
      "END_STEP\r\n"
      "\r\n"
      "STEP Stir (*$_NUM 3*):\r\n"
      "END_STEP\r\n"
      "\r\n"
      "STEP Drain (*$_NUM 4*):\r\n"
      "END_STEP\r\n"
      "\r\n"
      "TRANSITION Start (*$_NUM 1*)\r\n"
      "  FROM Fill\r\n"
      "  TO (Heat, Stir) \r\n"
      "  :=  E0.0 AND E0.1 ; \r\n"
      "END_TRANSITION\r\n"
      "\r\n"
      "TRANSITION Done (*$_NUM 2*)\r\n"
      "  FROM ( Heat, Stir) \r\n"
      "  TO Fill (*$_JUMP*)\r\n"
      "  :=  E3.0 ; \r\n"
      "END_TRANSITION\r\n"
      "\r\n"
      "TRANSITION Empty (*$_NUM 3*)\r\n"
      "  FROM Drain\r\n"
      "  TO (*$_END*)\r\n"
      "END_TRANSITION\r\n"
      "\r\n"
      "PERM_CONDITION_AT_END\r\n"
      "(FC21) (CALL) ; \r\n"
      "END_PERM_CONDITION\r\n"
      "\r\n"
      "END_PROGRAM\r\n";
  EXPECT_EQ(bytes, expect);
}

TEST_F(BlockSourceTest, HeaderLinesByFormAndSymbol) {
  // The symbol is used only in forms 1 and 2, and only form 1 quotes it. Without a symbol, and in
  // the other forms, the name is FB with the number. The unknown form 5 is written like form 0.
  const struct {
    const char* symbol;
    int form;
    const char* head;
    const char* tail;
  } cases[] = {
      {"Tank", 1, "FUNCTION_BLOCK \"Tank\"\n", "END_FUNCTION_BLOCK\n"},
      {"", 1, "FUNCTION_BLOCK FB7\n", "END_FUNCTION_BLOCK\n"},
      {"Tank", 2, "PROGRAM Tank\n", "END_PROGRAM\n"},
      {"", 2, "PROGRAM FB7\n", "END_PROGRAM\n"},
      {"Tank", 0, "FUNCTION_BLOCK FB7\n", "END_FUNCTION_BLOCK\n"},
      {"Tank", 5, "FUNCTION_BLOCK FB7\n", "END_FUNCTION_BLOCK\n"},
  };
  doc.link.number = 7;
  for (const auto& c : cases) {
    doc.link.symbol = c.symbol;
    const std::string text = Text(c.form);
    EXPECT_EQ(text.rfind(c.head, 0), 0u) << c.symbol << " " << c.form;
    // Cuts as many characters from the end as the expected tail has, so the last line must match
    // exactly.
    EXPECT_EQ(text.substr(text.size() - std::string(c.tail).size()), c.tail) << c.symbol << " " << c.form;
  }
}

// The quote around an actual parameter with a blank follows the settings
// version the same text wrote.
TEST_F(BlockSourceTest, ParameterQuoteFollowsTheSettingsWritten) {
  BuildSmallBlock();
  Block()->GetSettings().targetMachine = source_settings::kKX500;  // version 3000 in form 0
  // Both program form rows have the same settings and differ only in the format version: 2 gives
  // settings version 2000 and the double quote, 3 gives 5100 and the section sign. In the symbolic
  // form even version 2000 has the section sign.
  const struct {
    int formatVersion, form;
    const char* parameter;
  } cases[] = {
      {3, 0, "IN2 := \"A B\")"},  // absolute form, version 3000
      {2, 2, "IN2 := \"A B\")"},  // program form, version 2000
      {3, 2,
       "IN2 := \xC2\xA7"
       "A B\xC2\xA7)"},  // program form, version 5100
      {2, 1,
       "IN2 := \xC2\xA7"
       "A B\xC2\xA7)"},  // symbolic form always
  };
  for (const auto& c : cases) {
    // The writer gets the format version from the block link, so changing it here is enough for
    // the next text.
    doc.link.formatVersion = c.formatVersion;
    EXPECT_NE(Text(c.form).find(c.parameter), std::string::npos) << c.formatVersion << " " << c.form;
  }
}

TEST_F(BlockSourceTest, PermanentSections) {
  // No permanent operations: no section at all.
  CStep* s1 = Step(nullptr, 1, "S1");
  Block()->AddChain(s1);
  Trans(s1, 1, "T1")->AppendChainEnd();
  // Steps and transitions are there, so the text is complete and only the permanent sections are
  // left out.
  const std::string bare = Text(kSourceSymbolic);
  EXPECT_EQ(bare.find("PERM_CONDITION"), std::string::npos);

  // Three conditions: three sections in a row.
  PermanentKop(TRUE, "M1.0 (=) := E1.0");
  PermanentKop(TRUE, "M1.1 (=) := E1.1");
  PermanentKop(TRUE, "M1.2 (=) := E1.2");
  EXPECT_EQ(Permanent(TRUE),
            "PERM_CONDITION_AT_BEGIN\nM1.0 (=) := E1.0\nEND_PERM_CONDITION\n\n"
            "PERM_CONDITION_AT_BEGIN\nM1.1 (=) := E1.1\nEND_PERM_CONDITION\n\n"
            "PERM_CONDITION_AT_BEGIN\nM1.2 (=) := E1.2\nEND_PERM_CONDITION\n\n");

  // A call followed by a condition shares its section; a condition
  // followed by a call ends its own.
  PermanentCall(FALSE, "FC1", {});
  PermanentKop(FALSE, "M2.0 (=) := E2.0");
  PermanentCall(FALSE, "FC2", {});
  EXPECT_EQ(Permanent(FALSE),
            "PERM_CONDITION_AT_END\n(FC1) (SYM_CALL)\nM2.0 (=) := E2.0\nEND_PERM_CONDITION\n\n"
            "PERM_CONDITION_AT_END\n(FC2) (SYM_CALL)\nEND_PERM_CONDITION\n\n");
}

// In an FBD block the steps' supervisions and interlocks that hold nothing
// (an assignment whose one input is empty) write no section; one with
// logic does.
TEST_F(BlockSourceTest, EmptyFbdConditionsWriteNoSections) {
  // Document and block are both set to FBD before the first step is made, so that the steps'
  // conditions start out in that language.
  doc.language = condserver::condFup;
  Block()->GetSettings().conditionEditor = source_settings::kFBD;
  CStep* s1 = Step(nullptr, 1, "S1");
  Block()->AddChain(s1);
  CTransition* t1 = Trans(s1, 1, "T1");
  CStep* s2 = Step(t1, 2, "S2");
  Trans(s2, 2, "T2")->AppendChainEnd();
  // Checks the starting point first: the conditions exist, are FBD and count as empty. Without
  // this the search for absent sections could pass for another reason.
  for (CStep* s : {s1, s2}) {
    for (CKop* kop : {s->GetSupervision(), s->GetInterlock()}) {
      LONG language = 0;
      ASSERT_EQ(kop->ConditionObject()->get_Language(&language), S_OK);
      EXPECT_EQ(language, condserver::condFup);
      EXPECT_TRUE(kop->IsEmpty());
    }
  }
  const std::string empty = Text(kSourceSymbolic);
  EXPECT_EQ(empty.find("SUPERVISION"), std::string::npos) << empty;
  EXPECT_EQ(empty.find("INTERLOCK"), std::string::npos) << empty;

  // Only this one of the four conditions gets logic, so exactly one section may appear in the
  // whole text.
  SetKop(s2->GetInterlock(), "Verriegelung ( V ) := E4.2", condserver::condFup);
  EXPECT_FALSE(s2->GetInterlock()->IsEmpty());
  const std::string text = Text(kSourceSymbolic);
  EXPECT_EQ(text.find("SUPERVISION"), std::string::npos) << text;
  // The section follows the head of S2 directly, which shows that the empty supervision of the
  // same step left nothing behind, not even a blank line.
  EXPECT_NE(text.find("STEP S2 (*$_NUM 2*):\nINTERLOCK\n CONDITION :=  E4.2\nEND_INTERLOCK\n"),
            std::string::npos)
      << text;
  // The first and the last match are at the same place, so the word occurs just once.
  EXPECT_EQ(text.find("END_INTERLOCK"), text.rfind("END_INTERLOCK")) << text;
}

TEST_F(BlockSourceTest, LongCallBreaksBeforeEveryFifthParameter) {
  std::vector<std::pair<std::string, std::string>> params;
  // Gives P0 := M0.0 up to P11 := M11.0, enough for two breaks.
  for (int i = 0; i < 12; ++i) params.emplace_back("P" + std::to_string(i), "M" + std::to_string(i) + ".0");
  PermanentCall(TRUE, "FC5", params);
  // Fifteen blanks are as wide as "(FC5) (SYM_CALL", so the parameters of the later lines stand
  // below those of the first.
  const std::string pad(15, ' ');
  // The breaks come before P5 and P10, the parameters whose index is a multiple of five, but not
  // before P0. The last line holds the two that remain.
  EXPECT_EQ(Permanent(TRUE),
            "PERM_CONDITION_AT_BEGIN\n"
            "(FC5) (SYM_CALL   P0 := M0.0   P1 := M1.0   P2 := M2.0   P3 := M3.0   P4 := M4.0\n" +
                pad + "   P5 := M5.0   P6 := M6.0   P7 := M7.0   P8 := M8.0   P9 := M9.0\n" + pad +
                "   P10 := M10.0   P11 := M11.0)\n"
                "END_PERM_CONDITION\n\n");
}

TEST_F(BlockSourceTest, ActionLines) {
  CStep* s1 = Step(nullptr, 1, "S1");
  Block()->AddChain(s1);
  Trans(s1, 1, "T1")->AppendChainEnd();
  Action(s1, "S", "M1.0");
  CActItem* second = Action(s1, "L", "MW2", "5");
  // Splitting the operator gives the action a second operand, which then stands behind the
  // operator inside the brackets.
  second->GetOperator().SplitOperator(2);
  // The same with an empty second operand: its place is not dropped but written as #3#.
  CActItem* empty = Action(s1, "L", "MW4", "");
  empty->GetOperator().SplitOperator(2);
  CActItem* invalid = Action(s1, "Q", "M1.x");
  // An error code on the operator or an operand makes that text count as invalid, and each is
  // wrapped on its own: #"M1.x"# and #"Q"#.
  invalid->GetOperator().SetError(401);
  invalid->GetOperand1().SetError(420);
  Action(s1, "N", "");
  CActItem* call = Action(s1, "CALL", "FC3");
  call->AddParam("IN", 0);
  // This parameter is invalid and empty at once. The text shows that being empty counts first: #3#
  // and not an empty pair of quotes.
  call->GetParam(0)->SetError(420);
  call->SetParamValue("", 0);
  call->AddParam("X", 1);
  call->SetParamValue("M1.x", 1);
  call->GetParam(1)->SetError(420);

  std::ostringstream out;
  ASSERT_TRUE(s1->GetActList()->WriteSource(out, kSourceSymbolic));
  EXPECT_EQ(out.str(),
            "M1.0   (S)\n"
            "MW2   (L   5)\n"
            "MW4   (L   #3#)\n"
            "#\"M1.x\"#   (#\"Q\"#)\n"
            "#3#   (N)\n"
            "(FC3) (SYM_CALL   IN := #3#   X := #\"M1.x\"#)\n");
  std::ostringstream program;
  // A single action can be written alone, here in program form, where CALL and the closing " ; "
  // take the place of the symbolic spelling.
  ASSERT_TRUE(call->WriteSource(program, kSourceProgram));
  EXPECT_EQ(program.str(), "(FC3) (CALL   IN := #3#   X := #\"M1.x\"#) ; \n");
}

TEST_F(BlockSourceTest, StepAndTransitionNames) {
  CStep* s12 = Step(nullptr, 12, "S12");
  // With an empty name the writer makes one from the number, "Step12" here and "Trans6" for the
  // transition below.
  s12->SetNameUnchecked("");
  Block()->AddChain(s12);
  CTransition* t5 = Trans(s12, 5, "T5");
  CStep* s13 = Step(t5, 13, "Next");
  // A name set this way does not count as checked, so the step's own line wraps it in #"..."#.
  s13->SetNameUnchecked("Not checked");
  // A deleted step is still written; a mark in front of its name tells the state.
  s13->SetDeleted(TRUE);
  CTransition* t6 = Trans(s13, 6, "T6");
  t6->SetNameUnchecked("");
  // The target S12 has an empty name. In the TO line no name is made up for it, so two blanks
  // stand in front of the jump mark.
  ASSERT_TRUE(static_cast<CJump*>(t6->AppendJump())->SetTarget(12, nullptr));

  std::ostringstream steps;
  ASSERT_TRUE(s12->WriteSource(steps, kSourceSymbolic));
  ASSERT_TRUE(s13->WriteSource(steps, kSourceSymbolic));
  EXPECT_EQ(steps.str(),
            "STEP Step12 (*$_NUM 12*):\nEND_STEP\n\n"
            "STEP (*$_DELETE*) #\"Not checked\"# (*$_NUM 13*):\nEND_STEP\n\n");
  std::ostringstream transitions;
  ASSERT_TRUE(t5->WriteSource(transitions, kSourceSymbolic, 3));
  ASSERT_TRUE(t6->WriteSource(transitions, kSourceSymbolic, 3));
  // Names in FROM and TO lists stand as they are.
  EXPECT_EQ(transitions.str(),
            "TRANSITION T5 (*$_NUM 5*)\n  FROM \n  TO Not checked\nEND_TRANSITION\n\n"
            "TRANSITION Trans6 (*$_NUM 6*)\n  FROM Not checked\n  TO  (*$_JUMP*)\nEND_TRANSITION\n\n");
}

TEST_F(BlockSourceTest, TransitionTargets) {
  // S1, T1 and an alternative branch T1 | T2 that meets again above S2;
  // T3 below S2 ends the chain; T4 hangs without successor.
  CStep* s1 = Step(nullptr, 1, "S1");
  Block()->AddChain(s1);
  CTransition* t1 = Trans(s1, 1, "T1");
  // The right column holds only this transition, so T1 and T2 have the same step above and the
  // same step below.
  CTransition* t2 = T(s1->OpenBranch());
  Name(t2, 2, "T2");
  CStep* s2 = Block()->Create<CStep>(&doc, nullptr, nullptr, 2);
  Name(s2, 2, "S2");
  // Both columns end directly after their transition, and S2 hangs only below the left end. T2 has
  // to find it by going left along the row.
  CloseRow({t1, t2}, s2);
  CTransition* t3 = Trans(s2, 3, "T3");
  t3->AppendChainEnd();
  CStep* s4 = Step(nullptr, 4, "S4");
  Block()->AddChain(s4);
  // Nothing follows T4, neither a step nor a chain end. The text then has #4# as the target.
  CTransition* t4 = Trans(s4, 4, "T4");

  // T3 appears twice because the format version matters for a chain end: version 3 writes
  // (*$_END*), version 2 leaves the target blank. The other rows show that both columns of the
  // branch give the same FROM and TO.
  const struct {
    CTransition* t;
    int formatVersion;
    const char* lines;
  } cases[] = {
      {t1, 3, "  FROM S1\n  TO S2\n"},        {t2, 3, "  FROM S1\n  TO S2\n"},
      {t3, 3, "  FROM S2\n  TO (*$_END*)\n"}, {t3, 2, "  FROM S2\n  TO  \n"},
      {t4, 3, "  FROM S4\n  TO #4#\n"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    ASSERT_TRUE(c.t->WriteSource(out, kSourceSymbolic, c.formatVersion));
    EXPECT_NE(out.str().find(c.lines), std::string::npos) << out.str();
  }
}

TEST_F(BlockSourceTest, UnwritableStructureStopsTheText) {
  CStep* s1 = Step(nullptr, 1, "S1");
  Block()->AddChain(s1);
  Trans(s1, 1, "T1")->AppendChainEnd();
  // A chain that starts with a transition has no FROM step.
  CTransition* orphan = Trans(nullptr, 2, "T2");
  Block()->AddChain(orphan);
  orphan->AppendChainEnd();
  // Permanent operations at the end come after the transitions, so this call shows whether writing
  // really stopped.
  PermanentCall(FALSE, "FC9", {});

  std::ostringstream alone;
  // The transition reports the failure itself, before the block is involved.
  EXPECT_FALSE(orphan->WriteSource(alone, kSourceSymbolic, 3));

  std::string bytes;
  // The result is false, yet bytes holds everything written up to that point, already converted to
  // the file form. A caller must go by the result and not by whether there is text.
  EXPECT_FALSE(Block()->WriteSourceFileForm(bytes, kSourceSymbolic));
  // What came before the transition, in the file form.
  EXPECT_NE(bytes.find("TRANSITION T1 (*$_NUM 1*)\r\n"), std::string::npos);
  // The head line of T2 is already out when its FROM step is looked for, so the text breaks off
  // inside this transition.
  EXPECT_NE(bytes.find("TRANSITION T2"), std::string::npos);
  EXPECT_EQ(bytes.find("FC9"), std::string::npos);
  EXPECT_EQ(bytes.find("END_FUNCTION_BLOCK"), std::string::npos);
}

TEST_F(BlockSourceTest, MissingBlockLink) {
  CStep* s1 = Step(nullptr, 1, "S1");
  Block()->AddChain(s1);
  Trans(s1, 1, "T1")->AppendChainEnd();
  // Without a link there is neither symbol nor number for the first line. The writer throws here,
  // unlike with a chain it cannot write, where it returns false.
  doc.withLink = false;
  std::string bytes;
  EXPECT_THROW(Block()->WriteSourceFileForm(bytes, kSourceSymbolic), CNotBuiltError);
}

// A larger block: every field of the model shows in the text.
TEST_F(BlockSourceTest, LargerBlockWritesEveryField) {
  doc.link.symbol = "Mixer";
  doc.link.number = 42;
  // The linked programs become one line, each name followed by a semicolon.
  doc.programs = {"OB1", "FC77"};
  doc.interfaceText = "VAR_INPUT\n  Start : BOOL;\nEND_VAR";
  doc.initVarStat = 3;
  Block()->SetComment("Mixer line (*2*)");
  CCompilerSettings& settings = Block()->GetSettings();
  settings.conditionEditor = source_settings::kFBD;
  // A user-defined interface needs version 5000, and so does the locked mode switch set below.
  // Nothing here asks for 5100, so the SaveSwitching line stays away.
  settings.fbInterface = source_settings::kUserDefined;
  settings.warningLevel = source_settings::kWarnNet;
  settings.ssbLevel = source_settings::kIndividual;
  settings.messageUse = source_settings::kMsgYes;
  settings.critAvail = TRUE;
  settings.stepSkipOn = TRUE;
  settings.ackRequired = TRUE;
  settings.modeSwitchLock = TRUE;

  // Chain 1: S1, alternative branch (T1 S2 T2 | T3), S3, T4, simultaneous
  // branch (S4 | S5), T5 with a jump to S1.
  CStep* s1 = Step(nullptr, 1, "Idle");
  s1->m_initial = TRUE;
  Block()->AddChain(s1);
  CTransition* t1 = Trans(s1, 1, "Go");
  // Opened before S2 and T2 are added, so the left column grows afterwards while the right one
  // keeps its single transition.
  CTransition* t3 = T(s1->OpenBranch());
  Name(t3, 3, "Skip");
  CStep* s2 = Step(t1, 2, "Fill");
  CTransition* t2 = Trans(s2, 2, "Full");
  CStep* s3 = Block()->Create<CStep>(&doc, nullptr, nullptr, 3);
  Name(s3, 3, "Mix");
  // The columns have different lengths, and each is closed below its own last node: T2 on the
  // left, T3 on the right.
  CloseRow({t2, t3}, s3);
  CTransition* t4 = Trans(s3, 4, "Mixed");
  CStep* s5 = S(t4->OpenBranch());
  Name(s5, 5, "Cool");
  // The left column starts below the begin of the branch, which is the successor of T4, as in the
  // small block.
  CStep* s4 = S(t4->m_succ->AppendSuccessor());
  Name(s4, 4, "Pump");
  CTransition* t5 = Block()->Create<CTransition>(&doc, nullptr, nullptr, 5);
  Name(t5, 5, "Ready");
  CloseRow({s4, s5}, t5);
  ASSERT_TRUE(static_cast<CJump*>(t5->AppendJump())->SetTarget(1, nullptr));
  // Chain 2: S6 (deleted), T6, chain end.
  CStep* s6 = Step(nullptr, 6, "Service");
  s6->SetDeleted(TRUE);
  Block()->AddChain(s6);
  CTransition* t6 = Trans(s6, 6, "Back");
  t6->AppendChainEnd();

  s2->SetComment("Filling@(*valve*) open");
  SetKop(s2->GetSupervision(), "Ueberwachung ( V ) := E4.0 AND E4.1", condserver::condFup);
  SetKop(s2->GetInterlock(), "Verriegelung ( V ) := E4.2");
  Action(s2, "S", "A4.0");
  CActItem* timed = Action(s2, "L", "MW10", "T#5S");
  // Needed so that the time T#5S is written as the second operand of the action.
  timed->GetOperator().SplitOperator(2);
  CActItem* call = Action(s2, "CALL", "FB20, DB20");
  call->AddParam("SPEED", 0);
  call->SetParamValue("MW12", 0);
  call->AddParam("NAME", 1);
  call->SetParamValue("A B", 1);
  SetKop(t1->GetCondition(), "CONDITION := E5.0 AND E5.1", condserver::condFup);
  SetKop(t2->GetCondition(), "CONDITION := E5.2");
  SetKop(t3->GetCondition(), "CONDITION := E5.3 OR E5.4", condserver::condFup);
  SetKop(t5->GetCondition(), "CONDITION := E5.5");
  PermanentKop(TRUE, "M7.0 (=) := E7.0");
  PermanentCall(TRUE, "FC30", {{"IN1", "M7.1"}, {"IN2", "M7.2"}});
  PermanentCall(FALSE, "FC31", {{"EN", "M7.3"}});
  PermanentKop(FALSE, "M7.4 (S) := E7.4");

  const std::string text = Text(kSourceSymbolic);
  // Extracts in the order in which they must appear; what lies between them is not compared.
  // InitVarStat together with the closing *) also proves that no further settings line follows it.
  const char* fields[] = {
      "FUNCTION_BLOCK \"Mixer\"\n",
      "(*$_COM Mixer line ( *2* )*)\n\n",
      "{ Z9_linklist := OB1; FC77;  }\n\n",
      "(*$_CMPSET\n",
      "         Z9Takro-Version: 5000\n",
      "         WarningLevel: Net\n",
      "         FBInterface: UserDefined\n",
      "         SSBLevel: Individual\n",
      "         ASMsgLevel: Yes\n",
      "         TargetMachine: KX500StdBlock\n",
      "         RuntimeBlock: FC 72\n",
      "         CritAvail: T\n",
      "         SSkipOn: T\n",
      "         AckReq: T\n",
      "         SyncAvail: F\n",
      "         SWMLocked: T\n",
      "         InitVarStat: 3\n*)\n\n",
      "         ProgLang: FBD\n",
      "VAR_INPUT\n  Start : BOOL;\nEND_VAR\n\n",
      "PERM_CONDITION_AT_BEGIN\nM7.0 (=) := E7.0\nEND_PERM_CONDITION\n\n",
      "(FC30) (SYM_CALL   IN1 := M7.1   IN2 := M7.2)\n",
      "INITIAL_STEP Idle (*$_NUM 1*):\nEND_STEP\n\n",
      "STEP Fill (*$_NUM 2*):\n(*$_COM Filling@( *valve* ) open*)\n\n",
      "SUPERVISION\n CONDITION :=  E4.0 AND E4.1\nEND_SUPERVISION\n",
      "INTERLOCK\n CONDITION :=  E4.2\nEND_INTERLOCK\n",
      "A4.0   (S)\n",
      "MW10   (L   T#5S)\n",
      "(FB20,DB20) (SYM_CALL   SPEED := MW12   NAME := \xC2\xA7"
      "A B\xC2\xA7)\n",
      "STEP Mix (*$_NUM 3*):\n",
      "STEP Pump (*$_NUM 4*):\n",
      "STEP Cool (*$_NUM 5*):\n",
      "STEP (*$_DELETE*) Service (*$_NUM 6*):\n",
      // Transitions in the block's row order: the one-transition column of
      // the branch first.
      "TRANSITION Skip (*$_NUM 3*)\n  FROM Idle\n  TO Mix\nCONDITION :=  E5.3 OR E5.4\nEND_TRANSITION\n\n",
      "TRANSITION Go (*$_NUM 1*)\n  FROM Idle\n  TO Fill\nCONDITION :=  E5.0 AND E5.1\nEND_TRANSITION\n\n",
      "TRANSITION Full (*$_NUM 2*)\n  FROM Fill\n  TO Mix\nCONDITION :=  E5.2\nEND_TRANSITION\n\n",
      "TRANSITION Mixed (*$_NUM 4*)\n  FROM Mix\n  TO (Pump, Cool) :\nEND_TRANSITION\n\n",
      "TRANSITION Ready (*$_NUM 5*)\n  FROM ( Pump, Cool) \n  TO Idle (*$_JUMP*)\nCONDITION :=  E5.5\n",
      "TRANSITION Back (*$_NUM 6*)\n  FROM Service\n  TO (*$_END*)\nEND_TRANSITION\n\n",
      "PERM_CONDITION_AT_END\n(FC31) (SYM_CALL   EN := M7.3)\nM7.4 (S) := E7.4\nEND_PERM_CONDITION\n\n"
      "END_FUNCTION_BLOCK\n",
  };
  size_t at = 0;
  for (const char* field : fields) {
    // Each search starts where the last match began, so a field in the wrong place is not found.
    // This matters for short lines, which could otherwise match somewhere else in the text.
    const size_t found = text.find(field, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order:\n" << field << "\nin\n" << text;
    at = found;
  }
  // The version is settled before the question about extended actions comes up, so the document
  // must not have been asked at all.
  EXPECT_EQ(doc.extendedAsked, 0) << "the user-defined interface decides";
}

}  // namespace block_source_test
