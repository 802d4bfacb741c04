// The earlier condition family served by the condition model: created by
// class id from the registered server library as the editor creates it,
// its texts, emptiness, events, undo, operand checks and comparer.
#include "condition/model/com/cond_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "condition/model/include/cond_server_interfaces.h"
#include "condition/model/include/zem_interfaces.h"
#include "platform/com/com.h"
#include "tests/condition/condition_test_support.h"

namespace cond_server_test {

using tk::com::Bstr;
using tk::com::ComPtr;
namespace cs = condserver;

// A null BSTR and an empty one both give an empty string, so the comparisons in these tests do not
// tell them apart.
std::string Text(BSTR b) { return b ? tk::com::BstrToUtf8(b) : std::string(); }

// Records the family's events in order.
class EventLog final : public tk::com::ComObject<cs::_IConditionEvents2, cs::_IUndoEvents> {
 public:
  // Each recorded event becomes one short word in the same list, so a test can compare a whole
  // sequence, or search and count in it, without caring which interface delivered it.
  HRESULT ContentChanged() override { return Note("content"); }
  HRESULT LanguageChanged() override { return Note("language"); }
  HRESULT OnlineStateChanged() override { return Note("online"); }
  // Not recorded, so a syntax check adds no entry of its own to the list that the tests compare.
  HRESULT SyntaxCheckFinished() override { return S_OK; }
  HRESULT ReportProblem(LONG code) override { return Note("problem " + std::to_string(code)); }
  HRESULT ContentChanging() override { return Note("changing"); }
  // The record number is kept beside the event because it is the handle a test later passes to
  // IUndoManager::Undo to take back that command.
  HRESULT CommandExecuted(LONG record) override {
    records.push_back(record);
    return Note("command");
  }
  std::vector<std::string> events;
  std::vector<LONG> records;

 private:
  // Returns S_OK so that a handler can log and answer in one statement.
  HRESULT Note(std::string e) {
    events.push_back(std::move(e));
    return S_OK;
  }
};

// The client's checks: answers from a table and records what was asked.
class CheckerDouble final : public tk::com::ComObject<cs::ICheckOperands> {
 public:
  // The four dispatch methods refuse, so an entry in `asked` can only come from a direct call of
  // one of the check methods below.
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  // Rewrites one operand and echoes the others: "e1.0" comes back as "E1.0" with result 0, "bad"
  // comes back unchanged with result 33. With `unable` set the result is -1 whatever the operand,
  // so it wins over "bad". The returned strings belong to the caller, as COM asks of out
  // parameters.
  HRESULT CheckOperand(BSTR operand, BSTR* text, BSTR* comment, LONG* result) override {
    const std::string op = Text(operand);
    asked.push_back("operand " + op);
    *text = tk::com::Utf8ToBstr(op == "e1.0" ? "E1.0" : op);
    *comment = tk::com::Utf8ToBstr("");
    *result = unable ? -1 : op == "bad" ? 33 : 0;
    return S_OK;
  }
  // Echoes operand and kind and reports 0 for both, so a coil is recorded as asked but is not
  // refused.
  HRESULT CheckCoil(BSTR operand, BSTR kind, BSTR* text, BSTR* comment, BSTR* kindOut, LONG* result,
                    LONG* kindResult) override {
    asked.push_back("coil " + Text(operand) + " " + Text(kind));
    *text = tk::com::Utf8ToBstr(Text(operand));
    *comment = tk::com::Utf8ToBstr("");
    *kindOut = tk::com::Utf8ToBstr(Text(kind));
    *result = 0;
    *kindResult = 0;
    return S_OK;
  }
  // Accepts whatever comparison it gets. The log puts the operator between the operands, as in
  // "compare MW2 ==I MW4". The typed operator is echoed, while the plain one is a fixed "=="
  // whatever was asked.
  HRESULT CheckComparator(BSTR a, BSTR b, BSTR op, BSTR* t1, BSTR* c1, BSTR* t2, BSTR* c2, BSTR* plain,
                          BSTR* typed, LONG* r1, LONG* r2, LONG* r3, LONG* r) override {
    asked.push_back("compare " + Text(a) + " " + Text(op) + " " + Text(b));
    *t1 = tk::com::Utf8ToBstr(Text(a));
    *c1 = tk::com::Utf8ToBstr("");
    *t2 = tk::com::Utf8ToBstr(Text(b));
    *c2 = tk::com::Utf8ToBstr("");
    *plain = tk::com::Utf8ToBstr("==");
    *typed = tk::com::Utf8ToBstr(Text(op));
    *r1 = *r2 = *r3 = *r = 0;
    return S_OK;
  }
  // Builds a text from both arguments and leaves `asked` alone, so fetching a description does not
  // disturb the expected list of checks.
  HRESULT GetOperandDescription(BSTR operand, LONG message, BSTR* description) override {
    *description = tk::com::Utf8ToBstr("desc " + Text(operand) + " " + std::to_string(message));
    return S_OK;
  }
  // Grows over the life of the double. A test clears it just before the call whose questions it
  // wants to compare.
  std::vector<std::string> asked;
  bool unable = false;  // answers -1: could not check
};

// Gives each test a fresh condition created through COM from a server registered for that test
// alone. The helpers report a failed call as a test failure but carry on, while Write hands its
// HRESULT back because some tests expect a refusal.
class CondServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registration has to come first, since the class id is looked up in what the server
    // registers. A failed assertion here ends SetUp before the creation is tried.
    ASSERT_EQ(zem::test::CallServerExport("DllRegisterServer"), S_OK);
    ASSERT_EQ(tk::com::CreateInstance(cs::CLSID_Condition, &condition, 7), S_OK);
  }
  void TearDown() override {
    // The condition is released before the server is unregistered, so no object of the fixture
    // outlives the registration. GoogleTest runs TearDown after a failed SetUp too, when this
    // pointer may still be empty.
    condition.Reset();
    EXPECT_EQ(zem::test::CallServerExport("DllUnregisterServer"), S_OK);
  }
  // If the call fails the test is marked as failed and the text is whatever was returned, normally
  // empty, so the caller's own comparison usually fails as well.
  std::string Read(LONG options = 0) {
    Bstr text;
    EXPECT_EQ(condition->GetBoolString(options, &text), S_OK);
    return Text(text);
  }
  // The temporary Bstr lives until the call has returned, which is as long as the argument is
  // needed.
  HRESULT Write(const std::string& text) { return condition->SetBoolString(0, Bstr(text)); }
  // `sink` advised at the connection point `iid` of `source`: the point.
  static ComPtr<IConnectionPoint> Advise(IUnknown* source, REFIID iid, IUnknown* sink, DWORD& cookie) {
    ComPtr<IConnectionPointContainer> container;
    ComPtr<IConnectionPoint> point;
    // Each step runs only if the one before gave an object, so a missing container or point ends
    // in a reported failure and an empty result instead of a null call. In that case `cookie`
    // keeps the caller's value.
    EXPECT_EQ(source->QueryInterface(IConnectionPointContainer::iid, container.PutVoid()), S_OK);
    if (container) {
      EXPECT_EQ(container->FindConnectionPoint(iid, &point), S_OK);
    }
    if (point) {
      EXPECT_EQ(point->Advise(sink, &cookie), S_OK);
    }
    return point;
  }
  bool Empty() {
    VARIANT_BOOL empty = VARIANT_FALSE;
    EXPECT_EQ(condition->get_IsExpressionEmpty(&empty), S_OK);
    // Compared with VARIANT_TRUE, which is -1 and not 1, so a server answering 1 would count as
    // not empty.
    return empty == VARIANT_TRUE;
  }
  // A new condition of `language`.
  static ComPtr<cs::ICondition> Make(LONG language) {
    ComPtr<cs::ICondition> c;
    EXPECT_EQ(tk::com::CreateInstance(cs::CLSID_Condition, &c, 7), S_OK);
    // The setter is skipped for condKop, so the callers rely on a new condition starting in that
    // language.
    if (c && language != cs::condKop) {
      EXPECT_EQ(c->put_Language(language), S_OK);
    }
    return c;
  }
  ComPtr<cs::ICondition> condition;
};

