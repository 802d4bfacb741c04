/*
 * Implements the behaviour figures share: drawing inside saved DC states, fitting and wrapping
 * text, geometry and hit tests, drop markers, and clipped lines. Draw runs PrepareDC, clipping,
 * optional erasing and DrawContent in that order and then returns the DC to its former state. Text
 * lengths are counted in UTF-8 characters, not bytes, so that breaks fall between characters.
 * Questions about deleting, copying and pasting are passed to the model object, and the node
 * figure adds links, page breaks and drop zones.
 */
#include "graphics/figures/gr_obj.h"

#include <algorithm>

#include "graphics/figures/gr_common.h"
#include "model/main_frame.h"
#include "model/model_doc.h"
#include "model/node.h"
#include "model/object.h"
#include "model/tq_command.h"
#include "platform/base/codepage.h"
#include "platform/draw/text_breaks.h"

// ---- character helpers --------------------------------------------------------------------

namespace grtext {

std::vector<std::size_t> CharOffsets(const std::string& text) { return tk::draw::Utf8CharOffsets(text); }

// CharOffsets ends with the offset past the last character, so it has one entry more than there
// are characters; Left, Mid and CharText rely on that.
int CharCount(const std::string& text) { return static_cast<int>(CharOffsets(text).size()) - 1; }

std::string Left(const std::string& text, int count) {
  if (count <= 0) return {};
  const auto offsets = CharOffsets(text);
  const auto n = static_cast<std::size_t>(count);
  return n + 1 >= offsets.size() ? text : text.substr(0, offsets[n]);
}

std::string Mid(const std::string& text, int from) {
  if (from <= 0) return text;
  const auto offsets = CharOffsets(text);
  const auto n = static_cast<std::size_t>(from);
  return n + 1 >= offsets.size() ? std::string() : text.substr(offsets[n]);
}

}  // namespace grtext

namespace {

// The text as a sequence of characters, each its UTF-8 bytes.
struct CharText {
  explicit CharText(const std::string& s) : text(s), offsets(grtext::CharOffsets(s)) {}
  int Count() const { return static_cast<int>(offsets.size()) - 1; }
  // The character at i as a single byte when it is ASCII, else 0.
  char At(int i) const {
    // An index outside the text gives 0 as well, which lets callers look at i - 1 or i + 1 without
    // a range check.
    if (i < 0 || i >= Count()) return 0;
    const std::size_t b = offsets[static_cast<std::size_t>(i)];
    return offsets[static_cast<std::size_t>(i) + 1] - b == 1 ? text[b] : 0;
  }
  std::string Left(int n) const {
    n = std::clamp(n, 0, Count());
    return text.substr(0, offsets[static_cast<std::size_t>(n)]);
  }
  std::string Mid(int n) const {
    n = std::clamp(n, 0, Count());
    return text.substr(offsets[static_cast<std::size_t>(n)]);
  }
  // Refers to the caller's string, which must outlive this object and stay unchanged, since the
  // offsets are computed once.
  const std::string& text;
  std::vector<std::size_t> offsets;
};

LONG TextWidth(CDC* dc, const std::string& text) { return dc ? dc->GetTextExtent(text).cx : 0; }

using graphics_detail::EndsWith;

}  // namespace

// ---- construction --------------------------------------------------------------------------

CGrObj::CGrObj() = default;

CGrObj::CGrObj(int left, int top) : m_left(left), m_top(top) {}

CGrObj::~CGrObj() = default;

// ---- drawing --------------------------------------------------------------------------------

