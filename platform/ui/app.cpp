#include "platform/ui/app.h"

#include <wx/app.h>
#include <wx/aui/framemanager.h>
#include <wx/init.h>
#include <wx/timer.h>
#include <wx/wx.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include "platform/resources/language_resources.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frame.h"
#include "platform/ui/input_sync.h"
#include "platform/ui/key_state.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/own_property_changes.h"
#include "platform/ui/wx_access.h"

namespace {
CWinApp* g_app = nullptr;
bool g_commandStatesStale = true;
// The command an exception left last; cleared when a handler starts.
UINT g_failedCommand = 0;

// The texts of the failure box.
constexpr UINT kStrHandlerFailed = 61444;
constexpr UINT kStrCommandFailed = 61445;

std::string AppText(UINT id, const char* german) {
  return tk::resources::AppResources().LoadString(id).value_or(german);
}

// `text` with "%1" and "%2" replaced by the insertions.
std::string Inserted(const std::string& text, const std::string& one, const std::string& two = {}) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2')) {
      out += text[i + 1] == '1' ? one : two;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The short name of a command (its tip after the prompt's line break, else
// the prompt); empty when the resources do not name it.
std::string CommandName(UINT id) {
  const std::string text = tk::resources::AppResources().LoadString(id).value_or(std::string());
  const std::size_t tip = text.find('\n');
  return tip != std::string::npos && tip + 1 < text.size() ? text.substr(tip + 1) : text.substr(0, tip);
}

const char* AppName() {
  return g_app != nullptr && !g_app->m_pszAppName.empty() ? g_app->m_pszAppName.c_str() : "tkeditor";
}

// The box text of a failure, naming the command when it has a name.
std::string FailureText(UINT command, const std::string& what) {
  const std::string name = command != 0 ? CommandName(command) : std::string();
  if (name.empty())
    return Inserted(AppText(kStrHandlerFailed, "Die Bearbeitung wurde wegen eines Fehlers abgebrochen:\n%1"), what);
  return Inserted(AppText(kStrCommandFailed, "Der Befehl \u201e%1\u201c wurde wegen eines Fehlers abgebrochen:\n%2"),
                  name, what);
}

// Events after which the command states may differ: all but a pointer that
// moves, the wheel turned without Ctrl or Alt (it scrolls), paints and the
// loop's own (the docking manager's drawing and look-ups among them).
bool MayChangeCommandStates(const wxEvent& e) {
  const wxEventType type = e.GetEventType();
  if (type == wxEVT_MOUSEWHEEL) {
    const auto& wheel = static_cast<const wxMouseEvent&>(e);
    return wheel.ControlDown() || wheel.AltDown() || wheel.MetaDown();
  }
  return type != wxEVT_MOTION && type != wxEVT_ENTER_WINDOW && type != wxEVT_LEAVE_WINDOW &&
         type != wxEVT_PAINT && type != wxEVT_NC_PAINT && type != wxEVT_ERASE_BACKGROUND && type != wxEVT_IDLE &&
         type != wxEVT_UPDATE_UI && type != wxEVT_SET_CURSOR && type != wxEVT_TIMER &&
         type != wxEVT_AUI_RENDER && type != wxEVT_AUI_FIND_MANAGER;
}
}  // namespace

void tk::ui::MarkCommandStatesStale() { g_commandStatesStale = true; }

tk::ui::CommandRun::CommandRun(UINT id) : id_(id), uncaught_(std::uncaught_exceptions()) {}

tk::ui::CommandRun::~CommandRun() {
  if (std::uncaught_exceptions() > uncaught_ && g_failedCommand == 0) g_failedCommand = id_;
}

void tk::ui::ReportHandlerException() noexcept {
  const UINT command = std::exchange(g_failedCommand, 0);
  try {
    std::string what;
    try {
      throw;
    } catch (const CUserException&) {
      return;  // the user was told already; the input stays to be mended
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
      what = "unknown exception";
    }
    std::fprintf(stderr, "%s: ", AppName());
    if (command != 0) std::fprintf(stderr, "command %u: ", command);
    std::fprintf(stderr, "failed: %s\n", what.c_str());
    if (g_app == nullptr) return;
    g_app->ReportHandlerFailure(FailureText(command, what));
  } catch (...) {
    std::fprintf(stderr, "%s: a failure could not be reported\n", AppName());
  }
}

CWinApp* AfxGetApp() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app != nullptr ? g_app->m_pMainWnd.get() : nullptr; }
bool AfxToolkitStarted() { return wxTheApp != nullptr; }

// The wx application that drives a CWinApp.
class TkWxApp : public wxApp {
 public:
  explicit TkWxApp(CWinApp* app) : app_(app), timer_(this) {}

