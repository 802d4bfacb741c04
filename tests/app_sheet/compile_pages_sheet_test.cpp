// The compile options, message options and printer options pages on the
// screen, in the three kinds of settings sheet: they show the settings,
// follow the user's clicks, take what the user changed back on OK and keep
// the registry as the kind of sheet asks. Pictures of the pages go to
// <build>/artifacts/.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/sheet/settings_sheet.h"
#include "app/sheet/show_toolbars.h"
#include "views/frames/square_check_box.h"
#include "app/tq_app.h"
#include "platform/resources/language_resources.h"
#include "platform/ui/window_image.h"
#include "tests/app_sheet/sheet_test_support.h"
#include "tests/compiler/registry_sandbox.h"
#include "tests/ui/gui_lsan.h"
#include "tests/ui/gui_test.h"

namespace compile_pages_sheet_test {


// Runs the settings sheet modally and compares three views of the same values: what the controls
// show, what TakeBack puts into memory and what the registry then holds. Run takes a list of
// steps, and the fixture's driver runs one per posted message, so a step that switches the page
// ends there and the next one works on the new page. The last step posts IDOK; Run then returns
// and the test calls TakeBack. The square check box is tested without a sheet, by mouse messages
// to a box in a plain frame. The picture suites save images of single pages.
constexpr const char* kProfile = "Software\\Korvath\\Ovrin\\2.0\\Applications\\Z9-Takro";

// A click on a check box (toggles it) or a radio button (chooses it).
void Click(CPropertyPage& page, int id, bool radio = false) {
  // The old state decides the new one only for a check box: checked becomes unchecked and the
  // reverse. A radio button ends up checked whatever it was before.
  const bool on = page.IsDlgButtonChecked(id) == BST_CHECKED;
  page.CheckDlgButton(id, radio || !on ? BST_CHECKED : BST_UNCHECKED);
  // Setting the mark does not tell the page, so the command is sent as well. SendMessage returns
  // after the page's handler has run, so the caller can check the result on the next line.
  page.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

class CompilePagesSheetTest : public sheet_test_support::SheetFixture {
 protected:
  // Counts the values directly in one section below the profile key. The tests take 0 as proof
  // that the section was not saved.
  static DWORD Values(const char* section) {
    RawKey key(HKEY_CURRENT_USER, std::string(kProfile) + "\\" + section);
    return key.ValueCount();
  }
};

TEST_F(CompilePagesSheetTest, TheNormalSheetTakesCompileAndPrinterChangesBackAndSavesThem) {
  // A reference into the settings, filled before the sheet is built so that the pages start from
  // these values: 252 must show as the second FB interface button, 262 as the third SSB level
  // button.
  CCompilerSettings& defaults = settings.m_compileOptions.m_options;
  defaults.fbInterface = 252;
  defaults.ssbLevel = 262;
  defaults.messageUse = 245;
  CSettingsSheet sheet(settings, 3);
  // The steps switch pages by index, so the order matters: 2 is the compile page, 3 the message
  // page and 4 the printer page.
  ASSERT_EQ(sheet.GetPageCount(), 5);
  CCompOptPg& compile = *sheet.CompilePage();
  CSettOptPg2& message = *sheet.MessagePage();
  CPrintOpt& printer = *sheet.PrinterPage();
  // Run returns only when the sheet has closed, so the lambdas may refer to the locals here. A
  // failed ASSERT inside a step leaves that step alone; the driver still goes on to the next one.
  const INT_PTR answer = Run(
      sheet, {[&] { ASSERT_TRUE(sheet.SetActivePage(2)); },
              [&] {
                EXPECT_EQ(compile.IsDlgButtonChecked(CCompOptButtons::kFbInterface[1]), BST_CHECKED);
                EXPECT_EQ(compile.IsDlgButtonChecked(CCompOptButtons::kSsbLevel[2]), BST_CHECKED);
                EXPECT_EQ(compile.IsDlgButtonChecked(CCompOptPageData::kTargetRuntime), BST_CHECKED);
                EXPECT_EQ(compile.GetDlgItemText(CCompOptPageData::kRuntimeBlock), "72");
                EXPECT_TRUE(compile.IsDlgItemEnabled(CCompOptPageData::kRuntimeBlock));
                // Outside the variant 1255 stands where 1272 would, and 1037 has its text.
                EXPECT_FALSE(compile.IsDlgItemVisible(CCompOptPageData::kInterfaceCheck));
                EXPECT_EQ(compile.GetDlgItemText(CCompOptLogic::kModeLabel), "Maximal\n (ab V5.0)");
                // The user: FB interface Minimum, then the plain target machine.
                Click(compile, CCompOptButtons::kFbInterface[0], true);
                // The Minimum interface rules out the acknowledgement, so the box is both cleared
                // and locked. The 0 read back for ackRequired below comes from this.
                EXPECT_FALSE(compile.IsDlgItemEnabled(CCompOptPageData::kAckRequired));
                EXPECT_EQ(compile.IsDlgButtonChecked(CCompOptPageData::kAckRequired), BST_UNCHECKED);
                // LowMem for a moment: the target with runtime block, and the
                // message page (not shown yet) will allow mode 0 only.
                Click(compile, CCompOptButtons::kSsbLevel[0], true);
                // The message page's data is read instead of its controls, because the page has
                // not been shown. The click on the compile page must reach it at once, without a
                // page change.
                EXPECT_EQ(message.m_data.enabled, 0);
                EXPECT_EQ(compile.IsDlgButtonChecked(CCompOptPageData::kTargetRuntime), BST_CHECKED);
                EXPECT_FALSE(compile.IsDlgItemEnabled(CCompOptPageData::kTargetMachine));
                // Leaving LowMem lifts both limits again. This has to come before the choice of
                // the plain target below, which is locked until then, and it leaves 261 as the
                // level that is saved.
                Click(compile, CCompOptButtons::kSsbLevel[1], true);
                EXPECT_EQ(message.m_data.enabled, 1);
                EXPECT_TRUE(compile.IsDlgItemEnabled(CCompOptPageData::kTargetMachine));
                // The runtime block number belongs to the other target only, so its field is
                // locked as soon as the plain target is chosen.
                Click(compile, CCompOptPageData::kTargetMachine, true);
                EXPECT_FALSE(compile.IsDlgItemEnabled(CCompOptPageData::kRuntimeBlock));
                ASSERT_TRUE(sheet.SetActivePage(3));
              },
              [&] {
                EXPECT_EQ(message.IsDlgButtonChecked(CSettOptPg2Data::kModeUser), BST_CHECKED);
                // In the user mode the send option is open and the interlock acknowledgement
                // locked; mode 2 below turns both round.
                EXPECT_TRUE(message.IsDlgItemEnabled(CSettOptPg2Data::kYesAndSend));
                EXPECT_FALSE(message.IsDlgItemEnabled(CSettOptPg2Data::kInterlockAck));
                EXPECT_FALSE(message.IsDlgItemVisible(CSettOptPg2Data::kMessageConfig));
                EXPECT_TRUE(message.IsDlgItemVisible(CSettOptPg2Data::kInterlockText));
                EXPECT_EQ(message.GetDlgItemText(CSettOptPg2Data::kInterlockText), "Z9TAKRO Interlock Error: ");
                // Mode 2 with the interlock acknowledged only.
                message.CheckDlgButton(CSettOptPg2Data::kModeUser, BST_UNCHECKED);
                // Click marks only the button it is given, so the mark of the old mode is taken
                // off first. Otherwise two modes could stand checked when the page is read.
                Click(message, CSettOptPg2Data::kModeAck, true);
                EXPECT_TRUE(message.IsDlgItemEnabled(CSettOptPg2Data::kInterlockAck));
                EXPECT_FALSE(message.IsDlgItemEnabled(CSettOptPg2Data::kYesAndSend));
                // This works as a user's click only because mode 2 has just unlocked the box.
                Click(message, CSettOptPg2Data::kInterlockAck);
                ASSERT_TRUE(sheet.SetActivePage(4));
              },
              [&] {
                // With the settings as loaded, the overview zoom shows the fit-page text in place
                // of a percentage.
                EXPECT_EQ(printer.GetDlgItemText(CPrintOptData::kOverviewZoom), FitPageText());
                // The operands start switched on, so this click switches them off and locks their
                // orientation. It is saved as 0.
                Click(printer, CPrintOptData::kOperands);
                EXPECT_FALSE(printer.IsDlgItemEnabled(CPrintOptData::kOrientOperands));
                // The percent sign may stay in the text: "60%" is read back as the number 60.
                printer.SetDlgItemText(CPrintOptData::kDetailZoom, "60%");
                // Posted, not sent, so that the step returns to the driver before the sheet
                // handles OK and ends its modal loop.
                sheet.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
              }});
  ASSERT_EQ(answer, IDOK);
  // The sheet has closed, but the settings are written only here. The result tells whether
  // anything was changed; an OK without changes gives false in the variant's test below.
  EXPECT_TRUE(sheet.TakeBack(app));

  // A second settings object reads the registry afresh, so the checks below prove that the values
  // were saved and not merely kept in memory.
  CSettings loaded;
  loaded.Load(app);
  const CCompilerSettings& o = loaded.m_compileOptions.m_options;
  // The stored numbers run against the order of the buttons: the first is 253, the second 252 and
  // the third 251.
  EXPECT_EQ(o.fbInterface, 253);
  EXPECT_EQ(o.ackRequired, 0);
  EXPECT_EQ(o.targetMachine, 233);
  EXPECT_EQ(o.ssbLevel, 261);
  EXPECT_EQ(o.messageUse, 1026);
  EXPECT_EQ(loaded.m_printerSettings.m_operands, 0);
  EXPECT_EQ(loaded.m_printerSettings.m_detailZoom, 60);
  EXPECT_TRUE(loaded.NeedsInstanceDB(nullptr));
}

TEST_F(CompilePagesSheetTest, TheVariantEditsABlocksOptionsAndSharesTheInterfaceCheck) {
  // ChooseSheet is given the application, so the flag must be set before the sheet is built.
  app.m_settingsVariant = TRUE;
  CCompilerSettings block;
  block.fbInterface = 251;
  // The sheet writes the result back into the block on TakeBack, so the block is declared first
  // and outlives it. This kind has two pages only: the compile page at 0 and the message page at
  // 1.
  CSettingsSheet sheet(settings, CSettings::ChooseSheet(app, true), 3, block, true);
  ASSERT_EQ(sheet.GetPageCount(), 2);
  CCompOptPg& compile = *sheet.CompilePage();
  CSettOptPg2& message = *sheet.MessagePage();
  const INT_PTR answer =
      Run(sheet, {[&] {
                    EXPECT_TRUE(compile.IsDlgItemVisible(CCompOptPageData::kInterfaceCheck));
                    EXPECT_EQ(compile.IsDlgButtonChecked(CCompOptButtons::kFbInterface[2]), BST_CHECKED);
                    // Ticked on this page only; the next step expects the tick on the message page
                    // too, and the block gets it as interfaceCheck 1.
                    Click(compile, CCompOptPageData::kInterfaceCheck);
                    Click(compile, CCompOptButtons::kFbInterface[1], true);
                    ASSERT_TRUE(sheet.SetActivePage(1));
                  },
                  [&] {
                    // The other page got the shared check; the variant's control set.
                    EXPECT_EQ(message.IsDlgButtonChecked(CSettOptPg2Data::kShared), BST_CHECKED);
                    EXPECT_TRUE(message.IsDlgItemVisible(CSettOptPg2Data::kMessageConfig));
                    EXPECT_FALSE(message.IsDlgItemEnabled(CSettOptPg2Data::kMessageConfig));  // no document
                    EXPECT_FALSE(message.IsDlgItemVisible(CSettOptPg2Data::kInterlockText));
                    sheet.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                  }});
  ASSERT_EQ(answer, IDOK);
  EXPECT_TRUE(sheet.TakeBack(app));
  EXPECT_EQ(block.fbInterface, 252);
  EXPECT_EQ(block.interfaceCheck, 1);
  // The changed options became the defaults and were saved.
  EXPECT_EQ(settings.m_compileOptions.m_options, block);
  CSettings loaded;
  loaded.Load(app);
  EXPECT_EQ(loaded.m_compileOptions.m_options.fbInterface, 252);
  // Only the compile options are saved by this kind of sheet; the Misc section stays without
  // values.
  EXPECT_EQ(Values("Settings\\Misc"), 0u);
}

TEST_F(CompilePagesSheetTest, TheVariantWithoutChangesSavesNothing) {
  CCompilerSettings block;
  CSettingsSheet sheet(settings, SettingsSheetKind::compileOptions, 3, block, true);
  const INT_PTR answer =
      Run(sheet, {[&] { sheet.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }});
  ASSERT_EQ(answer, IDOK);
  // OK alone is no reason to save: with nothing changed, TakeBack reports false and the compiler
  // section gets no value.
  EXPECT_FALSE(sheet.TakeBack(app));
  EXPECT_EQ(Values("Settings\\Compiler"), 0u);
}

// A block's options with values the pages show only roughly (warning level
// "Net", the step structure "ArrSeq", a message bit set): OK on the pages
// as they came changes none of them and tells the document nothing; a
// change of one page takes that page's values.
TEST_F(CompilePagesSheetTest, PagesConfirmedUntouchedChangeNothing) {
  // A document that notes each notice about changed compile options. An empty list means it was
  // not told at all; one false means it was told once, with the block's interface unchanged.
  class Document : public ISettingsDocument {
   public:
    IProgramList* ProgramList() override { return nullptr; }
    void CompileOptionsChanged(bool interfaceChanged) override { told.push_back(interfaceChanged); }
    void CheckBlock() override {}
    std::vector<bool> told;
  };
  CCompilerSettings block;
  // The pages have no exact place for 211 and 260. Once the compile page is read back they become
  // 210 and 261, which is how the checks below tell whether the page was taken.
  block.warningLevel = 211;
  block.ssbLevel = 260;
  block.messageUse = 514;
  struct Case {
    const char* name;
    std::function<void(CSettingsSheet&)> user;
    bool changed;
  };
  const Case cases[] = {
      {"untouched", [](CSettingsSheet&) {}, false},
      {"step skipping on",
       [](CSettingsSheet& sheet) { Click(*sheet.CompilePage(), CCompOptPageData::kStepSkip); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, since TakeBack writes into it and a change would otherwise carry
    // over to the next case.
    CCompilerSettings options = block;
    Document document;
    CSettingsSheet sheet(settings, SettingsSheetKind::normal, 3, options, false, &document);
    // Both option pages are shown before OK, so "untouched" covers pages whose controls were
    // really filled, not just pages that were never opened.
    const INT_PTR answer = Run(sheet, {[&] { ASSERT_TRUE(sheet.SetActivePage(2)); },
                                       [&] {
                                         c.user(sheet);
                                         ASSERT_TRUE(sheet.SetActivePage(3));
                                       },
                                       [&] { sheet.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }});
    ASSERT_EQ(answer, IDOK);
    EXPECT_EQ(c.changed, sheet.TakeBack(app));
    // Step skipping is no part of the interface, so the changed case gives one notice carrying
    // false. The untouched case gives none.
    EXPECT_EQ(c.changed ? std::vector<bool>{false} : std::vector<bool>{}, document.told);
    // One click on step skipping takes the whole compile page, so 260 turns into 261 although the
    // user never touched the level. Without a change 260 survives.
    EXPECT_EQ(c.changed ? 261 : 260, options.ssbLevel);
    EXPECT_EQ(c.changed ? 1 : 0, options.stepSkipOn);
    EXPECT_EQ(c.changed ? 210 : 211, options.warningLevel);
    EXPECT_EQ(514, options.messageUse) << "the message page was taken back unchanged";
  }
}

TEST_F(CompilePagesSheetTest, ThePrinterPageAloneKeepsABadStepRangeAndSavesNothing) {
  // The step range field is open only with this selection, so it is set before the page is made.
  settings.m_printerSettings.m_stepSelection = 1;
  CSettingsSheet sheet(settings, SettingsSheetKind::printerOnly, 3, settings.m_compileOptions.m_options, false);
  ASSERT_EQ(sheet.GetPageCount(), 1);
  CPrintOpt& printer = *sheet.PrinterPage();
  const INT_PTR answer = Run(sheet, {[&] {
                               EXPECT_TRUE(printer.IsDlgItemEnabled(CPrintOptData::kStepRange));
                               printer.SetDlgItemText(CPrintOptData::kStepRange, "3-");
                               // Apply fails on the half-written range and the sheet stays open,
                               // so the same step can go on with further values.
                               EXPECT_FALSE(sheet.Apply());
                               // The range is put right first, so that the next failure can only
                               // come from the zoom.
                               printer.SetDlgItemText(CPrintOptData::kStepRange, "3-7");
                               printer.SetDlgItemText(CPrintOptData::kOverviewZoom, "12 %");
                               EXPECT_FALSE(sheet.Apply());
                               // A bare number is accepted as well as one with a percent sign.
                               printer.SetDlgItemText(CPrintOptData::kOverviewZoom, "120");
                               sheet.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                             }});
  ASSERT_EQ(answer, IDOK);
  sheet.TakeBack(app);
  EXPECT_EQ(settings.m_printerSettings.m_stepRange, "3-7");
  EXPECT_EQ(settings.m_printerSettings.m_overviewZoom, 120);
  // Saved only when the application ends.
  EXPECT_EQ(Values("Settings\\Printer"), 0u);
}

TEST_F(CompilePagesSheetTest, TheToolbarDialogShowsAndTakesTheFourToolbars) {
  CShowToolbars dialog(&driver);
  // The entries do not follow the control numbers: entry 0 is box 1220, entry 1 is 1219, entry 2
  // is 1218 and entry 3 is 1221. Clearing 1218 and ticking 1221 therefore turns {1, 0, 1, 0} into
  // {1, 0, 0, 1}.
  dialog.m_show = {1, 0, 1, 0};
  const INT_PTR answer = Run(dialog, {[&] {
                               EXPECT_EQ(dialog.IsDlgButtonChecked(1220), BST_CHECKED);
                               EXPECT_EQ(dialog.IsDlgButtonChecked(1219), BST_UNCHECKED);
                               EXPECT_EQ(dialog.IsDlgButtonChecked(1218), BST_CHECKED);
                               dialog.CheckDlgButton(1218, BST_UNCHECKED);
                               dialog.CheckDlgButton(1221, BST_CHECKED);
                               dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                             }});
  ASSERT_EQ(answer, IDOK);
  EXPECT_EQ(dialog.m_show, (std::array<int, 4>{1, 0, 0, 1}));
}

// A parent that notes the commands of its children.
class CommandLog : public CWnd {
 public:
  // The commands in the order they came; each value holds the control's number and the
  // notification code.
  std::vector<WPARAM> commands;
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    commands.push_back(wParam);
    return TRUE;
  }
};

class SpecialCheckBoxTest : public WithFrame {};

TEST_F(SpecialCheckBoxTest, OnlyClicksIntoTheSquareReachTheBox) {
  CommandLog parent;
  ASSERT_TRUE(parent.Create(&frame, CRect(0, 0, 300, 100), WS_CHILD | WS_VISIBLE, 10));
  CSpecialCheckBox box;
  ASSERT_TRUE(box.Create("Einzelschritt", &parent, CRect(10, 10, 210, 30), 1300));
  Pump();
  // The cases share one box, so the expected state builds on the case before: (5, 10) checks it,
  // (25, 10) misses, (19, 19) clears it, the next two miss and (0, 0) checks it again.
  struct Case {
    int x, y;
    UINT after;
  };
  // The client area is 200 × 20: the square is x 0 to 19.
  for (const Case& c : {Case{5, 10, BST_CHECKED}, Case{25, 10, BST_CHECKED}, Case{19, 19, BST_UNCHECKED},
                        Case{20, 5, BST_UNCHECKED}, Case{150, 10, BST_UNCHECKED}, Case{0, 0, BST_CHECKED}})
  {
    box.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
    EXPECT_EQ(box.GetCheck(), c.after) << c.x << "," << c.y;
  }
  // Three of the six clicks fall into the square, at x 5, 19 and 0. The misses must send no
  // command either.
  ASSERT_EQ(parent.commands.size(), 3u);
  EXPECT_EQ(parent.commands[0], MAKEWPARAM(1300, BN_CLICKED));
  box.EnableWindow(FALSE);
  // The point lies in the square and would clear an enabled box; the disabled one stays checked.
  box.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(box.GetCheck(), BST_CHECKED);
  box.EnableWindow(TRUE);
  box.Invalidate();
  // Lets the pending paint run before the picture is taken.
  Pump();
  std::filesystem::create_directories(TK_ARTIFACTS_DIR);
  EXPECT_TRUE(SaveWindowImage(&parent, std::string(TK_ARTIFACTS_DIR) + "/square_check_box.png"));
  box.DestroyWindow();
  parent.DestroyWindow();
}

// Pictures of the pages, each alone in a sheet once it has been painted.
class CompilePagesPicture : public CompilePagesSheetTest {};

class CompileOptionsPagePicture : public CompilePagesPicture {};
class MessageOptionsPagePicture : public CompilePagesPicture {};
class PrinterOptionsPagePicture : public CompilePagesPicture {};
class ToolbarDialogPicture : public CompilePagesPicture {};

TEST_F(CompileOptionsPagePicture, CompileOptionsPage) {
  CCompOptPg page(CreateCompOptPage(settings.m_compileOptions.m_options), false);
  Shoot(page, "settings_compile_page.png");
}

TEST_F(MessageOptionsPagePicture, MessageOptionsPage) {
  CSettOptPg2Data data;
  data.message = CreateMessagePage(settings.m_compileOptions.m_options);
  // Mode 2 opens the interlock acknowledgement, so the picture shows that box unlocked.
  data.message.mode = 2;
  CSettOptPg2 page(data);
  Shoot(page, "settings_message_page.png");
}

TEST_F(PrinterOptionsPagePicture, PrinterOptionsPage) {
  // Set before CreateOptionsPage, which builds the page's data from the settings as they stand.
  settings.m_printerSettings.m_permanent = 0;
  CPrintOpt page(settings.m_printerSettings.CreateOptionsPage());
  Shoot(page, "settings_printer_page.png");
}

TEST_F(ToolbarDialogPicture, ToolbarDialog) {
  CShowToolbars dialog(&driver);
  dialog.m_show = {1, 1, 0, 1};
  // The dialog is passed twice: it is the window in the picture and also the one whose painting is
  // awaited. For a page in a sheet these are two different windows.
  ShootModal(dialog, dialog, "toolbar_dialog.png");
}

}  // namespace compile_pages_sheet_test
