// Removal of LAD elements: which elements may go, what each removal does to
// the rows and columns around the element, and the condition's removal
// members (RemoveMany, RemoveManyEx, CanRemoveMany) with undo and redo,
// events, the structure lock, online mode and clones.
#include "condition/model/elements/kop_remove.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "condition/model/document/condition.h"
#include "condition/model/elements/kop_box.h"
#include "condition/model/elements/kop_elements.h"
#include "condition/model/elements/kop_links.h"
#include "condition/model/factories/kop_builder.h"
#include "platform/com/com.h"
#include "platform/com/errorinfo.h"
#include "platform/com/safearray.h"
#include "tests/condition/condition_test_support.h"

namespace zem {
namespace kop_remove_test {

using tk::com::Bstr;
using tk::com::ComPtr;
using zem::test::kShortCore;
using zem::test::KopLinkFaults;
using Rules = CRmKopElementStrategy;

std::string Doc(const std::string& network) { return "<DC Co=\"\"><Z9>" + network + "</Z9></DC>"; }
std::string C(const std::string& text) { return "<C><O N=\"" + text + "\"/></C>"; }
std::string Group(const char* tag, std::initializer_list<std::string> items) {
  std::string out = std::string("<") + tag + ">";
  for (const std::string& item : items) out += item;
  return out + "</" + tag + ">";
}
std::string And(std::initializer_list<std::string> items) { return Group("AN", items); }
std::string Or(std::initializer_list<std::string> items) { return Group("OR", items); }
std::string Coil(const std::string& in) { return "<A N=\"=\"><LI>" + in + "</LI><I><O N=\"A1\"/></I></A>"; }

std::string LastError() {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, &info) != S_OK || !info) return "";
  Bstr text;
  info->GetDescription(&text);
  return tk::com::BstrToUtf8(text);
}

using EventLog = test::ConditionEventLog;
using test::ElementArray;

class KopRemove : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CCondition::Create(ICondition3::iid, cond_.PutVoid()), S_OK);
    impl_ = static_cast<CCondition*>(cond_.Get());
    net_ = std::make_unique<test::KopNet>(impl_);
  }
  void Load(const std::string& network) {
    ASSERT_EQ(cond_->SetXmlString(static_cast<StringOptionsConstants>(kShortCore), Bstr(Doc(network))), S_OK);
  }
  std::string Text() { return test::KopLogicText(cond_.Get()); }
  std::string Xml() {
    Bstr text;
    cond_->GetXmlString(static_cast<StringOptionsConstants>(kShortCore), &text);
    return tk::com::BstrToUtf8(text);
  }
  // The element of the network with that name (KopElementName), the
  // `nth` one of them (from 0).
  CElement* Named(const std::string& name, int nth = 0) {
    for (CElement* e : test::KopElementsReached(impl_))
      if (test::KopElementName(e) == name && nth-- == 0) return e;
    ADD_FAILURE() << "no element " << name << "\n" << test::KopLinkDump(impl_);
    return nullptr;
  }
  CElement* Add(LONG elementId, const char* text = nullptr) { return net_->Add(elementId, text); }
  static void Row(std::initializer_list<CElement*> row) { test::KopNet::Row(row); }
  static void Column(std::initializer_list<CElement*> column) { test::KopNet::Column(column); }
  void Install() { net_->Install(); }
  CElement* NewContact(const char* text) { return net_->NewContact(text); }
  EventLog* Listen() {
    log_ = tk::com::MakeComObject<EventLog>();
    ComPtr<IConnectionPointContainer> container = cond_.As<IConnectionPointContainer>();
    ComPtr<IConnectionPoint> point;
    EXPECT_EQ(container->FindConnectionPoint(_IConditionEvents3::iid, &point), S_OK);
    DWORD cookie = 0;
    EXPECT_EQ(point->Advise(log_->GetUnknown(), &cookie), S_OK);
    return log_.Get();
  }

  ComPtr<ICondition3> cond_;
  CCondition* impl_ = nullptr;
  std::unique_ptr<test::KopNet> net_;
  ComPtr<EventLog> log_;
};

// (a OR b) AND c
const std::string kParallelThenSeries = Coil(And({Or({C("a"), C("b")}), C("c")}));

// ---- which elements may go ----------------------------------------------------------

TEST_F(KopRemove, WhichElementsOfAParallelBlockMayGo) {
  Load(kParallelThenSeries);
  struct Case {
    const char* element;
    int nth;
    bool can;
  };
  const Case cases[] = {
      {"5", 0, false},    // the start element
      {"6", 0, false},    // the top Open: its rows have content
      {"6", 1, false},    // a lower Open whose row has content
      {"7", 0, true},     // the top close of a two-entry column
      {"7", 1, true},     // a lower close
      {"2:a", 0, true},   // the only contact of the top branch
      {"2:b", 0, true},   // the only contact of the lower branch
      {"2:c", 0, true},   // a contact in series
      {"121:A1", 0, true},  // the coil
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.element) + " #" + std::to_string(c.nth));
    EXPECT_EQ(Rules::KopCanRemoveElement(Named(c.element, c.nth)), c.can);
  }
  // With the structure locked nothing may go.
  ASSERT_EQ(cond_->put_Lock(zemLockStructure), S_OK);
  EXPECT_FALSE(Rules::KopCanRemoveElement(Named("2:b")));
  EXPECT_EQ(Rules::KopRemoveElement(Named("2:b"), impl_), nullptr);
  EXPECT_EQ(Text(), "(a OR b )AND c");
}