void CGrObj::Draw(CDC* dc, CGrDrawInfo* info, const CGrPrintContext* print) {
  if (!dc || !info) return;
  // Two states are saved: this one undoes everything at the end of Draw, and the one after
  // PrepareDC lets RestoreDrawDC drop the clip while keeping the font and colours PrepareDC chose.
  m_savedDC = dc->SaveDC();
  PrepareDC(dc, info);
  m_savedDrawDC = dc->SaveDC();
  CRgn clip;
  if (!print || print->flags == 0) {
    CRect rect;
    GetRect(rect);
    CRect area;
    const CRect drawRect = info->GetDrawRect();
    area.IntersectRect(&rect, &drawRect);
    // Clip regions are in device units. The mapping can turn an axis round, hence NormalizeRect
    // before the width and height are tested.
    dc->LPtoDP(&area);
    area.NormalizeRect();
    // A figure as thin as a line could be clipped away entirely, so the area is kept at least 2
    // device units wide and high.
    if (area.Width() <= 1) area.right = area.left + 2;
    if (area.Height() <= 1) area.bottom = area.top + 2;
    clip.CreateRectRgnIndirect(&area);
    if (!dc->IsPrinting()) dc->SelectClipRgn(&clip, RGN_AND);
  }
  if (!info->GetOnlineDisplay() && !print) EraseBackground(dc, info);
  DrawContent(dc, info);
  if (m_savedDC > 0) dc->RestoreDC(m_savedDC);
  m_savedDC = 0;
  m_savedDrawDC = 0;
}

void CGrObj::DrawFocusFrame(CDC* dc, CGrDrawInfo* info, const CRect& rect) {
  CPen* oldPen = dc->SelectObject(info->GetPen(kPenFocus));
  const int oldMode = dc->SetBkMode(info->GetFocusBkMode());
  const COLORREF oldColor = dc->SetBkColor(info->GetColor(kColorFocusBk));
  // Runs one unit inside the rectangle. Polyline does not close the figure, so the first point is
  // given again as the fifth.
  const POINT pts[5] = {{rect.left + 1, rect.top + 1},
                        {rect.right - 1, rect.top + 1},
                        {rect.right - 1, rect.bottom - 1},
                        {rect.left + 1, rect.bottom - 1},
                        {rect.left + 1, rect.top + 1}};
  dc->Polyline(pts, 5);
  dc->SetBkMode(oldMode);
  dc->SetBkColor(oldColor);
  dc->SelectObject(oldPen);
}

void CGrObj::DrawSelectionFrame(CDC* dc, CGrDrawInfo* info) {
  CDCStateGuard keep(*dc);
  CRect frame;
  GetFrameRect(frame);
  DrawFocusFrame(dc, info, frame);
}

void CGrObj::GetFrameRect(CRect& rect) const {
  rect = CRect(GetLeft() - 10, GetTop() - 10, GetRight() + 10, GetBottom() + 10);
  rect.left = std::max<LONG>(rect.left, 0);
  rect.top = std::max<LONG>(rect.top, 0);
}

void CGrObj::EraseBackground(CDC* dc, CGrDrawInfo* info) {
  CRect rect;
  GetRect(rect);
  dc->FillRect(&rect, info->GetBrush(kBrushBackground));
}

void CGrObj::RestoreDrawDC(CDC* dc) {
  if (m_savedDrawDC > 0) dc->RestoreDC(m_savedDrawDC);
  m_savedDrawDC = 0;
}

int CGrObj::GetHitRects(std::vector<CRect>& rects) const {
  rects.assign(1, CRect(GetLeft(), GetTop(), GetRight(), GetBottom()));
  return 1;
}

// ---- text -----------------------------------------------------------------------------------

int CGrObj::FindWordBreak(const std::string& text, int length) const {
  // During the second pass of WrapText lines are cut exactly where they stop fitting, even inside
  // a word.
  if (m_wrapping) return length;
  return tk::draw::FindTextBreak(text, length);
}

