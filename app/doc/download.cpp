// The instance data block named, browsed for and generated, and the block
// downloaded into the controller with its instance data block and the
// sequencer's FC (CBlockLink); the document's download and instance data
// block commands (CTqDoc).
#include "app/doc/download.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "app/doc/block_link.h"
#include "app/doc/download_run.h"
#include "app/doc/doc_app.h"
#include "app/doc/doc_common.h"
#include "app/doc/host_db.h"
#include "app/doc/tq_doc.h"
#include "front/compiler_front.h"
#include "front/message_numbers.h"
#include "front/tq_error.h"
#include "host/objbase/objbase.h"
#include "model/model_doc.h"
#include "app/doc/doc_sequencer.h"
#include "host/onlblock/onlblock.h"
#include "online/idb_download.h"
#include "online/inst_db.h"
#include "online/job_manager.h"
#include "online/seq_control.h"

namespace {

using doc_detail::Report;

// Messages of the instance data block and the download.
constexpr LONG kMsgNoOnlineContainer = 1004;
constexpr LONG kMsgForeignDB = 1066;
constexpr LONG kMsgNoOfflineDB = 1070;
constexpr LONG kMsgDownloadFailed = 1072;
constexpr LONG kMsgFCMissingOffline = 7627;
constexpr LONG kMsgControllerWriteRefused = 7694;
// Status texts while the instance data block is made and blocks are copied.
constexpr UINT kTextGenerating = 50113;
constexpr UINT kTextCopying = 50114;
// The compile setting that names a sequencer FC.
constexpr int32_t kTargetWithFC = 235;
// Attributes by which two FCs are compared after their numbers.
constexpr int kFCStrings[] = {0x1200013, 0x1200009};
constexpr int kFCByte = 0x120000F;
constexpr int kFCLastString = 0x120001B;
// The INIT input has its time to act before the blocks are replaced.
constexpr auto kInitWait = std::chrono::milliseconds(1000);

void BeepOnce() {
  if (auto& beep = DocApp().beep) beep();
}

void StatusText(UINT id) {
  if (auto& text = DocApp().progressText) text(id);
}

// Waits until `done` answers true, where no loop of a program moves the
// download on: at most for the controller's deadlines.
void WaitUntil(const std::function<bool()>& done) {
  while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// The job manager's answers taken, as the program's loop takes them.
void ServeJobs() {
  CJobManager& jobs = CJobManager::Instance();
  jobs.DeliverMessages();
  jobs.RunPendingJobs();
}

// Writes to the controller: the host's access rights are asked first.
// Asking the host's access-rights server is not built, so a host that has
// one gets no write from here; a host without one enforces no rights.
bool ControllerWriteAllowed() {
  if (!DocApp().accessRightsServer) return true;
  Report(kMsgControllerWriteRefused);
  return false;
}

std::string DBTextOf(WORD number) { return "DB" + std::to_string(number); }

// The object lies in the container: its unit is the container, its
// environment the container's.
bool LiesIn(HAUTOBJ object, HAUTOBJ container) {
  return object && container && AUTGetUnitType(object) == AUTGetObjectType(container) &&
         AUTGetUnitID(object) == AUTGetObjectID(container) &&
         AUTGetEnvType(object) == AUTGetEnvType(container) && AUTGetEnvID(object) == AUTGetEnvID(container);
}

// A host object set of its own, closed with its owner (the current set is
// the owner's business).
class CScopedObjectSet {
 public:
  explicit CScopedObjectSet(int mode) : m_set(AUTOpenObjectSet(mode)) {}
  ~CScopedObjectSet() {
    if (m_set) AUTOSCloseObjectSet(m_set);
  }
  CScopedObjectSet(const CScopedObjectSet&) = delete;
  CScopedObjectSet& operator=(const CScopedObjectSet&) = delete;
  HAUTSET Get() const { return m_set; }

 private:
  HAUTSET m_set;
};

}  // namespace

// ---- online container ----------------------------------------------------------------

HAUTOBJ CBlockLink::GetOnlineContainer(BOOL search, BOOL report) {
  if (m_onlineContainer || !search) return m_onlineContainer;
  if (!m_cpuModule) {
    if (report) Report(kMsgNoOnlineContainer);
    return nullptr;
  }
  HAUTOBJ found = nullptr;
  const int count = FindLinkedObject(m_cpuModule, AUT_TYPE_ONLINE_CONTAINER, found);
  if (count == 1) {
    m_onlineContainer = found;
  } else if (count > 1) {
    Report(kMsgAmbiguousObjects);
  } else if (report) {
    Report(kMsgNoOnlineContainer);
  }
  return m_onlineContainer;
}

// ---- browsing --------------------------------------------------------------------------

HAUTOBJ CBlockLink::BrowseDataBlock(BOOL offline, bool newName) {
  HAUTOBJ start = offline ? (m_offlineContainer ? m_offlineContainer : m_onlineContainer)
                          : (m_onlineContainer ? m_onlineContainer : m_offlineContainer);
  auto& browse = DocApp().browseObject;
  HAUTOBJ chosen = browse ? browse(AUT_TYPE_DB, start, newName) : nullptr;
  if (chosen && !LiesIn(chosen, start)) {
    Report(kMsgForeignDB);
    return nullptr;
  }
  return chosen;
}

HAUTOBJ CBlockLink::BrowseNewInstanceDB(BOOL offline) {
  std::lock_guard lock(ModelLock());
  CScopedObjectSet set(AUT_SET_WORKING);
  if (!set.Get()) {
    Report(kMsgNoObjectSet);
    return nullptr;
  }
  HAUTOBJ chosen = BrowseDataBlock(offline, true);
  if (chosen && offline) {
    AUTOSSaveObjectSet(set.Get(), 1);
    m_offlineDB = AUTOSEnterObjectSet(m_projectSet, chosen);
    short value = 0;
    if (AUTGetShortAttribute(chosen, AUT_ATTR_BLOCK_NUMBER, &value) == AUT_OK && value != 0)
      m_dbNumber = static_cast<WORD>(value);
  }
  RestoreCurrentSet();
  return chosen;
}

HAUTOBJ CBlockLink::BrowseInstanceDB(BOOL offline) {
  std::lock_guard lock(ModelLock());
  CScopedObjectSet set(AUT_SET_WORKING);
  if (!set.Get()) {
    Report(kMsgNoObjectSet);
    return nullptr;
  }
  HAUTOBJ chosen = BrowseDataBlock(offline, false);
  if (chosen) {
    const int unit = AUTGetUnitType(chosen);
    short value = 0;
    const bool numbered = AUTGetShortAttribute(chosen, AUT_ATTR_BLOCK_NUMBER, &value) == AUT_OK && value != 0;
    if (unit == AUT_TYPE_OFFLINE_CONTAINER) {
      m_offlineDB = chosen;
      m_onlineDB = nullptr;
      if (numbered) m_dbNumber = static_cast<WORD>(value);
    } else if (unit == AUT_TYPE_ONLINE_CONTAINER || unit == AUT_TYPE_ONLINE_UNIT_3 ||
               unit == AUT_TYPE_ONLINE_UNIT_4) {
      m_onlineDB = chosen;
      m_offlineDB = nullptr;
      if (numbered) m_dbNumber = static_cast<WORD>(value);
    }
  }
  RestoreCurrentSet();
  return chosen;
}

// ---- naming and generating -------------------------------------------------------------

int CBlockLink::RunInstanceDBDialog(UINT mode) {
  const WORD before = m_dbNumber;
  // The data block of the old number, before a new number forgets it.
  HAUTOBJ oldDB = m_onlineOnly ? GetOnlineInstanceDB(m_onlineDB == nullptr)
                               : GetOfflineInstanceDB(m_offlineDB == nullptr);
  auto& ask = DocApp().askNewInstanceDB;
  if (!ask) return kDialogCancel;
  std::string text = DBTextOf(m_dbNumber ? m_dbNumber : m_fbNumber);
  int result = kDialogCancel;
  while (ask(*this, mode, text)) {
    if (TakeInstanceDBName(text, false)) {
      result = kDialogOK;
      break;
    }
    BeepOnce();
  }
  const BOOL created = m_isSource ? m_createdTarget : m_createdBlock;
  if (result == kDialogOK && m_dbNumber != before && m_generatedDB && created) {
    // The data block generated under the old number goes with it.
    CScopedObjectSet set(AUT_SET_WORKING);
    if (set.Get()) {
      AUTSetCurrentObjectSet(set.Get());
      if (HAUTOBJ entered = oldDB ? AUTOSEnterObjectSet(set.Get(), oldDB) : nullptr) {
        AUTDeleteObject(entered);
        AUTOSSaveObjectSet(set.Get(), 1);
      }
    }
    m_offlineDB = nullptr;
    m_generatedDB = FALSE;
    m_keepGenerated = FALSE;
    RestoreCurrentSet();
  }
  return result;
}

BOOL CBlockLink::CreateInstanceDB(CTqDoc& doc, WORD number) {
  std::lock_guard lock(ModelLock());
  if (number != 0) ChangeDBNumber(number);
  if ((m_dbNumber == 0 || m_isSource) && RunInstanceDBDialog(0) != kDialogOK) return FALSE;
  if (m_dbNumber == 0 || !doc.GetCompiler()) return FALSE;
  return GenerateInstanceDB(doc.GetCompiler(), TRUE, FALSE, 8);
}

// ---- the sequencer's FC ------------------------------------------------------------------

BOOL CBlockLink::CompareSequencerFC(CTqDoc& doc, BOOL& cancel) {
  m_offlineFC = nullptr;
  m_onlineFC = nullptr;
  cancel = FALSE;
  const CCompilerSettings* settings = doc.GetSettings();
  if (!settings || settings->targetMachine != kTargetWithFC) return FALSE;
  m_fcNumber = settings->runtimeBlock;
  int code = 0;
  HAUTOBJ offline = FindFC(FALSE, m_fcNumber, code);
  if (code == -1) {
    cancel = TRUE;
    return FALSE;
  }
  if (!offline) {
    CTqError question;
    cancel = question.Log(kMsgFCMissingOffline, 0, 3) != 1 ? TRUE : FALSE;
    return FALSE;
  }
  m_fcDiffers = FALSE;
  HAUTOBJ online = FindFC(TRUE, m_fcNumber, code);
  if (code == -1) {
    cancel = TRUE;
    return FALSE;
  }
  if (!online) {
    m_fcDiffers = TRUE;
    return TRUE;
  }
  auto differs = [&]() {
    short a = 0, b = 0;
    if (AUTGetShortAttribute(offline, AUT_ATTR_BLOCK_NUMBER, &a) !=
            AUTGetShortAttribute(online, AUT_ATTR_BLOCK_NUMBER, &b) ||
        a != b)
      return true;
    for (int id : kFCStrings)
      if (tk::objbase::GetString(offline, id) != tk::objbase::GetString(online, id)) return true;
    unsigned char x = 0, y = 0;
    if (AUTGetByteAttribute(offline, kFCByte, &x) != AUTGetByteAttribute(online, kFCByte, &y) || x != y)
      return true;
    return tk::objbase::GetString(offline, kFCLastString) != tk::objbase::GetString(online, kFCLastString);
  };
  if (differs()) m_fcDiffers = TRUE;
  return TRUE;
}

// ---- download ----------------------------------------------------------------------------

BOOL CBlockLink::Download(CTqDoc& doc, BOOL withDBGeneration) {
  if (!GetOnlineContainer(TRUE, TRUE)) return FALSE;
  if (withDBGeneration && !GetOfflineInstanceDB(TRUE) && RunInstanceDBDialog(50139) != kDialogOK)
    return FALSE;

  BOOL cancel = FALSE;
  CompareSequencerFC(doc, cancel);
  if (cancel) {
    Report(kMsgNoOnlineContainer);
    return FALSE;
  }

  BOOL dbNeedsDownload = TRUE;
  if (withDBGeneration) {
    m_reportMismatch = FALSE;
    int code = 0;
    GetOfflineInstanceDB(TRUE);
    if (!m_onlineDB) {
      FindInstanceDB(nullptr, FALSE, TRUE, code);
      if (code != 0) {
        Report(kMsgNoOnlineContainer);
        return FALSE;
      }
    }
    dbNeedsDownload = !(CheckOfflineDBMatchesBlock(TRUE) && CheckOnlineDBMatchesOfflineDB(TRUE));
  }

  HAUTOBJ onlineDB = GetOnlineInstanceDB(TRUE);
  CInstDB reader(onlineDB);
  const bool dbPresent = onlineDB && reader.Read() == 0;

  CDownloadChoice choice;
  choice.downloadDB = dbNeedsDownload;
  choice.resetAvailable = dbPresent ? TRUE : FALSE;
  choice.resetSequencer = dbPresent ? dbNeedsDownload : FALSE;
  choice.offerFC = m_fcDiffers;
  choice.downloadFC = m_fcDiffers;
  choice.fcNumber = m_fcNumber;
  auto& ask = DocApp().askDownload;
  if (!ask) return FALSE;
  for (;;) {
    choice.dbText = DBTextOf(m_dbNumber ? m_dbNumber : m_fbNumber);
    if (!ask(*this, choice)) return TRUE;
    if (!choice.downloadDB || TakeInstanceDBName(choice.dbText, false)) break;
    BeepOnce();
  }

  if (!CheckOnlineMatchesOffline(TRUE))
    if (auto& close = DocApp().closeOtherOnlineDocument) close(*this);

  BOOL ok = TRUE;
  if (choice.downloadDB) {
    if (withDBGeneration) {
      ok = GenerateInstanceDB(doc.GetCompiler(), TRUE, TRUE, 8);
    } else if (!GetOfflineInstanceDB(TRUE)) {
      Report(kMsgNoOfflineDB);
      ok = FALSE;
    } else {
      m_reportMismatch = TRUE;
      ok = CheckOfflineDBMatchesBlock(TRUE);
      m_reportMismatch = FALSE;
    }
  }
  if (ok && !ControllerWriteAllowed()) return FALSE;

  m_controllerFailureTold = FALSE;
  if (!ok) return EndDownload(doc, FALSE);
  // A download that waited before and ended goes now.
  m_download.reset();
  const bool reset = choice.downloadDB && choice.resetSequencer && choice.resetAvailable;
  auto run = std::make_unique<CDownloadRun>(*this, doc, choice.downloadDB, choice.downloadFC, reset);
  if (run->Advance()) return run->Result();
  if (run->WaitBeside()) {
    m_download = std::move(run);
    return TRUE;
  }
  WaitUntil([&] { return run->Advance(); });
  return run->Result();
}

bool CBlockLink::IsDownloading() const { return m_download && !m_download->Ended(); }

BOOL CBlockLink::EndDownload(CTqDoc& doc, BOOL copied) {
  // A controller that did not take the reset the user chose gets no blocks
  // either: it was told so once.
  if (!copied && !m_controllerFailureTold) Report(kMsgDownloadFailed);
  doc.UpdateAllViews();
  return copied;
}

// ---- the reset -------------------------------------------------------------------------------

// The document's side of a controller made for the download's reset: its
// instance data block is the link's online one, read from the project.
class CBlockLink::CSequencerReset::COwner : public ITqControllerDocument {
 public:
  COwner(CDocSequencer& doc, HAUTOBJ db) : m_doc(doc), m_db(db) {}
  std::string GetOnlinePath() override { return m_doc.GetOnlinePath(); }
  HAUTOBJ GetOnlineInstanceDB() override { return m_db; }
  WORD GetInstanceDBNumber() override { return m_doc.GetInstanceDBNumber(); }
  CCompiler* GetCompiler() override { return m_doc.GetCompiler(); }
  bool MayWriteToController() override { return m_doc.MayWriteToController(); }
  void SetHostErrorTitle(UINT commandId) override { m_doc.SetHostErrorTitle(commandId); }
  void LogOnlineAction(int action, const std::string& text, DWORD value) override {
    m_doc.LogOnlineAction(action, text, value);
  }