TEST_F(KopRemove, AnEmptyCoilIsNeverRemovable) {
  Load("<A N=\"\"><LI/><OA/></A>");
  EXPECT_FALSE(Rules::KopCanRemoveElement(Named(std::to_string(zemTargetElementEMPTY))));
  EXPECT_FALSE(Rules::KopCanRemoveElement(nullptr));
}

// start - O1 - a - (end point) - coil, with an empty open row below O1 whose
// end hangs from the end point.
struct EmptyOpenRow {
  CElement *start, *o1, *a, *point, *coil, *o2, *end;
};

EmptyOpenRow BuildEmptyOpenRow(test::KopNet& net) {
  EmptyOpenRow n{net.Add(zemKOPStartElement), net.Add(zemKOPOpenElement), net.Add(zemKOPContactElement, "a"),
                 net.Add(zemKOPOpenBranchElement), net.Add(zemTargetElement, "A1"), net.Add(zemKOPOpenElement),
                 net.Add(zemKOPOpenBranchElement)};
  test::KopNet::Row({n.start, n.o1, n.a, n.point, n.coil});
  test::KopNet::Row({n.o2, n.end});
  test::KopNet::Column({n.o1, n.o2});
  test::KopNet::Column({n.point, n.end});
  net.Install();
  return n;
}

TEST_F(KopRemove, AnEmptyOpenRowMayGoWithItsOpenAndEnd) {
  EmptyOpenRow n = BuildEmptyOpenRow(*net_);
  EXPECT_TRUE(Rules::KopCanRemoveElement(n.o1));      // its column: itself and one empty row
  EXPECT_TRUE(Rules::KopCanRemoveElement(n.o2));      // its row is empty
  EXPECT_TRUE(Rules::KopCanRemoveElement(n.end));     // the open branch is empty
  EXPECT_FALSE(Rules::KopCanRemoveElement(n.point));  // its left neighbour is no Open
  EXPECT_EQ(KopLinkFaults(impl_), "");
}

TEST_F(KopRemove, ATopCloseOfALongColumnMayGoWhileFewerThanTwoClosesLieBelowIt) {
  Load(Coil(Or({C("a"), C("b"), C("d")})));
  CElement* top = Named("7");
  EXPECT_FALSE(Rules::KopCanRemoveElement(top));
  EXPECT_TRUE(Rules::CanRemoveClose(Named("7", 1)));  // a lower close
  // With the last row open only one close lies below the top.
  Load(Coil(Or({C("a"), C("b"), And({C("d"), "<OB/>"})})));
  EXPECT_TRUE(Rules::KopCanRemoveElement(Named("7")));
}

// ---- what each removal does ----------------------------------------------------------

