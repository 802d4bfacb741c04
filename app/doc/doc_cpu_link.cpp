#include "app/doc/doc_cpu_link.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

#include "app/doc/doc_app.h"
#include "front/tq_error.h"
#include "host/objbase/objbase.h"
#include "model/main_frame.h"
#include "online/inst_db.h"
#include "online/job_manager.h"

namespace {

// The update hint of an answer: the views show the step to show, else
// repaint.
constexpr LPARAM kHintStatusAnswer = 3;
// The idle text of an answer that did not come in time.
constexpr int kIdleAnswerTimeout = 50130;

// The controllers (by online path) whose lost connection the user has been
// told of since a display last connected to them: one loss is one box,
// however many documents showed the controller.
std::set<std::string>& ToldLostControllers() {
  static std::set<std::string>& told = *new std::set<std::string>;
  return told;
}

}  // namespace

CDocCpuLink::CDocCpuLink(CTqDoc& doc)
    : m_doc(doc), m_window([this](WPARAM key) { return OnAsyncStatus(key); }), m_cpu(*this) {}

CDocCpuLink::~CDocCpuLink() {
  DocApp().statusQueue.RemoveRecentJob(this);
  m_opening.reset();
  m_finishedOpening.reset();
  // The views may be gone already: their timers went with them.
  m_timerView = nullptr;
  m_answerWatch.reset();
  m_cpu.Disconnect();
  m_window.Destroy();
}

void CDocCpuLink::Stop() {
  m_cpu.EndStatus();
  if (auto& idle = DocApp().idleText) idle(m_doc, "");
}

void CDocCpuLink::Disconnect() {
  m_connectWanted = false;
  m_connectedPath.clear();
  m_answerWatch.reset();
  m_watchedFd = -1;
  m_lostInWatch = 0;
  m_cpu.Disconnect();
  m_window.Destroy();
  m_queued = false;
  DocApp().statusQueue.RemoveRecentJob(this);
}

DWORD CDocCpuLink::CheckDisplayable() {
  CBlockLink* link = m_doc.GetLink();
  if (!m_doc.GetBlock()) {
    ReportError(kMsgOnlineNoBlock, 0);
    return 1;
  }
  if (link && link->IsSource()) {
    ReportError(kMsgOnlineSource, 0);
    return 1;
  }
  if (m_doc.GetChangeMask() != 0) {
    ReportError(kMsgOnlineUncompiled, 0);
    return 1;
  }
  if (link && !link->GetOnlineInstanceDB(TRUE)) {
    // An offline one names the number to look for once more; without one,
    // or still without an online one, the user chooses.
    if (!link->GetOfflineInstanceDB(TRUE) || !link->GetOnlineInstanceDB(TRUE)) m_doc.OnSelectInstanceDB();
  }
  if (!link || !link->GetOnlineInstanceDB(TRUE)) {
    ReportError(kMsgOnlineNoInstanceDB, 0);
    return 1;
  }
  // The answers of the first activation come to the status window.
  m_window.Create();
  m_queued = false;
  m_tickDue = true;
  return 0;
}

DWORD CDocCpuLink::StartDisplay() {
  if (DWORD refused = CheckDisplayable()) return refused;
  return ConnectedDisplay(m_cpu.Connect());
}

DWORD CDocCpuLink::BeginDisplay() {
  const auto& watch = DocApp().watchReadable;
  if (!watch) return StartDisplay();
  if (DWORD refused = CheckDisplayable()) return refused;
  std::string path;
  WORD db = 0;
  if (DWORD r = m_cpu.BeginConnect(path, db)) return ConnectedDisplay(r);
  m_connectWanted = true;
  if (m_opening) {
    // The opening of a display switched off meanwhile still runs: it
    // serves this one when it is for the same controller.
    if (m_openingFor == std::make_pair(path, db)) return kDisplayConnecting;
    m_opening.reset();
  }
  m_openingFor = {path, db};
  // The controller's state connection is opened with it while the
  // document has none.
  const bool withMode = !m_doc.GetCpuModeProxy().HasMode();
  m_opening = std::make_unique<CLinkOpening>(watch, path, db, withMode, [this] { OnOpened(); });
  if (m_opening->Started()) return kDisplayConnecting;
  m_opening.reset();
  m_connectWanted = false;
  return ConnectedDisplay(m_cpu.FinishConnect(CTqcpu::OpenLink(path, db)));
}

