// Condition XML read into FBD networks: the texts the writer writes read
// back to the same text, the refused texts report their problem and leave
// the condition as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "condition/model/document/condition.h"
#include "condition/model/elements/fup_elements.h"
#include "condition/model/include/zem_interfaces.h"
#include "platform/com/com.h"
#include "tests/condition/condition_test_support.h"

namespace zem {
namespace fup_xml_test {

using tk::com::Bstr;
using tk::com::ComPtr;
using zem::test::FupNet;
using zem::test::kShortCore;

// These tests send XML texts to a condition switched to FBD through SetXmlString and judge the
// result by the text GetXmlString writes and by the boxes and pins that were built. Doc, Read, Xml
// and Body carry a text in and out: Doc adds the short envelope and Body takes it off again.
// Networks come from a table, from FupNet or from single texts. Refused texts must give E_FAIL,
// exactly one reported problem and an unchanged condition. SetUp connects a problem recorder that
// lives for the whole test, so a test that counts its problems clears the list just before the
// read it judges.
std::string Doc(const std::string& network) { return "<DC Co=\"\"><Z9>" + network + "</Z9></DC>"; }

class FupXmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cond_ = NewFbdCondition();
    // The cast is not checked at run time. It holds because CCondition::Create made the object
    // behind the interface.
    impl_ = static_cast<CCondition*>(cond_.Get());
    problems_ = tk::com::MakeComObject<test::ProblemRecorder>();
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(cond_.As<IConnectionPointContainer>()->FindConnectionPoint(_IConditionEvents3::iid, &point), S_OK);
    // The cookie is dropped because no test disconnects the recorder.
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(problems_->GetUnknown(), &cookie), S_OK);
  }
  // Uses EXPECT because the ASSERT macros return without a value and so need a void function. The
  // language is set before any text is read, and the tests rely on it staying zemFUP.
  static ComPtr<ICondition3> NewFbdCondition() {
    ComPtr<ICondition3> c;
    EXPECT_EQ(CCondition::Create(ICondition3::iid, c.PutVoid()), S_OK);
    EXPECT_EQ(c->put_Language(zemFUP), S_OK);
    return c;
  }
  // Takes the options as a LONG so that callers can join flags with | and leave the cast to the
  // enum here.
  static HRESULT Read(ICondition3* c, LONG options, const std::string& xml) {
    return c->SetXmlString(static_cast<StringOptionsConstants>(options), Bstr(xml));
  }
  // A failed write comes back as a marker text, so it shows up as a mismatch in the caller's
  // comparison. Two failed writes would compare equal, so a test that compares two results has to
  // rule the marker out.
  static std::string Xml(ICondition3* c, LONG options) {
    Bstr text;
    if (FAILED(c->GetXmlString(static_cast<StringOptionsConstants>(options), &text))) return "<no xml>";
    return tk::com::BstrToUtf8(text);
  }
  // Cuts from the first opening tag to the last closing tag; the 4 is the length of the opening
  // tag. For Doc("abc") the tag opens at 10 and closes at 17, so substr(14, 3) gives "abc". If a
  // tag is missing, the whole text is returned and appears in the failure message.
  std::string Body() {
    const std::string xml = Xml(cond_.Get(), kShortCore);
    const size_t open = xml.find("<Z9>");
    const size_t close = xml.rfind("</Z9>");
    if (open == std::string::npos || close == std::string::npos) return xml;
    return xml.substr(open + 4, close - open - 4);
  }

  ComPtr<ICondition3> cond_;
  // Points into the object that cond_ keeps alive and owns nothing. Replacing cond_ would leave it
  // dangling.
  CCondition* impl_ = nullptr;
  ComPtr<test::ProblemRecorder> problems_;
};

// ---- texts the writer writes read back to the same text ----

struct RoundTrip {
  const char* what;
  const char* body;  // short core form without ids
};

