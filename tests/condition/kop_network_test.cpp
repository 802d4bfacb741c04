// LAD networks of contacts, edges, negations, midlines, coils and parallel
// branches: their condition text, XML, online power flow, walk order and
// operands, through the public interfaces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "condition/model/catalogue/object_type_catalog.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/element.h"
#include "condition/model/factories/kop_builder.h"
#include "condition/model/include/zem_interfaces.h"
#include "condition/model/xml/xml_vocabulary.h"
#include "platform/com/com.h"
#include "platform/com/safearray.h"
#include "tests/condition/condition_test_support.h"

namespace zem {
namespace {

using tk::com::Bstr;
using tk::com::ComPtr;

using zem::test::IdOf;

// Goes from an element to its operand in two steps: its unknown is asked for ISimpleObject, and
// get_Instance hands out the operand. So it suits only elements that have that interface, such as
// the contacts and the "=" coil here. The returned ComPtr holds its own reference.
ComPtr<IOperand> InstanceOf(CElement* e) {
  ComPtr<ISimpleObject> s;
  EXPECT_EQ(e->Unknown()->QueryInterface(ISimpleObject::iid, s.PutVoid()), S_OK);
  ComPtr<IOperand> op;
  EXPECT_EQ(s->get_Instance(&op), S_OK);
  return op;
}

// Fixture with one condition per test. SetUp creates the condition, but builder_ stays null until
// the test calls Prepare, so Add, Series, ContactsAndCoil and Parallel must come after that. The
// usual order is Prepare, link the elements, Install, then set operand texts.
class KopNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CCondition::Create(ICondition3::iid, cond_.PutVoid()), S_OK);
    // impl_ is a borrowed pointer to the object that cond_ keeps alive. It gives the builder and
    // the current-element test what the public interface does not offer.
    impl_ = static_cast<CCondition*>(cond_.Get());
  }
  CElement* Add(const char* name, const char* text = nullptr) {
    CElement* e = builder_->Add(IdOf(name));
    EXPECT_NE(e, nullptr) << name;
    if (text) {
      EXPECT_EQ(InstanceOf(e)->put_Text(Bstr(text)), S_OK);
    }
    return e;
  }
  // start - items... - target, in one row.
  std::vector<CElement*> Series(std::vector<std::pair<const char*, const char*>> items) {
    std::vector<CElement*> row{Add("Kop Start Element")};
    for (const auto& item : items) {
      const char* name = item.first;
      row.push_back(builder_->Add(IdOf(name)));
      // Each new element is linked to the one pushed just before it. The row starts with the start
      // element, so item i of the list ends up at index i + 1.
      CKopNetworkBuilder::LinkRight(row[row.size() - 2], row.back());
    }
    return row;
  }
  // Returns void because the ASSERT_ macros need a void function. A failure therefore leaves this
  // helper but not the test that called it.
  void Install(const std::vector<CElement*>& row) {
    ASSERT_EQ(builder_->Install(), S_OK);
    // Operand texts go through the condition's commands once the network is in.
    (void)row;
  }
  // Each successful call is one undoable command, so the number and order of these calls decide
  // the positions the undo tests use. Setting a text that changes nothing returns E_FAIL and would
  // fail the assertion.
  void SetText(CElement* e, const char* text) { ASSERT_EQ(InstanceOf(e)->put_Text(Bstr(text)), S_OK); }
  std::string Text(LONG options) {
    Bstr text;
    EXPECT_EQ(cond_->GetBoolString(static_cast<StringOptionsConstants>(options), &text), S_OK);
    return tk::com::BstrToUtf8(text);
  }
  std::string Xml(LONG options) {
    Bstr text;
    EXPECT_EQ(cond_->GetXmlString(static_cast<StringOptionsConstants>(options), &text), S_OK);
    return tk::com::BstrToUtf8(text);
  }
  // start, E1, NOT E2, coil "=" A1.
  std::vector<CElement*> ContactsAndCoil() {
    auto row = Series({{"Kop Contact Element", nullptr},
                       {"Kop NegContact Element", nullptr},
                       {"TargetElement =", nullptr}});
    Install(row);
    // These three calls become undo commands 0, 1 and 2. The undo tests count on that, so another
    // call here or a new order shifts their positions.
    SetText(row[1], "E1");
    SetText(row[2], "E2");
    SetText(row[3], "A1");
    return row;
  }
  // start, open(E1 / E2), close, E3, coil.
  std::vector<CElement*> Parallel() {
    CElement* start = Add("Kop Start Element");
    CElement* open1 = Add("Kop Open Element");
    CElement* e1 = Add("Kop Contact Element");
    CElement* close1 = Add("Kop Close Element");
    CElement* open2 = Add("Kop Open Element");
    CElement* e2 = Add("Kop Contact Element");
    CElement* close2 = Add("Kop Close Element");
    CElement* e3 = Add("Kop Contact Element");
    CElement* coil = Add("TargetElement =");
    using B = CKopNetworkBuilder;
    // The upper row runs from the start through the first branch to the coil. The lower row is
    // only open2, e2, close2: open2 gets no left neighbour and close2 no right one. The two rows
    // meet through the down links alone, and the walk test depends on that to find its way back
    // up.
    B::LinkRight(start, open1);
    B::LinkRight(open1, e1);
    B::LinkRight(e1, close1);
    B::LinkRight(close1, e3);
    B::LinkRight(e3, coil);
    B::LinkRight(open2, e2);
    B::LinkRight(e2, close2);
    B::LinkDown(open1, open2);
    B::LinkDown(close1, close2);
    Install({});
    SetText(e1, "E1");
    SetText(e2, "E2");
    SetText(e3, "E3");
    SetText(coil, "A1");
    // Tests address the elements by index in this order: 2, 5 and 7 are the contacts E1, E2 and
    // E3, 3 is the upper close element and 8 is the coil.
    return {start, open1, e1, close1, open2, e2, close2, e3, coil};
  }

  ComPtr<ICondition3> cond_;
  CCondition* impl_ = nullptr;
  // Declared after cond_, so it is destroyed first, while the condition it was built with still
  // exists.
  std::unique_ptr<CKopNetworkBuilder> builder_;

 public:
  KopNetworkTest() = default;
  // May be called again in the same test: each call starts a fresh builder on the same condition,
  // and the next Install puts the new network in place of the old one.
  void Prepare() { builder_ = std::make_unique<CKopNetworkBuilder>(impl_); }
};

