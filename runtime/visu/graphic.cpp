/*
 * Builds pens, brushes and fonts from the control's properties, gives figures their common
 * drawing, text fitting and hit testing, and holds the figures of a chart. CDrawTools::Reset has
 * to run before drawing, because figures pick their tools by index from what it made.
 * CGraphic::Draw first moves the figures to the target corner, then lets those in the repaint area
 * draw themselves; hit tests and neighbour searches use the positions this leaves. The union of
 * the rectangles is cached, so a figure moved or resized from outside the container needs
 * SetDirty.
 */
#include "runtime/visu/graphic.h"

#include <algorithm>

#include "platform/draw/text_breaks.h"

namespace qor::visu {

namespace {

// A font object of n points gives a font n * 96 / 72 units high: pixels of
// the screen, which the control's mapping takes as logical units, so that
// text scales with the zoom and a step's number fits its part of the box.
constexpr LONG VisuFontHeight(int points) { return -(points * 96 / 72); }
// Sizes of fonts 0 and 1: 36 points give a height of -48, 24 points give -32. The minus sign makes
// GDI take it as character height, not cell height.
constexpr int kVisuFontPoints[2] = {36, 24};

}  // namespace

bool TranslateOleColor(OLE_COLOR color, COLORREF* rgb) {
  const DWORD high = color >> 24;
  // The low byte is the system colour index: 0x80000005 gives GetSysColor(5).
  if (high == 0x80) {
    *rgb = GetSysColor(static_cast<int>(color & 0xFF));
    return true;
  }
  // On refusal *rgb keeps its old value.
  if (high != 0) return false;
  *rgb = color;
  return true;
}

// ---- drawing tools -----------------------------------------------------------

void CDrawTools::Reset() {
  // The old objects must go before the same slots are filled again.
  if (m_built) Free();
  m_built = true;
  active = m_host.IsUIActive();
  m_drawOptions = m_host.DrawOptions();
  // Resolves one colour and stores the result in the host, so a system colour or an unset property
  // becomes plain RGB there. Unset or refused values take the fallback.
  const auto take = [&](DISPID id, COLORREF fallback) {
    COLORREF rgb = fallback;
    const OLE_COLOR stored = m_host.GetColor(id);
    if (stored == kOleColorUnset || !TranslateOleColor(stored, &rgb)) rgb = fallback;
    m_host.PutColor(id, rgb);
    return rgb;
  };
  const COLORREF ambientFore = m_host.AmbientFore();
  const COLORREF ambientBack = m_host.AmbientBack();
  m_colors[0] = take(dispidVisuForeColor, ambientFore == kNoAmbientColor ? RGB(0, 0, 0) : ambientFore);
  m_colors[1] = take(dispidVisuStepColor, RGB(255, 255, 128));
  m_colors[2] = take(dispidVisuSelectionColor, RGB(128, 255, 255));
  m_colors[3] = take(dispidVisuBackColor, ambientBack == kNoAmbientColor ? RGB(192, 192, 192) : ambientBack);
  m_colors[4] = take(dispidVisuActivationColor, RGB(255, 255, 255));
  // Slots 5 and 6 are the text colours PrepareDC uses for normal and for actively selected
  // figures.
  m_colors[5] = m_colors[0];
  m_colors[6] = m_colors[3];
  m_colors[7] = m_colors[8] = RGB(255, 255, 255);
  m_colors[9] = m_colors[12] = RGB(0, 255, 0);
  m_colors[10] = RGB(255, 0, 0);
  m_colors[11] = RGB(255, 255, 0);

  // Fonts: the base font's face, bold 36 pt, regular 24 pt, and the base itself.
  std::string face = "Courier New";
  int points = 36;
  const std::string description = m_host.FontDescription();
  if (!description.empty()) {
    // Split at the last blank, since face names contain blanks: "Courier New 12" gives "Courier
    // New" and 12 points. Without a blank the whole string is the face and 36 points stay.
    const std::size_t blank = description.rfind(' ');
    face = description.substr(0, blank);
    if (blank != std::string::npos) points = std::max(1, std::atoi(description.c_str() + blank + 1));
  }
  for (int i = 0; i < 3; ++i) {
    LOGFONT lf;
    lf.lfFaceName = face;
    lf.lfHeight = VisuFontHeight(i < 2 ? kVisuFontPoints[i] : points);
    lf.lfWeight = i == 0 ? FW_BOLD : FW_NORMAL;
    m_fonts[static_cast<std::size_t>(i)].CreateFontIndirect(&lf);
  }
  m_pens[0].CreatePen(PS_SOLID, 0, m_colors[0]);
  m_pens[1].CreatePen(PS_SOLID, 0, m_colors[3]);
  for (int i = 2; i <= 6; ++i) m_pens[static_cast<std::size_t>(i)].CreatePen(PS_SOLID, 0, m_colors[0]);
  m_pens[7].CreatePen(PS_DOT, 0, m_colors[0]);
  m_pens[8].CreatePen(PS_SOLID, 0, m_colors[9]);
  m_pens[9].CreatePen(PS_SOLID, 0, m_colors[10]);
  // Colour slot for each of brushes 0 to 9. Brush 4, which fills the selection frame, takes slot
  // 2, the selection colour.
  const int brushColors[10] = {3, 0, 4, 1, 2, 8, 9, 10, 11, 12};
  for (int i = 0; i < 10; ++i)
    m_brushes[static_cast<std::size_t>(i)].CreateSolidBrush(m_colors[static_cast<std::size_t>(brushColors[i])]);
  m_brushes[10].CreateSolidBrush(RGB(127, 127, 127));
}

void CDrawTools::Free() {
  for (auto& b : m_brushes) b.DeleteObject();
  for (auto& p : m_pens) p.DeleteObject();
  for (auto& f : m_fonts) f.DeleteObject();
  m_colors.fill(0);
  m_built = false;
  active = false;
}

// ---- figure base -------------------------------------------------------------

CGraphicObj::CGraphicObj(ITqNodeNavigator* node, int x, int y, int w, int h)
    : m_node(node), m_x(x), m_y(y), m_w(w), m_h(h) {}

LONG CGraphicObj::ElementType() const {
  LONG type = tqUnknown;
  if (m_node) m_node->GetElementType(&type);
  return type;
}

// The selection frame fills the whole rectangle, so it has to come before Paint or it would cover
// the figure. The focus outline comes last, on top, and needs a UI-active control.
void CGraphicObj::Draw(CDC& dc, CDrawTools& tools) {
  CDCStateGuard guard(dc);
  PrepareDC(dc, tools);
  if (selected) DrawSelectionFrame(dc, tools);
  Paint(dc, tools);
  if (focus && tools.active) DrawOutline(dc, tools);
}

void CGraphicObj::PrepareDC(CDC& dc, CDrawTools& tools) {
  dc.SelectObject(tools.Font(0));
  dc.SelectObject(tools.Pen(0));
  dc.SetBkMode(TRANSPARENT);
  // In an inactive control a selected figure keeps the normal pen and text colours, although Draw
  // still fills its selection frame.
  if (selected && tools.active) {
    dc.SelectObject(tools.Pen(1));
    dc.SelectObject(tools.Brush(0));
    dc.SetTextColor(tools.Color(6));
    dc.SetBkColor(tools.Color(2));
  } else {
    dc.SelectObject(tools.Pen(0));
    dc.SelectObject(tools.Brush(1));
    dc.SetTextColor(tools.Color(5));
    dc.SetBkColor(tools.Color(3));
  }
}

void CGraphicObj::DrawOutline(CDC& dc, CDrawTools& tools) {
  dc.SelectObject(tools.Pen(7));
  dc.MoveTo(m_x, m_y);
  dc.LineTo(m_x + m_w - 1, m_y);
  // The right and bottom edges of a rectangle lie outside it, so the lines are drawn inside: a 400
  // by 60 figure at 0,0 has its far corner at 399,58.
  dc.LineTo(m_x + m_w - 1, m_y + m_h - 2);
  dc.LineTo(m_x, m_y + m_h - 2);
  dc.LineTo(m_x, m_y);
  dc.SelectObject(tools.Pen(0));
}

void CGraphicObj::DrawSelectionFrame(CDC& dc, CDrawTools& tools) {
  const CRect r = Rect();
  dc.FillRect(&r, tools.Brush(4));
}

bool CGraphicObj::HitTest(CPoint pt, const CGraphicObj* foundBefore) const {
  // A figure found earlier keeps the point, so the first added wins an overlap. An override may
  // ignore foundBefore and take the point over.
  return foundBefore == nullptr && Rect().PtInRect(pt);
}

bool CGraphicObj::IntersectsRect(const CRect& rect) const {
  CRect both;
  // Rectangles that merely share an edge do not count, as their intersection is empty.
  return both.IntersectRect(Rect(), rect) != FALSE;
}

void CGraphicObj::WrapText(CDC& dc, std::string& text, const CRect& rect, bool ellipsis) {
  const int width = rect.Width();
  if (dc.GetTextExtent(text).cx <= width) return;
  const int lineHeight = std::max<int>(1, dc.GetTextExtent("Xg").cy);
  std::string result;
  std::string rest = text;
  int lines = 0;
  while (true) {
    // Holds the byte offset of each character and of the end, so counting and cutting go by
    // characters and cannot split a UTF-8 sequence.
    const auto offsets = tk::draw::Utf8CharOffsets(rest);
    const int count = static_cast<int>(offsets.size()) - 1;
    // Measuring stops after the first newline, so that a line already broken in the text is not
    // joined to the next.
    int line = count;
    for (int i = 0; i < count; ++i)
      if (rest[offsets[static_cast<std::size_t>(i)]] == '\n') {
        line = i + 1;
        break;
      }
    const auto bytes = [&](int chars) { return offsets[static_cast<std::size_t>(std::clamp(chars, 0, count))]; };
    const int fit = dc.GetTextFit(rest.substr(0, bytes(line)), width);
    // With room for fewer than two characters wrapping gives up, and the rest is appended
    // unwrapped after the loop.
    if (fit < 2) break;
    if (ellipsis && (lines + 2) * lineHeight > rect.Height()) {
      // The last line that fits while more text follows: the text ends
      // three characters before the end of what fits, never before its start.
      text = result + rest.substr(0, bytes(std::max(fit - 3, 0))) + "...";
      return;
    }
    const int at = tk::draw::FindTextBreak(rest, fit);
    const std::size_t cut = bytes(at);
    std::size_t next = cut;
    const bool atBlank = at > 0 && (rest[bytes(at - 1)] == ' ' || rest[bytes(at - 1)] == '\r' ||
                                    rest[bytes(at - 1)] == '\n');
    // Blanks after the break are dropped so the next line does not start with them. One line end
    // behind them goes too, or it would add to the "\r\n" inserted below.
    if (atBlank) {
      while (next < rest.size() && rest[next] == ' ') ++next;
      if (rest.compare(next, 2, "\r\n") == 0)
        next += 2;
      else if (next < rest.size() && rest[next] == '\n')
        ++next;
    }
    std::string head = rest.substr(0, cut);
    while (!head.empty() && (head.back() == '\n' || head.back() == '\r')) head.pop_back();
    result += head;
    rest.erase(0, next);
    ++lines;
    if (rest.empty()) break;
    result += "\r\n";
    if (dc.GetTextExtent(rest).cx <= width) {
      result += rest;
      rest.clear();
      break;
    }
  }
  text = result + rest;
}

void CGraphicObj::DrawTextFitted(CDC& dc, const std::string& text, const CRect& rect, UINT format, bool ellipsis) {
  if (rect.Width() <= 0 || rect.Height() < 0) return;
  std::string fitted = text;
  // With DT_WORDBREAK the wrapping is left to DrawText itself.
  if (!(format & DT_WORDBREAK)) WrapText(dc, fitted, rect, ellipsis);
  CRect r = rect;
  // GDI honours DT_BOTTOM just for single lines, so several lines are measured and the top is
  // moved down: text 64 high in 0 to 100 starts at 36. Text too high starts at the rectangle's
  // top.
  if ((format & DT_BOTTOM) && !(format & DT_SINGLELINE)) {
    CRect measure(0, 0, rect.Width(), 0);
    dc.DrawText(fitted, &measure, DT_CALCRECT | (format & ~DT_BOTTOM));
    r.top = std::max(rect.top, rect.bottom - measure.Height());
  }
  if (format & DT_CALCRECT) {
    CRect measure(0, 0, rect.Width(), rect.Height());
    dc.DrawText(fitted, &measure, format);
    r = measure;
    r.OffsetRect(rect.left, rect.top);
    if (format & DT_CENTER) r.OffsetRect((rect.Width() - measure.Width()) / 2, 0);
    if (format & DT_RIGHT) r.OffsetRect(rect.Width() - measure.Width(), 0);
    return;
  }
  dc.DrawText(fitted, &r, format & ~DT_BOTTOM);
}

// COM promises equal pointers for one object just through QueryInterface for IUnknown; other
// interface pointers may differ. Null equals null alone.
bool SameObject(IUnknown* a, IUnknown* b) {
  if (a == nullptr || b == nullptr) return a == b;
  ComPtr<IUnknown> ua, ub;
  a->QueryInterface(tk::com::IidOf<IUnknown>(), ua.PutVoid());
  b->QueryInterface(tk::com::IidOf<IUnknown>(), ub.PutVoid());
  return ua.Get() == ub.Get();
}

// ---- figure container --------------------------------------------------------

CGraphicObj* CGraphic::Add(std::unique_ptr<CGraphicObj> figure) {
  m_figures.push_back(std::move(figure));
  m_dirty = true;
  // The pointer survives later growth of the vector, because the figure itself stays where it is
  // on the heap.
  return m_figures.back().get();
}

CRect CGraphic::Bounds() {
  if (m_dirty) {
    m_union.SetRectEmpty();
    for (const auto& f : m_figures) {
      const CRect r = f->Rect();
      if (m_union.IsRectEmpty())
        m_union = r;
      else
        m_union.UnionRect(m_union, r);
    }
    m_dirty = false;
  }
  if (m_figures.empty()) return CRect();
  // The margin goes on a copy, so the cache stays the bare union: one step at 0,0 gives -20,-20 to
  // 420,240.
  CRect b = m_union;
  b.InflateRect(20, 20);
  return b;
}

CSize CGraphic::Extent() {
  // Called to refresh m_union, which is read below.
  Bounds();
  if (m_figures.empty()) return CSize(0, 0);
  return CSize(m_union.Width() + 40, m_union.Height() + 40);
}

void CGraphic::Draw(CDC& dc, CDrawTools& tools, const CRect& rect, const CRect* area) {
  const CRect b = Bounds();
  const int dx = rect.left - b.left, dy = rect.top - b.top;
  if (!m_figures.empty() && (dx != 0 || dy != 0)) {
    for (auto& f : m_figures) f->Offset(dx, dy);
    // Moving the cached union along with the figures keeps it valid, so the next Draw to the same
    // corner shifts nothing.
    m_union.OffsetRect(dx, dy);
  }
  for (auto& f : m_figures) {
    if (area != nullptr) {
      // Asked after the shift, so the extent is compared at the place where the figure will be
      // drawn.
      const CRect ink = f->InkExtent(dc, tools);
      CRect meet;
      if (!meet.IntersectRect(&ink, area)) continue;
    }
    f->Draw(dc, tools);
  }
}

CRect CGraphicObj::InkExtent(CDC&, CDrawTools&) {
  // Lines, frames and selection marks stay within 3 mm of the rectangle.
  constexpr int kInkMargin = 30;
  CRect ink = Rect();
  // SetBottomRight can leave a negative width or height; inflating such a rectangle would not
  // widen it on the proper sides.
  ink.NormalizeRect();
  ink.InflateRect(kInkMargin, kInkMargin);
  return ink;
}

CGraphicObj* CGraphic::Hit(CPoint pt) const {
  CGraphicObj* found = nullptr;
  // No early exit: later figures are told of the hit so far and may replace it.
  for (const auto& f : m_figures)
    if (f->HitTest(pt, found)) found = f.get();
  return found;
}

CGraphicObj* CGraphic::FigureOf(ITqNodeNavigator* node) const {
  if (node == nullptr) return nullptr;
  for (const auto& f : m_figures)
    if (SameObject(f->Node(), node)) return f.get();
  return nullptr;
}

// Walks from p in fixed steps until a figure is hit or the bounds are left. The step must not be
// zero, or an empty spot would loop for ever.
CGraphicObj* CGraphic::Scan(CPoint p, int dx, int dy) {
  const CRect b = Bounds();
  while (p.x >= b.left && p.x < b.right && p.y >= b.top && p.y < b.bottom) {
    if (CGraphicObj* hit = Hit(p)) return hit;
    p.Offset(dx, dy);
  }
  return nullptr;
}

// The neighbour searches start 3 units outside the edge on the centre line, so the plain rectangle
// test does not find f itself: right of a figure from 0 to 400 the scan begins at 403.
CGraphicObj* CGraphic::LeftOf(const CGraphicObj& f) { return Scan(CPoint(f.X() - 3, f.Y() + f.Height() / 2), -3, 0); }
CGraphicObj* CGraphic::RightOf(const CGraphicObj& f) { return Scan(CPoint(f.Right() + 3, f.Y() + f.Height() / 2), 3, 0); }
CGraphicObj* CGraphic::Above(const CGraphicObj& f) { return Scan(CPoint(f.X() + f.Width() / 2, f.Y() - 3), 0, -3); }
CGraphicObj* CGraphic::Below(const CGraphicObj& f) { return Scan(CPoint(f.X() + f.Width() / 2, f.Bottom() + 3), 0, 3); }
// Starts at the edge of the chart and may return f itself when nothing lies further out.
CGraphicObj* CGraphic::LeftmostInRow(const CGraphicObj& f) {
  return Scan(CPoint(Bounds().left, f.Y() + f.Height() / 2), 3, 0);
}
CGraphicObj* CGraphic::RightmostInRow(const CGraphicObj& f) {
  // The right bound is exclusive in Scan, so starting on it would end the search at once.
  return Scan(CPoint(Bounds().right - 1, f.Y() + f.Height() / 2), -3, 0);
}

}  // namespace qor::visu
