/*
 * Shows two block calls in scrolling panes and moves parameter values between rows by clipboard,
 * keyboard, menu or drag. Each pane keeps its lines and caret row in a CCallCompareRows and adds
 * font measures and scroll offsets, which drawing, hit testing and scrolling share. Copying and
 * dragging pack the caret row's number and value into a transfer block; pasting and dropping
 * unpack it and hand both to the rows. Rows count as parameters from 1 on, so most row actions
 * first check for a caret row of at least 1. The dialog sets up both panes and gives them one
 * tooltip control.
 */
#include "views/dialogs/call_compare_dlg.h"

#include <algorithm>
#include <cstdlib>

#include "platform/draw/dc.h"
#include "platform/draw/gdi.h"
#include "platform/draw/gdi_objects.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/key_state.h"
#include "platform/ui/messages.h"
#include "platform/ui/registered_names.h"

namespace {

constexpr int kLeftMargin = 50;
// A COLORREF holds red in its lowest byte, so this value is pure red.
constexpr COLORREF kReadOnlyText = 0x0000FF;

// Registering the same name again returns the same format number, so this can be called at each
// use.
UINT TransferFormat() { return RegisterClipboardFormat(kCallTransferFormat); }

// The high bit of the key state tells that the key is down; the low bit is only its toggle state.
bool ControlDown() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

}  // namespace

// ---- CAwlAbgleichCtrl ---------------------------------------------------------------------

namespace {

// These numbers must match the items of the context menu's resource, since BuildContextMenu
// removes items by them and RunCommand switches on them.
constexpr UINT kCmdDelete = 32783;
constexpr UINT kCmdCopy = 57634;
constexpr UINT kCmdCut = 57635;
constexpr UINT kCmdPaste = 57637;
// The width of a scroll bar and the margin the bars leave.
constexpr int kBarSize = 16;
constexpr int kBarMargin = 10;
// Pixels for one line step of a scroll bar, not text rows.
constexpr int kLineStep = 3;

// A press moves this far (horizontal and vertical distance added) before
// a drag starts.
constexpr int kDragDistance = 4;

// The pane's fixed-pitch font at the zoom: 12 points at the resolution of
// the device.
void CreatePaneFont(CFont& font, int zoom, CDC& dc) {
  const int dpi = std::max(1, dc.GetDeviceCaps(LOGPIXELSY));
  LOGFONT lf{};
  // Adding 71 rounds the division by 72 up. At 96 dpi, (1152 + 71) / 72 gives 16, and a zoom of 75
  // makes it 12. The minus sign asks for that character height instead of a cell height.
  lf.lfHeight = -(zoom * ((12 * dpi + 71) / 72) / 100);
  lf.lfWeight = 500;
  lf.lfFaceName = "COURIER NEW";
  font.CreateFontIndirect(&lf);
}

}  // namespace

// The fallback of 16 serves until the font has been measured. SelectAt and UpdateHover divide by
// this value, so it must not be 0.
int CAwlAbgleichCtrl::LineHeight() { return m_lineHeight > 0 ? m_lineHeight : 16; }

void CAwlAbgleichCtrl::Measure(CDC& dc) {
  CFont font;
  CreatePaneFont(font, m_zoom, dc);
  CFont* before = dc.SelectObject(&font);
  TEXTMETRIC tm{};
  dc.GetTextMetrics(&tm);
  m_lineHeight = tm.tmHeight + tm.tmExternalLeading;
  m_charWidth = std::max<int>(1, tm.tmAveCharWidth);
  // The old font goes back before the local one is destroyed, because a font must not be deleted
  // while a device context has it selected.
  dc.SelectObject(before);
}

