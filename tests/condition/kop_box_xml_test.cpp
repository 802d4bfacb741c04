// The condition XML of LAD boxes and comparators: the box writer driven
// branch by branch as the series/parallel tree writer drives it, and the
// reader that builds boxes, their pins, pre-connected logic and comparators
// (and refuses what does not fit).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "condition/model/catalogue/object_type_catalog.h"
#include "condition/model/com/zem_data_object.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/element_iterator.h"
#include "condition/model/elements/kop_box.h"
#include "condition/model/factories/kop_builder.h"
#include "condition/model/include/zem_interfaces.h"
#include "condition/model/xml/xml_vocabulary.h"
#include "platform/com/com.h"
#include "platform/com/data_object.h"
#include "platform/xml/document.h"
#include "tests/condition/condition_test_support.h"

namespace zem {
namespace kop_box_xml_test {

using tk::com::Bstr;
using tk::com::ComPtr;
using zem::test::IdOf;
using zem::test::kShortCore;

using Problems = test::ProblemRecorder;

// Wraps a network in the short form's two outer elements, so callers pass just what stands inside
// them. The result has to be read with options that include the short form.
std::string Doc(const std::string& network) { return "<DC Co=\"\"><Z9>" + network + "</Z9></DC>"; }

// Looks a type up by its catalogue id name, such as zemFunctionElementSR_IEC, where IdOf takes
// names such as "FunctionElement TON". The catalogue is loaded first, because this can run before
// anything else in a test has needed it.
LONG ElemIdOf(const char* elemIdName) {
  auto& catalog = CObjectTypeCatalog::Get();
  catalog.EnsureLoaded();
  return catalog.GetElementIdOfElemIdName(elemIdName);
}

class KopBoxXmlTest : public ::testing::Test {
 protected:
  // Gives each test an empty condition with a problem recorder attached to its event connection
  // point. The order matters: impl_ is taken from cond_, and the builder is made from impl_.
  void SetUp() override {
    ASSERT_EQ(CCondition::Create(ICondition3::iid, cond_.PutVoid()), S_OK);
    impl_ = static_cast<CCondition*>(cond_.Get());
    problems_ = tk::com::MakeComObject<Problems>();
    ComPtr<IConnectionPoint> point;
    // Problems found while reading reach the test through this connection. The refusal tests count
    // and compare the entries the recorder collects, so a failed Advise has to stop the test here.
    ASSERT_EQ(cond_.As<IConnectionPointContainer>()->FindConnectionPoint(_IConditionEvents3::iid, &point), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(problems_->GetUnknown(), &cookie), S_OK);
    builder_ = std::make_unique<CKopNetworkBuilder>(impl_);
  }
  // The builder works on the raw impl_ pointer, so it goes while cond_ still holds the condition.
  void TearDown() override { builder_.reset(); }

  // Hands the result back unchecked, because several tests expect E_FAIL and look at what is left
  // in the condition afterwards.
  HRESULT Read(LONG options, const std::string& xml) {
    return cond_->SetXmlString(static_cast<StringOptionsConstants>(options), Bstr(xml));
  }
  // Turns a failure into a marker text instead of failing the test. LogicInAnInputIsPreConnected
  // depends on that: its network has no text form, and the marker is what it expects.
  std::string Text() {
    Bstr text;
    if (FAILED(cond_->GetBoolString(zemNewForms, &text))) return "<no text>";
    return tk::com::BstrToUtf8(text);
  }
  // Like Text(), returns a marker on failure, so a comparison with the expected XML fails and
  // shows the marker.
  std::string Xml(LONG options) {
    Bstr text;
    if (FAILED(cond_->GetXmlString(static_cast<StringOptionsConstants>(options), &text))) return "<no xml>";
    return tk::com::BstrToUtf8(text);
  }
  // The network's elements (no operands), in walk order.
  std::vector<CElement*> Elements() {
    CCondElemIterator it(impl_, true);
    return it.Elements();
  }
  // Returns the first element of class T in walk order, or null if there is none. The pointer is
  // borrowed from the network, so tests fetch it again after reading another text.
  template <class T>
  T* First() {
    for (CElement* e : Elements())
      if (auto* t = dynamic_cast<T*>(e)) return t;
    return nullptr;
  }
  // The contact whose operand reads `text`.
  CSimpleObject* Contact(const std::string& text) {
    for (CElement* e : Elements()) {
      auto* s = dynamic_cast<CSimpleObject*>(e);
      // The instance operand is tested for null before its text is read, so a contact without one
      // is passed over. Other elements of class CSimpleObject, comparators for instance, are
      // excluded by the base type.
      if (s && e->GetBaseType() == zemKOPContactElement && s->InstanceOperand() &&
          s->InstanceOperand()->Text() == text)
        return s;
    }
    ADD_FAILURE() << "no contact " << text;
    return nullptr;
  }

  CElement* Add(const char* name) {
    CElement* e = builder_->Add(IdOf(name));
    EXPECT_NE(e, nullptr) << name;
    return e;
  }
  // start - elements... - empty coil, installed in the condition.
  std::vector<CElement*> Row(const std::vector<const char*>& names) { return test::InstallKopRow(*builder_, names); }