// Counts the characters that belong on the first line, including blanks and the line end at the
// break. If 2 characters of "ab cd" fit, the break is at the blank, the blank is skipped and the
// result is 3. Without a DC the whole text counts as fitting, unless the width is negative.
int CGrObj::GetFitLength(CDC* dc, const std::string& text, const CRect& rect) const {
  const LONG w = rect.Width();
  const CharText t(text);
  int i = dc ? dc->GetTextFit(text, w) : (w >= 0 ? t.Count() : 0);
  if (i >= t.Count()) return t.Count();
  const char c = t.At(i);
  if (c != '\t' && c != '\n' && c != '\r' && c != ' ' && c != '-') i = FindWordBreak(text, i);
  while (t.At(i) == ' ') ++i;
  if (t.At(i) == '\n') return i + 1;
  if (t.At(i) == '\r') return t.At(i + 1) == '\n' ? i + 2 : i;
  return i;
}

// Takes one paragraph and joins its pieces with \r\n; a line end at its end is taken off first and
// put back as \r\n. With room for 2 characters "ab cd\n" becomes "ab \r\ncd\r\n".
std::string CGrObj::FormatOneLine(CDC* dc, std::string text, const CRect& rect) const {
  std::string result;
  std::string lineEnd;
  if (EndsWith(text, "\n")) {
    text.pop_back();
    if (EndsWith(text, "\r")) text.pop_back();
    lineEnd = "\r\n";
  }
  // Every line takes at least one character, so that formatting ends also
  // when not even one character fits.
  while (!text.empty()) {
    const int d = std::max(GetFitLength(dc, text, rect), 1);
    const auto offsets = grtext::CharOffsets(text);
    const std::size_t cut = offsets[std::min(static_cast<std::size_t>(d), offsets.size() - 1)];
    result.append(text, 0, cut);
    text.erase(0, cut);
    if (!EndsWith(result, "\n") && !text.empty()) result += "\r\n";
  }
  return result + lineEnd;
}

int CGrObj::GetLineLength(const std::string& text) const {
  const CharText t(text);
  for (int i = 0; i < t.Count(); ++i)
    if (t.At(i) == '\n') return i + 1;
  return t.Count();
}

std::string CGrObj::FormatLines(CDC* dc, const std::string& text, const CRect& rect) const {
  std::string rest = text;
  std::string result;
  while (!rest.empty()) {
    const int n = GetLineLength(rest);
    result += FormatOneLine(dc, grtext::Left(rest, n), rect);
    rest = grtext::Mid(rest, n);
  }
  return result;
}

std::string CGrObj::SplitFixedWidth(const std::string& text, int lineLength, int lineLimit) const {
  const CharText t(text);
  const int count = t.Count();
  if (lineLength <= 0 || count <= lineLength) return text;
  // Ten characters in lines of 4 make (10 + 3) / 4 = 3 pieces. With a limit of 2, "abcdefghij"
  // becomes "abcd\ne...": the last kept piece gives up to three characters for the dots.
  const int pieces = (count + lineLength - 1) / lineLength;
  // A limit of 0 or less sets none.
  const bool cut = lineLimit > 0 && pieces > lineLimit;
  const int kept = cut ? lineLimit : pieces;
  std::string result;
  for (int p = 0; p < kept; ++p) {
    std::string piece = grtext::Left(t.Mid(p * lineLength), lineLength);
    if (cut && p == kept - 1) {
      const int len = grtext::CharCount(piece);
      const int dots = std::min(3, len);
      piece = grtext::Left(piece, len - dots) + std::string(static_cast<std::size_t>(dots), '.');
    }
    if (p > 0) result += "\n";
    result += piece;
  }
  return result;
}