// Each body must be spelled exactly as the writer spells it, with the same attribute order, the
// same empty elements and no white space, because it is searched for as plain text. In the branch
// point entries BD names the point and each BV refers to it by BR. The further assignments stand
// inside BO, and the outer assignment's own operand follows after them.
const RoundTrip kRoundTrips[] = {
    {"AND of contacts into an assignment",
     R"(<A N="="><LI><AN><C><O N="E1.0"/></C><C><O N="E1.1"/></C></AN></LI><I><O N="A1.0"/></I></A>)"},
    {"AND with an OR and a negated input",
     R"(<A N="="><LI><AN><C><O N="E1.0"/></C><OR><C><O N="E1.1"/></C><C IN="y"><O N="E1.2"/></C>)"
     R"(</OR></AN></LI><I><O N="A1.0"/></I></A>)"},
    {"negated pin fed by a box",
     R"(<A N="="><LI><AN><C><O N="E1.0"/></C><NO><OR><C><O N="E1.1"/></C><C IN="y"><O N="E1.2"/>)"
     R"(</C></OR></NO></AN></LI><I><O N="A1.0"/></I></A>)"},
    {"negation of an operand (one-input AND box)",
     R"(<A N="="><LI><AN><NO><C><O N="E1.0"/></C></NO><C><O N="E1.1"/></C></AN></LI><I><O N="A1.0"/></I></A>)"},
    {"XOR of three contacts",
     R"(<A N="="><LI><X><C><O N="E1.0"/></C><C><O N="E1.1"/></C><C><O N="E1.2"/></C></X></LI>)"
     R"(<I><O N="A1.0"/></I></A>)"},
    {"contact directly on the assignment", R"(<A N="S"><LI><C><O N="E1.0"/></C></LI><I><O N="A1.0"/></I></A>)"},
    {"comparator and edge",
     R"(<A N="="><LI><OR><BC N="&gt;"><LI/><LO/><IP><O N="MW1"/></IP><IP><O N="MW2"/></IP></BC>)"
     R"(<BC N="POS"><LI/><LO/><I><O N="M9.0"/></I><IP><O N="E2.0"/></IP></BC></OR></LI>)"
     R"(<I><O N="A1.0"/></I></A>)"},
    {"function box with parameters",
     R"(<A N="="><LI><BX N="S_IMPULS"><LI><C><O N="E1.0"/></C></LI><LO/><I><O N="T1"/></I>)"
     R"(<IP><C><O N="T#1S"/></C></IP><IP><C><O N="E1.1"/></C></IP><OP><O N="MW10"/></OP>)"
     R"(<OP><O N="MW12"/></OP></BX></LI><I><O N="A1.0"/></I></A>)"},
    {"function box input fed by logic",
     R"(<A N="="><LI><BX N="S_IMPULS"><LI><AN><C><O N="E1.0"/></C><C><O N="E1.3"/></C></AN></LI><LO/>)"
     R"(<I><O N="T1"/></I><IP><C><O N="T#1S"/></C></IP><IP><C><O N="E1.1"/></C></IP><OP><O N="MW10"/></OP>)"
     R"(<OP><O N="MW12"/></OP></BX></LI><I><O N="A1.0"/></I></A>)"},
    {"two assignments on one branch point",
     R"(<A N="="><LI><BP BD="BP1"><BI><AN><C><O N="E1.0"/></C><C><O N="E1.1"/></C></AN></BI><BO>)"
     R"(<A N="="><LI N=""><BV BR="BP1"/></LI><I><O N="A2.0"/></I></A></BO></BP></LI><I><O N="A1.0"/></I></A>)"},
    {"three assignments on one branch point",
     R"(<A N="="><LI><BP BD="BP1"><BI><C><O N="E1.0"/></C></BI><BO>)"
     R"(<A N="="><LI N=""><BV BR="BP1"/></LI><I><O N="A2.0"/></I></A>)"
     R"(<A N="S"><LI N=""><BV BR="BP1"/></LI><I><O N="A3.0"/></I></A></BO></BP></LI><I><O N="A1.0"/></I></A>)"},
    {"empty assignment", R"(<A N=""><LI><C><O N="E1.0"/></C></LI><OA/></A>)"},
};

