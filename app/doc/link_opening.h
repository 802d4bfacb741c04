// The opening of a status display's connection away from the window's
// thread: a thread of its own talks to the controller (CTqcpu::OpenLink,
// bounded by the connection's deadlines; once that opened, the controller's
// state connection when `withMode`, CCPUModeManager::Open), so that a stopped controller
// never holds the window; the program's loop wakes the window's thread
// when it is done. The state connection alone opens the same way.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "online/cpu_mode.h"
#include "online/tq_cpu.h"

class CLinkOpening {
 public:
  // Starts the opening; `done` runs on the window's thread once it ended.
  // `watch` is the loop's watch of a descriptor (DocApp().watchReadable).
  using Watch = std::function<std::shared_ptr<void>(int fd, std::function<bool()> ready)>;
  CLinkOpening(const Watch& watch, std::string path, WORD db, bool withMode, std::function<void()> done);
  // Opens the controller's state connection only (TakeMode).
  CLinkOpening(const Watch& watch, std::string path, std::function<void()> done);
  // Waits for the thread: at most the rest of the connection's deadlines.
  ~CLinkOpening();
  CLinkOpening(const CLinkOpening&) = delete;
  CLinkOpening& operator=(const CLinkOpening&) = delete;

  // Whether the opening runs (false: no thread or no watch could be had).
  bool Started() const { return m_thread.joinable() && m_watch != nullptr; }
  bool Done() const { return m_done; }
  // What the opening got, once `done` ran.
  CTqcpu::COpenedLink Take();
  // The state connection it opened (none without `withMode`).
  std::optional<CCPUModeOpening> TakeMode() { return std::exchange(m_mode, std::nullopt); }

 private:
  // The watch of the wake-up; Run then starts the thread with `work`.
  CLinkOpening(const Watch& watch, std::function<void()> done);
  void Run(std::function<void()> work);

  int m_wake = -1;  // written by the thread when it ends
  std::shared_ptr<void> m_watch;
  std::thread m_thread;
  CTqcpu::COpenedLink m_result;
  std::optional<CCPUModeOpening> m_mode;
  bool m_done = false;
};
