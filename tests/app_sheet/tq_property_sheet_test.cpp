// The editor's property sheet: OK at the left, Cancel in Apply's place, no
// Apply, the buttons' texts from the language resources; OK locked for the
// per-block settings of a write-protected block; OK pressed (Enter) in the
// printer page's step range checks it without closing the sheet.
#include "app/sheet/tq_property_sheet.h"

#include <gtest/gtest.h>

#include "app/sheet/settings_sheet.h"
#include "tests/app_sheet/sheet_test_support.h"

namespace tq_property_sheet_test {

// Checks what the editor's own property sheet adds to a plain one: where its buttons stand, when
// OK is locked and what OK does while the step range has the focus. The tests open a
// CSettingsSheet through the fixture's Run, because the buttons exist only while the sheet is up,
// and carry what they saw out in local variables where it is judged later. The focus test needs
// its steps in order, as each relies on the driver returning to the message loop in between.
class TqPropertySheetTest : public sheet_test_support::SheetFixture {};

// The button's rectangle in the sheet's client coordinates.
CRect Place(CWnd& sheet, CWnd& button) {
  // The window rectangle is in screen coordinates. Only its corner is converted; width and height
  // stay the same.
  CRect r;
  button.GetWindowRect(&r);
  CPoint at(r.left, r.top);
  sheet.ScreenToClient(&at);
  return CRect(at.x, at.y, at.x + r.Width(), at.y + r.Height());
}

// Stands for a block that may not be changed; only the answer of IsReadOnlyOrOnline matters here.
class LockedDocument : public ISettingsDocument {
 public:
  IProgramList* ProgramList() override { return nullptr; }
  void CompileOptionsChanged(bool) override {}
  void CheckBlock() override {}
  bool IsReadOnlyOrOnline() override { return true; }
};

TEST_F(TqPropertySheetTest, OkStandsLeftCancelTakesApplysPlaceAndTheTextsAreTheLanguages) {
  CSettingsSheet sheet(settings, 3);
  const INT_PTR answer =
      Run(sheet, {[&] {
            CWnd* ok = sheet.GetDlgItem(IDOK);
            CWnd* cancel = sheet.GetDlgItem(IDCANCEL);
            CWnd* apply = sheet.GetDlgItem(ID_APPLY_NOW);
            ASSERT_TRUE(ok && cancel && apply);
            // Apply is hidden but still there, so its rectangle can serve below as the place where
            // Cancel must stand.
            EXPECT_FALSE(apply->IsWindowVisible());
            const CRect okAt = Place(sheet, *ok), cancelAt = Place(sheet, *cancel),
                        applyAt = Place(sheet, *apply);
            EXPECT_EQ(sheet.GetTabControlRect().left + CTqPropertySheet::kDialogFrameWidth, okAt.left);
            EXPECT_EQ(applyAt.left, cancelAt.left);
            EXPECT_EQ(okAt.top, cancelAt.top);
            EXPECT_EQ("OK", ok->GetWindowText());
            EXPECT_EQ("Abbrechen", cancel->GetWindowText());
            EXPECT_TRUE(ok->IsWindowEnabled());
            sheet.PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
          }});
  EXPECT_EQ(IDCANCEL, answer);
}

TEST_F(TqPropertySheetTest, ThePerBlockSettingsOfALockedBlockCannotBeConfirmed) {
  struct Case {
    bool variant;
    bool locked;
  };
  // OK is locked only when both hold, the variant and a locked document. Each of the other two
  // cases drops one of them, and OK must stay open.
  for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}}) {
    LockedDocument locked;
    CCompilerSettings block;
    CSettingsSheet sheet(settings, SettingsSheetKind::compileOptions, 3, block, c.variant,
                         c.locked ? &locked : nullptr);
    bool enabled = false;
    Run(sheet, {[&] {
          // Kept in a local, since the button is gone once Run has returned.
          enabled = sheet.GetDlgItem(IDOK)->IsWindowEnabled() != FALSE;
          sheet.PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }});
    EXPECT_EQ(!(c.variant && c.locked), enabled) << c.variant << c.locked;
  }
}

TEST_F(TqPropertySheetTest, OkInTheStepRangeChecksItAndKeepsTheSheet) {
  // Opens the step range field, which could not take the focus otherwise.
  settings.m_printerSettings.m_stepSelection = 1;
  CSettingsSheet sheet(settings, SettingsSheetKind::printerOnly, 3, settings.m_compileOptions.m_options,
                       false);
  CPrintOpt& printer = *sheet.PrinterPage();
  bool focused = false;
  bool stillUp = false;
  const INT_PTR answer =
      Run(sheet, {[&] {
                    printer.SetDlgItemText(CPrintOptData::kStepRange, "3-7");
                    printer.FocusDlgItem(CPrintOptData::kStepRange);
                  },
                  [&] {
                    // Read in a step of its own, so the focus change has had a turn of the message
                    // loop to take effect.
                    focused = printer.FocusedDlgItem() == CPrintOptData::kStepRange;
                    sheet.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                  },
                  [&] {
                    // Still up: the page took the range.
                    stillUp = sheet.m_hWnd != 0;
                    // The page's data already holds the range although the sheet has not closed.
                    EXPECT_EQ("3-7", printer.m_data.stepRange);
                    // Moves the focus out of the range field, so that the next OK closes the
                    // sheet.
                    printer.FocusDlgItem(CPrintOptData::kAllSteps);
                  },
                  [&] { sheet.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }});
  // Without the focus in the field the first OK is an ordinary one, so the checks below would say
  // nothing about the code.
  if (!focused) GTEST_SKIP() << "the display gives the sheet no focus";
  EXPECT_TRUE(stillUp);
  EXPECT_EQ(IDOK, answer);
}

}  // namespace tq_property_sheet_test
