// FBD pins, pin lists and boxes: building from the catalogue, the interface
// results, linking boxes in, deletion of a network, the condition text of
// networks built by hand, the element iterator over them and the online
// state of the logic boxes and pins.
#include "condition/model/elements/fup_elements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "condition/model/document/condition.h"
#include "condition/model/elements/element_iterator.h"
#include "condition/model/include/zem_interfaces.h"
#include "platform/base/not_built.h"
#include "platform/com/com.h"
#include "tests/condition/condition_test_support.h"

namespace zem {
namespace fup_elements_test {

using tk::com::Bstr;
using tk::com::ComPtr;
using zem::test::FupNet;
using zem::test::IdOf;

// Each test gets its own condition and an empty network helper bound to it. Boxes made through
// net_ do nothing for the condition until a head box is installed, so tests that read text, XML or
// the iterator call Assign or Install first, while tests on pins and links work on loose boxes.
class FupElementsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes googletest skip the test body, so the tests can use impl_ and
    // net_ without checking them.
    ASSERT_EQ(CCondition::Create(ICondition3::iid, cond_.PutVoid()), S_OK);
    // impl_ is a plain view of the object that cond_ holds and adds no reference, so it is valid
    // only as long as cond_ keeps the condition alive.
    impl_ = static_cast<CCondition*>(cond_.Get());
    net_ = std::make_unique<FupNet>(impl_);
  }
  // Sets the options afresh for each call, so one test can write the same network in several
  // forms. The options stay on the condition afterwards. A failed write comes back as the string
  // "<fail>", which lets a test compare failure and text with the same EXPECT_EQ.
  std::string Text(LONG options = zemNewForms) {
    impl_->Options().Set(options);
    std::string out;
    if (FAILED(impl_->WriteText(&out))) return "<fail>";
    return out;
  }
  // "=" assignment of `target` fed by `box`, installed.
  CFupBoxImpl* Assign(CFupBoxImpl* box, const char* target = "A1.0") {
    // The target of the assignment is the coil's instance operand, while the logic arrives at
    // input 1. Installing the coil alone is enough, because the boxes below are reached through
    // the links of its pins.
    CFupBoxImpl* coil = net_->Box("TargetElement =");
    coil->InstanceOperand()->SetText(target, false);
    FupNet::Feed(coil->Input(1), box);
    net_->Install(coil);
    return coil;
  }

  // Members are destroyed in reverse order, so net_ goes before cond_ and the helper never
  // outlives the condition it was built on.
  ComPtr<ICondition3> cond_;
  CCondition* impl_ = nullptr;
  std::unique_ptr<FupNet> net_;
};

// Joins the names with commas, so unnamed pins still show up by their separators: two give ",",
// three give ",,". One unnamed pin and an empty list both give "", so this string alone can't tell
// those two apart. At() counts from 0, unlike Input(), which counts from 1.
std::string Names(CFupConnections* pins) {
  std::string out;
  for (LONG i = 0; i < pins->GetCount(); ++i) out += (i ? "," : "") + pins->At(i)->GetPinName();
  return out;
}

// ---- building from the catalogue ----

struct Shape {
  const char* type;
  LONG inputs;  // the count asked of an AND-family box
  // In the form that Names() returns; ",TW" stands for an unnamed pin followed by TW.
  const char* inputNames;
  // Counts the pins in the output list. The logical output isn't among them: S_IMPULS has 2 here,
  // and its Q is checked through OutputName() instead.
  LONG outputs;
  bool instance;
  const char* outputName;
};

// Builds one box of each kind and compares its pins with the table. The requested count matters
// only for the logic nodes: S_IMPULS is asked for 2 inputs and still gets its three named ones,
// and the "=" assignment is asked for 2 and still yields the name list of a single unnamed pin.
TEST_F(FupElementsTest, BoxesTakeTheirPinsFromTheCatalogue) {
  const Shape shapes[] = {
      {"Fup AND Element", 2, ",", 0, false, ""},
      {"Fup OR Element", 3, ",,", 0, false, ""},
      {"Fup XOR Element", 1, "", 0, false, ""},
      {"TargetElement =", 2, "", 0, true, ""},
      {"Coil SI", 2, ",TW", 0, true, ""},
      {"Fup Compare Element CMP>", 2, "IN1,IN2", 0, false, ""},
      {"Fup EdgeElementPOS", 2, "M_BIT", 0, true, "Q"},
      {"MidlineElement#", 2, "", 0, true, ""},
      {"FunctionElement S_IMPULS", 2, "S,TW,R", 2, true, "Q"},
  };
  for (const Shape& shape : shapes) {
    // Adds the box type to each failure message, since the checks below share the same lines for
    // all rows.
    SCOPED_TRACE(shape.type);
    CFupBoxImpl* box = net_->Box(shape.type, shape.inputs);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Names(box->Inputs()), shape.inputNames);
    EXPECT_EQ(box->Outputs()->GetCount(), shape.outputs);
    EXPECT_EQ(box->InstanceOperand() != nullptr, shape.instance);
    EXPECT_EQ(box->OutputName(), shape.outputName);
    EXPECT_TRUE(box->PinsBuilt());
    EXPECT_FALSE(box->BuildPins(box->ElementId())) << "a built box builds no second time";
    // Pins must point back to their box, because links are followed from a pin to its owner as
    // well as downwards.
    for (const auto& pin : box->Inputs()->Pins()) EXPECT_EQ(pin->OwnerBox(), box);
  }
}