TEST_F(FupXmlTest, WrittenTextsReadBackToTheSameText) {
  for (const RoundTrip& c : kRoundTrips) {
    SCOPED_TRACE(c.what);
    // A fresh condition for each entry, so nothing left from the entry before can make this one
    // pass.
    ComPtr<ICondition3> other = NewFbdCondition();
    ASSERT_EQ(Read(other.Get(), kShortCore, Doc(c.body)), S_OK) << test::LastErrorText();
    const std::string xml = Xml(other.Get(), kShortCore);
    // The network tags are part of the search, so the body must be the whole network and not just
    // a piece of it. The attributes of the outer element are not compared.
    EXPECT_NE(xml.find(std::string("<Z9>") + c.body + "</Z9>"), std::string::npos) << xml;
    // Starts at the other language, so a get_Language that wrote nothing would fail the check
    // below.
    ConditionConstants language = zemKOP;
    EXPECT_EQ(other->get_Language(&language), S_OK);
    EXPECT_EQ(language, zemFUP);
  }
}

// A network built box by box, written in the long form with ids and read
// into another FBD condition: the same text, ids included.
TEST_F(FupXmlTest, BuiltNetworkReadsBackInTheLongFormWithIds) {
  FupNet net(impl_);
  CFupBoxImpl* andBox = net.Box("Fup AND Element");
  CFupBoxImpl* orBox = net.Box("Fup OR Element");
  CFupBoxImpl* cmp = net.Box("Fup Compare Element CMP>");
  FupNet::Text(andBox->Input(1), "E1.0");
  FupNet::Feed(andBox->Input(2), orBox);
  // The negation belongs to the AND box's second pin, not to the OR box that feeds it.
  andBox->Input(2)->SetPinKind(zemFUPNegConnectElement);
  FupNet::Feed(orBox->Input(1), cmp);
  FupNet::Text(orBox->Input(2), "E1.2");
  FupNet::Text(cmp->Input(1), "MW1");
  FupNet::Text(cmp->Input(2), "MW2");
  CFupBoxImpl* coil = net.Box("TargetElement =");
  coil->InstanceOperand()->SetText("A1.0", false);
  FupNet::Feed(coil->Input(1), andBox);
  // Only the coil is handed over. The other boxes are reached from it through its input pins.
  net.Install(coil);
  const std::string written = Xml(cond_.Get(), 0);
  ASSERT_NE(written, "<no xml>");
  // Without ids in the text, the comparison at the end would pass and prove nothing about them.
  ASSERT_NE(written.find("UID="), std::string::npos) << written;

  ComPtr<ICondition3> other = NewFbdCondition();
  ASSERT_EQ(Read(other.Get(), 0, written), S_OK) << test::LastErrorText();
  EXPECT_EQ(Xml(other.Get(), 0), written);
}

// A text whose outermost element is a function box has no assignment, so the reader supplies an
// empty one as the start element. The writer leaves that one out again, which is why the body
// still matches.
TEST_F(FupXmlTest, NetworkEndingInAFunctionBoxGetsAnEmptyAssignment) {
  const std::string body =
      R"(<BX N="ADD_I"><LI><C><O N="E1.0"/></C></LI><LO/><IP><C><O N="MW1"/></C></IP><IP><C><O N="MW2"/></C></IP>)"
      R"(<OP><O N="MW3"/></OP></BX>)";
  ASSERT_EQ(Read(cond_.Get(), kShortCore, Doc(body)), S_OK) << test::LastErrorText();
  ComPtr<IConditionElement> start;
  ASSERT_EQ(cond_->get_StartElement(&start), S_OK);
  EXPECT_EQ(impl_->StartElementPart()->ElementId(), zemTargetElementEMPTY);
  EXPECT_EQ(Body(), body);
}