  ComPtr<ICondition3> cond_;
  // The same object as cond_, seen as its implementation class. It holds no reference of its own
  // and is valid only while cond_ does.
  CCondition* impl_ = nullptr;
  ComPtr<Problems> problems_;
  std::unique_ptr<CKopNetworkBuilder> builder_;
};

// A branch's logic, as the tree writer would put it inside the box.
void Branch(xml::XmlWriter& w) {
  // The content does not matter to the tests, only that it is one complete element. It is ended as
  // an empty tag, so nothing of the branch stays open when the box goes on to close the parameter
  // around it.
  w.Start(xml::kOpenBranch);
  w.EndStart(true);
}

// ---- writing, branch by branch ------------------------------------------------------

TEST_F(KopBoxXmlTest, BoxAtThePowerRailWritesEverythingAtItsEnd) {
  // Row returns the start element at index 0, so the first named element is at index 1. Nothing
  // but the power rail feeds this box and none of its pins is fed, which leaves the tree writer no
  // branch to fill.
  auto* box = dynamic_cast<CKopBox*>(Row({"FunctionElement TON"})[1]);
  box->InstanceOperand()->SetText("T1", false);
  box->Inputs()->At(0)->Operand()->SetText("T#5S", false);
  box->Outputs()->At(0)->Operand()->SetText("MD4", false);
  // start is the text after WriteXml, end is what WriteXmlEnd adds. The three option sets cover
  // the long form with names and types, the short core form without ids, and the short core form
  // with ids. In the last one an input pin's id appears twice, on the parameter and on the contact
  // written inside it.
  struct Case {
    LONG options;
    std::string start, end;
  } cases[] = {
      {zemXMLNoIDs, "<BOX Name=\"TON\"><LINEIN Name=\"IN\"/>",
       "<LINEOUT Name=\"Q\"/><INSTANCE Type=\"timer\"><OPERAND Name=\"T1\" Type=\"timer\"/></INSTANCE>"
       "<INPARAM Name=\"PT\" Type=\"time\" IsRequired=\"no\"><CONTACT><OPERAND Name=\"T#5S\" Type=\"time\"/>"
       "</CONTACT></INPARAM><OUTPARAM Name=\"ET\" Type=\"time\" IsRequired=\"no\"><OPERAND Name=\"MD4\" "
       "Type=\"time\"/></OUTPARAM></BOX>"},
      {zemXMLNoIDs | zemXMLCoreOnly | zemXMLShortForm, "<BX N=\"TON\"><LI/>",
       "<LO/><I><O N=\"T1\"/></I><IP><C><O N=\"T#5S\"/></C></IP><OP><O N=\"MD4\"/></OP></BX>"},
      {zemXMLCoreOnly | zemXMLShortForm,
       "<BX N=\"TON\" U=\"" + std::to_string(box->Id()) + "\"><LI/>",
       "<LO/><I><O N=\"T1\" U=\"" + std::to_string(box->InstanceOperand()->Id()) + "\"/></I><IP U=\"" +
           std::to_string(box->Inputs()->At(0)->Id()) + "\"><C U=\"" +
           std::to_string(box->Inputs()->At(0)->Id()) + "\"><O N=\"T#5S\" U=\"" +
           std::to_string(box->Inputs()->At(0)->Operand()->Id()) + "\"/></C></IP><OP U=\"" +
           std::to_string(box->Outputs()->At(0)->Id()) + "\"><O N=\"MD4\" U=\"" +
           std::to_string(box->Outputs()->At(0)->Operand()->Id()) + "\"/></OP></BX>"},
  };
  for (const Case& c : cases) {
    impl_->Options().Set(c.options);
    // The writer is told about the short form separately from the condition's options, so the flag
    // is taken from the same value to keep the two in step.
    xml::XmlWriter w(c.options & zemXMLShortForm);
    box->WriteXml(w);
    EXPECT_EQ(w.Text(), c.start) << c.options;
    EXPECT_EQ(box->GetXmlBranchCount(), 0);
    // With a branch count of 0 even index 0 is refused. The comparison after WriteXmlEnd also
    // shows that the refused call wrote nothing, since the text is exactly start followed by end.
    EXPECT_FALSE(box->WriteXmlBranchEnd(0, w));
    box->WriteXmlEnd(w);
    EXPECT_EQ(w.Text(), c.start + c.end) << c.options;
  }
}

// Follows the protocol between tree writer and box: WriteXml opens the first branch, the tree
// writes its logic, WriteXmlBranchEnd(i) closes it and runs on to the next one, and WriteXmlEnd
// finishes the box.
TEST_F(KopBoxXmlTest, FedBoxClosesEachBranchInTurn) {
  auto row = Row({"Kop Contact Element", "FunctionElement CTUD"});
  auto* box = dynamic_cast<CKopBox*>(row[2]);
  box->InstanceOperand()->SetText("C1", false);
  box->Inputs()->At(0)->SetLeft(row[1]);  // CD
  box->Inputs()->At(1)->SetLeft(row[1]);  // R
  // Inputs 0 and 1 are now fed by the contact. Input 3 gets an operand and input 2 keeps its unset
  // one, which is written as three dots.
  box->Inputs()->At(3)->Operand()->SetText("MW1", false);
  impl_->Options().Set(zemXMLNoIDs | zemXMLCoreOnly);
  xml::XmlWriter w(false);
  box->WriteXml(w);
  EXPECT_EQ(w.Text(), "<BOX Name=\"CTUD\"><LINEIN>");
  // The branches are the line-in, fed by the contact to the box's left, and the two fed pins: 1 +
  // 2 = 3. Branch 0 is the line-in, branch 1 is input 0 and branch 2 is input 1.
  EXPECT_EQ(box->GetXmlBranchCount(), 3);
  EXPECT_TRUE(box->EnConnected());
  // Out of turn, or beyond the branches: refused, nothing written.
  for (LONG i : {1, 2, 3, -1}) EXPECT_FALSE(box->WriteXmlBranchEnd(i, w)) << i;
  EXPECT_EQ(w.Text(), "<BOX Name=\"CTUD\"><LINEIN>");

  // Closing a branch writes everything up to the start tag of the next fed pin. Branch 0 thus also
  // writes the line-out and the instance before it opens input 0. After branch 2 no fed pin
  // follows, so the operand inputs 2 and 3 are written there too.
  const char* expected[] = {
      "</LINEIN><LINEOUT/><INSTANCE><OPERAND Name=\"C1\"/></INSTANCE><INPARAM>",
      "</INPARAM><INPARAM>",
      ("</INPARAM><INPARAM><CONTACT><OPERAND Name=\"...\"/></CONTACT></INPARAM>"
       "<INPARAM><CONTACT><OPERAND Name=\"MW1\"/></CONTACT></INPARAM>"),
  };
  for (LONG i = 0; i < 3; ++i) {
    Branch(w);
    // Measured after the branch's own logic is written, so the comparison covers only what the box
    // adds.
    const size_t before = w.Text().size();
    ASSERT_TRUE(box->WriteXmlBranchEnd(i, w)) << i;
    EXPECT_EQ(w.Text().substr(before), expected[i]) << i;
    // Closing a branch moves the box on, so the same index is out of turn at once. This holds for
    // the last branch as well.
    EXPECT_FALSE(box->WriteXmlBranchEnd(i, w)) << "branch " << i << " twice";
  }
  const size_t before = w.Text().size();
  // The inputs were completed with the last branch, so only the two outputs and the closing tag
  // are left for the end.
  box->WriteXmlEnd(w);
  EXPECT_EQ(w.Text().substr(before),
            "<OUTPARAM><OPERAND Name=\"...\"/></OUTPARAM><OUTPARAM><OPERAND Name=\"...\"/></OUTPARAM></BOX>");
}

// Here the line-in is no branch, because the box stands at the power rail. Branch 0 is therefore
// the fed pin R, not the line-in as in FedBoxClosesEachBranchInTurn.
TEST_F(KopBoxXmlTest, BoxAtTheRailWithAFedPin) {
  auto row = Row({"FunctionElement SR"});
  auto* box = dynamic_cast<CKopBox*>(row[1]);
  box->InstanceOperand()->SetText("M1", false);
  box->Inputs()->At(0)->SetLeft(row[0]);
  impl_->Options().Set(zemXMLNoIDs | zemXMLCoreOnly | zemXMLShortForm);
  xml::XmlWriter w(true);
  box->WriteXml(w);
  EXPECT_FALSE(box->EnConnected());
  EXPECT_EQ(box->GetXmlBranchCount(), 1);
  // WriteXml passes over the empty line-in, the line-out and the instance, and stops inside the
  // parameter of the first fed pin, ready for its logic.
  EXPECT_EQ(w.Text(), "<BX N=\"SR\"><LI/><LO/><I><O N=\"M1\"/></I><IP>");
  Branch(w);
  ASSERT_TRUE(box->WriteXmlBranchEnd(0, w));
  box->WriteXmlEnd(w);
  EXPECT_EQ(w.Text(), "<BX N=\"SR\"><LI/><LO/><I><O N=\"M1\"/></I><IP><OB/></IP></BX>");
  box->Inputs()->At(0)->SetLeft(nullptr);
}

TEST_F(KopBoxXmlTest, BranchesTheTreeLeavesOutAreClosedEmpty) {
  auto row = Row({"Kop Contact Element", "FunctionElement CTUD"});
  auto* box = dynamic_cast<CKopBox*>(row[2]);
  box->Inputs()->At(0)->SetLeft(row[1]);
  box->Inputs()->At(2)->SetLeft(row[1]);
  impl_->Options().Set(zemXMLNoIDs);
  // The three branches are the line-in, input 0 and input 2. The loop has the tree deliver 0, 1, 2
  // and then all 3 of them; WriteXmlEnd has to open and close whatever was not delivered.
  for (int written = 0; written <= 3; ++written) {
    xml::XmlWriter w(false);
    box->WriteXml(w);
    for (LONG i = 0; i < written; ++i) {
      Branch(w);
      ASSERT_TRUE(box->WriteXmlBranchEnd(i, w));
    }
    box->WriteXmlEnd(w);
    tk::xml::Document doc;
    // Parsing shows that the tags balance however many branches were left out. The child names are
    // then compared in order: line-in, line-out, instance, four inputs and two outputs, the same
    // nine for each count.
    ASSERT_TRUE(doc.LoadXml(std::string_view(w.Text()))) << w.Text();
    std::vector<std::string> params;
    for (tk::xml::Node n = doc.DocumentElement().FirstChild(); n; n = n.NextSibling())
      params.push_back(n.Name());
    EXPECT_EQ(params, (std::vector<std::string>{"LINEIN", "LINEOUT", "INSTANCE", "INPARAM", "INPARAM", "INPARAM",
                                                "INPARAM", "OUTPARAM", "OUTPARAM"}))
        << written;
  }
}

// A comparator has no branches for its inputs: WriteXml and WriteXmlEnd together give the whole
// element. Its operands stand directly in the parameters, without the contact that a box input has
// around them.
TEST_F(KopBoxXmlTest, ComparatorWritesItsPinsIds) {
  auto row = Row({"Kop Compare Element CMP>=I"});
  auto* cmp = static_cast<CSimpleObject*>(row[1]);
  cmp->Operand1()->SetText("MW1", false);
  cmp->Operand2()->SetText("MW2", false);
  // The angle brackets in the host data have to come out escaped, as does the one in the
  // comparator's own name.
  cmp->Connect2()->SetHostData("h<2>");
  // With no option set, the text has the long form, names and types, and ids. The expected ids are
  // taken from the live objects, since they are assigned when the elements are built.
  impl_->Options().Set(0);
  xml::XmlWriter w(false);
  cmp->WriteXml(w);
  cmp->WriteXmlEnd(w);
  const auto id = [](const CElement* e) { return std::to_string(e->Id()); };
  EXPECT_EQ(w.Text(), "<BOXCONTACT Name=\"&gt;=I\" UID=\"" + id(cmp) + "\"><LINEIN Name=\"\"/><LINEOUT Name=\"\"/>" +
                          "<INPARAM Name=\"IN1\" Type=\"int\" UID=\"" + id(cmp->Connect1()) + "\"><OPERAND Name=\"MW1\" " +
                          "Type=\"int\" UID=\"" + id(cmp->Operand1()) + "\"/></INPARAM><INPARAM Name=\"IN2\" " +
                          "Type=\"int\" UID=\"" + id(cmp->Connect2()) + "\" HostData=\"h&lt;2&gt;\"><OPERAND " +
                          "Name=\"MW2\" Type=\"int\" UID=\"" + id(cmp->Operand2()) + "\"/></INPARAM></BOXCONTACT>");
}

// ---- reading ------------------------------------------------------------------------

TEST_F(KopBoxXmlTest, ReadsABoxWithOperandPins) {
  // The core text names neither pins nor types. What the checks below find, IN, Q, ET and the data
  // type time, has to come from the catalogue's TON type, while ids and host data come from the
  // text.
  ASSERT_EQ(Read(kShortCore,
                 Doc("<A N=\"=\"><LI><BX N=\"TON\" U=\"40\"><LI><C><O N=\"E1\"/></C></LI><LO/><I><O N=\"T1\"/></I>"
                     "<IP U=\"41\" HD=\"pin\"><C><O N=\"T#5S\"/></C></IP><OP U=\"42\"><O N=\"MD4\"/></OP></BX>"
                     "</LI><I><O N=\"A1\" U=\"0\"/></I></A>")),
            S_OK);
  auto* box = First<CKopBox>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->ElementId(), IdOf("FunctionElement TON"));
  EXPECT_EQ(box->Id(), 40);
  EXPECT_TRUE(box->PinsBuilt());
  EXPECT_EQ(box->enName(), "IN");
  EXPECT_EQ(box->enoName(), "Q");
  EXPECT_EQ(box->OperatorOperand()->Text(), "TON");
  EXPECT_EQ(box->InstanceOperand()->Text(), "T1");
  ASSERT_EQ(box->Inputs()->GetCount(), 1);
  CKopConnect* pt = box->Inputs()->At(0);
  EXPECT_EQ(pt->Id(), 41);
  EXPECT_EQ(pt->HostData(), "pin");
  // The lone contact in the parameter became the pin's operand. It is not an element of the
  // network, so the pin counts as not connected.
  EXPECT_FALSE(pt->IsConnected());
  EXPECT_EQ(pt->Operand()->Text(), "T#5S");
  EXPECT_EQ(pt->Specifier(), zemMetaInParam);
  EXPECT_EQ(pt->DataType(), "time");
  EXPECT_EQ(pt->Operand()->DataType(), "time");
  ASSERT_EQ(box->Outputs()->GetCount(), 1);
  EXPECT_EQ(box->Outputs()->At(0)->Id(), 42);
  EXPECT_EQ(box->Outputs()->At(0)->GetPinName(), "ET");
  // Pins can be found in the condition by their id like other elements, and the lookup has to
  // return the very object the box holds.
  ComPtr<IConditionElement> found;
  ASSERT_EQ(cond_->LookUp(41, &found), S_OK);
  EXPECT_EQ(ElementOf(found.Get()), pt);
  // start - E1 - box - coil
  CSimpleObject* e1 = Contact("E1");
  EXPECT_EQ(e1->left, impl_->StartElementPart());
  EXPECT_EQ(e1->right, box);
  EXPECT_EQ(box->right->GetBaseType(), zemTargetElement);
  // E1 appears as the value of IN because it feeds the line-in. Q stays blank, its power flow
  // going to the coil instead.
  EXPECT_EQ(Text(), "COIL ( =, #\"A1\"# ) :=FUNCTION(TON, INSTANCE := #\"T1\"# , IN := #\"E1\"# , Q := , "
                    "PT := #\"T#5S\"# , ET := #\"MD4\"# )");
  // Written back (core form: no ids) with the pin's host data on its
  // parameter and on its contact; that text reads back to itself.
  const std::string written = Xml(kShortCore);
  // E1 gains IF="y", which the text read did not have, because it stands at the power rail. The
  // comparison below is therefore with the written text, not with the first input.
  EXPECT_EQ(written,
            Doc("<A N=\"=\"><LI><BX N=\"TON\"><LI><C IF=\"y\"><O N=\"E1\"/></C></LI><LO/><I><O N=\"T1\"/></I>"
            "<IP HD=\"pin\"><C HD=\"pin\"><O N=\"T#5S\"/></C></IP><OP><O N=\"MD4\"/></OP></BX></LI>"
            "<I><O N=\"A1\"/></I></A>"));
  ASSERT_EQ(Read(kShortCore, written), S_OK);
  EXPECT_EQ(Xml(kShortCore), written);
}

// A text that ends in a box has no coil, but the network still needs an end on the right. The
// reader supplies an empty target element, and GetBoolString then gives the bare function without
// a coil in front.
TEST_F(KopBoxXmlTest, BoxAsTheNetworksLastElement) {
  ASSERT_EQ(Read(kShortCore, Doc("<BX N=\"ADD_I\"><LI/><LO/><IP><C><O N=\"MW1\"/></C></IP>"
                                 "<IP><C><O N=\"MW2\"/></C></IP><OP><O N=\"MW3\"/></OP></BX>")),
            S_OK);
  auto* box = First<CKopBox>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->left, impl_->StartElementPart());
  ASSERT_NE(box->right, nullptr);
  EXPECT_EQ(box->right->ElementId(), zemTargetElementEMPTY);
  // Pins without ids in the text get provisional ones, all different.
  std::vector<LONG> ids;
  for (CKopConnections* pins : {box->Inputs(), box->Outputs()})
    for (const auto& pin : pins->Pins()) ids.push_back(pin->Id());
  // ADD_I has two inputs and one output; EN and ENO belong to the power flow and are not among
  // these pins.
  ASSERT_EQ(ids.size(), 3u);
  for (size_t i = 0; i < ids.size(); ++i) {
    EXPECT_LT(ids[i], 0);
    for (size_t j = 0; j < i; ++j) EXPECT_NE(ids[i], ids[j]);
  }
  EXPECT_EQ(Text(), "FUNCTION(ADD_I, EN := , ENO := , IN1 := #\"MW1\"# , IN2 := #\"MW2\"# , OUT := #\"MW3\"# )");
}

