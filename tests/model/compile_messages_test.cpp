// The compile message list: errors before warnings in the list and in its
// trace buffer, each message resolved to its place in the chart and logged
// with its location prefix; a chart with errors compiled through the front.
#include "online/compile_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/act_list.h"
#include "online/compile_records.h"
#include "online/kop_statements.h"
#include "tests/model/compile_support.h"

namespace compile_messages_test {

// The argument order differs from that of gc_message: number is the last field there, after
// fourth. The flag travels in the field named reserved, 1 for an error and 0 for a warning.
CCompileMessageCopy Copy(int32_t flag, int32_t location, int32_t element, int32_t detail, int32_t number,
                         int32_t fourth = 0) {
  CCompileMessageCopy c;
  c.reserved = flag;
  c.message = gc_message{location, element, detail, fourth, number};
  return c;
}

class CompileMessagesTest : public compile_support::CompileSessionTest {
 protected:
  // Two chains: S1 T1 end, S2 T2 end; S1 holds two actions.
  void TwoChains() {
    CTakroNet* c1 = DefaultChain();
    DefaultChain();
    s1 = S(c1->GetHead());
    // The transition directly follows the head step, so its pointer comes from the step's
    // successor link.
    t1 = T(s1->m_succ);
    // Position -1 appends, so this action gets index 0 and the next one index 1.
    s1->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, "N", "M1.0", ""), -1);
    s1->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, "S", "M1.1", ""), -1);
  }

 public:
  // These are public because the captureless lambdas below reach them through a
  // CompileMessagesTest reference, and C++ forbids a derived test class to use protected members
  // that way.
  CStep* s1 = nullptr;
  CTransition* t1 = nullptr;
};

TEST_F(CompileMessagesTest, ErrorsComeFirstInTheListAndInTheTraceBuffer) {
  TwoChains();
  CCompileMessageList list(doc.GetBlock(), 0);
  ASSERT_TRUE(list.HasTraceBuffer());
  const std::vector<CCompileMessageCopy> warnings = {Copy(0, 300, 1, 0, 551), Copy(0, 200, 2, 0, 7001)};
  const std::vector<CCompileMessageCopy> errors = {Copy(1, 400, 1, 1, 420)};
  // The count of warnings comes before the count of errors, in the same order as the two vectors.
  // Although the warnings are passed first, the error takes index 0 and the warnings move to 1 and
  // 2 in their own order.
  list.AddResults(1, 2, 1, warnings, errors);
  ASSERT_EQ(1, list.GetErrorCount());
  ASSERT_EQ(2, list.GetWarningCount());
  EXPECT_EQ(420, list.GetMessage(0)->number) << "the error comes first";
  EXPECT_EQ(551, list.GetMessage(1)->number);
  EXPECT_EQ(7001, list.GetMessage(2)->number);
  // An index past the last message gives a null pointer, so callers can test the result instead of
  // the range.
  EXPECT_EQ(nullptr, list.GetMessage(3));
  EXPECT_EQ(3, list.GetTextCount()) << "the trace buffer holds the same messages";
  // The trace texts carry the location prefixes in the same order.
  EXPECT_NE(std::string::npos, list.GetText(0, false).find("(S1, ")) << list.GetText(0, false);
  EXPECT_NE(std::string::npos, list.GetText(1, false).find("(T1) ")) << list.GetText(1, false);
  EXPECT_NE(std::string::npos, list.GetText(2, false).find("(S2) ")) << list.GetText(2, false);
  // GetText is not a pure read: it moves the selection to the index it was asked for, here 2 from
  // the line above.
  EXPECT_EQ(2, list.GetSelection()) << "the text read becomes the selection";
  // State 213 is 2 when there are errors; a later test gets 1 for warnings alone and 0 for an
  // emptied list.
  EXPECT_EQ(2, list.GetSummaryState(213));
  // GetTotal is 1 although three messages are held, so it must not be taken for the number of
  // messages.
  EXPECT_EQ(1, list.GetTotal());
  // Relog keeps the order.
  list.Relog();
  EXPECT_NE(std::string::npos, list.GetText(0, false).find("(S1, "));
  EXPECT_EQ(0, list.GetSelection());
}

