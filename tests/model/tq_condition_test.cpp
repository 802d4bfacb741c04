// The condition object wrapper: identity, the operand checks it answers
// through the compiler front, the change commands and operand-table
// refreshes its events lead to.
#include <gtest/gtest.h>

#include "host/objbase/objbase.h"
#include "model/block.h"
#include "model/op_list.h"
#include "model/permanent_kop.h"
#include "model/step.h"
#include "model/transition.h"
#include "tests/model/compiler_fixture.h"
#include "tests/model/kop_support.h"

namespace tq_condition_test {

using tk::com::Bstr;
using tk::com::ComPtr;

using TqConditionTest = KopDocTest;

TEST_F(TqConditionTest, MakesItsConditionObjectAndAnswersForItsThreeInterfaces) {
  CKop kop(&doc);
  CTqCondition* wrapper = kop.GetTqCondition();
  ASSERT_NE(wrapper, nullptr);
  ASSERT_NE(wrapper->ConditionObject(), nullptr);
  ComPtr<condserver::ICondition> object;
  // GetConditionObject hands out a counted reference, so Attach takes it over without adding
  // another. ConditionObject lends the same pointer, which is why the two must compare equal.
  object.Attach(wrapper->GetConditionObject());
  EXPECT_EQ(object.Get(), wrapper->ConditionObject());
  LONG language = 0;
  EXPECT_EQ(object->get_Language(&language), S_OK);
  EXPECT_EQ(language, condserver::condKop);

  struct Case {
    IID iid;
    void* expected;
  };
  // The wrapper implements several interfaces, each with its own base subobject, so the casts may
  // give different addresses. They are made before the conversion to void*, because a void* can no
  // longer be adjusted. COM identity wants one fixed answer for IUnknown; here it is the undo
  // sink's pointer.
  void* undoSink = static_cast<condserver::_IUndoEvents*>(wrapper);
  void* checker = static_cast<condserver::ICheckOperands*>(wrapper);
  void* events = static_cast<condserver::_IConditionEvents2*>(wrapper);
  const Case cases[] = {
      {IUnknown::iid, undoSink},
      {condserver::_IUndoEvents::iid, undoSink},
      {condserver::ICheckOperands::iid, checker},
      {condserver::_IConditionEvents::iid, events},
      {condserver::_IConditionEvents2::iid, events},
  };
  for (const Case& c : cases) {
    void* out = nullptr;
    EXPECT_EQ(wrapper->QueryInterface(c.iid, &out), S_OK);
    EXPECT_EQ(out, c.expected);
    // A successful QueryInterface has added a reference, which is given back here so that the loop
    // leaves the count as it found it.
    if (out) static_cast<IUnknown*>(out)->Release();
  }
  // The pointer starts out non-null, so that the check below proves the refused query clears it
  // rather than leaving it untouched.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(wrapper->QueryInterface(IDispatch::iid, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(wrapper->QueryInterface(IUnknown::iid, nullptr), E_POINTER);
  UINT count = 0;
  EXPECT_EQ(wrapper->GetTypeInfoCount(&count), E_NOTIMPL);
}

// No front is set up in this fixture. The calls still succeed with S_OK; the missing check shows
// in the result values, so a caller must look at those and not at the HRESULT alone.
TEST_F(TqConditionTest, WithoutCompilerFrontTheChecksAnswerMinusOne) {
  CKop kop(&doc);
  CTqCondition* w = kop.GetTqCondition();
  BSTR text = nullptr, comment = nullptr, kind = nullptr;
  LONG result = 0, kindResult = 0;
  EXPECT_EQ(w->CheckOperand(Bstr("E1.0"), &text, &comment, &result), S_OK);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(w->CheckCoil(Bstr("M1.0"), Bstr("S"), &text, &comment, &kind, &result, &kindResult), S_OK);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(kindResult, -1);
  // A null out pointer is refused with E_POINTER even when the others are valid. The two calls
  // leave out a different one each: the text here, the coil kind in the next.
  EXPECT_EQ(w->CheckOperand(Bstr("E1.0"), nullptr, &comment, &result), E_POINTER);
  EXPECT_EQ(w->CheckCoil(Bstr("M1.0"), Bstr("S"), &text, &comment, nullptr, &result, &kindResult), E_POINTER);
  BSTR description = nullptr;
  EXPECT_EQ(w->GetOperandDescription(Bstr("E1.0"), 0, &description), S_OK);
  EXPECT_EQ(KopText(description), "");
  SysFreeString(description);
  EXPECT_EQ(w->GetOperandDescription(Bstr(""), 0, nullptr), E_POINTER);
}

TEST(TqConditionMarks, UnwrapsOnlyANameEnclosedInTheMarks) {
  // Each pair is input and expected output. The marks come off when #" opens the text and "#
  // closes it with no further marks between. The last pair begins and ends correctly, but
  // stripping its ends would leave a"# AND #"b, so it has to come back unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"#\"E1.0\"#", "E1.0"},
      {"#\"Motor an\"#", "Motor an"},
      {"#\"E1.0\"#x", "#\"E1.0\"#x"},
      {"\"E1.0\"", "\"E1.0\""},
      {"#\"E1.0", "#\"E1.0"},
      {"E1.0", "E1.0"},
      {"#\"a\"# AND #\"b\"#", "#\"a\"# AND #\"b\"#"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(UnwrapOperandMarks(in), out) << in;
}

// The wrapper's checks against the compiler front of a real block.
class TqConditionFrontTest : public CompilerTest {};

TEST_F(TqConditionFrontTest, CoilKindsAreTrimmedUpperCasedAndChecked) {
  CKop kop(&doc);
  CTqCondition* w = kop.GetTqCondition();
  // The kind goes in, its normalised form and result come out: " s " becomes "S" with 0. An empty
  // kind is accepted, while "X" and the two-letter "SR" give an empty kind and 503.
  const struct {
    const char* in;
    const char* out;
    LONG result;
  } cases[] = {{" s ", "S", 0}, {"r", "R", 0}, {"=", "=", 0}, {"", "", 0}, {"X", "", 503}, {"SR", "", 503}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    BSTR text = nullptr, comment = nullptr, kind = nullptr;
    // Both results start at -7, a value no case expects for the kind, so a result that is never
    // written shows up. The operand's result is compared with the front's direct answer, which
    // shows that a refused kind does not alter it.
    LONG result = -7, kindResult = -7;
    ASSERT_EQ(w->CheckCoil(Bstr("M1.0"), Bstr(c.in), &text, &comment, &kind, &result, &kindResult), S_OK);
    EXPECT_EQ(KopText(kind), c.out);
    EXPECT_EQ(kindResult, c.result);
    EXPECT_EQ(result, compiler->CheckCoil("M1.0").code);
    SysFreeString(text);
    SysFreeString(comment);
    SysFreeString(kind);
  }
}

TEST_F(TqConditionFrontTest, OperandsInMarksAreCheckedWithoutThem) {
  CKop kop(&doc);
  CTqCondition* w = kop.GetTqCondition();
  // Joins result and text into one string, such as "0 " plus the text for an accepted operand. The
  // first two characters therefore tell acceptance: a code of 503 would give "50", not "0 ".
  auto check = [&](const char* operand) {
    BSTR text = nullptr, comment = nullptr;
    LONG result = -7;
    EXPECT_EQ(w->CheckOperand(Bstr(operand), &text, &comment, &result), S_OK);
    std::string answer = std::to_string(result) + " " + KopText(text);
    SysFreeString(text);
    SysFreeString(comment);
    return answer;
  };
  const COperandCheck plain = compiler->CheckCondOperand("E1.0");
  ASSERT_EQ(plain.code, 0);
  EXPECT_EQ(check("#\"E1.0\"#"), "0 " + plain.text);
  EXPECT_EQ(check("E1.0"), "0 " + plain.text);
  // Marks that do not enclose the whole text stay, and the front refuses
  // them.
  EXPECT_NE(check("#\"E1.0\"#x").substr(0, 2), "0 ");
  EXPECT_NE(check("\"E1.0\"").substr(0, 2), "0 ");
}

// The edit goes in through the condition object, not through the CKop, so it is the object's
// events that must produce the command. The log has to show one command made and then executed,
// both under the record number the wrapper kept.
TEST_F(TqConditionTest, ChangeInsideTheConditionBecomesOneChangeCommand) {
  CKop kop(&doc);
  ASSERT_TRUE(kop.SetConditionText("CONDITION := E1.0"));
  ASSERT_EQ(ChangeOperandInside(kop, 0, "E2.0"), S_OK);
  const LONG record = kop.GetTqCondition()->GetLastUndoRecord();
  EXPECT_EQ(doc.log, (std::vector<std::string>{"new " + std::to_string(record), "do " + std::to_string(record)}));
  EXPECT_EQ(kop.GetConditionText(), "CONDITION := E2.0");
  // The command undoes the change through the condition's undo manager.
  ComPtr<condserver::IUndoManager> undo;
  undo.Attach(kop.GetTqCondition()->GetUndoManager());
  ASSERT_TRUE(undo);
  ASSERT_EQ(undo->Undo(record), S_OK);
  EXPECT_EQ(kop.GetConditionText(), "CONDITION := E1.0");
}

TEST_F(TqConditionTest, NoChangeCommandWhileTheEditHelperHasOneOpenOrUndoIsOff) {
  CKop kop(&doc);
  ASSERT_TRUE(kop.SetConditionText("CONDITION := E1.0"));
  CEditHelperDouble helper;
  // With a command open in the helper, the record number goes to the helper's list and the
  // document sees no command of its own.
  helper.open = TRUE;
  doc.helper = &helper;
  ASSERT_EQ(ChangeOperandInside(kop, 0, "E2.0"), S_OK);
  EXPECT_TRUE(doc.log.empty());
  EXPECT_EQ(helper.taken, std::vector<LONG>{kop.GetTqCondition()->GetLastUndoRecord()});

  helper.open = FALSE;
  // SetUndoEnabled returns the previous state: TRUE here, and FALSE when undo is switched on again
  // below.
  EXPECT_EQ(kop.GetTqCondition()->SetUndoEnabled(FALSE), TRUE);
  ASSERT_EQ(ChangeOperandInside(kop, 0, "E3.0"), S_OK);
  EXPECT_TRUE(doc.log.empty());
  // The one entry is still that of the first change, so with undo off the record reaches neither
  // the helper nor the document.
  EXPECT_EQ(helper.taken.size(), 1u);
  EXPECT_EQ(kop.GetTqCondition()->CreateUndoCommand(), nullptr);

  EXPECT_EQ(kop.GetTqCondition()->SetUndoEnabled(TRUE), FALSE);
  EXPECT_NE(kop.GetTqCondition()->CreateUndoCommand(), nullptr);
  // A command created directly, outside a change, is logged without a record number and without a
  // "do" entry.
  EXPECT_EQ(doc.log, std::vector<std::string>{"new -"});
}

TEST(TqConditionNotBuilt, ADocumentWithoutChangeCommandsSaysSo) {
  CTestDoc plain;
  CKop kop(&plain);
  // The record number is stored even though the call reports E_NOTIMPL, as the next line shows
  // with the same 3.
  EXPECT_EQ(kop.GetTqCondition()->CommandExecuted(3), E_NOTIMPL);
  EXPECT_EQ(kop.GetTqCondition()->GetLastUndoRecord(), 3);
  EXPECT_THROW(kop.GetTqCondition()->CreateUndoCommand(), CNotBuiltError);
}

TEST_F(TqConditionTest, ContentChangeRefreshesTheTablesFromTheStepBefore) {
  CStep* s1 = doc.GetBlock()->Create<CStep>(&doc, nullptr, nullptr, 1);
  doc.GetBlock()->AddChain(s1);
  auto* t1 = static_cast<CTransition*>(s1->AppendSuccessor());
  // The transition gets a number other than the step's 1, so that "S1" below can only mean the
  // step before it and not the transition itself.
  t1->SetNumber(4, FALSE);
  auto owned = std::make_unique<CPermanentKop>(doc.GetBlock());
  // The raw pointer is taken before the move, since the list owns the object afterwards and the
  // unique_ptr is empty.
  CPermanentKop* permanent = owned.get();
  doc.GetBlock()->GetPermanentList(TRUE)->Add(std::move(owned));

  const struct {
    CKop* kop;
    const char* text;
    const char* refreshed;
  } cases[] = {
      {t1->GetCondition(), "CONDITION := E1.0", "S1"},
      {s1->GetInterlock(), "Verriegelung ( C ) := E1.1", "S1"},
      // A permanent condition has no node: only the block's tables.
      {permanent, "M1.0 (=) := E1.2", "block"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The record of refreshes accumulates, so it is emptied before each change; otherwise the
    // second case would be compared with two entries.
    doc.refreshed.clear();
    ASSERT_TRUE(c.kop->SetConditionText(c.text));
    EXPECT_EQ(doc.refreshed, std::vector<std::string>{c.refreshed});
  }
  // A condition that is not attached refreshes nothing.
  permanent->SetAttached(FALSE);
  doc.refreshed.clear();
  ASSERT_TRUE(permanent->SetConditionText("M1.0 (=) := E1.3"));
  EXPECT_TRUE(doc.refreshed.empty());
}

TEST_F(TqConditionTest, ContentChangeDropsTheOperandListAndNotesTheEmptinessBefore) {
  CStep* s1 = doc.GetBlock()->Create<CStep>(&doc, nullptr, nullptr, 1);
  doc.GetBlock()->AddChain(s1);
  CKop& kop = *static_cast<CTransition*>(s1->AppendSuccessor())->GetCondition();
  ASSERT_TRUE(kop.SetConditionText("CONDITION :="));
  // Asking for the operands here builds the list while the condition is empty. The count of 2
  // after the next text shows that this earlier list was dropped.
  EXPECT_EQ(kop.GetOperandsIterator()->GetCount(), 0);
  // Called directly, the event notes the state at that moment: the condition has no operands yet,
  // so WasEmpty answers true.
  EXPECT_EQ(kop.GetTqCondition()->ContentChanging(), S_OK);
  EXPECT_TRUE(kop.GetTqCondition()->WasEmpty());
  ASSERT_TRUE(kop.SetConditionText("CONDITION := E1.0 AND E1.1"));
  EXPECT_EQ(kop.GetOperandsIterator()->GetCount(), 2);
  // A change inside the condition notes the emptiness it had before.
  ASSERT_EQ(ChangeOperandInside(kop, 1, "M5.0"), S_OK);
  EXPECT_FALSE(kop.GetTqCondition()->WasEmpty());
  std::string text;
  // Operand indexes count from 0, so index 1 is the former E1.1, now M5.0. The search text must
  // follow a change made inside the condition too.
  ASSERT_TRUE(kop.GetSearchText(1, text));
  EXPECT_EQ(text, "M5.0");
}

TEST_F(TqConditionTest, DescriptionOfNoOperandIsTheTitleOfTheConditionsPlace) {
  CStep* s5 = doc.GetBlock()->Create<CStep>(&doc, nullptr, nullptr, 5);
  doc.GetBlock()->AddChain(s5);
  s5->SetName("Fill");
  auto* t7 = static_cast<CTransition*>(s5->AppendSuccessor());
  t7->SetNumber(7, FALSE);
  t7->SetName("Full");
  auto owned = std::make_unique<CPermanentKop>(doc.GetBlock());
  CPermanentKop* permanent = owned.get();
  doc.GetBlock()->GetPermanentList(FALSE)->Add(std::move(owned));
  // An empty operand asks for the title of the place: number and name, and for a step's conditions
  // also which of the two it is. A permanent condition belongs to no step or transition and gives
  // an empty title.
  const std::pair<CKop*, const char*> cases[] = {
      {s5->GetInterlock(), "S5 / Fill : Interlock"},
      {s5->GetSupervision(), "S5 / Fill : Supervision"},
      {t7->GetCondition(), "T7 / Full"},
      {permanent, ""},
  };
  for (const auto& [kop, title] : cases) {
    BSTR description = nullptr;
    EXPECT_EQ(kop->GetTqCondition()->GetOperandDescription(Bstr(""), 0, &description), S_OK);
    EXPECT_EQ(KopText(description), title);
    SysFreeString(description);
  }
}

TEST_F(TqConditionTest, AFailedPasteIsReportedUnderThePasteTitle) {
  std::vector<tk::objbase::ErrorBox> shown;
  // Every error mode is set to show, so that no setting keeps the message from the handler
  // installed below.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) AUTSetErrMode(i, j, AUT_ERRMODE_SHOW);
  tk::objbase::SetErrorBox([&](const tk::objbase::ErrorBox& box) {
    shown.push_back(box);
    return AUT_ANSWER_OK;
  });
  CKop kop(&doc);
  // Problem code 2 is accepted with S_OK but shows no box, unlike the paste code that follows.
  EXPECT_EQ(kop.GetTqCondition()->ReportProblem(2), S_OK);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(kop.GetTqCondition()->ReportProblem(condserver::condProblemPaste), S_OK);
  // The handler refers to the local vector, so it is removed before the first ASSERT that could
  // leave the test and let the vector die.
  tk::objbase::SetErrorBox({});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_FALSE(shown[0].title.empty());
  // An & marks the access key in a menu text; in a window title it would show as a plain
  // character.
  EXPECT_EQ(shown[0].title.find('&'), std::string::npos);
  EXPECT_NE(shown[0].text.find("7630"), std::string::npos) << shown[0].text;
}

TEST_F(TqConditionTest, ConditionObjectOutlivingItsWrapperReachesItNoMore) {
  ComPtr<condserver::ICondition> object;
  {
    CKop kop(&doc);
    // The reference taken here keeps the object alive when the CKop and its wrapper are destroyed
    // at the end of the block.
    object.Attach(kop.GetTqCondition()->GetConditionObject());
  }
  // Events of the object go nowhere now, and nobody checks its operands.
  EXPECT_EQ(object->SetBoolString(0, Bstr("CONDITION := E1.0")), S_OK);
  ComPtr<condserver::ICheckOperands> checker;
  // With the wrapper gone the object answers S_FALSE and a null checker. S_FALSE counts as
  // success, so callers must test the pointer before using it.
  EXPECT_EQ(object->get_OperandChecker(&checker), S_FALSE);
  EXPECT_FALSE(checker);
  EXPECT_TRUE(doc.refreshed.empty());
}

}  // namespace tq_condition_test
