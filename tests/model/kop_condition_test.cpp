// Conditions through their condition object: texts and heads, language
// fallback, emptiness, role settings, syntax check, search in operands and
// the online evaluation of comparisons.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "model/block.h"
#include "model/check_job.h"
#include "model/op_list.h"
#include "model/permanent_kop.h"
#include "model/step.h"
#include "model/tq_condition.h"
#include "model/transition.h"
#include "tests/model/compiler_fixture.h"
#include "tests/model/kop_support.h"

namespace kop_condition_test {

using tk::com::Bstr;
using tk::com::ComPtr;

class KopTest : public KopDocTest {
 protected:
  CPermanentKop* AddPermanent(BOOL atBegin, const std::string& text) {
    auto owned = std::make_unique<CPermanentKop>(doc.GetBlock());
    CPermanentKop* kop = owned.get();
    doc.GetBlock()->GetPermanentList(atBegin)->Add(std::move(owned));
    EXPECT_TRUE(kop->SetConditionText(text)) << text;
    return kop;
  }
  LONG Language(CKop& kop) {
    LONG language = 0;
    EXPECT_EQ(kop.ConditionObject()->get_Language(&language), S_OK);
    return language;
  }

};

TEST_F(KopTest, PermanentTextSplitsIntoTargetKindAndBody) {
  CPermanentKop* kop = AddPermanent(TRUE, "M1.0 (=) := A1.0");
  std::string body, target, kind;
  ASSERT_TRUE(kop->GetText(body, TRUE, 0, FALSE));
  kop->GetTexts(target, kind);
  EXPECT_EQ(target, "M1.0 ");
  EXPECT_EQ(kind, "=");
  EXPECT_EQ(body, " A1.0");
  std::string whole;
  ASSERT_TRUE(kop->GetText(whole));
  EXPECT_EQ(whole, "M1.0 (=) := A1.0");
  // The body under the condition's own head gives the same condition.
  std::string composed;
  kop->ComposeText(body, composed);
  ASSERT_TRUE(kop->SetConditionText(composed));
  EXPECT_EQ(kop->GetConditionText(), "M1.0 (=) := A1.0");
}

TEST(KopTextSplit, HeadsWithAndWithoutParentheses) {
  const struct {
    const char* text;
    const char* target;
    const char* kind;
    const char* body;
  } cases[] = {
      {"M1.0 (=) := A1.0", "M1.0 ", "=", " A1.0"},
      {"CONDITION := E1.0", "CONDITION ", "", " E1.0"},
      {"Ueberwachung ( V ) := ", "Ueberwachung ", " V ", " "},
      {"CONDITION :=", "CONDITION ", "", ""},
      {"M1.0 ) ( := x", "M1.0 ) ( ", "", " x"},
      {"no head", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const CKopTextParts parts = SplitConditionText(c.text);
    EXPECT_EQ(parts.target, c.target);
    EXPECT_EQ(parts.kind, c.kind);
    EXPECT_EQ(parts.body, c.body);
  }
}

TEST_F(KopTest, TextWithoutAssignmentGetsTheConditionHead) {
  CStep* s1 = doc.GetBlock()->Create<CStep>(&doc, nullptr, nullptr, 1);
  doc.GetBlock()->AddChain(s1);
  CKop& kop = *static_cast<CTransition*>(s1->AppendSuccessor())->GetCondition();
  ASSERT_TRUE(kop.SetConditionText("E1.0 AND E1.1"));
  EXPECT_EQ(kop.GetConditionText(), "CONDITION := E1.0 AND E1.1");
  // A text of another role goes under the condition's own head.
  ASSERT_TRUE(kop.StripConditionHeader("Ueberwachung ( V ) := M3.0"));
  EXPECT_EQ(kop.GetConditionText(), "CONDITION := M3.0");
  ASSERT_TRUE(s1->GetInterlock()->StripConditionHeader("CONDITION := M4.0"));
  EXPECT_EQ(s1->GetInterlock()->GetConditionText(), DefaultInterlockText() + "M4.0");
  // A permanent condition keeps the target and kind it last read.
  CPermanentKop* permanent = AddPermanent(TRUE, "A2.0 (S) := E1.0");
  std::string text;
  ASSERT_TRUE(permanent->GetText(text));
  ASSERT_TRUE(permanent->StripConditionHeader("CONDITION := E5.0"));
  EXPECT_EQ(permanent->GetConditionText(), "A2.0 (S) := E5.0");
}

TEST_F(KopTest, PlaceholderOfAnOpenBranch) {
  CKop kop(&doc);
  ASSERT_TRUE(kop.SetConditionText("CONDITION := E1.0 AND (E1.1 OR #1# )"));
  EXPECT_TRUE(kop.HasPlaceholder());
  ASSERT_TRUE(kop.SetConditionText("CONDITION := E1.0 AND (E1.1 OR E1.2)"));
  EXPECT_FALSE(kop.HasPlaceholder());
}

TEST_F(KopTest, TextOnlyTheOtherLanguageReadsSwitchesTheLanguage) {
  CKop kop(&doc);
  ASSERT_EQ(kop.ConditionObject()->put_Language(condserver::condFup), S_OK);
  ASSERT_EQ(Language(kop), condserver::condFup);
  // Two coils in a row, which FBD cannot show.
  ASSERT_TRUE(kop.SetConditionText("CONDITION := COIL ( S, M1.0 ) := COIL ( R, M1.1 ) := E1.0 AND E1.1"));
  EXPECT_EQ(Language(kop), condserver::condKop);
  // A text that neither language reads leaves the language and the network.
  const std::string before = kop.GetConditionText();
  ASSERT_EQ(kop.ConditionObject()->put_Language(condserver::condKop), S_OK);
  EXPECT_FALSE(kop.SetConditionText("CONDITION := E1.0 AND AND"));
  EXPECT_EQ(Language(kop), condserver::condKop);
  EXPECT_EQ(kop.GetConditionText(), before);
}

TEST_F(KopTest, EmptinessByRole) {
  CStep* s1 = doc.GetBlock()->Create<CStep>(&doc, nullptr, nullptr, 1);
  doc.GetBlock()->AddChain(s1);
  auto* t1 = static_cast<CTransition*>(s1->AppendSuccessor());
  const struct {
    CKop* kop;
    const char* text;
    bool empty;
  } chained[] = {
      {t1->GetCondition(), "CONDITION :=", true},
      {t1->GetCondition(), "CONDITION := E1.0", false},
      {s1->GetSupervision(), "Ueberwachung ( V ) := ", true},
      {s1->GetSupervision(), "Ueberwachung ( V ) := E1.0", false},
  };
  for (const auto& c : chained) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(c.kop->SetConditionText(c.text));
    EXPECT_EQ(c.kop->IsEmpty() != FALSE, c.empty);
    EXPECT_EQ(c.kop->HasContent() != FALSE, !c.empty);
    EXPECT_EQ(c.kop->CanDelete() != FALSE, !c.empty);
  }
  // A permanent condition is empty when the comparer finds it equal to the
  // empty permanent text; it can be deleted either way.
  CPermanentKop* permanent = AddPermanent(FALSE, "??.? (=)  := ");
  EXPECT_TRUE(permanent->IsEmpty());
  EXPECT_TRUE(permanent->CanDelete());
  ASSERT_TRUE(permanent->SetConditionText("M1.0 (=) := A1.0"));
  EXPECT_FALSE(permanent->IsEmpty());
  ASSERT_TRUE(permanent->SetConditionText("??.? (=) := "));
  EXPECT_TRUE(permanent->IsEmpty());
  // Without a comparer a permanent condition is never empty.
  CWithoutClass noComparer(condserver::CLSID_CheckStrings);
  CPermanentKop* uncompared = AddPermanent(FALSE, "??.? (=)  := ");
  EXPECT_FALSE(uncompared->IsEmpty());
}

// A class scope keeps the factories it looked up while it lives: a class
// taken out of the table meanwhile still serves. After the scope objects
// are made by class id again, and the change is seen.
TEST_F(KopTest, AClassScopeKeepsTheConditionFactoriesOnlyWhileItLives) {
  {
    CConditionClassScope classes;
    EXPECT_TRUE(AddPermanent(FALSE, "??.? (=)  := ")->IsEmpty());
    CWithoutClass noComparer(condserver::CLSID_CheckStrings);
    CConditionClassScope inner;
    EXPECT_TRUE(AddPermanent(FALSE, "??.? (=)  := ")->IsEmpty());
  }
  CWithoutClass noComparer(condserver::CLSID_CheckStrings);
  EXPECT_FALSE(AddPermanent(FALSE, "??.? (=)  := ")->IsEmpty());
}

TEST_F(KopTest, AttachmentGivesTheConditionObjectItsRoleSettingsAndName) {
  CStep* s3 = doc.GetBlock()->Create<CStep>(&doc, nullptr, nullptr, 3);
  doc.GetBlock()->AddChain(s3);
  s3->SetName("Heat");
  auto* t2 = static_cast<CTransition*>(s3->AppendSuccessor());
  t2->SetNumber(2, FALSE);
  t2->SetName("Hot");
  // The names follow the node's number and name as of the attachment.
  s3->GetSupervision()->AttachToNode(s3);
  s3->GetInterlock()->AttachToNode(s3);
  t2->GetCondition()->AttachToNode(t2);
  CPermanentKop* permanent = AddPermanent(TRUE, "??.? (=)  := ");
  permanent->AttachToNode(nullptr);
  const struct {
    CKop* kop;
    int role;
    const char* name;
    bool noTarget, editable, connected;
  } cases[] = {
      {s3->GetSupervision(), kKopSupervision, "S3 / Heat : Supervision", false, false, false},
      {s3->GetInterlock(), kKopInterlock, "S3 / Heat : Interlock", false, false, false},
      {t2->GetCondition(), kKopTransition, "T2 / Hot", true, false, true},
      {permanent, kKopPermanent, "", false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.kop->GetRole(), c.role);
    EXPECT_EQ(c.kop->GetConditionName(), c.name);
    condserver::ICondition* object = c.kop->ConditionObject();
    Bstr name;
    ASSERT_EQ(object->get_Name(&name), S_OK);
    EXPECT_EQ(KopText(name), c.name);
    VARIANT_BOOL b = VARIANT_FALSE;
    object->get_NoExplicitTarget(&b);
    EXPECT_EQ(b == VARIANT_TRUE, c.noTarget);
    object->get_EditableTarget(&b);
    EXPECT_EQ(b == VARIANT_TRUE, c.editable);
    object->get_ConnectedEmptyKop(&b);
    EXPECT_EQ(b == VARIANT_TRUE, c.connected);
  }
}

TEST_F(KopTest, UndoRecordingFollowsTheFlag) {
  CKop kop(&doc);
  ComPtr<condserver::IUndoManager> undo;
  undo.Attach(kop.GetTqCondition()->GetUndoManager());
  VARIANT_BOOL disabled = VARIANT_TRUE;
  kop.SetUndoRecording(0);
  ASSERT_EQ(undo->get_Disable(&disabled), S_OK);
  EXPECT_EQ(disabled, VARIANT_TRUE);
  kop.SetUndoRecording(1);
  ASSERT_EQ(undo->get_Disable(&disabled), S_OK);
  EXPECT_EQ(disabled, VARIANT_FALSE);
}

TEST_F(KopTest, SearchWalksTheOperandsOfTheCondition) {
  CKop kop(&doc);
  int field = 7, character = 7;
  kop.GetSearchEnd(field, character, 0);
  EXPECT_EQ(field, -1);
  ASSERT_TRUE(kop.SetConditionText("CONDITION := E1.0 AND MW20 ==I MW4"));
  const struct {
    int field;
    BOOL found;
    const char* text;
  } cases[] = {{0, TRUE, "E1.0"}, {1, TRUE, "MW20"}, {2, TRUE, "MW4"}, {3, FALSE, ""}, {-1, FALSE, ""}};
  for (const auto& c : cases) {
    std::string text;
    EXPECT_EQ(kop.GetSearchText(c.field, text, 0), c.found) << c.field;
    EXPECT_EQ(text, c.text) << c.field;
  }
  std::vector<std::string> texts;
  kop.GetSearchTexts(texts, 0);
  EXPECT_EQ(texts, (std::vector<std::string>{"E1.0", "MW20", "MW4"}));
  kop.GetSearchEnd(field, character, 0);
  EXPECT_EQ(field, 2);
  EXPECT_EQ(character, 3);
  // A replacement is no change command of its own.
  ASSERT_TRUE(kop.ReplaceSearchText(1, "MW22"));
  EXPECT_EQ(kop.GetConditionText(), "CONDITION := E1.0 AND MW22 ==I MW4");
  EXPECT_TRUE(doc.log.empty());
  EXPECT_TRUE(kop.GetTqCondition()->IsUndoEnabled());
  EXPECT_FALSE(kop.ReplaceSearchText(3, "x"));
}

TEST_F(KopTest, SourceLineByRole) {
  CStep* s1 = doc.GetBlock()->Create<CStep>(&doc, nullptr, nullptr, 1);
  doc.GetBlock()->AddChain(s1);
  ASSERT_TRUE(s1->GetSupervision()->SetConditionText("Ueberwachung ( V ) := E1.0"));
  CPermanentKop* permanent = AddPermanent(TRUE, "M1.0 (=) := A1.0");
  std::ostringstream out;
  EXPECT_TRUE(s1->GetSupervision()->WriteSource(out, 0));
  EXPECT_TRUE(permanent->WriteSource(out, 2));
  EXPECT_EQ(out.str(), " E1.0\nM1.0 (=) := A1.0 ; \n");
}

class KopSink : public CCompileMessageSink {
 public:
  void AddMessage(const CCompileMessageRecord& r) override {
    messages.push_back(std::to_string(r.linePart) + ":" + std::to_string(r.errorNumber));
  }
  std::vector<std::string> messages;
};

class KopFrontTest : public CompilerTest {};

TEST_F(KopFrontTest, SyntaxCheckFilesTheFindingsOfTheConditionObject) {
  CKop kop(&doc);
  ASSERT_TRUE(kop.SetConditionText("CONDITION := E1.0 AND #\"gibtsnicht\"#"));
  KopSink sink;
  CCheckJob job;
  job.SetMessageList(&sink);
  EXPECT_TRUE(kop.CheckSyntax(&job));
  const COperandCheck bad = compiler->CheckCondOperand("gibtsnicht");
  ASSERT_NE(bad.code, 0);
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].substr(sink.messages[0].find(':') + 1), std::to_string(bad.code));

  sink.messages.clear();
  ASSERT_TRUE(kop.SetConditionText("CONDITION := E1.0"));
  EXPECT_TRUE(kop.CheckSyntax(&job));
  EXPECT_TRUE(sink.messages.empty());
  // Without message list nothing is filed.
  CCheckJob background;
  EXPECT_TRUE(kop.CheckSyntax(&background));
}

