// The text search over a block: the object list and its scope, finding in
// one object's fields, the walk with its wrap codes, numbers, the start at a
// view's selection and the renaming of references.
#include "model/text_search.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/act_list.h"
#include "model/block.h"
#include "model/comment.h"
#include "model/op_list.h"
#include "model/permanent_kop.h"
#include "model/step.h"
#include "model/tq_view.h"
#include "model/transition.h"
#include "tests/model/kop_support.h"

namespace text_search_test {

// A view that shows one object selected with a text selection in it.
class CSelectionView : public ITqView {
 public:
  explicit CSelectionView(CModelDoc* doc) : m_doc(doc) {}
  int GetViewKind() const override { return kSingleChain; }
  CModelDoc* GetDocument() override { return m_doc; }
  CLObject* GetSelectedModelObject() override { return selected; }
  IGrObj* ShowModelObject(CLObject*, int, int, int) override { return nullptr; }
  void SelectObject(CLObject*, int) override {}
  void DescribeSelection(CLObject*, CSearchPos& pos, BOOL, int) override {
    pos.field = field;
    pos.character = character;
    pos.length = length;
  }
  CLObject* selected = nullptr;
  int field = 0, character = -1, length = 0;

 private:
  CModelDoc* m_doc;
};

class CTrackingDoc : public CKopDoc, public IDocTextSearch {
 public:
  CTrackingDoc() { ServicesToFill().textSearch = this; }
  // The services go before the block of the base document does.
  ~CTrackingDoc() override { ServicesToFill().textSearch = nullptr; }
  BOOL IsSearchListOutdated() override { return outdated; }
  void SetSearchListOutdated(BOOL flag) override { outdated = flag; }
  BOOL outdated = TRUE;
};

class TextSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetActiveModelDoc(&doc);
    CBlock* block = doc.GetBlock();
    block->SetComment("Block of the press");
    s1 = block->Create<CStep>(&doc, nullptr, nullptr, 1);
    block->AddChain(s1);
    s1->SetNameUnchecked("Start");
    s1->SetComment("Note@motor on");
    s1->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, "S", "S005.X", ""), -1);
    s1->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, "N", "A1.0", ""), -1);
    t1 = static_cast<CTransition*>(s1->AppendSuccessor());
    t1->SetNumber(1, FALSE);
    t1->SetNameUnchecked("Trans1");
    EXPECT_TRUE(t1->GetCondition()->SetConditionText("CONDITION := S005.T AND S005"));
    s2 = static_cast<CStep*>(t1->AppendSuccessor());
    s2->SetNumber(2, FALSE);
    s2->SetNameUnchecked("S1 S10");
    s2->SetComment("Title@S10 and S1x");
    auto perm = std::make_unique<CPermanentKop>(block);
    before = perm.get();
    block->GetPermanentList(TRUE)->Add(std::move(perm));
    EXPECT_TRUE(before->SetConditionText("M2.0 (=) := E0.0"));
  }
  void TearDown() override { SetActiveModelDoc(nullptr); }

  // The search over the document, walked down from its first object.
  std::unique_ptr<CTextSearch> Search(const std::string& pattern, DWORD scope = kScopeAll, int direction = 1) {
    auto search = std::make_unique<CTextSearch>(&doc);
    search->SetScope(scope);
    search->SetDirection(direction);
    search->SetPattern(pattern);
    search->BuildObjectList();
    return search;
  }

  // A short name of an object of this block.
  std::string Name(CLObject* o) {
    if (!o) return "-";
    if (o == doc.GetBlock()->GetBlockComment()) return "BC";
    if (o == before) return "P1";
    for (CStep* s : {s1, s2}) {
      const std::string n = "S" + std::to_string(s->GetNumber());
      if (o == s) return n;
      if (o == &s->GetCommentObject()) return n + "c";
      if (o == s->GetActList()) return n + "L";
      if (o == s->GetInterlock()) return n + "i";
      if (o == s->GetSupervision()) return n + "v";
      for (int i = 0; i < s->GetActList()->GetCount(); ++i)
        if (o == s->GetActList()->GetAt(i)) return n + "a" + std::to_string(i);
    }
    if (o == t1) return "T1";
    if (o == t1->GetCondition()) return "T1k";
    return "?";
  }

  // Runs FindNext n times: "code object@field:char" per step.
  std::vector<std::string> Steps(CTextSearch& search, int n, CLObject* object = nullptr) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
      const int code = search.FindNext(object);
      std::string step = std::to_string(code) + " " + Name(object);
      if (code == kSearchFound && object)
        step += "@" + std::to_string(object->m_searchField) + ":" + std::to_string(object->m_searchChar);
      out.push_back(step);
    }
    return out;
  }

  CTrackingDoc doc;
  CStep* s1 = nullptr;
  CStep* s2 = nullptr;
  CTransition* t1 = nullptr;
  CPermanentKop* before = nullptr;
};

