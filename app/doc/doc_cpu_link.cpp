#include "app/doc/doc_cpu_link.h"

#include "front/tq_error.h"
#include "host/objbase/objbase.h"
#include "online/job_manager.h"

namespace {

// The update hint of an answer: the views show the step to show, else
// repaint.
constexpr LPARAM kHintStatusAnswer = 3;

}  // namespace

CDocCpuLink::CDocCpuLink(CTqDoc& doc) : m_doc(doc), m_cpu(*this) {}

CDocCpuLink::~CDocCpuLink() { m_cpu.Disconnect(); }

DWORD CDocCpuLink::StartDisplay() {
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
  if (!link || !link->GetOnlineInstanceDB(TRUE)) {
    ReportError(kMsgOnlineNoInstanceDB, 0);
    return 1;
  }
  DWORD r = m_cpu.Connect();
  if (r == 0) {
    m_cpu.SetGoToFirstActiveStep(TRUE);
    r = m_cpu.BuildStatusTable();
    if (r == 0) return 0;
  }
  if (r == kHostBlockMismatch)
    ReportError(kMsgOnlineBlockDiffers, 0);
  else if (r != 1)
    ReportHostError(r, kTitleStatus);
  m_cpu.Disconnect();
  return r;
}

DWORD CDocCpuLink::OnStatusTimer() {
  if (!m_cpu.IsConnected()) return 0;
  if (m_doc.GetChangeMask() != 0) {
    // The block was edited while it was shown: its answers no longer fit.
    m_cpu.Disconnect();
    ReportError(kMsgOnlineChangedWhileShown, kTitleStatus);
    return kMsgOnlineChangedWhileShown;
  }
  m_reportedInPass = 0;
  const DWORD r = m_cpu.ServeAnswers();
  CJobManager& jobs = CJobManager::Instance();
  jobs.DeliverMessages();
  jobs.RunPendingJobs();
  if (r == 0) return 0;
  // The failure is shown once: the CPU link reports some itself.
  if (r != m_reportedInPass) ReportHostError(r, kTitleStatus);
  m_cpu.Disconnect();
  return r;
}

// ---- what the CPU link asks of the document ----

CBlock* CDocCpuLink::GetBlock() { return m_doc.GetBlock(); }

CCompiler* CDocCpuLink::GetCompiler() { return m_doc.GetCompiler(); }

std::string CDocCpuLink::GetOnlinePath() {
  // The controller of the project the document's block belongs to.
  const std::string project = tk::objbase::ProjectFile();
  return project.empty() ? std::string() : ProjectOnlinePath(project);
}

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
  AddChartStatusRequests(m_doc.GetBlock(), params);
}

void CDocCpuLink::ReportError(LONG number, UINT title) { CTqError(number, title, 3); }

void CDocCpuLink::ReportHostError(DWORD code, UINT title) {
  m_reportedInPass = code;
  CTqError(CTqError::HostCode{static_cast<LONG>(code)}, title, 3);
}

void CDocCpuLink::RefreshOnlineObjects(const std::vector<CLObject*>&) {
  m_doc.UpdateAllViewsAndObservers(nullptr, kHintStatusAnswer, nullptr);
}
