/*
 * Carries an error number with up to two texts to the host's log calls. An error raised off the
 * user's thread is queued and logged later by DeliverPostedErrors; compile messages are exempt,
 * since they go into a trace buffer of their own. The error modes and the active trace buffer are
 * process-wide state of the host, so the functions that change them hold the recursive service
 * lock. A second, short-lived mutex guards the hooks, the user's thread id and the queue.
 */
#include "front/tq_error.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/resources/language_resources.h"

namespace tk::online {
namespace {

// An error reported off the user's thread, kept until the user's thread
// delivers it: its contents, or a host code.
struct PostedError {
  bool hostCode = false;
  LONG number = 0;
  UINT titleId = 0;
  LONG shownNumber = -1;
  std::string module;
  LONG severity = 3;
  std::string text1, text2;
};

// `mutex` guards hooks, userThread and posted; `service` guards saved and modesSaved along with
// the host calls. The atomics are read without either lock.
struct Program {
  std::mutex mutex;
  ErrorHooks hooks;
  std::thread::id userThread;  // none: every thread reports at once
  std::deque<PostedError> posted;
  std::atomic<bool> deferred{false};
  int saved[9] = {};
  bool modesSaved = false;
  std::atomic<HAUTTRACE> privateBuffer{nullptr};
  std::atomic<HAUTTRACE> sharedBuffer{nullptr};
  std::recursive_mutex service;
};

thread_local bool t_workerThread = false;

// Allocated once and never destroyed, so a thread still reporting while the program exits finds
// valid state.
Program& P() {
  static Program& p = *new Program;
  return p;
}

// Returns a copy so that a hook runs without the mutex held; a hook that calls OnUserThread would
// otherwise lock the non-recursive mutex twice.
ErrorHooks Hooks() {
  std::lock_guard lock(P().mutex);
  return P().hooks;
}

std::string Resource(UINT id) { return tk::resources::AppResources().LoadString(id).value_or(std::string()); }

void SetTitle(UINT titleId) {
  if (titleId == 0) return;
  // A command's string holds its prompt, a line break and its tip: the
  // title is the prompt.
  const std::string text = Resource(titleId);
  // Without a line break find gives npos, and the whole string becomes the title.
  AUTSetErrorTitle(text.substr(0, text.find('\n')).c_str());
}

// Sets all nine modes to `mode` and keeps the old ones in `old`.
void SetAllModes(int mode, int old[9]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) old[i * 3 + j] = AUTSetErrMode(i, j, mode);
}

void SetModes(const int modes[9]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) AUTSetErrMode(i, j, modes[i * 3 + j]);
}

// Cuts a result longer than 511 characters.
std::string Printf(const char* format, auto... args) {
  char buf[512];
  std::snprintf(buf, sizeof buf, format, args...);
  return buf;
}

}  // namespace

void SetUserThread(std::thread::id id) {
  std::lock_guard lock(P().mutex);
  P().userThread = id;
}

// A default-constructed id means that no user's thread is set; every thread then counts as one.
bool OnUserThread() {
  std::lock_guard lock(P().mutex);
  return P().userThread == std::thread::id() || P().userThread == std::this_thread::get_id();
}

namespace {
// Queues an error for the user's thread and wakes it.
void Post(PostedError error) {
  std::function<void()> post;
  {
    std::lock_guard lock(P().mutex);
    P().posted.push_back(std::move(error));
    // Copied under the lock but called after it, because the hook may come back to functions that
    // take the same mutex.
    post = P().hooks.postToUserThread;
  }
  if (post) post();
}
}  // namespace

size_t PostedErrorCount() {
  std::lock_guard lock(P().mutex);
  return P().posted.size();
}

int DeliverPostedErrors() {
  if (!OnUserThread()) return 0;
  int delivered = 0;
  // Bounded by what was queued when the delivery started.
  for (size_t n = PostedErrorCount(); n > 0; --n) {
    PostedError e;
    {
      std::lock_guard lock(P().mutex);
      // The lock is released between entries, so another delivery may have emptied the queue since
      // the count was taken.
      if (P().posted.empty()) break;
      e = std::move(P().posted.front());
      P().posted.pop_front();
    }
    if (e.hostCode) {
      CTqError(CTqError::HostCode{e.number}, e.titleId, e.severity);
    } else {
      // Log keeps the queued severity, which the reporting constructors would replace by 3.
      CTqError error;
      error.Log(e.number, e.titleId, e.text1, e.text2, e.severity, e.module.c_str(), e.shownNumber);
    }
    ++delivered;
  }
  return delivered;
}

