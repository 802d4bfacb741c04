// The LAD link model: the link primitives, linking a new element at a
// position (behind it, in front of it with the insert-before mark, behind a
// leading open column), deleting an element with its row to the right, COM
// identity, and walks over links that run in a circle.
#include "condition/model/elements/kop_links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "condition/model/document/condition.h"
#include "condition/model/elements/element_iterator.h"
#include "condition/model/elements/kop_box.h"
#include "condition/model/elements/kop_elements.h"
#include "condition/model/elements/open_branch_expert.h"
#include "condition/model/factories/kop_builder.h"
#include "platform/com/com.h"
#include "tests/condition/condition_test_support.h"

namespace zem {
namespace kop_links_test {

using tk::com::Bstr;
using tk::com::ComPtr;
using zem::test::KopLinkFaults;

// A free structural element (no condition), kept alive by `holder`.
CElement* Loose(std::vector<ComPtr<CKopElement>>& holder, LONG elementId = zemKOPOpenElement) {
  ComPtr<CKopElement> e;
  EXPECT_EQ(tk::com::CreateComObject(&e, elementId), S_OK);
  holder.push_back(e);
  return e.Get();
}

class KopLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CCondition::Create(ICondition3::iid, cond_.PutVoid()), S_OK);
    impl_ = static_cast<CCondition*>(cond_.Get());
    net_ = std::make_unique<test::KopNet>(impl_);
  }
  CElement* Add(LONG elementId, const char* text = nullptr) { return net_->Add(elementId, text); }
  // start - elements - coil A1.
  std::vector<CElement*> Row(std::vector<CElement*> middle) {
    std::vector<CElement*> row{Add(zemKOPStartElement)};
    row.insert(row.end(), middle.begin(), middle.end());
    row.push_back(Add(zemTargetElement, "A1"));
    for (size_t i = 1; i < row.size(); ++i) CKopNetworkBuilder::LinkRight(row[i - 1], row[i]);
    return row;
  }
  void Install() { net_->Install(); }
  CElement* NewContact(const char* text) { return net_->NewContact(text); }
  // The logic of the condition text (what follows ":="), operands unquoted.
  std::string Text() { return test::KopLogicText(cond_.Get()); }
  std::string XmlReadBack() { return test::XmlReadBack(cond_.Get()); }

  ComPtr<ICondition3> cond_;
  CCondition* impl_ = nullptr;
  std::unique_ptr<test::KopNet> net_;
};

TEST(KopLinkPrimitives, AttachNeighboursMakesEveryNeighbourPointBack) {
  std::vector<ComPtr<CKopElement>> holder;
  CElement* x = Loose(holder);
  CElement* l = Loose(holder);
  CElement* r = Loose(holder);
  CElement* u = Loose(holder);
  CElement* d = Loose(holder);
  x->left = l;
  x->right = r;
  x->up = u;
  x->down = d;
  AttachNeighbours(x);
  EXPECT_EQ(l->right, x);
  EXPECT_EQ(r->left, x);
  EXPECT_EQ(u->down, x);
  EXPECT_EQ(d->up, x);
  AttachNeighbours(nullptr);  // nothing to do
}

