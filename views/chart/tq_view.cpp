#include "views/chart/tq_view.h"

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "edit/selection/selection_tracker.h"
#include "front/tq_error.h"
#include "graphics/figures/gr_condition.h"
#include "graphics/figures/gr_draw_info.h"
#include "graphics/figures/gr_tree_row.h"
#include "model/node.h"
#include "model/numbers.h"
#include "platform/base/not_built.h"
#include "platform/draw/targets.h"
#include "platform/ui/app.h"
#include "platform/ui/frame.h"
#include "platform/ui/input.h"
#include "platform/ui/key_state.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/redraw_watch.h"
#include "views/chart/cursor_switch.h"
#include "views/chart/goto_dialog.h"
#include "views/chart/tool_cursors.h"
#include "views/chart/window_iterator.h"
#include "views/chart_core/tree_over_view_rows.h"

namespace {

std::atomic<CTqView*> g_activeChartView{nullptr};

constexpr int kVkShiftDown = 0x10;
constexpr int kVkControlDown = 0x11;
constexpr int kVkMenuDown = 0x12;
// Half the side of the square a press must leave to be a drag, in pixels.
constexpr int kDragSquare = 12;
// The go-to command and the message of an entry that names nothing.
constexpr UINT kCmdGoTo = 32853;
constexpr UINT kCmdContextMenuKey = 32838;
constexpr UINT kCmdNextMessage = 32780;
constexpr UINT kCmdPreviousMessage = 32781;
constexpr UINT kCmdCheckDone = 32833;
constexpr LPARAM kHintCheckDone = 4;
// The next (with Shift the previous) pane of the block window.
constexpr UINT kCmdNextPane = 32945, kCmdNextPane2 = 32947;
// The status display's switch (the document's command).
constexpr UINT kCmdToggleStatus = 32807;
// Posted to the view: the windows it retired go.
constexpr UINT kMsgReleaseRetired = WM_USER + 0x4A3;
// Posted to the tree overview after a drop: the main pane follows its
// marked row once no drag runs any more.
constexpr UINT kMsgFollowMarkedRow = WM_USER + 302;
// The drags of chart views under way: a view that started one must not go
// before it returns.
int g_dragsRunning = 0;
// The cross-reference jump of the focus object, posted after a double click.
constexpr UINT kMsgCrossReferenceJump = 1325;
// Posted to place the new editor's caret once the editor is laid out.
constexpr UINT kMsgPlaceEditorCaret = WM_USER + 0x4B0;
// Posted: the layout a control asked for while it could not be built.
constexpr UINT kMsgLayoutSoon = WM_USER + 0x4B1;
constexpr LONG kErrGoToNothing = 1102;

// With TK_LAYOUT_TIMES=1 each layout of a main pane writes the processor
// time it took to standard error: the editor's benchmarks read it there.
class CLayoutTimer {
 public:
  CLayoutTimer() : m_start(Wanted() ? ThreadMs() : -1) {}
  ~CLayoutTimer() {
    if (m_start >= 0) std::fprintf(stderr, "tkeditor: layout %.3f ms\n", ThreadMs() - m_start);
  }
  CLayoutTimer(const CLayoutTimer&) = delete;
  CLayoutTimer& operator=(const CLayoutTimer&) = delete;

 private:
  static bool Wanted() {
    static const bool wanted = [] {
      const char* on = std::getenv("TK_LAYOUT_TIMES");
      return on != nullptr && std::string_view(on) == "1";
    }();
    return wanted;
  }
  static double ThreadMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
  }
  double m_start;
};

// Messages that end a drag detection without a drag; they stay queued for
// the window.
bool EndsDragDetection(const MSG& msg) {
  switch (msg.message) {
    case WM_QUIT:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      return true;
    case WM_KEYDOWN:
      return msg.wParam == VK_ESCAPE;
    default:
      return false;
  }
}

// Whether a scroll of this code leaves the view where it stays: the end of a
// scroll, and every step the toolkit makes without telling its end (a
// line, a page, an end of the bar, the thumb released); only the thumb's
// moves while it is dragged go on.
bool ScrollEnds(UINT code) { return code != SB_THUMBTRACK; }

CPoint PointOf(LPARAM lParam) {
  return CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
}

}  // namespace

// The rubber band's loop: the view's messages while it holds the capture,
// taken from the window layer's queue.
class CTqView::CTrackLoop : public ITrackWindow {
 public:
  explicit CTrackLoop(CTqView& view) : m_view(view) {}

