// The application object and its message loop. Run() starts wxWidgets, calls
// InitInstance, then loops: wx events become messages of the windows; posted
// messages and timers are retrieved from the thread queue, offered to
// PreTranslateMessage (the target window and its parents, then the
// application) and dispatched; when nothing waits, OnIdle is called with a
// rising count until it answers FALSE. The count starts again at 0 after a
// posted message, and when the loop wakes again after the idle work ended
// (input, paints or a timer came). WM_QUIT (PostQuitMessage) or closing
// the main window ends the loop; ExitInstance's answer is the exit code.
#pragma once

#include <memory>
#include <string>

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

  int Run(int argc, char** argv);
  // ID_APP_EXIT: the main window is asked to close as its close box asks it.
  void OnAppExit();

  // Its window is destroyed before the object (OnDestroy runs) when it goes.
  tk::ui::WndPtr<CFrameWnd> m_pMainWnd;
  std::string m_pszAppName;

 private:
  friend class TkWxApp;
  bool PumpMessages();  // false after WM_QUIT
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
}  // namespace tk::ui