// The search reads the operands' absolute texts once and keeps them; the
// condition object's operand check rewrites an absolute text without a
// content event, and the next search reads the rewritten one.
TEST_F(KopFrontTest, KeptSearchTextsFollowTheOperandChecks) {
  CKop kop(&doc);
  doc.compiler = nullptr;  // nothing checks: the texts stay as written
  ASSERT_TRUE(kop.SetConditionText("CONDITION := e1.0 AND MW20 ==I MW4"));
  std::vector<std::string> texts;
  kop.GetSearchTexts(texts, 0);
  EXPECT_EQ(texts, (std::vector<std::string>{"e1.0", "MW20", "MW4"}));
  doc.compiler = compiler.get();
  CCheckJob job;
  EXPECT_TRUE(kop.CheckSyntax(&job));
  kop.GetSearchTexts(texts, 0);
  EXPECT_EQ(texts, (std::vector<std::string>{"E1.0", "MW20", "MW4"}));
  // A replacement reads back, field by field and all at once.
  ASSERT_TRUE(kop.ReplaceSearchText(2, "MW6"));
  kop.GetSearchTexts(texts, 0);
  EXPECT_EQ(texts, (std::vector<std::string>{"E1.0", "MW20", "MW6"}));
  std::string text;
  EXPECT_TRUE(kop.GetSearchText(2, text, 0));
  EXPECT_EQ(text, "MW6");
}