TEST_F(KopRemove, RemovingElementsOfParallelBlocks) {
  struct Case {
    const char* what;
    std::string network;
    const char* victim;
    const char* text;    // the logic afterwards
    const char* result;  // the element the removal names
  };
  const Case cases[] = {
      {"the only contact of the lower branch: the block dissolves", kParallelThenSeries, "2:b", "a AND c", "2:a"},
      {"the only contact of the top branch: the lower branch takes its place", kParallelThenSeries, "2:a",
       "b AND c", "2:b"},
      {"a contact in series", kParallelThenSeries, "2:c", "a OR b", "7"},
      {"between a branch start and a nested block: the open columns merge",
       Coil(Or({And({C("e"), Or({C("x"), C("y")})}), C("z")})), "2:e", "(x OR y )OR z", "6"},
      {"between two closes: the close columns merge", Coil(Or({And({Or({C("x"), C("y")}), C("e")}), C("z")})),
       "2:e", "(x OR y )OR z", "7"},
      // (the removal names the close, which went as an open-branch element)
      {"the top close: the lower branch becomes an open branch", kParallelThenSeries, "7", "a AND c OR b AND #1#",
       "9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load(c.network);
    CElement* victim = Named(c.victim);
    ComPtr<IUnknown> keep(victim->Unknown());
    CElement* result = Rules::KopRemoveElement(victim, impl_);
    EXPECT_TRUE(victim->IsDeleted());
    EXPECT_EQ(Text(), c.text) << test::KopLinkDump(impl_);
    EXPECT_EQ(test::KopElementName(result), c.result);
    EXPECT_EQ(KopLinkFaults(impl_), "");
  }
}

TEST_F(KopRemove, RemovingAnEmptyOpenRow) {
  for (int victim = 0; victim < 3; ++victim) {
    SCOPED_TRACE(victim);
    SetUp();
    EmptyOpenRow n = BuildEmptyOpenRow(*net_);
    // The top Open, the lower Open or the end: the empty row, its Open and
    // the pass-through element it hung from go together.
    CElement* chosen = victim == 0 ? n.o1 : victim == 1 ? n.o2 : n.end;
    EXPECT_EQ(Rules::KopRemoveElement(chosen, impl_), n.a);
    EXPECT_EQ(Text(), "a");
    EXPECT_EQ(KopLinkFaults(impl_), "");
    for (CElement* gone : {n.o1, n.o2, n.end, n.point}) EXPECT_TRUE(gone->IsDeleted());
    EXPECT_EQ(n.start->right, n.a);
    EXPECT_EQ(n.a->right, n.coil);
  }
}

TEST_F(KopRemove, RemovingTheOnlyContactInFrontOfAPassThroughEndTurnsTheEndsIntoCloses) {
  // start - O1 - e - (point) - coil; the row O2 - f ends below the point.
  CElement *start = Add(zemKOPStartElement), *o1 = Add(zemKOPOpenElement), *e = Add(zemKOPContactElement, "e"),
           *point = Add(zemKOPOpenBranchElement), *coil = Add(zemTargetElement, "A1");
  CElement *o2 = Add(zemKOPOpenElement), *f = Add(zemKOPContactElement, "f"), *end = Add(zemKOPOpenBranchElement);
  Row({start, o1, e, point, coil});
  Row({o2, f, end});
  Column({o1, o2});
  Column({point, end});
  Install();
  ASSERT_TRUE(Rules::KopCanRemoveElement(e));
  EXPECT_EQ(Rules::KopRemoveElement(e, impl_), f);
  EXPECT_EQ(Text(), "f");
  EXPECT_EQ(KopLinkFaults(impl_), "");
}

// The only element of a top branch whose close has an open branch end
// below it may go only when a lower row closes into the same column.
TEST_F(KopRemove, TheOnlyElementOfATopBranchAboveAnOpenEnd) {
  for (const bool closingRow : {false, true}) {
    SCOPED_TRACE(closingRow ? "a row below closes there" : "only the open row");
    SetUp();
    CElement *start = Add(zemKOPStartElement), *o1 = Add(zemKOPOpenElement), *e = Add(zemKOPContactElement, "e"),
             *c1 = Add(zemKOPCloseElement), *coil = Add(zemTargetElement, "A1");
    CElement *o2 = Add(zemKOPOpenElement), *f = Add(zemKOPContactElement, "f"), *end = Add(zemKOPOpenBranchElement);
    Row({start, o1, e, c1, coil});
    Row({o2, f, end});
    if (closingRow) {
      CElement *o3 = Add(zemKOPOpenElement), *b = Add(zemKOPContactElement, "b"), *c2 = Add(zemKOPCloseElement);
      Row({o3, b, c2});
      Column({o1, o2, o3});
      Column({c1, end, c2});
    } else {
      Column({o1, o2});
      Column({c1, end});
    }
    Install();
    EXPECT_EQ(KopLinkFaults(impl_), "");
    EXPECT_EQ(Rules::KopCanRemoveElement(e), closingRow);
    if (!closingRow) continue;
    // The closing row moves up into the removed row's place.
    Rules::KopRemoveElement(e, impl_);
    EXPECT_EQ(Text(), "b OR f AND #1#");
    EXPECT_EQ(KopLinkFaults(impl_), "");
  }
}

// The element between a pass-through open-branch element and a close: the
// open branch end that hung from it moves into the close column, directly
// below the close.
TEST_F(KopRemove, RemovingTheElementBehindAPassThroughEnd) {
  // start - O1 - a - P - e - C1 - coil; O2 - b - C2 closes below C1;
  // O3 - c - end hangs from P.
  CElement *start = Add(zemKOPStartElement), *o1 = Add(zemKOPOpenElement), *a = Add(zemKOPContactElement, "a"),
           *p = Add(zemKOPOpenBranchElement), *e = Add(zemKOPContactElement, "e"), *c1 = Add(zemKOPCloseElement),
           *coil = Add(zemTargetElement, "A1");
  CElement *o2 = Add(zemKOPOpenElement), *b = Add(zemKOPContactElement, "b"), *c2 = Add(zemKOPCloseElement);
  CElement *o3 = Add(zemKOPOpenElement), *c = Add(zemKOPContactElement, "c"), *end = Add(zemKOPOpenBranchElement);
  Row({start, o1, a, p, e, c1, coil});
  Row({o2, b, c2});
  Row({o3, c, end});
  Column({o1, o2, o3});
  Column({c1, c2});
  Column({p, end});
  Install();
  ASSERT_EQ(KopLinkFaults(impl_), "");
  ASSERT_TRUE(Rules::KopCanRemoveElement(e));
  EXPECT_EQ(Rules::KopRemoveElement(e, impl_), c1);
  EXPECT_TRUE(p->IsDeleted());
  EXPECT_EQ(a->right, c1);
  EXPECT_EQ(c1->down, end);
  EXPECT_EQ(end->down, c2);
  EXPECT_EQ(KopLinkFaults(impl_), "");
}

TEST_F(KopRemove, RemovingALowerCoilOfSeveral) {
  // a drives two coils: start - a - O1 - A1, and O2 - A2 below O1.
  CElement *start = Add(zemKOPStartElement), *a = Add(zemKOPContactElement, "a"), *o1 = Add(zemKOPOpenElement),
           *coil1 = Add(zemTargetElement, "A1");
  CElement *o2 = Add(zemKOPOpenElement), *coil2 = Add(zemTargetElement, "A2");
  Row({start, a, o1, coil1});
  Row({o2, coil2});
  Column({o1, o2});
  Install();
  ASSERT_TRUE(Rules::KopCanRemoveElement(coil2));
  // The lower coil goes with its row's Open; the column that is left with
  // one entry goes too, and the first coil follows a directly.
  EXPECT_EQ(Rules::KopRemoveElement(coil2, impl_), coil1);
  for (CElement* gone : {o1, o2, coil2}) EXPECT_TRUE(gone->IsDeleted());
  EXPECT_EQ(a->right, coil1);
  EXPECT_EQ(Text(), "a");
  EXPECT_EQ(KopLinkFaults(impl_), "");
}

// ---- box pins ------------------------------------------------------------------------

// start - a - CTUD - coil, with x feeding pin CD and y feeding pin R.
class KopRemoveBox : public KopRemove {
 protected:
  void Build() {
    start = Add(zemKOPStartElement);
    a = Add(zemKOPContactElement, "a");
    box = Add(test::IdOf("FunctionElement CTUD"));
    coil = Add(zemTargetElement, "A1");
    Row({start, a, box, coil});
    Install();
    const std::vector<CElement*> pins = BoxInputPins(box);
    ASSERT_EQ(pins.size(), 4u);
    cd = dynamic_cast<CKopConnect*>(pins[0]);
    r = dynamic_cast<CKopConnect*>(pins[1]);
    ASSERT_TRUE(cd && r);
    x = NewContact("x");
    y = NewContact("y");
    KopLinkElement(x, cd);
    KopLinkElement(y, r);
    ASSERT_EQ(KopLinkFaults(impl_), "");
    ASSERT_EQ(cd->GetLeft(), x);
    ASSERT_EQ(r->GetLeft(), y);
  }
  SHORT OpenEnds() {
    SHORT n = -1;
    EXPECT_EQ(cond_->get_OpenBranchesInClone(&n), S_OK);
    return n;
  }

  CElement *start = nullptr, *a = nullptr, *box = nullptr, *coil = nullptr, *x = nullptr, *y = nullptr;
  CKopConnect *cd = nullptr, *r = nullptr;
};

TEST_F(KopRemoveBox, RemovingTheOnlyElementOfAFeedingRowGivesThePinAnOperandAgain) {
  Build();
  CElement* open = start->right;
  CElement* xOpen = x->left;
  CElement* yOpen = y->left;
  ASSERT_TRUE(Rules::KopCanRemoveElement(x));
  EXPECT_EQ(Rules::KopRemoveElement(x, impl_), open);
  EXPECT_FALSE(cd->IsConnected());
  EXPECT_NE(cd->Operand(), nullptr);
  EXPECT_EQ(cd->left, nullptr);
  EXPECT_EQ(cd->up, nullptr);
  EXPECT_TRUE(xOpen->IsDeleted());
  EXPECT_EQ(open->down, yOpen);  // the row's Open left the column
  EXPECT_EQ(KopLinkFaults(impl_), "");
  // The last feeding row goes with the column at the start of the row.
  EXPECT_EQ(Rules::KopRemoveElement(y, impl_), a);
  EXPECT_NE(r->Operand(), nullptr);
  EXPECT_TRUE(open->IsDeleted());
  EXPECT_EQ(start->right, a);
  EXPECT_EQ(KopLinkFaults(impl_), "");
  VARIANT_BOOL pre = VARIANT_TRUE;
  ASSERT_EQ(cond_->get_HasPreConnectFunction(&pre), S_OK);
  EXPECT_EQ(pre, VARIANT_FALSE);
}

TEST_F(KopRemoveBox, RemovingAPinsWireLeavesItsRowAsAnOpenBranch) {
  Build();
  ASSERT_TRUE(Rules::KopCanRemoveElement(r));
  CElement* end = Rules::KopRemoveElement(r, impl_);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->ElementId(), zemKOPOpenBranchElement);
  EXPECT_EQ(y->right, end);
  EXPECT_NE(end->up, nullptr);  // it hangs from the row above
  EXPECT_FALSE(r->IsConnected());
  EXPECT_NE(r->Operand(), nullptr);
  EXPECT_EQ(r->left, nullptr);
  EXPECT_TRUE(cd->IsConnected());
  EXPECT_EQ(OpenEnds(), 1);
  EXPECT_EQ(KopLinkFaults(impl_), "");
  // An unwired pin has nothing to remove.
  EXPECT_EQ(Rules::RemovePinWire(r, impl_), nullptr);
}

