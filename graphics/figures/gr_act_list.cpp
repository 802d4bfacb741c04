/*
 * Builds, places, draws and edits the table of actions beside a step: a header with the step's
 * title and a stack of rows below it. The constructor measures the title first, because the header
 * height decides where the rows start, then builds the rows and takes its size from them. Rows are
 * owned by m_rowStore, while m_rows holds plain pointers to the same rows in display order. Rows
 * keep absolute coordinates, so the position setters and Offset stack them again through PlaceRows
 * after the base class has moved the frame. Edit requests go either to a row or to the title
 * editor, whose command changes the owning step and not the list.
 */
#include "graphics/figures/gr_act_list.h"

#include <algorithm>
#include <cstdio>

#include "graphics/figures/gr_step.h"
#include "model/act_list.h"
#include "model/status_req_list.h"
#include "model/step.h"
#include "model/transition.h"
#include "platform/base/not_built.h"

namespace {

// The title text that a step without a title of its own shows.
constexpr unsigned kDefaultTitleText = 50171;

// The title's editor: its length limit, and the step's field it changes
// (the head of the step's comment).
constexpr int kTitleEditLimit = 512;
// Handed to CreatePartEditCommand together with the step, so it must name the field that GetTitle
// reads.
constexpr int kTitleEditField = 0x10;

}  // namespace

// Without a drawing information or a DC nothing is measured: no rows exist and the header height
// stays 0. With rows, the size comes from their extent; an empty list keeps the size that
// MeasureTitle set.
CGrActList::CGrActList(CActList* list, CGrObj* stepFigure, int x, int y, CGrDrawInfo* info)
    : CGrObj(x, y), m_list(list), m_stepFigure(stepFigure) {
  // Read ahead of the DC test so that the value is set in either case; a null info yields the
  // default of 24.
  m_charsPerLine = ActSettingsOf(info).alistWidth;
  if (info && info->GetDC()) {
    MeasureTitle(info);
    if (m_list && m_list->GetCount() > 0) {
      // The rows start 10 units inside the frame and 10 below the header. PlaceRows uses the same
      // two offsets, so change both together.
      const CRect rows = BuildRows(x + 10, y + m_headerHeight + 10, info);
      m_width = rows.Width();
      m_height = m_headerHeight + rows.Height();
    }
  }
  // Adds the margin of 10 on each side of the rows. With a header of 50 and rows of 200 the height
  // becomes 50 + 200 + 20 = 270.
  m_width += 20;
  m_height += 20;
  SetLayer(5);
}

CGrActList::~CGrActList() = default;

std::string CGrActList::GetTitle() const {
  CStep* step = m_list ? m_list->GetOwnerStep() : nullptr;
  return step ? step->GetCommentHead() : std::string();
}