// Breaks text to the width of rect and shortens it with "..." when the height does not suffice. A
// height of 0 sets no limit, and text that is no wider than rect is left alone.
void CGrObj::WrapText(CDC* dc, std::string& text, const CRect& rect, UINT format) {
  const LONG w = rect.right - rect.left;
  const LONG h = rect.bottom - rect.top;
  if (w <= 0 || h < 0 || !dc || TextWidth(dc, text) <= w) return;
  const std::string unchanged = text;
  std::string result;
  std::string rest = text;
  // Each round takes at least two characters off the rest.
  while (true) {
    const CharText r(rest);
    // What fits, up to and with the first line end after the first character.
    int line = r.Count();
    for (int i = 1; i < line; ++i)
      if (r.At(i) == '\n') line = i + 1;
    const int fit = dc->GetTextFit(r.Left(line), w);
    // With fewer than two characters per line wrapping stops, and the rest is added unbroken.
    if (fit < 2) {
      text = result + rest;
      return;
    }
    int t = FindWordBreak(rest, fit);
    CRect measure = rect;
    // The added "\n " asks for room for one more line: if there is none, this line is the last and
    // has to carry the dots.
    dc->DrawText(result + r.Left(t) + "\n ", &measure, DT_CALCRECT);
    if (h > 0 && measure.Height() > h) {
      if (!m_wrapping) {
        // Before anything is cut off, the whole text is tried once more with breaks inside words.
        // That result counts if it needed no dots. The flag makes FindWordBreak return its limit
        // and stops a further nested try.
        m_wrapping = TRUE;
        std::string again = unchanged;
        WrapText(dc, again, rect, format);
        m_wrapping = FALSE;
        if (again.find("...") == std::string::npos) {
          text = again;
          return;
        }
      }
      t = std::max(t - 3, 0);
      text = result + r.Left(t) + "...";
      return;
    }
    const auto isBreak = [&](int i) {
      const char c = r.At(i);
      return c == '\r' || c == '\n' || c == ' ';
    };
    // Moves the cut past blanks and one line end, so that the next line does not begin with them.
    if (isBreak(t - 1) || isBreak(t)) {
      while (r.At(t) == ' ') ++t;
      if (r.At(t) == '\r' && r.At(t + 1) == '\n')
        t += 2;
      else if (r.At(t) == '\n')
        ++t;
    }
    result += r.Left(t) + "\r\n";
    // r refers to rest, so it must not be used after this assignment.
    rest = r.Mid(t);
    if (TextWidth(dc, rest) <= w) {
      text = result + rest;
      return;
    }
  }
}

int CGrObj::DrawTextInRect(CDC* dc, std::string text, CRect& rect, UINT format, UINT wrapFormat) {
  if (!dc || rect.right - rect.left <= 0 || rect.bottom - rect.top < 0) return 0;
  if (!(format & DT_WORDBREAK)) WrapText(dc, text, rect, wrapFormat);
  // DrawText honours DT_BOTTOM for single lines only, so several lines are measured and the top of
  // rect is lowered instead: text 30 high in a rectangle 100 high moves the top down by 70. The
  // caller sees the changed rect.
  if ((format & DT_BOTTOM) && !(format & DT_SINGLELINE)) {
    CRect measure = rect;
    dc->DrawText(text, &measure, (format & ~DT_BOTTOM) | DT_CALCRECT);
    if (measure.Height() < rect.Height()) rect.top = rect.bottom - measure.Height();
  }
  if (format & DT_CALCRECT) {
    const int width = rect.Width();
    const int height = rect.Height();
    // DT_CALCRECT shrinks the rectangle to the text, so the horizontal alignment is applied
    // afterwards. Centred text 40 wide in a width of 100 moves right by (100 - 40) / 2 = 30.
    CRect result(0, 0, width, height);
    const int textHeight = dc->DrawText(text, &result, format);
    result.OffsetRect(rect.left, rect.top);
    if (format & DT_CENTER)
      result.OffsetRect((width - result.Width()) / 2, 0);
    else if (format & DT_RIGHT)
      result.OffsetRect(rect.left + width - result.right, 0);
    if (format & DT_VCENTER) {
      const int c = height - result.Height();
      result.InflateRect(0, -(c / 4));
      result.OffsetRect(0, c / 4);
    }
    rect = result;
    return textHeight;
  }
  return dc->DrawText(text, &rect, format);
}

