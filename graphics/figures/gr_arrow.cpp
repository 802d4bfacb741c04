/*
 * Draws grey triangles with page numbers at the edges of a printed page, one for each side that
 * has a neighbour page. The constructor turns the neighbour numbers into texts, Shapes computes
 * triangles and text places without touching a DC, and DrawContent paints them. DrawContent
 * converts between device and logical units, and it leaves the page's own clip region selected for
 * what is drawn next.
 */
#include "graphics/figures/gr_arrow.h"

namespace {

// Cuts toward zero, so -2.7 becomes -2 and not -3.
LONG Trunc(double v) { return static_cast<LONG>(v); }

}  // namespace

CGrArrow::CGrArrow(const void* page, IGrPrintJob* job, const std::array<int, 4>& neighbours)
    : m_page(page), m_job(job), m_neighbours(neighbours) {
  SetSize(400, 50);
  SetLayer(6);
  m_printFlag = job ? job->GetPrintFlag() : FALSE;
  const int offset = job ? job->GetAbsolutePageOffset() : 0;
  // Texts are made for all four sides, even for a neighbour of 0. Whether an arrow appears is
  // decided in Shapes by the neighbour number, not by the sum: an offset of 12 and neighbour 3
  // show "15".
  for (std::size_t i = 0; i < 4; ++i) m_texts[i] = std::to_string(offset + neighbours[i]);
}

// Outward arrows have their base on the area's edge and the tip outside; inward ones have the tip
// on the edge and the base inside. The order is above, below, left, right.
std::vector<CGrArrow::Shape> CGrArrow::Shapes(const CRect& area, double cw, double ch, bool inward, bool printing,
                                             double descent) const {
  std::vector<Shape> shapes;
  const double l = area.left, t = area.top, r = area.right, b = area.bottom;
  const double mx = (l + r) / 2, my = (t + b) / 2;
  // Half the base of the upper and lower triangles: 1.5 character widths for one digit, 1.25 for
  // two. An empty text gives 0, which avoids the division by zero.
  const auto hw = [&](const std::string& text) {
    const double n = static_cast<double>(text.size());
    return n > 0 ? (n + 0.5) * cw / n : 0.0;
  };
  if (m_neighbours[kAbove] >= 1) {
    const std::string& text = m_texts[kAbove];
    const double w = hw(text);
    Shape s;
    s.text = text;
    s.format = DT_CENTER | DT_SINGLELINE;
    if (!inward) {
      s.triangle = {{{Trunc(mx), Trunc(t - 1.5 * ch)}, {Trunc(mx - w), Trunc(t)}, {Trunc(mx + w), Trunc(t)}}};
      // The text's top lies one character height above the edge, so the number stands on the base,
      // at the wide end of the triangle.
      s.textRect = CRect(area.left, Trunc(t - ch), area.right, area.bottom);
    } else {
      s.triangle = {{{Trunc(mx), Trunc(t)}, {Trunc(mx - w), Trunc(t + 1.5 * ch)}, {Trunc(mx + w), Trunc(t + 1.5 * ch)}}};
      s.textRect = CRect(area.left, Trunc(t + 0.5 * ch), area.right, area.bottom);
    }
    // Only the upper text is shifted, as it alone is aligned to the top of its rectangle.
    if (printing) s.textRect.top += Trunc(descent);
    shapes.push_back(s);
  }
  if (m_neighbours[kBelow] >= 1) {
    const std::string& text = m_texts[kBelow];
    const double w = hw(text);
    Shape s;
    s.text = text;
    s.format = DT_CENTER | DT_BOTTOM | DT_SINGLELINE;
    if (!inward) {
      s.triangle = {{{Trunc(mx), Trunc(b + 1.5 * ch)}, {Trunc(mx - w), Trunc(b)}, {Trunc(mx + w), Trunc(b)}}};
      s.textRect = CRect(area.left, area.top, area.right, Trunc(b + ch));
    } else {
      s.triangle = {{{Trunc(mx), Trunc(b)}, {Trunc(mx - w), Trunc(b - 1.5 * ch)}, {Trunc(mx + w), Trunc(b - 1.5 * ch)}}};
      s.textRect = CRect(area.left, area.top, area.right, Trunc(b - 0.5 * ch));
    }
    shapes.push_back(s);
  }
  if (m_neighbours[kLeft] >= 1) {
    // A one-character text gets a blank before it, counted.
    std::string text = m_texts[kLeft];
    // Padding before counting makes "7" two characters, so its triangle is 2 * cw long.
    if (text.size() == 1) text = " " + text;
    const double n = static_cast<double>(text.size());
    const double c = n >= 2 ? n * cw : 1.5 * cw;
    Shape s;
    s.text = text;
    s.format = DT_VCENTER | DT_SINGLELINE;
    if (!inward) {
      s.triangle = {{{Trunc(l - c), Trunc(my)}, {Trunc(l), Trunc(my - 1.5 * ch)}, {Trunc(l), Trunc(my + 1.5 * ch)}}};
      s.textRect = CRect(Trunc(l - cw), area.top, area.right, area.bottom);
    } else {
      s.triangle = {{{Trunc(l), Trunc(my)}, {Trunc(l + c), Trunc(my - 1.5 * ch)}, {Trunc(l + c), Trunc(my + 1.5 * ch)}}};
      s.textRect = CRect(Trunc(l + c - cw), area.top, area.right, area.bottom);
    }
    shapes.push_back(s);
  }
  if (m_neighbours[kRight] >= 1) {
    // A one-character text gets a blank after it, not counted.
    std::string text = m_texts[kRight];
    const double n = static_cast<double>(text.size());
    // Counted before the blank is added, so "7" gives 1.5 * cw here, unlike on the left side.
    const double c = n >= 2 ? n * cw : 1.5 * cw;
    if (text.size() == 1) text += " ";
    Shape s;
    s.text = text;
    s.format = DT_RIGHT | DT_VCENTER | DT_SINGLELINE;
    if (!inward) {
      s.triangle = {{{Trunc(r + c), Trunc(my)}, {Trunc(r), Trunc(my - 1.5 * ch)}, {Trunc(r), Trunc(my + 1.5 * ch)}}};
      s.textRect = CRect(area.left, area.top, Trunc(r + cw), area.bottom);
    } else {
      s.triangle = {{{Trunc(r), Trunc(my)}, {Trunc(r - c), Trunc(my - 1.5 * ch)}, {Trunc(r - c), Trunc(my + 1.5 * ch)}}};
      s.textRect = CRect(area.left, area.top, Trunc(r - c + cw), area.bottom);
    }
    shapes.push_back(s);
  }
  return shapes;
}

