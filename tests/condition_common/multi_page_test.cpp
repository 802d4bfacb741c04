// The multi-object property page: common values, change marks, validation
// and applying by name to every object.
#include <gtest/gtest.h>

#include <map>

#include "condition/common/multi_page.h"
#include "condition/common/number_text.h"
#include "tests/condition_common/common_test_support.h"

namespace multi_page_test {

using namespace pel;
using pel::test::PropertyObject;
using tk::com::ComPtr;

using Dialog = pel::test::PageDialog;

// Runs a small property page against two recording objects, a fake dialog and a status sink, and
// checks what is shown, marked and written. Attaching the dialog loads the values the objects have
// in common into the controls. A test then changes the dialog's recorded state and reports it with
// OnControlChange, which marks the control and tells the sink. Apply validates first, writes
// marked controls to both objects by property name and clears the marks; a refused validation
// leaves objects and marks alone.
class Site : public IPageStatusSink {
 public:
  std::vector<DWORD> statuses;
  void OnStatusChange(DWORD flags) override { statuses.push_back(flags); }
};

// A page of three controls whose line width must lie in 0..1000.
class Page : public CComMultiPPG {
 public:
  Page()
      : CComMultiPPG(139, 140, 141, 143,
                     {{135, "Appearance", PageControlKind::comboBox},
                      {137, "Enabled", PageControlKind::checkBox},
                      {202, "LineWidth", PageControlKind::edit}}) {}
  int validations = 0;

