// FBD element operations: type changes in place, the texts a replacing box
// or pin takes over, clones, copies to clipboard data and their paste into
// an empty FBD condition, drags, and the tooltips of pins and boxes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "condition/model/com/zem_data_object.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/element_iterator.h"
#include "condition/model/elements/fup_elements.h"
#include "condition/model/include/zem_interfaces.h"
#include "platform/com/com.h"
#include "platform/com/data_object.h"
#include "tests/condition/condition_test_support.h"

namespace zem {
namespace fup_element_ops_test {

using tk::com::Bstr;
using tk::com::ComPtr;
using zem::test::FupNet;
using zem::test::IdOf;
using zem::test::LastErrorText;

VARIANT Empty() {
  VARIANT v;
  VariantInit(&v);
  return v;
}

template <class I>
ComPtr<I> Face(CElement* e) {
  ComPtr<I> face;
  EXPECT_EQ(e->Unknown()->QueryInterface(I::iid, face.PutVoid()), S_OK);
  return face;
}

ComPtr<IClipboardActions> Actions(CElement* e) { return Face<IClipboardActions>(e); }

std::string TextOf(IOperand* op) {
  Bstr text;
  if (!op || FAILED(op->get_Text(&text))) return "<none>";
  return tk::com::BstrToUtf8(text);
}

// The operator text of a box through IFupBox.
std::string OperatorOf(CFupBoxImpl* box) {
  ComPtr<IOperand> op;
  if (Face<IFupBox>(box)->get_Operator(&op) != S_OK) return "<none>";
  return TextOf(op.Get());
}

// The pins of a collection through IFupConnections, one word each: the
// pin name, "!" when inverted, then "=" and the operand text or "<box>".
std::string PinsOf(IFupConnections* pins) {
  LONG n = 0;
  EXPECT_EQ(pins->get_Count(&n), S_OK);
  std::string out;
  for (LONG i = 1; i <= n; ++i) {
    ComPtr<IFupConnect> pin;
    EXPECT_EQ(pins->get_Item(i, &pin), S_OK);
    VARIANT_BOOL inverted = VARIANT_FALSE, connected = VARIANT_FALSE;
    pin->get_Inverted(&inverted);
    pin->get_IsConnected(&connected);
    ComPtr<IOperand> op;
    pin->get_Operand(&op);
    CElement* part = ElementOf(pin.Get());
    auto* fup = dynamic_cast<CFupConnect*>(part);
    out += (i > 1 ? " " : "") + (fup ? fup->GetPinName() : std::string("?")) + (inverted ? "!" : "") + "=" +
           (connected ? std::string("<box>") : TextOf(op.Get()));
  }
  return out;
}

std::string InputsOf(CFupBoxImpl* box) {
  ComPtr<IFupConnections> pins;
  EXPECT_EQ(Face<IFupBox>(box)->get_Inputs(&pins), S_OK);
  return PinsOf(pins.Get());
}

std::string OutputsOf(CFupBoxImpl* box) {
  ComPtr<IFupConnections> pins;
  EXPECT_EQ(Face<IFupBox>(box)->get_Outputs(&pins), S_OK);
  return PinsOf(pins.Get());
}

const CLIPFORMAT kXml = ZemClipboardFormat(kZemFormatXml);
const CLIPFORMAT kElementFormat = ZemClipboardFormat(kZemFormatElement);

ComPtr<ICondition3> NewCondition() {
  ComPtr<ICondition3> c;
  EXPECT_EQ(CCondition::Create(ICondition3::iid, c.PutVoid()), S_OK);
  return c;
}

// The condition text of a condition in the new forms.
std::string TextOfCondition(ICondition3* c) {
  std::string out;
  auto* impl = static_cast<CCondition*>(c);
  impl->Options().Set(zemNewForms);
  if (FAILED(impl->WriteText(&out))) return "<fail>";
  return out;
}

// The condition XML of an FBD condition in the short core form, checked
// to read back into a new FBD condition to the same text.
std::string FbdXmlReadBack(ICondition3* cond) {
  const auto options = static_cast<StringOptionsConstants>(test::kShortCore);
  Bstr xml;
  if (FAILED(cond->GetXmlString(options, &xml))) return "<no xml>";
  ComPtr<ICondition3> other = NewCondition();
  EXPECT_EQ(other->put_Language(zemFUP), S_OK);
  EXPECT_EQ(other->SetXmlString(options, xml), S_OK);
  Bstr again;
  EXPECT_EQ(other->GetXmlString(options, &again), S_OK);
  EXPECT_EQ(tk::com::BstrToUtf8(again), tk::com::BstrToUtf8(xml)) << "read back";
  return tk::com::BstrToUtf8(xml);
}

class FupOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cond_ = NewCondition();
    impl_ = static_cast<CCondition*>(cond_.Get());
    net_ = std::make_unique<FupNet>(impl_);
  }
  std::string Text() { return TextOfCondition(cond_.Get()); }
  // "=" assignment of `target` fed by `box`, installed.
  CFupBoxImpl* Assign(CFupBoxImpl* box, const char* target = "A1.0") {
    CFupBoxImpl* coil = net_->Box("TargetElement =");
    coil->InstanceOperand()->SetText(target, false);
    FupNet::Feed(coil->Input(1), box);
    net_->Install(coil);
    return coil;
  }
  // E1.0 AND (E1.1 OR NOT E1.2) into "=" A1.0.
  void BuildLogic() {
    and_ = net_->Box("Fup AND Element");
    or_ = net_->Box("Fup OR Element");
    FupNet::Text(and_->Input(1), "E1.0");
    FupNet::Feed(and_->Input(2), or_);
    FupNet::Text(or_->Input(1), "E1.1");
    FupNet::Text(or_->Input(2), "E1.2");
    or_->Input(2)->SetPinKind(zemFUPNegConnectElement);
    coil_ = Assign(and_);
  }

  ComPtr<ICondition3> cond_;
  CCondition* impl_ = nullptr;
  std::unique_ptr<FupNet> net_;
  CFupBoxImpl* and_ = nullptr;
  CFupBoxImpl* or_ = nullptr;
  CFupBoxImpl* coil_ = nullptr;
};

// ---- type changes -------------------------------------------------------------------------