TEST_F(CompileMessagesTest, EveryLocationResolvesToItsPlace) {
  TwoChains();
  // The target is a plain function pointer, so the table can name objects without capturing the
  // fixture. They are looked up when the case is checked.
  struct Case {
    gc_message message;
    bool resolves;
    int kind;
    CLObject* (*target)(CompileMessagesTest&);
    int field;
  };
  auto step1 = [](CompileMessagesTest& t) -> CLObject* { return t.s1; };
  auto trans1 = [](CompileMessagesTest& t) -> CLObject* { return t.t1; };
  auto action2 = [](CompileMessagesTest& t) -> CLObject* { return t.s1->GetActList()->GetItem(1); };
  auto cond1 = [](CompileMessagesTest& t) -> CLObject* { return t.t1->GetCondition(); };
  auto sup1 = [](CompileMessagesTest& t) -> CLObject* { return t.s1->GetSupervision(); };
  auto il1 = [](CompileMessagesTest& t) -> CLObject* { return t.s1->GetInterlock(); };
  auto list1 = [](CompileMessagesTest& t) -> CLObject* { return t.s1->GetActList(); };
  auto none = [](CompileMessagesTest&) -> CLObject* { return nullptr; };
  // The location chooses the sort of object, the element its number, and the detail the place
  // inside it. For an action the detail is an index from 0, so 1 means the second action. For
  // conditions, supervision and interlock the field is the detail plus one: -1 gives 0, 0 gives 1
  // and 2 gives 3. Step 9 does not exist but still resolves with a null object, so a true result
  // does not promise an object.
  const std::vector<Case> cases = {
      {{200, 1, 0, 0, 1}, true, 5, step1, 0},   {{300, 1, 0, 0, 1}, true, 10, trans1, 0},
      {{400, 1, 1, 0, 1}, true, 8, action2, 0}, {{500, 1, -1, 0, 1}, true, 11, cond1, 0},
      {{500, 1, 2, 0, 1}, true, 11, cond1, 3},  {{600, 1, 0, 0, 1}, true, 7, sup1, 1},
      {{700, 1, 0, 0, 1}, true, 6, il1, 1},     {{0, 1, 0, 0, 1}, false, 0, none, 0},
      {{200, 0, 0, 0, 1}, false, 0, none, 0},   {{200, 9, 0, 0, 1}, true, 5, none, 0},
      {{800, 1, 0, 0, 1}, false, 0, none, 0},   {{90, 0, 0, 0, 1}, false, 17, none, 0},
  };
  for (const Case& c : cases) {
    CCompileMessage m;
    m.locationKind = c.message.location;
    m.element = c.message.element;
    m.index = c.message.detail;
    // A new position for each case, because the failing ones are expected to leave the object null
    // and, but for location 90, the kind at 0.
    CSearchPos pos;
    SCOPED_TRACE(std::to_string(m.locationKind) + "/" + std::to_string(m.element));
    EXPECT_EQ(c.resolves, CCompileMessageList::ResolveLocation(doc.GetBlock(), m, pos));
    EXPECT_EQ(c.kind, pos.kind);
    EXPECT_EQ(c.target(*this), pos.object);
    EXPECT_EQ(c.field, pos.field);
  }
  CCompileMessage comment;
  // Location 920 leads to the step's action list as a whole, not to a single action in it.
  comment.locationKind = 920;
  comment.element = 1;
  CSearchPos pos;
  EXPECT_TRUE(CCompileMessageList::ResolveLocation(doc.GetBlock(), comment, pos));
  EXPECT_EQ(list1(*this), pos.object);
  EXPECT_EQ(3, pos.kind);
}

TEST_F(CompileMessagesTest, AddedMessagesKeepTheirObjectAndInterfaceFlag) {
  TwoChains();
  CCompileMessageList list(doc.GetBlock(), 0);
  // Both messages are warnings, and the second has no chart object: location 120 sets the
  // interface flag instead.
  list.AddResults(1, 2, 0, {Copy(0, 300, 1, 0, 551), Copy(0, 120, 3, 0, 449)}, {});
  ASSERT_EQ(2, list.GetWarningCount());
  EXPECT_EQ(t1, list.GetMessage(0)->object);
  EXPECT_EQ(1, list.GetMessage(1)->interfaceFlag);
  EXPECT_EQ(nullptr, list.GetMessage(1)->object);
  EXPECT_EQ(1, list.GetSummaryState(213));
  // Changing the mode empties the list and its trace buffer, so the results have to be added again
  // if they are still wanted.
  list.SetMode(2);
  EXPECT_EQ(0, list.GetErrorCount() + list.GetWarningCount());
  EXPECT_EQ(0, list.GetTextCount());
  EXPECT_EQ(0, list.GetSummaryState(213));
  EXPECT_EQ(3, list.GetSummaryState(210));
  EXPECT_EQ("", list.GetText(0, false)) << "no entry, no text";
}

