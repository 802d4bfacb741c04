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
#include "tests/compiler/registry_sandbox.h"
#include "tests/ui/gui_lsan.h"
#include "tests/ui/gui_test.h"

namespace settings_sheet_test {

constexpr UINT kDrive = WM_USER + 1;

// Runs its steps one after the other once the modal loop is idle: the sheet
// is up and its first page painted by then.
// A step that sets `wait` goes on only when Resume is called (by a paint).
class Driver : public CFrameWnd {
 public:
  std::vector<std::function<void()>> steps;
  std::size_t next = 0;
  bool wait = false;
  void Start() { PostMessage(kDrive); }
  void Resume() { PostMessage(kDrive); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kDrive) return CFrameWnd::WindowProc(message, wParam, lParam);
    wait = false;
    if (next < steps.size()) steps[next++]();
    if (next < steps.size() && !wait) PostMessage(kDrive);
    return 0;
  }
};

// A speck on a page that tells when the page has been painted.
class PaintProbe : public CWnd {
 public:
  std::function<void()> painted;
  void OnDraw(CDC*) override {
    if (painted) std::exchange(painted, nullptr)();
  }
};

class SettingsSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GuiUp()) GTEST_SKIP() << "no display";
    const char* source = std::getenv("TK_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(tk::resources::AppResources().Load(
        'a', {.directories = {(std::filesystem::path(source) / "platform/resources/res").string()}}));
    ASSERT_TRUE(driver.Create("driver", CRect(0, 0, 200, 100)));
    guard = std::make_unique<tk::ui::testing::ModalRunGuard>();
    settings.Load(app);
  }
  void TearDown() override {
    guard.reset();
    if (driver.m_hWnd) driver.DestroyWindow();
  }
  // Runs the sheet; the steps act on it while it is shown.
  INT_PTR Run(CPropertySheet& sheet, std::vector<std::function<void()>> steps) {
    driver.steps = std::move(steps);
    driver.next = 0;
    driver.Start();
    return sheet.DoModal(&driver);
  }
  void Picture(CWnd& wnd, const std::string& name) {
    std::filesystem::create_directories(TK_ARTIFACTS_DIR);
    EXPECT_TRUE(SaveWindowImage(&wnd, std::string(TK_ARTIFACTS_DIR) + "/" + name));
  }

  RegistrySandbox sandbox;
  CTqApp app;
  CSettings settings;
  Driver driver;
  std::unique_ptr<tk::ui::testing::ModalRunGuard> guard;
};

TEST_F(SettingsSheetTest, PagesShowTheSettingsAndTakeChangesBackOnOk) {
  settings.m_editor.m_defaultView = 4;
  settings.m_editor.m_allowedJobs = 3;
  settings.m_editor.m_conditionNotation = 2;
  settings.m_editor.m_writeSymbols = 2;
  settings.m_draw.m_operandWidth = 12;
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
                    // The user's changes.
                    editor.SetDlgItemText(CSettOptData::kAllowedJobs, "4");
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
                    draw.SendMessage(WM_COMMAND, MAKEWPARAM(CDrawOptData::kWidthList, CBN_SELCHANGE), 0);
                    EXPECT_EQ(draw.IsDlgButtonChecked(CDrawOptData::kMedium), BST_CHECKED);  // width 5
                    draw.SendMessage(WM_COMMAND, MAKEWPARAM(CDrawOptData::kWide, BN_CLICKED), 0);
                    EXPECT_EQ(draw.IsDlgButtonChecked(CDrawOptData::kWide), BST_CHECKED);
                    draw.SetComboSel(CDrawOptData::kFontList, 2);
                    draw.SendMessage(WM_COMMAND, MAKEWPARAM(CDrawOptData::kFontList, CBN_SELCHANGE), 0);
                    sheet.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                  }});
  ASSERT_EQ(answer, IDOK);
  sheet.TakeBack(app);

  CSettings loaded;
  loaded.Load(app);
  EXPECT_EQ(loaded.m_editor.m_allowedJobs, 4);
  EXPECT_EQ(loaded.m_editor.m_conditionNotation, 1);
  EXPECT_EQ(loaded.m_editor.m_defaultView, 4);
  EXPECT_EQ(loaded.m_editor.m_writeSymbols, 2);
  EXPECT_EQ(loaded.m_draw.m_operandWidth, 14);
  EXPECT_EQ(loaded.m_draw.GetWidth(1), 10);
  EXPECT_EQ(loaded.m_draw.GetColor(2), RGB(255, 0, 0));
}

