#include "online/seq_sync.h"

#include "front/compiler_front.h"
#include "host/onlblock/onlblock.h"
#include "model/net_iterator.h"
#include "model/step.h"
#include "model/transition.h"

bool ReadControllerDataBlock(const std::string& path, WORD number, std::vector<BYTE>& data) {
  std::unique_ptr<tk::onl::Connection> connection;
  return number != 0 && !path.empty() && tk::onl::Connection::Open(path, connection, nullptr, tk::onl::kWindowDeadlines) == 0 &&
         connection->ReadDataBlock(number, data) == 0;
}

// ---- the list of synchronisation points ----------------------------------------------------

void CSyncPointsList::AddTail(CStep* step) {
  m_steps.push_back(step);
  step->SetSyncPoint(TRUE);
}

void CSyncPointsList::RemoveAll() {
  for (CStep* step : m_steps) step->SetSyncPoint(FALSE);
  m_steps.clear();
}

// ---- the manager ---------------------------------------------------------------------------

CSyncManager::CSyncManager(ISyncDocument& doc, int mode) : m_doc(doc), m_mode(mode == 1 ? 1 : 0) {}

CSyncManager::~CSyncManager() = default;

bool CSyncManager::Reload() {
  std::vector<BYTE> data;
  if (!m_instDB || !m_doc.ReadInstanceDB(data)) return false;
  m_content = std::make_unique<CIDBContent>(*m_instDB, nullptr);
  m_content->Assign(std::move(data));
  return true;
}

BOOL CSyncManager::Start() {
  if (!m_doc.GetBlock() || !m_doc.GetCompiler()) return FALSE;
  if (!m_instDB) {
    std::vector<BYTE> data;
    auto idb = std::make_unique<CInstDB>(nullptr);
    if (!m_doc.ReadInstanceDB(data) || idb->Decode(data.data(), data.size()) != 0) return FALSE;
    idb->ComputeOffsets();
    m_instDB = std::move(idb);
  }
  if (!Reload()) return FALSE;
  if (m_doc.HasDialog())
    Refresh();
  else
    m_doc.ShowDialog(!IsSyncReady());
  return TRUE;
}

bool CSyncManager::IsSyncReady() {
  if (!Reload()) return false;
  const DWORD bits = m_content->ReadBitWord(static_cast<size_t>(m_instDB->Mop()));
  if (m_firstCheck) {
    m_firstCheck = false;
    m_firstMop = bits;
  }
  auto set = [&](int row) { return (bits & m_instDB->ModeMask(row)) != 0; };
  if (!set(kRowMan) || !set(kRowTPerm)) return false;
  return m_mode == 0 || set(kRowIlPerm);
}

void CSyncManager::Prepare() {
  if (IsSyncReady()) {
    m_prepared = true;
    m_doc.LogOnlineAction("SYNC", 1);
    m_doc.ShowDialog(false);
    return;
  }
  CTqController* controller = m_doc.GetController(TRUE);
  BOOL sent = FALSE;
  if (controller) {
    controller->BeginBatch();
    controller->SetMode(kRowMan);
    controller->SetTPerm(TRUE);
    if (m_mode == 1) controller->SetIlPerm(TRUE);
    sent = controller->EndBatch();
  }
  if (!sent) {
    ReportControlError(kMsgSyncNotReady);
    Close(false);
    return;
  }
  m_prepared = true;
  m_waiting = true;
  m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
}

void CSyncManager::Tick() {
  if (!m_waiting) return;
  if (IsSyncReady()) {
    m_waiting = false;
    m_doc.LogOnlineAction("SYNC", 1);
    m_doc.ShowDialog(false);
    return;
  }
  if (std::chrono::steady_clock::now() < m_deadline) return;
  m_waiting = false;
  ReportControlError(kMsgSyncNotReady);
  Close(false);
}

void CSyncManager::Refresh() {
  m_points.RemoveAll();
  if (Reload()) ComputeSyncPoints();
  m_doc.ShowSyncPoints();
}

const BYTE* CSyncManager::StepRecord(int number) const {
  CCompiler* front = m_doc.GetCompiler();
  return front && m_content ? m_content->GetStepRecord(front->GetStepIndex(number)) : nullptr;
}

bool CSyncManager::TransitionTT(int number) const {
  CCompiler* front = m_doc.GetCompiler();
  const BYTE* record =
      front && m_content ? m_content->GetTransitionRecord(front->GetTransitionIndex(number)) : nullptr;
  // A missing record counts as a cleared bit.
  return record && (record[0] & 0x02) != 0;
}

void CSyncManager::ComputeSyncPoints() {
  CBlock* block = m_doc.GetBlock();
  if (!block || !m_content) return;
  CNetIterator steps(block, kFilterSteps, 1, nullptr);
  for (CNode* node = steps.First(); node; node = steps.Next()) {
    auto* step = dynamic_cast<CStep*>(node);
    if (!step) continue;
    std::vector<CTransition*> next;
    step->CollectNextTransitions(next);
    bool nextTT = false;
    for (CTransition* t : next) nextTT = nextTT || TransitionTT(t->GetNumber());
    if (nextTT) continue;
    bool point = false;
    if (m_mode == 0) {
      std::vector<CTransition*> prev;
      step->CollectPrevTransitions(prev);
      for (CTransition* t : prev) point = point || TransitionTT(t->GetNumber());
    } else if (step->HasInterlock()) {
      const BYTE* record = StepRecord(step->GetNumber());
      point = record && (record[1] & 0x40) != 0;
    }
    if (point) m_points.AddTail(step);
  }
}

void CSyncManager::RestoreSwitches() {
  CTqController* controller = m_doc.GetController(FALSE);
  if (!m_prepared || !controller || m_firstCheck) return;
  auto was = [&](int row) { return (m_firstMop & m_instDB->ModeMask(row)) != 0; };
  // What the preparation changed goes back, in one request.
  controller->BeginBatch();
  if (!was(kRowTPerm)) controller->SetTPerm(FALSE);
  if (m_mode == 1 && !was(kRowIlPerm)) controller->SetIlPerm(FALSE);
  if (!was(kRowMan))
    for (int mode : {kRowAuto, kRowTap, kRowTop})
      if (was(mode)) {
        controller->SetMode(mode);
        break;
      }
  controller->EndBatch();
}

void CSyncManager::Close(bool apply) {
  m_waiting = false;
  if (apply && m_doc.ActivateMarkedSteps()) return;
  m_doc.EndSync();
}