// The requested count is good for one build. The node is built with 4 inputs, after which
// initialInputCount is back at 2, so a reset and rebuild gives 2 inputs and not 4.
TEST_F(FupElementsTest, InputCountOfANodeFallsBackToTwoAfterTheBuild) {
  auto* node = dynamic_cast<CFupNode*>(net_->Box("Fup AND Element", 4));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Inputs()->GetCount(), 4);
  EXPECT_EQ(node->initialInputCount, 2);
  // The reset has to come first, as a box whose pins are built refuses another BuildPins.
  EXPECT_TRUE(node->ResetPins());
  EXPECT_TRUE(node->BuildPins(zemFUPAndElement));
  EXPECT_EQ(node->Inputs()->GetCount(), 2);
}

// The empty assignment keeps Id() at 0 and has one input of the plain, not negated, kind. Having
// no operator operand, it answers get_Operator with E_FAIL and leaves the result pointer null.
TEST_F(FupElementsTest, EmptyAssignmentLeavesTheIndexAndDropsTheNegation) {
  CFupBoxImpl* coil = net_->Box("TargetElement EMPTY");
  ASSERT_NE(coil, nullptr);
  EXPECT_EQ(coil->Id(), 0);
  ASSERT_EQ(coil->Inputs()->GetCount(), 1);
  EXPECT_EQ(coil->Input(1)->ElementId(), zemFUPConnectElement);
  ComPtr<IOperand> op;
  EXPECT_EQ(static_cast<IFupBox*>(coil)->get_Operator(&op), E_FAIL) << "no identifier parameter";
  EXPECT_EQ(op.Get(), nullptr);
}

// The factory gives an empty result both for a number that is no element and for the id of an
// existing element of another language, so callers must test the result before using it.
TEST_F(FupElementsTest, UnknownOrNonFbdIdsMakeNoBox) {
  EXPECT_FALSE(CreateFupBox(impl_, 99999));
  EXPECT_FALSE(CreateFupBox(impl_, IdOf("Kop Contact Element")));
}

// ---- interfaces ----

TEST_F(FupElementsTest, PinListItemsAreCountedFromOne) {
  CFupBoxImpl* box = net_->Box("Fup AND Element", 3);
  ComPtr<IFupConnections> inputs;
  ASSERT_EQ(static_cast<IFupBox*>(box)->get_Inputs(&inputs), S_OK);
  LONG count = 0;
  EXPECT_EQ(inputs->get_Count(&count), S_OK);
  EXPECT_EQ(count, 3);
  ComPtr<IFupConnect> pin;
  EXPECT_EQ(inputs->get_Item(0, &pin), E_INVALIDARG);
  EXPECT_EQ(inputs->get_Item(count + 1, &pin), E_INVALIDARG);
  EXPECT_EQ(pin.Get(), nullptr);
  ASSERT_EQ(inputs->get_Item(1, &pin), S_OK);
  EXPECT_EQ(pin.Get(), static_cast<IFupConnect*>(box->Input(1)));
  EXPECT_EQ(inputs->get_Item(1, nullptr), E_POINTER);
}

// An empty list has no enumerator: the call succeeds with S_FALSE and a null pointer, so a client
// that checks only SUCCEEDED must also check the pointer. A filled list hands out its pins one at
// a time as VT_UNKNOWN variants.
TEST_F(FupElementsTest, EnumeratorOfEmptyAndFilledPinLists) {
  CFupBoxImpl* box = net_->Box("Fup AND Element");
  ComPtr<IFupConnections> outputs;
  ASSERT_EQ(static_cast<IFupBox*>(box)->get_Outputs(&outputs), S_OK);
  // A junk value that isn't null, so the check below proves that the call itself cleared it.
  IUnknown* raw = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(outputs->get__NewEnum(&raw), S_FALSE);
  EXPECT_EQ(raw, nullptr);

  ComPtr<IFupConnections> inputs;
  // Both IFupBox and IFupNavigator offer get_Inputs, hence the cast to choose one. The outputs
  // above were read through IFupBox, the inputs here through the navigator.
  ASSERT_EQ(static_cast<IFupNavigator*>(box)->get_Inputs(&inputs), S_OK);
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(inputs->get__NewEnum(&unknown), S_OK);
  ComPtr<IEnumVARIANT> e;
  ASSERT_EQ(unknown->QueryInterface(IEnumVARIANT::iid, e.PutVoid()), S_OK);
  int seen = 0;
  VARIANT v;
  ULONG fetched = 0;
  while (e->Next(1, &v, &fetched) == S_OK && fetched == 1) {
    EXPECT_EQ(v.vt, VT_UNKNOWN);
    ComPtr<IFupConnect> pin;
    EXPECT_EQ(v.punkVal->QueryInterface(IFupConnect::iid, pin.PutVoid()), S_OK);
    // Releases the reference that Next put into the variant; pin holds its own from
    // QueryInterface.
    VariantClear(&v);
    ++seen;
  }
  EXPECT_EQ(seen, 2);
}

