/*
 * Tests reading chart XML back into a block. The text is either copied from side a or put together
 * by the helpers, then CModelDescription builds objects from it in the block of side b, and the
 * tests compare links, names, numbers, texts and messages. Building works on the active document,
 * so Copy switches to a and back to b. The description holds the created objects until they are
 * released or discarded, which is why tests discard between cases. Two tests near the end drive
 * the name table directly, one of them against the compiler library.
 */
#include <gtest/gtest.h>

#include "host/objbase/objbase.h"
#include "tests/model/compiler_fixture.h"
#include "tests/model/chart_xml_support.h"

namespace chart_xml_read_test {

// The type text matters beyond the XML itself: Paste searches for it to fill in the format code of
// the payload.
std::string Doc(const std::string& type, const std::string& elements) {
  return "<?xml version=\"1.0\"?>\r\n<TqNET Type=\"" + type + "\">\r\n" + elements + "</TqNET>";
}

// The texts are inserted as they are, without escaping, so a caller passes them ready for XML. The
// inner part carries further elements such as conditions or actions.
std::string StepElement(int number, const std::string& name, const std::string& inner = {}) {
  return "<STEP><NAME>" + name + "</NAME><NUMBER>" + std::to_string(number) + "</NUMBER>" + inner + "</STEP>";
}

// The symbolic text comes first, the absolute one second. Tests give the two different contents
// where they want to see which of them was read.
std::string Operand(const std::string& name, const std::string& symbolic, const std::string& absolute) {
  return "<" + name + "><SYMBOLIC>" + symbolic + "</SYMBOLIC><ABSOLUTE>" + absolute + "</ABSOLUTE></" + name +
         ">";
}

// Copies from one block (a) and pastes into another (b), each with its own
// front; the block that is worked on is the active document.
class ChartXmlRead : public ::testing::Test {
 protected:
  void SetUp() override { SetActiveModelDoc(&b.doc); }
  // The objects are discarded while b is still the active document; only then is the active
  // document cleared.
  void TearDown() override {
    description.DiscardObjects();
    SetActiveModelDoc(nullptr);
  }

  // Selected objects belong to side a, so a has to be active while the text is written. Side b is
  // active again on return, ready for Paste.
  CClipboardPayload Copy(CExtendedSelection& sel) {
    SetActiveModelDoc(&a.doc);
    CModelDescription d;
    EXPECT_TRUE(d.AddObjects(sel));
    // Braced initialization evaluates from left to right, so the type code is asked for after the
    // text has been written.
    CClipboardPayload payload{d.GetText(), GetChartXmlTypeCode()};
    SetActiveModelDoc(&b.doc);
    return payload;
  }
  // Tries the type texts of codes 0 to 7 and answers -1 when none of them occurs in the text.
  static int TypeOf(const std::string& text) {
    for (int code = 0; code <= 7; ++code)
      if (text.find("Type=\"" + ChartXmlTypeText(code) + "\"") != std::string::npos) return code;
    return -1;
  }
  // The payload is kept in the fixture, so a test can change its format code and use it again
  // after the paste. The defaults stand for no target, drop position 3 and the action mode for a
  // step.
  BOOL Paste(const std::string& text, std::vector<CLObject*> target = {}, int drop = 3, int mode = 1) {
    payload = {text, TypeOf(text)};
    description.SetActionMode(mode);
    return description.BuildFromXml(target, drop, &payload, &b.doc);
  }
  // The cast holds only for node types, so callers ask for steps, transitions and the like, not
  // for actions or conditions.
  std::vector<CNode*> CreatedNodes(int type) const {
    std::vector<CNode*> out;
    for (CLObject* o : description.GetCreatedObjects())
      if (o->GetType() == type) out.push_back(static_cast<CNode*>(o));
    return out;
  }
  // Steps and transitions are shown with number and name, other nodes by their kind only, and a
  // missing neighbour as "-".
  static std::string Label(const CNode* n) {
    if (!n) return "-";
    switch (n->GetType()) {
      case kTypeStep:
        return "S" + std::to_string(n->GetNumber()) + " " + n->GetName();
      case kTypeTransition:
        return "T" + std::to_string(n->GetNumber()) + " " + n->GetName();
      case kTypeSimBegin:
        return "SB";
      case kTypeSimEnd:
        return "SE";
      case kTypeAltBegin:
        return "AB";
      case kTypeAltEnd:
        return "AE";
      case kTypeJump:
        return "J";
      case kTypeDestOfJump:
        return "D";
      case kTypeChainEnd:
        return "END";
      default:
        return "?";
    }
  }
  // "label: pred / succ / left / right" of every created node.
  std::vector<std::string> Links() const {
    std::vector<std::string> out;
    for (CLObject* o : description.GetCreatedObjects()) {
      // Types above kTypeChainEnd, such as actions and conditions, are no nodes. The cast below
      // depends on leaving them out.
      if (o->GetType() > kTypeChainEnd) continue;
      auto* n = static_cast<CNode*>(o);
      out.push_back(Label(n) + ": " + Label(n->m_pred) + " / " + Label(n->m_succ) + " / " + Label(n->m_left) +
                    " / " + Label(n->m_right));
    }
    return out;
  }