  bool OtherHasCapture() override {
    const HWND capture = ::GetCapture();
    return capture != 0 && capture != m_view.GetSafeHwnd();
  }
  void SetCapture() override { m_view.SetCapture(); }
  bool HasCapture() override { return m_view.GetSafeHwnd() != 0 && ::GetCapture() == m_view.GetSafeHwnd(); }
  void ReleaseCapture() override { ::ReleaseCapture(); }
  void UpdateWindow() override { m_view.UpdateWindow(); }
  bool NextMessage(CTrackMessage& message) override {
    if (!::GetMessage(&m_msg, 0, 0, 0)) {
      // The program ends: the quit goes back for the main loop.
      ::PostQuitMessage(static_cast<int>(m_msg.wParam));
      return false;
    }
    message = CTrackMessage();
    const bool mine = m_msg.hwnd == m_view.GetSafeHwnd();
    switch (m_msg.message) {
      case WM_KEYDOWN:
        message.kind = CTrackMessage::kKeyDown;
        message.key = static_cast<unsigned>(m_msg.wParam);
        break;
      case WM_TIMER:
        message.kind = mine ? CTrackMessage::kTimer : CTrackMessage::kOther;
        message.timerId = static_cast<int>(m_msg.wParam);
        break;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_MOUSEMOVE: {
        static constexpr std::pair<UINT, CTrackMessage::Kind> kKinds[] = {
            {WM_LBUTTONDOWN, CTrackMessage::kLButtonDown},
            {WM_RBUTTONDOWN, CTrackMessage::kRButtonDown},
            {WM_LBUTTONUP, CTrackMessage::kLButtonUp},
            {WM_RBUTTONUP, CTrackMessage::kRButtonUp},
            {WM_MOUSEMOVE, CTrackMessage::kMouseMove}};
        for (const auto& [id, kind] : kKinds)
          if (id == m_msg.message) message.kind = kind;
        message.point = PointOf(m_msg.lParam);
        if (!mine) {
          // A child's point, in the view's client pixels.
          CWnd* from = CWnd::FromHandle(m_msg.hwnd);
          if (from != nullptr) from->ClientToScreen(&message.point);
          m_view.ScreenToClient(&message.point);
        }
        break;
      }
      default:
        message.kind = CTrackMessage::kOther;
        break;
    }
    return true;
  }
  void DispatchMessage(const CTrackMessage&) override { ::DispatchMessage(&m_msg); }
  CPoint GetCursorPos() override { return m_view.GetCursorClient(); }
  CRect GetClientRect() override {
    CRect client;
    m_view.GetClientRect(&client);
    return client;
  }
  CPoint ClientToScreen(CPoint point) override {
    m_view.ClientToScreen(&point);
    return point;
  }
  void SetTimer(int id, int milliseconds) override {
    m_view.SetTimer(static_cast<UINT_PTR>(id), static_cast<UINT>(milliseconds));
  }
  void KillTimer(int id) override { m_view.KillTimer(static_cast<UINT_PTR>(id)); }
  void PostMouseMove(CPoint point) override {
    m_view.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(point.x, point.y));
  }
  void PostContextMenu(CPoint screen) override {
    m_view.PostMessage(WM_CONTEXTMENU, static_cast<WPARAM>(m_view.GetSafeHwnd()),
                       MAKELPARAM(screen.x, screen.y));
  }
  int GetScrollPos(int bar) override {
    const CPoint position = m_view.GetDeviceScrollPosition();
    return bar == kTrackBarVert ? position.y : position.x;
  }
  int GetScrollLimit(int bar) override {
    const CSize total = m_view.GetDeviceTotalSize();
    const CRect client = GetClientRect();
    return std::max<int>(0, bar == kTrackBarVert ? total.cy - client.Height() : total.cx - client.Width());
  }
  void Scroll(int bar, int code, int position) override {
    if (bar == kTrackBarVert)
      m_view.OnVScroll(static_cast<UINT>(code), static_cast<UINT>(position), nullptr);
    else
      m_view.OnHScroll(static_cast<UINT>(code), static_cast<UINT>(position), nullptr);
  }
  void DeviceToLogical(CRect& rect) override { m_view.m_core.DeviceToLogical(rect); }
  void LogicalToDevice(CRect& rect) override { m_view.m_core.LogicalToDevice(rect); }
  void DrawDragRect(const CRect& rect, const CRect&) override {
    CRect old = m_view.m_band;
    m_view.m_band = rect;
    m_view.m_band.NormalizeRect();
    for (CRect frame : {old, m_view.m_band}) {
      if (frame.IsRectEmpty()) continue;
      frame.InflateRect(1, 1);
      m_view.InvalidateRect(&frame, FALSE);
    }
    m_view.UpdateWindow();
  }

 private:
  CTqView& m_view;
  MSG m_msg{};
};

CTqView::CTqView(int viewKind, int pane)
    : m_core(viewKind, *this, pane), m_trackLoop(std::make_unique<CTrackLoop>(*this)) {
  LoadCommandCursors();
  for (UINT id : {UINT{kCmdZoomIn},         UINT{kCmdZoomOut},
                  UINT{kCmdShowComments},   UINT{kCmdZoomRect},
                  UINT{kCmdDelete},         UINT{kCmdSymbols},
                  UINT{kCmdCopy},           UINT{kCmdCut},
                  UINT{kCmdPaste},          UINT{kCmdInsertStepTrans},
                  UINT{kCmdJumpTarget},     UINT{kCmdInsertChainEnd},
                  UINT{kCmdOpenAltBranch},  UINT{kCmdCloseAltBranch},
                  UINT{kCmdOpenSimBranch},  UINT{kCmdCloseSimBranch},
                  UINT{kCmdSelectArrow},    UINT{kCmdEditModeToggle},
                  UINT{kCmdEditModeDirect}, UINT{kCmdEditModeTool},
                  UINT{kCmdUndo},           UINT{kCmdRedo},
                  UINT{kCmdProperties},     UINT{kCmdInsertActionLine}}) {
    MapCommand(id, [this, id] {
      if (!EditorCommand(id, nullptr)) m_core.ExecuteCommand(id);
    });
    MapUpdateCommandUI(id, [this, id](CCmdUI* ui) {
      CChartCommandState state;
      if (!EditorCommand(id, &state)) m_core.GetCommandState(id, state);
      ui->Enable(state.enabled ? TRUE : FALSE);
      ui->SetCheck(state.check);
    });
  }
  for (UINT id : {32793u, 32794u, 32795u, 32796u, 32797u, 32905u, 32906u, 32907u, 32908u, 32909u}) {
    MapCommand(id, [this, id] { m_core.RunConditionCommand(id); });
    MapUpdateCommandUI(id, [this, id](CCmdUI* ui) {
      ui->Enable(m_core.GetConditionCommandState(id).enabled ? TRUE : FALSE);
      ui->SetCheck(m_core.GetConditionCommandState(id).check);
    });
  }
  MapMoreCommands();
  MapCommand(kCmdGoTo, [this] { OnGoTo(); });
  // Enabled while no in-place editor is open.
  MapUpdateCommandUI(kCmdGoTo, [this](CCmdUI* ui) { ui->Enable(m_core.HasTextEdit() ? FALSE : TRUE); });
}

CTqView::~CTqView() {
  // The numbering dialog goes with its view, at once.
  m_closing = true;
  m_numbers.reset();
  m_retired.clear();
  m_dropTarget.Revoke();
  attachment.reset();
  // The drawing information may outlive the view in the hands of others.
  if (m_info != nullptr) m_info->SetGrView(nullptr);
  CTqView* self = this;
  g_activeChartView.compare_exchange_strong(self, nullptr);
  m_tooltip.DestroyWindow();
  DestroyWindow();
}