// A pin is fed either by an operand or by a box. Once orBox feeds input 2, get_Operand gives
// S_FALSE and null, and the link can be read from both ends: the pin names orBox as source and
// andBox as owner, and orBox names that pin as its output. A box that feeds nothing answers
// get_Output with S_FALSE.
TEST_F(FupElementsTest, PinFedByABoxAnswersNoOperand) {
  CFupBoxImpl* andBox = net_->Box("Fup AND Element");
  CFupBoxImpl* orBox = net_->Box("Fup OR Element");
  FupNet::Feed(andBox->Input(2), orBox);
  IFupConnect* fed = andBox->Input(2);
  ComPtr<IOperand> op;
  EXPECT_EQ(fed->get_Operand(&op), S_FALSE);
  EXPECT_EQ(op.Get(), nullptr);
  VARIANT_BOOL connected = VARIANT_FALSE;
  EXPECT_EQ(fed->get_IsConnected(&connected), S_OK);
  EXPECT_EQ(connected, VARIANT_TRUE);
  ComPtr<IFupNavigator> from, to;
  EXPECT_EQ(fed->get_ConnectsFrom(&from), S_OK);
  EXPECT_EQ(from.Get(), static_cast<IFupNavigator*>(orBox));
  EXPECT_EQ(fed->get_ConnectsTo(&to), S_OK);
  EXPECT_EQ(to.Get(), static_cast<IFupNavigator*>(andBox));
  ComPtr<IFupConnect> output;
  EXPECT_EQ(static_cast<IFupNavigator*>(orBox)->get_Output(&output), S_OK);
  EXPECT_EQ(output.Get(), fed);
  EXPECT_EQ(static_cast<IFupNavigator*>(andBox)->get_Output(&output), S_FALSE);
  EXPECT_EQ(output.Get(), nullptr);

  // Input 1 was never linked, so it shows the opposite case: no source box, but an operand that
  // exists from the build on, even without text.
  IFupConnect* plain = andBox->Input(1);
  EXPECT_EQ(plain->get_ConnectsFrom(&from), S_FALSE);
  EXPECT_EQ(plain->get_Operand(&op), S_OK);
  EXPECT_NE(op.Get(), nullptr);
}

// Supporting an interface and supporting error info for it are separate answers: the box hands out
// IClipboardActions, yet reports S_FALSE for it in InterfaceSupportsErrorInfo.
TEST_F(FupElementsTest, InterfacesAndErrorInfo) {
  CFupBoxImpl* box = net_->Box("FunctionElement S_IMPULS");
  for (const IID& iid : {IFupBox::iid, IFupNavigator::iid, IConditionElement::iid, IClipboardActions::iid,
                         ISupportErrorInfo::iid}) {
    ComPtr<IUnknown> face;
    EXPECT_EQ(box->QueryInterface(iid, face.PutVoid()), S_OK);
  }
  EXPECT_EQ(box->InterfaceSupportsErrorInfo(IFupNavigator::iid), S_OK);
  EXPECT_EQ(box->InterfaceSupportsErrorInfo(IClipboardActions::iid), S_FALSE);
  CFupConnect* pin = box->Input(1);
  ComPtr<IUnknown> face;
  EXPECT_EQ(pin->QueryInterface(IFupConnect::iid, face.PutVoid()), S_OK);
  EXPECT_EQ(pin->QueryInterface(IFupBox::iid, face.PutVoid()), E_NOINTERFACE);
  EXPECT_EQ(pin->InterfaceSupportsErrorInfo(IFupConnect::iid), S_OK);
  // Starts with the opposite of the expected value, so the check fails if the call leaves the
  // variable untouched.
  VARIANT_BOOL inverted = VARIANT_TRUE;
  EXPECT_EQ(pin->get_Inverted(&inverted), S_OK);
  EXPECT_EQ(inverted, VARIANT_FALSE);
  // Negation is carried by the kind of the pin, so changing the kind is what turns get_Inverted to
  // true.
  EXPECT_TRUE(pin->SetPinKind(zemFUPNegConnectElement));
  EXPECT_EQ(pin->get_Inverted(&inverted), S_OK);
  EXPECT_EQ(inverted, VARIANT_TRUE);
  ComPtr<IOperand> op;
  EXPECT_EQ(static_cast<IFupBox*>(box)->get_Instance(&op), S_OK);
  EXPECT_EQ(static_cast<IFupBox*>(box)->get_Operator(&op), S_OK);
}

// ---- where a box may be linked in ----

TEST_F(FupElementsTest, ComparatorAndEdgePinsTakeNoBox) {
  for (const char* type : {"Fup Compare Element CMP>", "Fup EdgeElementPOS"}) {
    CFupBoxImpl* box = net_->Box(type);
    for (const auto& pin : box->Inputs()->Pins()) EXPECT_FALSE(pin->CanConnectTo()) << type;
  }
  CFupBoxImpl* andBox = net_->Box("Fup AND Element");
  EXPECT_TRUE(andBox->Input(1)->CanConnectTo());
  CFupBoxImpl* timer = net_->Box("FunctionElement S_IMPULS");
  EXPECT_FALSE(timer->Input(2)->CanConnectTo()) << "a time value is no bool";
}

// Linking inserts a box without losing what was there. First orBox goes below the coil and takes
// over the operand E1.0, the same object and not a copy. Then andBox goes between the two, giving
// coil, andBox, orBox from the top down, with orBox now feeding input 1 of andBox.
TEST_F(FupElementsTest, LinkingMovesTheOperandOrTheFeedingBoxToInputOne) {
  CFupBoxImpl* coil = net_->Box("TargetElement =");
  FupNet::Text(coil->Input(1), "E1.0");
  COperand* moved = coil->Input(1)->Operand();
  CFupBoxImpl* orBox = net_->Box("Fup OR Element");
  // Given a box as the target, the link goes to its input 1; the second call below names the pin
  // itself.
  ASSERT_TRUE(FupLinkBox(orBox, coil));
  EXPECT_EQ(coil->Input(1)->SourceBox(), orBox);
  EXPECT_EQ(orBox->Input(1)->Operand(), moved);
  EXPECT_FALSE(moved->IsDeleted());

  CFupBoxImpl* andBox = net_->Box("Fup AND Element");
  ASSERT_TRUE(FupLinkBox(andBox, coil->Input(1)));
  EXPECT_EQ(coil->Input(1)->SourceBox(), andBox);
  EXPECT_EQ(andBox->Input(1)->SourceBox(), orBox);
  // The new box's own operand at input 1 has to give way, as a pin fed by a box has none.
  EXPECT_EQ(andBox->Input(1)->Operand(), nullptr);
  EXPECT_EQ(orBox->OutputPin(), andBox->Input(1));
}

