#include "views/frames/tq_status_bar.h"

#include <cmath>

#include "platform/draw/dc.h"
#include "views/frames/bar_kinds.h"
#include "views/frames/frame_common.h"

namespace {
constexpr int kAnimationFrames = 8;
constexpr UINT kPathPane = 50065;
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
  static constexpr std::pair<UINT, int> kWidths[] = {{50065, 24}, {50059, 24}, {57350, 90}};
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
  // The CPU state pane: its text, else a wheel that turns a step with
  // every status answer while the online display runs.
  if (const int index = CommandToIndex(kCpuStatePane); index >= 0) {
    SetPaneText(index, "");
    ModifyPaneFlags(index, 0, kFittedText);
    EnablePane(index, false);
    SetPaneDraw(index, [this, index](CDC* dc, const CRect& r) { DrawStatePane(dc, index, r); });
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

void CTqStatusBar::DrawStatePane(CDC* dc, int index, const CRect& rect) {
  COLORREF textColour = RGB(0, 0, 0), face = kPaneFace;
  if (!GetPaneColors(index, &textColour, &face)) textColour = RGB(0, 0, 0), face = kPaneFace;
  // While the chain is monitored the pane shows in its highlight colour.
  const bool highlighted = m_state != 0 && m_cpuActive && IsPaneEnabled(index);
  dc->FillSolidRect(&rect, highlighted ? m_highlight : face);
  if (!IsPaneEnabled(index)) return;
  const std::string text = GetPaneText(index);
  if (text.empty() && m_state == 0) return;
  CRect wheel = rect;
  if (!text.empty()) {
    // The wheel turns at the left of the text.
    if (!highlighted) wheel.SetRectEmpty();
    wheel.right = wheel.left + wheel.Height();
    CRect at = rect;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(textColour);
    dc->DrawText(text, &at, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  }
  if (wheel.IsRectEmpty()) return;
  // Eight spokes around the hub; the one of the current frame is lit.
  const CPoint hub = wheel.CenterPoint();
  const int radius = std::max(2, std::min(wheel.Width(), wheel.Height()) / 2 - 3);
  for (int i = 0; i < kAnimationFrames; ++i) {
    const double angle = i * 6.283185307179586 / kAnimationFrames;
    const CPoint tip(hub.x + static_cast<int>(radius * std::cos(angle)),
                     hub.y - static_cast<int>(radius * std::sin(angle)));
    const bool lit = i == m_frame % kAnimationFrames;
    CPen pen(PS_SOLID, lit ? 3 : 1, lit ? RGB(0, 160, 0) : RGB(128, 128, 128));
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(hub);
    dc->LineTo(tip);
    dc->SelectObject(old);
  }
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
  if (const int index = CommandToIndex(kCpuStatePane); index >= 0) InvalidatePane(index);
}

void CTqStatusBar::SetCpuPaneActive(bool active) {
  if (active == m_cpuActive) return;
  m_cpuActive = active;
  if (const int index = CommandToIndex(kCpuStatePane); index >= 0) InvalidatePane(index);
}

void CTqStatusBar::SetCpuPaneHighlight(int mode, COLORREF colour) {
  if (mode >= 0) m_highlightMode = mode;
  if (colour == m_highlight) return;
  m_highlight = colour;
  if (const int index = CommandToIndex(kCpuStatePane); index >= 0) InvalidatePane(index);
}

// ---- the CPU state display's pane update ------------------------------------------------

namespace {
COLORREF PaneColour(COLORREF colour) {
  return IsSystemPaneColour(colour) ? GetSysColor(static_cast<int>(colour & 0xFF)) : colour;
}
}  // namespace

void CCpuPaneUpdate::Enable(BOOL enable) {
  if (m_imageForm) {
    m_pane.Enable(enable);
    return;
  }
  // The state pane always shows its text; enabled, it is the active pane
  // of a monitored chain.
  m_pane.Enable(TRUE);
  m_bar.SetCpuPaneActive(enable != FALSE);
}

void CCpuPaneUpdate::SetText(UINT textId) {
  m_pane.SetText(textId != 0 ? detail::ResourceText(textId, "") : std::string());
}

void CCpuPaneUpdate::SetToolTip(UINT textId) {
  m_pane.SetTip(textId != 0 ? detail::ResourceText(textId, "") : std::string());
}

void CCpuPaneUpdate::SetColors(COLORREF text, COLORREF background) {
  m_pane.SetColors(PaneColour(text), PaneColour(background));
}

void CCpuPaneUpdate::SetImage(int image) { m_pane.SetImage(image); }

void CCpuPaneUpdate::ModifyFlags(DWORD, DWORD) {
  // The pane's style bit of the state display changes nothing that this
  // bar draws.
}

void CCpuPaneUpdate::SetHighlight(int mode, COLORREF colour) {
  if (!m_imageForm) m_bar.SetCpuPaneHighlight(mode, PaneColour(colour));
}

void CCpuPaneUpdate::SetBarState(BOOL active) { m_bar.SetState(active ? 1 : 0); }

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