TEST_F(FupOpsTest, LogicBoxesKeepTheirInputsAcrossAndOrXor) {
  BuildLogic();
  ASSERT_TRUE(and_->ChangeType(IdOf("Fup XOR Element")));
  EXPECT_EQ(and_->ElementId(), IdOf("Fup XOR Element"));
  EXPECT_EQ(OperatorOf(and_), "XOR");
  EXPECT_EQ(InputsOf(and_), "=E1.0 =<box>");
  EXPECT_EQ(Text(), R"(COIL ( =, #"A1.0"# ) :=#"E1.0"# XOR (#"E1.1"# OR NOT #"E1.2"# ))");
  ASSERT_TRUE(or_->ChangeType(IdOf("Fup AND Element")));
  ASSERT_TRUE(and_->ChangeType(IdOf("Fup OR Element")));
  EXPECT_EQ(OperatorOf(and_), ">=1");
  EXPECT_EQ(InputsOf(or_), "=E1.1 !=E1.2");
  EXPECT_EQ(Text(), R"(COIL ( =, #"A1.0"# ) :=#"E1.0"# OR (#"E1.1"# AND NOT #"E1.2"# ))");
}

struct Change {
  const char* what;
  const char* from;
  const char* to;
  // Texts of the pins before the change, in input order ("" keeps the
  // placeholder); "<box>" feeds the pin by an AND box. A new pin shows the
  // placeholder of its parameter ("??.?" bool, "..." optional, "??" other).
  std::vector<const char*> inputs;
  std::vector<const char*> outputs;
  const char* instance;
  // What the box shows after the change.
  const char* op;
  const char* inputsAfter;
  const char* outputsAfter;
  const char* instanceAfter;
};

TEST_F(FupOpsTest, TypeChangesKeepMoveOrRebuildThePins) {
  const Change changes[] = {
      {"comparator types keep both operands", "Fup Compare Element CMP>", "Fup Compare Element CMP==I",
       {"MW1", "MW2"}, {}, nullptr, "==I", "IN1=MW1 IN2=MW2", "", nullptr},
      {"edge POS to NEG keeps its bit and instance", "Fup EdgeElementPOS", "Fup EdgeElementNEG", {"M1.0"}, {},
       "M2.0", "NEG", "M_BIT=M1.0", "", "M2.0"},
      {"midline kinds", "MidlineElement#", "MidlineElementP", {"<box>"}, {}, "M3.0", "P", "=<box>", "",
       "M3.0"},
      {"timers of one shape keep their pins by name", "FunctionElement S_IMPULS", "FunctionElement S_VIMP",
       {"<box>", "T#5S", "E2.0"}, {"MW2", "MW4"}, "T1", "S_VIMP", "S=<box> TW=T#5S R=E2.0",
       "DUAL=MW2 DEZ=MW4",
       "T1"},
      {"a timer of another shape moves the line input and names", "FunctionElement S_IMPULS",
       "FunctionElement TON", {"<box>", "T#5S", "E2.0"}, {"MW2", "MW4"}, "T1", "TON", "IN=<box> PT=...",
       "ET=...",
       "T1"},
      {"a fed bool input takes the first bool parameter", "FunctionElement CTUD", "FunctionElement CTU",
       {"E1.0", "<box>", "E3.0", "", "C#5"}, {"", "MW6"}, "Z1", "CTU", "CU=E1.0 R=<box> PV=C#5", "CV=MW6",
       "Z1"},
      {"a timer coil to a plain assignment drops the time value", "Coil SI", "TargetElement =",
       {"<box>", "T#2S"}, {}, "T2", "=", "=<box>", "", "T2"},
      {"a plain assignment to a timer coil gets a time value", "TargetElement =", "Coil SI", {"<box>"}, {},
       "A2.0", "SI", "=<box> TW=??", "", "A2.0"},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    SetUp();
    CFupBoxImpl* box = net_->Box(c.from);
    ASSERT_NE(box, nullptr);
    std::vector<CFupBoxImpl*> feeders;
    for (size_t i = 0; i < c.inputs.size(); ++i) {
      CFupConnect* pin = box->Input(static_cast<LONG>(i) + 1);
      ASSERT_NE(pin, nullptr);
      const std::string text = c.inputs[i];
      if (text == "<box>") {
        CFupBoxImpl* feeder = net_->Box("Fup AND Element");
        FupNet::Text(feeder->Input(1), "E9.0");
        FupNet::Text(feeder->Input(2), "E9.1");
        FupNet::Feed(pin, feeder);
        feeders.push_back(feeder);
      } else if (!text.empty()) {
        FupNet::Text(pin, c.inputs[i]);
      }
    }
    for (size_t j = 0; j < c.outputs.size(); ++j)
      if (*c.outputs[j]) FupNet::Text(box->Outputs()->At(static_cast<LONG>(j)), c.outputs[j]);
    if (c.instance) box->InstanceOperand()->SetText(c.instance, false);
    CFupBoxImpl* top = box;
    if (box->GetBaseType() != zemTargetElement) {
      top = net_->Box("TargetElement =");
      FupNet::Feed(top->Input(1), box);
    }
    net_->Install(top);
    const LONG id = box->Id();

    ASSERT_TRUE(box->ChangeType(IdOf(c.to)));
    EXPECT_EQ(box->ElementId(), IdOf(c.to));
    EXPECT_EQ(OperatorOf(box), c.op);
    EXPECT_EQ(InputsOf(box), c.inputsAfter);
    EXPECT_EQ(OutputsOf(box), c.outputsAfter);
    ComPtr<IOperand> inst;
    Face<IFupBox>(box)->get_Instance(&inst);
    EXPECT_EQ(inst ? TextOf(inst.Get()) : std::string("<none>"),
              c.instanceAfter ? c.instanceAfter : "<none>");
    EXPECT_EQ(box->Id(), id);
    for (const auto& pin : box->Inputs()->Pins()) EXPECT_EQ(pin->OwnerBox(), box);
    // The logic that fed the box still feeds it: it is alive and written.
    for (CFupBoxImpl* feeder : feeders) {
      EXPECT_FALSE(feeder->IsDeleted());
      ASSERT_NE(feeder->OutputPin(), nullptr);
      EXPECT_EQ(feeder->OutputPin()->OwnerBox(), box);
    }
    EXPECT_NE(Text(), "<fail>");
    EXPECT_NE(FbdXmlReadBack(cond_.Get()), "<no xml>");
    if (!feeders.empty()) {
      EXPECT_NE(Text().find(R"(#"E9.0"# AND #"E9.1"#)"), std::string::npos) << Text();
    }
  }
}

