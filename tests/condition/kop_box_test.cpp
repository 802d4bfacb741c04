// LAD function boxes, their pins and pin lists, and the comparator: building
// the pins from the catalogue, the interface results, changing the type,
// deletion, where logic may feed a pin, the condition text, the online
// state, and the pins of comparators, edges and coils.
#include "condition/model/elements/kop_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "condition/model/catalogue/object_type_catalog.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/element_iterator.h"
#include "condition/model/factories/kop_builder.h"
#include "condition/model/include/zem_interfaces.h"
#include "platform/base/not_built.h"
#include "platform/com/com.h"
#include "tests/condition/condition_test_support.h"

namespace zem {
namespace kop_box_test {

using tk::com::Bstr;
using tk::com::ComPtr;
using zem::test::IdOf;

// Uses EXPECT rather than ASSERT because a fatal check cannot stand in a function that returns a
// value. A failed call is reported and whatever text was received is still converted.
std::string TextOf(IOperand* op) {
  Bstr text;
  EXPECT_EQ(op->get_Text(&text), S_OK);
  return tk::com::BstrToUtf8(text);
}

std::string FormalOf(COperand* op) {
  Bstr text;
  EXPECT_EQ(op->get_FormalName(&text), S_OK);
  return tk::com::BstrToUtf8(text);
}

// The pin names of a pin list, in order.
std::vector<std::string> PinNames(CKopConnections* pins) {
  // Copies the names in list order, so comparing the result with a vector checks the number of
  // pins, their names and their order at once.
  std::vector<std::string> names;
  for (const auto& pin : pins->Pins()) names.push_back(pin->GetPinName());
  return names;
}

// Gives each test an empty condition and a builder that makes elements by catalogue name. Elements
// are handled as raw pointers, so a test that looks at a pin after its deletion must hold its own
// ComPtr on it.
class KopBoxTest : public ::testing::Test {
 protected:
  // Can be called again inside a test to start over with a fresh condition. In that use the ASSERT
  // leaves only SetUp, not the test that called it.
  void SetUp() override {
    ASSERT_EQ(CCondition::Create(ICondition3::iid, cond_.PutVoid()), S_OK);
    // A borrowed pointer to the object that cond_ holds. It gives access to members that the COM
    // interface does not offer, and is valid only as long as cond_ keeps that condition.
    impl_ = static_cast<CCondition*>(cond_.Get());
    builder_ = std::make_unique<CKopNetworkBuilder>(impl_);
  }
  // The builder works on the raw impl_ pointer, so it goes before cond_ gives up its reference.
  void TearDown() override { builder_.reset(); }

  // Looks the name up as a catalogue id and has the builder create the element. A failure is
  // reported with the name, but null is still returned to the caller.
  CElement* Add(const char* name) {
    CElement* e = builder_->Add(IdOf(name));
    EXPECT_NE(e, nullptr) << name;
    return e;
  }
  // The dynamic cast yields null for a catalogue entry that is not a function box, so a wrong name
  // shows up as a null pointer and not as a bad cast.
  CKopBox* AddBox(const char* name) { return dynamic_cast<CKopBox*>(Add(name)); }

  // start - elements... - empty coil, installed in the condition.
  std::vector<CElement*> Row(const std::vector<const char*>& names) { return test::InstallKopRow(*builder_, names); }
  // start - O - box - coil, and below O a row O2 - E1 that feeds nothing
  // yet (Feed makes it feed the box's first input).
  struct RailBox {
    CElement* start;
    CKopBox* box;
    CElement* e1;
  };
  // Links both rows and installs the network. The rows are joined only at the open elements: there
  // is no close element, so E1 has no right neighbour until Feed gives it one.
  RailBox BoxWithLowerRow(const char* name) {
    CElement* start = Add("Kop Start Element");
    CElement* open1 = Add("Kop Open Element");
    CKopBox* box = AddBox(name);
    CElement* coil = Add("TargetElement =");
    CElement* open2 = Add("Kop Open Element");
    CElement* e1 = Add("Kop Contact Element");
    using B = CKopNetworkBuilder;
    B::LinkRight(start, open1);
    B::LinkRight(open1, box);
    B::LinkRight(box, coil);
    B::LinkRight(open2, e1);
    B::LinkDown(open1, open2);
    EXPECT_EQ(builder_->Install(), S_OK);
    return {start, box, e1};
  }
  // Makes the pre-connection by hand after Install. Three links are set: E1 to the pin, the pin up
  // to its box, and the pin's left side back to E1. The pin list of the box is not rebuilt here; a
  // test that needs this calls RebuildPinList itself.
  static CKopConnect* Feed(const RailBox& n) {
    CKopConnect* pin = n.box->Inputs()->At(0);
    CKopNetworkBuilder::LinkRight(n.e1, pin);
    pin->up = n.box;
    pin->SetLeft(n.e1);
    return pin;
  }

  // A network of one box behind the power rail.
  CKopBox* BoxAtRail(const char* name) { return dynamic_cast<CKopBox*>(Row({name})[1]); }

  // Takes a plain LONG so that a test can combine option flags with a bitwise or; the cast to the
  // enum type is made here.
  std::string Text(LONG options) {
    Bstr text;
    EXPECT_EQ(cond_->GetBoolString(static_cast<StringOptionsConstants>(options), &text), S_OK);
    return tk::com::BstrToUtf8(text);
  }

