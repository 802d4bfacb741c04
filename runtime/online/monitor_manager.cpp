/*
 * Runs the monitoring of one block, sends commands to its controller as one-shot jobs and drives
 * the synchronisation. BeginMonitoringPath builds the connection, status window, resources and
 * layout, and EndRun takes them down again. OnIdle is the heartbeat: it passes on answers,
 * triggers the next requests, releases a held restore job and advances CSyncManager by one step.
 * One job runs at a time; QueueJob starts it or lets it wait, and OnJobDone settles the follow-up
 * work and starts the next. CSyncManager only records requests between idle passes and gathers its
 * writes into one job.
 */
#include "runtime/online/monitor_manager.h"

#include <algorithm>
#include <cstdio>

#include "host/accessrights/access_rights.h"
#include "host/objbase/aut_ids.h"
#include "host/onlblock/onlblock.h"
#include "platform/com/activation.h"

namespace qor::online {

namespace {

constexpr uint32_t kJobUnreachable = 0xFFDE0061;

}  // namespace

// The copy client runs ahead of the control client, so the values read are already in the restore
// job when the manager hears that the read is done.
CTqMonitorManager::CTqMonitorManager() { m_copyClient.next = &m_controlClient; }

void CTqMonitorManager::FinalRelease() {
  StopMonitoring();
  // Destroying the jobs takes them off the job manager's active list, which Idle() tests below.
  DropJobs();
  m_sync.reset();
  // The process's job window goes with the last jobs; jobs of another
  // manager still wait for its messages.
  if (CJobManager::Exists() && CJobManager::Instance().Idle()) CJobManager::Destroy();
  m_client = nullptr;
}

void CTqMonitorManager::Report(uint32_t code, LONG extra) {
  if (m_client) m_client->put_MonitorEvent(MonitorEventErrorReport, static_cast<LONG>(code), extra);
}

// ---- the monitoring run ------------------------------------------------------------------

HRESULT CTqMonitorManager::BeginMonitoring(ITqBlock* block, LONG ObjType, LONG ObjID, LONG UnitType,
                                           LONG UnitID, LONG EnvType, LONG EnvID) {
  // What happened shows in the mode and the events, not in the result.
  BeginMonitoringPath(block, ObjType, ObjID, UnitType, UnitID, EnvType, EnvID, nullptr);
  return S_OK;
}

void CTqMonitorManager::EndRun() {
  if (m_cpu) m_cpu->Close();
  if (m_statusWindow) {
    // The idle list holds a plain pointer to the window, so it is removed before the window goes.
    std::erase(m_idleList, m_statusWindow.get());
    m_statusWindow->Destroy();
  }
  // The layout holds an object handle obtained from the resources, so it goes first.
  m_layout.reset();
  m_cpu.reset();
  m_statusWindow.reset();
  m_resources.reset();
  m_client = nullptr;
}

HRESULT CTqMonitorManager::BeginMonitoringPath(ITqBlock* block, LONG ObjType, LONG ObjID, LONG UnitType,
                                               LONG UnitID, LONG EnvType, LONG EnvID, BSTR PhysicalPath) {
  if (!block) return E_INVALIDARG;
  // A second run ends the first.
  if (m_resources || m_cpu) StopMonitoring();
  m_cpu = std::make_unique<CTqcpu>(*this);
  m_statusWindow = std::make_unique<CAsyncSRV>(*this);
  m_client = block;
  m_resources = std::make_unique<CTqBlockResources>();
  const std::string path = tk::com::BstrToPath(PhysicalPath);
  const bool found = path.empty()
                         ? m_resources->Open(ObjType, ObjID, UnitType, UnitID, EnvType, EnvID)
                         : m_resources->OpenByPath(ObjType, ObjID, UnitType, UnitID, EnvType, EnvID, path);
  if (!found) {
    EndRun();
    return E_ABORT;
  }
  // The trace is emptied so that an entry found after FindOnlineDB belongs to that call.
  AUTResetTraceBuffer(AUTGetActiveTraceBuffer());
  if (!m_resources->FindOnlineDB()) {
    if (HAUTENTRY entry = AUTGetLastTraceEntry(AUTGetActiveTraceBuffer())) {
      // The service number goes into the upper half and the error into the lower: 0x12 and 0x34
      // give 0x00120034. The report has to precede EndRun, which clears m_client.
      Report(static_cast<uint32_t>(AUTGetTraceServiceNumber(entry)) << 16 |
             (static_cast<uint32_t>(AUTGetTraceErrorID(entry)) & 0xFFFF));
      AUTReleaseTraceEntry(entry);
    }
    EndRun();
    return E_ABORT;
  }
  m_layout = std::make_unique<CInstDB>(m_resources->OnlineDB());
  if (m_layout->Read() != kLayoutOk) {
    EndRun();
    return E_ABORT;
  }
  m_layout->ComputeOffsets();
  // Masks 0 to 3 belong to auto, manual, tap and top, in the order of the parameter numbers;
  // CurrentMode relies on it.
  for (int n = 0; n < 4; ++n) m_modeMasks[n] = m_layout->ParameterMask(n);
  m_state.blockIdle = false;
  if (m_statusWindow->Start(*m_resources, *m_cpu) != 0) {
    // The block cannot be read from its controller: a passive run. Nothing
    // is monitored, the mode stays unknown, the commands still go out.
    m_state.monitoring = false;
    return S_OK;
  }
  m_cpu->ClearAnswerCount();
  if (m_cpu->StartStatus() == 0) {
    m_state.monitoring = true;
    m_positionNumber = 0;
    return S_OK;
  }
  m_cpu->Close();
  m_statusWindow->Destroy();
  m_state.cycleChanged = false;
  m_state.monitoring = false;
  EndRun();
  return E_ABORT;
}

HRESULT CTqMonitorManager::StopMonitoring() {
  // This and m_sync->Stop() may still start a job, which needs the online path from m_resources
  // and operand texts from m_layout. Both must therefore come before EndRun. A job once started
  // has its own connection.
  ReleaseRestore(true);
  m_state.cycleChanged = false;
  m_state.monitoring = false;
  if (m_sync) m_sync->Stop();
  if (m_cpu) m_cpu->RequestStop();
  EndRun();
  return S_OK;
}

void CTqMonitorManager::QueueIdle(CAsyncSRV* window) {
  if (std::find(m_idleList.begin(), m_idleList.end(), window) == m_idleList.end())
    m_idleList.push_back(window);
}

HRESULT CTqMonitorManager::OnIdle(LONG* flags) {
  LONG result = IdleNoAction;
  // The answers that came since the last pass go to the status window.
  if (m_cpu) m_cpu->PostReadyAnswers();
  std::vector<CAsyncSRV*> windows;
  // Working on a swapped-out list means that a window queued during this pass waits for the next
  // one.
  windows.swap(m_idleList);
  CAsyncSRV* before = nullptr;
  for (CAsyncSRV* w : windows) {
    if (!w || w->error || w == before || !m_state.monitoring || !m_cpu) continue;
    before = w;
    // A requested rebuild ends the status request and starts a new one in place of this pass's
    // retrigger.
    if (m_cpu->rebuildRequested) {
      m_cpu->rebuildRequested = false;
      m_cpu->EndStatus();
      m_cpu->StartStatus();
    } else if (m_cpu->Retrigger() != 0) {
      result = IdleAbort;
    }
  }
  if (CJobManager::Exists()) CJobManager::Instance().RetriggerAll();
  // This call counts one idle pass towards the limit after which the old activation list is
  // written back regardless.
  ReleaseRestore(false);
  if (m_sync) m_sync->Step();
  if (flags) *flags = result;
  return S_OK;
}

void CTqMonitorManager::SetPositionNumber(LONG n) {
  // The number is kept even while nothing is monitored, but the event is sent only during
  // monitoring and only on a change.
  if (n == m_positionNumber) return;
  m_positionNumber = n;
  if (m_state.monitoring && m_client) m_client->put_MonitorEvent(MonitorEventPosStepByNum, n, 0);
}

// ---- mode -------------------------------------------------------------------------------

LONG CTqMonitorManager::CurrentMode() const {
  // The order of the tests decides. An idle block or a missing first answer outranks the parameter
  // word, which would be out of date. If several mode bits are set, auto wins, then tap, top and
  // manual: tap and manual together give 3. get_TqMode turns results outside the range from
  // TqModeAuto to TqModeTOP into TqModeUnknown.
  if (!m_modeMasks[0]) return 0;
  if (m_state.blockIdle) return 5;
  if (m_cpu && m_cpu->AnswerCount() == 0) return 7;
  const uint32_t w = m_state.parameterWord;
  if (w & m_modeMasks[0]) return 1;
  if (w & m_modeMasks[2]) return 3;
  if (w & m_modeMasks[3]) return 4;
  if (w & m_modeMasks[1]) return 2;
  return 0;
}

HRESULT CTqMonitorManager::get_TqMode(LONG* pVal) {
  if (!pVal) return E_POINTER;
  const LONG mode = CurrentMode();
  *pVal = mode >= TqModeAuto && mode <= TqModeTOP ? mode : TqModeUnknown;
  return S_OK;
}

HRESULT CTqMonitorManager::put_TqMode(LONG newVal) {
  if (newVal < TqModeAuto || newVal > TqModeTOP || newVal == CurrentMode()) return S_OK;
  // The rights are asked here because WriteMode does not ask; CSyncManager::Step does the same
  // before it calls WriteMode.
  if (!WriteAllowed()) return E_ACCESSDENIED;
  WriteMode(newVal);
  return S_OK;
}

// ---- writes ------------------------------------------------------------------------------

bool CTqMonitorManager::WriteAllowed() {
  // Without an access-rights server the host enforces no rights; asking
  // one for the block's rights is not built, so a host that has one gets
  // no write to its controller from here.
  tk::com::ComPtr<IUnknown> rights;
  if (FAILED(
          CoCreateInstance(CLSID_HostAccessRights, nullptr, 7, tk::com::IidOf<IUnknown>(), rights.PutVoid())))
    return true;
  Report(kWriteRefused);
  return false;
}

std::string CTqMonitorManager::BitOperand(int parameter) const {
  uint32_t byte = 0;
  int bit = 0;
  // For block 20 with the parameter word at byte 4, a mask of 0x2 gives "DB20.DBX4.1". The text is
  // empty when the block lacks the parameter, which is why WriteParameter and WriteSyncBit test
  // the mask beforehand.
  if (!m_layout || !m_layout->Layout().ParameterBit(parameter, byte, bit)) return {};
  char text[48];
  std::snprintf(text, sizeof text, "DB%u.DBX%u.%d", m_layout->Number(), byte, bit);
  return text;
}

std::string CTqMonitorManager::ByteOperand(int64_t offset) const {
  if (!m_layout || !m_layout->Layout().Inside(offset, 1)) return {};
  char text[48];
  std::snprintf(text, sizeof text, "DB%u.DBB%lld", m_layout->Number(), static_cast<long long>(offset));
  return text;
}

std::unique_ptr<CJob> CTqMonitorManager::NewWrite(
    const std::vector<std::pair<std::string, uint32_t>>& operands) {
  // All operands share one job, so the controller receives them in a single request.
  auto job = std::make_unique<CModifyJob>(CJob::kOneShot, &m_controlClient);
  for (const auto& [text, value] : operands) job->AddOperand(std::make_unique<COnlineOperand>(text, value));
  return job;
}

void CTqMonitorManager::WriteParameter(int parameter) {
  // A missing parameter or a refused write ends here quietly: the commands still return S_OK, and
  // a refusal reaches the client as an event.
  if (!m_layout || !m_layout->ParameterMask(parameter) || !WriteAllowed()) return;
  QueueJob(NewWrite({{BitOperand(parameter), 1}}));
}

void CTqMonitorManager::WriteMode(LONG mode) {
  if (!m_layout || mode < TqModeAuto || mode > TqModeTOP) return;
  if (mode == TqModeTOP && m_layout->Layout().mark < 50) return;
  // The other three mode bits are cleared first, the new one set last.
  const int target = static_cast<int>(mode) - 1;
  // The mode is one above its parameter number. Manual, mode 2, has target 1, so parameters 0, 2
  // and 3 are written as 0 and then parameter 1 as 1.
  std::vector<std::pair<std::string, uint32_t>> operands;
  for (int p = 0; p < 4; ++p)
    if (p != target) operands.emplace_back(BitOperand(p), 0);
  operands.emplace_back(BitOperand(target), 1);
  QueueJob(NewWrite(operands));
}

void CTqMonitorManager::WriteSyncBit(uint32_t value) {
  // Rights are not asked here; CSyncManager::Step asks before it sets the bit, and it clears only
  // a bit it has set.
  if (!m_layout || !m_layout->ParameterMask(kParamSync)) return;
  QueueJob(NewWrite({{BitOperand(kParamSync), value ? 1u : 0u}}));
}

HRESULT CTqMonitorManager::Tq_Init_SQ() {
  WriteParameter(kParamInit);
  return S_OK;
}
HRESULT CTqMonitorManager::Tq_Off_SQ() {
  WriteParameter(kParamOff);
  return S_OK;
}
HRESULT CTqMonitorManager::Tq_T_Push() {
  WriteParameter(kParamPush);
  return S_OK;
}
HRESULT CTqMonitorManager::Tq_Ack_EF() {
  WriteParameter(kParamAck);
  return S_OK;
}

// A one-entry step list: its length byte (the entry and itself), then the step.
void CTqMonitorManager::WriteStepList(uint32_t CLayout::*list, LONG id) {
  // Ids from 1 to 254 are accepted, so the step fits into its one byte.
  if (id <= 0 || id >= 255 || !m_layout || !WriteAllowed()) return;
  const int64_t at = m_layout->Layout().*list;
  // Step 7 with the list at byte 100 writes 2 to byte 100 and 7 to byte 101. Both go in one job,
  // so the length does not arrive without its entry.
  QueueJob(NewWrite({{ByteOperand(at), 2}, {ByteOperand(at + 1), static_cast<uint32_t>(id)}}));
}

HRESULT CTqMonitorManager::Tq_S_On(LONG id) {
  WriteStepList(&CLayout::switchOnList, id);
  return S_OK;
}

HRESULT CTqMonitorManager::Tq_S_Off(LONG id) {
  WriteStepList(&CLayout::switchOffList, id);
  return S_OK;
}

// ---- synchronisation and activation ------------------------------------------------------

HRESULT CTqMonitorManager::get_SyncMode(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = m_sync && m_sync->state != CSyncManager::kIdle ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CTqMonitorManager::put_SyncMode(VARIANT_BOOL newVal) {
  if (!newVal) {
    // Only the request is recorded; the bit is cleared when the next OnIdle calls Step.
    // get_SyncMode therefore stays true until then.
    if (m_sync) m_sync->request = CSyncManager::kStop;
    return S_OK;
  }
  if (!m_state.monitoring || !m_layout || !m_layout->Layout().SyncAvailable()) return S_OK;
  // Stopping the previous manager clears a synchronisation bit it had set itself, before the new
  // one looks at the controller.
  if (m_sync) m_sync->Stop();
  m_sync = std::make_unique<CSyncManager>(*this);
  m_sync->request = CSyncManager::kStart;
  return S_OK;
}

HRESULT CTqMonitorManager::RefreshSyncPoints() {
  if (!m_state.monitoring) return S_OK;
  if (!m_sync) {
    if (!m_layout || !m_layout->Layout().SyncAvailable()) return S_OK;
    m_sync = std::make_unique<CSyncManager>(*this);
  }
  // A manager that is still idle goes through the whole start sequence on this request too. Step
  // clears only kStart on reaching kSynchronised, so kRefresh survives and the points are computed
  // in the following pass.
  m_sync->request = CSyncManager::kRefresh;
  return S_OK;
}

HRESULT CTqMonitorManager::Activate(LONG count, LONG* stepIds) {
  if (count <= 0 || !stepIds || !m_state.monitoring || !m_sync) return S_OK;
  if (!WriteAllowed()) return E_ACCESSDENIED;
  WriteActivationList(std::vector<LONG>(stepIds, stepIds + count));
  return S_OK;
}

void CTqMonitorManager::WriteActivationList(const std::vector<LONG>& ids) {
  // Three jobs do the work: one reads the old list, one writes the new list together with the init
  // bit, and one puts the old list back. The read's values reach the restore job through
  // m_copyClient.
  const CLayout& l = m_layout->Layout();
  const auto count = static_cast<uint32_t>(ids.size());
  if (count > static_cast<uint32_t>(l.stepEntries)) {
    Report(kActivationTooLong, l.stepEntries);
    return;
  }
  const int64_t at = l.activationList;
  // The list takes a length byte, the ids and a closing 0, hence count + 2 bytes.
  if (!l.Inside(at, count + 2)) {
    Report(kCpuBadFormat);
    return;
  }
  auto read = std::make_unique<CStatusJob>(CJob::kOneShot, &m_copyClient);
  auto write = std::make_unique<CModifyJob>(CJob::kOneShot, &m_controlClient);
  auto restore = std::make_unique<CModifyJob>(CJob::kOneShot, &m_controlClient);
  // Each call gives the same byte to all three jobs at the same position, because the copy from
  // read to restore goes by index. The init bit is added afterwards, to the write job alone.
  auto add = [&](int64_t offset, uint32_t value) {
    read->AddOperand(std::make_unique<COnlineOperand>(ByteOperand(offset), 0));
    write->AddOperand(std::make_unique<COnlineOperand>(ByteOperand(offset), value));
    restore->AddOperand(std::make_unique<COnlineOperand>(ByteOperand(offset), 0));
  };
  // For ids 5 and 9 with the list at byte 200, bytes 200 to 203 become 3, 5, 9 and 0. The length
  // counts itself and the ids but not the closing 0.
  add(at, count + 1);
  for (uint32_t i = 0; i < count; ++i) add(at + 1 + i, static_cast<uint32_t>(ids[i]));
  add(at + 1 + count, 0);
  write->AddOperand(std::make_unique<COnlineOperand>(BitOperand(kParamInit), 1));
  // The pointers are set before anything is queued, because a read that cannot start calls
  // OnJobDone at once. That call clears m_activationWrite and m_restoreJob, so neither job is
  // queued below and both end with their local owners.
  m_copyClient.source = m_activationRead = read.get();
  m_copyClient.target = m_restoreJob = restore.get();
  m_activationWrite = write.get();
  m_restoreRetried = false;
  QueueJob(std::move(read));
  // The read may have failed at once: then nothing is written.
  if (m_activationWrite) QueueJob(std::move(write));
  if (m_restoreJob == restore.get()) QueueJob(std::move(restore));
}

// ---- the job queue -------------------------------------------------------------------------

bool CTqMonitorManager::QueueJob(std::unique_ptr<CJob> job) {
  if (m_holdJobs) {
    m_heldJobs.push_back(std::move(job));
    return true;
  }
  if (m_currentJob) {
    m_waitingJobs.push_back(std::move(job));
    return true;
  }
  return StartJob(std::move(job));
}

bool CTqMonitorManager::StartJob(std::unique_ptr<CJob> job) {
  CJob* raw = job.get();
  const std::string path = m_resources ? m_resources->GetOnlinePath() : std::string();
  uint32_t r = path.empty() || !job->Connect(path) ? kJobUnreachable : 0;
  if (r == 0) {
    // The job becomes the current one before Start, so that OnJobDone recognises it whenever it
    // ends. If Start fails it is taken back, which leaves room for the next job.
    m_currentJob = std::move(job);
    r = raw->Start();
    if (r == 0) return true;
    job = std::move(m_currentJob);
  }
  raw->result = r;
  // The job is done, without having run: its followers go on as after any
  // finished job.
  OnJobDone(*raw);
  job->Clear();
  return false;
}

void CTqMonitorManager::StartWaiting() {
  // A job that cannot start leaves m_currentJob empty, so the loop goes on to the next one.
  while (!m_currentJob && !m_waitingJobs.empty()) {
    std::unique_ptr<CJob> next = std::move(m_waitingJobs.front());
    m_waitingJobs.pop_front();
    StartJob(std::move(next));
  }
}

CJob* CTqMonitorManager::ReleaseHeldJobs() {
  m_holdJobs = false;
  if (m_heldJobs.empty()) return nullptr;
  std::unique_ptr<CJob> first = std::move(m_heldJobs.front());
  m_heldJobs.pop_front();
  // The operands of the held jobs move into the first, in the order they were queued, so that the
  // controller gets them in one request.
  for (auto& other : m_heldJobs) first->TakeOperands(*other);
  m_heldJobs.clear();
  CJob* raw = first.get();
  // These are set before queuing because the job may fail immediately, and OnJobDone has to
  // recognise it as the synchronisation write.
  m_syncWrite = raw;
  m_syncWriteDone = false;
  m_syncWriteResult = 0;
  QueueJob(std::move(first));
  // The pointer tells only that a write was queued. The job may already be gone; its outcome is in
  // m_syncWriteDone and m_syncWriteResult.
  return raw;
}

void CTqMonitorManager::OnJobDone(CJob& job) {
  // The job that ends is the current one, or one that could not start.
  std::unique_ptr<CJob> done;
  // Moving the job out frees the place for the next one, while the local owner keeps it alive
  // until its operands have been used below.
  if (m_currentJob.get() == &job) done = std::move(m_currentJob);
  const uint32_t result = job.result;
  if (result) Report(result);
  if (&job == m_activationRead) {
    m_activationRead = nullptr;
    if (result) {
      // Without the old list there is nothing to restore: nothing is written.
      std::erase_if(m_waitingJobs,
                    [&](const auto& j) { return j.get() == m_activationWrite || j.get() == m_restoreJob; });
      m_activationWrite = m_restoreJob = nullptr;
      m_copyClient.target = nullptr;
    }
  } else if (&job == m_activationWrite) {
    m_activationWrite = nullptr;
    // The new list must be taken before the old one is written back.
    auto restore = std::find_if(m_waitingJobs.begin(), m_waitingJobs.end(),
                                [&](const auto& j) { return j.get() == m_restoreJob; });
    // After a successful write the restore job is taken out of the queue and held for
    // ReleaseRestore. If the write failed or nothing is monitored, it stays in the queue and runs
    // in its turn.
    if (result == 0 && restore != m_waitingJobs.end() && m_cpu && m_state.monitoring) {
      m_heldRestore = std::move(*restore);
      m_waitingJobs.erase(restore);
      // The count marks the moment of the write, so that ReleaseRestore can tell a later status
      // answer from an earlier one.
      m_answersAtWrite = m_cpu->AnswerCount();
      m_restoreWait = 0;
    }
  } else if (&job == m_restoreJob) {
    m_restoreJob = nullptr;
    m_copyClient.target = nullptr;
    if (result && !m_restoreRetried) {
      // The controller's list must come back: the restore is tried once more.
      m_restoreRetried = true;
      std::vector<std::pair<std::string, uint32_t>> operands;
      // The values are copied into a new job because the finished one is emptied below. It goes to
      // the front of the queue, and m_restoreRetried keeps this to a single repeat.
      for (const auto& o : job.Operands()) operands.emplace_back(o->text, o->value);
      auto again = NewWrite(operands);
      m_restoreJob = again.get();
      m_waitingJobs.push_front(std::move(again));
    }
  }
  if (&job == m_syncWrite) {
    m_syncWrite = nullptr;
    m_syncWriteDone = true;
    m_syncWriteResult = result;
  }
  // A later job might be allocated at the same address and would then be taken for the source.
  if (m_copyClient.source == &job) m_copyClient.source = nullptr;
  if (done) done->Clear();
  done.reset();
  // This comes last because a job that fails to start calls OnJobDone again, and by then the
  // pointers above must be settled.
  StartWaiting();
}

void CTqMonitorManager::ReleaseRestore(bool now) {
  if (!m_heldRestore) return;
  // The new list counts as taken once a status answer newer than the write shows the init bit
  // cleared. If 40 answers had come at the write, the 41st can release the restore, provided the
  // bit is 0 in it.
  const bool taken = m_cpu && m_cpu->AnswerCount() > m_answersAtWrite &&
                     !(m_state.parameterWord & (m_layout ? m_layout->ParameterMask(kParamInit) : 0));
  // However long the controller takes, the old list comes back after a
  // while (100 idle passes).
  if (!now && !taken && ++m_restoreWait < 100) return;
  std::unique_ptr<CJob> restore = std::move(m_heldRestore);
  m_waitingJobs.push_front(std::move(restore));
  StartWaiting();
}

void CTqMonitorManager::DropJobs() {
  // The plain pointers are cleared along with the jobs they refer to. A completion message still
  // in the queue then finds no active job with its handle.
  m_activationRead = m_activationWrite = m_restoreJob = m_syncWrite = nullptr;
  m_copyClient.source = m_copyClient.target = nullptr;
  m_currentJob.reset();
  m_waitingJobs.clear();
  m_heldJobs.clear();
  m_heldRestore.reset();
  m_holdJobs = false;
}

// ---- synchronisation manager ----------------------------------------------------------------

bool CSyncManager::Snapshot(CIDBContent& content) {
  // What the controller holds now; the project's copy when it cannot be asked.
  CTqcpu* cpu = m_owner.m_cpu.get();
  if (cpu && cpu->Connection() && !cpu->Connection()->lost()) {
    std::vector<uint8_t> data;
    if (cpu->Connection()->ReadDataBlock(cpu->DBNumber(), data) == 0) {
      content.Assign(std::move(data));
      return true;
    }
    // A failed read on a live connection does not fall back to the project's copy, whose bits need
    // not match the controller's.
    return false;
  }
  return m_layout && content.Load(m_layout->Object());
}

bool CSyncManager::IsSyncSet() {
  CIDBContent content;
  if (!m_layout || !Snapshot(content)) return false;
  const CLayout& l = m_layout->Layout();
  const uint32_t word = content.Value32(l.parameterWord);
  // The first successful snapshot of a start records whether the bit was already set. Stopping
  // later leaves such a bit in place.
  if (firstCheck) {
    wasSetBefore = (word & l.ParameterMask(kParamSync)) != 0;
    firstCheck = false;
  }
  return (word & l.ParameterMask(kParamManual)) && (word & l.ParameterMask(kParamSync));
}

void CSyncManager::ComputeSyncPoints() {
  CIDBContent content;
  ITqBlock* block = m_owner.Client();
  if (!m_layout || !block) return;
  if (!Snapshot(content)) {
    m_owner.Report(kCpuNoAnswer);
    return;
  }
  const CLayout& l = m_layout->Layout();
  auto marked = [&](LONG t) {
    // A record outside the data counts as not marked.
    const uint8_t* record = content.TransitionRecord(l, static_cast<int>(t));
    return record && (record[0] & 0x02);
  };
  auto anyMarked = [&](HRESULT (ITqBlock::*get)(LONG, LONG*, LONG**), LONG step) {
    LONG n = 0, *ids = nullptr;
    bool any = false;
    if (SUCCEEDED((block->*get)(step, &n, &ids)))
      for (LONG i = 0; i < n && ids; ++i) any = any || marked(ids[i]);
    // The caller owns the returned array. CoTaskMemFree accepts null, so a failed or empty call
    // needs no case of its own.
    CoTaskMemFree(ids);
    return any;
  };
  LONG count = 0, only = 0;
  for (LONG id = 1; id <= l.stepCount; ++id) {
    // A step qualifies when a transition before it is marked and none after it is. A step with
    // marked transitions on both sides is passed over.
    if (!anyMarked(&ITqBlock::GetPrevTransToStepByID, id) || anyMarked(&ITqBlock::GetNextTransToStepByID, id))
      continue;
    tk::com::ComPtr<ITqStep> step;
    if (SUCCEEDED(block->GetStepByID(id, &step)) && step) step->put_StepSyncFlagOR(SyncPossible);
    if (count++ == 0) only = id;
  }
  block->put_MonitorEvent(MonitorEventRedraw, 0, 0);
  // The step id is sent only when it is unambiguous: step 6 alone gives 1 and 6, three steps give
  // 3 and 0.
  block->put_MonitorEvent(MonitorEventSyncDone, count, count == 1 ? only : 0);
}

void CSyncManager::Step() {
  if (request == kNone) return;
  auto toIdle = [this] {
    state = kIdle;
    request = kNone;
  };
  auto stop = [&] {
    state = kStopping;
    // The bit is cleared only if this manager set it and it was not there before the start.
    if (setByUs && !wasSetBefore) m_owner.WriteSyncBit(0);
    toIdle();
  };
  switch (state) {
    case kIdle: {
      if (request == kStop) {
        request = kNone;
        return;
      }
      state = kStarting;
      setByUs = wasSetBefore = false;
      firstCheck = true;
      if (!m_layout) {
        HAUTOBJ db = m_owner.m_resources ? m_owner.m_resources->OnlineDB() : nullptr;
        m_layout = std::make_unique<CInstDB>(db);
        // The layout is read once and kept for later starts; Stop() drops it. The null test comes
        // first, so Read() is not called without an object.
        if (!db || m_layout->Read() != kLayoutOk) {
          m_layout.reset();
          toIdle();
          return;
        }
      }
      m_layout->ComputeOffsets();
      // If the controller is already in manual mode with the bit set, nothing is written. setByUs
      // stays false, so stopping writes nothing either.
      if (IsSyncSet()) {
        state = kSynchronised;
        if (request == kStart) request = kNone;
        return;
      }
      if (!m_owner.WriteAllowed()) {
        toIdle();
        return;
      }
      // Manual mode and the synchronisation request in one write; the data
      // are read back once the controller has taken it.
      m_owner.HoldJobs();
      m_owner.WriteMode(TqModeManual);
      m_owner.WriteSyncBit(1);
      if (!m_owner.ReleaseHeldJobs()) {
        toIdle();
        return;
      }
      setByUs = true;
      awaitingWrite = true;
      return;
    }
    case kStarting: {
      // A stop that arrives while the write is under way waits for its result, since only then is
      // it known whether there is a bit to clear.
      if (request == kStop && !awaitingWrite) return stop();
      if (!m_owner.m_syncWriteDone) return;
      awaitingWrite = false;
      // The write's success alone is not enough: the data are read back and must show both bits.
      // Otherwise setByUs is dropped and no clearing write follows.
      if (m_owner.m_syncWriteResult != 0 || !IsSyncSet()) {
        setByUs = false;
        toIdle();
        return;
      }
      state = kSynchronised;
      if (request == kStart) request = kNone;
      // A stop that waited for the write is carried out now, with setByUs still true so that the
      // bit is cleared.
      if (request == kStop) stop();
      return;
    }
    case kSynchronised:
      if (request == kStart) {
        request = kNone;
      } else if (request == kStop) {
        stop();
      } else if (request == kRefresh) {
        state = kComputing;
        ComputeSyncPoints();
        state = kShown;
        request = kNone;
      }
      return;
    case kShown:
      if (request == kRefresh) {
        ComputeSyncPoints();
        request = kNone;
      } else if (request == kStop) {
        stop();
      }
      return;
    default:
      toIdle();
      return;
  }
}

void CSyncManager::Stop() {
  if (state != kIdle) {
    request = kStop;
    awaitingWrite = false;
    // Forcing this state makes Step handle the stop at once, even in the middle of a start. The
    // clearing write queues behind a start write that is still running, so it reaches the
    // controller second.
    state = kSynchronised;
    Step();
  }
  m_layout.reset();
}

}  // namespace qor::online