// A contact has no output of its own to negate, so the reader puts an AND box with the single
// input E1.0 between the operand and the coil, and negates the connection to the coil.
TEST_F(FupXmlTest, NegatedOperandBecomesAOneInputAndBoxWithANegatedOutput) {
  ASSERT_EQ(Read(cond_.Get(), kShortCore,
                 Doc(R"(<A N="="><LI><NO><C><O N="E1.0"/></C></NO></LI><I><O N="A1.0"/></I></A>)")),
            S_OK)
      << test::LastErrorText();
  auto* coil = dynamic_cast<CFupBoxImpl*>(impl_->StartElementPart());
  ASSERT_NE(coil, nullptr);
  CFupConnect* pin = coil->Input(1);
  ASSERT_NE(pin, nullptr);
  EXPECT_TRUE(pin->IsNegated());
  CFupBoxImpl* andBox = pin->SourceBox();
  ASSERT_NE(andBox, nullptr);
  EXPECT_EQ(andBox->GetBaseType(), zemFUPAndElement);
  ASSERT_EQ(andBox->Inputs()->GetCount(), 1);
  ASSERT_NE(andBox->Input(1)->Operand(), nullptr);
  EXPECT_EQ(andBox->Input(1)->Operand()->Text(), "E1.0");
  // Compares pointers: the AND box's output and the coil's input are one connect object, so the
  // negation checked above is seen from both ends.
  EXPECT_EQ(andBox->OutputPin(), pin);
}

// Elements without UID keep the id 0 of a new element unless the reader
// made them; UID "0" hands out provisional ids counting down.
TEST_F(FupXmlTest, ZeroUidsGetProvisionalIdsAndGivenUidsAreRegistered) {
  // Taken before the read. Provisional ids count down, so one handed out later is at most this
  // value; LE holds whether or not this call uses up the id it returns.
  const LONG next = impl_->NextNegativeID();
  // The text mixes the cases: 17 on the assignment and 23 on the first operand are given ids, "0"
  // on the AND and on its first contact asks for provisional ones, and the second contact has no
  // id at all.
  ASSERT_EQ(Read(cond_.Get(), zemXMLShortForm | zemXMLCoreOnly,
                 Doc(R"(<A N="=" U="17"><LI><AN U="0"><C U="0"><O N="E1.0" U="23"/></C><C><O N="E1.1"/></C>)"
                     R"(</AN></LI><I><O N="A1.0"/></I></A>)")),
            S_OK)
      << test::LastErrorText();
  auto* coil = dynamic_cast<CFupBoxImpl*>(impl_->StartElementPart());
  ASSERT_NE(coil, nullptr);
  EXPECT_EQ(coil->Id(), 17);
  CFupBoxImpl* andBox = coil->Input(1)->SourceBox();
  ASSERT_NE(andBox, nullptr);
  EXPECT_LE(andBox->Id(), next);
  EXPECT_LT(andBox->Input(1)->Id(), 0);
  EXPECT_EQ(andBox->Input(1)->Operand()->Id(), 23);
  // FindElement answers an interface pointer, so it is compared with the element's Face and not
  // with the part itself.
  EXPECT_EQ(impl_->FindElement(17), coil->Face());
  EXPECT_EQ(impl_->FindElement(23), andBox->Input(1)->Operand()->Face());
}

// With the checks, the parameters of a function box must be those of its
// description; the core-only form leaves them unchecked.
TEST_F(FupXmlTest, FunctionBoxParametersAreCheckedAgainstTheDescription) {
  FupNet net(impl_);
  CFupBoxImpl* box = net.Box("FunctionElement S_IMPULS");
  FupNet::Text(box->Input(1), "E1.0");
  CFupBoxImpl* coil = net.Box("TargetElement =");
  coil->InstanceOperand()->SetText("A1.0", false);
  FupNet::Feed(coil->Input(1), box);
  net.Install(coil);
  // Neither the short form nor the core-only flag is set, so the parameter names are written out
  // and checked when read.
  const LONG options = zemXMLNoIDs;
  const std::string written = Xml(cond_.Get(), options);
  const size_t tw = written.find(R"(Name="TW")");
  // Must stop the test here, since replace throws when given npos as its position.
  ASSERT_NE(tw, std::string::npos) << written;
  ComPtr<ICondition3> other = NewFbdCondition();
  ASSERT_EQ(Read(other.Get(), options, written), S_OK) << test::LastErrorText();
  EXPECT_EQ(Xml(other.Get(), options), written);

  std::string renamed = written;
  // Both attribute texts are 9 characters long, so only the name changes and the rest of the text
  // stays as the writer made it.
  renamed.replace(tw, 9, R"(Name="XY")");
  problems_->reported.clear();
  // Read into cond_, which still holds the built network, so the check below can tell that the
  // refusal left it alone.
  EXPECT_EQ(Read(cond_.Get(), options, renamed), E_FAIL);
  ASSERT_EQ(problems_->reported.size(), 1u);
  EXPECT_EQ(problems_->reported[0].detail, zemXMLParam);
  // rfind with position 0 can match only at the start, which makes this a "begins with" test.
  EXPECT_EQ(problems_->reported[0].text.rfind("XY && ", 0), 0u) << problems_->reported[0].text;
  EXPECT_EQ(Xml(cond_.Get(), options), written) << "a refused text changes nothing";
  EXPECT_EQ(Read(other.Get(), options | zemXMLCoreOnly, renamed), S_OK) << "no checks in the core-only form";
}

