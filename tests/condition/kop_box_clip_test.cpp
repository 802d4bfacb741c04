// LAD boxes, comparators and pins on the clipboard: their clones, the data
// they put on a copy, drag and drop effects, cuts, pastes and drops at a box
// or pin, and the pin tooltips.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "condition/model/com/zem_data_object.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/element_iterator.h"
#include "condition/model/elements/kop_box.h"
#include "condition/model/include/zem_interfaces.h"
#include "platform/com/com.h"
#include "platform/com/data_object.h"
#include "tests/condition/condition_test_support.h"

namespace zem {
namespace kop_box_clip_test {

using tk::com::Bstr;
using tk::com::ComPtr;
using zem::test::kShortCore;
using zem::test::LastErrorText;

std::string Doc(const std::string& network) { return "<DC Co=\"\"><Z9>" + network + "</Z9></DC>"; }

// start - E1 - TON (instance T1, PT T#5S, ET MD4) - coil A1.
const std::string kTimer =
    Doc("<A N=\"=\"><LI><BX N=\"TON\"><LI><C IF=\"y\"><O N=\"E1\"/></C></LI><LO/><I><O N=\"T1\"/></I>"
        "<IP><C><O N=\"T#5S\"/></C></IP><OP><O N=\"MD4\"/></OP></BX></LI><I><O N=\"A1\"/></I></A>");
// start - O - E1 - SR (instance M1) - coil A1; below O the row E2 - E3
// wires the SR's reset pin.
const std::string kWiredReset =
    Doc("<A N=\"=\"><LI><BX N=\"SR\"><LI><C><O N=\"E1\"/></C></LI><LO/><I><O N=\"M1\"/></I>"
        "<IP><AN><C><O N=\"E2\"/></C><C><O N=\"E3\"/></C></AN></IP></BX></LI><I><O N=\"A1\"/></I></A>");
// start - SR (instance M1, reset pin operand E2) - coil A1.
const std::string kOperandReset =
    Doc("<A N=\"=\"><LI><BX N=\"SR\"><LI/><LO/><I><O N=\"M1\"/></I><IP><C><O N=\"E2\"/></C></IP></BX></LI>"
        "<I><O N=\"A1\"/></I></A>");
// start - MW1 <> MW2 - coil A1.
const std::string kComparator =
    Doc("<A N=\"=\"><LI><BC N=\"&lt;&gt;I\"><LI/><LO/><IP><O N=\"MW1\"/></IP><IP><O N=\"MW2\"/></IP></BC></LI>"
        "<I><O N=\"A1\"/></I></A>");

VARIANT Empty() {
  VARIANT v;
  VariantInit(&v);
  return v;
}

// A VARIANT that holds a reference or a text, cleared when it goes.
struct Arg {
  VARIANT v;
  explicit Arg(IUnknown* object) {
    VariantInit(&v);
    v.vt = VT_UNKNOWN;
    v.punkVal = object;
    object->AddRef();
  }
  explicit Arg(const std::string& text) {
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = tk::com::Utf8ToBstr(text);
  }
  ~Arg() { VariantClear(&v); }
  Arg(const Arg&) = delete;
  Arg& operator=(const Arg&) = delete;
};

ComPtr<IClipboardActions> Actions(CElement* e) {
  ComPtr<IClipboardActions> a;
  EXPECT_EQ(e->Unknown()->QueryInterface(IClipboardActions::iid, a.PutVoid()), S_OK);
  return a;
}

template <class I>
ComPtr<I> Face(CElement* e) {
  ComPtr<I> face;
  EXPECT_EQ(e->Unknown()->QueryInterface(I::iid, face.PutVoid()), S_OK);
  return face;
}

const CLIPFORMAT kXml = ZemClipboardFormat(kZemFormatXml);
const CLIPFORMAT kElementFormat = ZemClipboardFormat(kZemFormatElement);
const CLIPFORMAT kConditionFormat = ZemClipboardFormat(kZemFormatCondition);

std::string TextOf(IOperand* op) {
  Bstr text;
  if (!op || FAILED(op->get_Text(&text))) return "<none>";
  return tk::com::BstrToUtf8(text);
}

std::string ConditionXml(ICondition3* c) {
  Bstr text;
  if (FAILED(c->GetXmlString(static_cast<StringOptionsConstants>(kShortCore), &text))) return "<no xml>";
  return tk::com::BstrToUtf8(text);
}

ComPtr<ICondition3> NewCondition() {
  ComPtr<ICondition3> c;
  EXPECT_EQ(CCondition::Create(ICondition3::iid, c.PutVoid()), S_OK);
  return c;
}

// An operand checker that names the element and the form it was asked for.
class RecordingChecker final : public COperandChecker {
 public:
  HRESULT GetOperandDescription(CElement* element, BSTR* text, bool formal) override {
    asked.emplace_back(element, formal);
    *text = tk::com::Utf8ToBstr(std::string(formal ? "formal " : "actual ") + std::to_string(element->Id()));
    return S_OK;
  }
  std::vector<std::pair<CElement*, bool>> asked;
};

class KopBoxClipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cond_ = NewCondition();
    impl_ = static_cast<CCondition*>(cond_.Get());
  }