CTqView* CTqView::GetActiveTqView() {
  // The active block window's active view when it is a chart view, else
  // the first chart view of its main pane in it (the overview panes of its
  // interface bar are chart views too).
  auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
  if (CMDIChildWnd* frame = main != nullptr ? main->MDIGetActive() : nullptr) {
    if (auto* view = dynamic_cast<CTqView*>(frame->GetActiveView())) return view;
    // A main view the window keeps hidden for later is not the one shown.
    CTqView* hidden = nullptr;
    for (CWnd* window : CWindowIterator(frame))
      if (auto* view = dynamic_cast<CTqView*>(window);
          view != nullptr && view->Core().GetPane() == kPaneMain) {
        if (view->IsWindowVisible()) return view;
        if (hidden == nullptr) hidden = view;
      }
    return hidden;
  }
  // Without block windows: the chart view that had the focus last.
  return g_activeChartView.load();
}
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
  conditions.hold = [this] { return HoldControls(); };
  m_attachControl = drawing.attachControl;
  m_applyControl = drawing.applyControl;
  m_detachControl = drawing.detachControl;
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
  m_core.RefillOperandTable();
  CZemView::OnInitialUpdate();
  m_core.Coordinates().MeasureDevice();
  m_core.TakeInitialChain();
  // The drop target takes the formats known when it is registered.
  if (GetSafeHwnd() != 0) {
    for (int format = 0; format < kClipFormatCount; ++format) ChartClipFormatId(format);
    RegisterDropTarget(m_dropTarget);
  }
  if (GetSafeHwnd() != 0) tk::ui::WatchRedrawRequests(GetSafeHwnd(), [this](const RECT* rect) { RedrawRequested(rect); });
  if (!m_hasTooltip && GetSafeHwnd() != 0 && m_tooltip.Create(this))
    m_hasTooltip = m_tooltip.AddTool(this, LPSTR_TEXTCALLBACK) != FALSE;
}

void CTqView::DragEntered() {
  BringToTop();
  m_core.DragHoverReset();
}

void CTqView::DragMoved(CPoint client, bool inside) {
  if (m_core.GetPane() != kPaneTreeOverview) return;
  // A drag resting on a collapsed row opens it. The desktop reports a drag
  // only when it moves, so a timer asks again while it rests.
  if (!inside) {
    KillTimer(kHoverTimer);
    m_core.DragHoverReset();
    return;
  }
  m_hoverPoint = client;
  HoverTick();
  SetTimer(kHoverTimer, kHoverTimerMs);
}

void CTqView::HoverTick() {
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                       .count();
  if (m_core.DragHover(now, m_hoverPoint)) RedrawNow();
}

int CTqView::CViewDragSource::DoDragDrop(const CMemoryClipStore& data, int allowedEffects) {
  ++g_dragsRunning;
  const int effect = m_source.DoDragDrop(data, allowedEffects);
  --g_dragsRunning;
  // Still in the active block window (no drop brought up another): the
  // focus is back in the view.
  if (m_view.GetSafeHwnd() != 0 && GetActiveTqView() == &m_view && CWnd::GetFocus() != &m_view)
    m_view.SetFocus();
  return effect;
}

void CTqView::BringToTop() {
  // The block window of the view comes to the top of the main window.
  if (auto* child = dynamic_cast<CMDIChildWnd*>(GetParentFrame()); child != nullptr) child->MDIActivate();
}

CLObject* CTqView::GoTo(const std::string& text) {
  CLObject* object = m_core.FindGoToObject(text, this);
  return ShowGoToObject(object) ? object : nullptr;
}

bool CTqView::ShowGoToObject(CLObject* object) {
  if (object == nullptr || !m_core.GoToObject(object)) {
    CTqError(kErrGoToNothing, 0, 3);
    return false;
  }
  return true;
}

void CTqView::OnGoTo() {
  CGotoDlg dialog;
  if (dialog.DoModal(this) != IDOK) return;
  if (onGoTo)
    onGoTo(dialog.GetText());
  else
    GoTo(dialog.GetText());
}

void CTqView::SetSearchMatch(CLObject* object, const CSearchPos& match) {
  m_searchMatchObject = object;
  m_searchMatch = match;
}

void CTqView::DescribeSelection(CLObject* object, CSearchPos& pos, BOOL, int) {
  // The open editor's selection is the view's text selection.
  if (m_core.HasTextEdit()) {
    CGrObj* focus = m_core.GetFocusFigure();
    if (focus != nullptr && focus->GetModelObject() == object) {
      m_core.ExecuteOnObject(object, pos);
      return;
    }
  }
  const bool marked = object != nullptr && object == m_searchMatchObject && !m_searchInvalid &&
                      m_searchMatch.length > 0 && GetSelectedModelObject() == object;
  if (!marked) {
    pos.length = 0;
    return;
  }
  pos.field = m_searchMatch.field;
  pos.character = m_searchMatch.character;
  pos.length = m_searchMatch.length;
}

void CTqView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) {
  const int code = static_cast<int>(hint);
  CLObject* object = reinterpret_cast<CLObject*>(hintObject);
  m_searchInvalid = true;
  if (CChartViewCore::HintBuilds(code)) {
    // An overview pane behind another tab lets go of its figures and
    // builds them when its tab shows.
    if (m_core.GetPane() != kPaneMain && GetSafeHwnd() != 0 && !IsWindowVisible()) {
      m_core.ReleaseFigures();
      m_buildWhenShown = true;
      return;
    }
    std::optional<CLayoutTimer> timer;
    if (m_core.GetPane() == kPaneMain) timer.emplace();
    CZemView::OnUpdate(sender, hint, hintObject);  // builds through RecalcLayout, keeps the controls in use
    m_core.OnUpdate(code, object, true);
  } else {
    m_core.OnUpdate(code, object, false);
  }
  if (m_elementCondition != nullptr) ApplyPendingElement();
}

void CTqView::OnShowWindow(BOOL show, UINT) {
  if (show == FALSE || !m_buildWhenShown) return;
  m_buildWhenShown = false;
  OnUpdate(nullptr, kHintModelChanged, nullptr);
}

void CTqView::OnPrepareDC(CDC* dc, CPrintInfo*) { m_core.PrepareDC(*dc); }