// ---- refused texts ----

struct Refusal {
  const char* what;
  // A std::string because Doc and Deep build the texts at run time.
  std::string text;
  LONG options;
  LONG detail;
  const char* problem;  // the beginning of the problem text
};

// Nests n AND boxes, each with two inputs, so that depth is the only thing wrong with the text.
// Deep(2) gives an AND of E1 and an inner AND of E1 and E2.
std::string Deep(int n) {
  std::string open, close;
  for (int i = 0; i < n; ++i) {
    open += "<AN><C><O N=\"E1\"/></C>";
    close += "</AN>";
  }
  return Doc("<A N=\"=\"><LI>" + open + "<C><O N=\"E2\"/></C>" + close + "</LI><I><O N=\"A1\"/></I></A>");
}

TEST_F(FupXmlTest, RefusedTextsReportTheirProblemAndLeaveTheConditionAsItWas) {
  // E9.9 and A9.9 occur in none of the refused texts, so a partly applied read would show in the
  // body.
  const std::string kept = R"(<A N="="><LI><C><O N="E9.9"/></C></LI><I><O N="A9.9"/></I></A>)";
  // The first two cases differ in where the open branches stand: one in each of two assignments,
  // then both in the same AND.
  const std::vector<Refusal> cases = {
      {"two open branches", Doc(R"(<A N="="><LI><AN><C><O N="E1"/></C><OB/></AN></LI><I><O N="A1"/></I></A>)"
                                R"(<A N="="><LI><OR><C><O N="E1"/></C><OB/></OR></LI><I><O N="A1"/></I></A>)"),
       kShortCore, zemXMLOpenBranch, "OPENBRANCH"},
      {"two open branches, long form",
       R"(<DOCUMENT><Z9ZEMNETWORK><ASSIGN Name="="><LINEIN><AND><CONTACT><OPERAND Name="E1"/></CONTACT>)"
       R"(<OPENBRANCH/><OPENBRANCH/></AND></LINEIN></ASSIGN></Z9ZEMNETWORK></DOCUMENT>)",
       zemXMLCoreOnly, zemXMLOpenBranch, "OPENBRANCH"},
      {"no XML", "plain words", kShortCore, zemXMLSyntax, "0x"},
      {"wrong syntax version", R"(<DOCUMENT SyntaxVersion="V2"><Z9ZEMNETWORK/></DOCUMENT>)", 0, zemXMLVersion,
       "V2"},
      {"network begins with a contact", Doc(R"(<C><O N="E1"/></C>)"), kShortCore, zemXMLTagSeq, "C && <C>"},
      {"AND without inputs", Doc(R"(<A N="="><LI><AN/></LI><I><O N="A1"/></I></A>)"), kShortCore, zemXMLTagSeq,
       "<AN"},
      {"operand where a logic element belongs",
       Doc(R"(<A N="="><LI><AN><O N="E1"/><C><O N="E2"/></C></AN></LI><I><O N="A1"/></I></A>)"), kShortCore,
       zemXMLTagSeq, "O && "},
      {"function box without LINEOUT",
       Doc(R"(<A N="="><LI><BX N="S_IMPULS"><LI><C><O N="E1.0"/></C></LI></BX></LI><I><O N="A1.0"/></I></A>)"),
       kShortCore, zemXMLTagSeq, "LINEOUT && "},
      {"contact without operand", Doc(R"(<A N="="><LI><C/></LI><I><O N="A1"/></I></A>)"), kShortCore,
       zemXMLTagSeq, "OPERAND && "},
      {"unknown assignment", Doc(R"(<A N="no such coil"><LI><C><O N="E1"/></C></LI></A>)"), kShortCore,
       zemXMLUnknownObject, "<A "},
      {"a box on a comparator input",
       Doc(R"(<A N="="><LI><BC N="&gt;"><LI/><LO/><IP><AN><C><O N="E1"/></C></AN></IP></BC></LI></A>)"),
       kShortCore, zemXMLTagSeq, "OPERAND && "},
      {"branch point inside a box",
       Doc(R"(<A N="="><LI><AN><BP><BI/><BO><A N="="><LI><BV/></LI></A></BO></BP><C><O N="E1"/></C></AN></LI></A>)"),
       kShortCore, zemXMLLangNotSupported, ""},
      {"branch target without the branch value",
       Doc(R"(<A N="="><LI><BP><BI/><BO><A N="="><LI><C><O N="E2"/></C></LI></A></BO></BP></LI></A>)"), kShortCore,
       zemXMLLangNotSupported, ""},
      {"branch point with one child", Doc(R"(<A N="="><LI><BP><BI/></BP></LI></A>)"), kShortCore, zemXMLTagSeq,
       "<BP"},
      {"nesting without end", Deep(400), kShortCore, zemXMLSyntax, "elements nested too deeply"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    // Installed anew for each case, so one case that wrongly changes the condition does not spoil
    // the next.
    ASSERT_EQ(Read(cond_.Get(), kShortCore, Doc(kept)), S_OK);
    problems_->reported.clear();
    EXPECT_EQ(Read(cond_.Get(), c.options, c.text), E_FAIL);
    // An ASSERT, because the lines below index the first entry.
    ASSERT_EQ(problems_->reported.size(), 1u);
    EXPECT_EQ(problems_->reported[0].detail, c.detail);
    EXPECT_EQ(problems_->reported[0].text.rfind(c.problem, 0), 0u) << problems_->reported[0].text;
    EXPECT_EQ(Body(), kept) << "a refused text changes nothing";
  }
}

TEST_F(FupXmlTest, ProblemsOfFbdTextsAreReportedAsFbdProblems) {
  // Keeps only the problem type of each report. It is connected next to the recorder from SetUp,
  // which goes on receiving the same events.
  struct Sink final : tk::com::ComObject<_IConditionEvents3> {
    HRESULT ContentChanged() override { return S_OK; }
    HRESULT LanguageChanged() override { return S_OK; }
    HRESULT OnlineStateChanged() override { return S_OK; }
    HRESULT SyntaxCheckFinished() override { return S_OK; }
    HRESULT ReportProblem(ProblemType t, BSTR, LONG) override {
      types.push_back(t);
      return S_OK;
    }
    HRESULT BeforeCmdExecution() override { return S_OK; }
    HRESULT AfterCmdExecution() override { return S_OK; }
    HRESULT ObjectDeleted(LONG) override { return S_OK; }
    HRESULT CanceledCmdExecution() override { return S_OK; }
    std::vector<ProblemType> types;
  };
  ComPtr<Sink> sink = tk::com::MakeComObject<Sink>();
  ComPtr<IConnectionPoint> point;
  ASSERT_EQ(cond_.As<IConnectionPointContainer>()->FindConnectionPoint(_IConditionEvents3::iid, &point), S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(sink->GetUnknown(), &cookie), S_OK);
  // This text has no element that could tell its language, so the reported type has to come from
  // the language set on the condition.
  EXPECT_EQ(Read(cond_.Get(), kShortCore, "plain words"), E_FAIL);
  ASSERT_EQ(sink->types.size(), 1u);
  EXPECT_EQ(sink->types[0], zemLangFup);
}

}  // namespace fup_xml_test
}  // namespace zem
