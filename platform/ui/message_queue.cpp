/*
 * Merges posted messages, calls from other threads, readable descriptors, timers and the quit
 * request into one stream that a message loop draws from through Peek. Producers change the shared
 * containers under lock_, release it and then call Wake, so that a sleeping loop comes back to
 * Peek. Window procedures run through Dispatch with the lock released, which lets them post, send
 * or set timers themselves. The global functions at the end forward to the process-wide queue.
 */
#include "platform/ui/message_queue.h"

#include <poll.h>

#include <chrono>
#include <vector>

namespace tk::ui {

namespace {
constexpr UINT kMinElapse = 10;
}

CMessageQueue::CMessageQueue(Clock clock) : clock_(std::move(clock)), owner_(std::this_thread::get_id()) {}

// SetTimer, Peek and NextTimerDelay call this with lock_ held, so a supplied clock must not call
// back into the queue.
std::uint64_t CMessageQueue::Now() const {
  if (clock_) return clock_();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

void CMessageQueue::SetWakeHandler(std::function<void()> wake) {
  std::lock_guard<std::mutex> g(lock_);
  wake_ = std::move(wake);
}

void CMessageQueue::Wake() {
  // Copied out under the lock and called without it: the handler may use the queue, and
  // SetWakeHandler may replace it meanwhile.
  std::function<void()> w;
  {
    std::lock_guard<std::mutex> g(lock_);
    w = wake_;
  }
  if (w) w();
}

bool CMessageQueue::Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd != 0 && LookupWindowHandle(hwnd) == nullptr) return false;
  {
    std::lock_guard<std::mutex> g(lock_);
    posted_.push_back(MSG{hwnd, message, wParam, lParam});
  }
  Wake();
  return true;
}

void CMessageQueue::PostQuit(int exitCode) {
  {
    std::lock_guard<std::mutex> g(lock_);
    quit_ = true;
    exitCode_ = exitCode;
  }
  Wake();
}

bool CMessageQueue::HasQuit() const {
  std::lock_guard<std::mutex> g(lock_);
  return quit_;
}

int CMessageQueue::ExitCode() const {
  std::lock_guard<std::mutex> g(lock_);
  return exitCode_;
}

LRESULT CMessageQueue::Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (LookupWindowHandle(hwnd) == nullptr) return 0;
  MSG m{hwnd, message, wParam, lParam};
  // Waiting here would block the very thread that has to answer. The direct call also overtakes
  // everything already posted.
  if (std::this_thread::get_id() == owner_) return Dispatch(m);
  // Lives on the sender's stack while sent_ holds a bare pointer to it; the wait in f.get() keeps
  // it alive until Peek sets the result.
  Sent s{m, {}};
  std::future<LRESULT> f = s.result.get_future();
  {
    std::lock_guard<std::mutex> g(lock_);
    sent_.push_back(&s);
  }
  Wake();
  return f.get();
}

// Sent messages are delivered even when `remove` is false; that flag only decides whether the
// returned message stays due.
bool CMessageQueue::Peek(MSG& msg, bool remove) {
  for (;;) {
    Sent* s = nullptr;
    {
      std::lock_guard<std::mutex> g(lock_);
      if (sent_.empty()) break;
      s = sent_.front();
      sent_.pop_front();
    }
    // The sender gets 0 when the handler fails; the failure goes on to
    // the loop that retrieves.
    LRESULT result = 0;
    try {
      result = Dispatch(s->msg);
    } catch (...) {
      s->result.set_value(0);
      throw;
    }
    // The sender may return as soon as the result is set, so `s` must not be touched afterwards.
    s->result.set_value(result);
  }
  std::lock_guard<std::mutex> g(lock_);
  PostReadyDescriptors();
  if (!posted_.empty()) {
    msg = posted_.front();
    if (remove) {
      posted_.pop_front();
      // Retrieving the message rearms its watch. If the handler leaves data unread, a later Peek
      // finds the descriptor readable and posts again.
      auto w = watches_.find(static_cast<int>(msg.wParam));
      if (w != watches_.end() && w->second.hwnd == msg.hwnd && w->second.message == msg.message)
        w->second.posted = false;
    }
    return true;
  }
  // WM_QUIT is removed once, while quit_ stays set for HasQuit; later calls go on to the timers.
  if (quit_ && !quitDelivered_) {
    msg = MSG{0, WM_QUIT, static_cast<WPARAM>(exitCode_), 0};
    if (remove) quitDelivered_ = true;
    return true;
  }
  const std::uint64_t now = Now();
  for (auto& [key, t] : timers_) {
    if (t.due <= now) {
      msg = MSG{key.first, WM_TIMER, key.second, 0};
      // Counted from now, so missed periods are dropped: a 100 ms timer due at 1000 but retrieved
      // at 1250 is next due at 1350.
      if (remove) t.due = now + t.elapse;
      return true;
    }
  }
  return false;
}