 private:
  CDocSequencer& m_doc;
  HAUTOBJ m_db;
};

CBlockLink::CSequencerReset::CSequencerReset(CTqDoc& doc, HAUTOBJ onlineDB)
    : m_doc(doc), m_owner(std::make_unique<COwner>(doc.Sequencer(), onlineDB)) {
  m_docController = doc.GetController();
  if (!m_docController) {
    m_made = std::make_unique<CTqController>(*m_owner, TRUE);
    if (!m_made->IsValid()) return;
  }
  if (!Controller()->PulseInit()) return;
  m_started = true;
  // The pulse goes out without waiting; the sequencer takes the input in
  // its next cycles. Meanwhile the job's answer is taken: a controller
  // that does not answer is told once by the job, when its deadline passed.
  // The job's end may come as a message of the program's loop: the
  // answer's deadline bounds the wait.
  m_until = std::chrono::steady_clock::now() + kInitWait;
  m_latest = m_until + std::chrono::milliseconds(tk::onl::WindowDeadlines().answer_ms);
}

CBlockLink::CSequencerReset::~CSequencerReset() = default;

CTqController* CBlockLink::CSequencerReset::Controller() const {
  if (m_made) return m_made.get();
  // The document's controller may have gone meanwhile (its display went
  // off): its job went with it.
  return m_doc.GetController() == m_docController ? m_docController : nullptr;
}

bool CBlockLink::CSequencerReset::Poll() {
  if (!m_started) return true;
  ServeJobs();
  CTqController* controller = Controller();
  if (!controller) return true;
  // A failure being told ends the wait at once: the box may stay up long.
  if (controller->HasLinkFailed() || controller->IsLinkFailing()) m_failed = true;
  const auto now = std::chrono::steady_clock::now();
  return m_failed || now >= m_latest || (now >= m_until && !controller->IsJobRunning());
}

std::unique_ptr<CBlockLink::CSequencerReset> CBlockLink::BeginReset(CTqDoc& doc) {
  HAUTOBJ db = GetOnlineInstanceDB(TRUE);
  if (!db) return nullptr;
  auto reset = std::make_unique<CSequencerReset>(doc, db);
  if (!reset->Started()) return nullptr;
  return reset;
}

void CBlockLink::EndReset(const CSequencerReset& reset) {
  if (reset.LinkFailed()) m_controllerFailureTold = TRUE;
}

BOOL CBlockLink::ResetSequencer(CTqDoc& doc) {
  m_controllerFailureTold = FALSE;
  std::unique_ptr<CSequencerReset> reset = BeginReset(doc);
  if (!reset) return FALSE;
  WaitUntil([&] { return reset->Poll(); });
  EndReset(*reset);
  return m_controllerFailureTold ? FALSE : TRUE;
}

// ---- the copy and the controller's reload ---------------------------------------------------

BOOL CBlockLink::CopyBlocksToOnline(BOOL withDB, BOOL withFC, std::string& controllerPath) {
  controllerPath.clear();
  std::lock_guard lock(ModelLock());
  HAUTOBJ fb = GetOfflineFB();
  if (!fb || !m_onlineContainer) return FALSE;
  ActivateProjectSet();
  HAUTOBJ db = withDB ? GetOfflineInstanceDB(m_offlineDB == nullptr) : nullptr;
  HAUTOBJ fc = withFC ? m_offlineFC : nullptr;
  if (withDB && !db) return FALSE;
  if (withFC && !fc) {
    int code = 0;
    fc = FindFC(FALSE, m_fcNumber, code);
  }
  CommitTarget(FALSE);

  bool copied = false;
  bool failed = false;
  if (fc) {
    m_onlineFC = nullptr;
    CAutArray list, copies;
    int count = 0;
    if (!list || AUTObjectArrayAdd(list.Get(), fc) != AUT_OK ||
        AUTCopyManyObjects(list.Get(), copies.Get(), &count, m_onlineContainer) != AUT_OK)
      failed = true;
    else if (count > 0)
      copied = true;
  }
  CAutArray list, copies;
  bool built = list && AUTObjectArrayAdd(list.Get(), fb) == AUT_OK;
  if (built && db) built = AUTObjectArrayAdd(list.Get(), db) == AUT_OK;
  m_onlineFB = nullptr;
  m_onlineDB = nullptr;
  int count = 0;
  if (!built || AUTCopyManyObjects(list.Get(), copies.Get(), &count, m_onlineContainer) != AUT_OK)
    failed = true;
  else if (count > 0)
    copied = true;
  if (copied) StatusText(kTextCopying);

  // The controller then loads what its online folder holds.
  if (!failed) {
    const COnlinePath* path = UpdateOnlinePath();
    failed = path == nullptr;
    if (path) controllerPath = path->path;
  }
  CommitTarget(TRUE);
  m_offlineFC = nullptr;
  m_onlineFC = nullptr;
  if (!built || failed) StatusText(0);
  return built && !failed;
}

BOOL CBlockLink::EndReload(uint32_t result) {
  StatusText(0);
  // One that is gone or does not answer in time is told once.
  if (result != 0 && result != tk::onl::kOnlRefused) {
    ReportOnlineFailure(result);
    m_controllerFailureTold = TRUE;
  }
  return result == 0;
}

// ---- the download's run ---------------------------------------------------------------------

namespace {
// How often a download that waits beside the window looks at its controller.
constexpr long kTickMs = 25;
}  // namespace

CBlockLink::CDownloadRun::CDownloadRun(CBlockLink& link, CTqDoc& doc, BOOL withDB, BOOL withFC, bool reset)
    : m_link(link), m_doc(doc), m_withDB(withDB), m_withFC(withFC), m_phase(Phase::kCopy) {
  if (!reset) return;
  m_reset = link.BeginReset(doc);
  if (m_reset) m_phase = Phase::kReset;
}

CBlockLink::CDownloadRun::~CDownloadRun() {
  m_watch.reset();
  if (m_timer >= 0) ::close(m_timer);
}

bool CBlockLink::CDownloadRun::Advance() {
  for (;;) {
    switch (m_phase) {
      case Phase::kReset:
        if (!m_reset->Poll()) return false;
        // The controller stays with the run: its job may still be telling
        // its failure in a box whose loop runs this.
        m_link.EndReset(*m_reset);
        m_phase = m_link.m_controllerFailureTold ? Phase::kEnded : Phase::kCopy;
        if (m_phase == Phase::kEnded) m_result = m_link.EndDownload(m_doc, FALSE);
        break;
      case Phase::kCopy: {
        std::string path;
        const BOOL copied = m_link.CopyBlocksToOnline(m_withDB, m_withFC, path);
        if (copied && !path.empty()) {
          m_reload = std::make_unique<tk::online::CControllerReload>(path);
          m_phase = Phase::kReload;
        } else {
          m_phase = Phase::kEnded;
          m_result = m_link.EndDownload(m_doc, copied);
        }
        break;
      }
      case Phase::kReload: {
        if (!m_reload->Poll()) return false;
        const uint32_t result = m_reload->Result();
        m_reload.reset();
        m_phase = Phase::kEnded;
        m_result = m_link.EndDownload(m_doc, m_link.EndReload(result));
        break;
      }
      case Phase::kEnded:
        return true;
    }
  }
}

bool CBlockLink::CDownloadRun::WaitBeside() {
  auto& watch = DocApp().watchReadable;
  if (!watch) return false;
  m_timer = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (m_timer < 0) return false;
  itimerspec every{};
  every.it_interval.tv_nsec = every.it_value.tv_nsec = kTickMs * 1000000L;
  if (::timerfd_settime(m_timer, 0, &every, nullptr) != 0) return false;
  m_watch = watch(m_timer, [this] {
    uint64_t ticks = 0;
    if (::read(m_timer, &ticks, sizeof ticks) != sizeof ticks) return true;
    return !Tick();
  });
  return m_watch != nullptr;
}

bool CBlockLink::CDownloadRun::Tick() {
  {
    tk::online::CScopedErrorModes modes(AUT_ERRMODE_ASK, AUT_ERRMODE_DELAY, AUT_ERRMODE_ASK);
    std::lock_guard lock(ModelLock());
    if (!Advance()) return false;
  }
  // The timer rests; the run goes with the next download or the link.
  itimerspec off{};
  ::timerfd_settime(m_timer, 0, &off, nullptr);
  m_doc.AfterDownload();
  return true;
}

// ---- the document's commands ---------------------------------------------------------------

BOOL CTqDoc::OnDownload() {
  // One download at a time: the one that waits for its controller ends first.
  if (!m_link || m_link->IsDownloading()) return FALSE;
  if (!IsUnchanged()) {
    Report(IsSource() && GetChangeMask() == 0 ? 1063 : 1056);
    return FALSE;
  }
  BOOL result = FALSE;
  {
    // While the block goes down, the host asks about errors and
    // information at once and holds its warnings back.
    tk::online::CScopedErrorModes modes(AUT_ERRMODE_ASK, AUT_ERRMODE_DELAY, AUT_ERRMODE_ASK);
    std::lock_guard lock(ModelLock());
    result = m_link->Download(*this, NeedsInstanceDB() ? TRUE : FALSE);
  }
  AfterDownload();
  return result;
}

void CTqDoc::AfterDownload() {
  if (!IsSource() && m_compiler) m_compiler->UpdateCompileInfo();
  UpdateTitle();
}

BOOL CTqDoc::OnCreateInstanceDB() {
  if (!m_link) return FALSE;
  std::lock_guard lock(ModelLock());
  if (!IsUnchanged()) {
    Report(IsSource() ? 1067 : 1068);
    return FALSE;
  }
  const BOOL result = m_link->CreateInstanceDB(*this, 0);
  UpdateTitle();
  return result;
}

BOOL CTqDoc::CanDownload() const {
  return m_link && m_link->GetOfflineContainer() && m_link->GetOnlineContainerObject() && IsUsable() &&
         !IsStatusDisplayOn() && OnlineMatchesOffline() && !DocApp().writeProtected && !m_link->IsDownloading();
}
