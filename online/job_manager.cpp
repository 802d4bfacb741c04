/*
 * Sends the requests of online jobs over a controller connection and brings the answers back by
 * message. A status job's Start resolves the operands, takes a host job handle and queues the job;
 * RunPendingJobs calls Execute, which posts the request, and the answer's callback stores the
 * results and posts the handle. DeliverMessages finds the job by that handle and calls OnNotify,
 * which takes the values and queues a cyclic job again. The manager holds plain pointers, so a job
 * has to leave its lists before it dies. The two CPU jobs watch the run state and forcing instead
 * of operands.
 */
#include "online/job_manager.h"

#include <algorithm>
#include <exception>

#include "front/tq_error.h"
#include "host/blkcomp/blkcomp.h"
#include "host/objbase/aut.h"
#include "host/onlblock/onlblock.h"

namespace {

// Context flags of the operand resolution: German or international
// mnemonics.
constexpr uint32_t kContextGerman = 0x10, kContextInternational = 0x11;
constexpr BYTE kResultValid = 0xFF, kResultValidOld = 0xF0, kResultFailed = 0x0A;

tk::onl::Address AddressOf(const COperandPlace& p) { return {p.area, p.byte, p.size, p.db, p.bit}; }

char g_jobMnemonic = 'S';

}  // namespace

// ---- manager --------------------------------------------------------------------------

CJobManager& CJobManager::Instance() {
  // Never deleted: a job destroyed while the process exits still calls Instance from its
  // destructor and needs a live manager.
  static CJobManager& manager = *new CJobManager;
  return manager;
}

void CJobManager::Shutdown() {
  m_running.clear();
  m_pending.clear();
  m_posted.clear();
}

int CJobManager::AddRunning(CJob* job) {
  if (std::find(m_running.begin(), m_running.end(), job) != m_running.end()) return 0;
  m_running.insert(m_running.begin(), job);
  return 1;
}

int CJobManager::RemoveRunning(CJob* job) {
  auto it = std::find(m_running.begin(), m_running.end(), job);
  if (it == m_running.end()) return 0;
  m_running.erase(it);
  // Takes out every entry of the job, as QueuePending does not look for duplicates; one left
  // behind would let RunPendingJobs call a destroyed job.
  m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), job), m_pending.end());
  return 1;
}

void CJobManager::QueuePending(CJob* job) {
  if (std::find(m_running.begin(), m_running.end(), job) != m_running.end()) m_pending.push_front(job);
}

void CJobManager::RunPendingJobs() {
  // A job that fails is reported by itself; a job that throws must not
  // keep the others waiting.
  while (!m_pending.empty()) {
    CJob* job = m_pending.back();
    // Taken off before Execute, so a job that throws is not tried again. With A queued before B
    // the deque holds B, A and the back gives A first.
    m_pending.pop_back();
    try {
      job->Execute();
    } catch (const std::exception&) {
      CTqError(CTqError::HostCode{static_cast<LONG>(kHostJobErrorInfo)}, 0, 3);
    }
  }
}

LRESULT CJobManager::OnJobMessage(WPARAM key, LPARAM) {
  // The message carries a handle, not a pointer: one for a job that has left the running list in
  // the meantime finds nothing and is dropped.
  if (CJob* job = FindJob(static_cast<DWORD>(key))) {
    // An exception of a job is reported, never lost.
    try {
      job->OnNotify();
    } catch (const std::exception&) {
      CTqError(CTqError::HostCode{static_cast<LONG>(kHostJobErrorInfo)}, 0, 3);
    }
  }
  return 1;
}

CJob* CJobManager::FindJob(DWORD key) const {
  // A job without a host job has handle 0, so a key of 0 would otherwise match the first such job
  // in the list.
  if (key == 0) return nullptr;
  for (CJob* job : m_running)
    if (job->GetHostJob() == key) return job;
  return nullptr;
}

void CJobManager::PostJobMessage(DWORD key) {
  if (!m_window || !m_window(key)) m_posted.push_back(key);
}

