// The online jobs: every value the editor reads from or writes to the
// controller while a block is tested travels in an asynchronous job. A job
// describes its operands, gets a host job on the controller's connection,
// is triggered, and reads its results when the completion message for its
// host job arrives. The job manager keeps the running jobs, delivers the
// completion messages to them and runs the jobs that wait for the next
// idle pass.
//
// Everything runs on the user's thread. The completion messages that the
// host posts to the manager's window are kept in the manager's queue until
// the message loop (or whoever serves it: the document's status timer, the
// idle handler) delivers them.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "online/online_operand.h"
#include "platform/base/types.h"

namespace tk::onl {
class Connection;
}

// Host results of the online jobs.
inline constexpr DWORD kHostNothingReady = 0xFFDE0074;
inline constexpr DWORD kHostNothingReadyYet = 0xFFDE0087;
inline constexpr DWORD kHostJobErrorInfo = 0xFFDE002B;
inline constexpr DWORD kHostNoForceJob = 0xFFDE009A;
inline constexpr DWORD kHostNoConnection = 0xFFDE0060;

// The control id of the manager's hidden window.
inline constexpr UINT kJobManagerWindowId = 4712;
// The CPU state of a state job that could not read it.
inline constexpr BYTE kCpuStateUnreadable = 20;

class CJob;

// Tells the user a host result of the online access now, in a box with the
// editor's own title: the answers come outside the user's commands, so a
// title a command of the host left is not this message's.
void ReportOnlineFailure(DWORD code);

// The CPU information that a connection to the controller gives (16
// bytes): word 0 is not zero once it was read, word 1 holds the
// controller's properties (bit 1: it keeps a force list).
struct CCpuInfo {
  static constexpr DWORD kForceSupported = 0x2;
  DWORD words[4] = {0, 0, 0, 0};
};

// Told by a job after its results were read, or when the host reported a
// failure of the job (reported to the user already).
class CJobClient {
 public:
  virtual ~CJobClient() = default;
  virtual void OnJobDone(CJob& job) = 0;
  virtual void OnJobFailed(CJob& job) {}
};

class CJobManager {
 public:
  // The manager of the process, made on first use and kept until the end.
  static CJobManager& Instance();

  // Empties both lists without touching the jobs (the application's exit).
  void Shutdown();
  // 1 when the job was added at the head of the running list, 0 when it
  // was there already.
  int AddRunning(CJob* job);
  // Removes the job from the running list and the pending queue; 0 when it
  // was not running.
  int RemoveRunning(CJob* job);
  // Queues a running job for the next idle pass.
  void QueuePending(CJob* job);
  // Executes the pending jobs, the oldest first.
  void RunPendingJobs();
  // The completion message of a host job (its handle in wParam). A handle
  // of no running job is ignored; a failure of the job is reported and
  // goes no further. Always 1.
  LRESULT OnJobMessage(WPARAM key, LPARAM lParam);
  // The first running job of that host job handle, else null.
  CJob* FindJob(DWORD key) const;

  // The host's side: a completion message posted to the manager's window.
  // Without a window the messages wait in the manager's queue until
  // DeliverMessages hands them on (the count).
  void PostJobMessage(DWORD key);
  size_t DeliverMessages();
  // The manager's window: what posts one completion message to it (false
  // when it could not); none takes the messages back into the queue.
  using WindowPost = std::function<bool(DWORD key)>;
  void SetMessageWindow(WindowPost post) { m_window = std::move(post); }

  // A new host job handle (never 0).
  DWORD NewHostJobHandle();

  size_t RunningCount() const { return m_running.size(); }
  size_t PendingCount() const { return m_pending.size(); }

 private:
  CJobManager() = default;
  std::vector<CJob*> m_running;  // newest first
  std::deque<CJob*> m_pending;   // newest at the front
  std::deque<DWORD> m_posted;
  WindowPost m_window;
  DWORD m_lastHandle = 0;
};

class CJob {
 public:
  static constexpr int kSingle = 0, kCyclic = 1;
  static constexpr int kStateNew = 0, kStateTriggered = 1, kStateStopped = 2;

