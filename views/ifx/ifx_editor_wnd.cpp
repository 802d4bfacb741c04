/*
 * Draws the rows of the editor core in a window and turns mouse and keyboard input into calls on
 * it. The window keeps no copy of the content: painting reads rows, selection, typed line and
 * message from the core, which it reaches through its control object. Input handlers change the
 * core, scroll if needed and invalidate, so the next paint shows the result. While a line is
 * typed, keys go to that line; otherwise they move the selection or start typing.
 */
#include "views/ifx/ifx_editor_wnd.h"

#include <algorithm>

#include "platform/draw/dc.h"
#include "platform/ui/input.h"

namespace {

// Painting, hit testing and scrolling all divide or step by this height, so rows must stay equally
// high.
constexpr int kRowHeight = 18;
constexpr UINT kVkF2 = VK_F1 + 1;
constexpr int kIndent = 16;
constexpr COLORREF kBack = RGB(255, 255, 255);
constexpr COLORREF kSectionBack = RGB(228, 232, 240);
constexpr COLORREF kSelectBack = RGB(51, 102, 204);
constexpr COLORREF kSelectDim = RGB(200, 210, 230);
constexpr COLORREF kText = RGB(0, 0, 0);
constexpr COLORREF kLineFrame = RGB(0, 0, 160);
constexpr COLORREF kMessage = RGB(176, 0, 0);

// Encodes one character in one to three bytes. "ü" (0xFC) gives 0xC0 | 3 = C3 and 0x80 | 0x3C =
// BC, the form in which the core keeps its text.
std::string Utf8(UINT ch) {
  std::string out;
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
  return out;
}

}  // namespace

CIfxEditorWnd::CIfxEditorWnd() : m_control(tk::com::MakeComObject<CIfxEditorControl>()) {
  if (m_control)
    m_control->SetChanged([this] {
      // The control exists before the window is created, so a change may arrive while there is
      // nothing to scroll or paint.
      if (GetSafeHwnd()) {
        KeepSelectionVisible();
        Invalidate();
      }
    });
}

// Others may still hold the control when the window goes, so the callback that captures this and
// the event sink are both cleared.
CIfxEditorWnd::~CIfxEditorWnd() {
  if (m_control) {
    m_control->SetChanged(nullptr);
    m_control->Advise(nullptr);
  }
}

int CIfxEditorWnd::RowHeight() { return kRowHeight; }

void CIfxEditorWnd::OnDestroy() {
  if (m_control) m_control->SetChanged(nullptr);
}

// Gives one row less than fits, the height the message strip covers at the bottom: 200 pixels give
// 200 / 18 - 1 = 10. The result is at least 1, so paging moves even in a tiny window.
int CIfxEditorWnd::VisibleRows() const {
  CRect client;
  GetClientRect(&client);
  return std::max(1, client.Height() / kRowHeight - 1);
}

// Scrolls just far enough to show the selection or the typed line. For a new line sel becomes its
// place on the screen list, which is one past the row it follows.
void CIfxEditorWnd::KeepSelectionVisible() {
  if (!m_control) return;
  CIfxEditorCore& core = m_control->Core();
  int sel = core.IsEditing() ? core.EditRow() : core.Selection();
  if (sel < 0) return;
  if (core.IsEditing() && core.EditIsNew()) {
    // The new line follows its row, or the last row of its section.
    const auto& rows = core.Rows();
    if (rows[static_cast<std::size_t>(sel)].section)
      while (sel + 1 < static_cast<int>(rows.size()) && !rows[static_cast<std::size_t>(sel) + 1].section)
        ++sel;
    ++sel;
  }
  if (sel < core.TopRow()) core.SetTopRow(sel);
  if (sel >= core.TopRow() + VisibleRows()) core.SetTopRow(sel - VisibleRows() + 1);
}

// With top row 5 a click at y = 40 hits row 5 + 40 / 18 = 7. Below the last row the answer is -1.
int CIfxEditorWnd::RowAt(CPoint point) const {
  if (!m_control) return -1;
  const CIfxEditorCore& core = m_control->Core();
  const int row = core.TopRow() + point.y / kRowHeight;
  return row < static_cast<int>(core.Rows().size()) ? row : -1;
}