  // Members are destroyed in reverse order, so the description goes before the sides whose blocks
  // its objects were created in.
  CXmlSide a, b;
  CModelDescription description;
  CClipboardPayload payload;
};

// A simultaneous branch with the transition below it, copied from one
// block into another whose names and numbers it would repeat: the pasted
// structure is rebuilt (begin row, two columns, end row, transition), the
// steps and the transition get free numbers and new names, and the
// references inside the pasted objects follow.
TEST_F(ChartXmlRead, BranchFragmentFromOneBlockIntoAnother) {
  SetActiveModelDoc(&a.doc);
  CStep* s1 = a.Step(nullptr, 1, "Fill");
  a.Block()->AddChain(s1);
  CTransition* t1 = a.Trans(s1, 1, "Go");
  // The transition gets a begin row of two columns. The node returned is the step of the new right
  // column; the left column stays empty until a successor is appended to the begin node.
  CStep* s3 = CXmlSide::S(t1->OpenBranch());
  CXmlSide::Name(s3, 3, "Stir");
  CNode* begin = t1->m_succ;
  CStep* s2 = CXmlSide::S(begin->AppendSuccessor());
  CXmlSide::Name(s2, 2, "Heat");
  CTransition* t2 = a.Block()->Create<CTransition>(&a.doc, nullptr, nullptr, 2);
  CXmlSide::Name(t2, 2, "Done");
  CNode* end = CXmlSide::CloseRow({s2, s3}, t2);
  CXmlSide::SetKop(t2->GetCondition(), "CONDITION := S002.X AND S003.X");
  // The same step is named once by its number and once by its name, both in a spelling of their
  // own, so that both kinds of reference have to follow the renaming.
  a.Action(s3, "S", "s002.x");
  a.Action(s3, "R", "Heat.X");
  CExtendedSelection sel;
  for (CLObject* o : std::vector<CLObject*>{begin, begin->m_right, s2, s3, end, end->m_right, t2})
    sel.AddSelected(o);
  CClipboardPayload copied = Copy(sel);
  ASSERT_EQ(copied.formatIndex, kXmlTypeStructure);

  // The other block holds the names and numbers already.
  CStep* heat = b.Step(nullptr, 2, "Heat");
  b.Block()->AddChain(heat);
  CTransition* done = b.Trans(heat, 2, "Done");
  CStep* stir = b.Step(done, 3, "Stir");
  (void)stir;
  const size_t nodesBefore = b.Block()->GetNodeCount();

  ASSERT_TRUE(Paste(copied.text));
  EXPECT_TRUE(description.IsBuilt());
  // Steps 2 and 3 are taken, so the pasted ones become 4 and 5, and the transition becomes 3
  // instead of 2. The begin nodes have no predecessor, since nothing was pasted above them.
  EXPECT_EQ(Links(), (std::vector<std::string>{
                         "S4 Heat_1: SB / SE / - / -",
                         "S5 Stir_1: SB / SE / - / -",
                         "T3 Done_1: SE / - / - / -",
                         "SE: S4 Heat_1 / T3 Done_1 / - / SE",
                         "SE: S5 Stir_1 / - / SE / -",
                         "SB: - / S4 Heat_1 / - / SB",
                         "SB: - / S5 Stir_1 / SB / -",
                     }));
  EXPECT_EQ(b.doc.log, (std::vector<std::string>{"prepare", "check", "top"}));
  EXPECT_EQ(b.front.Symbols(), (std::vector<std::string>{"S2 Heat", "S3 Stir", "S4 Heat_1", "S5 Stir_1",
                                                         "T2 Done", "T3 Done_1"}));
  EXPECT_GT(b.front.quietDefinitions, 0) << "trial definitions keep the interface as it is";

  CTransition* pastedT = CXmlSide::T(CreatedNodes(kTypeTransition).at(0));
  std::string condition;
  pastedT->GetCondition()->GetText(condition, TRUE, 0);
  // Both step numbers moved by two: S002 became S004 and S003 became S005, each replaced once.
  EXPECT_EQ(condition, " S004.X AND S005.X");
  CStep* pastedStir = CXmlSide::S(CreatedNodes(kTypeStep).at(1));
  EXPECT_EQ(pastedStir->GetActList()->GetItem(0)->GetOperand1().GetText(), "S004.X");
  EXPECT_EQ(pastedStir->GetActList()->GetItem(1)->GetOperand1().GetText(), "Heat_1.X");
  // Nothing of the original block changed.
  EXPECT_EQ(heat->GetName(), "Heat");
  EXPECT_EQ(done->m_succ, stir);

  // Discarded, the nodes go and their symbols with them.
  description.DiscardObjects();
  EXPECT_EQ(b.Block()->GetNodeCount(), nodesBefore);
  EXPECT_EQ(b.front.Symbols(), (std::vector<std::string>{"S2 Heat", "S3 Stir", "T2 Done"}));
}

// Pasted where nothing clashes, a fragment keeps its names and numbers and
// writes back to the text it came from, byte for byte.
TEST_F(ChartXmlRead, FragmentWritesBackToTheSameText) {
  SetActiveModelDoc(&a.doc);
  CStep* s4 = a.Step(nullptr, 4, "Wait");
  a.Block()->AddChain(s4);
  // Opened below a step, the branch is an alternative one and its columns start with transitions,
  // not with steps.
  CTransition* t4 = CXmlSide::T(s4->OpenBranch());
  CXmlSide::Name(t4, 4, "Late");
  CNode* begin = s4->m_succ;
  CTransition* t3 = CXmlSide::T(begin->AppendSuccessor());
  CXmlSide::Name(t3, 3, "Early");
  CStep* s5 = a.Block()->Create<CStep>(&a.doc, nullptr, nullptr, 5);
  CXmlSide::Name(s5, 5, "Next");
  CNode* end = CXmlSide::CloseRow({t3, t4}, s5);
  CXmlSide::SetKop(t3->GetCondition(), "CONDITION := E1.0 AND NOT S005.X");
  CXmlSide::SetKop(s5->GetSupervision(), "Ueberwachung ( V ) := E3.0");
  a.Action(s5, "S", "M1.0");
  // A call's parameters come back only from the callee's interface, which
  // this front does not know: the call has none here.
  a.Action(s5, "CALL", "FB10, DB10");
  s5->SetComment("Next@goes on");
  // The order the reader builds in: steps and transitions as they come,
  // then the end rows, then the begin rows.
  const std::vector<CLObject*> order = {t3, t4, s5, end, end->m_right, begin, begin->m_right};
  CExtendedSelection sel;
  for (CLObject* o : {static_cast<CLObject*>(begin), static_cast<CLObject*>(begin->m_right),
                      static_cast<CLObject*>(end), static_cast<CLObject*>(end->m_right)})
    sel.Select(o);
  for (CLObject* o : {static_cast<CLObject*>(t3), static_cast<CLObject*>(t4), static_cast<CLObject*>(s5),
                      static_cast<CLObject*>(end), static_cast<CLObject*>(end->m_right),
                      static_cast<CLObject*>(begin), static_cast<CLObject*>(begin->m_right)})
    sel.AddSelected(o);
  // The text follows the order of the selected objects. If they stood in another order than the
  // reader creates them, the comparison of the two texts at the end would fail although the
  // structure is the same.
  ASSERT_EQ(sel.GetObjects(), order);
  const CClipboardPayload copied = Copy(sel);
  ASSERT_NE(copied.text.find("<ALT_BRANCH_BEGIN>"), std::string::npos);
  ASSERT_EQ(copied.text.find("<ALT_BRANCH_END>"), std::string::npos) << "closed by the step below";

  // The completed structure gets its columns put in order.
  b.doc.completes = TRUE;
  ASSERT_TRUE(Paste(copied.text));
  EXPECT_EQ(Links(), (std::vector<std::string>{
                         "T3 Early: AB / AE / - / -",
                         "T4 Late: AB / AE / - / -",
                         "S5 Next: AE / - / - / -",
                         "AE: T4 Late / - / AE / -",
                         "AE: T3 Early / S5 Next / - / AE",
                         "AB: - / T3 Early / - / AB",
                         "AB: - / T4 Late / AB / -",
                     }));
  // The created objects are selected in the order they were built. Block b was empty before, so
  // numbers 3, 4 and 5 were free and nothing had to be renamed.
  CExtendedSelection again;
  for (CLObject* o : description.GetCreatedObjects()) again.AddSelected(o);
  CModelDescription written;
  ASSERT_TRUE(written.AddObjects(again));
  EXPECT_EQ(written.GetText(), copied.text);
}

TEST_F(ChartXmlRead, UniqueNamesAndNumbers) {
  CStep* first = b.Step(nullptr, 5, "Motor");
  b.Block()->AddChain(first);
  CNode* last = first;
  for (auto [number, name] : std::vector<std::pair<int, std::string>>{
           {6, "Motor_7"}, {7, "Abcdefghijklmnopqrstuvw"}, {8, "xxx1"}, {9, "Pump"}}) {
    // The transitions get the step's name with a T in front, so that they do not clash with the
    // steps' own names.
    last = b.Step(b.Trans(last, number, "T" + name), number, name);
  }
  struct Case {
    const char* name;
    int number;
    const char* expected;
  } cases[] = {
      {"Motor", 5, "S10 Motor_1"},
      {"Motor_7", 20, "S20 Motor_8"},
      {"Abcdefghijklmnopqrstuvw", 21, "S21 Abcdefghijklmnopqrstuv_1"},
      {"1st", 22, "S22 xxx1_1"},
      {"Fresh", 23, "S23 Fresh"},
      {"Pump_x", 9, "S10 Pump_x"},
  };
  // Motor gets "_1" appended, while Motor_7 counts its own ending up to 8. The long name has 23
  // characters; with "_1" it would have 25, so its last letter is dropped and the result has 24.
  // "1st" is no valid name and is replaced by xxx1, which is taken here and becomes xxx1_1. Pump_x
  // is free as a name, but its number 9 is not.
  for (const Case& c : cases) {
    // The counter is set back for each case, since the first and the last both expect the next
    // free number to be 10.
    b.Block()->SetNextStepNumber(10);
    ASSERT_TRUE(Paste(Doc("Step", StepElement(c.number, c.name)))) << c.name;
    const std::vector<CNode*> steps = CreatedNodes(kTypeStep);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(Label(steps[0]), c.expected);
    EXPECT_TRUE(CXmlSide::S(steps[0])->GetNameString().IsValid()) << c.name;
    description.DiscardObjects();
  }
}

TEST_F(ChartXmlRead, ContentOfTheElements) {
  // Most operands carry different symbolic and absolute texts, for example E9.9 and E2.0 in the
  // interlock, so the result shows which of the two was read.
  const std::string text = Doc(
      "Structure",
      "<STEP Initial=\"TRUE\"><NAME>Fill</NAME><NUMBER>1</NUMBER><COMMENT>Fill@opens &amp; shuts</COMMENT>" +
          Operand("INTERLOCK", "??.? := E9.9", "??.? := E2.0") + Operand("SUPERVISION", "", "??.? := E3.0") +
          "<ACTION>" + Operand("OP", "S", "S") + "<SIMPLE_ACTION>" + Operand("OPD1", "Valve", "M1.0") +
          "</SIMPLE_ACTION></ACTION>" + "<ACTION>" + Operand("OP", "CALL", "CALL") + "<CALL>" +
          Operand("CALLEE", "FB10, DB10", "Mixer, MixerData") + "<PARAM><FORMAL>IN1</FORMAL>" +
          Operand("ACTUAL", "", "E1.0") + "</PARAM></CALL></ACTION></STEP>" +
          "<STEP Deleted=\"TRUE\" Initial=\"\"><NAME>Heat</NAME><NUMBER>2</NUMBER></STEP>" +
          "<TRANS><NAME>Go</NAME><NUMBER>1</NUMBER>" + Operand("CONDITION", "", "??.? := E0.0") +
          "<FROM>1</FROM><TO>2</TO></TRANS>");
  ASSERT_TRUE(Paste(text));
  const std::vector<CNode*> steps = CreatedNodes(kTypeStep);
  ASSERT_EQ(steps.size(), 2u);
  CStep* fill = CXmlSide::S(steps[0]);
  EXPECT_TRUE(fill->m_initial);
  // A missing Deleted attribute counts as not deleted. The second step shows the same for Initial
  // with an empty text.
  EXPECT_FALSE(fill->IsDeleted());
  EXPECT_EQ(fill->GetComment(), "Fill@opens & shuts");
  std::string body;
  fill->GetInterlock()->GetText(body, TRUE, 0);
  EXPECT_EQ(body, " E2.0") << "the absolute text without the container marker";
  fill->GetSupervision()->GetText(body, TRUE, 0);
  EXPECT_EQ(body, " E3.0");
  ASSERT_EQ(fill->GetActList()->GetCount(), 2);
  EXPECT_EQ(fill->GetActList()->GetItem(0)->GetOperand1().GetText(), "M1.0");
  CActItem* call = fill->GetActList()->GetItem(1);
  EXPECT_TRUE(call->IsCall());
  EXPECT_EQ(call->GetCallee().GetText(), "Mixer, MixerData") << "the callee's texts are exchanged";
  CStep* heat = CXmlSide::S(steps[1]);
  EXPECT_TRUE(heat->IsDeleted());
  EXPECT_FALSE(heat->m_initial);
  CTransition* go = CXmlSide::T(CreatedNodes(kTypeTransition).at(0));
  go->GetCondition()->GetText(body, TRUE, 0);
  EXPECT_EQ(body, " E0.0");
  // FROM and TO hold step numbers, which become the links above and below the transition: step 1
  // is its predecessor, step 2 its successor.
  EXPECT_EQ(go->m_pred, fill);
  EXPECT_EQ(go->m_succ, heat);

  // With the container marker the symbolic texts are read.
  description.DiscardObjects();
  b.doc.marked = TRUE;
  ASSERT_TRUE(Paste(text));
  fill = CXmlSide::S(CreatedNodes(kTypeStep).at(0));
  fill->GetInterlock()->GetText(body, TRUE, 0);
  EXPECT_EQ(body, " E9.9");
  EXPECT_EQ(fill->GetActList()->GetItem(0)->GetOperand1().GetText(), "Valve");
  EXPECT_EQ(fill->GetActList()->GetItem(1)->GetCallee().GetText(), "FB10, DB10");
}

TEST_F(ChartXmlRead, TargetsOfATransition) {
  // A jump or a chain end closes the list of targets, and what is read after it is dropped. A jump
  // is used only when no step target came before it: in the first case J and D are made as a pair
  // linked side by side, with D above step 1; in the second neither is made.
  struct Case {
    const char* what;
    std::string tos;
    std::vector<std::string> links;
  } cases[] = {
      {"a jump ends the targets",
       "<TO Node=\"JUMP\">1</TO><TO>2</TO>",
       {"S1 A: D / T1 Go / - / -", "S2 B: - / - / - / -", "T1 Go: S1 A / J / - / -", "J: T1 Go / - / - / D",
        "D: - / S1 A / - / J"}},
      {"step targets before the jump stay",
       "<TO>2</TO><TO Node=\"JUMP\">1</TO><TO>3</TO>",
       {"S1 A: - / T1 Go / - / -", "S2 B: T1 Go / - / - / -", "T1 Go: S1 A / S2 B / - / -"}},
      {"a chain end ends them too",
       "<TO Node=\"END\"></TO><TO>2</TO>",
       {"S1 A: - / T1 Go / - / -", "S2 B: - / - / - / -", "END: T1 Go / - / - / -",
        "T1 Go: S1 A / END / - / -"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Paste(Doc("Structure", StepElement(1, "A") + StepElement(2, "B") + StepElement(3, "C") +
                                           "<TRANS><NAME>Go</NAME><NUMBER>1</NUMBER><FROM>1</FROM>" + c.tos +
                                           "</TRANS>")))
        << c.what;
    std::vector<std::string> links = Links();
    // Step C is not reached in any case, so its unlinked line is removed to keep the expected
    // lists short. Had it been linked, its line would differ, stay in the list and fail the
    // comparison.
    links.erase(std::remove(links.begin(), links.end(), std::string("S3 C: - / - / - / -")), links.end());
    EXPECT_EQ(links, c.links) << c.what;
    description.DiscardObjects();
  }
}

TEST_F(ChartXmlRead, LooseGroupsByTheirTarget) {
  // One text with a simple action and a block call is pasted with two action modes: 1 builds
  // action items, 0 builds permanent calls.
  const std::string actions =
      Doc("Action", "<ACTION>" + Operand("OP", "S", "S") + "<SIMPLE_ACTION>" + Operand("OPD1", "", "M1.0") +
                        "</SIMPLE_ACTION></ACTION>" + "<ACTION>" + Operand("OP", "CALL", "CALL") + "<CALL>" +
                        Operand("CALLEE", "FC5", "FC5") + "<PARAM><FORMAL>EN</FORMAL>" +
                        Operand("ACTUAL", "", "M2.0") + "</PARAM></CALL></ACTION>");
  // For a step: actions.
  ASSERT_TRUE(Paste(actions, {}, 3, 1));
  ASSERT_EQ(description.GetCreatedObjects().size(), 2u);
  EXPECT_EQ(description.GetCreatedObjects()[0]->GetType(), kTypeAction);
  EXPECT_EQ(static_cast<CActItem*>(description.GetCreatedObjects()[0])->GetOperand1().GetText(), "M1.0");
  description.DiscardObjects();
  // For a permanent list: block calls; the simple action becomes a call
  // with an empty call text.
  ASSERT_TRUE(Paste(actions, {}, 3, 0));
  ASSERT_EQ(description.GetCreatedObjects().size(), 2u);
  auto* empty = static_cast<CFunctionCall*>(description.GetCreatedObjects()[0]);
  auto* fc5 = static_cast<CFunctionCall*>(description.GetCreatedObjects()[1]);
  EXPECT_EQ(empty->GetType(), kTypeCall);
  // A call fresh from its constructor gives the text to compare with, so the test does not depend
  // on what that text is.
  const CFunctionCall fresh(b.Block());
  EXPECT_EQ(empty->GetCallee().GetText(), fresh.GetCallee().GetText()) << "the call text is left as made";
  EXPECT_EQ(fc5->GetCallee().GetText(), "FC5");
  // Ownership of the call passes to the test here. The other call stays with the description.
  std::unique_ptr<CLObject> taken = description.ReleaseObject(fc5);
  EXPECT_EQ(taken.get(), fc5);
  description.SetTakenOver(TRUE);
  description.DiscardObjects();
  EXPECT_EQ(taken->GetType(), kTypeCall) << "what the paste took stays";

  // Conditions: for a step a plain condition with its role tag, for a
  // permanent list a permanent condition; an empty text builds nothing.
  const std::string zems =
      Doc("MoreZem", Operand("SUPERVISION", "", "??.? := E1.0") + Operand("INTERLOCK", "", "??.? := E2.0") +
                         Operand("CONDITION", "", ""));
  // Three elements give two objects, as the condition has empty texts. The role tag keeps
  // supervision and interlock apart once they stand outside a step.
  ASSERT_TRUE(Paste(zems, {}, 3, 1));
  ASSERT_EQ(description.GetCreatedObjects().size(), 2u);
  EXPECT_EQ(static_cast<CKop*>(description.GetCreatedObjects()[0])->m_xmlRole, kKopSupervision);
  EXPECT_EQ(static_cast<CKop*>(description.GetCreatedObjects()[1])->m_xmlRole, kKopInterlock);
  // A permanent condition is also a CKop, so only the dynamic cast tells the two modes apart.
  EXPECT_EQ(dynamic_cast<CPermanentKop*>(description.GetCreatedObjects()[0]), nullptr);
  description.DiscardObjects();
  ASSERT_TRUE(Paste(zems, {}, 3, 0));
  ASSERT_EQ(description.GetCreatedObjects().size(), 2u);
  EXPECT_NE(dynamic_cast<CPermanentKop*>(description.GetCreatedObjects()[0]), nullptr);
  description.DiscardObjects();
  EXPECT_FALSE(Paste(zems, {}, 3, -1)) << "no target kind, nothing built";
  EXPECT_TRUE(description.GetCreatedObjects().empty());
}

TEST_F(ChartXmlRead, BadTextShowsTheParseErrorAndBuildsNothing) {
  const size_t nodesBefore = b.Block()->GetNodeCount();
  EXPECT_FALSE(Paste("<?xml version=\"1.0\"?>\r\n<TqNET Type=\"Step\">\r\n<STEP><NAME>A</NAME>\r\n</TqNET>"));
  ASSERT_EQ(b.doc.boxes.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this compares the
  // beginning of the message.
  EXPECT_EQ(b.doc.boxes[0].rfind("Error 0xA0C7001A in XML document: ", 0), 0u) << b.doc.boxes[0];
  EXPECT_NE(b.doc.boxes[0].find("\n\tPosition: line 4, line-pos "), std::string::npos) << b.doc.boxes[0];
  EXPECT_TRUE(description.GetCreatedObjects().empty());
  EXPECT_EQ(b.Block()->GetNodeCount(), nodesBefore);
  EXPECT_FALSE(description.IsBuilt());

  // Well-formed text whose links would close into a ring is refused too.
  b.doc.boxes.clear();
  // The transition comes from step 1 and leads back to step 1. Such a loop needs a jump; as a
  // plain link it would have no end.
  EXPECT_FALSE(
      Paste(Doc("Structure", StepElement(1, "A") + "<TRANS><NAME>Go</NAME><NUMBER>1</NUMBER><FROM>1</FROM>"
                                                   "<TO>1</TO></TRANS>")));
  EXPECT_EQ(b.doc.boxes.size(), 1u);
  EXPECT_FALSE(description.IsBuilt());
  description.DiscardObjects();
  EXPECT_EQ(b.Block()->GetNodeCount(), nodesBefore);
  payload = {"<TqNET", kXmlTypeStep};

  // Both values are set beforehand to show that a text that cannot be parsed leaves the caller's
  // name alone and answers -1.
  std::string name = "kept";
  int number = 7;
  EXPECT_EQ(description.PeekSingleObject(&payload, name, number), -1);
  EXPECT_EQ(name, "kept");
  EXPECT_FALSE(description.BuildFromText(nullptr, &payload, &b.doc));
}

// Kind 0 is a step, 1 a transition and -1 anything else. When an element occurs twice, as NAME
// does in the last case, the name stays empty, and a number that is no number reads as 0.
TEST_F(ChartXmlRead, PeekAtASingleObject) {
  struct Case {
    std::string text;
    int kind;
    const char* name;
    int number;
  } cases[] = {
      {Doc("Step", StepElement(4, "Fill")), 0, "Fill", 4},
      {Doc("Transition", "<TRANS><NAME>Go</NAME><NUMBER>12</NUMBER></TRANS>"), 1, "Go", 12},
      {Doc("Action", "<ACTION/>"), -1, "", -1},
      {Doc("Step", "<STEP><NAME>A</NAME><NAME>B</NAME><NUMBER>x</NUMBER></STEP>"), 0, "", 0},
  };
  for (const Case& c : cases) {
    // The format code is 1 for all texts, yet the kinds differ, so the answer comes from the text
    // and not from the code.
    CClipboardPayload p{c.text, 1};
    std::string name;
    int number = -1;
    EXPECT_EQ(description.PeekSingleObject(&p, name, number), c.kind) << c.text;
    EXPECT_EQ(name, c.name) << c.text;
    EXPECT_EQ(number, c.number) << c.text;
  }
  std::string name;
  int number = 0;
  EXPECT_EQ(description.PeekSingleObject(nullptr, name, number), -1);
}

// The content of a pasted step onto an existing step: its conditions and
// actions, with the references to the pasted step turned to the target.
TEST_F(ChartXmlRead, ContentOntoAnExistingStep) {
  CStep* target = b.Step(nullptr, 12, "Mix");
  b.Block()->AddChain(target);
  const std::string text = Doc(
      "Step", "<STEP><NAME>Heat</NAME><NUMBER>1</NUMBER>" + Operand("SUPERVISION", "", "??.? := S001.X") +
                  "<ACTION>" + Operand("OP", "S", "S") + "<SIMPLE_ACTION>" + Operand("OPD1", "", "s001.x") +
                  "</SIMPLE_ACTION></ACTION><ACTION>" + Operand("OP", "S", "S") + "<SIMPLE_ACTION>" +
                  Operand("OPD1", "", "heat.x") + "</SIMPLE_ACTION></ACTION></STEP>");
  payload = {text, kXmlTypeStep};
  description.SetActionMode(1);
  ASSERT_TRUE(description.BuildFromText(target, &payload, &b.doc));
  const std::vector<CLObject*>& created = description.GetCreatedObjects();
  // One condition and two actions are built, but no step: the target takes the place of the pasted
  // one.
  ASSERT_EQ(created.size(), 3u);
  std::string body;
  static_cast<CKop*>(created[0])->GetText(body, TRUE, 0);
  // The target has number 12, so a reference to S001 becomes S012, padded to three digits. A
  // reference by name, "heat.x", becomes "Mix.X" in the same way.
  EXPECT_EQ(body, " S012.X");
  EXPECT_EQ(static_cast<CActItem*>(created[1])->GetOperand1().GetText(), "S012.X");
  EXPECT_EQ(static_cast<CActItem*>(created[2])->GetOperand1().GetText(), "Mix.X");
  description.DiscardObjects();

  // A step's content does not go onto a transition.
  CTransition* t = b.Trans(target, 3, "Go");
  EXPECT_TRUE(description.BuildFromText(t, &payload, &b.doc));
  EXPECT_TRUE(description.GetCreatedObjects().size() == 3u);
  // For a transition as target there is no step to turn the references to, so the operand keeps
  // its number and its lower case.
  EXPECT_EQ(static_cast<CActItem*>(description.GetCreatedObjects()[1])->GetOperand1().GetText(), "s001.x");
  description.DiscardObjects();
  // Only the format code changes, the text is still that of a step; with the code for actions it
  // is refused.
  payload.formatIndex = kXmlTypeAction;
  EXPECT_FALSE(description.BuildFromText(target, &payload, &b.doc));
}

// A block with 249 steps and transitions takes one more of each, not two.
TEST_F(ChartXmlRead, TheBlockLimitGives7629) {
  CNode* last = b.Block()->Create<CStep>(&b.doc, nullptr, nullptr, 1);
  b.Block()->AddChain(last);
  // Successors alternate between transition and step. The loop ends with 249 steps and 248
  // transitions, and the line after it adds the missing transition.
  for (int i = 2; i <= 249; ++i) last = last->AppendSuccessor()->AppendSuccessor();
  last = last->AppendSuccessor();
  std::vector<tk::objbase::ErrorBox> shown;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) AUTSetErrMode(i, j, AUT_ERRMODE_SHOW);
  tk::objbase::SetErrorBox([&](const tk::objbase::ErrorBox& box) {
    shown.push_back(box);
    return AUT_ANSWER_OK;
  });
  const size_t nodesBefore = b.Block()->GetNodeCount();
  const std::string one = "<TRANS><NAME>Go</NAME><NUMBER>1</NUMBER></TRANS>";
  // One more makes 250 of a kind and is accepted; two more would make 251 and are refused. Steps
  // and transitions are counted separately, so each is tried alone.
  struct Case {
    std::string elements;
    bool accepted;
  } cases[] = {
      {StepElement(1, "A"), true},
      {StepElement(1, "A") + StepElement(2, "B"), false},
      {one, true},
      {one + "<TRANS><NAME>Go2</NAME><NUMBER>2</NUMBER></TRANS>", false},
  };
  for (const Case& c : cases) {
    shown.clear();
    EXPECT_EQ(Paste(Doc("Structure", c.elements)), c.accepted ? TRUE : FALSE) << c.elements;
    EXPECT_EQ(description.IsBuilt(), c.accepted ? TRUE : FALSE);
    if (c.accepted) {
      EXPECT_TRUE(shown.empty());
    } else {
      ASSERT_EQ(shown.size(), 1u) << c.elements;
      EXPECT_NE(shown[0].text.find("7629"), std::string::npos) << shown[0].text;
      EXPECT_FALSE(shown[0].title.empty());
      EXPECT_TRUE(description.GetCreatedObjects().empty()) << "the limit is checked before anything is built";
    }
    description.DiscardObjects();
    EXPECT_EQ(b.Block()->GetNodeCount(), nodesBefore);
  }
  // The hook refers to the local list of boxes, so it must be taken out before the test returns.
  tk::objbase::SetErrorBox({});
}

// Where a structure goes decides how it is completed: above, and when the
// target has a node below it or the drop goes above the target, below too.
TEST_F(ChartXmlRead, CompletionByTargetAndDropPosition) {
  // The first chain runs Fill, Go, Heat, Done and a chain end, the second splits below Lone.
  // Together they offer targets with a node below, without one above, before an end, and at a
  // branch.
  CStep* head = b.Step(nullptr, 1, "Fill");
  b.Block()->AddChain(head);
  CTransition* go = b.Trans(head, 1, "Go");
  CStep* mid = b.Step(go, 2, "Heat");
  CTransition* done = b.Trans(mid, 2, "Done");
  done->AppendChainEnd();
  CStep* lone = b.Step(nullptr, 3, "Lone");
  b.Block()->AddChain(lone);
  CNode* simBegin = b.Trans(lone, 3, "Split")->OpenBranch()->m_pred;
  ASSERT_EQ(simBegin->GetType(), kTypeSimBegin);

  // Drop 1 is above the target and 3 below it; with 2 nothing is completed. Example: below the
  // step Heat the new step needs a transition above it, and then the step side is completed below,
  // towards Done. Above Fill there is nothing to join, so the upper side is closed with "top".
  struct Case {
    const char* what;
    std::vector<CLObject*> target;
    int drop;
    std::vector<std::string> log;
  } cases[] = {
      {"no target", {}, 3, {"prepare", "check", "top", "check after"}},
      {"first step, above",
       {head},
       1,
       {"prepare", "check", "top", "prepare", "transition below", "check after"}},
      {"step, below",
       {mid},
       3,
       {"prepare", "check", "transition above", "prepare", "step below", "check after"}},
      {"step, above",
       {mid},
       1,
       {"prepare", "check", "step above", "prepare", "transition below", "check after"}},
      {"step, elsewhere", {mid}, 2, {"prepare", "check"}},
      {"transition, above",
       {go},
       1,
       {"prepare", "check", "transition above", "prepare", "step below", "check after"}},
      {"transition before the end",
       {done},
       3,
       {"prepare", "check", "step above", "prepare", "replace end", "check after"}},
      {"transition, below",
       {go},
       3,
       {"prepare", "check", "step above", "prepare", "transition below", "check after"}},
      {"simultaneous begin",
       {simBegin},
       3,
       {"prepare", "check", "step above", "prepare", "transition below", "check after"}},
      {"a condition", {go->GetCondition()}, 3, {"prepare", "check"}},
  };
  for (const Case& c : cases) {
    b.doc.log.clear();
    // The completion double has to report success, otherwise the second half, from the second
    // "prepare" on, would not be reached.
    b.doc.completes = TRUE;
    ASSERT_TRUE(Paste(Doc("Step", StepElement(20, "New")), c.target, c.drop)) << c.what;
    EXPECT_EQ(b.doc.log, c.log) << c.what;
    description.DiscardObjects();
  }
  // A failed check builds nothing further.
  b.doc.log.clear();
  // The check comes before any completion, so a refusal there leaves only the first two entries in
  // the log.
  b.doc.checks = FALSE;
  EXPECT_FALSE(Paste(Doc("Step", StepElement(20, "New"))));
  EXPECT_EQ(b.doc.log, (std::vector<std::string>{"prepare", "check"}));
  // Loose groups need no completion, and no extender.
  b.doc.withEditing = false;
  // Without the extender a single condition can still be pasted, while a step throws because its
  // completion depends on it.
  description.DiscardObjects();
  EXPECT_TRUE(Paste(Doc("OneZem", Operand("CONDITION", "", "??.? := E1.0"))));
  description.DiscardObjects();
  EXPECT_THROW(Paste(Doc("Step", StepElement(20, "New"))), CNotBuiltError);
}

// The name table against the compiler library's own symbol tables: taken
// numbers and names, a name the library refuses; the trial definitions
// stay out of the block interface, only the final names reach it.
using ChartXmlLibraryNames = CompilerTest;

// Renames made in one walk over the new objects' operands give each
// operand what one walk per rename, in the same order, gives it: a name
// renamed and renamed again follows both, a later rename does not undo an
// earlier one; condition operands keep their case behind the name, action
// operands become upper case apart from the name inserted last; only
// places at the start (or, in actions, after a blank) followed by '.' or
// the operand's end count.
TEST_F(ChartXmlRead, RenamesInOneWalkAsOneAfterTheOther) {
  using Rename = CTqNameTable::CRename;
  struct Case {
    const char* what;
    std::vector<Rename> renames;
    const char* condition;
    std::vector<std::string> actions;
  };
  // Order decides the first two cases. With S002 to S004 first, the operand s002.x then matches
  // the second rename as well and ends at S006. The other way round, S004 has already gone to S006
  // when S002 becomes S004, so it stops there. Operands that no rename matches keep their
  // spelling, as "heat.x" does.
  const Case cases[] = {
      {"a chain of renames",
       {{"S002", "S004"}, {"S004", "S006"}},
       " S006.x AND S006.X AND S003.X",
       {"S006.X", "S006.X", "heat.x"}},
      {"the same renames the other way round",
       {{"S004", "S006"}, {"S002", "S004"}},
       " S004.x AND S006.X AND S003.X",
       {"S004.X", "S006.X", "heat.x"}},
      {"names: the last inserted keeps its case",
       {{"Heat", "Heat_1"}, {"HEAT_1", "Warm"}},
       " S002.x AND S004.X AND S003.X",
       {"s002.x", "S004.X", "Warm.X"}},
      {"no place inside a word or without '.' behind",
       {{"002", "009"}, {"S00", "S09"}},
       " S002.x AND S004.X AND S003.X",
       {"s002.x", "S004.X", "heat.x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a side of its own, since the renames change the operands for good.
    CXmlSide side;
    SetActiveModelDoc(&side.doc);
    CStep* s = side.Step(nullptr, 1, "Fill");
    side.Block()->AddChain(s);
    CTransition* t = side.Trans(s, 1, "Go");
    CXmlSide::SetKop(t->GetCondition(), "CONDITION := S002.x AND S004.X AND S003.X");
    side.Action(s, "S", "s002.x");
    side.Action(s, "R", "S004.X");
    side.Action(s, "N", "heat.x");
    CTqNameTable names(&side.doc);
    // The table changes only objects it knows, so the step, the condition and each action are
    // registered before the renames run.
    names.Register(s);
    names.Register(t->GetCondition());
    for (int i = 0; i < s->GetActList()->GetCount(); ++i) names.Register(s->GetActList()->GetItem(i));
    names.RenameReferences(c.renames);
    std::string condition;
    t->GetCondition()->GetText(condition, TRUE, 0);
    EXPECT_EQ(condition, c.condition);
    std::vector<std::string> actions;
    for (int i = 0; i < s->GetActList()->GetCount(); ++i)
      actions.push_back(s->GetActList()->GetItem(i)->GetOperand1().GetText());
    EXPECT_EQ(actions, c.actions);
    // The side of this case is destroyed at the end of the loop body, so the active document must
    // not point to it any longer.
    SetActiveModelDoc(&b.doc);
  }
}

TEST_F(ChartXmlLibraryNames, PastedNamesAgainstTheLibrary) {
  CStep* first;
  NewChainOf(&first);
  first->SetName("Fill");
  CTransition* go = T(first->AppendSuccessor());
  go->SetNumber(1, FALSE);
  go->SetName("Go");
  // Both names have to be accepted by the library first, otherwise the clashes below would not
  // arise.
  ASSERT_TRUE(first->IsNameChecked() && go->IsNameChecked());
  doc.GetBlock()->SetNextStepNumber(7);
  doc.GetBlock()->SetNextTransitionNumber(7);
  // The nodes of earlier cases stay in the block, so the order counts: the third case finds Fill_1
  // taken because the first one made it, and goes on to Fill_2. Steps and transitions share their
  // names, so a step cannot be called Go either, but they are numbered separately: 7 is given once
  // to each.
  struct Case {
    bool step;
    int number;
    const char* name;
    int newNumber;
    const char* newName;
  } cases[] = {
      {true, 1, "Fill", 7, "Fill_1"},
      {true, 2, "Go", 2, "Go_1"},
      {false, 1, "Fill_1", 7, "Fill_2"},
      {true, 3, "1st", 3, "xxx1"},
      {true, 4, "Pump", 4, "Pump"},
  };
  for (const Case& c : cases) {
    updater.calls.clear();
    CTqNameTable names(&doc);
    CNode* node = c.step ? static_cast<CNode*>(doc.GetBlock()->Create<CStep>(&doc, nullptr, nullptr, c.number, TRUE, FALSE))
                         : doc.GetBlock()->Create<CTransition>(&doc, nullptr, nullptr, c.number, TRUE, FALSE);
    // The name is set without a check, so that a taken or invalid one is still in place when the
    // table looks at it.
    if (c.step)
      S(node)->SetNameUnchecked(c.name);
    else
      T(node)->SetNameUnchecked(c.name);
    names.Register(node);
    ASSERT_TRUE(names.MakeNamesUnique()) << c.name;
    EXPECT_EQ(node->GetNumber(), c.newNumber) << c.name;
    EXPECT_EQ(node->GetName(), c.newName) << c.name;
    const int32_t rank = c.step ? compiler->GetStepIndex(c.newNumber) : compiler->GetTransitionIndex(c.newNumber);
    EXPECT_GT(rank, 0) << c.name << ": registered";
    // Exactly one entry is expected, the final name. A trial name that reached the block interface
    // would show up here as a further entry.
    EXPECT_EQ(updater.calls, std::vector<std::string>{std::string(c.step ? "+S " : "+T ") + c.newName}) << c.name;
  }
}

}  // namespace chart_xml_read_test
