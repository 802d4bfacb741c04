// Removal of FBD elements on networks built by the FBD factory: which
// elements may go, the network each removal leaves (by its condition text
// and XML), the element made current afterwards, the structure lock, and
// the ids a remove command gathers.
#include "condition/model/elements/fup_remove.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "condition/model/document/condition.h"
#include "condition/model/elements/fup_elements.h"
#include "condition/model/elements/operand.h"
#include "condition/model/factories/fup_model_factory.h"
#include "platform/com/bstr.h"
#include "tests/condition/condition_test_support.h"

namespace fup_remove_test {

using tk::com::Bstr;
using tk::com::ComPtr;
using zem::CCondition;
using zem::CElement;
using zem::CFupBoxImpl;
using zem::CFupConnect;
using zem::CModelFactory;
using zem::CRmFupElementStrategy;

// The members are public because the lambdas in the table reach them through a FupRemoveTest
// reference; from a test body, which belongs to a derived class, protected members could not be
// used that way.
class FupRemoveTest : public ::testing::Test {
 public:
  // Run by the framework and once more for each row of the table, so it first lets go of the
  // former condition. impl_ and f_ belong to the new one and are fetched again.
  void SetUp() override {
    cond_ = nullptr;
    ASSERT_EQ(CCondition::Create(ICondition3::iid, cond_.PutVoid()), S_OK);
    impl_ = static_cast<CCondition*>(cond_.Get());
    ASSERT_EQ(cond_->put_Language(zemFUP), S_OK);
    f_ = impl_->ModelFactory();
  }
  CElement* C(const char* text) { return f_->CreateContact(f_->CreateOperand(text, 0)); }
  CElement* And(CElement* a, CElement* b) { return f_->CreateAnd(a, b); }
  CElement* Or(CElement* a, CElement* b) { return f_->CreateOr(a, b); }
  CElement* Coil(const char* text) { return f_->CreateTarget("=", 0, f_->CreateOperand(text, 0), nullptr, false); }
  // The new coil goes on top of the network given: Assign(Assign(x, "M1"), "A1") makes A1 the top
  // box, fed by M1.
  CElement* Assign(CElement* network, const char* text) { return f_->AttachTarget(Coil(text), network); }
  // Installs the network whose top box is `top`.
  CFupBoxImpl* Install(CElement* top) {
    // The finished network is what gets installed, so callers have to go on with the box returned
    // and not with the one they passed in.
    CElement* finished = f_->FinishNetwork(top);
    EXPECT_NE(finished, nullptr);
    // The elements the factory has gathered are handed to the condition together with the top box.
    impl_->SetNetwork(f_->ReleaseCreated(), finished);
    return static_cast<CFupBoxImpl*>(finished);
  }
  // Sets the form of the text on the condition first, since the expected texts are written in that
  // form. A failure gives a text that no row expects.
  std::string Text() {
    impl_->Options().Set(zemNewForms);
    std::string out;
    if (FAILED(impl_->WriteText(&out))) return "<fail>";
    return out;
  }
  std::string Xml() {
    Bstr text;
    EXPECT_EQ(cond_->GetXmlString(static_cast<StringOptionsConstants>(zem::test::kShortCore), &text), S_OK);
    return tk::com::BstrToUtf8(text);
  }