TEST_F(KopNetworkTest, SeriesTextFollowsTheStringOptions) {
  Prepare();
  ContactsAndCoil();
  struct Case {
    LONG options;
    const char* text;
  } cases[] = {
      {0, "#\"A1\"# (=) :=#\"E1\"# AND NOT #\"E2\"# "},
      {zemTypedCMPs | zemNewForms, "COIL ( =, #\"A1\"# ) :=#\"E1\"# AND NOT #\"E2\"# "},
      {zemNewForms | zemShortOPs, "COIL ( =, #\"A1\"# ) :=#\"E1\"# &!#\"E2\"# "},
  };
  // The same network is written three ways. Without options the assignment has the "(=) :=" form;
  // zemNewForms turns it into COIL ( =, ... ). zemShortOPs shortens " AND NOT " to "&!".
  // zemTypedCMPs has no effect here, as the network contains no comparison.
  for (const Case& c : cases) EXPECT_EQ(Text(c.options), c.text) << c.options;
}

TEST_F(KopNetworkTest, StructuresWriteTheirText) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> items;
    std::vector<const char*> texts;
    const char* expected;
  } cases[] = {
      {"empty target at the rail", {{"TargetElement EMPTY", nullptr}}, {}, "COIL()"},
      {"negation wraps what is before it",
       {{"Kop Contact Element", nullptr}, {"Kop NegationElement", nullptr}, {"TargetElement EMPTY", nullptr}},
       {"E1"},
       "NOT(#\"E1\"# )"},
      {"edge",
       {{"Kop EdgeElementPOS", nullptr}, {"TargetElement EMPTY", nullptr}},
       {},
       "EDGE ( POS, #\"??.?\"# , #\"??.?\"# ) "},
  };
  // An empty target writes COIL() when it is alone at the rail, but nothing when logic precedes
  // it, as the negation and edge cases show. The edge case sets no texts, so both of its operands
  // appear as the placeholder.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prepare();
    auto row = Series(c.items);
    Install(row);
    // The offset of 1 skips the start element, which has no operand text.
    for (size_t i = 0; i < c.texts.size(); ++i) SetText(row[i + 1], c.texts[i]);
    EXPECT_EQ(Text(zemNewForms), c.expected);
  }
}