// One condition takes all the rows in turn, so each write must fully replace the head and
// expression left by the row before.
TEST_F(CondServerTest, ReadsTextsBackAsTheyWereWritten) {
  struct Case {
    const char* written;
    const char* read;
    // Emptiness concerns the expression after ":=" only: "Ueberwachung ( V ) := " has a head with
    // a target and still counts as empty.
    bool empty;
  };
  // Written and read texts differ where the condition normalises: the double space in "M1.0 (=) :=
  // A1.0" shrinks to one, and the quoted name "a := b".c comes back enclosed in marks.
  const Case cases[] = {
      {"CONDITION := E1.0", "CONDITION := E1.0", false},
      {"CONDITION :=", "CONDITION :=", true},
      {"Ueberwachung ( V ) := ", "Ueberwachung ( V ) := ", true},
      {"Verriegelung ( C ) := M2.0", "Verriegelung ( C ) := M2.0", false},
      {"M1.0 (=) := A1.0", "M1.0 (=) := A1.0", false},
      {"M1.0 (=) :=  A1.0", "M1.0 (=) := A1.0", false},
      {"CONDITION := E1.0 AND (E1.1 OR M2.0)", "CONDITION := E1.0 AND (E1.1 OR M2.0)", false},
      {"CONDITION := NOT E1.0", "CONDITION := NOT E1.0", false},
      {"CONDITION := MW2 ==I MW4", "CONDITION := MW2 ==I MW4", false},
      // An operand may hold ":=" in quotes or marks.
      {"CONDITION := \"a := b\".c AND E1.0", "CONDITION := #\"\"a := b\".c\"# AND E1.0", false},
      {"CONDITION := #\"x := y\"# OR E1.0", "CONDITION := #\"x := y\"# OR E1.0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    ASSERT_EQ(Write(c.written), S_OK) << zem::test::LastErrorText();
    EXPECT_EQ(Read(), c.read);
    EXPECT_EQ(Empty(), c.empty);
    // What is read back reads back the same.
    ASSERT_EQ(Write(Read()), S_OK);
    EXPECT_EQ(Read(), c.read);
  }
}

// The three texts fail for different reasons: a doubled operator, an unclosed bracket and a
// missing ":=". The test asks for failure only and not for a particular code.
TEST_F(CondServerTest, RefusesATextItCannotReadAndKeepsItsCondition) {
  ASSERT_EQ(Write("CONDITION := E1.0"), S_OK);
  for (const char* bad : {"CONDITION := E1.0 AND AND", "CONDITION := (E1.0", "no assignment"}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(FAILED(Write(bad)));
    // Read after each refusal, so a text that was parsed halfway before failing would show up
    // here.
    EXPECT_EQ(Read(), "CONDITION := E1.0");
  }
}

// A text the condition writes reads back to the same condition: the same
// network and the same text, however often it is written and read. An
// assignment inside an operand's marks or quotes is the operand's, not the
// head's end.
TEST_F(CondServerTest, WrittenTextsReadBackToTheSameCondition) {
  struct Case {
    LONG language;
    const char* text;
    bool accepted;
  };
  // The first two rows show the rule for the head: in #"q (S) := b"# AND E1.0 the only ":=" lies
  // inside the marks, so the text has no head and is refused. With "CONDITION := " in front the
  // same expression is accepted.
  const Case cases[] = {
      {cs::condKop, "#\"q (S) := b\"# AND E1.0", false},
      {cs::condKop, "CONDITION := #\"q (S) := b\"# AND E1.0", true},
      {cs::condKop, "#\"q:=r\"# (S) := #\"a := b\"# AND E1.0", true},
      {cs::condKop, "\"(S):=\"", false},
      {cs::condKop, "CONDITION := \"=  :ab\"", true},
      {cs::condKop, "CONDITION := a (S) := b", true},
      {cs::condKop, "CONDITION := a := b", true},
      // Negations, boxes, edges and midlines are written in forms that read back.
      {cs::condKop, "CONDITION := NOT (E2.3.1) AND MW2 ==I MW4", true},
      {cs::condKop, "M1.0 (S) := EDGE ( POS, M9.0, E2.0 ) OR MIDLINE ( P, M8.0 )", true},
      {cs::condKop, "CONDITION := FUNCTION ( TON, INSTANCE := T1, IN := E1.0, Q := , PT := T#5S, ET := MD4 )", true},
      {cs::condFup, "CONDITION := NOT (E2.3.1)", true},
      {cs::condFup, "\"(S):=\"", false},
      {cs::condFup, "#\"q:=r\"# (S) := #\"a := b\"# AND E1.0", true},
      {cs::condFup, "M1.0 (S) := E1.0 AND (E2.0 OR M3.1)", true},
  };
  auto text = [](cs::ICondition* c) {
    Bstr t;
    EXPECT_EQ(c->GetText(0, &t), S_OK);
    return Text(t);
  };
  // Reaches the wrapped condition through a static cast, which is valid only while the object is
  // the server's own class in this process and not a proxy. Since separate conditions are
  // compared, the XML is requested with the option that leaves out ids.
  auto network = [](cs::ICondition* c) {
    Bstr xml;
    EXPECT_EQ(static_cast<zem::CCondServer*>(c)->Inner()->GetXmlString(zemXMLNoIDs, &xml), S_OK);
    return Text(xml);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ComPtr<cs::ICondition> first = Make(c.language);
    ASSERT_TRUE(first);
    // Taken before the write, because a refused text must leave even a brand new condition with
    // the text it started with.
    const std::string before = text(first.Get());
    const HRESULT hr = first->SetText(0, Bstr(c.text));
    EXPECT_EQ(SUCCEEDED(hr), c.accepted);
    // Branches on the actual result and not on the table, so a wrongly refused text is reported
    // above and then skips the round trips, which would mean nothing.
    if (FAILED(hr)) {
      EXPECT_EQ(text(first.Get()), before);
      continue;
    }
    // Each written text read into a new condition gives the same network and text.
    ComPtr<cs::ICondition> last = first;
    // Each round reads the text written by the condition of the round before, but compares the
    // network with the first condition. A small change per round can therefore not creep in
    // unnoticed.
    for (int round = 0; round < 3; ++round) {
      const std::string written = text(last.Get());
      ComPtr<cs::ICondition> again = Make(c.language);
      ASSERT_EQ(again->SetText(0, Bstr(written)), S_OK) << written;
      EXPECT_EQ(text(again.Get()), written);
      EXPECT_EQ(network(again.Get()), network(first.Get())) << written;
      last = again;
    }
  }
}

// Covers both directions: switching the language keeps the text already there, and writing a new
// text afterwards keeps the language that was set.
TEST_F(CondServerTest, FbdConditionKeepsItsText) {
  ASSERT_EQ(Write("CONDITION := E1.0 AND E1.1"), S_OK);
  ASSERT_EQ(condition->put_Language(cs::condFup), S_OK) << zem::test::LastErrorText();
  LONG language = 0;
  EXPECT_EQ(condition->get_Language(&language), S_OK);
  EXPECT_EQ(language, cs::condFup);
  EXPECT_EQ(Read(), "CONDITION := E1.0 AND E1.1");
  ASSERT_EQ(Write("CONDITION := E2.0 OR E2.1"), S_OK);
  EXPECT_EQ(Read(), "CONDITION := E2.0 OR E2.1");
  EXPECT_EQ(condition->get_Language(&language), S_OK);
  EXPECT_EQ(language, cs::condFup);
}

// A new condition placed with its role's target switches and its first
// text in one step is the condition that the switches put one by one and
// the text give: the same text, network, element numbers, switches and
// editable operands, and a text it cannot read fails the same way and
// keeps the same network, brought to the switches.
TEST_F(CondServerTest, PlacedWithTextItIsTheConditionThatTheSwitchesAndTheTextGive) {
  struct Case {
    LONG language;
    VARIANT_BOOL noExplicitTarget;
    VARIANT_BOOL editableTarget;
    const char* text;
    bool accepted;
    // The default lets most rows leave out the sixth value; null means both conditions start from
    // their initial text.
    const char* before = nullptr;  // the condition's text before, if not the new one's
  };
  // VARIANT_TRUE is -1, so a switch that is on appears as "-1" in the state string below.
  constexpr VARIANT_BOOL T = VARIANT_TRUE, F = VARIANT_FALSE;
  const Case cases[] = {
      {cs::condKop, T, F, "CONDITION :=", true},
      {cs::condKop, T, F, "CONDITION := E1.0 AND (E1.1 OR M2.0)", true},
      {cs::condKop, F, F, "Ueberwachung ( V ) := ", true},
      {cs::condKop, F, F, "Verriegelung ( C ) := M2.0", true},
      {cs::condKop, F, T, "M1.0 (=) := A1.0", true},
      {cs::condKop, F, T, "??.? (=)  := ", true},
      {cs::condKop, T, T, "M1.0 (S) := E1.0", true},
      {cs::condKop, T, F, "CONDITION := E1.0 AND AND", false},
      {cs::condKop, F, F, "no assignment", false},
      {cs::condKop, F, T, "M1.0 (=) := (E1.0", false},
      // A text that fails keeps the target of the text before, no longer editable.
      {cs::condKop, F, F, "M1.0 (=) := (E1.0", false, "M1.0 (=) := A1.0"},
      {cs::condKop, T, F, "CONDITION := E2.0", true, "M1.0 (=) := A1.0"},
      {cs::condFup, T, F, "CONDITION := E1.0 AND M2.0", true},
      {cs::condFup, F, T, "M1.0 (S) := E1.0 OR E1.1", true},
      {cs::condFup, F, F, "\"(S):=\"", false},
  };
  // Everything a client sees of the condition.
  auto state = [](cs::ICondition* c) {
    // All observations go into one string, so a single comparison covers them and a failure prints
    // both states in full.
    std::string seen;
    Bstr text;
    c->GetText(0, &text);
    seen += "text " + Text(text) + "\n";
    ICondition3* inner = static_cast<zem::CCondServer*>(c)->Inner();
    // The forms with ids are included here, unlike in the round trip test, because the element
    // numbers must agree too. The braces turn the constants into LONG so that the list has one
    // element type.
    for (LONG options : {LONG{zemDefaultOptions}, LONG{zemIDs}, LONG{zemXMLNoIDs}}) {
      Bstr xml;
      EXPECT_EQ(inner->GetXmlString(static_cast<StringOptionsConstants>(options), &xml), S_OK);
      seen += "xml " + Text(xml) + "\n";
    }
    VARIANT_BOOL noExplicit = F, editable = F;
    EXPECT_EQ(c->get_NoExplicitTarget(&noExplicit), S_OK);
    EXPECT_EQ(c->get_EditableTarget(&editable), S_OK);
    seen += "switches " + std::to_string(noExplicit) + " " + std::to_string(editable) + "\n";
    // The leading colons choose the wrapped model's operand interface over the one of the same
    // name in the `condserver` namespace.
    ComPtr<::IOperands> operands;
    EXPECT_EQ(inner->get_Operands(&operands), S_OK);
    LONG count = 0;
    if (operands) operands->get_Count(&count);
    // This collection is read from 1 to count, whereas the server's own operand collection in the
    // other tests is read from 0 to count - 1.
    for (LONG i = 1; i <= count; ++i) {
      ComPtr<::IOperand> operand;
      if (FAILED(operands->get_Item(i, &operand)) || !operand) continue;
      Bstr name;
      VARIANT_BOOL canEdit = F;
      operand->get_Text(&name);
      operand->get_Editable(&canEdit);
      seen += "operand " + Text(name) + (canEdit == T ? " editable" : " fixed") + "\n";
    }
    return seen;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ComPtr<cs::ICondition> oneByOne = Make(c.language);
    ComPtr<cs::ICondition> placed = Make(c.language);
    ASSERT_TRUE(oneByOne && placed);
    // Both conditions get the same starting text before any switch is touched, so a later
    // difference can only come from the two ways of placing.
    if (c.before) {
      ASSERT_EQ(oneByOne->SetText(0, Bstr(c.before)), S_OK);
      ASSERT_EQ(placed->SetText(0, Bstr(c.before)), S_OK);
    }
    ComPtr<cs::IConditionPlacement> placement;
    ASSERT_EQ(placed->QueryInterface(cs::IConditionPlacement::iid, placement.PutVoid()), S_OK);
    // The switches are put before the text, and this order defines the expected result.
    // PlaceWithText must match it in a single call.
    ASSERT_EQ(oneByOne->put_NoExplicitTarget(c.noExplicitTarget), S_OK);
    ASSERT_EQ(oneByOne->put_EditableTarget(c.editableTarget), S_OK);
    const HRESULT expected = oneByOne->SetText(0, Bstr(c.text));
    const HRESULT got = placement->PlaceWithText(c.noExplicitTarget, c.editableTarget, 0, Bstr(c.text));
    EXPECT_EQ(SUCCEEDED(expected), c.accepted);
    // The exact code is compared, not just success or failure, so a client sees the same error
    // whichever way it places the text.
    EXPECT_EQ(got, expected);
    EXPECT_EQ(state(placed.Get()), state(oneByOne.Get()));
  }
}

// A document's property propagator drives every condition through its
// dispatch interface with the language (2: 1 FBD, 2 LAD) and the work mode
// (5: 1 edit, 2 online); a refused value leaves the property as it was.
TEST_F(CondServerTest, TakesLanguageAndWorkModeThroughItsDispatchInterface) {
  using tk::com::InvokeDispatch;
  using tk::com::Variant;
  struct Put {
    DISPID id;
    int value;
    bool taken;
    LONG after;
  };
  // The rows build on each other because one condition takes them all. Language 3 and then 0 are
  // refused and must leave the 2 put by the row before; work mode 7 must leave the 1.
  const Put puts[] = {{2, 1, true, 1}, {2, 2, true, 2}, {2, 3, false, 2}, {2, 0, false, 2},
                      {5, 2, true, 2}, {5, 1, true, 1}, {5, 7, false, 1}};
  ComPtr<EventLog> sink = tk::com::MakeComObject<EventLog>();
  DWORD cookie = 0;
  ComPtr<IConnectionPoint> point = Advise(condition.Get(), cs::_IConditionEvents2::iid,
                                          static_cast<cs::_IConditionEvents2*>(sink.Get()), cookie);
  for (const Put& p : puts) {
    SCOPED_TRACE(std::to_string(p.id) + " = " + std::to_string(p.value));
    const HRESULT hr = InvokeDispatch(condition.Get(), p.id, DISPATCH_PROPERTYPUT, {Variant(p.value)});
    EXPECT_EQ(SUCCEEDED(hr), p.taken) << std::hex << hr;
    // Read back through the same id after every put, refused ones included, so a value stored
    // before it was rejected would be noticed.
    Variant read;
    EXPECT_EQ(InvokeDispatch(condition.Get(), p.id, DISPATCH_PROPERTYGET, {}, &read), S_OK);
    EXPECT_EQ(read.vt, VT_I4);
    EXPECT_EQ(read.lVal, p.after);
  }
  LONG mode = 0;
  // The vtable getter must agree with the last value accepted through dispatch, so both ways lead
  // to the same property.
  EXPECT_EQ(condition->get_WorkMode(&mode), S_OK);
  EXPECT_EQ(mode, 1);
  // Of the three work mode rows, putting 2 and then 1 each reports one change, while the refused 7
  // reports nothing.
  EXPECT_EQ(std::count(sink->events.begin(), sink->events.end(), "online"), 2) << "two work mode changes";
  // Nothing else is served by id.
  EXPECT_EQ(InvokeDispatch(condition.Get(), 1, DISPATCH_METHOD, {}), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(InvokeDispatch(condition.Get(), 13, DISPATCH_PROPERTYPUT, {Variant(true)}), DISP_E_MEMBERNOTFOUND);
  // Ends the connection so that the condition no longer holds the sink of this test.
  point->Unadvise(cookie);
}

TEST_F(CondServerTest, ReportsContentChangesAndUndoRecordsToItsSinks) {
  // A single object listens at two connection points, so the content events of the condition and
  // the commands of its undo manager land in one list in the order they happened.
  auto log = tk::com::MakeComObject<EventLog>();
  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(condition->QueryInterface(IConnectionPointContainer::iid, container.PutVoid()), S_OK);
  ComPtr<IConnectionPoint> point;
  ASSERT_EQ(container->FindConnectionPoint(cs::_IConditionEvents2::iid, &point), S_OK);
  DWORD cookie = 0;
  // The cast names one of the two event interfaces, since each of them carries its own IUnknown
  // and a plain conversion would be ambiguous.
  ASSERT_EQ(point->Advise(static_cast<cs::_IConditionEvents2*>(log.Get()), &cookie), S_OK);
  ComPtr<IConnectionPoint> firstPoint;
  // The point for the earlier event interface must be found as well, though no sink is advised at
  // it.
  EXPECT_EQ(container->FindConnectionPoint(cs::_IConditionEvents::iid, &firstPoint), S_OK);

  ComPtr<cs::IUndoManager> undo;
  ASSERT_EQ(condition->get_UndoManager(&undo), S_OK);
  ComPtr<IConnectionPointContainer> undoContainer;
  ASSERT_EQ(undo->QueryInterface(IConnectionPointContainer::iid, undoContainer.PutVoid()), S_OK);
  ComPtr<IConnectionPoint> undoPoint;
  ASSERT_EQ(undoContainer->FindConnectionPoint(cs::_IUndoEvents::iid, &undoPoint), S_OK);
  DWORD undoCookie = 0;
  ASSERT_EQ(undoPoint->Advise(static_cast<cs::_IUndoEvents*>(log.Get()), &undoCookie), S_OK);

  ASSERT_EQ(Write("CONDITION := E1.0"), S_OK);
  // Comparing the whole list also proves that replacing the text raises one content event and no
  // command event.
  EXPECT_EQ(log->events, std::vector<std::string>{"content"});

  // An operand changed inside the condition is an undoable command.
  log->events.clear();
  ComPtr<cs::IOperands> operands;
  ASSERT_EQ(condition->get_Operands(&operands), S_OK);
  ComPtr<cs::IOperand> operand;
  ASSERT_EQ(operands->get_Item(0, &operand), S_OK);
  ASSERT_EQ(operand->put_Text(Bstr("E3.0")), S_OK);
  EXPECT_EQ(Read(), "CONDITION := E3.0");
  // Only `events` was cleared above, not `records`, so a size of one also shows that the earlier
  // Write left no undo record.
  ASSERT_EQ(log->records.size(), 1u);
  // Searched for instead of compared as a whole, because the edit may raise other events beside
  // the command.
  EXPECT_NE(std::find(log->events.begin(), log->events.end(), "command"), log->events.end());
  // The number received in CommandExecuted is what Undo expects. Taking the record back restores
  // the operand from E3.0 to E1.0.
  ASSERT_EQ(undo->Undo(log->records[0]), S_OK);
  EXPECT_EQ(Read(), "CONDITION := E1.0");

  // Disabled, the undo manager records nothing.
  ASSERT_EQ(undo->put_Disable(VARIANT_TRUE), S_OK);
  ASSERT_EQ(condition->get_Operands(&operands), S_OK);
  ASSERT_EQ(operands->get_Item(0, &operand), S_OK);
  ASSERT_EQ(operand->put_Text(Bstr("E4.0")), S_OK);
  // With recording switched off the edit itself must still take effect.
  EXPECT_EQ(Read(), "CONDITION := E4.0");

  EXPECT_EQ(undoPoint->Unadvise(undoCookie), S_OK);
  EXPECT_EQ(point->Unadvise(cookie), S_OK);
}

// Builds one line per operand from its text, the type of the element that owns it and, for a
// comparison, the operator and left operand. This checks the links from operand to element to
// owner and back to an operand.
TEST_F(CondServerTest, HandsOperandsWithTheirElements) {
  ASSERT_EQ(Write("CONDITION := E1.0 AND MW2 >=I MW4"), S_OK);
  ComPtr<cs::IOperands> operands;
  ASSERT_EQ(condition->get_Operands(&operands), S_OK);
  LONG count = 0;
  ASSERT_EQ(operands->get_Count(&count), S_OK);
  std::vector<std::string> seen;
  for (LONG i = 0; i < count; ++i) {
    ComPtr<cs::IOperand> operand;
    ASSERT_EQ(operands->get_Item(i, &operand), S_OK);
    Bstr text;
    ASSERT_EQ(operand->get_Absolute(&text), S_OK);
    ComPtr<cs::IConditionElement> element, owner;
    ASSERT_EQ(operand->get_Element(&element), S_OK);
    LONG id = 0;
    EXPECT_EQ(element->get_ID(&id), S_OK);
    // Zero would mean that the element has no number of its own.
    EXPECT_NE(id, 0);
    LONG type = 0;
    std::string entry = Text(text);
    // An element without an owner is tolerated here; its entry is then the bare operand text,
    // which the final comparison would reject.
    if (element->get_Owner(&owner) == S_OK && owner) {
      owner->get_Type(&type);
      entry += " in " + std::to_string(type);
      if (type == cs::condKopCompareElement) {
        Bstr op;
        EXPECT_EQ(owner->get_OperatorText(&op), S_OK);
        entry += " " + Text(op);
        // The comparison's first operand is the one left of the operator.
        ComPtr<cs::IOperand> left;
        ASSERT_EQ(owner->get_Operand(0, &left), S_OK);
        Bstr leftText;
        ASSERT_EQ(left->get_Absolute(&leftText), S_OK);
        entry += " " + Text(leftText);
      }
    }
    seen.push_back(entry);
  }
  // E1.0 belongs to an element of type 2 and gets no operator. MW2 and MW4 share the comparison of
  // type 4, so both entries end with the same operator and the same left operand MW2.
  EXPECT_EQ(seen, (std::vector<std::string>{"E1.0 in 2", "MW2 in 4 >=I MW2", "MW4 in 4 >=I MW2"}));
  ComPtr<cs::IOperand> outside;
  // Valid indexes run from 0 to count - 1, here 0 to 2, so `count` itself is the first one outside
  // and must be refused.
  EXPECT_EQ(operands->get_Item(count, &outside), E_INVALIDARG);
}

TEST_F(CondServerTest, AsksTheClientsCheckerForOperandsCoilsAndComparators) {
  auto checker = tk::com::MakeComObject<CheckerDouble>();
  ASSERT_EQ(condition->putref_OperandChecker(checker.Get()), S_OK);
  ASSERT_EQ(condition->put_NoExplicitTarget(VARIANT_FALSE), S_OK);
  ASSERT_EQ(condition->put_EditableTarget(VARIANT_TRUE), S_OK);
  ASSERT_EQ(Write("M1.0 (S) := bad AND MW2 ==I MW4"), S_OK);
  // Drops anything asked while the text was being set, so that the list holds the questions of
  // CheckSyntax alone.
  checker->asked.clear();
  tk::com::Variant errors;
  ASSERT_EQ(condition->CheckSyntax(&errors), S_OK);
  // The expression is checked from left to right and the coil comes last. The operands of a
  // comparison go to CheckComparator together and are not asked for singly.
  EXPECT_EQ(checker->asked,
            (std::vector<std::string>{"operand bad", "compare MW2 ==I MW4", "coil M1.0 S"}));
  // One finding: the operand the checker refused, with its message number.
  ASSERT_EQ(errors.vt, VT_ARRAY | VT_I4);
  LONG rows = 0;
  // Rows are counted from 1 in the first dimension, so the upper bound doubles as the number of
  // findings.
  SafeArrayGetUBound(errors.parray, 1, &rows);
  ASSERT_EQ(rows, 1);
  // Row 1, column 2: the message number of the first finding, which is the 33 that the double
  // returns for "bad".
  LONG at[2] = {1, 2};
  LONG code = 0;
  SafeArrayGetElement(errors.parray, at, &code);
  EXPECT_EQ(code, 33);

  // A checker that cannot check gives no verdict.
  checker->unable = true;
  ASSERT_EQ(Write("CONDITION := bad"), S_OK);
  ASSERT_EQ(condition->CheckSyntax(&errors), S_OK);
  // Both an empty variant and an array without rows mean no finding. The type is tested first so
  // that the array is not touched when there is none; the comma then fetches the bound before it
  // is compared.
  EXPECT_TRUE(errors.vt == VT_EMPTY || (SafeArrayGetUBound(errors.parray, 1, &rows), rows == 0));
  checker->unable = false;
  // The text is unchanged since the last check, so the finding that now appears comes from the
  // checker's answer alone.
  ASSERT_EQ(condition->CheckSyntax(&errors), S_OK);
  SafeArrayGetUBound(errors.parray, 1, &rows);
  EXPECT_EQ(rows, 1);

  // Without a checker nobody is asked.
  ASSERT_EQ(condition->putref_OperandChecker(nullptr), S_OK);
  checker->asked.clear();
  ASSERT_EQ(condition->CheckSyntax(&errors), S_OK);
  EXPECT_TRUE(checker->asked.empty());
}

// A client keeps what it read from the operands while the revision stays:
// reading leaves it, every change of an operand moves it on, also the check
// that rewrites an operand's absolute form without a content event.
TEST_F(CondServerTest, OperandRevisionMovesOnWithEveryOperandChange) {
  auto revision = [&] {
    LONG r = 0;
    EXPECT_EQ(condition->get_OperandRevision(&r), S_OK);
    return r;
  };
  // Fetches the collection anew on each call, so it sees the current operand and not one held from
  // before a change. An operand that cannot be fetched gives an empty string.
  auto absolute = [&](LONG index) {
    ComPtr<cs::IOperands> operands;
    EXPECT_EQ(condition->get_Operands(&operands), S_OK);
    ComPtr<cs::IOperand> operand;
    Bstr text;
    if (operands && operands->get_Item(index, &operand) == S_OK) {
      EXPECT_EQ(operand->get_Absolute(&text), S_OK);
    }
    return Text(text);
  };
  EXPECT_EQ(condition->get_OperandRevision(nullptr), E_POINTER);
  // The lower case "e1.0" matters: it is the one operand the double rewrites, so the check further
  // down has something to change.
  ASSERT_EQ(Write("CONDITION := e1.0 AND MW2 ==I MW4"), S_OK);
  // Later comparisons ask only whether the number differs from this one; neither its value nor the
  // size of a step is part of the contract.
  LONG seen = revision();
  EXPECT_EQ(absolute(0), "e1.0");
  EXPECT_EQ(Read(), "CONDITION := e1.0 AND MW2 ==I MW4");
  tk::com::Variant errors;
  ASSERT_EQ(condition->CheckSyntax(&errors), S_OK);  // without checker: nothing rewritten
  EXPECT_EQ(revision(), seen);

  // The client's check writes the operand's absolute form.
  auto checker = tk::com::MakeComObject<CheckerDouble>();
  ASSERT_EQ(condition->putref_OperandChecker(checker.Get()), S_OK);
  auto log = tk::com::MakeComObject<EventLog>();
  ComPtr<cs::IUndoManager> undo;
  ASSERT_EQ(condition->get_UndoManager(&undo), S_OK);
  DWORD cookie = 0, undoCookie = 0;
  ComPtr<IConnectionPoint> point = Advise(condition.Get(), cs::_IConditionEvents2::iid,
                                          static_cast<cs::_IConditionEvents2*>(log.Get()), cookie);
  ComPtr<IConnectionPoint> undoPoint =
      Advise(undo.Get(), cs::_IUndoEvents::iid, static_cast<cs::_IUndoEvents*>(log.Get()), undoCookie);
  ASSERT_TRUE(point && undoPoint);
  ASSERT_EQ(condition->CheckSyntax(&errors), S_OK);
  EXPECT_EQ(absolute(0), "E1.0");
  // The absolute form changed without a content event, so a client that listened to events alone
  // would keep a stale "e1.0". The revision is what tells it.
  EXPECT_EQ(std::count(log->events.begin(), log->events.end(), "content"), 0);
  EXPECT_NE(revision(), seen);
  seen = revision();

  // A new operand text, its undo, a new condition text.
  ComPtr<cs::IOperands> operands;
  ASSERT_EQ(condition->get_Operands(&operands), S_OK);
  ComPtr<cs::IOperand> operand;
  // Operands count from left to right across the expression: 0 is e1.0, 1 is MW2 and 2 is MW4.
  ASSERT_EQ(operands->get_Item(1, &operand), S_OK);
  ASSERT_EQ(operand->put_Text(Bstr("MW6")), S_OK);
  EXPECT_EQ(absolute(1), "MW6");
  EXPECT_NE(revision(), seen);
  seen = revision();
  ASSERT_FALSE(log->records.empty());
  // The newest record belongs to the MW6 edit. Undoing it must give a new revision as well,
  // although the text returns to MW2.
  ASSERT_EQ(undo->Undo(log->records.back()), S_OK);
  EXPECT_EQ(absolute(1), "MW2");
  EXPECT_NE(revision(), seen);
  seen = revision();
  ASSERT_EQ(Write("CONDITION := E2.0"), S_OK);
  EXPECT_NE(revision(), seen);
  EXPECT_EQ(undoPoint->Unadvise(undoCookie), S_OK);
  EXPECT_EQ(point->Unadvise(cookie), S_OK);
  // Takes the double out of the condition again before the test ends, so the condition does not
  // keep it beyond this test.
  ASSERT_EQ(condition->putref_OperandChecker(nullptr), S_OK);
}

TEST_F(CondServerTest, ComparerComparesTheMeaningOfTwoTexts) {
  ComPtr<cs::ICheckStrings> comparer;
  // The comparer is a class of its own and needs no condition, but it depends on the registration
  // done in SetUp.
  ASSERT_EQ(tk::com::CreateInstance(cs::CLSID_CheckStrings, &comparer, CLSCTX_ALL), S_OK);
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // Spacing, letter case and "&" in place of "AND" do not count as differences. Another target
  // (M1.1), another kind (S for =) or another operand does.
  const Case cases[] = {
      {"M1.0 (=) := A1.0", "M1.0 (=) :=  A1.0", true},
      {"M1.0 (=) := A1.0", "m1.0 (=) := a1.0", true},
      {"M1.0 (=) := A1.0", "M1.1 (=) := A1.0", false},
      {"M1.0 (=) := A1.0", "M1.0 (S) := A1.0", false},
      {"CONDITION := E1.0 AND E1.1", "CONDITION := E1.0 & E1.1", true},
      {"CONDITION := E1.0", "CONDITION := E1.1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " | " + c.b);
    VARIANT_BOOL equal = VARIANT_FALSE;
    ASSERT_EQ(comparer->Compare(Bstr(c.a), Bstr(c.b), &equal), S_OK) << zem::test::LastErrorText();
    EXPECT_EQ(equal == VARIANT_TRUE, c.equal);
  }
  VARIANT_BOOL equal = VARIANT_TRUE;
  // A text that cannot be read is an error of the call and not an answer of "different", so a
  // caller must look at the result code before using `equal`.
  EXPECT_EQ(comparer->Compare(Bstr("CONDITION := ((("), Bstr("CONDITION :="), &equal), E_INVALIDARG);
}

// Needs no fixture, because the split is a plain function on strings and uses neither COM nor a
// registered server.
TEST(CondServerText, SplitsTheWrittenHeadAndUnmarksPlainNames) {
  struct Case {
    const char* text;
    const char* kind;
    const char* target;
    const char* expression;
  };
  // In the first row the head gives kind "S" and target "M1.0", and the plain names I0.0 and I0.1
  // lose their marks. Marks stay in the expression where the bare name would read differently:
  // #"and"# would turn into an operator. The target is returned without marks even when it holds a
  // comma or ":=", as in "a,b" and "q:=r".
  const Case cases[] = {
      {"COIL ( S, #\"M1.0\"# ) :=#\"I0.0\"# AND NOT #\"I0.1\"# ", "S", "M1.0", "I0.0 AND NOT I0.1"},
      {"COIL ( ??, #\"x\"# ) :=#\"a\"# ", "??", "x", "a"},
      {"COIL()", "", "", ""},
      {"#\"E1.0\"# AND (#\"E1.1\"# OR #\"M2.0\"# )", "", "", "E1.0 AND (E1.1 OR M2.0)"},
      {"#\"M1.0\"# (=) :=#\"A1.0\"# ", "=", "M1.0", "A1.0"},
      {"#\"??.?\"# (=) :=", "=", "??.?", ""},
      {"COIL ( =, #\"a,b\"# ) :=#\"and\"# OR #\"T#5S\"# ", "=", "a,b", "#\"and\"# OR #\"T#5S\"#"},
      {"COIL ( S, #\"q\"\"# ) :=#\"??.?\"# ", "S", "q\"", "#\"??.?\"#"},
      {"#\"\"a  b\"\"# AND #\"E1.0\"# ", "", "", "#\"\"a  b\"\"# AND E1.0"},
      {"#\"a := b\"# AND #\"E1.0\"# ", "", "", "#\"a := b\"# AND E1.0"},
      {"COIL ( S, #\"q:=r\"# ) :=#\"E1.0\"# ", "S", "q:=r", "E1.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const zem::CondServerText parts = zem::SplitCondition3Text(c.text);
    EXPECT_EQ(parts.kind, c.kind);
    EXPECT_EQ(parts.target, c.target);
    EXPECT_EQ(parts.expression, c.expression);
    // The head alone: the same kind and target.
    const zem::CondServerText head = zem::SplitCondition3Text(c.text, false);
    EXPECT_EQ(head.kind, c.kind);
    EXPECT_EQ(head.target, c.target);
    // Passing false leaves the expression empty even when the text has one, so a caller that needs
    // only kind and target must not read it.
    EXPECT_EQ(head.expression, "");
  }
}

}  // namespace cond_server_test