void CTqView::OnPaint() {
  // The sites follow a scroll or a zoom before the controls draw (a moved
  // site asks for the whole view once more).
  PlaceControls();
  CPaintDC paint(this);
  CRect update = paint.m_rcPaint;
  CRect client;
  GetClientRect(&client);
  if (update.IsRectEmpty()) update = client;
  if (client.IsRectEmpty()) return;
  CDC& screen = paint.dc();
  CDC memory, shown;
  if (!memory.CreateCompatibleDC(&screen) || !shown.CreateCompatibleDC(&screen)) return;
  if (m_bitmapSize != client.Size()) {
    m_bitmap = CBitmap();
    m_shown = CBitmap();
    m_bitmapKept = false;
    if (!m_bitmap.CreateUploadBitmap(screen, client.Width(), client.Height()) ||
        !m_shown.CreateDisplayBitmap(screen, client.Width(), client.Height()))
      return;
    m_bitmapSize = client.Size();
  }
  // Drawn again: the damage and what was asked for; after a scroll only
  // what the kept picture lacks (the rest of its damage is the scroll's);
  // all of it when there is no picture.
  CRect draw = client;
  if (m_bitmapKept && m_scrolled && ShiftKeptBitmap()) {
    draw.IntersectRect(&m_redraw, &client);
  } else if (m_bitmapKept && m_shift == CPoint(0, 0)) {
    CRect asked;
    asked.IntersectRect(&m_redraw, &client);
    draw = update;
    if (!asked.IsRectEmpty()) draw.UnionRect(&draw, &asked);
  }
  m_bitmapKept = true;
  m_scrolled = false;
  m_redraw.SetRectEmpty();
  m_shift = CPoint(0, 0);
  memory.SelectObject(&m_bitmap);
  shown.SelectObject(&m_shown);
  if (!draw.IsRectEmpty()) {
    memory.IntersectClipRect(&draw);
    CGrDrawInfo* info = m_core.GetDrawInfo();
    if (info != nullptr)
      memory.FillRect(&draw, info->GetBrush(kBrushBackground));
    else
      memory.FillSolidRect(&draw, RGB(255, 255, 255));
    OnPrepareDC(&memory);
    DrawFigures([&] { OnDraw(&memory); });
    // The picture is shown pixel for pixel.
    memory.SetMapMode(MM_TEXT);
    memory.SetViewportOrg(0, 0);
    memory.SetWindowOrg(0, 0);
    shown.BitBlt(draw.left, draw.top, draw.Width(), draw.Height(), &memory, draw.left, draw.top, SRCCOPY);
  }
  screen.BitBlt(update.left, update.top, update.Width(), update.Height(), &shown, update.left, update.top, SRCCOPY);
  // The band and a tool's feedback lie over the chart, not in its picture.
  if (!m_band.IsRectEmpty()) screen.DrawFocusRect(&m_band);
  // Only a waiting tool draws a line to the pointer (asking the display
  // where it is takes a round trip).
  m_feedback = m_core.GetPendingCommand() != nullptr ? m_core.GetToolFeedback(GetCursorClient())
                                                     : CChartViewCore::CToolFeedback{};
  if (m_feedback.points.size() > 1) {
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CDCStateGuard keep(screen);
    screen.SelectObject(&pen);
    for (int line = 0; line < (m_feedback.doubled ? 2 : 1); ++line) {
      const int dy = line * 4;
      screen.MoveTo(m_feedback.points.front().x, m_feedback.points.front().y + dy);
      for (size_t i = 1; i < m_feedback.points.size(); ++i)
        screen.LineTo(m_feedback.points[i].x, m_feedback.points[i].y + dy);
    }
  }
}

bool CTqView::ShiftKeptBitmap() {
  return m_shift == CPoint(0, 0) || m_shown.ScrollContents(-m_shift.x, -m_shift.y) != FALSE;
}

void CTqView::RedrawRequested(const RECT* rect) {
  if (rect == nullptr) {
    if (!m_holdWholeRedraw) m_bitmapKept = false;
    return;
  }
  CRect asked(*rect);
  asked.NormalizeRect();
  if (m_redraw.IsRectEmpty())
    m_redraw = asked;
  else
    m_redraw.UnionRect(&m_redraw, &asked);
}

BOOL CTqView::OnScrollBy(CSize device, BOOL doScroll) {
  const CPoint before = GetDeviceScrollPosition();
  const BOOL moves = CZemView::OnScrollBy(device, doScroll);
  const CPoint after = GetDeviceScrollPosition();
  const int dx = after.x - before.x, dy = after.y - before.y;
  if ((dx == 0 && dy == 0) || !m_bitmapKept) return moves;
  // The picture kept moves with the chart; what comes into view is drawn.
  CRect client;
  GetClientRect(&client);
  m_shift = CPoint(m_shift.x + dx, m_shift.y + dy);
  m_scrolled = true;
  if (!m_redraw.IsRectEmpty()) m_redraw.OffsetRect(-dx, -dy);
  // A few pixels more along the former edge, where lines ended at the view.
  constexpr int kSeam = 3;
  CRect strip;
  if (dx > 0) strip = CRect(client.right - dx - kSeam, client.top, client.right, client.bottom);
  if (dx < 0) strip = CRect(client.left, client.top, client.left - dx + kSeam, client.bottom);
  if (!strip.IsRectEmpty()) RedrawRequested(&strip);
  strip.SetRectEmpty();
  if (dy > 0) strip = CRect(client.left, client.bottom - dy - kSeam, client.right, client.bottom);
  if (dy < 0) strip = CRect(client.left, client.top, client.right, client.top - dy + kSeam);
  if (!strip.IsRectEmpty()) RedrawRequested(&strip);
  return moves;
}

void CTqView::OnDraw(CDC* dc) {
  // A condition's figure draws its control; the controls of no figure
  // (held across a relayout) are drawn over the chart.
  m_core.Draw(*dc);
  DrawControls(dc, false);
}

void CTqView::OnSize(UINT type, int cx, int cy) {
  CZemView::OnSize(type, cx, cy);
  m_core.OnSize();
}