TEST_F(KopTest, ComparisonsAreEvaluatedByTheirOperatorAndType) {
  auto real = [](float f) {
    LONG bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
  };
  const struct {
    const char* text;
    LONG left, right;
    BOOL result;
  } cases[] = {
      {"CONDITION := MW2 >=I MW4", 5, 5, TRUE},
      {"CONDITION := MW2 >=I MW4", 4, 5, FALSE},
      {"CONDITION := MD2 <>D MD4", 3, 4, TRUE},
      {"CONDITION := MD2 <=R MD4", real(2.5f), real(2.0f), FALSE},
      {"CONDITION := MD2 <R MD4", real(-1.5f), real(2.0f), TRUE},
      {"CONDITION := MW2 ==I MW4", 0xFFFF, -1, TRUE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CKop kop(&doc);
    ASSERT_TRUE(kop.SetConditionText(c.text));
    CConditionOperandsIterator* operands = kop.GetOperandsIterator();
    ASSERT_EQ(operands->GetCount(), 2);
    LONG ids[2] = {};
    LONG comparison = 0;
    for (int i = 0; i < 2; ++i) {
      ComPtr<condserver::IOperand> op;
      op.Attach(operands->GetAt(i));
      ComPtr<condserver::IConditionElement> element, owner;
      ASSERT_EQ(op->get_Element(&element), S_OK);
      element->get_ID(&ids[i]);
      ASSERT_EQ(element->get_Owner(&owner), S_OK);
      owner->get_ID(&comparison);
    }
    EXPECT_EQ(operands->IndexOfElement(ids[1]), 1);
    EXPECT_EQ(operands->IndexOfElement(-5), -1);
    // In either order of arrival the values stand as in the comparison.
    for (bool rightFirst : {false, true}) {
      CKopStatus status;
      kop.SetStatusOperand(rightFirst ? c.right : c.left, ids[rightFirst ? 1 : 0], comparison, 9);
      kop.SetStatusOperand(rightFirst ? c.left : c.right, ids[rightFirst ? 0 : 1], comparison, 0);
      status = kop.GetStatusMap().at(comparison);
      EXPECT_EQ(status.isComparison, 1);
      EXPECT_EQ(status.extra, 9);
      BOOL result = -1;
      ASSERT_TRUE(kop.EvaluateCompare(status, result));
      EXPECT_EQ(result, c.result) << rightFirst;
      kop.UpdateOperandTable();  // the refresh empties the map
      EXPECT_TRUE(kop.GetStatusMap().empty());
    }
  }
}

TEST_F(KopTest, StatusResultsFillTheRecordsOfTheirElements) {
  CKop kop(&doc);
  kop.SetStatusBit(7, 3);
  kop.SetStatusOperand(11, 5, 4, 2);
  kop.SetStatusOperand(12, 5, 4, 3);  // the same operand again: ignored
  kop.SetStatusOperand(13, 6, 4, 4);
  const CKopStatus& bit = kop.GetStatusMap().at(3);
  EXPECT_EQ(bit.first, 1);
  EXPECT_EQ(bit.firstElement, 3);
  EXPECT_EQ(bit.hasFirst, 1);
  EXPECT_EQ(bit.isComparison, 0);
  const CKopStatus& cmp = kop.GetStatusMap().at(4);
  EXPECT_EQ(cmp.first, 11);
  EXPECT_EQ(cmp.firstElement, 5);
  EXPECT_EQ(cmp.second, 13);
  EXPECT_EQ(cmp.secondElement, 6);
  EXPECT_EQ(cmp.hasSecond, 1);
  EXPECT_EQ(cmp.extra, 2);
  // Element numbers the condition does not have cannot be evaluated.
  BOOL result = FALSE;
  EXPECT_FALSE(kop.EvaluateCompare(cmp, result));
}

TEST_F(KopTest, OnlineStateReachesTheConditionObject) {
  CKop kop(&doc);
  VARIANT_BOOL valid = VARIANT_FALSE;
  kop.SetOnlineState(1);
  ASSERT_EQ(kop.ConditionObject()->get_OnlineValid(&valid), S_OK);
  EXPECT_EQ(valid, VARIANT_TRUE);
  kop.SetOnlineState(0);
  ASSERT_EQ(kop.ConditionObject()->get_OnlineValid(&valid), S_OK);
  EXPECT_EQ(valid, VARIANT_FALSE);
  EXPECT_EQ(kop.GetOnlineState(), 0);
}

TEST_F(KopTest, OnlineRefreshActivatesTheConditionByRole) {
  CStep* s1 = doc.GetBlock()->Create<CStep>(&doc, nullptr, nullptr, 1);
  doc.GetBlock()->AddChain(s1);
  auto* t1 = static_cast<CTransition*>(s1->AppendSuccessor());
  ASSERT_TRUE(s1->GetSupervision()->SetConditionText("Ueberwachung ( V ) := E1.0"));
  ASSERT_TRUE(s1->GetInterlock()->SetConditionText("Verriegelung ( C ) := E1.1"));
  ASSERT_TRUE(t1->GetCondition()->SetConditionText("CONDITION := E1.2"));
  CPermanentKop* permanent = AddPermanent(TRUE, "M1.0 (=) := E1.3");
  const struct {
    const char* what;
    LONG stepState, stepValue;
    BOOL showInterlock, showTransition;
    LONG supervision, interlock, transition;
  } cases[] = {
      {"step inactive", 0, 0, FALSE, FALSE, 1, 1, 0},
      {"step active, value 0", 1, 0, FALSE, FALSE, 0, 0, 0},
      {"step active, value 1", 1, 1, FALSE, FALSE, 1, 1, 0},
      {"interlock shown", 1, 0, TRUE, FALSE, 0, 1, 0},
      {"transition shown", 1, 0, FALSE, TRUE, 0, 0, 1},
  };
  doc.online.elementStatus = TRUE;
  doc.online.valuesValid = TRUE;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    s1->SetOnlineState(c.stepState);
    s1->SetOnlineValue(c.stepValue);
    t1->SetOnlineState(0);
    doc.online.showInterlock = c.showInterlock;
    doc.online.showTransition = c.showTransition;
    for (CKop* kop : {s1->GetSupervision(), s1->GetInterlock(), t1->GetCondition(), static_cast<CKop*>(permanent)})
      kop->UpdateOperandTable();
    EXPECT_EQ(s1->GetSupervision()->GetOnlineState(), c.supervision);
    EXPECT_EQ(s1->GetInterlock()->GetOnlineState(), c.interlock);
    EXPECT_EQ(t1->GetCondition()->GetOnlineState(), c.transition);
    EXPECT_EQ(permanent->GetOnlineState(), 1);
    EXPECT_EQ(permanent->GetOnlineValue(), 1);
  }
  // An active transition activates its condition; an empty supervision is
  // never active.
  t1->SetOnlineState(1);
  t1->GetCondition()->UpdateOperandTable();
  EXPECT_EQ(t1->GetCondition()->GetOnlineState(), 1);
  ASSERT_TRUE(s1->GetSupervision()->SetConditionText("Ueberwachung ( V ) := "));
  s1->SetOnlineState(0);
  s1->GetSupervision()->UpdateOperandTable();
  EXPECT_EQ(s1->GetSupervision()->GetOnlineState(), 0);

  // Values not valid: the conditions go inactive with value 0.
  doc.online.valuesValid = FALSE;
  permanent->UpdateOperandTable();
  EXPECT_EQ(permanent->GetOnlineState(), 0);
  EXPECT_EQ(permanent->GetOnlineValue(), 0);
  // Element status off: only the gathered status goes.
  doc.online.elementStatus = FALSE;
  permanent->SetOnlineState(1);
  permanent->SetStatusBit(1, 2);
  permanent->UpdateOperandTable();
  EXPECT_TRUE(permanent->GetStatusMap().empty());
  EXPECT_EQ(permanent->GetOnlineState(), 1);
}

