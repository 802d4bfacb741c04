/*
 * Gives the text views their scrolling, line selection, copying and keyboard handling. Derived
 * views supply the content, its lines, its measure and its drawing. FillContent runs first, then
 * Relayout measures the result and sets the scroll sizes and the line height, which the selection
 * band, the mouse hit test and the paging keys share. Coordinates are tenths of a millimetre with
 * y going up, so positions down the page are negative. The selection is a pair of line numbers,
 * anchor and caret, both -1 when nothing is selected.
 */
#include "views/text/text_view.h"

#include <algorithm>

#include "platform/base/codepage.h"
#include "platform/draw/dc.h"
#include "platform/draw/gdi_objects.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/key_state.h"
#include "platform/ui/messages.h"
#include "platform/ui/wnd.h"

namespace {
// The band behind selected lines.
constexpr COLORREF kSelectionColor = RGB(204, 228, 255);
}  // namespace

// A line feed ends a line rather than separating two: "a\n\nb\n" gives "a", "" and "b", with no
// empty line after the last feed. Empty text gives no lines. Keeping the empty lines in between is
// what holds two columns aligned.
std::vector<std::string> SplitColumnLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find('\n', from);
    if (end == std::string::npos) {
      lines.push_back(text.substr(from));
      break;
    }
    lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return lines;
}

std::vector<std::string> JoinColumns(const std::string& labels, const std::string& values) {
  const std::vector<std::string> left = SplitColumnLines(labels);
  const std::vector<std::string> right = SplitColumnLines(values);
  std::vector<std::string> lines(std::max(left.size(), right.size()));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string label = i < left.size() ? left[i] : std::string();
    const std::string value = i < right.size() ? right[i] : std::string();
    // A line without a value gets no trailing tab.
    lines[i] = value.empty() ? label : label + "\t" + value;
  }
  return lines;
}

// Measures in whatever font is selected in the DC, so the caller must select it first.
LONG ColumnWidth(CDC* dc, const std::string& column) {
  LONG width = 0;
  for (const std::string& line : SplitColumnLines(column))
    width = std::max(width, dc->GetTextExtent(line).cx);
  return width;
}

CTqTextView::CTqTextView() {
  // The page is in tenths of a millimetre from the start, window or not.
  SetScrollSizes(MM_LOMETRIC, CSize(2 * kMargin, 2 * kMargin));
  MapCommand(ID_EDIT_COPY, [this] { CopySelection(); });
  MapUpdateCommandUI(ID_EDIT_COPY, [this](CCmdUI* ui) { ui->Enable(HasSelection()); });
  MapCommand(ID_EDIT_SELECT_ALL, [this] { SelectAll(); });
  MapUpdateCommandUI(ID_EDIT_SELECT_ALL, [this](CCmdUI* ui) { ui->Enable(!GetTextLines().empty()); });
}

bool CTqTextView::OnCmdMsg(UINT id, Query query, CCmdUI* ui) {
  constexpr UINT kPrint = 32868, kPrintPreview = 32886;
  // Print commands never reach the base class. Without a handler, an update request greys the item
  // and counts as handled, while any other query is reported as not handled.
  if (id == ID_FILE_PRINT || id == ID_FILE_PRINT_PREVIEW || id == kPrint || id == kPrintPreview) {
    if (printCommands) return printCommands(id, query, ui);
    if (query == Query::update && ui != nullptr) ui->Enable(FALSE);
    return query == Query::update;
  }
  return CScrollView::OnCmdMsg(id, query, ui);
}

CTqTextView::~CTqTextView() = default;

void CTqTextView::SetPrintChainTarget(CTqTextView* view, UINT commandId) {
  m_chainTarget = view;
  m_chainCommand = commandId;
}

// The source is held as a plain pointer; the attachment is shared ownership that the view holds on
// to along with it.
void CTqTextView::AttachSource(ITextViewSource* source, std::shared_ptr<void> attachment) {
  m_source = source;
  m_attachment = std::move(attachment);
}

void CTqTextView::OnInitialUpdate() {
  FillContent();
  Relayout();
}

void CTqTextView::OnUpdate(CView*, LPARAM, CObject*) {
  if (RefillsOnUpdate()) FillContent();
  const int lines = static_cast<int>(GetTextLines().size());
  // A selection reaching past the new text is dropped whole rather than shortened.
  if (m_anchor >= lines || m_caret >= lines) SelectLines(-1, -1);
  Relayout();
}