void CIfxEditorWnd::OnDraw(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, kBack);
  if (!m_control) return;
  CIfxEditorCore& core = m_control->Core();
  LOGFONT lf;
  lf.lfHeight = -12;
  lf.lfFaceName = "DejaVu Sans";
  tk::com::ComPtr<IFont> font;
  if (IDispatch* d = m_control->Font();
      d && SUCCEEDED(d->QueryInterface(IFont::iid, reinterpret_cast<void**>(&font))))
    font->GetLogFont(&lf);
  // A height of 0 or one beyond 16 pixels would not fit the fixed row, so the default height is
  // used but the face is kept.
  if (lf.lfHeight == 0 || std::abs(lf.lfHeight) > kRowHeight - 2) lf.lfHeight = -12;
  CFont normal;
  normal.CreateFontIndirect(&lf);
  LOGFONT boldLf = lf;
  boldLf.lfWeight = FW_BOLD;
  CFont bold;
  bold.CreateFontIndirect(&boldLf);
  // The previous font has to be selected again on both ways out, since the fonts made here end
  // with this function.
  CFont* old = dc->SelectObject(&normal);
  dc->SetBkMode(TRANSPARENT);

  if (!core.GetInterfaceObject()) {
    dc->SetTextColor(RGB(96, 96, 96));
    dc->TextOut(6, 4, core.Text(IDS_IFXED_NO_INTERFACE, "Der Baustein hat keine Schnittstelle."));
    dc->SelectObject(old);
    return;
  }
  const bool focused = CWnd::GetFocus() == this;
  const auto& rows = core.Rows();
  int y = 0;
  // Draws the typed line at the current y and moves y on, just as the row loop does for a normal
  // row.
  auto drawLine = [&](int level, const std::string& text) {
    CRect box(kIndent * level + 2, y + 1, client.right - 2, y + kRowHeight - 1);
    dc->FillSolidRect(&box, RGB(255, 255, 224));
    CPen pen(PS_SOLID, 1, kLineFrame);
    CPen* oldPen = dc->SelectObject(&pen);
    dc->MoveTo(box.left, box.top);
    dc->LineTo(box.right, box.top);
    dc->LineTo(box.right, box.bottom);
    dc->LineTo(box.left, box.bottom);
    dc->LineTo(box.left, box.top);
    // The pen is local to this call, so it must leave the device context before it is destroyed.
    dc->SelectObject(oldPen);
    dc->SetTextColor(kText);
    dc->TextOut(box.left + 4, y + 2, text);
    // The caret stands behind the measured text because typing and deleting happen only at its
    // end.
    const int caret = box.left + 4 + dc->GetTextExtent(text).cx + 1;
    dc->MoveTo(caret, y + 3);
    CPen caretPen(PS_SOLID, 1, kText);
    oldPen = dc->SelectObject(&caretPen);
    dc->LineTo(caret, y + kRowHeight - 3);
    dc->SelectObject(oldPen);
    y += kRowHeight;
  };
  // What is shown, top down: the rows, the typed line in place of its row
  // or, for a new variable, at the end of its section or after its row.
  std::vector<int> lines;  // row index, -1 for the typed line
  // -2 matches no row index and also differs from -1, which marks the typed line in the list.
  const int editRow = core.IsEditing() ? core.EditRow() : -2;
  int newAfter = -2;
  if (core.IsEditing() && core.EditIsNew() && editRow >= 0) {
    newAfter = editRow;
    if (rows[static_cast<std::size_t>(editRow)].section)
      while (newAfter + 1 < static_cast<int>(rows.size()) &&
             !rows[static_cast<std::size_t>(newAfter) + 1].section)
        ++newAfter;
  }
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    // A changed declaration takes the place of its row, a new one adds a line. With a section in
    // row 0, variables in 1 and 2 and the next section in 3, a new line for row 0 gives 0, 1, 2,
    // -1, 3.
    lines.push_back(core.IsEditing() && !core.EditIsNew() && i == editRow ? -1 : i);
    if (i == newAfter) lines.push_back(-1);
  }
  // Below a section the new line is indented as a variable, level 1; next to a member it takes
  // that member's level.
  const int newLevel = newAfter >= 0 ? std::max(1, rows[static_cast<std::size_t>(editRow)].level) : 1;
  for (std::size_t k = static_cast<std::size_t>(core.TopRow()); k < lines.size() && y < client.bottom; ++k) {
    const int i = lines[k];
    if (i < 0) {
      drawLine(core.EditIsNew() ? newLevel : rows[static_cast<std::size_t>(editRow)].level, core.EditText());
      continue;
    }
    const CIfxRow& row = rows[static_cast<std::size_t>(i)];
    CRect box(0, y, client.right, y + kRowHeight);
    // While a line is typed no row is highlighted, so the framed line alone shows where input
    // goes.
    const bool selected = (i == core.Selection() || core.IsMarked(i)) && !core.IsEditing();
    if (selected)
      dc->FillSolidRect(&box, focused ? kSelectBack : kSelectDim);
    else if (row.section)
      dc->FillSolidRect(&box, kSectionBack);
    dc->SelectObject(row.section ? &bold : &normal);
    dc->SetTextColor(selected && focused ? RGB(255, 255, 255) : kText);
    dc->TextOut(kIndent * row.level + 6, y + 2, row.text);
    dc->SelectObject(&normal);
    y += kRowHeight;
  }
  // Painted last, so it covers whatever rows reach the bottom of the window.
  if (!core.Message().empty()) {
    CRect box(0, client.bottom - kRowHeight, client.right, client.bottom);
    dc->FillSolidRect(&box, RGB(255, 240, 240));
    dc->SetTextColor(kMessage);
    dc->TextOut(6, box.top + 2, core.Message());
  }
  dc->SelectObject(old);
}