void SetErrorHooks(ErrorHooks hooks) {
  std::lock_guard lock(P().mutex);
  P().userThread = std::this_thread::get_id();
  P().hooks = std::move(hooks);
}

void SetWorkerThread(bool worker) { t_workerThread = worker; }
bool IsWorkerThread() { return t_workerThread; }
std::recursive_mutex& ErrorServiceLock() { return P().service; }

void SetErrorsDeferred(bool deferred) { P().deferred = deferred; }
bool ErrorsDeferred() { return P().deferred; }

void SetTraceBuffers(HAUTTRACE privateBuffer, HAUTTRACE sharedBuffer) {
  P().privateBuffer = privateBuffer;
  P().sharedBuffer = sharedBuffer;
}

void MuteHostErrors(int mode) {
  std::lock_guard service(ErrorServiceLock());
  int old[9];
  SetAllModes(mode, old);
  // Only the first mute saves the modes. A second one would save the muted values, and
  // RestoreHostErrors would then leave the host muted; as it is, one restore undoes any number of
  // mutes.
  if (!P().modesSaved) {
    std::copy(old, old + 9, P().saved);
    P().modesSaved = true;
  }
}

CScopedErrorModes::CScopedErrorModes(int errors, int warnings, int information) {
  std::lock_guard service(ErrorServiceLock());
  const int modes[3] = {errors, warnings, information};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m_old[i * 3 + j] = AUTSetErrMode(i, j, modes[i]);
}

// Puts back what the constructor found, so overlapping objects must end in the reverse order of
// their creation.
CScopedErrorModes::~CScopedErrorModes() {
  std::lock_guard service(ErrorServiceLock());
  SetModes(m_old);
}

void RestoreHostErrors() {
  std::lock_guard service(ErrorServiceLock());
  if (!P().modesSaved) return;
  SetModes(P().saved);
  P().modesSaved = false;
}

// Shows the errors held back up to the last entry of the shared buffer. Answers 1 when there is no
// buffer or no entry, 0 when the host returns 0 or -1, and -1 for any other result.
int FlushDelayedErrors() {
  std::lock_guard service(ErrorServiceLock());
  HAUTTRACE shared = P().sharedBuffer;
  if (!shared) return 1;
  HAUTENTRY last = AUTGetLastTraceEntry(shared);
  if (!last) return 1;
  int old[9];
  SetAllModes(AUT_ERRMODE_SHOW, old);
  if (auto raise = Hooks().raiseAndShowMainWindow; raise && !IsWorkerThread()) raise();
  int rc = AUTFlushDelayedError(last, 0);
  SetModes(old);
  AUTReleaseTraceEntry(last);
  return rc == 0 || rc == -1 ? 0 : -1;
}

// Gets the text by logging the number into the private buffer and reading the entry back. The
// buffer is emptied first, so entry 0 is the one just logged; with no entry the result is empty.
std::string GetHostMessageText(LONG number) {
  std::lock_guard service(ErrorServiceLock());
  HAUTTRACE previous = AUTGetActiveTraceBuffer();
  AUTSetActiveTraceBuffer(P().privateBuffer);
  AUTResetTraceBuffer(P().privateBuffer);
  AUTLogError2("TKR", number, number, 2, "", "");
  std::string text;
  if (AUTGetNumberOfTraceEntries(P().privateBuffer) > 0) {
    if (HAUTENTRY e = AUTGetTraceEntry(P().privateBuffer, 0)) {
      char buf[2048];
      buf[0] = '\0';
      AUTGetTraceText(e, buf, sizeof buf);
      text = buf;
      AUTReleaseTraceEntry(e);
    }
  }
  AUTSetActiveTraceBuffer(previous);
  return text;
}

}  // namespace tk::online

using namespace tk::online;

CTqError::CTqError() = default;

CTqError::CTqError(LONG number, UINT titleId, LONG severity, const char* module, LONG shownNumber) {
  Set(number, titleId, severity, module, shownNumber);
  // Replaces the severity that Set has just stored; a caller who needs another one uses Log.
  severity_ = 3;
  Report();
}