bool CMessageQueue::WatchDescriptor(int fd, HWND hwnd, UINT message) {
  if (fd < 0 || LookupWindowHandle(hwnd) == nullptr) return false;
  {
    std::lock_guard<std::mutex> g(lock_);
    watches_[fd] = Watch{hwnd, message};
  }
  Wake();
  return true;
}

void CMessageQueue::UnwatchDescriptor(int fd) {
  std::lock_guard<std::mutex> g(lock_);
  watches_.erase(fd);
}

void CMessageQueue::PostReadyDescriptors() {
  if (watches_.empty()) return;
  std::vector<pollfd> fds;
  for (const auto& [fd, w] : watches_)
    if (!w.posted) fds.push_back(pollfd{fd, POLLIN, 0});
  // The zero timeout keeps poll from blocking while lock_ is held.
  if (fds.empty() || ::poll(fds.data(), fds.size(), 0) <= 0) return;
  for (const pollfd& p : fds) {
    if (p.revents == 0) continue;
    auto w = watches_.find(p.fd);
    // A closed descriptor, or one whose window went: nobody reads it.
    if ((p.revents & POLLNVAL) || LookupWindowHandle(w->second.hwnd) == nullptr) {
      watches_.erase(w);
      continue;
    }
    w->second.posted = true;
    posted_.push_back(MSG{w->second.hwnd, w->second.message, static_cast<WPARAM>(p.fd), 0});
  }
}

UINT_PTR CMessageQueue::SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs) {
  if (hwnd != 0 && LookupWindowHandle(hwnd) == nullptr) return 0;
  const UINT elapse = elapseMs < kMinElapse ? kMinElapse : elapseMs;
  {
    std::lock_guard<std::mutex> g(lock_);
    // Thread timers ignore the caller's id. Zero is skipped because it is the failure result.
    if (hwnd == 0) {
      while (timers_.count({0, nextThreadTimer_}) != 0 || nextThreadTimer_ == 0) ++nextThreadTimer_;
      id = nextThreadTimer_++;
    }
    // Setting an existing window timer again restarts its period.
    timers_[{hwnd, id}] = Timer{elapse, Now() + elapse};
  }
  Wake();
  return hwnd == 0 ? id : (id == 0 ? 1 : id);
}

bool CMessageQueue::KillTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard<std::mutex> g(lock_);
  return timers_.erase({hwnd, id}) != 0;
}

void CMessageQueue::KillTimers(HWND hwnd) {
  std::lock_guard<std::mutex> g(lock_);
  for (auto it = timers_.begin(); it != timers_.end();)
    it = it->first.first == hwnd ? timers_.erase(it) : std::next(it);
}

std::optional<std::uint64_t> CMessageQueue::NextTimerDelay() const {
  std::lock_guard<std::mutex> g(lock_);
  if (timers_.empty()) return std::nullopt;
  const std::uint64_t now = Now();
  std::uint64_t best = UINT64_MAX;
  // With now at 1200, timers due at 1500 and 1300 give 100; an overdue one gives 0.
  for (const auto& [key, t] : timers_) best = std::min(best, t.due <= now ? 0 : t.due - now);
  return best;
}

LRESULT CMessageQueue::Dispatch(const MSG& msg) {
  // Looked up at delivery, so a message whose window has gone since posting is dropped with 0.
  IMessageTarget* target = LookupWindowHandle(msg.hwnd);
  return target != nullptr ? target->ReceiveMessage(msg.message, msg.wParam, msg.lParam) : 0;
}

// Never destroyed: other threads and windows may still post while the
// process ends.
CMessageQueue& ThreadQueue() {
  // The first caller's thread becomes the owner until BindToCurrentThread changes it.
  static CMessageQueue& q = *new CMessageQueue;
  return q;
}

bool CMessageWindow::CreateHandle() {
  if (!m_hwnd) m_hwnd = RegisterWindowHandle(this);
  return m_hwnd != 0;
}

void CMessageWindow::DestroyHandle() {
  // Makes a repeated call harmless, as when the destructor follows an explicit DestroyHandle.
  if (!m_hwnd) return;
  ThreadQueue().KillTimers(m_hwnd);
  UnregisterWindowHandle(m_hwnd);
  m_hwnd = 0;
}

}  // namespace tk::ui

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return tk::ui::ThreadQueue().Post(hwnd, message, wParam, lParam) ? TRUE : FALSE;
}
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return tk::ui::ThreadQueue().Send(hwnd, message, wParam, lParam);
}
void PostQuitMessage(int exitCode) { tk::ui::ThreadQueue().PostQuit(exitCode); }
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs) {
  return tk::ui::ThreadQueue().SetTimer(hwnd, id, elapseMs);
}
BOOL KillTimer(HWND hwnd, UINT_PTR id) { return tk::ui::ThreadQueue().KillTimer(hwnd, id) ? TRUE : FALSE; }
