/*
 * Reads a sequencer's instance data block, turns mode, switch and step commands into writes on it,
 * and keeps the dialog's view of it current. A command is built as a job of addressed operands and
 * handed to Execute, which refuses it, collects it for a batch or queues it. RunNext starts one
 * command at a time, and Finished logs the result, advances a step activation and calls RunNext
 * again. The cyclic monitoring is stopped while a command runs and resumes when nothing is left to
 * run. Log entries are tied to their job by its address, so they have to be removed before or
 * together with the job.
 */
#include "online/seq_control.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "front/compiler_front.h"
#include "front/tq_error.h"
#include "host/objbase/aut.h"
#include "host/objbase/aut_ids.h"
#include "host/onlblock/onlblock.h"

namespace {

// The position of the single set bit of a mask (-1 for none).
int BitOf(DWORD mask) {
  // Exactly one bit must be set: 0x400 gives 10, while 0 and 0x600 match no shift and give -1.
  for (int b = 0; b < 32; ++b)
    if (mask == (DWORD{1} << b)) return b;
  return -1;
}

void Report(LONG number) { ReportControlError(number); }
// A message under the sequencer control's title, set just before.
void ReportTitled(LONG number, const std::string& text = {}) { ReportControlError(number, text, true); }

}  // namespace

void ReportControlError(LONG number, const std::string& text, bool titled) {
  // Without a title of its own the message must not appear under one left by an earlier command,
  // so the title is emptied. The titled form relies on the caller having set it.
  if (!titled) AUTSetErrorTitle("");
  // Paired with RestoreHostErrors at the end, so a return added in between would leave the error
  // mode changed.
  tk::online::MuteHostErrors(AUT_ERRMODE_SHOW);
  if (text.empty())
    CTqError(number, 0, 3);
  else
    CTqError(number, 0, text, "", 3);
  tk::online::RestoreHostErrors();
}

// An activation of chosen steps: the old initial-step table read (R), the
// new one written with INIT (W), and the old one written back (B) once the
// sequencer has taken INIT, which a watching status job of MOP tells.
struct CTqController::CActivation {
  std::unique_ptr<CJob> read, write, restore;
  // Empty until the write has succeeded. The activation as a whole stays allocated until the
  // restoring job ends, and while it exists ActivateSteps refuses another one.
  std::unique_ptr<CStatusJob> watch;
};

// Starts the read and returns without waiting for the bytes; Poll has to be called until it
// answers true. The callback captures this, so the object must stay at its address while the read
// is pending. Block number 0 and a failed start count as done at once, with the reason in
// m_result.
CInstDBReading::CInstDBReading(const std::string& onlinePath, WORD db) {
  if (db == 0) {
    m_result = tk::onl::kOnlNoJob;
    m_done = true;
    return;
  }
  m_result = tk::onl::Connection::Begin(onlinePath, m_link, tk::onl::WindowDeadlines());
  if (m_result == 0)
    m_result = m_link->PostReadDataBlock(db, [this](uint32_t result, const std::vector<uint8_t>& bytes) {
      m_result = result;
      m_image = bytes;
      m_done = true;
    });
  if (m_result != 0) m_done = true;
}

CInstDBReading::~CInstDBReading() = default;

bool CInstDBReading::Poll() {
  if (!m_done && m_link) {
    // The callback may have completed the read during PollDue. The second look at m_done keeps its
    // result from being overwritten by the poll's own code.
    if (const uint32_t r = m_link->PollDue(); r != 0 && !m_done) {
      m_result = r;
      m_done = true;
    }
  }
  // The link is released here and not in the callback, which may be running inside the link's own
  // code.
  if (m_done) m_link.reset();
  return m_done;
}

CTqController::CTqController(ITqControllerDocument& doc, BOOL noMonitor)
    : m_doc(doc), m_noMonitor(noMonitor) {
  // A failed read leaves the controller usable but invalid: commands that need the block then
  // answer FALSE, and no offsets are computed.
  m_valid = ReadInstanceDB();
  Prepare();
}