void CTqView::OnHScroll(UINT code, UINT pos, CWnd* bar) {
  m_core.StopStatusRequests();
  CZemView::OnHScroll(code, pos, bar);
  OnScrolledKeepingPicture();
  if (ScrollEnds(code)) m_core.RestartStatusTimer();
}

void CTqView::OnVScroll(UINT code, UINT pos, CWnd* bar) {
  m_core.StopStatusRequests();
  CZemView::OnVScroll(code, pos, bar);
  OnScrolledKeepingPicture();
  if (ScrollEnds(code)) m_core.RestartStatusTimer();
}

void CTqView::OnScrolledKeepingPicture() {
  // The chart's figures draw the same wherever the view shows them, so the
  // picture kept moves with a scroll and only what comes into view is drawn
  // (OnScrollBy). The overview's rows frame themselves by what is visible:
  // it is drawn anew.
  m_holdWholeRedraw = m_bitmapKept && m_core.GetViewKind() != ITqView::kOverview;
  m_core.OnScrolled();
  m_holdWholeRedraw = false;
}

BOOL CTqView::OnMouseWheel(UINT, short delta, CPoint) {
  int lines = m_core.OnMouseWheel(delta);
  if (lines == 0) return TRUE;
  // The bar shows where the lines end.
  const tk::ui::ScrollBarsHeld held(*this);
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
  if (m_core.GetPane() != kPaneMain && SwitchMainPaneAt(point, flags)) return;
  m_core.OnLButtonDown(point, Modifiers());
  CZemView::OnLButtonDown(flags, point);
}

void CTqView::DropEnded() {
  if (m_core.GetPane() == kPaneTreeOverview && GetSafeHwnd() != 0) PostMessage(kMsgFollowMarkedRow, 0, 0);
}

void CTqView::SwitchMainPaneFor(const CGrObj* figure, CLObject* object) {
  if (figure == nullptr || object == nullptr || !onSwitchMainPane) return;
  const int kind = CChartViewCore::MainPaneKindFor(figure, mainPaneKind ? mainPaneKind() : 0,
                                                   chainViewFlag && chainViewFlag());
  onSwitchMainPane(kind, object);
}

bool CTqView::SwitchMainPaneAt(CPoint point, UINT flags) {
  CGrObj* figure = m_core.HitTest(point, true);
  if (figure == nullptr) return false;
  // A tree row takes its own clicks (its button, its caption with a key).
  if (m_core.GetPane() == kPaneTreeOverview) {
    const CPoint units = m_core.Coordinates().DeviceToLogical(point);
    if (figure->ClickAt(flags & (MK_SHIFT | MK_CONTROL), units.x, units.y, &m_core)) {
      Invalidate(nullptr, false);
      return true;
    }
  }
  const CGrObj* item = CChartViewCore::OutermostItem(figure);
  CLObject* object = figure->GetModelObject() != nullptr ? figure->GetModelObject() : item->GetModelObject();
  SwitchMainPaneFor(figure, object);
  return false;
}

void CTqView::OnLButtonUp(UINT flags, CPoint point) {
  if (m_openOnRelease) {
    // The release of a double click opens the object, nothing else.
    m_openOnRelease = false;
    ::ReleaseCapture();
    OpenSelectedObject();
    return;
  }
  m_core.OnLButtonUp(point, Modifiers());
  CZemView::OnLButtonUp(flags, point);
}

void CTqView::OnLButtonDblClk(UINT flags, CPoint point) {
  if (m_core.GetPane() == kPaneChainOverview) return;
  CLObject* object = m_core.OnLButtonDblClk(point);
  if (object != nullptr && object->GetType() == kTypeStep) {
    if (onOpenStep) onOpenStep(static_cast<CNode*>(object)->GetNumber());
  } else if (object != nullptr) {
    SetCapture();
    m_openOnRelease = true;
  }
  CZemView::OnLButtonDblClk(flags, point);
}

void CTqView::OpenSelectedObject() {
  const std::vector<CGrObj*>& selected = m_core.Selection().GetFigures();
  if (selected.size() != 1 || selected.front()->GetModelObject() == nullptr) return;
  if (openCalledBlock && openCalledBlock(selected.front()->GetModelObject())) return;
  PostMessage(kMsgCrossReferenceJump, 0, 0);
}

void CTqView::OnKeyDown(UINT vk, UINT repeat, UINT flags) {
  if (vk == VK_INSERT && Modifiers() == 0) {
    if (insertMode && setInsertMode) setInsertMode(!insertMode());
    return;
  }
  m_core.OnKeyDown(vk, Modifiers(), repeat, flags);
  // The tree overview's main pane follows the focus the key moved.
  if (m_core.GetPane() == kPaneTreeOverview)
    if (CGrObj* focus = m_core.GetFocusFigure(); focus != nullptr && focus->GetModelObject() != nullptr)
      SwitchMainPaneFor(focus, focus->GetModelObject());
  CZemView::OnKeyDown(vk, repeat, flags);
}

void CTqView::OnChar(UINT ch, UINT repeat, UINT flags) {
  const bool printable = ch > 0x20 && ch != 0x7F;
  if (printable && m_core.BeginEditByTyping(ch) && m_editor != nullptr) {
    m_editor->InsertTyped(ch);
    return;
  }
  CZemView::OnChar(ch, repeat, flags);
}

void CTqView::OnRButtonDown(UINT flags, CPoint point) {
  if (m_core.GetPane() == kPaneChainOverview) return;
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
  // A condition's menu starts with the menu of its language, named by that
  // menu's first item.
  if (menu.languageMenuId != 0) {
    auto sub = std::make_unique<CMenu>();
    std::string title;
    if (sub->LoadPopupMenu(menu.languageMenuId, 0, &title)) popup.InsertPopup(0, std::move(sub), title);
  }
  CPoint at = menu.at;
  ClientToScreen(&at);
  // The tools of the document's other chart views end; while the menu is
  // open the commands know it.
  m_core.CancelToolsInAllViews(false);
  m_core.SetContextMenuOpen(true);
  popup.TrackPopupMenu(TPM_RIGHTBUTTON, at.x, at.y, this);
  m_core.SetContextMenuOpen(false);
}