// Computes the formatted title, its line count and the header height. Width and height set here
// are provisional: the constructor replaces them when the list has actions. Needs a non-null info
// with a DC.
void CGrActList::MeasureTitle(CGrDrawInfo* info) {
  CDC* dc = info->GetDC();
  CDCStateGuard keep(*dc);
  dc->SelectObject(info->GetFont(kFontActlist));
  const CSize w = dc->GetTextExtent("W");
  const int h = w.cy;
  m_charsPerLine = ActSettingsOf(info).alistWidth;
  // With a "W" 20 units wide and 24 characters per line this gives 20 * 24 + 96 = 576.
  m_innerWidth = w.cx * m_charsPerLine + 96;
  const std::string title = GetTitle();
  const std::string defaultTitle = info->LoadText(kDefaultTitleText);
  m_title.clear();
  m_titleLines = 0;
  // A title equal to the default text counts as no title: m_title stays empty and the line count
  // 0.
  if (!title.empty() && !(!defaultTitle.empty() && title == defaultTitle)) {
    const CRect rect(0, 0, WidthOfWs(dc, m_charsPerLine), m_charsPerLine);
    std::string formatted = FormatLines(dc, title, rect);
    // Printing shows the whole title even in single-line mode, so the header grows with each line
    // break. A break at the very end opens no further line: "ab\ncd\n" counts as 2.
    if (dc->IsPrinting() || ActSettingsOf(info).lines == 0) {
      m_titleLines = 1;
      for (size_t i = 0; i < formatted.size(); ++i)
        if (formatted[i] == '\n' && i + 1 < formatted.size()) ++m_titleLines;
    } else {
      m_titleLines = 1;
      const size_t lf = formatted.find('\n');
      if (lf != std::string::npos) {
        // Cuts before a "\r\n" pair as well as before a lone "\n", so that no stray '\r' is
        // counted or kept.
        const size_t br = (lf > 0 && formatted[lf - 1] == '\r') ? lf - 1 : lf;
        const int p = grtext::CharCount(formatted.substr(0, br));
        // The dots replace the last three characters, which keeps the line at its length: 24
        // characters become 21 plus "...". A first line shorter than three becomes just the dots.
        if (p > 0) formatted = grtext::Left(formatted, std::max(p - 3, 0)) + "...";
      }
    }
    m_title = formatted;
  }
  // With a text height of 40, two title lines give 2 * 40 + 10 = 90, and no title still leaves a
  // strip of 10.
  m_headerHeight = m_titleLines * h + h / 4;
  m_width = m_innerWidth;
  m_height = m_headerHeight;
}

// Works in two passes, because the qualifier column and the row width are the maximum over all
// rows and are known only once each row exists. Needs a non-null m_list, which the constructor
// checks.
CRect CGrActList::BuildRows(int x, int y, CGrDrawInfo* info) {
  // Both containers are emptied together, since the pointers in m_rows are dead as soon as the
  // store is cleared.
  m_rowStore.clear();
  m_rows.clear();
  int running = y;
  int qualifier = 0;
  for (int i = 0; i < m_list->GetCount(); ++i) {
    std::unique_ptr<CGrActItem> row = CreateGrActItem(m_list->GetItem(i), x, running, this, info);
    // An action without a figure is skipped, so an index into m_rows can be lower than the
    // action's index in the list.
    if (!row) continue;
    running += row->GetHeight();
    qualifier = std::max(qualifier, row->GetQualifierWidth());
    // The plain pointer must be taken before the move, which leaves `row` null.
    m_rows.push_back(row.get());
    m_rowStore.push_back(std::move(row));
  }
  int width = 0;
  for (CGrActItem* row : m_rows) {
    // The common qualifier width has to be set before GetWidth is asked, so that the maximum is
    // taken over the aligned rows.
    row->SetQualifierWidth(qualifier);
    width = std::max(width, row->GetWidth());
  }
  int height = 0;
  running = y;
  for (CGrActItem* row : m_rows) {
    row->SetSize(width, row->GetHeight());
    row->SetPosition(x, running);
    // Runs after the row has its final width. The height is read only afterwards, so a change of
    // it moves the rows below and enters the total.
    row->RecomputeOperandText(info);
    row->SetPosition(x, running);
    running += row->GetHeight();
    height += row->GetHeight();
  }
  return CRect(x, y, x + width, y + height);
}

// Each row starts at the bottom of the one before it, so the row heights must be final. Sizes are
// left as they are.
void CGrActList::PlaceRows() {
  int y = GetTop() + m_headerHeight + 10;
  for (CGrActItem* row : m_rows) {
    row->SetPosition(GetLeft() + 10, y);
    y = row->GetBottom();
  }
}

// Appends without clearing `list`. The figures still belong to this table and must not outlive it
// in the caller's hands.
int CGrActList::CollectRows(std::vector<CGrObj*>& list) const {
  for (CGrActItem* row : m_rows) list.push_back(row);
  return static_cast<int>(m_rows.size());
}

// For three rows, n = 0 gives the table, 1 the first row, 3 the last row and 4 null.
CGrObj* CGrActList::GetRowBefore(int n) const {
  if (n <= 0) return const_cast<CGrActList*>(this);
  if (n - 1 >= static_cast<int>(m_rows.size())) return nullptr;
  return m_rows[static_cast<size_t>(n - 1)];
}