// Without a job nothing is drawn. The DC must be able to give up the local font and brush before
// they are destroyed, hence the old ones are selected back.
void CGrArrow::DrawContent(CDC* dc, CGrDrawInfo* info) {
  if (!m_job || !dc) return;
  CFont font;
  // The size is in tenths of a point, so 60 means 6 points.
  font.CreatePointFont(60, "Arial", dc);
  CFont* oldFont = dc->SelectObject(&font);
  const CSize w = dc->GetTextExtent("W");
  TEXTMETRIC tm{};
  dc->GetTextMetrics(&tm);
  const double cw = w.cx, ch = w.cy;

  // The printed area in logical units; the arrows may reach a tenth of it
  // into the margin.
  CRect area = m_job->GetPrintedArea();
  dc->DPtoLP(&area);
  // Depending on the mapping mode, the conversion can swap top and bottom; the computations below
  // expect an ordered rectangle.
  area.NormalizeRect();
  CRect grown = area;
  grown.InflateRect(area.Width() / 10, area.Height() / 10);
  // Clip regions are taken in device units, so the enlarged area is converted back.
  dc->LPtoDP(&grown);
  grown.NormalizeRect();
  CRgn clip;
  clip.CreateRectRgnIndirect(&grown);
  dc->SelectClipRgn(&clip);

  const bool inward = !m_job->HasChartView() || m_job->IsStartedByDocumentationTool();
  // Grey triangles without an outline.
  CBrush grey(RGB(192, 192, 192));
  CBrush* oldBrush = dc->SelectObject(&grey);
  CGdiObject* oldPen = dc->SelectStockObject(NULL_PEN);
  const int oldFill = dc->SetPolyFillMode(ALTERNATE);
  for (const Shape& s : Shapes(area, cw, ch, inward, dc->IsPrinting(), tm.tmDescent)) {
    dc->Polygon(s.triangle.data(), 3);
    CRect text = s.textRect;
    dc->DrawText(s.text, &text, s.format);
  }
  dc->SetPolyFillMode(oldFill);
  dc->SelectObject(static_cast<CPen*>(oldPen));
  dc->SelectObject(oldBrush);

  CRect pageClip = m_job->GetPageClipRect(m_page);
  // Replaces the wider arrow clip with the page's. SelectClipRgn works on a copy, so the local
  // region may go out of scope.
  dc->LPtoDP(&pageClip);
  pageClip.NormalizeRect();
  CRgn pageRgn;
  pageRgn.CreateRectRgnIndirect(&pageClip);
  dc->SelectClipRgn(&pageRgn);
  dc->SelectObject(oldFont);
}
