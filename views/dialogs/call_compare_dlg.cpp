#include "views/dialogs/call_compare_dlg.h"

#include <algorithm>

#include "platform/draw/dc.h"
#include "platform/draw/gdi.h"
#include "platform/draw/gdi_objects.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/key_state.h"
#include "platform/ui/messages.h"
#include "platform/ui/registered_names.h"

namespace {

constexpr int kLeftMargin = 50;
constexpr COLORREF kReadOnlyText = 0x0000FF;

UINT TransferFormat() { return RegisterClipboardFormat(kCallTransferFormat); }

bool ControlDown() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

}  // namespace

// ---- CAwlAbgleichCtrl ---------------------------------------------------------------------

int CAwlAbgleichCtrl::LineHeight() { return m_lineHeight > 0 ? m_lineHeight : 16; }

void CAwlAbgleichCtrl::OnDraw(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, RGB(255, 255, 255));
  CFont font;
  LOGFONT lf{};
  lf.lfHeight = -(m_zoom * 16 / 100);
  lf.lfWeight = 500;
  lf.lfFaceName = "COURIER NEW";
  font.CreateFontIndirect(&lf);
  CFont* before = dc->SelectObject(&font);
  TEXTMETRIC tm{};
  dc->GetTextMetrics(&tm);
  m_lineHeight = tm.tmHeight + tm.tmExternalLeading;
  m_charWidth = std::max<int>(1, tm.tmAveCharWidth);
  const bool focused = GetFocus() == this;
  const COLORREF text = m_rows.IsReadOnly() ? kReadOnlyText : RGB(0, 0, 0);
  const int x = m_charWidth / 2 + kLeftMargin;
  dc->SetBkMode(TRANSPARENT);
  for (int row = 0; row < m_rows.GetRowCount(); ++row) {
    const int y = row * m_lineHeight;
    const std::string line = m_rows.GetLineText(row);
    dc->SetTextColor(text);
    if (row != m_rows.GetCaretRow()) {
      dc->TextOut(x, y, line);
      continue;
    }
    const size_t column = static_cast<size_t>(m_rows.GetNameColumn());
    dc->TextOut(x, y, line.substr(0, column));
    std::string value = m_rows.GetValueText(row);
    if (value.empty()) value = "    ";
    CRect part(x + static_cast<int>(column) * m_charWidth, y,
               x + static_cast<int>(column + value.size()) * m_charWidth, y + m_lineHeight);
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

void CAwlAbgleichCtrl::OnLButtonDown(UINT, CPoint point) {
  SetFocus();
  m_rows.Select(point.y / LineHeight());
  Invalidate();
}

void CAwlAbgleichCtrl::OnKeyDown(UINT vk, UINT, UINT) {
  bool handled = true;
  if (vk == VK_UP || vk == VK_DOWN) {
    m_rows.MoveCaret(vk == VK_UP ? -1 : +1);
  } else if (vk == VK_DELETE && ControlDown()) {
    m_rows.Select(-1);
  } else if (vk == VK_DELETE) {
    Clear();
  } else if (ControlDown() && (vk == 'C' || vk == 'V' || vk == 'X')) {
    if (vk == 'C') Copy();
    if (vk == 'V') Paste();
    if (vk == 'X') Cut();
  } else {
    handled = false;
  }
  if (handled) Invalidate();
}

bool CAwlAbgleichCtrl::Copy() {
  const int row = m_rows.GetCaretRow();
  if (row < 1 || !OpenClipboard(GetSafeHwnd())) return false;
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
    if (!GetDlgItemClientRect(side.id, &place)) continue;
    ShowDlgItem(side.id, false);
    side.pane.SetZoom(m_zoom);
    side.pane.Rows().SetCall(side.call);
    side.pane.Rows().SetReadOnly(side.readOnly);
    side.pane.Create(this, place, WS_CHILD | WS_VISIBLE | WS_TABSTOP, static_cast<UINT>(side.id));
  }
  m_new.SetFocus();
  return FALSE;
}
