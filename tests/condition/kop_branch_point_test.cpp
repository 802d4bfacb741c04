// Several coils behind one branch point: condition XML with BRANCHPOINT,
// BRANCHINPUT, BRANCHOUTPUT and BRANCHVALUE read into the LAD grid and
// written back to the same text, the texts the reader refuses, the
// networks the writer refuses, and the kept tree of such a network.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "condition/model/document/condition.h"
#include "condition/model/elements/kop_tree.h"
#include "platform/com/com.h"
#include "tests/condition/condition_test_support.h"

namespace zem {
namespace kop_branch_point_test {

using tk::com::Bstr;
using tk::com::ComPtr;
using zem::test::BuildKopGrid;
using zem::test::kShortCore;

using Problems = zem::test::ProblemRecorder;

ComPtr<ICondition3> NewCondition(Problems* sink = nullptr) {
  ComPtr<ICondition3> c;
  EXPECT_EQ(CCondition::Create(ICondition3::iid, c.PutVoid()), S_OK);
  if (sink) {
    ComPtr<IConnectionPoint> point;
    EXPECT_EQ(c.As<IConnectionPointContainer>()->FindConnectionPoint(_IConditionEvents3::iid, &point), S_OK);
    DWORD cookie = 0;
    EXPECT_EQ(point->Advise(sink->GetUnknown(), &cookie), S_OK);
  }
  return c;
}

CCondition* Impl(ICondition3* c) { return static_cast<CCondition*>(c); }

std::string Doc(const std::string& network) { return "<DC Co=\"\"><Z9>" + network + "</Z9></DC>"; }

HRESULT SetXml(ICondition3* c, LONG options, const std::string& xml) {
  return c->SetXmlString(static_cast<StringOptionsConstants>(options), Bstr(xml));
}

std::string Xml(ICondition3* c, LONG options) {
  Bstr text;
  c->GetXmlString(static_cast<StringOptionsConstants>(options), &text);
  return tk::com::BstrToUtf8(text);
}

// The values of the BPId and BPRef attributes in a text (either form).
std::vector<std::string> BranchIds(const std::string& xml) {
  static const std::regex attribute(R"re(\b(?:BPId|BD|BPRef|BR)="([^"]*)")re");
  std::vector<std::string> ids;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), attribute); it != std::sregex_iterator(); ++it)
    ids.push_back((*it)[1]);
  return ids;
}

// The text with every branch point id as `id`.
std::string WithBranchIds(const std::string& xml, const std::string& id) {
  static const std::regex attribute(R"re(\b(BPId|BD|BPRef|BR)="[^"]*")re");
  return std::regex_replace(xml, attribute, "$1=\"" + id + "\"");
}

// Networks with several coils in the short core form, branch point ids as
// "#"; the writer writes them as they stand.
const char* const kNetworks[] = {
    // two coils behind one contact
    "<A N=\"=\"><LI><BP BD=\"#\"><BI><C IF=\"y\"><O N=\"E1\"/></C></BI><BO>"
    "<A N=\"=\"><LI><BV BR=\"#\"/></LI><I><O N=\"A2\"/></I></A></BO></BP></LI><I><O N=\"A1\"/></I></A>",
    // three coils of different kinds behind a series
    "<A N=\"S\"><LI><BP BD=\"#\"><BI><AN><C IF=\"y\"><O N=\"E1\"/></C><C IN=\"y\"><O N=\"E2\"/></C></AN></BI>"
    "<BO><A N=\"R\"><LI><BV BR=\"#\"/></LI><I><O N=\"A2\"/></I></A>"
    "<A N=\"=\"><LI><BV BR=\"#\"/></LI><I><O N=\"A3\"/></I></A></BO></BP></LI><I><O N=\"A1\"/></I></A>",
    // behind a parallel section, which ends in a close element
    "<A N=\"=\"><LI><BP BD=\"#\"><BI><OR><C IF=\"y\"><O N=\"E1\"/></C><C IF=\"y\"><O N=\"E2\"/></C>"
    "<C IF=\"y\"><O N=\"E3\"/></C></OR></BI><BO><A N=\"=\"><LI><BV BR=\"#\"/></LI><I><O N=\"A2\"/></I></A>"
    "<A N=\"=\"><LI><BV BR=\"#\"/></LI><I><O N=\"A3\"/></I></A></BO></BP></LI><I><O N=\"A1\"/></I></A>",
    // behind a negation
    "<A N=\"=\"><LI><BP BD=\"#\"><BI><NO><AN><C IF=\"y\"><O N=\"E1\"/></C><C><O N=\"E2\"/></C></AN></NO></BI>"
    "<BO><A N=\"=\"><LI><BV BR=\"#\"/></LI><I><O N=\"A2\"/></I></A></BO></BP></LI><I><O N=\"A1\"/></I></A>",
    // behind an edge detector and a midline
    "<A N=\"=\"><LI><BP BD=\"#\"><BI><M N=\"#\"><LI><BC N=\"POS\"><LI/><LO/><I><O N=\"M1.0\"/></I>"
    "<IP><O N=\"E1\"/></IP></BC></LI><LO/><I><O N=\"M2.0\"/></I></M></BI>"
    "<BO><A N=\"=\"><LI><BV BR=\"#\"/></LI><I><O N=\"A2\"/></I></A></BO></BP></LI><I><O N=\"A1\"/></I></A>",
    // an empty coil below the branch point, and nothing in front of it
    "<A N=\"=\"><LI><BP BD=\"#\"><BI></BI><BO><A N=\"\"><LI><BV BR=\"#\"/></LI><OA/></A></BO></BP></LI>"
    "<I><O N=\"A1\"/></I></A>",
};

TEST(KopBranchPoints, ReadAndWrittenBackToTheSameText) {
  for (const char* network : kNetworks) {
    SCOPED_TRACE(network);
    const std::string xml = Doc(network);
    ComPtr<ICondition3> c = NewCondition();
    ASSERT_EQ(SetXml(c.Get(), kShortCore, WithBranchIds(xml, "5")), S_OK);
    const std::string written = Xml(c.Get(), kShortCore);
    EXPECT_EQ(WithBranchIds(written, "#"), xml);
    // The branch point names its open element, and every coil below it
    // names the branch point.
    const std::vector<std::string> ids = BranchIds(written);
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 1u) << written;
    ComPtr<IConditionElement> open;
    ASSERT_EQ(c->LookUp(std::stol(ids.front()), &open), S_OK);
    ElementConstants type{};
    ASSERT_EQ(open->get_Type(&type), S_OK);
    EXPECT_EQ(type, zemKOPOpenElement);
    // The written text reads back to itself, in the short core form and in
    // the long form with ids, with the checks against the descriptions on.
    ComPtr<ICondition3> again = NewCondition();
    ASSERT_EQ(SetXml(again.Get(), kShortCore, written), S_OK);
    EXPECT_EQ(Xml(again.Get(), kShortCore), written);
    const std::string full = Xml(c.Get(), 0);
    ComPtr<ICondition3> copy = NewCondition();
    ASSERT_EQ(SetXml(copy.Get(), 0, full), S_OK) << full;
    EXPECT_EQ(WithBranchIds(Xml(copy.Get(), kShortCore), "#"), xml);
    // With the ids a text gave them the elements write that text again; the
    // branch point's id is its open element's, which no text carries.
    const std::string withIds = Xml(copy.Get(), 0);
    ComPtr<ICondition3> third = NewCondition();
    ASSERT_EQ(SetXml(third.Get(), 0, withIds), S_OK);
    EXPECT_EQ(WithBranchIds(Xml(third.Get(), 0), "#"), WithBranchIds(withIds, "#"));
  }
}

// The grid an editor builds for several coils writes the same text as the
// grid the reader builds.
TEST(KopBranchPoints, GridBuiltByElementsIsWrittenWithItsBranchPoint) {
  ComPtr<ICondition3> c = NewCondition();
  const auto labels = BuildKopGrid(Impl(c.Get()), {"S c:E1 n:E2 O1 s:A1 B2 B3", "O2 r:A2", "O3 =:A3"},
                                   "O1-O2 O2-O3 B2-A2 B3-A3");
  const std::string id = std::to_string(labels.at("O1")->Id());
  EXPECT_EQ(Xml(c.Get(), kShortCore), Doc("<A N=\"S\"><LI><BP BD=\"" + id +
                                          "\"><BI><AN><C IF=\"y\"><O N=\"E1\"/></C><C IN=\"y\"><O N=\"E2\"/>"
                                          "</C></AN></BI><BO><A N=\"R\"><LI><BV BR=\"" +
                                          id +
                                          "\"/></LI><I><O N=\"A2\"/></I></A>"
                                          "<A N=\"=\"><LI><BV BR=\"" +
                                          id +
                                          "\"/></LI><I><O N=\"A3\"/></I></A></BO></BP></LI>"
                                          "<I><O N=\"A1\"/></I></A>"));
  ComPtr<ICondition3> read = NewCondition();
  ASSERT_EQ(SetXml(read.Get(), 0, Xml(c.Get(), 0)), S_OK);
  EXPECT_EQ(WithBranchIds(Xml(read.Get(), kShortCore), "#"), WithBranchIds(Xml(c.Get(), kShortCore), "#"));
  // The rows the reader made: the first coil right of the open element,
  // each further coil below it with an open branch above.
  CElement* start = Impl(read.Get())->StartElementPart();
  CElement* open = start->right->right->right;
  ASSERT_EQ(open->GetBaseType(), zemKOPOpenElement);
  ASSERT_EQ(open->right->GetBaseType(), zemTargetElement);
  int coils = 0;
  for (CElement* row = open->down; row; row = row->down, ++coils) {
    ASSERT_EQ(row->GetBaseType(), zemKOPOpenElement);
    ASSERT_NE(row->right, nullptr);
    EXPECT_EQ(row->right->GetBaseType(), zemTargetElement);
    ASSERT_NE(row->right->up, nullptr);
    EXPECT_EQ(row->right->up->GetBaseType(), zemKOPOpenBranchElement);
  }
  EXPECT_EQ(coils, 2);
}

// Such a network has no condition text, but an expression; its kept tree
// shows the branch point with its input and output.
TEST(KopBranchPoints, TextExpressionAndKeptTree) {
  ComPtr<ICondition3> c = NewCondition();
  ASSERT_EQ(SetXml(c.Get(), kShortCore, WithBranchIds(Doc(kNetworks[1]), "1")), S_OK);
  Bstr text;
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(c->GetBoolString(zemNewForms, &text), E_FAIL);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  Bstr description;
  info->GetDescription(&description);
  EXPECT_EQ(description.ToUtf8(), "Bool string does not support more than one target/assign!");
  VARIANT_BOOL empty = VARIANT_TRUE;
  ASSERT_EQ(c->get_IsExpressionEmpty(&empty), S_OK);
  EXPECT_EQ(empty, VARIANT_FALSE);

  // AND(S BP(BI(AND(S E1 E2 O1)) BO(AND(A2) AND(A3))) A1)
  ComPtr<IKopTreeNavigator> nav;
  ASSERT_EQ(c.As<ICondition3Priv>()->CreateTreeNavigator(&nav), S_OK);
  const auto kind = [&nav] {
    LONG k = 0;
    EXPECT_EQ(nav->GetKind(&k), S_OK);
    return k;
  };
  const auto type = [&nav] {
    ComPtr<IConditionElement> e;
    ElementConstants t{};
    if (nav->GetElement(&e) == S_OK) e->get_Type(&t);
    return static_cast<LONG>(t);
  };
  ASSERT_EQ(nav->MoveToFirstChild(), S_OK);
  ASSERT_EQ(nav->MoveToNextSibling(), S_OK);
  EXPECT_EQ(kind(), kKopBranchPoint);
  EXPECT_EQ(type(), zemKOPOpenElement);
  ASSERT_EQ(nav->MoveToFirstChild(), S_OK);
  EXPECT_EQ(kind(), kKopBranchInput);
  ComPtr<IConditionElement> none;
  EXPECT_EQ(nav->GetElement(&none), S_FALSE);
  ASSERT_EQ(nav->MoveToNextSibling(), S_OK);
  EXPECT_EQ(kind(), kKopBranchOutput);
  EXPECT_EQ(type(), zemKOPOpenElement);
  ASSERT_EQ(nav->MoveToLastChild(), S_OK);
  ASSERT_EQ(nav->MoveToFirstChild(), S_OK);
  EXPECT_EQ(type(), zemTargetElement);
  ASSERT_EQ(nav->MoveToParent(), S_OK);
  ASSERT_EQ(nav->MoveToPreviousSibling(), S_OK);
  EXPECT_EQ(nav->MoveToPreviousSibling(), S_FALSE);
}

// A coil row with logic between the branch point's open element and the
// coil (what no text describes) is kept but not written.
TEST(KopBranchPoints, CoilRowsWithLogicAreNotWritten) {
  ComPtr<ICondition3> c = NewCondition();
  BuildKopGrid(Impl(c.Get()), {"S c:E1 O1 =:A1 B2", "O2 c:E2 =:A2"}, "O1-O2 B2-A2");
  Bstr xml;
  EXPECT_EQ(c->GetXmlString(static_cast<StringOptionsConstants>(kShortCore), &xml), E_FAIL);
  EXPECT_EQ(xml.ToUtf8(), "");
  Impl(c.Get())->FireContentChanged();
  EXPECT_NE(Impl(c.Get())->KopTreeRoot(), nullptr);
}

TEST(KopBranchPoints, RefusedTextsReportTheProblemAndChangeNothing) {
  const std::string coil =
      "<ASSIGN Name=\"=\"><LINEIN><BRANCHVALUE BPRef=\"1\"/></LINEIN><INSTANCE>"
      "<OPERAND Name=\"A2\"/></INSTANCE></ASSIGN>";
  const std::string contact = "<CONTACT><OPERAND Name=\"E1\"/></CONTACT>";
  const auto point = [](const std::string& input, const std::string& output) {
    return "<BRANCHPOINT BPId=\"1\"><BRANCHINPUT>" + input + "</BRANCHINPUT><BRANCHOUTPUT>" + output +
           "</BRANCHOUTPUT></BRANCHPOINT>";
  };
  const auto top = [](const std::string& lineIn) {
    return "<DOCUMENT Comment=\"\"><Z9ZEMNETWORK><ASSIGN Name=\"=\"><LINEIN>" + lineIn +
           "</LINEIN><INSTANCE><OPERAND Name=\"A1\"/></INSTANCE></ASSIGN></Z9ZEMNETWORK></DOCUMENT>";
  };
  const auto shortForm = [](std::string text) {
    const std::pair<const char*, const char*> names[] = {
        {"DOCUMENT", "DC"}, {"Comment", "Co"},     {"Z9ZEMNETWORK", "Z9"}, {"BRANCHPOINT", "BP"},
        {"BPId", "BD"},     {"BRANCHINPUT", "BI"}, {"BRANCHOUTPUT", "BO"}, {"BRANCHVALUE", "BV"},
        {"BPRef", "BR"},    {"ASSIGN", "A"},       {"LINEIN", "LI"},       {"LINEOUT", "LO"},
        {"INSTANCE", "I"},  {"OPERAND", "O"},      {"CONTACT", "C"},       {"MIDLINE", "M"},
        {"AND", "AN"},      {"Name", "N"},
    };
    for (const auto& [from, to] : names)
      text = std::regex_replace(text, std::regex(std::string("\\b") + from + "\\b"), to);
    return text;
  };
  const std::string midline =
      "<DOCUMENT Comment=\"\"><Z9ZEMNETWORK><MIDLINE Name=\"#\"><LINEIN>" + point(contact, coil) +
      "</LINEIN><LINEOUT/><INSTANCE><OPERAND Name=\"M1\"/></INSTANCE></MIDLINE></Z9ZEMNETWORK></DOCUMENT>";
  struct Case {
    const char* what;
    std::string text;  // in the long form
    LONG longDetail;   // refused in the long form with this detail (its text empty)
    LONG shortDetail;  // and in the short form
  };
  const Case cases[] = {
      {"a branch point inside a series", top("<AND>" + contact + point(contact, coil) + "</AND>"),
       zemXMLLangNotSupported, zemXMLLangNotSupported},
      {"a branch point in a midline's line-in", midline, zemXMLLangNotSupported, zemXMLLangNotSupported},
      {"a contact in the branch output", top(point(contact, contact)), zemXMLLangNotSupported, zemXMLTagSeq},
      {"a branch coil fed by a contact",
       top(point(contact, "<ASSIGN Name=\"=\"><LINEIN>" + contact +
                              "</LINEIN><INSTANCE><OPERAND Name=\"A2\"/>"
                              "</INSTANCE></ASSIGN>")),
       zemXMLLangNotSupported, zemXMLLangNotSupported},
      {"a branch coil without line-in",
       top(point(contact, "<ASSIGN Name=\"=\"><INSTANCE><OPERAND Name=\"A2\"/></INSTANCE></ASSIGN>")),
       zemXMLLangNotSupported, zemXMLLangNotSupported},
      {"a branch value outside a branch point", top("<BRANCHVALUE BPRef=\"1\"/>"), zemXMLLangNotSupported,
       zemXMLLangNotSupported},
      {"a branch value inside a series", top("<AND>" + contact + "<BRANCHVALUE BPRef=\"1\"/></AND>"),
       zemXMLLangNotSupported, zemXMLLangNotSupported},
      {"a branch point without branch output",
       top("<BRANCHPOINT BPId=\"1\"><BRANCHINPUT>" + contact + "</BRANCHINPUT></BRANCHPOINT>"), zemXMLTagSeq,
       zemXMLTagSeq},
      {"a branch point with an empty branch output", top(point(contact, "")), zemXMLTagSeq, zemXMLTagSeq},
  };
  const std::string kept = Doc("<A N=\"=\"><LI><C IF=\"y\"><O N=\"E9\"/></C></LI><I><O N=\"A9\"/></I></A>");
  for (const Case& t : cases) {
    for (const bool isShort : {false, true}) {
      SCOPED_TRACE(std::string(t.what) + (isShort ? " (short form)" : " (long form)"));
      ComPtr<Problems> problems = tk::com::MakeComObject<Problems>();
      ComPtr<ICondition3> c = NewCondition(problems.Get());
      ASSERT_EQ(SetXml(c.Get(), kShortCore, kept), S_OK);
      const std::string text = isShort ? shortForm(t.text) : t.text;
      EXPECT_EQ(SetXml(c.Get(), isShort ? kShortCore : zemXMLCoreOnly, text), E_FAIL) << text;
      ASSERT_EQ(problems->reported.size(), 1u);
      const LONG detail = isShort ? t.shortDetail : t.longDetail;
      const std::string& reported = problems->reported[0].text;
      EXPECT_EQ(problems->reported[0].detail, detail);
      if (detail == zemXMLLangNotSupported)
        EXPECT_EQ(reported, "");
      else
        EXPECT_EQ(reported.rfind(isShort ? "<BP" : "<BRANCHPOINT", 0), 0u) << reported;
      EXPECT_EQ(Xml(c.Get(), kShortCore), kept);
    }
  }
}

}  // namespace kop_branch_point_test
}  // namespace zem
