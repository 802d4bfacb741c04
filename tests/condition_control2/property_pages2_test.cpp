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

// The page's fields take exactly what the properties take: a zoom factor
// the property accepts is not refused by the page, and a line of 3
// characters, which the property refuses, is refused by the page with its
// range message instead of being counted as applied.
TEST_F(PropertyPages2, ThePresentationPageEditsTwoControlsWithinThePropertiesRanges) {
  for (const pel::PageRange& r : pellegacy::PresentationPageRanges()) {
    for (LONG v : {r.lower, r.upper})
      EXPECT_EQ(pel::PutPropertyByName(controls[0].Get(), r.property, Variant(static_cast<int>(v))), S_OK)
          << r.property;
    for (LONG v : {r.lower - 1, r.upper + 1})
      EXPECT_TRUE(FAILED(pel::PutPropertyByName(controls[0].Get(), r.property, Variant(static_cast<int>(v)))))
          << r.property << " " << v;
  }
  ASSERT_EQ(controls[0]->put_ZoomFactor(100), S_OK);
  ASSERT_EQ(controls[1]->put_ZoomFactor(150), S_OK);
  ASSERT_EQ(controls[0]->put_OperandCharsPerLine(10), S_OK);
  page.Open(CLSID_Z9ZEMOCXPPG2, frame, {controls[0].Get(), controls[1].Get()});
  EXPECT_EQ(page.Text(pel::kPageZoomFactor), "");

  ASSERT_TRUE(page.Type(pel::kPageCharsPerLine, "3"));
  EXPECT_EQ(page.page->Apply(), E_UNEXPECTED);
  EXPECT_TRUE(
      page.site->dialogs->Said("Valid values for \"OperandCharsPerLine\" are the numbers from 5 to 1000."));
  EXPECT_EQ(page.page->IsPageDirty(), S_OK);

  ASSERT_TRUE(page.Type(pel::kPageCharsPerLine, "12"));
  ASSERT_TRUE(page.Type(pel::kPageZoomFactor, "2000"));
  ASSERT_EQ(page.page->Apply(), S_OK);
  for (int which : {0, 1}) {
    EXPECT_EQ(Number(which, "ZoomFactor"), 2000);
    EXPECT_EQ(Number(which, "OperandCharsPerLine"), 12);
  }
  EXPECT_EQ(page.page->IsPageDirty(), S_FALSE);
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