// An OR of one row is that row: a lone contact in it is an operand input,
// and the contact the pin takes its operand from leaves the network.
TEST_F(KopBoxXmlTest, AnInputOfAOneRowOrIsAnOperandInput) {
  ASSERT_EQ(Read(kShortCore, Doc("<BX N=\"ADD_I\"><LI/><LO/><IP><C><O N=\"MW1\"/></C></IP>"
                                 "<IP><OR><C><O N=\"E1\"/></C></OR></IP><OP><O N=\"MW3\"/></OP></BX>")),
            S_OK);
  EXPECT_EQ(Text(), "FUNCTION(ADD_I, EN := , ENO := , IN1 := #\"MW1\"# , IN2 := #\"E1\"# , OUT := #\"MW3\"# )");
  EXPECT_NE(test::XmlReadBack(cond_.Get()), "<no xml>");
}

// A box has one pin per parameter of its type: a text with more input or
// output parameters is refused, with or without the checks.
TEST_F(KopBoxXmlTest, ParametersBeyondTheTypeAreRefused) {
  const std::string in = "<IP><C><O N=\"MW1\"/></C></IP>";
  const std::string out = "<OP><O N=\"MW3\"/></OP>";
  // ADD_I takes two inputs and one output, so the first body has one input too many and the second
  // one output too many.
  for (const std::string& body : {in + in + in + out, in + in + out + out}) {
    for (LONG options : {kShortCore, LONG{zemXMLShortForm}}) {
      EXPECT_TRUE(FAILED(Read(options, Doc("<BX N=\"ADD_I\"><LI/><LO/>" + body + "</BX>")))) << body << options;
      // The condition was empty before, so a refused text has to leave it without a start element,
      // not with a partly built network.
      EXPECT_EQ(impl_->StartElementPart(), nullptr);
    }
  }
}

