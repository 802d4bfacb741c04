// The monitor manager: one monitoring run of a compiled sequencer block in
// its controller. It keeps the block-status request running through its
// CPU link, writes what the answers say into the block's steps and
// transitions, reports the rest as monitor events, and carries the
// control commands to the controller as write jobs, one after the other.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/object.h"
#include "runtime/include/qor_interfaces.h"
#include "runtime/online/inst_db.h"
#include "runtime/online/jobs.h"
#include "runtime/online/resources.h"
#include "runtime/online/tq_cpu.h"

namespace qor::online {

class CTqMonitorManager;

// Result codes reported as error events.
inline constexpr uint32_t kActivationTooLong = 0xFFE41DB7;
inline constexpr uint32_t kWriteRefused = 0x80070005;  // E_ACCESSDENIED: no write rights

// The synchronisation state machine: manual mode with the synchronisation
// request, then the steps where the running sequence can be taken over.
class CSyncManager {
 public:
  enum State { kStopping = 1, kIdle = 2, kStarting = 3, kSynchronised = 4, kComputing = 5, kShown = 6 };
  enum Request { kNone = 0, kStop = 1, kStart = 3, kRefresh = 5 };

  explicit CSyncManager(CTqMonitorManager& owner) : m_owner(owner) {}
  void Step();
  void Stop();

  int state = kIdle;
  int request = kNone;
  bool wasSetBefore = false, firstCheck = false, setByUs = false;
  // The synchronisation request's write runs: the data are read back once it is done.
  bool awaitingWrite = false;

 private:
  bool IsSyncSet();
  void ComputeSyncPoints();
  bool Snapshot(CIDBContent& content);
  CTqMonitorManager& m_owner;
  std::unique_ptr<CInstDB> m_layout;
};

class CTqMonitorManager final : public tk::com::ComObject<ITqMonitorManager>, public ICpuOwner {
 public:
  CTqMonitorManager();
  void FinalRelease() override;

  // ITqMonitorManager
  HRESULT BeginMonitoring(ITqBlock* block, LONG ObjType, LONG ObjID, LONG UnitType, LONG UnitID, LONG EnvType,
                          LONG EnvID) override;
  HRESULT StopMonitoring() override;
  HRESULT OnIdle(LONG* flags) override;
  HRESULT get_TqMode(LONG* pVal) override;
  HRESULT put_TqMode(LONG newVal) override;
  HRESULT Tq_Init_SQ() override;
  HRESULT Tq_Off_SQ() override;
  HRESULT Tq_S_On(LONG nStepID) override;
  HRESULT Tq_S_Off(LONG nStepID) override;
  HRESULT Tq_T_Push() override;
  HRESULT Tq_Ack_EF() override;
  HRESULT get_SyncMode(VARIANT_BOOL* pVal) override;
  HRESULT put_SyncMode(VARIANT_BOOL newVal) override;
  HRESULT RefreshSyncPoints() override;
  HRESULT Activate(LONG count, LONG* stepIds) override;
  HRESULT BeginMonitoringPath(ITqBlock* block, LONG ObjType, LONG ObjID, LONG UnitType, LONG UnitID,
                              LONG EnvType, LONG EnvID, BSTR PhysicalPath) override;

  // ICpuOwner
  ITqBlock* Client() override { return m_client.Get(); }
  CMonitorState& State() override { return m_state; }
  void SetPositionNumber(LONG n) override;
  void QueueIdle(CAsyncSRV* window) override;

  // What the tests look at.
  bool Monitoring() const { return m_state.monitoring; }
  CTqcpu* Cpu() const { return m_cpu.get(); }
  CAsyncSRV* StatusWindow() const { return m_statusWindow.get(); }
  CSyncManager* SyncManager() const { return m_sync.get(); }
  size_t QueuedJobs() const {
    return (m_currentJob ? 1 : 0) + m_waitingJobs.size() + (m_heldRestore ? 1 : 0);
  }
  LONG CurrentMode() const;

 private:
  friend class CSyncManager;
  class CControlClient final : public CJobClient {
   public:
    explicit CControlClient(CTqMonitorManager& owner) : m_owner(owner) {}
    void OnJobDone(CJob& job) override { m_owner.OnJobDone(job); }

   private:
    CTqMonitorManager& m_owner;
  };

  void Report(uint32_t code, LONG extra = 0);
  // Whether the host lets this process write to the controller; a refusal is reported.
  bool WriteAllowed();
  // A write job of (operand text, value) pairs.
  std::unique_ptr<CJob> NewWrite(const std::vector<std::pair<std::string, uint32_t>>& operands);
  std::string BitOperand(int parameter) const;
  std::string ByteOperand(int64_t offset) const;
  void WriteParameter(int parameter);
  void WriteMode(LONG mode);
  void WriteSyncBit(uint32_t value);
  void WriteStepList(uint32_t CLayout::*list, LONG id);
  void WriteActivationList(const std::vector<LONG>& ids);
  // The queue: one job in the controller at a time.
  bool QueueJob(std::unique_ptr<CJob> job);
  bool StartJob(std::unique_ptr<CJob> job);
  void StartWaiting();
  void HoldJobs() { m_holdJobs = true; }
  CJob* ReleaseHeldJobs();
  void OnJobDone(CJob& job);
  void DropJobs();
  void EndRun();

  tk::com::ComPtr<ITqBlock> m_client;
  std::unique_ptr<CTqBlockResources> m_resources;
  std::unique_ptr<CInstDB> m_layout;
  std::unique_ptr<CAsyncSRV> m_statusWindow;
  std::unique_ptr<CTqcpu> m_cpu;
  CMonitorState m_state;
  uint32_t m_modeMasks[4] = {};
  LONG m_positionNumber = 0;
  std::unique_ptr<CJob> m_currentJob;
  std::deque<std::unique_ptr<CJob>> m_waitingJobs;
  bool m_holdJobs = false;
  std::deque<std::unique_ptr<CJob>> m_heldJobs;
  CControlClient m_controlClient{*this};
  CCopyResultsClient m_copyClient;
  // The jobs of an activation: the read of the old list, the new list and
  // the restore of the old one (tried a second time when it fails).
  CJob* m_activationRead = nullptr;
  CJob* m_activationWrite = nullptr;
  CJob* m_restoreJob = nullptr;
  bool m_restoreRetried = false;
  // The restore waits until an answer shows that the controller has taken
  // the initialisation (its bit cleared again).
  std::unique_ptr<CJob> m_heldRestore;
  uint32_t m_answersAtWrite = 0;
  int m_restoreWait = 0;
  void ReleaseRestore(bool now);
  CJob* m_syncWrite = nullptr;
  bool m_syncWriteDone = false;
  uint32_t m_syncWriteResult = 0;
  std::unique_ptr<CSyncManager> m_sync;
  std::vector<CAsyncSRV*> m_idleList;
};

// A placeholder class of the module.
class CTqDB final : public tk::com::ComObject<ITqDB> {
 public:
  HRESULT Parse(LONG, LONG, LONG, LONG, LONG, LONG) override { return S_OK; }
};

}  // namespace qor::online