void CTqView::OnMouseMove(UINT flags, CPoint point) {
  // A drag starts from the move that leaves the press's square.
  m_core.OnMouseMove(point, (flags & MK_LBUTTON) != 0);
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
  // The feedback line follows the pointer.
  if (!m_feedback.points.empty() || !m_core.GetToolFeedback(point).points.empty()) Invalidate(nullptr, false);
  CZemView::OnMouseMove(flags, point);
}

BOOL CTqView::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
  // A cursor switch (the wait cursor of a long step) keeps its cursor.
  if (CCursorSwitch::IsAnyActive()) return TRUE;
  // A condition control that asks for the text cursor over its operand.
  if (ShowControlCursor()) return TRUE;
  const ChartCursor cursor = m_core.CursorAt(GetCursorClient());
  switch (cursor) {
    case kCursorCross:
      ::SetCursor(::LoadCursor(IDC_CROSS));
      return TRUE;
    case kCursorIBeam:
      ::SetCursor(::LoadCursor(IDC_IBEAM));
      return TRUE;
    case kCursorKept:
      return TRUE;
    case kCursorAppStarting:
      ::SetCursor(::LoadCursor(IDC_APPSTARTING));
      return TRUE;
    case kCursorToolAllowed:
    case kCursorToolRefused: {
      CTqCommand* tool = m_core.GetPendingCommand();
      ::SetCursor(CommandCursor(tool != nullptr ? tool->GetToolKind() : -1, cursor == kCursorToolAllowed));
      return TRUE;
    }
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
  // The view with the focus draws in the active colours.
  m_core.SetActive(true);
  Invalidate(nullptr, true);
}

void CTqView::OnTimer(UINT_PTR id) {
  if (id == kHoverTimer) {
    HoverTick();
    return;
  }
  if (onTimer) onTimer(static_cast<UINT>(id));
}

bool CTqView::OnCmdMsg(UINT id, Query query, CCmdUI* ui) {
  // Switching the status display closes the numbering dialog first.
  if (id == kCmdToggleStatus && query == CCmdTarget::Query::execute && m_numbers) m_numbers->CloseDialog();
  // Undo and redo in a condition's open operand box act on its typing.
  if ((id == kCmdUndo || id == kCmdRedo) && m_zemEdit != nullptr && m_zemEdit->IsActive() &&
      m_zemEdit->CanUndoRedo(id == kCmdRedo)) {
    if (query == CCmdTarget::Query::execute) return m_zemEdit->UndoRedo(id == kCmdRedo);
    if (ui != nullptr) ui->Enable(TRUE);
    return true;
  }
  if ((id == kCmdNextPane || id == kCmdNextPane2) && focusCycle) {
    // Only with the keys in this view: another pane passes them on itself.
    bool inside = false;
    for (CWnd* w = CWnd::GetFocus(); w != nullptr && !inside; w = w->GetParent()) inside = w == this;
    if (!inside) return false;
    if (query == CCmdTarget::Query::execute) focusCycle(GetKeyState(VK_SHIFT) < 0);
    if (query == CCmdTarget::Query::update && ui != nullptr) ui->Enable(TRUE);
    return true;
  }
  if (CZemView::OnCmdMsg(id, query, ui)) return true;
  return documentCommands && documentCommands(id, query, ui);
}

void CTqView::MapMoreCommands() {
  for (UINT id :
       {UINT{kCmdInsertChain}, UINT{kCmdInsertPermCondition}, UINT{kCmdInsertPermCall}, UINT{kCmdDeleteChain},
        UINT{kCmdActivateMarked}, UINT{kCmdMarkTool}, UINT{kCmdAutoCompletion}, UINT{kCmdSupervisionU},
        UINT{kCmdSupervisionT}, UINT{kCmdCompareCall}, UINT{kCmdDeleteContents}, UINT{kCmdNextChain},
        UINT{kCmdPreviousChain}}) {
    MapCommand(id, [this, id] { m_core.ExecuteCommand(id); });
    MapUpdateCommandUI(id, [this, id](CCmdUI* ui) {
      CChartCommandState state;
      m_core.GetCommandState(id, state);
      ui->Enable(state.enabled ? TRUE : FALSE);
      ui->SetCheck(state.check);
    });
  }
  // The document's compile messages, one step forward or back.
  for (const int by : {+1, -1}) {
    const UINT id = by > 0 ? kCmdNextMessage : kCmdPreviousMessage;
    MapCommand(id, [this, by] { StepCompileMessage(by); });
    MapUpdateCommandUI(id, [this, by](CCmdUI* ui) {
      ui->Enable(compileMessages != nullptr && SteppedCompileMessage(*compileMessages, by) >= 0 ? TRUE : FALSE);
    });
  }
  // The background check has ended.
  MapCommand(kCmdCheckDone, [this] {
    if (updateAllViews) updateAllViews(kHintCheckDone);
  });
  MapUpdateCommandUI(kCmdCheckDone, [](CCmdUI* ui) { ui->Enable(TRUE); });
  // The context menu at the keyboard's place.
  MapCommand(kCmdContextMenuKey, [this] { OnContextMenu(this, CPoint(-1, -1)); });
  MapUpdateCommandUI(kCmdContextMenuKey, [](CCmdUI* ui) { ui->Enable(TRUE); });
  MapCommand(kCmdNumbering, [this] { OpenNumbering(); });
  MapUpdateCommandUI(kCmdNumbering,
                     [this](CCmdUI* ui) { ui->Enable(m_core.CanOpenNumbering() ? TRUE : FALSE); });
  // Completion on request runs in the open editor.
  MapCommand(kCmdCompleteOperand, [this] {
    CChartCommandState state;
    m_core.GetCommandState(kCmdCompleteOperand, state);
    if (state.enabled && m_editor != nullptr) m_editor->DetectOperand(true);
  });
  MapUpdateCommandUI(kCmdCompleteOperand, [this](CCmdUI* ui) {
    CChartCommandState state;
    m_core.GetCommandState(kCmdCompleteOperand, state);
    ui->Enable(state.enabled && m_editor != nullptr ? TRUE : FALSE);
  });
}

