/*
 * Shows a titled table of a step's references in one direction. The constructor measures title and
 * table with the DC of the drawing information it was given; drawing later paints the title and
 * lets the table fetch its cells through the text provider, which reads the model under its lock.
 */
#include "graphics/figures/gr_local_references.h"

#include <algorithm>
#include <mutex>

#include "graphics/figures/gr_operand_table.h"
#include "model/local_references.h"
#include "model/syntax_string.h"

namespace {

constexpr unsigned kTitleForward = 193, kTitleBackward = 194;
// Room around the title text.
constexpr int kTitleMargin = 4;

}  // namespace

CGrLocalReferences::CGrLocalReferences(CLocalReferences* refs, BOOL forward, int x, int y, CGrDrawInfo* info)
    : CGrObj(x, y), m_refs(refs), m_forward(forward != FALSE), m_ttp(this), m_info(info) {
  Measure();
}

CGrLocalReferences::~CGrLocalReferences() = default;

std::string CGrLocalReferences::GetTitle() const {
  const char* fallback = m_forward ? "Vorwärtsverweise" : "Rückwärtsverweise";
  const unsigned id = m_forward ? kTitleForward : kTitleBackward;
  return m_info ? m_info->Text(id, fallback) : fallback;
}

// Without a DC just the row count is set and the size stays as it was. The lock covers the count
// alone, so m_rows is a snapshot that drawing relies on later.
void CGrLocalReferences::Measure() {
  {
    std::lock_guard<std::recursive_mutex> lock(ModelLock());
    m_rows = m_refs ? m_refs->GetCount(m_forward) : 0;
  }
  CDC* dc = m_info ? m_info->GetDC() : nullptr;
  if (!dc) return;
  CDCStateGuard keep(*dc);
  dc->SelectObject(m_info->GetFont(kFontKop));
  const CSize title = dc->GetTextExtent(GetTitle());
  m_titleWidth = title.cx + kTitleMargin;
  m_titleHeight = title.cy + kTitleMargin;
  int w = 0, h = 0;
  if (m_rows > 0) {
    m_table.Layout(2, m_rows, &m_ttp, m_info);
    m_table.GetSize(w, h);
  }
  m_width = std::max(m_titleWidth, w);
  m_height = m_titleHeight + h;
}

// Cells start below the title, so m_titleHeight must be set before the table asks for its origin.
void CGrLocalReferences::CGrLocRefTtp::GetOrigin(CPoint& origin) {
  origin = m_figure->GetTopLeft();
  origin.y += m_figure->m_titleHeight;
}

void CGrLocalReferences::CGrLocRefTtp::GetCellText(int column, int row, std::string& text, BOOL& valid,
                                                   CGrDrawInfo*) {
  text.clear();
  valid = TRUE;
  CLocalReferences* refs = m_figure->m_refs;
  if (!refs || column < 0 || column > 1) return;
  std::lock_guard<std::recursive_mutex> lock(ModelLock());
  text = column == 0 ? refs->GetNameAt(m_figure->m_forward, row)
                     : refs->GetLocationsAt(m_figure->m_forward, row);
}

void CGrLocalReferences::PrepareDC(CDC* dc, CGrDrawInfo* info) { PrepareTableFigureDC(dc, info); }

void CGrLocalReferences::DrawContent(CDC* dc, CGrDrawInfo* info) {
  const CRect r(GetLeft(), GetTop(), GetRight(), GetBottom());
  dc->FillRect(&r, info->GetBrush(kBrushBody));
  dc->TextOut(GetLeft() + kTitleMargin / 2, GetTop() + kTitleMargin / 2, GetTitle());
  // Returns to the state PrepareDC left, without the clip to the figure that Draw set after it.
  RestoreDrawDC(dc);
  if (m_rows > 0) m_table.Draw(dc, info, TRUE);
}
