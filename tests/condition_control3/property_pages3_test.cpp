// The version-3 control's property pages as a property frame reaches them:
// created by class id from the registered module, opened on two controls
// of the module hosted in a view, editing both at once.
#include <filesystem>
#include <string>
#include <vector>

#include "condition/common/prop_strings.h"
#include "platform/ui/control_host.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/window_image.h"
#include "tests/condition_common/control_page_support.h"
#include "tests/condition_control3/control3_test_support.h"
#include "tests/ui/gui_lsan.h"
#include "tests/ui/gui_test.h"

namespace property_pages3_test {

using control3_support::ComPtr;
using control_page_support::OpenPage;
using control_page_support::PageView;
using tk::com::Variant;
using namespace pelctl;

class PropertyPages3 : public WithFrame {
 protected:
  void SetUp() override {
    WithFrame::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(view.Create(&frame, CRect(0, 0, 480, 360), WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST));
    Pump();
    // Beside the page: the two controls it edits, each showing a condition.
    for (UINT id : {1u, 2u}) {
      const int top = 175 + static_cast<int>(id - 1) * 110;
      ASSERT_EQ(view.controls.CreateControl(CLSID_ZemOcx3, CRect(10, top, 470, top + 100), id), S_OK);
      controls[id - 1] = view.controls.GetControlInterface<IZemOcx3>(id);
      ASSERT_TRUE(controls[id - 1]);
      conditions[id - 1] = control3_support::LadCondition(id == 1 ? "A1 := E1 AND E2" : "A2 := E3 OR E4");
      ASSERT_EQ(controls[id - 1]->putref_Condition(conditions[id - 1].Get()), S_OK);
    }
  }
  void TearDown() override {
    page.Close();
    for (auto& c : controls) c.Reset();
    for (auto& c : conditions) c.Reset();
    if (!IsSkipped()) view.controls.DestroyAllControls();
    WithFrame::TearDown();
  }
  void Open(REFCLSID clsid) { page.Open(clsid, frame, {controls[0].Get(), controls[1].Get()}); }
  LONG Number(int which, const char* property) {
    Variant v;
    EXPECT_EQ(pel::GetPropertyByName(controls[which].Get(), property, &v), S_OK);
    EXPECT_EQ(v.ChangeType(VT_I4), S_OK);
    return v.lVal;
  }