  void Read(const std::string& xml) {
    ASSERT_EQ(cond_->SetXmlString(static_cast<StringOptionsConstants>(kShortCore), Bstr(xml)), S_OK) << xml;
  }
  template <class T>
  T* First() {
    CCondElemIterator it(impl_, true);
    for (CElement* e : it.Elements())
      if (auto* t = dynamic_cast<T*>(e)) return t;
    ADD_FAILURE() << "no such element";
    return nullptr;
  }
  ComPtr<IDataObject> Copy(CElement* e, HRESULT expected = S_OK) {
    ComPtr<IDataObject> data;
    EXPECT_EQ(Actions(e)->Copy(Empty(), &data), expected);
    return data;
  }
  void Lock(LONG lock) { ASSERT_EQ(cond_->put_Lock(lock), S_OK); }

  ComPtr<ICondition3> cond_;
  CCondition* impl_ = nullptr;
};

// ---- copies ---------------------------------------------------------------------------------

TEST_F(KopBoxClipTest, CopiedBoxPastesAsTheSmallestNetwork) {
  Read(kTimer);
  const std::string before = ConditionXml(cond_.Get());
  CKopBox* box = First<CKopBox>();
  ASSERT_NE(box, nullptr);
  VARIANT_BOOL can = VARIANT_FALSE;
  EXPECT_EQ(Actions(box)->CanCopy(Empty(), &can), S_OK);
  EXPECT_EQ(can, VARIANT_TRUE);
  ComPtr<IDataObject> data = Copy(box);
  ASSERT_TRUE(data);
  EXPECT_EQ(test::DataFormats(data.Get()), (std::vector<CLIPFORMAT>{kXml, kElementFormat}));

  // The text on the clipboard pastes into an empty network as the box
  // alone behind the power rail (the empty coil behind a box writes
  // nothing); the logic in front of the box stays behind.
  ComPtr<ICondition3> target = NewCondition();
  Arg text(test::DataXml(data.Get()));
  ASSERT_EQ(test::PasteIntoEmptyNetwork(target.Get(), kXml, text.v), S_OK);
  EXPECT_EQ(ConditionXml(target.Get()),
            Doc("<BX N=\"TON\"><LI/><LO/><I><O N=\"T1\"/></I><IP><C><O N=\"T#5S\"/></C></IP>"
                "<OP><O N=\"MD4\"/></OP></BX>"));
  // The copied box is left as it was.
  EXPECT_EQ(ConditionXml(cond_.Get()), before);
}

