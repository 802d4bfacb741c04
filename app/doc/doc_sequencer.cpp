#include "app/doc/doc_sequencer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "app/doc/doc_app.h"
#include "app/doc/tq_doc.h"
#include "front/tq_error.h"
#include "host/objbase/aut.h"
#include "platform/base/file_io.h"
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

// ---- the log of online actions ------------------------------------------------------------

std::string OnlineActionLogPath() {
  if (const char* path = std::getenv("TK_ONLINE_LOG"); path && *path) return path;
  std::string folder;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state)
    folder = state;
  else if (const char* home = std::getenv("HOME"); home && *home)
    folder = std::string(home) + "/.local/state";
  else
    return {};
  return folder + "/tkeditor/online_actions.log";
}

std::string OnlineActionEntry(int action, CBlockLink& link, const std::string& text, DWORD value) {
  // The block as the host names it: its symbol in quotes, else its name.
  std::string object;
  char buffer[256] = {};
  if (HAUTOBJ entry = link.GetProjectEntry();
      entry && AUTGetStringAttribute(entry, 4106, buffer, sizeof buffer) >= 0 && buffer[0])
    object = std::string("\"") + buffer + "\"";
  else if (HAUTOBJ block = link.GetBlockObject(); block && AUTGetName(block, buffer, sizeof buffer) >= 0)
    object = buffer;
  char when[32] = {};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
  std::string line = std::string(when) + "\t" + std::to_string(action) + "\t" + object + "." + text + "\t";
  line += value != 0 ? "FALSE\tTRUE" : "TRUE\tFALSE";
  // One line per action, whatever the texts hold.
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  return line + "\n";
}

bool AppendOnlineAction(const std::string& path, const std::string& entry) {
  if (path.empty()) return false;
  // The folders made for it are the user's only, as the file is.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  if (!folder.empty() && !tk::MakePrivateFolders(folder)) return false;
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid();
  // Nobody else reads what was done online.
  if (ok && (st.st_mode & 077) != 0) ok = ::fchmod(fd, 0600) == 0;
  size_t written = 0;
  while (ok && written < entry.size()) {
    const ssize_t n = ::write(fd, entry.data() + written, entry.size() - written);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) written += static_cast<size_t>(n);
  }
  ::close(fd);
  return ok;
}
