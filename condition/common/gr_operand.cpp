/*
 * Turns an operand's text into a figure: sizes it, wraps it, paints it and takes dropped text. The
 * constructor measures the wrapped text to fix the size, while Paint reads and wraps the text
 * afresh through the host's element access. SetMinimumLines and then SetOnlinePosition may enlarge
 * the figure; the latter stores the text and value blocks from which GetTextRect and GetOnlineRect
 * divide it. Without a host the text is empty and the operand counts as neither editable nor
 * correct.
 */
#include "condition/common/gr_operand.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/base/codepage.h"

namespace pel {

namespace {

bool IsSign(char c, const std::string& signs) { return signs.find(c) != std::string::npos; }

// n is the first index that does not fit. A sign found there moves to the next line; otherwise the
// last sign before it closes this line: with n = 5 and the sign '.', "DB10.DBX2" breaks into
// "DB10." and "DBX2". A sign at index 0 is passed over, as cutting after it would leave a line of
// one character.
std::size_t BreakPosition(const std::string& line, std::size_t n, const std::string& signs) {
  if (n >= line.size()) return line.size();
  const char c = line[n];
  if (IsSign(c, signs)) {
    if (c == '\n') return n + 1;
    if (c == '\r' && n + 1 < line.size() && line[n + 1] == '\n') return n + 2;
    return n;  // the sign starts the next line
  }
  for (std::size_t i = n; i-- > 0;)
    if (IsSign(line[i], signs)) return i == 0 ? n : i + 1;  // the sign stays at the line's end
  return n;
}

struct Wrapped {
  std::string out;
  int lines = 0;
  bool consumed = false;
};

Wrapped WrapParagraph(std::string para, std::size_t n, int limit, const std::string& signs) {
  Wrapped w;
  bool ended = false;
  // The closing line break comes off first so that it does not count towards the width; it is put
  // back at the end only while the limit leaves room for another line.
  if (para.size() >= 2 && para.compare(para.size() - 2, 2, "\r\n") == 0) {
    para.erase(para.size() - 2);
    ended = true;
  } else if (!para.empty() && para.back() == '\n') {
    para.pop_back();
    ended = true;
  }
  while (!para.empty()) {
    // Texts are single-byte (ANSI code page): no character spans two bytes.
    const std::size_t p = std::max<std::size_t>(1, BreakPosition(para, n, signs));
    w.out += para.substr(0, p);
    ++w.lines;
    para.erase(0, p);
    if (w.lines >= limit) break;
    if (!(!w.out.empty() && w.out.back() == '\n') && !para.empty()) w.out += '\n';
  }
  if (ended && w.lines < limit) w.out += '\n';
  w.consumed = para.empty();
  return w;
}

}  // namespace

CGrOperand::CGrOperand(int x, int y, IUnknown* element, CGraphicCreationInfo& info, IFigureHost* host,
                       UINT format, bool minimumWidth, bool noWrap, bool registerIfEditable)
    : CGrOperandBase(host ? host->Elements().ElementOf(element).Get() : element, host, x, y),
      format_((format & (DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM | DT_SINGLELINE)) | DT_NOPREFIX |
              kDtEditControl),
      noWrap_(noWrap) {
  CDrawTools& tools = *info.tools;
  const IElementAccess* access = Access();
  const std::string text = access ? access->OperandText(Element(), tools.GetShowSymbols()) : std::string();
  if (info.dc) {
    const CSize size = Measure(*info.dc, tools, text);
    textWidth_ = size.cx;
    textHeight_ = size.cy;
  }
  // textWidth_ and textHeight_ keep the bare extent; the figure takes the minimums and then adds
  // 20: a text of 130 by 16 with minimums of 150 and 18 gives 170 by 38. Without a device context
  // the text counts as 0 by 0.
  width_ = textWidth_;
  height_ = textHeight_;
  if (minimumWidth) width_ = std::max(width_, tools.GetOperandLineWidth());
  height_ = std::max(height_, tools.GetOperandLineHeight());
  width_ += 20;
  height_ += 20;
  if (registerIfEditable) RegisterEditable();
}

void CGrOperand::RegisterEditable() {
  if (IOperandHost* operands = Operands(); operands && IsEditable())
    operands->RegisterEditableOperand(Element());
}

void CGrOperand::SetMinimumLines(int lines, const CDrawTools& tools) {
  // Keeps the larger height, so the figure never shrinks. After SetOnlinePosition this would
  // stretch the figure but not the stored text block.
  if (lines > 1) height_ = std::max(height_, lines * tools.GetOperandLineHeight() + 20);
}

const IElementAccess* CGrOperand::Access() const { return Host() ? &Host()->Elements() : nullptr; }
IOperandHost* CGrOperand::Operands() const { return Host() ? Host()->OperandHost() : nullptr; }

CSize CGrOperand::Measure(CDC& dc, CDrawTools& tools, std::string text) const {
  CDCStateGuard guard(dc);
  dc.SelectObject(tools.GetFont(IsCorrect() ? kFontControl : kFontBoldItalic));
  // What painting shows: an empty text as its placeholder.
  FormatText(text, tools.GetCharsPerLine(), tools.GetMaxLines());
  CRect rc(0, 0, 0, 0);
  dc.DrawText(tk::Cp1252ToUtf8(text), &rc, format_ | DT_CALCRECT);
  return CSize(rc.right, rc.bottom);
}

std::string CGrOperand::GetText(const CDrawTools& tools) const {
  const IElementAccess* access = Access();
  if (!access) return {};
  const bool symbolic = tools.GetShowSymbols() || access->IsOwnersOperator(Element());
  return access->OperandText(Element(), symbolic);
}

void CGrOperand::FormatText(std::string& text, int charsPerLine, int maxLines) const {
  std::string signs;
  if (IOperandHost* operands = Operands()) signs = operands->LineBreakSigns();
  FormatText(text, charsPerLine, maxLines, noWrap_, signs);
}

void CGrOperand::FormatText(std::string& text, int charsPerLine, int maxLines, bool noWrap,
                            const std::string& signs) {
  // Tested before noWrap, so an empty or blank text that is not wrapped gets the placeholder too.
  if (text.find_first_not_of(' ') == std::string::npos) {
    text = "??.?";
    return;
  }
  if (noWrap) return;
  const std::size_t n = static_cast<std::size_t>(std::max(charsPerLine, 1));
  const std::size_t length = text.size();
  if (n >= length) return;
  std::size_t full = length / n;
  bool complete = true;
  // With n = 10 and no limit, 25 characters give lines of 10, 10 and 5; with maxLines 2, 20 < 25
  // drops the rest and marks the text as cut.
  if (maxLines > 0 && n * static_cast<std::size_t>(maxLines) < length) {
    complete = false;
    full = static_cast<std::size_t>(maxLines);
  }
  if (signs.empty()) {
    std::string result = text.substr(0, n);
    for (std::size_t i = 1; i < full; ++i) result += "\n" + text.substr(i * n, n);
    if (complete && length % n > 0) result += "\n" + text.substr(length - length % n);
    text = result;
  } else {
    const int limit = maxLines > 0 ? maxLines : INT_MAX;
    std::string rest = text;
    std::string result;
    int lines = 0;
    bool lastWhole = true;
    while (!rest.empty() && lines < limit) {
      const std::size_t nl = rest.find('\n');
      const std::string para = nl == std::string::npos ? rest : rest.substr(0, nl + 1);
      Wrapped w = WrapParagraph(para, n, limit, signs);
      lines += w.lines;
      result += w.out;
      rest.erase(0, para.size());
      lastWhole = w.consumed;
    }
    text = result;
    // Lines broken at signs can be shorter than n, so the estimate from the length does not hold
    // here; the text is whole only when no paragraph and no part of the last one is left.
    complete = rest.empty() && lastWhole;
  }
  // The dots replace the end of the last line so that it stays within n: a last line of 10 with n
  // = 10 keeps 7 characters. A line width below three has no room for them, and the cut stays
  // unmarked.
  if (!complete && n > 2) {
    const std::size_t nl = text.rfind('\n');
    const std::size_t start = nl == std::string::npos ? 0 : nl + 1;
    if (text.size() - start > n - 3) text.erase(start + (n - 3));
    text += "...";
  }
}

bool CGrOperand::IsEditable() const {
  return Access() && Access()->OperandFlagOf(Element(), OperandFlag::editable);
}
bool CGrOperand::IsCorrect() const {
  return Access() && Access()->OperandFlagOf(Element(), OperandFlag::correct);
}

int CGrOperand::GetEditStyle() const {
  int style = 0;
  if (format_ & DT_CENTER)
    style = 1;
  else if (format_ & DT_RIGHT)
    style = 2;
  if (!(format_ & DT_SINGLELINE)) style += 4;
  return style;
}

std::string CGrOperand::GetToolTipText(const CPoint&) const {
  return Access() ? tk::Cp1252ToUtf8(Access()->FormalNameOf(Element())) : std::string();
}

bool CGrOperand::QueryDragData(const IDropData& data, DWORD, DWORD effect) const {
  IOperandHost* operands = Operands();
  // IsEditable is true only with an element access, which is why Access() is used without a check
  // further down.
  if (!IsEditable() || !operands || operands->IsLocked() || operands->OperandsLocked()) return false;
  const CDrawSettings settings = operands->DrawSettings();
  if (settings.online || settings.printing) return false;
  if (!(effect & kDropEffectCopy)) return false;
  return Access()->OperandFlagOf(Element(), OperandFlag::real) && data.OffersText();
}

bool CGrOperand::RenderDragData(const IDropData& data, DWORD keyState, DWORD effect) {
  // Asked again at the drop, since the control or the operand may have changed after an earlier
  // query.
  if (!QueryDragData(data, keyState, effect)) return false;
  std::string bytes;
  if (!data.ReadText(bytes)) return false;
  const std::size_t zero = bytes.find('\0');
  if (zero != std::string::npos) bytes.resize(zero);
  if (bytes.size() > 100) bytes.resize(100);
  return Access()->SetOperandText(Element(), bytes);
}

void CGrOperand::SetOnlinePosition(LONG position, const CDrawTools& tools) {
  onlinePosition_ = position;
  const CRect r = tools.GetOnlineStringRect();
  const CSize room(std::abs(r.Width()), std::abs(r.Height()));
  // The current size becomes the text block, so a second call would count the value's room twice.
  // With a text block of 120 by 40 and room of 80 by 20, a value on the right gives 210 by 40, one
  // above gives 120 by 70.
  if (position & (kOnlineUpLeft | kOnlineUpRight)) {
    textBlock_ = CSize(width_, height_);
    width_ = std::max<int>(width_, room.cx);
    height_ += room.cy + 10;
    onlineBlock_ = room;
  } else if (position & kOnlineRight) {
    textBlock_ = CSize(width_, height_);
    width_ += room.cx + 10;
    height_ = std::max<int>(height_, room.cy);
    onlineBlock_ = room;
  } else {
    onlinePosition_ = 0;
  }
}

CRect CGrOperand::GetTextRect() const {
  const CRect rc = GetRect();
  if (onlinePosition_ & kOnlineUpLeft)
    return CRect(rc.right - textBlock_.cx, rc.bottom - textBlock_.cy, rc.right, rc.bottom);
  if (onlinePosition_ & kOnlineUpRight)
    return CRect(rc.left, rc.bottom - textBlock_.cy, rc.left + textBlock_.cx, rc.bottom);
  if (onlinePosition_ & kOnlineRight)
    return CRect(rc.left, rc.top, rc.left + textBlock_.cx, rc.top + textBlock_.cy);
  return rc;
}

CRect CGrOperand::GetOnlineRect() const {
  if (onlinePosition_ & (kOnlineRight | kOnlineUpRight))
    return CRect(Right() - onlineBlock_.cx, y_, Right(), y_ + onlineBlock_.cy);
  if (onlinePosition_ & kOnlineUpLeft) return CRect(x_, y_, x_ + onlineBlock_.cx, y_ + onlineBlock_.cy);
  return CRect(0, 0, 0, 0);
}

bool CGrOperand::HitTest(const CPoint& pt, bool alreadyFound) const {
  if (!onlinePosition_) return CGrOperandBase::HitTest(pt, alreadyFound);
  // alreadyFound is ignored here, so the text is hit even when another figure was found before;
  // the value's room does not react.
  return GetTextRect().PtInRect(pt);
}

void CGrOperand::Paint(const CDrawInfo& info, CDrawTools& tools) {
  CDC& dc = *info.dc;
  // A hidden text skips FormatText, which would turn the empty string into the placeholder.
  std::string text = textHidden_ ? std::string() : GetText(tools);
  if (!textHidden_) FormatText(text, tools.GetCharsPerLine(), tools.GetMaxLines());
  if (IsCorrect()) {
    dc.SetTextColor(tools.GetTextColor());
    dc.SelectObject(tools.GetFont(kFontControl));
  } else {
    dc.SetTextColor(tools.GetErrorColor());
    dc.SelectObject(tools.GetFont(kFontBoldItalic));
  }
  CRect rc = GetTextRect();
  dc.DrawText(tk::Cp1252ToUtf8(text), &rc, format_);
  if (onlinePosition_ && tools.IsOnline() && Access()) {
    std::string value = Access()->OnlineStringOf(Element());
    if (!value.empty()) {
      CRect box = GetOnlineRect();
      dc.FillRect(&box, tools.GetBrush(kBrushOnlineString));
      // The lower bound of 0 keeps a negative limit from becoming a huge size in the cast.
      value.resize(std::min<std::size_t>(
          value.size(), static_cast<std::size_t>(std::max(0, tools.GetOnlineStringMaxChars()))));
      const UINT align = (onlinePosition_ & (kOnlineRight | kOnlineUpLeft)) ? DT_LEFT : DT_RIGHT;
      dc.DrawText(tk::Cp1252ToUtf8(value), &box, DT_SINGLELINE | DT_NOPREFIX | align);
    }
  }
  if (IsHighlighted()) InvertOnControl();
}

}  // namespace pel