TEST_F(KopBoxClipTest, CopiedBoxCarriesAClosedCloneOfItsOperandsAndPins) {
  Read(kTimer);
  CKopBox* box = First<CKopBox>();
  ASSERT_NE(box, nullptr);
  ComPtr<IDataObject> data = Copy(box);
  ASSERT_TRUE(data);
  ComPtr<IConditionElement> clone = test::DataElement(data.Get());
  ASSERT_TRUE(clone);
  CElement* part = ElementOf(clone.Get());
  auto* copy = dynamic_cast<CKopBox*>(part);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, box);
  EXPECT_TRUE(copy->IsClone());
  EXPECT_EQ(copy->ElementId(), box->ElementId());
  EXPECT_EQ(copy->Id(), box->Id());
  EXPECT_EQ(copy->enName(), "IN");
  EXPECT_EQ(copy->enoName(), "Q");
  ComPtr<IOperand> op;
  ASSERT_EQ(copy->get_Operator(&op), S_OK);
  EXPECT_EQ(TextOf(op.Get()), "TON");
  ASSERT_EQ(copy->get_Instance(&op), S_OK);
  EXPECT_EQ(TextOf(op.Get()), "T1");
  EXPECT_NE(copy->InstanceOperand(), box->InstanceOperand());
  ASSERT_EQ(copy->Inputs()->GetCount(), 1);
  ASSERT_EQ(copy->Outputs()->GetCount(), 1);
  CKopConnect* pt = copy->Inputs()->At(0);
  EXPECT_NE(pt, box->Inputs()->At(0));
  EXPECT_TRUE(pt->IsClone());
  EXPECT_EQ(pt->GetBox(), copy);
  EXPECT_EQ(pt->GetPinName(), "PT");
  EXPECT_EQ(pt->Operand()->Text(), "T#5S");
  EXPECT_EQ(pt->Operand()->GetOwnerElement(), pt);
  EXPECT_EQ(copy->Outputs()->At(0)->Operand()->Text(), "MD4");
  // The clone takes no edits and answers the drag effects of its source
  // (the box may be removed: copy and move).
  VARIANT_BOOL can = VARIANT_TRUE;
  EXPECT_EQ(Actions(copy)->CanCopy(Empty(), &can), E_ACCESSDENIED);
  LONG effects = 0;
  EXPECT_EQ(Actions(copy)->get_AllowedDragEffects(Empty(), &effects), S_OK);
  EXPECT_EQ(effects, 3);
  EXPECT_EQ(Actions(pt)->get_AllowedDragEffects(Empty(), &effects), S_OK);
  EXPECT_EQ(effects, 3);
  // Once the data are gone the clone and its pins are closed.
  ComPtr<IKopConnect> pin = Face<IKopConnect>(pt);
  data = nullptr;
  ElementConstants type{};
  EXPECT_EQ(clone->get_Type(&type), E_UNEXPECTED);
  VARIANT_BOOL connected = VARIANT_FALSE;
  EXPECT_EQ(pin->get_IsConnected(&connected), E_UNEXPECTED);
  EXPECT_EQ(box->get_Type(&type), S_OK);
}

TEST_F(KopBoxClipTest, WiredPinIsCopiedWithAnEmptyOperand) {
  Read(kWiredReset);
  CKopBox* box = First<CKopBox>();
  ASSERT_NE(box, nullptr);
  CKopConnect* reset = box->Inputs()->At(0);
  ASSERT_TRUE(reset->IsConnected());
  ComPtr<IDataObject> data = Copy(box);
  ASSERT_TRUE(data);
  auto* copy = dynamic_cast<CKopBox*>(ElementOf(test::DataElement(data.Get()).Get()));
  ASSERT_NE(copy, nullptr);
  CKopConnect* pin = copy->Inputs()->At(0);
  ASSERT_NE(pin, nullptr);
  EXPECT_FALSE(pin->IsConnected());
  ASSERT_NE(pin->Operand(), nullptr);
  EXPECT_TRUE(pin->Operand()->IsClone());
  EXPECT_EQ(pin->Operand()->DataType(), "bool");
  EXPECT_EQ(pin->GetPinName(), reset->GetPinName());
  // The rows in front of the box and the logic that wired the pin stay
  // behind; the pasted box takes an operand there.
  ComPtr<ICondition3> target = NewCondition();
  ASSERT_EQ(target->SetXmlString(static_cast<StringOptionsConstants>(0), Bstr(test::DataXml(data.Get()))), S_OK);
  EXPECT_EQ(ConditionXml(target.Get()),
            Doc("<BX N=\"SR\"><LI/><LO/><I><O N=\"M1\"/></I><IP><C><O N=\"...\"/></C></IP></BX>"));

  // The wired pin on its own: a clone with the empty operand.
  ComPtr<IDataObject> pinData = Copy(reset);
  ASSERT_TRUE(pinData);
  auto* pinCopy = dynamic_cast<CKopConnect*>(ElementOf(test::DataElement(pinData.Get()).Get()));
  ASSERT_NE(pinCopy, nullptr);
  EXPECT_FALSE(pinCopy->IsConnected());
  ASSERT_NE(pinCopy->Operand(), nullptr);
  EXPECT_EQ(pinCopy->Operand()->Text(), "");
}

