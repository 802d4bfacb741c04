/*
 * Turns a control's display settings into pens, brushes, fonts, colours and text extents. Update
 * is the entry point: it frees the old pens and brushes, takes over the flags and colours, makes
 * the fonts, then the pens and brushes, and measures last because measuring needs font 0. The
 * extents are kept between updates and measured again only when the inputs in MeasuredFor change.
 * The two Measure methods select font 0 as well, so Update has to run before them.
 */
#include "condition/common/draw_tools.h"

#include <algorithm>
#include <cstdlib>

namespace pel {

CDrawTools::CDrawTools() = default;

CPen* CDrawTools::GetPen(int index) {
  return index >= 0 && index < kPenCount ? &pens_[static_cast<std::size_t>(index)] : nullptr;
}
CBrush* CDrawTools::GetBrush(int index) {
  return index >= 0 && index < kBrushCount ? &brushes_[static_cast<std::size_t>(index)] : nullptr;
}
CFont* CDrawTools::GetFont(int index) {
  return index >= 0 && index < kFontCount ? &fonts_[static_cast<std::size_t>(index)] : nullptr;
}

int CDrawTools::GetBoxTitleWidth() const { return std::abs(boxTitleRect_.Width()) + 40; }
int CDrawTools::GetBoxTitleHeight() const { return std::abs(boxTitleRect_.Height()) + 6; }

void CDrawTools::ReleaseHandles() {
  for (CPen& p : pens_) p.DeleteObject();
  for (CBrush& b : brushes_) b.DeleteObject();
  valid_ = false;
  printing_ = false;
  uiActive_ = false;
}

// Both tables are positional: a row's place is its pen or brush index, so a new index needs a row
// at the same place. printing_ is read here, so Update sets it first. When printing, pens are
// solid black at the common line width except the white kPenBack, and brushes are white.
void CDrawTools::CreatePensAndBrushes(const CDrawSettings& s) {
  struct PenRow {
    COLORREF color;
    int width;
    int style;
  };
  const PenRow pens[kPenCount] = {
      {s.foreColor, s.lineWidth, PS_SOLID},
      {s.backColor, s.lineWidth, PS_SOLID},
      {s.activeBackColor, s.lineWidth, PS_SOLID},
      {s.onlineActiveColor, s.lineWidthOnlineActive, PS_SOLID},
      {s.onlineInactiveColor, s.lineWidthOnlineInactive, PS_SOLID},
      {s.onlineUnknownColor, s.lineWidthOnlineUnknown, PS_SOLID},
      {s.selectionColor, s.lineWidth, PS_SOLID},
      {s.activatedColor, s.lineWidth, PS_DOT},
      {s.invalidColor, s.lineWidth + 5, PS_SOLID},
  };
  for (int i = 0; i < kPenCount; ++i) {
    const PenRow& row = pens[i];
    if (printing_)
      pens_[static_cast<std::size_t>(i)].CreatePen(PS_SOLID, s.lineWidth, i == kPenBack ? 0xFFFFFF : 0);
    else
      pens_[static_cast<std::size_t>(i)].CreatePen(row.style, row.width, row.color);
  }
  const COLORREF brushes[kBrushCount] = {s.backColor,      s.activeBackColor, s.foreColor,
                                         s.activeBackColor, s.selectionColor, s.selectionColor,
                                         s.onlineStringBackColor};
  for (int i = 0; i < kBrushCount; ++i) {
    CBrush& b = brushes_[static_cast<std::size_t>(i)];
    if (printing_)
      b.CreateSolidBrush(0xFFFFFF);
    else if (i == kBrushSelectionHatch)
      b.CreateHatchBrush(HS_DIAGCROSS, brushes[i]);
    else
      b.CreateSolidBrush(brushes[i]);
  }
}

void CDrawTools::Update(const CDrawSettings& s, CDC& dc) {
  lineBreakSigns_.clear();
  // ReleaseHandles also resets printing_ and uiActive_, so it has to run before those are taken
  // from the settings below.
  if (valid_) ReleaseHandles();
  valid_ = true;

  online_ = s.online;
  printing_ = s.printing;
  uiActive_ = s.uiActive;
  showSymbols_ = s.showSymbols;
  textColor_ = s.foreColor;
  errorColor_ = s.errorColor;
  invalidColor_ = s.invalidColor;
  backColor_ = s.uiActive ? s.activeBackColor : s.backColor;
  selectionColor_ = s.selectionColor;

  // Font 1 follows the control font's size in device pixels on every update.
  LOGFONT device = s.font;
  CSize height(0, std::abs(s.font.lfHeight));
  dc.LPtoDP(&height);
  // Keeps the sign of the logical height: -12 that maps to 16 pixels becomes -16. In a LOGFONT a
  // negative height measures the characters and a positive one the cell, so a lost sign would
  // change the size.
  device.lfHeight = s.font.lfHeight < 0 ? -height.cy : height.cy;
  if (!fontsMade_) {
    fonts_[kFontControl].CreateFontIndirect(&s.font);
    LOGFONT boldItalic = s.font;
    boldItalic.lfWeight = FW_BOLD;
    boldItalic.lfItalic = 1;
    fonts_[kFontBoldItalic].CreateFontIndirect(&boldItalic);
    fontsMade_ = true;
  }
  fonts_[kFontDevice].CreateFontIndirect(&device);

  lineBreakSigns_ = s.lineBreakSigns;
  CreatePensAndBrushes(s);

  charsPerLine_ = s.operandCharsPerLine;
  maxLines_ = s.operandMaxLines;
  onlineStringMaxChars_ = s.onlineStringMaxChars;
  MeasuredFor now;
  now.charsPerLine = charsPerLine_;
  now.onlineStringMaxChars = onlineStringMaxChars_;
  now.dc = CMeasuringState::Of(dc);
  // On unchanged inputs the extents of an earlier update stay in force; the pens, brushes and
  // colours have been renewed by this point.
  if (measured_ && now == measuredFor_) return;
  measured_ = true;
  measuredFor_ = now;

  CDCStateGuard guard(dc);
  dc.SelectObject(&fonts_[kFontControl]);
  TEXTMETRIC tm{};
  if (dc.GetTextMetrics(&tm)) {
    operandLineWidth_ = tm.tmMaxCharWidth;
    operandLineHeight_ = tm.tmHeight;
  }
  // A positive count replaces the values from the text metrics: 5 measures the string WWWWW. With
  // 0 the operand line keeps the font's widest character width and its height.
  if (charsPerLine_ > 0) {
    CRect rc;
    dc.DrawText(std::string(static_cast<std::size_t>(charsPerLine_), 'W'), &rc, DT_CALCRECT);
    operandLineWidth_ = rc.Width();
    operandLineHeight_ = rc.Height();
  }

  boxTitleRect_.SetRectEmpty();
  for (const char* title : {"&", ">=1", "???", "Cmp"}) {
    CRect rc;
    dc.DrawText(title, &rc, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    boxTitleRect_.right = std::max(boxTitleRect_.right, rc.right);
    boxTitleRect_.bottom = std::max(boxTitleRect_.bottom, rc.bottom);
  }

  onlineStringRect_.SetRectEmpty();
  if (onlineStringMaxChars_ > 0)
    dc.DrawText(std::string(static_cast<std::size_t>(onlineStringMaxChars_), '#'), &onlineStringRect_,
                DT_SINGLELINE | DT_NOPREFIX | DT_RIGHT | DT_CALCRECT);
  // With a count of 0 the rectangle is empty, which leaves the margins alone: 40 wide and 6 high.
  onlineStringWidth_ = std::abs(onlineStringRect_.Width()) + 40;
  onlineStringHeight_ = std::abs(onlineStringRect_.Height()) + 6;
}

CSize CDrawTools::MeasureSingleLine(CDC& dc, const std::string& text) {
  CDCStateGuard guard(dc);
  dc.SelectObject(&fonts_[kFontControl]);
  CRect rc;
  dc.DrawText(text, &rc, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
  return rc.Size();
}

CSize CDrawTools::MeasureText(CDC& dc, const std::string& text) {
  CDCStateGuard guard(dc);
  dc.SelectObject(&fonts_[kFontControl]);
  CRect rc;
  dc.DrawText(text, &rc, DT_NOPREFIX | DT_CALCRECT);
  return rc.Size();
}

}  // namespace pel