size_t CJobManager::DeliverMessages() {
  // The watching host jobs post what they found first.
  const std::vector<CJob*> running = m_running;
  // PollHost can run answer handlers that change the running list, so the loop goes over a copy
  // and looks up each pointer again before using it.
  for (CJob* job : running)
    if (std::find(m_running.begin(), m_running.end(), job) != m_running.end()) job->PollHost();
  size_t delivered = 0;
  while (!m_posted.empty()) {
    const DWORD key = m_posted.front();
    m_posted.pop_front();
    OnJobMessage(key, 0);
    ++delivered;
  }
  return delivered;
}

DWORD CJobManager::NewHostJobHandle() {
  // After 0xFFFFFFFF the counter wraps to 0, which means no host job, and the second increment
  // makes it 1.
  if (++m_lastHandle == 0) ++m_lastHandle;
  return m_lastHandle;
}

// ---- job base -----------------------------------------------------------------------

CJob::CJob(int repeatMode, CJobClient* client) : m_repeatMode(repeatMode), m_client(client) {}

// The derived destructors stop the job themselves, since here the derived part is gone and Stop is
// pure virtual.
CJob::~CJob() {
  CJobManager::Instance().RemoveRunning(this);
  m_connection.reset();
  // The operands are released while the session and context they were resolved in are still open.
  ReleaseRequest();
  if (m_session) blkcomp_CloseSession(static_cast<HBCSESSION>(m_session));
  if (m_context) blkcomp_DeleteContext(static_cast<HBCCONTEXT>(m_context));
  m_session = m_context = nullptr;
}

void ReportOnlineFailure(DWORD code) {
  AUTSetErrorTitle("");
  tk::online::MuteHostErrors(AUT_ERRMODE_SHOW);
  CTqError(CTqError::HostCode{static_cast<LONG>(code)}, 0, 3);
  tk::online::RestoreHostErrors();
}

void CJob::ReportHost(DWORD code) { ReportOnlineFailure(code); }

void CJob::AddOperand(std::unique_ptr<COnlineOperand> operand) {
  Stop();
  // CreateRequestJob builds a request only in this state; without the reset the new operand would
  // be left out of the next start.
  m_state = kStateNew;
  m_operands.push_back(std::move(operand));
}

void CJob::ClearOperands() {
  ReleaseRequest();
  m_operands.clear();
}

void CJob::TakeOperands(CJob& other) {
  if (&other == this) return;
  other.ReleaseRequest();
  for (auto& operand : other.m_operands) m_operands.push_back(std::move(operand));
  other.m_operands.clear();
}

COnlineOperand* CJob::GetOperand(int index) const {
  return index >= 0 && index < GetOperandCount() ? m_operands[static_cast<size_t>(index)].get() : nullptr;
}

BOOL CJob::OpenConnection(const std::string& onlinePath) {
  m_onlinePath = onlinePath;
  m_failure = 0;
  std::unique_ptr<tk::onl::Connection> connection;
  // The window goes on while the controller greets: a stopped one fails the
  // first request when its answer is overdue.
  if (tk::onl::Connection::Begin(onlinePath, connection, tk::onl::WindowDeadlines()) != 0) return FALSE;
  m_connection = std::move(connection);
  return TRUE;
}

BOOL CJob::SetConnection(std::shared_ptr<tk::onl::Connection> connection, const CCpuInfo* known) {
  m_connection = std::move(connection);
  m_cpuInfo = {};
  if (!m_connection) return FALSE;
  if (known) {
    m_cpuInfo = *known;
    return TRUE;
  }
  bool run = false;
  return ReadCpuInfo(*m_connection, m_cpuInfo, &run, nullptr) == 0;
}

DWORD CJob::ReadCpuInfo(tk::onl::Connection& connection, CCpuInfo& info, bool* run, uint32_t* forced) {
  info = {};
  if (const DWORD r = connection.GetState(run, nullptr, nullptr)) return r;
  // Word 0 is set once the state was read. A failing ForceState is no error, it just leaves the
  // force bit clear: the words begin 1, 0 instead of 1, 2.
  info.words[0] = 1;
  // A controller that shows its force list offers forcing.
  if (connection.ForceState(forced) == 0) info.words[1] |= CCpuInfo::kForceSupported;
  return 0;
}