CTqError::CTqError(LONG number, UINT titleId, const std::string& text1, const std::string& text2,
                   LONG severity, const char* module, LONG shownNumber) {
  Set(number, titleId, text1, text2, severity, module, shownNumber);
  severity_ = 3;
  Report();
}

CTqError::CTqError(HostCode code, UINT titleId, LONG severity) {
  if (!tk::online::OnUserThread()) {
    tk::online::Post({true, code.code, titleId, -1, {}, severity, {}, {}});
    return;
  }
  SetTitle(titleId);
  AUTLogErrorNumber(code.code, ErrorsDeferred() ? 2 : severity);
}

void CTqError::SetModule(const char* module) {
  module_ = module ? module : "";
  // A null module has become an empty name by now; a name longer than 51 characters is cut.
  if (module_.size() > kModuleMax) module_.resize(kModuleMax);
}

void CTqError::Set(LONG number, UINT titleId, LONG severity, const char* module, LONG shownNumber) {
  number_ = number;
  titleId_ = titleId;
  // -1 stands for "same as the number": 7502 with -1 is shown as 7502.
  shownNumber_ = shownNumber == -1 ? number : shownNumber;
  text1_.clear();
  text2_.clear();
  textCount_ = 0;
  SetModule(module);
  severity_ = severity;
}

void CTqError::Set(LONG number, UINT titleId, const std::string& text1, const std::string& text2,
                   LONG severity, const char* module, LONG shownNumber) {
  Set(number, titleId, severity, module, shownNumber);
  SetTexts(text1, text2);
}

void CTqError::SetTexts(const std::string& text1, const std::string& text2) {
  textCount_ = 0;
  text1_.clear();
  text2_.clear();
  if (text1.empty()) return;  // a second text without a first is dropped
  text1_ = text1;
  // The count selects the host call in Report: AUTLogError0, 1 or 2.
  textCount_ = 1;
  if (!text2.empty()) {
    text2_ = text2;
    textCount_ = 2;
  }
}

int CTqError::Log(LONG number, UINT titleId, LONG severity, const char* module, LONG shownNumber) {
  Set(number, titleId, severity, module, shownNumber);
  return Report();
}

int CTqError::Log(LONG number, UINT titleId, const std::string& text1, const std::string& text2,
                  LONG severity, const char* module, LONG shownNumber) {
  Set(number, titleId, text1, text2, severity, module, shownNumber);
  return Report();
}

// Also resets the shown number, so SetShownNumber has to come after this call, as in LogMessage.
void CTqError::SetNumber(LONG number) {
  number_ = number;
  shownNumber_ = number;
}

void CTqError::SetShownNumber(LONG shownNumber) { shownNumber_ = shownNumber == -1 ? number_ : shownNumber; }

int CTqError::Report() {
  // Off the user's thread a copy is queued and the caller gets 0, so the host's answer to a
  // question never reaches it. Number 0 is not queued: it logs nothing, but the steps around the
  // logging still run.
  if (number_ != 0 && !ownBuffer_ && !tk::online::OnUserThread()) {
    tk::online::Post({false, number_, titleId_, shownNumber_, module_, severity_, text1_, text2_});
    return 0;
  }
  std::lock_guard service(ErrorServiceLock());
  SetTitle(titleId_);
  bool deferred = ErrorsDeferred();
  if (deferred) {
    // Changes the member itself, so the object keeps severity 2 until it is set again.
    severity_ = 2;
  } else if (auto front = Hooks().bringMainWindowToFront;
             front && tk::online::OnUserThread() && !IsWorkerThread()) {
    // With no user's thread set, OnUserThread is true everywhere; the worker flag then keeps a
    // marked thread from raising the window.
    front();
  }
  int result = 0;
  if (number_ != 0) {
    const char* module = module_.c_str();
    switch (textCount_) {
      case 0:
        result = AUTLogError0(module, number_, shownNumber_, severity_);
        break;
      case 1:
        result = AUTLogError1(module, number_, shownNumber_, severity_, text1_.c_str());
        break;
      default:
        result = AUTLogError2(module, number_, shownNumber_, severity_, text1_.c_str(), text2_.c_str());
        break;
    }
  }
  // While errors are deferred the shared buffer is left alone, because FlushDelayedErrors takes
  // its last entry from there.
  if (!deferred) {
    if (HAUTTRACE shared = P().sharedBuffer) AUTResetTraceBuffer(shared);
  }
  return result;
}

// ---- CCompilerError ----------------------------------------------------------