// For three rows, n = -1 gives the first row, 1 the last row and 2 null. Since n is at least -1
// past the first test, the index cannot be negative.
CGrObj* CGrActList::GetRowAfter(int n) const {
  if (n < -1) return const_cast<CGrActList*>(this);
  if (n + 1 >= static_cast<int>(m_rows.size())) return nullptr;
  return m_rows[static_cast<size_t>(n + 1)];
}

// ---- geometry -----------------------------------------------------------------------------

int CGrActList::GetHitRects(std::vector<CRect>& rects) const {
  // Only the header strip belongs to the table, including the 10 units above the first row. EditAt
  // relies on this and asks the rows separately.
  rects.assign(1, CRect(GetLeft(), GetTop(), GetRight(), GetTop() + m_headerHeight + 10));
  return 1;
}

// Without `measure`, or when dc or info is null, the result is the full title area of the header.
// The measured form lets IsEditablePointAt and EditAt react to the text alone.
void CGrActList::GetTitleRect(CDC* dc, CGrDrawInfo* info, CRect& rect, BOOL measure) {
  rect = CRect(GetLeft() + 48, GetTop() + 13, GetRight() - 60, GetTop() + m_headerHeight + 10);
  if (measure && dc && info) {
    CDCStateGuard keep(*dc);
    dc->SelectObject(info->GetFont(kFontActlist));
    DrawTextInRect(dc, m_title, rect, DT_CALCRECT, kActWrapFormat);
  }
}

CRect CGrActList::GetDrawnExtent() const {
  CRect ink = CGrObj::GetDrawnExtent();
  // The dotted line from the step.
  if (const auto* step = dynamic_cast<const CGrStep*>(m_stepFigure)) {
    CRect line(step->GetActionListAnchor(), CPoint(GetLeft(), GetTop()));
    // The anchor may lie on any side of the table's corner, so the corners are put in order first.
    // The inflation also matters for a level or upright line: UnionRect ignores a rectangle
    // without width or height.
    line.NormalizeRect();
    line.InflateRect(20, 20);
    ink.UnionRect(&ink, &line);
  }
  return ink;
}

// Middle of the header on the frame's left edge, the same L + 40 that DrawContent uses. Any
// connector kind but kDropOnto gives (0, 0).
CPoint CGrActList::GetConnectorLeftPoint() const {
  if (GetConnectorKind() != kDropOnto) return CPoint(0, 0);
  return CPoint(GetLeft() + 40, GetTop() + (m_headerHeight + 10) / 2);
}

CPoint CGrActList::GetConnectorRightPoint() const {
  if (GetConnectorKind() != kDropOnto) return CPoint(0, 0);
  return CPoint(GetRight() - 60, GetTop() + (m_headerHeight + 10) / 2);
}

// Pulls a break that lies below the table's top up to that top: with the top at 300, a break at
// 500 becomes 300 and one at 200 stays.
int CGrActList::AdjustVertPageBreak(void* page, int y) { return std::min(y, GetTop()); }

int CGrActList::AdjustHorzPageBreak(int pageLeft, int x) {
  // The table moves only if the page width can hold it. For a page from 0 to 1000 and a table 600
  // wide at 700, it moves by 300 to start at 1000. There is no test that the break crosses the
  // table; the virtual Offset takes the rows along.
  if (x - pageLeft >= GetWidth()) Offset(x - GetLeft(), 0);
  return x;
}

void CGrActList::GetFrameRect(CRect& rect) const {
  // Lies 20 units outside the drawn left and right edges (L + 40 and R - 60), with the left and
  // top kept from going below 0.
  rect = CRect(std::max(GetLeft() + 20, 0), std::max(GetTop() - 10, 0), GetRight() - 40, GetBottom() + 10);
}