TEST_F(TextSearchTest, ObjectListOrderAndScopes) {
  auto search = Search("x");
  std::vector<std::string> names;
  for (CLObject* o : search->GetObjects()) names.push_back(Name(o));
  EXPECT_EQ((std::vector<std::string>{"BC", "P1", "S1c", "S1L", "S1i", "S1v", "S1", "S1a0", "S1a1", "T1k", "T1",
                                      "S2c", "S2L", "S2i", "S2v", "S2"}),
            names);
  EXPECT_FALSE(doc.outdated);
  const struct {
    DWORD scope;
    const char* admitted;
  } cases[] = {
      {0x1, "S1 T1 S2"},        {0x2, "BC"},           {0x4, "S1c S2c"},
      {0x8, "S1i S2i"},         {0x10, "S1v S2v"},     {0x20, "S1L S1a0 S1a1 S2L"},
      {0x40, "T1k"},            {0x80, "P1"},          {kScopeSteps, "S1 S2"},
      {kScopeTransitions, "T1"}, {0xF8, "P1 S1L S1i S1v S1a0 S1a1 T1k S2L S2i S2v"},
  };
  for (const auto& k : cases) {
    search->SetScope(k.scope);
    std::string admitted;
    for (CLObject* o : search->GetObjects())
      if (search->IsInScope(o)) admitted += (admitted.empty() ? "" : " ") + Name(o);
    EXPECT_EQ(k.admitted, admitted) << std::hex << k.scope;
  }
  // Chain nodes other than steps and transitions and the permanent lists
  // are never in scope.
  search->SetScope(kScopeAll);
  EXPECT_FALSE(search->IsInScope(doc.GetBlock()->GetPermanentList(TRUE)));
}

