// Actions and action lists without a compiler front: the operator text and
// the composite it selects, first operand and callee kept in step, lines
// numbered on insertion and removal, contiguous selections, paste checks,
// search fields and the permanent call's own answers.
#include "model/act_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/function_call.h"
#include "model/op_list.h"
#include "model/search_pos.h"
#include "platform/base/not_built.h"
#include "tests/model/fixture.h"

namespace act_list_test {

class ActListTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    NewChain(&step, 4);
  }
  CActList* List() { return step->GetActList(); }
  CActItem* Add(const std::string& op, const std::string& opd1, const std::string& opd2 = "",
                int position = -1) {
    return List()->InsertItem(std::make_unique<CActItem>(&doc, op, opd1, opd2), position);
  }
  std::vector<int> Lines() {
    std::vector<int> lines;
    for (int i = 0; i < List()->GetCount(); ++i) lines.push_back(List()->GetItem(i)->GetLineNumber());
    return lines;
  }

  CStep* step = nullptr;
};

TEST_F(ActListTest, OperatorTextIsNormalisedAndCut) {
  const struct {
    const char* given;
    const char* op;
    bool call;
  } cases[] = {
      {"S1 SYM_CALL FB10", "S1 CALL FB10", true},
      {"S1  SYM_CALL  FB10", "S1 CALL  FB10", true},  // the text from CALL on as given
      {"N   ", "N", false},
      {"ABCDEFGHIJKL", "ABCDEFGHI", false},
      {"S1\tN", "S1N", false},
      {"s1   n", "s1 n", false},
      {"CALL", "CALL", true},
      {"s1 call", "s1 call", true},
      {"", "", false},
  };
  for (const auto& c : cases) {
    CActItem item(&doc);
    item.SetText(c.given);
    EXPECT_EQ(c.op, item.GetOperator().GetText()) << c.given;
    EXPECT_EQ(c.call, item.IsCall() != FALSE) << c.given;
    const CCompositeStxElement* expected =
        c.call ? static_cast<const CCompositeStxElement*>(item.GetCallString()->GetComposite())
               : item.GetOperand1().GetComposite();
    EXPECT_EQ(expected, item.GetCurrentComposite()) << c.given;
    EXPECT_EQ(item.GetOperator().GetComposite(), item.GetCurrentComposite()) << c.given;
  }
}

TEST_F(ActListTest, FirstOperandAndCalleeFollowTheOperator) {
  CActItem* item = Add("N", "M1.0");
  EXPECT_EQ("M1.0", item->GetOperand1().GetText());
  EXPECT_FALSE(item->IsCall());
  item->SetText("CALL");
  EXPECT_TRUE(item->IsCall());
  EXPECT_EQ("M1.0", item->GetCallee().GetText());
  EXPECT_TRUE(item->HasOperand2()) << "a call counts as having a second operand";

  item->SetOperand1("FB10,DB10");
  EXPECT_EQ("FB10,DB10", item->GetCallee().GetText()) << "the first operand of a call is its callee";
  EXPECT_EQ("M1.0", item->GetOperand1().GetText());
  item->SetText("N");
  EXPECT_FALSE(item->IsCall());
  EXPECT_EQ("FB10,DB10", item->GetOperand1().GetText());
  EXPECT_FALSE(item->HasOperand2());
}