TEST_F(FupOpsTest, DroppedInputsGoWithTheirOperands) {
  // A timer coil's time value has no place in a plain assignment.
  CFupBoxImpl* coil = net_->Box("Coil SI");
  coil->InstanceOperand()->SetText("T2", false);
  FupNet::Text(coil->Input(1), "E1.0");
  FupNet::Text(coil->Input(2), "T#2S");
  ComPtr<CFupConnect> time(coil->Input(2));
  ComPtr<COperand> value(time->Operand());
  net_->Install(coil);
  ASSERT_TRUE(coil->ChangeType(IdOf("TargetElement =")));
  EXPECT_TRUE(time->IsDeleted());
  EXPECT_TRUE(value->IsDeleted());
  EXPECT_EQ(impl_->FindElement(time->Id()), nullptr);
  EXPECT_EQ(impl_->FindElement(value->Id()), nullptr);
  EXPECT_EQ(Text(), R"(COIL ( =, #"T2"# ) :=#"E1.0"# )");

  // A plain assignment becomes the empty one: no operator, no instance, no
  // id, out of the index.
  SetUp();
  CFupBoxImpl* andBox = net_->Box("Fup AND Element");
  FupNet::Text(andBox->Input(1), "E1.0");
  FupNet::Text(andBox->Input(2), "E1.1");
  CFupBoxImpl* assign = Assign(andBox);
  const LONG id = assign->Id();
  ASSERT_NE(impl_->FindElement(id), nullptr);
  ASSERT_TRUE(assign->ChangeType(zemTargetElementEMPTY));
  EXPECT_EQ(assign->Id(), 0);
  EXPECT_EQ(impl_->FindElement(id), nullptr);
  EXPECT_EQ(assign->OperatorOperand(), nullptr);
  EXPECT_EQ(assign->InstanceOperand(), nullptr);
  EXPECT_EQ(InputsOf(assign), "=<box>");
  // And back: a new id in the index.
  ASSERT_TRUE(assign->ChangeType(IdOf("TargetElement S")));
  EXPECT_LT(assign->Id(), 0);
  EXPECT_NE(impl_->FindElement(assign->Id()), nullptr);
  EXPECT_EQ(OperatorOf(assign), "S");
  ASSERT_TRUE(assign->ChangeType(IdOf("Coil SI")));
  ASSERT_NE(assign->Input(2), nullptr);
  EXPECT_EQ(impl_->FindElement(assign->Input(2)->Id()), Face<IConditionElement>(assign->Input(2)).Get());
  EXPECT_NE(FbdXmlReadBack(cond_.Get()), "<no xml>");
}

TEST_F(FupOpsTest, RefusedTypeChangesLeaveTheBoxAsItWas) {
  struct Refusal {
    const char* what;
    const char* from;
    LONG to;
    std::vector<LONG> fed;  // inputs (from 1) fed by a box
  };
  const Refusal refusals[] = {
      {"AND to a comparator", "Fup AND Element", IdOf("Fup Compare Element CMP>"), {}},
      {"AND to a coil of the same parameter counts", "Fup AND Element", IdOf("TargetElement RET"), {}},
      {"comparator to an edge", "Fup Compare Element CMP>", IdOf("Fup EdgeElementPOS"), {}},
      {"edge to a midline", "Fup EdgeElementPOS", IdOf("MidlineElement#"), {}},
      {"FBD comparator to a LAD comparator", "Fup Compare Element CMP>", IdOf("Kop Compare Element CMP>"),
       {}},
      {"function box of another family", "FunctionElement ADD_I", IdOf("FunctionElement MAX"), {}},
      {"two fed bool inputs, one bool place", "FunctionElement CTUD", IdOf("FunctionElement CTU"), {2, 3}},
      {"fed bool input, no bool place", "FunctionElement S_IMPULS", IdOf("FunctionElement TON"), {3}},
      {"assignment to a logic box", "TargetElement =", zemFUPAndElement, {}},
      {"unknown type", "Fup AND Element", 99999, {}},
      {"generic box to a logic box: another class", "FunctionElement", zemFUPAndElement, {}},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    SetUp();
    CFupBoxImpl* box = net_->Box(r.from);
    ASSERT_NE(box, nullptr);
    for (LONG i : r.fed) FupNet::Feed(box->Input(i), net_->Box("Fup AND Element"));
    CFupBoxImpl* top = box;
    if (box->GetBaseType() != zemTargetElement) top = Assign(box);
    else net_->Install(top);
    const std::string before = InputsOf(box) + "|" + OutputsOf(box) + "|" + OperatorOf(box) + "|" + Text();
    const LONG type = box->ElementId();
    box->SetValid(false);
    EXPECT_FALSE(box->ChangeType(r.to));
    EXPECT_EQ(box->ElementId(), type);
    EXPECT_EQ(InputsOf(box) + "|" + OutputsOf(box) + "|" + OperatorOf(box) + "|" + Text(), before);
    EXPECT_TRUE(box->IsValid()) << "the valid mark is set all the same";
  }
  // A box whose pins were never built changes nothing.
  CFupBoxImpl* andBox = net_->Box("Fup AND Element");
  ASSERT_TRUE(andBox->ResetPins());
  EXPECT_FALSE(andBox->ChangeType(IdOf("Fup OR Element")));
  EXPECT_EQ(andBox->ElementId(), zemFUPAndElement);
}

