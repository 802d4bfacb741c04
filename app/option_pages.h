// The fields of the settings sheet's option pages and their exchange with
// the pages' controls. The data and the exchange need no window: the pages
// of the sheet (app/sheet) run them on their controls, tests on a stand-in.
#pragma once

#include <array>

#include "platform/draw/gdi.h"
#include "platform/ui/data_exchange.h"

// Editor options page (dialog 160).
struct CSettOptData {
  // Dialog and control ids.
  static constexpr UINT kDialog = 160;
  static constexpr int kView = 1088;  // radio group 1088..1090: chain view, step detail, permanent
  static constexpr int kDetails = 1100;
  static constexpr int kDbAuto = 1111;
  static constexpr int kSaveLayout = 1124;
  static constexpr int kXrefInfo = 1133;
  static constexpr int kXrefInfoLabel = 1140;
  static constexpr int kComment = 1134;
  static constexpr int kSymbols = 1135;
  static constexpr int kWindowRecycling = 1222;
  static constexpr int kMerokInfo = 1239;
  static constexpr int kWriteSymbolsBoth = 1303;  // write symbols 2
  static constexpr int kWriteSymbols0 = 1096;     // radio: write symbols 0
  static constexpr int kWriteSymbols1 = 1098;     // radio: write symbols 1
  static constexpr int kNotation = 1299;          // radio group 1299..1300: LAD, FBD
  static constexpr int kAllowedJobs = 1243;
  static constexpr int kAllowedJobsSpin = 1270;  // counts 1 to 5 in 1243
  static constexpr int kNameExtension = 1267;
  static constexpr int kSyncMode = 1327;  // radio group 1327..1328
  static constexpr int kClearedText = 1099;

  int view = 0;
  int details = 0;
  int dbAuto = 0;
  int saveLayout = 0;
  int xrefInfo = 0;
  int comment = 0;
  int symbols = 0;
  int windowRecycling = 0;
  int merokInfo = 0;
  int writeSymbolsBoth = 0;
  int writeSymbols = 0;  // 0 or 1 while writeSymbolsBoth is clear
  int notation = 0;      // 1 FBD, 0 LAD
  int allowedJobs = 1;
  int nameExtension = 0;
  int syncMode = 0;
  int formatVersion = 3;  // version 2 has no cross-reference info

  // Controls <-> fields; allowed jobs must lie in 1 to 5.
  void Exchange(CDataExchange* dx);
};

// Drawing options page (dialog 142).
struct CDrawOptData {
  static constexpr UINT kDialog = 142;
  static constexpr int kOperandWidth = 1017;
  static constexpr int kOperandSpin = 1018;
  static constexpr int kAdjustment = 1145;
  static constexpr int kOverviewMinZoom = 1279;
  static constexpr int kActListWidth = 1026;
  static constexpr int kActListSpin = 1024;
  static constexpr int kLines = 1266;
  static constexpr int kMinZoom = 1247;
  static constexpr int kActListAdjustment = 1148;
  static constexpr int kSupervisionT = 1329;
  static constexpr int kSupervisionU = 1331;
  static constexpr int kFontList = 1080;
  static constexpr int kWidthList = 1081;
  static constexpr int kColorList = 1079;
  static constexpr int kSmall = 1083;
  static constexpr int kMedium = 1084;
  static constexpr int kWide = 1085;
  static constexpr int kSwatch = 1086;
  static constexpr int kColorButton = 1082;
  static constexpr int kFontButton = 1087;
  static constexpr int kPreview = 1074;

  // Which settings the list items stand for.
  static constexpr std::array<int, 2> kWidthItems = {0, 1};
  static constexpr std::array<int, 8> kColorItems = {2, 4, 3, 5, 11, 12, 13, 7};
  static constexpr std::array<int, 6> kFontItems = {0, 1, 2, 3, 4, 5};

  UINT operandWidth = 10;
  int adjustment = 1;
  int overviewMinZoom = 20;
  UINT actListWidth = 24;
  int lines = 0;
  int minZoom = 20;
  int actListAdjustment = 1;
  int supervisionT = 100;
  int supervisionU = 100;
  int widthSel = 0;
  int colorSel = 0;
  int fontSel = 0;
  std::array<LONG, 5> widths{};
  std::array<COLORREF, 20> colors{};
  std::array<LOGFONT, 8> fonts{};
  std::array<LONG, 8> defaultHeights{72, 72, 72, 72, 72, 72, 72, 72};
  LONG smallWidth = 0;
  LONG mediumWidth = 5;
  LONG wideWidth = 10;

  // Controls <-> the scalar fields, with the page's range checks.
  void Exchange(CDataExchange* dx);

  // The width button (kSmall, kMedium or kWide) that shows `width`.
  int WidthButtonFor(LONG width) const;
  // A width button sets the selected width item to the small, medium or
  // wide width.
  void SetSelectedWidth(int button);
  // The font dialog's result for the selected font item; for font 0 font 6
  // follows with its default height (134).
  void SetSelectedFont(const LOGFONT& font);
  // Font heights (tenths of a millimetre) in points for the font dialog and
  // back; `wasNegative` is the sign of the height before the dialog.
  static LONG HeightToPoints(LONG height);
  static LONG PointsToHeight(LONG points, bool wasNegative);
};
