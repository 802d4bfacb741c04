// The settings sheet on the screen: the pages show the settings, take what
// the user changed back into them on OK and leave them alone on Cancel;
// the settings then read back from the registry as they were taken.
#include "app/sheet/settings_sheet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/tq_app.h"
#include "platform/resources/language_resources.h"
#include "platform/ui/frame.h"
#include "platform/ui/window_image.h"
#include "tests/app_sheet/sheet_test_support.h"
#include "tests/compiler/registry_sandbox.h"
#include "tests/ui/gui_lsan.h"
#include "tests/ui/gui_test.h"

namespace settings_sheet_test {

// Checks the editor and drawing pages from the settings to the screen and back. Values set in the
// settings must appear in the controls, and after OK and TakeBack a second settings object must
// read the edited values from the registry. The cancel test never calls TakeBack and expects the
// stored values as they were; it also catches the report about a number out of range. The picture
// suites show each of the two pages alone in a sheet.
class SettingsSheetTest : public sheet_test_support::SheetFixture {};

TEST_F(SettingsSheetTest, PagesShowTheSettingsAndTakeChangesBackOnOk) {
  settings.m_editor.m_defaultView = 4;
  settings.m_editor.m_allowedJobs = 3;
  // The notation counts against the buttons: 2 is the first button and 1 the one after it. Moving
  // the mark to the second button therefore saves 1.
  settings.m_editor.m_conditionNotation = 2;
  settings.m_editor.m_writeSymbols = 2;
  settings.m_draw.m_operandWidth = 12;
  // Colour 2 belongs to the first entry of the colour list, so the swatch must show this red as
  // soon as the page opens.
  settings.m_draw.SetColor(2, RGB(255, 0, 0));
  CSettingsSheet sheet(settings, 3);
  CSettOptPg& editor = sheet.EditorPage();
  CDrawOptPg& draw = sheet.DrawPage();
  const INT_PTR answer =
      Run(sheet, {[&] {
                    // The editor page as filled.
                    EXPECT_EQ(editor.IsDlgButtonChecked(CSettOptData::kView + 1), BST_CHECKED);
                    EXPECT_EQ(editor.IsDlgButtonChecked(CSettOptData::kNotation), BST_CHECKED);
                    EXPECT_EQ(editor.IsDlgButtonChecked(CSettOptData::kWriteSymbolsBoth), BST_CHECKED);
                    EXPECT_EQ(editor.GetDlgItemText(CSettOptData::kAllowedJobs), "3");
                    EXPECT_TRUE(editor.HasDlgItem(CSettOptData::kAllowedJobsSpin));
                    // The user's changes.
                    editor.SetDlgItemText(CSettOptData::kAllowedJobs, "4");
                    // CheckDlgButton changes just the one button, so the old mark is taken off
                    // before the new one is set.
                    editor.CheckDlgButton(CSettOptData::kNotation, BST_UNCHECKED);
                    editor.CheckDlgButton(CSettOptData::kNotation + 1, BST_CHECKED);
                    ASSERT_TRUE(sheet.SetActivePage(1));
                  },
                  [&] {
                    EXPECT_EQ(draw.GetDlgItemText(CDrawOptData::kOperandWidth), "12");
                    EXPECT_EQ(draw.GetComboSel(CDrawOptData::kColorList), 0);
                    EXPECT_EQ(draw.m_swatch.GetColor(), RGB(255, 0, 0));
                    EXPECT_EQ(draw.IsDlgButtonChecked(CDrawOptData::kSmall), BST_CHECKED);  // width 0
                    draw.SetDlgItemText(CDrawOptData::kOperandWidth, "14");
                    // The second width item and the wide button.
                    draw.SetComboSel(CDrawOptData::kWidthList, 1);
                    // Choosing an entry in code sends no notice, so the message is sent by hand.
                    // The page then shows the width of the new entry.
                    draw.SendMessage(WM_COMMAND, MAKEWPARAM(CDrawOptData::kWidthList, CBN_SELCHANGE), 0);
                    EXPECT_EQ(draw.IsDlgButtonChecked(CDrawOptData::kMedium), BST_CHECKED);  // width 5
                    // Applies to the width entry chosen above, so it is width 1 that reads back as
                    // 10 after OK.
                    draw.SendMessage(WM_COMMAND, MAKEWPARAM(CDrawOptData::kWide, BN_CLICKED), 0);
                    EXPECT_EQ(draw.IsDlgButtonChecked(CDrawOptData::kWide), BST_CHECKED);
                    draw.SetComboSel(CDrawOptData::kFontList, 2);
                    draw.SendMessage(WM_COMMAND, MAKEWPARAM(CDrawOptData::kFontList, CBN_SELCHANGE), 0);
                    sheet.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                  }});
  ASSERT_EQ(answer, IDOK);
  // The registry is written from here on, so this must come before the second settings object
  // loads.
  sheet.TakeBack(app);

  CSettings loaded;
  loaded.Load(app);
  EXPECT_EQ(loaded.m_editor.m_allowedJobs, 4);
  EXPECT_EQ(loaded.m_editor.m_conditionNotation, 1);
  EXPECT_EQ(loaded.m_editor.m_defaultView, 4);
  EXPECT_EQ(loaded.m_editor.m_writeSymbols, 2);
  EXPECT_EQ(loaded.m_draw.m_operandWidth, 14);
  EXPECT_EQ(loaded.m_draw.GetWidth(1), 10);
  // The colour was shown but not edited; it must survive the trip through the page.
  EXPECT_EQ(loaded.m_draw.GetColor(2), RGB(255, 0, 0));
}

TEST_F(SettingsSheetTest, CancelChangesNothingAndAValueOutOfRangeKeepsThePageOpen) {
  std::vector<DdxReport> reports;
  // Collects the reports of failed checks in a local list, so the test can count them.
  SetDdxReporter([&](const DdxReport& r) { reports.push_back(r); });
  // The 2 is the version of the block.
  CSettingsSheet sheet(settings, 2);
  CSettOptPg& editor = sheet.EditorPage();
  const INT_PTR answer = Run(sheet, {[&] {
                               // A version-2 block: no cross-reference info.
                               EXPECT_EQ(editor.IsDlgButtonChecked(CSettOptData::kXrefInfo), BST_UNCHECKED);
                               editor.SetDlgItemText(CSettOptData::kAllowedJobs, "9");
                               // 9 is out of range, so Apply fails, the value is not taken and the
                               // editor page stays in front.
                               EXPECT_FALSE(sheet.Apply());
                               EXPECT_EQ(sheet.GetActiveIndex(), 0);
                               sheet.PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                             }});
  // The reporter refers to the local list, so it is taken out before the list goes away.
  SetDdxReporter({});
  EXPECT_EQ(answer, IDCANCEL);
  // Exactly one report, from Apply: cancelling must not check the bad value a second time.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].problem, DdxProblem::range);
  CSettings loaded;
  loaded.Load(app);
  // Still the value from before the sheet; neither 9 nor anything else was stored.
  EXPECT_EQ(loaded.m_editor.m_allowedJobs, 2);
  RawKey misc(HKEY_CURRENT_USER, "Software\\Korvath\\Ovrin\\2.0\\Applications\\Z9-Takro\\Settings\\Misc");
  EXPECT_EQ(misc.ValueCount(), 0u);
}

// Pictures of the pages for people to look at, each page alone in a sheet,
// taken once it has been painted.
class SettingsSheetPicture : public SettingsSheetTest {};

class SettingsSheetEditorPicture : public SettingsSheetPicture {};
class SettingsSheetDrawingPicture : public SettingsSheetPicture {};

TEST_F(SettingsSheetEditorPicture, EditorPage) {
  CSettOptPg editor(settings.m_editor.CreateOptionsPage(3));
  Shoot(editor, "settings_editor_page.png");
}

TEST_F(SettingsSheetDrawingPicture, DrawingPage) {
  // Set before the page's data is made from the settings, or the picture would not show it.
  settings.m_draw.SetColor(2, RGB(0, 128, 255));
  CDrawOptPg draw(settings.m_draw.CreateOptionsPage());
  // The function runs in the first step, when the page's window exists, and before the wait for
  // painting begins, so the picture shows its effect.
  Shoot(draw, "settings_drawing_page.png", [&] {
    // The condition font in the preview.
    draw.SetComboSel(CDrawOptData::kFontList, 2);
    draw.SendMessage(WM_COMMAND, MAKEWPARAM(CDrawOptData::kFontList, CBN_SELCHANGE), 0);
  });
}

}  // namespace settings_sheet_test