BOOL CJob::CloseConnection() {
  m_connection.reset();
  m_cpuInfo = {};
  return TRUE;
}

BOOL CJob::IsCPUReachable(const std::string& onlinePath) {
  std::unique_ptr<tk::onl::Connection> connection;
  if (onlinePath.empty() ||
      tk::onl::Connection::Open(onlinePath, connection, nullptr, tk::onl::WindowDeadlines()) != 0)
    return FALSE;
  bool run = false;
  return connection->GetState(&run, nullptr, nullptr) == 0;
}

// A job reads the letter when its context is created and keeps that context, so a change reaches
// only jobs that have none yet.
void CJob::SetMnemonic(char letter) { g_jobMnemonic = letter; }

BOOL CJob::PrepareRequest() {
  if (!m_session) {
    HBCSESSION session = nullptr;
    if (blkcomp_OpenSession(&session, nullptr) != 0) return FALSE;
    m_session = session;
  }
  if (!m_context) {
    HBCCONTEXT context = nullptr;
    const uint32_t flags = g_jobMnemonic == 'S' ? kContextGerman : kContextInternational;
    if (blkcomp_CreateContext(&context, flags, 0, nullptr, nullptr, nullptr, 0) != 0) return FALSE;
    m_context = context;
  }
  ReleaseRequest();
  std::vector<CRequestEntry> entries;
  for (auto& operand : m_operands) {
    // An operand that does not resolve has no place in the controller: the
    // request is not made with a guessed one.
    if (!operand->Resolve(m_context, m_session)) return FALSE;
    // The value to write is taken now: a restart that keeps this request sends it even if the
    // operand's value has changed since.
    entries.push_back({0, operand.get(), operand->GetValue()});
  }
  m_request = std::move(entries);
  return TRUE;
}

void CJob::ReleaseRequest() {
  for (CRequestEntry& e : m_request)
    if (e.operand) e.operand->Release();
  m_request.clear();
  m_state = kStateNew;
}

// ---- the host's side of a job ---------------------------------------------------------

DWORD CJob::CreateHostJob() {
  if (!m_connection) return kHostNoConnection;
  if (m_connection->lost()) return tk::onl::kOnlLost;
  // The host job is just a new handle with empty result fields; nothing is sent until
  // TriggerHostJob. Messages with an older handle no longer find this job.
  m_hostJob = CJobManager::Instance().NewHostJobHandle();
  m_hostResults.clear();
  m_hostReady = false;
  m_hostError = 0;
  return 0;
}

void CJob::DeleteHostJob() {
  m_hostJob = 0;
  m_hostResults.clear();
  m_hostReady = false;
}

