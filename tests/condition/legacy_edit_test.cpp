// Edits that the version-1/2 condition control makes through the earlier
// condition family (operand text, remove, insert, remove a selection) on
// the condition object created by class id: they change the network as
// Condition3's commands, so that the editor sees an undo record and the
// condition's events, and undo brings the text back. What the family keeps
// but the server does not offer fails with error information.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "condition/model/include/cond_legacy_interfaces.h"
#include "condition/model/include/cond_server_interfaces.h"
#include "platform/com/com.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "tests/condition/condition_test_support.h"
#include "tests/condition/legacy_test_support.h"

namespace legacy_edit_test {

using tk::com::Bstr;
using tk::com::ComPtr;
namespace cs = condserver;

using legacy_test_support::As;
using legacy_test_support::Text;
using legacy_test_support::TypeOf;

// The editor's view of the changes: undo records and content events.
class Log final : public tk::com::ComObject<cs::_IConditionEvents, cs::_IUndoEvents> {
 public:
  // The comma expression counts the event first and then yields S_OK, so the source sees a sink
  // that succeeds. A count is kept, not a flag, but the tests ask no more than that it is above
  // zero.
  HRESULT ContentChanged() override { return ++contentChanges, S_OK; }
  HRESULT LanguageChanged() override { return S_OK; }
  HRESULT OnlineStateChanged() override { return S_OK; }
  HRESULT SyntaxCheckFinished() override { return S_OK; }
  HRESULT ReportProblem(LONG) override { return S_OK; }
  // The record number is stored just as it arrives, because ExpectOneUndoableCommand hands it back
  // to IUndoManager::Undo.
  HRESULT CommandExecuted(LONG record) override {
    records.push_back(record);
    return S_OK;
  }
  int contentChanges = 0;
  std::vector<LONG> records;
};

// Connects one sink interface to one source. The cookie is dropped on return, so a connection
// cannot be ended by hand and lasts as long as its source keeps it. A failed ASSERT leaves this
// helper but not its caller, which goes on with its next statement.
void Advise(IUnknown* source, REFIID iid, IUnknown* sink) {
  ComPtr<IConnectionPointContainer> container = As<IConnectionPointContainer>(source);
  ASSERT_TRUE(container);
  ComPtr<IConnectionPoint> point;
  ASSERT_EQ(container->FindConnectionPoint(iid, &point), S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(sink, &cookie), S_OK);
}

// Gives each test a fresh condition object with its undo manager and a log attached to both. A
// test calls Load before anything else, since Read, Nth and the edits go through `condition`,
// which is null until then.
class LegacyEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registration comes first: CreateInstance looks the object up by class id and would not find
    // it otherwise.
    ASSERT_EQ(zem::test::CallServerExport("DllRegisterServer"), S_OK);
    ASSERT_EQ(tk::com::CreateInstance(cs::CLSID_Condition, &editor, 7), S_OK);
    ASSERT_EQ(editor->get_UndoManager(&undo), S_OK);
    log = tk::com::MakeComObject<Log>();
    // Log has two event interfaces as bases, each with its own IUnknown, so a plain conversion to
    // IUnknown would be ambiguous. The cast picks the base that belongs to the connection point.
    Advise(editor.Get(), cs::_IConditionEvents::iid, static_cast<cs::_IConditionEvents*>(log.Get()));
    Advise(undo.Get(), cs::_IUndoEvents::iid, static_cast<cs::_IUndoEvents*>(log.Get()));
  }
  // The fixture's pointers into the server are released before it is unregistered. Element
  // pointers held by a test body are gone by then too, as locals end before TearDown runs.
  void TearDown() override {
    editor.Reset();
    undo.Reset();
    condition.Reset();
    EXPECT_EQ(zem::test::CallServerExport("DllUnregisterServer"), S_OK);
  }
  // Puts a network into the existing object and may be called repeatedly in one test, as the loops
  // below do. Pointers to elements of the earlier network should not be carried over a call; the
  // tests fetch theirs anew each time.
  void Load(const std::string& text, LONG language = cs::condKop) {
    ASSERT_EQ(editor->SetBoolString(0, Bstr(text)), S_OK) << zem::test::LastErrorText();
    ASSERT_EQ(editor->put_Language(language), S_OK);
    condition = As<pel2::ICondition2>(editor.Get());
    ASSERT_TRUE(condition);
    // Loading may itself raise events or make records. Both are cleared last, so that what the log
    // holds afterwards stems from the edit under test.
    log->contentChanges = 0;
    log->records.clear();
  }
  // Reads network 0 through the earlier family's interface, so a test sees the edit from the same
  // side that made it.
  std::string Read() {
    Bstr text;
    EXPECT_EQ(condition->GetText(0, &text), S_OK);
    return Text(text);
  }
  // The n-th element right of the LAD start (0: the start).
  ComPtr<pel2::ICondElement> Nth(int n) { return legacy_test_support::NthRight(condition.Get(), n); }
  // Answers an empty pointer for an element that is no contact, without a test failure of its own;
  // the callers check what they get.
  ComPtr<pel2::ICondElement> ContactOperand(pel2::ICondElement* contact) {
    ComPtr<pel2::ICondContact> c = As<pel2::ICondContact>(contact);
    ComPtr<pel2::ICondElement> operand;
    if (c) {
      EXPECT_EQ(c->get_ContactOperand(&operand), S_OK);
    }
    return operand;
  }
  // One undo record was made; undoing it gives `before` back.
  void ExpectOneUndoableCommand(const std::string& before) {
    // The count is taken before Undo is called, so whatever undo itself reports cannot disturb it.
    // ASSERT is needed here, because records[0] below must exist.
    ASSERT_EQ(log->records.size(), 1u);
    // The number of content events for one command is left open; at least one must have come.
    EXPECT_GT(log->contentChanges, 0);
    ASSERT_EQ(undo->Undo(log->records[0]), S_OK);
    EXPECT_EQ(Read(), before);
  }

  // `editor` and `condition` are two interfaces of one object: the first is used to load and to
  // reach the undo manager, the second for the earlier family's calls. SetUp fills the first, Load
  // the second.
  ComPtr<cs::ICondition> editor;
  ComPtr<cs::IUndoManager> undo;
  ComPtr<Log> log;
  ComPtr<pel2::ICondition2> condition;
};