TEST_F(KopNetworkTest, ParallelBranchTextAndXml) {
  Prepare();
  Parallel();
  EXPECT_EQ(Text(zemNewForms), "COIL ( =, #\"A1\"# ) :=(#\"E1\"# OR #\"E2\"# )AND #\"E3\"# ");
  // zemXMLNoIDs leaves out the id attributes, so the expected string can be a constant. In the
  // result both parallel contacts carry IF="y" because each branch starts at the power rail; E3
  // comes after the close element and has no such mark.
  const std::string xml = Xml(zemXMLShortForm | zemXMLCoreOnly | zemXMLNoIDs);
  EXPECT_EQ(xml,
            "<DC Co=\"\"><Z9><A N=\"=\"><LI><AN><OR><C IF=\"y\"><O N=\"E1\"/></C><C IF=\"y\"><O N=\"E2\"/></C></OR>"
            "<C><O N=\"E3\"/></C></AN></LI><I><O N=\"A1\"/></I></A></Z9></DC>");
}

TEST_F(KopNetworkTest, SeriesXmlInLongForm) {
  Prepare();
  auto row = ContactsAndCoil();
  LONG id1 = 0;
  row[1]->Face()->get_ID(&id1);
  // In the long form a negated contact is an ordinary CONTACT with IsNegated="yes", not an element
  // of its own. Only E1 is marked as coming from the power rail, since E2 lies behind it.
  const std::string xml = Xml(zemXMLCoreOnly | zemXMLNoIDs);
  EXPECT_EQ(xml,
            "<DOCUMENT Comment=\"\"><Z9ZEMNETWORK><ASSIGN Name=\"=\"><LINEIN><AND>"
            "<CONTACT IsFromPowerRail=\"yes\"><OPERAND Name=\"E1\"/></CONTACT>"
            "<CONTACT IsNegated=\"yes\"><OPERAND Name=\"E2\"/></CONTACT></AND></LINEIN>"
            "<INSTANCE><OPERAND Name=\"A1\"/></INSTANCE></ASSIGN></Z9ZEMNETWORK></DOCUMENT>");
  // Without zemXMLNoIDs the short form writes the element's id as attribute U, and it must equal
  // what get_ID reports.
  EXPECT_NE(Xml(zemXMLShortForm | zemXMLCoreOnly).find("U=\"" + std::to_string(id1) + "\""), std::string::npos);
}

TEST_F(KopNetworkTest, ControlCharactersInOperandTextsKeepTheXmlWellFormed) {
  // Tab, line feed and carriage return become character references, while 0x01 is dropped. The
  // string is joined from pieces because a hex escape takes in all hex digits that follow: "\x01e"
  // would be the single character 0x1E.
  EXPECT_EQ(xml::XmlEscape(std::string("a\tb\nc\rd") + '\x01' + "e"), "a&#x9;b&#xA;c&#xD;de");
  Prepare();
  auto row = Series({{"Kop Contact Element", nullptr}, {"TargetElement EMPTY", nullptr}});
  Install(row);
  // A text the XML could not carry is refused; line breaks are written as
  // character references.
  EXPECT_EQ(InstanceOf(row[1])->put_Text(Bstr("E\x02\n1")), E_INVALIDARG);
  SetText(row[1], "E\n1");
  const std::string xml = Xml(zemXMLShortForm | zemXMLCoreOnly | zemXMLNoIDs);
  EXPECT_NE(xml.find("N=\"E&#xA;1\""), std::string::npos) << xml;
  EXPECT_EQ(xml.find('\x02'), std::string::npos);
}