DWORD CJob::TriggerHostJob(bool write) {
  if (m_hostJob == 0) return tk::onl::kOnlNoJob;
  if (!m_connection || m_connection->lost()) return tk::onl::kOnlLost;
  // The controller answers every operand; the completion goes to the
  // manager's window when the answer came.
  m_hostResults.clear();
  m_hostError = 0;
  m_hostReady = false;
  // Each request keeps its own number: if trigger 5 is still unanswered when 6 goes out, the
  // callback of 5 sees m_trigger at 6 and drops its results.
  const unsigned trigger = ++m_trigger;
  // Copied because the request can be released before the answer comes. The callbacks pass these
  // pointers on without reading through them.
  std::vector<COnlineOperand*> operands;
  for (const CRequestEntry& e : m_request) operands.push_back(e.operand);
  // The weak pointer expires with the job, so an answer on a connection that outlives the job does
  // not touch its members.
  auto answered = [this, alive = std::weak_ptr<int>(m_alive), trigger](DWORD error, std::vector<CResultEntry> results) {
    if (!alive.lock() || trigger != m_trigger) return;
    m_hostError = error;
    m_hostResults = std::move(results);
    m_hostReady = true;
    if (m_hostJob) CJobManager::Instance().PostJobMessage(m_hostJob);
  };
  // All operands of the job in one request: the controller takes them
  // between two cycles, together.
  uint32_t r = 0;
  if (write) {
    std::vector<std::pair<tk::onl::Address, uint32_t>> writes;
    for (const CRequestEntry& e : m_request) writes.push_back({AddressOf(e.operand->GetPlace()), e.value});
    r = m_connection->PostModify(writes, [answered, operands](uint32_t result) {
      std::vector<CResultEntry> results;
      for (COnlineOperand* operand : operands) results.push_back({operand, kResultValid, 0});
      answered(result, std::move(results));
    });
  } else {
    std::vector<tk::onl::Address> reads;
    for (const CRequestEntry& e : m_request) reads.push_back(AddressOf(e.operand->GetPlace()));
    r = m_connection->PostReadList(reads, [answered, operands](uint32_t result, const auto& values) {
      // A read the controller refused fails its operands; a controller that
      // is gone or did not answer in time fails the job.
      if (result != 0 && result != tk::onl::kOnlRefused) {
        answered(result, {});
        return;
      }
      std::vector<CResultEntry> results;
      for (size_t i = 0; i < operands.size(); ++i) {
        // A value as its big-endian number; the operand gives the memory order.
        const bool ok = result == 0 && values[i].ok;
        // After a refusal result is not 0, so values is not indexed and the operands get
        // kResultFailed with value 0. The job itself still succeeds.
        results.push_back({operands[i], ok ? kResultValid : kResultFailed, ok ? values[i].value : 0});
      }
      answered(0, std::move(results));
    });
  }
  return r;
}

void CJob::PollAnswer() {
  if (m_connection && m_connection->Outstanding() > 0) m_connection->PollDue();
}

DWORD CJob::ReadHostResults(std::vector<CResultEntry>& results) {
  results.clear();
  if (m_hostJob == 0) return tk::onl::kOnlNoJob;
  if (!m_hostReady) return kHostNothingReady;
  // An answer can be read once; a second message for it gets kHostNothingReady, which OnNotify
  // passes over without a report.
  m_hostReady = false;
  if (m_hostError) return m_hostError;
  results = std::move(m_hostResults);
  m_hostResults.clear();
  return 0;
}

BOOL CJob::CreateRequestJob() {
  // A job that is not new keeps its host job and resolved request, and a restart uses them again.
  if (m_state != kStateNew) return TRUE;
  DeleteHostJob();
  if (!PrepareRequest()) return FALSE;
  if (DWORD r = CreateHostJob()) {
    ReportHost(r);
    return FALSE;
  }
  return TRUE;
}

BOOL CJob::StopTriggered() {
  if (m_state != kStateTriggered) return TRUE;
  // The handle stays for a restart, but FindJob searches only running jobs, so an answer that
  // comes while the job is stopped is not handed to OnNotify.
  CJobManager::Instance().RemoveRunning(this);
  m_state = kStateStopped;
  return TRUE;
}

DWORD CJob::TakeResults(std::vector<CResultEntry>& results) {
  const DWORD r = ReadHostResults(results);
  if (r == kHostNothingReady || r == kHostNothingReadyYet) return r;
  if (r) {
    m_failure = r;
    ReportHost(r);
  }
  return r;
}

// ---- status job ---------------------------------------------------------------------

CStatusJob::~CStatusJob() {
  Stop();
  DeleteHostJob();
}

BOOL CStatusJob::Start() {
  if (!CreateRequestJob()) return FALSE;
  CJobManager::Instance().AddRunning(this);
  // The first execution waits for the next idle pass.
  CJobManager::Instance().QueuePending(this);
  return TRUE;
}

BOOL CStatusJob::Execute() {
  if (DWORD r = TriggerHostJob(false)) {
    m_failure = r;
    ReportHost(r);
    DeleteHostJob();
    return FALSE;
  }
  m_state = kStateTriggered;
  return TRUE;
}

