#include "platform/ui/wait_loop.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <chrono>
#include <thread>

namespace tk::ui {

void RunLoopUntil(const std::function<bool()>& done, int periodMs) {
  if (done()) return;
  if (wxTheApp == nullptr || wxEventLoopBase::GetActive() == nullptr) {
    while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
    return;
  }
  wxWindowDisabler busy;
  wxGUIEventLoop loop;
  wxTimer timer;
  // A box that `done` shows runs a loop of its own: the timer's turns
  // inside it ask nothing.
  bool asking = false;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (asking || !loop.IsRunning()) return;
    asking = true;
    const bool over = done();
    asking = false;
    if (over) loop.Exit();
  });
  timer.Start(periodMs);
  loop.Run();
  timer.Stop();
}

}  // namespace tk::ui