  // Holds the reference that keeps the condition alive for the whole test.
  ComPtr<ICondition3> cond_;
  CCondition* impl_ = nullptr;
  std::unique_ptr<CKopNetworkBuilder> builder_;
};

// ---- building the pins --------------------------------------------------------------

TEST_F(KopBoxTest, TimerBoxTakesItsPinsAndNamesFromTheCatalogue) {
  // IN and Q are the connections in the current path and are kept as the EN and ENO names. They
  // therefore do not appear in the pin lists, which hold just PT and ET.
  CKopBox* box = BoxAtRail("FunctionElement TON");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->enName(), "IN");
  EXPECT_EQ(box->enoName(), "Q");
  ASSERT_NE(box->InstanceOperand(), nullptr);
  EXPECT_EQ(PinNames(box->Inputs()), std::vector<std::string>{"PT"});
  EXPECT_EQ(PinNames(box->Outputs()), std::vector<std::string>{"ET"});
  CKopConnect* pt = box->Inputs()->At(0);
  EXPECT_EQ(pt->DataType(), "time");
  EXPECT_EQ(pt->Specifier(), zemMetaInParam);
  EXPECT_EQ(FormalOf(pt->Operand()), "PT");
  EXPECT_EQ(pt->GetBox(), box);
  EXPECT_TRUE(box->RequiresInstance());

  ComPtr<IOperand> op;
  ASSERT_EQ(box->get_Operator(&op), S_OK);
  EXPECT_EQ(TextOf(op.Get()), "TON");
  ComPtr<IKopNavigator> right;
  ASSERT_EQ(pt->get_Right(&right), S_OK);
  // The box is the right neighbour of its input pin, since logic runs from left to right into the
  // box.
  EXPECT_EQ(ElementOf(right.Get()), box);
  ComPtr<IKopNavigator> left;
  // Having no left neighbour is a normal answer, not an error: the call succeeds with S_FALSE and
  // the pointer stays null.
  EXPECT_EQ(pt->get_Left(&left), S_FALSE);
  EXPECT_EQ(left.Get(), nullptr);
  // The pin's operand belongs to the pin.
  ComPtr<IConditionElement> owner;
  ASSERT_EQ(pt->Operand()->get_Owner(&owner), S_OK);
  EXPECT_EQ(ElementOf(owner.Get()), pt);

  // Built once; a type the catalogue does not know leaves a new box unbuilt.
  EXPECT_FALSE(box->InitFromType(IdOf("FunctionElement ADD_I")));
  ComPtr<CKopBox> fresh;
  // This box is made without the builder, so it has no type yet. The failed call must leave its id
  // at 0 and its pins unbuilt.
  ASSERT_EQ(tk::com::CreateComObject(&fresh), S_OK);
  EXPECT_FALSE(fresh->InitFromType(999999));
  EXPECT_EQ(fresh->ElementId(), 0);
  EXPECT_FALSE(fresh->PinsBuilt());
}

TEST_F(KopBoxTest, OperatorAndInstanceAnswers) {
  auto row = Row({"FunctionElement ADD_I", "FunctionElement TON"});
  auto* add = dynamic_cast<CKopBox*>(row[1]);
  auto* ton = dynamic_cast<CKopBox*>(row[2]);
  ComPtr<IOperand> op;
  // The type decides: ADD_I has no instance operand, so the call fails and hands out nothing,
  // whereas TON below delivers one.
  EXPECT_EQ(add->get_Instance(&op), E_FAIL) << "a type without instance";
  EXPECT_EQ(op.Get(), nullptr);
  EXPECT_EQ(add->get_Operator(nullptr), E_POINTER);
  EXPECT_EQ(ton->get_Instance(&op), S_OK);
  // An instance that has not been named yet carries the placeholder text, so the operand exists
  // even before the user fills it in.
  EXPECT_EQ(TextOf(op.Get()), "??");
  // Without operands both answer E_FAIL.
  ASSERT_TRUE(ton->ClearOperands());
  EXPECT_EQ(ton->get_Operator(&op), E_FAIL);
  EXPECT_EQ(ton->get_Instance(&op), E_FAIL);
  EXPECT_FALSE(ton->PinsBuilt());
  EXPECT_EQ(ton->Inputs()->GetCount(), 0);
  EXPECT_TRUE(ton->enName().empty());
  // A deleted box answers E_UNEXPECTED before looking at the pointer.
  add->SetDeleted(true);
  // The same null pointer gave E_POINTER above while the box was alive. E_UNEXPECTED now shows
  // that the deleted state is tested first.
  EXPECT_EQ(add->get_Operator(nullptr), E_UNEXPECTED);
  ComPtr<IKopConnections> pins;
  EXPECT_EQ(add->get_Inputs(&pins), E_UNEXPECTED);
}

TEST_F(KopBoxTest, PinListsCountItemsAndEnumerate) {
  auto row = Row({"FunctionElement ADD_I", "FunctionElement"});
  auto* add = dynamic_cast<CKopBox*>(row[1]);
  auto* generic = dynamic_cast<CKopBox*>(row[2]);
  ComPtr<IKopConnections> inputs, outputs, none;
  ASSERT_EQ(add->get_Inputs(&inputs), S_OK);
  ASSERT_EQ(add->get_Outputs(&outputs), S_OK);
  // The generic box has no input pins, yet it still hands out a list object. An empty list is
  // therefore S_OK here, and the difference shows in get_Item and get__NewEnum.
  ASSERT_EQ(generic->get_Inputs(&none), S_OK);
  LONG count = 0;
  ASSERT_EQ(inputs->get_Count(&count), S_OK);
  EXPECT_EQ(count, 2);

  // The interface counts from 1 and the internal At from 0, so item 1 is At(0) and item 2 is
  // At(1). Both ends are tried: 0 lies below the range, and count + 1 lies above it, which is 3
  // for the inputs and 2 for the outputs.
  struct Case {
    IKopConnections* pins;
    LONG index;
    HRESULT hr;
    CKopConnect* pin;
  } cases[] = {
      {inputs.Get(), 0, E_INVALIDARG, nullptr},
      {inputs.Get(), 1, S_OK, add->Inputs()->At(0)},
      {inputs.Get(), 2, S_OK, add->Inputs()->At(1)},
      {inputs.Get(), 3, E_INVALIDARG, nullptr},
      {outputs.Get(), 1, S_OK, add->Outputs()->At(0)},
      {outputs.Get(), 2, E_INVALIDARG, nullptr},
      {none.Get(), 1, E_INVALIDARG, nullptr},
  };
  for (const Case& c : cases) {
    ComPtr<IKopConnect> pin;
    EXPECT_EQ(c.pins->get_Item(c.index, &pin), c.hr) << c.index;
    // The pin is compared by identity, so the interface must hand out the very object in the list.
    // For the failing cases both sides are null, which also checks that nothing was stored.
    EXPECT_EQ(pin ? ElementOf(pin.Get()) : nullptr, c.pin) << c.index;
  }
  EXPECT_EQ(inputs->get_Item(1, nullptr), E_POINTER);

  // The enumerator walks the pins in order; an empty list has none.
  ComPtr<IUnknown> unknown;
  // The enumerator arrives as a bare IUnknown, as automation clients expect, and must be asked for
  // IEnumVARIANT before use.
  ASSERT_EQ(inputs->get__NewEnum(&unknown), S_OK);
  ComPtr<IEnumVARIANT> e = unknown.As<IEnumVARIANT>();
  ASSERT_NE(e.Get(), nullptr);
  std::vector<std::string> names;
  VARIANT v;
  ULONG fetched = 0;
  // Ends at the first call that does not deliver exactly one item; past the last pin Next no
  // longer returns S_OK.
  while (e->Next(1, &v, &fetched) == S_OK && fetched == 1) {
    EXPECT_EQ(v.vt, VT_UNKNOWN);
    if (CElement* pin = ElementOf(v.punkVal)) names.push_back(static_cast<CKopConnect*>(pin)->GetPinName());
    // Each fetched variant owns a reference to its pin, which has to be released before the next
    // round overwrites v.
    VariantClear(&v);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"IN1", "IN2"}));
  ComPtr<IUnknown> empty;
  EXPECT_EQ(none->get__NewEnum(&empty), S_FALSE);
  EXPECT_EQ(empty.Get(), nullptr);

  // The lists of a deleted box are deleted with it.
  add->SetDeleted(true);
  // The list interface was fetched before the deletion and is still held, so the object can be
  // called, but it must refuse to count or enumerate.
  EXPECT_EQ(inputs->get_Count(&count), E_UNEXPECTED);
  ComPtr<IUnknown> after;
  EXPECT_EQ(inputs->get__NewEnum(&after), E_UNEXPECTED);
}