TEST_F(KopBoxClipTest, PinAndComparatorCopies) {
  Read(kOperandReset);
  CKopBox* box = First<CKopBox>();
  ASSERT_NE(box, nullptr);
  CKopConnect* reset = box->Inputs()->At(0);
  ASSERT_FALSE(reset->IsConnected());
  // A pin stands in no network of its own: the copy carries the clone and
  // no condition text.
  ComPtr<IDataObject> data = Copy(reset);
  ASSERT_TRUE(data);
  EXPECT_EQ(test::DataFormats(data.Get()), std::vector<CLIPFORMAT>{kElementFormat});
  ComPtr<IConditionElement> clone = test::DataElement(data.Get());
  ASSERT_TRUE(clone);
  ElementConstants type{};
  ASSERT_EQ(clone->get_Type(&type), S_OK);
  EXPECT_EQ(type, zemKOPConnectElement);
  ComPtr<IKopConnect> pin = clone.As<IKopConnect>();
  ASSERT_TRUE(pin);
  ComPtr<IOperand> op;
  ASSERT_EQ(pin->get_Operand(&op), S_OK);
  EXPECT_EQ(TextOf(op.Get()), "E2");
  ComPtr<IKopNavigator> right;
  EXPECT_EQ(pin->get_Right(&right), S_FALSE);  // the clone belongs to no box
  EXPECT_NE(ElementOf(clone.Get())->Condition(), nullptr);
  data = nullptr;
  EXPECT_EQ(clone->get_Type(&type), E_UNEXPECTED);

  // A comparator: its clone holds copies of the operator, both operands
  // and their pins.
  Read(kComparator);
  auto* cmp = First<CKopCompare>();
  ASSERT_NE(cmp, nullptr);
  data = Copy(cmp);
  ASSERT_TRUE(data);
  auto* copy = dynamic_cast<CKopCompare*>(ElementOf(test::DataElement(data.Get()).Get()));
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->IsClone());
  EXPECT_EQ(copy->OperatorOperand()->Text(), "<>I");
  EXPECT_EQ(copy->Operand1()->Text(), "MW1");
  EXPECT_EQ(copy->Operand2()->Text(), "MW2");
  ASSERT_NE(copy->Connect2(), nullptr);
  EXPECT_NE(copy->Connect2(), cmp->Connect2());
  EXPECT_EQ(copy->Connect2()->Operand(), copy->Operand2());
  EXPECT_EQ(copy->Connect2()->GetBox(), copy);
  ComPtr<ICondition3> target = NewCondition();
  ASSERT_EQ(target->SetXmlString(static_cast<StringOptionsConstants>(0), Bstr(test::DataXml(data.Get()))), S_OK);
  EXPECT_EQ(ConditionXml(target.Get()),
            Doc("<A N=\"\"><LI><BC N=\"&lt;&gt;I\"><LI/><LO/><IP><O N=\"MW1\"/></IP><IP><O N=\"MW2\"/></IP></BC>"
                "</LI><OA/></A>"));
}

TEST_F(KopBoxClipTest, ClonesLackingAnOperandAreDiscarded) {
  // A comparator whose second pin lost its operand, a comparator that was
  // never built, an unwired pin without operand: no clone, no data.
  Read(kComparator);
  auto* cmp = First<CKopCompare>();
  ASSERT_NE(cmp, nullptr);
  ComPtr<COperand> kept(cmp->Connect2()->Operand());
  cmp->Connect2()->SetOperand(nullptr);
  EXPECT_EQ(cmp->CreateClone().Get(), nullptr);
  ComPtr<IDataObject> data = Copy(cmp, E_FAIL);
  EXPECT_EQ(data.Get(), nullptr);

  ComPtr<CKopCompare> unbuilt = tk::com::MakeComObject<CKopCompare>();
  ASSERT_TRUE(unbuilt);
  unbuilt->SetCondition(impl_);
  EXPECT_EQ(unbuilt->CreateClone().Get(), nullptr);
  data = Copy(unbuilt.Get(), E_FAIL);
  EXPECT_EQ(data.Get(), nullptr);
  unbuilt->SetDeleted(true);

  Read(kOperandReset);
  CKopConnect* reset = First<CKopBox>()->Inputs()->At(0);
  reset->SetOperand(nullptr);
  EXPECT_EQ(reset->CreateClone().Get(), nullptr);
  data = Copy(reset, E_FAIL);
  EXPECT_EQ(data.Get(), nullptr);
  // A wired pin needs no operand of its own (WiredPinIsCopiedWithAnEmptyOperand).
}

