// The drawing settings in "Settings\Editor": defaults, every value saved
// and read back, font records, face checks, damaged values, and the
// drawing options page's fields.
#include "app/draw_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/option_pages.h"
#include "tests/app/settings_test_support.h"

namespace draw_settings_test {

using settings_test_support::ControlsDouble;
using settings_test_support::kProfile;
using settings_test_support::SettingsFixture;

// Path below HKEY_CURRENT_USER that the tests open through RawKey, to plant raw values before a
// Load or to look at what a Save wrote.
const std::string kEditor = std::string(kProfile) + "\\Settings\\Editor";

class DrawSettingsTest : public SettingsFixture {};

// Comparing the records covers the numeric fields in one go. The face is compared again as a
// string, because the record holds it in Windows-1252 and has only 32 bytes for it (28 to 59).
bool SameFont(const LOGFONT& a, const LOGFONT& b) {
  return LogFontToRecord(a) == LogFontToRecord(b) && a.lfFaceName == b.lfFaceName;
}

TEST_F(DrawSettingsTest, AFreshRegistryGivesTheDefaults) {
  CDrawSettings s(&fonts_);
  s.Load(app_);
  EXPECT_EQ(s.m_operandWidth, 10);
  EXPECT_EQ(s.m_actListWidth, 24);
  EXPECT_EQ(s.m_lines, 0);
  EXPECT_EQ(s.m_minZoom, 20);
  EXPECT_EQ(s.m_overviewMinZoom, 20);
  EXPECT_EQ(s.m_overviewMaxZoom, 100);
  EXPECT_EQ(s.m_chainViewMaxZoom, 100);
  EXPECT_EQ(s.m_supervisionTimeT, 100);
  EXPECT_EQ(s.m_supervisionTimeU, 100);
  // The three width choices start at 0, 5 and 10. Of the five width slots checked next, only slot
  // 1 starts at the medium 5.
  EXPECT_EQ((std::vector<LONG>{s.m_smallWidth, s.m_mediumWidth, s.m_wideWidth}),
            (std::vector<LONG>{0, 5, 10}));
  EXPECT_EQ((std::vector<LONG>(s.m_widths.begin(), s.m_widths.end())), (std::vector<LONG>{0, 5, 0, 0, 0}));
  EXPECT_EQ(s.GetLogFont(0).lfHeight, 67);
  EXPECT_EQ(s.GetLogFont(0).lfWeight, 700);
  EXPECT_EQ(s.GetLogFont(0).lfPitchAndFamily, 0);
  EXPECT_EQ(s.GetLogFont(6).lfHeight, 134);
  EXPECT_EQ(s.GetLogFont(6).lfWeight, 700);
  // 10 points at 96 dots per inch: (96 * 10 / 72 * 2540 / 72 + 5) / -10.
  EXPECT_EQ(s.GetLogFont(2).lfHeight, -46);
  EXPECT_EQ(s.GetLogFont(2).lfPitchAndFamily, 1);
  EXPECT_EQ(s.GetLogFont(2).lfFaceName, "Courier New");
  EXPECT_EQ((std::vector<BYTE>{s.GetLogFont(2).lfOutPrecision, s.GetLogFont(2).lfClipPrecision,
                               s.GetLogFont(2).lfQuality}),
            (std::vector<BYTE>{3, 2, 1}));
  // A COLORREF has blue in its third byte and red in its lowest, so 0x0000FF is red and 0xFFBFBF a
  // light blue. 0x0FFFFFFF has bits above the 24 colour bits and so is no plain RGB value.
  const std::vector<COLORREF> colors(s.m_colors.begin(), s.m_colors.begin() + 9);
  EXPECT_EQ(colors, (std::vector<COLORREF>{0x0FFFFFFF, 0x0FFFFFFF, 0xFFBFBF, 0xFFFFFF, 0x00FF00, 0x0000FF,
                                           0xFFFFFF, 0x00FFFF, 0xC0C0C0}));
  EXPECT_EQ(s.GetColor(11), 0x00FF00u);
  EXPECT_EQ(s.GetColor(12), 0xFF0000u);
  EXPECT_EQ(s.GetColor(13), 0x7F7F7Fu);
  EXPECT_EQ(s.GetColor(16), 0xFFBFBFu);
  EXPECT_EQ(s.GetColor(17), 0x004040u);
  EXPECT_EQ(s.GetColor(19), 0x0000FFu);
  // Absent values take their defaults silently; a note is left only for a value that is present
  // but unusable.
  EXPECT_TRUE(Notes().empty());
  // Index 19 is the last colour, so 20 is the first one refused, by an exception and not by a
  // fallback colour.
  EXPECT_THROW(s.GetColor(20), std::out_of_range);
}

// One object saves and a second one loads, so whatever the second holds beyond its defaults can
// only have come through the registry.
TEST_F(DrawSettingsTest, EveryStoredValueReadsBackTheSame) {
  CDrawSettings saved(&fonts_);
  saved.Load(app_);
  for (int i = 0; i < CDrawSettings::kFonts; ++i) {
    LOGFONT f = saved.GetLogFont(i);
    // Height and weight depend on the slot (-30 and 100 for font 0, -31 and 200 for font 1), so
    // two fonts stored under each other's names would show.
    f.lfHeight = -30 - i;
    f.lfWeight = 100 * (i + 1);
    f.lfItalic = i % 2;
    f.lfUnderline = 1;
    f.lfCharSet = static_cast<BYTE>(i);
    f.lfPitchAndFamily = 1;
    // Both faces have to be in the list that fonts_ offers, because Load replaces a face it does
    // not find there.
    f.lfFaceName = i % 2 ? "DejaVu Sans Mono" : "Arial";
    saved.SetLogFont(i, f);
  }
  for (int i = 0; i < CDrawSettings::kStoredColors; ++i)
    saved.SetColor(i, 0x010203 * static_cast<COLORREF>(i + 1));
  // These widths (3, 6, 9 and so on) are not the snapped ones, so the test also shows that Save
  // and Load leave a width as it is; snapping belongs to the options page.
  for (int i = 0; i < CDrawSettings::kWidths; ++i) saved.SetWidth(i, 3 * (i + 1));
  saved.m_actListWidth = 40;
  saved.m_operandWidth = 16;
  saved.m_lines = 1;
  saved.m_smallWidth = 2;
  saved.m_mediumWidth = 6;
  saved.m_wideWidth = 12;
  saved.m_defaultAdjustment = 0;
  saved.m_actListAdjustment = 0;
  saved.m_supervisionTimeT = 2500;
  // The largest signed sixteen-bit value; the options page refuses 32768.
  saved.m_supervisionTimeU = 32767;
  saved.m_minZoom = 35;
  saved.m_overviewMinZoom = 7;
  saved.Save(app_);

  CDrawSettings loaded(&fonts_);
  loaded.Load(app_);
  for (int i = 0; i < CDrawSettings::kFonts; ++i)
    EXPECT_TRUE(SameFont(loaded.GetLogFont(i), saved.GetLogFont(i))) << CDrawSettings::FontName(i);
  for (int i = 0; i < CDrawSettings::kStoredColors; ++i)
    EXPECT_EQ(loaded.GetColor(i), saved.GetColor(i)) << CDrawSettings::ColorName(i);
  for (int i = 0; i < CDrawSettings::kWidths; ++i) EXPECT_EQ(loaded.GetWidth(i), saved.GetWidth(i)) << i;
  EXPECT_EQ(loaded.m_actListWidth, 40);
  EXPECT_EQ(loaded.m_operandWidth, 16);
  EXPECT_EQ(loaded.m_lines, 1);
  EXPECT_EQ((std::vector<LONG>{loaded.m_smallWidth, loaded.m_mediumWidth, loaded.m_wideWidth}),
            (std::vector<LONG>{2, 6, 12}));
  EXPECT_EQ(loaded.m_defaultAdjustment, 0);
  EXPECT_EQ(loaded.m_actListAdjustment, 0);
  EXPECT_EQ(loaded.m_supervisionTimeT, 2500);
  EXPECT_EQ(loaded.m_supervisionTimeU, 32767);
  EXPECT_EQ(loaded.m_minZoom, 35);
  EXPECT_EQ(loaded.m_overviewMinZoom, 7);
  // The test never sets this member on the saved object, so Load must fill it from the same stored
  // value as m_overviewMinZoom.
  EXPECT_EQ(loaded.m_overviewMinZoomCopy, 7);
  EXPECT_TRUE(Notes().empty());

  // Read, never written: the layout order and the two maximum zooms.
  RawKey editor(HKEY_CURRENT_USER, kEditor);
  for (const char* name : {"DefaultLayoutOrder", "MaxZoomOverViewPanel", "MaxZoomChainView", "Color_Focus"})
    EXPECT_EQ(editor.Get(name).first, static_cast<DWORD>(REG_NONE)) << name;
  EXPECT_EQ(editor.Get("Font_KOP").first, static_cast<DWORD>(REG_BINARY));
  // 28 bytes of numeric fields followed by 32 bytes for the face.
  EXPECT_EQ(editor.Get("Font_KOP").second.size(), 60u);
  // Since Save leaves these names out, they are planted by hand to show that Load does read them.
  editor.SetDword("DefaultLayoutOrder", 2);
  editor.SetDword("MaxZoomOverViewPanel", 80);
  editor.SetDword("MaxZoomChainView", 400);
  CDrawSettings again(&fonts_);
  again.Load(app_);
  EXPECT_EQ(again.m_layoutOrder, 2);
  EXPECT_EQ(again.m_overviewMaxZoom, 80);
  EXPECT_EQ(again.m_chainViewMaxZoom, 400);
}

TEST_F(DrawSettingsTest, FontRecordsKeepTheirLayout) {
  LOGFONT f;
  f.lfHeight = -46;
  f.lfWeight = 700;
  f.lfCharSet = 238;
  f.lfFaceName = "Zürich Mono";
  const auto record = LogFontToRecord(f);
  // -46 is 0xFFFFFFD2, so the lowest byte comes first as 0xD2 and the sign fills the other three
  // with 0xFF. Likewise 700 is 0x02BC, which puts 0xBC at offset 16.
  EXPECT_EQ(record[0], 0xD2);  // -46, little-endian
  EXPECT_EQ(record[3], 0xFF);
  EXPECT_EQ(record[16], 0xBC);  // 700
  EXPECT_EQ(record[23], 238);
  EXPECT_EQ(record[29], 0xFC);  // ü in Windows-1252
  // The name has eleven characters of one byte each in Windows-1252, so its closing zero stands at
  // offset 39.
  EXPECT_EQ(record[28 + 11], 0);
  LOGFONT back;
  ASSERT_TRUE(LogFontFromRecord(record.data(), record.size(), back));
  EXPECT_TRUE(SameFont(back, f));

  // A shorter record overwrites only its leading bytes.
  LOGFONT partial = f;
  // Four bytes reach only the height field, here 0x10 = 16; weight and face must keep what partial
  // held before the call.
  const BYTE height[4] = {0x10, 0, 0, 0};
  ASSERT_TRUE(LogFontFromRecord(height, sizeof height, partial));
  EXPECT_EQ(partial.lfHeight, 16);
  EXPECT_EQ(partial.lfWeight, 700);
  EXPECT_EQ(partial.lfFaceName, "Zürich Mono");
  // A face without its zero is refused whole.
  std::array<BYTE, 60> open = record;
  // Fills all 32 face bytes, which leaves no room for a closing zero.
  std::fill(open.begin() + 28, open.end(), 'A');
  // Starts as a copy of f, so a refused record that had still written its face would be noticed.
  LOGFONT kept = f;
  EXPECT_FALSE(LogFontFromRecord(open.data(), open.size(), kept));
  EXPECT_TRUE(SameFont(kept, f));
}

TEST_F(DrawSettingsTest, AFaceTheFontDialogDoesNotOfferFallsBackToTheDefaultFace) {
  {
    CDrawSettings s(&fonts_);
    LOGFONT f = s.GetLogFont(3);
    // A face outside the offered list. The other fields get values unlike the defaults, to show
    // which of them the fallback replaces and which it keeps.
    f.lfFaceName = "Wingdings";
    f.lfHeight = -99;
    f.lfCharSet = 2;
    f.lfWeight = 300;
    f.lfItalic = 1;
    s.SetLogFont(3, f);
    s.Save(app_);
  }
  CDrawSettings s(&fonts_);
  s.Load(app_);
  const LOGFONT& f = s.GetLogFont(3);
  EXPECT_EQ(f.lfFaceName, "Courier New");
  EXPECT_EQ(f.lfCharSet, 0);
  // The fallback takes height and character set along with the face, while weight and italic stay
  // as stored. The height goes 10 * 96 / 72 = 13.3, rounded 13, then 13 * 254 / 72 = 45.9, rounded
  // 46, and is made negative.
  EXPECT_EQ(f.lfHeight, -46);  // -(round(10 * 96 / 72) * 254 / 72 rounded)
  EXPECT_EQ(f.lfWeight, 300);
  EXPECT_EQ(f.lfItalic, 1);
  // Without the font list every face falls back.
  fonts_.listFails = true;
  // Arial came back unchanged in the round-trip test, so its loss here is due to the failing list
  // alone. The fixture is built anew for each test, so listFails needs no reset.
  CDrawSettings all(&fonts_);
  LOGFONT arial = all.GetLogFont(1);
  arial.lfFaceName = "Arial";
  all.SetLogFont(1, arial);
  all.Save(app_);
  all.Load(app_);
  EXPECT_EQ(all.GetLogFont(1).lfFaceName, "Courier New");
}

TEST_F(DrawSettingsTest, DamagedValuesGiveTheirDefaultsAndANote) {
  struct Case {
    const char* name;
    DWORD type;
    std::vector<BYTE> bytes;
  };
  // The size and type are right for a font record; only the face without a closing zero makes it
  // unusable.
  std::vector<BYTE> openFace(60, 0);
  std::fill(openFace.begin() + 28, openFace.end(), 'A');
  // Three kinds of damage: a wrong type, a wrong size (three bytes for a colour) and a number out
  // of range. Among the numbers, 0xFFFFFFFD is -3 and 0x9C40 is 40000, above 32767. The QWORD
  // holds 10, the default itself, so only its note tells that it was refused.
  const std::vector<Case> cases = {
      {"Font_KOP", REG_SZ, {'A', 'r', 0}},
      {"Font_Stepname", REG_BINARY, openFace},
      {"KopOpdWidth", REG_DWORD, {100, 0, 0, 0}},
      {"AlistWidth", REG_DWORD, {2, 0, 0, 0}},
      {"MinZoom", REG_DWORD, {0, 0, 0, 0}},
      {"MinZoomOverViewPanel", REG_SZ, {'5', 0}},
      {"MaxZoomChainView", REG_DWORD, {0, 0, 0, 0}},
      {"Color_Selected", REG_BINARY, {1, 2, 3}},
      {"Width_KOP", REG_DWORD, {0xFD, 0xFF, 0xFF, 0xFF}},
      {"DefaultSupervisionTimeT", REG_DWORD, {0x40, 0x9C, 0, 0}},
      {"DefaultWideWidth", REG_QWORD, {10, 0, 0, 0, 0, 0, 0, 0}},
  };
  {
    RawKey editor(HKEY_CURRENT_USER, kEditor);
    for (const Case& c : cases) editor.SetBytes(c.name, c.type, c.bytes);
  }
  CDrawSettings s(&fonts_);
  s.Load(app_);
  // Never loaded, so it holds the constructor's defaults to compare with.
  const CDrawSettings d(&fonts_);
  EXPECT_TRUE(SameFont(s.GetLogFont(2), d.GetLogFont(2)));
  EXPECT_TRUE(SameFont(s.GetLogFont(1), d.GetLogFont(1)));
  EXPECT_EQ(s.m_operandWidth, 10);
  EXPECT_EQ(s.m_actListWidth, 24);
  EXPECT_EQ(s.m_minZoom, 20);
  EXPECT_EQ(s.m_overviewMinZoom, 20);
  EXPECT_EQ(s.m_chainViewMaxZoom, 100);
  EXPECT_EQ(s.GetColor(2), 0xFFBFBFu);
  EXPECT_EQ(s.GetWidth(4), 0);
  EXPECT_EQ(s.m_supervisionTimeT, 100);
  EXPECT_EQ(s.m_wideWidth, 10);
  const std::vector<std::string> notes = Notes();
  // Together with the count of one for each name below, this rules out notes about anything else.
  EXPECT_EQ(notes.size(), cases.size());
  for (const Case& c : cases) {
    // The space after the name matters: without it, the search for MinZoom would also find the
    // note on MinZoomOverViewPanel.
    const std::string where = std::string("Settings\\Editor\\") + c.name + " ";
    EXPECT_EQ(std::count_if(notes.begin(), notes.end(),
                            [&](const std::string& n) { return n.find(where) != std::string::npos; }),
              1)
        << c.name;
  }
}

TEST_F(DrawSettingsTest, NumbersKeptInSixteenBitsLoseTheirHighPart) {
  // 65546 is 0x1000A, and its low sixteen bits are 10. That is also the default, so the empty
  // notes are what shows the value was cut and accepted rather than replaced.
  RawKey(HKEY_CURRENT_USER, kEditor).SetDword("KopOpdWidth", 65546);
  CDrawSettings s(&fonts_);
  s.Load(app_);
  EXPECT_EQ(s.m_operandWidth, 10);
  EXPECT_TRUE(Notes().empty());
}

TEST_F(DrawSettingsTest, TheOptionsPageSnapsWidthsAndIsSavedSo) {
  RawKey(HKEY_CURRENT_USER, kEditor).SetDword("Width_NetSensitive", 7);
  CDrawSettings s(&fonts_);
  s.Load(app_);
  // Load keeps the odd width 7; it changes only when the options page is created.
  EXPECT_EQ(s.GetWidth(1), 7);
  CDrawOptData page = s.CreateOptionsPage();
  EXPECT_EQ(page.widths[1], 10);
  // CreateOptionsPage alters the settings object as well as the page: 7 lies above the medium 5
  // and becomes the wide 10 in both.
  EXPECT_EQ(s.GetWidth(1), 10);
  EXPECT_EQ(page.WidthButtonFor(page.widths[1]), CDrawOptData::kWide);
  EXPECT_EQ(page.WidthButtonFor(0), CDrawOptData::kSmall);
  EXPECT_EQ(page.WidthButtonFor(5), CDrawOptData::kMedium);
  // The page has default heights of its own: 53 for font 0, where a fresh CDrawSettings has 67,
  // but 134 for font 6 in both.
  EXPECT_EQ(page.defaultHeights[0], 53);
  EXPECT_EQ(page.defaultHeights[6], 134);
  // Nothing was edited on the page, yet the stored 7 turns into 10, because the snapped width is
  // what gets saved.
  s.ReadOptionsPage(&page);
  s.Save(app_);
  EXPECT_EQ(RawKey(HKEY_CURRENT_USER, kEditor).Get("Width_NetSensitive").second,
            (std::vector<BYTE>{10, 0, 0, 0}));
  // Widths below the medium one snap to the small width.
  s.SetWidth(3, 4);
  s.SnapWidths();
  EXPECT_EQ(s.GetWidth(3), 0);
}

TEST_F(DrawSettingsTest, ThePageFieldsGoToTheControlsAndBack) {
  CDrawSettings s(&fonts_);
  CDrawOptData page = s.CreateOptionsPage();
  ControlsDouble controls;
  // FALSE moves the page's fields into the controls; TRUE, further down, reads the controls back
  // and checks them.
  ASSERT_TRUE(RunDataExchange(&controls, FALSE, [&](CDataExchange* dx) { page.Exchange(dx); }));
  EXPECT_EQ(controls.text[CDrawOptData::kOperandWidth], "10");
  EXPECT_EQ(controls.text[CDrawOptData::kActListWidth], "24");
  EXPECT_EQ(controls.text[CDrawOptData::kMinZoom], "20");
  EXPECT_EQ(controls.checks[CDrawOptData::kAdjustment], BST_CHECKED);
  controls.text[CDrawOptData::kOperandWidth] = "12";
  controls.text[CDrawOptData::kSupervisionU] = "250";
  controls.checks[CDrawOptData::kLines] = BST_CHECKED;
  ASSERT_TRUE(RunDataExchange(&controls, TRUE, [&](CDataExchange* dx) { page.Exchange(dx); }));
  // The page's choices: width buttons and fonts.
  page.widthSel = 1;
  // Applies to the width that widthSel names, so the selection has to be set first; fontSel does
  // the same for SetSelectedFont.
  page.SetSelectedWidth(CDrawOptData::kSmall);
  LOGFONT chosen = page.fonts[0];
  chosen.lfFaceName = "DejaVu Sans Mono";
  chosen.lfHeight = 80;
  page.fontSel = 0;
  page.SetSelectedFont(chosen);
  page.colors[5] = 0x123456;
  // The settings object takes the edits only here; until then they live in the page.
  s.ReadOptionsPage(&page);
  EXPECT_EQ(s.m_operandWidth, 12);
  EXPECT_EQ(s.m_supervisionTimeU, 250);
  EXPECT_EQ(s.m_lines, 1);
  EXPECT_EQ(s.GetWidth(1), 0);
  EXPECT_EQ(s.GetColor(5), 0x123456u);
  EXPECT_EQ(s.GetLogFont(0).lfFaceName, "DejaVu Sans Mono");
  // Font 0 hands its chosen face on to font 6, which keeps its own height of 134 and does not take
  // the 80.
  EXPECT_EQ(s.GetLogFont(6).lfFaceName, "DejaVu Sans Mono");
  EXPECT_EQ(s.GetLogFont(6).lfHeight, 134);
  EXPECT_EQ(s.GetLogFont(2).lfPitchAndFamily, 1);

  // Values out of the page's ranges keep the page open.
  struct Case {
    int id;
    const char* text;
  };
  for (const Case& c : {Case{CDrawOptData::kOperandWidth, "4"}, Case{CDrawOptData::kActListWidth, "51"},
                        Case{CDrawOptData::kMinZoom, "9"}, Case{CDrawOptData::kOverviewMinZoom, "1001"},
                        Case{CDrawOptData::kSupervisionT, "32768"}}) {
    // Fresh copies of controls and page for each case, so one refused exchange cannot disturb the
    // next. The other fields hold accepted values, so the focus must land on the bad one.
    ControlsDouble bad = controls;
    bad.text[c.id] = c.text;
    CDrawOptData copy = page;
    EXPECT_FALSE(RunDataExchange(&bad, TRUE, [&](CDataExchange* dx) { copy.Exchange(dx); })) << c.id;
    EXPECT_EQ(bad.focused, c.id);
  }
}

TEST_F(DrawSettingsTest, FontHeightsConvertToPointsAndBack) {
  struct Case {
    LONG height;
    LONG points;
  };
  // The pairs fit heights in tenths of a millimetre, 254 to the inch, and points, 72 to the inch:
  // 67 * 72 / 254 = 18.99 gives 19, and 19 * 254 / 72 = 67.03 gives 67 again.
  for (const Case& c : {Case{-46, -13}, Case{46, 13}, Case{67, 19}, Case{134, 38}}) {
    EXPECT_EQ(CDrawOptData::HeightToPoints(c.height), c.points) << c.height;
    // The second argument says whether the height was negative before, so that the sign survives
    // the way through points.
    EXPECT_EQ(CDrawOptData::PointsToHeight(c.points, c.height < 0), c.height) << c.height;
  }
  // A negative result for a height that was not negative is turned round.
  EXPECT_EQ(CDrawOptData::PointsToHeight(-13, false), 46);
}

TEST_F(DrawSettingsTest, AssignmentCopiesValuesButNotTheLayoutOrderOrTheTextFont) {
  CDrawSettings a(&fonts_);
  a.m_layoutOrder = 3;
  a.m_defaultFace = "Arial";
  a.m_operandWidth = 20;
  // The last colour index, so the copy must reach the end of the colour array.
  a.SetColor(19, 0x111111);
  CDrawSettings b(&fonts_);
  // b already exists, so this is assignment: it keeps its own layout order and default face and
  // takes the other values.
  b = a;
  EXPECT_EQ(b.m_operandWidth, 20);
  EXPECT_EQ(b.GetColor(19), 0x111111u);
  EXPECT_EQ(b.m_layoutOrder, 1);
  EXPECT_EQ(b.m_defaultFace, "Courier New");
  // Copy construction differs from assignment in one point: it takes over the default face as
  // well, while the layout order still starts at 1.
  const CDrawSettings c(a);
  EXPECT_EQ(c.m_layoutOrder, 1);
  EXPECT_EQ(c.m_defaultFace, "Arial");
}

}  // namespace draw_settings_test