// Online power flow: status values by id, states read back while
// OnlineValid is set.
TEST_F(KopNetworkTest, PowerFlowOfContactsAndParallelBranches) {
  Prepare();
  auto n = Parallel();  // start, open1, e1, close1, open2, e2, close2, e3, coil
  ASSERT_EQ(cond_->put_OnlineValid(VARIANT_TRUE), S_OK);
  // Contacts take the value of their operand; the coil its own.
  const auto idOf = [&n](CElement* e) {
    LONG id = 0;
    if (e == n[8]) {
      e->Face()->get_ID(&id);
      return id;
    }
    ComPtr<IOperand> op = InstanceOf(e);
    ComPtr<IConditionElement> ce;
    op->QueryInterface(IConditionElement::iid, ce.PutVoid());
    ce->get_ID(&id);
    return id;
  };
  struct Case {
    int e1, e2, e3, coil;  // 1 active, 2 inactive, 0 undefined
    // Expected states for the upper close element, E3 and the coil. One active branch is enough
    // for the close element: E1=2, E2=1 gives 1. With both branches inactive, an undefined E3
    // still gives 0, not 2. The coil's own value is 1 in the first four cases, yet its out-state
    // follows what reaches it.
    int close, e3Out, coilOut;
  } cases[] = {
      {1, 2, 1, 1, 1, 1, 1},
      {2, 1, 1, 1, 1, 1, 1},
      {2, 2, 1, 1, 2, 2, 2},
      {2, 2, 0, 1, 2, 0, 0},
      {1, 1, 2, 2, 1, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.e1 << c.e2 << c.e3);
    std::vector<std::pair<CElement*, int>> values{{n[2], c.e1}, {n[5], c.e2}, {n[7], c.e3}, {n[8], c.coil}};
    // One row per element and two columns, id and value, both counted from 0. With four values the
    // array is 4 by 2.
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(values.size()), 0}, {2, 0}};
    SAFEARRAY* sa = SafeArrayCreate(VT_VARIANT, 2, bounds);
    for (LONG r = 0; r < static_cast<LONG>(values.size()); ++r) {
      tk::com::Variant id(static_cast<int>(idOf(values[r].first)));
      // 0 becomes an empty variant, 1 becomes true and 2 becomes false. The empty one must count
      // as undefined even though the previous case set E3 to true.
      tk::com::Variant v = values[r].second == 0 ? tk::com::Variant() : tk::com::Variant(values[r].second == 1);
      LONG i0[2] = {r, 0}, i1[2] = {r, 1};
      // SafeArrayPutElement stores a copy, so id and v may go out of scope at the end of each
      // pass.
      SafeArrayPutElement(sa, i0, static_cast<VARIANT*>(&id));
      SafeArrayPutElement(sa, i1, static_cast<VARIANT*>(&v));
    }
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_ARRAY | VT_VARIANT;
    // From here arg owns the array, and the VariantClear after the call destroys it together with
    // its elements. The array must not be freed separately.
    arg.parray = sa;
    VARIANT none;
    VariantInit(&none);
    EXPECT_EQ(cond_->SetStatusInfo(arg, none), S_OK);
    VariantClear(&arg);
    OnlineStateConstants s{};
    n[3]->Face()->get_OnlineStateOut(&s);
    EXPECT_EQ(s, c.close);
    n[7]->Face()->get_OnlineStateOut(&s);
    EXPECT_EQ(s, c.e3Out);
    n[8]->Face()->get_OnlineStateOut(&s);
    EXPECT_EQ(s, c.coilOut);
  }
  // The last case left the coil inactive (2). Clearing must bring it back to undefined (0) while
  // OnlineValid is still set.
  ASSERT_EQ(cond_->ClearStatusInfo(), S_OK);
  OnlineStateConstants s{};
  n[8]->Face()->get_OnlineStateOut(&s);
  EXPECT_EQ(s, 0);
}

