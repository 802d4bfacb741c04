#include "front/background_check.h"

#include <exception>

#include "front/tq_error.h"
#include "host/objbase/aut_ids.h"

namespace {
struct WorkerMark {
  WorkerMark() { tk::online::SetWorkerThread(true); }
  ~WorkerMark() { tk::online::SetWorkerThread(false); }
  WorkerMark(const WorkerMark&) = delete;
  WorkerMark& operator=(const WorkerMark&) = delete;
};
}  // namespace

std::mutex& CheckLock() {
  static std::mutex& lock = *new std::mutex;
  return lock;
}

bool InWorkerCheck() { return tk::online::IsWorkerThread(); }

tk::objbase::ErrorBoxFunction RouteWorkerErrors(tk::objbase::ErrorBoxFunction box,
                                                std::function<void(const tk::objbase::ErrorBox&)> toUser) {
  return [box = std::move(box), toUser = std::move(toUser)](const tk::objbase::ErrorBox& error) -> int {
    if (InWorkerCheck()) {
      if (toUser) toUser(error);
      return error.question ? AUT_ANSWER_NO : AUT_ANSWER_OK;
    }
    if (box) return box(error);
    return error.question ? AUT_ANSWER_NO : AUT_ANSWER_OK;
  };
}

CBackgroundCheck::~CBackgroundCheck() {
  RequestCancel();
  Wait();
}

uint64_t CBackgroundCheck::Register() {
  std::lock_guard lock(m_state);
  m_owner = std::this_thread::get_id();
  m_registered = m_owner;
  m_running = false;
  return ++m_generation;
}

void CBackgroundCheck::RequestCancel() {
  std::lock_guard lock(m_state);
  m_cancelled = m_generation;
}

bool CBackgroundCheck::ShouldContinue() const {
  std::lock_guard lock(m_state);
  if (m_owner != std::this_thread::get_id()) return false;
  return m_cancelled != m_generation;
}

bool CBackgroundCheck::IsRegistered() const {
  std::lock_guard lock(m_state);
  return m_registered != std::thread::id();
}

bool CBackgroundCheck::IsRunning() const {
  std::lock_guard lock(m_state);
  return m_running;
}

int CBackgroundCheck::RunRegistered(ICheckBody& body, ICheckNotify* notify, uint64_t) {
  bool ran = false;
  int result = 0;
  {
    std::lock_guard check(CheckLock());
    {
      std::lock_guard lock(m_state);
      m_registered = std::this_thread::get_id();
      m_running = true;
    }
    if (ShouldContinue()) {
      try {
        ran = body.Run([this] { return ShouldContinue(); });
        if (!ran) result = kCheckInterrupted;
      } catch (...) {
        ran = false;  // whatever escapes ends this check only
      }
    }
    std::lock_guard lock(m_state);
    if (m_registered == std::this_thread::get_id()) {
      m_registered = std::thread::id();
      m_running = false;
    }
  }
  if (ran) {
    ++m_completed;
    if (notify) notify->PostCheckDone();
  }
  return result;
}

void CBackgroundCheck::Reap() {
  std::vector<std::unique_ptr<Worker>> ended;
  {
    std::lock_guard lock(m_state);
    for (auto it = m_workers.begin(); it != m_workers.end();) {
      if ((*it)->done.load()) {
        ended.push_back(std::move(*it));
        it = m_workers.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& w : ended) w->thread.join();
}

int CBackgroundCheck::StartWorker(std::shared_ptr<ICheckBody> body, ICheckNotify* notify) {
  Reap();
  std::lock_guard lock(m_state);
  if (m_registered != std::thread::id() && !m_running) return 0;  // one is waiting already
  auto worker = std::make_unique<Worker>();
  Worker* w = worker.get();
  const uint64_t generation = ++m_generation;
  // The thread's first step waits for m_state, so it is registered (owner,
  // check thread, generation) before it runs, and a second start right
  // after this one sees it waiting.
  w->thread = std::thread([this, w, body = std::move(body), notify, generation] {
    { std::lock_guard registered(m_state); }
    {
      WorkerMark mark;
      RunRegistered(*body, notify, generation);
    }
    w->done.store(true);
  });
  m_owner = w->thread.get_id();
  m_registered = m_owner;
  m_running = false;
  m_workers.push_back(std::move(worker));
  return 0;
}

int CBackgroundCheck::RunInline(ICheckBody& body) { return RunRegistered(body, nullptr, Register()); }

void CBackgroundCheck::Wait() {
  for (;;) {
    std::vector<std::unique_ptr<Worker>> all;
    {
      std::lock_guard lock(m_state);
      all.swap(m_workers);
    }
    if (all.empty()) return;
    for (auto& w : all) w->thread.join();
  }
}
