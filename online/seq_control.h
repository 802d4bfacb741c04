// The sequencer controller of an online document: it drives the sequencer
// of the block in the controller by writing the bits and bytes of its
// instance data block (operating mode, mode switches, pulses, step lists,
// the initial-step table) as modify jobs, one after the other, and keeps a
// cyclic status job that reads the mode word, the flag word and the time
// counter for the control dialog.
//
// Every write asks the document for the host's access rights first; a write
// that is refused, cannot start or fails in the controller is reported and
// never logged as done. A command is logged into the host's log of online
// actions only when its job has written.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/onlblock/onlblock.h"
#include "online/inst_db.h"
#include "online/job_manager.h"
#include "platform/base/types.h"

class CCompiler;

// Messages and titles of the sequencer control.
inline constexpr LONG kMsgTooManyActiveSteps = 7607;
inline constexpr LONG kMsgStepIndexInvalid = 7611;
inline constexpr LONG kMsgWriteRefused = 7604;
inline constexpr LONG kMsgControlWriteFailed = 7605;
inline constexpr UINT kCmdSequencerControl = 32869;
// The action code of the host's log of online actions.
inline constexpr int kOnlineActionCode = 145;

// Reports an error of the sequencer control to the user at once (they
// answer the user's own commands; the host holds nothing back): with an
// insertion text when one is given. The box carries the editor's own title,
// not one a command of the host left for its next error; `titled`: the
// title the caller set for this message.
void ReportControlError(LONG number, const std::string& text = {}, bool titled = false);

// The MOP rows (CInstDB::ModeMask) the controller writes.
enum CMopRow : int {
  kRowAuto = 0,
  kRowMan = 1,
  kRowTap = 2,
  kRowTop = 3,
  kRowLock = 8,
  kRowSup = 9,
  kRowAckReq = 10,
  kRowSskip = 11,
  kRowOff = 12,
  kRowInit = 13,
  kRowHalt = 14,
  kRowTmsHalt = 15,
  kRowOpsZero = 16,
  kRowTPush = 25,
  kRowAck = 27,
  kRowIlPerm = 28,
  kRowTPerm = 29,
};

// What the controller asks of its document.
class ITqControllerDocument {
 public:
  virtual ~ITqControllerDocument() = default;
  // The block's online path (the controller's socket); empty: none.
  virtual std::string GetOnlinePath() = 0;
  // The online instance data block's host object; null: its data are read
  // from the controller under GetInstanceDBNumber.
  virtual HAUTOBJ GetOnlineInstanceDB() = 0;
  virtual WORD GetInstanceDBNumber() = 0;
  // The compiler front that turns step numbers into step indexes.
  virtual CCompiler* GetCompiler() = 0;
  // The host's access rights for a write to the running controller.
  virtual bool MayWriteToController() = 0;
  // The title of the host's error boxes from a command's menu text.
  virtual void SetHostErrorTitle(UINT commandId) {}
  // One entry of the host's log of online actions.
  virtual void LogOnlineAction(int action, const std::string& text, DWORD value) {}
};

// The open control dialog as the controller refreshes it.
class IControlDlg {
 public:
  virtual ~IControlDlg() = default;
  virtual void Refresh() = 0;
};

// The instance data block read from the controller without waiting for
// it: the request goes out at once, Poll (the document's status tick) takes
// the answer, and a controller that does not answer in time fails it.
class CInstDBReading {
 public:
  CInstDBReading(const std::string& onlinePath, WORD db);
  ~CInstDBReading();
  CInstDBReading(const CInstDBReading&) = delete;
  CInstDBReading& operator=(const CInstDBReading&) = delete;
  // True once the reading ended: Result and Image tell how.
  bool Poll();
  // 0, else the host result (kOnlTimeout: the controller did not answer
  // in time).
  DWORD Result() const { return m_result; }
  std::vector<uint8_t>& Image() { return m_image; }
  // The descriptor the answer comes on (-1 once the reading ended).
  int WaitHandle() const { return m_link ? m_link->WaitHandle() : -1; }