// ---- geometry --------------------------------------------------------------------------------

BOOL CGrObj::IsDrawable() const {
  // The edges must lie strictly between -32768 and 32767, the limits of a signed 16-bit
  // coordinate; an edge exactly on a limit is already refused.
  const int l = GetLeft(), t = GetTop(), r = GetRight(), b = GetBottom();
  return std::max(l, t) < 32767 && std::max(r, b) < 32767 && std::min(l, t) > -32768 && std::min(r, b) > -32768;
}

BOOL CGrObj::GetRect(CRect& rect) const {
  rect = CRect(GetLeft(), GetTop(), GetRight(), GetBottom());
  return TRUE;
}

BOOL CGrObj::IntersectsRect(const CRect& rect) const {
  CRect probe = rect;
  probe.NormalizeRect();
  std::vector<CRect> rects;
  GetHitRects(rects);
  for (CRect r : rects) {
    r.NormalizeRect();
    CRect common;
    if (common.IntersectRect(&r, &probe)) return TRUE;
  }
  return FALSE;
}

// CGrLayers skips figures whose extent misses the area being drawn, so a figure painting farther
// out than this margin could be left out there. Edges at 100 and 200 give 80 and 220.
CRect CGrObj::GetDrawnExtent() const {
  // Pens, selection frames and drop marks stay within 2 mm of the rectangle.
  constexpr int kInkMargin = 20;
  CRect rect(GetLeft(), GetTop(), GetRight(), GetBottom());
  rect.NormalizeRect();
  rect.InflateRect(kInkMargin, kInkMargin);
  return rect;
}

void CGrObj::GetBoundingRect(CRect& rect) const {
  std::vector<CRect> rects;
  GetHitRects(rects);
  rect = CRect(0, 0, 0, 0);
  bool first = true;
  for (CRect r : rects) {
    r.NormalizeRect();
    // The first rectangle starts the union; uniting with the zero rectangle would pull in the
    // origin.
    if (first) {
      rect = r;
      first = false;
      continue;
    }
    rect.left = std::min(rect.left, r.left);
    rect.top = std::min(rect.top, r.top);
    rect.right = std::max(rect.right, r.right);
    rect.bottom = std::max(rect.bottom, r.bottom);
  }
}

BOOL CGrObj::HitTest(int x, int y, BOOL select) {
  std::vector<CRect> rects;
  GetHitRects(rects);
  for (CRect r : rects) {
    r.NormalizeRect();
    // The right and bottom edges do not count as inside. A miss leaves an earlier selection in
    // place.
    if (r.PtInRect(CPoint(x, y))) {
      if (select) m_selected = TRUE;
      return TRUE;
    }
  }
  return FALSE;
}

CPoint CGrObj::GetBottomCenter() const {
  const CPoint bl = GetBottomLeft();
  const CPoint br = GetBottomRight();
  return CPoint(bl.x + (br.x - bl.x) / 2, br.y);
}

// The corner setters resize: the opposite edges stay where they are. SetPosition and Offset move
// the figure and keep its size.
void CGrObj::SetTopLeft(int x, int y) {
  SetLeft(x);
  SetTop(y);
}
void CGrObj::SetTopRight(int x, int y) {
  SetRight(x);
  SetTop(y);
}
void CGrObj::SetBottomLeft(int x, int y) {
  SetLeft(x);
  SetBottom(y);
}
void CGrObj::SetBottomRight(int x, int y) {
  SetRight(x);
  SetBottom(y);
}
void CGrObj::SetRight(int x) { m_width = x - m_left; }
// With left 10 and width 50, SetLeft(20) gives width 40, so the right edge stays at 60. The width
// is adjusted first, as it needs the old left edge.
void CGrObj::SetLeft(int x) {
  m_width += m_left - x;
  m_left = x;
}
void CGrObj::SetTop(int y) {
  m_height += m_top - y;
  m_top = y;
}
void CGrObj::SetBottom(int y) { m_height = y - m_top; }
void CGrObj::SetPosition(int x, int y) {
  m_left = x;
  m_top = y;
}
void CGrObj::Offset(int dx, int dy) {
  m_left += dx;
  m_top += dy;
}
void CGrObj::SetSize(int width, int height) {
  m_width = width;
  m_height = height;
}

