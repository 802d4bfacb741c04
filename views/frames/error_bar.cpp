#include "views/frames/error_bar.h"

#include "online/views/error_view.h"
#include "platform/draw/dc.h"
#include "platform/ui/key_state.h"
#include "views/frames/frame_common.h"
#include "views/frames/frame_doc.h"

namespace {

using detail::ResourceText;

constexpr const char* kShellTitles[] = {"Schnittstelle", "Operanden", "Querverweise",
                                        "Querverweise (Stellen)"};

// A list view of the bar that is not built yet: its title and a text saying so.
class CBarShellView : public CWnd {
 public:
  explicit CBarShellView(std::string title) : m_title(std::move(title)) {}
  void OnDraw(CDC* dc) override {
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, RGB(255, 255, 255));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(96, 96, 96));
    std::string text =
        ResourceText(IDS_BAR_SHELL_EMPTY, "%s: diese Liste wird gezeigt, sobald ihre Ansicht gebaut ist.");
    if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, m_title);
    dc->TextOut(8, 8, text);
  }
  void OnSize(UINT, int, int) override { Invalidate(); }
  void OnLButtonDown(UINT, CPoint) override { SetFocus(); }

 private:
  std::string m_title;
};

}  // namespace

CErrorBar::CErrorBar() = default;
CErrorBar::~CErrorBar() {
  DestroyWindow();
  if (m_list) m_list->RemoveClient(&m_client);
}

BOOL CErrorBar::CreateBar(CFrameWnd* frame, CActivateSvr* activationList) {
  if (!Create(frame, ResourceText(IDS_OUTPUT_BAR_TITLE, "Ausgaben"), kBarId, CSize(600, 140))) return FALSE;
  m_tabs = tk::ui::MakeWnd<CTabWnd>();
  CRect client;
  GetClientRect(&client);
  if (!m_tabs->Create(this, client, 0xE900)) return FALSE;
  auto errorView = tk::ui::MakeWnd<CErrorView>(m_model);
  if (!errorView->Create(m_tabs.get(), CRect(), WS_CHILD | WS_VISIBLE, 1001)) return FALSE;
  m_tabs->AddTab(errorView.get(), CErrorViewModel::Title());
  m_views.push_back(std::move(errorView));
  for (int i = 0; i < kTabCount - 1; ++i) {
    const std::string title = ResourceText(IDS_BAR_SHELL_FIRST + static_cast<UINT>(i), kShellTitles[i]);
    auto shell = tk::ui::MakeWnd<CBarShellView>(title);
    if (!shell->Create(m_tabs.get(), CRect(), WS_CHILD | WS_VISIBLE, 1001)) return FALSE;
    m_tabs->AddTab(shell.get(), title);
    m_views.push_back(std::move(shell));
  }
  m_tabs->ActivateTab(0);
  m_list = activationList;
  if (m_list) m_list->AddClient(&m_client);
  return TRUE;
}

void CErrorBar::OnSize(UINT, int cx, int cy) {
  if (m_tabs && m_tabs->GetSafeHwnd()) m_tabs->MoveWindow(0, 0, cx, cy);
}

void CErrorBar::OnDestroy() {
  if (m_list) m_list->RemoveClient(&m_client);
  m_list = nullptr;
}

void CErrorBar::ShowBar(int how) {
  CFrameWnd* frame = GetDockingFrame();
  const bool show = how == 1 || (how == 2 && !IsWindowVisible());
  if (frame) frame->ShowControlBar(this, show ? TRUE : FALSE, FALSE);
  NotifyViews(0);
}

void CErrorBar::SelectTab(int n) {
  if (m_tabs && n >= 0 && n < m_tabs->GetTabCount() && n != m_tabs->GetActiveTab()) {
    m_tabs->ActivateTab(n);
    NotifyViews(7);
  }
}

int CErrorBar::GetCurrentTab() const { return m_tabs ? m_tabs->GetActiveTab() : -1; }
int CErrorBar::GetTabCount() const { return m_tabs ? m_tabs->GetTabCount() : 0; }
std::string CErrorBar::GetTabLabel(int n) const { return m_tabs ? m_tabs->GetTabLabel(n) : std::string(); }

CErrorView* CErrorBar::MessageView() const {
  return m_views.empty() ? nullptr : dynamic_cast<CErrorView*>(m_views.front().get());
}

void CErrorBar::SetDocument(IFrameDocument* doc) {
  m_doc = doc;
  NotifyViews(0);
}

void CErrorBar::NotifyViews(int code) {
  if (code != 0 && code != 1) return;
  m_model.SetList(m_doc ? m_doc->MessageList() : nullptr);
  m_model.SetHasResults(m_doc != nullptr);
  if (m_doc) m_model.SetDocument(m_doc->CompileState(), m_doc->Title(), m_doc->WarningLevel());
  if (CErrorView* view = MessageView()) view->Invalidate();
}

void CErrorBar::ActivateCurrentTab() {
  const int tab = GetCurrentTab();
  if (tab >= 0)
    if (CWnd* wnd = m_tabs->GetTabWnd(tab)) wnd->SetFocus();
}

BOOL CErrorBar::PreTranslateMessage(MSG* msg) {
  // Ctrl+Page Down/Up cycle the tabs, wrapping at the ends.
  if (msg->message == WM_KEYDOWN && (GetKeyState(VK_CONTROL) & 0x8000) && m_tabs && GetTabCount() > 0 &&
      (msg->wParam == VK_NEXT || msg->wParam == VK_PRIOR)) {
    const int n = GetTabCount();
    const int step = msg->wParam == VK_NEXT ? 1 : -1;
    const int current = GetCurrentTab();
    m_tabs->ActivateTab((current + step + n) % n);
    NotifyViews(7);
    return TRUE;
  }
  return CControlBar::PreTranslateMessage(msg);
}