// Gives a value to E2 alone. With E2 true the negated contact's own state is 2, whatever comes in
// from the left; its out-state also needs the in-state.
TEST_F(KopNetworkTest, NegatedContactInvertsItsOperand) {
  Prepare();
  auto row = ContactsAndCoil();  // E1, NOT E2
  ASSERT_EQ(cond_->put_OnlineValid(VARIANT_TRUE), S_OK);
  LONG id = 0;
  ComPtr<IConditionElement> op;
  // The value is filed under the id of the operand, not under that of the contact.
  InstanceOf(row[2])->QueryInterface(IConditionElement::iid, op.PutVoid());
  op->get_ID(&id);
  SAFEARRAYBOUND bounds[2] = {{1, 0}, {2, 0}};
  SAFEARRAY* sa = SafeArrayCreate(VT_VARIANT, 2, bounds);
  tk::com::Variant vid(static_cast<int>(id)), on(true);
  LONG i0[2] = {0, 0}, i1[2] = {0, 1};
  SafeArrayPutElement(sa, i0, static_cast<VARIANT*>(&vid));
  SafeArrayPutElement(sa, i1, static_cast<VARIANT*>(&on));
  VARIANT arg, none;
  VariantInit(&arg);
  VariantInit(&none);
  arg.vt = VT_ARRAY | VT_VARIANT;
  arg.parray = sa;
  ASSERT_EQ(cond_->SetStatusInfo(arg, none), S_OK);
  VariantClear(&arg);
  OnlineStateConstants self{}, out{};
  row[2]->Face()->get_OnlineStateSelf(&self);
  row[2]->Face()->get_OnlineStateOut(&out);
  // E1 has no value: the contact after it sees an undefined in-state.
  EXPECT_EQ(self, 2);
  EXPECT_EQ(out, 0);
}

TEST_F(KopNetworkTest, ElementsWalkInTheFixedOrder) {
  Prepare();
  auto n = Parallel();  // start, open1, e1, close1, open2, e2, close2, e3, coil
  // Down before right; after a lower row, right of the element above it.
  std::vector<CElement*> expected{n[0], n[1], n[4], n[5], n[6], n[2], n[3], n[7], n[8]};
  std::vector<CElement*> walked;
  ComPtr<IConditionElement> start;
  ASSERT_EQ(cond_->get_StartElement(&start), S_OK);
  for (CElement* e = ElementOf(start.Get()); e;) {
    walked.push_back(e);
    const ElementConstants base = e->GetBaseType();
    // Traced: start, open1, down to open2, e2, close2. That row ends, so the loop goes left to
    // open2, up to open1 and right to e1, then close1, e3 and the coil. Down links of close
    // elements must be skipped: from close1 the walk would enter close2 again and go round
    // forever.
    if (e->down && base != zemKOPCloseElement && base != zemKOPOpenBranchElement) {
      e = e->down;
    } else if (e->right) {
      e = e->right;
    } else {
      CElement* first = e;
      while (first->left) first = first->left;
      // The leftmost element of a lower row hangs below the element where the branch began. The
      // top row has nothing above its start element, so the walk ends there.
      e = first->up ? first->up->right : nullptr;
    }
  }
  EXPECT_EQ(walked, expected);

  VARIANT_BOOL valid = VARIANT_FALSE;
  EXPECT_EQ(cond_->IsValidConditionElement(n[5]->Face(), &valid), S_OK);
  EXPECT_EQ(valid, VARIANT_TRUE);
  EXPECT_EQ(cond_->IsValidConditionElement(InstanceOf(n[5]).Get() ? n[5]->Face() : nullptr, &valid), S_OK);
  SHORT count = 0;
  EXPECT_EQ(cond_->get_ActElementCount(&count), S_OK);
  EXPECT_EQ(count, 4);  // three contacts and the coil
  ComPtr<IOperands> operands;
  ASSERT_EQ(cond_->get_Operands(&operands), S_OK);
  LONG n_ops = 0;
  operands->get_Count(&n_ops);
  ASSERT_EQ(n_ops, 4);
  // Operands come in walk order, so E2 from the lower row precedes E1.
  const char* order[] = {"E2", "E1", "E3", "A1"};
  for (LONG i = 0; i < n_ops; ++i) {
    ComPtr<IOperand> op;
    // The collection counts from 1; 0 and count + 1 are refused below.
    ASSERT_EQ(operands->get_Item(i + 1, &op), S_OK);
    Bstr text;
    op->get_Text(&text);
    EXPECT_EQ(tk::com::BstrToUtf8(text), order[i]);
  }
  ComPtr<IOperand> none;
  EXPECT_EQ(operands->get_Item(0, &none), E_INVALIDARG);
  EXPECT_EQ(operands->get_Item(n_ops + 1, &none), E_INVALIDARG);
}