TEST_F(LegacyEdit, OperandTextIsAnUndoableCommand) {
  Load("M1.0 (=) := E1.0 AND E1.1");
  // Position 0 is the start, 1 is E1.0 and 2 is E1.1, so this is the operand of the second
  // contact.
  ComPtr<pel2::ICondElement> operand = ContactOperand(Nth(2).Get());
  ComPtr<pel2::ICondOperand> text = As<pel2::ICondOperand>(operand.Get());
  ASSERT_TRUE(text);
  VARIANT_BOOL editable = VARIANT_FALSE, real = VARIANT_FALSE;
  EXPECT_EQ(text->get_IsEditable(&editable), S_OK);
  EXPECT_EQ(editable, VARIANT_TRUE);
  EXPECT_EQ(text->get_IsOperand(&real), S_OK);
  EXPECT_EQ(real, VARIANT_TRUE);
  Bstr before;
  EXPECT_EQ(text->get_Text(&before), S_OK);
  EXPECT_EQ(Text(before), "E1.1");

  ASSERT_EQ(text->put_Text(Bstr("M7.7")), S_OK) << zem::test::LastErrorText();
  EXPECT_EQ(Read(), "M1.0 (=) := E1.0 AND M7.7");
  Bstr after;
  // Asked of the same operand pointer that made the edit: it stays usable and shows the new text.
  EXPECT_EQ(text->get_AbsoluteText(&after), S_OK);
  EXPECT_EQ(Text(after), "M7.7");
  ExpectOneUndoableCommand("M1.0 (=) := E1.0 AND E1.1");
}

