// The CPU link of a document: the online test's connection to the
// controller that runs the document's block (CTqcpu) with what it asks of
// the document, and the document's status receiver: it starts the status
// display (refusing a block it cannot show online), takes every answer
// notice that comes to its status window, and on the ticks of the
// document's status timer activates the jobs again (or rebuilds them),
// delivers the online jobs' messages and runs the pending jobs; it
// switches the display off when the connection fails. An answer queues the
// link on the application; the idle pass that serves it restarts the
// requests, or activates them again at most once per tick of the status
// timer (the controller answers at once: no pause otherwise).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/doc/async_srv.h"
#include "app/doc/link_opening.h"
#include "app/doc/status_queue.h"
#include "app/doc/tq_doc.h"
#include "online/tq_cpu.h"

// Editor messages of the status display.
inline constexpr LONG kMsgOnlineNoInstanceDB = 1007;
inline constexpr LONG kMsgOnlineNoBlock = 1008;
inline constexpr LONG kMsgOnlineSource = 1010;
inline constexpr LONG kMsgOnlineChangedWhileShown = 1028;
inline constexpr LONG kMsgOnlineUncompiled = 1056;
inline constexpr LONG kMsgOnlineBlockDiffers = 1058;

class CDocCpuLink : public ITqCpuLink, public IStatusService, private ITqCpuDocument {
 public:
  explicit CDocCpuLink(CTqDoc& doc);
  ~CDocCpuLink() override;
  CDocCpuLink(const CDocCpuLink&) = delete;
  CDocCpuLink& operator=(const CDocCpuLink&) = delete;

  // ---- ITqCpuLink ----
  bool IsRunning() override { return m_cpu.IsStatusRunning() != FALSE; }
  // Ends the status requests; the idle text of a late answer goes.
  void Stop() override;
  // Ends the status, closes the connection and the status window.
  void Disconnect() override;
  int GetStatusCycleCount() override { return static_cast<int>(m_cpu.AnswerCount()); }
  // Connects and builds the status requests: 0 while the display runs, 1
  // when it was refused (reported), else the host result (reported; a
  // block that differs from the controller's as 1058).
  DWORD StartDisplay() override;
  // The same, the connection made by a thread of its own while the window
  // goes on (CLinkOpening); the document's OnDisplayConnected is told the
  // end, failures reported first.
  DWORD BeginDisplay() override;
  void CancelConnect() override;
  std::optional<CCPUModeOpening> TakeOpenedMode() override;
  // One tick of the status timer: after an answer the restart or the next
  // activation, then the online jobs' messages and the pending jobs. 0, or
  // the failure that ended the display (reported).
  DWORD OnStatusTimer() override;
  // The answer timer fired: the status is marked as timed out.
  void OnAnswerTimer() override;
  void RestartRequests() override;
  // Element-level status with reduced step records (no criteria word to
  // read), values valid while the sequencer runs, and the two display
  // flags from the sequencer's permanent interlock and transition switches.
  COnlineDisplayFlags GetOnlineDisplayFlags() override;
  std::string GetStatusStatistics() override;

  CTqcpu& Cpu() { return m_cpu; }
  CAsyncSRV& StatusWindow() { return m_window; }
  // The status window's notice of an answer (its job's key): 1 when it
  // was taken, 0 when the display no longer takes answers.
  LRESULT OnAsyncStatus(WPARAM key);
  // ---- IStatusService ----
  bool IsClosing() const override { return !m_cpu.IsConnected(); }
  // The queued link's idle work: a restart at once, else the next
  // activation once the status timer ticked since the last one.
  void ServeQueued() override;

  // While the display runs: the status requests end at the next answer
  // once none is outstanding (0).
  LRESULT RequestStop();
  // While the display runs: the status requests built anew. 0, else the
  // host result, reported, and the display goes off.
  DWORD RebuildStatus();

 private:
  // ---- ITqCpuDocument ----
  CBlock* GetBlock() override;
  CCompiler* GetCompiler() override;
  std::string GetOnlinePath() override;
  BOOL SelectInstanceDB() override;
  WORD GetInstanceDBNumber() override;
  BOOL CheckOnlineBlock() override;
  HAUTOBJ GetOnlineInstanceDB() override;
  void CollectViewStatusRequests(CStatusParamBlock& params) override;
  void ReportError(LONG number, UINT title) override;
  void ReportHostError(DWORD code, UINT title) override;
  void RefreshOnlineObjects(const std::vector<CLObject*>& objects) override;
  std::function<void(WORD key)> StatusNotice() override;
  void StartAnswerTimer() override;
  void KillAnswerTimer() override;
  void SetStatusRefresh(int value) override;

  // What StartDisplay checks before it connects: 0, else 1 (reported).
  DWORD CheckDisplayable();
  // Builds the status requests on the connection made (r 0); else, or when
  // they cannot be built, the failure is reported and the link closes.
  DWORD ConnectedDisplay(DWORD r);
  // The opening's thread has ended.
  void OnOpened();
  // Reports a failure of the display once and switches it off.
  void EndDisplay(DWORD r);
  // The program's loop reads the answers as they come (the ticks send the
  // requests); a connection made anew is watched from the next tick.
  void WatchAnswers();

  CTqDoc& m_doc;
  CAsyncSRV m_window;
  CTqcpu m_cpu;
  DWORD m_reportedInPass = 0;  // the host result reported in this pass
  // The controller's online path while the display is connected to it.
  std::string m_connectedPath;
  // An answer came: the jobs are activated again at the next idle pass
  // after a tick of the status timer.
  bool m_queued = false;
  // The status timer ticked since the jobs were last activated.
  bool m_tickDue = true;
  // The chain view that runs the answer timer, null when none does.
  ITqDocView* m_timerView = nullptr;
  // The watch of the connection's answers and its descriptor; a link that
  // broke while the watch read it, for the next tick to report.
  std::shared_ptr<void> m_answerWatch;
  int m_watchedFd = -1;
  DWORD m_lostInWatch = 0;
  // The connection being opened for the display, the controller and
  // instance data block it is for, and whether the display still wants
  // it; the opening that ended, kept until the next one.
  std::unique_ptr<CLinkOpening> m_opening;
  std::pair<std::string, WORD> m_openingFor;
  bool m_connectWanted = false;
  std::unique_ptr<CLinkOpening> m_finishedOpening;
  // The state connection the last opening made, until the document takes it.
  std::optional<CCPUModeOpening> m_openedMode;
};
