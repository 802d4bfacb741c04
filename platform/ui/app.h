// The application object and its message loop. Run() starts wxWidgets, calls
// InitInstance, then loops: wx events become messages of the windows; posted
// messages and timers are retrieved from the thread queue, offered to
// PreTranslateMessage (the target window and its parents, then the
// application) and dispatched; when nothing waits, OnIdle is called with a
// rising count until it answers FALSE. The count starts again at 0 after a
// posted message, and when the loop wakes again after the idle work ended
// (input, paints or a timer came). WM_QUIT (PostQuitMessage) or closing
// the main window ends the loop; ExitInstance's answer is the exit code.
// An exception that escapes a handler (a command, a message, a timer, idle
// work, a toolkit event) ends that handler only: it is written to stderr,
// shown in a message box when a user can see one, and the loop goes on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/cmd_target.h"
#include "platform/ui/messages.h"
#include "platform/ui/wnd.h"

class CFrameWnd;

// The standard command that ends the program (the file menu's last item).
inline constexpr UINT ID_APP_EXIT = 0xE141;

class CWinApp : public CCmdTarget {
 public:
  explicit CWinApp(std::string appName = "tkeditor");
  ~CWinApp() override;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // Creates the main window; FALSE ends the program at once.
  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance();
  // Idle work: updates the main window's command UI when something it
  // depends on changed. TRUE: more idle work.
  virtual BOOL OnIdle(LONG count);
  virtual BOOL PreTranslateMessage(MSG* msg);
  // Whether a message box may be shown now: someone works at the program.
  // By default while the main window is shown.
  virtual bool CanAskUser() const;
  // Shows `text` of a handler's failure in an error box when a user can
  // see it, at the next idle time (never inside a paint or a drag). One box
  // at a time: failures while it is up are shown after it (the same text
  // once).
  virtual void ReportHandlerFailure(const std::string& text);

  int Run(int argc, char** argv);
  // ID_APP_EXIT: the main window is asked to close as its close box asks it.
  void OnAppExit();

  // Its window is destroyed before the object (OnDestroy runs) when it goes.
  tk::ui::WndPtr<CFrameWnd> m_pMainWnd;
  std::string m_pszAppName;

 private:
  friend class TkWxApp;
  bool PumpMessages();  // false after WM_QUIT
  void ShowWaitingFailures();
  std::vector<std::string> waitingFailures_;
  bool showingFailure_ = false;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// Whether the toolkit runs in this process: only then can windows be made
// (a library loaded by a program without it makes none).
bool AfxToolkitStarted();

namespace tk::ui {
// The commands' states (toolbar buttons, status panes) are brought up to
// date at the next idle time. Input, dispatched messages and window changes
// mark them; a pointer that only moves, a paint or a quiet loop do not.
void MarkCommandStatesStale();
// Inside a catch block at a dispatch point of the loop: the exception that
// ended the handler is written to stderr and reported by the application
// (without one: only written), naming the command it left when there was
// one. Throws nothing.
void ReportHandlerException() noexcept;

// Marks the run of command `id`: an exception that leaves it notes the
// command for the report (the innermost one).
class CommandRun {
 public:
  explicit CommandRun(UINT id);
  ~CommandRun();
  CommandRun(const CommandRun&) = delete;
  CommandRun& operator=(const CommandRun&) = delete;

 private:
  UINT id_;
  int uncaught_;
};
}  // namespace tk::ui