TEST_F(LegacyEdit, RemovingAnElementIsAnUndoableCommand) {
  Load("M1.0 (=) := E1.0 AND E1.1 AND E1.2");
  ComPtr<pel2::ICondElement> middle = Nth(2);
  ASSERT_EQ(TypeOf(middle.Get()), pel2::zemKOPContactElement);
  VARIANT_BOOL can = VARIANT_FALSE;
  EXPECT_EQ(middle->CanRemove(&can), S_OK);
  EXPECT_EQ(can, VARIANT_TRUE);
  // The start element is not removable.
  EXPECT_TRUE(SUCCEEDED(Nth(0)->CanRemove(&can)));
  // `can` still holds VARIANT_TRUE from the contact above, so this also proves that the call wrote
  // its answer.
  EXPECT_EQ(can, VARIANT_FALSE);

  ComPtr<pel2::ICondElement> select;
  ASSERT_EQ(middle->Remove(&select), S_OK) << zem::test::LastErrorText();
  EXPECT_EQ(Read(), "M1.0 (=) := E1.0 AND E1.2");
  // Starts as VARIANT_TRUE, so that an answer left unwritten would fail the check below.
  VARIANT_BOOL valid = VARIANT_TRUE;
  EXPECT_EQ(condition->IsElementValid(middle.Get(), &valid), S_OK);
  EXPECT_EQ(valid, VARIANT_FALSE);
  // A removed element refuses to be read or edited.
  LONG type = 0;
  EXPECT_EQ(middle->get_Type(&type), E_UNEXPECTED);
  EXPECT_EQ(middle->Remove(&select), E_UNEXPECTED);
  ExpectOneUndoableCommand("M1.0 (=) := E1.0 AND E1.1 AND E1.2");
  // The network after undo is walked like any other.
  ComPtr<pel2::ICondElement> back = Nth(2);
  // The contact is fetched again by position; `middle`, taken before the removal, is not used
  // after the undo.
  EXPECT_EQ(TypeOf(back.Get()), pel2::zemKOPContactElement);
  ComPtr<pel2::ICondOperand> operand = As<pel2::ICondOperand>(ContactOperand(back.Get()).Get());
  ASSERT_TRUE(operand);
  Bstr text;
  EXPECT_EQ(operand->get_Text(&text), S_OK);
  EXPECT_EQ(Text(text), "E1.1");
}

TEST_F(LegacyEdit, InsertingAnElementIsAnUndoableCommand) {
  struct Case {
    const char* text;
    int at;  // element right of the start
    LONG type;
  };
  // The cases share text and position and differ in the type, so a failure points at that type;
  // the trace below names it.
  const Case cases[] = {
      {"M1.0 (=) := E1.0", 1, pel2::zemKOPContactElement},
      {"M1.0 (=) := E1.0", 1, pel2::zemKOPNegContactElement},
      {"M1.0 (=) := E1.0", 1, pel2::zemKOPCompareElement},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " type " + std::to_string(c.type));
    // Each pass starts from a new load, which also empties the log. Without that the second pass
    // would find two records where one is expected.
    Load(c.text);
    ComPtr<pel2::ICondElement> at = Nth(c.at);
    VARIANT_BOOL can = VARIANT_FALSE;
    EXPECT_EQ(at->CanInsert(c.type, 1, &can), S_OK);
    EXPECT_EQ(can, VARIANT_TRUE);
    ComPtr<pel2::ICondElement> inserted;
    ASSERT_EQ(at->Insert(c.type, 1, &inserted), S_OK) << zem::test::LastErrorText();
    ASSERT_TRUE(inserted);
    EXPECT_EQ(TypeOf(inserted.Get()), c.type);
    // Appended: right of the element it was inserted at.
    EXPECT_EQ(TypeOf(Nth(c.at + 1).Get()), c.type);
    // The exact text is not compared, just that it changed; the checks on type and position say
    // what was inserted.
    EXPECT_NE(Read(), c.text);
    ExpectOneUndoableCommand(c.text);
  }
  // Types the family cannot insert are refused.
  Load("M1.0 (=) := E1.0");
  VARIANT_BOOL can = VARIANT_TRUE;
  // The question and the command refuse differently: CanInsert succeeds with S_FALSE and writes
  // VARIANT_FALSE, while Insert fails with E_INVALIDARG and leaves the out pointer empty.
  EXPECT_EQ(Nth(1)->CanInsert(pel2::zemKOPTargetElement, 1, &can), S_FALSE);
  EXPECT_EQ(can, VARIANT_FALSE);
  ComPtr<pel2::ICondElement> inserted;
  EXPECT_EQ(Nth(1)->Insert(pel2::zemKOPTargetElement, 1, &inserted), E_INVALIDARG);
  EXPECT_FALSE(inserted);
}