// A series of two contacts cannot be an operand, so the reader keeps it as logic that feeds the
// pin. The checks follow the links through the resulting network and then ask the pin for the same
// facts through its interface.
TEST_F(KopBoxXmlTest, LogicInAnInputIsPreConnected) {
  ASSERT_EQ(Read(kShortCore,
                 Doc("<A N=\"=\"><LI><BX N=\"SR\"><LI><C><O N=\"E1\"/></C></LI><LO/><I><O N=\"M1\"/></I>"
                     "<IP U=\"50\"><AN><C><O N=\"E2\"/></C><C><O N=\"E3\"/></C></AN></IP></BX></LI>"
                     "<I><O N=\"A1\" U=\"0\"/></I></A>")),
            S_OK);
  auto* box = First<CKopBox>();
  ASSERT_NE(box, nullptr);
  CKopConnect* r = box->Inputs()->At(0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Id(), 50);
  EXPECT_TRUE(r->IsConnected());
  // A pin has either logic or an operand: once E2 and E3 feed it, the operand is null. Code that
  // reads an operand's text has to check for this.
  EXPECT_EQ(r->Operand(), nullptr);
  CSimpleObject* e1 = Contact("E1");
  CSimpleObject* e2 = Contact("E2");
  CSimpleObject* e3 = Contact("E3");
  // start - O - E1 - SR - coil, and below O: O2 - E2 - E3 - pin (under SR).
  CElement* open = impl_->StartElementPart()->right;
  // The line-in and the pin are fed by separate rows, so the network splits right after the start.
  // The open element there leads to E1 on its right and to the second row below it.
  ASSERT_EQ(open->GetBaseType(), zemKOPOpenElement);
  EXPECT_EQ(open->right, e1);
  EXPECT_EQ(e1->right, box);
  CElement* open2 = open->down;
  ASSERT_NE(open2, nullptr);
  EXPECT_EQ(open2->GetBaseType(), zemKOPOpenElement);
  EXPECT_EQ(open2->right, e2);
  EXPECT_EQ(e2->right, e3);
  EXPECT_EQ(e3->right, r);
  EXPECT_EQ(r->left, e3);
  EXPECT_EQ(r->GetLeft(), e3);
  // The link is one-way. The pin reaches its box through up, but the box's down stays null, so a
  // walk along down does not arrive at the pin; Inputs() does.
  EXPECT_EQ(r->up, box);
  EXPECT_EQ(box->down, nullptr);
  // Accepts a pin list that is already up to date as well as one that has to be rebuilt now.
  // Either way two branches must result, the line-in and R.
  EXPECT_TRUE(box->EnConnected() || box->RebuildPinList() == 2);
  EXPECT_EQ(box->GetXmlBranchCount(), 2);
  ComPtr<IKopNavigator> feeding;
  ASSERT_EQ(r->get_Left(&feeding), S_OK);
  EXPECT_EQ(ElementOf(feeding.Get()), e3);
  // The text form cannot express logic feeding a pin, so GetBoolString fails and Text() returns
  // its marker.
  EXPECT_EQ(Text(), "<no text>");
  VARIANT_BOOL connected = VARIANT_FALSE;
  EXPECT_EQ(r->get_IsConnected(&connected), S_OK);
  EXPECT_EQ(connected, VARIANT_TRUE);
}

