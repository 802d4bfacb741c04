/*
 * Moves the option pages' fields to and from their controls and applies the drawing page's choices
 * of width and font. Each Exchange runs in both directions, with dx deciding which, so the order
 * of its steps matters for showing as well as for taking back. The width and font lists hold a
 * selection index, which kWidthItems or kFontItems maps to the setting that changes.
 */
#include "app/option_pages.h"

#include "app/draw_settings.h"

namespace {

// A radio pair whose buttons do not follow each other: the index of the
// checked one, -1 for none.
void ExchangeRadioPair(CDataExchange* dx, int first, int second, int& value) {
  CDialogItems* items = dx->m_pDlgItems;
  if (dx->m_bSaveAndValidate) {
    // If both buttons are checked, the first one wins.
    if (items->IsDlgButtonChecked(first) == BST_CHECKED)
      value = 0;
    else if (items->IsDlgButtonChecked(second) == BST_CHECKED)
      value = 1;
    else
      value = -1;
  } else {
    items->CheckDlgButton(first, value == 0 ? BST_CHECKED : BST_UNCHECKED);
    items->CheckDlgButton(second, value == 1 ? BST_CHECKED : BST_UNCHECKED);
  }
}

}  // namespace

void CSettOptData::Exchange(CDataExchange* dx) {
  DDX_Radio(dx, kView, view, 3);
  DDX_Check(dx, kDetails, details);
  DDX_Check(dx, kDbAuto, dbAuto);
  DDX_Check(dx, kSaveLayout, saveLayout);
  // Cleared before the exchange so that the box shows unchecked, and again after it so that a tick
  // in the control isn't taken over.
  if (formatVersion == 2) xrefInfo = 0;
  DDX_Check(dx, kXrefInfo, xrefInfo);
  if (formatVersion == 2) xrefInfo = 0;
  DDX_Check(dx, kComment, comment);
  DDX_Check(dx, kSymbols, symbols);
  DDX_Check(dx, kWindowRecycling, windowRecycling);
  DDX_Check(dx, kMerokInfo, merokInfo);
  DDX_Check(dx, kWriteSymbolsBoth, writeSymbolsBoth);
  ExchangeRadioPair(dx, kWriteSymbols0, kWriteSymbols1, writeSymbols);
  DDX_Radio(dx, kNotation, notation, 2);
  DDX_Text(dx, kAllowedJobs, allowedJobs);
  DDV_MinMaxInt(dx, allowedJobs, 1, 5);
  DDX_Check(dx, kNameExtension, nameExtension);
  DDX_Radio(dx, kSyncMode, syncMode, 2);
}

void CDrawOptData::Exchange(CDataExchange* dx) {
  DDX_Text(dx, kOperandWidth, operandWidth);
  DDV_MinMaxUInt(dx, operandWidth, 5, 24);
  DDX_Check(dx, kAdjustment, adjustment);
  DDX_Text(dx, kOverviewMinZoom, overviewMinZoom);
  DDV_MinMaxInt(dx, overviewMinZoom, 1, 1000);
  DDX_Text(dx, kActListWidth, actListWidth);
  DDV_MinMaxUInt(dx, actListWidth, 10, 50);
  DDX_Check(dx, kLines, lines);
  DDX_Text(dx, kMinZoom, minZoom);
  DDV_MinMaxInt(dx, minZoom, 10, 10000);
  DDX_Check(dx, kActListAdjustment, actListAdjustment);
  DDX_Text(dx, kSupervisionT, supervisionT);
  DDV_MinMaxInt(dx, supervisionT, 0, 32767);
  DDX_Text(dx, kSupervisionU, supervisionU);
  DDV_MinMaxInt(dx, supervisionU, 0, 32767);
}

int CDrawOptData::WidthButtonFor(LONG width) const {
  // With the default widths 0, 5 and 10, a width of 3 shows as medium and 12 as wide.
  if (width <= smallWidth) return kSmall;
  if (width >= wideWidth) return kWide;
  return kMedium;
}

void CDrawOptData::SetSelectedWidth(int button) {
  if (widthSel < 0 || widthSel >= static_cast<int>(kWidthItems.size())) return;
  LONG& width = widths[static_cast<std::size_t>(kWidthItems[static_cast<std::size_t>(widthSel)])];
  if (button == kSmall)
    width = smallWidth;
  else if (button == kMedium)
    width = mediumWidth;
  else if (button == kWide)
    width = wideWidth;
}

void CDrawOptData::SetSelectedFont(const LOGFONT& font) {
  if (fontSel < 0 || fontSel >= static_cast<int>(kFontItems.size())) return;
  const int index = kFontItems[static_cast<std::size_t>(fontSel)];
  fonts[static_cast<std::size_t>(index)] = font;
  // Font 6 isn't in kFontItems, so the list can't select it; it takes over font 0's face and style
  // here.
  if (index == 0) {
    fonts[6] = font;
    fonts[6].lfHeight = CDrawSettings::GetDefaultFontHeight(6);
  }
}

LONG CDrawOptData::HeightToPoints(LONG height) {
  // An inch is 254 tenths of a millimetre or 72 points, and the extra factor of ten leaves a digit
  // to round by. Height 72 gives 204, then 209 / 10 = 20 points.
  const LONG scaled = height * 720 / 254;
  return (height < 0 ? scaled - 5 : scaled + 5) / 10;
}

LONG CDrawOptData::PointsToHeight(LONG points, bool wasNegative) {
  // 20 points give 705, then 710 / 10 = 71, so a height of 72 comes back as 71.
  const LONG scaled = points * 2540 / 72;
  LONG height = (points < 0 ? scaled - 5 : scaled + 5) / 10;
  if (height < 0 && !wasNegative) height = -height;
  return height;
}