CRect CAwlAbgleichCtrl::GetExtent() {
  if (m_lineHeight <= 0 && GetSafeHwnd() != 0) {
    CClientDC dc(this);
    Measure(dc.dc());
  }
  const int charWidth = std::max(1, m_charWidth);
  // One spare column and one spare row are added. With 8 pixel characters, a longest line of 40,
  // 10 rows and a line height of 16, this gives 8 * 41 + 50 = 378 by 11 * 16 = 176.
  return CRect(0, 0, charWidth * (m_rows.GetLongestLine() + 1) + kLeftMargin,
               (m_rows.GetRowCount() + 1) * LineHeight());
}

void CAwlAbgleichCtrl::UpdateScrollBars() {
  if (GetSafeHwnd() == 0) return;
  CRect window;
  GetWindowRect(&window);
  const CRect extent = GetExtent();
  // Measured from the window and not the client area, which shrinks when a bar appears. Room for a
  // bar is taken off in any case, so showing one does not change the result.
  const int usable[2] = {window.Width() - kBarSize - kBarMargin, window.Height() - kBarSize - kBarMargin};
  const int size[2] = {extent.Width(), extent.Height()};
  int* offset[2] = {&m_offsetX, &m_offsetY};
  for (int axis = 0; axis < 2; ++axis) {
    const int bar = axis == 0 ? SB_HORZ : SB_VERT;
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = size[axis];
    if (size[axis] > usable[axis]) {
      // For a size of 500 and 300 usable, the page is 285 and the offset may go down to -(500 -
      // 285 + 1) = -216, which is the last position the bar can reach. In the other branch the
      // page covers the whole range, and Windows then hides the bar.
      info.nPage = static_cast<UINT>(std::max(1, usable[axis] - kBarSize + 1));
      *offset[axis] = std::clamp(*offset[axis], -(size[axis] - static_cast<int>(info.nPage) + 1), 0);
    } else {
      // Everything fits: the bar goes.
      info.nPage = static_cast<UINT>(size[axis] + 1);
      *offset[axis] = 0;
    }
    info.nPos = -*offset[axis];
    SetScrollInfo(bar, &info, TRUE);
  }
  // Comes last, as it may move the vertical offset that was just limited above.
  ScrollCaretIntoView();
}

void CAwlAbgleichCtrl::ScrollCaretIntoView() {
  const int row = m_rows.GetCaretRow();
  if (row < 0 || GetSafeHwnd() == 0) return;
  CRect client;
  GetClientRect(&client);
  // The row's top in client pixels. Row 20 at a height of 16 and offset 0 starts at 320 and ends
  // at 336; in a client area 200 high the offset becomes -136, which puts the row at the lower
  // edge. A client area no higher than one line is not scrolled down, as the row could not fit.
  const int top = row * LineHeight() + m_offsetY;
  int to = m_offsetY;
  if (top < 0)
    to -= top;
  else if (top + LineHeight() > client.Height() && client.Height() > LineHeight())
    to -= top + LineHeight() - client.Height();
  if (to == m_offsetY) return;
  m_offsetY = std::min(0, to);
  SetScrollPos(SB_VERT, -m_offsetY);
  Invalidate();
}

// The line and page codes have the same values for both directions, so one switch serves both
// bars. Range and page are read back from the bar, as UpdateScrollBars last set them.
void CAwlAbgleichCtrl::Scroll(int bar, UINT code, int trackPos) {
  SCROLLINFO info;
  GetScrollInfo(bar, &info);
  int& offset = bar == SB_HORZ ? m_offsetX : m_offsetY;
  int position = -offset;
  switch (code) {
    case SB_LINEUP:
      position -= kLineStep;
      break;
    case SB_LINEDOWN:
      position += kLineStep;
      break;
    case SB_PAGEUP:
      position -= static_cast<int>(info.nPage);
      break;
    case SB_PAGEDOWN:
      position += static_cast<int>(info.nPage);
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      position = trackPos;
      break;
    default:
      return;
  }
  // The same limit as in UpdateScrollBars. When everything fits, the page is one more than the
  // range and this comes to 0, so the pane cannot move.
  const int last = std::max(0, info.nMax - static_cast<int>(info.nPage) + 1);
  position = std::clamp(position, info.nMin, last);
  offset = info.nMin - position;
  SetScrollPos(bar, position);
  SetFocus();
  Invalidate();
}