class KopRequests : public IStatusReqList {
 public:
  BOOL Add(std::unique_ptr<CStatusReq> req, int kind, BYTE, WORD) override {
    std::string entry = std::to_string(kind);
    if (auto* p = dynamic_cast<CStatusReqPermCond*>(req.get()))
      entry += std::string(p->IsAtBegin() ? " begin " : " end ") + std::to_string(p->GetIndex());
    if (auto* t = dynamic_cast<CStatusReqTKop*>(req.get())) entry += " T" + std::to_string(t->GetTransition());
    if (auto* e = dynamic_cast<CStatusReqCondElem*>(req.get())) {
      entry += " " + e->GetAbsolute();
      if (e->IsComparisonOperand()) entry += " of " + std::to_string(e->GetComparison());
      elements.push_back(e->GetElement());
    }
    added.push_back(entry);
    return TRUE;
  }
  std::vector<std::string> added;
  std::vector<LONG> elements;
};

TEST_F(KopTest, StatusRequestsWholeOrByOperand) {
  CStep* s1 = doc.GetBlock()->Create<CStep>(&doc, nullptr, nullptr, 1);
  doc.GetBlock()->AddChain(s1);
  auto* t4 = static_cast<CTransition*>(s1->AppendSuccessor());
  t4->SetNumber(4, FALSE);
  ASSERT_TRUE(t4->GetCondition()->SetConditionText("CONDITION := E1.0 AND MW2 >=I MW4"));
  ASSERT_TRUE(s1->GetSupervision()->SetConditionText("Ueberwachung ( V ) := E2.0"));
  AddPermanent(TRUE, "M1.0 (=) := E1.0");
  CPermanentKop* second = AddPermanent(TRUE, "M1.1 (=) := E1.1");

  // Element-level status off: whole conditions only.
  KopRequests list;
  CStatusReqContext ctx;
  ctx.list = &list;
  ctx.fullStatus = TRUE;
  EXPECT_EQ(second->AddStatusRequests(&ctx), 1);
  EXPECT_EQ(t4->AddStatusRequests(&ctx), 2);  // the condition, then the transition's flags
  EXPECT_EQ(s1->GetSupervision()->AddStatusRequests(&ctx), 0);
  EXPECT_EQ(list.added, (std::vector<std::string>{"5 begin 1", "3 T4", "6"}));

  // On: one request per operand, the comparison's operands naming it.
  doc.online.elementStatus = TRUE;
  list.added.clear();
  EXPECT_EQ(t4->GetCondition()->AddStatusRequests(&ctx), 3);
  ASSERT_EQ(list.elements.size(), 3u);
  CConditionOperandsIterator* operands = t4->GetCondition()->GetOperandsIterator();
  ComPtr<condserver::IOperand> mw2;
  mw2.Attach(operands->GetAt(1));
  ComPtr<condserver::IConditionElement> element, comparison;
  ASSERT_EQ(mw2->get_Element(&element), S_OK);
  ASSERT_EQ(element->get_Owner(&comparison), S_OK);
  LONG cmp = 0;
  comparison->get_ID(&cmp);
  const std::string of = " of " + std::to_string(cmp);
  EXPECT_EQ(list.added, (std::vector<std::string>{"8 E1.0", "8 MW2" + of, "8 MW4" + of}));
  EXPECT_EQ(operands->IndexOfElement(list.elements[2]), 2);

  // Without full status the condition goes inactive and asks nothing.
  list.added.clear();
  ctx.fullStatus = FALSE;
  t4->GetCondition()->SetOnlineState(1);
  EXPECT_EQ(t4->GetCondition()->AddStatusRequests(&ctx), 0);
  EXPECT_EQ(t4->GetCondition()->GetOnlineState(), 0);
  EXPECT_TRUE(list.added.empty());
}