void CStatusJob::OnNotify() {
  std::vector<CResultEntry> results;
  if (const DWORD r = TakeResults(results)) {
    if (r != kHostNothingReady && r != kHostNothingReadyYet && m_client) m_client->OnJobFailed(*this);
    return;
  }
  for (const CResultEntry& e : results) {
    // The entry's pointer serves only as a key: the operand may have been removed since the
    // trigger, and is used only if the job still owns that address.
    auto same = [&](const std::unique_ptr<COnlineOperand>& o) { return o.get() == e.operand; };
    auto it = std::find_if(m_operands.begin(), m_operands.end(), same);
    if (it != m_operands.end() && (e.status == kResultValid || e.status == kResultValidOld))
      (*it)->SetResult(e.value);
  }
  // A cyclic job stays in kStateTriggered between reads, so Stop works while it waits in the
  // queue, and its next read is queued only after this answer was taken.
  if (m_repeatMode == kSingle)
    m_state = kStateStopped;
  else if (m_repeatMode == kCyclic)
    CJobManager::Instance().QueuePending(this);
  // Told last, when the values are set and the next read is queued: a handler that calls Stop
  // thereby also removes that queued read.
  if (m_client) m_client->OnJobDone(*this);
}

BOOL CStatusJob::Stop() { return StopTriggered(); }

// ---- modify job ---------------------------------------------------------------------

CModifyJob::~CModifyJob() {
  Stop();
  DeleteHostJob();
}

BOOL CModifyJob::Start() {
  if (!CreateRequestJob()) return FALSE;
  // Entered before the write goes out, so that FindJob finds the job when the completion comes.
  // The write does not wait for an idle pass.
  CJobManager::Instance().AddRunning(this);
  return Execute();
}

BOOL CModifyJob::Execute() {
  if (DWORD r = TriggerHostJob(true)) {
    m_failure = r;
    ReportHost(r);
    return FALSE;
  }
  m_state = kStateTriggered;
  return TRUE;
}

void CModifyJob::OnNotify() {
  std::vector<CResultEntry> results;
  if (const DWORD r = TakeResults(results)) {
    // A write the controller refused is no write done.
    if (r != kHostNothingReady && r != kHostNothingReadyYet && m_client) m_client->OnJobFailed(*this);
    return;
  }
  if (m_repeatMode == kSingle) m_state = kStateStopped;
  if (m_client) m_client->OnJobDone(*this);
}

BOOL CModifyJob::Stop() { return StopTriggered(); }

// ---- CPU state job ------------------------------------------------------------------

CCPUStateJob::~CCPUStateJob() { Execute(); }

BYTE CCPUStateJob::ReadState(DWORD* result) {
  // A state asked for and not answered yet comes first.
  if (m_connection) m_connection->Poll();
  bool run = false;
  std::string fault;
  const DWORD r = m_connection ? m_connection->GetState(&run, nullptr, &fault) : kHostNoConnection;
  if (result) *result = r;
  if (r) return kCpuStateUnreadable;
  return run ? 3 : 1;
}

BOOL CCPUStateJob::Start() {
  if (!m_connection) return FALSE;
  DWORD r = 0;
  const BYTE state = ReadState(&r);
  if (r) {
    m_cpuState = 0;
    return FALSE;
  }
  return Start(state);
}

BOOL CCPUStateJob::Start(BYTE state) {
  if (!m_connection) return FALSE;
  m_cpuState = state;
  if (CreateHostJob() != 0) return FALSE;
  CJobManager::Instance().AddRunning(this);
  return TRUE;
}

void CCPUStateJob::PollHost() {
  // The controller has no state messages of its own: the host asks it on
  // every pass of the message loop, without waiting for the answer, which
  // a later pass takes.
  if (!m_hostJob || !m_connection) return;
  // The flag is saved before Poll can clear it. Pass 1 asks; pass 2 finds no answer and returns;
  // in pass 3 the answer clears m_asking, but asked is still true, so the next question waits for
  // pass 4.
  const bool asked = m_asking;
  if (m_connection->Poll() != 0) {
    m_cpuState = kCpuStateUnreadable;
    CJobManager::Instance().PostJobMessage(m_hostJob);
    return;
  }
  // The next question goes out in the pass after the answer.
  if (asked || m_asking) return;
  m_asking = true;
  std::weak_ptr<int> alive = m_alive;
  const DWORD r = m_connection->AskState([this, alive](uint32_t result, bool run) {
    if (!alive.lock()) return;
    m_asking = false;
    m_cpuState = result ? kCpuStateUnreadable : run ? 3 : 1;
    if (m_hostJob) CJobManager::Instance().PostJobMessage(m_hostJob);
  });
  if (r) {
    // No answer follows a question that did not go out; with the flag left set PollHost would
    // return early from then on.
    m_asking = false;
    m_cpuState = kCpuStateUnreadable;
    CJobManager::Instance().PostJobMessage(m_hostJob);
  }
}

