// The message queue of the UI thread: posted messages, messages sent from
// other threads, timers and the quit request. One queue serves the process
// (ThreadQueue(), in tk_ui_rt with the window table, so that the modules of
// the process post into it too); tests may run their own with a clock of
// their own.
//
// Order of retrieval, as window code expects it: messages sent from other
// threads are delivered first, then posted messages in posting order, then
// WM_QUIT once nothing else is posted, then one WM_TIMER per due timer.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/ui/messages.h"
#include "platform/ui/window_table.h"

namespace tk::ui {

class TK_UI_RT_API CMessageQueue {
 public:
  using Clock = std::function<std::uint64_t()>;  // milliseconds, monotonic
  // The queue belongs to the constructing thread; no clock: steady clock.
  explicit CMessageQueue(Clock clock = {});
  CMessageQueue(const CMessageQueue&) = delete;
  CMessageQueue& operator=(const CMessageQueue&) = delete;

  // Any thread. False when hwnd is neither 0 (a thread message) nor a live window.
  // The UI thread takes the queue over (the application calls this at start).
  void BindToCurrentThread() { owner_ = std::this_thread::get_id(); }

  bool Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void PostQuit(int exitCode);
  // On the owning thread the window procedure runs at once; from any other
  // thread the call waits until the owning thread retrieves the message.
  // Unknown windows answer 0.
  LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  // Retrieves the next message (see the order above). Sent messages are
  // delivered inside this call and never returned.
  bool Peek(MSG& msg, bool remove = true);
  bool HasQuit() const;
  int ExitCode() const;

  // Timers of a window (hwnd != 0, same id replaces) or of the thread
  // (hwnd 0, a new id is chosen). 0 when hwnd is not a window.
  UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs);
  bool KillTimer(HWND hwnd, UINT_PTR id);
  void KillTimers(HWND hwnd);  // when the window goes away
  // Milliseconds until the next timer is due (0 when overdue), none without timers.
  std::optional<std::uint64_t> NextTimerDelay() const;

  // A descriptor that the queue watches for a window: whenever a retrieval
  // finds it readable (or broken), `message` is posted to `hwnd` with the
  // descriptor as wParam, once until that message has been retrieved. The
  // window's handler reads what came. A watch ends with UnwatchDescriptor,
  // with its window, or when the descriptor is found closed.
  bool WatchDescriptor(int fd, HWND hwnd, UINT message);
  void UnwatchDescriptor(int fd);

  // Called after every post or timer change, from the posting thread, so the
  // event loop can wake up. May be empty.
  void SetWakeHandler(std::function<void()> wake);

  static LRESULT Dispatch(const MSG& msg);

 private:
  struct Sent {
    MSG msg;
    std::promise<LRESULT> result;
  };
  struct Timer {
    UINT elapse;
    std::uint64_t due;
  };
  struct Watch {
    HWND hwnd;
    UINT message;
    bool posted = false;
  };
  void Wake();
  // Posts the messages of the watched descriptors that can be read (lock held).
  void PostReadyDescriptors();
  std::uint64_t Now() const;

  Clock clock_;
  std::thread::id owner_;
  mutable std::mutex lock_;
  std::deque<MSG> posted_;
  std::deque<Sent*> sent_;
  std::map<std::pair<HWND, UINT_PTR>, Timer> timers_;
  std::map<int, Watch> watches_;
  UINT_PTR nextThreadTimer_ = 1;
  bool quit_ = false;
  bool quitDelivered_ = false;
  int exitCode_ = 0;
  std::function<void()> wake_;
};

TK_UI_RT_API CMessageQueue& ThreadQueue();

// The idle rule of the message loop: after messages were handled the idle
// count starts again at 0; the idle handler is called with rising counts as
// long as it asks for more.
class CIdleCounter {
 public:
  void MessageHandled() { count_ = 0; }
  // Calls handler(count) once; returns what it answered (more idle work).
  bool RunOnce(const std::function<bool(LONG)>& handler) { return handler(count_++); }
  LONG Count() const { return count_; }

 private:
  LONG count_ = 0;
};

// A window without a display: a handle in the window table through which
// posted messages and timers of this thread's queue reach WindowProc.
class TK_UI_RT_API CMessageWindow : public IMessageTarget {
 public:
  CMessageWindow() = default;
  ~CMessageWindow() override { DestroyHandle(); }
  CMessageWindow(const CMessageWindow&) = delete;
  CMessageWindow& operator=(const CMessageWindow&) = delete;

  // Makes the handle (once); false when none could be had.
  bool CreateHandle();
  // The handle goes with its timers: messages still on their way find no window.
  void DestroyHandle();
  HWND Handle() const { return m_hwnd; }

 private:
  HWND m_hwnd = 0;
};

}  // namespace tk::ui

TK_UI_RT_API BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
TK_UI_RT_API LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
TK_UI_RT_API void PostQuitMessage(int exitCode);
TK_UI_RT_API UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs);
TK_UI_RT_API BOOL KillTimer(HWND hwnd, UINT_PTR id);