// Attaching to an AND box puts the pin in front, attaching to one of its pins puts it behind that
// pin. From two inputs the list grows to front, first, second, after, which is why the last one is
// input 4. Attaching to an assignment appends instead and marks the pin with virtualLineIn.
TEST_F(FupElementsTest, AttachedPinsGoWhereTheBoxKindSays) {
  CFupBoxImpl* andBox = net_->Box("Fup AND Element");
  CFupConnect* second = andBox->Input(2);
  ComPtr<CFupConnect> front;
  ASSERT_EQ(tk::com::CreateComObject(&front), S_OK);
  front->SetCondition(impl_);
  ASSERT_TRUE(front->InitPin(zemFUPNegConnectElement, true));
  EXPECT_TRUE(front->AttachTo(andBox));
  EXPECT_EQ(andBox->Input(1), front.Get());
  EXPECT_TRUE(front->IsNegated());
  ComPtr<CFupConnect> after;
  ASSERT_EQ(tk::com::CreateComObject(&after), S_OK);
  after->SetCondition(impl_);
  ASSERT_TRUE(after->InitPin(zemFUPConnectElement, true));
  EXPECT_TRUE(after->AttachTo(second));
  EXPECT_EQ(andBox->Inputs()->GetCount(), 4);
  EXPECT_EQ(andBox->Input(4), after.Get());

  CFupBoxImpl* coil = net_->Box("TargetElement =");
  ComPtr<CFupConnect> virt;
  ASSERT_EQ(tk::com::CreateComObject(&virt), S_OK);
  virt->SetCondition(impl_);
  virt->InitPin(zemFUPConnectElement, true);
  virt->AttachTo(coil);
  EXPECT_EQ(coil->Input(2), virt.Get());
  EXPECT_TRUE(virt->virtualLineIn);
}

// ---- deletion ----

TEST_F(FupElementsTest, DeletingTheTopBoxDeletesTheNetworkBelow) {
  CFupBoxImpl* andBox = net_->Box("Fup AND Element");
  CFupBoxImpl* orBox = net_->Box("Fup OR Element");
  FupNet::Feed(andBox->Input(2), orBox);
  CFupBoxImpl* coil = Assign(andBox);
  // Held as a client would hold them: deleted objects live on.
  ComPtr<COperand> leaf(orBox->Input(1)->Operand());
  ComPtr<CFupConnect> pin(orBox->Input(1));
  IFupConnect* held = pin.Get();
  coil->SetDeleted(true);
  for (CElement* e : std::vector<CElement*>{coil, andBox, orBox, pin.Get(), leaf.Get()}) EXPECT_TRUE(e->IsDeleted());
  VARIANT_BOOL b;
  EXPECT_EQ(held->get_IsConnected(&b), E_UNEXPECTED);
  ComPtr<IFupConnections> inputs;
  EXPECT_EQ(static_cast<IFupBox*>(orBox)->get_Inputs(&inputs), E_UNEXPECTED);
}

// Deletion goes downwards only. The pin above the deleted box survives and has its source cleared,
// so nothing there points to a deleted box.
TEST_F(FupElementsTest, DeletingAFedBoxLeavesThePinItFedAlive) {
  CFupBoxImpl* andBox = net_->Box("Fup AND Element");
  CFupBoxImpl* orBox = net_->Box("Fup OR Element");
  FupNet::Feed(andBox->Input(2), orBox);
  orBox->SetDeleted(true);
  EXPECT_FALSE(andBox->Input(2)->IsDeleted());
  EXPECT_EQ(andBox->Input(2)->SourceBox(), nullptr);
}

// Box a feeds b and b feeds a, so a walk without a guard would never end. Writing text fails, the
// iterator reports itself invalid and the online state comes out as 0, while deletion still has to
// reach both boxes and return.
TEST_F(FupElementsTest, LinksInACircleEndDeletionTextAndWalks) {
  CFupBoxImpl* a = net_->Box("Fup AND Element");
  CFupBoxImpl* b = net_->Box("Fup OR Element");
  FupNet::Feed(a->Input(1), b);
  FupNet::Feed(b->Input(1), a);  // a crafted circle
  CFupBoxImpl* coil = net_->Box("TargetElement =");
  // The pin is wired by hand: its operand goes first, then a becomes its source. Two pins now name
  // a as their source, this one and input 1 of b.
  coil->Input(1)->AssignOperand(nullptr, false, true);
  coil->Input(1)->SetSourceBox(a);
  net_->Install(coil);
  EXPECT_EQ(Text(), "<fail>");
  EXPECT_FALSE(CCondElemIterator(impl_).Valid());
  EXPECT_EQ(coil->UpdateOnlineState(1), 0);
  coil->SetDeleted(true);
  EXPECT_TRUE(a->IsDeleted());
  EXPECT_TRUE(b->IsDeleted());
}

// ---- condition text ----

// AND( E1.0, OR( E1.1, NOT E1.2 ) ) assigned to A1.0.
class FupTextTest : public FupElementsTest {
 protected:
  // The base has to run first, since it creates net_. The boxes are linked but not installed, so
  // each test chooses its own head and can still change the network.
  void SetUp() override {
    FupElementsTest::SetUp();
    andBox_ = net_->Box("Fup AND Element");
    orBox_ = net_->Box("Fup OR Element");
    FupNet::Text(andBox_->Input(1), "E1.0");
    FupNet::Feed(andBox_->Input(2), orBox_);
    FupNet::Text(orBox_->Input(1), "E1.1");
    FupNet::Text(orBox_->Input(2), "E1.2");
    orBox_->Input(2)->SetPinKind(zemFUPNegConnectElement);
  }
  CFupBoxImpl* andBox_ = nullptr;
  CFupBoxImpl* orBox_ = nullptr;
};

