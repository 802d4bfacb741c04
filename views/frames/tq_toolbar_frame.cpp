/*
 * Runs a small pop-up window of command cells that hides after use until the user drags it away.
 * SetPaletteInfo and SetTitle come first, since CreatePalette takes the width, bitmap and title
 * from them. ShowBelowButton checks the button and leads to ShowAt, which unpins, places and shows
 * the window. A click in CPaletteButtons goes back through RunCommand to the frame that docks the
 * owner bar. The pinned flag decides whether a command, a key or lost activation hides the
 * palette.
 */
#include "views/frames/tq_toolbar_frame.h"

#include <fstream>
#include <iterator>

#include "platform/draw/dc.h"
#include "platform/resources/language_resources.h"
#include "platform/ui/bars.h"
#include "platform/ui/key_state.h"

namespace {
constexpr int kCell = 26;
}  // namespace

// The palette's buttons: one cell per command with its image of the
// palette's toolbar bitmap (the command's first letter without one).
class CPaletteButtons : public CWnd {
 public:
  CPaletteButtons(CTqToolbarFrame& frame, UINT bitmapId) : m_frame(frame) {
    const auto bar = tk::resources::AppResources().LoadToolBar(bitmapId);
    if (!bar || bar->bitmap.empty()) return;
    std::ifstream in(bar->bitmap, std::ios::binary);
    const std::vector<BYTE> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The size stays 0 by 0 unless the strip loads, and OnDraw then falls back to letters.
    if (!data.empty() && m_strip.LoadPng(data)) m_imageSize = CSize(bar->cx, bar->cy);
  }
  void OnDraw(CDC* dc) override {
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, RGB(240, 240, 240));
    dc->SetBkMode(TRANSPARENT);
    const auto& commands = m_frame.Commands();
    CDC strip;
    const bool images = m_imageSize.cx > 0 && strip.CreateCompatibleDC(dc);
    if (images) strip.SelectObject(&m_strip);
    for (std::size_t i = 0; i < commands.size(); ++i) {
      // Cells are 26 pixels apart with a 1 pixel margin: cell 1 spans x 27 to 51.
      CRect cell(static_cast<int>(i) * kCell + 1, 1, static_cast<int>(i + 1) * kCell - 1, kCell - 1);
      dc->FillSolidRect(&cell, RGB(225, 230, 240));
      const int image = i < m_frame.Images().size() ? m_frame.Images()[i] : -1;
      // The whole image must lie inside the strip: with 16 pixel images in a 64 pixel strip, image
      // 3 ends at 64 and is drawn, while image 4 gets a letter.
      if (images && image >= 0 && (image + 1) * m_imageSize.cx <= m_strip.GetSize().cx) {
        dc->BitBlt(cell.left + (cell.Width() - m_imageSize.cx) / 2,
                   cell.top + (cell.Height() - m_imageSize.cy) / 2, m_imageSize.cx, m_imageSize.cy, &strip,
                   image * m_imageSize.cx, 0, SRCCOPY);
        continue;
      }
      const std::string text = tk::resources::AppResources().LoadString(commands[i]).value_or("?");
      const auto nl = text.find('\n');
      std::string label = nl == std::string::npos ? text : text.substr(nl + 1);
      dc->DrawText(label.substr(0, 1), &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
  }
  void OnLButtonDown(UINT, CPoint point) override {
    const int index = point.x / kCell;
    if (index >= 0 && index < static_cast<int>(m_frame.Commands().size()))
      m_frame.RunCommand(m_frame.Commands()[static_cast<std::size_t>(index)]);
  }

 private:
  CTqToolbarFrame& m_frame;
  CBitmap m_strip;
  CSize m_imageSize{0, 0};
};

CPoint PalettePosition(const CRect& button, CSize size, const CRect& desktop, UINT flags) {
  int x = (flags & 1) ? button.right - size.cx : button.left;
  int y = (flags & 4) ? button.top - size.cy : button.bottom;
  // On a desktop ending at 1000, a 104 wide palette for a button from 950 to 976 would reach 1054,
  // so x becomes 976 - 104 = 872. The left and top tests come last and so have the final say.
  if (x + size.cx > desktop.right) x = button.right - size.cx;
  if (y + size.cy > desktop.bottom) y = button.top - size.cy;
  if (x < desktop.left) x = button.left;
  if (y < desktop.top) y = button.bottom;
  return CPoint(x, y);
}

CTqToolbarFrame::CTqToolbarFrame() = default;
// Destroys the window while m_buttons and the other members still exist.
CTqToolbarFrame::~CTqToolbarFrame() { DestroyWindow(); }

void CTqToolbarFrame::SetPaletteInfo(UINT bitmapId, std::vector<UINT> commands, std::vector<int> images,
                                     int sourceIndex, UINT sourceId) {
  m_bitmapId = bitmapId;
  m_commands = std::move(commands);
  m_images = std::move(images);
  m_sourceIndex = sourceIndex;
  m_sourceId = sourceId;
}

BOOL CTqToolbarFrame::CreatePalette(CWnd* owner) {
  const int width = static_cast<int>(m_commands.size()) * kCell;
  if (!CreateEx(owner, m_title, WS_CAPTION, CRect(0, 0, width, kCell))) return FALSE;
  m_buttons = tk::ui::MakeWnd<CPaletteButtons>(*this, m_bitmapId);
  if (!m_buttons->Create(this, CRect(0, 0, width, kCell), WS_CHILD | WS_VISIBLE, 0xE800)) return FALSE;
  SetClientWindow(m_buttons.get());
  // Three commands give a 78 by 26 button area in an 80 by 50 window.
  SetWindowPos(0, 0, width + 2, kCell + 24, SWP_NOMOVE | SWP_NOZORDER);
  return TRUE;
}

void CTqToolbarFrame::ShowBelowButton(UINT commandId) {
  auto* bar = dynamic_cast<CToolBar*>(GetOwner());
  // The index was stored when the palette was made; if the button has since moved within the bar,
  // nothing opens.
  if (!bar || commandId != m_sourceId || bar->CommandToIndex(commandId) != m_sourceIndex) return;
  CRect button;
  bar->GetWindowRect(&button);
  ShowAt(button, 0);
}

void CTqToolbarFrame::ShowAt(const CRect& button, UINT flags) {
  // A torn-off palette becomes a pop-up again when it is reopened.
  SetPinned(false);
  CRect window;
  GetWindowRect(&window);
  const CPoint at = PalettePosition(button, window.Size(), GetDesktopWorkArea(), flags);
  // Keeps OnMove from taking this move for a drag, as m_shownAt still holds the previous place.
  m_pinChanging = true;
  SetWindowPos(at.x, at.y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  m_pinChanging = false;
  GetWindowRect(&window);
  m_shownAt = window.TopLeft();
}

void CTqToolbarFrame::SetPinned(bool pinned) {
  // Without kOwnCaption the palette can't be pinned, so it goes on hiding itself.
  if (pinned == m_pinned || !(m_options & kOwnCaption)) return;
  m_pinned = pinned;
  RecalcLayout();
  Invalidate();
}

void CTqToolbarFrame::RunCommand(UINT id) {
  CWnd* owner = GetOwner();
  CFrameWnd* frame = nullptr;
  if (auto* bar = dynamic_cast<CControlBar*>(owner)) frame = bar->GetDockingFrame();
  // SendMessage returns after the command has been handled, so the hide below comes last. With an
  // owner that is no control bar the command is dropped, but the palette still hides.
  if (frame) frame->SendMessage(WM_COMMAND, id, 0);
  if (!m_pinned && (m_options & kHideAfterCommand)) ShowWindow(SW_HIDE);
}

BOOL CTqToolbarFrame::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN)) {
    if (!m_pinned) ShowWindow(SW_HIDE);
    // Both keys are consumed even when the palette is pinned and stays open.
    return TRUE;
  }
  return CMiniFrameWnd::PreTranslateMessage(msg);
}

void CTqToolbarFrame::OnMove(int x, int y) {
  // Dragged away while shown: the palette is torn off.
  if (!m_pinChanging && IsWindowVisible() && CPoint(x, y) != m_shownAt) SetPinned(true);
}

void CTqToolbarFrame::OnActivate(UINT state, CWnd*, BOOL) {
  if (state == WA_INACTIVE && !m_pinned && IsWindowVisible()) ShowWindow(SW_HIDE);
}