void CIfxEditorWnd::OnSize(UINT, int, int) { Invalidate(); }

void CIfxEditorWnd::OnLButtonDown(UINT, CPoint point) {
  // Comes before the hit test because gaining the focus can read the rows again, and the click
  // must be matched against the new ones.
  SetFocus();
  if (!m_control) return;
  CIfxEditorCore& core = m_control->Core();
  const int row = RowAt(point);
  if (row < 0) return;
  // Clicking on a row discards the typed line without committing it; a click below the rows has
  // already returned and leaves it open.
  if (core.IsEditing()) core.CancelEdit();
  core.Select(row);
  Invalidate();
}

void CIfxEditorWnd::OnLButtonDblClk(UINT flags, CPoint point) {
  OnLButtonDown(flags, point);
  StartTyping();
}

// On a section a new variable is begun, on a variable its declaration is opened. If the core
// declines, nothing is scrolled or repainted.
void CIfxEditorWnd::StartTyping() {
  CIfxEditorCore& core = m_control->Core();
  const int sel = core.Selection();
  if (sel < 0) return;
  if (core.Rows()[static_cast<std::size_t>(sel)].section ? core.BeginInsert() : core.BeginChange()) {
    KeepSelectionVisible();
    Invalidate();
  }
}

void CIfxEditorWnd::OnKeyDown(UINT vk, UINT, UINT) {
  if (!m_control) return;
  CIfxEditorCore& core = m_control->Core();
  if (core.IsEditing()) {
    switch (vk) {
      case VK_RETURN:
        // The result is not needed here: a refusal leaves the line open and sets the message,
        // which the repaint below shows.
        core.CommitEdit();
        // Posted, not called, so that the sinks can finish their own work before the rows are read
        // again.
        if (core.TakeRefreshWanted()) PostMessage(kMsgRefreshAfterSinks, 0, 0);
        break;
      case VK_ESCAPE:
        core.CancelEdit();
        break;
      case VK_BACK:
        core.Backspace();
        break;
      // Other keys do nothing here; the characters they produce arrive in OnChar.
      default:
        return;
    }
    KeepSelectionVisible();
    Invalidate();
    return;
  }
  const int sel = core.Selection();
  switch (vk) {
    case VK_UP:
      // Select limits the row, so none of these moves checks the ends of the list, and an empty
      // list is handled there too.
      core.Select(sel - 1);
      break;
    case VK_DOWN:
      core.Select(sel + 1);
      break;
    case VK_HOME:
      core.Select(0);
      break;
    case VK_END:
      core.Select(static_cast<int>(core.Rows().size()) - 1);
      break;
    case VK_PRIOR:
      core.Select(sel - VisibleRows());
      break;
    case VK_NEXT:
      core.Select(sel + VisibleRows());
      break;
    case VK_RETURN:
    case kVkF2:
      StartTyping();
      return;
    default:
      return;
  }
  KeepSelectionVisible();
  Invalidate();
}

void CIfxEditorWnd::OnChar(UINT ch, UINT, UINT) {
  // Return, Escape and Backspace also arrive as characters below 0x20; they are dropped because
  // OnKeyDown has already acted on them.
  if (!m_control || !m_control->Core().IsEditing() || ch < 0x20 || ch == 0x7F) return;
  m_control->Core().Type(Utf8(ch));
  Invalidate();
}

LRESULT CIfxEditorWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kMsgRefreshAfterSinks) return CWnd::WindowProc(message, wParam, lParam);
  // The user may have begun another line before the posted message arrived; its row number must
  // not be upset by new rows.
  if (m_control && !m_control->Core().IsEditing()) m_control->Core().Refresh();
  Invalidate();
  return 0;
}

void CIfxEditorWnd::OnSetFocus(CWnd*) {
  // The interface may have changed meanwhile (the chart's own declarations,
  // a compile): the rows are read again unless a line is being typed.
  if (m_control && !m_control->Core().IsEditing()) m_control->Core().Refresh();
  Invalidate();
}
// The selection colour depends on the focus, so the row has to be painted again in the dimmed one.
void CIfxEditorWnd::OnKillFocus(CWnd*) { Invalidate(); }
