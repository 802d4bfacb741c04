/*
 * Checks the XML text written for selected chart objects and its hand-over to the clipboard. A
 * test builds nodes in the document of a CXmlSide, gathers them in a CExtendedSelection, passes
 * that to CModelDescription and compares the text with a string put together from Operand and
 * Line. The base fixture makes the document active before nodes are built, and two derived
 * fixtures add ready-made charts. Being in the selection's list and being selected are separate
 * facts, and many results turn on which of them holds. The type code lives outside the
 * description, so it is read after the call that sets it.
 */
#include <gtest/gtest.h>

#include "tests/model/chart_xml_support.h"

namespace chart_xml_write_test {

constexpr const char* kHead = "<?xml version=\"1.0\"?>\r\n";

// The symbolic text comes first, the absolute one second. Both are inserted as they stand, so a
// caller passes text that is already in its escaped form.
std::string Operand(const std::string& name, const std::string& symbolic, const std::string& absolute) {
  return "<" + name + ">\r\n<SYMBOLIC>" + symbolic + "</SYMBOLIC>\r\n<ABSOLUTE>" + absolute +
         "</ABSOLUTE>\r\n</" + name + ">\r\n";
}

std::string Line(const std::string& name, const std::string& text) {
  return "<" + name + ">" + text + "</" + name + ">\r\n";
}

class ChartXmlWrite : public ::testing::Test {
 protected:
  void SetUp() override { SetActiveModelDoc(&side.doc); }
  // Runs before the fixture's members are destroyed, so the active document pointer is cleared
  // while side.doc still exists.
  void TearDown() override { SetActiveModelDoc(nullptr); }

  CBlock* Block() { return side.Block(); }
  CStep* Step(CNode* above, int n, const std::string& name) { return side.Step(above, n, name); }
  CTransition* Trans(CNode* above, int n, const std::string& name) { return side.Trans(above, n, name); }

  // The result of AddObjects is dropped here. If nothing could be written, the caller simply gets
  // an empty string back.
  std::string Describe(CExtendedSelection& sel) {
    CModelDescription d;
    d.AddObjects(sel);
    return d.GetText();
  }
  // The elements between the root's start and end tags.
  std::string Body(CExtendedSelection& sel) {
    const std::string text = Describe(sel);
    // If the root is missing, the inner find returns npos, and a search starting at npos finds
    // nothing, so start becomes npos too and the next check catches it.
    const size_t start = text.find(">\r\n", text.find("<TqNET"));
    const size_t end = text.rfind("</TqNET>");
    // Returning the whole text in a marked form makes the comparison fail with a readable message,
    // where substr with npos would throw or cut at a wrong place.
    if (start == std::string::npos || end == std::string::npos) return "(no document: " + text + ")";
    // The 3 skips the characters '>', CR and LF that end the root's start tag. A root without
    // content gives a length of 0 and so an empty body.
    return text.substr(start + 3, end - start - 3);
  }