TEST_F(KopRemoveBox, RemovingABoxTurnsItsFeedingRowsIntoOpenBranchesBesideIt) {
  Build();
  ComPtr<IUnknown> keepBox(box->Unknown());
  ComPtr<IUnknown> keepPin(cd->Unknown());
  ASSERT_TRUE(Rules::KopCanRemoveElement(box));
  EXPECT_EQ(Rules::KopRemoveElement(box, impl_), a);
  EXPECT_TRUE(box->IsDeleted());
  EXPECT_TRUE(cd->IsDeleted());  // the pins went with their box
  // Both rows end in open branches that hang from one new open-branch
  // element behind a, in front of the coil.
  CElement* point = a->right;
  ASSERT_TRUE(IsKopOpenBranch(point));
  EXPECT_EQ(point->right, coil);
  ASSERT_TRUE(IsKopOpenBranch(x->right));
  ASSERT_TRUE(IsKopOpenBranch(y->right));
  EXPECT_EQ(point->down, x->right);
  EXPECT_EQ(x->right->down, y->right);
  EXPECT_EQ(OpenEnds(), 2);
  EXPECT_EQ(KopLinkFaults(impl_), "");
  EXPECT_EQ(Text(), "a OR x AND #1# OR y AND #1#");
}

// The open branch in front of a box hung there only because a later pin of
// the box was wired; once that pin's row is gone, it hangs behind the box.
TEST_F(KopRemoveBox, OpenEndsInFrontOfTheBoxMoveBehindItWhenTheLastWireGoes) {
  start = Add(zemKOPStartElement);
  CElement* o1 = Add(zemKOPOpenElement);
  a = Add(zemKOPContactElement, "a");
  box = Add(test::IdOf("FunctionElement CTUD"));
  coil = Add(zemTargetElement, "A1");
  Row({start, o1, a, box, coil});
  Install();
  r = dynamic_cast<CKopConnect*>(BoxInputPins(box)[1]);
  x = NewContact("x");
  KopLinkElement(x, r);
  // The open row c, directly below o1.
  CElement* o2 = NewKopStructural(impl_, zemKOPOpenElement);
  CElement* c = NewContact("c");
  CElement* end = Rules::CreateOpenBranchElement(impl_);
  Row({o2, c, end});
  o2->up = o1;
  o2->down = o1->down;
  AttachNeighbours(o2);
  Rules::AttachOpenBranchEnd(end, impl_);
  CElement* before = end->up;
  ASSERT_TRUE(IsKopOpenBranch(before));
  ASSERT_EQ(before->right, box);
  ASSERT_EQ(KopLinkFaults(impl_), "");

  EXPECT_EQ(Rules::KopRemoveElement(x, impl_), c);
  EXPECT_TRUE(before->IsDeleted());
  EXPECT_EQ(a->right, box);
  CElement* behind = box->right;
  ASSERT_TRUE(IsKopOpenBranch(behind));
  EXPECT_EQ(behind->right, coil);
  EXPECT_EQ(behind->down, end);
  EXPECT_EQ(end->up, behind);
  EXPECT_NE(r->Operand(), nullptr);
  EXPECT_EQ(OpenEnds(), 1);
  EXPECT_EQ(KopLinkFaults(impl_), "");
}