  bool OnInit() override {
    wxInitAllImageHandlers();
    // The window layer brings the command states up to date itself; the
    // toolkit's update events at every idle pass go only to the windows that
    // ask for them (the print preview's bar), not to every window.
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
    if (!GetDdxReporter())
      SetDdxReporter([](const DdxReport& r) {
        wxMessageBox(wxString::FromUTF8(DdxMessage(r)), wxTheApp->GetAppDisplayName(), wxOK | wxICON_EXCLAMATION);
      });
    tk::ui::ThreadQueue().BindToCurrentThread();
    tk::ui::ThreadQueue().SetWakeHandler([] { wxWakeUpIdle(); });
    Bind(wxEVT_IDLE, &TkWxApp::OnIdleEvent, this);
    Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxWakeUpIdle(); });
    tk::ui::InstallInputSync();
    tk::ui::DropOwnUserTimeChanges();
    // Message boxes carry the program's name.
    SetAppDisplayName(wxString::FromUTF8(app_->m_pszAppName));
    try {
      initOk_ = app_->InitInstance() != FALSE;
    } catch (...) {
      tk::ui::ReportHandlerException();
      initOk_ = false;
    }
    if (initOk_) ArmTimer();
    return initOk_;
  }

  int FilterEvent(wxEvent& e) override {
    if (MayChangeCommandStates(e)) g_commandStatesStale = true;
    // A key released is up for every window, as the thread's key state has
    // it: also when a window that is not of the window layer (a dialog's
    // control) took the release. Else the key counts as held, and its next
    // press as a repeat that runs no accelerator (Ctrl+P after the print
    // dialog, which took the release of P, opened no dialog any more).
    if (e.GetEventType() == wxEVT_KEY_UP)
      if (const UINT vk = VirtualKeyFromWx(static_cast<wxKeyEvent&>(e).GetKeyCode()); vk != 0)
        tk::ui::RecordKey(vk, false);
    g_failedCommand = 0;
    return Event_Skip;
  }

  // A handler may change what the commands offer after the states were
  // brought up to date inside it (a dialog's own loop ran idle passes, and
  // the command went on once the dialog closed): they are marked again when
  // it has returned.
  void CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor, wxEvent& e) const override {
    struct Mark {
      bool on;
      ~Mark() {
        if (on) g_commandStatesStale = true;
      }
    } mark{MayChangeCommandStates(e)};
    wxApp::CallEventHandler(handler, functor, e);
  }

  // An exception left the handler of a toolkit event (input, a menu or
  // tool command, a paint, a size): reported, and the loop goes on.
  bool OnExceptionInMainLoop() override {
    tk::ui::ReportHandlerException();
    return true;
  }
  void OnUnhandledException() override { tk::ui::ReportHandlerException(); }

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
    app_->ShowWaitingFailures();
    // Idle work runs from the toolkit's idle callback, through which no
    // exception may pass.
    try {
      g_failedCommand = 0;
      moreRequested_ = app_->OnIdle(idleCount_++) != FALSE;
    } catch (...) {
      tk::ui::ReportHandlerException();
      moreRequested_ = false;
    }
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

bool CWinApp::CanAskUser() const { return m_pMainWnd && m_pMainWnd->IsWindowVisible(); }

void CWinApp::ReportHandlerFailure(const std::string& text) {
  if (!AfxToolkitStarted() || !CanAskUser()) return;
  if (std::find(waitingFailures_.begin(), waitingFailures_.end(), text) == waitingFailures_.end())
    waitingFailures_.push_back(text);
  wxWakeUpIdle();
}

void CWinApp::ShowWaitingFailures() {
  if (showingFailure_) return;  // the box that is up shows the rest when it closes
  showingFailure_ = true;
  std::vector<std::string> shown;
  while (!waitingFailures_.empty()) {
    const std::string next = waitingFailures_.front();
    waitingFailures_.erase(waitingFailures_.begin());
    if (std::find(shown.begin(), shown.end(), next) != shown.end()) continue;
    shown.push_back(next);
    try {
      AfxMessageBox(next, MB_OK | MB_ICONERROR);
    } catch (...) {
      std::fprintf(stderr, "%s: the failure box could not be shown\n", AppName());
    }
  }
  showingFailure_ = false;
}

bool CWinApp::PumpMessages() {
  auto* wxapp = static_cast<TkWxApp*>(wxTheApp);
  for (;;) {
    MSG m;
    try {
      g_failedCommand = 0;
      // Messages sent from other threads are handled inside.
      if (!tk::ui::ThreadQueue().Peek(m)) return true;
      if (m.message == WM_QUIT) return false;
      // A timer that is due again while the idle work runs does not start it
      // over (a short period would keep it from ever ending); a timer woke
      // the loop, which starts idle work again anyway.
      if (m.message != WM_TIMER) wxapp->MessageHandled();
      const bool mayChange = m.message != WM_PAINT && m.message != WM_MOUSEMOVE;
      if (mayChange) g_commandStatesStale = true;
      if (!PreTranslateMessage(&m)) tk::ui::CMessageQueue::Dispatch(m);
      // Marked again once handled: a nested loop inside may have brought
      // the states up to date before the handler changed them.
      if (mayChange) g_commandStatesStale = true;
    } catch (...) {
      tk::ui::ReportHandlerException();
    }
  }
}

int CWinApp::Run(int argc, char** argv) {
  // Windows draw with cairo and never with OpenGL: the toolkit need not
  // load and probe the GL libraries on the display (half of the start-up's
  // processor time). A setting of the user's own stays.
  ::setenv("GDK_GL", "disable", 0);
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
      tk::ui::EndInputSync();
      code = ExitInstance();
    }
    if (m_pMainWnd) m_pMainWnd->DestroyWindow();
    m_pMainWnd.reset();
    wxapp->OnExit();
    wxEntryCleanup();
  }
  return code;
}