void CGrActList::SetTopLeft(int x, int y) {
  // The base class must move the frame first, as PlaceRows reads the new left and top. The same
  // order holds in the setters below and in Offset.
  CGrObj::SetTopLeft(x, y);
  PlaceRows();
}
void CGrActList::SetTopRight(int x, int y) {
  CGrObj::SetTopRight(x, y);
  PlaceRows();
}
void CGrActList::SetBottomLeft(int x, int y) {
  CGrObj::SetBottomLeft(x, y);
  PlaceRows();
}
void CGrActList::SetBottomRight(int x, int y) {
  CGrObj::SetBottomRight(x, y);
  PlaceRows();
}
void CGrActList::SetRight(int x) {
  CGrObj::SetRight(x);
  PlaceRows();
}
void CGrActList::SetLeft(int x) {
  CGrObj::SetLeft(x);
  PlaceRows();
}
void CGrActList::SetTop(int y) {
  CGrObj::SetTop(y);
  PlaceRows();
}
void CGrActList::SetBottom(int y) {
  CGrObj::SetBottom(y);
  PlaceRows();
}
void CGrActList::SetPosition(int x, int y) {
  CGrObj::SetPosition(x, y);
  PlaceRows();
}
void CGrActList::Offset(int dx, int dy) {
  CGrObj::Offset(dx, dy);
  PlaceRows();
}

// ---- model links --------------------------------------------------------------------------

int CGrActList::AddStatusRequests(CStatusReqContext* requests) {
  return m_list ? m_list->AddStatusRequests(requests) : 0;
}

CLObject* CGrActList::GetModelObject() const { return m_list; }

CLObject* CGrActList::GetDownLink() const { return m_rows.empty() ? nullptr : m_rows.front()->GetModelObject(); }

CLObject* CGrActList::GetLeftLink() const { return m_list ? m_list->GetOwnerStep() : nullptr; }

// Gives the step's full title, so a title shortened to "..." in the header can still be read.
void CGrActList::GetToolTipText(std::string& text, CModelDoc* doc, int x, int y) { text = GetTitle(); }

BOOL CGrActList::IsEditablePointAt(CDC* dc, CGrDrawInfo* info, int x, int y) {
  CRect title;
  GetTitleRect(dc, info, title, TRUE);
  return title.PtInRect(CPoint(x, y));
}

std::unique_ptr<ITqCommand> CGrActList::BeginInPlaceEdit(int kind, IGrView* view, CDC* dc, CGrDrawInfo* info,
                                                         int x, int y) {
  // Kind 0 edits what lies at the point; kind 1 ignores the point and edits the first action, or
  // starts a new one if there are no rows. Other kinds open nothing.
  if (kind == 0) return EditAt(view, dc, info, x, y);
  if (kind == 1) return EditRow(view, dc, info, 0, 0);
  return nullptr;
}

// Leaves the index of the row that was hit in m_activeRow, or -1 when the title or nothing was
// hit.
std::unique_ptr<ITqCommand> CGrActList::EditAt(IGrView* view, CDC* dc, CGrDrawInfo* info, int x, int y) {
  m_activeRow = -1;
  if (!view || !info || !m_list) return nullptr;
  if (x == -1) return OpenTitleEditor(view, dc, info);
  // The table's own hit area is its header; the lines answer for
  // themselves.
  for (CGrActItem* row : m_rows) {
    // Counted up before the hit test, so that it already names this row when the row's own editor
    // starts.
    ++m_activeRow;
    if (row->HitTest(x, y, FALSE)) return row->BeginInPlaceEdit(0, view, dc, info, x, y);
  }
  m_activeRow = -1;
  if (!HitTest(x, y, FALSE)) return nullptr;
  CRect title;
  GetTitleRect(dc, info, title, TRUE);
  if (title.PtInRect(CPoint(x, y))) return OpenTitleEditor(view, dc, info);
  return nullptr;
}

