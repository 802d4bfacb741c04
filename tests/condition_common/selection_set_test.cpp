// The selection set: insertion order, marks, the owner and lock rules, the
// element fallbacks, rectangle selection, set algebra and the VARIANT form.
#include <gtest/gtest.h>

#include "condition/common/selection_set.h"
#include "platform/com/safearray.h"
#include "tests/condition_common/common_test_support.h"

namespace selection_set_test {

using namespace pel;
using namespace pel::test;

// A box with two operands, a contact, a LAD connection leading to the
// contact, and an operand of the connection (which has no figure).
struct Chart {
  // Declared first because the initialisers below call it; members are initialised in declaration
  // order.
  Elements els;
  FakeElement* box = els.Make(zemFunctionElement);
  FakeElement* op1 = els.Make(zemOperandElement, box);
  FakeElement* op2 = els.Make(zemOperandElement, box);
  FakeElement* contact = els.Make(zemKOPContactElement);
  FakeElement* connect = els.Make(zemKOPConnectElement);
  // Its owner is the connection, and neither of them gets a figure, so only the fallback can lead
  // to the contact.
  FakeElement* connOperand = els.Make(zemOperandElement, connect);
  FakeElement* locked = els.Make(zemKOPContactElement);
  // Takes ownership of the figures, so the raw pointers below hold only as long as the chart. It
  // is destroyed before els, so the figures go before the elements they refer to.
  CGraphic g{CElementAccess3::Instance()};
  CGraphicObj* fBox;
  CGraphicObj* fOp1;
  CGraphicObj* fOp2;
  CGraphicObj* fContact;
  CGraphicObj* fLocked;
  Chart() {
    connect->right_ = contact;
    // With the default rules this lock keeps the element out of a selection.
    locked->lock_ = zemLockElemNoSelect;
    // The order of these calls is the figure list's order, which SelectInRect follows: the box
    // comes before the contact although it lies to its right.
    fBox = g.Add(std::make_unique<TestFigure>(El(box), nullptr, CRect(100, 0, 200, 100)));
    // Both operands lie inside the box's rectangle, so a selection rectangle can hit the box and
    // its operands together.
    fOp1 = g.Add(std::make_unique<TestOperand>(El(op1), nullptr, CRect(110, 10, 150, 20)));
    fOp2 = g.Add(std::make_unique<TestOperand>(El(op2), nullptr, CRect(110, 30, 150, 40)));
    fContact = g.Add(std::make_unique<TestFigure>(El(contact), nullptr, CRect(0, 0, 80, 100)));
    fLocked = g.Add(std::make_unique<TestFigure>(El(locked), nullptr, CRect(300, 0, 380, 100)));
  }
  std::vector<CGraphicObj*> Members(const CSelectionSet& s) { return {s.begin(), s.end()}; }
};

TEST(SelectionSet, KeepsInsertionOrderAndMarksInStepWithMembership) {
  Chart c;
  CSelectionSet s(CElementAccess3::Instance());
  s.Add(c.fContact);
  s.Add(c.fOp2);
  s.Add(c.fOp1);
  // Adding a member again neither duplicates it nor moves it: the contact stays first.
  s.Add(c.fContact);
  EXPECT_EQ(c.Members(s), (std::vector<CGraphicObj*>{c.fContact, c.fOp2, c.fOp1}));
  EXPECT_EQ(s.GetFirstObject(), c.fContact);
  EXPECT_EQ(s.GetFirstElement(), El(c.contact));
  EXPECT_TRUE(c.fOp2->IsSelected());
  // The result is the number of members removed, so a second removal gives 0.
  EXPECT_EQ(s.Remove(c.fOp2), 1u);
  EXPECT_EQ(s.Remove(c.fOp2), 0u);
  EXPECT_FALSE(c.fOp2->IsSelected());
  s.Toggle(c.fContact);
  EXPECT_FALSE(c.fContact->IsSelected());
  EXPECT_EQ(c.Members(s), std::vector<CGraphicObj*>{c.fOp1});
  // Changes only the marks on the figures: the member stays in the set, and MarkAll can restore
  // its mark.
  s.UnmarkAll();
  EXPECT_FALSE(c.fOp1->IsSelected());
  EXPECT_EQ(s.GetCount(), 1u);
  s.MarkAll();
  EXPECT_TRUE(c.fOp1->IsSelected());
  s.Clear();
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_FALSE(c.fOp1->IsSelected());
  EXPECT_EQ(s.GetFirstObject(), nullptr);
  EXPECT_EQ(s.GetBounds(), CRect());
}

TEST(SelectionSet, AnOwnerCoversItsPartsAndLockedElementsStayOut) {
  Chart c;
  CSelectionSet s(CElementAccess3::Instance());
  s.Add(c.fOp1);
  s.Add(c.fContact);
  s.Add(c.fBox);  // takes the operand out
  // The operand was added first, but the box replaces it and goes to the end, not into the
  // operand's place.
  EXPECT_EQ(c.Members(s), (std::vector<CGraphicObj*>{c.fContact, c.fBox}));
  EXPECT_FALSE(c.fOp1->IsSelected());
  s.Add(c.fOp2);  // the box is selected: nothing changes
  EXPECT_EQ(s.GetCount(), 2u);
  EXPECT_FALSE(c.fOp2->IsSelected());
  // The refusal is silent: Add reports nothing, so only the membership shows it.
  s.Add(c.fLocked);
  EXPECT_FALSE(s.Contains(c.fLocked));

  // the other control's rules: no lock test, no owner cover
  CSelectionSet plain(CElementAccess3::Instance(), SelectionRules{false, false});
  plain.Add(c.fOp1);
  plain.Add(c.fBox);
  plain.Add(c.fLocked);
  EXPECT_EQ(c.Members(plain), (std::vector<CGraphicObj*>{c.fOp1, c.fBox, c.fLocked}));
}

TEST(SelectionSet, ElementsWithoutAFigureFallBackToOwnerOrConnectionTarget) {
  Chart c;
  FakeElement* loose = c.els.Make(zemOperandElement);  // no figure, no owner
  CGraphicObj* contactHit = c.fContact;
  struct Case {
    FakeElement* element;
    CGraphicObj* v3;  // with the fallback
    CGraphicObj* plain;
  };
  // The operand of the connection goes from its owner, the connection, to the contact on the
  // right, but only with the default rules. The contact is found directly under both rules, and
  // the loose operand under neither.
  for (const Case& k : {Case{c.contact, contactHit, contactHit}, Case{c.connOperand, contactHit, nullptr},
                        Case{loose, nullptr, nullptr}}) {
    CSelectionSet s(CElementAccess3::Instance());
    s.AddElement(El(k.element), c.g);
    EXPECT_EQ(s.GetFirstObject(), k.v3);
    CSelectionSet p(CElementAccess3::Instance(), SelectionRules{false, false});
    p.AddElement(El(k.element), c.g);
    EXPECT_EQ(p.GetFirstObject(), k.plain);
  }
  CSelectionSet s(CElementAccess3::Instance());
  // Toggling by element resolves to the same figure both times, so the second call removes what
  // the first added.
  s.Toggle(El(c.contact), c.g);
  s.Toggle(El(c.contact), c.g);
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_FALSE(c.fContact->IsSelected());
}

TEST(SelectionSet, SelectInRectAddsHitsInListOrderAndNothingForAnEmptyRectangle) {
  Chart c;
  CSelectionSet s(CElementAccess3::Instance());
  // reversed corners are normalised; the box's operands are covered by the box
  s.SelectInRect(c.g, 250, 50, 50, 5, false);
  // The rectangle becomes (50, 5) to (250, 50). The contact ends at x = 80 and is only partly
  // inside, so an overlap is enough; the locked figure starts at 300 and is missed.
  EXPECT_EQ(c.Members(s), (std::vector<CGraphicObj*>{c.fBox, c.fContact}));
  EXPECT_EQ(s.GetBounds(), CRect(0, 0, 200, 100));
  // The last argument asks for the set to be cleared first, and that happens even when the
  // rectangle can hit nothing.
  s.SelectInRect(c.g, 10, 10, 10, 90, true);  // zero width: cleared, nothing added
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_FALSE(c.fBox->IsSelected());
  s.Add(c.fOp1);
  // Without clearing, the operand keeps its place and the hit is appended. The rectangle ends at x
  // = 90, before the box at 100, so the box cannot take the operand out.
  s.SelectInRect(c.g, 0, 0, 90, 90, false);
  EXPECT_EQ(c.Members(s), (std::vector<CGraphicObj*>{c.fOp1, c.fContact}));
}

TEST(SelectionSet, UnionIntersectionAndDifferenceByIdentity) {
  Chart c;
  CSelectionSet a(CElementAccess3::Instance());
  a.Add(c.fContact);
  a.Add(c.fOp1);
  CSelectionSet b(CElementAccess3::Instance());
  b.Add(c.fOp2);
  b.Add(c.fContact);
  // The left set's members come first in their order, then those only the right set has: the
  // contact is in both and appears once.
  EXPECT_EQ(c.Members(a.Union(b)), (std::vector<CGraphicObj*>{c.fContact, c.fOp1, c.fOp2}));
  EXPECT_EQ(c.Members(a.Intersection(b)), std::vector<CGraphicObj*>{c.fContact});
  // What only a has, then what only b has; the shared contact drops out.
  EXPECT_EQ(c.Members(a.SymmetricDifference(b)), (std::vector<CGraphicObj*>{c.fOp1, c.fOp2}));
  EXPECT_TRUE(a.SymmetricDifference(a).IsEmpty());
  EXPECT_EQ(c.Members(a.Union(a)), c.Members(a));
  EXPECT_EQ(c.Members(a.Intersection(a)), c.Members(a));
  // sets made from others leave the members' marks alone when they go
  EXPECT_TRUE(c.fContact->IsSelected());
  EXPECT_TRUE(c.fOp1->IsSelected());
  // A copy has its own member list, so the removal leaves a with two members.
  CSelectionSet copy(a);
  copy.Remove(c.fOp1);
  EXPECT_EQ(a.GetCount(), 2u);
  copy = b;
  EXPECT_EQ(c.Members(copy), c.Members(b));
}

TEST(SelectionSet, VariantIsEmptyOneUnknownOrAnArrayInSetOrder) {
  Chart c;
  CSelectionSet s(CElementAccess3::Instance());
  tk::com::Variant v;
  ASSERT_EQ(s.GetSelectionVariant(&v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);

  s.Add(c.fContact);
  // Releases what the previous call stored before the variant is used as an output again.
  v.Clear();
  ASSERT_EQ(s.GetSelectionVariant(&v), S_OK);
  ASSERT_EQ(v.vt, VT_UNKNOWN);
  EXPECT_TRUE(tk::com::IsSameObject(v.punkVal, El(c.contact)));

  // A figure without an element still takes a place in the array, as a null entry, so array
  // positions match set positions.
  TestFigure noElement(nullptr, nullptr, CRect(0, 0, 1, 1));
  s.Add(&noElement);
  s.Add(c.fOp1);
  v.Clear();
  ASSERT_EQ(s.GetSelectionVariant(&v), S_OK);
  ASSERT_EQ(v.vt, VT_ARRAY | VT_UNKNOWN);
  // Both start at -1, a value neither bound may have here, so a failed query shows in the checks.
  LONG lower = -1, upper = -1;
  SafeArrayGetLBound(v.parray, 1, &lower);
  SafeArrayGetUBound(v.parray, 1, &upper);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 2);
  std::vector<IUnknown*> got;
  for (LONG i = 0; i <= upper; ++i) {
    IUnknown* p = nullptr;
    ASSERT_EQ(SafeArrayGetElement(v.parray, &i, &p), S_OK);
    got.push_back(p);
    // SafeArrayGetElement returns a counted reference. The pointers kept in got stay valid after
    // this because the array and the chart still hold the elements.
    if (p) p->Release();
  }
  EXPECT_TRUE(tk::com::IsSameObject(got[0], El(c.contact)));
  EXPECT_EQ(got[1], nullptr);
  EXPECT_TRUE(tk::com::IsSameObject(got[2], El(c.op1)));
  EXPECT_EQ(s.GetSelectionVariant(nullptr), E_POINTER);
  s.Clear();  // noElement leaves before it goes away
}

TEST(SelectionSet, TheEarlierControlsVariantHoldsDispatchPointers) {
  Chart c;
  // The third rule switches the variant from IUnknown to IDispatch pointers, for a single element
  // as well as for an array.
  CSelectionSet s(CElementAccess3::Instance(), SelectionRules{false, false, true});
  s.Add(c.fContact);
  tk::com::Variant v;
  ASSERT_EQ(s.GetSelectionVariant(&v), S_OK);
  ASSERT_EQ(v.vt, VT_DISPATCH);
  EXPECT_EQ(v.pdispVal, static_cast<IDispatch*>(c.contact));
  s.Add(c.fBox);
  v.Clear();
  ASSERT_EQ(s.GetSelectionVariant(&v), S_OK);
  ASSERT_EQ(v.vt, VT_ARRAY | VT_DISPATCH);
  // The second member added, the box, is at index 1 because the array starts at 0.
  LONG index = 1;
  IDispatch* second = nullptr;
  ASSERT_EQ(SafeArrayGetElement(v.parray, &index, &second), S_OK);
  EXPECT_EQ(second, static_cast<IDispatch*>(c.box));
  if (second) second->Release();
}

}  // namespace selection_set_test