TEST_F(KopRemoveBox, TheConditionJudgesPinsThroughTheirOperands) {
  Build();
  const std::vector<CElement*> pins = BoxInputPins(box);
  auto* ld = dynamic_cast<CKopConnect*>(pins[2]);
  ASSERT_TRUE(ld && ld->Operand());
  // The operand of a free pin stands for the pin; a wired pin stands for
  // itself.
  for (CElement* named : {static_cast<CElement*>(ld->Operand()), static_cast<CElement*>(cd)}) {
    ElementArray selection({named}, false);
    VARIANT_BOOL can = VARIANT_FALSE;
    ASSERT_EQ(cond_->CanRemoveMany(selection.Get(), &can), S_OK);
    EXPECT_EQ(can, VARIANT_TRUE);
  }
}

// Removing a box through the condition is one undoable edit: its wired
// pins' rows become open branches beside it, and undo brings back the box
// with its pre-connections (compared by the network's XML).
TEST_F(KopRemoveBox, RemoveManyOfABoxWithWiredPinsUndoesAndRedoes) {
  Build();
  const auto options = static_cast<StringOptionsConstants>(test::kShortCore);
  const auto xml = [&] {
    Bstr text;
    EXPECT_EQ(cond_->GetXmlString(options, &text), S_OK);
    return tk::com::BstrToUtf8(text);
  };
  const std::string before = xml();
  ASSERT_NE(before.find("<BX N=\"CTUD\">"), std::string::npos);
  ElementArray selection({box}, false);
  VARIANT_BOOL can = VARIANT_FALSE;
  ASSERT_EQ(cond_->CanRemoveMany(selection.Get(), &can), S_OK);
  EXPECT_EQ(can, VARIANT_TRUE);
  ASSERT_EQ(cond_->RemoveMany(selection.Get()), S_OK);
  const std::string after = xml();
  EXPECT_EQ(after.find("<BX"), std::string::npos);
  EXPECT_EQ(OpenEnds(), 2);
  EXPECT_EQ(KopLinkFaults(impl_), "");
  ComPtr<IZemUndoManager> undo;
  ASSERT_EQ(cond_->get_UndoManager(&undo), S_OK);
  ASSERT_EQ(undo->Undo(0), S_OK);
  EXPECT_EQ(xml(), before);
  EXPECT_EQ(KopLinkFaults(impl_), "");
  ASSERT_EQ(undo->Redo(0), S_OK);
  EXPECT_EQ(xml(), after);
  EXPECT_EQ(KopLinkFaults(impl_), "");
}

