// The stock colour and font pages the control names, as a property frame
// drives them: created by class id from the control's module, shown in a
// window through the page site's dialog service, and applied to the control.
#include "runtime/visu/stock_pages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/com/bstr.h"
#include "platform/ui/window_image.h"
#include "tests/runtime_visu/visu_fixture.h"
#include "tests/ui/gui_lsan.h"
#include "tests/ui/gui_test.h"
#include "tests/ui/page_site.h"

namespace visu_stock_pages_test {

using qor::visu::CStockColorPage;
using qor::visu::CStockFontPage;
using qor::visu::CStockPage;
using qor::visu::CTakroVisu;
using tk::com::ComPtr;
using tk::testing::PageSite;

// The strings of the page info belong to the caller, so the title is copied first and then all
// three are freed; CoTaskMemFree takes a null pointer too.
std::string Title(IPropertyPage& page) {
  PROPPAGEINFO info;
  if (page.GetPageInfo(&info) != S_OK) return "(none)";
  const std::string title = tk::Utf16ToUtf8(info.pszTitle);
  for (LPOLESTR text : {info.pszTitle, info.pszDocString, info.pszHelpFile}) CoTaskMemFree(text);
  return title;
}

// Hosts the pages in a child window of the frame, while the pictures are taken of the whole frame.
// Each test gets its own site and control.
class VisuStockPages : public WithFrame {
 protected:
  void SetUp() override {
    WithFrame::SetUp();
    // A skip in the base SetUp returns only from that function, so this one has to stop by itself
    // before it creates a child of the frame.
    if (IsSkipped()) return;
    ASSERT_TRUE(parent.Create(&frame, CRect(0, 0, 480, 300), WS_CHILD | WS_VISIBLE, 1));
  }
  void TearDown() override {
    // The child goes before the base takes the frame down; after a skip it was never created.
    if (!IsSkipped()) parent.DestroyWindow();
    WithFrame::TearDown();
  }
  // Shows `page` for the control as a frame does; the page's items.
  CDialogControls* Show(CStockPage& page, const std::string& picture) {
    // The page gets its site and its objects before Activate, so that the dialog can open with the
    // control's values in it.
    EXPECT_EQ(page.SetPageSite(site.Get()), S_OK);
    IUnknown* objects[] = {control->GetUnknown()};
    EXPECT_EQ(page.SetObjects(1, objects), S_OK);
    const CRect place(10, 10, 400, 200);
    EXPECT_EQ(page.Activate(parent.m_hWnd, &place, FALSE), S_OK);
    EXPECT_EQ(page.Show(SW_SHOW), S_OK);
    Pump();
    const std::string dir = std::string(TK_ARTIFACTS_DIR) + "/runtime_visu";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(SaveWindowImage(&frame, dir + "/" + picture + ".png"));
    // Null when the dialog window is of another class, so the tests assert on the result before
    // they use the items.
    return dynamic_cast<CDialogControls*>(CWnd::FromHandle(page.DialogWindow()));
  }