// ---- changing the type --------------------------------------------------------------------

TEST_F(KopBoxTest, ChangeTypeKeepsPinsOfTheSameShape) {
  CKopBox* box = BoxAtRail("FunctionElement ADD_I");
  // The pins are remembered by address, because the test has to show that the same objects survive
  // and not just that equal ones were built.
  CKopConnect* in1 = box->Inputs()->At(0);
  CKopConnect* in2 = box->Inputs()->At(1);
  CKopConnect* out = box->Outputs()->At(0);
  // User texts are set on an input and on the output, so that it can be seen that redescribing the
  // operands does not wipe them.
  in1->Operand()->SetText("MW1", false);
  out->Operand()->SetText("MW9", false);
  // ADD_I and ADD_R both have two inputs and one output, so nothing needs rebuilding: id, operator
  // text and data types change while the pins stay.
  ASSERT_TRUE(box->ChangeType(IdOf("FunctionElement ADD_R")));
  EXPECT_EQ(box->ElementId(), IdOf("FunctionElement ADD_R"));
  EXPECT_EQ(box->OperatorOperand()->Text(), "ADD_R");
  ASSERT_EQ(box->Inputs()->GetCount(), 2);
  EXPECT_EQ(box->Inputs()->At(0), in1);
  EXPECT_EQ(box->Inputs()->At(1), in2);
  EXPECT_EQ(box->Outputs()->At(0), out);
  for (CKopConnect* pin : {in1, in2, out}) {
    EXPECT_EQ(pin->DataType(), "real");
    EXPECT_EQ(pin->Operand()->DataType(), "real") << "operands are described again";
  }
  EXPECT_EQ(in1->Operand()->Text(), "MW1");
  EXPECT_EQ(out->Operand()->Text(), "MW9");
  // Checks that the new type also reaches the stored form, since the XML names the box by its
  // type.
  EXPECT_NE(test::XmlReadBack(cond_.Get()).find("<BX N=\"ADD_R\">"), std::string::npos);
}