// ---- forwarding to the model object ----------------------------------------------------------

BOOL CGrObj::CanDeleteChain() const {
  const CLObject* o = GetModelObject();
  return o ? o->CanDeleteChain() : FALSE;
}
BOOL CGrObj::HasContent() const {
  const CLObject* o = GetModelObject();
  return o ? o->HasContent() : FALSE;
}
std::unique_ptr<ITqCommand> CGrObj::CreateDeleteCommand(CModelDoc* doc, int) {
  CLObject* o = GetModelObject();
  return o ? o->CreateDeleteCmd(doc) : nullptr;
}
BOOL CGrObj::CanCut() const {
  const CLObject* o = GetModelObject();
  return o ? o->CanDelete() : FALSE;
}
BOOL CGrObj::CanCopy() const {
  const CLObject* o = GetModelObject();
  return o ? o->CanCopy() : FALSE;
}
BOOL CGrObj::AcceptsPasteType(int type) const {
  const CLObject* o = GetModelObject();
  return o ? o->AcceptsPasteType(type) : FALSE;
}
BOOL CGrObj::ReplaceTextAt(const std::string& text, int x, int y, IGrView*) {
  CLObject* o = GetModelObject();
  const int index = GetTextIndexAt(x, y);
  if (!o || index == -1) return FALSE;
  o->ReplaceSearchText(index, text);
  return TRUE;
}

void CGrObj::ShowStatusText() {
  CLObject* o = GetModelObject();
  CModelDoc* doc = o ? o->GetDocument() : GetActiveModelDoc();
  if (IMainFrame* frame = doc ? doc->Services().Neighbours().GetMainFrame() : nullptr)
    frame->SetIdleText(kGrIdleMessageText, nullptr);
}

// ---- drop markers ----------------------------------------------------------------------------

CPoint CGrObj::GetConnectorLeftPoint() const {
  const int mid = GetLeft() + (GetRight() - GetLeft()) / 2;
  if (m_connectorKind == kDropAbove) return CPoint(mid, GetTop());
  if (m_connectorKind == kDropBelow) return CPoint(mid, GetBottom());
  return CPoint(0, 0);
}

CPoint CGrObj::GetConnectorRightPoint() const { return CGrObj::GetConnectorLeftPoint(); }

void CGrObj::GetConnectorRect(CRect& rect) const {
  if (m_connectorKind == kDropNone) {
    rect = CRect(0, 0, 0, 0);
    return;
  }
  const CPoint l = GetConnectorLeftPoint();
  const CPoint r = GetConnectorRightPoint();
  const int hh = MarkerHalfHeight();
  rect = CRect(l.x - kMarkerHalfWidth, l.y - hh, r.x + kMarkerHalfWidth, r.y + hh);
  // Dropping onto the figure also draws the selection frame, so the rectangle has to cover it.
  if (m_connectorKind == kDropOnto) {
    CRect frame;
    GetFrameRect(frame);
    frame.InflateRect(2, 4);
    CRect united;
    united.UnionRect(&rect, &frame);
    rect = united;
  }
}

void CGrObj::InvalidateConnector(IGrView* view) const {
  if (!view) return;
  CRect rect;
  GetConnectorRect(rect);
  view->InvalidateLogical(rect, true);
}