// Each case is read twice. With the switch on, the input becomes a connected pin; with it off, the
// whole text is refused with one problem. The last two cases show that a single contact counts as
// logic too once it is marked as standing at the rail or as normally closed.
TEST_F(KopBoxXmlTest, PreConnectionSwitchDecidesOverLogicInputs) {
  const std::string operandInput =
      Doc("<A N=\"=\"><LI><BX N=\"SR\"><LI/><LO/><I><O N=\"M1\"/></I><IP><C><O N=\"E2\"/></C></IP></BX></LI>"
          "<I><O N=\"A1\" U=\"0\"/></I></A>");
  struct Case {
    const char* what;
    std::string input;  // the content of the box's R input
    bool connected;     // read as a pre-connection
  } cases[] = {
      {"AND of contacts", "<AN><C><O N=\"E2\"/></C><C><O N=\"E3\"/></C></AN>", true},
      {"contact at the power rail", "<C IF=\"y\"><O N=\"E2\"/></C>", true},
      {"normally closed contact", "<C IN=\"y\"><O N=\"E2\"/></C>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string doc = Doc("<A N=\"=\"><LI><BX N=\"SR\"><LI/><LO/><I><O N=\"M1\"/></I><IP>" + c.input +
                                "</IP></BX></LI><I><O N=\"A1\" U=\"0\"/></I></A>");
    ASSERT_EQ(cond_->put_EnableKopPreConnection(VARIANT_TRUE), S_OK);
    ASSERT_EQ(Read(kShortCore, doc), S_OK);
    EXPECT_EQ(First<CKopBox>()->Inputs()->At(0)->IsConnected(), c.connected);

    ASSERT_EQ(cond_->put_EnableKopPreConnection(VARIANT_FALSE), S_OK);
    // Replaces the pre-connected network of the first half, which has no text form. Without this
    // step before would hold the failure marker and could not show that the refused text changed
    // nothing.
    ASSERT_EQ(Read(kShortCore, operandInput), S_OK);
    const std::string before = Text();
    // Drops what earlier reads reported, so the count below belongs to the refused text alone.
    problems_->reported.clear();
    EXPECT_EQ(Read(kShortCore, doc), E_FAIL);
    ASSERT_EQ(problems_->reported.size(), 1u);
    EXPECT_EQ(problems_->reported[0].text, "INPARAM");
    EXPECT_EQ(problems_->reported[0].detail, zemXMLLangNotSupported);
    EXPECT_EQ(Text(), before) << "a refused text changes nothing";
  }
  // A plain contact is an operand input with either setting.
  EXPECT_EQ(Text(), "COIL ( =, #\"A1\"# ) :=FUNCTION(SR, INSTANCE := #\"M1\"# , S := , Q := , R := #\"E2\"# )");
}

