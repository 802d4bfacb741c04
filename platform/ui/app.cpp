#include "platform/ui/app.h"

#include <wx/app.h>
#include <wx/aui/framemanager.h>
#include <wx/init.h>
#include <wx/timer.h>
#include <wx/wx.h>

#include <cstdio>
#include <cstdlib>

#include "platform/ui/data_exchange.h"
#include "platform/ui/frame.h"
#include "platform/ui/input_sync.h"
#include "platform/ui/message_queue.h"

namespace {
CWinApp* g_app = nullptr;
bool g_commandStatesStale = true;

// Events after which the command states may differ: all but a pointer that
// moves, paints and the loop's own (the docking manager's drawing and
// look-ups among them).
bool MayChangeCommandStates(const wxEvent& e) {
  const wxEventType type = e.GetEventType();
  return type != wxEVT_MOTION && type != wxEVT_ENTER_WINDOW && type != wxEVT_LEAVE_WINDOW &&
         type != wxEVT_PAINT && type != wxEVT_ERASE_BACKGROUND && type != wxEVT_IDLE &&
         type != wxEVT_UPDATE_UI && type != wxEVT_SET_CURSOR && type != wxEVT_TIMER &&
         type != wxEVT_AUI_RENDER && type != wxEVT_AUI_FIND_MANAGER;
}
}  // namespace

void tk::ui::MarkCommandStatesStale() { g_commandStatesStale = true; }

CWinApp* AfxGetApp() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app != nullptr ? g_app->m_pMainWnd.get() : nullptr; }
bool AfxToolkitStarted() { return wxTheApp != nullptr; }

// The wx application that drives a CWinApp.
class TkWxApp : public wxApp {
 public:
  explicit TkWxApp(CWinApp* app) : app_(app), timer_(this) {}

  bool OnInit() override {
    wxInitAllImageHandlers();
    if (!GetDdxReporter())
      SetDdxReporter([](const DdxReport& r) {
        wxMessageBox(wxString::FromUTF8(DdxMessage(r)), wxTheApp->GetAppDisplayName(), wxOK | wxICON_EXCLAMATION);
      });
    tk::ui::ThreadQueue().BindToCurrentThread();
    tk::ui::ThreadQueue().SetWakeHandler([] { wxWakeUpIdle(); });
    Bind(wxEVT_IDLE, &TkWxApp::OnIdleEvent, this);
    Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxWakeUpIdle(); });
    tk::ui::InstallInputSync();
    // Message boxes carry the program's name.
    SetAppDisplayName(wxString::FromUTF8(app_->m_pszAppName));
    initOk_ = app_->InitInstance() != FALSE;
    if (initOk_) ArmTimer();
    return initOk_;
  }

  int FilterEvent(wxEvent& e) override {
    if (MayChangeCommandStates(e)) g_commandStatesStale = true;
    return Event_Skip;
  }

  int OnExit() override {
    tk::ui::ThreadQueue().SetWakeHandler({});
    return wxApp::OnExit();
  }

  void OnIdleEvent(wxIdleEvent& e) {
    // Idle work that was done and is asked for again: events were handled
    // since (input, paints, timers), so it starts again at count 0.
    if (!moreRequested_) idleCount_ = 0;
    if (!app_->PumpMessages()) {
      quit_ = true;
      if (app_->m_pMainWnd) app_->m_pMainWnd->DestroyWindow();
      ExitMainLoop();
      return;
    }
    moreRequested_ = app_->OnIdle(idleCount_++) != FALSE;
    if (moreRequested_)
      e.RequestMore();
    else
      tk::ui::AnswerInputSyncWhenIdle();
    ArmTimer();
  }

  void MessageHandled() { idleCount_ = 0; }
  bool initOk_ = false;
  bool quit_ = false;

 private:
  void ArmTimer() {
    auto delay = tk::ui::ThreadQueue().NextTimerDelay();
    if (!delay) return;
    const int ms = static_cast<int>(std::min<std::uint64_t>(*delay, 1000000));
    timer_.StartOnce(ms < 1 ? 1 : ms);
  }

  CWinApp* app_;
  wxTimer timer_;
  LONG idleCount_ = 0;
  bool moreRequested_ = false;
};

CWinApp::CWinApp(std::string appName) : m_pszAppName(std::move(appName)) {
  g_app = this;
  MapCommand(ID_APP_EXIT, [this] { OnAppExit(); });
}

void CWinApp::OnAppExit() {
  if (m_pMainWnd) m_pMainWnd->PostMessage(WM_CLOSE);
}

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

int CWinApp::ExitInstance() { return tk::ui::ThreadQueue().ExitCode(); }

BOOL CWinApp::OnIdle(LONG count) {
  // Input of the toolkit's own comes without a message of the queue, so
  // the first idle pass after it need not have count 0: the marks decide.
  (void)count;
  if (m_pMainWnd && g_commandStatesStale) {
    g_commandStatesStale = false;
    m_pMainWnd->OnUpdateCmdUI();
  }
  return FALSE;
}

BOOL CWinApp::PreTranslateMessage(MSG* msg) {
  for (CWnd* w = CWnd::FromHandle(msg->hwnd); w != nullptr; w = w->GetParent())
    if (w->PreTranslateMessage(msg)) return TRUE;
  return FALSE;
}

bool CWinApp::PumpMessages() {
  auto* wxapp = static_cast<TkWxApp*>(wxTheApp);
  MSG m;
  while (tk::ui::ThreadQueue().Peek(m)) {
    if (m.message == WM_QUIT) return false;
    // A timer that is due again while the idle work runs does not start it
    // over (a short period would keep it from ever ending); a timer woke
    // the loop, which starts idle work again anyway.
    if (m.message != WM_TIMER) wxapp->MessageHandled();
    if (m.message != WM_PAINT && m.message != WM_MOUSEMOVE) g_commandStatesStale = true;
    if (!PreTranslateMessage(&m)) tk::ui::CMessageQueue::Dispatch(m);
  }
  return true;
}

int CWinApp::Run(int argc, char** argv) {
  // Windows draw with cairo and never with OpenGL: the toolkit need not
  // load and probe the GL libraries on the display (half of the start-up's
  // processor time). A setting of the user's own stays.
  ::setenv("GDK_GL", "disable", 0);
  // Scroll bars stand beside the views, as the editor's users know them:
  // overlay bars that fade in and out redraw the whole view with every
  // frame of the fade and cover the chart's edge.
  ::setenv("GTK_OVERLAY_SCROLLING", "0", 0);
  // A failed wx check is a fault of ours: report it on stderr instead of a
  // modal box that would block a program without a user.
  wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                        const wxString& msg) {
    std::fprintf(stderr, "wx check failed: %s:%d %s: %s %s\n", static_cast<const char*>(file.utf8_str()), line,
                 static_cast<const char*>(func.utf8_str()), static_cast<const char*>(cond.utf8_str()),
                 static_cast<const char*>(msg.utf8_str()));
  });
  wxApp::SetInstance(new TkWxApp(this));  // wx owns and deletes its application object
  int code = 1;
  if (wxEntryStart(argc, argv)) {
    auto* wxapp = static_cast<TkWxApp*>(wxTheApp);
    if (wxapp->CallOnInit()) {
      wxapp->OnRun();
      code = ExitInstance();
    }
    if (m_pMainWnd) m_pMainWnd->DestroyWindow();
    m_pMainWnd.reset();
    wxapp->OnExit();
    wxEntryCleanup();
  }
  return code;
}