TEST_F(LegacyEdit, AnInputInsertedAtAnFbdBoxIsAnUndoableCommand) {
  Load("M1.0 (=) := E1.0 AND E1.1", cs::condFup);
  ComPtr<pel2::ICondElement> start;
  ASSERT_EQ(condition->get_StartElement(&start), S_OK);
  // The assignment's input is fed by the "&" box.
  const auto inputsOf = [](IUnknown* box) {
    // The collection is fetched anew at each call, so the count after the insertion is not read
    // from a collection obtained before it.
    ComPtr<pel2::ICondInputs> inputs;
    ComPtr<pel2::ICondFupNavigator> navigator = As<pel2::ICondFupNavigator>(box);
    if (navigator) {
      EXPECT_EQ(navigator->get_Inputs(&inputs), S_OK);
    }
    return inputs;
  };
  ComPtr<pel2::ICondElement> first;
  // Items count from 1. The walk goes against the signal flow: from the assignment to its first
  // input, then to the box that feeds this input.
  ASSERT_EQ(inputsOf(start.Get())->get_Item(1, &first), S_OK);
  ComPtr<pel2::ICondFupNavigator> feeding;
  ASSERT_EQ(As<pel2::ICondFupConnect>(first.Get())->get_ConnectedFrom(&feeding), S_OK);
  ComPtr<pel2::ICondElement> box = As<pel2::ICondElement>(feeding.Get());
  ASSERT_EQ(TypeOf(box.Get()), pel2::zemFUPAndElement);
  LONG count = 0;
  ASSERT_EQ(inputsOf(box.Get())->get_Count(&count), S_OK);
  EXPECT_EQ(count, 2);

  VARIANT_BOOL can = VARIANT_FALSE;
  EXPECT_EQ(box->CanInsert(pel2::zemFUPNegConnectElement, 1, &can), S_OK);
  EXPECT_EQ(can, VARIANT_TRUE);
  ComPtr<pel2::ICondElement> inserted;
  ASSERT_EQ(box->Insert(pel2::zemFUPNegConnectElement, 1, &inserted), S_OK) << zem::test::LastErrorText();
  EXPECT_EQ(TypeOf(inserted.Get()), pel2::zemFUPNegConnectElement);
  ASSERT_EQ(inputsOf(box.Get())->get_Count(&count), S_OK);
  // The two inputs for E1.0 and E1.1 plus the negated one just inserted.
  EXPECT_EQ(count, 3);
  ExpectOneUndoableCommand("M1.0 (=) := E1.0 AND E1.1");
}

// A selection of the control: an array of the selected elements.
class Selection {
 public:
  // SafeArrayPutElement adds a reference to each element it stores, so the selection keeps its
  // elements alive independently of the caller's pointers. Indexes start at the array's lower
  // bound, 0.
  explicit Selection(const std::vector<IDispatch*>& elements) {
    VariantInit(&v_);
    v_.vt = VT_ARRAY | VT_DISPATCH;
    v_.parray = SafeArrayCreateVector(VT_DISPATCH, 0, static_cast<ULONG>(elements.size()));
    for (LONG i = 0; i < static_cast<LONG>(elements.size()); ++i)
      SafeArrayPutElement(v_.parray, &i, elements[static_cast<size_t>(i)]);
  }
  // VariantClear destroys the array and releases the references it holds.
  ~Selection() { VariantClear(&v_); }
  // A copied VARIANT would share the array pointer, and both destructors would then destroy the
  // same array.
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;
  const VARIANT& Get() const { return v_; }

 private:
  VARIANT v_;
};