TEST_F(KopBoxXmlTest, RefusedBoxesReportWhatIsWrong) {
  // Builds an ADD_I box with names in the text, for reading without the core flag, where parameter
  // names and types are checked. Only the parameters vary; the default rest is the one correct
  // output.
  const auto add = [](const std::string& inputs, const std::string& rest = "<OP N=\"OUT\"><O N=\"MW3\"/></OP>") {
    return Doc("<A N=\"=\"><LI><BX N=\"ADD_I\"><LI N=\"EN\"/><LO N=\"ENO\"/>" + inputs + rest +
               "</BX></LI><I Ty=\"bool\"><O N=\"A1\"/></I></A>");
  };
  const std::string in2 = "<IP N=\"IN2\"><C><O N=\"MW2\"/></C></IP>";
  // The detail depends on the kind of box as well as on the mistake. A missing line-out is a tag
  // sequence problem for ADD_I, but a parameter problem for MYBOX, which carries its own
  // description.
  struct Case {
    const char* what;
    LONG options;
    std::string xml;
    LONG detail;
    std::string context;  // what the problem text begins with
  } cases[] = {
      {"operand where a logic element belongs", zemXMLShortForm,
       add("<IP N=\"IN1\"><O N=\"MW1\"/></IP>" + in2), zemXMLTagSeq, "O && <BX"},
      {"unknown parameter name", zemXMLShortForm, add("<IP N=\"XX\"><C><O N=\"MW1\"/></C></IP>" + in2),
       zemXMLParam, "XX && "},
      {"wrong parameter type", zemXMLShortForm, add("<IP N=\"IN1\" Ty=\"real\"><C><O N=\"MW1\"/></C></IP>" + in2),
       zemXMLDataType, "IN1 && "},
      {"missing parameter", zemXMLShortForm, add("<IP N=\"IN1\"><C><O N=\"MW1\"/></C></IP>"), zemXMLParam,
       "IN2 && "},
      {"surplus output", zemXMLShortForm,
       add("<IP N=\"IN1\"><C><O N=\"MW1\"/></C></IP>" + in2,
           "<OP N=\"OUT\"><O N=\"MW3\"/></OP><OP N=\"X\"><O N=\"MW4\"/></OP>"),
       zemXMLParam, "X && "},
      {"no line-out", kShortCore, Doc("<BX N=\"ADD_I\"><LI/></BX>"), zemXMLTagSeq, "LINEOUT && "},
      {"no line-in first", kShortCore, Doc("<BX N=\"ADD_I\"><LO/><LI/></BX>"), zemXMLTagSeq, "LINEIN && "},
      {"box with its own description without LINEOUT", kShortCore, Doc("<BX N=\"MYBOX\" ID=\"y\"><LI/></BX>"),
       zemXMLParam, "LINEOUT && "},
      {"input ending in an open branch", kShortCore,
       Doc("<BX N=\"SR\"><LI/><LO/><I><O N=\"M1\"/></I><IP><AN><C><O N=\"E1\"/></C><OB/></AN></IP></BX>"),
       zemXMLLangNotSupported, "INPARAM"},
      {"comparator with one input", zemXMLShortForm,
       Doc("<A N=\"=\"><LI><BC N=\"&gt;I\"><LI/><LO/><IP N=\"IN1\"><O N=\"1\"/></IP></BC></LI>"
           "<I Ty=\"bool\"><O N=\"A1\"/></I></A>"),
       zemXMLTagSeq, "INPARAM && "},
  };
  // Puts a valid network in place first, so that each refusal can be shown to leave it as it was.
  ASSERT_EQ(Read(kShortCore, Doc("<A N=\"=\"><LI><C><O N=\"E1\"/></C></LI><I><O N=\"A1\" U=\"0\"/></I></A>")), S_OK);
  const std::string before = Text();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    problems_->reported.clear();
    EXPECT_EQ(Read(c.options, c.xml), E_FAIL);
    // Reading stops at the first problem: one refused text gives exactly one report.
    ASSERT_EQ(problems_->reported.size(), 1u);
    EXPECT_EQ(problems_->reported[0].detail, c.detail);
    // Only the beginning is compared, because the problem text can go on with an excerpt of the
    // XML.
    EXPECT_EQ(problems_->reported[0].text.substr(0, c.context.size()), c.context) << problems_->reported[0].text;
    EXPECT_EQ(Text(), before);
  }
  // The same box with matching parameters is read.
  EXPECT_EQ(Read(zemXMLShortForm, add("<IP N=\"IN1\"><C><O N=\"MW1\"/></C></IP>" + in2)), S_OK);
}

