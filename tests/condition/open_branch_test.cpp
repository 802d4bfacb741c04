// The open and close branch rules of LAD networks: where the right end of a
// branch that is still open hangs, which open branch a close ends and where
// it may join (and when a close is refused), moving column segments, runs
// of open-branch ends, and new open-branch elements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "condition/model/document/condition.h"
#include "condition/model/elements/kop_elements.h"
#include "condition/model/elements/kop_links.h"
#include "condition/model/elements/open_branch_expert.h"
#include "condition/model/factories/kop_builder.h"
#include "platform/com/com.h"
#include "tests/condition/condition_test_support.h"

namespace zem {
namespace open_branch_test {

using tk::com::Bstr;
using tk::com::ComPtr;
using zem::test::KopLinkFaults;
using Expert = COpenBranchExpert;

class OpenBranch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CCondition::Create(ICondition3::iid, cond_.PutVoid()), S_OK);
    impl_ = static_cast<CCondition*>(cond_.Get());
    net_ = std::make_unique<test::KopNet>(impl_);
  }
  CElement* Add(LONG elementId, const char* text = nullptr) { return net_->Add(elementId, text); }
  CElement* Contact(const char* text) { return Add(zemKOPContactElement, text); }
  CElement* Open() { return Add(zemKOPOpenElement); }
  CElement* Close() { return Add(zemKOPCloseElement); }
  CElement* End() { return Add(zemKOPOpenBranchElement); }
  CElement* Coil() { return Add(zemTargetElement, "A1"); }
  static void Row(std::initializer_list<CElement*> row) { test::KopNet::Row(row); }
  static void Column(std::initializer_list<CElement*> column) { test::KopNet::Column(column); }
  void Install() { net_->Install(); }
  CElement* NewContact(const char* text) { return net_->NewContact(text); }
  std::string Text() { return test::KopLogicText(cond_.Get()); }
  // The network's XML, checked to read back to the same text.
  std::string Xml() { return test::XmlReadBack(cond_.Get()); }

  // start - O1 - a - b - coil, with the row O2 - c - end below O1; the end
  // is hung by the rule, below a new open-branch element in front of the
  // coil.
  struct Hanging {
    CElement *start, *o1, *a, *b, *coil, *o2, *c, *end;
  };
  Hanging HangingBranch() {
    Hanging n{Add(zemKOPStartElement), Open(), Contact("a"), Contact("b"), Coil(), Open(), Contact("c"), End()};
    Row({n.start, n.o1, n.a, n.b, n.coil});
    Row({n.o2, n.c, n.end});
    Column({n.o1, n.o2});
    Install();
    Expert::AttachOpenBranchEnd(n.end, impl_);
    return n;
  }

  ComPtr<ICondition3> cond_;
  CCondition* impl_ = nullptr;
  std::unique_ptr<test::KopNet> net_;
};

TEST_F(OpenBranch, AnEndBelowARowEndingInTheCoilHangsFromANewElementInFrontOfTheCoil) {
  Hanging n = HangingBranch();
  CElement* point = n.end->up;
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->ElementId(), zemKOPOpenBranchElement);
  EXPECT_EQ(point->left, n.b);
  EXPECT_EQ(point->right, n.coil);
  EXPECT_TRUE(impl_->HoldsElement(point));
  EXPECT_EQ(point->Id(), 0);  // the rules give new open-branch elements no id
  EXPECT_EQ(Text(), "a AND b OR c AND #1#");
  EXPECT_EQ(Xml(),
            "<DC Co=\"\"><Z9><A N=\"??\"><LI><OR><AN><C IF=\"y\"><O N=\"a\"/></C><C><O N=\"b\"/></C></AN>"
            "<AN><C IF=\"y\"><O N=\"c\"/></C><OB/></AN></OR></LI><I><O N=\"A1\"/></I></A></Z9></DC>");
  EXPECT_EQ(KopLinkFaults(impl_), "");
}