TEST_F(LegacyEdit, RemovingASelectionIsOneUndoableCommand) {
  Load("M1.0 (=) := E1.0 AND E1.1 AND E1.2 AND E1.3");
  // Both elements are fetched before the removal, while the positions still match the text: 2 is
  // E1.1 and 4 is E1.3. They are not adjacent, so E1.0 and E1.2 must be joined again in one
  // command.
  ComPtr<pel2::ICondElement> second = Nth(2), fourth = Nth(4);
  Selection selection({second.Get(), fourth.Get()});
  VARIANT_BOOL can = VARIANT_FALSE;
  EXPECT_EQ(condition->CanRemoveMany(selection.Get(), &can), S_OK);
  EXPECT_EQ(can, VARIANT_TRUE);
  ComPtr<pel2::ICondElement> select;
  ASSERT_EQ(condition->RemoveMany(selection.Get(), &select), S_OK) << zem::test::LastErrorText();
  EXPECT_EQ(Read(), "M1.0 (=) := E1.0 AND E1.2");
  ExpectOneUndoableCommand("M1.0 (=) := E1.0 AND E1.1 AND E1.2 AND E1.3");

  // One element as VT_DISPATCH.
  tk::com::Variant one(static_cast<IDispatch*>(Nth(1).Get()));
  // The undo above has brought all four contacts back, so position 1 is E1.0 and three remain
  // after this call.
  ASSERT_EQ(condition->RemoveMany(one, &select), S_OK);
  EXPECT_EQ(Read(), "M1.0 (=) := E1.1 AND E1.2 AND E1.3");

  // What is not a selection of this condition's elements is refused with
  // error information, and nothing changes.
  tk::com::Variant number(4);
  EXPECT_EQ(condition->CanRemoveMany(number, &can), E_INVALIDARG);
  EXPECT_EQ(can, VARIANT_FALSE);
  EXPECT_EQ(condition->RemoveMany(number, &select), E_INVALIDARG);
  EXPECT_NE(zem::test::LastErrorText(), "<none>");
  // The condition object itself: a valid COM object, but not one of its elements.
  tk::com::Variant foreign(static_cast<IUnknown*>(editor.Get()));
  EXPECT_EQ(condition->RemoveMany(foreign, &select), E_INVALIDARG);
  EXPECT_EQ(Read(), "M1.0 (=) := E1.1 AND E1.2 AND E1.3");
}