TEST_F(FupOpsTest, CompatibilityOfFunctionBoxes) {
  CFupBoxImpl* generic = net_->Box("FunctionElement");
  ASSERT_NE(generic, nullptr);
  // The generic box may become a logic box or a midline in any case, an
  // edge or comparator only while no box feeds it; nothing else.
  EXPECT_TRUE(generic->IsCompatibleWith(zemFUPAndElement, true));
  EXPECT_TRUE(generic->IsCompatibleWith(IdOf("MidlineElementP"), true));
  EXPECT_TRUE(generic->IsCompatibleWith(IdOf("Fup EdgeElementNEG"), true));
  EXPECT_TRUE(generic->IsCompatibleWith(IdOf("Fup Compare Element CMP>"), true));
  EXPECT_TRUE(generic->IsCompatibleWith(IdOf("FunctionElement ADD_I"), true));
  EXPECT_FALSE(generic->IsCompatibleWith(IdOf("TargetElement ="), true));
  FupNet::Feed(generic->Input(1), net_->Box("Fup AND Element"));
  EXPECT_TRUE(generic->IsCompatibleWith(zemFUPAndElement, true));
  EXPECT_TRUE(generic->IsCompatibleWith(IdOf("MidlineElementP"), true));
  EXPECT_FALSE(generic->IsCompatibleWith(IdOf("Fup EdgeElementNEG"), true));
  EXPECT_FALSE(generic->IsCompatibleWith(IdOf("Fup Compare Element CMP>"), true));
  // The generic box becomes a function box in place.
  Assign(generic);
  const LONG sr = CObjectTypeCatalog::Get().GetElementIdOfElemIdName("zemFunctionElementSR");
  ASSERT_TRUE(generic->ChangeType(sr));
  EXPECT_EQ(OperatorOf(generic), "SR");
  EXPECT_EQ(InputsOf(generic), "S=<box> R=...");
  EXPECT_NE(generic->InstanceOperand(), nullptr);

  // Within a family: a fed bool input needs a bool place in the new type.
  SetUp();
  CFupBoxImpl* timer = net_->Box("FunctionElement S_IMPULS");
  EXPECT_TRUE(timer->IsCompatibleWith(IdOf("FunctionElement TON"), true));
  EXPECT_FALSE(timer->IsCompatibleWith(IdOf("FunctionElement CTU"), true)) << "another family";
  EXPECT_FALSE(timer->IsCompatibleWith(IdOf("Fup AND Element"), false));
  FupNet::Feed(timer->Input(3), net_->Box("Fup AND Element"));
  EXPECT_FALSE(timer->IsCompatibleWith(IdOf("FunctionElement TON"), true));
  EXPECT_TRUE(timer->IsCompatibleWith(IdOf("FunctionElement S_VIMP"), true));
}

// ---- taking the texts of a replaced box or pin ------------------------------------------

TEST_F(FupOpsTest, AssignTextsTakesNegationsAndTextsPinByPin) {
  CFupBoxImpl* source = net_->Box("Fup AND Element", 3);
  FupNet::Text(source->Input(1), "E1.0");
  source->Input(1)->SetPinKind(zemFUPNegConnectElement);
  FupNet::Feed(source->Input(2), net_->Box("Fup OR Element"));
  FupNet::Text(source->Input(3), "E1.2");
  CFupBoxImpl* target = net_->Box("Fup OR Element");
  FupNet::Text(target->Input(2), "E7.7");
  target->AssignTexts(Face<IFupBox>(source).Get());
  // A logic box grows to the source's inputs; a pin fed by a box gives no
  // text.
  EXPECT_EQ(InputsOf(target), "!=E1.0 =E7.7 =E1.2");

  CFupBoxImpl* timer = net_->Box("FunctionElement S_IMPULS");
  FupNet::Text(timer->Input(2), "T#5S");
  FupNet::Text(timer->Input(3), "E2.0");
  FupNet::Text(timer->Outputs()->At(0), "MW2");
  CFupBoxImpl* other = net_->Box("FunctionElement S_VIMP");
  other->AssignTexts(Face<IFupBox>(timer).Get());
  EXPECT_EQ(InputsOf(other), "S=??.? TW=T#5S R=E2.0");
  EXPECT_EQ(OutputsOf(other), "DUAL=MW2 DEZ=...");
  // A box with fewer pins takes what fits.
  CFupBoxImpl* edge = net_->Box("Fup EdgeElementPOS");
  edge->AssignTexts(Face<IFupBox>(timer).Get());
  EXPECT_EQ(InputsOf(edge), "M_BIT=??.?");
  edge->AssignTexts(nullptr);
}

TEST_F(FupOpsTest, CopyFromPinTakesTheSymbolOrTheAbsoluteText) {
  CFupBoxImpl* source = net_->Box("Fup AND Element");
  source->Input(1)->SetPinKind(zemFUPNegConnectElement);
  source->Input(1)->Operand()->SetTexts("Start", "Start", "E1.0");
  source->Input(1)->Operand()->SetValid(true);  // as the client's check leaves it
  FupNet::Feed(source->Input(2), net_->Box("Fup OR Element"));
  CFupBoxImpl* target = net_->Box("Fup AND Element");
  CFupConnect* pin = target->Input(1);
  ComPtr<IFupConnect> from = Face<IFupConnect>(source->Input(1));

  ASSERT_TRUE(pin->CopyFromPin(from.Get()));
  EXPECT_EQ(pin->Operand()->Text(), "E1.0");
  EXPECT_TRUE(pin->IsNegated());
  ASSERT_EQ(cond_->put_SymbolicLeading(VARIANT_TRUE), S_OK);
  ASSERT_TRUE(target->Input(2)->CopyFromPin(from.Get()));
  EXPECT_EQ(target->Input(2)->Operand()->Text(), "Start");

  // A pin fed by a box has no text to give: nothing changes.
  FupNet::Text(target->Input(2), "E5.5");
  EXPECT_FALSE(target->Input(2)->CopyFromPin(Face<IFupConnect>(source->Input(2)).Get()));
  EXPECT_EQ(target->Input(2)->Operand()->Text(), "E5.5");
  EXPECT_FALSE(target->Input(2)->CopyFromPin(nullptr));
}

// ---- clones -------------------------------------------------------------------------------