// ---- the condition's members ----------------------------------------------------------

TEST_F(KopRemove, RemoveManyIsOneUndoableEdit) {
  Load(kParallelThenSeries);
  EventLog* log = Listen();
  CElement* b = Named("2:b");
  b->SetID(41);  // the text gave it none
  const LONG bId = b->Id();
  ElementArray selection({b}, false);
  ASSERT_EQ(cond_->RemoveMany(selection.Get()), S_OK);
  EXPECT_EQ(Text(), "a AND c");
  EXPECT_EQ(log->events,
            (std::vector<std::string>{"before", "content", "deleted " + std::to_string(bId), "after"}));
  EXPECT_EQ(KopLinkFaults(impl_), "");

  ComPtr<IZemUndoManager> undo;
  ASSERT_EQ(cond_->get_UndoManager(&undo), S_OK);
  Bstr description;
  ASSERT_EQ(undo->get_Description(0, &description), S_OK);
  EXPECT_EQ(tk::com::BstrToUtf8(description), "KOP-Element löschen");
  ASSERT_EQ(undo->Undo(0), S_OK);
  EXPECT_EQ(Text(), "(a OR b )AND c");
  EXPECT_EQ(KopLinkFaults(impl_), "");
  ASSERT_EQ(undo->Redo(0), S_OK);
  EXPECT_EQ(Text(), "a AND c");
  EXPECT_EQ(KopLinkFaults(impl_), "");
}

TEST_F(KopRemove, RemoveManyExNamesTheElementThatTakesTheRemovedOnesPlace) {
  Load(kParallelThenSeries);
  CElement* a = Named("2:a");
  Named("2:b")->SetID(41);
  const LONG bId = 41;
  ComPtr<IConditionElement> byId;
  ASSERT_EQ(cond_->LookUp(bId, &byId), S_OK);
  // An element named by a VARIANT array.
  ElementArray selection({Named("2:b")}, true);
  ComPtr<IConditionElement> current;
  ASSERT_EQ(cond_->RemoveManyEx(selection.Get(), &current), S_OK);
  ASSERT_TRUE(current);
  EXPECT_TRUE(IsSameObject(current.Get(), a->Unknown()));
  EXPECT_EQ(cond_->LookUp(bId, &byId), S_FALSE);  // the removed contact left the index
}

TEST_F(KopRemove, ASelectionIsRemovedInPasses) {
  Load(Coil(And({Or({C("a"), C("b")}), C("c"), C("d")})));
  EventLog* log = Listen();
  CElement* b = Named("2:b");
  CElement* d = Named("2:d");
  b->SetID(41);
  d->SetID(42);
  const LONG bId = b->Id(), dId = d->Id();
  // The contact's operand stands for nothing here (only a pin's does); the
  // same contact named twice counts once.
  CElement* operandOfD = static_cast<CSimpleObject*>(d)->InstanceOperand();
  ElementArray selection({d, b, operandOfD, d}, false);
  VARIANT_BOOL can = VARIANT_FALSE;
  ASSERT_EQ(cond_->CanRemoveMany(selection.Get(), &can), S_OK);
  EXPECT_EQ(can, VARIANT_TRUE);
  ASSERT_EQ(cond_->RemoveMany(selection.Get()), S_OK);
  EXPECT_EQ(Text(), "a AND c");
  EXPECT_EQ(log->events, (std::vector<std::string>{"before", "content", "deleted " + std::to_string(bId),
                                                   "deleted " + std::to_string(dId), "after"}));
  ComPtr<IZemUndoManager> undo;
  ASSERT_EQ(cond_->get_UndoManager(&undo), S_OK);
  Bstr description;
  ASSERT_EQ(undo->get_Description(0, &description), S_OK);
  EXPECT_EQ(tk::com::BstrToUtf8(description), "KOP-Elemente löschen");
  ASSERT_EQ(undo->Undo(0), S_OK);
  EXPECT_EQ(Text(), "(a OR b )AND c AND d");
}

