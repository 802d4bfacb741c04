// C++ side of the project object database: what other parts of the system
// install into it (verb handlers, the error box, the notification sink,
// message texts) and a few readers that are awkward through the C calls.
// Every function is thread-safe; callbacks run with the database lock held
// and may call back into the AUT functions on the same thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/objbase/aut.h"

namespace tk::objbase {

// ---- verbs --------------------------------------------------------------
struct VerbCall {
  HAUTOBJ object = nullptr;
  std::string verb;
  std::vector<HAUTOBJ> objects;  // the object array; null entries stay
  std::string parameter;
  int openMode = 0;
  std::string path;
  int flags = 0;
};
// Returns 0 when the tool started, else a failure code.
using VerbHandler = std::function<int(const VerbCall&)>;
// Verbs compare without regard to case; a later registration replaces an
// earlier one. An empty handler removes the registration.
void RegisterVerb(const std::string& verb, VerbHandler handler);

struct TypeVerbCall {
  int type = 0;
  int verb = 0;
  int type2 = 0;
  int id = 0;
  int flag = 0;
};
using TypeVerbHandler = std::function<int(const TypeVerbCall&)>;
void RegisterTypeVerb(int type, int verb, TypeVerbHandler handler);

// ---- error box ------------------------------------------------------------
struct ErrorBox {
  std::string title;  // from AUTSetErrorTitle, else empty
  std::string text;   // the formatted message
  int severity = 0;
  bool question = false;  // mode 6: the answer matters (AUT_ANSWER_YES / _NO)
};
// Returns the answer (AUT_ANSWER_...). Empty: no box; shown errors then go
// to stderr, and questions are answered AUT_ANSWER_NO.
using ErrorBoxFunction = std::function<int(const ErrorBox&)>;
void SetErrorBox(ErrorBoxFunction box);

// ---- notifications ------------------------------------------------------
class NotifySink {
 public:
  virtual ~NotifySink() = default;
  virtual void Notify(AUTWND window, int kind, HAUTNOTIFY notify) = 0;
};
// The sink is not owned; null removes it (notifications are then dropped).
void SetNotifySink(NotifySink* sink);

// ---- message texts ----------------------------------------------------------
// "%1" and "%2" in the text take the insertion texts; without them the
// insertion texts are appended. Without an entry the text is
// "<module> <shown number>" and the insertion texts.
struct MessageText {
  std::string text;
  int group = -1;  // -1: 1 for severity 3 and above, else 0
  std::string helpFile;
  int helpId = 0;
  int service = 0;
};
void AddMessageText(const std::string& module, int number, MessageText text);
void ClearMessageTexts();

// ---- readers --------------------------------------------------------------
enum class AttrKind { Byte = 1, Short = 2, Long = 3, String = 4, Timestamp = 5, Binary = 6 };
struct AttributeInfo {
  int id = 0;
  AttrKind kind = AttrKind::Long;
};
std::vector<AttributeInfo> ListAttributes(HAUTOBJ object);
std::vector<std::pair<std::string, std::string>> ListUserAttributes(HAUTOBJ object);
std::optional<std::string> GetString(HAUTOBJ object, int id);
std::optional<std::vector<unsigned char>> GetBinary(HAUTOBJ object, int id);
std::string Name(HAUTOBJ object);
std::string TypeName(int type);
std::string TraceText(HAUTENTRY entry);

// Why the last AUTOpenProject (or a later database call) failed, for people.
std::string LastError();
// The text of a result code (AUT_E_...).
std::string ResultText(int code);

}  // namespace tk::objbase
