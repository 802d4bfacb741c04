// The operand text figure: the address or symbol of a contact, coil,
// assignment, comparator or FBD input, sized from its text, wrapped into
// lines of OperandCharsPerLine characters and at most OperandMaxLines lines,
// and shown in red bold italic while the operand is incorrect.
#pragma once

#include <string>

#include "condition/common/graphic_factory.h"

namespace pel {

// Format bits of an operand text (the DrawText values).
inline constexpr UINT kOperandCentre = DT_CENTER;
inline constexpr UINT kOperandRight = DT_RIGHT;
inline constexpr UINT kOperandVCentre = DT_VCENTER;
inline constexpr UINT kOperandBottom = DT_BOTTOM;
inline constexpr UINT kOperandSingleLine = DT_SINGLELINE;
inline constexpr UINT kDtEditControl = 0x00002000;

class CGrOperand : public CGrOperandBase {
 public:
  // Builds and sizes the figure with its top-left corner at (x, y); format
  // keeps the alignment and single-line bits. With minimumWidth the figure
  // is at least the tools' operand width wide; noWrap keeps the text whole;
  // registerIfEditable hands an editable operand to the control's list of
  // editable operands. The element is read through the host's element
  // access (nothing is read without a host). The figure is not added to
  // the graphic here.
  CGrOperand(int x, int y, IUnknown* element, CGraphicCreationInfo& info, IFigureHost* host, UINT format,
             bool minimumWidth, bool noWrap, bool registerIfEditable);

  // The display text: the symbolic text for the operator of a comparator
  // or when symbols are shown, else the absolute text (ANSI code page).
  std::string GetText(const CDrawTools& tools) const;
  // Wraps and shortens text in place with the control's LineBreakSigns.
  void FormatText(std::string& text, int charsPerLine, int maxLines) const;
  // The wrapping rule itself: blanks-only texts become "??.?"; with empty
  // signs lines are cut hard every charsPerLine characters, else at the
  // signs; more than maxLines lines (0: no limit) end in "...".
  static void FormatText(std::string& text, int charsPerLine, int maxLines, bool noWrap,
                         const std::string& lineBreakSigns);

  bool IsEditable() const;
  bool IsCorrect() const;
  // Style of the in-place editor: the horizontal alignment (left 0, centre
  // 1, right 2), + 4 for several lines.
  int GetEditStyle() const;
  UINT Format() const { return format_; }
  int TextWidth() const { return textWidth_; }
  int TextHeight() const { return textHeight_; }
  bool IsNoWrap() const { return noWrap_; }

  // Makes the figure at least `lines` operand lines high (a pin name
  // beside it may be taller than the text). Before SetOnlinePosition.
  void SetMinimumLines(int lines, const CDrawTools& tools);
  // Hands an editable operand to the control's list of editable operands,
  // for figures made without registering.
  void RegisterEditable();
  // Makes room for the online value at position (the LAD or FBD position
  // bits of the operand's parameter: right, up-left or up-right; 0 for
  // none): the figure grows by the tools' online string extent beside or
  // above its text. Called once, right after construction.
  void SetOnlinePosition(LONG position, const CDrawTools& tools);
  LONG OnlinePosition() const { return onlinePosition_; }
  // The part of the figure that holds the text, and the part that holds
  // the online value (empty without an online position).
  CRect GetTextRect() const;
  CRect GetOnlineRect() const;
  // Leaves the text out when painting (the figure keeps its size).
  void SetTextHidden(bool hidden) { textHidden_ = hidden; }
  // With an online position the text part only.
  bool HitTest(const CPoint& pt, bool alreadyFound) const override;

  std::string GetToolTipText(const CPoint& pt) const override;
  // Text may be dropped on an editable real operand of an unlocked control
  // in edit mode that is not printing, when the drag copies and offers text.
  bool QueryDragData(const IDropData& data, DWORD keyState, DWORD effect) const override;
  // Sets the first 100 bytes of the dropped text as the operand's text;
  // true when the operand took it.
  bool RenderDragData(const IDropData& data, DWORD keyState, DWORD effect) override;
  void Paint(const CDrawInfo& info, CDrawTools& tools) override;

 private:
  CSize Measure(CDC& dc, CDrawTools& tools, std::string text) const;
  // The host's element access and operand side; null without them.
  const IElementAccess* Access() const;
  IOperandHost* Operands() const;

  UINT format_ = 0;
  int textWidth_ = 0;
  int textHeight_ = 0;
  bool noWrap_ = false;
  LONG onlinePosition_ = 0;
  CSize textBlock_;
  CSize onlineBlock_;
  bool textHidden_ = false;
};

// The position bits of an online value: right of the text, above it at
// the left, above it at the right (LAD and FBD bits together).
inline constexpr LONG kOnlineRight = 0x10100;
inline constexpr LONG kOnlineUpLeft = 0x20200;
inline constexpr LONG kOnlineUpRight = 0x40400;

}  // namespace pel