std::unique_ptr<ITqCommand> CGrActList::EditRow(IGrView* view, CDC* dc, CGrDrawInfo* info, int index,
                                                int part) {
  if (!view || !m_list) return nullptr;
  // Any index outside the rows, a negative one included, falls through to the append case.
  if (index >= 0 && index < static_cast<int>(m_rows.size()))
    return view->EditObjectPart(m_rows[static_cast<size_t>(index)]->GetModelObject(), part);
  // Past the last line the view appends a new action and edits its
  // qualifier; the figures are built again meanwhile.
  return view->EditObjectPart(m_list, 0);
}

// The editor covers the full title area, not just the present text, so there is room to type.
std::unique_ptr<ITqCommand> CGrActList::OpenTitleEditor(IGrView* view, CDC* dc, CGrDrawInfo* info) {
  CStep* step = m_list ? m_list->GetOwnerStep() : nullptr;
  if (!view || !info || !step) return nullptr;
  CRect title;
  GetTitleRect(dc, info, title, FALSE);
  // Gets the raw title and not m_title; otherwise inserted line breaks or the "..." could end up
  // in the step's comment. A command is made only if the editor opened.
  const bool opened =
      view->BeginTextEdit(title, GetTitle(), info->GetLogFont(kFontActlist),
                          kEditChild | kEditVisible | kEditVScroll | kEditMultiLine | kEditAutoVScroll,
                          kTitleEditLimit, true, info->GetColor(kColorSelected));
  return opened ? view->CreatePartEditCommand(step, kTitleEditField, 0) : nullptr;
}

std::unique_ptr<ITqCommand> CGrActList::EditProperties(CModelDoc*, IGrView* view) {
  CStep* step = m_list ? m_list->GetOwnerStep() : nullptr;
  return view && step ? view->EditStepProperties(step, false) : nullptr;
}

std::unique_ptr<ITqCommand> CGrActList::BeginDefaultEdit(IGrView* view, CDC* dc, CGrDrawInfo* info, int request) {
  // The -1 makes EditAt open the title editor at once, so `request`, passed as y, is not used
  // there.
  return EditAt(view, dc, info, -1, request);
}

// ---- drawing ------------------------------------------------------------------------------

void CGrActList::PrepareDC(CDC* dc, CGrDrawInfo* info) {
  PrepareBodyDC(dc, info, kFontActitem, IsSelected(), IsSensitive());
}

void CGrActList::EraseBackground(CDC* dc, CGrDrawInfo* info) {
  const CRect header(GetLeft(), GetTop(), GetRight(), GetTop() + m_headerHeight + 10);
  dc->FillRect(&header, info->GetBrush(kBrushBackground));
}

