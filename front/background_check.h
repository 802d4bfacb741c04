// The background check of a document: its checks of steps, transitions and
// permanent instructions run on a worker thread (or inline on the user's
// thread), one check at a time in the whole program (the check lock), and
// can be cancelled between two elements.
//
// A cancel applies to the check that is registered or running when it is
// asked for; every check started later runs again. The worker thread never
// shows a window: an error box asked for on it is handed to the user's
// thread as a message (RouteWorkerErrors), and the completion is posted to
// the document's notify view. The document waits for its workers before it
// goes (the destructor joins them).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "front/message_numbers.h"
#include "host/objbase/objbase.h"

// The command the worker posts to the document's notify view when a check
// ran to its end.
constexpr unsigned kCmdCheckDone = 32833;
// The result of an inline check that the user interrupted.
constexpr int32_t kCheckInterrupted = kMsgCancelled;

// What the worker tells the user's thread; implemented on the window layer
// by posting to the notify view's handle, so that a view that has gone is
// never reached.
class ICheckNotify {
 public:
  virtual ~ICheckNotify() = default;
  // WM_COMMAND kCmdCheckDone.
  virtual void PostCheckDone() = 0;
  // An error box the worker would have shown; the user's thread shows it.
  virtual void PostError(const tk::objbase::ErrorBox& box) = 0;
};

// One run over a block's elements.
class ICheckBody {
 public:
  virtual ~ICheckBody() = default;
  // Checks element after element and asks `shouldContinue` between two of
  // them. True when it ran to its end or stopped because it was told to;
  // false when the user interrupted it (kCheckInterrupted).
  virtual bool Run(const std::function<bool()>& shouldContinue) = 0;
};

// The program-wide check lock: held by one check for its whole run.
std::mutex& CheckLock();

// Whether the calling thread runs a worker check.
bool InWorkerCheck();

// The error box to install (tk::objbase::SetErrorBox): on a worker check's
// thread it shows nothing, hands the box to `toUser` and answers "no" to a
// question (OK otherwise); on every other thread it is `box`.
tk::objbase::ErrorBoxFunction RouteWorkerErrors(tk::objbase::ErrorBoxFunction box,
                                                std::function<void(const tk::objbase::ErrorBox&)> toUser);

class CBackgroundCheck {
 public:
  CBackgroundCheck() = default;
  // Cancels and waits until no worker of this document is left.
  ~CBackgroundCheck();
  CBackgroundCheck(const CBackgroundCheck&) = delete;
  CBackgroundCheck& operator=(const CBackgroundCheck&) = delete;

  // Starts a worker check; 0. Nothing is started while a check is
  // registered and still waiting for the check lock. `notify` must outlive
  // the worker (the document's notify view link).
  int StartWorker(std::shared_ptr<ICheckBody> body, ICheckNotify* notify);
  // Runs a check on the calling thread, taking over a worker that waits for
  // the check lock (it stops at once); 0, or kCheckInterrupted.
  int RunInline(ICheckBody& body);
  // The check registered or running now stops at its next element.
  void RequestCancel();
  // False on a thread that no longer owns the checks of this document, or
  // when its check was cancelled.
  bool ShouldContinue() const;
  bool IsRegistered() const;
  bool IsRunning() const;
  // Waits until every worker started so far has ended.
  void Wait();
  // Checks that ran to their end (for tests and the status line).
  int CompletedChecks() const { return m_completed.load(); }

 private:
  struct Worker {
    std::thread thread;
    std::atomic<bool> done{false};
  };
  // Registers the calling thread as the one that owns the checks; a new
  // generation, so that an earlier cancel does not touch it.
  uint64_t Register();
  int RunRegistered(ICheckBody& body, ICheckNotify* notify, uint64_t generation);
  void Reap();

  mutable std::mutex m_state;  // every field below
  std::thread::id m_owner;     // the front's owner thread
  std::thread::id m_registered;
  bool m_running = false;
  uint64_t m_generation = 0;
  uint64_t m_cancelled = 0;  // generation a cancel applies to
  std::vector<std::unique_ptr<Worker>> m_workers;
  std::atomic<int> m_completed{0};
};