// The same network in three forms. The OR stands in parentheses because it feeds an input of the
// AND, while the AND directly under the assignment has none. Without zemNewForms the target is
// written before "(=)" instead of inside COIL.
TEST_F(FupTextTest, LogicUnderAnAssignment) {
  CFupBoxImpl* coil = Assign(andBox_);
  const std::string id = std::to_string(coil->Id());
  struct Case {
    LONG options;
    std::string text;
  } cases[] = {
      {zemNewForms, R"(COIL ( =, #"A1.0"# ) :=#"E1.0"# AND (#"E1.1"# OR NOT #"E1.2"# ))"},
      {zemNewForms | zemShortOPs, R"(COIL ( =, #"A1.0"# ) :=#"E1.0"# &(#"E1.1"# |!#"E1.2"# ))"},
      {0, R"(#"A1.0"# (=) :=#"E1.0"# AND (#"E1.1"# OR NOT #"E1.2"# ))"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.options), c.text) << c.options;
  EXPECT_NE(Text(zemNewForms | zemIDs).find("COIL ( =, "), std::string::npos);
  // With zemIDs the box id follows the closing parenthesis after an "@".
  EXPECT_NE(Text(zemNewForms | zemIDs).find(")@" + id + " "), std::string::npos);
}

// The operand of the pin replaces the one at the XOR's input 1, so M1.0 disappears and the text
// reads E1.1 XOR M1.1. The OR is now the top box and loses its parentheses; the XOR below it gets
// them.
TEST_F(FupTextTest, OrUnderAnAssignmentHasNoParenthesesAndXorItsOperator) {
  CFupBoxImpl* xorBox = net_->Box("Fup XOR Element");
  FupNet::Text(xorBox->Input(1), "M1.0");
  FupNet::Text(xorBox->Input(2), "M1.1");
  ASSERT_TRUE(FupLinkBox(xorBox, orBox_->Input(1)));  // E1.1 moves to the XOR's input 1
  Assign(orBox_);
  EXPECT_EQ(Text(), R"(COIL ( =, #"A1.0"# ) :=(#"E1.1"# XOR #"M1.1"# )OR NOT #"E1.2"# )");
}

// An assignment is written only at the start of a text. Called with "x" already there, it adds
// nothing, not even the logic that feeds it.
TEST_F(FupTextTest, AssignmentWritesOnlyIntoAnEmptyText) {
  CFupBoxImpl* coil = Assign(andBox_);
  std::string text = "x";
  FupWalk walk;
  coil->WriteFupText(text, walk);
  EXPECT_EQ(text, "x");
}

// With an input, the text is just that of the input, closed by a parenthesis; once the pin is
// removed, the fixed form "COIL()" is left.
TEST_F(FupElementsTest, EmptyAssignmentTexts) {
  CFupBoxImpl* coil = net_->Box("TargetElement EMPTY");
  FupNet::Text(coil->Input(1), "E1.0");
  net_->Install(coil);
  EXPECT_EQ(Text(), R"(#"E1.0"# )");
  coil->Inputs()->Remove(coil->Input(1));
  EXPECT_EQ(Text(), "COIL()");
}

// Options of 0 still give the COIL form here, unlike "=", which then writes its target first.
TEST_F(FupElementsTest, TimerCoilWritesItsValueOperand) {
  CFupBoxImpl* coil = net_->Box("Coil SI");
  coil->InstanceOperand()->SetText("T1", false);
  FupNet::Text(coil->Input(1), "E1.0");
  FupNet::Text(coil->Input(2), "T#1S");
  net_->Install(coil);
  const std::string text = Text(0);
  // rfind with position 0 tests for a prefix: it finds a match only at the very start.
  EXPECT_EQ(text.rfind("COIL ( SI, ", 0), 0u) << text;
  EXPECT_NE(text.find(R"(:=#"E1.0"# )"), std::string::npos) << text;
}