void CTqTextView::Relayout() {
  if (!GetSafeHwnd()) return;
  CClientDC client(this);
  CDC& dc = client.dc();
  // Sets the mapping mode first, so that the measuring and the DPtoLP below work in the page's
  // units.
  OnPrepareDC(&dc, nullptr);
  int lineHeight = m_lineHeight;
  CSize content;
  {
    CDCStateGuard keep(dc);
    content = MeasureContent(&dc, lineHeight);
  }
  // LineAt and OnKeyDown divide by the line height, so it must never be 0.
  m_lineHeight = std::max(1, lineHeight);
  CRect area;
  GetClientRect(&area);
  CSize page(area.Width(), area.Height());
  dc.DPtoLP(&page);
  // Paging moves one line height less than the window, so a strip of the old page stays in sight.
  // The height comes out negative in this mapping mode, hence the abs.
  page.cx = std::max<LONG>(1, std::abs(page.cx) - m_lineHeight);
  page.cy = std::max<LONG>(1, std::abs(page.cy) - m_lineHeight);
  const CSize total(content.cx + 2 * kMargin, content.cy + 2 * kMargin);
  SetScrollSizes(MM_LOMETRIC, total, page, CSize(m_lineHeight, m_lineHeight));
  Invalidate();
}

CSize CTqTextView::MeasureColumns(CDC* dc, const LOGFONT& font, const std::string& left,
                                  const std::string& right, int rightOffset, int& lineHeight) const {
  CFont measured;
  measured.CreateFontIndirect(&font);
  dc->SelectObject(&measured);
  TEXTMETRIC tm{};
  dc->GetTextMetrics(&tm);
  lineHeight = std::max<int>(1, std::abs(static_cast<int>(tm.tmHeight)));
  LONG width = ColumnWidth(dc, left);
  // The wider of the left column and the offset right column counts: labels 900 wide and values
  // 400 wide at offset 1500 give 1900. An empty right column adds no offset.
  if (!right.empty()) width = std::max<LONG>(width, rightOffset + ColumnWidth(dc, right));
  return CSize(width, static_cast<LONG>(GetTextLines().size()) * lineHeight);
}

void CTqTextView::OnSize(UINT type, int cx, int cy) {
  CScrollView::OnSize(type, cx, cy);
  Relayout();
}

void CTqTextView::OnDraw(CDC* dc) {
  CDCStateGuard keep(*dc);
  CRect visible;
  if (GetSafeHwnd()) {
    GetClientRect(&visible);
    dc->DPtoLP(&visible);
  } else {
    visible = CRect(0, 0, 21000, -29700);
  }
  visible.NormalizeRect();
  dc->FillSolidRect(&visible, GetSysColor(COLOR_WINDOW));
  // The page in logical units, y going up from the top edge at 0.
  const CSize total = GetTotalSize();
  // The rectangle stays at least one unit wide and high, even when the total size is smaller than
  // the margin.
  CRect page(kMargin, -kMargin, std::max<LONG>(total.cx, kMargin + 1),
             -std::max<LONG>(total.cy, kMargin + 1));
  if (HasSelection()) {
    CRect band(page.left - kMargin / 2, page.top - GetSelectionFirst() * m_lineHeight, page.right,
               page.top - (GetSelectionLast() + 1) * m_lineHeight);
    band.NormalizeRect();
    dc->FillSolidRect(&band, kSelectionColor);
  }
  // Has to be set before DrawContent, since the derived views pass this rectangle on in device
  // points.
  m_textRect = page;
  dc->LPtoDP(&m_textRect);
  // Keeps the text background from painting over the selection band drawn before it.
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
  DrawContent(dc);
}

int CTqTextView::GetSelectionFirst() const { return std::min(m_anchor, m_caret); }
int CTqTextView::GetSelectionLast() const { return std::max(m_anchor, m_caret); }

// A negative end, or an empty text, clears the selection; ends past the text are pulled back to
// the last line. The anchor may lie below the caret, and GetSelectionFirst and GetSelectionLast
// put the two in order.
void CTqTextView::SelectLines(int anchor, int caret) {
  const int lines = static_cast<int>(GetTextLines().size());
  if (anchor < 0 || caret < 0 || lines == 0) {
    m_anchor = m_caret = -1;
  } else {
    m_anchor = std::min(anchor, lines - 1);
    m_caret = std::min(caret, lines - 1);
  }
  if (GetSafeHwnd()) Invalidate();
}

void CTqTextView::SelectAll() {
  const int lines = static_cast<int>(GetTextLines().size());
  SelectLines(lines > 0 ? 0 : -1, lines - 1);
}

std::string CTqTextView::GetSelectedText() const {
  if (!HasSelection()) return {};
  const std::vector<std::string> lines = GetTextLines();
  std::string text;
  // The second bound covers a text that has become shorter than the selection.
  for (int i = GetSelectionFirst(); i <= GetSelectionLast() && i < static_cast<int>(lines.size()); ++i)
    text += lines[static_cast<std::size_t>(i)] + "\n";
  return text;
}

