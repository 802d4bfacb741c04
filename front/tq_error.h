// The editor's error object: every failure the editor reports is a CTqError
// with a message number of a module (normally "TKR"); constructing it with
// a number reports it at once through the host's error and trace service.
// Nothing is thrown. Beside it: the program-wide switches around the host
// error service and CCompilerError, which logs compile messages into a trace
// buffer of its own with the chart location in front.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "host/objbase/aut.h"
#include "platform/base/archive.h"
#include "platform/base/types.h"

class CTqError : public CObject {
 public:
  static constexpr std::size_t kModuleMax = 51;

  CTqError();
  // Reports at once, always with severity 3.
  CTqError(LONG number, UINT titleId, LONG severity, const char* module = "TKR", LONG shownNumber = -1);
  CTqError(LONG number, UINT titleId, const std::string& text1, const std::string& text2, LONG severity,
           const char* module = "TKR", LONG shownNumber = -1);
  // Host-code form: logs a host library's result code with the host's own
  // text; does not keep anything.
  struct HostCode {
    LONG code;
  };
  CTqError(HostCode code, UINT titleId, LONG severity);
  ~CTqError() override = default;

  void Set(LONG number, UINT titleId, LONG severity, const char* module = "TKR", LONG shownNumber = -1);
  void Set(LONG number, UINT titleId, const std::string& text1, const std::string& text2, LONG severity,
           const char* module = "TKR", LONG shownNumber = -1);
  void SetTexts(const std::string& text1, const std::string& text2);
  int Log(LONG number, UINT titleId, LONG severity, const char* module = "TKR", LONG shownNumber = -1);
  int Log(LONG number, UINT titleId, const std::string& text1, const std::string& text2, LONG severity,
          const char* module = "TKR", LONG shownNumber = -1);
  void SetNumber(LONG number);
  void SetShownNumber(LONG shownNumber);
  // Reports the contents; the host's answer (6 = yes for questions), 0 when
  // nothing was logged.
  int Report();

  LONG Number() const { return number_; }
  UINT TitleId() const { return titleId_; }
  LONG ShownNumber() const { return shownNumber_; }
  const std::string& Module() const { return module_; }
  LONG Severity() const { return severity_; }
  const std::string& Text1() const { return text1_; }
  const std::string& Text2() const { return text2_; }
  LONG TextCount() const { return textCount_; }

 protected:
  void SetModule(const char* module);

  LONG number_ = 0;
  UINT titleId_ = 0;
  LONG shownNumber_ = -1;
  std::string module_ = "TKR";
  LONG severity_ = 3;
  std::string text1_;
  std::string text2_;
  LONG textCount_ = 0;
  bool ownBuffer_ = false;  // logging into a compile message buffer
};

// One entry of the compile message list.
struct CCompileMessage {
  LONG errorFlag = 0;  // 1 error, 0 warning
  LONG locationKind = 0;
  LONG element = 0;
  LONG index = 0;
  LONG subIndex = 0;
  LONG number = 0;
  std::string text;
  void* object = nullptr;
  BYTE interfaceFlag = 0;
};

class CCompilerError : public CTqError {
 public:
  // Without a buffer a new one is created (56, 3); it belongs to the creator.
  explicit CCompilerError(HAUTTRACE buffer = nullptr);
  HAUTTRACE Buffer() const { return buffer_; }
  int LogToOwnBuffer();
  int LogMessage(const CCompileMessage& message, LONG shownNumber = -1);
  // The chart-location prefix of a message ("" for kinds without one).
  static std::string LocationPrefix(const CCompileMessage& message, LONG* shownNumber = nullptr);

 private:
  HAUTTRACE buffer_ = nullptr;
};

namespace tk::online {

// What the application installs; all optional.
struct ErrorHooks {
  std::function<void()> bringMainWindowToFront;  // before an error is reported
  std::function<void()> raiseAndShowMainWindow;  // before delayed errors are shown
  // An item of the block interface by its identity, for location kind 120.
  struct InterfaceItem {
    int sectionCode = 0;
    std::string name;
    std::string text;                 // the item's text with index 1
    std::optional<LONG> shownNumber;  // when its value is an array
  };
  std::function<std::optional<InterfaceItem>(LONG identity)> interfaceItem;
  // Called on another thread after it queued an error for the user's
  // thread (the application posts a message to its main window, whose
  // handler calls DeliverPostedErrors).
  std::function<void()> postToUserThread;
};
// The thread that installs the hooks is the user's thread.
void SetErrorHooks(ErrorHooks hooks);

// Errors are shown only on the user's thread: one reported on any other
// thread (the background check) neither shows a window nor brings one to
// the front; it is queued for the user's thread, which reports it with
// DeliverPostedErrors. Without a user's thread every thread reports at once.
void SetUserThread(std::thread::id id);
bool OnUserThread();
// Reports the queued errors in their order on the calling thread (only the
// user's thread delivers); the number reported.
int DeliverPostedErrors();
size_t PostedErrorCount();

// The deferred-error flag: set while the application carries out a request
// of the host.
void SetErrorsDeferred(bool deferred);
bool ErrorsDeferred();

// The application's two trace buffers (private message-text buffer, shared
// buffer); this module only uses them.
void SetTraceBuffers(HAUTTRACE privateBuffer, HAUTTRACE sharedBuffer);

void MuteHostErrors(int mode);
void RestoreHostErrors();

// Sets the host's error modes by error class (errors, warnings,
// information) for its lifetime and puts the previous nine back at the end.
class CScopedErrorModes {
 public:
  CScopedErrorModes(int errors, int warnings, int information);
  ~CScopedErrorModes();
  CScopedErrorModes(const CScopedErrorModes&) = delete;
  CScopedErrorModes& operator=(const CScopedErrorModes&) = delete;

 private:
  int m_old[9];
};
int FlushDelayedErrors();
std::string GetHostMessageText(LONG number);

// Marks the calling thread as a worker check's thread: what it reports
// never brings a window to the front nor raises one.
void SetWorkerThread(bool worker);
bool IsWorkerThread();
// Held while an error is logged, the active trace buffer is switched or the
// error modes change: a worker check and the user's thread both report.
std::recursive_mutex& ErrorServiceLock();

}  // namespace tk::online