TEST_F(OpenBranch, AnEndJoinsTheCloseColumnInFrontOfTheCoilAtItsBottom) {
  // (a OR d) then the coil; the row c below d is still open.
  CElement *start = Add(zemKOPStartElement), *o1 = Open(), *a = Contact("a"), *c1 = Close(), *coil = Coil();
  CElement *o2 = Open(), *d = Contact("d"), *c2 = Close();
  CElement *o3 = Open(), *c = Contact("c"), *end = End();
  Row({start, o1, a, c1, coil});
  Row({o2, d, c2});
  Row({o3, c, end});
  Column({o1, o2, o3});
  Column({c1, c2});
  Install();
  EXPECT_EQ(Expert::FindBranchEndPoint(o2), c2);
  Expert::AttachOpenBranchEnd(end, impl_);
  EXPECT_EQ(end->up, c2);
  EXPECT_EQ(c2->down, end);
  EXPECT_EQ(Text(), "a OR d OR c AND #1#");
  EXPECT_EQ(KopLinkFaults(impl_), "");
  EXPECT_NE(Xml(), "<no xml>");
}

// Where a close of the open branch at each position joins, or null when it
// is refused.
TEST_F(OpenBranch, CloseAnalysisAtEachPosition) {
  Hanging n = HangingBranch();
  CElement* point = n.end->up;
  struct Case {
    const char* what;
    CElement* position;
    CElement* join;
  };
  const Case cases[] = {
      {"at the first contact of the row above", n.a, n.a},
      {"at the last contact of the row above", n.b, n.b},
      {"at the coil", n.coil, nullptr},
      {"at the Open that begins the enclosing block", n.o1, nullptr},
      {"in its own row", n.c, nullptr},
      {"at the element it hangs from", point, point},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Expert::AnalyseClose(n.end, c.position), c.join);
  }
  EXPECT_EQ(Expert::FindOpenBranch(n.a), n.end);
  EXPECT_EQ(KopLinkFaults(impl_), "");
}

// An open row below a row that begins with a closed parallel block hangs
// at the block's close column (the first close the walk along the row above
// meets), below the block's rows, which lie above it; a close of it behind
// the block may join, one inside the block is refused.
TEST_F(OpenBranch, AnOpenRowBelowAClosedBlock) {
  // start - O1 - Oa - x - Ca - b - coil, y below x in the block (Ob - y - Cb),
  // the open row O2 - c - end below O1.
  CElement *start = Add(zemKOPStartElement), *o1 = Open(), *oa = Open(), *x = Contact("x"), *ca = Close(),
           *b = Contact("b"), *coil = Coil();
  CElement *ob = Open(), *y = Contact("y"), *cb = Close();
  CElement *o2 = Open(), *c = Contact("c"), *end = End();
  Row({start, o1, oa, x, ca, b, coil});
  Row({ob, y, cb});
  Row({o2, c, end});
  Column({o1, o2});
  Column({oa, ob});
  Column({ca, cb});
  Install();
  EXPECT_EQ(Expert::FindBranchEndPoint(o1), ca);
  Expert::AttachOpenBranchEnd(end, impl_);
  EXPECT_EQ(end->up, cb);
  EXPECT_EQ(end->down, nullptr);
  EXPECT_EQ(ca->down, cb);
  EXPECT_EQ(KopLinkFaults(impl_), "");
  EXPECT_EQ(Expert::AnalyseClose(end, b), b);
  EXPECT_EQ(Expert::AnalyseClose(end, x), nullptr);
  EXPECT_EQ(Expert::AnalyseClose(end, y), nullptr);
  EXPECT_EQ(Expert::AnalyseClose(end, oa), nullptr);
  EXPECT_EQ(Expert::AnalyseClose(end, coil), nullptr);
}