  ComPtr<ICondition3> cond_;
  CCondition* impl_ = nullptr;
  CModelFactory* f_ = nullptr;
};

// The box that feeds input `i` of `box`.
CFupBoxImpl* Feeder(CFupBoxImpl* box, LONG i) { return box && box->Input(i) ? box->Input(i)->SourceBox() : nullptr; }

using T = FupRemoveTest;

// One removal on a network that the row builds itself. Rows carry a function instead of XML
// because the element to remove is a pointer into the network just installed.
struct Case {
  const char* name;
  // Builds and installs the network; answers the element to remove.
  std::function<CElement*(T&, CFupBoxImpl** top)> build;
  bool canRemove;
  const char* text;  // after the removal; the text before when refused
  // Compared only when the removal is allowed, hence null in the refused rows.
  const char* xml;   // after the removal
};

TEST_F(FupRemoveTest, EachRemovalLeavesItsNetwork) {
  const Case cases[] = {
      {"second pin of a two-input AND",
       [](T& t, CFupBoxImpl** top) {
         *top = t.Install(t.Assign(t.And(t.C("E1"), t.C("E2")), "A1"));
         return Feeder(*top, 1)->Input(2);
       },
       true,
       R"(COIL ( =, #"A1"# ) :=#"E1"# )",
       R"(<DC Co=""><Z9><A N="="><LI><C><O N="E1"/></C></LI><I><O N="A1"/></I></A></Z9></DC>)"},
      {"the only pin of an AND",
       [](T& t, CFupBoxImpl** top) {
         // Set before the network is built. The next row starts with a new condition, so the
         // setting does not carry over.
         t.impl_->SetFupFactorySwitch(false);
         *top = t.Install(t.Assign(t.f_->GroupOperand(t.C("E1")), "A1"));
         // The box is real although the text shows plain E1: Feeder finds it, and its single pin
         // may not go.
         return Feeder(*top, 1)->Input(1);
       },
       false,
       R"(COIL ( =, #"A1"# ) :=#"E1"# )",
       nullptr},
      {"AND with operands at the root",
       [](T& t, CFupBoxImpl** top) {
         *top = t.Install(t.Assign(t.And(t.C("E1"), t.C("E2")), "A1"));
         // Leaves the same text and XML as the removal of pin 2 above, but by another way: here
         // the AND itself goes and E1 moves to the assignment's pin.
         return Feeder(*top, 1);
       },
       true,
       R"(COIL ( =, #"A1"# ) :=#"E1"# )",
       R"(<DC Co=""><Z9><A N="="><LI><C><O N="E1"/></C></LI><I><O N="A1"/></I></A></Z9></DC>)"},
      {"AND whose second input is a box",
       [](T& t, CFupBoxImpl** top) {
         *top = t.Install(t.Assign(t.And(t.C("E1"), t.Or(t.C("E2"), t.C("E3"))), "A1"));
         // The OR at the second input is not lost but hangs at the assignment as a further input.
         // The condition text does not mention it, so the XML is what proves it.
         return Feeder(*top, 1);
       },
       true,
       R"(COIL ( =, #"A1"# ) :=#"E1"# )",
       R"(<DC Co=""><Z9><A N="="><LI><C><O N="E1"/></C></LI><I><O N="A1"/></I><VL><LI><OR><C><O N="E2"/></C><C><O N="E3"/></C></OR></LI></VL></A></Z9></DC>)"},
      {"OR inside AND",
       [](T& t, CFupBoxImpl** top) {
         *top = t.Install(t.Assign(t.And(t.C("E1"), t.Or(t.C("E2"), t.C("E3"))), "A1"));
         // The pin of the AND that the OR fed takes over the OR's first operand, E2; E3 goes with
         // the box.
         return Feeder(Feeder(*top, 1), 2);
       },
       true,
       R"(COIL ( =, #"A1"# ) :=#"E1"# AND #"E2"# )",
       R"(<DC Co=""><Z9><A N="="><LI><AN><C><O N="E1"/></C><C><O N="E2"/></C></AN></LI><I><O N="A1"/></I></A></Z9></DC>)"},
      {"pin fed by a box",
       [](T& t, CFupBoxImpl** top) {
         *top = t.Install(t.Assign(t.And(t.C("E1"), t.Or(t.C("E2"), t.C("E3"))), "A1"));
         // At this level the OR is kept: the pin gets the placeholder operand and the box hangs at
         // the assignment. The same removal through the condition's command also drops the OR.
         return Feeder(*top, 1)->Input(2);
       },
       true,
       R"(COIL ( =, #"A1"# ) :=#"E1"# AND #"??.?"# )",
       R"(<DC Co=""><Z9><A N="="><LI><AN><C><O N="E1"/></C><C><O N="??.?"/></C></AN></LI><I><O N="A1"/></I><VL><LI><OR><C><O N="E2"/></C><C><O N="E3"/></C></OR></LI></VL></A></Z9></DC>)"},
      {"root of a chain of assignments",
       [](T& t, CFupBoxImpl** top) {
         *top = t.Install(t.Assign(t.Assign(t.And(t.C("E1"), t.C("E2")), "M1"), "A1"));
         // The assignment below, M1, becomes the top box. The pointer in *top then means the
         // removed box, which is why the checks read the network from the condition.
         return *top;
       },
       true,
       R"(COIL ( =, #"M1"# ) :=#"E1"# AND #"E2"# )",
       R"(<DC Co=""><Z9><A N="="><LI><AN><C><O N="E1"/></C><C><O N="E2"/></C></AN></LI><I><O N="M1"/></I></A></Z9></DC>)"},
      {"root of three assignments",
       [](T& t, CFupBoxImpl** top) {
         *top = t.Install(t.Assign(t.Assign(t.Assign(t.C("E1"), "M2"), "M1"), "A1"));
         // The two assignments that stay are expected with M2 on top, fed by M1, although M2 was
         // attached first.
         return *top;
       },
       true,
       R"(COIL ( =, #"M2"# ) :=COIL ( =, #"M1"# ) :=#"E1"# )",
       R"(<DC Co=""><Z9><A N="="><LI><BP BD="BP1"><BI><C><O N="E1"/></C></BI><BO><A N="="><LI N=""><BV BR="BP1"/></LI><I><O N="M1"/></I></A></BO></BP></LI><I><O N="M2"/></I></A></Z9></DC>)"},
      {"root without a chain",
       [](T& t, CFupBoxImpl** top) {
         *top = t.Install(t.Assign(t.C("E1"), "A1"));
         // Allowed and answered with an element, yet the network stays as it was. Emptying a lone
         // assignment is done by the condition's removal, not by this function.
         return *top;
       },
       true,
       R"(COIL ( =, #"A1"# ) :=#"E1"# )",
       R"(<DC Co=""><Z9><A N="="><LI><C><O N="E1"/></C></LI><I><O N="A1"/></I></A></Z9></DC>)"},
      {"nested assignment",
       [](T& t, CFupBoxImpl** top) {
         *top = t.Install(t.Assign(t.Assign(t.And(t.C("E1"), t.C("E2")), "M1"), "A1"));
         return Feeder(*top, 1);
       },
       true,
       R"(COIL ( =, #"A1"# ) :=#"E1"# AND #"E2"# )",
       R"(<DC Co=""><Z9><A N="="><LI><AN><C><O N="E1"/></C><C><O N="E2"/></C></AN></LI><I><O N="A1"/></I></A></Z9></DC>)"},
      {"AND with operands feeding a nested assignment",
       [](T& t, CFupBoxImpl** top) {
         *top = t.Install(t.Assign(t.Assign(t.And(t.C("E1"), t.C("E2")), "M1"), "A1"));
         // The same AND may go when it feeds a lone assignment; the chain makes the difference.
         return Feeder(Feeder(*top, 1), 1);
       },
       false,
       R"(COIL ( =, #"A1"# ) :=COIL ( =, #"M1"# ) :=#"E1"# AND #"E2"# )",
       nullptr},
      {"pin of an assignment holding an operand",
       [](T& t, CFupBoxImpl** top) {
         *top = t.Install(t.Assign(t.C("E1"), "A1"));
         return (*top)->Input(1);
       },
       false,
       R"(COIL ( =, #"A1"# ) :=#"E1"# )",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives each row a fresh condition and factory; the framework has called it just once for the
    // whole test.
    SetUp();
    CFupBoxImpl* top = nullptr;
    CElement* e = c.build(*this, &top);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(CRmFupElementStrategy::FupCanRemoveElement(e), c.canRemove);
    if (c.canRemove) {
      // Null would mean a refusal. Which element is answered is checked in the next test.
      EXPECT_NE(CRmFupElementStrategy::FupRemoveElement(e), nullptr);
      EXPECT_EQ(Text(), c.text);
      EXPECT_EQ(Xml(), c.xml);
    } else {
      // The removal is not tried in refused rows; this shows that asking alone changes nothing.
      EXPECT_EQ(Text(), c.text);
    }
  }
}

TEST_F(FupRemoveTest, TheRemovalAnswersTheElementToMakeCurrent) {
  // The nested AND does not stay a box of its own: the factory joins both into one with three
  // inputs, as the reads of Input(1) to Input(3) below require.
  CFupBoxImpl* top = Install(Assign(And(And(C("E1"), C("E2")), C("E3")), "A1"));
  CFupBoxImpl* node = Feeder(top, 1);
  CFupConnect* first = node->Input(1);
  CFupConnect* second = node->Input(2);
  CFupConnect* third = node->Input(3);
  // A pin holding an operand: the one before it, or the second for the first.
  EXPECT_EQ(CRmFupElementStrategy::FupRemoveElement(third), second);
  // The third pin is gone by now, so E1 is removed from a box holding E1 and E2, and E2 is left as
  // its single input.
  EXPECT_EQ(CRmFupElementStrategy::FupRemoveElement(first), second);
  EXPECT_EQ(node->Inputs()->GetCount(), 1);
  EXPECT_FALSE(CRmFupElementStrategy::FupCanRemoveElement(second));
  // The box: the pin it fed, which now holds its first operand.
  EXPECT_EQ(CRmFupElementStrategy::FupRemoveElement(node), top->Input(1));
  EXPECT_EQ(Text(), R"(COIL ( =, #"A1"# ) :=#"E2"# )");
  // The removed box can still be asked, but it is marked as deleted and the condition no longer
  // finds it by its id.
  EXPECT_TRUE(node->IsDeleted());
  EXPECT_EQ(impl_->FindElement(node->Id()), nullptr);
}

TEST_F(FupRemoveTest, TheStructureLockKeepsEverything) {
  CFupBoxImpl* top = Install(Assign(And(C("E1"), Or(C("E2"), C("E3"))), "A1"));
  const std::string before = Text();
  ASSERT_EQ(cond_->put_Lock(zemLockStructure), S_OK);
  CFupBoxImpl* node = Feeder(top, 1);
  // An assignment, an AND, a pin fed by a box and an OR. The table above removes each of these
  // kinds without the lock, so the refusals here come from the lock alone.
  for (CElement* e : std::vector<CElement*>{top, node, node->Input(2), Feeder(node, 2)}) {
    EXPECT_FALSE(CRmFupElementStrategy::FupCanRemoveElement(e));
    EXPECT_EQ(CRmFupElementStrategy::FupRemoveElement(e), nullptr);
  }
  EXPECT_EQ(Text(), before);
}

TEST_F(FupRemoveTest, EmptyAssignmentsAndOperandsStay) {
  CElement* empty = f_->CreateTarget("", 0, nullptr, nullptr, true);
  CFupBoxImpl* top = Install(f_->AttachTarget(empty, C("E1")));
  EXPECT_FALSE(CRmFupElementStrategy::FupCanRemoveElement(top));
  // An operand is refused at this level. Taking it to mean its pin is something the condition's
  // removal adds.
  EXPECT_FALSE(CRmFupElementStrategy::FupCanRemoveElement(top->Input(1)->Operand()));
  // The answer is the pin itself, although such a pin may not be removed. An element in return is
  // therefore no proof that something has gone.
  EXPECT_EQ(CRmFupElementStrategy::FupRemoveElement(top->Input(1)), top->Input(1));
}

TEST_F(FupRemoveTest, ARemoveCommandGathersBoxesAndFreePinsOfLogicBoxes) {
  CFupBoxImpl* top = Install(Assign(And(C("E1"), Or(C("E2"), C("E3"))), "A1"));
  CFupBoxImpl* node = Feeder(top, 1);
  CFupBoxImpl* orBox = Feeder(node, 2);
  std::set<LONG> ids;
  // Six entries go in, among them one pin twice, and two ids come out.
  CRmFupElementStrategy::CollectRemoveIds(
      {node->Input(1), orBox, orBox->Input(1), top->Input(1), top->Input(1), node->Input(1)->Operand()}, &ids);
  // The pin of the OR goes with its box; the assignment's pin and the
  // operand contribute nothing.
  EXPECT_EQ(ids, (std::set<LONG>{node->Input(1)->Id(), orBox->Id()}));
}

}  // namespace fup_remove_test
