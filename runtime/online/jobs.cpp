/*
 * Reads and writes operands on the controller and reports the outcome through a message posted to
 * the manager's window. Start resolves the operand texts and gives the job a handle; Perform sends
 * all operands in one request and posts that handle; WindowProc looks the handle up among the
 * active jobs and calls OnNotify, which tells the client. Write jobs run inside Start, while read
 * jobs wait for RetriggerAll. Connect has to succeed before Start. The manager keeps plain
 * pointers, so a job leaves its lists when it is destroyed.
 */
#include "runtime/online/jobs.h"

#include <algorithm>
#include <exception>

#include "host/blkcomp/blkcomp.h"
#include "host/blkcomp/stl/blkcomp_code.h"
#include "host/onlblock/onlblock.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/registered_names.h"

namespace qor::online {

namespace {

constexpr uint32_t kContextFlags = 0x10;
constexpr uint8_t kEntryValid = 0xFF, kEntryFailed = 0x0A;
constexpr uint32_t kJobsNoConnection = 0xFFDE0060;
uintptr_t g_lastJobHandle = 0;

// The manager of the process: made on first use, gone with Destroy.
std::unique_ptr<CJobManager>& ManagerSlot() {
  // The slot is allocated and never freed, so a job destroyed late in the process's shutdown can
  // still ask Exists().
  static std::unique_ptr<CJobManager>& slot = *new std::unique_ptr<CJobManager>;
  return slot;
}

}  // namespace

// ---- operands -------------------------------------------------------------------------

bool COnlineOperand::Resolve(void* ctx, void* ses) {
  // An earlier handle has to be released with the context and session it was made with, before
  // these are overwritten below.
  Release();
  blkcomp_OperandRecord record{};
  uint8_t kind = 0;
  if (blkcomp_ParseOperand(ctx, text.c_str(), nullptr, nullptr, ses, &record, &kind, &handle, nullptr) != 0) {
    handle = nullptr;
    return false;
  }
  m_context = ctx;
  m_session = ses;
  // One byte packs both values: the low five bits are the area, the bits above them the size. 0x44
  // gives area 4 and size 2.
  area = record.area & 0x1F;
  size = static_cast<uint8_t>(record.area >> 5);
  bit = record.bit;
  db = record.db_number;
  byte = record.address;
  return handle != nullptr;
}

void COnlineOperand::Release() {
  if (handle) blkcomp_ReleaseOperand(m_context, nullptr, nullptr, m_session, 0, &handle);
  handle = nullptr;
}

// ---- jobs -----------------------------------------------------------------------------

CJob::~CJob() {
  // Exists() is asked first because Instance() would create a new manager just to remove a job
  // from it. The operand handles are then released before the session and context, since releasing
  // a handle needs both.
  if (CJobManager::Exists()) CJobManager::Instance().RemoveActive(this);
  connection.reset();
  ReleaseResolved();
  operands.clear();
  if (session) blkcomp_CloseSession(static_cast<HBCSESSION>(session));
  if (context) blkcomp_DeleteContext(static_cast<HBCCONTEXT>(context));
}

uint32_t CJob::Stop() {
  // A read job that still waits for its first trigger is in state kNew, so this leaves it alone;
  // ~CJob takes it off the manager's lists.
  if (state != kTriggered) return 0;
  CJobManager::Instance().RemoveActive(this);
  state = kFinished;
  return 0;
}

void CJob::AddOperand(std::unique_ptr<COnlineOperand> operand) {
  Stop();
  state = kNew;
  operands.push_back(std::move(operand));
}

void CJob::Clear() {
  ReleaseResolved();
  operands.clear();
}

void CJob::TakeOperands(CJob& other) {
  if (&other == this) return;
  // The other job's handles belong to its own context, and its resolved list points at the
  // operands about to move, so both are given up first. State kNew makes the next Start resolve
  // everything again.
  other.ReleaseResolved();
  for (auto& o : other.operands) operands.push_back(std::move(o));
  other.operands.clear();
  state = kNew;
}

COnlineOperand* CJob::FindOperand(const blkcomp_Operand* h) const {
  for (const auto& o : operands)
    if (o->handle == h) return o.get();
  return nullptr;
}

bool CJob::Connect(const std::string& at) {
  path = at;
  return tk::onl::Connection::Open(at, connection, nullptr, tk::onl::WindowDeadlines()) == 0;
}

void CJob::ReleaseResolved() {
  for (COnlineOperand* o : resolved) o->Release();
  resolved.clear();
  state = kNew;
}

bool CJob::Prepare() {
  if (!session) {
    HBCSESSION s = nullptr;
    if (blkcomp_OpenSession(&s, nullptr) != 0) return false;
    session = s;
  }
  if (!context) {
    HBCCONTEXT c = nullptr;
    if (blkcomp_CreateContext(&c, kContextFlags, 0, nullptr, nullptr, nullptr, 0) != 0) return false;
    context = c;
  }
  ReleaseResolved();
  for (auto& o : operands) {
    // An operand that does not resolve has no place in the controller.
    if (!o->Resolve(context, session)) return false;
    resolved.push_back(o.get());
  }
  return true;
}

// With the handle at 0, a completion message still on its way matches no job, because handles
// given out are never 0.
void CJob::DeleteLibraryJob() {
  jobHandle = 0;
  results.clear();
  hostReady = false;
}

uint32_t CJob::Perform(bool write) {
  if (!jobHandle) return tk::onl::kOnlNoJob;
  if (!connection) return kJobsNoConnection;
  results.clear();
  hostError = 0;
  // All operands of the job in one request: the controller takes them
  // between two cycles, together.
  if (write) {
    std::vector<std::pair<tk::onl::Address, uint32_t>> writes;
    for (COnlineOperand* o : resolved) {
      writes.push_back({{o->area, o->byte, o->size, o->db, o->bit}, o->value});
      results.push_back({o, kEntryValid, 0});
    }
    hostError = connection->Modify(writes);
  } else {
    std::vector<tk::onl::Address> reads;
    for (COnlineOperand* o : resolved) reads.push_back({o->area, o->byte, o->size, o->db, o->bit});
    std::vector<tk::onl::Connection::ReadResult> values;
    const uint32_t r = connection->ReadList(reads, values);
    for (size_t i = 0; i < resolved.size(); ++i) {
      // values[i] is looked at only when the whole request succeeded; otherwise every entry is
      // marked as failed.
      const bool ok = r == 0 && values[i].ok;
      results.push_back({resolved[i], ok ? kEntryValid : kEntryFailed, ok ? values[i].value : 0});
    }
  }
  // Only a lost connection ends the job here without a message. A write that the controller
  // refused still returns 0, and its error reaches the client through OnNotify.
  if (connection->lost()) return tk::onl::kOnlLost;
  hostReady = true;
  CJobManager& manager = CJobManager::Instance();
  ::PostMessage(manager.Hwnd(), write ? CJobManager::WriteMessage() : CJobManager::ReadMessage(), jobHandle,
                0);
  return 0;
}

// ---- write jobs -----------------------------------------------------------------------

CModifyJob::~CModifyJob() {
  Stop();
  DeleteLibraryJob();
}

uint32_t CJob::MakeLibraryJob() {
  // A job that has already run keeps its handle and resolved operands, so 0 can also mean that
  // nothing new was made.
  if (state != kNew) return 0;
  DeleteLibraryJob();
  if (!Prepare()) return tk::onl::kOnlBadBlock;
  if (!connection) return kJobsNoConnection;
  if (++g_lastJobHandle == 0) ++g_lastJobHandle;
  jobHandle = g_lastJobHandle;
  return 0;
}

uint32_t CModifyJob::Start() {
  if (const uint32_t made = MakeLibraryJob()) return made;
  // The job must be active before it runs, since WindowProc searches only the active jobs. On
  // failure the client is not called here; the caller gets the code instead.
  CJobManager::Instance().AddActive(this);
  const uint32_t r = Execute();
  if (r) {
    CJobManager::Instance().RemoveActive(this);
    DeleteLibraryJob();
  }
  return r;
}

uint32_t CModifyJob::Execute() {
  const uint32_t r = Perform(true);
  if (r == 0) state = kTriggered;
  return r;
}

uint32_t CModifyJob::OnNotify() {
  const uint32_t r = hostReady ? hostError : tk::onl::kOnlNoAnswer;
  result = r;
  hostReady = false;
  if (jobType == kOneShot) state = kFinished;
  // A failed write still tells its client, so that nothing waits for it;
  // the client may let go of the job.
  if (client) client->OnJobDone(*this);
  // The client may have destroyed the job, so only the local copy is used from here.
  return r;
}

// ---- read jobs ------------------------------------------------------------------------

CStatusJob::~CStatusJob() {
  Stop();
  DeleteLibraryJob();
}

uint32_t CStatusJob::Start() {
  if (const uint32_t made = MakeLibraryJob()) return made;
  // The first trigger waits for the next idle pass.
  CJobManager::Instance().AddActive(this);
  // QueueRetrigger ignores jobs that are not active, so AddActive has to come first.
  CJobManager::Instance().QueueRetrigger(this);
  return 0;
}

uint32_t CStatusJob::Execute() {
  const uint32_t r = Perform(false);
  if (r) {
    result = r;
    DeleteLibraryJob();
    // The job cannot run: its client hears of it as of any finished job.
    CJobManager::Instance().RemoveActive(this);
    state = kFinished;
    if (client) client->OnJobDone(*this);
    return r;
  }
  state = kTriggered;
  return 0;
}

uint32_t CStatusJob::OnNotify() {
  result = hostReady ? 0 : tk::onl::kOnlNoAnswer;
  hostReady = false;
  if (result == 0) {
    // An entry that failed leaves its operand's value and valid flag as they were.
    for (const CResult& r : results)
      if (r.status == 0xFF || r.status == 0xF0) {
        r.operand->value = r.value;
        r.operand->valid = true;
      }
  }
  const uint32_t r = result;
  // A cyclic job is queued again before its client is told. Should the client destroy the job,
  // ~CJob then finds it in the queue and removes it.
  if (jobType == kOneShot)
    state = kFinished;
  else
    CJobManager::Instance().QueueRetrigger(this);
  if (client) client->OnJobDone(*this);
  return r;
}

// ---- the manager ----------------------------------------------------------------------

CJobManager::CJobManager() {
  ReadMessage();
  WriteMessage();
  RegisterWindowMessage("cit_async_force_variable");
  RegisterWindowMessage("cit_async_condition");
  CreateHandle();
}

CJobManager& CJobManager::Instance() {
  std::unique_ptr<CJobManager>& slot = ManagerSlot();
  if (!slot) slot = std::make_unique<CJobManager>();
  return *slot;
}

bool CJobManager::Exists() { return ManagerSlot() != nullptr; }

void CJobManager::Destroy() { ManagerSlot().reset(); }

UINT CJobManager::ReadMessage() {
  static const UINT id = RegisterWindowMessage("cit_async_read_variable");
  return id;
}

UINT CJobManager::WriteMessage() {
  static const UINT id = RegisterWindowMessage("cit_async_write_variable");
  return id;
}

void CJobManager::AddActive(CJob* job) {
  if (std::find(m_active.begin(), m_active.end(), job) == m_active.end()) m_active.push_back(job);
}

void CJobManager::RemoveActive(CJob* job) {
  std::erase(m_active, job);
  std::erase(m_retrigger, job);
}

void CJobManager::QueueRetrigger(CJob* job) {
  if (std::find(m_active.begin(), m_active.end(), job) != m_active.end()) m_retrigger.push_back(job);
}

void CJobManager::RetriggerAll() {
  while (!m_retrigger.empty()) {
    CJob* job = m_retrigger.front();
    // The job leaves the queue before it runs, because a failing Execute tells the client, which
    // may destroy the job. A cyclic job comes back through OnNotify, once its message is handled.
    m_retrigger.pop_front();
    job->Execute();
  }
}

LRESULT CJobManager::WindowProc(UINT message, WPARAM wParam, LPARAM) {
  if (message != ReadMessage() && message != WriteMessage() &&
      message != RegisterWindowMessage("cit_async_force_variable") &&
      message != RegisterWindowMessage("cit_async_condition"))
    return 0;
  for (CJob* job : m_active)
    if (job->jobHandle == wParam) {
      try {
        job->OnNotify();
      } catch (const std::exception&) {
      }
      // OnNotify may have changed m_active through the client, so the loop must not go on.
      break;
    }
  return 0;
}

void CCopyResultsClient::OnJobDone(CJob& job) {
  if (&job == source && target && job.result == 0) {
    const auto& from = source->Operands();
    const auto& to = target->Operands();
    // Values are matched by position, so both jobs must list their operands in the same order.
    for (size_t i = 0; i < from.size() && i < to.size(); ++i) {
      to[i]->value = from[i]->value;
      to[i]->valid = true;
    }
  }
  if (next) next->OnJobDone(job);
}

}  // namespace qor::online
