#include "views/frames/tq_status_bar.h"

#include "platform/draw/dc.h"
#include "views/frames/bar_kinds.h"

namespace {
constexpr int kAnimationFrames = 8;
constexpr UINT kCpuPane = 50058, kCpuImagePane = 50059, kPathPane = 50065;
constexpr UINT kImagePanes[] = {kCpuImagePane, kPathPane};
const COLORREF kPaneFace = RGB(236, 236, 236);
constexpr UINT kFittedText = CStatusBar::kPaneFitText | CStatusBar::kPaneFitIdText;
constexpr UINT kCentredText = kFittedText | CStatusBar::kPaneCentre;
}  // namespace

BOOL CTqStatusBar::CreateBar(CFrameWnd* frame) {
  if (!Create(frame, AFX_IDW_STATUS_BAR)) return FALSE;
  const auto ids = StatusIndicators();
  if (!SetIndicators(ids.data(), static_cast<int>(ids.size()))) return FALSE;
  // without the bitmap the image panes stay plain
  CreatePaneImages(kPaneBitmap, kPaneImageWidth);
  InitPanes();
  return TRUE;
}

void CTqStatusBar::InitPanes() {
  // The image panes are as wide as their images; the text panes follow
  // their texts, at least as wide as the string of their id.
  static constexpr std::pair<UINT, int> kWidths[] = {{50065, 24}, {50059, 24}, {50058, 24}, {57350, 90}};
  for (const auto& [id, width] : kWidths) {
    const int index = CommandToIndex(id);
    if (index < 0) continue;
    SetPaneWidth(index, width);
    SetPaneText(index, "");
  }
  static constexpr std::pair<UINT, UINT> kTextPanes[] = {{50040, kCentredText}, {50035, kCentredText},
                                                         {50046, kCentredText}, {57347, kFittedText},
                                                         {50062, kCentredText}};
  for (const auto& [id, flags] : kTextPanes) {
    const int index = CommandToIndex(id);
    if (index < 0) continue;
    SetPaneText(index, "");
    ModifyPaneFlags(index, 0, flags);
  }
  // The CPU state pane: a turning wheel while the online display runs.
  if (const int index = CommandToIndex(kCpuPane); index >= 0) {
    EnablePane(index, false);
    SetPaneDraw(index, [this, index](CDC* dc, const CRect& r) {
      dc->FillSolidRect(&r, kPaneFace);
      if (m_state == 0 || !IsPaneEnabled(index)) return;
      const int w = std::max(1, r.Width() / kAnimationFrames);
      CRect spoke(r.left + (m_frame % kAnimationFrames) * w, r.top + 3,
                  r.left + (m_frame % kAnimationFrames + 1) * w, r.bottom - 3);
      dc->FillSolidRect(&spoke, RGB(0, 160, 0));
    });
  }
  // The CPU state image and the online path image start disabled.
  for (const auto& [id, image] : {std::pair{kCpuImagePane, kCpuImage}, std::pair{kPathPane, kPathImage}}) {
    const int index = CommandToIndex(id);
    if (index < 0) continue;
    SetPaneImage(index, image);
    EnablePane(index, false);
    SetPaneDraw(index, [this, index](CDC* dc, const CRect& r) { DrawImagePane(dc, index, r); });
  }
  SetMode(0);
}

void CTqStatusBar::DrawImagePane(CDC* dc, int index, const CRect& rect) {
  dc->FillSolidRect(&rect, kPaneFace);
  // a disabled image pane shows no image
  if (!IsPaneEnabled(index)) return;
  CRect at = rect;
  at.top += std::max(0, (rect.Height() - GetPaneImageSize().cy) / 2);
  DrawPaneImage(dc, GetPaneImage(index), at);
  if (m_mode != 0) DrawPaneImage(dc, kModeImage, at);
}

void CTqStatusBar::SetMode(int mode) {
  if (mode == m_mode) return;
  m_mode = mode;
  for (UINT id : kImagePanes)
    if (const int index = CommandToIndex(id); index >= 0) InvalidatePane(index);
}

void CTqStatusBar::RefreshPane50058() {
  if (m_state == 0) return;
  ++m_frame;
  if (const int index = CommandToIndex(kCpuPane); index >= 0) InvalidatePane(index);
}

DWORD CTqStatusBar::HelpHitTest(CPoint point) const {
  for (int i = 0; i < GetCount(); ++i) {
    CRect r;
    if (GetItemRect(i, &r) && r.PtInRect(point)) return StatusPaneHelpContext(i);
  }
  return StatusPaneHelpContext(-1);
}

LRESULT CTqStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HELPHITTEST) return HelpHitTest(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
  return CStatusBar::WindowProc(message, wParam, lParam);
}
