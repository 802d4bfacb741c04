// The language of a condition with content: FBD networks written as XML and
// read back, LAD networks switched to FBD and back through ICondition3 as
// the editor switches them, the switches the readers refuse, the events of
// a switch and the online states kept across it; the FBD target rules of
// clones and incremental reads.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "condition/model/document/condition.h"
#include "condition/model/elements/element_iterator.h"
#include "condition/model/elements/fup_elements.h"
#include "condition/model/elements/operand.h"
#include "condition/model/include/zem_interfaces.h"
#include "platform/com/com.h"
#include "platform/com/safearray.h"
#include "tests/condition/condition_test_support.h"

namespace zem {
namespace fup_language_test {

using tk::com::Bstr;
using tk::com::ComPtr;
using test::FupNet;
using test::kShortCore;

// Wraps a network in the short form's outer tags, the ones Body strips off again. The network goes
// in as it stands, so special characters must already be escaped, as in N="&gt;=I".
std::string Doc(const std::string& network) { return "<DC Co=\"\"><Z9>" + network + "</Z9></DC>"; }

// The language is set while the condition is still empty. The Read that follows then takes its
// text in that language, and no switch of existing content is involved.
ComPtr<ICondition3> NewCondition(ConditionConstants language) {
  ComPtr<ICondition3> c;
  EXPECT_EQ(CCondition::Create(ICondition3::iid, c.PutVoid()), S_OK);
  EXPECT_EQ(c->put_Language(language), S_OK);
  return c;
}
// The cast holds because the conditions here come from CCondition::Create. The result is a raw
// pointer that takes no reference, so the caller's ComPtr has to outlive it.
CCondition* Impl(ICondition3* c) { return static_cast<CCondition*>(c); }
// Options are a plain LONG so that tests can combine flags with | and pass 0 for the long form
// with ids. The cast to the enum happens only here.
HRESULT Read(ICondition3* c, LONG options, const std::string& xml) {
  return c->SetXmlString(static_cast<StringOptionsConstants>(options), Bstr(xml));
}
// A failed write gives the marker "<no xml>" instead of ending the test, so the comparison that
// follows shows what happened. EmptyConditionSwitchesFreely expects this marker, because a
// condition without content has no text to write.
std::string Xml(ICondition3* c, LONG options = kShortCore) {
  Bstr text;
  if (FAILED(c->GetXmlString(static_cast<StringOptionsConstants>(options), &text))) return "<no xml>";
  return tk::com::BstrToUtf8(text);
}
// The network of the short core form.
std::string Body(ICondition3* c) {
  const std::string xml = Xml(c);
  const size_t open = xml.find("<Z9>");
  const size_t close = xml.rfind("</Z9>");
  // A text without the network tags is returned whole. The "<no xml>" of a failed write thus
  // reaches the comparison and appears in its message.
  if (open == std::string::npos || close == std::string::npos) return xml;
  // The 4 is the length of "<Z9>". For Doc("ab") the tag opens at 10 and closes at 16, so the
  // result is the 16 - 10 - 4 = 2 characters from position 14 on.
  return xml.substr(open + 4, close - open - 4);
}
// The LAD writer names a branch point by an element id, which a switch
// renews: the names are left out of comparisons.
std::string SameBranchNames(const std::string& xml) {
  static const std::regex names(R"#( (BD|BR)="[^"]*")#");
  // BD="BP1" and BR="BP1" both become "#" while the attribute name stays. The leading blank
  // belongs to the match, so it is written back in front of $1. The kSwitches texts already carry
  // "#" and can be compared directly with the result.
  return std::regex_replace(xml, names, " $1=\"#\"");
}
// Without the marks of contacts at the power rail.
std::string WithoutRailMarks(const std::string& xml) {
  static const std::regex marks(R"#( IF="y")#");
  // The branch names are replaced here as well, so both sides of a comparison have to go through
  // this function, the expected text included.
  return std::regex_replace(SameBranchNames(xml), marks, "");
}
ConditionConstants Language(ICondition3* c) {
  ConditionConstants language = zemKOP;
  EXPECT_EQ(c->get_Language(&language), S_OK);
  return language;
}
// For trials that are expected to give an answer, be it yes or no. Tests in which the call itself
// must fail, such as the one on a clone or with a null pointer, call CanSwitchLanguageTo directly,
// since this helper reports any result other than S_OK.
bool CanSwitch(ICondition3* c, ConditionConstants to) {
  VARIANT_BOOL yes = VARIANT_FALSE;
  EXPECT_EQ(c->CanSwitchLanguageTo(to, &yes), S_OK);
  return yes == VARIANT_TRUE;
}

// Records the events of a condition by name, in order.
class EventLog final : public tk::com::ComObject<_IConditionEvents3> {
 public:
  HRESULT ContentChanged() override { return Add("content"); }
  HRESULT LanguageChanged() override { return Add("language"); }
  HRESULT OnlineStateChanged() override { return Add("online"); }
  HRESULT SyntaxCheckFinished() override { return Add("syntax"); }
  // A problem leaves two traces: the word "problem" in the order of events, and a line with type,
  // text and detail in problems. The text may contain blanks itself, so a test finds the detail
  // after the last blank. Changing this format breaks RefusedOpenBranchesAndVirtualInputs, which
  // takes the line apart.
  HRESULT ReportProblem(ProblemType type, BSTR info, LONG detail) override {
    problems.push_back(std::to_string(type) + " " + tk::com::BstrToUtf8(info) + " " + std::to_string(detail));
    return Add("problem");
  }
  HRESULT BeforeCmdExecution() override { return Add("before"); }
  HRESULT AfterCmdExecution() override { return Add("after"); }
  HRESULT ObjectDeleted(LONG) override { return Add("deleted"); }
  HRESULT CanceledCmdExecution() override { return Add("canceled"); }

  // Joins the names with blanks and empties the list, so each call tells only what was fired since
  // the one before. A switch gives "content language", and a second call right after it gives "".
  // The problems list is not touched and has to be cleared on its own.
  std::string Take() {
    std::string out;
    for (const std::string& e : events) out += (out.empty() ? "" : " ") + e;
    events.clear();
    return out;
  }
  std::vector<std::string> events;
  std::vector<std::string> problems;

 private:
  HRESULT Add(const char* name) {
    events.emplace_back(name);
    return S_OK;
  }
};

// Subscribes a new log through the connection point, as a container of the control would. Events
// fired before this call are not recorded, which is why most tests read their network first and
// listen afterwards. The cookie is dropped, so the log stays subscribed for the rest of the test.
ComPtr<EventLog> Listen(ICondition3* c) {
  ComPtr<EventLog> log = tk::com::MakeComObject<EventLog>();
  ComPtr<IConnectionPoint> point;
  EXPECT_EQ(ComPtr<ICondition3>(c).As<IConnectionPointContainer>()->FindConnectionPoint(_IConditionEvents3::iid,
                                                                                          &point),
            S_OK);
  DWORD cookie = 0;
  EXPECT_EQ(point->Advise(log->GetUnknown(), &cookie), S_OK);
  return log;
}

// ---- FBD networks written and read back -------------------------------------------------

struct FbdNetwork {
  const char* what;
  const char* body;  // short core form without ids, as the writer writes it
};

// Later tests pick entries by position: 0, 2 to 6 and 8 to 10. New networks therefore belong at
// the end. Each body is compared character by character with what the writer gives, so the order
// of attributes, the escapes and the name BP1 of the branch point have to be the writer's own.
const FbdNetwork kFbdNetworks[] = {
    {"AND of contacts into an assignment",
     R"(<A N="="><LI><AN><C><O N="E1.0"/></C><C><O N="E1.1"/></C></AN></LI><I><O N="A1.0"/></I></A>)"},
    {"function box with hidden pins (optional inputs and outputs left open)",
     R"(<A N="="><LI><BX N="S_IMPULS"><LI><C><O N="E1.0"/></C></LI><LO/><I><O N="T1"/></I>)"
     R"(<IP><C><O N="T#1S"/></C></IP><IP><C><O N="..."/></C></IP><OP><O N="..."/></OP>)"
     R"(<OP><O N="..."/></OP></BX></LI><I><O N="A1.0"/></I></A>)"},
    {"intermediate assignment",
     R"(<A N="="><LI><BP BD="BP1"><BI><AN><C><O N="E1.0"/></C><C><O N="E1.1"/></C></AN></BI><BO>)"
     R"(<A N="S"><LI N=""><BV BR="BP1"/></LI><I><O N="M2.0"/></I></A></BO></BP></LI><I><O N="A1.0"/></I></A>)"},
    {"comparator",
     R"(<A N="="><LI><AN><BC N="&gt;=I"><LI/><LO/><IP><O N="MW1"/></IP><IP><O N="MW2"/></IP></BC>)"
     R"(<C><O N="E1.0"/></C></AN></LI><I><O N="A1.0"/></I></A>)"},
    {"negated input", R"(<A N="="><LI><AN><C IN="y"><O N="E1.0"/></C><C><O N="E1.1"/></C></AN></LI>)"
                      R"(<I><O N="A1.0"/></I></A>)"},
    {"several assignments on one branch point",
     R"(<A N="="><LI><BP BD="BP1"><BI><OR><C><O N="E1.0"/></C><C><O N="E1.1"/></C></OR></BI><BO>)"
     R"(<A N="="><LI N=""><BV BR="BP1"/></LI><I><O N="A2.0"/></I></A>)"
     R"(<A N="R"><LI N=""><BV BR="BP1"/></LI><I><O N="A3.0"/></I></A></BO></BP></LI><I><O N="A1.0"/></I></A>)"},
    {"open branch ending a series",
     R"(<A N="="><LI><AN><C><O N="E1.0"/></C><OB/></AN></LI><I><O N="A1.0"/></I></A>)"},
    {"open branch in a row of a parallel",
     R"(<A N="="><LI><OR><C><O N="E1.0"/></C><OB/><C><O N="E1.2"/></C></OR></LI><I><O N="A1.0"/></I></A>)"},
    {"virtual line input",
     R"(<A N="="><LI><C><O N="E1.0"/></C></LI><I><O N="A1.0"/></I><VL><LI><AN><C><O N="E2.0"/></C>)"
     R"(<C><O N="E2.1"/></C></AN></LI></VL></A>)"},
    {"two virtual line inputs",
     R"(<A N="="><LI><C><O N="E1.0"/></C></LI><I><O N="A1.0"/></I><VL><LI><AN><C><O N="E2.0"/></C>)"
     R"(</AN></LI><VL><LI><OR><C><O N="E3.0"/></C><C><O N="E3.1"/></C></OR></LI></VL></VL></A>)"},
    {"edge box whose signal is logic",
     R"(<A N="="><LI><BC N="POS"><LI/><LO/><I><O N="M9.0"/></I><IP><AN><C><O N="E1.0"/></C>)"
     R"(<C><O N="E1.1"/></C></AN></IP></BC></LI><I><O N="A1.0"/></I></A>)"},
    {"edge box whose signal is a one-input AND",
     R"(<A N="="><LI><BC N="POS"><LI/><LO/><I><O N="M9.0"/></I><IP><AN><C><O N="E1.0"/></C></AN></IP></BC></LI>)"
     R"(<I><O N="A1.0"/></I></A>)"},
    {"open branch alone in a series", R"(<A N="="><LI><AN><OB/></AN></LI><I><O N="A1.0"/></I></A>)"},
    {"assignment of the generic type", R"(<A N=""><LI><C><O N="E1.0"/></C></LI><I><O N="A1.0"/></I></A>)"},
    {"empty assignment on a branch point",
     R"(<A N="="><LI><BP BD="BP1"><BI><C><O N="E1.0"/></C></BI><BO><A N=""><LI N=""><BV BR="BP1"/></LI><OA/></A>)"
     R"(</BO></BP></LI><I><O N="A1.0"/></I></A>)"},
};

// Each network makes two round trips. The first reads the short form and expects the very same
// text. The second writes with options 0, which includes the ids, and reads that into a new
// condition. Since that condition starts without elements, equal ids can only have come from the
// text.
TEST(FupLanguageXml, NetworksReadBackToTheSameText) {
  for (const FbdNetwork& c : kFbdNetworks) {
    SCOPED_TRACE(c.what);
    ComPtr<ICondition3> cond = NewCondition(zemFUP);
    ASSERT_EQ(Read(cond.Get(), kShortCore, Doc(c.body)), S_OK) << test::LastErrorText();
    EXPECT_EQ(Body(cond.Get()), c.body);
    // The long form with ids reads back with the same ids.
    const std::string withIds = Xml(cond.Get(), 0);
    ComPtr<ICondition3> other = NewCondition(zemFUP);
    ASSERT_EQ(Read(other.Get(), 0, withIds), S_OK) << withIds << "\n" << test::LastErrorText();
    EXPECT_EQ(Xml(other.Get(), 0), withIds);
  }
}

// Follows the open branch of entry 6 into the model. It becomes the second input of the AND, with
// an operand whose ReaderFlag is the mark that the writer turns back into an OB tag. Once the mark
// is gone, the same input is written as an ordinary contact.
TEST(FupLanguageXml, OpenBranchInputHoldsAMarkedEmptyOperandUntilItGetsAText) {
  ComPtr<ICondition3> cond = NewCondition(zemFUP);
  ASSERT_EQ(Read(cond.Get(), kShortCore, Doc(kFbdNetworks[6].body)), S_OK) << test::LastErrorText();
  auto* coil = dynamic_cast<CFupBoxImpl*>(Impl(cond.Get())->StartElementPart());
  ASSERT_NE(coil, nullptr);
  // Inputs count from 1, and the first input of an assignment is its line input. The box found
  // behind it is the AND, whose inputs are the contact E1.0 and the open branch.
  CFupBoxImpl* andBox = coil->Input(1)->SourceBox();
  ASSERT_NE(andBox, nullptr);
  ASSERT_EQ(andBox->Inputs()->GetCount(), 2);
  COperand* open = andBox->Input(2)->Operand();
  ASSERT_NE(open, nullptr);
  EXPECT_TRUE(open->ReaderFlag());
  // Giving the operand a text is what ends the open branch: the flag falls with it, and the next
  // write shows a contact E7.7 in place of the OB tag.
  open->SetText("E7.7", false);
  EXPECT_FALSE(open->ReaderFlag());
  EXPECT_EQ(Body(cond.Get()),
            R"(<A N="="><LI><AN><C><O N="E1.0"/></C><C><O N="E7.7"/></C></AN></LI><I><O N="A1.0"/></I></A>)");
  // A clone takes the mark with it, a new owner drops it.
  ComPtr<ICondition3> again = NewCondition(zemFUP);
  ASSERT_EQ(Read(again.Get(), kShortCore, Doc(kFbdNetworks[6].body)), S_OK);
  coil = dynamic_cast<CFupBoxImpl*>(Impl(again.Get())->StartElementPart());
  COperand* mark = coil->Input(1)->SourceBox()->Input(2)->Operand();
  ComPtr<COperand> copy = mark->CloneOperand();
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->ReaderFlag());
  // A null owner counts as a change of owner too, so merely detaching the copy is enough to lose
  // the mark.
  copy->SetOwner(nullptr);
  EXPECT_FALSE(copy->ReaderFlag());
  // So does a change of the box's type: the input is then an empty one.
  CFupBoxImpl* box = coil->Input(1)->SourceBox();
  // The mark pointer was taken before the change and is read after it, so changing the type has to
  // leave the operand object alive and only clear its flag. With the flag gone the writer has no
  // reason for an OB tag, which the OR box would otherwise carry on.
  ASSERT_TRUE(box->ChangeType(test::IdOf("Fup OR Element")));
  EXPECT_FALSE(mark->ReaderFlag());
  EXPECT_EQ(Body(again.Get()).find("<OB/>"), std::string::npos) << Body(again.Get());
}

// A box parameter fed by a one-input AND that holds an empty input: the
// written text reads back to itself (the empty input stays in its box).
TEST(FupLanguageXml, EmptyInputBehindABoxParameterReadsBackWhereItStood) {
  const std::string network =
      R"(<A N="="><LI><BX N="SR"><LI><C IF="y"><O N="E1"/></C></LI><LO/><I><O N="M1"/></I>)"
      R"(<IP><AN><C><O/></C></AN></IP></BX></LI><I><O N="A1"/></I></A>)";
  ComPtr<ICondition3> cond = NewCondition(zemFUP);
  ASSERT_EQ(Read(cond.Get(), kShortCore, Doc(network)), S_OK) << test::LastErrorText();
  // The hand-written network is not the reference here. What counts is the text written after the
  // first read: reading it and writing it again must change nothing.
  const std::string written = Xml(cond.Get());
  ComPtr<ICondition3> again = NewCondition(zemFUP);
  ASSERT_EQ(Read(again.Get(), kShortCore, written), S_OK) << test::LastErrorText();
  EXPECT_EQ(Xml(again.Get()), written);
}

// A negated one-input OR over an empty input is written as an empty
// negation, which reads back to itself.
TEST(FupLanguageXml, NegatedOneInputBoxOverAnEmptyInputReadsBack) {
  ComPtr<ICondition3> cond = NewCondition(zemFUP);
  ASSERT_EQ(Read(cond.Get(), kShortCore,
                 Doc(R"(<A N="="><LI><AN><C><O N="E1.0"/></C><NO><OR><C><O N="E1.1"/></C><C><O N="E1.2"/></C></OR>)"
                     R"(</NO></AN></LI><I><O N="A1"/></I></A>)")),
            S_OK);
  auto* coil = dynamic_cast<CFupBoxImpl*>(Impl(cond.Get())->StartElementPart());
  // The negation makes no box of its own on this path. It leads from the assignment to the AND and
  // from the AND's second input straight to the two-input OR.
  CFupBoxImpl* orBox = coil->Input(1)->SourceBox()->Input(2)->SourceBox();
  ASSERT_NE(orBox, nullptr);
  // Emptying the first input leaves it in place, so Input(2) still means the contact E1.2 on the
  // next line. After the removal the OR has a single input without a text, a state reached here by
  // editing the model and not by reading a text.
  orBox->Input(1)->Operand()->SetText("", false);
  orBox->Inputs()->Remove(orBox->Input(2));
  const std::string written = Xml(cond.Get());
  ComPtr<ICondition3> again = NewCondition(zemFUP);
  ASSERT_EQ(Read(again.Get(), kShortCore, written), S_OK) << test::LastErrorText();
  EXPECT_EQ(Xml(again.Get()), written);
}

// Entry 9 nests the second VL tag inside the first, but in the model both are plain inputs of the
// same assignment, side by side. The test checks that they are connected like other inputs and can
// be found by id.
TEST(FupLanguageXml, VirtualLineInputsHangAtTheAssignment) {
  ComPtr<ICondition3> cond = NewCondition(zemFUP);
  ASSERT_EQ(Read(cond.Get(), kShortCore, Doc(kFbdNetworks[9].body)), S_OK) << test::LastErrorText();
  auto* coil = dynamic_cast<CFupBoxImpl*>(Impl(cond.Get())->StartElementPart());
  ASSERT_NE(coil, nullptr);
  // Three inputs come from one LI and two VL tags: input 1 is the line input, and inputs 2 and 3
  // are the virtual ones with the AND and the OR behind them.
  ASSERT_EQ(coil->Inputs()->GetCount(), 3);
  EXPECT_FALSE(coil->Input(1)->virtualLineIn);
  for (LONG i : {2, 3}) {
    SCOPED_TRACE(i);
    CFupConnect* pin = coil->Input(i);
    EXPECT_TRUE(pin->virtualLineIn);
    ASSERT_NE(pin->SourceBox(), nullptr);
    // A connection is one object shared by both ends: the output pin of the feeding box is the
    // very input pin of the assignment. Its owner is still the assignment, as the next check
    // shows, so code that follows OutputPin from the source lands on the box being fed.
    EXPECT_EQ(pin->SourceBox()->OutputPin(), pin);
    EXPECT_EQ(pin->OwnerBox(), coil);
    EXPECT_NE(pin->Id(), 0);
    EXPECT_EQ(Impl(cond.Get())->FindElement(pin->Id()), pin->Face());
  }
  // The single-input AND that feeds a virtual input keeps its element.
  EXPECT_EQ(coil->Input(2)->SourceBox()->Inputs()->GetCount(), 1);
}

// The FBD XML writer wrote no input of an edge box that a box feeds (the
// condition text parser builds such edges); now it encloses the box.
TEST(FupLanguageXml, EdgeBoxFedByABoxWritesItsInput) {
  ComPtr<ICondition3> cond = NewCondition(zemFUP);
  CCondition* impl = Impl(cond.Get());
  // The network is built in the model and not read, because the point is how such a structure is
  // written. The signal runs from E1.0 or E1.1 through the OR into the edge box with its operand
  // M9.0, and from there to the assignment A1.0.
  FupNet net(impl);
  CFupBoxImpl* edge = net.Box("Fup EdgeElementNEG");
  CFupBoxImpl* orBox = net.Box("Fup OR Element");
  FupNet::Text(orBox->Input(1), "E1.0");
  FupNet::Text(orBox->Input(2), "E1.1");
  FupNet::Feed(edge->Input(1), orBox);
  edge->InstanceOperand()->SetText("M9.0", false);
  CFupBoxImpl* coil = net.Box("TargetElement =");
  coil->InstanceOperand()->SetText("A1.0", false);
  FupNet::Feed(coil->Input(1), edge);
  net.Install(coil);
  const std::string body =
      R"(<A N="="><LI><BC N="NEG"><LI/><LO/><I><O N="M9.0"/></I><IP><OR><C><O N="E1.0"/></C><C><O N="E1.1"/></C>)"
      R"(</OR></IP></BC></LI><I><O N="A1.0"/></I></A>)";
  EXPECT_EQ(Body(cond.Get()), body);
  // With the descriptions and ids, and read back.
  const std::string full = Xml(cond.Get(), 0);
  EXPECT_NE(full.find("<INPARAM Name=\"M_BIT\" Type=\"bool\""), std::string::npos) << full;
  ComPtr<ICondition3> other = NewCondition(zemFUP);
  ASSERT_EQ(Read(other.Get(), 0, full), S_OK) << test::LastErrorText();
  EXPECT_EQ(Xml(other.Get(), 0), full);
}

// Each case is a text that the FBD reader must refuse with E_FAIL, exactly one reported problem
// and the former network left in place. One condition serves all cases, so a refused read must
// also leave it fit for the next one.
TEST(FupLanguageXml, RefusedOpenBranchesAndVirtualInputs) {
  struct Case {
    const char* what;
    const char* body;
    LONG detail;
    const char* problem;  // the beginning of the problem text
  };
  const Case cases[] = {
      {"open branch before the end of a series",
       R"(<A N="="><LI><AN><OB/><C><O N="E1"/></C></AN></LI><I><O N="A1"/></I></A>)", zemXMLTagSeq,
       "OPENBRANCH && "},
      {"open branch as the first row", R"(<A N="="><LI><OR><OB/><C><O N="E1"/></C></OR></LI><I><O N="A1"/></I></A>)",
       zemXMLTagSeq, "OPENBRANCH && "},
      {"open branch in an XOR",
       R"(<A N="="><LI><X><C><O N="E1"/></C><OB/></X></LI><I><O N="A1"/></I></A>)", zemXMLTagSeq,
       "OPENBRANCH && "},
      {"open branch alone in a line input", R"(<A N="="><LI><OB/></LI><I><O N="A1"/></I></A>)", zemXMLTagSeq,
       "OPENBRANCH && "},
      {"virtual line input of a plain contact",
       R"(<A N="="><LI><C><O N="E1"/></C></LI><I><O N="A1"/></I><VL><LI><C><O N="E2"/></C></LI></VL></A>)",
       zemXMLTagSeq, "C && "},
      {"empty virtual line input", R"(<A N="="><LI><C><O N="E1"/></C></LI><I><O N="A1"/></I><VL><LI/></VL></A>)",
       zemXMLTagSeq, "<A "},
  };
  // Uses operands that occur in none of the cases. Any piece of a refused text that stayed behind
  // would therefore show up in the comparison with this network.
  const std::string kept = R"(<A N="="><LI><C><O N="E9.9"/></C></LI><I><O N="A9.9"/></I></A>)";
  ComPtr<ICondition3> cond = NewCondition(zemFUP);
  ComPtr<EventLog> log = Listen(cond.Get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Read(cond.Get(), kShortCore, Doc(kept)), S_OK);
    // Cleared after the good read and before the refused one, so that the count of one below
    // covers only the text under test.
    log->problems.clear();
    EXPECT_EQ(Read(cond.Get(), kShortCore, Doc(c.body)), E_FAIL);
    ASSERT_EQ(log->problems.size(), 1u);
    // rfind with position 0 matches only at the very start, so this is a test for a prefix: the
    // number of zemLangFup, a blank and the beginning of the expected text. The rest of the
    // problem text stays open.
    EXPECT_EQ(log->problems[0].rfind(std::to_string(zemLangFup) + " " + c.problem, 0), 0u) << log->problems[0];
    // The detail is what follows the last blank of the recorded line, which holds because EventLog
    // writes it last and a number contains no blank.
    EXPECT_EQ(log->problems[0].substr(log->problems[0].rfind(' ') + 1), std::to_string(c.detail));
    EXPECT_EQ(Body(cond.Get()), kept);
  }
}

// ---- dynamic boxes ------------------------------------------------------------------------

// A dynamic description in the process-wide catalogue, removed at the end.
class FupDynamicBox : public ::testing::Test {
 protected:
  // The catalogue hands back the id under which it keeps the description. Tests compare it with
  // the element id of a box to see whether the box was tied to this type.
  void SetUp() override {
    LONG problem = 0;
    ASSERT_EQ(CObjectTypeCatalog::Get().AddObjectMetaDescription(Bstr(kDescription), &problem, &id_), S_OK)
        << problem;
  }
  // Also runs when a fatal failure has ended the test early. Without it the type MYBOX would stay
  // known to every later test in the same process.
  void TearDown() override { CObjectTypeCatalog::Get().RemoveObjectMetaDescription(id_); }
  // Walks the elements of the condition and returns the first one with the base type of a function
  // box, or null if there is none. DynamicNetwork contains one such box, so the first hit is the
  // one meant.
  static CFupBoxImpl* FunctionBox(ICondition3* c) {
    for (CElement* e : CCondElemIterator(Impl(c), true))
      if (e->GetBaseType() == zemFunctionElement) return dynamic_cast<CFupBoxImpl*>(e);
    return nullptr;
  }