// Two catalogue types share each box name, and the line-in's pin name decides between them. SR
// with line-in S is the plain type and with S1 the IEC one; RS with line-in R is plain and with S
// is IEC, leaving R1 as its input.
TEST_F(KopBoxXmlTest, FlipFlopFormFollowsItsPowerFlowInput) {
  struct Case {
    const char* box;
    const char* lineIn;
    const char* lineOut;
    const char* input;
    const char* type;
  } cases[] = {
      {"SR", "S", "Q", "R", "zemFunctionElementSR"},
      {"SR", "S1", "Q1", "R", "zemFunctionElementSR_IEC"},
      {"RS", "R", "Q", "S", "zemFunctionElementRS"},
      {"RS", "S", "Q1", "R1", "zemFunctionElementRS_IEC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const std::string doc = Doc(std::string("<A N=\"=\"><LI><BX N=\"") + c.box + "\"><LI N=\"" + c.lineIn +
                                "\"><C><O N=\"E1\"/></C></LI><LO N=\"" + c.lineOut +
                                "\"/><I Ty=\"bool\"><O N=\"M1\"/></I><IP N=\"" + c.input +
                                "\" Ty=\"bool\"><C><O N=\"E2\"/></C></IP></BX></LI><I Ty=\"bool\"><O N=\"A1\"/></I></A>");
    ASSERT_EQ(Read(zemXMLShortForm, doc), S_OK);
    auto* box = First<CKopBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->ElementId(), ElemIdOf(c.type));
    EXPECT_EQ(box->enName(), c.lineIn);
    EXPECT_EQ(box->Inputs()->At(0)->GetPinName(), c.input);
  }
}

// MYBOX is not a catalogue type, so nothing says which pins it has. The box is still read, as the
// generic function element, but the instance DB1 and the parameters A and B from the text are not
// kept.
TEST_F(KopBoxXmlTest, GenericBoxKeepsItsNameAndNoParameters) {
  ASSERT_EQ(Read(zemXMLShortForm,
                 Doc("<A N=\"=\"><LI><BX N=\"MYBOX\"><LI N=\"EN\"/><LO N=\"X\"/><I><O N=\"DB1\"/></I>"
                     "<IP N=\"A\"><C><O N=\"E9\"/></C></IP><OP N=\"B\"><O N=\"MW1\"/></OP></BX></LI>"
                     "<I Ty=\"bool\"><O N=\"A1\"/></I></A>")),
            S_OK);
  auto* box = First<CKopBox>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->ElementId(), zemFunctionElement);
  EXPECT_EQ(box->OperatorOperand()->Text(), "MYBOX");
  EXPECT_FALSE(box->OperatorOperand()->IsValid()) << "the name is still to be made a type";
  EXPECT_EQ(box->InstanceOperand(), nullptr);
  EXPECT_EQ(box->Inputs()->GetCount(), 0);
  EXPECT_EQ(box->Outputs()->GetCount(), 0);
}

