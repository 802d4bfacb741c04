/*
 * Brings the sequencer into a state from which chosen steps can be activated, without blocking on
 * the controller. Start, Prepare and a waiting Tick ask for the instance data block through Read;
 * a later Tick hands the answer to OnRead, which replaces m_content and goes on by m_next.
 * Readiness and the synchronisation points are computed from that last image, not from live data.
 * The mode word seen by the first check is kept, so that RestoreSwitches can undo just what
 * differs. EndSync deletes the manager, so code that may reach it has to return without touching
 * members.
 */
#include "online/seq_sync.h"

#include "front/compiler_front.h"
#include "host/onlblock/onlblock.h"
#include "model/net_iterator.h"
#include "model/step.h"
#include "model/transition.h"

// ---- the list of synchronisation points ----------------------------------------------------

void CSyncPointsList::AddTail(CStep* step) {
  m_steps.push_back(step);
  step->SetSyncPoint(TRUE);
}

// The destructor runs this too, so the steps have to outlive the list or be taken out of it first.
void CSyncPointsList::RemoveAll() {
  for (CStep* step : m_steps) step->SetSyncPoint(FALSE);
  m_steps.clear();
}

// ---- the manager ---------------------------------------------------------------------------

CSyncManager::CSyncManager(ISyncDocument& doc, int mode) : m_doc(doc), m_mode(mode == 1 ? 1 : 0) {}

CSyncManager::~CSyncManager() = default;

namespace {

// Failures of the online access that mean the controller is gone or does
// not answer (a refused read or a missing data block number say neither).
bool IsLinkFailure(DWORD r) { return r != 0 && r != tk::onl::kOnlNoJob && r != tk::onl::kOnlRefused; }

}  // namespace

void CSyncManager::ReadFailed(DWORD r) {
  // Told once, now (the ticks while the box shows ask nothing); the
  // synchronisation ends without asking the controller to put its
  // switches back.
  m_waiting = false;
  m_linkFailed = IsLinkFailure(r);
  if (r != tk::onl::kOnlNoJob) ReportOnlineFailure(r);
}

bool CSyncManager::Read(Next next) {
  // One reading serves whoever asks meanwhile. If Start comes during a kWait reading, the answer
  // goes to Started; m_waiting stays set, so a following Tick asks again for the wait.
  if (m_reading) {
    if (next == Next::kStart) m_next = next;
    return true;
  }
  m_reading = m_doc.ReadInstanceDB();
  if (!m_reading) return false;
  m_next = next;
  // A controller that takes no connection fails the question at once.
  if (m_reading->Poll() && m_reading->Result() != 0) {
    const DWORD r = m_reading->Result();
    // The reading goes before the message: with m_reading empty and m_waiting cleared, a tick
    // during the box finds nothing to do and cannot report the failure twice.
    m_reading.reset();
    ReadFailed(r);
    return false;
  }
  return true;
}

void CSyncManager::OnRead() {
  std::unique_ptr<CInstDBReading> reading = std::move(m_reading);
  std::vector<BYTE>& image = reading->Image();
  bool ok = reading->Result() == 0;
  if (const DWORD r = reading->Result()) {
    ReadFailed(r);
  } else if (!m_instDB) {
    auto idb = std::make_unique<CInstDB>(nullptr);
    ok = idb->Decode(image.data(), image.size()) == 0;
    if (ok) {
      idb->ComputeOffsets();
      m_instDB = std::move(idb);
    }
  }
  if (!ok) {
    m_waiting = false;
    m_doc.EndSync();
    return;
  }
  m_content = std::make_unique<CIDBContent>(*m_instDB, nullptr);
  m_content->Assign(std::move(image));
  switch (m_next) {
    case Next::kStart:
      Started();
      break;
    case Next::kPrepare:
      Ready();
      break;
    case Next::kWait:
      if (!m_waiting) break;
      // Readiness is tested before the deadline, so an answer that comes late but shows the bits
      // set still succeeds.
      if (IsSyncReady()) {
        m_waiting = false;
        m_doc.LogOnlineAction("SYNC", 1);
        m_doc.ShowDialog(false);
      } else if (std::chrono::steady_clock::now() >= m_deadline) {
        m_waiting = false;
        ReportControlError(kMsgSyncNotReady);
        Close(false);
      }
      break;
  }
}

BOOL CSyncManager::Start() {
  if (!m_doc.GetBlock() || !m_doc.GetCompiler()) return FALSE;
  return Read(Next::kStart);
}

void CSyncManager::Started() {
  if (m_doc.HasDialog())
    Refresh();
  else
    m_doc.ShowDialog(!IsSyncReady());
}

bool CSyncManager::IsSyncReady() {
  if (!m_instDB || !m_content) return false;
  const DWORD bits = m_content->ReadBitWord(static_cast<size_t>(m_instDB->Mop()));
  // The first check with data keeps the mode word for RestoreSwitches, so it has to run before the
  // preparation writes; Ready keeps that order by calling this ahead of its batch.
  if (m_firstCheck) {
    m_firstCheck = false;
    m_firstMop = bits;
  }
  auto set = [&](int row) { return (bits & m_instDB->ModeMask(row)) != 0; };
  if (!set(kRowMan) || !set(kRowTPerm)) return false;
  return m_mode == 0 || set(kRowIlPerm);
}

void CSyncManager::Prepare() {
  if (!Read(Next::kPrepare)) Close(false);
}

void CSyncManager::Ready() {
  if (IsSyncReady()) {
    m_prepared = true;
    m_doc.LogOnlineAction("SYNC", 1);
    m_doc.ShowDialog(false);
    return;
  }
  CTqController* controller = m_doc.GetController(&m_content->Data());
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
  // Sending proves nothing about the sequencer: Tick now reads the block again until IsSyncReady
  // sees the bits or the deadline passes.
  m_waiting = true;
  m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
}

void CSyncManager::Tick() {
  if (m_reading) {
    // The manager may end with the answer.
    if (m_reading->Poll()) OnRead();
    return;
  }
  if (m_waiting && !Read(Next::kWait)) {
    m_waiting = false;
    Close(false);
  }
}

void CSyncManager::Refresh() {
  m_points.RemoveAll();
  ComputeSyncPoints();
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

// A step qualifies when no transition after it has the TT bit set and, in mode 0, at least one
// before it has. With T1 before at 0x02 and T2 after at 0x00 the step is a point; T2 at 0x02 rules
// it out. Entries are appended, so the list has to be emptied first, as Refresh does.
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
  CTqController* controller = m_doc.GetController(nullptr);
  if (!m_prepared || !controller || m_firstCheck || m_linkFailed) return;
  auto was = [&](int row) { return (m_firstMop & m_instDB->ModeMask(row)) != 0; };
  // What the preparation changed goes back, in one request.
  controller->BeginBatch();
  if (!was(kRowTPerm)) controller->SetTPerm(FALSE);
  if (m_mode == 1 && !was(kRowIlPerm)) controller->SetIlPerm(FALSE);
  // Row numbers 0 to 3 double as SetMode's mode numbers. If the first mode word had AUTO and
  // T_PERM set, just SetMode(0) goes out in mode 0.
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
  // The steps are activated by the controller made from what was read.
  if (apply && m_content) m_doc.GetController(&m_content->Data());
  // True means the activation has ended the synchronisation itself; a second EndSync here would
  // run on a manager already deleted.
  if (apply && m_doc.ActivateMarkedSteps()) return;
  m_doc.EndSync();
}
