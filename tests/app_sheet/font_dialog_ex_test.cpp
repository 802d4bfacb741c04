// The font dialog of the drawing settings: the faces the host allows, a
// typed size snapped to an entry, the host's default font on its button.
#include "app/sheet/font_dialog_ex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/settings_test_support.h"
#include "tests/app_sheet/sheet_test_support.h"

namespace font_dialog_ex_test {

using settings_test_support::HostFontsDouble;

// A host whose default text font is given.
class HostWithDefault : public HostFontsDouble {
 public:
  LOGFONT font;
  // Returning 0 reports success, so DefaultChoice uses the given font instead of its own fallback.
  int GetDefaultFont(LOGFONT& out) override {
    out = font;
    return 0;
  }
};

TEST(FontDialogExLogicTest, FacesSizesAndTheDefaultFont) {
  HostFontsDouble host;
  host.faces = {"Courier New", "DejaVu Sans Mono"};
  const std::vector<std::string> machine = {"Arial", "Courier New", "DejaVu Sans Mono", "Liberation Mono"};
  // Only faces that both the machine and the host name remain, so "Arial" and "Liberation Mono"
  // drop out.
  EXPECT_EQ((std::vector<std::string>{"Courier New", "DejaVu Sans Mono"}),
            CFontDialogEx::AllowedFaces(machine, host));
  host.listFails = true;
  EXPECT_EQ(machine, CFontDialogEx::AllowedFaces(machine, host)) << "the host names none: all faces";

  const std::vector<std::string> sizes = {"8", "10", "12", "14"};
  struct Case {
    const char* typed;
    int entry;
  };
  // The entry is the largest size not above the typed one: 13 gives 12 at index 2, and 99 gives
  // the last entry. A size below the first entry, or text that is no number, gives index 0.
  for (const Case& c :
       {Case{"13", 2}, Case{"12", 2}, Case{"14", 3}, Case{"99", 3}, Case{"5", 0}, Case{"x", 0}})
    EXPECT_EQ(c.entry, CFontDialogEx::SizeEntryFor(sizes, c.typed)) << c.typed;

  // Without a host font: "Courier New", 8 points; with one its face, set and
  // size (a size outside 1..150 gives 8).
  const CFontDialogEx::Choice fallback = CFontDialogEx::DefaultChoice(host);
  EXPECT_EQ("Courier New", fallback.face);
  EXPECT_EQ(8, fallback.points);
  HostWithDefault given;
  given.font.lfFaceName = "DejaVu Sans Mono";
  given.font.lfCharSet = 0;
  given.font.lfHeight = 16;  // 12 points at 96 dots per inch
  CFontDialogEx::Choice chosen = CFontDialogEx::DefaultChoice(given);
  EXPECT_EQ("DejaVu Sans Mono", chosen.face);
  EXPECT_EQ(12, chosen.points);
  EXPECT_EQ(0, chosen.charSet);
  // At 96 dots per inch this is 400 * 72 / 96 = 300 points, beyond the limit of 150, so the size
  // falls back to 8.
  given.font.lfHeight = 400;
  EXPECT_EQ(8, CFontDialogEx::DefaultChoice(given).points);
}

class FontDialogExTest : public sheet_test_support::SheetFixture {};

TEST_F(FontDialogExTest, TheDialogListsTheAllowedFacesSnapsATypedSizeAndKeepsTheStyle) {
  HostFontsDouble host;
  host.faces = {"Courier New", "DejaVu Sans Mono"};
  LOGFONT font;
  font.lfFaceName = "DejaVu Sans Mono";
  // A negative height is the height of the characters without the leading; 16 pixels are 12 points
  // here.
  font.lfHeight = -16;
  font.lfWeight = 700;
  // The machine's faces are passed in, so the list does not depend on the fonts installed where
  // the test runs.
  CFontDialogEx dialog(font, 0, &driver, host, {"Arial", "Courier New", "DejaVu Sans Mono"});
  const INT_PTR answer =
      Run(dialog, {[&] {
            tk::ui::testing::DialogItemInfo faces;
            ASSERT_TRUE(tk::ui::testing::DialogItem(dialog, CFontDialogEx::kFaceCombo, faces));
            EXPECT_EQ(2, faces.count);
            // "Arial" is not in the list, so "DejaVu Sans Mono" stands at index 1 instead of 2.
            EXPECT_EQ(1, dialog.GetComboSel(CFontDialogEx::kFaceCombo));
            EXPECT_EQ("12", dialog.GetDlgItemText(CFontDialogEx::kSizeCombo));
            dialog.SetDlgItemText(CFontDialogEx::kSizeCombo, "13");
            dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
          }});
  ASSERT_EQ(IDOK, answer);
  EXPECT_EQ("DejaVu Sans Mono", dialog.m_lf.lfFaceName);
  EXPECT_EQ(-16, dialog.m_lf.lfHeight) << "13 points snap to 12";
  // The test changes nothing but the size, so the bold weight must come through unchanged.
  EXPECT_EQ(700, dialog.m_lf.lfWeight);

  // The default button: the host has no font, so "Courier New", 8 points, plain.
  CFontDialogEx again(font, 0, &driver, host, {"Arial", "Courier New", "DejaVu Sans Mono"});
  const INT_PTR second =
      Run(again, {[&] {
            // Sent, so the button's handler has already filled the boxes when the next lines read
            // them.
            again.SendMessage(WM_COMMAND, MAKEWPARAM(CFontDialogEx::kDefaultButton, BN_CLICKED), 0);
            EXPECT_EQ(0, again.GetComboSel(CFontDialogEx::kFaceCombo));
            EXPECT_EQ("8", again.GetDlgItemText(CFontDialogEx::kSizeCombo));
            again.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
          }});
  ASSERT_EQ(IDOK, second);
  EXPECT_EQ("Courier New", again.m_lf.lfFaceName);
  // 8 points are 8 * 96 / 72 = 10.67 pixels, rounded to 11.
  EXPECT_EQ(-11, again.m_lf.lfHeight);
  // The default replaces the style too: the font came in with weight 700 and leaves with the
  // normal 400.
  EXPECT_EQ(400, again.m_lf.lfWeight);
}

class FontDialogExPicture : public sheet_test_support::SheetFixture {};

TEST_F(FontDialogExPicture, FontDialog) {
  HostFontsDouble host;
  LOGFONT font;
  font.lfFaceName = "Courier New";
  font.lfHeight = -13;
  CFontDialogEx dialog(font, 0, &driver, host, {"Arial", "Courier New", "DejaVu Sans Mono"});
  // The dialog itself is the part whose painting is awaited, as it has no pages.
  ShootModal(dialog, dialog, "font_dialog.png");
}

}  // namespace font_dialog_ex_test