void CAwlAbgleichCtrl::OnDraw(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, RGB(255, 255, 255));
  CFont font;
  CreatePaneFont(font, m_zoom, *dc);
  CFont* before = dc->SelectObject(&font);
  TEXTMETRIC tm{};
  dc->GetTextMetrics(&tm);
  // Taken again at each drawing, so that hit tests and scrolling use the measures of the font
  // actually drawn.
  m_lineHeight = tm.tmHeight + tm.tmExternalLeading;
  m_charWidth = std::max<int>(1, tm.tmAveCharWidth);
  const bool focused = GetFocus() == this;
  const COLORREF text = m_rows.IsReadOnly() ? kReadOnlyText : RGB(0, 0, 0);
  const int x = m_offsetX + m_charWidth / 2 + kLeftMargin;
  dc->SetBkMode(TRANSPARENT);
  for (int row = 0; row < m_rows.GetRowCount(); ++row) {
    const int y = row * m_lineHeight + m_offsetY;
    const std::string line = m_rows.GetLineText(row);
    dc->SetTextColor(text);
    if (row != m_rows.GetCaretRow()) {
      dc->TextOut(x, y, line);
      continue;
    }
    // The caret row is drawn in two parts, split where the value begins, so that only the value is
    // marked.
    const size_t column = static_cast<size_t>(m_rows.GetNameColumn());
    dc->TextOut(x, y, line.substr(0, column));
    std::string value = m_rows.GetValueText(row);
    // Four blanks stand in for an empty value, otherwise the marking would have no width.
    if (value.empty()) value = "    ";
    // Counting characters works because the font is fixed-pitch. With x at 54, 8 pixel characters,
    // a value starting at column 20 and 5 characters long, the marking runs from 214 to 254.
    CRect part(x + static_cast<int>(column) * m_charWidth, y,
               x + static_cast<int>(column + value.size()) * m_charWidth, y + m_lineHeight);
    // Without the focus the value keeps just its dotted frame, so the caret row can still be seen.
    if (focused) {
      dc->FillSolidRect(&part, GetSysColor(COLOR_ACTIVECAPTION));
      dc->SetTextColor(RGB(255, 255, 255));
    }
    dc->TextOut(part.left, y, value);
    dc->DrawFocusRect(&part);
  }
  if (focused) {
    CRect frame = client;
    frame.DeflateRect(1, 1);
    dc->DrawFocusRect(&frame);
  }
  dc->SelectObject(before);
}

void CAwlAbgleichCtrl::SelectAt(CPoint point) {
  SetFocus();
  // The offset is 0 or negative, so subtracting it turns the client point into a position in the
  // whole text. At y 40, offset -16 and height 16 this is 56 / 16, row 3.
  m_rows.Select((point.y - m_offsetY) / LineHeight());
  Invalidate();
}

void CAwlAbgleichCtrl::OnLButtonDown(UINT, CPoint point) {
  // The press position is kept for OnMouseMove, which measures from it whether a drag begins.
  m_press = point;
  m_buttonDown = true;
  m_dragStarted = false;
  SelectAt(point);
}

void CAwlAbgleichCtrl::OnLButtonUp(UINT, CPoint) { m_buttonDown = false; }

std::vector<BYTE> CAwlAbgleichCtrl::CaretTransfer() {
  const int row = m_rows.GetCaretRow();
  // Neither row 0 nor a missing selection (-1) has a parameter to transfer.
  if (row < 1) return {};
  return MakeCallTransfer(row, m_rows.GetValueText(row));
}