 private:
  std::unique_ptr<tk::onl::Connection> m_link;
  std::vector<uint8_t> m_image;
  DWORD m_result = 0;
  bool m_done = false;
};

class CTqController {
 public:
  // Reads the instance data block; IsValid tells whether that worked.
  // Without noMonitor the monitoring job is made (not started).
  CTqController(ITqControllerDocument& doc, BOOL noMonitor = FALSE);
  // With the controller's instance data block read already (CInstDBReading):
  // nothing is asked of the controller.
  CTqController(ITqControllerDocument& doc, const std::vector<uint8_t>& image);
  ~CTqController();
  CTqController(const CTqController&) = delete;
  CTqController& operator=(const CTqController&) = delete;

  BOOL IsValid() const { return m_valid; }
  const CInstDB& InstDB() const { return *m_instDB; }
  WORD GetDbNumber() const { return m_dbNumber; }

  // The open control dialog (null when it closes); the previous one.
  IControlDlg* SetDialog(IControlDlg* dialog);
  // Monitoring on (0) or off (1); nothing when it is in that state.
  BOOL SetMonitor(int state);
  BOOL Monitor(int state);
  int GetMonitorState() const { return m_monitorState; }
  void CreateMonitorJob();

  DWORD GetModeWord() const { return m_modeWord; }
  WORD GetFlagWord() const { return m_flagWord; }
  DWORD GetTicks() const { return m_ticks; }
  int GetUnchangedCount() const { return m_unchanged; }
  // The open dialog shows the state read with the instance data block
  // (the constructor from an image) while no answer of the monitoring came.
  void ShowReadState();
  // Answers of the monitoring job since it started.
  int GetMonitorAnswers() const { return m_monitorAnswers; }
  // Whether a row of MOP is set in the last mode word (false for a row
  // the block's format does not have).
  bool IsModeRowSet(int row) const;

  // The operating mode (0 AUTO, 1 MAN, 2 TAP, 3 TOP); TOP is refused (0)
  // below format mark 50.
  BOOL SetMode(int mode);
  BOOL SetHalt(BOOL on) { return WriteSwitch(kRowHalt, on, "HALT"); }
  BOOL SetTmsHalt(BOOL on) { return WriteSwitch(kRowTmsHalt, on, "TMS_HALT"); }
  BOOL SetOpsZero(BOOL on) { return WriteSwitch(kRowOpsZero, on, "OPS_ZERO"); }
  BOOL SetLock(BOOL on) { return WriteSwitch(kRowLock, on, "LOCK"); }
  BOOL SetSup(BOOL on) { return WriteSwitch(kRowSup, on, "SUP"); }
  BOOL SetAckReq(BOOL on) { return WriteSwitch(kRowAckReq, on, "ACKREQ"); }
  BOOL SetSskip(BOOL on) { return WriteSwitch(kRowSskip, on, "SSKIP"); }
  BOOL SetIlPerm(BOOL on) { return WriteSwitch(kRowIlPerm, on, "IL_PERM"); }
  BOOL SetTPerm(BOOL on) { return WriteSwitch(kRowTPerm, on, "T_PERM"); }
  BOOL PulseInit() { return WriteSwitch(kRowInit, TRUE, "INIT"); }
  BOOL PulseOff() { return WriteSwitch(kRowOff, TRUE, "OFF"); }
  BOOL PulseAck() { return WriteSwitch(kRowAck, TRUE, "ACK"); }
  BOOL PulseTPush() { return WriteSwitch(kRowTPush, TRUE, "T_PUSH"); }
  // A one-entry step list at SONX (on) or SOFFX (off); an index outside
  // 1..254 is refused with 7611.
  BOOL SelectStepOn(int number, BOOL isStepNumber);
  BOOL SelectStepOff(int number, BOOL isStepNumber);
  // Initialises the sequencer with exactly these steps (numbers or
  // indexes): the initial-step table is written, INIT pulsed, and the old
  // table written back once the sequencer has taken INIT (or at once when
  // a write failed). 1, or 0 after an error.
  BOOL ActivateSteps(const std::vector<int>& steps, BOOL areStepNumbers);
  // While an activation waits for its restore.
  bool IsActivationPending() const { return m_activation != nullptr; }

