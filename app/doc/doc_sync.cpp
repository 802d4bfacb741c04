#include "app/doc/doc_sync.h"

#include "app/doc/doc_app.h"
#include "app/doc/doc_sequencer.h"
#include "app/doc/doc_view.h"
#include "app/doc/tq_doc.h"
#include "front/tq_error.h"

CDocSync::~CDocSync() {
  m_dialog.reset();
  m_retired.clear();
  m_manager.reset();
}

BOOL CDocSync::EnableSync(BOOL on) {
  if (on) {
    if (m_manager) return FALSE;
    // No dialog of an earlier synchronisation is running a handler now.
    m_retired.clear();
    if (!m_doc.IsStatusDisplayOn()) {
      // The synchronisation runs with the status display: it starts once
      // the display came on, the window going on while it connects.
      return m_doc.BeginStatusDisplay([this] { EnableSync(TRUE); }) && (m_manager || m_doc.IsConnectingToController());
    }
    const int mode = DocApp().syncMode ? DocApp().syncMode() : 0;
    m_manager = std::make_unique<CSyncManager>(*this, mode);
    if (!m_manager->Start()) {
      // A start that fails ends without a message.
      RetireDialog();
      m_manager.reset();
      return FALSE;
    }
    return TRUE;
  }
  if (!m_manager) return FALSE;
  m_manager->RestoreSwitches();
  RetireDialog();
  // The manager may be the caller (its dialogs' buttons end it): it goes
  // with its points, which the views then no longer draw.
  std::unique_ptr<CSyncManager> manager = std::move(m_manager);
  manager.reset();
  for (ITqDocView* view : m_doc.GetViews())
    if (view->IsChainView()) view->ToggleMarkActivate(false);
  m_doc.UpdateAllViewsAndObservers(nullptr, kHintSyncPoints, nullptr);
  return TRUE;
}

void CDocSync::OnSync() {
  if (m_manager) {
    EnableSync(FALSE);
    return;
  }
  const CCompilerSettings* settings = m_doc.GetBlock() ? m_doc.GetSettings() : nullptr;
  if (!settings || !settings->syncAvail) {
    CTqError(kMsgSyncNotAllowed, 0, 3);
    return;
  }
  EnableSync(TRUE);
}

void CDocSync::OnSyncReload() {
  if (m_manager && !m_manager->Start()) EnableSync(FALSE);
}

void CDocSync::OnStatusTick() {
  m_retired.clear();
  if (m_manager) m_manager->Tick();
}

CBlock* CDocSync::GetBlock() { return m_doc.GetBlock(); }

CCompiler* CDocSync::GetCompiler() { return m_doc.GetCompiler(); }

CTqController* CDocSync::GetController(const std::vector<BYTE>* image) {
  return m_doc.Sequencer().GetController(image);
}

std::unique_ptr<CInstDBReading> CDocSync::ReadInstanceDB() {
  CBlockLink* link = m_doc.GetLink();
  const CBlockLink::COnlinePath* path = link ? link->UpdateOnlinePath() : nullptr;
  if (!path) return nullptr;
  return std::make_unique<CInstDBReading>(path->path, link->GetDBNumber());
}

void CDocSync::RetireDialog() {
  if (!m_dialog) return;
  m_dialog->Hide();
  m_retired.push_back(std::move(m_dialog));
}

void CDocSync::ShowDialog(bool first) {
  RetireDialog();
  auto& open = DocApp().openSyncDialog;
  if (!open || !m_manager) return;
  m_dialog = open(m_doc, *m_manager, first);
}

ITqDocView* CDocSync::ChartView() {
  ITqDocView* first = nullptr;
  for (ITqDocView* view : m_doc.GetViews()) {
    if (!view->IsChainView()) continue;
    if (view->IsActiveView()) return view;
    if (!first) first = view;
  }
  return first;
}

void CDocSync::ShowSyncPoints() {
  m_doc.UpdateAllViewsAndObservers(nullptr, kHintSyncPoints, nullptr);
  if (ITqDocView* view = ChartView()) view->ToggleMarkActivate(true);
}

bool CDocSync::ActivateMarkedSteps() {
  ITqDocView* view = ChartView();
  if (!view) return false;
  // The view reports a missing mark; with marks it activates them and the
  // synchronisation ends (the view's activation hook).
  view->ActivateMarkedSteps();
  return true;
}

void CDocSync::LogOnlineAction(const std::string& text, DWORD value) {
  m_doc.Sequencer().LogOnlineAction(kOnlineActionCode, text, value);
}