TEST_F(FupOpsTest, ClonesCopyOperandsAndPinsButNotTheNetworkBehind) {
  BuildLogic();
  CFupBoxImpl* timer = net_->Box("FunctionElement S_IMPULS");
  timer->InstanceOperand()->SetText("T1", false);
  FupNet::Text(timer->Input(2), "T#5S");
  FupNet::Feed(timer->Input(3), net_->Box("Fup AND Element"));
  FupNet::Text(timer->Outputs()->At(1), "MW4");
  CFupBoxImpl* cmp = net_->Box("Fup Compare Element CMP>=I");
  FupNet::Text(cmp->Input(1), "MW1");
  FupNet::Text(cmp->Input(2), "MW2");
  CFupBoxImpl* edge = net_->Box("Fup EdgeElementNEG");
  CFupBoxImpl* mid = net_->Box("MidlineElementN");
  for (CFupBoxImpl* box : {and_, or_, coil_, timer, cmp, edge, mid}) {
    SCOPED_TRACE(box->ElementId());
    ComPtr<IUnknown> object = box->CreateClone();
    auto* copy = dynamic_cast<CFupBoxImpl*>(ElementOf(object.Get()));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, box);
    EXPECT_EQ(typeid(*copy), typeid(*box));
    EXPECT_TRUE(copy->IsClone());
    EXPECT_EQ(copy->Condition(), nullptr);
    EXPECT_EQ(copy->ElementId(), box->ElementId());
    EXPECT_EQ(copy->Id(), box->Id());
    EXPECT_EQ(copy->OutputName(), box->OutputName());
    EXPECT_EQ(OperatorOf(copy), OperatorOf(box));
    EXPECT_NE(copy->OperatorOperand(), box->OperatorOperand());
    EXPECT_EQ(copy->OperatorOperand()->GetOwnerElement(), copy);
    EXPECT_EQ(copy->OutputPin(), nullptr);
    EXPECT_EQ(copy->Inputs()->GetCount(), box->Inputs()->GetCount());
    EXPECT_EQ(copy->Outputs()->GetCount(), box->Outputs()->GetCount());
    for (CFupConnections* pins : {copy->Inputs(), copy->Outputs()})
      for (const auto& pin : pins->Pins()) {
        EXPECT_TRUE(pin->IsClone());
        EXPECT_EQ(pin->OwnerBox(), copy);
        EXPECT_FALSE(pin->IsConnected());
        ASSERT_NE(pin->Operand(), nullptr);
        EXPECT_EQ(pin->Operand()->GetOwnerElement(), pin.Get());
      }
    EXPECT_EQ(copy->GetOperandChecker(), nullptr) << "a copy checks nothing";
    // A copy answers the drag effects of its source.
    LONG effects = 0, sourceEffects = 0;
    EXPECT_EQ(Actions(copy)->get_AllowedDragEffects(Empty(), &effects), S_OK);
    EXPECT_EQ(Actions(box)->get_AllowedDragEffects(Empty(), &sourceEffects), S_OK);
    EXPECT_EQ(effects, sourceEffects);
    copy->SetDeleted(true);
  }
  // Texts by position; a pin fed by a box is copied as an empty operand of
  // its parameter that cannot be edited.
  ComPtr<IUnknown> object = timer->CreateClone();
  auto* copy = dynamic_cast<CFupBoxImpl*>(ElementOf(object.Get()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(InputsOf(copy), "S= TW=T#5S R=");
  EXPECT_EQ(OutputsOf(copy), "DUAL= DEZ=MW4");
  EXPECT_EQ(copy->InstanceOperand()->Text(), "T1");
  COperand* placeholder = copy->Input(3)->Operand();
  EXPECT_TRUE(placeholder->IsClone());
  EXPECT_FALSE(placeholder->Editable());
  EXPECT_EQ(placeholder->DataType(), "bool");
  EXPECT_LT(placeholder->Id(), 0);
  EXPECT_TRUE(copy->Input(2)->Operand()->Editable());
  copy->SetDeleted(true);

  // Pins: a negated pin stays negated; a pin fed by a box gets the empty
  // operand.
  ComPtr<IUnknown> negated = or_->Input(2)->CreateClone();
  auto* pinCopy = dynamic_cast<CFupConnect*>(ElementOf(negated.Get()));
  ASSERT_NE(pinCopy, nullptr);
  EXPECT_TRUE(pinCopy->IsNegated());
  EXPECT_EQ(pinCopy->Operand()->Text(), "E1.2");
  EXPECT_EQ(pinCopy->OwnerBox(), nullptr);
  ComPtr<IUnknown> fed = and_->Input(2)->CreateClone();
  pinCopy = dynamic_cast<CFupConnect*>(ElementOf(fed.Get()));
  ASSERT_NE(pinCopy, nullptr);
  EXPECT_FALSE(pinCopy->IsConnected());
  ASSERT_NE(pinCopy->Operand(), nullptr);
  EXPECT_EQ(pinCopy->Operand()->Text(), "");
  EXPECT_FALSE(pinCopy->Operand()->Editable());
  // The originals are untouched.
  EXPECT_EQ(and_->Input(2)->SourceBox(), or_);
  EXPECT_EQ(Text(), R"(COIL ( =, #"A1.0"# ) :=#"E1.0"# AND (#"E1.1"# OR NOT #"E1.2"# ))");
}

TEST_F(FupOpsTest, ClonesLackingTheirOperandAreDiscarded) {
  BuildLogic();
  // A box without operator operand.
  and_->SetOperator(nullptr, false, true);
  EXPECT_EQ(and_->CreateClone().Get(), nullptr);
  // The empty assignment has none at all.
  CFupBoxImpl* empty = net_->Box("TargetElement EMPTY");
  EXPECT_EQ(empty->CreateClone().Get(), nullptr);
  // A pin with neither operand nor box.
  or_->Input(1)->AssignOperand(nullptr, false, true);
  EXPECT_EQ(or_->Input(1)->CreateClone().Get(), nullptr);
  // Their copies fail.
  ASSERT_EQ(cond_->put_WorkMode(zemEdit), S_OK);
  ComPtr<IDataObject> data;
  EXPECT_EQ(Actions(and_)->Copy(Empty(), &data), E_FAIL);
  EXPECT_EQ(data.Get(), nullptr);
  EXPECT_EQ(Actions(or_->Input(1))->Copy(Empty(), &data), E_FAIL);
  EXPECT_EQ(data.Get(), nullptr);
}

// ---- the clipboard --------------------------------------------------------------------------

// The condition XML of `data` in a new FBD condition: pasted into its
// empty network where an element of it takes the paste (logic at the empty
// assignment's input, a network with a real target in place of the empty
// assignment); a lone assignment or a lone input, which no element of an
// empty network takes, read as the document it is. `pasted` tells which.
ComPtr<ICondition3> PasteIntoEmptyFbd(IDataObject* data, bool* pasted = nullptr) {
  ComPtr<ICondition3> target = NewCondition();
  EXPECT_EQ(target->put_Language(zemFUP), S_OK);
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = tk::com::Utf8ToBstr(test::DataXml(data));
  const HRESULT hr = test::PasteIntoEmptyNetwork(target.Get(), kXml, text);
  if (pasted) *pasted = hr == S_OK;
  if (hr == S_FALSE) {
    EXPECT_EQ(target->SetXmlString(static_cast<StringOptionsConstants>(0), text.bstrVal), S_OK);
  } else {
    EXPECT_EQ(hr, S_OK);
  }
  VariantClear(&text);
  return target;
}

TEST_F(FupOpsTest, CopiedElementsPasteAsTheSmallestNetwork) {
  BuildLogic();
  CFupBoxImpl* timer = net_->Box("FunctionElement S_IMPULS");
  timer->InstanceOperand()->SetText("T1", false);
  FupNet::Text(timer->Input(1), "E4.0");
  FupNet::Text(timer->Input(2), "T#5S");
  CFupBoxImpl* cmp = net_->Box("Fup Compare Element CMP>=I");
  FupNet::Text(cmp->Input(1), "MW1");
  FupNet::Text(cmp->Input(2), "MW2");
  const std::string before = Text();
  struct Case {
    const char* what;
    CElement* element;
    const char* text;  // of the pasted condition
    bool pastes;       // an element of an empty network takes the XML
  } cases[] = {
      // The empty operand in place of the logic behind a pin reads back as
      // the placeholder.
      {"logic box with the box behind it left out", and_, R"(#"E1.0"# AND #"??.?"# )", true},
      {"logic box", or_, R"(#"E1.1"# OR NOT #"E1.2"# )", true},
      // A lone assignment and a lone input are no sub-condition.
      {"assignment", coil_, R"(COIL ( =, #"A1.0"# ) :=#"??.?"# )", false},
      {"comparator", cmp, R"(COMPARE ( >=I, #"MW1"# , #"MW2"# ) )", true},
      {"function box", timer,
       "FUNCTION(S_IMPULS, INSTANCE := #\"T1\"# , S := #\"E4.0\"# , Q := , TW := "
       "#\"T#5S\"# , R := #\"...\"# , DUAL := #\"...\"# , DEZ := #\"...\"# )",
       true},
      {"negated pin", or_->Input(2), R"(NOT #"E1.2"# )", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VARIANT_BOOL can = VARIANT_FALSE;
    EXPECT_EQ(Actions(c.element)->CanCopy(Empty(), &can), S_OK);
    ComPtr<IDataObject> data;
    ASSERT_EQ(Actions(c.element)->Copy(Empty(), &data), S_OK);
    ASSERT_TRUE(data);
    EXPECT_EQ(test::DataFormats(data.Get()), (std::vector<CLIPFORMAT>{kXml, kElementFormat}));
    bool pasted = false;
    ComPtr<ICondition3> target = PasteIntoEmptyFbd(data.Get(), &pasted);
    EXPECT_EQ(pasted, c.pastes);
    EXPECT_EQ(TextOfCondition(target.Get()), c.text) << test::DataXml(data.Get());
    // The clone on the data is closed when the data go.
    ComPtr<IConditionElement> clone = test::DataElement(data.Get());
    ASSERT_TRUE(clone);
    ElementConstants type{};
    EXPECT_EQ(clone->get_Type(&type), S_OK);
    EXPECT_EQ(type, c.element->GetBaseType());
    data = nullptr;
    EXPECT_EQ(clone->get_Type(&type), E_UNEXPECTED);
  }
  EXPECT_EQ(Text(), before) << "the copied network is left as it was";
}

TEST_F(FupOpsTest, CopyRulesOfAssignmentsAndFedPins) {
  ComPtr<IDataObject> data;
  VARIANT_BOOL can = VARIANT_TRUE;
  // Assignments are copied only with explicit targets.
  ASSERT_EQ(cond_->put_NoExplicitTarget(VARIANT_TRUE), S_OK);
  BuildLogic();
  EXPECT_EQ(Actions(coil_)->CanCopy(Empty(), &can), S_FALSE);
  LONG effects = -1;
  EXPECT_EQ(Actions(coil_)->get_AllowedDragEffects(Empty(), &effects), S_FALSE);
  EXPECT_EQ(effects, 0);
  EXPECT_EQ(Actions(and_)->CanCopy(Empty(), &can), S_OK);
  SetUp();
  BuildLogic();
  EXPECT_EQ(Actions(coil_)->CanCopy(Empty(), &can), S_OK);
  // A pin fed by a box hands over to the copy of the boxes behind it, also
  // at a later input; outside edit mode it fails.
  CFupConnect* fed = and_->Input(2);
  EXPECT_EQ(Actions(fed)->Copy(Empty(), &data), S_OK) << LastErrorText();
  EXPECT_TRUE(data);
  data = nullptr;
  EXPECT_EQ(Actions(fed)->get_DragDropData(Empty(), &data), S_OK);
  EXPECT_TRUE(fed->dragSource);
  ComPtr<IConditionElement> left;
  EXPECT_EQ(Actions(fed)->Dropped(1, Empty(), &left), S_OK);
  EXPECT_FALSE(fed->dragSource);
  data = nullptr;
  ASSERT_EQ(cond_->put_WorkMode(zemOnline), S_OK);
  EXPECT_EQ(Actions(fed)->Copy(Empty(), &data), E_FAIL);
  EXPECT_EQ(data.Get(), nullptr);
  // Other elements copy in any mode.
  EXPECT_EQ(Actions(and_)->Copy(Empty(), &data), S_OK);
  EXPECT_TRUE(data);
  // The empty assignment is never copied.
  SetUp();
  CFupBoxImpl* andBox = net_->Box("Fup AND Element");
  CFupBoxImpl* empty = net_->Box("TargetElement EMPTY");
  FupNet::Feed(empty->Input(1), andBox);
  net_->Install(empty);
  EXPECT_EQ(Actions(empty)->CanCopy(Empty(), &can), S_FALSE);
  EXPECT_EQ(Actions(empty)->Copy(Empty(), &data), E_FAIL);
}

TEST_F(FupOpsTest, DragDataMarkTheSourceUntilTheDropIsReported) {
  BuildLogic();
  for (CElement* source : {static_cast<CElement*>(or_), static_cast<CElement*>(or_->Input(1))}) {
    ComPtr<IDataObject> data;
    ASSERT_EQ(Actions(source)->get_DragDropData(Empty(), &data), S_OK);
    ASSERT_TRUE(data);
    EXPECT_TRUE(source->dragSource);
    EXPECT_TRUE(impl_->IsDragInProgress());
    LONG effects = 0;
    ComPtr<IClipboardActions> clone = test::DataElement(data.Get()).As<IClipboardActions>();
    EXPECT_EQ(clone->get_AllowedDragEffects(Empty(), &effects), S_OK);
    // A box may be moved (it is removed at its source); a pin holding an
    // operand only copied.
    EXPECT_EQ(effects, source == or_ ? 3 : 1);
    ComPtr<IConditionElement> current;
    // A copy ends the drag and changes nothing.
    EXPECT_EQ(Actions(source)->Dropped(1, Empty(), &current), S_OK);
    EXPECT_FALSE(source->dragSource);
    EXPECT_FALSE(impl_->IsDragInProgress());
    ASSERT_EQ(Actions(source)->get_DragDropData(Empty(), &data), S_OK);
    EXPECT_EQ(Actions(source)->Dropped(4, Empty(), &current), E_UNEXPECTED);
    EXPECT_FALSE(source->dragSource);
    EXPECT_FALSE(impl_->IsDragInProgress());
  }
  // The drop at a pin lets go of the condition's drag element; at a box it
  // stays.
  impl_->SetDragElement(or_);
  ComPtr<IConditionElement> dropped;
  EXPECT_EQ(Actions(or_)->Dropped(1, Empty(), &dropped), S_OK);
  EXPECT_EQ(impl_->DragElementPart(), or_);
  EXPECT_EQ(Actions(or_->Input(1))->Dropped(1, Empty(), &dropped), S_OK);
  EXPECT_EQ(impl_->DragElementPart(), nullptr);
  EXPECT_EQ(Actions(or_)->Dropped(2, Empty(), nullptr), E_POINTER);
  // A move takes the box away; what fed its first input takes its place.
  const std::string before = Text();
  ComPtr<IConditionElement> current;
  EXPECT_EQ(Actions(or_)->Dropped(2, Empty(), &current), S_OK);
  EXPECT_EQ(Text(), R"(COIL ( =, #"A1.0"# ) :=#"E1.0"# AND #"E1.1"# )");
  ComPtr<IZemUndoManager> undo;
  ASSERT_EQ(cond_->get_UndoManager(&undo), S_OK);
  ASSERT_EQ(undo->Undo(0), S_OK);
  EXPECT_EQ(Text(), before);
}

// Every element of networks read from condition XML: a type change to its
// own type leaves the network as it was, and a copy pastes into an empty
// FBD condition.
TEST_F(FupOpsTest, EveryElementOfReadNetworksCopiesAndKeepsItsOwnType) {
  const auto doc = [](const std::string& network) { return "<DC Co=\"\"><Z9>" + network + "</Z9></DC>"; };
  const std::string networks[] = {
      R"(<A N="="><LI><OR><BC N="&gt;"><LI/><LO/><IP><O N="MW1"/></IP><IP><O N="MW2"/></IP></BC>)"
      R"(<BC N="POS"><LI/><LO/><I><O N="M9.0"/></I><IP><O N="E2.0"/></IP></BC></OR></LI>)"
      R"(<I><O N="A1.0"/></I></A>)",
      R"(<A N="="><LI><BX N="S_IMPULS"><LI><AN><C><O N="E1.0"/></C><C IN="y"><O N="E1.3"/></C></AN></LI>)"
      R"(<LO/>)"
      R"(<I><O N="T1"/></I><IP><C><O N="T#1S"/></C></IP><IP><C><O N="E1.1"/></C></IP><OP><O N="MW10"/></OP>)"
      R"(<OP><O N="MW12"/></OP></BX></LI><I><O N="A1.0"/></I></A>)",
      R"(<A N="="><LI><BP BD="BP1"><BI><AN><C><O N="E1.0"/></C><NO><OR><C><O N="E1.1"/></C>)"
      R"(<C><O N="E1.2"/></C></OR></NO></AN></BI><BO><A N="="><LI N=""><BV BR="BP1"/></LI>)"
      R"(<I><O N="A2.0"/></I></A><A N="S"><LI N=""><BV BR="BP1"/></LI><I><O N="A3.0"/></I></A></BO></BP>)"
      R"(</LI><I><O N="A1.0"/></I></A>)",
      R"(<A N="SI"><LI><C><O N="E1.0"/></C></LI><I><O N="T4"/></I><IP><O N="T#2S"/></IP></A>)",
  };
  const auto options = static_cast<StringOptionsConstants>(test::kShortCore);
  for (const std::string& network : networks) {
    SCOPED_TRACE(network);
    SetUp();
    ASSERT_EQ(cond_->put_Language(zemFUP), S_OK);
    ASSERT_EQ(cond_->SetXmlString(options, Bstr(doc(network))), S_OK);
    Bstr before;
    ASSERT_EQ(cond_->GetXmlString(options, &before), S_OK);
    size_t copies = 0;
    // Held: a type change may let go of pins.
    std::vector<ComPtr<IUnknown>> elements;
    for (CElement* e : CCondElemIterator(impl_, true)) elements.emplace_back(e->Unknown());
    for (const auto& object : elements) {
      CElement* e = ElementOf(object.Get());
      if (!IsFupElement(e) || e->IsDeleted()) continue;
      SCOPED_TRACE(e->ElementId());
      if (auto* box = dynamic_cast<CFupBoxImpl*>(e)) {
        EXPECT_TRUE(box->ChangeType(box->ElementId()));
      }
      auto* pin = dynamic_cast<CFupConnect*>(e);
      VARIANT_BOOL can = VARIANT_FALSE;
      Actions(e)->CanCopy(Empty(), &can);
      if (!can || (pin && pin->IsConnected())) continue;
      ComPtr<IDataObject> data;
      ASSERT_EQ(Actions(e)->Copy(Empty(), &data), S_OK);
      ASSERT_TRUE(data);
      ComPtr<ICondition3> target = PasteIntoEmptyFbd(data.Get());
      EXPECT_NE(TextOfCondition(target.Get()), "<fail>") << test::DataXml(data.Get());
      ++copies;
    }
    EXPECT_GT(copies, 2u);
    Bstr after;
    ASSERT_EQ(cond_->GetXmlString(options, &after), S_OK);
    EXPECT_EQ(tk::com::BstrToUtf8(after), tk::com::BstrToUtf8(before));
  }
}

// ---- tooltips --------------------------------------------------------------------------------

// An operand checker that names the element and the form it was asked for.
class RecordingChecker final : public COperandChecker {
 public:
  explicit RecordingChecker(std::string name) : name_(std::move(name)) {}
  HRESULT GetOperandDescription(CElement* element, BSTR* text, bool formal) override {
    asked.emplace_back(element, formal);
    *text = tk::com::Utf8ToBstr(name_ + (formal ? " formal " : " actual ") + std::to_string(element->Id()));
    return S_OK;
  }
  std::vector<std::pair<CElement*, bool>> asked;

 private:
  std::string name_;
};

// The client's operand checker: its answers do not matter here.
class ClientChecker final : public tk::com::ComObject<ICheckOperands2> {
 public:
  HRESULT CheckOperand(VARIANT_BOOL, LONG, LONG*, LONG*, SHORT, SHORT, OperandDescription*) override {
    return E_NOTIMPL;
  }
  HRESULT GetOperandDescription(LONG, LONG, OperandDescription* d, BSTR* text) override {
    if (!text) return E_POINTER;
    *text = tk::com::Utf8ToBstr(d ? "described " + tk::com::BstrToUtf8(d->bstrOperandTyped) + " " +
                                        tk::com::BstrToUtf8(d->bstrFormalName)
                                  : "described");
    return S_OK;
  }
};

std::string Tip(CElement* e, bool formal, HRESULT expected = S_OK) {
  Bstr text;
  const VARIANT_BOOL form = formal ? VARIANT_TRUE : VARIANT_FALSE;
  EXPECT_EQ(Face<IConditionElement>(e)->get_ToolTipText(form, &text), expected);
  return text.Get() ? tk::com::BstrToUtf8(text) : "<null>";
}

TEST_F(FupOpsTest, TooltipsComeFromTheGoverningChecker) {
  // E1.0 AND E1.1 into an intermediate assignment M1.0, whose output feeds
  // the line input of the top assignment A1.0; beside it a timer.
  CFupBoxImpl* andBox = net_->Box("Fup AND Element");
  FupNet::Text(andBox->Input(1), "E1.0");
  FupNet::Text(andBox->Input(2), "E1.1");
  CFupBoxImpl* inner = net_->Box("TargetElement =");
  inner->InstanceOperand()->SetText("M1.0", false);
  FupNet::Feed(inner->Input(1), andBox);
  CFupBoxImpl* top = net_->Box("TargetElement =");
  top->InstanceOperand()->SetText("A1.0", false);
  FupNet::Feed(top->Input(1), inner);
  net_->Install(top);
  CFupBoxImpl* timer = net_->Box("FunctionElement S_IMPULS");

  std::vector<RecordingChecker*> checkers;
  for (auto [box, name] : {std::pair{andBox, "and"}, std::pair{inner, "inner"}, std::pair{top, "top"},
                           std::pair{timer, "timer"}}) {
    auto checker = std::make_unique<RecordingChecker>(name);
    checkers.push_back(checker.get());
    box->SetOperandChecker(std::move(checker));
  }
  const auto id = [](CElement* e) { return std::to_string(e->Id()); };
  struct Case {
    const char* what;
    CElement* element;
    bool formal;
    std::string tip;
  } cases[] = {
      {"box", andBox, false, "and actual " + id(andBox)},
      {"named pin, formal: the pin by its box's checker", timer->Input(2), true,
       "timer formal " + id(timer->Input(2))},
      {"named pin, actual: the box's tooltip", timer->Input(2), false, "timer actual " + id(timer)},
      {"unnamed pin, formal: the box's tooltip", andBox->Input(1), true, "and formal " + id(andBox)},
      {"pin fed by an assignment: that assignment", top->Input(1), false, "inner actual " + id(inner)},
      {"pin of an assignment in a chain: the outermost", inner->Input(1), false, "top actual " + id(top)},
      {"pin of the top assignment", top->Input(1), true, "inner formal " + id(inner)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Tip(c.element, c.formal), c.tip);
  }
  EXPECT_EQ(Face<IConditionElement>(timer->Input(2))->get_ToolTipText(VARIANT_TRUE, nullptr), E_POINTER);

  // A chain that ends at a box that is no assignment governs nothing.
  CFupBoxImpl* orBox = net_->Box("Fup OR Element");
  CFupBoxImpl* hanging = net_->Box("TargetElement =");
  hanging->SetOperandChecker(std::make_unique<RecordingChecker>("hanging"));
  FupNet::Feed(orBox->Input(1), hanging);
  EXPECT_EQ(hanging->Input(1)->GoverningElement(), nullptr);
  Tip(hanging->Input(1), false, E_FAIL);
  // The empty assignment shows no tooltip.
  CFupBoxImpl* empty = net_->Box("TargetElement EMPTY");
  EXPECT_EQ(Tip(empty, true), "<null>");
}

TEST_F(FupOpsTest, BoxCheckerNeedsTheClientsChecker) {
  BuildLogic();
  CFupBoxImpl* timer = net_->Box("FunctionElement S_IMPULS");
  // Every box makes its own checker; its pins use it.
  auto* checker = dynamic_cast<CFupBoxChecker*>(timer->GetOperandChecker());
  ASSERT_NE(checker, nullptr);
  EXPECT_EQ(checker->Box(), timer);
  EXPECT_EQ(timer->Input(2)->GetOperandChecker(), checker);
  EXPECT_EQ(and_->Input(2)->GetOperandChecker(), and_->GetOperandChecker());
  // Without the client's checker there is no text.
  Tip(timer, false, E_FAIL);
  Tip(timer->Input(2), true, E_FAIL);
  Tip(and_->Input(1), true, E_FAIL);
  // The client's checker forms the texts.
  ComPtr<ClientChecker> client = tk::com::MakeComObject<ClientChecker>();
  ASSERT_EQ(cond_->putref_OperandChecker2(client.Get()), S_OK);
  EXPECT_EQ(Tip(timer->Input(2), true), "described  TW");
  EXPECT_EQ(Tip(coil_, false), "described");
  EXPECT_EQ(checker->GetOperandDescription(timer, nullptr, true), E_POINTER);
  ASSERT_EQ(cond_->putref_OperandChecker2(nullptr), S_OK);
}

}  // namespace fup_element_ops_test
}  // namespace zem