// ---- drag and drop effects, cuts ------------------------------------------------------------

TEST_F(KopBoxClipTest, DragAndDropEffectsFollowTheRemovalRule) {
  struct Case {
    const char* what;
    LONG lock;
    WorkModeConstants mode;
    LONG drag;  // box and unwired pin
    VARIANT_BOOL canCut;
  } cases[] = {
      {"edit mode", zemLockNothing, zemEdit, 3, VARIANT_TRUE},
      {"structure locked", zemLockStructure, zemEdit, 1, VARIANT_FALSE},
      {"online", zemLockNothing, zemOnline, 1, VARIANT_FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(cond_->put_WorkMode(zemEdit), S_OK);
    Lock(zemLockNothing);
    Read(kOperandReset);
    CKopBox* box = First<CKopBox>();
    ASSERT_NE(box, nullptr);
    CKopConnect* pin = box->Inputs()->At(0);
    Lock(c.lock);
    ASSERT_EQ(cond_->put_WorkMode(c.mode), S_OK);
    for (CElement* e : {static_cast<CElement*>(box), static_cast<CElement*>(pin)}) {
      LONG effects = -1;
      EXPECT_EQ(Actions(e)->get_AllowedDragEffects(Empty(), &effects), S_OK);
      EXPECT_EQ(effects, c.drag);
      EXPECT_EQ(Actions(e)->get_AllowedDropEffects(&effects), S_OK);
      EXPECT_EQ(effects, 7);
      VARIANT_BOOL can = VARIANT_FALSE;
      Actions(e)->CanCut(Empty(), &can);
      EXPECT_EQ(can, c.canCut);
    }
    // A copy carries the drag effects its source allowed.
    ComPtr<IDataObject> data = Copy(box);
    ASSERT_TRUE(data);
    LONG effects = -1;
    EXPECT_EQ(test::DataElement(data.Get()).As<IClipboardActions>()->get_AllowedDragEffects(Empty(), &effects), S_OK);
    EXPECT_EQ(effects, c.drag);
  }
}

TEST_F(KopBoxClipTest, CutsRemoveTheBoxButNeverAWiredPin) {
  Read(kWiredReset);
  const std::string before = ConditionXml(cond_.Get());
  CKopBox* box = First<CKopBox>();
  ASSERT_NE(box, nullptr);
  CKopConnect* wired = box->Inputs()->At(0);
  VARIANT selection = Empty();
  ComPtr<IDataObject> data;
  // A wired pin is never cut.
  VARIANT_BOOL can = VARIANT_TRUE;
  EXPECT_EQ(Actions(wired)->CanCut(Empty(), &can), S_FALSE);
  EXPECT_EQ(Actions(wired)->Cut(&selection, &data), E_FAIL);
  // Nothing is cut under a structure lock.
  Lock(zemLockStructure);
  EXPECT_EQ(Actions(box)->Cut(&selection, &data), E_FAIL);
  EXPECT_EQ(data.Get(), nullptr);
  EXPECT_EQ(ConditionXml(cond_.Get()), before);
  Lock(zemLockNothing);
  // The box is cut: the copy leaves once the removal is done, as one undo
  // step.
  ASSERT_EQ(Actions(box)->Cut(&selection, &data), S_OK) << LastErrorText();
  EXPECT_NE(data.Get(), nullptr);
  EXPECT_NE(ConditionXml(cond_.Get()), before);
  VariantClear(&selection);
  ComPtr<IZemUndoManager> undo;
  ASSERT_EQ(cond_->get_UndoManager(&undo), S_OK);
  ASSERT_EQ(undo->Undo(0), S_OK);
  EXPECT_EQ(ConditionXml(cond_.Get()), before);
}

TEST_F(KopBoxClipTest, DragSourceFlagsAndDroppedEffects) {
  Read(kWiredReset);
  CKopBox* box = First<CKopBox>();
  ASSERT_NE(box, nullptr);
  CKopConnect* wired = box->Inputs()->At(0);
  ComPtr<IDataObject> data;
  ASSERT_EQ(Actions(box)->get_DragDropData(Empty(), &data), S_OK);
  ASSERT_TRUE(data);
  EXPECT_TRUE(box->dragSource);
  EXPECT_TRUE(impl_->IsDragInProgress());
  // The drag source takes no drop of anything.
  Arg element(static_cast<IUnknown*>(Face<IConditionElement>(wired).Get()));
  VARIANT_BOOL can = VARIANT_TRUE;
  ComPtr<IConditionElement> at;
  EXPECT_EQ(Actions(box)->CanDrop(kElementFormat, element.v, VARIANT_FALSE, 1, &at, &can), S_FALSE);
  EXPECT_EQ(can, VARIANT_FALSE);
  // A copy ends the drag and changes nothing.
  EXPECT_EQ(Actions(box)->Dropped(1, Empty(), &at), S_OK);
  EXPECT_FALSE(box->dragSource);
  EXPECT_FALSE(impl_->IsDragInProgress());

  struct Case {
    const char* what;
    CElement* source;
    LONG lock;
    LONG effect;
    HRESULT result;
  } cases[] = {
      {"box that may not be removed, move", box, zemLockStructure, 2, E_UNEXPECTED},
      {"box, link", box, zemLockNothing, 4, E_UNEXPECTED},
      {"box, nothing done", box, zemLockNothing, 0, S_OK},
      {"wired pin, move", wired, zemLockNothing, 2, E_FAIL},
      {"wired pin, copy and link", wired, zemLockNothing, 5, S_OK},
      {"wired pin, link", wired, zemLockNothing, 4, E_UNEXPECTED},
      {"pin that may not be removed, move", wired, zemLockStructure, 2, E_UNEXPECTED},
      // Last: the move removes the box (and its pins).
      {"box, move", box, zemLockNothing, 2, S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lock(c.lock);
    ASSERT_EQ(Actions(c.source)->get_DragDropData(Empty(), &data), S_OK);
    ComPtr<IConditionElement> current;
    EXPECT_EQ(Actions(c.source)->Dropped(c.effect, Empty(), &current), c.result);
    EXPECT_FALSE(impl_->IsDragInProgress());
    if (c.result == S_OK && c.effect == 2) {
      // The move drop answers the element the removal left selected.
      EXPECT_NE(current.Get(), nullptr);
      for (CElement* e : CCondElemIterator(impl_, true)) EXPECT_EQ(dynamic_cast<CKopBox*>(e), nullptr);
      continue;
    }
    EXPECT_FALSE(c.source->dragSource);
    EXPECT_EQ(current.Get(), nullptr);
  }
}

// ---- pastes and drops at a box or pin ---------------------------------------------------------

TEST_F(KopBoxClipTest, PastesAndDropsOnPinsNeedAPinThatTakesLogic) {
  // start - SR (reset pin with operand E2) - TON (PT) - coil: the reset pin
  // may take logic, the time pin may not.
  Read(Doc("<A N=\"=\"><LI><BX N=\"TON\"><LI><BX N=\"SR\"><LI/><LO/><I><O N=\"M1\"/></I>"
           "<IP><C><O N=\"E2\"/></C></IP></BX></LI><LO/><I><O N=\"T1\"/></I><IP><C><O N=\"T#5S\"/></C></IP>"
           "<OP><O N=\"MD4\"/></OP></BX></LI><I><O N=\"A1\"/></I></A>"));
  CCondElemIterator it(impl_, true);
  std::vector<CKopBox*> boxes;
  for (CElement* e : it.Elements())
    if (auto* b = dynamic_cast<CKopBox*>(e)) boxes.push_back(b);
  ASSERT_EQ(boxes.size(), 2u);
  CKopConnect* reset = boxes[0]->Inputs()->At(0);
  CKopConnect* time = boxes[1]->Inputs()->At(0);
  ASSERT_TRUE(reset->CanTakeConnection());
  ASSERT_FALSE(time->CanTakeConnection());

  ComPtr<IDataObject> copied = Copy(boxes[1]);
  ASSERT_TRUE(copied);
  Arg element(static_cast<IUnknown*>(test::DataElement(copied.Get()).Get()));
  Arg condition(static_cast<IUnknown*>(NewCondition().Get()));
  Arg xml(test::DataXml(copied.Get()));
  struct Case {
    const char* what;
    CKopConnect* pin;
    CLIPFORMAT format;
    const VARIANT* data;
    LONG effect;
    HRESULT canPaste;
    HRESULT canDrop;
  } cases[] = {
      // A pin that takes logic takes a box or a network by the paste rules
      // (text only by a drop); an empty condition brings nothing.
      {"element on the reset pin", reset, kElementFormat, &element.v, 1, S_OK, S_OK},
      {"condition on the reset pin", reset, kConditionFormat, &condition.v, 2, S_FALSE, S_FALSE},
      {"condition text on the reset pin", reset, kXml, &xml.v, 1, S_FALSE, S_OK},
      {"element linked to the reset pin", reset, kElementFormat, &element.v, 4, S_OK, S_FALSE},
      {"element on the time pin", time, kElementFormat, &element.v, 1, S_FALSE, S_FALSE},
      {"condition on the time pin", time, kConditionFormat, &condition.v, 1, S_FALSE, S_FALSE},
  };
  const std::string before = test::XmlWithIds(cond_.Get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VARIANT_BOOL can = VARIANT_FALSE;
    EXPECT_EQ(Actions(c.pin)->CanPaste(Empty(), c.format, *c.data, zemAppend, &can), c.canPaste);
    EXPECT_EQ(can, c.canPaste == S_OK ? VARIANT_TRUE : VARIANT_FALSE);
    can = VARIANT_FALSE;
    ComPtr<IConditionElement> at;
    EXPECT_EQ(Actions(c.pin)->CanDrop(c.format, *c.data, VARIANT_FALSE, c.effect, &at, &can), c.canDrop);
    EXPECT_EQ(can, c.canDrop == S_OK ? VARIANT_TRUE : VARIANT_FALSE);
    // The tests change nothing.
    EXPECT_EQ(test::XmlWithIds(cond_.Get()), before);
    if (c.canDrop == S_OK) continue;
    // A refused drop changes nothing.
    EXPECT_EQ(Actions(c.pin)->Drop(c.format, *c.data, VARIANT_FALSE, c.effect), E_INVALIDARG);
    EXPECT_EQ(test::XmlWithIds(cond_.Get()), before);
  }
  // Text is not pasted at a pin; a box is, as the logic that feeds it.
  VARIANT selection = Empty();
  EXPECT_EQ(Actions(reset)->Paste(&selection, kXml, xml.v, zemAppend), E_FAIL);
  EXPECT_EQ(test::XmlWithIds(cond_.Get()), before);
  EXPECT_EQ(Actions(reset)->Paste(&selection, kElementFormat, element.v, zemAppend), S_OK);
  EXPECT_NE(test::XmlWithIds(cond_.Get()), before);
  EXPECT_EQ(test::KopLinkFaults(impl_), "");
  VariantClear(&selection);
}

TEST_F(KopBoxClipTest, BoxTakesNetworksConditionsAndTheirText) {
  Read(kTimer);
  const std::string before = ConditionXml(cond_.Get());
  CKopBox* box = First<CKopBox>();
  ASSERT_NE(box, nullptr);
  Arg xml(std::string("<DC/>"));
  VARIANT_BOOL can = VARIANT_TRUE;
  EXPECT_EQ(Actions(box)->CanPaste(Empty(), CF_TEXT, xml.v, zemAppend, &can), S_FALSE);
  EXPECT_EQ(can, VARIANT_FALSE);
  // Condition text that describes no network is refused.
  EXPECT_EQ(Actions(box)->CanPaste(Empty(), kXml, xml.v, zemAppend, &can), S_FALSE);
  VARIANT selection = Empty();
  EXPECT_EQ(Actions(box)->Paste(&selection, CF_TEXT, xml.v, zemAppend), E_FAIL);
  EXPECT_EQ(Actions(box)->Paste(&selection, kXml, xml.v, zemAppend), E_FAIL);
  // A text dropped with the link effect only is no paste.
  ComPtr<IConditionElement> at;
  EXPECT_EQ(Actions(box)->CanDrop(kXml, xml.v, VARIANT_TRUE, 4, &at, &can), S_FALSE);
  EXPECT_EQ(Actions(box)->CanDrop(kXml, xml.v, VARIANT_FALSE, 1, &at, &can), S_FALSE);
  EXPECT_EQ(ConditionXml(cond_.Get()), before);
}

// ---- tooltips ------------------------------------------------------------------------------

TEST_F(KopBoxClipTest, PinTooltipsComeFromTheBoxChecker) {
  Read(kTimer);
  CKopBox* box = First<CKopBox>();
  ASSERT_NE(box, nullptr);
  CKopConnect* pt = box->Inputs()->At(0);
  ComPtr<IConditionElement> pin = Face<IConditionElement>(pt);
  Bstr text;
  // Without an operand checker there is no text.
  EXPECT_EQ(pin->get_ToolTipText(VARIANT_TRUE, &text), E_FAIL);
  EXPECT_EQ(pin->get_ToolTipText(VARIANT_FALSE, &text), E_FAIL);

  auto checker = std::make_unique<RecordingChecker>();
  RecordingChecker* asked = checker.get();
  box->SetOperandChecker(std::move(checker));
  // The formal value of a named pin describes the pin itself.
  ASSERT_EQ(pin->get_ToolTipText(VARIANT_TRUE, &text), S_OK);
  EXPECT_EQ(tk::com::BstrToUtf8(text), "formal " + std::to_string(pt->Id()));
  // Any other tooltip of the pin is its box's.
  ASSERT_EQ(pin->get_ToolTipText(VARIANT_FALSE, &text), S_OK);
  EXPECT_EQ(tk::com::BstrToUtf8(text), "actual " + std::to_string(box->Id()));
  ASSERT_EQ(asked->asked.size(), 2u);
  EXPECT_EQ(asked->asked[0], std::make_pair(static_cast<CElement*>(pt), true));
  EXPECT_EQ(asked->asked[1], std::make_pair(static_cast<CElement*>(box), false));
  EXPECT_EQ(pin->get_ToolTipText(VARIANT_TRUE, nullptr), E_POINTER);

  // A pin without a name shows its box's tooltip, also for the formal value.
  ParamDescEntry unnamed = pt->ParamDesc();
  unnamed.name = "";
  unnamed.intName.reset();
  pt->SetParamDesc(unnamed, false);
  ASSERT_EQ(pin->get_ToolTipText(VARIANT_TRUE, &text), S_OK);
  EXPECT_EQ(tk::com::BstrToUtf8(text), "formal " + std::to_string(box->Id()));

  // The pins of a comparator use the comparator's checker.
  Read(kComparator);
  auto* cmp = First<CKopCompare>();
  ASSERT_NE(cmp, nullptr);
  auto cmpChecker = std::make_unique<RecordingChecker>();
  asked = cmpChecker.get();
  cmp->SetOperandChecker(std::move(cmpChecker));
  ASSERT_EQ(Face<IConditionElement>(cmp->Connect1())->get_ToolTipText(VARIANT_TRUE, &text), S_OK);
  ASSERT_EQ(asked->asked.size(), 1u);
  EXPECT_EQ(asked->asked[0].first, cmp->Connect1());

  // A deleted pin answers nothing.
  ComPtr<CKopConnect> hold(cmp->Connect1());
  ComPtr<IConditionElement> gone = Face<IConditionElement>(hold.Get());
  Read(kTimer);
  EXPECT_EQ(gone->get_ToolTipText(VARIANT_TRUE, &text), E_UNEXPECTED);
}

}  // namespace kop_box_clip_test
}  // namespace zem