// Takes the block's bytes from the caller instead of reading them online. Only the block number
// still comes from the document, and 0 makes the controller invalid just as undecodable bytes do.
CTqController::CTqController(ITqControllerDocument& doc, const std::vector<uint8_t>& image)
    : m_doc(doc), m_noMonitor(FALSE) {
  m_instDB = std::make_unique<CInstDB>(nullptr);
  m_dbNumber = m_doc.GetInstanceDBNumber();
  m_valid = m_dbNumber != 0 && m_instDB->Decode(image.data(), image.size()) == 0;
  Prepare();
  if (!m_valid) return;
  // What the block held when it was read: the dialog opens with it, before
  // the monitoring's first answer.
  const auto mop = static_cast<size_t>(m_instDB->Mop());
  const auto flags = static_cast<size_t>(m_instDB->SqFlags());
  // The offsets are ready only after Prepare. A value that would reach past the end of the image
  // is not read and its member stays as it was.
  if (mop + 4 <= image.size()) m_modeWord = tk::onl::SeqBitWord(image.data() + mop);
  if (flags + 2 <= image.size()) m_flagWord = static_cast<WORD>(image[flags] | image[flags + 1] << 8);
  m_readState = true;
}

// Once the monitoring has answered, its own refresh has shown newer values, so this does nothing.
void CTqController::ShowReadState() {
  if (m_dialog && m_readState && m_monitorAnswers == 0) m_dialog->Refresh();
}

void CTqController::Prepare() {
  if (!m_valid) return;
  m_instDB->ComputeOffsets();
  if (!m_noMonitor) CreateMonitorJob();
}

CTqController::~CTqController() {
  // The jobs go before the client they report to.
  m_running = m_activationNext = nullptr;
  m_activation.reset();
  m_monitor.reset();
  m_ownedRunning.reset();
  m_queued.clear();
  m_collected.clear();
}

// Prefers the document's online object, which also supplies the block number. Without one, a
// connection is opened for this read alone and closes on return. Number 0 ends the condition
// before a connection is attempted.
BOOL CTqController::ReadInstanceDB() {
  if (HAUTOBJ object = m_doc.GetOnlineInstanceDB()) {
    m_instDB = std::make_unique<CInstDB>(object);
    if (m_instDB->Read() != 0) return FALSE;
    m_dbNumber = m_instDB->DbNumber();
    return TRUE;
  }
  // The data as the controller holds them.
  m_instDB = std::make_unique<CInstDB>(nullptr);
  m_dbNumber = m_doc.GetInstanceDBNumber();
  std::unique_ptr<tk::onl::Connection> connection;
  std::vector<uint8_t> image;
  if (m_dbNumber == 0 || tk::onl::Connection::Open(m_doc.GetOnlinePath(), connection, nullptr,
                                                                tk::onl::WindowDeadlines()) != 0 ||
      connection->ReadDataBlock(m_dbNumber, image) != 0)
    return FALSE;
  return m_instDB->Decode(image.data(), image.size()) == 0;
}

IControlDlg* CTqController::SetDialog(IControlDlg* dialog) {
  IControlDlg* previous = m_dialog;
  m_dialog = dialog;
  return previous;
}

// Records the wanted state, which RunNext applies again after commands: 0 runs the monitoring, 1
// stops it. A change also clears an earlier link failure, while repeating the current state does
// nothing.
BOOL CTqController::SetMonitor(int state) {
  if (state == m_monitorState) return TRUE;
  m_monitorState = state;
  m_linkFailed = false;
  return Monitor(state);
}

// Applies a state without recording it, so LaunchJob can pause the monitoring without losing what
// the user chose. After a link failure a start is refused until SetMonitor changes the state or
// Execute accepts a new command.
BOOL CTqController::Monitor(int state) {
  if (state == 0) {
    if (!m_valid || m_linkFailed) return FALSE;
    if (!m_monitor) CreateMonitorJob();
    return m_monitor->OpenConnection(m_doc.GetOnlinePath()) && m_monitor->Start();
  }
  if (state == 1) {
    BOOL stopped = TRUE;
    if (m_monitor) {
      stopped = m_monitor->Stop();
      // The stopped job is discarded, and the next start builds a fresh one.
      m_monitor.reset();
    }
    return stopped;
  }
  return TRUE;
}