// Paints the frame, the line to the step, the title and, online, the two times. The rows are not
// painted from here.
void CGrActList::DrawContent(CDC* dc, CGrDrawInfo* info) {
  const int L = GetLeft(), T = GetTop(), R = GetRight(), B = GetBottom();
  const BOOL online = info->GetOnlineDisplay();
  const BOOL selectedLook = IsSelected() && !online;
  const int x0 = std::max(L + 40, 0);
  const int x1 = R - 60;
  const int y0 = std::max(selectedLook ? T + 10 : T, 0);
  const int y1 = T + m_headerHeight + 10;
  CRect title;
  GetTitleRect(dc, info, title, FALSE);
  // Remembers the pen that was selected before drawing, as the outline further down needs it again
  // after kPenNormal.
  CPen* prepared = dc->GetCurrentPen();
  int clipped = 0;
  if (IsSensitive()) {
    // On the screen a sensitive table repaints only its header, so the rows below stay untouched.
    // SaveDC returns a positive number, which tells the end of the method to restore.
    clipped = dc->SaveDC();
    if (!dc->IsPrinting()) dc->IntersectClipRect(L, T, R, T + m_headerHeight + 10);
  } else {
    RestoreDrawDC(dc);
  }
  if (IsDrawable()) {
    CBrush* band = info->GetBrush(selectedLook ? kBrushSelected : kBrushBackground);
    // Four strips of 10 units around the frame form the selection mark; unselected, they are
    // filled with the background. The extra 1 at right and bottom is there because FillRect leaves
    // those edges out.
    const CRect bands[] = {CRect(x0 - 10, T, x1 + 11, T + 11), CRect(x0 - 10, T, x0, B + 1),
                           CRect(x1, T, x1 + 11, B + 1), CRect(x0 - 10, B - 9, x1 + 11, B + 1)};
    for (const CRect& r : bands) dc->FillRect(&r, band);
    const CRect header(x0, y0, x1, y1);
    dc->FillRect(&header, info->GetBrush(kBrushBody));

    dc->SelectObject(info->GetPen(kPenNormal));
    dc->MoveTo(x1, y0);
    dc->LineTo(x1, B - 10);
    dc->LineTo(x0, B - 10);
    // Right and bottom edges use the normal pen; the header outline goes back to the remembered
    // one.
    if (prepared) dc->SelectObject(prepared);
    const POINT outline[] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
    dc->Polyline(outline, 5);

    // The line starts where the step figure stands now: the layout moves
    // the table and its step independently.
    if (const auto* step = dynamic_cast<const CGrStep*>(m_stepFigure)) {
      const CPoint anchor = step->GetActionListAnchor();
      dc->SelectObject(info->GetPen(kPenDottedGrey));
      SetCurrentPoint(anchor.x, anchor.y);
      ClippedLineTo(dc, info, x0, T);
    }

    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(info->GetColor(kColorForeground));
    dc->SelectObject(info->GetFont(kFontActlist));
    const std::string raw = GetTitle();
    // In single-line mode on the screen, a title above the limit (25 characters at 24 per line) is
    // drawn from the raw text instead of the cut m_title. Otherwise m_title is used, if it has any
    // lines.
    if (!dc->IsPrinting() && ActSettingsOf(info).lines != 0 && grtext::CharCount(raw) > m_charsPerLine) {
      DrawTextInRect(dc, raw, title, 0, kActWrapFormat);
    } else if (m_titleLines > 0) {
      dc->DrawText(m_title, &title, 0);
    }

    if (online) {
      TEXTMETRIC tm{};
      dc->GetTextMetrics(&tm);
      const int line = tm.tmHeight + tm.tmExternalLeading;
      const LONG state = m_list ? m_list->GetOnlineState() : 0;
      // The T line sits directly on the table and the U line above it: with a line height of 40
      // they span T - 40 to T and T - 80 to T - 40. A width of at least 680 gives a narrow table
      // room for the text.
      const CRect first(L + 40, T - line, L + std::max(GetWidth(), 680), T);
      DrawOnlineTimeLine(dc, info, first, m_timeT, state, "T: ", DT_SINGLELINE | DT_BOTTOM);
      const CRect second(L + 40, T - 2 * line, L + std::max(GetWidth(), 680), T - line);
      DrawOnlineTimeLine(dc, info, second, m_timeU, state, "U: ", DT_SINGLELINE | DT_BOTTOM);
    }
  }
  if (clipped > 0) dc->RestoreDC(clipped);
}

void DrawOnlineTimeLine(CDC* dc, CGrDrawInfo* info, CRect rect, DWORD time, LONG onlineState,
                        const std::string& prefix, UINT format) {
  const std::string value = onlineState != 0 ? CTimeString(time).GetText() : std::string("T#---");
  char line[128];
  // The blanks make an opaque redraw cover a longer value drawn before. "T: T#---" has 8
  // characters and gets 27 blanks; longer text is cut to fit the buffer.
  std::snprintf(line, sizeof line, "%-35s", (prefix + value).c_str());
  const int mode = dc->SetBkMode(OPAQUE);
  const COLORREF background = dc->SetBkColor(info->GetColor(kColorBackground));
  const COLORREF text = dc->SetTextColor(info->GetColor(kColorForeground));
  dc->DrawText(line, &rect, format);
  dc->SetTextColor(text);
  dc->SetBkColor(background);
  dc->SetBkMode(mode);
}