TEST_F(KopTest, PasteAnswersByKindModeAndLock) {
  CKop kop(&doc);
  auto permanent = std::make_unique<CPermanentKop>(doc.GetBlock());
  const struct {
    int kind, mode, place;
    BOOL locked, kop, permanent;
  } cases[] = {
      {3, 1, 0, FALSE, TRUE, TRUE},   {3, 2, 0, FALSE, TRUE, TRUE},   {3, 4, 0, FALSE, FALSE, FALSE},
      {4, 1, 0, FALSE, FALSE, TRUE},  {5, 2, 0, FALSE, FALSE, TRUE},  {7, 1, 0, FALSE, FALSE, TRUE},
      {6, 1, 0, FALSE, FALSE, FALSE}, {3, 1, 0, TRUE, TRUE, TRUE},    {3, 1, 2, TRUE, FALSE, FALSE},
      {3, 2, 0, TRUE, FALSE, FALSE},  {3, 5, 0, TRUE, FALSE, FALSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.mode) + " " + std::to_string(c.place));
    kop.SetLocked(c.locked);
    permanent->SetLocked(c.locked);
    EXPECT_EQ(kop.CanPaste(c.kind, c.mode, c.place), c.kop);
    EXPECT_EQ(permanent->CanPaste(c.kind, c.mode, c.place), c.permanent);
  }
}

}  // namespace kop_condition_test
