// The printer options: their registry values, view letters and zoom texts,
// and the printer options page without its window: its checks of the step
// range and the zoom texts and its rules for the view boxes.
#include "app/printer_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/app/settings_test_support.h"

namespace printer_settings_test {

using settings_test_support::ControlsDouble;

// Plays both parts the page logic needs, the dialog's controls and their enabled state, so one
// object can be inspected afterwards.
class PageDouble : public ControlsDouble, public IControlStates {
 public:
  std::map<int, bool> enabled;
  void EnableItem(int id, bool on) override { enabled[id] = on; }
  void ShowItem(int, bool) override {}
  // A control that was never switched counts as enabled. The count comes first because at() throws
  // for an unknown id.
  bool IsEnabled(int id) const { return !enabled.count(id) || enabled.at(id); }
  bool Checked(int id) const { return IsDlgButtonChecked(id) == BST_CHECKED; }
};

class PrinterSettingsTest : public settings_test_support::SettingsFixture {};

TEST_F(PrinterSettingsTest, EveryValueSavedReadsBackAndAFreshRegistryGivesTheDefaults) {
  CPrinterSettings fresh;
  fresh.Load(app_);
  EXPECT_EQ(fresh, CPrinterSettings());
  EXPECT_EQ(fresh.m_notation, 2);
  EXPECT_EQ(fresh.m_orientDetail, 1);
  EXPECT_EQ(fresh.GetLetters(), "SDPLBCI");

  // Values are moved off their defaults, such as m_notation from 2 to 1 and m_orientDetail from 1
  // to 0, so one that Save or Load dropped would come back as its default and break the
  // comparison.
  CPrinterSettings s;
  s.m_overview = 0;
  s.m_singleSheet = 0;
  s.m_detail = 0;
  s.m_permanent = 0;
  s.m_operands = 0;
  s.m_compiler = 0;
  s.m_properties = 0;
  s.m_interface = 0;
  // -1 is the fit-to-width zoom; it is stored as the DWORD 0xFFFFFFFF and has to come back
  // negative.
  s.m_overviewZoom = -1;
  s.m_detailZoom = 60;
  s.m_permanentZoom = 140;
  s.m_blockComment = 0;
  // Has to agree with m_blockComment, since loading takes both from the overview's value.
  s.m_chainBlockComment = 0;
  s.m_operandList = 0;
  s.m_permOperandList = 0;
  s.m_stepSelection = 1;
  s.m_stepRange = "1-5;9";
  s.m_stepComment = 0;
  s.m_symbols = 0;
  s.m_crossReferences = 1;
  s.m_chainPageBreak = 1;
  s.m_notation = 1;
  s.m_orientChain = 1;
  s.m_orientDetail = 0;
  s.m_orientPermanent = 0;
  s.m_orientOperands = 1;
  s.m_orientCompiler = 1;
  s.m_orientProperties = 1;
  s.m_orientInterface = 1;
  s.Save(app_);
  CPrinterSettings loaded;
  loaded.Load(app_);
  EXPECT_EQ(loaded, s);

  // Any stored notation but 1 is FBD, and is saved back as 2.
  app_.WriteProfileInt(CPrinterSettings::kSection, "PrintKopFup", 5);
  loaded.Load(app_);
  EXPECT_EQ(loaded.m_notation, 2);
  loaded.Save(app_);
  // The fallback of 0 keeps a missing value from passing for the saved 2.
  EXPECT_EQ(app_.GetProfileInt(CPrinterSettings::kSection, "PrintKopFup", 0), 2);
  // The single chain view's block comment follows the overview's.
  app_.WriteProfileInt(CPrinterSettings::kSection, "Übersicht-Bausteinkommentar", 1);
  loaded.Load(app_);
  EXPECT_EQ(loaded.m_chainBlockComment, 1);
}

TEST_F(PrinterSettingsTest, ADamagedValueKeepsItsDefaultWithANote) {
  struct Case {
    const char* name;
    DWORD stored;
    // A pointer to member lets one loop check a different field in each row.
    LONG CPrinterSettings::*field;
    LONG loaded;
    bool note;
  };
  // The stored DWORD is judged as a signed number, by the rule of its own field. 0xFFFFFFFF is -1,
  // refused as an orientation but valid as a zoom, while 0xFFFFFFFD is -3 and refused there too. A
  // zoom of 450 is kept although the page's list starts at 200%.
  for (const Case& c : {Case{"Detail", 7, &CPrinterSettings::m_detail, 1, true},
                        Case{"Detail", 0, &CPrinterSettings::m_detail, 0, false},
                        Case{"Ausrichtung Kette", 0xFFFFFFFF, &CPrinterSettings::m_orientChain, 0, true},
                        Case{"Zoomfaktor Detail", 0xFFFFFFFD, &CPrinterSettings::m_detailZoom, 0, true},
                        Case{"Zoomfaktor Detail", 0xFFFFFFFF, &CPrinterSettings::m_detailZoom, -1, false},
                        Case{"Zoomfaktor Übersicht", 450, &CPrinterSettings::m_overviewZoom, 450, false},
                        Case{"alle Schritte/Schrittauswahl", 2, &CPrinterSettings::m_stepSelection, 0, true}}) {
    // A sandbox for each row keeps an earlier damaged value from adding its note to a later count.
    RegistrySandbox fresh;
    RawKey(HKEY_CURRENT_USER, std::string(settings_test_support::kProfile) + "\\Settings\\Printer")
        .SetDword(c.name, c.stored);
    // Notes pile up over the rows, so only the difference counts.
    const std::size_t before = Notes().size();
    CPrinterSettings s;
    s.Load(app_);
    EXPECT_EQ(s.*c.field, c.loaded) << c.name << " " << c.stored;
    EXPECT_EQ(Notes().size() - before, c.note ? 1u : 0u) << c.name << " " << c.stored;
  }
  // A text where a number belongs.
  RegistrySandbox fresh;
  RawKey(HKEY_CURRENT_USER, std::string(settings_test_support::kProfile) + "\\Settings\\Printer")
      .SetText("Symbole", "ja");
  const std::size_t before = Notes().size();
  CPrinterSettings s;
  s.Load(app_);
  EXPECT_EQ(s.m_symbols, 1);
  EXPECT_EQ(Notes().size() - before, 1u);
}

TEST(PrinterLettersTest, LettersSetAndGiveTheViews) {
  struct Case {
    const char* letters;
    const char* back;
  };
  // Letters are found by what they are, not by where they stand: in "XC" the X is ignored and C
  // lands in the sixth place. Views not named are switched off, so "S" comes back as "S000000",
  // always padded to seven characters.
  for (const Case& c : {Case{"O00000I", "O00000I"}, Case{"S", "S000000"}, Case{"O0P0000", "O0P0000"},
                        Case{"SDPLBCI", "SDPLBCI"}, Case{"0000000", "0000000"}, Case{"XC", "00000C0"}}) {
    CPrinterSettings s;
    s.SetLetters(c.letters);
    EXPECT_EQ(s.GetLetters(), c.back) << c.letters;
  }
  CPrinterSettings s;
  s.SetLetters("O00000I");
  EXPECT_EQ(s.m_overview, 1);
  // O and S share the first place; O is the overview without the single sheet.
  EXPECT_EQ(s.m_singleSheet, 0);
  EXPECT_EQ(s.m_interface, 1);
  EXPECT_EQ(s.m_detail + s.m_permanent + s.m_operands + s.m_properties + s.m_compiler, 0);
}

TEST(PrinterZoomTest, ZoomValuesAndTextsConvert) {
  struct Case {
    LONG value;
    std::string text;
  };
  for (const Case& c : {Case{0, FitPageText()}, Case{-1, FitWidthText()}, Case{80, "80%"}, Case{200, "200%"}})
    EXPECT_EQ(ZoomValueText(c.value), c.text) << c.value;
  // Text without digits, like "%", gives 0, which is fit to page. Blanks before the number or the
  // percent sign do no harm here, whereas IsValidZoomText refuses "120 %".
  for (const Case& c : {Case{0, FitPageText()}, Case{-1, FitWidthText()}, Case{0, "0"}, Case{0, "%"},
                        Case{80, " 80%"}, Case{120, "120"}, Case{140, "140 %"}})
    EXPECT_EQ(ZoomTextValue(c.text), c.value) << c.text;
  CPrinterSettings s;
  s.SetDetailZoomText("%");
  EXPECT_EQ(s.m_detailZoom, 0);
  EXPECT_EQ(s.GetZoomText(), FitPageText());
  EXPECT_EQ(s.GetOperandTableZoomText(), FitWidthText());
}

TEST(PrinterZoomTest, TheStepRangeAndZoomChecks) {
  struct Case {
    const char* text;
    bool valid;
  };
  // Blanks are allowed around numbers and signs, but a range needs both ends, only a semicolon
  // separates entries, and at least one number must be there.
  for (const Case& c : {Case{"1", true}, Case{"1-5", true}, Case{" 1 - 5 ; 9 ", true}, Case{"1;3;7-9", true},
                        Case{"", false}, Case{"   ", false}, Case{"1-", false}, Case{"-1", false},
                        Case{"1--2", false}, Case{"1,2", false}, Case{"a", false}, Case{";", false}})
    EXPECT_EQ(CPrintOptData::IsValidStepRange(c.text), c.valid) << '"' << c.text << '"';
  // A leading blank has to pass because the list's own two-digit entries carry one, as in " 20%".
  for (const Case& c : {Case{"100%", true}, Case{" 80%", true}, Case{"0", true}, Case{"%", true},
                        Case{"120 %", false}, Case{"abc", false}, Case{"", false}, Case{"  ", false},
                        Case{"80%%", false}})
    EXPECT_EQ(CPrintOptData::IsValidZoomText(c.text), c.valid) << '"' << c.text << '"';
  EXPECT_TRUE(CPrintOptData::IsValidZoomText(FitPageText()));
  EXPECT_TRUE(CPrintOptData::IsValidZoomText(FitWidthText()));
  const auto items = CPrintOptData::ZoomItems();
  // Ten percentages, then the two fit texts.
  ASSERT_EQ(items.size(), 12u);
  EXPECT_EQ(items.front(), "200%");
  EXPECT_EQ(items[9], " 20%");
  EXPECT_EQ(items[10], FitPageText());
  EXPECT_EQ(items[11], FitWidthText());
}

TEST(PrinterPageTest, ThePageFieldsGoToTheControlsAndBack) {
  CPrinterSettings s;
  s.m_detailZoom = 60;
  s.m_overviewZoom = -1;
  s.m_notation = 1;
  s.m_stepSelection = 1;
  s.m_stepRange = "2-4";
  s.m_permanent = 0;
  // The page holds zooms as text, so 60 turns into "60%" and -1 into the fit-to-width text.
  CPrintOptData page = s.CreateOptionsPage();
  EXPECT_EQ(page.notation, 1);
  EXPECT_EQ(page.detailZoom, "60%");
  EXPECT_EQ(page.overviewZoom, FitWidthText());
  PageDouble controls;
  // FALSE carries the page's data to the controls, TRUE further down brings the controls back.
  ASSERT_TRUE(RunDataExchange(&controls, FALSE, [&](CDataExchange* dx) { page.Exchange(dx); }));
  // The page's notation is a button's index: index 1 stands for setting 1 and index 0 for setting
  // 2, which is why checking kNotation below gives 2.
  EXPECT_TRUE(controls.Checked(CPrintOptData::kNotation + 1));
  EXPECT_TRUE(controls.Checked(CPrintOptData::kStepSelection));
  // The user: FBD, landscape step details, zoom 40, comment off.
  controls.checks[CPrintOptData::kNotation] = BST_CHECKED;
  // The checks are written straight into the double, so the other button of the group has to be
  // cleared by hand.
  controls.checks[CPrintOptData::kNotation + 1] = BST_UNCHECKED;
  controls.checks[CPrintOptData::kOrientDetail] = BST_UNCHECKED;
  controls.checks[CPrintOptData::kBlockComment] = BST_UNCHECKED;
  controls.text[CPrintOptData::kDetailZoom] = " 40%";
  // Reading into a new page shows that the values come from the controls and are not left over
  // from the first one.
  CPrintOptData back;
  ASSERT_TRUE(RunDataExchange(&controls, TRUE, [&](CDataExchange* dx) { back.Exchange(dx); }));
  s.ReadOptionsPage(&back);
  EXPECT_EQ(s.m_notation, 2);
  EXPECT_EQ(s.m_orientDetail, 0);
  EXPECT_EQ(s.m_blockComment, 0);
  // One box on the page sets both block comment fields.
  EXPECT_EQ(s.m_chainBlockComment, 0);
  EXPECT_EQ(s.m_detailZoom, 40);
  EXPECT_EQ(s.m_overviewZoom, -1);
  EXPECT_EQ(s.m_stepRange, "2-4");
  EXPECT_EQ(s.m_permanent, 0);
  const CPrinterSettings before = s;
  // A null page leaves the settings as they are.
  s.ReadOptionsPage(nullptr);
  EXPECT_EQ(s, before);
}

// Fills the controls from the settings but does not call OnInit, so a test can still change texts
// before the logic first sees them. Members are built in the order they are declared, so controls
// must stay ahead of logic, which is given it for both of its parts.
struct PrintPage {
  explicit PrintPage(const CPrinterSettings& s) : data(s.CreateOptionsPage()) {
    RunDataExchange(&controls, FALSE, [&](CDataExchange* dx) { data.Exchange(dx); });
  }
  CPrintOptData data;
  PageDouble controls;
  CPrintOptLogic logic{controls, controls};
};

TEST(PrinterPageTest, ViewBoxesEnableTheirControlsAndOneStaysChecked) {
  CPrinterSettings s;
  s.SetLetters("S000000");
  PrintPage page(s);
  PageDouble& k = page.controls;
  // Empty zoom texts are not stored: the page shows the defaults.
  k.text[CPrintOptData::kPermanentZoom] = "";
  page.logic.OnInit();
  EXPECT_EQ(k.text[CPrintOptData::kPermanentZoom], FitWidthText());
  // Only the overview is on, so its dependants alone are enabled.
  for (int box : CPrintOptData::kViewBoxes)
    for (int id : CPrintOptData::Dependants(box)) EXPECT_EQ(k.IsEnabled(id), box == CPrintOptData::kOverview) << id;
  EXPECT_FALSE(k.IsEnabled(CPrintOptData::kStepRange));
  EXPECT_FALSE(k.IsEnabled(CPrintOptData::kOperandZoom));

  // Unchecking the only checked box checks it again.
  k.checks[CPrintOptData::kOverview] = BST_UNCHECKED;
  // At least one view has to stay checked, so the logic puts the check back and the overview's
  // controls remain enabled.
  EXPECT_TRUE(page.logic.OnCommand(CPrintOptData::kOverview));
  EXPECT_TRUE(k.Checked(CPrintOptData::kOverview));
  EXPECT_TRUE(k.IsEnabled(CPrintOptData::kOverviewZoom));

  // The step details on: all steps, the range stays off, focus on its zoom.
  k.checks[CPrintOptData::kStepSelection] = BST_CHECKED;
  k.text[CPrintOptData::kDetailZoom] = "";
  k.checks[CPrintOptData::kDetail] = BST_CHECKED;
  page.logic.OnCommand(CPrintOptData::kDetail);
  EXPECT_TRUE(k.Checked(CPrintOptData::kAllSteps));
  EXPECT_FALSE(k.Checked(CPrintOptData::kStepSelection));
  EXPECT_FALSE(k.IsEnabled(CPrintOptData::kStepRange));
  EXPECT_TRUE(k.IsEnabled(CPrintOptData::kOrientDetail));
  EXPECT_EQ(k.text[CPrintOptData::kDetailZoom], FitWidthText());
  EXPECT_EQ(k.focused, CPrintOptData::kDetailZoom);
  // The step range chosen: enabled and focused.
  k.checks[CPrintOptData::kAllSteps] = BST_UNCHECKED;
  k.checks[CPrintOptData::kStepSelection] = BST_CHECKED;
  page.logic.OnCommand(CPrintOptData::kStepSelection);
  EXPECT_TRUE(k.IsEnabled(CPrintOptData::kStepRange));
  EXPECT_EQ(k.focused, CPrintOptData::kStepRange);
  // The overview off: its controls go off.
  k.checks[CPrintOptData::kOverview] = BST_UNCHECKED;
  // This time the box may go off, because the step details are still checked.
  page.logic.OnCommand(CPrintOptData::kOverview);
  EXPECT_FALSE(k.Checked(CPrintOptData::kOverview));
  for (int id : CPrintOptData::Dependants(CPrintOptData::kOverview)) EXPECT_FALSE(k.IsEnabled(id)) << id;
}

TEST(PrinterPageTest, ValidationNamesTheFirstBadFieldAndSkipsDisabledOnes) {
  struct Case {
    const char* letters;
    const char* range;
    int selection;
    const char* overviewZoom;
    const char* detailZoom;
    LONG error;
    int focus;
  };
  // The step range is checked before the zooms, so the first row reports 7610 although its
  // overview zoom is bad too. With selection 0 the range is disabled and that zoom is reported
  // with 7617. An empty range passes here, though IsValidStepRange refuses it. In the last row
  // neither view is on, so none of the three bad texts counts.
  for (const Case& c : {
           Case{"SD00000", "1-", 1, "abc", "50%", 7610, CPrintOptData::kStepRange},
           Case{"SD00000", "1-", 0, "abc", "50%", 7617, CPrintOptData::kOverviewZoom},
           Case{"0D00000", "", 1, "abc", "5 %", 7617, CPrintOptData::kDetailZoom},
           Case{"0D00000", "", 1, "abc", "50%", 0, 0},
           Case{"00P0000", "x", 1, "abc", "abc", 0, 0},
       }) {
    CPrinterSettings s;
    s.SetLetters(c.letters);
    s.m_stepSelection = c.selection;
    PrintPage page(s);
    page.controls.text[CPrintOptData::kStepRange] = c.range;
    page.controls.text[CPrintOptData::kOverviewZoom] = c.overviewZoom;
    page.controls.text[CPrintOptData::kDetailZoom] = c.detailZoom;
    // OnInit sets which controls are enabled, and Validate goes by that when it skips fields, so
    // it has to run first.
    page.logic.OnInit();
    // Starts at a value no row expects, which shows that Validate sets focus to 0 when nothing is
    // wrong.
    int focus = -1;
    EXPECT_EQ(page.logic.Validate(focus), c.error) << c.letters << " " << c.range;
    EXPECT_EQ(focus, c.focus) << c.letters << " " << c.range;
  }
  // Cancel empties the step range.
  CPrinterSettings s;
  s.m_stepRange = "1-3";
  // Building the page puts "1-3" into the control, so the empty text can only come from OnCancel.
  PrintPage page(s);
  page.logic.OnCancel();
  EXPECT_EQ(page.controls.text[CPrintOptData::kStepRange], "");
}

}  // namespace printer_settings_test
