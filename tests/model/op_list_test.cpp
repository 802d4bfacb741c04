// Permanent instruction lists: entries at most once, insertion, removal,
// moving lists between blocks, contiguous selections, locations and paste
// answers.
#include <gtest/gtest.h>

#include "model/block.h"
#include "model/function_call.h"
#include "model/op_list.h"
#include "model/permanent_kop.h"
#include "model/visitor.h"
#include "tests/model/kop_support.h"

namespace op_list_test {

// Works on the two permanent lists of the document's block. The tests hold raw pointers to compare
// identity, while the lists own the entries.
class OpListTest : public KopDocTest {
 protected:
  COpList* List(BOOL atBegin) { return doc.GetBlock()->GetPermanentList(atBegin); }
  // n permanent conditions appended to the list.
  std::vector<CLObject*> Fill(COpList* list, int n) {
    // These pointers do not own anything: they stay usable only while the list, or whoever takes
    // an entry out of it, keeps the object alive.
    std::vector<CLObject*> out;
    for (int i = 0; i < n; ++i) {
      auto kop = std::make_unique<CPermanentKop>(doc.GetBlock());
      out.push_back(kop.get());
      const int index = list->Add(std::move(kop));
      EXPECT_EQ(index, list->GetCount() - 1);
    }
    return out;
  }

};

TEST_F(OpListTest, AnEntryStandsOnceInTheList) {
  COpList* list = List(TRUE);
  const std::vector<CLObject*> e = Fill(list, 1);
  // The list already owns e[0], so the refusal with -1 must let go of this second pointer without
  // deleting the object, which is used again below. InsertAt has to keep the same rule.
  EXPECT_EQ(list->Add(std::unique_ptr<CLObject>(e[0])), -1);
  EXPECT_EQ(list->GetCount(), 1);
  list->InsertAt(0, std::unique_ptr<CLObject>(e[0]));
  EXPECT_EQ(list->GetCount(), 1);
  EXPECT_EQ(list->Add(nullptr), -1);
  EXPECT_EQ(list->GetAt(0), e[0]);
  // Indexes outside the list give null, on both sides, so callers can probe without checking the
  // count first.
  EXPECT_EQ(list->GetAt(1), nullptr);
  EXPECT_EQ(list->GetAt(-1), nullptr);
}

TEST_F(OpListTest, InsertAtTheCountAppendsAndRemoveAtHandsTheEntryOver) {
  COpList* list = List(FALSE);
  const std::vector<CLObject*> e = Fill(list, 2);
  auto third = std::make_unique<CPermanentKop>(doc.GetBlock());
  CLObject* t = third.get();
  // An index equal to the count is valid and appends. With the later insertion at 0 the order
  // becomes f, e[0], e[1], t.
  list->InsertAt(list->GetCount(), std::move(third));
  auto first = std::make_unique<CPermanentKop>(doc.GetBlock());
  CLObject* f = first.get();
  list->InsertAt(0, std::move(first));
  EXPECT_EQ(list->GetCount(), 4);
  EXPECT_EQ(list->GetAt(0), f);
  EXPECT_EQ(list->GetAt(1), e[0]);
  EXPECT_EQ(list->GetAt(3), t);
  int index = -1;
  // Find reports the position through its second argument: e[1] moved from 1 to 2 when f went in
  // at the front.
  ASSERT_TRUE(list->Find(e[1], index));
  EXPECT_EQ(index, 2);
  // Ownership passes to the caller. Holding the result keeps e[1] alive, so the next Find looks
  // for a living object that is simply no longer in the list.
  std::unique_ptr<CLObject> removed = list->RemoveAt(index);
  EXPECT_EQ(removed.get(), e[1]);
  EXPECT_FALSE(list->Find(e[1], index));
  EXPECT_FALSE(list->Find(nullptr, index));
  EXPECT_EQ(list->GetCount(), 3);
}

TEST_F(OpListTest, SelectionIsContiguousWhenItIsOneUnbrokenRun) {
  COpList* list = List(TRUE);
  const std::vector<CLObject*> e = Fill(list, 6);
  const std::vector<CLObject*> other = Fill(List(FALSE), 1);
  // The order of the selection does not matter and a repeated entry counts once: {e[4], e[2],
  // e[3]} covers 2 to 4 without a gap. A gap, an entry of the other list or an empty selection
  // gives FALSE.
  const struct {
    std::vector<CLObject*> selected;
    BOOL contiguous;
  } cases[] = {
      {{e[2], e[3], e[4]}, TRUE},
      {{e[4], e[2], e[3]}, TRUE},
      {{e[2], e[4]}, FALSE},
      {{e[0]}, TRUE},
      {{e[5], e[4]}, TRUE},
      {{e[2], e[3], other[0]}, FALSE},
      {{other[0], e[2]}, FALSE},
      {{e[2], e[2], e[3]}, TRUE},
      {{}, FALSE},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(list->IsContiguousSelection(cases[i].selected), cases[i].contiguous) << i;
}

TEST_F(OpListTest, ContentCopyLocationAndPasteAnswers) {
  COpList* list = List(FALSE);
  EXPECT_FALSE(list->HasContent());
  EXPECT_FALSE(list->CanCopy());
  const std::vector<CLObject*> e = Fill(list, 2);
  EXPECT_TRUE(list->HasContent());
  EXPECT_TRUE(list->CanCopy());
  EXPECT_EQ(list->GetBlock(), doc.GetBlock());
  CLocation loc;
  // The list itself has no index, so its number is -1 where its entries give 0 and up.
  list->GetLocation(loc);
  EXPECT_EQ(loc.kind, 900);
  EXPECT_EQ(loc.number, -1);
  // An entry's location: the list's kind and the entry's index.
  e[1]->GetLocation(loc);
  EXPECT_EQ(loc.kind, 900);
  EXPECT_EQ(loc.number, 1);
  // The same kind of entry gives 800 here and 900 above, because the kind depends on which of the
  // two lists holds it.
  Fill(List(TRUE), 1)[0]->GetLocation(loc);
  EXPECT_EQ(loc.kind, 800);
  EXPECT_EQ(loc.number, 0);
  // These four types get the same answers; the second argument decides, with 1 and 2 accepted and
  // 4 refused.
  for (int kind : {3, 4, 5, 7}) {
    EXPECT_TRUE(list->AcceptsPasteType(kind));
    EXPECT_TRUE(list->CanPaste(kind, 1, 0));
    EXPECT_TRUE(list->CanPaste(kind, 2, 0));
    EXPECT_FALSE(list->CanPaste(kind, 4, 0));
  }
  EXPECT_FALSE(list->AcceptsPasteType(6));
  EXPECT_EQ(list->GetPasteType(), 3);
  // Locking the list does not turn this answer into a refusal.
  list->SetLocked(TRUE);
  EXPECT_TRUE(list->CanPaste(3, 2, 2));
}

TEST_F(OpListTest, ListsMoveBetweenBlocks) {
  CKopDoc other;
  COpList* from = other.GetBlock()->GetPermanentList(FALSE);
  std::vector<CLObject*> moved;
  for (int i = 0; i < 2; ++i) {
    auto kop = std::make_unique<CPermanentKop>(other.GetBlock());
    moved.push_back(kop.get());
    from->Add(std::move(kop));
  }
  COpList* to = List(TRUE);
  const std::vector<CLObject*> kept = Fill(to, 1);
  // RemoveAll hands the entries over instead of deleting them, so kept[0] can still be compared.
  // It also empties the target before the copy.
  std::vector<std::unique_ptr<CLObject>> old = to->RemoveAll();
  ASSERT_EQ(old.size(), 1u);
  EXPECT_EQ(old[0].get(), kept[0]);
  EXPECT_EQ(to->GetCount(), 0);
  // Despite its name this moves the entries: the source ends up empty and the target holds the
  // very same objects in the same order.
  to->CopyFrom(*from);
  // The target was fetched as the begin list, yet it answers as an end list after taking the
  // contents of one.
  EXPECT_TRUE(to->IsAtEnd());
  EXPECT_EQ(from->GetCount(), 0);
  ASSERT_EQ(to->GetCount(), 2);
  EXPECT_EQ(to->GetAt(0), moved[0]);
  EXPECT_EQ(to->GetAt(1), moved[1]);
  to->DeleteAll();
  EXPECT_EQ(to->GetCount(), 0);
}

TEST_F(OpListTest, ConditionsAndBlockCallsShareAList) {
  COpList* list = List(FALSE);
  const std::vector<CLObject*> kops = Fill(list, 1);
  auto call = std::make_unique<CFunctionCall>(doc.GetBlock());
  CLObject* c = call.get();
  // Putting the call at 0 pushes the condition to index 1. Both kinds of entry share one
  // numbering.
  list->InsertAt(0, std::move(call));
  ASSERT_EQ(list->GetCount(), 2);
  CLocation loc;
  c->GetLocation(loc);
  // A block call reports 950 in the list where a condition reports 900, so the kind tells the
  // entry types apart.
  EXPECT_EQ(loc.kind, 950);
  EXPECT_EQ(loc.number, 0);
  kops[0]->GetLocation(loc);
  EXPECT_EQ(loc.kind, 900);
  EXPECT_EQ(loc.number, 1);
  EXPECT_TRUE(list->IsContiguousSelection({kops[0], c}));
  std::unique_ptr<CLObject> taken = list->RemoveAt(0);
  EXPECT_EQ(taken.get(), c);
  // Once out of the list the call no longer reports a list kind. The object is still alive because
  // taken owns it.
  c->GetLocation(loc);
  EXPECT_EQ(loc.kind, 100);
}

TEST_F(OpListTest, VisitorsAndSearchPositions) {
  // Records which method Accept calls. A permanent condition must reach its own method alone,
  // without a second call as a plain kop.
  struct Seen : CEmptyModelVisitor {
    void VisitOpList(COpList*) override { seen.push_back("list"); }
    void VisitKop(CKop*) override { seen.push_back("kop"); }
    void VisitPermanentKop(CPermanentKop*) override { seen.push_back("permanent"); }
    std::vector<std::string> seen;
  } visitor;
  COpList* list = List(TRUE);
  const std::vector<CLObject*> e = Fill(list, 1);
  list->Accept(&visitor);
  e[0]->Accept(&visitor);
  CKop plain(&doc);
  plain.Accept(&visitor);
  EXPECT_EQ(visitor.seen, (std::vector<std::string>{"list", "permanent", "kop"}));
  CSearchPos pos;
  list->GetSearchPos(pos);
  EXPECT_EQ(pos.kind, kSearchPermanent);
  std::string text;
  EXPECT_FALSE(list->GetSearchText(0, text));
  // Creating a graphic object from the list ends in an exception, not in a null result.
  EXPECT_THROW(list->CreateGrObj(0, 0, nullptr), CNotBuiltError);
}

}  // namespace op_list_test