TEST_F(KopBoxTest, ChangeTypeRebuildsPinsOfAnotherShape) {
  struct Case {
    const char* from;
    const char* to;
    std::vector<std::string> inputs;
    // Tells for each new input, by position, whether it must be one of the old objects. For MUX, K
    // is new while IN0 and IN1 come from MAX; for LIMIT none of the names match, so three new pins
    // are expected.
    std::vector<bool> kept;  // per new input: the old pin of that name carried over
  } cases[] = {
      {"FunctionElement MAX", "FunctionElement MUX", {"K", "IN0", "IN1"}, {false, true, true}},
      {"FunctionElement MAX", "FunctionElement LIMIT", {"MN", "IN", "MX"}, {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    // Starts each case with a new condition and builder, because the box of the previous case has
    // already changed its type.
    SetUp();
    CKopBox* box = BoxAtRail(c.from);
    // References are held so that dropped pins stay valid to be asked later. It also prevents a
    // new pin from being created at the address of a freed one, which would look as if the old pin
    // had been carried over.
    std::vector<ComPtr<CKopConnect>> old;
    for (const auto& pin : box->Inputs()->Pins()) old.push_back(pin);
    ComPtr<CKopConnect> oldOut = box->Outputs()->At(0);
    ASSERT_TRUE(box->ChangeType(IdOf(c.to)));
    EXPECT_EQ(PinNames(box->Inputs()), c.inputs);
    for (size_t i = 0; i < c.inputs.size(); ++i) {
      CKopConnect* pin = box->Inputs()->At(static_cast<LONG>(i));
      bool carried = false;
      for (const auto& o : old) carried = carried || o.Get() == pin;
      EXPECT_EQ(carried, c.kept[i]) << c.inputs[i];
      EXPECT_EQ(pin->GetBox(), box);
    }
    // Old pins the new type has no place for are deleted.
    for (const auto& o : old) {
      // A pin that still belongs to this box was carried over and lives on. The others must answer
      // as deleted elements.
      if (o->GetBox() == box) continue;
      VARIANT_BOOL connected;
      EXPECT_EQ(o->get_IsConnected(&connected), E_UNEXPECTED);
    }
    // The output keeps its pin: its operand carries the same name.
    EXPECT_EQ(box->Outputs()->At(0), oldOut.Get());
    // Adding 16 skips the prefix "FunctionElement " with its blank, so "FunctionElement MUX"
    // becomes MUX and the text looked for is <BX N="MUX">.
    EXPECT_NE(test::XmlReadBack(cond_.Get()).find(std::string("<BX N=\"") + (c.to + 16) + "\">"),
              std::string::npos);
  }
}

TEST_F(KopBoxTest, ChangeTypeRefusalsLeaveTheBoxAsItWas) {
  auto row = Row({"Kop Contact Element", "FunctionElement ADD_I"});
  auto* box = dynamic_cast<CKopBox*>(row[2]);
  CKopConnect* in1 = box->Inputs()->At(0);
  // The type before the first attempt. One box serves all the cases, so a refusal that changed
  // something would also disturb the cases after it.
  const LONG type = box->ElementId();
  struct Case {
    const char* what;
    LONG id;
  } cases[] = {
      {"another family", IdOf("FunctionElement TON")},
      {"not a box", IdOf("Kop Contact Element")},
      {"unknown type", 999999},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(box->ChangeType(c.id)) << c.what;
    EXPECT_EQ(box->ElementId(), type) << c.what;
    EXPECT_EQ(box->Inputs()->At(0), in1) << c.what;
  }
  // ADD_R is a type that an ADD_I box normally accepts, so with the operands cleared it is the
  // missing pins that cause the refusal.
  ASSERT_TRUE(box->ClearOperands());
  EXPECT_FALSE(box->ChangeType(IdOf("FunctionElement ADD_R"))) << "a box without pins";
}

TEST_F(KopBoxTest, ChangeTypeMovesConnectedBoolPins) {
  auto row = Row({"Kop Contact Element", "FunctionElement CTUD"});
  auto* box = dynamic_cast<CKopBox*>(row[2]);
  EXPECT_EQ(PinNames(box->Inputs()), (std::vector<std::string>{"CD", "R", "LD", "PV"}));
  CKopConnect* r = box->Inputs()->At(1);
  CKopConnect* pv = box->Inputs()->At(3);
  // Marks R as fed by the contact. R is a bool input, so unlike a fed number pin it may keep its
  // connection when the type changes.
  r->SetLeft(row[1]);
  ASSERT_TRUE(box->ChangeType(IdOf("FunctionElement CTU")));
  // CD and LD have no place in the new list. R moves from position 1 to 0 and PV from 3 to 1, and
  // both stay the same objects, R together with its connection.
  EXPECT_EQ(PinNames(box->Inputs()), (std::vector<std::string>{"R", "PV"}));
  EXPECT_EQ(box->Inputs()->At(0), r);
  EXPECT_TRUE(r->IsConnected());
  EXPECT_EQ(box->Inputs()->At(1), pv);
}

TEST_F(KopBoxTest, PinsLeftBehindLeaveTheRowThatFedThem) {
  const RailBox n = BoxWithLowerRow("FunctionElement ADD_I");
  CKopBox* box = n.box;
  // Held by a ComPtr because the change of type drops this pin, and it is still asked for its
  // state afterwards.
  ComPtr<CKopConnect> in1 = Feed(n);
  // A fed pin whose new parameter is not bool cannot stay: it is replaced.
  ASSERT_TRUE(box->ChangeType(IdOf("FunctionElement ADD_R")));
  // The same change from ADD_I to ADD_R keeps pins that are not fed. Here the connection makes the
  // difference, as the new parameter is a real and cannot take logic.
  EXPECT_NE(box->Inputs()->At(0), in1.Get());
  EXPECT_TRUE(in1->IsDeleted());
  // Both ends of the link must be undone. Otherwise E1 would still point to a deleted pin, and the
  // network would still count as having a pre-connection.
  EXPECT_EQ(n.e1->right, nullptr);
  EXPECT_FALSE(HasKopPreConnection(n.start));
}

TEST_F(KopBoxTest, CompatibleTypesCountConnectedBoolPins) {
  auto row = Row({"Kop Contact Element", "FunctionElement CTUD", "FunctionElement"});
  auto* box = dynamic_cast<CKopBox*>(row[2]);
  auto* generic = dynamic_cast<CKopBox*>(row[3]);
  const LONG ctu = IdOf("FunctionElement CTU");
  EXPECT_TRUE(box->IsCompatibleWith(ctu, true)) << "no connected pin: the count does not matter";
  // Connections are added one at a time on the same box, so the number of connected bool pins goes
  // 0, 1, 2 against the single bool parameter of CTU. The answer turns to false at 2.
  box->Inputs()->At(0)->SetLeft(row[1]);
  EXPECT_TRUE(box->IsCompatibleWith(ctu, true)) << "one connected bool pin, one bool parameter";
  box->Inputs()->At(1)->SetLeft(row[1]);
  EXPECT_FALSE(box->IsCompatibleWith(ctu, true)) << "two connected bool pins, one bool parameter";
  // Two connected pins are no obstacle in themselves: CTUD_DINT accepts the box in the state that
  // CTU has just refused.
  EXPECT_TRUE(box->IsCompatibleWith(IdOf("FunctionElement CTUD_DINT"), true));
  EXPECT_FALSE(box->IsCompatibleWith(IdOf("FunctionElement TON"), true)) << "another family";
  // The generic box may become any box, and contact-like elements too.
  EXPECT_TRUE(generic->IsCompatibleWith(IdOf("FunctionElement TON"), true));
  EXPECT_TRUE(generic->IsCompatibleWith(IdOf("Kop Contact Element"), true));
  EXPECT_FALSE(generic->IsCompatibleWith(IdOf("TargetElement ="), true));
  EXPECT_FALSE(generic->IsCompatibleWith(999999, false));
}

TEST_F(KopBoxTest, ReplaceRuleOfTheInsertCommand) {
  // Row adds the ends itself, so row[0] is the start element, row[1] the box and row[2] the coil.
  auto row = Row({"FunctionElement ADD_I"});
  // With 1 as the second argument the new box replaces the given element, so that element must
  // itself be a box.
  EXPECT_TRUE(KopCanInsertBox(row[1], 1, IdOf("FunctionElement SUB_I")));
  EXPECT_FALSE(KopCanInsertBox(row[2], 1, IdOf("FunctionElement SUB_I"))) << "a coil";
  EXPECT_FALSE(KopCanInsertBox(row[0], 1, IdOf("FunctionElement SUB_I"))) << "not a box";
  // Append: the series rule behind the element.
  EXPECT_TRUE(KopCanInsertBox(row[1], 0, IdOf("FunctionElement SUB_I")));
  // The start element cannot be replaced but may be followed by a box, so it passes here and fails
  // above. The coil ends the row and is refused both ways.
  EXPECT_TRUE(KopCanInsertBox(row[0], 0, IdOf("FunctionElement SUB_I")));
  EXPECT_FALSE(KopCanInsertBox(row[2], 0, IdOf("FunctionElement SUB_I"))) << "a coil";
}

TEST_F(KopBoxTest, IncrementalCheckLetsBoxesStandInRailBranches) {
  // start - open(ADD_I / E1) - close - coil
  CElement* start = Add("Kop Start Element");
  CElement* open1 = Add("Kop Open Element");
  CKopBox* box = AddBox("FunctionElement ADD_I");
  CElement* close1 = Add("Kop Close Element");
  CElement* coil = Add("TargetElement =");
  CElement* open2 = Add("Kop Open Element");
  CElement* e1 = Add("Kop Contact Element");
  CElement* close2 = Add("Kop Close Element");
  using B = CKopNetworkBuilder;
  B::LinkRight(start, open1);
  B::LinkRight(open1, box);
  B::LinkRight(box, close1);
  B::LinkRight(close1, coil);
  B::LinkRight(open2, e1);
  B::LinkRight(e1, close2);
  B::LinkDown(open1, open2);
  B::LinkDown(close1, close2);
  ASSERT_EQ(builder_->Install(), S_OK);
  // Switched on after the network is installed, so that the questions and the change of type below
  // run under the incremental check.
  ASSERT_EQ(cond_->put_EnableIncrementalCheck(VARIANT_TRUE), S_OK);
  EXPECT_TRUE(KopCanInsertBox(box, 1, IdOf("FunctionElement SUB_I")));
  EXPECT_TRUE(box->ChangeType(IdOf("FunctionElement SUB_I")));
  // The placement rule lets the coil behind the close element pass, but a
  // close element is no box to change.
  EXPECT_FALSE(KopCanInsertBox(close1, 1, IdOf("FunctionElement SUB_I")));
}

// ---- operand places and texts for a new box ----------------------------------------------

TEST_F(KopBoxTest, OperandPlacesAndTheirParameters) {
  CKopBox* box = BoxAtRail("FunctionElement TON");
  CKopConnect* pt = box->Inputs()->At(0);
  CKopConnect* et = box->Outputs()->At(0);
  // Places are numbered through the whole box: operator 0, instance 1, then the inputs and after
  // them the outputs. With one input and one output, PT is 2 and ET is 3. A null operand has no
  // place and gives -1.
  struct Case {
    COperand* operand;
    LONG index;
    const char* param;  // the parameter found for it, null for none
  } cases[] = {
      {box->OperatorOperand(), 0, "TON"},
      {box->InstanceOperand(), 1, ""},
      {pt->Operand(), 2, "PT"},
      {et->Operand(), 3, "ET"},
      {nullptr, -1, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(box->GetOperandIndex(c.operand), c.index);
    ParamDescEntry desc;
    // The return value tells whether a parameter was found. The instance has one, but its name is
    // empty or absent, which is why its expected text is "" and not null.
    EXPECT_EQ(box->FindOperandSlot(c.operand, &desc), c.param != nullptr) << c.index;
    if (c.param) {
      EXPECT_EQ(desc.name.value_or(""), c.param);
    }
  }
  // The operand is valid here, so the answer false comes from the missing place to store the
  // description.
  EXPECT_FALSE(box->FindOperandSlot(pt->Operand(), nullptr));
  // A pin asks its box; without an operand it names its own place.
  EXPECT_EQ(et->GetOperandIndex(nullptr), 3);
  // A pin can be asked about an operand of another pin: PT gives 3 for the operand of ET, because
  // the question is passed on to the box.
  EXPECT_EQ(pt->GetOperandIndex(et->Operand()), 3);
  ParamDescEntry desc;
  // With a null operand the pin describes itself, here as an output. The box itself answers false
  // to the same null operand above.
  ASSERT_TRUE(et->FindOperandSlot(nullptr, &desc));
  EXPECT_EQ(desc.specifier, zemMetaOutParam);
}

TEST_F(KopBoxTest, OperandTextsOfANewBox) {
  CKopBox* box = BoxAtRail("FunctionElement ADD_I");
  // The output texts come before the input texts. ADD_I has one output and two inputs, so the
  // additional entry at the end of each list finds no pin and is ignored.
  box->SetOperandTexts("ADD_I", "", {"MW9", "surplus"}, {"MW1", "MW2", "surplus"});
  EXPECT_EQ(box->OperatorOperand()->Text(), "ADD_I");
  EXPECT_EQ(box->Outputs()->At(0)->Operand()->Text(), "MW9");
  EXPECT_EQ(box->Inputs()->At(1)->Operand()->Text(), "MW2");
  // An operator text that names another type is taken as it is.
  box->SetOperandTexts("SUB_I", "", {}, {});
  EXPECT_EQ(box->OperatorOperand()->Text(), "SUB_I");
}

// ---- deletion -------------------------------------------------------------------------------

TEST_F(KopBoxTest, DeletingABoxDeletesItsPinsAndOperands) {
  CKopBox* box = BoxAtRail("FunctionElement TON");
  // Interfaces to the list, the pin and its operand are fetched while the box lives. They are
  // called again after the deletion, when the raw pointers can no longer be relied on.
  ComPtr<IKopConnect> pin;
  ComPtr<IKopConnections> inputs;
  ASSERT_EQ(box->get_Inputs(&inputs), S_OK);
  ASSERT_EQ(inputs->get_Item(1, &pin), S_OK);
  // The id is noted now, because after the deletion it is the means of asking the condition
  // whether the pin is still registered.
  const LONG pinId = ElementOf(pin.Get())->Id();
  ComPtr<IOperand> operand;
  ASSERT_EQ(pin->get_Operand(&operand), S_OK);
  ComPtr<IConditionElement> found;
  // Confirms that the id is found beforehand; without this, the failed lookup at the end would
  // prove nothing.
  ASSERT_EQ(cond_->LookUp(pinId, &found), S_OK);

  // Replacing the network deletes the box.
  ASSERT_EQ(cond_->SetXmlString(static_cast<StringOptionsConstants>(0), Bstr("")), S_OK);
  VARIANT_BOOL connected;
  EXPECT_EQ(pin->get_IsConnected(&connected), E_UNEXPECTED);
  ComPtr<IKopNavigator> right;
  EXPECT_EQ(pin->get_Right(&right), E_UNEXPECTED);
  Bstr text;
  EXPECT_EQ(operand->get_Text(&text), E_UNEXPECTED);
  ComPtr<IConditionElement> gone;
  EXPECT_NE(cond_->LookUp(pinId, &gone), S_OK);
}

// ---- where logic may feed a pin ---------------------------------------------------------------

TEST_F(KopBoxTest, PinsTakeConnectionsOnlyAsBoolInputsOfAnchoredBoxes) {
  // start - E1 - SR - TON - coil; a lower row start.O1 / O2 - CTU.
  CElement* start = Add("Kop Start Element");
  CElement* open1 = Add("Kop Open Element");
  CElement* e1 = Add("Kop Contact Element");
  CKopBox* sr = AddBox("FunctionElement SR");
  CKopBox* ton = AddBox("FunctionElement TON");
  CElement* close1 = Add("Kop Close Element");
  CElement* coil = Add("TargetElement =");
  CElement* open2 = Add("Kop Open Element");
  CKopBox* ctu = AddBox("FunctionElement CTU");
  CElement* close2 = Add("Kop Close Element");
  using B = CKopNetworkBuilder;
  B::LinkRight(start, open1);
  B::LinkRight(open1, e1);
  B::LinkRight(e1, sr);
  B::LinkRight(sr, ton);
  B::LinkRight(ton, close1);
  B::LinkRight(close1, coil);
  B::LinkRight(open2, ctu);
  B::LinkRight(ctu, close2);
  B::LinkDown(open1, open2);
  B::LinkDown(close1, close2);
  // Created by the same builder but linked to nothing. Its bool pin differs from that of the other
  // SR box only in that its box is not reachable from the start element.
  CKopBox* loose = AddBox("FunctionElement SR");  // in no network
  ASSERT_EQ(builder_->Install(), S_OK);

  // Two altered copies of the description are prepared from the untouched pin, each different in
  // one point, so that each refusal below has a single cause.
  CKopConnect* srR = sr->Inputs()->At(0);
  ParamDescEntry inOut = srR->ParamDesc();
  inOut.specifier = zemMetaInOutParam;
  ParamDescEntry notConnectable = srR->ParamDesc();
  // Clears this one flag and keeps the others, so the pin remains a bool input in every other
  // respect.
  notConnectable.attributes &= ~zemMetaIsBoolConnectable;
  struct Case {
    const char* what;
    CKopConnect* pin;
    bool can;
  } cases[] = {
      {"bool in pin in the main row", srR, true},
      {"time pin", ton->Inputs()->At(0), false},
      {"bool pin of a box in a lower row", ctu->Inputs()->At(0), true},
      {"int pin", ctu->Inputs()->At(1), false},
      {"box outside the network", loose->Inputs()->At(0), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.pin->CanTakeConnection(), c.can) << c.what;
  // The description is replaced after the table has run, since the table needs the pin in its
  // original state.
  srR->SetParamDesc(inOut, false);
  EXPECT_FALSE(srR->CanTakeConnection()) << "in/out pin";
  srR->SetParamDesc(notConnectable, false);
  EXPECT_FALSE(srR->CanTakeConnection()) << "bool pin that is not bool-connectable";
}

// ---- condition text -------------------------------------------------------------------------

TEST_F(KopBoxTest, BoxTextUnderTheStringOptions) {
  auto row = Row({"Kop Contact Element", "FunctionElement TON"});
  // The texts set here are chosen to be different from each other, so that each one can be
  // recognised at its place in the expected strings.
  static_cast<CSimpleObject*>(row[1])->InstanceOperand()->SetText("E1", false);
  auto* box = dynamic_cast<CKopBox*>(row[2]);
  box->InstanceOperand()->SetText("T1", false);
  box->Inputs()->At(0)->Operand()->SetText("T#5S", false);
  box->Outputs()->At(0)->Operand()->SetText("MD4", false);
  const std::string id = std::to_string(box->Id());
  struct Case {
    LONG options;
    std::string text;
  } cases[] = {
      {zemNewForms | zemLongParams,
       "FUNCTION(TON, INSTANCE := #\"T1\"# , IN / IN : BOOL := #\"E1\"# , Q / OUT : BOOL := , "
       "PT / IN : TIME := #\"T#5S\"# , ET / OUT : TIME := #\"MD4\"# )"},
      {zemNewForms,
       "FUNCTION(TON, INSTANCE := #\"T1\"# , IN := #\"E1\"# , Q := , PT := #\"T#5S\"# , ET := #\"MD4\"# )"},
      {0, "#\"E1\"# #\"BOX\"#"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.options), c.text) << c.options;
  // The expected ending is two characters before the id and one blank after it, hence the id
  // length plus 3. For an id of two digits the last five characters are compared.
  EXPECT_EQ(Text(zemNewForms | zemIDs).substr(Text(zemNewForms | zemIDs).size() - id.size() - 3),
            ")@" + id + " ");
}

TEST_F(KopBoxTest, BoxAtThePowerRailHasNoInputText) {
  CKopBox* box = BoxAtRail("FunctionElement ADD_I");
  box->Inputs()->At(0)->Operand()->SetText("MW1", false);
  // EN stays empty because no logic stands between the rail and the box. The operands that were
  // not set show their placeholder.
  EXPECT_EQ(Text(zemNewForms),
            "FUNCTION(ADD_I, EN := , ENO := , IN1 := #\"MW1\"# , IN2 := #\"??\"# , OUT := #\"??\"# )");
}

TEST_F(KopBoxTest, ComparatorTextUnderTheStringOptions) {
  auto row = Row({"Kop Compare Element CMP>=I", "Kop Contact Element"});
  auto* cmp = static_cast<CSimpleObject*>(row[1]);
  cmp->Operand1()->SetText("MW1", false);
  cmp->Operand2()->SetText("MW2", false);
  static_cast<CSimpleObject*>(row[2])->InstanceOperand()->SetText("E1", false);
  // Ids are given out at run time, so the expected texts have to be put together from the elements
  // and cannot be fixed strings.
  const std::string id = std::to_string(cmp->Id());
  struct Case {
    LONG options;
    std::string text;
  } cases[] = {
      {zemNewForms | zemIDs, "COMPARE ( >=I, #\"MW1\"#@" + std::to_string(cmp->Operand1()->Id()) +
                                 " , #\"MW2\"#@" + std::to_string(cmp->Operand2()->Id()) + " )@" + id + " AND #\"E1\"#@" +
                                 std::to_string(static_cast<CSimpleObject*>(row[2])->InstanceOperand()->Id()) + " "},
      {zemNewForms | zemShortOPs, "COMPARE ( >=I, #\"MW1\"# , #\"MW2\"# ) &#\"E1\"# "},
      {zemTypedCMPs, "#\"MW1\"# >=I #\"MW2\"# AND #\"E1\"# "},
      {0, "#\"MW1\"# >=I #\"MW2\"# AND #\"E1\"# "},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.options), c.text) << c.options;
}

TEST_F(KopBoxTest, PreConnectedPinsHaveNoBoolString) {
  const RailBox n = BoxWithLowerRow("FunctionElement SR");
  Bstr text;
  // The same network gives a text as long as the lower row feeds nothing, so the later failure
  // comes from the connection alone.
  EXPECT_EQ(cond_->GetBoolString(zemNewForms, &text), S_OK);
  EXPECT_FALSE(HasKopPreConnection(n.start));
  EXPECT_FALSE(n.box->HasConnectedPin());

  Feed(n);
  EXPECT_TRUE(HasKopPreConnection(n.start));
  Bstr none;
  EXPECT_EQ(cond_->GetBoolString(zemNewForms, &none), E_FAIL);
  // The pins are collected again after the links were set by hand, and the box is then asked
  // whether one of them is connected.
  n.box->RebuildPinList();
  EXPECT_TRUE(n.box->HasConnectedPin());
}

// ---- online state -----------------------------------------------------------------------------

TEST_F(KopBoxTest, OnlineStateReachesThePins) {
  CKopBox* box = BoxAtRail("FunctionElement CTU");
  CKopConnect* r = box->Inputs()->At(0);   // bool
  CKopConnect* pv = box->Inputs()->At(1);  // int
  CKopConnect* cv = box->Outputs()->At(0);
  // The state of the box is passed on to its number pins, both input and output, while the bool
  // input keeps 0.
  box->SetOnlineStateSelf(1);
  EXPECT_EQ(pv->OnlineSelf(), 1);
  EXPECT_EQ(cv->OnlineSelf(), 1);
  EXPECT_EQ(r->OnlineSelf(), 0) << "bool pins show their own operand";
  // Unconnected non-bool pins take the box's input state.
  EXPECT_EQ(box->UpdateOnlineState(2), 1) << "the counter's output is its own state";
  EXPECT_EQ(pv->OnlineIn(), 2);
  EXPECT_EQ(pv->OnlineOut(), 2);
  // A connected pin takes the state of the element that feeds it.
  CElement* start = impl_->StartElementPart();
  start->SetOnlineStateOut(1);
  r->SetLeft(start);
  // The argument 2 is the box's input state and would apply to an unconnected pin. As R is
  // connected, the 1 at the output of the start element counts instead.
  EXPECT_EQ(r->UpdateOnlineState(2), 1);
  // Takes back the link that was set on the pin for this check.
  r->SetLeft(nullptr);
}

// ---- pins of comparators, edges and coils ------------------------------------------------------

TEST_F(KopBoxTest, ContactLikeElementsHandOutTheirPins) {
  auto row = Row({"Kop Compare Element CMP>=I", "Kop EdgeElementPOS"});
  auto* cmp = static_cast<CSimpleObject*>(row[1]);
  auto* edge = static_cast<CSimpleObject*>(row[2]);
  auto* coil = static_cast<CSimpleObject*>(row[3]);
  struct Case {
    const char* what;
    CSimpleObject* element;
    int which;
    HRESULT hr;
    COperand* operand;
  } cases[] = {
      {"comparator 1", cmp, 1, S_OK, cmp->Operand1()},
      {"comparator 2", cmp, 2, S_OK, cmp->Operand2()},
      {"edge 1", edge, 1, S_OK, edge->Operand1()},
      {"edge 2", edge, 2, E_FAIL, nullptr},
      {"empty coil", coil, 1, E_FAIL, nullptr},
  };
  for (const Case& c : cases) {
    ComPtr<IKopConnect> pin;
    const HRESULT hr = c.which == 1 ? c.element->get_Connect1(&pin) : c.element->get_Connect2(&pin);
    EXPECT_EQ(hr, c.hr) << c.what;
    if (FAILED(hr)) {
      EXPECT_EQ(pin.Get(), nullptr) << c.what;
      // Without a pin there is nothing more to check, and the calls below would go through a null
      // pointer.
      continue;
    }
    ComPtr<IOperand> op;
    ASSERT_EQ(pin->get_Operand(&op), S_OK) << c.what;
    EXPECT_EQ(ElementOf(op.Get()), c.operand) << c.what;
    ComPtr<IKopNavigator> right;
    ASSERT_EQ(pin->get_Right(&right), S_OK);
    EXPECT_EQ(ElementOf(right.Get()), c.element) << c.what;
    // Preset to the opposite of the expected answer, so the check passes only if the call really
    // writes the value.
    VARIANT_BOOL connected = VARIANT_TRUE;
    EXPECT_EQ(pin->get_IsConnected(&connected), S_OK);
    EXPECT_EQ(connected, VARIANT_FALSE);
    // The first pin stands at operand place 2 and the second at 3, which is the number of the pin
    // plus 1.
    EXPECT_EQ(static_cast<CKopConnect*>(ElementOf(pin.Get()))->GetOperandIndex(nullptr), c.which + 1);
  }
  EXPECT_EQ(cmp->get_Connect1(nullptr), E_POINTER);
  // The iterator lists each pin after its operand.
  std::vector<CElement*> listed;
  // The order of the iteration is kept in a vector so that the neighbour of an operand can be
  // looked up.
  for (CElement* e : CCondElemIterator(impl_)) listed.push_back(e);
  auto at = std::find(listed.begin(), listed.end(), cmp->Operand1());
  ASSERT_NE(at, listed.end());
  EXPECT_EQ(*(at + 1), cmp->Connect1());

  ComPtr<IKopConnect> pin;
  // The pin is fetched before the element is deleted, and the held reference lets it be asked
  // afterwards.
  ASSERT_EQ(cmp->get_Connect1(&pin), S_OK);
  cmp->SetDeleted(true);
  ComPtr<IKopConnect> none;
  EXPECT_EQ(cmp->get_Connect1(&none), E_UNEXPECTED);
  VARIANT_BOOL connected;
  EXPECT_EQ(pin->get_IsConnected(&connected), E_UNEXPECTED) << "deleted with its element";
}

}  // namespace kop_box_test
}  // namespace zem