TEST_F(ActListTest, LinesAreNumberedOnInsertAndRemove) {
  CActItem* a = Add("N", "A1.0");
  CActItem* b = Add("N", "A2.0");
  CActItem* first = Add("S", "M1.0", "", 1);
  EXPECT_EQ((std::vector<CActItem*>{first, a, b}),
            (std::vector<CActItem*>{List()->GetItem(0), List()->GetItem(1), List()->GetItem(2)}));
  EXPECT_EQ((std::vector<int>{1, 2, 3}), Lines());
  EXPECT_EQ(List()->GetCurrent(), first) << "the current index is never moved";
  CActItem* last = Add("R", "M1.0", "", 4);
  EXPECT_EQ(List()->GetItem(3), last);
  EXPECT_THROW(Add("R", "M2.0", "", 6), std::out_of_range);
  EXPECT_THROW(Add("R", "M2.0", "", 0), std::out_of_range);
  EXPECT_EQ(4, List()->GetCount());

  std::unique_ptr<CActItem> removed = List()->RemoveAt(2);
  EXPECT_EQ(removed.get(), a) << "the action is handed back, not deleted";
  EXPECT_EQ((std::vector<int>{1, 2, 3}), Lines());
  EXPECT_EQ(nullptr, List()->RemoveAt(4));
  EXPECT_EQ(nullptr, List()->RemoveAt(0));

  EXPECT_EQ(nullptr, List()->RemoveItem(a)) << "no longer in the list";
  EXPECT_EQ(3, List()->GetCount());
  std::unique_ptr<CActItem> gone = List()->RemoveItem(first);
  EXPECT_EQ(gone.get(), first);
  EXPECT_EQ(List()->GetItem(0), b);
  EXPECT_EQ((std::vector<int>{1, 2}), Lines());
  CLocation loc;
  b->GetLocation(loc);
  EXPECT_EQ(400, loc.kind);
  EXPECT_EQ(4, loc.number);
  EXPECT_EQ(1, loc.sub);

  // Taking over a list: its actions become this list's, numbered anew.
  auto other = std::make_unique<CActItemList>();
  other->Add(std::move(removed));
  other->Add(std::move(gone));
  CActItemList* used = List()->SetItemList(std::move(other));
  EXPECT_EQ(used, &List()->GetItemList());
  EXPECT_EQ((std::vector<int>{1, 2}), Lines());
  EXPECT_EQ(a->GetOwnerList(), List());
  EXPECT_EQ(a->GetOwnerStep(), step);
  List()->SetItemList(nullptr);
  EXPECT_EQ(0, List()->GetCount());
  EXPECT_EQ(nullptr, List()->GetCurrent());
}