// OnMonitorAnswer fetches the operands by position: mode double word 0, flag word 1, ticks 2. A
// new operand belongs at the end, or both places must change together.
void CTqController::CreateMonitorJob() {
  m_monitor = std::make_unique<CStatusJob>(CJob::kCyclic, &m_client);
  m_monitor->AddOperand(std::make_unique<COnlineOperand>(MopDword(), 0));
  char text[48];
  std::snprintf(text, sizeof text, "DB%u.DBW%d", m_dbNumber, m_instDB->SqFlags());
  m_monitor->AddOperand(std::make_unique<COnlineOperand>(text, 0));
  // TICKS' member NEW.
  std::snprintf(text, sizeof text, "DB%u.DBD%d", m_dbNumber, m_instDB->Ticks() + 8);
  m_monitor->AddOperand(std::make_unique<COnlineOperand>(text, 0));
}

bool CTqController::IsModeRowSet(int row) const {
  const DWORD mask = m_valid ? m_instDB->ModeMask(row) : 0;
  return mask != 0 && (m_modeWord & mask) != 0;
}

std::string CTqController::MopBit(int row) const {
  const int b = m_valid ? BitOf(m_instDB->ModeMask(row)) : -1;
  if (b < 0) return {};
  char text[48];
  // Bit b of the mask lies in byte b / 8 of MOP, bit b % 8. With MOP at offset 20 in DB5, mask
  // 0x400 is bit 10 and gives DB5.DBX21.2. A row without a single-bit mask gives an empty string,
  // which callers take as not present.
  std::snprintf(text, sizeof text, "DB%u.DBX%d.%d", m_dbNumber, m_instDB->Mop() + b / 8, b % 8);
  return text;
}

std::string CTqController::MopDword() const {
  char text[48];
  std::snprintf(text, sizeof text, "DB%u.DBD%d", m_dbNumber, m_instDB->Mop());
  return text;
}

std::string CTqController::DbByte(long offset) const {
  char text[48];
  std::snprintf(text, sizeof text, "DB%u.DBB%ld", m_dbNumber, offset);
  return text;
}

// The log entry is only prepared here; Finished writes it once the job has succeeded. A null text
// makes a job that leaves no log entry.
std::unique_ptr<CJob> CTqController::NewModify(const char* logText, DWORD logValue) {
  auto job = std::make_unique<CModifyJob>(CJob::kSingle, &m_client);
  if (logText) m_logs.push_back({job.get(), {{logText, logValue}}});
  return job;
}

BOOL CTqController::SetMode(int mode) {
  if (!m_valid || mode < 0 || mode > 3) return FALSE;
  if (mode == kRowTop && m_instDB->Trailer().formatMark < 50) return FALSE;
  static const char* const kModeText[4] = {"AUTO", "MAN", "TAP", "TOP"};
  std::unique_ptr<CJob> job = NewModify(kModeText[mode], 1);
  for (int row = 0; row < 4; ++row) {
    // The other three modes are cleared in the same job that sets the chosen one, with the set
    // added last. Rows the block does not have are skipped.
    const std::string bit = MopBit(row);
    if (row != mode && !bit.empty()) job->AddOperand(std::make_unique<COnlineOperand>(bit, 0));
  }
  const std::string chosen = MopBit(mode);
  if (chosen.empty()) return FALSE;
  job->AddOperand(std::make_unique<COnlineOperand>(chosen, 1));
  return Execute(std::move(job));
}

BOOL CTqController::WriteSwitch(int row, BOOL on, const char* logText) {
  if (!m_valid) return FALSE;
  // A member the block's format does not have is never written.
  const std::string bit = MopBit(row);
  if (bit.empty()) return TRUE;
  std::unique_ptr<CJob> job = NewModify(logText, on ? 1 : 0);
  job->AddOperand(std::make_unique<COnlineOperand>(bit, on ? 1 : 0));
  return Execute(std::move(job));
}

// Without a compiler a step number becomes 0, which the callers' check for 1 to 254 rejects.
int CTqController::ToStepIndex(int number, BOOL isStepNumber) {
  if (!isStepNumber) return number;
  CCompiler* front = m_doc.GetCompiler();
  return front ? front->GetStepIndex(number) : 0;
}