  PageView view;
  ComPtr<IZemOcx3> controls[2];
  ComPtr<ICondition3> conditions[2];
  OpenPage page;
};

TEST_F(PropertyPages3, ThePresentationPageEditsTwoControlsAndWritesOnlyWhatWasTouched) {
  ASSERT_EQ(controls[0]->put_LineWidth(2), S_OK);
  ASSERT_EQ(controls[1]->put_LineWidth(3), S_OK);
  ASSERT_EQ(controls[1]->put_OperandMaxLines(4), S_OK);
  Open(CLSID_Z9ZEMOCX3PPG2);
  // Differing values show an empty field, agreeing ones their value.
  EXPECT_EQ(page.Text(pel::kPageLineWidth), "");
  EXPECT_EQ(page.Text(pel::kPageCharsPerLine), "10");
  EXPECT_EQ(page.Text(pel::kPageMaxLines), "");
  ASSERT_TRUE(page.Type(pel::kPageLineWidth, " 7 "));
  EXPECT_EQ(page.page->IsPageDirty(), S_OK);
  view.Invalidate();
  Pump();
  const std::string folder = std::string(TK_ARTIFACTS_DIR) + "/condition_control3";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(SaveWindowImage(&frame, folder + "/presentation_page.png"));

  ASSERT_EQ(page.page->Apply(), S_OK);
  EXPECT_EQ(page.page->IsPageDirty(), S_FALSE);
  EXPECT_EQ(Number(0, "LineWidth"), 7);
  EXPECT_EQ(Number(1, "LineWidth"), 7);
  // The untouched empty field left the differing values alone.
  EXPECT_EQ(Number(0, "OperandMaxLines"), 2);
  EXPECT_EQ(Number(1, "OperandMaxLines"), 4);
  EXPECT_TRUE(page.site->dialogs->messages.empty());
}

// The page checks its fields against bounds of its own, with the range
// message, and then changes nothing; a value within them that a control
// refuses is reported with the control's reason and changes nothing either.
TEST_F(PropertyPages3, ThePresentationPageChecksItsOwnBounds) {
  const std::vector<pel::PageRange> bounds = {{pel::kPageLineWidth, "LineWidth", 0, 1000},
                                              {pel::kPageCharsPerLine, "OperandCharsPerLine", 0, 255},
                                              {pel::kPageMaxLines, "OperandMaxLines", 0, 10}};
  for (std::size_t i = 0; i < bounds.size(); ++i) {
    EXPECT_EQ(PresentationPageRanges()[i].id, bounds[i].id);
    EXPECT_EQ(PresentationPageRanges()[i].lower, bounds[i].lower) << bounds[i].property;
    EXPECT_EQ(PresentationPageRanges()[i].upper, bounds[i].upper) << bounds[i].property;
  }
  Open(CLSID_Z9ZEMOCX3PPG2);
  struct Case {
    int id;
    const char* text;
    const char* message;  // empty: accepted
  };
  const Case cases[] = {
      {pel::kPageMaxLines, "11", "Valid values for \"OperandMaxLines\" are the numbers from 0 to 10."},
      {pel::kPageCharsPerLine, "256", "Valid values for \"OperandCharsPerLine\" are the numbers from 0 to 255."},
      {pel::kPageLineWidth, "1001", "Valid values for \"LineWidth\" are the numbers from 0 to 1000."},
      {pel::kPageLineWidth, "4294967301", "\"LineWidth\""},  // 2^32 + 5 must not wrap to 5
      {pel::kPageLineWidth, "1e2", "\"LineWidth\""},
      {pel::kPageLineWidth, "12a", "\"LineWidth\""},
      {pel::kPageMaxLines, "", "\"OperandMaxLines\""},
      {pel::kPageMaxLines, "10", ""},
      {pel::kPageCharsPerLine, "255", ""},
      {pel::kPageLineWidth, " 1000 ", ""},
      {pel::kPageLineWidth, "-0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    page.site->dialogs->messages.clear();
    ASSERT_TRUE(page.Type(c.id, c.text));
    if (*c.message == 0) {
      EXPECT_EQ(page.page->Apply(), S_OK);
      EXPECT_TRUE(page.site->dialogs->messages.empty());
      continue;
    }
    const LONG lines = Number(1, "OperandMaxLines");
    EXPECT_EQ(page.page->Apply(), E_UNEXPECTED);
    EXPECT_TRUE(page.site->dialogs->Said(c.message));
    EXPECT_EQ(page.page->IsPageDirty(), S_OK);
    EXPECT_EQ(Number(1, "OperandMaxLines"), lines);
    ASSERT_TRUE(page.Type(c.id, "6"));  // a good value again for the next case
    ASSERT_EQ(page.page->Apply(), S_OK);
  }
  EXPECT_EQ(Number(1, "OperandMaxLines"), 10);
  EXPECT_EQ(Number(1, "OperandCharsPerLine"), 255);
  EXPECT_EQ(Number(1, "LineWidth"), 0);

  // Two fields out of bounds: the first in the page's order is named.
  page.site->dialogs->messages.clear();
  ASSERT_TRUE(page.Type(pel::kPageMaxLines, "11"));
  ASSERT_TRUE(page.Type(pel::kPageLineWidth, "1001"));
  EXPECT_EQ(page.page->Apply(), E_UNEXPECTED);
  EXPECT_EQ(page.site->dialogs->messages.size(), 1u);
  EXPECT_TRUE(page.site->dialogs->Said("\"LineWidth\""));
  ASSERT_TRUE(page.Type(pel::kPageMaxLines, "6"));
  ASSERT_TRUE(page.Type(pel::kPageLineWidth, "0"));
  ASSERT_EQ(page.page->Apply(), S_OK);

  // 3 characters per line pass the page; the controls refuse them and say so.
  page.site->dialogs->messages.clear();
  ASSERT_TRUE(page.Type(pel::kPageCharsPerLine, "3"));
  EXPECT_EQ(page.page->Apply(), E_FAIL);
  EXPECT_TRUE(page.site->dialogs->Said("OperandCharsPerLine: Value out of range!"));
  EXPECT_EQ(page.page->IsPageDirty(), S_OK);
  for (int which : {0, 1}) EXPECT_EQ(Number(which, "OperandCharsPerLine"), 255);
}

TEST_F(PropertyPages3, TheControlsGiveTheirEnumeratedPropertiesDisplayStrings) {
  for (auto& control : controls) control_page_support::ExpectPropertyBrowsing(control.Get());
}

TEST_F(PropertyPages3, TheDefaultPageShowsNoChoiceForDifferingValuesAndLocksBothControls) {
  ASSERT_EQ(controls[1]->put_Appearance(1), S_OK);
  Open(CLSID_Z9ZEMOCX3PPG);
  EXPECT_EQ(page.items->GetComboSel(pel::kPageAppearance), -1);
  EXPECT_EQ(page.items->GetComboSel(pel::kPageBorderStyle), 0);
  EXPECT_EQ(page.items->IsDlgButtonChecked(pel::kPageLocked), 0u);
  // Applying untouched writes nothing.
  ASSERT_EQ(page.page->Apply(), S_OK);
  EXPECT_EQ(Number(0, "Appearance"), 0);
  EXPECT_EQ(Number(1, "Appearance"), 1);

  ASSERT_TRUE(tk::ui::testing::ClickCheckBox(*page.items, pel::kPageLocked));
  ASSERT_TRUE(tk::ui::testing::ChooseListEntry(*page.items, pel::kPageAppearance, 1));
  ASSERT_EQ(page.page->Apply(), S_OK);
  for (auto& control : controls) {
    VARIANT_BOOL locked = VARIANT_FALSE;
    ASSERT_EQ(control->get_Locked(&locked), S_OK);
    EXPECT_EQ(locked, VARIANT_TRUE);
    LONG appearance = 0;
    ASSERT_EQ(control->get_Appearance(&appearance), S_OK);
    EXPECT_EQ(appearance, 1);
  }
  EXPECT_TRUE(page.site->dialogs->messages.empty());
}

}  // namespace property_pages3_test
