// The print dialog on the screen: what its controls enable, the print
// options that a cancel puts back, the button that keeps the choices
// without printing, and the preview's form of it (picture
// print_dialog.png).
#include "views/dialogs/x_prnt_dlg.h"

#include <gtest/gtest.h>

#include "platform/ui/messages.h"
#include "platform/ui/testing/ui_testing.h"
#include "tests/views_chart/dialog_fixture.h"
#include "tests/views_chart/png_support.h"

namespace {

// The program's side: printer settings as one number.
class CHost : public IPrintDialogHost {
 public:
  bool IsPreviewMode() override { return preview; }
  int RunPrinterOptions() override {
    settings = 2;
    return 1;
  }
  void KeepPrinterSettings() override { kept = settings; }
  // A restore without an earlier keep would give 0, as `kept` starts there, so a test that sees 1
  // again also proves that the settings were kept before the options changed them to 2.
  void RestorePrinterSettings() override { settings = kept; }

  bool preview = false;
  int settings = 1;
  int kept = 0;
};

class XPrntDlgTest : public WithDialogResources {
 protected:
  // Does by hand what a mouse click on the control would: first the check states, then the
  // notification, sent straight to OnCommand without the message queue. Push buttons such as
  // kOptions and kSettings get the notification alone.
  static void Click(CXPrntDlg& dialog, int id) {
    // The to-file box flips its state; the other four stay on when clicked again, so they are set
    // to 1.
    if (id == CXPrntDlg::kAllPages || id == CXPrntDlg::kPages || id == CXPrntDlg::kCurrentView ||
        id == CXPrntDlg::kByOptions || id == CXPrntDlg::kToFile)
      dialog.CheckDlgButton(id, id == CXPrntDlg::kToFile ? !dialog.IsDlgButtonChecked(id) : 1);
    // Two independent pairs: all pages against pages, current view against by options.
    // CheckDlgButton changes one button only, so the partner is cleared here.
    if (id == CXPrntDlg::kAllPages) dialog.CheckDlgButton(CXPrntDlg::kPages, 0);
    if (id == CXPrntDlg::kPages) dialog.CheckDlgButton(CXPrntDlg::kAllPages, 0);
    if (id == CXPrntDlg::kCurrentView) dialog.CheckDlgButton(CXPrntDlg::kByOptions, 0);
    if (id == CXPrntDlg::kByOptions) dialog.CheckDlgButton(CXPrntDlg::kCurrentView, 0);
    // Last, so that a handler reading the buttons finds the new choice. The code goes in the high
    // word, the control id in the low word.
    dialog.OnCommand(static_cast<WPARAM>(BN_CLICKED) << 16 | static_cast<WPARAM>(id), 0);
  }
  // Built anew for each test, so settings start at 1; as a fixture member it outlives the dialog
  // local to the test.
  CHost host;
};

TEST_F(XPrntDlgTest, ControlsOptionsAndTheKeepButton) {
  CXPrntDlg dialog(host);
  // Set before the window is created, so the dialog opens with the page range chosen and its
  // fields enabled.
  dialog.m_range = 1;
  dialog.m_fromPage = 2;
  dialog.m_toPage = 3;
  ASSERT_TRUE(dialog.CreateModeless(&frame));
  Pump();
  EXPECT_EQ("Drucken", dialog.GetWindowText());
  EXPECT_TRUE(dialog.IsDlgItemEnabled(CXPrntDlg::kFromPage)) << "the page range is asked for";
  EXPECT_FALSE(dialog.IsDlgItemEnabled(CXPrntDlg::kOptions));
  EXPECT_FALSE(dialog.IsDlgItemEnabled(CXPrntDlg::kSettings)) << "nothing changed yet";
  tk::ui::testing::Image pixels;
  // The window may have no picture yet after one pump; the last image fetched is the one saved.
  ASSERT_TRUE(tk::ui::testing::PumpUntil([&] {
    pixels = tk::ui::testing::WindowPixels(dialog);
    return pixels.width > 0;
  }));
  SaveArtifactPng(pixels, "print_dialog.png");

  // By the print options: every page, the range locked, the options open.
  Click(dialog, CXPrntDlg::kByOptions);
  EXPECT_EQ(1u, dialog.IsDlgButtonChecked(CXPrntDlg::kAllPages));
  for (int id : {CXPrntDlg::kAllPages, CXPrntDlg::kPages, CXPrntDlg::kFromPage, CXPrntDlg::kToPage})
    EXPECT_FALSE(dialog.IsDlgItemEnabled(id)) << id;
  EXPECT_TRUE(dialog.IsDlgItemEnabled(CXPrntDlg::kOptions));
  EXPECT_TRUE(dialog.IsDlgItemEnabled(CXPrntDlg::kSettings));
  Click(dialog, CXPrntDlg::kOptions);
  EXPECT_EQ(2, host.settings);
  // Back to the current view: the pages can be chosen again.
  Click(dialog, CXPrntDlg::kCurrentView);
  EXPECT_TRUE(dialog.IsDlgItemEnabled(CXPrntDlg::kPages));
  EXPECT_FALSE(dialog.IsDlgItemEnabled(CXPrntDlg::kOptions));

  // Keeping the choices: no print, the range back to all pages.
  Click(dialog, CXPrntDlg::kPages);
  Click(dialog, CXPrntDlg::kSettings);
  EXPECT_EQ(1, dialog.m_settingsRequested);
  // Pages was clicked just before, so 0 shows a reset and not the choice left as it was.
  EXPECT_EQ(0, dialog.m_range);
  EXPECT_EQ(0, dialog.m_what);
  Pump();
  dialog.DestroyWindow();
}

TEST_F(XPrntDlgTest, CancelPutsThePrinterSettingsBack) {
  CXPrntDlg dialog(host);
  ASSERT_TRUE(dialog.CreateModeless(&frame));
  Pump();
  Click(dialog, CXPrntDlg::kByOptions);
  Click(dialog, CXPrntDlg::kOptions);
  // Without this change the check after the cancel would pass even if nothing was restored.
  ASSERT_EQ(2, host.settings);
  dialog.OnCancel();
  EXPECT_EQ(1, host.settings);
  Pump();
  dialog.DestroyWindow();
}

TEST_F(XPrntDlgTest, ThePreviewsFormAndAPageRangeOutsideTheLimits) {
  host.preview = true;
  CXPrntDlg dialog(host);
  dialog.SetHidePrintToFile(true);
  dialog.m_option = 1;
  ASSERT_TRUE(dialog.CreateModeless(&frame));
  Pump();
  EXPECT_EQ("Seitenansicht", dialog.GetWindowText());
  EXPECT_FALSE(dialog.IsDlgItemVisible(CXPrntDlg::kToFile));
  EXPECT_EQ(0u, dialog.IsDlgButtonChecked(CXPrntDlg::kToFile));
  // Pages run from 1 to 65535: the first case takes both ends, the next two step just outside one
  // end each (0 and 65536), and the last is no number.
  struct Case {
    const char* from;
    const char* to;
    bool taken;
  } cases[] = {{"1", "65535", true}, {"0", "3", false}, {"2", "65536", false}, {"x", "3", false}};
  Click(dialog, CXPrntDlg::kPages);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + "-" + c.to);
    dialog.SetDlgItemText(CXPrntDlg::kFromPage, c.from);
    dialog.SetDlgItemText(CXPrntDlg::kToPage, c.to);
    // UpdateData(TRUE) reads the controls into the members and returns FALSE when a field is
    // refused.
    EXPECT_EQ(c.taken, dialog.UpdateData(TRUE) != FALSE);
    Pump();
  }
  dialog.DestroyWindow();
}

}  // namespace
