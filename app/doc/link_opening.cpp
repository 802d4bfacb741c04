/*
 * Runs a blocking connection attempt on a worker thread and reports its end through an eventfd
 * that the window's loop watches. The watch is made before the thread starts, so a fast worker's
 * wake-up is not missed. The watch's callback joins the worker, marks the opening done and then
 * calls the caller's function; no lock guards the results, so they may be read only after that
 * join.
 */
#include "app/doc/link_opening.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

CLinkOpening::CLinkOpening(const Watch& watch, std::string path, WORD db, bool withMode,
                           std::function<void()> done)
    : CLinkOpening(watch, std::move(done)) {
  Run([this, path = std::move(path), db, withMode] {
    m_result = CTqcpu::OpenLink(path, db);
    if (withMode && m_result.opened == 0 && m_result.read == 0) m_mode = CCPUModeManager::Open(path);
  });
}

CLinkOpening::CLinkOpening(const Watch& watch, std::string path, std::function<void()> done)
    : CLinkOpening(watch, std::move(done)) {
  Run([this, path = std::move(path)] { m_mode = CCPUModeManager::Open(path); });
}

CLinkOpening::CLinkOpening(const Watch& watch, std::function<void()> done) {
  if (!watch) return;
  m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_wake < 0) return;
  m_watch = watch(m_wake, [this, done = std::move(done)] {
    uint64_t count = 0;
    if (::read(m_wake, &count, sizeof count) != sizeof count) return true;
    // The thread has ended: its result is complete.
    if (m_thread.joinable()) m_thread.join();
    m_done = true;
    done();
    return false;
  });
}

void CLinkOpening::Run(std::function<void()> work) {
  if (!m_watch) return;
  try {
    m_thread = std::thread([this, work = std::move(work)] {
      work();
      const uint64_t one = 1;
      while (::write(m_wake, &one, sizeof one) < 0 && errno == EINTR) {
      }
    });
  } catch (const std::system_error&) {
    // No thread to be had: the caller connects as it waits.
    m_watch.reset();
  }
}

CLinkOpening::~CLinkOpening() {
  // The worker writes to m_wake and to the results, so it is joined before the watch and the
  // descriptor go.
  if (m_thread.joinable()) m_thread.join();
  m_watch.reset();
  if (m_wake >= 0) ::close(m_wake);
}

CTqcpu::COpenedLink CLinkOpening::Take() { return std::move(m_result); }
