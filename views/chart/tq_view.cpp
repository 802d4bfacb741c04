#include "views/chart/tq_view.h"

#include <atomic>

#include "front/tq_error.h"
#include "graphics/figures/gr_condition.h"
#include "graphics/figures/gr_draw_info.h"
#include "platform/draw/targets.h"
#include "platform/ui/frame.h"
#include "platform/ui/input.h"
#include "platform/ui/key_state.h"

namespace {

std::atomic<CTqView*> g_activeChartView{nullptr};

constexpr int kVkShiftDown = 0x10;
constexpr int kVkControlDown = 0x11;
constexpr int kVkMenuDown = 0x12;
// The message of a go-to entry that names nothing.
constexpr LONG kErrGoToNothing = 1102;

}  // namespace

CTqView::CTqView(int viewKind) : m_core(viewKind, *this) {
  for (UINT id : {kCmdZoomIn, kCmdZoomOut, kCmdShowComments, kCmdZoomRect, kCmdDelete}) {
    MapCommand(id, [this, id] { m_core.ExecuteCommand(id); });
    MapUpdateCommandUI(id, [this, id](CCmdUI* ui) {
      CChartCommandState state;
      m_core.GetCommandState(id, state);
      ui->Enable(state.enabled ? TRUE : FALSE);
      ui->SetCheck(state.check);
    });
  }
}

CTqView::~CTqView() {
  attachment.reset();
  CTqView* self = this;
  g_activeChartView.compare_exchange_strong(self, nullptr);
  m_tooltip.DestroyWindow();
  DestroyWindow();
}

CTqView* CTqView::GetActiveTqView() { return g_activeChartView.load(); }
void CTqView::SetActiveTqView(CTqView* view) { g_activeChartView.store(view); }

void CTqView::AttachDocument(CModelDoc* doc, std::shared_ptr<CGrDrawInfo> info, CChartDrawing drawing) {
  m_info = std::move(info);
  if (drawing.info == nullptr) drawing.info = m_info.get();
  CGrDrawInfo* drawInfo = drawing.info;
  CChartLayoutFigures::Conditions conditions;
  // A transition condition is laid out with its transition's figure: the
  // dotted line runs from there to the condition.
  conditions.create = [this](CKop* kop, int x, int y, CGrObj* transition,
                             CGrDrawInfo* layoutInfo) -> std::unique_ptr<CGrObj> {
    auto figure = std::make_unique<CGrCondition>(kop, x, y, layoutInfo, this, this);
    figure->SetTransitionFigure(transition);
    return figure;
  };
  conditions.lineY = [](const CGrObj& figure) {
    return static_cast<const CGrCondition&>(figure).GetConnectionY();
  };
  conditions.adjustWidth = [drawInfo](CGrObj& figure, int width) {
    static_cast<CGrCondition&>(figure).AlignRight(width, drawInfo);
  };
  m_core.Attach(doc, std::move(drawing), std::move(conditions));
}

// ---- ITqView --------------------------------------------------------------------------------

CLObject* CTqView::GetSelectedModelObject() { return m_core.Selection().GetCurrentObject(); }

IGrObj* CTqView::ShowModelObject(CLObject* object, int a, int, int) {
  m_core.ShowModelObject(object, a);
  return m_core.GetGrObjOf(object);
}

void CTqView::SelectObject(CLObject* object, int mode) {
  m_core.SelectFigure(m_core.GetGrObjOf(object), mode);
}

// ---- the window -------------------------------------------------------------------------------

void CTqView::OnInitialUpdate() {
  CZemView::OnInitialUpdate();
  m_core.Coordinates().MeasureDevice();
  if (!m_hasTooltip && GetSafeHwnd() != 0 && m_tooltip.Create(this))
    m_hasTooltip = m_tooltip.AddTool(this, LPSTR_TEXTCALLBACK) != FALSE;
}

CLObject* CTqView::GoTo(const std::string& text) {
  CLObject* object = m_core.FindGoToObject(text, this);
  if (object == nullptr || !m_core.GoToObject(object)) {
    CTqError(kErrGoToNothing, 0, 3);
    return nullptr;
  }
  return object;
}

void CTqView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) {
  const int code = static_cast<int>(hint);
  CLObject* object = reinterpret_cast<CLObject*>(hintObject);
  if (CChartViewCore::HintBuilds(code)) {
    CZemView::OnUpdate(sender, hint, hintObject);  // builds through RecalcLayout, keeps the controls in use
    m_core.OnUpdate(code, object, true);
  } else {
    m_core.OnUpdate(code, object, false);
  }
}