bool CTqTextView::CopySelection() {
  if (!HasSelection()) return false;
  if (!OpenClipboard(GetSafeHwnd())) return false;
  EmptyClipboard();
  const std::string text = tk::Utf8ToCp1252(GetSelectedText());
  std::vector<BYTE> data(text.begin(), text.end());
  // CF_TEXT data must end with a zero byte.
  data.push_back(0);
  SetClipboardData(CF_TEXT, std::move(data));
  CloseClipboard();
  return true;
}

int CTqTextView::LineAt(CPoint client) const {
  CPoint logical = client;
  ClientToLogical(&logical);
  const LONG down = -kMargin - logical.y;
  if (down < 0) return -1;
  const int lines = static_cast<int>(GetTextLines().size());
  if (lines == 0) return -1;
  return std::min(static_cast<int>(down / m_lineHeight), lines - 1);
}

void CTqTextView::MoveCaret(int line, bool extend) {
  const int lines = static_cast<int>(GetTextLines().size());
  if (lines == 0) return;
  line = std::clamp(line, 0, lines - 1);
  // Extending keeps the anchor; without a selection to extend, the line becomes both anchor and
  // caret.
  SelectLines(extend && HasSelection() ? m_anchor : line, line);
  // Keep the caret line in sight.
  CRect area;
  GetClientRect(&area);
  CPoint top(0, 0), bottom(0, area.Height());
  ClientToLogical(&top);
  ClientToLogical(&bottom);
  const LONG lineTop = -kMargin - line * m_lineHeight;
  const LONG lineBottom = lineTop - m_lineHeight;
  CPoint position = GetScrollPosition();
  if (lineTop > top.y)
    position.y = lineTop + kMargin;
  else if (lineBottom < bottom.y)
    position.y += lineBottom - bottom.y;
  else
    return;
  ScrollToPosition(position);
}

void CTqTextView::OnLButtonDown(UINT flags, CPoint point) {
  SetFocus();
  const int line = LineAt(point);
  if (line < 0) {
    SelectLines(-1, -1);
    return;
  }
  SelectLines((flags & MK_SHIFT) && HasSelection() ? m_anchor : line, line);
  m_dragging = true;
  // With the capture, the drag goes on receiving moves and the button release outside the window.
  SetCapture();
}

void CTqTextView::OnMouseMove(UINT, CPoint point) {
  if (!m_dragging || !HasSelection()) return;
  const int line = LineAt(point);
  // A point above the text leaves the selection as it is, and moves within the caret's line cause
  // no redraw.
  if (line >= 0 && line != m_caret) SelectLines(m_anchor, line);
}

void CTqTextView::OnLButtonUp(UINT, CPoint) {
  if (!m_dragging) return;
  m_dragging = false;
  ReleaseCapture();
}

void CTqTextView::OnKeyDown(UINT vk, UINT repeat, UINT flags) {
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  const int lines = static_cast<int>(GetTextLines().size());
  CRect area;
  GetClientRect(&area);
  CSize page(0, area.Height());
  {
    CClientDC client(this);
    OnPrepareDC(&client.dc(), nullptr);
    client.dc().DPtoLP(&page);
  }
  // One line less than fits, but at least one: a window 800 high with lines of 40 pages by 19.
  const int pageLines = std::max(1, static_cast<int>(std::abs(page.cy) / m_lineHeight) - 1);
  const int caret = HasSelection() ? m_caret : -1;
  switch (vk) {
    case VK_UP:
      MoveCaret(caret - 1, shift);
      return;
    case VK_DOWN:
      MoveCaret(caret + 1, shift);
      return;
    case VK_PRIOR:
      MoveCaret(caret - pageLines, shift);
      return;
    case VK_NEXT:
      // Starting from 0 instead of -1 makes the first Page Down move a full page.
      MoveCaret(std::max(caret, 0) + pageLines, shift);
      return;
    case VK_HOME:
      MoveCaret(0, shift);
      return;
    case VK_END:
      MoveCaret(lines - 1, shift);
      return;
    case VK_ESCAPE:
      SelectLines(-1, -1);
      return;
    case 'A':
      // Without Ctrl the key goes on to the base class, as it does for the copy keys below.
      if (!ctrl) break;
      SelectAll();
      return;
    case 'C':
    case VK_INSERT:
      if (!ctrl) break;
      CopySelection();
      return;
    default:
      break;
  }
  // Menus, shortcuts and the frame's keys.
  CScrollView::OnKeyDown(vk, repeat, flags);
}