BOOL CTqController::SelectStep(int number, BOOL isStepNumber, bool on) {
  if (!m_valid) return FALSE;
  const int index = ToStepIndex(number, isStepNumber);
  if (index < 1 || index > 254) {
    m_doc.SetHostErrorTitle(kCmdSequencerControl);
    ReportTitled(kMsgStepIndexInvalid);
    return FALSE;
  }
  const long list = on ? m_instDB->Sonx() : m_instDB->Soffx();
  // The log gets the number as the caller gave it, while the block gets the translated index.
  std::unique_ptr<CJob> job = NewModify(on ? "S_ON" : "S_OFF", static_cast<DWORD>(number));
  // The first byte holds the number of entries plus one, as in the table ActivateSteps writes, so
  // a single step gives 2.
  job->AddOperand(std::make_unique<COnlineOperand>(DbByte(list), 2));
  job->AddOperand(std::make_unique<COnlineOperand>(DbByte(list + 1), static_cast<DWORD>(index)));
  return Execute(std::move(job));
}

BOOL CTqController::SelectStepOn(int number, BOOL isStepNumber) {
  return SelectStep(number, isStepNumber, true);
}
BOOL CTqController::SelectStepOff(int number, BOOL isStepNumber) {
  return SelectStep(number, isStepNumber, false);
}

// Only begins the activation: TRUE means it is under way, not that the steps are active. Finished,
// OnWatchAnswer and OnJobFailed carry it on. It goes around Execute, so it makes the write
// permission check itself and is not collected in a batch.
BOOL CTqController::ActivateSteps(const std::vector<int>& steps, BOOL areStepNumbers) {
  if (steps.empty()) return TRUE;
  if (!m_valid || m_activation) return FALSE;
  const int maxSact = m_instDB->Trailer().maxSact;
  if (static_cast<int>(steps.size()) > maxSact) {
    m_doc.SetHostErrorTitle(kCmdSequencerControl);
    char text[16];
    std::snprintf(text, sizeof text, "%d", maxSact);
    ReportTitled(kMsgTooManyActiveSteps, text);
    return FALSE;
  }
  // Nothing is read or written when the user may not write.
  if (!m_doc.MayWriteToController()) {
    Report(kMsgWriteRefused);
    return FALSE;
  }
  // The whole list is translated and checked before a job is made, so one bad step leaves the
  // table untouched.
  std::vector<int> indexes;
  for (int step : steps) {
    const int index = ToStepIndex(step, areStepNumbers);
    if (index < 1 || index > 254) {
      m_doc.SetHostErrorTitle(kCmdSequencerControl);
      ReportTitled(kMsgStepIndexInvalid);
      return FALSE;
    }
    indexes.push_back(index);
  }
  auto activation = std::make_unique<CActivation>();
  activation->read = std::make_unique<CStatusJob>(CJob::kSingle, &m_client);
  activation->write = NewModify("INIT", static_cast<DWORD>(indexes.size()));
  activation->restore = std::make_unique<CModifyJob>(CJob::kSingle, &m_client);
  const long sini = m_instDB->Sini();
  const int count = static_cast<int>(indexes.size());
  // The table is the count plus one, the indexes, then a closing 0. Indexes 4 and 9 give the bytes
  // 3, 4, 9, 0. The three jobs cover the same addresses in the same order, because Finished copies
  // the old bytes by operand position.
  for (int k = 0; k <= count + 1; ++k) {
    const DWORD value = k == 0       ? static_cast<DWORD>(count + 1)
                        : k <= count ? static_cast<DWORD>(indexes[static_cast<size_t>(k - 1)])
                                     : 0;
    activation->write->AddOperand(std::make_unique<COnlineOperand>(DbByte(sini + k), value));
    activation->read->AddOperand(std::make_unique<COnlineOperand>(DbByte(sini + k), 0));
    // The 0 is a placeholder until Finished puts in the byte that was read.
    activation->restore->AddOperand(std::make_unique<COnlineOperand>(DbByte(sini + k), 0));
  }
  // INIT comes behind the table bytes and exists in this job alone, so the restoring job never
  // touches it.
  activation->write->AddOperand(std::make_unique<COnlineOperand>(MopBit(kRowInit), 1));
  CJob* read = activation->read.get();
  m_activation = std::move(activation);
  // If a command is running, the read waits here and RunNext takes it when that command finishes,
  // ahead of the queue.
  m_activationNext = read;
  RunNext();
  // A read that fails at once has already made Finished drop the activation, so the answer is then
  // FALSE.
  return m_activation != nullptr;
}