int SteppedCompileMessage(IViewCompileMessages& messages, int by) {
  const int target = messages.SelectedMessage() + by;
  return target >= 0 && target < messages.MessageCount() ? target : -1;
}

void CTqView::StepCompileMessage(int by) {
  if (compileMessages == nullptr) return;
  if (const int target = SteppedCompileMessage(*compileMessages, by); target >= 0)
    compileMessages->GoToMessage(target, this);
}

bool CTqView::EditorCommand(UINT id, CChartCommandState* state) {
  if (m_editor == nullptr || (id != kCmdCopy && id != kCmdCut && id != kCmdPaste && id != kCmdDelete))
    return false;
  // While the editor is open the clipboard commands and Delete work on its
  // text, never on the chart's selection.
  int start = 0, end = 0;
  m_editor->GetSel(start, end);
  const bool readOnly = (m_editor->GetStyle() & CEdit::ES_READONLY) != 0;
  if (state != nullptr) {
    state->enabled = id == kCmdPaste ? !readOnly : start != end && (id == kCmdCopy || !readOnly);
    return true;
  }
  switch (id) {
    case kCmdCopy:
      m_editor->Copy();
      break;
    case kCmdCut:
      if (!readOnly) m_editor->Cut();
      break;
    case kCmdPaste:
      if (!readOnly) m_editor->Paste();
      break;
    default:
      if (!readOnly) m_editor->Clear();
      break;
  }
  return true;
}

void CTqView::OpenNumbering() {
  if (!m_core.CanOpenNumbering()) return;
  if (!m_numbers) m_numbers = std::make_unique<CNumbers>();
  try {
    m_numbers->ShowDialog(this);
  } catch (...) {
    if (!m_numbers->GetDialog()) m_numbers.reset();
    throw;
  }
  if (!m_numbers->GetDialog()) m_numbers.reset();
}

void CTqView::RetireWindow(tk::ui::WndPtr<CWnd> window) {
  if (window && window->GetSafeHwnd()) window->ShowWindow(SW_HIDE);
  if (m_closing || !GetSafeHwnd()) return;  // goes now
  m_retired.push_back(std::move(window));
  PostMessage(kMsgReleaseRetired, 0, 0);
}

void CTqView::ReleaseRetired() {
  m_retired.clear();
  if (m_numbers && !m_numbers->GetDialog()) m_numbers.reset();
}

BOOL CTqView::PreTranslateMessage(MSG* msg) {
  const bool key = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN || msg->message == WM_CHAR;
  // Also the keys of the view's in-place editors and hosted controls.
  if (!key || !conditionAccelerators) return FALSE;
  const HACCEL table = conditionAccelerators();
  return table != 0 && TranslateAccelerator(m_hWnd, table, msg) != 0;
}

void CTqView::LayoutSoon() {
  if (m_layoutPosted || m_closing || !GetSafeHwnd()) return;
  m_layoutPosted = PostMessage(kMsgLayoutSoon, 0, 0) != FALSE;
}

LRESULT CTqView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kMsgLayoutSoon) {
    m_layoutPosted = false;
    OnUpdate(nullptr, 2, nullptr);
    Invalidate(nullptr, FALSE);
    return 0;
  }
  if (message == kMsgReleaseRetired) {
    ReleaseRetired();
    return 0;
  }
  if (message == kMsgFollowMarkedRow) {
    // The view that started the drag may be the main pane: it stays until
    // its drag returned.
    if (g_dragsRunning > 0) {
      PostMessage(kMsgFollowMarkedRow, 0, 0);
      return 0;
    }
    CTreeOverViewRows* rows = m_core.GetTreeRows();
    if (CGrListItem* marked = rows != nullptr ? rows->FindMarkedFigure() : nullptr)
      SwitchMainPaneFor(marked, marked->GetModelObject());
    return 0;
  }
  if (message == kMsgCrossReferenceJump) {
    if (onCrossReferenceJump) onCrossReferenceJump();
    return 0;
  }
  if (message == WM_SYSCOLORCHANGE) {
    m_bitmapKept = false;
    m_core.ReloadDrawSettings();
    return 0;
  }
  if (message == WM_HELPHITTEST) return static_cast<LRESULT>(m_core.HelpHitTest(PointOf(lParam)));
  if (message == WM_COMMANDHELP) {
    // F1: the help of the focus figure; nothing without one.
    const DWORD context = m_core.GetObjectHelp();
    if (context == 0 || !onHelp) return FALSE;
    onHelp(context);
    return TRUE;
  }
  if (message == kMsgPlaceEditorCaret) {
    PlaceCaretNow(reinterpret_cast<const CTqEdit*>(wParam), PointOf(lParam));
    return 0;
  }
  if (message == kMsgInPlaceEditKey) {
    if (m_editor != nullptr) m_core.OnEditKey(static_cast<unsigned>(wParam));
    return 0;
  }
  // The editor's typing is recorded for undo, so is a condition's operand
  // box's; an editor that grows follows its text.
  if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE && m_editor != nullptr &&
      LOWORD(wParam) == m_editor->GetDlgCtrlID()) {
    m_core.OnEditorTextChanged();
    m_core.OnEditorChanged();
  }
  if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE && m_zemEdit != nullptr &&
      static_cast<HWND>(lParam) == m_zemEdit->GetHwnd())
    m_zemEdit->OnChange();
  if (message == WM_COMMAND && HIWORD(wParam) == EN_MAXTEXT && m_editor != nullptr &&
      LOWORD(wParam) == m_editor->GetDlgCtrlID()) {
    m_core.OnEditorFull();
    return 0;
  }
  return CZemView::WindowProc(message, wParam, lParam);
}

void CTqView::OnKillFocus(CWnd* newWnd) {
  CZemView::OnKillFocus(newWnd);
  // The focus in a window of the view (its in-place editor, a condition
  // control) keeps it active; elsewhere it takes the inactive colours.
  bool inside = false;
  for (CWnd* w = newWnd; w != nullptr && !inside; w = w->GetParent()) inside = w == this;
  if (!inside && !m_closing) m_core.SetActive(false);
  Invalidate(nullptr, true);
}

// ---- IChartWindow -----------------------------------------------------------------------------