TEST(KopLinkPrimitives, UnlinkSidesBridgesTheChainsNamedByTheMask) {
  struct Case {
    LONG mask;
    bool leftBridged, rightBridged, upBridged, downBridged;
  };
  const Case cases[] = {
      {kKopSideLeft, true, false, false, false},  {kKopSideRight, false, true, false, false},
      {kKopSideUp, false, false, true, false},    {kKopSideDown, false, false, false, true},
      {kKopSideLeft | kKopSideRight, true, true, false, false},
      {kKopSideAll, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    std::vector<ComPtr<CKopElement>> holder;
    CElement* x = Loose(holder);
    CElement* l = Loose(holder);
    CElement* r = Loose(holder);
    CElement* u = Loose(holder);
    CElement* d = Loose(holder);
    x->left = l;
    x->right = r;
    x->up = u;
    x->down = d;
    AttachNeighbours(x);
    UnlinkSides(x, c.mask);
    // A side taken out leaves its link of x cleared and bridges the
    // neighbours across it; the other sides stay as they were.
    EXPECT_EQ(x->left, c.leftBridged ? nullptr : l);
    EXPECT_EQ(x->right, c.rightBridged ? nullptr : r);
    EXPECT_EQ(x->up, c.upBridged ? nullptr : u);
    EXPECT_EQ(x->down, c.downBridged ? nullptr : d);
    EXPECT_EQ(l->right, c.leftBridged ? r : x);
    EXPECT_EQ(r->left, c.rightBridged ? l : x);
    EXPECT_EQ(u->down, c.upBridged ? d : x);
    EXPECT_EQ(d->up, c.downBridged ? u : x);
  }
}

TEST(KopLinkPrimitives, IsSameObjectComparesComIdentity) {
  std::vector<ComPtr<CKopElement>> holder;
  CElement* a = Loose(holder);
  CElement* b = Loose(holder);
  ComPtr<IKopNavigator> aNavigator;
  ASSERT_EQ(a->Unknown()->QueryInterface(IKopNavigator::iid, aNavigator.PutVoid()), S_OK);
  EXPECT_TRUE(IsSameObject(a->Face(), aNavigator.Get()));
  EXPECT_FALSE(IsSameObject(a->Face(), b->Face()));
  EXPECT_TRUE(IsSameObject(nullptr, nullptr));
  EXPECT_FALSE(IsSameObject(a->Face(), nullptr));
  EXPECT_FALSE(IsSameObject(nullptr, b->Face()));
}

// Walks over links that run in a circle end and answer "none".
TEST(KopLinkPrimitives, WalksOverCircularLinksEnd) {
  std::vector<ComPtr<CKopElement>> holder;
  CElement* a = Loose(holder);
  CElement* b = Loose(holder);
  a->right = b;
  b->right = a;
  a->left = b;
  b->left = a;
  a->up = b;
  b->up = a;
  a->down = b;
  b->down = a;
  EXPECT_EQ(RowLast(a), nullptr);
  EXPECT_EQ(RowFirst(a), nullptr);
  EXPECT_EQ(ColumnTop(a), nullptr);
  EXPECT_EQ(ColumnBottom(a), nullptr);
  EXPECT_EQ(RowFirstPastStart(a), nullptr);
  EXPECT_FALSE(ReachesRightward(a, nullptr));
  EXPECT_EQ(COpenBranchExpert::FindColumnOpen(a), nullptr);
  EXPECT_EQ(COpenBranchExpert::FindBranchEndPoint(a), nullptr);
  EXPECT_EQ(COpenBranchExpert::AnalyseClose(a, b), nullptr);
  EXPECT_FALSE(COpenBranchExpert::IsAtOrLeftOf(nullptr, a));
  CElement* first = nullptr;
  CElement* last = nullptr;
  EXPECT_FALSE(COpenBranchExpert::FindOpenBranchRun(a, &first, &last));
  for (CElement* e : {a, b}) e->left = e->right = e->up = e->down = nullptr;
}

// The element lists of a network whose row runs in a circle end, and the
// iterator reports itself invalid; so do the condition members built on it.
TEST_F(KopLinks, ElementListsOfACircularRowEnd) {
  std::vector<CElement*> row = Row({Add(zemKOPContactElement, "a"), Add(zemKOPContactElement, "b")});
  Install();
  EXPECT_TRUE(CCondElemIterator(impl_).Valid());
  CElement *a = row[1], *b = row[2], *coil = row[3];
  b->right = a;  // b's right neighbour leads back to a
  EXPECT_FALSE(CCondElemIterator(impl_).Valid());
  EXPECT_FALSE(CCondElemIterator(impl_, true).Valid());
  SHORT count = 0;
  EXPECT_EQ(cond_->get_ActElementCount(&count), S_OK);
  b->right = coil;
}

// KopLinkElement(x, position): where the new element goes.
TEST_F(KopLinks, NewElementGoesBehindOrInFrontOfThePosition) {
  struct Case {
    const char* what;
    int position;  // index in the row start, a, b, coil
    LONG mark;
    const char* text;
  };
  const Case cases[] = {
      {"behind a contact", 1, 0, "a AND x AND b"},
      {"in front of a marked contact", 2, 1, "a AND x AND b"},
      {"in front of the first contact", 1, 1, "x AND a AND b"},
      {"the start element has no left neighbour: behind it", 0, 1, "x AND a AND b"},
      {"in front of the coil", 3, 1, "a AND b AND x"},
      {"behind the coil's left neighbour", 2, 0, "a AND b AND x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    std::vector<CElement*> row = Row({Add(zemKOPContactElement, "a"), Add(zemKOPContactElement, "b")});
    Install();
    CElement* x = NewContact("x");
    row[c.position]->insertBeforeMark = c.mark;
    KopLinkElement(x, row[c.position]);
    EXPECT_EQ(Text(), c.text);
    EXPECT_EQ(KopLinkFaults(impl_), "");
  }
}

TEST_F(KopLinks, AtTheStartANewElementGoesBehindALeadingOpenColumn) {
  // start - O1 - a - C1 - coil, with b below a: (a OR b) AND coil.
  CElement* start = Add(zemKOPStartElement);
  CElement* o1 = Add(zemKOPOpenElement);
  CElement* a = Add(zemKOPContactElement, "a");
  CElement* c1 = Add(zemKOPCloseElement);
  CElement* coil = Add(zemTargetElement, "A1");
  CElement* o2 = Add(zemKOPOpenElement);
  CElement* b = Add(zemKOPContactElement, "b");
  CElement* c2 = Add(zemKOPCloseElement);
  for (auto [l, r] : {std::pair{start, o1}, {o1, a}, {a, c1}, {c1, coil}, {o2, b}, {b, c2}})
    CKopNetworkBuilder::LinkRight(l, r);
  CKopNetworkBuilder::LinkDown(o1, o2);
  CKopNetworkBuilder::LinkDown(c1, c2);
  Install();
  CElement* x = NewContact("x");
  KopLinkElement(x, start);
  EXPECT_EQ(o1->right, x);
  EXPECT_EQ(x->right, a);
  // The insert-before mark of the Open directly behind the start counts
  // for nothing.
  CElement* y = NewContact("y");
  o1->insertBeforeMark = 1;
  KopLinkElement(y, o1);
  EXPECT_EQ(o1->right, y);
  EXPECT_EQ(y->right, x);
  EXPECT_EQ(Text(), "y AND x AND a OR b");
  EXPECT_EQ(KopLinkFaults(impl_), "");
}

TEST_F(KopLinks, AtTheStartANewElementGoesInFrontOfAnOpenThatTheCoilFollows) {
  // start - O1 - coil; below O1 a row b ending in an open branch.
  CElement* start = Add(zemKOPStartElement);
  CElement* o1 = Add(zemKOPOpenElement);
  CElement* coil = Add(zemTargetElement, "A1");
  CElement* o2 = Add(zemKOPOpenElement);
  CElement* b = Add(zemKOPContactElement, "b");
  CElement* end = Add(zemKOPOpenBranchElement);
  for (auto [l, r] : {std::pair{start, o1}, {o1, coil}, {o2, b}, {b, end}}) CKopNetworkBuilder::LinkRight(l, r);
  CKopNetworkBuilder::LinkDown(o1, o2);
  Install();
  CElement* x = NewContact("x");
  KopLinkElement(x, start);
  EXPECT_EQ(start->right, x);
  EXPECT_EQ(x->right, o1);
  EXPECT_EQ(KopLinkFaults(impl_), "");
}

TEST_F(KopLinks, DeletingAnElementDeletesItsRowToTheRight) {
  std::vector<CElement*> row = Row({Add(zemKOPContactElement, "a"), Add(zemKOPContactElement, "b"),
                                    Add(zemKOPContactElement, "c")});
  Install();
  ComPtr<IUnknown> keep(row[2]->Unknown());  // b
  row[2]->SetDeleted(true);
  EXPECT_FALSE(row[0]->IsDeleted());
  EXPECT_FALSE(row[1]->IsDeleted());
  EXPECT_TRUE(row[2]->IsDeleted());
  EXPECT_TRUE(row[3]->IsDeleted());
  EXPECT_TRUE(row[4]->IsDeleted());
  // Deleting does not bridge: the left neighbour loses its link.
  EXPECT_EQ(row[1]->right, nullptr);
  EXPECT_EQ(row[2]->left, nullptr);

  // Taking an element out first deletes it alone.
  SetUp();
  std::vector<CElement*> second = Row({Add(zemKOPContactElement, "a"), Add(zemKOPContactElement, "b")});
  Install();
  TakeOutKopElement(second[1]);
  EXPECT_TRUE(second[1]->IsDeleted());
  EXPECT_FALSE(second[2]->IsDeleted());
  EXPECT_EQ(Text(), "b");
}

TEST_F(KopLinks, ALongRowIsDeletedWithoutNesting) {
  std::vector<CElement*> middle;
  for (int i = 0; i < 20000; ++i) middle.push_back(Add(zemKOPContactElement));
  std::vector<CElement*> row = Row(middle);
  Install();
  ComPtr<IUnknown> keep(row[1]->Unknown());
  ComPtr<IUnknown> keepLast(row.back()->Unknown());
  impl_->DropNetwork();
  EXPECT_TRUE(row[1]->IsDeleted());
  EXPECT_TRUE(row.back()->IsDeleted());
}

// A counter box CTUD (input pins CD, R, LD, PV) behind a contact:
// start - a - CTUD - coil. Linking at an unwired pin takes the pin's operand
// away and hangs the new row in the open column at the start of the box's
// row, made when it is missing.
TEST_F(KopLinks, LinkingAtFreeBoxPinsBuildsTheirFeedingRows) {
  std::vector<CElement*> row = Row({Add(zemKOPContactElement, "a"), Add(test::IdOf("FunctionElement CTUD"))});
  Install();
  CElement *start = row[0], *a = row[1], *box = row[2];
  const std::vector<CElement*> pins = BoxInputPins(box);
  ASSERT_EQ(pins.size(), 4u);
  auto* cd = dynamic_cast<CKopConnect*>(pins[0]);
  auto* r = dynamic_cast<CKopConnect*>(pins[1]);
  ASSERT_TRUE(cd && r);
  EXPECT_EQ(cd->GetPinName(), "CD");
  EXPECT_EQ(r->GetPinName(), "R");
  ASSERT_NE(cd->Operand(), nullptr);
  VARIANT_BOOL pre = VARIANT_TRUE;
  ASSERT_EQ(cond_->get_HasPreConnectFunction(&pre), S_OK);
  EXPECT_EQ(pre, VARIANT_FALSE);

  CElement* x = NewContact("x");
  KopLinkElement(x, cd);
  CElement* open = start->right;
  ASSERT_TRUE(IsKopOpen(open));
  EXPECT_EQ(open->right, a);
  ASSERT_NE(open->down, nullptr);
  CElement* feedOpen = open->down;
  EXPECT_TRUE(IsKopOpen(feedOpen));
  EXPECT_EQ(feedOpen->right, x);
  EXPECT_EQ(x->right, cd);
  EXPECT_EQ(cd->GetLeft(), x);
  EXPECT_EQ(cd->up, box);
  EXPECT_EQ(box->down, nullptr);
  EXPECT_EQ(cd->Operand(), nullptr);
  EXPECT_TRUE(impl_->HoldsElement(open));
  EXPECT_TRUE(impl_->HoldsElement(feedOpen));
  EXPECT_EQ(KopLinkFaults(impl_), "");
  ASSERT_EQ(cond_->get_HasPreConnectFunction(&pre), S_OK);
  EXPECT_EQ(pre, VARIANT_TRUE);

  // The next pin's row hangs in the same column, below the row of the
  // earlier wired pin.
  CElement* y = NewContact("y");
  KopLinkElement(y, r);
  ASSERT_EQ(start->right, open);
  ASSERT_NE(feedOpen->down, nullptr);
  EXPECT_EQ(feedOpen->down->right, y);
  EXPECT_EQ(y->right, r);
  EXPECT_EQ(r->GetLeft(), y);
  EXPECT_EQ(COpenBranchExpert::LastWiredPin(box), r);
  EXPECT_EQ(COpenBranchExpert::FindColumnOpen(y), feedOpen->down);
  EXPECT_TRUE(COpenBranchExpert::BoxHasLaterWiredPin(box, box));
  EXPECT_FALSE(COpenBranchExpert::BoxHasLaterWiredPin(r, box));
  EXPECT_TRUE(COpenBranchExpert::IsEarlierPin(cd, r));
  EXPECT_FALSE(COpenBranchExpert::IsEarlierPin(r, cd));
  EXPECT_EQ(COpenBranchExpert::PreviousWiredPinSource(r, box), x);
  EXPECT_EQ(COpenBranchExpert::PreviousWiredPinSource(cd, box), a);
  EXPECT_EQ(KopLinkFaults(impl_), "");

  // A further element linked at a wired pin becomes the end of its row.
  CElement* z = NewContact("z");
  KopLinkElement(z, cd);
  EXPECT_EQ(x->right, z);
  EXPECT_EQ(z->right, cd);
  EXPECT_EQ(cd->GetLeft(), z);
  // And one linked behind the end of a feeding row feeds the pin too.
  CElement* w = NewContact("w");
  KopLinkElement(w, y);
  EXPECT_EQ(r->GetLeft(), w);
  EXPECT_EQ(KopLinkFaults(impl_), "");
  // The pre-connections are written inside the box's pins and read back.
  EXPECT_NE(XmlReadBack().find("<BX N=\"CTUD\">"), std::string::npos);
}

// A counter whose pin R is fed by its own row changes into a counter with
// fewer inputs: the wired pin moves to the new type's bool input R with its
// row, and the network is written and read back.
TEST_F(KopLinks, ABoxWithAWiredPinChangesTypeAndKeepsTheWire) {
  std::vector<CElement*> row = Row({Add(zemKOPContactElement, "a"), Add(test::IdOf("FunctionElement CTUD"))});
  Install();
  auto* box = dynamic_cast<CKopBox*>(row[2]);
  ASSERT_NE(box, nullptr);
  auto* r = dynamic_cast<CKopConnect*>(BoxInputPins(box)[1]);
  ASSERT_EQ(r->GetPinName(), "R");
  CElement* x = NewContact("x");
  KopLinkElement(x, r);
  ASSERT_NE(XmlReadBack().find("<BX N=\"CTUD\">"), std::string::npos);
  ASSERT_TRUE(box->ChangeType(test::IdOf("FunctionElement CTU")));
  ASSERT_EQ(box->Inputs()->GetCount(), 2);
  EXPECT_EQ(box->Inputs()->At(0), r);
  EXPECT_EQ(r->GetLeft(), x);
  EXPECT_EQ(KopLinkFaults(impl_), "");
  const std::string xml = XmlReadBack();
  EXPECT_NE(xml.find("<BX N=\"CTU\">"), std::string::npos) << xml;
  EXPECT_NE(xml.find("x"), std::string::npos) << xml;
}

// A parallel block (an Open heading its rows) linked at a free pin joins
// the open column at the start of the box's row as a whole.
TEST_F(KopLinks, LinkingAParallelBlockAtAFreePin) {
  std::vector<CElement*> row = Row({Add(test::IdOf("FunctionElement CTUD"))});
  Install();
  CElement *start = row[0], *box = row[1];
  CElement* pin = BoxInputPins(box)[0];
  // u OR v, closed: Os - u - Cs over Os2 - v - Cs2.
  CElement* os = NewKopStructural(impl_, zemKOPOpenElement);
  CElement* cs = NewKopStructural(impl_, zemKOPCloseElement);
  CElement* os2 = NewKopStructural(impl_, zemKOPOpenElement);
  CElement* cs2 = NewKopStructural(impl_, zemKOPCloseElement);
  CElement* u = NewContact("u");
  CElement* v = NewContact("v");
  for (auto [l, r] : {std::pair{os, u}, {u, cs}, {os2, v}, {v, cs2}}) CKopNetworkBuilder::LinkRight(l, r);
  CKopNetworkBuilder::LinkDown(os, os2);
  CKopNetworkBuilder::LinkDown(cs, cs2);
  KopLinkElement(os, pin);
  CElement* open = start->right;
  ASSERT_TRUE(IsKopOpen(open));
  EXPECT_EQ(open->right, box);
  EXPECT_EQ(open->down, os);
  EXPECT_EQ(os->down, os2);
  EXPECT_EQ(cs->right, pin);
  EXPECT_EQ(PinFeed(pin), cs);
  EXPECT_EQ(os->right, u);
  EXPECT_EQ(KopLinkFaults(impl_), "");
  EXPECT_NE(XmlReadBack().find("<BX N=\"CTUD\">"), std::string::npos);
}

}  // namespace kop_links_test
}  // namespace zem
