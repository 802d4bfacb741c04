// The document's interface object prepared for the print of the interface
// view: print mode 1 while the print runs, the application's text font in
// its print settings at the view's resolution over 90, and back to 0.
#include <gtest/gtest.h>

#include "app/doc/ifx_print.h"
#include "tests/app_doc/doc_open_fixture.h"

namespace ifx_print_test {

using doc_open_fixture::DocumentTest;
using tk::ifx::IfxFonts;
using tk::ifx::IfxView;

class IfxPrintTest : public DocumentTest {};

LONG PrintMode(IDispatch* object) {
  tk::com::Variant mode;
  EXPECT_EQ(tk::com::InvokeDispatch(object, IFX_PRINT_MODE, DISPATCH_PROPERTYGET, {}, &mode), S_OK);
  return mode.vt == VT_I4 ? mode.lVal : -1;
}

TEST_F(IfxPrintTest, TheInterfaceObjectPrintsInTheApplicationsTextFont) {
  auto doc = NewChart(FB(5));
  IDispatch* object = doc->GetInterfaceEditor();
  ASSERT_NE(object, nullptr);
  const std::optional<tk::ifx::IfxLogFont> base =
      IfxFonts(IfxView(object).GetPart(IFX_PART_PRINT_SETTINGS).Get()).GetLogFont();
  ASSERT_TRUE(base);

  // 10 points on a view of 96 pixels per inch: 10.67 pixels; 12 points at
  // 120: 16. The rest of the default font stays.
  const struct {
    int size, dpi;
    LONG height;
  } cases[] = {{10, 96, -11}, {12, 120, -16}, {8, 90, -8}};
  for (const auto& c : cases) {
    const std::optional<CIfxPrintFonts> fonts = BeginIfxPrint(object, "DejaVu Serif", 238, c.size, c.dpi);
    ASSERT_TRUE(fonts) << c.size;
    EXPECT_EQ(PrintMode(object), 1);
    tk::ifx::IfxLogFont expected = *base;
    expected.face = "DejaVu Serif";
    expected.charSet = 238;
    expected.height = c.height;
    EXPECT_EQ(fonts->declarations, expected) << c.size << " at " << c.dpi;
    EXPECT_EQ(fonts->comments, expected);
    EXPECT_EQ(fonts->sections, expected);
    EXPECT_EQ(EndIfxPrint(object), S_OK);
    EXPECT_EQ(PrintMode(object), 0);
  }
  // Without an interface object nothing is prepared.
  EXPECT_FALSE(BeginIfxPrint(nullptr, "DejaVu Serif", 0, 10, 96));
}

}  // namespace ifx_print_test