TEST_F(ActListTest, ContiguousSelections) {
  CActItem* l1 = Add("N", "A1.0");
  CActItem* l2 = Add("N", "A2.0");
  CActItem* l3 = Add("N", "A3.0");
  CStep* other = AddStep(AddTrans(step, 1), 5);
  CActItem* foreign = other->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, "N", "A4.0", ""), -1);
  const struct {
    std::vector<CLObject*> selected;
    bool contiguous;
  } cases[] = {
      {{l1, l3}, false},      {{l2, l3}, true},   {{l3, l2}, true},     {{l1, l2, l3}, true},
      {{l2}, true},           {{l2, l2}, true},   {{}, false},          {{List()}, false},
      {{l1, foreign}, false}, {{foreign}, false}, {{l3, l1, l2}, true}, {{l1, List()}, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(cases[i].contiguous, List()->AreContiguous(cases[i].selected) != FALSE) << "case " << i;
}

TEST_F(ActListTest, PasteBesideLockedLines) {
  CActItem* l1 = Add("N", "A1.0");
  CActItem* l2 = Add("N", "A2.0");
  Add("N", "A3.0");
  l1->SetLocked(TRUE);
  const struct {
    int kind, mode, place;
    bool ok;
  } onLine2[] = {
      {6, 1, 2, true},  {7, 2, 2, true}, {8, 1, 3, true}, {3, 1, 2, false},  // kinds 6, 7, 8
      {6, 4, 2, false},                                                      // neither flag 1 nor 2
      {6, 2, 1, false},                                                      // moving above a locked line
      {6, 1, 1, true},                                                       // copying is fine
      {6, 2, 3, true},
  };
  for (const auto& c : onLine2)
    EXPECT_EQ(c.ok, l2->CanPaste(c.kind, c.mode, c.place) != FALSE)
        << c.kind << " " << c.mode << " " << c.place;
  // The locked line itself refuses moves and pastes onto it.
  EXPECT_FALSE(l1->CanPaste(6, 2, 3));
  EXPECT_FALSE(l1->CanPaste(6, 1, 2));
  EXPECT_TRUE(l1->CanPaste(6, 1, 3));
  // A locked list refuses moves for every line.
  l1->SetLocked(FALSE);
  List()->SetLocked(TRUE);
  EXPECT_FALSE(l2->CanPaste(6, 2, 3));
  EXPECT_TRUE(l2->CanPaste(6, 1, 3));
  EXPECT_FALSE(List()->CanPaste(6, 1, 2));
}

TEST_F(ActListTest, SearchFieldsOfASimpleAction) {
  CActItem* item = Add("D", "M1.0", "T#5S");
  item->GetOperator().SplitOperator(2);  // what the line check would say
  std::string text;
  const std::vector<std::pair<int, const char*>> fields{{0, "D"}, {1, "M1.0"}, {2, "T#5S"}};
  for (const auto& [field, want] : fields) {
    ASSERT_TRUE(item->GetSearchText(field, text)) << field;
    EXPECT_EQ(want, text) << field;
  }
  EXPECT_FALSE(item->GetSearchText(3, text));
  EXPECT_FALSE(item->GetSearchText(-1, text));
  std::vector<std::string> texts;
  item->GetSearchTexts(texts);
  EXPECT_EQ((std::vector<std::string>{"D", "M1.0", "T#5S"}), texts) << "the fields in one pass";
  int field = 0, character = 0;
  item->GetSearchEnd(field, character);
  EXPECT_EQ(2, field);
  EXPECT_EQ(4, character);

  EXPECT_TRUE(item->ReplaceSearchText(2, "T#5S")) << "field 2 answers TRUE even when nothing changes";
  EXPECT_EQ("T#5S", item->GetOperand2().GetText());
  EXPECT_FALSE(item->ReplaceSearchText(1, "M1.0"));
  EXPECT_TRUE(item->ReplaceSearchText(1, "M2.0"));
  EXPECT_EQ("M2.0", item->GetOperand1().GetText());
  EXPECT_FALSE(item->ReplaceSearchText(0, "D"));
  EXPECT_TRUE(item->ReplaceSearchText(0, "N"));
  EXPECT_EQ("N", item->GetOperator().GetText());
  item->GetOperator().SplitOperator(1);
  EXPECT_FALSE(item->ReplaceSearchText(2, "T#1S")) << "an N action has no second operand";
  item->GetSearchTexts(texts);
  EXPECT_EQ((std::vector<std::string>{"N", "M2.0"}), texts);
  item->GetSearchEnd(field, character);
  EXPECT_EQ(1, field);
  EXPECT_EQ(4, character);

  item->m_searchField = 2;
  item->m_searchChar = 1;
  EXPECT_TRUE(item->IsSearchPosValid());
  CSearchPos pos;
  item->GetSearchPos(pos);
  EXPECT_EQ(kSearchAction, pos.kind);
  EXPECT_EQ(item, pos.object);
  EXPECT_EQ(step, pos.owner);
  EXPECT_EQ(1, pos.character);
}

TEST_F(ActListTest, SearchFieldsAndParametersOfACallAction) {
  CActItem* item = Add("CALL", "FC2");
  std::string text;
  int field = 0, character = 0;
  item->GetSearchEnd(field, character);
  EXPECT_EQ(1, field) << "a call without parameters ends in its callee";
  EXPECT_EQ(3, character);

  item->AddParam("IN1", 0);
  item->AddParam("IN2", 1);
  item->SetParamSection("IN", 0);
  item->SetParamSection("OUT", 1);
  EXPECT_EQ(0, item->FindParam("IN1", "M1.0"));
  EXPECT_EQ(-1, item->FindParam("in1", "M1.1")) << "formal names compare exactly";
  EXPECT_EQ("IN1;", item->GetAssignedParamNames());
  item->SetParamValue("MW4", 1);
  EXPECT_EQ("IN1;IN2;", item->GetAssignedParamNames());
  EXPECT_EQ(2, item->GetParamCount());
  EXPECT_EQ(item->GetParam(1), item->GetOperand(1)) << "the operands of a call are its parameters";
  EXPECT_EQ(nullptr, item->GetOperand(2));

  const std::vector<std::pair<int, const char*>> fields{{0, "CALL"}, {1, "FC2"}, {2, "IN1"},
                                                        {3, "M1.0"}, {4, "IN2"}, {5, "MW4"}};
  for (const auto& [f, want] : fields) {
    ASSERT_TRUE(item->GetSearchText(f, text)) << f;
    EXPECT_EQ(want, text) << f;
  }
  EXPECT_FALSE(item->GetSearchText(6, text));
  std::vector<std::string> texts;
  item->GetSearchTexts(texts);
  EXPECT_EQ((std::vector<std::string>{"CALL", "FC2", "IN1", "M1.0", "IN2", "MW4"}), texts);
  item->GetSearchEnd(field, character);
  EXPECT_EQ(5, field);
  EXPECT_EQ(3, character);

  EXPECT_FALSE(item->ReplaceSearchText(2, "X")) << "formal names are never replaced";
  EXPECT_FALSE(item->ReplaceSearchText(3, "M1.0"));
  EXPECT_TRUE(item->ReplaceSearchText(3, "M1.1"));
  EXPECT_EQ("M1.1", item->GetParam(0)->GetText());
  EXPECT_TRUE(item->ReplaceSearchText(1, "FC3"));
  EXPECT_EQ("FC3", item->GetCallee().GetText());

  const struct {
    int field;
    bool valid;
    int character;
  } positions[] = {{0, true, 2},   {1, true, 2}, {2, false, -1}, {3, true, 2},
                   {4, false, -1}, {5, true, 2}, {7, false, 2}};
  for (const auto& p : positions) {
    item->m_searchField = p.field;
    item->m_searchChar = 2;
    EXPECT_EQ(p.valid, item->IsSearchPosValid() != FALSE) << p.field;
    CSearchPos pos;
    item->GetSearchPos(pos);
    EXPECT_EQ(p.character, pos.character) << p.field;
  }
  item->SetDisplayIndex(1);
  EXPECT_EQ(1, item->GetMismatch());
}

// Records the requests it is given.
class CRequestList : public IStatusReqList {
 public:
  BOOL Add(std::unique_ptr<CStatusReq> req, int kind, BYTE, WORD) override {
    kinds.push_back(kind);
    requests.push_back(std::move(req));
    return TRUE;
  }
  std::vector<int> kinds;
  std::vector<std::unique_ptr<CStatusReq>> requests;
};

TEST_F(ActListTest, StatusRequestOfAnAction) {
  Add("N", "A1.0");
  CActItem* item = Add("S", "M1.0");
  EXPECT_EQ(0, item->AddStatusRequests(nullptr));
  CRequestList list;
  CStatusReqContext ctx;
  ctx.list = &list;
  ctx.number = 17;
  EXPECT_EQ(1, item->AddStatusRequests(&ctx));
  ASSERT_EQ((std::vector<int>{kReqActItem}), list.kinds);
  const auto* req = dynamic_cast<const CStatusReqActItem*>(list.requests[0].get());
  ASSERT_NE(nullptr, req);
  EXPECT_EQ(17, req->GetNumber());
  EXPECT_EQ(2, req->GetLine());
  EXPECT_EQ("M1.0", req->GetOperand());
  EXPECT_EQ(item, req->GetItem());

  CActItem* call = Add("CALL", "FC2");
  EXPECT_EQ(0, call->AddStatusRequests(&ctx)) << "a call has no request of its own";
}

TEST_F(ActListTest, PermanentCallOnItsOwn) {
  auto call = std::make_unique<CFunctionCall>(Block());
  EXPECT_EQ("??", call->GetCallee().GetText());
  EXPECT_EQ(0, call->GetParamCount());
  EXPECT_EQ(kTypeCall, call->GetType());
  EXPECT_FALSE(call->IsCall()) << "only call actions answer TRUE";
  EXPECT_EQ(nullptr, call->GetOwnerNode());
  int field = 7, character = 7, beginField = 9, beginChar = 9;
  call->GetSearchEnd(field, character);
  call->GetSearchBegin(beginField, beginChar);
  EXPECT_EQ(beginField, field);
  EXPECT_EQ(beginChar, character);

  CLocation loc;
  loc.sub = 5;
  call->GetLocation(loc);
  EXPECT_EQ(100, loc.kind);
  EXPECT_EQ(-1, loc.number);
  EXPECT_EQ(5, loc.sub);

  CFunctionCall* atEnd = call.get();
  Block()->GetPermanentList(FALSE)->Add(std::make_unique<CFunctionCall>(Block()));
  Block()->GetPermanentList(FALSE)->Add(std::move(call));
  atEnd->GetLocation(loc);
  EXPECT_EQ(950, loc.kind);
  EXPECT_EQ(1, loc.number);
  auto first = std::make_unique<CFunctionCall>(Block());
  CFunctionCall* atBegin = first.get();
  Block()->GetPermanentList(TRUE)->Add(std::move(first));
  atBegin->GetLocation(loc);
  EXPECT_EQ(850, loc.kind);
  EXPECT_EQ(0, loc.number);
  EXPECT_EQ(5, loc.sub);

  atEnd->SetTextMember("FC2");
  atEnd->AddParam("IN1", 0);
  atEnd->AddParam("IN2", 1);
  atEnd->SetParamValue("M1.0", 1);
  std::string text;
  const std::vector<std::pair<int, const char*>> fields{{0, "CALL"}, {1, "FC2"}, {2, "IN1"},
                                                        {3, ""},     {4, "IN2"}, {5, "M1.0"}};
  for (const auto& [f, want] : fields) {
    ASSERT_TRUE(atEnd->GetSearchText(f, text)) << f;
    EXPECT_EQ(want, text) << f;
  }
  EXPECT_FALSE(atEnd->GetSearchText(6, text));
  EXPECT_EQ("IN2;", atEnd->GetAssignedParamNames());
  atEnd->GetSearchEnd(field, character);
  EXPECT_EQ(5, field);
  EXPECT_EQ(4, character);
  EXPECT_FALSE(atEnd->ReplaceSearchText(0, "X"));
  EXPECT_FALSE(atEnd->ReplaceSearchText(4, "X"));
  EXPECT_TRUE(atEnd->ReplaceSearchText(3, "M2.0"));
  EXPECT_EQ(1, atEnd->FindParam("IN2", "M3.0"));
  EXPECT_EQ("M3.0", atEnd->GetParam(1)->GetText());

  const struct {
    int field;
    bool valid;
    int character;
  } positions[] = {{0, false, -1}, {1, true, 3}, {2, false, -1}, {3, true, 3}, {5, true, 3}, {7, false, 3}};
  for (const auto& p : positions) {
    atEnd->m_searchField = p.field;
    atEnd->m_searchChar = 3;
    EXPECT_EQ(p.valid, atEnd->IsSearchPosValid() != FALSE) << p.field;
    CSearchPos pos;
    atEnd->GetSearchPos(pos);
    EXPECT_EQ(kSearchPermanent, pos.kind);
    EXPECT_EQ(nullptr, pos.owner);
    EXPECT_EQ(p.character, pos.character) << p.field;
  }

  const struct {
    int kind, mode, place;
    bool ok;
  } pastes[] = {{3, 1, 2, true}, {8, 2, 1, true}, {6, 1, 2, false}, {3, 4, 2, false}};
  for (const auto& p : pastes) EXPECT_EQ(p.ok, atEnd->CanPaste(p.kind, p.mode, p.place) != FALSE) << p.kind;
  atEnd->SetLocked(TRUE);
  EXPECT_FALSE(atEnd->CanPaste(3, 2, 1));
  EXPECT_FALSE(atEnd->CanPaste(3, 1, 2));
  EXPECT_TRUE(atEnd->CanPaste(3, 1, 3));

  CStatusReqContext ctx;
  CRequestList list;
  ctx.list = &list;
  EXPECT_EQ(0, atEnd->AddStatusRequests(&ctx));
  ctx.operandValues = TRUE;
  EXPECT_EQ(0, atEnd->AddStatusRequests(&ctx)) << "no parameter of it is in the list's table";
  EXPECT_THROW(atEnd->CreateGrObj(0, 0, nullptr), CNotBuiltError);
}

}  // namespace act_list_test
