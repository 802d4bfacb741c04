/*
 * Fills a block window's pane with a chart view or a text view, and draws a title and a notice
 * while it has neither. CreateChartView and CreateTextView build the child, let the document
 * attach its content and keep the child only when both steps succeed. From then on the child
 * covers the pane, and size, focus and commands are passed on to it. Zoom and automatic fit are
 * kept here too: they can be set before a chart exists, go into it on creation and come back
 * through its zoom callback.
 */
#include "views/frames/frame_view.h"

#include <algorithm>

#include "platform/draw/dc.h"
#include "platform/resources/language_resources.h"
#include "platform/ui/app.h"
#include "views/chart/tq_view.h"
#include "views/frames/frame_doc.h"
#include "views/frames/main_frame.h"
#include "views/frames/tq_mdi_child_wnd.h"
#include "views/frames/view_kinds.h"
#include "views/ifx/view_ifx.h"
#include "views/text/text_views.h"

namespace {
// Fallback titles, indexed by kind - 1 like the string ids: kind 3 takes entry 2,
// "Operandentabelle", behind id 50972.
constexpr const char* kTitles[] = {"Übersicht",
                                   "Einzelkette",
                                   "Operandentabelle",
                                   "Schrittdetail",
                                   "Permanente Anweisungen",
                                   "Bausteineigenschaften",
                                   "Übersetzungsoptionen",
                                   "Schnittstelle"};
}  // namespace

CFrameView::CFrameView(int kind) : m_kind(kind) {}

CFrameView::~CFrameView() {
  // The children go while this object is still whole, because the chart's callbacks hold `this`
  // and write its members.
  m_chart.reset();
  m_text.reset();
}

bool CFrameView::CreateTextView(IFrameDocument& doc) {
  if (!IsTextViewKind(m_kind) || m_text) return false;
  tk::ui::WndPtr<CTqTextView> text = MakeTextView(m_kind);
  // The document is attached before the window is created, the reverse of CreateChartView. On a
  // failure m_text stays null, so OnDraw goes on showing the empty state.
  if (!text || !doc.AttachTextView(*text)) return false;
  CRect client;
  GetClientRect(&client);
  if (!text->Create(this, client, WS_CHILD | WS_VISIBLE, 1)) return false;
  text->OnInitialUpdate();
  m_text = std::move(text);
  return true;
}

bool CFrameView::CreateChartView(IFrameDocument& doc) {
  if (!IsChartViewKind(m_kind) || m_chart) return false;
  auto chart = tk::ui::MakeWnd<CTqView>(m_kind);
  CRect client;
  GetClientRect(&client);
  if (!chart->Create(this, client, WS_CHILD | WS_VISIBLE, 1) || !doc.AttachChartView(*chart)) return false;
  chart->OnInitialUpdate();
  // The stored fit and zoom go in before onZoomChanged is set, so handing them over does not call
  // back into this view or the zoom box.
  chart->Core().SetAutoFit(m_autoFit);
  chart->Core().ZoomTo(m_zoom);
  chart->onZoomChanged = [this](int zoom, bool autoFit) {
    m_zoom = zoom;
    m_autoFit = autoFit;
    // The zoom box shows the zoom of the active block window's view.
    auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    CFrameWnd* frame = GetParentFrame();
    // The new values are stored in any case; only the zoom box is left alone when another block
    // window is active.
    if (main != nullptr && frame != nullptr && main->MDIGetActive() == frame)
      main->SetZoomCombo(zoom, autoFit);
  };
  // The view's status texts go to the main frame's status bar.
  chart->onIdleText = [](UINT id) {
    auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (main == nullptr) return;
    if (id == 0)
      main->ClearIdleText();
    else
      main->SetIdleText(static_cast<int>(id), nullptr);
  };
  // The callback keeps a reference to the document, which must therefore outlive this chart view.
  chart->conditionAccelerators = [&doc] { return doc.ConditionAccelerators(); };
  chart->onHelp = [](DWORD context) {
    if (auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) main->WinHelp(context);
  };
  chart->onTitleChanged = [this] {
    if (auto* frame = dynamic_cast<CTqMDIChildWnd*>(GetParentFrame())) frame->UpdateTitle();
  };
  // The application's insert mode, which the interface editor shares.
  if (auto* modes = dynamic_cast<IIfxViewDocument*>(&doc)) {
    chart->insertMode = [modes] { return modes->AppendMode(); };
    chart->setInsertMode = [modes](bool insert) { modes->SetAppendMode(insert); };
  }
  // The block window switches after the click: this view goes with it.
  chart->onOpenStep = [this](int stepNumber) {
    if (CFrameWnd* frame = GetParentFrame())
      frame->PostMessage(CTqMDIChildWnd::kMsgShowStepDetail, static_cast<WPARAM>(stepNumber), 0);
  };
  chart->focusCycle = [this](bool back) {
    if (auto* frame = dynamic_cast<CTqMDIChildWnd*>(GetParentFrame())) frame->CyclePanes(back);
  };
  // Taken over last: until here m_chart is null, and a method called during the setup, such as
  // GetViewTitle, acts as without a chart.
  m_chart = std::move(chart);
  return true;
}