TEST_F(KopRemove, ALoneCoilIsEmptiedNotRemoved) {
  Load(Coil(C("a")));
  ElementArray coil({Named("121:A1")}, false);
  ASSERT_EQ(cond_->RemoveMany(coil.Get()), S_OK);
  EXPECT_EQ(Xml(), Doc("<A N=\"\"><LI><C IF=\"y\"><O N=\"a\"/></C></LI><OA/></A>"));
  EXPECT_EQ(KopLinkFaults(impl_), "");
  // An empty lone coil: no command at all.
  ElementArray empty({Named(std::to_string(zemTargetElementEMPTY))}, false);
  EXPECT_EQ(cond_->RemoveMany(empty.Get()), E_FAIL);
  ComPtr<IZemUndoManager> undo;
  ASSERT_EQ(cond_->get_UndoManager(&undo), S_OK);
  ASSERT_EQ(undo->Undo(0), S_OK);
  EXPECT_EQ(Xml(), Doc(Coil("<C IF=\"y\"><O N=\"a\"/></C>")));
  // In a selection with other elements the main coil is emptied as well.
  Load(Coil(And({C("a"), C("b")})));
  ElementArray both({Named("2:b"), Named("121:A1")}, false);
  ASSERT_EQ(cond_->RemoveMany(both.Get()), S_OK);
  EXPECT_EQ(Xml(), Doc("<A N=\"\"><LI><C IF=\"y\"><O N=\"a\"/></C></LI><OA/></A>"));
}

TEST_F(KopRemove, RemovalArgumentsAndRefusals) {
  Load(kParallelThenSeries);
  CElement* b = Named("2:b");
  ElementArray selection({b}, false);
  VARIANT_BOOL can = VARIANT_TRUE;
  // Arguments.
  VARIANT number;
  VariantInit(&number);
  number.vt = VT_I4;
  EXPECT_EQ(cond_->RemoveMany(number), E_INVALIDARG);
  EXPECT_EQ(LastError(), "Invalid parameter type!");
  VARIANT noArray;
  VariantInit(&noArray);
  noArray.vt = VT_ARRAY | VT_UNKNOWN;
  EXPECT_EQ(cond_->CanRemoveMany(noArray, &can), E_INVALIDARG);
  EXPECT_EQ(LastError(), "Cannot access array!");
  SAFEARRAYBOUND bounds[2] = {{1, 0}, {1, 0}};
  VARIANT square;
  VariantInit(&square);
  square.vt = VT_ARRAY | VT_UNKNOWN;
  square.parray = SafeArrayCreate(VT_UNKNOWN, 2, bounds);
  EXPECT_EQ(cond_->RemoveMany(square), E_INVALIDARG);
  EXPECT_EQ(LastError(), "Array has more than one dimension!");
  VariantClear(&square);
  EXPECT_EQ(cond_->CanRemoveMany(selection.Get(), nullptr), E_POINTER);
  EXPECT_EQ(LastError(), "Invalid pointer pbCanDo!");
  EXPECT_EQ(cond_->RemoveManyEx(selection.Get(), nullptr), E_POINTER);
  EXPECT_EQ(LastError(), "Invalid pointer ppCndElem!");
  // A single element as VT_UNKNOWN.
  VARIANT single;
  VariantInit(&single);
  single.vt = VT_UNKNOWN;
  single.punkVal = b->Unknown();
  EXPECT_EQ(cond_->CanRemoveMany(single, &can), S_OK);
  EXPECT_EQ(can, VARIANT_TRUE);
  // Nothing removable: the start element, an element of another condition,
  // an element the client may not read.
  ComPtr<ICondition3> other;
  ASSERT_EQ(CCondition::Create(ICondition3::iid, other.PutVoid()), S_OK);
  ASSERT_EQ(other->SetXmlString(static_cast<StringOptionsConstants>(kShortCore), Bstr(Doc(kParallelThenSeries))),
            S_OK);
  CElement* otherB = nullptr;
  for (CElement* e : test::KopElementsReached(static_cast<CCondition*>(other.Get())))
    if (test::KopElementName(e) == "2:b") otherB = e;
  ASSERT_NE(otherB, nullptr);
  ElementArray foreign({otherB}, false);
  ElementArray start({Named("5")}, false);
  for (const VARIANT* v : {&start.Get(), &foreign.Get()}) {
    EXPECT_EQ(cond_->CanRemoveMany(*v, &can), S_FALSE);
    EXPECT_EQ(can, VARIANT_FALSE);
    EXPECT_EQ(cond_->RemoveMany(*v), S_FALSE);
  }
  b->SetLockOptions(zemLockElemNoRead);
  EXPECT_EQ(cond_->RemoveMany(selection.Get()), S_FALSE);
  b->SetLockOptions(0);
  EXPECT_EQ(Text(), "(a OR b )AND c");
  // The structure lock: nothing happens and the answer is not written.
  ASSERT_EQ(cond_->put_Lock(zemLockStructure), S_OK);
  can = 7;
  EXPECT_EQ(cond_->CanRemoveMany(selection.Get(), &can), S_FALSE);
  EXPECT_EQ(can, 7);
  EXPECT_EQ(cond_->RemoveMany(selection.Get()), S_FALSE);
  ComPtr<IConditionElement> current;
  EXPECT_EQ(cond_->RemoveManyEx(selection.Get(), &current), S_FALSE);
  ASSERT_EQ(cond_->put_Lock(zemLockNothing), S_OK);
  // Online.
  ASSERT_EQ(cond_->put_WorkMode(zemOnline), S_OK);
  EXPECT_EQ(cond_->RemoveMany(selection.Get()), E_FAIL);
  EXPECT_EQ(LastError(), "Not allowed in online state!");
  EXPECT_EQ(cond_->CanRemoveMany(selection.Get(), &can), E_FAIL);
  EXPECT_EQ(can, VARIANT_FALSE);
  EXPECT_EQ(Text(), "(a OR b )AND c");
}