TEST_F(TextSearchTest, FindingInTheFieldsOfOneObject) {
  const struct {
    const char* name;
    CLObject* object;
    const char* pattern;
    BOOL matchCase, wholeWord;
    int direction;
    std::vector<int> hits;  // characters of the matches in field 0, in order
  } cases[] = {
      {"whole word: S1 is not in S10", s2, "S1", TRUE, TRUE, 1, {0}},
      {"without whole word", s2, "S1", TRUE, FALSE, 1, {0, 3}},
      {"upwards", s2, "S1", TRUE, FALSE, -1, {3, 0}},
      {"upwards, whole word", s2, "S1", TRUE, TRUE, -1, {0}},
      {"case off", t1, "trans", FALSE, FALSE, 1, {0}},
      {"case on", t1, "trans", TRUE, FALSE, 1, {}},
      {"comment head is not searched", &s1->GetCommentObject(), "note", FALSE, FALSE, 1, {}},
      {"comment body counts from its start", &s1->GetCommentObject(), "motor", FALSE, FALSE, 1, {0}},
      {"underline is part of a word", &s2->GetCommentObject(), "S1", TRUE, TRUE, 1, {}},
      {"empty pattern", s2, "", TRUE, FALSE, 1, {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    k.object->ResetSearchCursor(k.direction == 1 ? TRUE : FALSE, 0);
    std::vector<int> hits;
    while (hits.size() < 8 && FindTextInObject(*k.object, k.pattern, k.matchCase, k.wholeWord, k.direction, 0))
      hits.push_back(k.object->m_searchChar);
    EXPECT_EQ(k.hits, hits);
  }
  // Fields of an action: operator, then operand.
  CLObject* action = s1->GetActList()->GetAt(0);
  action->ResetSearchCursor(TRUE, 0);
  ASSERT_TRUE(FindTextInObject(*action, "S005", TRUE, FALSE, 1, 0));
  EXPECT_EQ(1, action->m_searchField);
  EXPECT_EQ(0, action->m_searchChar);
}

TEST_F(TextSearchTest, MatchCaseOffLeavesThePatternInUpperCase) {
  auto search = Search("trans", 0x1);
  search->SetMatchCase(FALSE);
  search->SetWholeWord(FALSE);
  CLObject* object = nullptr;
  EXPECT_EQ(kSearchFound, search->FindNext(object));
  EXPECT_EQ(t1, object);
  EXPECT_EQ("TRANS", search->GetPattern());
}

TEST_F(TextSearchTest, WrapCodes) {
  const struct {
    const char* name;
    const char* pattern;
    DWORD scope;
    int direction;
    int steps;
    std::vector<std::string> expected;
  } cases[] = {
      {"nothing after one pass", "Presse", 0x2, 0, 1, {"1 -"}},
      {"nothing, downwards: the wrap, then back at the start", "Presse", 0x2, 1, 2, {"4 BC", "2 BC"}},
      {"down: wrap to the first in scope, then back at the start", "S1", 0x1, 1, 4,
       {"0 S2@0:0", "0 S2@0:3", "4 S1", "2 S1"}},
      {"up: wrap to the last in scope", "S1", 0x1, -1, 3, {"0 S2@0:3", "0 S2@0:0", "5 S2"}},
      {"all objects without stopping", "S1", 0x5, 0, 6,
       {"0 S2c@0:0", "0 S2c@0:8", "0 S2@0:0", "0 S2@0:3", "2 S1c", "0 S2c@0:0"}},
      {"no object in scope", "S1", 0x0, 1, 1, {"3 -"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto search = Search(k.pattern, k.scope, k.direction);
    search->SetWholeWord(FALSE);
    EXPECT_EQ(k.expected, Steps(*search, k.steps));
  }
}

TEST_F(TextSearchTest, StartsAtTheViewsSelection) {
  CSelectionView view(&doc);
  view.selected = s2;
  view.character = 0;
  view.length = 2;  // "S1" selected
  CTextSearch search(&doc);
  search.SetScope(0x1);
  search.SetDirection(1);
  search.SetWholeWord(FALSE);
  search.SetPattern("S1");
  search.Attach(&view);
  EXPECT_EQ(s2, search.GetActiveObject());
  CLObject* object = search.Start();
  ASSERT_EQ(s2, object);
  // The match behind the selection first, then round to the selection.
  EXPECT_EQ((std::vector<std::string>{"0 S2@0:3", "4 S1", "0 S2@0:0", "2 S2"}), Steps(search, 4, object));
  // The list is built again only when the document changed.
  const size_t count = search.GetObjects().size();
  s1->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, "R", "A2.0", ""), -1);
  search.Attach(&view);
  EXPECT_EQ(count, search.GetObjects().size());
  doc.outdated = TRUE;
  search.Attach(&view);
  EXPECT_EQ(count + 1, search.GetObjects().size());
  search.Attach(nullptr);
  EXPECT_TRUE(search.GetObjects().empty());
  EXPECT_EQ(kSearchNoObject, search.FindNext(object = nullptr));
}

// A search made for the document (as replace-all makes one) after another
// search listed the document's objects, which took its outdated mark away:
// its first Attach lists them all the same, and its walk from the view's
// selection (S1) goes round the whole list, the matches behind the
// selection and those before it.
TEST_F(TextSearchTest, ASecondSearchOfTheDocumentWalksAllItsObjects) {
  CSelectionView view(&doc);
  view.selected = s1;
  CTextSearch first(nullptr);
  first.Attach(&view);
  ASSERT_FALSE(first.GetObjects().empty());
  ASSERT_FALSE(doc.outdated);
  for (const char* pattern : {"S005", "A1.0", "E0.0"}) {
    CTextSearch second(&doc);
    second.SetMatchCase(FALSE);
    second.SetWholeWord(FALSE);
    second.SetPattern(pattern);
    second.Attach(&view);
    EXPECT_EQ(first.GetObjects().size(), second.GetObjects().size());
    std::vector<std::string> found;
    CLObject* object = nullptr;
    for (int i = 0; i < 10 && second.FindNext(object) == kSearchFound; ++i) found.push_back(Name(object));
    const std::vector<std::string> expected =
        std::string(pattern) == "S005"   ? std::vector<std::string>{"S1a0", "T1k", "T1k"}
        : std::string(pattern) == "A1.0" ? std::vector<std::string>{"S1a1"}
                                         : std::vector<std::string>{"P1"};
    EXPECT_EQ(expected, found) << pattern;
  }
}

TEST_F(TextSearchTest, ViewsWithoutSelectionDescriptionFailLoudly) {
  class CPlainView : public CSelectionView {
   public:
    using CSelectionView::CSelectionView;
    void DescribeSelection(CLObject* o, CSearchPos& p, BOOL up, int variant) override {
      ITqView::DescribeSelection(o, p, up, variant);
    }
  } view(&doc);
  view.selected = s1;
  CTextSearch search(&doc);
  EXPECT_THROW(search.Attach(&view), CNotBuiltError);
}

TEST_F(TextSearchTest, FindNumber) {
  const struct {
    int number;
    DWORD scope;
    int code;
    const char* found;
  } cases[] = {{2, 0x1, kSearchFound, "S2"},
               {1, kScopeTransitions, kSearchFound, "T1"},
               {1, kScopeSteps, kSearchFound, "S1"},
               {7, 0x1, kSearchNothing, "-"},
               {2, kScopeTransitions, kSearchNothing, "-"}};
  for (const auto& k : cases) {
    auto search = Search("", k.scope);
    CLObject* object = nullptr;
    EXPECT_EQ(k.code, search->FindNumber(k.number, object)) << k.number;
    EXPECT_EQ(k.found, Name(object)) << k.number;
  }
  // After the walk passed its start; the given object counts itself.
  auto search = Search("", 0x1);
  CLObject* object = nullptr;
  ASSERT_EQ(kSearchFound, search->FindNumber(2, object));
  EXPECT_EQ(kSearchBackAtStart, search->FindNumber(1, object));
  EXPECT_EQ("S1", Name(object));
  EXPECT_EQ(kSearchFound, search->FindNumber(1, object));
  CTextSearch empty(nullptr);
  CLObject* none = nullptr;
  EXPECT_EQ(kSearchNoObject, empty.FindNumber(1, none));
}

TEST_F(TextSearchTest, RenameReferencesOfARenumberedStep) {
  CTextSearch search(&doc);
  EXPECT_TRUE(search.RenameReferences("S005", "S007"));
  std::string operand;
  ASSERT_TRUE(s1->GetActList()->GetAt(0)->GetSearchText(1, operand, 0));
  EXPECT_EQ("S007.X", operand);
  std::vector<std::string> operands;
  for (int f = 0; t1->GetCondition()->GetSearchText(f, operand, 0); ++f) operands.push_back(operand);
  // Only an operand longer than the prefix takes the new one.
  EXPECT_EQ((std::vector<std::string>{"S007.T", "S005"}), operands);
  // Names of steps are out of the scope of renaming.
  s2->SetNameUnchecked("S005_name");
  search.RenameReferences("S005", "S009");
  EXPECT_EQ("S005_name", s2->GetName());
}

// Renames in one walk give each text what renaming one after the other
// gives: a chain of renames follows on, a later one does not come first.
TEST_F(TextSearchTest, RenamesInOneWalkActAsOneAfterTheOther) {
  struct Case {
    std::vector<CReferenceRename> renames;
    const char* action;
  } cases[] = {
      {{{"S005", "S007"}, {"S007", "S009"}}, "S009.X"},
      {{{"S007", "S009"}, {"S005", "S007"}}, "S007.X"},
      {{{"S005", "S006"}, {"S006", "S005"}}, "S005.X"},
      {{{"S00", "S10"}, {"S105", "S2"}}, "S2.X"},
      {{{"S004", "S008"}}, "S005.X"},
      {{}, "S005.X"},
  };
  CLObject* item = s1->GetActList()->GetAt(0);
  for (const Case& c : cases) {
    item->ReplaceSearchText(1, "S005.X");
    CTextSearch search(&doc);
    EXPECT_TRUE(search.RenameReferences(c.renames));
    std::string operand;
    ASSERT_TRUE(item->GetSearchText(1, operand, 0));
    EXPECT_EQ(c.action, operand) << c.renames.size();
  }
}

// An action is renamed by whichever of its texts starts with a prefix,
// the operator as well as an operand; one whose texts are all shorter than
// the prefixes or start otherwise stays as it is.
TEST_F(TextSearchTest, RenamesReachEveryFieldOfAnAction) {
  struct Case {
    const char* op;
    const char* operand;
    const char* renamedOp;
    const char* renamedOperand;
  } cases[] = {
      {"S", "S005.X", "S", "S007.X"}, {"S005", "A1.0", "S007", "A1.0"}, {"N", "A1.0", "N", "A1.0"},
      {"S", "S005", "S", "S007"},     {"S", "S00", "S", "S00"},         {"S", "s005.X", "S", "s005.X"},
      {"S", "T005.X", "S", "T005.X"},
  };
  CActList* list = s1->GetActList();
  const int first = list->GetCount();
  for (const Case& c : cases) list->InsertItem(std::make_unique<CActItem>(&doc, c.op, c.operand, ""), -1);
  CTextSearch search(&doc);
  EXPECT_TRUE(search.RenameReferences({{"S005", "S007"}, {"T005", "T007"}}));
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    SCOPED_TRACE(cases[i].op + std::string(" ") + cases[i].operand);
    std::string op, operand;
    ASSERT_TRUE(list->GetAt(first + i)->GetSearchText(0, op, 0));
    ASSERT_TRUE(list->GetAt(first + i)->GetSearchText(1, operand, 0));
    EXPECT_EQ(cases[i].renamedOp, op);
    EXPECT_EQ(cases[i].renamedOperand, operand);
  }
}

// Renames asked for while a batch of the document is open reach it in one
// list when the batch ends; an inner batch adds to the outer one, and a
// batch of another document leaves the renames to go at once.
TEST(ReferenceRenameBatch, CollectsTheRenamesOfItsDocument) {
  struct CListDoc : CTestDoc {
    void RenameReferenceList(const std::vector<CReferenceRename>& renames) override {
      lists.emplace_back();
      for (const CReferenceRename& r : renames) lists.back().emplace_back(r.oldName, r.newName);
    }
    std::vector<std::vector<std::pair<std::string, std::string>>> lists;
  } doc, other;
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  RenameReferencesOf(&doc, "S1", "S2");
  EXPECT_EQ((Pairs{{"S1", "S2"}}), doc.renames);
  {
    CReferenceRenameBatch outer(&doc);
    RenameReferencesOf(&doc, "S2", "S3");
    {
      CReferenceRenameBatch inner(&doc);
      CReferenceRenameBatch foreign(&other);
      RenameReferencesOf(&doc, "T1", "T2");
      inner.Finish();
      foreign.Finish();
    }
    EXPECT_TRUE(doc.lists.empty());
    RenameReferencesOf(&doc, "S3", "S4");
    outer.Finish();
    EXPECT_EQ((std::vector<Pairs>{{{"S2", "S3"}, {"T1", "T2"}, {"S3", "S4"}}}), doc.lists);
    EXPECT_TRUE(other.lists.empty());
  }
  // What an exception leaves pending is still handed over.
  try {
    CReferenceRenameBatch batch(&doc);
    RenameReferencesOf(&doc, "S9", "S8");
    throw std::runtime_error("stop");
  } catch (const std::runtime_error&) {
  }
  ASSERT_EQ(2u, doc.lists.size());
  EXPECT_EQ((Pairs{{"S9", "S8"}}), doc.lists.back());
  EXPECT_EQ((Pairs{{"S1", "S2"}}), doc.renames);
}

}  // namespace text_search_test