void CFrameView::OnSize(UINT, int cx, int cy) {
  if (m_chart) m_chart->MoveWindow(0, 0, cx, cy);
  if (m_text) m_text->MoveWindow(0, 0, cx, cy);
  Invalidate();
}

bool CFrameView::OnCmdMsg(UINT id, Query query, CCmdUI* ui) {
  if (m_chart && m_chart->OnCmdMsg(id, query, ui)) return true;
  if (m_text && m_text->OnCmdMsg(id, query, ui)) return true;
  return CView::OnCmdMsg(id, query, ui);
}

LRESULT CFrameView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The point in lParam needs no conversion, since the chart lies at 0,0 of this pane and both
  // share client coordinates.
  if ((message == WM_COMMANDHELP || message == WM_HELPHITTEST) && m_chart)
    return m_chart->SendMessage(message, wParam, lParam);
  return CView::WindowProc(message, wParam, lParam);
}

void CFrameView::OnSetFocus(CWnd*) {
  if (m_chart) m_chart->SetFocus();
  if (m_text) m_text->SetFocus();
}

std::string CFrameView::GetViewTitle() const {
  // The range test also guards the index into kTitles below.
  if (m_kind < kViewOverview || m_kind > kViewInterface) return {};
  // A chart view names what it shows: the chain, the step.
  if (m_chart) return m_chart->GetViewTitle();
  return tk::resources::AppResources()
      .LoadString(IDS_VIEW_TITLE_FIRST + static_cast<UINT>(m_kind - 1))
      .value_or(kTitles[m_kind - 1]);
}

std::string CFrameView::EmptyText() const {
  std::string text = tk::resources::AppResources()
                         .LoadString(IDS_VIEW_NOT_BUILT)
                         .value_or("%s: der Inhalt wird hier gezeigt, sobald diese Ansicht gebaut ist.");
  const std::string title = GetViewTitle();
  // Plain replacement of the first "%s", not formatting: other percent signs in the resource stay
  // as they are, and a text without "%s" is shown unchanged.
  if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, title);
  return text;
}

void CFrameView::SetZoom(int percent) {
  if (!m_chart) {
    // Without a chart the limits are applied here: 500 is stored as 400, 5 as 10.
    m_zoom = std::clamp(percent, kMinZoom, kMaxZoom);
    return;
  }
  m_chart->Core().ZoomTo(percent);
  // Read back, because the chart may have cut the requested percentage.
  m_zoom = m_chart->Core().Coordinates().GetZoom();
}

void CFrameView::SetAutoFit(bool on) {
  m_autoFit = on;
  if (!m_chart) return;
  m_chart->Core().SetAutoFit(on);
  // ZoomToFit changes the zoom, so it also refreshes m_zoom after the fit.
  if (on) ZoomToFit(false);
}

void CFrameView::ZoomToFit(bool widthOnly) {
  if (!m_chart) return;
  if (widthOnly)
    m_chart->Core().ZoomToFitWidth();
  else
    m_chart->Core().ZoomToFit();
  m_zoom = m_chart->Core().Coordinates().GetZoom();
}

std::array<LONG, 8> CFrameView::SavePosition() const {
  // A chart view writes its own record: its position and scroll besides.
  if (m_chart) return m_chart->Core().GetViewRecord();
  std::array<LONG, 8> words{};
  // Kind 3 at 150 % with automatic fit gives 3, 0, 0, 0, 0, 150, 1, 0; word 7 stays 0 for the
  // block window to fill.
  words[0] = m_kind;
  words[5] = m_zoom;
  words[6] = m_autoFit ? 1 : 0;
  return words;
}

void CFrameView::RestorePosition(const std::array<LONG, 8>& words) {
  if (m_chart) {
    CChartViewCore& core = m_chart->Core();
    core.ApplyViewState(words);
    m_zoom = core.Coordinates().GetZoom();
    m_autoFit = core.IsAutoFit();
    return;
  }
  // A zoom of 0 or less counts as not stored and leaves the current one.
  if (words[5] > 0) SetZoom(static_cast<int>(words[5]));
  SetAutoFit(words[6] != 0);
}

void CFrameView::OnPaint() {
  // The chart or text view lies over the whole pane, and the toolkit asks
  // this window to paint under it whenever it repaints (each scroll).
  if (m_chart || m_text) return;
  CView::OnPaint();
}

void CFrameView::OnDraw(CDC* dc) {
  if (m_chart || m_text) return;  // the view covers the pane
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, RGB(255, 255, 255));
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(RGB(0, 0, 0));
  dc->TextOut(16, 16,
              GetViewTitle() + "  (" + std::to_string(m_zoom) + " %" + (m_autoFit ? ", auto" : "") + ")");
  dc->SetTextColor(RGB(96, 96, 96));
  // The lower limits keep the rectangle at least one pixel wide and high in a tiny pane: a client
  // width of 20 gives right 17 against left 16.
  CRect text(16, 44, std::max(client.right - 16, 17), std::max(client.bottom - 16, 45));
  dc->DrawText(EmptyText(), &text, DT_LEFT | DT_WORDBREAK);
}
