#include "app/doc/doc_sequencer.h"

#include "app/doc/doc_app.h"
#include "app/doc/tq_doc.h"
#include "front/tq_error.h"
#include "platform/resources/language_resources.h"

CDocSequencer::~CDocSequencer() {
  m_dialog.reset();
  m_controller.reset();
}

CTqController* CDocSequencer::GetController(BOOL create) {
  if (!m_controller && create) {
    auto controller = std::make_unique<CTqController>(*this);
    if (controller->IsValid()) m_controller = std::move(controller);
  }
  return m_controller.get();
}

void CDocSequencer::OnSequencerControl() {
  if (m_dialog) {
    CloseControlDialog();
    return;
  }
  CBlockLink* link = m_doc.GetLink();
  if (!link || !m_doc.GetBlock()) return;
  if (!m_doc.IsStatusDisplayOn() && !m_doc.OnToggleMonitor()) return;
  CTqController* controller = GetController(TRUE);
  auto& open = DocApp().openControlDialog;
  if (!controller || !open) return;
  m_dialog = open(m_doc, *controller);
  if (!m_dialog) return;
  // Without the monitoring the dialog would show nothing: it closes again.
  if (!controller->SetMonitor(0)) CloseControlDialog();
}

void CDocSequencer::OnStatusTick() {
  if (m_closeRequested) CloseControlDialog();
}

void CDocSequencer::CloseControlDialog() {
  m_closeRequested = false;
  if (!m_dialog) return;
  std::unique_ptr<ISequencerDialog> dialog = std::move(m_dialog);
  dialog->CheckChanges();
  if (m_controller) m_controller->SetDialog(nullptr);
  dialog.reset();
  if (m_controller) m_controller->SetMonitor(1);
  m_controller.reset();
}

BOOL CDocSequencer::ActivateSteps(const std::vector<int>& numbers) {
  if (!m_doc.IsStatusDisplayOn()) return FALSE;
  CTqController* controller = GetController(TRUE);
  return controller && controller->ActivateSteps(numbers, TRUE);
}

void CDocSequencer::OnStatusDisplayOff() {
  if (m_dialog) CloseControlDialog();
  m_controller.reset();
}

std::string CDocSequencer::GetOnlinePath() {
  CBlockLink* link = m_doc.GetLink();
  const CBlockLink::COnlinePath* path = link ? link->UpdateOnlinePath() : nullptr;
  return path ? path->path : std::string();
}

WORD CDocSequencer::GetInstanceDBNumber() { return m_doc.GetLink() ? m_doc.GetLink()->GetDBNumber() : 0; }

CCompiler* CDocSequencer::GetCompiler() { return m_doc.GetCompiler(); }

bool CDocSequencer::MayWriteToController() {
  // Without an access-rights server the host enforces no rights. The
  // question to an installed one is not known here: no write goes to its
  // controller.
  return !DocApp().accessRightsServer;
}

void CDocSequencer::SetHostErrorTitle(UINT commandId) {
  std::string text = tk::resources::AppResources().LoadString(commandId).value_or(std::string());
  // The menu text is the part behind the line break.
  if (const auto nl = text.find('\n'); nl != std::string::npos) text = text.substr(nl + 1);
  AUTSetErrorTitle(text.c_str());
}

void CDocSequencer::LogOnlineAction(int action, const std::string& text, DWORD value) {
  CBlockLink* link = m_doc.GetLink();
  if (auto& log = DocApp().logOnlineAction; log && link) log(action, *link, text, value);
}