void CTqView::OnPrepareDC(CDC* dc, CPrintInfo*) { m_core.PrepareDC(*dc); }

void CTqView::OnPaint() {
  CPaintDC paint(this);
  CRect update = paint.m_rcPaint;
  CRect client;
  GetClientRect(&client);
  if (update.IsRectEmpty()) update = client;
  if (client.IsRectEmpty()) return;
  CDC memory;
  if (!memory.CreateCompatibleDC(&paint.dc())) return;
  if (m_bitmapSize != client.Size()) {
    m_bitmap = CBitmap();
    if (!m_bitmap.CreateCompatibleBitmap(&paint.dc(), client.Width(), client.Height())) return;
    m_bitmapSize = client.Size();
  }
  memory.SelectObject(&m_bitmap);
  CGrDrawInfo* info = m_core.GetDrawInfo();
  if (info != nullptr)
    memory.FillRect(&update, info->GetBrush(kBrushBackground));
  else
    memory.FillSolidRect(&update, RGB(255, 255, 255));
  OnPrepareDC(&memory);
  OnDraw(&memory);
  memory.SetMapMode(MM_TEXT);
  memory.SetViewportOrg(0, 0);
  memory.SetWindowOrg(0, 0);
  paint.dc().BitBlt(update.left, update.top, update.Width(), update.Height(), &memory, update.left,
                    update.top, SRCCOPY);
}

void CTqView::OnDraw(CDC* dc) {
  m_core.Draw(*dc);
  DrawControls(dc);
}

void CTqView::OnSize(UINT type, int cx, int cy) {
  CZemView::OnSize(type, cx, cy);
  m_core.OnSize();
}

void CTqView::OnHScroll(UINT code, UINT pos, CWnd* bar) {
  CZemView::OnHScroll(code, pos, bar);
  m_core.OnScrolled();
}

void CTqView::OnVScroll(UINT code, UINT pos, CWnd* bar) {
  CZemView::OnVScroll(code, pos, bar);
  m_core.OnScrolled();
}

BOOL CTqView::OnMouseWheel(UINT, short delta, CPoint) {
  int lines = m_core.OnMouseWheel(delta);
  if (lines == 0) return TRUE;
  for (; lines > 0; --lines) OnVScroll(SB_LINEUP, 0, nullptr);
  for (; lines < 0; ++lines) OnVScroll(SB_LINEDOWN, 0, nullptr);
  OnVScroll(SB_ENDSCROLL, 0, nullptr);
  return TRUE;
}

unsigned CTqView::Modifiers() const {
  return (::GetKeyState(kVkShiftDown) < 0 ? kModShift : 0u) |
         (::GetKeyState(kVkControlDown) < 0 ? kModCtrl : 0u) |
         (::GetKeyState(kVkMenuDown) < 0 ? kModAlt : 0u);
}

void CTqView::OnLButtonDown(UINT flags, CPoint point) {
  SetFocus();
  m_core.OnLButtonDown(point, Modifiers());
  CZemView::OnLButtonDown(flags, point);
}

void CTqView::OnLButtonUp(UINT flags, CPoint point) {
  m_core.OnLButtonUp(point, Modifiers());
  CZemView::OnLButtonUp(flags, point);
}

void CTqView::OnKeyDown(UINT vk, UINT repeat, UINT flags) {
  m_core.OnKeyDown(vk, Modifiers());
  CZemView::OnKeyDown(vk, repeat, flags);
}

void CTqView::OnRButtonDown(UINT flags, CPoint point) {
  SetFocus();
  m_core.OnRButtonDown(point, Modifiers());
  CZemView::OnRButtonDown(flags, point);
}

void CTqView::OnContextMenu(CWnd*, CPoint screenPoint) {
  CPoint device = screenPoint;
  if (screenPoint.x != -1 || screenPoint.y != -1) ScreenToClient(&device);
  const CChartViewCore::CContextMenu menu = m_core.GetContextMenu(device);
  if (menu.menuId == 0) return;
  // A language without the menu shows none.
  CMenu popup;
  if (!popup.LoadPopupMenu(menu.menuId)) return;
  CPoint at = menu.at;
  ClientToScreen(&at);
  popup.TrackPopupMenu(TPM_RIGHTBUTTON, at.x, at.y, this);
}