  CWnd parent;
  ComPtr<PageSite> site = tk::com::MakeComObject<PageSite>();
  ComPtr<CTakroVisu> control = tk::com::MakeComObject<CTakroVisu>();
};

TEST_F(VisuStockPages, TheControlsPagesAreCreatedByClassId) {
  ASSERT_TRUE(visu_test::RegisterVisuModule()) << ::dlerror();
  CAUUID pages{};
  ASSERT_EQ(control->GetPages(&pages), S_OK);
  std::vector<std::string> titles;
  for (ULONG i = 0; i < pages.cElems; ++i) {
    ComPtr<IPropertyPage> page;
    ASSERT_EQ(
        CoCreateInstance(pages.pElems[i], nullptr, CLSCTX_INPROC_SERVER, IPropertyPage::iid, page.PutVoid()),
        S_OK);
    ASSERT_EQ(page->SetPageSite(site.Get()), S_OK);
    titles.push_back(Title(*page));
    const CRect place(0, 0, 300, 150);
    EXPECT_EQ(page->Activate(parent.m_hWnd, &place, FALSE), S_OK);
    EXPECT_EQ(page->Deactivate(), S_OK);
    page->SetPageSite(nullptr);
  }
  CoTaskMemFree(pages.pElems);
  // Compares order as well as number: the colour page has to come before the font page.
  EXPECT_EQ(titles, (std::vector<std::string>{"Colors", "Font"}));
}

TEST_F(VisuStockPages, TheColourPageAppliesWhatTheUserTyped) {
  control->put_BackColor(RGB(1, 2, 3));
  auto page = tk::com::MakeComObject<CStockColorPage>();
  CDialogControls* items = Show(*page, "stock_color_page");
  ASSERT_NE(items, nullptr);
  // The text puts red first: RGB(1, 2, 3) is 0x030201 as a number but reads #010203 here.
  EXPECT_EQ(items->GetDlgItemText(CStockColorPage::kIdFirstColor), "#010203");
  EXPECT_EQ(page->IsPageDirty(), S_FALSE);

  // Half a colour changes nothing; the whole one makes the page dirty.
  ASSERT_TRUE(tk::ui::testing::EnterText(*items, CStockColorPage::kIdFirstColor + 2, "#0000"));
  EXPECT_EQ(page->IsPageDirty(), S_FALSE);
  // The ids count up from kIdFirstColor: 0 is the back colour, 1 the fore colour and 2 the
  // selection colour, as the values read after Apply show. Here #0000ff becomes RGB(0, 0, 255).
  ASSERT_TRUE(tk::ui::testing::EnterText(*items, CStockColorPage::kIdFirstColor + 2, "#0000ff"));
  ASSERT_TRUE(tk::ui::testing::EnterText(*items, CStockColorPage::kIdFirstColor + 1, "#102030"));
  EXPECT_EQ(page->IsPageDirty(), S_OK);
  EXPECT_EQ(site->statuses.back(), PROPPAGESTATUS_DIRTY | PROPPAGESTATUS_VALIDATE);
  ASSERT_EQ(page->Apply(), S_OK);
  EXPECT_EQ(page->IsPageDirty(), S_FALSE);
  OLE_COLOR back = 0, fore = 0, selection = 0;
  control->get_BackColor(&back);
  control->get_ForeColor(&fore);
  control->get_SelectionColor(&selection);
  EXPECT_EQ(back, RGB(1, 2, 3));  // untouched
  EXPECT_EQ(fore, RGB(0x10, 0x20, 0x30));
  EXPECT_EQ(selection, RGB(0, 0, 255));
  EXPECT_EQ(page->Deactivate(), S_OK);
  // Deactivate takes the dialog window away, so the items are not to be used after it.
  EXPECT_EQ(page->DialogWindow(), 0u);
}

TEST_F(VisuStockPages, TheFontPageAppliesAFaceAndASize) {
  ASSERT_EQ(control->put_Font(visu_test::MakeVisuFont("Courier New", 10).Get()), S_OK);
  auto page = tk::com::MakeComObject<CStockFontPage>();
  CDialogControls* items = Show(*page, "stock_font_page");
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(items->GetDlgItemText(CStockFontPage::kIdFace), "Courier New");
  EXPECT_EQ(items->GetDlgItemText(CStockFontPage::kIdSize), "10");

  // Reads the font back from the control and not from the page, so it shows what Apply really
  // passed on.
  auto shown = [&] { return visu_test::VisuFontText(control.Get()); };
  // A size that is no number is refused and the font stays.
  ASSERT_TRUE(tk::ui::testing::EnterText(*items, CStockFontPage::kIdSize, "big"));
  EXPECT_EQ(page->Apply(), E_INVALIDARG);
  // The refused entry still counts as an unapplied change, so it can be corrected and applied
  // again, as the next lines do.
  EXPECT_EQ(page->IsPageDirty(), S_OK);
  EXPECT_EQ(shown(), "Courier New 10");
  ASSERT_TRUE(tk::ui::testing::EnterText(*items, CStockFontPage::kIdFace, "DejaVu Sans"));
  ASSERT_TRUE(tk::ui::testing::EnterText(*items, CStockFontPage::kIdSize, "14"));
  ASSERT_EQ(page->Apply(), S_OK);
  EXPECT_EQ(shown(), "DejaVu Sans 14");
  EXPECT_EQ(page->IsPageDirty(), S_FALSE);
}

}  // namespace visu_stock_pages_test