void CGrObj::SetConnector(int x, int y, BOOL show, DWORD effect, IGrView* view, int format) {
  // The old marker's area must be invalidated before the kind changes, because GetConnectorRect
  // computes it from m_connectorKind.
  if (m_connectorKind != kDropNone) InvalidateConnector(view);
  if (show) {
    m_connectorKind = GetConnectorKindAt(x, y, format, effect);
    m_connectorEffect = effect;
    InvalidateConnector(view);
  } else {
    m_connectorKind = kDropNone;
    m_connectorEffect = 0;
  }
}

void CGrObj::DrawConnector(CDC* dc, CGrDrawInfo* info) {
  if (m_connectorKind == kDropNone) return;
  if (m_connectorKind == kDropOnto) DrawSelectionFrame(dc, info);
  const CPoint l = GetConnectorLeftPoint();
  const CPoint r = GetConnectorRightPoint();
  DrawDropArrowRight(dc, info, l.x - 1, l.y);
  DrawDropArrowLeft(dc, info, r.x + 1, r.y);
}

namespace {

void DrawDropArrow(CDC* dc, CGrDrawInfo* info, int x, int y, int dir, DWORD effect) {
  CPen* oldPen = dc->SelectObject(info->GetPen(kPenDropTarget));
  CBrush* oldBrush = dc->SelectObject(info->GetBrush(kBrushDropTarget));
  // (x, y) is the tip and dir gives the side of the tail. With x = 100, y = 50 and dir = 1 the
  // head's base runs from (140, 40) to (140, 60) and the shaft ends at (180, 50).
  const POINT pts[5] = {{x, y}, {x + dir * 40, y - 10}, {x + dir * 40, y + 10}, {x, y}, {x + dir * 80, y}};
  dc->Polygon(pts, 5);
  // Effect 0 means that nothing can be dropped here; two diagonals cross the arrow out.
  if (effect == 0) {
    dc->SelectObject(info->GetPen(kPenDropTargetNoEffect));
    dc->MoveTo(x + dir * 80, y - 20);
    dc->LineTo(x, y + 20);
    dc->MoveTo(x, y - 20);
    dc->LineTo(x + dir * 80, y + 20);
  }
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
}

}  // namespace

void CGrObj::DrawDropArrowRight(CDC* dc, CGrDrawInfo* info, int x, int y) {
  DrawDropArrow(dc, info, x, y, -1, m_connectorEffect);
}

void CGrObj::DrawDropArrowLeft(CDC* dc, CGrDrawInfo* info, int x, int y) {
  DrawDropArrow(dc, info, x, y, 1, m_connectorEffect);
}

// ---- clipped lines -----------------------------------------------------------------------------

CPoint CGrObj::SetCurrentPoint(int x, int y) {
  const CPoint previous = m_current;
  m_current = CPoint(x, y);
  return previous;
}

void CGrObj::ClippedLineTo(CDC* dc, CGrDrawInfo* info, int x, int y) {
  const CPoint from = m_current;
  // Advances before any clipping, so that the next segment starts at the right point even if this
  // one is not drawn.
  m_current = CPoint(x, y);
  if (from.x == x && from.y == y) return;
  // Slanted lines go to the DC unclipped; the clamping below works along one axis.
  if (from.x != x && from.y != y) {
    dc->MoveTo(from.x, from.y);
    dc->LineTo(x, y);
    return;
  }
  const CRect& area = info->GetDrawRect();
  // Clamps a segment along one axis into [lo, hi]; false when it lies
  // wholly beyond one end.
  const auto clamp = [](LONG& a, LONG& b, LONG lo, LONG hi) {
    // With limits 0 and 100, a segment from -20 to 300 becomes 0 to 100 and keeps its direction.
    // std::clamp needs lo <= hi, so the draw rectangle must not be inverted.
    if ((a < lo && b < lo) || (a > hi && b > hi)) return false;
    a = std::clamp(a, lo, hi);
    b = std::clamp(b, lo, hi);
    return true;
  };
  LONG x1 = from.x, y1 = from.y, x2 = x, y2 = y;
  if (from.x == x) {
    if (x < area.left || x > area.right) return;
    if (!clamp(y1, y2, area.top, area.bottom)) return;
  } else {
    if (y < area.top || y > area.bottom) return;
    if (!clamp(x1, x2, area.left, area.right)) return;
  }
  dc->MoveTo(static_cast<int>(x1), static_cast<int>(y1));
  dc->LineTo(static_cast<int>(x2), static_cast<int>(y2));
}