TEST_F(KopRemove, ClonesRefuseRemovalsAndAnswerTheirQuestions) {
  Load(Coil(Or({C("a"), And({C("b"), "<OB/>"})})));
  EventLog* log = Listen();
  ComPtr<CCondition> clone = impl_->CreateClone();
  ASSERT_TRUE(clone);
  EXPECT_TRUE(clone->IsClone());
  EXPECT_EQ(clone->AllowedEffects(), 3);
  Bstr xml;
  ASSERT_EQ(clone->GetXmlString(static_cast<StringOptionsConstants>(kShortCore), &xml), S_OK);
  EXPECT_EQ(tk::com::BstrToUtf8(xml), Xml());
  // Every removal member refuses before looking at its arguments.
  VARIANT none;
  VariantInit(&none);
  EXPECT_EQ(clone->RemoveMany(none), E_ACCESSDENIED);
  EXPECT_EQ(clone->RemoveManyEx(none, nullptr), E_ACCESSDENIED);
  EXPECT_EQ(clone->CanRemoveMany(none, nullptr), E_ACCESSDENIED);
  EXPECT_EQ(clone->SetXmlString(static_cast<StringOptionsConstants>(0), Bstr("")), E_ACCESSDENIED);
  ComPtr<IZemUndoManager> undo;
  EXPECT_EQ(clone->get_UndoManager(&undo), E_ACCESSDENIED);
  // Its elements refuse changes too.
  ComPtr<IConditionElement> start;
  ASSERT_EQ(clone->get_StartElement(&start), S_OK);
  EXPECT_EQ(start->put_Hostdata(Bstr("x")), E_ACCESSDENIED);
  // The questions are answered.
  VARIANT_BOOL has = VARIANT_FALSE;
  EXPECT_EQ(clone->get_HasCloneStartElement(&has), S_OK);
  EXPECT_EQ(has, VARIANT_TRUE);
  EXPECT_EQ(clone->get_HasCloneTargetAssignElement(&has), S_OK);
  EXPECT_EQ(has, VARIANT_TRUE);
  clone->SetCloneParts(false, false);
  EXPECT_EQ(clone->get_HasCloneStartElement(&has), S_OK);
  EXPECT_EQ(has, VARIANT_FALSE);
  EXPECT_EQ(clone->get_HasCloneTargetAssignElement(&has), S_OK);
  EXPECT_EQ(has, VARIANT_FALSE);
  SHORT open = 0;
  EXPECT_EQ(clone->get_OpenBranchesInClone(&open), S_OK);
  EXPECT_EQ(open, 1);
  EXPECT_EQ(clone->get_HasCloneStartElement(nullptr), E_POINTER);
  EXPECT_EQ(clone->get_OpenBranchesInClone(nullptr), E_POINTER);
  // Making the clone fired nothing on the source.
  EXPECT_EQ(log->events, std::vector<std::string>{});
}

TEST_F(KopRemove, PreConnectionAndDragElement) {
  Load(kParallelThenSeries);
  VARIANT_BOOL has = VARIANT_TRUE;
  EXPECT_EQ(cond_->get_HasPreConnectFunction(&has), S_OK);
  EXPECT_EQ(has, VARIANT_FALSE);
  EXPECT_EQ(cond_->get_HasPreConnectFunction(nullptr), E_POINTER);
  EXPECT_EQ(cond_->GetDragElement(nullptr), E_POINTER);
  ComPtr<IConditionElement> drag;
  EXPECT_EQ(cond_->GetDragElement(&drag), S_OK);
  EXPECT_FALSE(drag);
  CElement* b = Named("2:b");
  impl_->SetDragElement(b);
  EXPECT_EQ(cond_->GetDragElement(&drag), S_OK);
  EXPECT_TRUE(IsSameObject(drag.Get(), b->Unknown()));
  drag = nullptr;
  // A removed element is no longer dragged.
  ElementArray selection({b}, false);
  ASSERT_EQ(cond_->RemoveMany(selection.Get()), S_OK);
  EXPECT_EQ(impl_->DragElementPart(), nullptr);
}

}  // namespace kop_remove_test
}  // namespace zem