  // Collects the following commands into one job.
  void BeginBatch() { m_batching = TRUE; }
  BOOL EndBatch();
  // Runs or queues one job: 1 when it was collected, queued or is running,
  // 0 when it could not run (reported).
  BOOL Execute(std::unique_ptr<CJob> job);

  // Modify jobs queued behind the running one, and whether one runs.
  size_t QueuedCount() const { return m_queued.size(); }
  bool IsJobRunning() const { return m_running != nullptr; }
  // The last job found the controller gone or not answering (told).
  bool HasLinkFailed() const { return m_linkFailed; }
  // The running job found the controller gone or not answering and is
  // telling it (its box may be up): HasLinkFailed follows once it ended.
  bool IsLinkFailing() const {
    return m_running && m_running->GetFailure() != 0 && m_running->GetFailure() != tk::onl::kOnlRefused;
  }

 private:
  class CControlStatusClient : public CJobClient {
   public:
    explicit CControlStatusClient(CTqController& owner) : m_owner(owner) {}
    void OnJobDone(CJob& job) override { m_owner.OnJobDone(job); }
    void OnJobFailed(CJob& job) override { m_owner.OnJobFailed(job); }

   private:
    CTqController& m_owner;
  };
  // What a modify job writes into the host's log when it has written.
  struct CLogEntry {
    std::string text;
    DWORD value = 0;
  };
  struct CActivation;

  BOOL ReadInstanceDB();
  // What both constructors do once the instance data block was read.
  void Prepare();
  // After a job failed on its connection: the commands queued behind it
  // are not sent (nor logged).
  void DropQueued();
  BOOL WriteSwitch(int row, BOOL on, const char* logText);
  std::unique_ptr<CJob> NewModify(const char* logText, DWORD logValue);
  // The bit operand of a MOP row; empty for a row the format lacks.
  std::string MopBit(int row) const;
  std::string DbByte(long offset) const;
  std::string MopDword() const;
  BOOL SelectStep(int number, BOOL isStepNumber, bool on);
  int ToStepIndex(int number, BOOL isStepNumber);
  // Starts the next job when none runs: the activation's next one first,
  // then the queue; the monitoring comes back after the last.
  void RunNext();
  bool LaunchJob(CJob* job);
  void OnJobDone(CJob& job);
  void OnJobFailed(CJob& job);
  // The end of the running job: written (logged) or failed (reported).
  void Finished(CJob& job, bool ok);
  void OnMonitorAnswer(CJob& job);
  void OnWatchAnswer(CJob& job);
  void StartWatch();

  ITqControllerDocument& m_doc;
  BOOL m_batching = FALSE;
  BOOL m_noMonitor;
  std::vector<std::unique_ptr<CJob>> m_collected;
  int m_monitorState = 1;
  std::unique_ptr<CInstDB> m_instDB;
  WORD m_dbNumber = 0;
  BOOL m_valid = FALSE;
  IControlDlg* m_dialog = nullptr;
  DWORD m_modeWord = 0;
  WORD m_flagWord = 0;
  DWORD m_ticks = 0;
  int m_unchanged = 0;
  int m_monitorAnswers = 0;
  std::unique_ptr<CStatusJob> m_monitor;
  // The job that runs, and its owner unless the activation owns it.
  CJob* m_running = nullptr;
  std::unique_ptr<CJob> m_ownedRunning;
  std::deque<std::unique_ptr<CJob>> m_queued;
  // A job of the activation that goes before the queue.
  CJob* m_activationNext = nullptr;
  CControlStatusClient m_client{*this};
  // The log entries of the jobs not yet written, by job.
  std::vector<std::pair<const CJob*, std::vector<CLogEntry>>> m_logs;
  std::unique_ptr<CActivation> m_activation;
  // A job found the controller gone or not answering: the monitoring comes
  // back with the user's next command, not by itself.
  bool m_linkFailed = false;
  // The mode and flag words are the ones the instance data block was read with.
  bool m_readState = false;
};
