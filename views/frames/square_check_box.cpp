/*
 * Implements a check box on a plain window. OnLButtonDown filters a click through TakesClick,
 * flips the state with SetCheck and notifies the parent; OnDraw paints from m_text, m_check and
 * m_bold. The setters only store and invalidate, so SetCheck called from code sends no BN_CLICKED.
 */
#include "views/frames/square_check_box.h"

#include "platform/draw/dc.h"
#include "platform/draw/gdi_objects.h"
#include "platform/ui/dialog.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_colours.h"

// The right and bottom edges are exclusive: in a client area 16 high starting at 0, x from 0 to 15
// is taken and 16 is not.
bool CSpecialCheckBox::TakesClick(const CRect& client, CPoint point) {
  const int side = client.Height();
  return point.x >= client.left && point.x < client.left + side && point.y >= client.top &&
         point.y < client.bottom;
}

BOOL CSpecialCheckBox::Create(const std::string& text, CWnd* parent, const CRect& rect, UINT id) {
  m_text = text;
  return CWnd::Create(parent, rect, WS_CHILD | WS_VISIBLE, id);
}

void CSpecialCheckBox::SetCheck(UINT check) {
  m_check = check;
  if (m_hWnd) Invalidate();
}

void CSpecialCheckBox::SetBold(bool bold) {
  if (m_bold == bold) return;
  m_bold = bold;
  if (m_hWnd) Invalidate();
}

void CSpecialCheckBox::OnLButtonDown(UINT, CPoint point) {
  CRect client;
  GetClientRect(&client);
  if (!IsWindowEnabled() || !TakesClick(client, point)) return;
  // The state changes before the synchronous message, so the parent's handler already reads the
  // new value from GetCheck.
  SetCheck(m_check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
  if (CWnd* parent = GetParent())
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED), static_cast<LPARAM>(m_hWnd));
}

void CSpecialCheckBox::OnDraw(CDC* dc) {
  CDCStateGuard keep(*dc);
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, ParentBackgroundColor(*this));
  const int side = client.Height();
  CRect box(client.left + 2, client.top + 2, client.left + side - 2, client.top + side - 2);
  CBrush white(GetSysColor(COLOR_WINDOW));
  dc->FillRect(&box, &white);
  CPen frame(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
  dc->SelectObject(&frame);
  // LineTo leaves out its end point, hence the last line back to the start; the -1 keeps the frame
  // inside the box, as right and bottom are exclusive.
  dc->MoveTo(box.left, box.top);
  dc->LineTo(box.right - 1, box.top);
  dc->LineTo(box.right - 1, box.bottom - 1);
  dc->LineTo(box.left, box.bottom - 1);
  dc->LineTo(box.left, box.top);
  if (m_check == BST_CHECKED) {
    CPen tick(PS_SOLID, 2, GetSysColor(COLOR_WINDOWTEXT));
    dc->SelectObject(&tick);
    dc->MoveTo(box.left + 2, box.top + box.Height() / 2);
    dc->LineTo(box.left + box.Width() / 2 - 1, box.bottom - 3);
    dc->LineTo(box.right - 3, box.top + 2);
  }
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(GetSysColor(IsWindowEnabled() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  CRect text(client.left + side + 2, client.top, client.right, client.bottom);
  CFont bold;
  if (m_bold && dc->GetCurrentFont() != nullptr) {
    // Only the weight of the current font changes; if the bold copy cannot be created, the text is
    // drawn in the normal font.
    LOGFONT lf = dc->GetCurrentFont()->Log();
    lf.lfWeight = FW_BOLD;
    if (bold.CreateFontIndirect(&lf)) dc->SelectObject(&bold);
  }
  dc->DrawText(m_text, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}