TEST_F(LegacyEdit, EachKindAnswersOnlyItsOwnInterfaces) {
  // Which of the family's interfaces an element of each kind answers.
  struct Case {
    // `type` is both what the walk looks for and the row's subject. The flags follow the order of
    // the EXPECT lines at the end of the loop, and false is checked as strictly as true.
    LONG language;
    const char* text;
    LONG type;
    bool kop, contact, list, assign, operand, fupNavigator, fupConnect;
  };
  const Case cases[] = {
      {cs::condKop, "M1.0 (=) := E1.0", pel2::zemKOPStartElement, true, false, false, false, false, false, false},
      {cs::condKop, "M1.0 (=) := E1.0", pel2::zemKOPContactElement, true, true, false, false, false, false, false},
      {cs::condKop, "M1.0 (=) := MW2 ==I MW4", pel2::zemKOPCompareElement, true, false, true, false, false, false,
       false},
      {cs::condKop, "M1.0 (=) := E1.0", pel2::zemKOPTargetElement, true, false, false, true, false, false, false},
      {cs::condKop, "M1.0 (=) := E1.0", pel2::zemOperandElement, false, false, false, false, true, false, false},
      {cs::condFup, "M1.0 (=) := E1.0 AND E1.1", pel2::zemFUPAssignElement, false, false, false, true, false, true,
       false},
      {cs::condFup, "M1.0 (=) := E1.0 AND E1.1", pel2::zemFUPAndElement, false, false, false, false, false, true,
       false},
      {cs::condFup, "M1.0 (=) := E1.0 AND E1.1", pel2::zemFUPConnectElement, false, false, false, false, false,
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " type " + std::to_string(c.type));
    Load(c.text, c.language);
    // Find an element of the type by walking from the start.
    ComPtr<pel2::ICondElement> start;
    ASSERT_EQ(condition->get_StartElement(&start), S_OK);
    // A worklist: each element visited appends its neighbours, and the search goes on until the
    // type turns up. For the "&" box it leads from the assignment to its input and on to the box
    // feeding that input.
    std::vector<ComPtr<pel2::ICondElement>> pending{start};
    ComPtr<pel2::ICondElement> found;
    // The loop runs by index because push_back may move the vector's storage. The limit of 50 ends
    // the walk even if elements lead back to ones already visited, as nothing here remembers them.
    for (size_t i = 0; i < pending.size() && i < 50 && !found; ++i) {
      // A counted copy, which stays valid when the vector grows further down.
      ComPtr<pel2::ICondElement> e = pending[i];
      if (TypeOf(e.Get()) == c.type) found = e;
      if (auto kop = As<pel2::ICondKopNavigator>(e.Get())) {
        ComPtr<pel2::ICondKopNavigator> right;
        // Compared with S_OK, not tested with SUCCEEDED, so that another success code without a
        // neighbour adds nothing.
        if (kop->GetRight(&right) == S_OK) pending.push_back(As<pel2::ICondElement>(right.Get()));
      }
      if (auto contact = As<pel2::ICondContact>(e.Get())) {
        ComPtr<pel2::ICondElement> operand;
        // An operand is not reached by going right, so the operand row depends on this step from
        // its contact.
        if (contact->get_ContactOperand(&operand) == S_OK) pending.push_back(operand);
      }
      if (auto box = As<pel2::ICondFupNavigator>(e.Get())) {
        ComPtr<pel2::ICondInputs> inputs;
        LONG count = 0;
        if (box->get_Inputs(&inputs) == S_OK && inputs->get_Count(&count) == S_OK) {
          for (LONG k = 1; k <= count; ++k) {
            ComPtr<pel2::ICondElement> item;
            if (inputs->get_Item(k, &item) == S_OK) pending.push_back(item);
          }
        }
      }
      if (auto input = As<pel2::ICondFupConnect>(e.Get())) {
        ComPtr<pel2::ICondFupNavigator> from;
        if (input->get_ConnectedFrom(&from) == S_OK) pending.push_back(As<pel2::ICondElement>(from.Get()));
      }
    }
    // Stops here if the walk ended without the type; the queries below need an element.
    ASSERT_TRUE(found);
    IUnknown* e = found.Get();
    EXPECT_EQ(static_cast<bool>(As<pel2::ICondKopNavigator>(e)), c.kop);
    EXPECT_EQ(static_cast<bool>(As<pel2::ICondContact>(e)), c.contact);
    EXPECT_EQ(static_cast<bool>(As<pel2::ICondOperandList>(e)), c.list);
    EXPECT_EQ(static_cast<bool>(As<pel2::ICondAssign>(e)), c.assign);
    EXPECT_EQ(static_cast<bool>(As<pel2::ICondOperand>(e)), c.operand);
    EXPECT_EQ(static_cast<bool>(As<pel2::ICondFupNavigator>(e)), c.fupNavigator);
    EXPECT_EQ(static_cast<bool>(As<pel2::ICondFupConnect>(e)), c.fupConnect);
    // Every element answers the element interface and one identity.
    EXPECT_TRUE(As<pel2::ICondElement>(e));
    // COM identity: asking for IUnknown must give the same pointer whichever interface of the
    // element is asked.
    EXPECT_EQ(As<IUnknown>(e).Get(), As<IUnknown>(As<pel2::ICondElement>(e).Get()).Get());
  }
}

TEST_F(LegacyEdit, EntriesTheServerDoesNotOfferFailWithErrorInformation) {
  Load("M1.0 (=) := E1.0");
  ComPtr<pel2::ICondOperand> operand = As<pel2::ICondOperand>(ContactOperand(Nth(1).Get()).Get());
  ASSERT_TRUE(operand);
  // Pairs a name for the trace with a call. The lambdas capture by reference, which holds because
  // they run while `condition` and `operand` are still in scope.
  const std::vector<std::pair<const char*, std::function<HRESULT()>>> calls = {
      {"condition 12", [&] { return condition->Unused12(); }},
      {"condition 23", [&] { return condition->Unused23(); }},
      {"condition 48", [&] { return condition->Unused48(); }},
      {"operand 11", [&] { return operand->Unused11(); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    // Clears the thread's error information before each call, so that the text found afterwards
    // cannot be left over from an earlier one.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(call(), E_NOTIMPL);
    EXPECT_NE(zem::test::LastErrorText(), "<none>");
  }
}

}  // namespace legacy_edit_test