void CDocCpuLink::OnOpened() {
  CTqcpu::COpenedLink opened = m_opening->Take();
  // The opening goes later: this runs inside its own watch.
  m_finishedOpening = std::move(m_opening);
  if (!std::exchange(m_connectWanted, false)) return;  // switched off meanwhile: the connection goes
  // Errors of the start are shown, whatever request runs when it ends.
  auto& quiet = DocApp().switchQuietMode;
  const bool wasQuiet = quiet ? quiet(false) : false;
  const DWORD r = ConnectedDisplay(m_cpu.FinishConnect(std::move(opened)));
  if (quiet) quiet(wasQuiet);
  // The display that comes on takes the state connection opened with it.
  m_openedMode = m_finishedOpening->TakeMode();
  m_doc.OnDisplayConnected(r);
  m_openedMode.reset();
}

void CDocCpuLink::CancelConnect() { Disconnect(); }

std::optional<CCPUModeOpening> CDocCpuLink::TakeOpenedMode() { return std::exchange(m_openedMode, std::nullopt); }

DWORD CDocCpuLink::ConnectedDisplay(DWORD r) {
  if (r == 0) {
    // The instance data block the link read gives the mode masks (AUTO,
    // MAN, TAP, TOP) once.
    CTqDoc::CStatusRecord& status = m_doc.Status();
    if (status.masks[0] == 0) {
      for (int row = 0; row < 4; ++row)
        status.masks[row] = CInstDB::ModeMask(row, m_cpu.Trailer().formatMark);
    }
    status.modeBits = 0;
    m_cpu.SetGoToFirstActiveStep(TRUE);
    r = m_cpu.BuildStatusTable();
    if (r == 0) {
      m_connectedPath = GetOnlinePath();
      ToldLostControllers().erase(m_connectedPath);
      WatchAnswers();
      return 0;
    }
  }
  if (r == kHostBlockMismatch)
    ReportError(kMsgOnlineBlockDiffers, 0);
  else if (r != 1)
    ReportHostError(r, kTitleStatus);
  Disconnect();
  return r;
}

void CDocCpuLink::WatchAnswers() {
  tk::onl::Connection* link = m_cpu.GetConnection();
  const int fd = link != nullptr ? link->WaitHandle() : -1;
  if (fd == m_watchedFd && m_answerWatch) return;
  m_answerWatch.reset();
  m_watchedFd = -1;
  auto& watch = DocApp().watchReadable;
  if (!watch || fd < 0) return;
  m_watchedFd = fd;
  m_answerWatch = watch(fd, [this, fd] {
    const tk::onl::Connection* now = m_cpu.GetConnection();
    if (now == nullptr || now->WaitHandle() != fd) return false;
    // The answers go to the status window at once; a broken link is
    // reported by the next tick.
    m_lostInWatch = m_cpu.PollLink();
    return m_lostInWatch == 0;
  });
}

DWORD CDocCpuLink::OnStatusTimer() {
  if (const DWORD lost = std::exchange(m_lostInWatch, 0)) {
    EndDisplay(lost);
    return lost;
  }
  if (!m_cpu.IsConnected()) return 0;
  if (m_doc.GetChangeMask() != 0) {
    // The block was edited while it was shown: its answers no longer fit.
    Disconnect();
    ReportError(kMsgOnlineChangedWhileShown, kTitleStatus);
    return kMsgOnlineChangedWhileShown;
  }
  m_reportedInPass = 0;
  // The answers that came go to the status window; a broken link ends the
  // display.
  const DWORD r = m_cpu.PollLink();
  // The link's next activation is due; an answer that came waits for it.
  m_tickDue = true;
  if (r == 0 && m_queued) DocApp().statusQueue.AddRecentJob(this);
  CJobManager& jobs = CJobManager::Instance();
  jobs.DeliverMessages();
  jobs.RunPendingJobs();
  if (r == 0) {
    WatchAnswers();
    return 0;
  }
  EndDisplay(r);
  return r;
}