void CAwlAbgleichCtrl::OnMouseMove(UINT flags, CPoint point) {
  if (m_tips != nullptr) {
    // The tooltip control sees the pane's mouse moves only by this relay, and needs them to time
    // its display.
    MSG msg{GetSafeHwnd(), WM_MOUSEMOVE, flags, MAKELPARAM(point.x, point.y)};
    m_tips->RelayEvent(&msg);
  }
  // A pointer that goes from 10, 10 to 12, 12 has moved 4, which is just enough to start a drag.
  const int moved = std::abs(point.x - m_press.x) + std::abs(point.y - m_press.y);
  if (m_buttonDown && !m_dragStarted && m_rows.GetCaretRow() >= 1 && moved >= kDragDistance) {
    // The selected row goes as a transfer block; the other pane copies it.
    m_dragStarted = true;
    COleDataSource source;
    source.CacheData(TransferFormat(), CaretTransfer());
    source.DoDragDrop(DROPEFFECT_COPY);
    // DoDragDrop returns when the drag is over, and its own loop takes the button's release.
    // OnLButtonUp may therefore never run for this press, so the flag is cleared here.
    m_buttonDown = false;
    return;
  }
  UpdateHover(point);
}

void CAwlAbgleichCtrl::UpdateHover(CPoint point) {
  const int row = (point.y - m_offsetY) / LineHeight();
  // Moves within a row end here, so the tip is not set again at every pixel.
  if (row == m_hoverRow) return;
  m_hoverRow = row;
  const int column = (point.x - m_offsetX - kLeftMargin) / std::max(1, m_charWidth);
  m_hoverText = column > m_rows.GetLongestLine() ? std::string() : m_rows.GetHoverText(row);
  if (m_tips != nullptr) m_tips->UpdateTipText(m_hoverText, this);
}

void CAwlAbgleichCtrl::ScrollAtBorder(CPoint point) {
  CRect client;
  GetClientRect(&client);
  const int margin = kBarSize / 2;
  // The border zone is 8 pixels deep. The two directions are tested apart, so a pointer in a
  // corner scrolls both ways.
  if (point.y < client.top + margin)
    Scroll(SB_VERT, SB_LINEUP, 0);
  else if (point.y >= client.bottom - margin)
    Scroll(SB_VERT, SB_LINEDOWN, 0);
  if (point.x < client.left + margin)
    Scroll(SB_HORZ, SB_LINEUP, 0);
  else if (point.x >= client.right - margin)
    Scroll(SB_HORZ, SB_LINEDOWN, 0);
}

DROPEFFECT CAwlAbgleichCtrl::DragOver(const COleDataObject& data, CPoint point) {
  // Scrolling comes first, so that the row is looked up with the offsets the user will see. The
  // row is selected even where the data is not taken.
  ScrollAtBorder(point);
  SelectAt(point);
  const bool takes = !m_rows.IsReadOnly() && m_rows.GetCaretRow() >= 1 && data.IsDataAvailable(TransferFormat());
  return takes ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

bool CAwlAbgleichCtrl::Drop(const COleDataObject& data, CPoint point) {
  // The checks of the drag are run again at the drop point, which also makes the row there the
  // caret row that receives the value.
  if (DragOver(data, point) == DROPEFFECT_NONE) return false;
  std::vector<BYTE> block;
  int row = -1;
  std::string text;
  if (!data.GetData(TransferFormat(), block) || !ReadCallTransfer(block, row, text)) return false;
  const bool taken = m_rows.PasteFrom(row, text);
  // A new value can change the longest line, and with it the extent.
  if (taken) UpdateScrollBars();
  Invalidate();
  return taken;
}

void CAwlAbgleichCtrl::RegisterDropTarget() {
  // A target takes the formats known when it is registered.
  TransferFormat();
  m_dropTarget.Register(this);
}

// Nothing is decided on entry; the OnDragOver calls that follow select the row and give the
// effect.
DROPEFFECT CAwlAbgleichDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) {
  return DROPEFFECT_NONE;
}

DROPEFFECT CAwlAbgleichDropTarget::OnDragOver(CWnd*, COleDataObject* data, DWORD, CPoint point) {
  return data != nullptr ? m_pane.DragOver(*data, point) : DROPEFFECT_NONE;
}