BOOL CTqController::EndBatch() {
  // Batching has to end first, or Execute would collect the merged job again instead of running
  // it.
  m_batching = FALSE;
  if (m_collected.empty()) return TRUE;
  std::unique_ptr<CJob> first = std::move(m_collected.front());
  auto logs =
      std::find_if(m_logs.begin(), m_logs.end(), [&](const auto& e) { return e.first == first.get(); });
  for (size_t i = 1; i < m_collected.size(); ++i) {
    CJob* other = m_collected[i].get();
    // The first job takes over the others' operands, so the batch reaches the controller as one
    // command. The emptied jobs are destroyed when m_collected is cleared.
    first->TakeOperands(*other);
    // The log entries go with the operands.
    auto it = std::find_if(m_logs.begin(), m_logs.end(), [&](const auto& e) { return e.first == other; });
    if (it != m_logs.end()) {
      if (logs == m_logs.end()) {
        it->first = first.get();
        logs = it;
      } else {
        logs->second.insert(logs->second.end(), it->second.begin(), it->second.end());
        // Erasing invalidates the iterator, so the position is kept as an index. That holds
        // because the erased entry was added later and lies behind the first job's.
        const auto keep = logs - m_logs.begin();
        m_logs.erase(it);
        logs = m_logs.begin() + keep;
      }
    }
  }
  m_collected.clear();
  return Execute(std::move(first));
}

BOOL CTqController::Execute(std::unique_ptr<CJob> job) {
  if (!job) return FALSE;
  const bool writes = dynamic_cast<CModifyJob*>(job.get()) != nullptr;
  if (writes && !m_doc.MayWriteToController()) {
    Report(kMsgWriteRefused);
    // The job is destroyed on return, so an entry keyed by its address must not outlive it.
    std::erase_if(m_logs, [&](const auto& e) { return e.first == job.get(); });
    return FALSE;
  }
  if (m_batching) {
    m_collected.push_back(std::move(job));
    return TRUE;
  }
  // The user's command tries the controller again.
  m_linkFailed = false;
  const CJob* raw = job.get();
  m_queued.push_back(std::move(job));
  // Behind other work TRUE means queued only; a later failure is reported by Finished.
  if (m_running || m_activationNext) return TRUE;
  RunNext();
  // The job may already have failed and been destroyed inside RunNext, so raw is compared and
  // never dereferenced.
  return m_running == raw;
}

// Starts at most one job, and a pending activation step goes before the queue so that no user
// command slips in ahead of it. With nothing to run, the monitoring returns to the recorded state.
void CTqController::RunNext() {
  if (m_running) return;
  CJob* job = std::exchange(m_activationNext, nullptr);
  if (!job && !m_queued.empty()) {
    m_ownedRunning = std::move(m_queued.front());
    m_queued.pop_front();
    job = m_ownedRunning.get();
  }
  if (!job) {
    Monitor(m_monitorState);
    return;
  }
  // Finished runs the next one in turn.
  if (!LaunchJob(job)) Finished(*job, false);
}

bool CTqController::LaunchJob(CJob* job) {
  // Set before the connection is opened, so that a job reporting back during Start is recognised
  // as the running one.
  m_running = job;
  // Without a connection the command fails (reported by Finished).
  if (!job->OpenConnection(m_doc.GetOnlinePath())) return false;
  Monitor(1);
  // A job that cannot start reported why.
  return job->Start() != FALSE;
}

// Jobs are told apart by address. One that is none of the three current ones is ignored.
void CTqController::OnJobDone(CJob& job) {
  if (m_monitor && &job == m_monitor.get())
    OnMonitorAnswer(job);
  else if (m_activation && &job == m_activation->watch.get())
    OnWatchAnswer(job);
  else if (&job == m_running)
    Finished(job, true);
}

void CTqController::OnJobFailed(CJob& job) {
  if (m_monitor && &job == m_monitor.get()) {
    // Told once by the job: the monitoring asks the controller no more.
    m_linkFailed = true;
    return;
  }
  if (m_activation && &job == m_activation->watch.get()) {
    // Without the watch the old table goes back at once.
    m_activation->watch.reset();
    m_activationNext = m_activation->restore.get();
    RunNext();
  } else if (&job == m_running) {
    Finished(job, false);
  }
}

