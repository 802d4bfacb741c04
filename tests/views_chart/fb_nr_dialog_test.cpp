// The block number dialog on the screen: the number shown, taken back as
// typed, and a number outside 0..65535 refused (the dialog stays; picture
// fb_nr_dialog.png).
#include "views/dialogs/fb_nr_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/resources/language_resources.h"
#include "platform/ui/messages.h"
#include "platform/ui/testing/ui_testing.h"
#include "tests/views_chart/dialog_fixture.h"
#include "tests/views_chart/png_support.h"

namespace {

// Each row of the case table gets a fresh modeless dialog that starts at 12, has its edit text
// replaced and is then read back through UpdateData(TRUE). Accepted entries must also arrive in
// m_number; for refused ones the return value alone is compared.
class FBNrDialogTest : public WithDialogResources {};

TEST_F(FBNrDialogTest, TheNumberIsShownTakenBackAndKeptInItsRange) {
  struct Case {
    const char* typed;
    bool taken;
    int number;
  } cases[] = {
      {"70", true, 70}, {"0", true, 0}, {"65535", true, 65535}, {"65536", false, 12}, {"FB3", false, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    CFBNrDialog dialog(&frame);
    // The number has to be set before the window is created, since creation fills the edit control
    // from it.
    dialog.m_number = 12;
    ASSERT_TRUE(dialog.CreateModeless(&frame));
    Pump();
    EXPECT_EQ("12", dialog.GetDlgItemText(CFBNrDialog::kNumber));
    if (c.taken && c.number == 70) {
      tk::ui::testing::Image pixels;
      ASSERT_TRUE(tk::ui::testing::PumpUntil([&] {
        pixels = tk::ui::testing::WindowPixels(dialog);
        return pixels.width > 0;
      }));
      SaveArtifactPng(pixels, "fb_nr_dialog.png");
    }
    dialog.SetDlgItemText(CFBNrDialog::kNumber, c.typed);
    // The bounds are tried from both sides: 65535 is taken, 65536 is one too many, and FB3 is no
    // plain number.
    EXPECT_EQ(c.taken, dialog.UpdateData(TRUE) != FALSE);
    if (c.taken) {
      EXPECT_EQ(c.number, dialog.m_number);
    }
    Pump();
    dialog.DestroyWindow();
  }
}

}  // namespace