// A comparator is read with both inputs or with none. One input alone is refused, as
// RefusedBoxesReportWhatIsWrong shows.
TEST_F(KopBoxXmlTest, ComparatorsReadAndWriteBack) {
  const std::string doc =
      Doc("<A N=\"=\"><LI><AN><BC N=\"&gt;=I\"><LI/><LO/><IP U=\"7\"><O N=\"MW1\"/></IP><IP U=\"8\" HD=\"h\">"
          "<O N=\"MW2\"/></IP></BC><C><O N=\"E1\"/></C></AN></LI><I><O N=\"A1\" U=\"0\"/></I></A>");
  ASSERT_EQ(Read(zemXMLShortForm | zemXMLCoreOnly, doc), S_OK) << (problems_->reported.empty()
                                                                       ? std::string()
                                                                       : problems_->reported[0].text);
  auto* cmp = First<CKopCompare>();
  ASSERT_NE(cmp, nullptr);
  EXPECT_EQ(cmp->ElementId(), IdOf("Kop Compare Element CMP>=I"));
  EXPECT_EQ(cmp->Connect1()->Id(), 7);
  EXPECT_EQ(cmp->Connect2()->Id(), 8);
  EXPECT_EQ(cmp->Connect2()->HostData(), "h");
  EXPECT_EQ(Text(), "COIL ( =, #\"A1\"# ) :=COMPARE ( >=I, #\"MW1\"# , #\"MW2\"# ) AND #\"E1\"# ");
  const std::string written = Xml(zemXMLShortForm | zemXMLCoreOnly);
  // The expected piece stops before the operand's id, which the text read did not give. The pin
  // ids 7 and 8 were given and have to survive.
  EXPECT_NE(written.find("<BC N=\"&gt;=I\" U=\"" + std::to_string(cmp->Id()) +
                         "\"><LI/><LO/><IP U=\"7\"><O N=\"MW1\" U=\""),
            std::string::npos)
      << written;
  // Written in the long form with descriptions, it reads back with the checks.
  const std::string full = Xml(zemXMLNoIDs);
  ComPtr<ICondition3> copy;
  // A fresh condition shows that the written text is enough by itself. Leaving the ids out keeps
  // the two texts comparable, since the copy may number its elements differently.
  ASSERT_EQ(CCondition::Create(ICondition3::iid, copy.PutVoid()), S_OK);
  ASSERT_EQ(copy->SetXmlString(static_cast<StringOptionsConstants>(zemXMLNoIDs), Bstr(full)), S_OK) << full;
  Bstr again;
  ASSERT_EQ(copy->GetXmlString(static_cast<StringOptionsConstants>(zemXMLNoIDs), &again), S_OK);
  EXPECT_EQ(tk::com::BstrToUtf8(again), full);
  // No inputs at all: read without complaint.
  EXPECT_EQ(Read(zemXMLShortForm, Doc("<A N=\"=\"><LI><BC N=\"&gt;=I\"><LI/><LO/></BC></LI>"
                                      "<I Ty=\"bool\"><O N=\"A1\"/></I></A>")),
            S_OK);
}

}  // namespace kop_box_xml_test
}  // namespace zem

namespace zem::kop_box_xml_test {

// Takes a comparator through the clipboard path: the element's own copy action gives a data
// object, its XML is read into a new condition, and the text there has to show both operands.
TEST_F(KopBoxXmlTest, CopiedComparatorKeepsItsOperands) {
  ASSERT_EQ(Read(zemXMLShortForm | zemXMLCoreOnly,
                 Doc("<A N=\"=\"><LI><BC N=\"&lt;&gt;D\"><LI/><LO/><IP><O N=\"MD1\"/></IP><IP><O N=\"MD2\"/></IP>"
                     "</BC></LI><I><O N=\"A1\" U=\"0\"/></I></A>")),
            S_OK);
  auto* cmp = First<CKopCompare>();
  ASSERT_NE(cmp, nullptr);
  ComPtr<IClipboardActions> actions;
  ASSERT_EQ(cmp->Unknown()->QueryInterface(IClipboardActions::iid, actions.PutVoid()), S_OK);
  VARIANT none;
  // The argument is passed as an empty variant. A VARIANT has no defined type until it is
  // initialised.
  VariantInit(&none);
  ComPtr<IDataObject> data;
  ASSERT_EQ(actions->Copy(none, &data), S_OK);
  FORMATETC format{ZemClipboardFormat(kZemFormatXml), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  ASSERT_EQ(data->GetData(&format, &medium), S_OK);
  // The text is copied out before the medium is released, because releasing it frees the global
  // memory behind the handle.
  const std::string xml = TextOfHGlobal(medium.hGlobal);
  ReleaseStgMedium(&medium);
  ComPtr<ICondition3> pasted;
  ASSERT_EQ(CCondition::Create(ICondition3::iid, pasted.PutVoid()), S_OK);
  // Option 0 means the long form with names and types, so the copied text also has to pass the
  // checks that the core form leaves out.
  ASSERT_EQ(pasted->SetXmlString(static_cast<StringOptionsConstants>(0), Bstr(xml)), S_OK) << xml;
  Bstr text;
  ASSERT_EQ(pasted->GetBoolString(zemNewForms, &text), S_OK);
  // Only the comparator was copied, not the coil it fed, so the new condition's text is the bare
  // comparison.
  EXPECT_EQ(tk::com::BstrToUtf8(text), "COMPARE ( <>D, #\"MD1\"# , #\"MD2\"# ) ");
}

}  // namespace zem::kop_box_xml_test