// ---- node figures ------------------------------------------------------------------------------

CGrNodeObj::CGrNodeObj(CNode* node, int left, int top, CGrDrawInfo*) : CGrObj(left, top), m_node(node) {}

int CGrNodeObj::AdjustHorzPageBreak(int, int x) {
  const int type = m_node ? m_node->GetType() : -1;
  // Moves a page break that would cut a step or transition back to the figure's left edge: with
  // that edge at 200, a break at 250 becomes 200 and one at 150 stays.
  if ((type == kTypeStep || type == kTypeTransition) && x >= GetLeft()) return GetLeft();
  return x;
}

// Works like AdjustHorzPageBreak on the top edge, and also covers jumps and jump destinations.
int CGrNodeObj::AdjustVertPageBreak(void*, int y) {
  const int type = m_node ? m_node->GetType() : -1;
  if ((type == kTypeStep || type == kTypeTransition || type == kTypeJump || type == kTypeDestOfJump) &&
      y >= GetTop())
    return GetTop();
  return y;
}

int CGrNodeObj::AddStatusRequests(CStatusReqContext* requests) {
  return m_node ? m_node->AddStatusRequests(requests) : 0;
}

BOOL CGrNodeObj::IsDeleted() const { return m_node ? m_node->IsDeleted() : FALSE; }

CLObject* CGrNodeObj::GetModelObject() const { return m_node; }

CLObject* CGrNodeObj::GetUpLink() const { return m_node ? m_node->m_pred : nullptr; }
CLObject* CGrNodeObj::GetDownLink() const { return m_node ? m_node->m_succ : nullptr; }
CLObject* CGrNodeObj::GetLeftLink() const { return m_node ? m_node->m_left : nullptr; }
CLObject* CGrNodeObj::GetRightLink() const { return m_node ? m_node->m_right : nullptr; }

int CGrNodeObj::DropKindByQuarters(int x, int y) const {
  CRect hit;
  GetBoundingRect(hit);
  if (hit.IsRectNull()) return kDropNone;
  // Splits the height into a top quarter, a middle half and a bottom quarter. From 100 to 180, q
  // is 60: above covers 100 to 119, onto 120 to 159, below 160 to 179.
  const int q = (hit.Height() / 4) * 3;
  const CPoint p(x, y);
  if (CRect(hit.left, hit.top, hit.right, hit.bottom - q).PtInRect(p)) return kDropAbove;
  if (CRect(hit.left, hit.bottom - q, hit.right, hit.top + q).PtInRect(p)) return kDropOnto;
  if (CRect(hit.left, hit.top + q, hit.right, hit.bottom).PtInRect(p)) return kDropBelow;
  return kDropNone;
}

// Runs inside the states Draw saves, so nothing selected here is put back by hand. In online
// display this stops after the font and text colour and selects no pen or brush.
void CGrNodeObj::PrepareDC(CDC* dc, CGrDrawInfo* info) {
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(info->GetColor(kColorForeground));
  dc->SelectObject(info->GetFont(kFontStepnumber));
  if (info->GetOnlineDisplay()) return;
  const BOOL selected = IsSelected();
  dc->SelectObject(info->GetBrush(selected ? kBrushSelected : kBrushForeground));
  if (selected)
    dc->SelectObject(info->GetPen(IsSensitive() ? kPenSelectedSensitive : kPenSelected));
  else
    dc->SelectObject(info->GetPen(IsSensitive() ? kPenSensitive : kPenNormal));
}