TEST_F(SettingsSheetTest, CancelChangesNothingAndAValueOutOfRangeKeepsThePageOpen) {
  std::vector<DdxReport> reports;
  SetDdxReporter([&](const DdxReport& r) { reports.push_back(r); });
  CSettingsSheet sheet(settings, 2);
  CSettOptPg& editor = sheet.EditorPage();
  const INT_PTR answer = Run(sheet, {[&] {
                               // A version-2 block: no cross-reference info.
                               EXPECT_EQ(editor.IsDlgButtonChecked(CSettOptData::kXrefInfo), BST_UNCHECKED);
                               editor.SetDlgItemText(CSettOptData::kAllowedJobs, "9");
                               EXPECT_FALSE(sheet.Apply());
                               EXPECT_EQ(sheet.GetActiveIndex(), 0);
                               sheet.PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                             }});
  SetDdxReporter({});
  EXPECT_EQ(answer, IDCANCEL);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].problem, DdxProblem::range);
  CSettings loaded;
  loaded.Load(app);
  EXPECT_EQ(loaded.m_editor.m_allowedJobs, 2);
  RawKey misc(HKEY_CURRENT_USER, "Software\\Korvath\\Ovrin\\2.0\\Applications\\Z9-Takro\\Settings\\Misc");
  EXPECT_EQ(misc.ValueCount(), 0u);
}

// Pictures of the pages for people to look at, each page alone in a sheet,
// taken once it has been painted. The toolkit paints a new dialog on the
// screen in time only for the first dialog of a process, so each picture is
// a suite of its own (ctest runs each suite in a process of its own).
class SettingsSheetPicture : public SettingsSheetTest {
 protected:
  void Shoot(CPropertyPage& page, const char* file, const std::function<void()>& prepare = {}) {
    PaintProbe probe;
    CPropertySheet sheet("Einstellungen");
    sheet.AddPage(&page);
    const INT_PTR answer =
        Run(sheet, {[&] {
                      if (prepare) prepare();
                      probe.painted = [&] { driver.Resume(); };
                      ASSERT_TRUE(probe.Create(&page, CRect(0, 0, 1, 1), WS_CHILD | WS_VISIBLE, 4711));
                      driver.wait = true;
                    },
                    [&] {
                      Picture(sheet, file);
                      probe.DestroyWindow();
                      sheet.PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                    }});
    EXPECT_EQ(answer, IDCANCEL);
  }
};

class SettingsSheetEditorPicture : public SettingsSheetPicture {};
class SettingsSheetDrawingPicture : public SettingsSheetPicture {};

TEST_F(SettingsSheetEditorPicture, EditorPage) {
  CSettOptPg editor(settings.m_editor.CreateOptionsPage(3));
  Shoot(editor, "settings_editor_page.png");
}

TEST_F(SettingsSheetDrawingPicture, DrawingPage) {
  settings.m_draw.SetColor(2, RGB(0, 128, 255));
  CDrawOptPg draw(settings.m_draw.CreateOptionsPage());
  Shoot(draw, "settings_drawing_page.png", [&] {
    // The condition font in the preview.
    draw.SetComboSel(CDrawOptData::kFontList, 2);
    draw.SendMessage(WM_COMMAND, MAKEWPARAM(CDrawOptData::kFontList, CBN_SELCHANGE), 0);
  });
}

}  // namespace settings_sheet_test