BOOL CCPUStateJob::IsAnswering() {
  if (!m_connection || m_connection->Poll() != 0) return FALSE;
  return m_connection->Overdue() ? FALSE : TRUE;
}

void CCPUStateJob::OnNotify() {
  // Run and stop need no action here, as the state is read through GetCpuState. DetachAll comes
  // last, so nothing of this job is used after it.
  if (m_cpuState == kCpuStateUnreadable && m_mode) m_mode->DetachAll();
}

BOOL CCPUStateJob::Stop() {
  // Does not look at m_state, which the CPU jobs leave at kStateNew. With the handle cleared, a
  // late answer posts no message.
  DeleteHostJob();
  CJobManager::Instance().RemoveRunning(this);
  return TRUE;
}

// For the CPU jobs Execute means the end: it stops the job and drops its share of the connection,
// which lives on while others hold it. The destructor calls it.
BOOL CCPUStateJob::Execute() {
  Stop();
  return CloseConnection();
}

BOOL CCPUStateJob::Refresh() {
  DWORD r = 0;
  m_cpuState = ReadState(&r);
  return r == 0;
}

// ---- CPU force job ------------------------------------------------------------------

CCPUForceStJob::~CCPUForceStJob() { Execute(); }

DWORD CCPUForceStJob::ReadForceState() {
  if (!m_hostJob) return tk::onl::kOnlNoJob;
  if (!m_connection || m_connection->lost()) return tk::onl::kOnlLost;
  // The first word is the number of forced inputs: not zero while forcing
  // is active.
  uint32_t forced = 0;
  if (const uint32_t r = m_connection->ForceState(&forced)) return r;
  m_forceState[0] = forced;
  return 0;
}

BOOL CCPUForceStJob::Start() { return Begin(nullptr); }

BOOL CCPUForceStJob::Start(DWORD forced) { return Begin(&forced); }

BOOL CCPUForceStJob::Begin(const DWORD* forced) {
  if (!m_connection || m_connection->lost()) return FALSE;
  // A controller without a force list runs the job without a host job.
  if ((GetCpuInfo().words[1] & CCpuInfo::kForceSupported) != 0) {
    if (CreateHostJob() != 0) return FALSE;
    if (forced)
      m_forceState[0] = *forced;
    else if (ReadForceState() != 0)
      return FALSE;
  }
  // Without a host job the handle is 0, which FindJob does not match: no message reaches OnNotify,
  // and Refresh answers FALSE.
  CJobManager::Instance().AddRunning(this);
  return TRUE;
}

void CCPUForceStJob::OnNotify() {
  if (m_hostJob && ReadForceState() != 0 && m_mode) m_mode->DetachAll();
}

BOOL CCPUForceStJob::Stop() {
  if (m_connection && m_hostJob) DeleteHostJob();
  CJobManager::Instance().RemoveRunning(this);
  return TRUE;
}

BOOL CCPUForceStJob::Execute() {
  Stop();
  return CloseConnection();
}

BOOL CCPUForceStJob::Refresh() {
  if (!m_hostJob) return FALSE;
  if (!m_connection || m_connection->lost()) return FALSE;
  // A controller that does not answer is the state job's to notice.
  const DWORD r = m_connection->AskForceState([this, alive = std::weak_ptr<int>(m_alive)](uint32_t result, uint32_t forced) {
    // A failed answer leaves the last known count in place.
    if (alive.lock() && result == 0) m_forceState[0] = forced;
  });
  return r == 0;
}