TEST_F(KopNetworkTest, LockReachesElementsAndOperands) {
  Prepare();
  auto row = ContactsAndCoil();
  ASSERT_EQ(cond_->put_Lock(zemLockAllOperands | zemLockAllNoRead), S_OK);
  VARIANT_BOOL editable = VARIANT_TRUE;
  InstanceOf(row[1])->get_Editable(&editable);
  EXPECT_EQ(editable, VARIANT_FALSE);
  LONG options = 0;
  row[1]->Face()->get_LockOptions(&options);
  // The flags set on the condition are not handed down as they are: the element reports the
  // matching element-level flag.
  EXPECT_EQ(options, zemLockElemNoRead);
  EXPECT_EQ(InstanceOf(row[1])->put_Text(Bstr("E9")), E_FAIL);
  ASSERT_EQ(cond_->put_Lock(zemLockNothing), S_OK);
  InstanceOf(row[1])->get_Editable(&editable);
  EXPECT_EQ(editable, VARIANT_TRUE);
}

TEST_F(KopNetworkTest, OperandPlaceholdersAndUndoOfATextChange) {
  Prepare();
  auto row = ContactsAndCoil();
  ComPtr<IOperand> op = InstanceOf(row[1]);
  struct Case {
    const char* text;
    const char* stored;
    VARIANT_BOOL correct;
    HRESULT hr;  // a text that changes nothing is no edit
  } cases[] = {{"   ", "??.?", VARIANT_FALSE, S_OK},
               {"??", "??.?", VARIANT_FALSE, E_FAIL},
               {"E7", "E7", VARIANT_TRUE, S_OK}};
  for (const Case& c : cases) {
    ASSERT_EQ(op->put_Text(Bstr(c.text)), c.hr) << c.text;
    Bstr text;
    op->get_Text(&text);
    EXPECT_EQ(tk::com::BstrToUtf8(text), c.stored) << c.text;
    VARIANT_BOOL correct = VARIANT_FALSE;
    op->get_IsCorrect(&correct);
    EXPECT_EQ(correct, c.correct) << c.text;
  }
  // Undo restores the snapshot before the command at that position (the
  // texts E1, E2, A1 were set by the commands 0 to 2); redo the one after.
  ComPtr<IZemUndoManager> undo;
  ASSERT_EQ(cond_->get_UndoManager(&undo), S_OK);
  const std::string last = Text(zemNewForms);
  // Position 1 is the command that set E2, so the state before it has only E1 filled in. Redo(4)
  // then goes to the state after E7, the text kept in last.
  ASSERT_EQ(undo->Undo(1), S_OK);
  EXPECT_EQ(Text(zemNewForms), "COIL ( =, #\"??.?\"# ) :=#\"E1\"# AND NOT #\"??.?\"# ");
  ASSERT_EQ(undo->Redo(4), S_OK);
  EXPECT_EQ(Text(zemNewForms), last);
}

TEST_F(KopNetworkTest, CurrentElementFollowsCommandsAndIsClearedByUndoAndRedo) {
  Prepare();
  auto row = ContactsAndCoil();
  ComPtr<IZemUndoManager> undo;
  ASSERT_EQ(cond_->get_UndoManager(&undo), S_OK);
  // The text change names the operand's element; a refused one leaves the
  // current element alone.
  ComPtr<IOperand> op = InstanceOf(row[2]);
  ASSERT_EQ(op->put_Text(Bstr("E9")), S_OK);
  ComPtr<IConditionElement> named(row[2]->Face());
  EXPECT_EQ(impl_->GetCurrentElement(), named.Get());
  ASSERT_EQ(cond_->put_WorkMode(zemOnline), S_OK);
  // In online mode the edit is refused, and the current element must stay on the contact from the
  // earlier change.
  EXPECT_NE(InstanceOf(row[1])->put_Text(Bstr("E8")), S_OK);
  EXPECT_EQ(impl_->GetCurrentElement(), named.Get());
  ASSERT_EQ(cond_->put_WorkMode(zemEdit), S_OK);
  // The snapshot replaces every element, the named one too.
  for (bool redo : {false, true}) {
    SCOPED_TRACE(redo ? "redo" : "undo");
    // Set anew in each pass so that there is something to clear. Position 3 is the E9 change,
    // after the three texts from ContactsAndCoil; undo comes first because redo needs an undone
    // command.
    impl_->SetCurrentElement(named.Get());
    ASSERT_EQ(redo ? undo->Redo(3) : undo->Undo(3), S_OK);
    EXPECT_EQ(impl_->GetCurrentElement(), nullptr);
  }
}

}  // namespace
}  // namespace zem