LRESULT CDocCpuLink::OnAsyncStatus(WPARAM wParam) {
  if (!m_doc.IsStatusDisplayOn() || !m_doc.GetBlock() || !m_cpu.IsConnected()) return 0;
  if (m_doc.GetChangeMask() != 0) {
    // The block was edited while it was shown: its answers no longer fit.
    Disconnect();
    ReportError(kMsgOnlineChangedWhileShown, kTitleStatus);
    m_doc.EndStatusDisplay();
    return 0;
  }
  const WORD key = static_cast<WORD>(wParam);
  if (m_cpu.IsOwnEvent(key)) {
    if (auto& answer = DocApp().statusAnswer) answer();
    m_reportedInPass = 0;
    const DWORD r = m_cpu.ServeEvent(key);
    m_doc.Status().answerTimedOut = FALSE;
    m_doc.Status().errorWord = m_cpu.Sequencer().flagWord;
    m_doc.Status().modeBits = m_cpu.Sequencer().modeWord;
    // Every answer is shown, whatever it changed: the figures draw the
    // states the items wrote into the model. The first active step after
    // the start is brought into view once.
    CLObject* show = std::exchange(m_cpu.Sequencer().stepToShow, nullptr);
    m_doc.UpdateAllViewsAndObservers(nullptr, kHintStatusAnswer, show);
    if (r != 0) {
      EndDisplay(r);
      m_doc.EndStatusDisplay();
      return 0;
    }
  }
  if (m_cpu.IsStopRequested()) {
    m_cpu.StopIfIdle();
  } else {
    m_queued = true;
    DocApp().statusQueue.AddRecentJob(this);
  }
  return 1;
}

void CDocCpuLink::ServeQueued() {
  if (!m_queued || !m_doc.IsStatusDisplayOn() || !m_cpu.IsConnected()) return;
  // The controller answers at once: without a restart the jobs go out
  // again once a tick has passed since their last activation.
  if (!m_cpu.IsRestartRequested() && !m_tickDue) return;
  m_queued = false;
  m_tickDue = false;
  m_reportedInPass = 0;
  const DWORD r = m_cpu.ServeIdle();
  if (r == 0) {
    WatchAnswers();
    return;
  }
  EndDisplay(r);
  m_doc.EndStatusDisplay();
}

LRESULT CDocCpuLink::RequestStop() {
  if (m_doc.IsStatusDisplayOn() && m_cpu.IsConnected()) m_cpu.RequestStop();
  return 0;
}

DWORD CDocCpuLink::RebuildStatus() {
  if (!m_doc.IsStatusDisplayOn() || !m_cpu.IsConnected()) return 0;
  m_cpu.EndStatus();
  const DWORD r = m_cpu.BuildStatusTable();
  if (r == 0) return 0;
  ReportHostError(r, 0);
  m_doc.EndStatusDisplay();
  return r;
}

void CDocCpuLink::EndDisplay(DWORD r) {
  // The failure is shown once: the CPU link reports some itself.
  if (r != m_reportedInPass) ReportHostError(r, kTitleStatus);
  Disconnect();
  // No command of the user's is running that would show what the host
  // held back: the user learns now why the display ended.
  tk::online::FlushDelayedErrors();
}

void CDocCpuLink::OnAnswerTimer() {
  KillAnswerTimer();
  if (IMainFrame* frame = DocApp().mainFrame) frame->SetIdleText(kIdleAnswerTimeout, &m_doc);
  m_doc.Status().answerTimedOut = TRUE;
  m_doc.UpdateAllViewsAndObservers(nullptr, kHintStatusAnswer, nullptr);
}

std::string CDocCpuLink::GetStatusStatistics() {
  const CStatusCounts& c = m_cpu.Counts();
  char text[128];
  std::snprintf(text, sizeof text, "%djob %d/%dreq %d/%dres %d/%dvar", static_cast<int>(m_cpu.JobCount()),
                c.requested, c.items, c.results, c.answered, c.values, c.operands);
  return text;
}