// Feeds one AND from three kinds of box. In the new form each has its keyword, and the midline is
// joined to its own input with AND. With options 0 the comparator turns into an infix expression,
// while edge and midline keep their keyword text inside the operand marks.
TEST_F(FupElementsTest, ComparatorEdgeAndMidlineTexts) {
  CFupBoxImpl* cmp = net_->Box("Fup Compare Element CMP>");
  FupNet::Text(cmp->Input(1), "MW1");
  FupNet::Text(cmp->Input(2), "MW2");
  CFupBoxImpl* edge = net_->Box("Fup EdgeElementPOS");
  edge->InstanceOperand()->SetText("M9.0", false);
  FupNet::Text(edge->Input(1), "E2.0");
  CFupBoxImpl* mid = net_->Box("MidlineElement#");
  mid->InstanceOperand()->SetText("M8.0", false);
  CFupBoxImpl* andBox = net_->Box("Fup AND Element", 3);
  FupNet::Feed(andBox->Input(1), cmp);
  FupNet::Feed(andBox->Input(2), edge);
  FupNet::Feed(andBox->Input(3), mid);
  FupNet::Text(mid->Input(1), "E3.0");
  Assign(andBox);
  EXPECT_EQ(Text(),
            R"(COIL ( =, #"A1.0"# ) :=(COMPARE ( >, #"MW1"# , #"MW2"# ) )AND )"
            R"((EDGE ( POS, #"E2.0"# , #"M9.0"# ) )AND (#"E3.0"# AND MIDLINE ( #, #"M8.0"#  ) ))");
  // The longer raw string delimiter is needed because the expected text itself contains a
  // parenthesis followed by a quote, which would end a plain raw string.
  EXPECT_EQ(Text(0), R"x(#"A1.0"# (=) :=(#"MW1"# > #"MW2"# )AND (#"EDGE ( POS, #"E2.0"# , #"M9.0"# )"# )AND )x"
                     R"x((#"E3.0"# AND #"MIDLINE ( #, #"M8.0"#  )"# ))x");
}

// The parameters don't simply follow the pin lists: after INSTANCE comes the first input, then Q
// with an empty value, then the other inputs, then the outputs. zemLongParams adds direction and
// type to each name, and with options 0 the whole box shrinks to the operand "BOX".
TEST_F(FupElementsTest, FunctionBoxTextWithAndWithoutLongParams) {
  CFupBoxImpl* box = net_->Box("FunctionElement S_IMPULS");
  box->InstanceOperand()->SetText("T1", false);
  FupNet::Text(box->Input(1), "E1.0");
  FupNet::Text(box->Input(2), "T#1S");
  FupNet::Text(box->Input(3), "E1.1");
  box->Outputs()->At(0)->Operand()->SetText("MW10", false);
  box->Outputs()->At(1)->Operand()->SetText("MW12", false);
  Assign(box);
  EXPECT_EQ(Text(), R"(COIL ( =, #"A1.0"# ) :=FUNCTION(S_IMPULS, INSTANCE := #"T1"# , S := #"E1.0"# , Q := , )"
                    R"(TW := #"T#1S"# , R := #"E1.1"# , DUAL := #"MW10"# , DEZ := #"MW12"# ))");
  const std::string longText = Text(zemNewForms | zemLongParams);
  for (const char* part : {"S / IN : BOOL := ", "Q / OUT : BOOL := , ", "TW / IN : Y4TIME := ",
                           "DUAL / OUT : WORD := "})
    EXPECT_NE(longText.find(part), std::string::npos) << part << " in " << longText;
  EXPECT_EQ(Text(0), R"(#"A1.0"# (=) :=#"BOX"#)");
}

TEST_F(FupElementsTest, FunctionBoxWithoutInstanceWritesNoInstancePart) {
  CFupBoxImpl* box = net_->Box("FunctionElement ADD_I");
  Assign(box);
  const std::string text = Text();
  EXPECT_EQ(text.find("INSTANCE"), std::string::npos) << text;
  EXPECT_NE(text.find("FUNCTION(ADD_I, "), std::string::npos) << text;
}

// The refusal has two parts that clients see: E_FAIL as the result and the exact message in the
// error info.
TEST_F(FupElementsTest, BoolStringStaysRefusedForFbd) {
  CFupBoxImpl* andBox = net_->Box("Fup AND Element");
  Assign(andBox);
  Bstr text;
  EXPECT_EQ(cond_->GetBoolString(zemNewForms, &text), E_FAIL);
  EXPECT_EQ(test::LastErrorText(), "Language does not support the ASCII string representation!");
}

// ---- element iterator ----

TEST_F(FupTextTest, IteratorCollectsDepthFirst) {
  CFupBoxImpl* coil = Assign(andBox_);
  std::vector<CElement*> expected = {coil,
                                     coil->Input(1),
                                     andBox_,
                                     andBox_->Input(1),
                                     andBox_->Input(1)->Operand(),
                                     andBox_->Input(2),
                                     orBox_,
                                     orBox_->Input(1),
                                     orBox_->Input(1)->Operand(),
                                     orBox_->Input(2),
                                     orBox_->Input(2)->Operand(),
                                     orBox_->OperatorOperand(),
                                     andBox_->OperatorOperand(),
                                     coil->OperatorOperand(),
                                     coil->InstanceOperand()};
  const CCondElemIterator all(impl_);
  EXPECT_TRUE(all.Valid());
  EXPECT_EQ(all.Elements(), expected);
  // The object list leaves out the head's own operands.
  expected.resize(expected.size() - 2);
  EXPECT_EQ(CCondElemIterator(impl_, true).Elements(), expected);
}

// Valid but empty: a head that is no assignment counts as a normal case, unlike a circle, which
// makes the iterator invalid.
TEST_F(FupTextTest, IteratorCollectsNothingUnderAHeadThatIsNoAssignment) {
  net_->Install(andBox_);
  const CCondElemIterator all(impl_);
  EXPECT_TRUE(all.Valid());
  EXPECT_EQ(all.Count(), 0u);
}

// ---- online state ----

// A node whose inputs are fed by comparators with the given states (a
// comparator answers its own state).
LONG NodeState(FupNet& net, const char* type, std::vector<LONG> states, bool negateFirst = false) {
  CFupBoxImpl* node = net.Box(type, static_cast<LONG>(states.size()));
  for (size_t i = 0; i < states.size(); ++i) {
    CFupBoxImpl* cmp = net.Box("Fup Compare Element CMP>");
    cmp->SetOnlineStateSelf(states[i]);
    FupNet::Feed(node->Input(static_cast<LONG>(i) + 1), cmp);
  }
  if (negateFirst) node->Input(1)->SetPinKind(zemFUPNegConnectElement);
  return node->UpdateOnlineState(1);
}

// State 1 is active, 2 is inactive, and 0 is neither. For AND a 2 decides, so {0,2} gives 2, while
// {1,0} stays 0. For OR a 1 decides, and 2 needs both inputs at 2. For XOR the order of the inputs
// counts: {0,1} gives 1 but {1,0} gives 0.
TEST_F(FupElementsTest, LogicBoxOnlineStates) {
  struct Case {
    const char* type;
    std::vector<LONG> in;
    LONG out;
  } cases[] = {
      {"Fup AND Element", {0, 2}, 2}, {"Fup AND Element", {1, 1}, 1}, {"Fup AND Element", {1, 0}, 0},
      {"Fup OR Element", {0, 2}, 0},  {"Fup OR Element", {2, 0}, 0},  {"Fup OR Element", {0, 1}, 1},
      {"Fup OR Element", {2, 2}, 2},  {"Fup XOR Element", {1, 2}, 1}, {"Fup XOR Element", {1, 1}, 2},
      {"Fup XOR Element", {0, 1}, 1}, {"Fup XOR Element", {2, 0}, 0}, {"Fup XOR Element", {1, 0}, 0},
  };
  // The message prints the first two states, so each row needs at least two.
  for (const Case& c : cases)
    EXPECT_EQ(NodeState(*net_, c.type, c.in), c.out) << c.type << " " << c.in[0] << "," << c.in[1];
}

// The swap takes place before the node combines its inputs: {2,1} is seen as {1,1}, so AND gives
// 1, and {1,2} is seen as {2,2}, so OR gives 2.
TEST_F(FupElementsTest, NegatedPinSwapsActiveAndInactive) {
  EXPECT_EQ(NodeState(*net_, "Fup AND Element", {2, 1}, true), 1);
  EXPECT_EQ(NodeState(*net_, "Fup OR Element", {1, 2}, true), 2);
  EXPECT_EQ(NodeState(*net_, "Fup OR Element", {0, 2}, true), 0) << "0 stays 0";
}

TEST_F(FupElementsTest, ComparatorStateDoesNotDependOnItsInputs) {
  CFupBoxImpl* cmp = net_->Box("Fup Compare Element CMP>");
  cmp->SetOnlineStateSelf(1);
  EXPECT_EQ(cmp->UpdateOnlineState(2), 1);
  EXPECT_EQ(cmp->UpdateOnlineState(0), 1);
}

// Setting the state of the box also sets it on TW and on the first output. The bool input S keeps
// 0, as its state isn't taken from the box.
TEST_F(FupElementsTest, NodeStatePassesToPinsThatAreNoBool) {
  CFupBoxImpl* box = net_->Box("FunctionElement S_IMPULS");
  box->SetOnlineStateSelf(1);
  EXPECT_EQ(box->Input(2)->OnlineSelf(), 1) << "TW";
  EXPECT_EQ(box->Input(1)->OnlineSelf(), 0) << "S is bool";
  EXPECT_EQ(box->Outputs()->At(0)->OnlineSelf(), 1);
}

// The states travel upwards: both comparators at 1 make the AND answer 1, which becomes the coil's
// incoming state. When c2 turns to 2 the AND gives 2, and the coil's incoming state follows
// although its own state is still 1.
TEST_F(FupElementsTest, AssignmentTakesThePowerFlowOfItsLineInput) {
  CFupBoxImpl* andBox = net_->Box("Fup AND Element");
  CFupBoxImpl* c1 = net_->Box("Fup Compare Element CMP>");
  CFupBoxImpl* c2 = net_->Box("Fup Compare Element CMP>");
  FupNet::Feed(andBox->Input(1), c1);
  FupNet::Feed(andBox->Input(2), c2);
  CFupBoxImpl* coil = Assign(andBox);
  c1->SetOnlineStateSelf(1);
  c2->SetOnlineStateSelf(1);
  coil->SetOnlineStateSelf(1);
  impl_->UpdatePowerFlow();
  EXPECT_EQ(coil->OnlineIn(), 1);
  EXPECT_EQ(andBox->OnlineOut(), 1);
  c2->SetOnlineStateSelf(2);
  impl_->UpdatePowerFlow();
  EXPECT_EQ(coil->OnlineIn(), 2);
}

// ---- condition XML ----

// The network body of the condition XML in the short form without ids.
std::string Body(CCondition* c, LONG options = test::kShortCore) {
  c->Options().Set(options);
  std::string xml;
  if (FAILED(c->WriteXml(&xml))) return "<fail>";
  const size_t open = xml.find("<Z9>");
  const size_t close = xml.rfind("</Z9>");
  if (open == std::string::npos || close == std::string::npos) return xml;
  return xml.substr(open + 4, close - open - 4);
}

// A pin with an operand becomes a contact, and a negated one carries IN="y". GetXmlString takes
// the options as an argument, and without the short form the same elements get their long names.
TEST_F(FupTextTest, LogicUnderAnAssignmentAsXml) {
  Assign(andBox_);
  EXPECT_EQ(Body(impl_), R"(<A N="="><LI><AN><C><O N="E1.0"/></C><OR><C><O N="E1.1"/></C><C IN="y"><O N="E1.2"/></C>)"
                         R"(</OR></AN></LI><I><O N="A1.0"/></I></A>)");
  Bstr xml;
  ASSERT_EQ(cond_->GetXmlString(static_cast<StringOptionsConstants>(zemXMLNoIDs), &xml), S_OK);
  EXPECT_NE(tk::com::BstrToUtf8(xml).find(R"(<ASSIGN Name="="><LINEIN Name=""><AND><CONTACT>)"), std::string::npos);
}

// Where a box feeds the negated pin there is no contact to carry IN="y", so the OR is wrapped in
// an NO element instead.
TEST_F(FupTextTest, NegatedPinFedByABoxWritesNot) {
  andBox_->Input(2)->SetPinKind(zemFUPNegConnectElement);
  Assign(andBox_);
  EXPECT_EQ(Body(impl_), R"(<A N="="><LI><AN><C><O N="E1.0"/></C><NO><OR><C><O N="E1.1"/></C><C IN="y"><O N="E1.2"/>)"
                         R"(</C></OR></NO></AN></LI><I><O N="A1.0"/></I></A>)");
}

// An AND with one input adds nothing to the logic, so by default its contact is written directly
// into the line. With the factory switch off, the same network shows the AN element around it.
TEST_F(FupElementsTest, SingleInputAndIsTransparentWithTheFactorySwitch) {
  CFupBoxImpl* andBox = net_->Box("Fup AND Element", 1);
  FupNet::Text(andBox->Input(1), "E1.0");
  Assign(andBox);
  const std::string bare = R"(<A N="="><LI><C><O N="E1.0"/></C></LI><I><O N="A1.0"/></I></A>)";
  EXPECT_EQ(Body(impl_), bare);
  impl_->SetFupFactorySwitch(false);
  EXPECT_EQ(Body(impl_), R"(<A N="="><LI><AN><C><O N="E1.0"/></C></AN></LI><I><O N="A1.0"/></I></A>)");
}

// Both are written as BC elements with empty line elements, and their inputs follow as IP
// parameters. The edge also has its instance operand in I. The comparator's ">" must be escaped as
// "&gt;" in the attribute.
TEST_F(FupElementsTest, ComparatorAndEdgeAsBoxContacts) {
  CFupBoxImpl* cmp = net_->Box("Fup Compare Element CMP>");
  FupNet::Text(cmp->Input(1), "MW1");
  FupNet::Text(cmp->Input(2), "MW2");
  CFupBoxImpl* edge = net_->Box("Fup EdgeElementPOS");
  edge->InstanceOperand()->SetText("M9.0", false);
  FupNet::Text(edge->Input(1), "E2.0");
  CFupBoxImpl* orBox = net_->Box("Fup OR Element");
  FupNet::Feed(orBox->Input(1), cmp);
  FupNet::Feed(orBox->Input(2), edge);
  Assign(orBox);
  EXPECT_EQ(Body(impl_), R"(<A N="="><LI><OR><BC N="&gt;"><LI/><LO/><IP><O N="MW1"/></IP><IP><O N="MW2"/></IP></BC>)"
                         R"(<BC N="POS"><LI/><LO/><I><O N="M9.0"/></I><IP><O N="E2.0"/></IP></BC></OR></LI>)"
                         R"(<I><O N="A1.0"/></I></A>)");
}

TEST_F(FupElementsTest, FunctionBoxAsXml) {
  CFupBoxImpl* box = net_->Box("FunctionElement S_IMPULS");
  box->InstanceOperand()->SetText("T1", false);
  FupNet::Text(box->Input(1), "E1.0");
  FupNet::Text(box->Input(2), "T#1S");
  FupNet::Text(box->Input(3), "E1.1");
  box->Outputs()->At(0)->Operand()->SetText("MW10", false);
  box->Outputs()->At(1)->Operand()->SetText("MW12", false);
  Assign(box);
  EXPECT_EQ(Body(impl_), R"(<A N="="><LI><BX N="S_IMPULS"><LI><C><O N="E1.0"/></C></LI><LO/><I><O N="T1"/></I>)"
                         R"(<IP><C><O N="T#1S"/></C></IP><IP><C><O N="E1.1"/></C></IP><OP><O N="MW10"/></OP>)"
                         R"(<OP><O N="MW12"/></OP></BX></LI><I><O N="A1.0"/></I></A>)");
  // Without the core-only switch the parameters carry their names and types.
  const std::string full = Body(impl_, zemXMLShortForm | zemXMLNoIDs);
  // The type name is in lower case here, whereas the condition text with zemLongParams has Y4TIME.
  EXPECT_NE(full.find(R"(<IP N="TW" Ty="y4time">)"), std::string::npos) << full;
  EXPECT_NE(full.find(R"(<LI N="S">)"), std::string::npos) << full;
}

// An empty assignment has no target to write, so over a function box its A element is left out and
// the body starts with the box itself.
TEST_F(FupElementsTest, EmptyAssignmentUnderAFunctionBoxWritesOnlyTheBox) {
  CFupBoxImpl* box = net_->Box("FunctionElement ADD_I");
  CFupBoxImpl* coil = net_->Box("TargetElement EMPTY");
  FupNet::Feed(coil->Input(1), box);
  net_->Install(coil);
  const std::string body = Body(impl_);
  EXPECT_EQ(body.rfind("<BX N=\"ADD_I\">", 0), 0u) << body;
  EXPECT_EQ(body.find("<A "), std::string::npos) << body;
}

// With plain logic below, the A element stays, but its name is empty and OA takes the place of the
// target operand.
TEST_F(FupElementsTest, EmptyAssignmentWritesAnOpenAssign) {
  CFupBoxImpl* coil = net_->Box("TargetElement EMPTY");
  FupNet::Text(coil->Input(1), "E1.0");
  net_->Install(coil);
  EXPECT_EQ(Body(impl_), R"(<A N=""><LI><C><O N="E1.0"/></C></LI><OA/></A>)");
}

// The XML writer has to detect the circle as well, and the client sees it as E_FAIL from the
// public call.
TEST_F(FupElementsTest, CircularLinksWriteNoXml) {
  CFupBoxImpl* a = net_->Box("Fup AND Element");
  CFupBoxImpl* b = net_->Box("Fup OR Element");
  FupNet::Feed(a->Input(1), b);
  FupNet::Feed(b->Input(1), a);
  Assign(a);
  Bstr xml;
  EXPECT_EQ(cond_->GetXmlString(static_cast<StringOptionsConstants>(test::kShortCore), &xml), E_FAIL);
}

}  // namespace fup_elements_test
}  // namespace zem