bool CTqView::OpenTextEditor(const CTextEditor& editor) {
  if (GetSafeHwnd() == 0) return false;
  CloseTextEditor();
  auto edit = std::make_unique<CTqEdit>();
  edit->SetOperandDetection(m_core.EditsOperandText(), operandChooser);
  if (!edit->Open(this, editor.rect, editor.text, editor.font, editor.style, editor.maxChars)) return false;
  edit->SetOverwrite(insertMode && !insertMode());
  edit->onOverwriteChanged = [this](bool overwrite) {
    if (setInsertMode) setInsertMode(!overwrite);
  };
  edit->onContextMenu = [this](bool open) { m_core.SetContextMenuOpen(open); };
  edit->onDoubleClick = [this](CPoint) { OnLButtonUpCall(); };
  if (editor.autoSize) edit->SetEventMask(edit->GetEventMask() | ENM_CHANGE);
  m_editor = std::move(edit);
  return true;
}

void CTqView::MoveTextEditor(const CRect& rect) {
  if (m_editor == nullptr || m_editor->GetSafeHwnd() == 0) return;
  m_editor->MoveWindow(&rect, TRUE);
  m_editor->ShowWindow(SW_SHOW);
  // The text again, so that it shows from its first line in the larger
  // window; the caret stays where the user types.
  int start = 0, end = 0;
  m_editor->GetSel(start, end);
  m_editor->SetText(m_editor->GetText());
  m_editor->SetSel(start, end);
  m_editor->ShowPosition(0);
}

void CTqView::OnLButtonUpCall() {
  // The editor sits over the selected object's text: the block that object
  // calls opens; an object that calls none is refused.
  const std::vector<CGrObj*>& selected = m_core.Selection().GetFigures();
  CLObject* object = selected.size() == 1 ? selected.front()->GetModelObject() : nullptr;
  if (object == nullptr || !openCalledBlock || !openCalledBlock(object)) ::MessageBeep(kBeepQuestion);
}

std::string CTqView::GetEditorText() { return m_editor != nullptr ? m_editor->GetText() : std::string(); }

void CTqView::SetEditorText(const std::string& text) {
  if (m_editor == nullptr) return;
  m_editor->SetText(text);
  // The caret at the end (positions past the end stop there).
  m_editor->SetSel(1 << 30, 1 << 30);
}

void CTqView::GetEditorSelection(long& start, long& end) {
  int from = 0, to = 0;
  if (m_editor != nullptr) m_editor->GetSel(from, to);
  start = from;
  end = to;
}

void CTqView::SetEditorSelection(long start, long end) {
  if (m_editor == nullptr) return;
  if (start < 0)
    m_editor->SetSel(1 << 30, 1 << 30);
  else
    m_editor->SetSel(static_cast<int>(start), static_cast<int>(end));
}

void CTqView::PlaceEditorCaretAt(CPoint device) {
  if (m_editor == nullptr) return;
  // The editor just opened knows where its characters lie only once it is
  // laid out.
  PostMessage(kMsgPlaceEditorCaret, reinterpret_cast<WPARAM>(m_editor.get()), MAKELPARAM(device.x, device.y));
}

void CTqView::PlaceCaretNow(const CTqEdit* editor, CPoint device) {
  // Only the editor it was meant for, while it is open.
  if (m_editor == nullptr || m_editor.get() != editor) return;
  CPoint at = device;
  ClientToScreen(&at);
  m_editor->ScreenToClient(&at);
  const int index = m_editor->CharFromPos(at);
  if (index >= 0) m_editor->SetSel(index, index);
}

void CTqView::FocusTextEditor() {
  if (m_editor != nullptr) m_editor->SetFocus();
}

void CTqView::CloseTextEditor() {
  if (m_editor == nullptr) return;
  const bool hadFocus = CWnd::GetFocus() == m_editor.get();
  std::unique_ptr<CTqEdit> editor = std::move(m_editor);
  editor->DestroyWindow();
  if (hadFocus && GetSafeHwnd() != 0) SetFocus();
}

void CTqView::ToolFeedbackChanged() { Invalidate(nullptr, false); }

ITrackWindow* CTqView::GetTrackWindow() { return m_trackLoop.get(); }

bool CTqView::DetectDrag(CPoint device) {
  if (GetSafeHwnd() == 0) return false;
  CRect square(device.x - kDragSquare, device.y - kDragSquare, device.x + kDragSquare,
               device.y + kDragSquare);
  square.left = std::max<LONG>(square.left, 0);
  square.top = std::max<LONG>(square.top, 0);
  CZemView::SetCapture();
  // Input reaches the windows also from inside the toolkit's pumping: a
  // key that takes this view away ends the detection first (EndLocalLoop
  // takes the capture), so the loop looks at the capture after each pump.
  const HWND self = GetSafeHwnd();
  MSG msg;
  while (::GetCapture() == self) {
    if (!::PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    if (::GetCapture() != self || EndsDragDetection(msg)) break;
    ::PeekMessage(&msg, 0, 0, 0, PM_REMOVE);
    ::DispatchMessage(&msg);
    if (msg.message == WM_MOUSEMOVE && msg.hwnd == self && !square.PtInRect(PointOf(msg.lParam))) {
      if (::GetCapture() != self) return false;
      ::ReleaseCapture();
      return true;
    }
  }
  if (::GetCapture() == self) ::ReleaseCapture();
  return false;
}

bool CTqView::EndLocalLoop(std::function<void()> afterwards) {
  if (!m_core.InLocalLoop()) return false;
  // What came earlier while the loop ran comes first.
  if (m_afterLocalLoop)
    m_afterLocalLoop = [first = std::move(m_afterLocalLoop), next = std::move(afterwards)] {
      first();
      next();
    };
  else
    m_afterLocalLoop = std::move(afterwards);
  if (GetSafeHwnd() != 0 && ::GetCapture() == GetSafeHwnd()) ::ReleaseCapture();
  return true;
}

void CTqView::LocalLoopEnded() {
  std::function<void()> afterwards = std::move(m_afterLocalLoop);
  m_afterLocalLoop = nullptr;
  if (afterwards) afterwards();
}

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