// ---- what the CPU link asks of the document ----

CBlock* CDocCpuLink::GetBlock() { return m_doc.GetBlock(); }

CCompiler* CDocCpuLink::GetCompiler() { return m_doc.GetCompiler(); }

std::string CDocCpuLink::GetOnlinePath() {
  CBlockLink* link = m_doc.GetLink();
  const CBlockLink::COnlinePath* path = link ? link->UpdateOnlinePath() : nullptr;
  return path ? path->path : std::string();
}

BOOL CDocCpuLink::SelectInstanceDB() { return m_doc.OnSelectInstanceDB(); }

WORD CDocCpuLink::GetInstanceDBNumber() { return m_doc.GetLink() ? m_doc.GetLink()->GetDBNumber() : 0; }

BOOL CDocCpuLink::CheckOnlineBlock() {
  CBlockLink* link = m_doc.GetLink();
  if (!link) return FALSE;
  // An offline block must be the one in the controller; the controller's
  // instance data block must fit the online block in any case.
  if (!link->IsOnline() && !link->CheckOnlineMatchesOffline(FALSE)) return FALSE;
  return link->CheckOnlineDBMatchesBlock(FALSE);
}

HAUTOBJ CDocCpuLink::GetOnlineInstanceDB() {
  return m_doc.GetLink() ? m_doc.GetLink()->GetOnlineInstanceDB(TRUE) : nullptr;
}

void CDocCpuLink::CollectViewStatusRequests(CStatusParamBlock& params) {
  m_doc.CollectViewStatusRequests(params);
}

void CDocCpuLink::SetStatusRefresh(int value) { m_doc.SetStatusRefresh(value); }

void CDocCpuLink::RestartRequests() {
  if (!m_cpu.IsStatusRunning()) return;
  m_cpu.RequestRestart();
  m_queued = true;
  DocApp().statusQueue.AddRecentJob(this);
}

COnlineDisplayFlags CDocCpuLink::GetOnlineDisplayFlags() {
  COnlineDisplayFlags flags;
  if (!m_cpu.IsStatusRunning()) return flags;
  flags.elementStatus = m_cpu.Reduced() ? TRUE : FALSE;
  flags.valuesValid = m_cpu.Sequencer().running;
  flags.showInterlock = m_cpu.IlPerm();
  flags.showTransition = m_cpu.TPerm();
  return flags;
}

void CDocCpuLink::ReportError(LONG number, UINT title) { CTqError(number, title, 3); }

void CDocCpuLink::ReportHostError(DWORD code, UINT title) {
  m_reportedInPass = code;
  if (code == tk::onl::kOnlLost && !m_connectedPath.empty() && !ToldLostControllers().insert(m_connectedPath).second)
    return;
  CTqError(CTqError::HostCode{static_cast<LONG>(code)}, title, 3);
}

void CDocCpuLink::RefreshOnlineObjects(const std::vector<CLObject*>&) {
  // The status window updates every view after each answer.
}

std::function<void(WORD)> CDocCpuLink::StatusNotice() {
  // The host's notice of a ready answer, posted to the status window.
  return [this](WORD key) { m_window.Post(key); };
}

void CDocCpuLink::StartAnswerTimer() {
  KillAnswerTimer();
  // The chain view with the focus, else the first one.
  ITqDocView* chosen = nullptr;
  for (ITqDocView* view : m_doc.GetViews()) {
    if (!view->IsChainView()) continue;
    if (!chosen || view->HasFocus()) chosen = view;
    if (view->HasFocus()) break;
  }
  if (!chosen) return;
  chosen->SetTimer(kAnswerTimer, kAnswerTimerPeriodMs);
  m_timerView = chosen;
}

void CDocCpuLink::KillAnswerTimer() {
  ITqDocView* view = m_timerView;
  m_timerView = nullptr;
  if (!view) return;
  const std::vector<ITqDocView*>& views = m_doc.GetViews();
  if (std::find(views.begin(), views.end(), view) != views.end()) view->KillTimer(kAnswerTimer);
}