  // Has to agree with the pins DynamicNetwork writes for its box: EN, ENO, IN1 as a number input,
  // IN2 as bool and OUT. If the two differ, the box in the text no longer counts as this type, and
  // the first case of ReadBackWithItsTypeOrItsOwnDescription fails.
  static constexpr const char* kDescription =
      "<DOCUMENT><BOX Name=\"MYBOX\" IsDynamic=\"yes\"><LINEIN Name=\"EN\"/><LINEOUT Name=\"ENO\"/>"
      "<INPARAM Name=\"IN1\" Type=\"INT\" IsNumConnectable=\"yes\"/><INPARAM Name=\"IN2\" Type=\"bool\"/>"
      "<OUTPARAM Name=\"OUT\" Type=\"INT\"/></BOX></DOCUMENT>";
  LONG id_ = 0;
};

// E1 feeds the box, MW1 and E2 its inputs, MW3 its output, the box feeds
// the coil A1 (long core form).
std::string DynamicNetwork(const std::string& name, const std::string& in1Edge = "none") {
  // The edge argument goes into the description of IN1 only. With "none" the text agrees with the
  // catalogue, whose entry does not mention edges; with "pos" the box has the known name but a
  // different pin. The attributes are spelled out in the writer's order because the text is
  // compared as a whole.
  return "<DOCUMENT Comment=\"\"><Z9ZEMNETWORK><ASSIGN Name=\"=\"><LINEIN><BOX Name=\"" + name +
         "\" IsDynamic=\"yes\"><LINEIN Name=\"EN\"><CONTACT><OPERAND Name=\"E1\"/></CONTACT></LINEIN>"
         "<LINEOUT Name=\"ENO\"/><INPARAM Name=\"IN1\" Type=\"INT\" OnlineString=\"yes\" IsBoolConnectable=\"no\" "
         "IsNumConnectable=\"yes\" IsEdgeDriven=\"" + in1Edge + "\"><CONTACT><OPERAND Name=\"MW1\"/></CONTACT>"
         "</INPARAM><INPARAM Name=\"IN2\" Type=\"bool\" OnlineString=\"no\" IsBoolConnectable=\"yes\" "
         "IsNumConnectable=\"no\" IsEdgeDriven=\"none\"><CONTACT><OPERAND Name=\"E2\"/></CONTACT></INPARAM>"
         "<OUTPARAM Name=\"OUT\" Type=\"INT\" OnlineString=\"yes\"><OPERAND Name=\"MW3\"/></OUTPARAM></BOX></LINEIN>"
         "<INSTANCE><OPERAND Name=\"A1\"/></INSTANCE></ASSIGN></Z9ZEMNETWORK></DOCUMENT>";
}
// The long tag names with the core content and no ids, which is the form DynamicNetwork produces.
constexpr LONG kLongCore = zemXMLCoreOnly | zemXMLNoIDs;

// A dynamic box carries its description in the text. If that agrees with the catalogue, the box
// takes the catalogue's id; if a pin differs or the name is unknown, it keeps its own description
// and has element id 0. In all three cases it is a full function box with the same pins.
TEST_F(FupDynamicBox, ReadBackWithItsTypeOrItsOwnDescription) {
  struct Case {
    const char* what;
    std::string text;
    bool catalogueType;
  };
  const Case cases[] = {
      {"as the catalogue describes it", DynamicNetwork("MYBOX"), true},
      {"an input described otherwise", DynamicNetwork("MYBOX", "pos"), false},
      {"a name the catalogue does not know", DynamicNetwork("NOBOX"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ComPtr<ICondition3> cond = NewCondition(zemFUP);
    ASSERT_EQ(Read(cond.Get(), kLongCore, c.text), S_OK) << test::LastErrorText();
    CFupBoxImpl* box = FunctionBox(cond.Get());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->dynamic);
    EXPECT_EQ(box->ElementId(), c.catalogueType ? id_ : 0);
    EXPECT_EQ(box->GetBaseType(), zemFunctionElement);
    // The three inputs are the line input EN, then IN1 and IN2. The list of outputs holds a single
    // pin although the text has both ENO and OUT.
    EXPECT_EQ(box->Inputs()->GetCount(), 3);
    EXPECT_EQ(box->Outputs()->GetCount(), 1);
    EXPECT_EQ(Xml(cond.Get(), kLongCore), c.text);
    // Every form reads back to the same box.
    for (LONG options : {kShortCore, LONG{0}, LONG{zemXMLShortForm}}) {
      SCOPED_TRACE(options);
      const std::string written = Xml(cond.Get(), options);
      ComPtr<ICondition3> other = NewCondition(zemFUP);
      ASSERT_EQ(Read(other.Get(), options, written), S_OK) << written << "\n" << test::LastErrorText();
      EXPECT_EQ(Xml(other.Get(), options), written);
      ASSERT_NE(FunctionBox(other.Get()), nullptr);
      EXPECT_EQ(FunctionBox(other.Get())->ElementId(), c.catalogueType ? id_ : 0);
    }
  }
}

TEST_F(FupDynamicBox, SwitchesToLadAndBackWithItsType) {
  ComPtr<ICondition3> cond = NewCondition(zemKOP);
  const std::string text = DynamicNetwork("MYBOX");
  ASSERT_EQ(Read(cond.Get(), kLongCore, text), S_OK) << test::LastErrorText();
  // The reference is what the LAD writer gives after the read, not the text that was read in, so
  // that only the effect of the two switches is compared.
  const std::string lad = Xml(cond.Get(), kLongCore);
  EXPECT_TRUE(CanSwitch(cond.Get(), zemFUP));
  ASSERT_EQ(cond->put_Language(zemFUP), S_OK) << test::LastErrorText();
  ASSERT_NE(FunctionBox(cond.Get()), nullptr);
  EXPECT_EQ(FunctionBox(cond.Get())->ElementId(), id_);
  ASSERT_EQ(cond->put_Language(zemKOP), S_OK) << test::LastErrorText();
  EXPECT_EQ(Xml(cond.Get(), kLongCore), lad);
}

// ---- LAD -> FBD -> LAD ----------------------------------------------------------------------

struct Switch {
  const char* what;
  const char* lad;  // short core form without ids
  // Tells whether LAD may become FBD. Where it is false, both the trial and the switch have to
  // refuse and the LAD network has to stay.
  bool allowed;
};

// Entries 1, 2 and 3 are also used by position further down. The texts are the LAD writer's own,
// with IF="y" on contacts at the power rail. The branch name "#" serves twice: as a valid name
// that ties BV to BP when read, and as the neutral name SameBranchNames puts in.
const Switch kSwitches[] = {
    {"one contact", R"(<A N="="><LI><C IF="y"><O N="E1"/></C></LI><I><O N="A1"/></I></A>)", true},
    {"series with a normally closed contact",
     R"(<A N="="><LI><AN><C IF="y"><O N="E1"/></C><C IN="y"><O N="E2"/></C></AN></LI><I><O N="A1"/></I></A>)", true},
    {"parallel branch, then a contact in series",
     R"(<A N="="><LI><AN><OR><C IF="y"><O N="E1"/></C><C IF="y"><O N="E2"/></C></OR>)"
     R"(<C><O N="E3"/></C></AN></LI><I><O N="A1"/></I></A>)",
     true},
    {"three rows, one of them a series",
     R"(<A N="S"><LI><OR><C IF="y"><O N="E1"/></C><AN><C IF="y"><O N="E2"/></C><C IN="y"><O N="E4"/></C>)"
     R"(</AN><C IF="y"><O N="E3"/></C></OR></LI><I><O N="A2"/></I></A>)",
     true},
    {"negation of a series",
     R"(<A N="R"><LI><NO><AN><C IF="y"><O N="E1"/></C><C><O N="E2"/></C></AN></NO></LI><I><O N="A3"/></I></A>)",
     true},
    {"edge detector, then a contact",
     R"(<A N="="><LI><AN><BC N="POS"><LI/><LO/><I><O N="M1.0"/></I><IP><O N="E1"/></IP></BC>)"
     R"(<C><O N="E2"/></C></AN></LI><I><O N="A1"/></I></A>)",
     true},
    {"comparator in series",
     R"(<A N="="><LI><AN><C IF="y"><O N="E1"/></C><BC N="&gt;I"><LI/><LO/><IP><O N="MW1"/></IP>)"
     R"(<IP><O N="MW2"/></IP></BC></AN></LI><I><O N="A1"/></I></A>)",
     true},
    {"empty coil at the power rail", R"(<A N=""><LI/><OA/></A>)", true},
    {"a midline ends the network",
     R"(<M N="#"><LI><C IF="y"><O N="E1"/></C></LI><LO/><I><O N="M2.0"/></I></M>)", true},
    {"timer box with a contact on its inputs",
     R"(<A N="="><LI><BX N="S_IMPULS"><LI><C IF="y"><O N="E1"/></C></LI><LO/><I><O N="T1"/></I>)"
     R"(<IP><C><O N="T#2S"/></C></IP><IP><C><O N="E2"/></C></IP><OP><O N="MW1"/></OP><OP><O N="..."/></OP>)"
     R"(</BX></LI><I><O N="A1"/></I></A>)",
     true},
    {"flip-flop whose reset is fed by a series",
     R"(<A N="="><LI><BX N="SR"><LI><C IF="y"><O N="E1"/></C></LI><LO/><I><O N="M1"/></I>)"
     R"(<IP><AN><C IF="y"><O N="E2"/></C><C><O N="E3"/></C></AN></IP></BX></LI><I><O N="A1"/></I></A>)",
     true},
    {"two coils on one branch point",
     R"(<A N="="><LI><BP BD="#"><BI><AN><C IF="y"><O N="E1"/></C><C><O N="E2"/></C></AN></BI><BO>)"
     R"(<A N="S"><LI><BV BR="#"/></LI><I><O N="A2"/></I></A></BO></BP></LI><I><O N="A1"/></I></A>)",
     true},
    {"an open branch",
     R"(<A N="="><LI><OR><C IF="y"><O N="E1"/></C><AN><C IF="y"><O N="E2"/></C><OB/></AN></OR></LI>)"
     R"(<I><O N="A1"/></I></A>)",
     true},
    // The FBD reader takes at most one open branch.
    {"two open branches",
     R"(<A N="="><LI><OR><C IF="y"><O N="E1"/></C><AN><C IF="y"><O N="E2"/></C><OB/></AN>)"
     R"(<AN><C IF="y"><O N="E3"/></C><OB/></AN></OR></LI><I><O N="A1"/></I></A>)",
     false},
    // An FBD box input that takes no box cannot be fed by logic.
    {"a series on a number input",
     R"(<A N="="><LI><BX N="ADD_I"><LI><C IF="y"><O N="E1"/></C></LI><LO/><IP><AN><C IF="y"><O N="E2"/></C>)"
     R"(<C><O N="E3"/></C></AN></IP><IP><C><O N="MW2"/></C></IP><OP><O N="MW3"/></OP></BX></LI>)"
     R"(<I><O N="A1"/></I></A>)",
     false},
};

// Takes each network through trial, switch and switch back, and compares the text after each stage
// that should not alter it. Refused networks stop after the switch, having shown that language and
// content are unchanged.
TEST(FupLanguageSwitch, LadNetworksSwitchToFbdAndBackOrAreRefused) {
  for (const Switch& c : kSwitches) {
    SCOPED_TRACE(c.what);
    ComPtr<ICondition3> cond = NewCondition(zemKOP);
    ASSERT_EQ(Read(cond.Get(), kShortCore, Doc(c.lad)), S_OK) << test::LastErrorText();
    // Checks the table before anything is switched. If the entry were not in the writer's own
    // spelling, the comparisons below would fail for a reason that has nothing to do with
    // switching.
    ASSERT_EQ(SameBranchNames(Body(cond.Get())), c.lad) << "the LAD text of the table is the writer's own";
    EXPECT_EQ(CanSwitch(cond.Get(), zemFUP), c.allowed);
    EXPECT_EQ(SameBranchNames(Body(cond.Get())), c.lad) << "a trial changes nothing";
    EXPECT_EQ(Language(cond.Get()), zemKOP);
    const HRESULT hr = cond->put_Language(zemFUP);
    if (!c.allowed) {
      EXPECT_EQ(hr, E_FAIL);
      EXPECT_EQ(Language(cond.Get()), zemKOP);
      EXPECT_EQ(SameBranchNames(Body(cond.Get())), c.lad);
      continue;
    }
    ASSERT_EQ(hr, S_OK) << test::LastErrorText();
    EXPECT_EQ(Language(cond.Get()), zemFUP);
    // Shows that the content itself was rebuilt: the start element is now an FBD box, which the
    // language property alone would not prove.
    EXPECT_NE(dynamic_cast<CFupBoxImpl*>(Impl(cond.Get())->StartElementPart()), nullptr);
    EXPECT_TRUE(CanSwitch(cond.Get(), zemKOP));
    ASSERT_EQ(cond->put_Language(zemKOP), S_OK) << Body(cond.Get()) << "\n" << test::LastErrorText();
    EXPECT_EQ(Language(cond.Get()), zemKOP);
    EXPECT_EQ(SameBranchNames(Body(cond.Get())), c.lad);
    // Equal text does not show whether the rebuilt LAD elements are linked properly among
    // themselves, so the links are checked separately. An empty string means no fault was found.
    EXPECT_EQ(test::KopLinkFaults(Impl(cond.Get())), "");
  }
}

// FBD networks the LAD reader refuses stay FBD.
TEST(FupLanguageSwitch, FbdNetworksLadCannotExpressAreRefused) {
  struct Case {
    const char* what;
    const char* fbd;
  };
  // The FBD reader accepts all of these, as the ASSERT on Read shows, and the refusal comes only
  // from the LAD side. Two entries are borrowed from kFbdNetworks: 8 is the virtual line input and
  // 10 the edge box fed by an AND.
  const Case cases[] = {
      {"XOR", R"(<A N="="><LI><X><C><O N="E1"/></C><C><O N="E2"/></C></X></LI><I><O N="A1"/></I></A>)"},
      {"virtual line input", kFbdNetworks[8].body},
      {"a negated box behind a contact",
       R"(<A N="="><LI><AN><C><O N="E1"/></C><NO><OR><C><O N="E2"/></C><C><O N="E3"/></C></OR></NO></AN></LI>)"
       R"(<I><O N="A1"/></I></A>)"},
      {"an edge whose signal is logic", kFbdNetworks[10].body},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ComPtr<ICondition3> cond = NewCondition(zemFUP);
    ASSERT_EQ(Read(cond.Get(), kShortCore, Doc(c.fbd)), S_OK) << test::LastErrorText();
    ComPtr<EventLog> log = Listen(cond.Get());
    EXPECT_FALSE(CanSwitch(cond.Get(), zemKOP));
    EXPECT_EQ(log->Take(), "") << "a trial fires nothing";
    EXPECT_EQ(cond->put_Language(zemKOP), E_FAIL);
    EXPECT_EQ(Language(cond.Get()), zemFUP);
    EXPECT_EQ(Body(cond.Get()), c.fbd);
    // The LAD reader says why; the network read back fires its change.
    EXPECT_EQ(log->Take(), "problem content");
  }
}

// An FBD network that LAD expresses comes back as the same network (the
// LAD writer marks the contacts at the power rail, which the network keeps
// from then on), and the next switch gives the same LAD text.
TEST(FupLanguageSwitch, FbdNetworksSwitchToLadAndBack) {
  // These are the AND, the intermediate assignment, the comparator, the negated input and the
  // several assignments on one branch point.
  for (size_t i : {0u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(kFbdNetworks[i].what);
    ComPtr<ICondition3> cond = NewCondition(zemFUP);
    ASSERT_EQ(Read(cond.Get(), kShortCore, Doc(kFbdNetworks[i].body)), S_OK) << test::LastErrorText();
    EXPECT_TRUE(CanSwitch(cond.Get(), zemKOP));
    ASSERT_EQ(cond->put_Language(zemKOP), S_OK) << test::LastErrorText();
    // Taken after the first switch as the reference for the second one at the end. The names of
    // branch points are made neutral because each switch gives new ones.
    const std::string lad = SameBranchNames(Body(cond.Get()));
    ASSERT_EQ(cond->put_Language(zemFUP), S_OK) << test::LastErrorText();
    // After the way through LAD a contact at the rail reads C IF="y" where the table has a plain
    // C. Both sides lose the mark and the branch names, so that only the logic is compared.
    EXPECT_EQ(WithoutRailMarks(Body(cond.Get())), WithoutRailMarks(kFbdNetworks[i].body));
    ASSERT_EQ(cond->put_Language(zemKOP), S_OK);
    EXPECT_EQ(SameBranchNames(Body(cond.Get())), lad);
  }
}

// Goes through the cases in which a switch fires nothing, fires two events or fires three. The log
// is emptied by each Take, so every expected string covers only the calls since the previous one.
TEST(FupLanguageSwitch, EventsOfASwitch) {
  ComPtr<ICondition3> cond = NewCondition(zemKOP);
  ASSERT_EQ(Read(cond.Get(), kShortCore, Doc(kSwitches[1].lad)), S_OK);
  ComPtr<EventLog> log = Listen(cond.Get());
  EXPECT_EQ(cond->put_Language(zemKOP), S_OK);
  EXPECT_EQ(log->Take(), "") << "the same language changes nothing";
  // Values outside the known languages are refused as arguments, and they fire nothing: the empty
  // log checked below covers these two calls as well as the trial.
  EXPECT_EQ(cond->put_Language(static_cast<ConditionConstants>(3)), E_INVALIDARG);
  EXPECT_EQ(cond->put_Language(static_cast<ConditionConstants>(0)), E_INVALIDARG);
  EXPECT_TRUE(CanSwitch(cond.Get(), zemFUP));
  EXPECT_EQ(log->Take(), "");
  ASSERT_EQ(cond->put_Language(zemFUP), S_OK);
  EXPECT_EQ(log->Take(), "content language");
  ASSERT_EQ(cond->put_WorkMode(zemOnline), S_OK);
  EXPECT_EQ(log->Take(), "online");
  // Online the trial says no, while the change itself is not refused.
  EXPECT_FALSE(CanSwitch(cond.Get(), zemKOP));
  ASSERT_EQ(cond->put_Language(zemKOP), S_OK);
  // In online mode a third event follows the content and the language, since listeners have to
  // fetch the online states of the new elements as well.
  EXPECT_EQ(log->Take(), "content language online");
  EXPECT_EQ(Body(cond.Get()), kSwitches[1].lad);
}

// Without content there is no network that a reader could refuse, so the trial says yes in both
// directions, even for the language already set. A switch still fires the same two events as one
// with content.
TEST(FupLanguageSwitch, EmptyConditionSwitchesFreely) {
  ComPtr<ICondition3> cond = NewCondition(zemKOP);
  ComPtr<EventLog> log = Listen(cond.Get());
  EXPECT_TRUE(CanSwitch(cond.Get(), zemFUP));
  EXPECT_TRUE(CanSwitch(cond.Get(), zemKOP));
  ASSERT_EQ(cond->put_Language(zemFUP), S_OK);
  EXPECT_EQ(Language(cond.Get()), zemFUP);
  EXPECT_EQ(log->Take(), "content language");
  ASSERT_EQ(cond->put_Language(zemKOP), S_OK);
  EXPECT_EQ(log->Take(), "content language");
  EXPECT_EQ(Xml(cond.Get()), "<no xml>");
}

TEST(FupLanguageSwitch, AnFbdNetworkHoldsAnExpression) {
  ComPtr<ICondition3> cond = NewCondition(zemFUP);
  VARIANT_BOOL empty = VARIANT_FALSE;
  ASSERT_EQ(cond->get_IsExpressionEmpty(&empty), S_OK);
  EXPECT_EQ(empty, VARIANT_TRUE);
  ASSERT_EQ(Read(cond.Get(), kShortCore, Doc(kFbdNetworks[0].body)), S_OK);
  ASSERT_EQ(cond->get_IsExpressionEmpty(&empty), S_OK);
  EXPECT_EQ(empty, VARIANT_FALSE);
}

// An assignment whose one input is empty holds no expression either, as
// the empty LAD network switched to FBD or an FBD text without logic has
// it; an input with logic, a negated one or a second input does.
TEST(FupLanguageSwitch, AnAssignmentWithOnlyAnEmptyInputIsEmpty) {
  const struct {
    const char* text;
    bool switched;  // read in LAD and switched, else read in FBD
    bool empty;
  } cases[] = {
      {"COIL ( ) :=", true, true},  {"COIL ( S, q ) :=", true, true},
      {"COIL()", false, true},      {"x :=", false, true},
      {"x := a", false, false},     {"a AND b", true, false},
      {"x := NOT a", false, false}, {"COIL ( S, q ) := a", true, false},
  };
  for (const auto& c : cases) {
    ComPtr<ICondition3> cond = NewCondition(c.switched ? zemKOP : zemFUP);
    // An FBD assignment can come about in two ways, and both have to give the same answer: the
    // text is parsed as LAD and switched, or it is parsed straight into FBD. The question about
    // the expression is put in FBD either way.
    if (c.switched) {
      ASSERT_EQ(cond->SetBoolString(Bstr(c.text)), S_OK) << c.text;
      ASSERT_EQ(cond->put_Language(zemFUP), S_OK) << c.text;
    } else {
      ASSERT_EQ(Impl(cond.Get())->ParseText(c.text), S_OK) << c.text;
    }
    VARIANT_BOOL empty = VARIANT_FALSE;
    ASSERT_EQ(cond->get_IsExpressionEmpty(&empty), S_OK);
    EXPECT_EQ(empty == VARIANT_TRUE, c.empty) << c.text << "\n" << Xml(cond.Get());
  }
}

TEST(FupLanguageSwitch, ClonesRefuseTheTrialAndSwitchQuietly) {
  ComPtr<ICondition3> cond = NewCondition(zemKOP);
  ASSERT_EQ(Read(cond.Get(), kShortCore, Doc(kSwitches[2].lad)), S_OK);
  const LONG options = Impl(cond.Get())->Options().Get();
  ComPtr<CCondition> clone = Impl(cond.Get())->CreateClone();
  ASSERT_TRUE(clone);
  // Making a clone leaves the source's options as they were.
  EXPECT_EQ(Impl(cond.Get())->Options().Get(), options);
  ComPtr<EventLog> log = Listen(clone.Get());
  VARIANT_BOOL yes = VARIANT_TRUE;
  // Called directly and not through CanSwitch, which would report the refusal as a failure. Only
  // the trial is closed to a clone; the switch itself works, as the next line shows.
  EXPECT_EQ(clone->CanSwitchLanguageTo(zemFUP, &yes), E_ACCESSDENIED);
  ASSERT_EQ(clone->put_Language(zemFUP), S_OK);
  EXPECT_EQ(Language(clone.Get()), zemFUP);
  // On an ordinary condition the same switch would give "content language". A clone changes
  // without telling its listeners, even though the log is properly subscribed to it.
  EXPECT_EQ(log->Take(), "");
  ASSERT_EQ(clone->put_Language(zemKOP), S_OK);
  // The text can be compared as it is, since this network has no branch point whose name a switch
  // would renew.
  EXPECT_EQ(Body(clone.Get()), kSwitches[2].lad);
}

// A trial reads the network anew without an event: the kept LAD tree is
// rebuilt, so the control can still ask for navigators.
TEST(FupLanguageSwitch, TrialKeepsTheLadTree) {
  ComPtr<ICondition3> cond = NewCondition(zemKOP);
  ASSERT_EQ(Read(cond.Get(), kShortCore, Doc(kSwitches[3].lad)), S_OK);
  ComPtr<ICondition3Priv> priv = cond.As<ICondition3Priv>();
  ASSERT_TRUE(priv);
  // This navigator is kept while the trials run, so the tree is rebuilt while someone still holds
  // a navigator of the former one.
  ComPtr<IKopTreeNavigator> before;
  ASSERT_EQ(priv->CreateTreeNavigator(&before), S_OK);
  // The second round starts from the tree that the first trial has rebuilt, not from the one the
  // reader made. The loop variable only labels the trace.
  for (bool twice : {false, true}) {
    SCOPED_TRACE(twice);
    EXPECT_TRUE(CanSwitch(cond.Get(), zemFUP));
    ComPtr<IKopTreeNavigator> after;
    EXPECT_EQ(priv->CreateTreeNavigator(&after), S_OK);
    EXPECT_NE(Impl(cond.Get())->KopTreeRoot(), nullptr);
  }
  EXPECT_EQ(Body(cond.Get()), kSwitches[3].lad);
}

TEST(FupLanguageSwitch, NullAnswerIsRefused) {
  ComPtr<ICondition3> cond = NewCondition(zemKOP);
  // Besides the result code, the call has to leave a text in the error information, which callers
  // can show to the user.
  EXPECT_EQ(cond->CanSwitchLanguageTo(zemFUP, nullptr), E_POINTER);
  EXPECT_EQ(test::LastErrorText(), "Null pointer assignment!");
}

// ---- online states across a switch ----------------------------------------------------

TEST(FupLanguageSwitch, OnlineStatesAreKeptAcrossASwitchInOnlineMode) {
  // Ids from the text: E1 (operand 11), E2 (operand 12), A1 (operand 13).
  const std::string text =
      R"(<A N="=" U="1"><LI><AN U="2"><C U="3"><O N="E1" U="11"/></C><C U="4"><O N="E2" U="12"/></C></AN></LI>)"
      R"(<I><O N="A1" U="13"/></I></A>)";
  for (bool online : {true, false}) {
    SCOPED_TRACE(online ? "online" : "edit mode");
    ComPtr<ICondition3> cond = NewCondition(zemKOP);
    // zemXMLNoIDs is left out of the options, so the ids in the text are taken over. The test
    // needs them because it addresses the operands as 11, 12 and 13 before and after the switch.
    ASSERT_EQ(Read(cond.Get(), zemXMLShortForm | zemXMLCoreOnly, Doc(text)), S_OK) << test::LastErrorText();
    ASSERT_EQ(cond->put_OnlineValid(VARIANT_TRUE), S_OK);
    if (online) {
      ASSERT_EQ(cond->put_WorkMode(zemOnline), S_OK);
    }
    const tk::com::Variant yes(true), no(false), texts("4711");
    // Two lists of id and value: the first sets the states, the second the online texts. Only
    // operand 12 gets a text, so that 4711 can be traced to one element.
    ASSERT_EQ(cond->SetStatusInfo(test::StatusArray({{11, yes}, {12, no}, {13, yes}}),
                                  test::StatusArray({{12, texts}})),
              S_OK);
    // Looks the element up by id each time, because a switch replaces the elements and a pointer
    // from before would not show the new one. If the id is not found, the answer stays
    // zemUndefinedOnlState.
    const auto state = [&](LONG id) {
      ComPtr<IConditionElement> e;
      EXPECT_EQ(cond->LookUp(id, &e), S_OK) << id;
      OnlineStateConstants s = zemUndefinedOnlState;
      if (e) {
        EXPECT_EQ(e->get_OnlineStateSelf(&s), S_OK);
      }
      return s;
    };
    const auto onlineText = [&](LONG id) {
      ComPtr<IConditionElement> e;
      EXPECT_EQ(cond->LookUp(id, &e), S_OK) << id;
      Bstr t;
      if (e) {
        EXPECT_EQ(e->get_OnlineStateString(&t), S_OK);
      }
      return tk::com::BstrToUtf8(t);
    };
    // The values are taken in both modes, so a difference seen after the switch comes from the
    // switch and not from setting them.
    ASSERT_EQ(state(11), zemActiveOnlState);
    ASSERT_EQ(state(12), zemInactiveOnlState);
    ComPtr<EventLog> log = Listen(cond.Get());
    ASSERT_EQ(cond->put_Language(zemFUP), S_OK) << test::LastErrorText();
    EXPECT_EQ(log->Take(), online ? "content language online" : "content language");
    if (online) {
      EXPECT_EQ(state(11), zemActiveOnlState);
      EXPECT_EQ(state(12), zemInactiveOnlState);
      EXPECT_EQ(state(13), zemActiveOnlState);
      EXPECT_EQ(onlineText(12), "4711");
    } else {
      // In edit mode nothing is kept.
      EXPECT_EQ(state(11), zemUndefinedOnlState);
      EXPECT_EQ(onlineText(12), "");
    }
    // In edit mode a trial, which reads the network anew, keeps no states.
    if (!online) {
      // The switch above has dropped the states, so one is set again before the trial. The
      // condition is in FBD by now, which is why the trial asks for LAD.
      ASSERT_EQ(cond->SetStatusInfo(test::StatusArray({{11, yes}}), tk::com::Variant()), S_OK);
      EXPECT_TRUE(CanSwitch(cond.Get(), zemKOP));
      EXPECT_EQ(state(11), zemUndefinedOnlState) << "edit mode keeps no states";
    }
  }
}

// An unconnected first input of an FBD target whose operand is a
// placeholder counts as powered when the online values come in.
TEST(FupLanguageSwitch, PlaceholderInputsOfFbdTargetsArePowered) {
  ComPtr<ICondition3> cond = NewCondition(zemFUP);
  ASSERT_EQ(Read(cond.Get(), kShortCore, Doc(R"(<A N="="><LI/><I><O N="A1"/></I></A>)")), S_OK)
      << test::LastErrorText();
  ASSERT_EQ(cond->put_OnlineValid(VARIANT_TRUE), S_OK);
  ASSERT_EQ(cond->put_WorkMode(zemOnline), S_OK);
  auto* coil = dynamic_cast<CFupBoxImpl*>(Impl(cond.Get())->StartElementPart());
  ASSERT_NE(coil, nullptr);
  COperand* input = coil->Input(1)->Operand();
  ASSERT_NE(input, nullptr);
  // Both lists are empty, so the active state found below cannot come from a value that was passed
  // in. It comes from the rule for placeholder inputs.
  ASSERT_EQ(cond->SetStatusInfo(tk::com::Variant(), tk::com::Variant()), S_OK);
  EXPECT_EQ(input->OnlineSelf(), zemActiveOnlState);

  // So too after a switch to FBD in online mode.
  ComPtr<ICondition3> lad = NewCondition(zemKOP);
  ASSERT_EQ(Read(lad.Get(), kShortCore, Doc(R"(<A N="="><LI/><I><O N="A1"/></I></A>)")), S_OK)
      << test::LastErrorText();
  ASSERT_EQ(lad->put_OnlineValid(VARIANT_TRUE), S_OK);
  ASSERT_EQ(lad->put_WorkMode(zemOnline), S_OK);
  // No values are sent after this switch. The input made for the empty line input has to get its
  // active state within the switch itself.
  ASSERT_EQ(lad->put_Language(zemFUP), S_OK) << test::LastErrorText();
  coil = dynamic_cast<CFupBoxImpl*>(Impl(lad.Get())->StartElementPart());
  ASSERT_NE(coil, nullptr);
  ASSERT_NE(coil->Input(1)->Operand(), nullptr);
  EXPECT_EQ(coil->Input(1)->Operand()->OnlineSelf(), zemActiveOnlState);
}

// ---- targets the condition fixes ------------------------------------------------------

TEST(FupLanguageTargets, CloneWithoutExplicitTargetKeepsOnlyTheLogic) {
  ComPtr<ICondition3> cond = NewCondition(zemFUP);
  ASSERT_EQ(Read(cond.Get(), kShortCore,
                 Doc(R"(<A N="S"><LI><AN><C><O N="E1"/></C><C><O N="E2"/></C></AN></LI><I><O N="A1"/></I></A>)")),
            S_OK);
  // Set after the read, so the source still has its S assignment on A1. The option takes effect
  // when the clone is made: its target becomes a plain "=" with the default operand text, and the
  // AND with its two inputs is carried over.
  ASSERT_EQ(cond->put_NoExplicitTarget(VARIANT_TRUE), S_OK);
  ComPtr<CCondition> clone = Impl(cond.Get())->CreateClone();
  ASSERT_TRUE(clone);
  auto* coil = dynamic_cast<CFupBoxImpl*>(clone->StartElementPart());
  ASSERT_NE(coil, nullptr);
  EXPECT_EQ(coil->ElementId(), test::IdOf("TargetElement ="));
  ASSERT_NE(coil->InstanceOperand(), nullptr);
  EXPECT_EQ(coil->InstanceOperand()->Text(), clone->DefaultBinOpndText());
  ASSERT_NE(coil->Input(1)->SourceBox(), nullptr);
  EXPECT_EQ(coil->Input(1)->SourceBox()->Inputs()->GetCount(), 2);
  EXPECT_LT(coil->Id(), 0) << "the replaced target gets a new id";
  // Without the switch the clone keeps the text's target.
  ASSERT_EQ(cond->put_NoExplicitTarget(VARIANT_FALSE), S_OK);
  clone = Impl(cond.Get())->CreateClone();
  ASSERT_TRUE(clone);
  // Fetched anew because the old pointer belonged to the first clone, which the assignment to
  // clone has released.
  coil = dynamic_cast<CFupBoxImpl*>(clone->StartElementPart());
  ASSERT_NE(coil, nullptr);
  EXPECT_EQ(coil->ElementId(), test::IdOf("TargetElement S"));
  EXPECT_EQ(coil->InstanceOperand()->Text(), "A1");
}

// The text always brings an R assignment on A1 with the id 5. What becomes of it depends on the
// two options: a fixed or non-explicit target is taken from the context, and only the logic with
// E5 comes from the text.
TEST(FupLanguageTargets, IncrementalReadKeepsTheConditionsTarget) {
  struct Case {
    const char* what;
    VARIANT_BOOL editableTarget;
    VARIANT_BOOL noExplicitTarget;
    CCondition::XmlTargetContext context;
    const char* expected;
  };
  // The parts are the operand, the type name, the value and the element id of the type. The value
  // stays empty for S; the timer coil below has T#9S there, which is written as a second input in
  // its IP tag.
  const CCondition::XmlTargetContext set{"M7.7", "S", "", test::IdOf("TargetElement S")};
  const Case cases[] = {
      {"fixed target", VARIANT_FALSE, VARIANT_FALSE, set,
       R"(<A N="S"><LI><C><O N="E5"/></C></LI><I><O N="M7.7"/></I></A>)"},
      {"no explicit target", VARIANT_TRUE, VARIANT_TRUE, set,
       R"(<A N="S"><LI><C><O N="E5"/></C></LI><I><O N="M7.7"/></I></A>)"},
      {"timer coil with its value", VARIANT_FALSE, VARIANT_FALSE,
       {"T7", "SV", "T#9S", test::IdOf("Coil SV")},
       R"(<A N="SV"><LI><C><O N="E5"/></C></LI><I><O N="T7"/></I><IP><O N="T#9S"/></IP></A>)"},
      {"editable explicit target", VARIANT_TRUE, VARIANT_FALSE, set,
       R"(<A N=""><LI><C><O N="E5"/></C></LI><OA/></A>)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ComPtr<ICondition3> cond = NewCondition(zemFUP);
    CCondition* impl = Impl(cond.Get());
    ASSERT_EQ(cond->put_EditableTarget(c.editableTarget), S_OK);
    ASSERT_EQ(cond->put_NoExplicitTarget(c.noExplicitTarget), S_OK);
    // The context applies to the read between this call and ClearXmlTargetContext, so it has to be
    // set first and taken away again afterwards.
    impl->SetXmlTargetContext(c.context);
    EXPECT_EQ(Read(cond.Get(), kShortCore,
                   Doc(R"(<A N="R" U="5"><LI><C><O N="E5"/></C></LI><I><O N="A1"/></I></A>)")),
              S_OK)
        << test::LastErrorText();
    impl->ClearXmlTargetContext();
    EXPECT_EQ(Body(cond.Get()), c.expected);
    EXPECT_EQ(impl->FindElement(5), nullptr) << "the text's target is not taken";
  }
}

// A target that is not editable gets operands that are not editable.
TEST(FupLanguageTargets, FixedTargetOperandsAreNotEditable) {
  for (VARIANT_BOOL editable : {VARIANT_TRUE, VARIANT_FALSE}) {
    SCOPED_TRACE(editable == VARIANT_TRUE ? "editable" : "fixed");
    ComPtr<ICondition3> cond = NewCondition(zemFUP);
    // Set before the read, because the operands of the target are made while reading and take the
    // option over then.
    ASSERT_EQ(cond->put_EditableTarget(editable), S_OK);
    ASSERT_EQ(Read(cond.Get(), kShortCore,
                   Doc(R"(<A N="SV"><LI><C><O N="E1"/></C></LI><I><O N="T1"/></I><IP><O N="T#1S"/></IP></A>)")),
              S_OK)
        << test::LastErrorText();
    auto* coil = dynamic_cast<CFupBoxImpl*>(Impl(cond.Get())->StartElementPart());
    ASSERT_NE(coil, nullptr);
    ASSERT_EQ(coil->Inputs()->GetCount(), 2);
    // These three make up the target: the operator, the timer T1 and the time T#1S. The value is
    // input 2 of the SV coil, while input 1 is its line input and belongs to the logic.
    for (COperand* op : {coil->OperatorOperand(), coil->InstanceOperand(), coil->Input(2)->Operand()}) {
      ASSERT_NE(op, nullptr);
      EXPECT_EQ(op->Editable(), editable == VARIANT_TRUE) << op->Text();
    }
    EXPECT_TRUE(coil->Input(1)->Operand()->Editable()) << "the logic stays editable";
  }
}

}  // namespace fup_language_test
}  // namespace zem