// With the incremental check on, a close across a negation is refused
// unless the branch starts directly behind the start element.
TEST_F(OpenBranch, IncrementalCheckRefusesClosingAcrossANegation) {
  for (const bool leading : {false, true}) {
    for (const bool check : {false, true}) {
      SCOPED_TRACE(std::string(leading ? "behind x" : "behind the start") + (check ? ", check on" : ""));
      SetUp();
      CElement* start = Add(zemKOPStartElement);
      CElement* x = leading ? Contact("x") : nullptr;
      CElement *o1 = Open(), *a = Contact("a"), *neg = Add(zemKOPNegationElement), *b = Contact("b"),
               *coil = Coil();
      CElement *o2 = Open(), *c = Contact("c"), *end = End();
      if (x)
        Row({start, x, o1, a, neg, b, coil});
      else
        Row({start, o1, a, neg, b, coil});
      Row({o2, c, end});
      Column({o1, o2});
      Install();
      Expert::AttachOpenBranchEnd(end, impl_);
      ASSERT_EQ(cond_->put_EnableIncrementalCheck(check ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
      EXPECT_EQ(Expert::AnalyseClose(end, b), check && leading ? nullptr : b);
      // In front of the negation nothing is crossed.
      EXPECT_EQ(Expert::AnalyseClose(end, a), a);
    }
  }
}

// A close position in the close column above the branch's join point.
TEST_F(OpenBranch, CloseInsideTheColumnAboveTheJoinPointIsRefused) {
  // (a OR d OR c#1# OR f) then the coil: the open row c sits in the close
  // column between d's close and f's close.
  CElement *start = Add(zemKOPStartElement), *o1 = Open(), *a = Contact("a"), *c1 = Close(), *coil = Coil();
  CElement *o2 = Open(), *d = Contact("d"), *c2 = Close();
  CElement *o4 = Open(), *c = Contact("c"), *end = End();
  CElement *o3 = Open(), *f = Contact("f"), *c3 = Close();
  Row({start, o1, a, c1, coil});
  Row({o2, d, c2});
  Row({o4, c, end});
  Row({o3, f, c3});
  Column({o1, o2, o4, o3});
  Column({c1, c2, end, c3});
  Install();
  EXPECT_EQ(KopLinkFaults(impl_), "");
  EXPECT_EQ(Expert::AnalyseClose(end, c3), nullptr);
  EXPECT_EQ(Expert::AnalyseClose(end, c2), c2);
  EXPECT_EQ(Expert::AnalyseClose(end, c1), c2);
  EXPECT_EQ(Expert::AnalyseClose(end, coil), nullptr);
}

TEST_F(OpenBranch, FindOpenBranchPrefersTheDraggedEnd) {
  // Two open rows below the first row.
  CElement *start = Add(zemKOPStartElement), *o1 = Open(), *a = Contact("a"), *coil = Coil();
  CElement *o2 = Open(), *b = Contact("b"), *end1 = End();
  CElement *o3 = Open(), *c = Contact("c"), *end2 = End();
  Row({start, o1, a, coil});
  Row({o2, b, end1});
  Row({o3, c, end2});
  Column({o1, o2, o3});
  Install();
  Expert::AttachOpenBranchEnd(end1, impl_);
  Expert::AttachOpenBranchEnd(end2, impl_);
  EXPECT_EQ(end2->up, end1);
  EXPECT_EQ(KopLinkFaults(impl_), "");
  // The last hanging end in walk order (the walk visits lower rows first).
  EXPECT_EQ(Expert::FindOpenBranch(a), end1);
  impl_->SetDragElement(end2);
  EXPECT_EQ(Expert::FindOpenBranch(a), end2);
  impl_->SetDragElement(a);  // a dragged contact is no open branch
  EXPECT_EQ(Expert::FindOpenBranch(a), end1);
  SHORT count = 0;
  EXPECT_EQ(cond_->get_OpenBranchesInClone(&count), S_OK);
  EXPECT_EQ(count, 2);
}

TEST_F(OpenBranch, FindColumnOpenFindsTheOpenARowStartsFrom) {
  Hanging n = HangingBranch();
  EXPECT_EQ(Expert::FindColumnOpen(n.c), n.o2);
  EXPECT_EQ(Expert::FindColumnOpen(n.end), n.o2);
  EXPECT_EQ(Expert::FindColumnOpen(n.b), n.o1);
  EXPECT_EQ(Expert::FindColumnOpen(n.o1), n.o1);
  EXPECT_EQ(Expert::FindColumnOpen(nullptr), nullptr);
}

TEST_F(OpenBranch, RelinkRangeMovesAColumnSegment) {
  CElement *head = Open(), *a = Open(), *b = Open(), *c = Open(), *d = Open();
  Column({head, a, b, c, d});
  // b..c under d: head, a, d, b, c.
  Expert::RelinkRange(b, c, d);
  EXPECT_EQ(head->down, a);
  EXPECT_EQ(a->down, d);
  EXPECT_EQ(d->down, b);
  EXPECT_EQ(b->down, c);
  EXPECT_EQ(c->down, nullptr);
  for (CElement* e : {a, b, c, d}) EXPECT_EQ(e->up->down, e);
  // A segment that hangs nowhere goes in between: x under head.
  CElement* x = Open();
  Expert::RelinkRange(x, x, head);
  EXPECT_EQ(head->down, x);
  EXPECT_EQ(x->down, a);
  EXPECT_EQ(a->up, x);
  // Moving a segment under its own upper neighbour changes nothing.
  Expert::RelinkRange(a, d, x);
  EXPECT_EQ(x->down, a);
  EXPECT_EQ(c->down, nullptr);
  // Missing arguments do nothing.
  Expert::RelinkRange(nullptr, d, x);
  Expert::RelinkRange(a, nullptr, x);
  Expert::RelinkRange(a, d, nullptr);
  EXPECT_EQ(x->down, a);
}

TEST_F(OpenBranch, OpenBranchRunsBelowAnElement) {
  // start - O1 - a - K - coil; rows below O1 end in K's column.
  struct Case {
    const char* what;
    LONG first, second;  // the ends of the rows of b and c
    bool complete;
  };
  const Case cases[] = {
      {"two open ends", zemKOPOpenBranchElement, zemKOPOpenBranchElement, true},
      {"a close, then an open end", zemKOPCloseElement, zemKOPOpenBranchElement, true},
      {"an open end, then a close", zemKOPOpenBranchElement, zemKOPCloseElement, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    CElement *start = Add(zemKOPStartElement), *o1 = Open(), *a = Contact("a"), *k = Close(), *coil = Coil();
    CElement *o2 = Open(), *b = Contact("b"), *e1 = Add(c.first);
    CElement *o3 = Open(), *cc = Contact("c"), *e2 = Add(c.second);
    Row({start, o1, a, k, coil});
    Row({o2, b, e1});
    Row({o3, cc, e2});
    Column({o1, o2, o3});
    Column({k, e1, e2});
    Install();
    CElement* first = nullptr;
    CElement* last = nullptr;
    EXPECT_EQ(Expert::FindOpenBranchRun(k, &first, &last), c.complete);
    if (c.complete) {
      EXPECT_EQ(first, c.first == zemKOPOpenBranchElement ? e1 : e2);
      EXPECT_EQ(last, e2);
    } else {
      EXPECT_EQ(first, nullptr);
      EXPECT_EQ(last, nullptr);
    }
  }
}

TEST_F(OpenBranch, NewOpenBranchElementsAreHeldByTheCondition) {
  CElement *start = Add(zemKOPStartElement), *a = Contact("a"), *coil = Coil();
  Row({start, a, coil});
  Install();
  CElement* e = Expert::InsertOpenBranchAfter(a);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(a->right, e);
  EXPECT_EQ(e->right, coil);
  EXPECT_EQ(e->ElementId(), zemKOPOpenBranchElement);
  EXPECT_TRUE(impl_->HoldsElement(e));
  EXPECT_EQ(KopLinkFaults(impl_), "");
  CElement* loose = Expert::CreateOpenBranchElement(impl_);
  ASSERT_NE(loose, nullptr);
  EXPECT_TRUE(impl_->HoldsElement(loose));
  EXPECT_EQ(loose->left, nullptr);
  EXPECT_EQ(Expert::CreateOpenBranchElement(nullptr), nullptr);
  EXPECT_EQ(Expert::InsertOpenBranchAfter(nullptr), nullptr);
}

// A close across a box is refused while a pin after the box's first one is
// wired; with only the first pin wired it may join at the box.
TEST_F(OpenBranch, CloseAcrossABoxWithALaterWiredPinIsRefused) {
  for (const int wiredPin : {1, 0}) {
    SCOPED_TRACE(wiredPin);
    SetUp();
    CElement *start = Add(zemKOPStartElement), *o1 = Open(), *a = Contact("a"),
             *box = Add(test::IdOf("FunctionElement CTUD")), *coil = Coil();
    Row({start, o1, a, box, coil});
    Install();
    // The pin's feeding row, then the open row directly below o1.
    KopLinkElement(NewContact("x"), BoxInputPins(box)[static_cast<size_t>(wiredPin)]);
    CElement* o2 = NewKopStructural(impl_, zemKOPOpenElement);
    CElement* c = NewContact("c");
    CElement* end = Expert::CreateOpenBranchElement(impl_);
    o2->right = c;
    c->right = end;
    o2->up = o1;
    o2->down = o1->down;
    AttachNeighbours(o2);
    AttachNeighbours(c);
    Expert::AttachOpenBranchEnd(end, impl_);
    ASSERT_EQ(KopLinkFaults(impl_), "");
    ASSERT_NE(end->up, nullptr);
    EXPECT_EQ(Expert::AnalyseClose(end, box), wiredPin == 1 ? nullptr : box);
    EXPECT_EQ(Expert::AnalyseClose(end, a), a);
  }
}

}  // namespace open_branch_test
}  // namespace zem