// Before a jump a message is checked against the chart as it is now: a
// renumbered step and an action that moved up still fit (the message
// follows them, its text too), an action that has gone does not and is
// never touched, a message without object always fits.
TEST_F(CompileMessagesTest, AMessageFollowsItsObjectOrNoLongerFits) {
  TwoChains();
  CCompileMessageList list(doc.GetBlock(), 0);
  // The error is moved to the front, so index 0 is the action, 1 the step, 2 the transition and 3
  // the message without an object.
  list.AddResults(1, 3, 1, {Copy(0, 200, 1, 0, 7001), Copy(0, 300, 1, 0, 551), Copy(0, 100, 0, 0, 152)},
                  {Copy(1, 400, 1, 1, 420)});
  CActItem* second = s1->GetActList()->GetItem(1);
  ASSERT_EQ(second, list.GetMessage(0)->object);

  ASSERT_TRUE(s1->SetNumber(7, FALSE));
  // RemoveAt counts from 1 while GetItem counts from 0. This takes out the first action, and the
  // one held in second moves from index 1 to 0.
  std::unique_ptr<CActItem> first = s1->GetActList()->RemoveAt(1);
  ASSERT_NE(nullptr, first);
  EXPECT_TRUE(list.IsStillValid(0)) << "the action moved up in its renumbered step";
  // The check also brings the message up to date: its element goes from 1 to 7 and its index from
  // 1 to 0, which is what Resolve then works with.
  EXPECT_EQ(7, list.GetMessage(0)->element);
  EXPECT_EQ(0, list.GetMessage(0)->index);
  CSearchPos pos;
  ASSERT_TRUE(list.Resolve(0, pos));
  EXPECT_EQ(second, pos.object);
  EXPECT_TRUE(list.IsStillValid(1)) << "the renumbered step";
  EXPECT_EQ(7, list.GetMessage(1)->element);
  EXPECT_TRUE(list.IsStillValid(2)) << "the transition";
  EXPECT_TRUE(list.IsStillValid(3)) << "no object";
  EXPECT_FALSE(list.IsStillValid(4)) << "no message";
  // The trace texts were made with the old numbers, so they must be written again before the
  // prefix shows S7.
  list.RelogAfterJump();
  EXPECT_NE(std::string::npos, list.GetText(0, false).find("(S7, ")) << list.GetText(0, false);

  // Gone from the block (and from memory): no longer fits.
  s1->GetActList()->RemoveItem(second).reset();
  // The message still holds the address of the destroyed action. The check may compare that
  // address with the objects in the chart, but must not follow it.
  EXPECT_FALSE(list.IsStillValid(0));
}