  CXmlSide side;
};

// A whole document worked out by hand: the initial step with comment,
// interlock, a simple and a call action; the empty supervision writes
// nothing, the callee's texts are exchanged, a parameter without value has
// no ACTUAL, and the root's end tag closes the text without a line end.
TEST_F(ChartXmlWrite, SelectedStepAsWorkedOutByHand) {
  CStep* s1 = Step(nullptr, 1, "Fill");
  s1->m_initial = TRUE;
  Block()->AddChain(s1);
  s1->SetComment("Fill@opens");
  side.SetKop(s1->GetInterlock(), "Verriegelung ( V ) := E2.0");
  side.Action(s1, "S", "M1.0");
  CActItem* call = side.Action(s1, "CALL", "FB10, DB10");
  call->AddParam("IN1", 0);
  call->AddParam("IN2", 1);
  // The second argument is the position of the parameter, so E1.0 belongs to IN1. IN2 at position
  // 1 keeps no value and shows the case without ACTUAL.
  call->SetParamValue("E1.0", 0);
  // This text ends up under ABSOLUTE in the expected document, and "FB10, DB10" under SYMBOLIC. A
  // reader of the format has to know this swap for CALLEE.
  call->GetCallString()->SetSymbolicText("Mixer, MixerData");

  CExtendedSelection sel;
  sel.AddSelected(s1);
  const std::string expected =
      std::string(kHead) + "<TqNET Type=\"Step\">\r\n" + "<STEP Initial=\"TRUE\">\r\n" +
      Line("NAME", "Fill") + Line("NUMBER", "1") + Line("COMMENT", "Fill@opens") +
      Operand("INTERLOCK", "??.? :=  E2.0", "??.? :=  E2.0") + "<ACTION>\r\n" + Operand("OP", "S", "S") +
      "<SIMPLE_ACTION>\r\n" + Operand("OPD1", "M1.0", "M1.0") + "</SIMPLE_ACTION>\r\n</ACTION>\r\n" +
      "<ACTION>\r\n" + Operand("OP", "CALL", "CALL") + "<CALL>\r\n" +
      Operand("CALLEE", "FB10, DB10", "Mixer, MixerData") + "<PARAM>\r\n" + Line("FORMAL", "IN1") +
      Operand("ACTUAL", "E1.0", "E1.0") + "</PARAM>\r\n" + "<PARAM>\r\n" + Line("FORMAL", "IN2") +
      "</PARAM>\r\n" + "</CALL>\r\n</ACTION>\r\n" + "</STEP>\r\n" + "</TqNET>";
  // Uses the description directly instead of Describe, because the result of AddObjects is checked
  // here as well.
  CModelDescription d;
  ASSERT_TRUE(d.AddObjects(sel));
  EXPECT_EQ(d.GetText(), expected);
  EXPECT_EQ(GetChartXmlTypeCode(), kXmlTypeStep);
}

// GetTypeText does two things: it returns the type name and stores the matching code, and both are
// checked for the same group of objects.
TEST_F(ChartXmlWrite, TypeOfTheGroup) {
  CStep* s1 = Step(nullptr, 1, "Fill");
  Block()->AddChain(s1);
  CTransition* t1 = Trans(s1, 1, "Go");
  side.SetKop(s1->GetInterlock(), "Verriegelung ( V ) := E2.0");
  side.SetKop(s1->GetSupervision(), "Ueberwachung ( V ) := E3.0");
  CActItem* simple = side.Action(s1, "S", "M1.0");
  CActItem* call1 = side.Action(s1, "CALL", "FC1");
  CActItem* call2 = side.Action(s1, "CALL", "FC2");
  auto permanent = std::make_unique<CFunctionCall>(Block());
  // The raw pointer has to be taken before the move, since afterwards the block owns the call and
  // the unique_ptr is empty.
  CFunctionCall* pcall = permanent.get();
  Block()->AddPermanentOp(std::move(permanent), TRUE);
  CKop* interlock = s1->GetInterlock();
  CKop* supervision = s1->GetSupervision();

  // The order of the objects can matter. A permanent call followed by a call action is "Call" with
  // 7, while the reverse gives an empty name and -1; a condition and a permanent call give
  // "ZemAndCall" in both orders. A step outweighs a condition listed before it, and an empty group
  // still counts as "Call".
  struct Case {
    const char* what;
    std::vector<CLObject*> objects;
    const char* type;
    int code;
  } cases[] = {
      {"one step", {s1}, "Step", 1},
      {"one transition", {t1}, "Transition", 2},
      {"step and transition", {s1, t1}, "Structure", 0},
      {"condition with a step", {interlock, s1}, "Step", 1},
      {"one condition", {interlock}, "OneZem", 3},
      {"two conditions", {interlock, supervision}, "MoreZem", 4},
      {"condition and permanent call", {interlock, pcall}, "ZemAndCall", 5},
      {"permanent call then condition", {pcall, interlock}, "ZemAndCall", 5},
      {"two call actions", {call1, call2}, "Call", 7},
      {"permanent call then call action", {pcall, call1}, "Call", 7},
      {"call action then permanent call", {call1, pcall}, "", -1},
      {"call action and simple action", {call1, simple}, "Action", 6},
      {"action list and action", {s1->GetActList(), simple}, "Action", 6},
      {"action and condition", {simple, interlock}, "", -1},
      {"nothing", {}, "Call", 7},
  };
  for (const Case& c : cases) {
    // 99 is not among the expected codes, so a case passes only if the call really stores a code,
    // also when that code is -1.
    SetChartXmlTypeCode(99);
    EXPECT_EQ(CModelDescription::GetTypeText(c.objects), c.type) << c.what;
    EXPECT_EQ(GetChartXmlTypeCode(), c.code) << c.what;
  }
}

TEST_F(ChartXmlWrite, EscapedTexts) {
  // Umlauts and sharp s become hexadecimal character references, while quotes and the e with acute
  // stay as they are. The bytes C3 BC, for example, are code point FC in UTF-8 and give "&#xFC;".
  // The "&lt;" case shows that an ampersand is escaped even if it already looks like part of an
  // entity.
  struct Case {
    const char* text;
    const char* escaped;
  } cases[] = {
      {"F\xC3\xBCll<1>", "F&#xFC;ll&lt;1&gt;"},
      {"A&B", "A&amp;B"},
      {"&lt;", "&amp;lt;"},
      {"\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F",
       "&#xC4;&#xD6;&#xDC;&#xE4;&#xF6;&#xFC;&#xDF;"},
      {"\"it's\" \xC3\xA9", "\"it's\" \xC3\xA9"},
  };
  for (const Case& c : cases) EXPECT_EQ(XmlEscape(c.text), c.escaped) << c.text;

  CStep* s1 = Step(nullptr, 1, "Fill");
  Block()->AddChain(s1);
  // The name carries both an umlaut and angle brackets, so the search below proves that the writer
  // escapes names and not just that XmlEscape works alone.
  s1->SetNameUnchecked("F\xC3\xBCll<1>");
  CExtendedSelection sel;
  sel.AddSelected(s1);
  EXPECT_NE(Describe(sel).find("<NAME>F&#xFC;ll&lt;1&gt;</NAME>\r\n"), std::string::npos);
  EXPECT_EQ(XmlOpenTag("TO", {"Node"}), "<TO>") << "a single string is no attribute";
  // Attributes are passed as a flat list of name followed by value, which is why the lone "Node"
  // above yields a bare tag.
  EXPECT_EQ(XmlOpenTag("TO", {"Node", "END"}), "<TO Node=\"END\">");
}

// S1 - T1 - S2 - T2 - jump to S1; S3 - T3 - chain end in a second chain.
class ChartXmlWriteTargets : public ChartXmlWrite {
 protected:
  void SetUp() override {
    // The base SetUp has to come first, as it makes the document active before the first node is
    // created.
    ChartXmlWrite::SetUp();
    s1 = Step(nullptr, 1, "Fill");
    Block()->AddChain(s1);
    t1 = Trans(s1, 1, "Go");
    s2 = Step(t1, 2, "Heat");
    t2 = Trans(s2, 2, "Done");
    jump = t2->AppendJump();
    // The target is given by step number, so 1 means s1, and the same 1 appears later as the text
    // of the JUMP entry. A fatal failure here makes gtest skip the test body, so no test runs on a
    // half-built chart.
    ASSERT_TRUE(static_cast<CJump*>(jump)->SetTarget(1, nullptr));
    s3 = Step(nullptr, 3, "Drain");
    Block()->AddChain(s3);
    t3 = Trans(s3, 3, "Empty");
    end = t3->AppendChainEnd();
  }
  CStep *s1 = nullptr, *s2 = nullptr, *s3 = nullptr;
  CTransition *t1 = nullptr, *t2 = nullptr, *t3 = nullptr;
  CNode *jump = nullptr, *end = nullptr;
};

TEST_F(ChartXmlWriteTargets, JumpAndChainEndOnlyWhenSelected) {
  // There is no FROM line, because S2, the step above this transition, is not in the selection's
  // list.
  const std::string t2Head = "<TRANS>\r\n" + Line("NAME", "Done") + Line("NUMBER", "2");
  {
    // The jump and its target step selected: a JUMP entry.
    CExtendedSelection sel;
    sel.AddSelected(t2);
    sel.Select(jump);
    // Select marks the step without putting it in the list. It therefore counts as a selected jump
    // target, but no STEP element appears in the body.
    sel.Select(s1);
    EXPECT_EQ(Body(sel), t2Head + "<TO Node=\"JUMP\">1</TO>\r\n</TRANS>\r\n");
  }
  {
    // Only the jump: no entry.
    CExtendedSelection sel;
    sel.AddSelected(t2);
    sel.Select(jump);
    EXPECT_EQ(Body(sel), t2Head + "</TRANS>\r\n");
  }
  {
    // Target selected but not the jump: no entry either.
    CExtendedSelection sel;
    sel.AddSelected(t2);
    sel.Select(s1);
    EXPECT_EQ(Body(sel), t2Head + "</TRANS>\r\n");
  }
  {
    // The chain end selected: an END entry with empty text.
    CExtendedSelection sel;
    sel.AddSelected(t3);
    sel.Select(end);
    EXPECT_EQ(Body(sel), "<TRANS>\r\n" + Line("NAME", "Empty") + Line("NUMBER", "3") +
                             "<TO Node=\"END\"></TO>\r\n</TRANS>\r\n");
  }
}

TEST_F(ChartXmlWriteTargets, StepsOutsideTheSelectedSetAreWrittenAsDeleted) {
  // The interlock is filled so that its absence can be seen: the text expected for the unselected
  // s1 has no INTERLOCK element.
  side.SetKop(s1->GetInterlock(), "Verriegelung ( V ) := E2.0");
  side.SetKop(t1->GetCondition(), "CONDITION := E0.0");
  side.Action(s1, "S", "M1.0");
  side.Action(s2, "R", "M1.0");
  CExtendedSelection sel;
  // AddObject puts the step in the list without selecting it. That is enough for the transition to
  // name it in FROM, while the step itself gets Deleted="TRUE".
  sel.AddObject(s1);  // a source of the selected transition, not selected
  sel.AddSelected(t1);
  sel.AddSelected(s2);
  sel.Select(s1->GetActList());  // but its actions are
  const std::string body = Body(sel);
  const std::string s1Text = "<STEP Deleted=\"TRUE\">\r\n" + Line("NAME", "Fill") + Line("NUMBER", "1") +
                             "<ACTION>\r\n" + Operand("OP", "S", "S") + "<SIMPLE_ACTION>\r\n" +
                             Operand("OPD1", "M1.0", "M1.0") + "</SIMPLE_ACTION>\r\n</ACTION>\r\n</STEP>\r\n";
  const std::string t1Text = "<TRANS>\r\n" + Line("NAME", "Go") + Line("NUMBER", "1") +
                             Operand("CONDITION", "??.? :=  E0.0", "??.? :=  E0.0") + Line("FROM", "1") +
                             Line("TO", "2") + "</TRANS>\r\n";
  // Compares just the beginning, which pins the order of s1 before t1. The next check then looks
  // for S2 with a plain STEP tag, that is, without the Deleted attribute.
  EXPECT_EQ(body.substr(0, s1Text.size() + t1Text.size()), s1Text + t1Text);
  EXPECT_NE(body.find("<STEP>\r\n" + Line("NAME", "Heat")), std::string::npos);

  // A deleted step is written as deleted even when selected.
  s2->SetDeleted(TRUE);
  CExtendedSelection one;
  one.AddSelected(s2);
  // S2 still has its R action from above, but its action list is not selected in this selection,
  // so no ACTION is written.
  EXPECT_EQ(Body(one),
            "<STEP Deleted=\"TRUE\">\r\n" + Line("NAME", "Heat") + Line("NUMBER", "2") + "</STEP>\r\n");
}

// S1 - T1 - simultaneous branch S2 | S3 - T2; S4 - alternative branch
// T3 | T4 - S5.
class ChartXmlWriteBranches : public ChartXmlWrite {
 protected:
  void SetUp() override {
    ChartXmlWrite::SetUp();
    s1 = Step(nullptr, 1, "Fill");
    Block()->AddChain(s1);
    t1 = Trans(s1, 1, "Go");
    // OpenBranch returns the node of the new right-hand column, so s3 exists before s2. The left
    // column is filled afterwards through the begin node directly below t1.
    s3 = CXmlSide::S(t1->OpenBranch());
    CXmlSide::Name(s3, 3, "Stir");
    simBegin = t1->m_succ;
    s2 = CXmlSide::S(simBegin->AppendSuccessor());
    CXmlSide::Name(s2, 2, "Heat");
    // Created without neighbours; CloseRow links it below both columns and returns the leftmost
    // node of the end row.
    t2 = Block()->Create<CTransition>(&side.doc, nullptr, nullptr, 2);
    CXmlSide::Name(t2, 2, "Done");
    simEnd = CXmlSide::CloseRow({s2, s3}, t2);

    s4 = Step(nullptr, 4, "Wait");
    Block()->AddChain(s4);
    t4 = CXmlSide::T(s4->OpenBranch());
    CXmlSide::Name(t4, 4, "Late");
    altBegin = s4->m_succ;
    t3 = CXmlSide::T(altBegin->AppendSuccessor());
    CXmlSide::Name(t3, 3, "Early");
    s5 = Block()->Create<CStep>(&side.doc, nullptr, nullptr, 5);
    CXmlSide::Name(s5, 5, "Next");
    altEnd = CXmlSide::CloseRow({t3, t4}, s5);
    // Makes sure the columns really stand as drawn above. The TO and FROM numbers are expected
    // from left to right, so swapped columns would spoil the later comparisons.
    ASSERT_EQ(simBegin->m_right->m_succ, s3);
    ASSERT_EQ(altBegin->m_right->m_succ, t4);
  }
  // Follows m_right to the end of the row, so it must be given the leftmost node; anything further
  // left would stay unselected.
  void SelectRow(CExtendedSelection& sel, CNode* leftmost) {
    for (CNode* n = leftmost; n; n = n->m_right) sel.Select(n);
  }
  CStep *s1, *s2, *s3, *s4, *s5;
  CTransition *t1, *t2, *t3, *t4;
  CNode *simBegin, *simEnd, *altBegin, *altEnd;
};

TEST_F(ChartXmlWriteBranches, OpenSidesOfACopiedBranch) {
  // A branch row is written as an element of its own when its nodes and both columns are copied
  // but the node on its open side is not: the transition for a simultaneous branch, the step for
  // an alternative one. If that node is copied too, the row gives no text.
  const std::string simBeginText =
      "<SIM_BRANCH_BEGIN>\r\n" + Line("TO", "2") + Line("TO", "3") + "</SIM_BRANCH_BEGIN>\r\n";
  const std::string simEndText =
      "<SIM_BRANCH_END>\r\n" + Line("FROM", "2") + Line("FROM", "3") + "</SIM_BRANCH_END>\r\n";
  const std::string altBeginText =
      "<ALT_BRANCH_BEGIN>\r\n" + Line("TO", "3") + Line("TO", "4") + "</ALT_BRANCH_BEGIN>\r\n";
  const std::string altEndText =
      "<ALT_BRANCH_END>\r\n" + Line("FROM", "3") + Line("FROM", "4") + "</ALT_BRANCH_END>\r\n";
  struct Case {
    const char* what;
    std::vector<CLObject*> objects;  // selected and in the list
    std::vector<CNode*> rows;        // rows selected with their nodes
    CNode* written;                  // the node whose element is asked
    std::string expected;
  } cases[] = {
      {"both columns without the transitions", {s2, s3}, {simBegin, simEnd}, simBegin, simBeginText},
      {"the end row of the same copy", {s2, s3}, {simBegin, simEnd}, simEnd, simEndText},
      {"transition above copied: closed", {t1, s2, s3}, {simBegin, simEnd}, simBegin, ""},
      {"transition below copied: closed", {s2, s3, t2}, {simBegin, simEnd}, simEnd, ""},
      {"one column only", {s2}, {simBegin, simEnd}, simBegin, ""},
      {"row not selected", {s2, s3}, {}, simBegin, ""},
      {"alternative without the step above", {t3, t4}, {altBegin, altEnd}, altBegin, altBeginText},
      {"alternative end without the step below", {t3, t4}, {altBegin, altEnd}, altEnd, altEndText},
      {"alternative with the step above", {s4, t3, t4}, {altBegin, altEnd}, altBegin, ""},
      {"alternative with the step below", {t3, t4, s5}, {altBegin, altEnd}, altEnd, ""},
  };
  for (const Case& c : cases) {
    // The selection remembers which nodes have been described, so a fresh one is needed for each
    // case; otherwise a row written earlier would come back empty.
    CExtendedSelection sel;
    for (CLObject* o : c.objects) sel.AddSelected(o);
    for (CNode* row : c.rows) SelectRow(sel, row);
    EXPECT_EQ(c.written->GetXmlText(&sel), c.expected) << c.what;
    // Every node of a written row is described; asked again it writes
    // nothing, nor does its neighbour.
    if (!c.expected.empty()) {
      EXPECT_TRUE(sel.IsDescribed(c.written->m_right)) << c.what;
      EXPECT_EQ(c.written->m_right->GetXmlText(&sel), "") << c.what;
    }
  }
}

TEST_F(ChartXmlWriteBranches, BranchFragmentDocument) {
  CExtendedSelection sel;
  // Here the branch nodes are in the list themselves, both of each row, yet the begin element
  // appears once because its second node is already described by then.
  for (CLObject* o : std::vector<CLObject*>{simBegin, simBegin->m_right, s2, s3, simEnd, simEnd->m_right, t2})
    sel.AddSelected(o);
  const std::string body = Body(sel);
  // No SIM_BRANCH_END is expected: t2 is copied, which closes the lower side, and the transition
  // names both sources in its own FROM lines.
  const std::string expected = "<SIM_BRANCH_BEGIN>\r\n" + Line("TO", "2") + Line("TO", "3") +
                               "</SIM_BRANCH_BEGIN>\r\n" + "<STEP>\r\n" + Line("NAME", "Heat") +
                               Line("NUMBER", "2") + "</STEP>\r\n" + "<STEP>\r\n" + Line("NAME", "Stir") +
                               Line("NUMBER", "3") + "</STEP>\r\n" + "<TRANS>\r\n" + Line("NAME", "Done") +
                               Line("NUMBER", "2") + Line("FROM", "2") + Line("FROM", "3") + "</TRANS>\r\n";
  EXPECT_EQ(body, expected);
  EXPECT_EQ(GetChartXmlTypeCode(), kXmlTypeStructure);
}

TEST_F(ChartXmlWrite, NothingToWriteGivesNoText) {
  CStep* s1 = Step(nullptr, 1, "Fill");
  Block()->AddChain(s1);
  // Despite its name, the variable holds the chain end that AppendChainEnd returns.
  CNode* jump = Trans(s1, 1, "Go")->AppendChainEnd();
  CExtendedSelection sel;
  sel.AddSelected(jump);
  sel.AddSelected(s1->GetInterlock());  // empty
  CModelDescription d;
  // Without any element the root is not written either, so the text is wholly empty instead of an
  // empty document.
  EXPECT_FALSE(d.AddObjects(sel));
  EXPECT_EQ(d.GetText(), "");
}

TEST_F(ChartXmlWrite, PermanentEntriesAndLooseConditions) {
  auto kop = std::make_unique<CPermanentKop>(Block());
  CPermanentKop* permanent = kop.get();
  Block()->AddPermanentOp(std::move(kop), TRUE);
  ASSERT_TRUE(permanent->SetConditionText("M5.0 (=) := E5.0"));
  auto call = std::make_unique<CFunctionCall>(Block());
  CFunctionCall* pcall = call.get();
  Block()->AddPermanentOp(std::move(call), FALSE);
  pcall->SetTextMember("FC20");
  pcall->AddParam("EN", 0);
  pcall->SetParamValue("M6.0", 0);
  CExtendedSelection sel;
  sel.AddSelected(permanent);
  sel.AddSelected(pcall);
  std::string whole;
  // The expected text is taken from the condition itself, and the same string is expected under
  // SYMBOLIC and ABSOLUTE.
  permanent->GetText(whole, FALSE, 0);
  // The permanent call is written like a call action, with an ACTION element around it. No
  // symbolic text was set, so FC20 stands in both places of CALLEE.
  EXPECT_EQ(Body(sel), Operand("CONDITION", whole, whole) + "<ACTION>\r\n" + Operand("OP", "CALL", "CALL") +
                           "<CALL>\r\n" + Operand("CALLEE", "FC20", "FC20") + "<PARAM>\r\n" +
                           Line("FORMAL", "EN") + Operand("ACTUAL", "M6.0", "M6.0") +
                           "</PARAM>\r\n</CALL>\r\n</ACTION>\r\n");
  EXPECT_EQ(GetChartXmlTypeCode(), kXmlTypeZemAndCall);
  // Guards the comparison above, which would also hold if the condition had lost its operand and
  // both sides lacked it.
  EXPECT_NE(whole.find("E5.0"), std::string::npos);
}

TEST_F(ChartXmlWrite, CopyToClipboardHandsTextAndType) {
  CStep* s1 = Step(nullptr, 1, "Fill");
  Block()->AddChain(s1);
  CExtendedSelection sel;
  sel.AddSelected(s1);
  CModelDescription d;
  ASSERT_TRUE(d.AddObjects(sel));
  int source = 0;
  EXPECT_EQ(d.CopyToClipboard(&side.doc, nullptr), S_OK);
  EXPECT_EQ(d.CopyToClipboard(&side.doc, &source), S_OK);
  const std::string data = "data 1 " + std::to_string(d.GetText().size());
  // Both calls must log the data first and the write second. The write entry differs by whether a
  // source pointer was passed, while the data entry, with the length of the text, is the same.
  EXPECT_EQ(side.doc.log, (std::vector<std::string>{data, "write none 1", data, "write source 0"}));
  side.doc.withEditing = false;
  // With editing switched off the call throws, so a caller cannot rely on the returned HRESULT
  // alone.
  EXPECT_THROW(d.CopyToClipboard(&side.doc, nullptr), CNotBuiltError);
}

}  // namespace chart_xml_write_test
