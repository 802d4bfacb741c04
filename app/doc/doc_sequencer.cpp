#include "app/doc/doc_sequencer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <utility>

#include "app/doc/doc_app.h"
#include "app/doc/tq_doc.h"
#include "front/tq_error.h"
#include "host/objbase/aut.h"
#include "host/onlblock/onlblock.h"
#include "model/view_hints.h"
#include "online/job_manager.h"
#include "platform/base/file_io.h"
#include "platform/resources/language_resources.h"

CDocSequencer::~CDocSequencer() {
  DropReading();
  m_dialog.reset();
  m_controller.reset();
}

CTqController* CDocSequencer::GetController(const std::vector<uint8_t>* image) {
  if (!m_controller && image) {
    auto controller = std::make_unique<CTqController>(*this, *image);
    if (controller->IsValid()) m_controller = std::move(controller);
  }
  return m_controller.get();
}

void CDocSequencer::OnSequencerControl() {
  if (m_dialog) {
    CloseControlDialog();
    return;
  }
  if (m_reading && m_dialogAfterRead) {
    // Asked again while it reads: the dialog is not wanted any more.
    m_dialogAfterRead = false;
    if (!m_stepsAfterRead) DropReading();
    m_doc.UpdateAllViewsAndObservers(nullptr, kHintAll, nullptr);
    return;
  }
  CBlockLink* link = m_doc.GetLink();
  if (!link || !m_doc.GetBlock()) return;
  if (!m_doc.IsStatusDisplayOn()) {
    // The dialog opens once the display came on, the window going on while
    // it connects; asked again meanwhile, it still opens once.
    if (!m_openWhenOn.expired()) return;
    auto pending = std::make_shared<int>(0);
    m_openWhenOn = pending;
    m_doc.BeginStatusDisplay([this, pending] {
      m_openWhenOn.reset();
      if (!m_dialog) OnSequencerControl();
    });
    return;
  }
  if (!DocApp().openControlDialog) return;
  if (m_controller) {
    OpenDialog(*m_controller);
    return;
  }
  // The controller's instance data block is read while the window goes on;
  // the command shows pressed meanwhile.
  m_dialogAfterRead = true;
  if (BeginReading()) m_doc.UpdateAllViewsAndObservers(nullptr, kHintAll, nullptr);
}

bool CDocSequencer::BeginReading() {
  if (m_reading) return true;
  // The loop's watch takes the answer, the status tick serves its deadline.
  m_readingWatch.reset();
  m_reading = std::make_unique<CInstDBReading>(GetOnlinePath(), GetInstanceDBNumber());
  if (m_reading->Poll()) {
    OnInstanceDBRead();
    return false;
  }
  if (auto& watch = DocApp().watchReadable)
    m_readingWatch = watch(m_reading->WaitHandle(), [this] {
      if (!m_reading || !m_reading->Poll()) return m_reading != nullptr;
      OnInstanceDBRead();
      return false;
    });
  return true;
}

void CDocSequencer::DropReading() {
  m_readingWatch.reset();
  m_reading.reset();
  m_dialogAfterRead = false;
  m_stepsAfterRead.reset();
}

void CDocSequencer::OpenDialog(CTqController& controller) {
  auto& open = DocApp().openControlDialog;
  if (!open) return;
  m_dialog = open(m_doc, controller);
  if (!m_dialog) return;
  // Without the monitoring the dialog would show nothing: it closes again.
  if (!controller.SetMonitor(0)) {
    CloseControlDialog();
    return;
  }
  controller.ShowReadState();
}

void CDocSequencer::OnInstanceDBRead() {
  std::unique_ptr<CInstDBReading> reading = std::move(m_reading);
  const bool dialog = std::exchange(m_dialogAfterRead, false);
  std::optional<std::vector<int>> steps = std::move(m_stepsAfterRead);
  m_stepsAfterRead.reset();
  m_doc.UpdateAllViewsAndObservers(nullptr, kHintAll, nullptr);
  if (const DWORD r = reading->Result()) {
    // A controller that is gone or did not answer in time is told once,
    // now: no command of the user's runs that would show it later.
    if (r != tk::onl::kOnlNoJob) ReportOnlineFailure(r);
    return;
  }
  CTqController* controller = GetController(&reading->Image());
  if (!controller) return;
  if (steps) controller->ActivateSteps(*steps, TRUE);
  if (dialog && !m_dialog) OpenDialog(*controller);
}

void CDocSequencer::OnStatusTick() {
  if (m_reading && m_reading->Poll()) OnInstanceDBRead();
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
  if (m_controller) return m_controller->ActivateSteps(numbers, TRUE);
  // Read first, beside the window: the controller activates them then.
  m_stepsAfterRead = numbers;
  return BeginReading() || m_controller ? TRUE : FALSE;
}

void CDocSequencer::OnStatusDisplayOff() {
  DropReading();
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

std::optional<std::string> ReadOnlineActionLog(const std::string& path, std::size_t lines) {
  if (path.empty()) return std::nullopt;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? std::optional<std::string>(std::string()) : std::nullopt;
  struct stat st {};
  std::string text;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid();
  char buffer[4096];
  while (ok) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  // The start of the last `lines` lines: after as many line breaks back
  // from the end (the final line break ends the last line).
  std::size_t start = text.size();
  std::size_t end = text.size();
  if (end > 0 && text[end - 1] == '\n') --end;
  for (std::size_t taken = 0; taken < lines && end > 0; ++taken) {
    const std::size_t nl = text.rfind('\n', end - 1);
    start = nl == std::string::npos ? 0 : nl + 1;
    end = nl == std::string::npos ? 0 : nl;
  }
  return text.substr(start);
}