BOOL CAwlAbgleichDropTarget::OnDrop(CWnd*, COleDataObject* data, DROPEFFECT, CPoint point) {
  return data != nullptr && m_pane.Drop(*data, point) ? TRUE : FALSE;
}

void CAwlAbgleichCtrl::OnRButtonDown(UINT, CPoint point) {
  // The row under the pointer is selected first, because the menu's items and commands depend on
  // the caret row.
  SelectAt(point);
  CPoint screen = point;
  ClientToScreen(&screen);
  ShowContextMenu(screen);
}

void CAwlAbgleichCtrl::OnContextMenu(CWnd*, CPoint screenPoint) {
  // From the keyboard: at the pane's centre.
  if (screenPoint.x == -1 && screenPoint.y == -1) {
    CRect client;
    GetClientRect(&client);
    screenPoint = client.CenterPoint();
    ClientToScreen(&screenPoint);
  }
  ShowContextMenu(screenPoint);
}

BOOL CAwlAbgleichCtrl::BuildContextMenu(CMenu& menu) {
  if (!menu.LoadPopupMenu(kContextMenu, 0)) return FALSE;
  const bool selected = m_rows.GetCaretRow() >= 1;
  const bool readOnly = m_rows.IsReadOnly();
  if (!selected || readOnly) {
    menu.RemoveMenu(kCmdCut, MF_BYCOMMAND);
    menu.RemoveMenu(kCmdDelete, MF_BYCOMMAND);
    // Separators have the id 0. The loop runs backwards because removing an item moves the later
    // ones up.
    for (int pos = menu.GetMenuItemCount() - 1; pos >= 0; --pos)
      if (menu.GetMenuItemID(pos) == 0) menu.RemoveMenu(static_cast<UINT>(pos), MF_BYPOSITION);
  }
  if (!selected) menu.RemoveMenu(kCmdCopy, MF_BYCOMMAND);
  bool offered = false;
  // If the clipboard cannot be opened, paste is not offered.
  if (selected && !readOnly && OpenClipboard(GetSafeHwnd())) {
    offered = IsClipboardFormatAvailable(TransferFormat()) != FALSE;
    CloseClipboard();
  }
  if (!offered) menu.RemoveMenu(kCmdPaste, MF_BYCOMMAND);
  return menu.GetMenuItemCount() > 0;
}

void CAwlAbgleichCtrl::ShowContextMenu(CPoint screen) {
  CMenu menu;
  if (!BuildContextMenu(menu)) return;
  // With TPM_RETURNCMD the chosen id comes back as the result instead of as a command message; 0
  // means the menu was closed without a choice.
  const UINT id = static_cast<UINT>(
      menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y, this));
  if (id != 0) RunCommand(id);
}

bool CAwlAbgleichCtrl::RunCommand(UINT id) {
  bool done = false;
  switch (id) {
    case kCmdDelete:
      done = Clear();
      break;
    case kCmdCopy:
      done = Copy();
      break;
    case kCmdCut:
      done = Cut();
      break;
    case kCmdPaste:
      done = Paste();
      break;
    default:
      return false;
  }
  if (done) UpdateScrollBars();
  Invalidate();
  return done;
}

bool CAwlAbgleichCtrl::HandleKey(UINT vk) {
  if (vk == VK_UP || vk == VK_DOWN) {
    m_rows.MoveCaret(vk == VK_UP ? -1 : +1);
    ScrollCaretIntoView();
  } else if (vk == VK_DELETE && ControlDown()) {
    // Ctrl+Delete only takes the selection away. It must be tested before plain Delete, which
    // clears the value.
    m_rows.Select(-1);
  } else if (vk == VK_DELETE) {
    RunCommand(kCmdDelete);
  } else if (ControlDown() && (vk == 'C' || vk == 'V' || vk == 'X')) {
    RunCommand(vk == 'C' ? kCmdCopy : vk == 'V' ? kCmdPaste : kCmdCut);
  } else {
    return false;
  }
  Invalidate();
  return true;
}

