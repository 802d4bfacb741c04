// The earlier control's property pages as a property frame reaches them:
// created by class id from the registered module and opened on two
// version-2 controls hosted in a view.
#include <string>

#include "condition/common/prop_strings.h"
#include "condition/control2/zem_ocx.h"
#include "platform/ui/control_host.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/testing/ui_testing.h"
#include "tests/condition_common/control_page_support.h"
#include "tests/ui/gui_lsan.h"
#include "tests/ui/gui_test.h"

namespace property_pages2_test {

using control_page_support::OpenPage;
using control_page_support::PageView;
using tk::com::ComPtr;
using tk::com::Variant;

class PropertyPages2 : public WithFrame {
 protected:
  void SetUp() override {
    WithFrame::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(view.Create(&frame, CRect(0, 0, 480, 360), WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST));
    Pump();
    for (UINT id : {1u, 2u}) {
      const int top = 200 + static_cast<int>(id - 1) * 70;
      ASSERT_EQ(view.controls.CreateControl(CLSID_ZemOcx2, CRect(20, top, 240, top + 60), id), S_OK);
      controls[id - 1] = view.controls.GetControlInterface<IZemOcx2>(id);
      ASSERT_TRUE(controls[id - 1]);
    }
  }
  void TearDown() override {
    page.Close();
    for (auto& c : controls) c.Reset();
    if (!IsSkipped()) view.controls.DestroyAllControls();
    WithFrame::TearDown();
  }
  LONG Number(int which, const char* property) {
    Variant v;
    EXPECT_EQ(pel::GetPropertyByName(controls[which].Get(), property, &v), S_OK);
    EXPECT_EQ(v.ChangeType(VT_I4), S_OK);
    return v.lVal;
  }

  PageView view;
  ComPtr<IZemOcx2> controls[2];
  OpenPage page;
};

// The page checks its fields against bounds of its own, narrower than the
// properties' for the zoom factor and the lines, wider below for the
// characters per line: 1001 and 4 as zoom and 11 lines are refused with
// the range message and change nothing; 3 characters per line pass the page
// and the controls refuse them, which the page reports.
TEST_F(PropertyPages2, ThePresentationPageChecksItsOwnBounds) {
  ASSERT_EQ(controls[0]->put_ZoomFactor(100), S_OK);
  ASSERT_EQ(controls[1]->put_ZoomFactor(150), S_OK);
  ASSERT_EQ(controls[0]->put_OperandCharsPerLine(10), S_OK);
  page.Open(CLSID_Z9ZEMOCXPPG2, frame, {controls[0].Get(), controls[1].Get()});
  EXPECT_EQ(page.Text(pel::kPageZoomFactor), "");

  struct Case {
    int id;
    const char* text;
    const char* message;
  };
  const Case refused[] = {
      {pel::kPageZoomFactor, "1001", "Valid values for \"ZoomFactor\" are the numbers from 5 to 1000."},
      {pel::kPageZoomFactor, "4", "Valid values for \"ZoomFactor\" are the numbers from 5 to 1000."},
      {pel::kPageMaxLines, "11", "Valid values for \"OperandMaxLines\" are the numbers from 0 to 10."},
      {pel::kPageCharsPerLine, "256", "Valid values for \"OperandCharsPerLine\" are the numbers from 0 to 255."},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.text);
    page.site->dialogs->messages.clear();
    ASSERT_TRUE(page.Type(c.id, c.text));
    EXPECT_EQ(page.page->Apply(), E_UNEXPECTED);
    EXPECT_TRUE(page.site->dialogs->Said(c.message));
    EXPECT_EQ(page.page->IsPageDirty(), S_OK);
    EXPECT_EQ(Number(1, "ZoomFactor"), 150);
    EXPECT_EQ(Number(1, "OperandMaxLines"), 2);
    EXPECT_EQ(Number(1, "OperandCharsPerLine"), 10);
    // The field back to what the controls hold, for the next case.
    const char* held = c.id == pel::kPageMaxLines ? "2" : c.id == pel::kPageZoomFactor ? "150" : "10";
    ASSERT_TRUE(page.Type(c.id, held));
    ASSERT_EQ(page.page->Apply(), S_OK);
  }

  page.site->dialogs->messages.clear();
  ASSERT_TRUE(page.Type(pel::kPageCharsPerLine, "3"));
  EXPECT_EQ(page.page->Apply(), E_FAIL);
  EXPECT_TRUE(page.site->dialogs->Said("OperandCharsPerLine: Value out of range!"));
  EXPECT_EQ(Number(0, "OperandCharsPerLine"), 10);
  EXPECT_EQ(page.page->IsPageDirty(), S_OK);

  ASSERT_TRUE(page.Type(pel::kPageCharsPerLine, "12"));
  ASSERT_TRUE(page.Type(pel::kPageZoomFactor, "1000"));
  ASSERT_TRUE(page.Type(pel::kPageMaxLines, "10"));
  ASSERT_EQ(page.page->Apply(), S_OK);
  for (int which : {0, 1}) {
    EXPECT_EQ(Number(which, "ZoomFactor"), 1000);
    EXPECT_EQ(Number(which, "OperandCharsPerLine"), 12);
    EXPECT_EQ(Number(which, "OperandMaxLines"), 10);
  }
  EXPECT_EQ(page.page->IsPageDirty(), S_FALSE);
}

TEST_F(PropertyPages2, TheControlsGiveTheirEnumeratedPropertiesDisplayStrings) {
  for (auto& control : controls) control_page_support::ExpectPropertyBrowsing(control.Get());
  // The version-1 control as well.
  ASSERT_EQ(view.controls.CreateControl(CLSID_ZemOcx, CRect(250, 200, 470, 260), 3), S_OK);
  control_page_support::ExpectPropertyBrowsing(view.controls.GetControlUnknown(3));
}

TEST_F(PropertyPages2, TheDefaultPageLocksBothControls) {
  page.Open(CLSID_Z9ZEMOCXPPG, frame, {controls[0].Get(), controls[1].Get()});
  ASSERT_TRUE(tk::ui::testing::ClickCheckBox(*page.items, pel::kPageLocked));
  ASSERT_TRUE(tk::ui::testing::ChooseListEntry(*page.items, pel::kPageBorderStyle, 1));
  ASSERT_EQ(page.page->Apply(), S_OK);
  EXPECT_TRUE(page.site->dialogs->messages.empty());
  for (int which : {0, 1}) {
    BOOL locked = FALSE;
    ASSERT_EQ(controls[which]->get_Locked(&locked), S_OK);
    EXPECT_NE(locked, FALSE);
    EXPECT_EQ(Number(which, "BorderStyle"), 1);
  }
}

}  // namespace property_pages2_test
