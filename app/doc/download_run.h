// The waits of a download: the sequencer's reset pulse given its time to
// act, then the controller's reload of its online folder. In the running
// program they wait beside the window: a timer watched by the program's
// loop moves the download on, the windows take input meanwhile, and a
// controller that is stopped or gone is told once when its deadline passed.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "app/doc/block_link.h"
#include "online/idb_download.h"
#include "online/seq_control.h"

class CDocSequencer;

// The INIT pulse through the document's controller, else one made for the
// link's online instance data block. Poll takes the job's answer and ends
// once the sequencer had its time to take the input (at most the answer's
// deadline longer).
class CBlockLink::CSequencerReset {
 public:
  CSequencerReset(CTqDoc& doc, HAUTOBJ onlineDB);
  ~CSequencerReset();
  CSequencerReset(const CSequencerReset&) = delete;
  CSequencerReset& operator=(const CSequencerReset&) = delete;
  // The pulse went out.
  bool Started() const { return m_started; }
  bool Poll();
  // The controller was gone or did not answer (told by the job).
  bool LinkFailed() const { return m_failed; }

 private:
  class COwner;
  CTqController* Controller() const;

  CTqDoc& m_doc;
  std::unique_ptr<COwner> m_owner;
  std::unique_ptr<CTqController> m_made;
  // The document's controller that took the pulse (none: m_made did).
  CTqController* m_docController = nullptr;
  std::chrono::steady_clock::time_point m_until, m_latest;
  bool m_started = false;
  bool m_failed = false;
};

class CBlockLink::CDownloadRun {
 public:
  // Starts the reset when `reset`, else the copy.
  CDownloadRun(CBlockLink& link, CTqDoc& doc, BOOL withDB, BOOL withFC, bool reset);
  ~CDownloadRun();
  CDownloadRun(const CDownloadRun&) = delete;
  CDownloadRun& operator=(const CDownloadRun&) = delete;

  // Goes on as far as it can without waiting: true once the download ended
  // (Result then tells how).
  bool Advance();
  bool Ended() const { return m_phase == Phase::kEnded; }
  BOOL Result() const { return m_result; }
  // Lets the program's loop move the download on: false when it has no
  // watch to offer (the caller waits then).
  bool WaitBeside();

 private:
  enum class Phase { kReset, kCopy, kReload, kEnded };
  // One tick of the timer: true once the download ended.
  bool Tick();

  CBlockLink& m_link;
  CTqDoc& m_doc;
  BOOL m_withDB, m_withFC;
  Phase m_phase;
  std::unique_ptr<CSequencerReset> m_reset;
  std::unique_ptr<tk::online::CControllerReload> m_reload;
  BOOL m_result = FALSE;
  int m_timer = -1;
  std::shared_ptr<void> m_watch;
};