namespace zem {
namespace {

TEST_F(KopNetworkTest, OperandCollectionsAccessAndLimits) {
  // An empty condition has an empty collection without an enumerator.
  ComPtr<IOperands> none;
  ASSERT_EQ(cond_->get_AllOperands(&none), S_OK);
  ComPtr<IUnknown> noEnum;
  // S_FALSE counts as success for the SUCCEEDED macro, so a caller has to test the pointer before
  // using the enumerator.
  EXPECT_EQ(none->get__NewEnum(&noEnum), S_FALSE);
  EXPECT_EQ(noEnum.Get(), nullptr);

  Prepare();
  auto row = ContactsAndCoil();
  ComPtr<IOperands> all;
  ASSERT_EQ(cond_->get_AllOperands(&all), S_OK);
  LONG count = 0;
  ASSERT_EQ(all->get_Count(&count), S_OK);
  ASSERT_GT(count, 0);
  for (LONG index : {LONG{0}, count + 1, LONG{-1}}) {
    ComPtr<IOperand> item;
    EXPECT_EQ(all->get_Item(index, &item), E_INVALIDARG) << index;
    EXPECT_EQ(item.Get(), nullptr);
  }
  ComPtr<IOperand> first;
  EXPECT_EQ(all->get_Item(1, &first), S_OK);
  ComPtr<IUnknown> enumerator;
  EXPECT_EQ(all->get__NewEnum(&enumerator), S_OK);

  // Contacts read their operand; Editable takes -1, 1 and 0 only.
  ComPtr<IOperand> op = InstanceOf(row[1]);
  AccessModeConstants mode{};
  ASSERT_EQ(op->get_AccessMode(&mode), S_OK);
  EXPECT_EQ(mode, zemReadOnly);
  struct EditCase {
    VARIANT_BOOL put;
    HRESULT hr;
    VARIANT_BOOL read;
  };
  // The order matters, as each case starts from the last one's state. 1 is read back as
  // VARIANT_TRUE (-1). The refused 2 must leave the FALSE set by 0. The final case makes the
  // operand editable again for the text changes below.
  for (const EditCase& c : {EditCase{1, S_OK, VARIANT_TRUE}, EditCase{0, S_OK, VARIANT_FALSE},
                            EditCase{2, E_INVALIDARG, VARIANT_FALSE}, EditCase{VARIANT_TRUE, S_OK, VARIANT_TRUE}}) {
    EXPECT_EQ(op->put_Editable(c.put), c.hr) << c.put;
    VARIANT_BOOL editable = 0;
    ASSERT_EQ(op->get_Editable(&editable), S_OK);
    EXPECT_EQ(editable, c.read) << c.put;
  }

  // A text longer than the condition allows is cut to that length.
  ASSERT_EQ(cond_->put_MaxOperandLength(5), S_OK);
  ASSERT_EQ(op->put_Text(Bstr("E12345678")), S_OK);
  Bstr text;
  ASSERT_EQ(op->get_Text(&text), S_OK);
  EXPECT_EQ(tk::com::BstrToUtf8(text), "E1234");
  // A text whose kept part is blank is a blank operand: the placeholder.
  ASSERT_EQ(op->put_Text(Bstr("      E1")), S_OK);
  Bstr blank;
  ASSERT_EQ(op->get_Text(&blank), S_OK);
  Bstr empty;
  // The same placeholder again changes nothing: no edit.
  EXPECT_EQ(op->put_Text(Bstr("")), E_FAIL);
  ASSERT_EQ(op->get_Text(&empty), S_OK);
  EXPECT_EQ(tk::com::BstrToUtf8(blank), tk::com::BstrToUtf8(empty));
}

}  // namespace
}  // namespace zem