  CJob(int repeatMode, CJobClient* client);
  virtual ~CJob();
  CJob(const CJob&) = delete;
  CJob& operator=(const CJob&) = delete;

  virtual BOOL Start() = 0;
  virtual BOOL Stop() = 0;
  virtual void OnNotify() = 0;
  virtual BOOL Execute() = 0;
  // The host's side of a job that watches the controller (the CPU jobs):
  // posts a completion when there is something to read. Called by the
  // manager before it delivers the posted messages.
  virtual void PollHost() {}

  // Stops the job and appends the operand: the next start makes a new host
  // job with all operands.
  void AddOperand(std::unique_ptr<COnlineOperand> operand);
  void ClearOperands();
  // Moves the other job's operands, in order, to the end of this one's.
  void TakeOperands(CJob& other);
  int GetOperandCount() const { return static_cast<int>(m_operands.size()); }
  COnlineOperand* GetOperand(int index) const;
  void* GetSession() const { return m_session; }

  // Opens a connection along the online path (the controller's socket)
  // without waiting for the controller: 1 when it is on its way.
  BOOL OpenConnection(const std::string& onlinePath);
  // The CPU jobs share their CPU mode's connection: 1 when it answers.
  // `known` is what ReadCpuInfo read of it already (nothing is asked).
  BOOL SetConnection(std::shared_ptr<tk::onl::Connection> connection, const CCpuInfo* known = nullptr);
  // What SetConnection reads of a controller, on any thread: 0, else the
  // host result. `run` tells whether it runs, `forced` its forced inputs
  // when it shows its force list.
  static DWORD ReadCpuInfo(tk::onl::Connection& connection, CCpuInfo& info, bool* run, uint32_t* forced);
  BOOL CloseConnection();
  tk::onl::Connection* GetConnection() const { return m_connection.get(); }
  // What SetConnection read of the controller (all zero without it).
  const CCpuInfo& GetCpuInfo() const { return m_cpuInfo; }
  // Whether a controller answers on the path: a temporary connection reads
  // its state.
  static BOOL IsCPUReachable(const std::string& onlinePath);
  // The application's mnemonic letter ('S' German, else international):
  // the operands of every job are read with it.
  static void SetMnemonic(char letter);

  // Resolves every operand in the job's session and context: 1, or 0 when
  // the session or the context cannot be opened (or an operand does not
  // resolve).
  BOOL PrepareRequest();
  void ReleaseRequest();

  int GetState() const { return m_state; }
  // The host result of the last failure reported by the job (0: none).
  DWORD GetFailure() const { return m_failure; }
  int GetRepeatMode() const { return m_repeatMode; }
  DWORD GetHostJob() const { return m_hostJob; }
  CJobClient* GetClient() const { return m_client; }

 protected:
  // A failing host call: reported with the host's text.
  static void ReportHost(DWORD code);
  // The request entries of the host job: the resolved operands' addresses
  // and values.
  struct CRequestEntry {
    BYTE status = 0;
    COnlineOperand* operand = nullptr;
    DWORD value = 0;
  };
  // Result entries of a status job: the operand, its status byte (0xFF or
  // 0xF0 for a valid value) and the value in the host's byte order.
  struct CResultEntry {
    COnlineOperand* operand = nullptr;
    BYTE status = 0;
    DWORD value = 0;
  };
  // The host job of this job: created, sent on a trigger without waiting
  // (the answer is kept and the completion posted when it comes), read and
  // deleted.
  DWORD CreateHostJob();
  void DeleteHostJob();
  DWORD TriggerHostJob(bool write);
  DWORD ReadHostResults(std::vector<CResultEntry>& results);
  // What status and modify jobs share: the host job for the operands of a
  // new request (a failure reported), the stop of a triggered job, and the
  // results read (nothing ready yet answers without a report).
  BOOL CreateRequestJob();
  BOOL StopTriggered();
  DWORD TakeResults(std::vector<CResultEntry>& results);
  // Reads the answers that came on the job's own connection, without
  // waiting; one overdue fails the request with kOnlTimeout.
  void PollAnswer();