void CTqView::OnMouseMove(UINT flags, CPoint point) {
  if (m_hasTooltip) {
    // Another text: the tip shown goes, the tool shows the new one.
    std::string text = m_core.ToolTipAt(point);
    if (text != m_tipText) {
      m_tooltip.Pop();
      m_tipText = std::move(text);
    }
    MSG msg;
    msg.hwnd = GetSafeHwnd();
    msg.message = WM_MOUSEMOVE;
    msg.lParam = MAKELPARAM(point.x, point.y);
    m_tooltip.RelayEvent(&msg);
  }
  CZemView::OnMouseMove(flags, point);
}

BOOL CTqView::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
  switch (m_core.CursorAt(GetCursorClient())) {
    case kCursorCross:
      ::SetCursor(::LoadCursor(IDC_CROSS));
      return TRUE;
    case kCursorIBeam:
      ::SetCursor(::LoadCursor(IDC_IBEAM));
      return TRUE;
    case kCursorKept:
      return TRUE;
    default:
      return CZemView::OnSetCursor(wnd, hitTest, message);
  }
}

BOOL CTqView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header != nullptr && header->code == TTN_NEEDTEXT) {
    reinterpret_cast<NMTTDISPINFO*>(lParam)->text = m_tipText;
    *result = 0;
    return TRUE;
  }
  return CZemView::OnNotify(wParam, lParam, result);
}

void CTqView::OnSetFocus(CWnd* oldWnd) {
  SetActiveTqView(this);
  CZemView::OnSetFocus(oldWnd);
  Invalidate(nullptr, true);
}

void CTqView::OnTimer(UINT_PTR id) {
  if (onTimer) onTimer(static_cast<UINT>(id));
}

bool CTqView::OnCmdMsg(UINT id, Query query, CCmdUI* ui) {
  if (CZemView::OnCmdMsg(id, query, ui)) return true;
  return documentCommands && documentCommands(id, query, ui);
}

void CTqView::OnKillFocus(CWnd* newWnd) {
  CZemView::OnKillFocus(newWnd);
  Invalidate(nullptr, true);
}

// ---- IChartWindow -----------------------------------------------------------------------------

CSize CTqView::GetClientSize() {
  if (GetSafeHwnd() == 0) return CSize();
  CRect client;
  GetClientRect(&client);
  return client.Size();
}

CSize CTqView::GetPixelsPerCm() {
  if (GetSafeHwnd() == 0) return CSize();
  CClientDC dc(this);
  const int w = dc->GetDeviceCaps(HORZSIZE), h = dc->GetDeviceCaps(VERTSIZE);
  if (w <= 0 || h <= 0) return CSize();
  return CSize(dc->GetDeviceCaps(HORZRES) * 10 / w, dc->GetDeviceCaps(VERTRES) * 10 / h);
}

void CTqView::SetScrollSizes(const CSize& total, const CSize& page, const CSize& line) {
  if (GetSafeHwnd() == 0) return;
  CScrollView::SetScrollSizes(MM_TEXT, CSize(std::max<LONG>(total.cx, 1), std::max<LONG>(total.cy, 1)), page,
                              line);
}

void CTqView::ScrollToPixels(CPoint position) {
  if (GetSafeHwnd() != 0) ScrollToPosition(position);
}

void CTqView::Invalidate(const CRect* device, bool erase) {
  if (GetSafeHwnd() != 0) InvalidateRect(device, erase ? TRUE : FALSE);
}

void CTqView::RedrawNow() {
  if (GetSafeHwnd() != 0) UpdateWindow();
}

void CTqView::SetIdleText(UINT textId) {
  if (onIdleText) onIdleText(textId);
}

void CTqView::ZoomChanged(int zoom, bool autoFit) {
  if (onZoomChanged) onZoomChanged(zoom, autoFit);
}

void CTqView::Beep(UINT type) { ::MessageBeep(type); }

bool CTqView::IsKeyDown(unsigned virtualKey) { return ::GetKeyState(static_cast<int>(virtualKey)) < 0; }

CPoint CTqView::GetCursorClient() {
  CPoint point;
  ::GetCursorPos(&point);
  if (GetSafeHwnd() != 0) ScreenToClient(&point);
  return point;
}

void CTqView::WithMeasureDC(const std::function<void(CDC&)>& work) {
  if (GetSafeHwnd() != 0) {
    CClientDC dc(this);
    work(dc.dc());
  } else {
    CImageDC dc(1, 1);
    work(dc);
  }
}