TEST_F(CompileMessagesTest, ChartWithErrorsCompiledThroughTheFrontListsThemAtTheirPlaces) {
  TwoChains();
  PrepareGenerate();
  CCompilerV3 front(ModelLock(), env);
  ASSERT_TRUE(front.HasSession());
  // The steps and transitions of both chains are defined under their chart numbers before anything
  // is checked or generated.
  ASSERT_EQ(0, front.DefineStep(1, "Step1"));
  ASSERT_EQ(0, front.DefineStep(2, "Step2"));
  ASSERT_EQ(0, front.DefineTransition(1, "Trans1"));
  ASSERT_EQ(0, front.DefineTransition(2, "Trans2"));
  // S1 already has two actions, so the faulty one lands at index 2, where the error is looked for
  // below.
  s1->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, "N", "NOT_AN_OPERAND", ""), -1);
  CModelRecordSource source(*doc.GetBlock());
  EXPECT_EQ(1, front.Check(source)) << "the check has warnings only";
  // The result grades the outcome: 1 stands for warnings alone, as in the check above, and 2 or
  // more for errors.
  int32_t rc = front.Generate(source);
  EXPECT_GE(rc, 2) << "the faulty operand is an error";
  int32_t e = front.GetErrors();
  int32_t w = front.GetWarnings();
  CCompileMessageList list(doc.GetBlock(), 0);
  list.AddResults(1, w, e, front.GetWarningCopy(), front.GetErrorCopy());
  ASSERT_GE(list.GetErrorCount(), 1);
  const CCompileMessage* first = list.GetMessage(0);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(1, first->errorFlag);
  EXPECT_EQ(400, first->locationKind) << "the operand error is at the step's actions";
  EXPECT_EQ(s1->GetActList()->GetItem(2), first->object);
  EXPECT_NE(std::string::npos, list.GetText(0, false).find("(S1, ")) << list.GetText(0, false);
  // Every warning after the errors, in the library's order, each with the
  // object it names: the empty conditions of T1 and T2.
  std::vector<std::pair<int, CLObject*>> warnings;
  // Errors fill the front of the list, so the warnings begin at the index equal to the error
  // count.
  for (int i = list.GetErrorCount(); i < list.GetErrorCount() + list.GetWarningCount(); ++i) {
    EXPECT_EQ(0, list.GetMessage(i)->errorFlag) << i;
    warnings.emplace_back(list.GetMessage(i)->locationKind,
                          static_cast<CLObject*>(list.GetMessage(i)->object));
  }
  CTransition* t2 = T(S(doc.GetBlock()->GetChain(1)->GetHead())->m_succ);
  // The vectors are compared as a whole, so the order is fixed too. The first entry names no
  // object, and the last one is the second chain's head step.
  const std::vector<std::pair<int, CLObject*>> want = {{100, nullptr},
                                                       {300, t1},
                                                       {500, t1->GetCondition()},
                                                       {300, t2},
                                                       {500, t2->GetCondition()},
                                                       {200, doc.GetBlock()->GetChain(1)->GetHead()}};
  EXPECT_EQ(want, warnings);
  // The third warning, offset 2 in the list above, is the one at T1's condition. Its prefix
  // continues after the number, "(T1, ", whereas a message at the transition itself has "(T1) ".
  const int condition = list.GetErrorCount() + 2;
  EXPECT_NE(std::string::npos, list.GetText(condition, false).find("(T1, "))
      << list.GetText(condition, false);
}

TEST_F(CompileMessagesTest, ConditionsCompileThroughTheirStatementLists) {
  TwoChains();
  PrepareGenerate();
  // The first operand is valid and the second is not, so the error has to come from inside the
  // condition and not from its being empty.
  ASSERT_TRUE(t1->GetCondition()->SetConditionText("CONDITION := E1.0 & NOT_AN_OPERAND"));
  CCompilerV3 front(ModelLock(), env);
  ASSERT_TRUE(front.HasSession());
  ASSERT_EQ(0, front.DefineStep(1, "Step1"));
  ASSERT_EQ(0, front.DefineStep(2, "Step2"));
  ASSERT_EQ(0, front.DefineTransition(1, "Trans1"));
  ASSERT_EQ(0, front.DefineTransition(2, "Trans2"));
  // The source receives a pointer to this object, so it is declared first and therefore outlives
  // the source.
  CKopStatements conditions;
  CModelRecordSource source(*doc.GetBlock(), &conditions);
  EXPECT_GE(front.Generate(source), 2);
  int32_t e = front.GetErrors();
  int32_t w = front.GetWarnings();
  CCompileMessageList list(doc.GetBlock(), 0);
  list.AddResults(1, w, e, front.GetWarningCopy(), front.GetErrorCopy());
  ASSERT_GE(list.GetErrorCount(), 1);
  // The faulty operand of T1's condition is reported at the condition.
  bool atCondition = false;
  // Searches all errors instead of expecting a fixed index, since the test does not rely on how
  // many errors the operand causes.
  for (int i = 0; i < list.GetErrorCount(); ++i) {
    const CCompileMessage* m = list.GetMessage(i);
    if (m->locationKind == 500 && m->element == 1) {
      atCondition = true;
      EXPECT_EQ(t1->GetCondition(), m->object);
      EXPECT_NE(std::string::npos, list.GetText(i, false).find("(T1, ")) << list.GetText(i, false);
    }
  }
  EXPECT_TRUE(atCondition);
  // T2's empty condition is still only a warning.
  for (int i = list.GetErrorCount(); i < list.GetErrorCount() + list.GetWarningCount(); ++i)
    EXPECT_NE(1, list.GetMessage(i)->errorFlag);
}

}  // namespace compile_messages_test