  int m_repeatMode;
  CJobClient* m_client;
  std::shared_ptr<tk::onl::Connection> m_connection;
  DWORD m_hostJob = 0;
  void* m_session = nullptr;
  void* m_context = nullptr;
  std::string m_onlinePath;
  std::vector<CRequestEntry> m_request;
  int m_state = kStateNew;
  std::vector<std::unique_ptr<COnlineOperand>> m_operands;
  CCpuInfo m_cpuInfo;
  DWORD m_failure = 0;
  // Held while the job lives: an answer that comes later checks it.
  std::shared_ptr<int> m_alive = std::make_shared<int>(0);

 private:
  // Counts the triggers: an answer to an earlier one is not this one's.
  unsigned m_trigger = 0;
  std::vector<CResultEntry> m_hostResults;
  DWORD m_hostError = 0;
  bool m_hostReady = false;
};

// Reads the values of its operands.
class CStatusJob : public CJob {
 public:
  using CJob::CJob;
  ~CStatusJob() override;
  BOOL Start() override;
  BOOL Stop() override;
  void OnNotify() override;
  BOOL Execute() override;
  // Reads the answer that came; a controller that did not answer in time
  // fails the job.
  void PollHost() override { PollAnswer(); }
};

// Writes its operands' values.
class CModifyJob : public CJob {
 public:
  using CJob::CJob;
  ~CModifyJob() override;
  BOOL Start() override;
  BOOL Stop() override;
  void OnNotify() override;
  BOOL Execute() override;
  void PollHost() override { PollAnswer(); }
};

// What the CPU jobs tell their CPU mode: the CPU was lost, every document
// sharing it goes offline.
class ICpuModeOwner {
 public:
  virtual ~ICpuModeOwner() = default;
  virtual void DetachAll() = 0;
};

// The CPU's operating state (0 online, 1 stop, 2 startup, 3 run, 4 halt,
// 5 defect; kCpuStateUnreadable).
class CCPUStateJob : public CJob {
 public:
  explicit CCPUStateJob(ICpuModeOwner* mode) : CJob(kCyclic, nullptr), m_mode(mode) {}
  ~CCPUStateJob() override;
  BOOL Start() override;
  // Start with the state read already (3 run, 1 stop): nothing is asked.
  BOOL Start(BYTE state);
  BOOL Stop() override;
  void OnNotify() override;
  BOOL Execute() override;
  void PollHost() override;
  BOOL Refresh();
  BYTE GetCpuState() const { return m_cpuState; }
  // A question for the state went out and has no answer yet.
  bool IsAsking() const { return m_asking; }
  // Whether the controller answers, known without waiting for it: the
  // connection holds and no question has waited past its deadline.
  BOOL IsAnswering();

 private:
  BYTE ReadState(DWORD* result);
  ICpuModeOwner* m_mode;
  BYTE m_cpuState = 0;
  // A state request is on its way; the answer's handler checks m_alive.
  bool m_asking = false;
};

// The CPU's force state: its first word is not zero while forcing is
// active. A controller without force jobs answers kHostNoForceJob when one
// is made; the job then runs without a host job.
class CCPUForceStJob : public CJob {
 public:
  explicit CCPUForceStJob(ICpuModeOwner* mode) : CJob(kCyclic, nullptr), m_mode(mode) {}
  ~CCPUForceStJob() override;
  BOOL Start() override;
  // Start with the forced inputs read already: nothing is asked.
  BOOL Start(DWORD forced);
  BOOL Stop() override;
  void OnNotify() override;
  BOOL Execute() override;
  // Asks for the force state without waiting: the answer is taken when
  // the connection's answers are read (the state job's pass). 1 when the
  // question went out.
  BOOL Refresh();
  BOOL IsForcing() const { return m_forceState[0] != 0; }
  // The 12-byte force state as the last read gave it.
  const DWORD* GetForceState() const { return m_forceState; }

 private:
  DWORD ReadForceState();
  // Start with the forced inputs, read now when not known.
  BOOL Begin(const DWORD* forced);
  ICpuModeOwner* m_mode;
  DWORD m_forceState[3] = {0, 0, 0};
};