 protected:
  // Loading goes control by control, so a property that differs or is missing affects its own
  // control and not the others.
  HRESULT LoadValues() override {
    for (int id : {135, 137, 202}) LoadControl(id);
    return S_OK;
  }
  HRESULT ApplyValues() override {
    for (int id : {135, 137, 202}) ApplyControl(id);
    return S_OK;
  }
  // An unmarked width passes without a look at its text. Differing widths leave the field empty,
  // and an empty text is refused by the parser, so without this test a page with mixed widths
  // could not apply a change to another control.
  HRESULT Validate() override {
    ++validations;
    if (!Row(202)->modified) return S_OK;
    return ParseNumberText(Dialog()->GetText(202), 0, 1000, false, true, true) == 0 ? S_OK : E_FAIL;
  }
};

// The type tag and the union member have to agree, as readers choose the member by the tag.
tk::com::Variant I4(LONG v) {
  tk::com::Variant x;
  x.vt = VT_I4;
  x.lVal = v;
  return x;
}

// The values are keyed by number: 1 holds Appearance, 4 Enabled and 5 LineWidth. Enabled is the
// same in both objects, while the arguments decide whether the other two differ.
struct Fixture {
  ComPtr<PropertyObject> a = tk::com::MakeComObject<PropertyObject>();
  ComPtr<PropertyObject> b = tk::com::MakeComObject<PropertyObject>();
  Page page;
  Dialog dialog;
  Site site;
  Fixture(LONG appearanceA, LONG appearanceB, LONG widthA, LONG widthB) {
    a->values[1] = I4(appearanceA);
    b->values[1] = I4(appearanceB);
    a->values[4] = I4(1);
    b->values[4] = I4(1);
    a->values[5] = I4(widthA);
    b->values[5] = I4(widthB);
    IUnknown* objects[] = {static_cast<IDispatch*>(a.Get()), static_cast<IDispatch*>(b.Get())};
    page.SetSite(&site);
    page.SetObjects(2, objects);
    // Comes last, because attaching fills the controls and needs the objects to be set by then.
    page.AttachDialog(&dialog);
  }
  // Loading the page already calls the objects, so the records are emptied before a test checks
  // that Apply made no calls.
  void ClearCalls() {
    a->calls.clear();
    b->calls.clear();
  }
};

// Appearance 0 against 1 and width 2 against 3 have no common value, so nothing is selected and
// the text is empty. Applying that state must not overwrite the two different values, which is why
// control marks decide what is written.
TEST(MultiPage, DifferingValuesShowNothingAndUntouchedControlsWriteNothing) {
  Fixture f(0, 1, 2, 3);
  EXPECT_EQ(f.dialog.selections.count(135), 0u);  // combo keeps its (empty) selection
  EXPECT_EQ(f.dialog.texts[202], "");
  EXPECT_EQ(f.dialog.checks[137], 1);
  f.ClearCalls();
  EXPECT_EQ(f.page.Apply(), S_OK);
  EXPECT_TRUE(f.a->calls.empty());
  EXPECT_TRUE(f.b->calls.empty());
  EXPECT_EQ(f.a->values[1].lVal, 0);
  EXPECT_EQ(f.b->values[1].lVal, 1);
}

TEST(MultiPage, AChangedControlIsWrittenToEveryObjectAndTheMarksClear) {
  Fixture f(0, 1, 2, 3);
  EXPECT_EQ(f.page.IsPageDirty(), S_FALSE);
  f.dialog.selections[135] = 1;
  f.page.OnControlChange(135);
  EXPECT_EQ(f.page.IsPageDirty(), S_OK);
  // One further status arrives per reported change: two are recorded after the first change and
  // three after the second.
  EXPECT_EQ(f.site.statuses, (std::vector<DWORD>{3, 3}));
  f.dialog.texts[202] = "  5 ";
  f.page.OnControlChange(202);
  EXPECT_EQ(f.site.statuses.size(), 3u);
  ASSERT_EQ(f.page.Apply(), S_OK);
  EXPECT_EQ(f.a->values[1].lVal, 1);
  EXPECT_EQ(f.b->values[1].lVal, 1);
  // the edit text goes as text; the object converts it when it wants
  EXPECT_EQ(f.a->values[5].vt, VT_BSTR);
  EXPECT_EQ(tk::com::BstrToUtf8(f.b->values[5].bstrVal), "  5 ");
  EXPECT_EQ(f.page.IsPageDirty(), S_FALSE);
  for (const PageControlRow& r : f.page.Table()) EXPECT_FALSE(r.modified) << r.id;
}

// The bounds include 1000, so 1001 is the first refused width. Validation runs before the first
// write, hence no object is left half changed, and the mark stays so that the user can correct the
// text and apply again.
TEST(MultiPage, RefusedValidationWritesNothingAndKeepsThePageDirty) {
  Fixture f(1, 1, 2, 2);
  EXPECT_EQ(f.dialog.selections[135], 1);
  EXPECT_EQ(f.dialog.texts[202], "2");
  f.dialog.texts[202] = "1001";
  f.page.OnControlChange(202);
  f.ClearCalls();
  EXPECT_EQ(f.page.Apply(), E_UNEXPECTED);
  EXPECT_TRUE(f.a->calls.empty());
  EXPECT_EQ(f.page.IsPageDirty(), S_OK);
  EXPECT_EQ(f.a->values[5].lVal, 2);
}

TEST(MultiPage, AnObjectWithoutThePropertyDisablesItsControlAndCheckStatesApply) {
  Fixture f(0, 0, 2, 2);
  f.b->ids.erase("Enabled");
  // Emptied so that the entries seen below come from attaching again, which reloads the controls
  // without b's "Enabled". A control whose property both objects have gets no entry.
  f.dialog.enabled.clear();
  f.page.DetachDialog();
  f.page.AttachDialog(&f.dialog);
  EXPECT_EQ(f.dialog.enabled[137], false);
  EXPECT_EQ(f.dialog.enabled.count(135), 0u);

  f.dialog.checks[137] = 0;
  f.page.OnControlChange(137);
  EXPECT_EQ(f.page.ApplyControl(137), E_FAIL);  // b cannot take it; a still gets it
  EXPECT_EQ(f.a->values[4].lVal, 0);
  f.dialog.checks[137] = 2;  // indeterminate: skipped
  EXPECT_EQ(f.page.ApplyControl(137), S_FALSE);
}

// This page has neither objects nor a dialog. A change reported in that state leaves the page
// clean, so filling controls during set-up does not count as an edit.
TEST(MultiPage, ChangesBeforeInitialisationLeaveNoMarksAndShowNeedsADialog) {
  Page page;
  page.OnControlChange(135);
  EXPECT_EQ(page.IsPageDirty(), S_FALSE);
  EXPECT_EQ(page.Show(1), E_UNEXPECTED);
  EXPECT_EQ(page.Help(), E_FAIL);
  EXPECT_EQ(page.SetObjects(1, nullptr), E_POINTER);
  tk::com::Variant v;
  EXPECT_EQ(page.CommonValue("Appearance", &v), S_OK);  // no objects: empty
  EXPECT_EQ(v.vt, VT_EMPTY);
}

// The two "ab" strings are separate allocations, so they are equal by content and not by pointer.
// Two empty values count as the same.
TEST(MultiPageValues, SameValueRules) {
  tk::com::Variant s1, s2, s3;
  s1.vt = s2.vt = s3.vt = VT_BSTR;
  s1.bstrVal = tk::com::Utf8ToBstr("ab");
  s2.bstrVal = tk::com::Utf8ToBstr("ab");
  s3.bstrVal = tk::com::Utf8ToBstr("abc");
  EXPECT_TRUE(SamePropertyValue(s1, s2));
  EXPECT_FALSE(SamePropertyValue(s1, s3));
  EXPECT_TRUE(SamePropertyValue(I4(4), I4(4)));
  EXPECT_FALSE(SamePropertyValue(I4(4), I4(5)));
  tk::com::Variant e1, e2;
  EXPECT_TRUE(SamePropertyValue(e1, e2));
  tk::com::Variant d1(2.5), d2(2.5);
  EXPECT_TRUE(SamePropertyValue(d1, d2));
  EXPECT_FALSE(SamePropertyValue(I4(4), d1));
}

}  // namespace multi_page_test