void CTqController::Finished(CJob& job, bool ok) {
  auto logs = std::find_if(m_logs.begin(), m_logs.end(), [&](const auto& e) { return e.first == &job; });
  if (logs != m_logs.end()) {
    if (ok)
      for (const CLogEntry& entry : logs->second)
        m_doc.LogOnlineAction(kOnlineActionCode, entry.text, entry.value);
    m_logs.erase(logs);
  }
  // A failure the host told already (the controller gone or not answering)
  // is not told twice; the commands behind it wait for nobody.
  const bool linkFailure = !ok && job.GetFailure() != 0 && job.GetFailure() != tk::onl::kOnlRefused;
  if (!ok && !linkFailure) Report(kMsgControlWriteFailed);
  if (linkFailure) {
    m_linkFailed = true;
    DropQueued();
  }
  // Must be cleared before RunNext, which returns at once while a job is marked as running.
  m_running = nullptr;
  if (m_activation && &job == m_activation->read.get()) {
    if (ok) {
      // The old bytes go into the restoring job; the new table and INIT
      // go next, before anything queued later.
      for (int i = 0; i < job.GetOperandCount(); ++i)
        if (COnlineOperand* to = m_activation->restore->GetOperand(i))
          to->SetResult(job.GetOperand(i)->GetValue());
      m_activationNext = m_activation->write.get();
    } else {
      // Without the old table nothing is written.
      m_activation.reset();
    }
  } else if (m_activation && &job == m_activation->write.get()) {
    if (ok)
      StartWatch();
    else
      m_activationNext = m_activation->restore.get();  // what was written goes back
  } else if (m_activation && &job == m_activation->restore.get()) {
    m_activation.reset();
  } else {
    // This destroys the object that job refers to, so nothing after it may use the reference.
    m_ownedRunning.reset();
  }
  RunNext();
}

void CTqController::DropQueued() {
  for (const std::unique_ptr<CJob>& queued : m_queued)
    std::erase_if(m_logs, [&](const auto& e) { return e.first == queued.get(); });
  m_queued.clear();
}

void CTqController::StartWatch() {
  auto watch = std::make_unique<CStatusJob>(CJob::kCyclic, &m_client);
  watch->AddOperand(std::make_unique<COnlineOperand>(MopDword(), 0));
  CStatusJob* raw = watch.get();
  // Stored before the start, because OnJobDone and OnJobFailed recognise the watch through
  // m_activation. m_running stays empty, so user commands can run while the watch waits.
  m_activation->watch = std::move(watch);
  if (!raw->OpenConnection(m_doc.GetOnlinePath()) || !raw->Start()) {
    m_activation->watch.reset();
    m_activationNext = m_activation->restore.get();
  }
}

void CTqController::OnWatchAnswer(CJob& job) {
  // The sequencer takes INIT in its next cycle and clears it; then the old
  // table may go back.
  const COnlineOperand* mop = job.GetOperand(0);
  // An invalid answer says nothing about INIT, so the watch waits for the next cycle.
  if (!mop || !mop->IsValid() || (mop->GetDwordValue() & m_instDB->ModeMask(kRowInit)) != 0) return;
  m_activation->watch.reset();
  m_activationNext = m_activation->restore.get();
  RunNext();
}

void CTqController::OnMonitorAnswer(CJob& job) {
  ++m_monitorAnswers;
  // An operand without a valid value leaves the last known one in place.
  if (const COnlineOperand* mode = job.GetOperand(0); mode && mode->IsValid())
    m_modeWord = mode->GetDwordValue();
  if (const COnlineOperand* flags = job.GetOperand(1); flags && flags->IsValid())
    m_flagWord = static_cast<WORD>(flags->GetWordValue());
  if (const COnlineOperand* ticks = job.GetOperand(2); ticks && ticks->IsValid()) {
    const DWORD t = ticks->GetDwordValue();
    // Counts successive answers with the same tick value: a new value 7 gives 0, two more 7s give
    // 1 and 2, and an 8 gives 0 again.
    m_unchanged = t == m_ticks ? m_unchanged + 1 : 0;
    m_ticks = t;
  }
  if (m_dialog) m_dialog->Refresh();
}