CCompilerError::CCompilerError(HAUTTRACE buffer) : buffer_(buffer ? buffer : AUTCreateTraceBuffer(56, 3)) {
  // LogMessage sets only number and texts, so this severity stays in force for its messages.
  severity_ = 2;
}

// Makes the own buffer active and sets all modes to delay around Report. The service lock is held
// throughout, so no other Report lands in this buffer; Report locks it again, which needs the
// recursive mutex.
int CCompilerError::LogToOwnBuffer() {
  std::lock_guard service(ErrorServiceLock());
  HAUTTRACE previous = AUTGetActiveTraceBuffer();
  AUTSetActiveTraceBuffer(buffer_);
  int old[9];
  SetAllModes(AUT_ERRMODE_DELAY, old);
  // Held back in the own buffer, never shown: fine on any thread.
  ownBuffer_ = true;
  int result = Report();
  ownBuffer_ = false;
  SetModes(old);
  AUTSetActiveTraceBuffer(previous);
  return result;
}

// Only kind 120 may write *shownNumber, so the caller presets it.
std::string CCompilerError::LocationPrefix(const CCompileMessage& m, LONG* shownNumber) {
  // The index counts from 0 and is shown from 1; a negative one is left out. Element 4 with index
  // 0 gives "(T4, name 1) ", with index -1 "(T4, name) ".
  auto sub = [&](UINT textId) {
    std::string t = Resource(textId);
    return m.index < 0 ? Printf("(T%d, %s) ", m.element, t.c_str())
                       : Printf("(T%d, %s %d) ", m.element, t.c_str(), m.index + 1);
  };
  auto stepSub = [&](UINT textId) {
    std::string t = Resource(textId);
    return m.index < 0 ? Printf("(S%d, %s) ", m.element, t.c_str())
                       : Printf("(S%d, %s %d) ", m.element, t.c_str(), m.index + 1);
  };
  switch (m.locationKind) {
    case 0:
    case 100:
      // The index is a value of the message (a block number, a failure
      // code); 0 is none, and the message names no place.
      return m.index != 0 ? Printf("%d", m.index) : std::string();
    case 90:
      return Printf("(%s: %d) ", Resource(50180).c_str(), m.element + 1);
    case 110:
      return Printf("(%s: %d) ", Resource(50181).c_str(), m.element + 1);
    case 120: {
      std::optional<tk::online::ErrorHooks::InterfaceItem> item;
      if (auto find = Hooks().interfaceItem) item = find(m.element);
      if (!item) item.emplace();
      const char* section = "???";
      switch (item->sectionCode) {
        case 1311:
          section = "IN";
          break;
        case 1321:
          section = "OUT";
          break;
        case 1331:
          section = "IN_OUT";
          break;
        case 1341:
          section = "STAT";
          break;
        case 1352:
          section = "TEMP";
          break;
        default:
          break;
      }
      if (item->shownNumber && shownNumber) *shownNumber = *item->shownNumber;
      return Printf("(%s %s '%s') %s", Resource(50208).c_str(), section, item->name.c_str(),
                    item->text.c_str());
    }
    case 200:
      return Printf("(S%d) ", m.element);
    case 300:
      return Printf("(T%d) ", m.element);
    case 400:
      return Printf("(S%d, %s %d) ", m.element, Resource(50080).c_str(), m.index + 1);
    case 500:
      return sub(50083);
    case 600:
      return stepSub(50081);
    case 700:
      return stepSub(50082);
    case 900:
      // Here the index is shown as it is, without the 1 added elsewhere.
      return Printf("(%s: %d) ", Resource(50150).c_str(), m.index);
    case 920:
      return Printf("(S%d, %s) ", m.element, Resource(32954).c_str());
    default:
      return std::string();
  }
}

int CCompilerError::LogMessage(const CCompileMessage& message, LONG shownNumber) {
  LONG itemShown = -1;
  std::string prefix = LocationPrefix(message, &itemShown);
  SetNumber(message.number);
  // The item's own number wins over the argument; if both are -1, message.number is shown.
  SetShownNumber(itemShown != -1 ? itemShown : shownNumber);
  // SetTexts drops a second text without a first, so a message without a prefix must move into
  // first place.
  if (!prefix.empty())
    SetTexts(prefix, message.text);
  else
    SetTexts(message.text, std::string());
  return LogToOwnBuffer();
}
