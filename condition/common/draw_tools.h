// The pens, brushes, fonts, colours and text metrics that a condition control
// derives from its display properties and hands to every drawing and layout
// step of its figures.
#pragma once

#include <array>
#include <string>

#include "platform/base/geometry.h"
#include "platform/draw/dc.h"
#include "platform/draw/gdi_objects.h"

namespace pel {

// Pen indices.
enum : int {
  kPenFore = 0,
  kPenBack = 1,
  kPenActiveBack = 2,
  kPenOnlineActive = 3,
  kPenOnlineInactive = 4,
  kPenOnlineUnknown = 5,
  kPenSelection = 6,
  kPenActivated = 7,
  kPenInvalid = 8,
  kPenCount = 9,
};

// Brush indices.
enum : int {
  kBrushBack = 0,
  kBrushActiveBack = 1,
  kBrushFore = 2,
  kBrushActiveBack2 = 3,
  kBrushSelectionHatch = 4,
  kBrushSelection = 5,
  kBrushOnlineString = 6,
  kBrushCount = 7,
};

// Font indices: 0 the control's font, 1 the same size in device pixels (the
// in-place editor's window), 2 bold italic (operand texts).
enum : int { kFontControl = 0, kFontDevice = 1, kFontBoldItalic = 2, kFontCount = 3 };

// The display properties of a control as the tools read them. Colours are
// already translated from OLE colours; line widths are in pixels (0: one
// pixel); the font height is in logical units of the control's DC.
struct CDrawSettings {
  COLORREF foreColor = 0;
  COLORREF backColor = 0xFFFFFF;
  COLORREF activeBackColor = 0xFFFFFF;
  COLORREF selectionColor = 0xFF0000;
  COLORREF activatedColor = 0x000000;
  COLORREF errorColor = 0x0000FF;
  COLORREF invalidColor = 0x0000FF;
  COLORREF onlineActiveColor = 0x00FF00;
  COLORREF onlineInactiveColor = 0xFF0000;
  COLORREF onlineUnknownColor = 0x808080;
  COLORREF onlineStringBackColor = 0xFFFFFF;
  int lineWidth = 0;
  int lineWidthOnlineActive = 0;
  int lineWidthOnlineInactive = 0;
  int lineWidthOnlineUnknown = 0;
  LOGFONT font;
  int operandCharsPerLine = 5;
  int operandMaxLines = 20;
  int onlineStringMaxChars = 8;
  bool showSymbols = false;
  std::string lineBreakSigns;
  bool online = false;    // the condition is not in edit mode
  bool printing = false;  // drawing into neither the screen window nor a metafile
  bool uiActive = false;  // the control is activated for editing
};

class CDrawTools {
 public:
  CDrawTools();
  virtual ~CDrawTools() = default;
  CDrawTools(const CDrawTools&) = delete;
  CDrawTools& operator=(const CDrawTools&) = delete;

  // Rebuilds pens, brushes, fonts and metrics from the settings; text is
  // measured on dc (the control's drawing DC, its mapping set).
  void Update(const CDrawSettings& settings, CDC& dc);
  // Deletes the pens and brushes and clears valid, printing and UI-active.
  // The fonts stay.
  void ReleaseHandles();

  bool IsValid() const { return valid_; }
  bool IsOnline() const { return online_; }
  bool IsPrinting() const { return printing_; }
  bool IsUIActive() const { return uiActive_; }

  // The pen, brush or font of an index; null for an index outside the table.
  CPen* GetPen(int index);
  CBrush* GetBrush(int index);
  CFont* GetFont(int index);

  // Colours; each answers black while printing.
  COLORREF GetTextColor() const { return printing_ ? 0 : textColor_; }
  COLORREF GetErrorColor() const { return printing_ ? 0 : errorColor_; }
  COLORREF GetInvalidColor() const { return printing_ ? 0 : invalidColor_; }
  COLORREF GetBackgroundColor() const { return printing_ ? 0 : backColor_; }
  COLORREF GetSelectionColor() const { return printing_ ? 0 : selectionColor_; }

  int GetCharsPerLine() const { return charsPerLine_; }
  int GetMaxLines() const { return maxLines_; }
  int GetOperandLineWidth() const { return operandLineWidth_; }
  int GetOperandLineHeight() const { return operandLineHeight_; }
  bool GetShowSymbols() const { return showSymbols_; }
  std::string GetLineBreakSigns() const { return lineBreakSigns_; }
  int GetOnlineStringMaxChars() const { return onlineStringMaxChars_; }
  CRect GetOnlineStringRect() const { return onlineStringRect_; }
  int GetOnlineStringWidth() const { return onlineStringWidth_; }
  int GetOnlineStringHeight() const { return onlineStringHeight_; }
  CRect GetBoxTitleRect() const { return boxTitleRect_; }
  int GetBoxTitleWidth() const;   // |width| + 40
  int GetBoxTitleHeight() const;  // |height| + 6

  // Extent of a text in font 0: one line without prefix processing, or with
  // its line breaks.
  CSize MeasureSingleLine(CDC& dc, const std::string& text);
  CSize MeasureText(CDC& dc, const std::string& text);

 private:
  void CreatePensAndBrushes(const CDrawSettings& s);

  std::array<CPen, kPenCount> pens_;
  std::array<CBrush, kBrushCount> brushes_;
  std::array<CFont, kFontCount> fonts_;
  bool fontsMade_ = false;
  int charsPerLine_ = 5;
  int maxLines_ = 20;
  int operandLineWidth_ = 0;
  int operandLineHeight_ = 0;
  bool showSymbols_ = false;
  bool valid_ = false;
  bool online_ = false;
  bool printing_ = false;
  bool uiActive_ = false;
  COLORREF textColor_ = 0;
  COLORREF errorColor_ = 0xFF;
  COLORREF backColor_ = 0xFFFFFF;
  COLORREF selectionColor_ = 0;
  COLORREF invalidColor_ = 0xFF;
  CRect boxTitleRect_;
  CRect onlineStringRect_;
  int onlineStringWidth_ = 0;
  int onlineStringHeight_ = 0;
  int onlineStringMaxChars_ = 8;
  std::string lineBreakSigns_;
  // What the measured extents depend on besides the control font (made
  // once): the counts measured, the DC's scale, resolution and target, and
  // the text measurements' generation. A control updates its tools on every
  // paint; the extents are measured again only when one of these changed.
  struct MeasuredFor {
    int charsPerLine = 0;
    int onlineStringMaxChars = 0;
    CMeasuringState dc;
    bool operator==(const MeasuredFor&) const = default;
  };
  bool measured_ = false;
  MeasuredFor measuredFor_;
};

}  // namespace pel