// A key that PreTranslateMessage has consumed is not dispatched any more, so it is not handled
// twice.
void CAwlAbgleichCtrl::OnKeyDown(UINT vk, UINT, UINT) { HandleKey(vk); }

BOOL CAwlAbgleichCtrl::PreTranslateMessage(MSG* msg) {
  // The pane's keys are its own: the accelerators of the windows around
  // the dialog (copy, paste, delete of the chart) do not see them.
  return msg->message == WM_KEYDOWN && HandleKey(static_cast<UINT>(msg->wParam)) ? TRUE : FALSE;
}

bool CAwlAbgleichCtrl::Copy() {
  const int row = m_rows.GetCaretRow();
  if (row < 1 || !OpenClipboard(GetSafeHwnd())) return false;
  // Emptying makes this window the clipboard's owner and must come before the data is set.
  EmptyClipboard();
  SetClipboardData(TransferFormat(), MakeCallTransfer(row, m_rows.GetValueText(row)));
  CloseClipboard();
  return true;
}

bool CAwlAbgleichCtrl::Paste() {
  if (m_rows.GetCaretRow() < 1 || m_rows.IsReadOnly()) return false;
  std::vector<BYTE> block;
  int row = -1;
  std::string text;
  if (!OpenClipboard(GetSafeHwnd())) return false;
  const bool read = GetClipboardData(TransferFormat(), block);
  // Closed before the block is read and whether or not the data came, so that other programs are
  // not kept from the clipboard.
  CloseClipboard();
  if (!read || !ReadCallTransfer(block, row, text)) return false;
  return m_rows.PasteFrom(row, text);
}

bool CAwlAbgleichCtrl::Cut() {
  if (m_rows.GetCaretRow() < 1 || m_rows.IsReadOnly()) return false;
  Copy();
  return m_rows.ClearValue();
}

bool CAwlAbgleichCtrl::Clear() { return m_rows.ClearValue(); }

// ---- CFBAbgleichDlg ------------------------------------------------------------------------

CFBAbgleichDlg::CFBAbgleichDlg(int zoom, CLObject* oldCall, CLObject* newCall)
    : CDialog(kTemplate), m_zoom(zoom), m_oldCall(oldCall), m_newCall(newCall) {}

BOOL CFBAbgleichDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  struct Side {
    int id;
    CAwlAbgleichCtrl& pane;
    CLObject* call;
    bool readOnly;
  };
  for (const Side& side : {Side{kOldPane, m_old, m_oldCall, true}, Side{kNewPane, m_new, m_newCall, false}}) {
    CRect place;
    // The template's control only marks the place. The pane takes over its rectangle and id and
    // the control is hidden; a side without one is left out.
    if (!GetDlgItemClientRect(side.id, &place)) continue;
    ShowDlgItem(side.id, false);
    side.pane.SetZoom(m_zoom);
    // The call is set before the window is made, since a size message already works out the scroll
    // bars from the rows.
    side.pane.Rows().SetCall(side.call);
    side.pane.Rows().SetReadOnly(side.readOnly);
    side.pane.Create(this, place, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_HSCROLL | WS_VSCROLL,
                     static_cast<UINT>(side.id));
    side.pane.UpdateScrollBars();
    side.pane.RegisterDropTarget();
  }
  // One tool per pane; its text is the hover row's.
  if (m_tips.Create(this)) {
    for (CAwlAbgleichCtrl* pane : {&m_old, &m_new}) {
      m_tips.AddTool(pane, "");
      // Handed over only when the tooltip control was made; otherwise the pane's pointer stays
      // null and it skips the tips.
      pane->SetToolTips(&m_tips);
    }
  }
  m_new.SetFocus();
  // FALSE tells the dialog that the focus has been set here, so it does not move it to the first
  // control.
  return FALSE;
}
