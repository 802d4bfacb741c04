// C++ side of the project object database: what other parts of the system
// install into it (verb handlers, the error box, the notification sink,
// message texts) and a few readers that are awkward through the C calls.
// Every function is thread-safe; callbacks run with the database lock held
// and may call back into the AUT functions on the same thread.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/objbase/aut.h"
#include "platform/resources/message_file.h"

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
  bool question = false;  // mode 6: the answer matters (AUT_ANSWER_...)
  // The answers the message offers (its message text's buttons); a message
  // that is no question offers OK.
  tk::resources::MessageButtons buttons = tk::resources::MessageButtons::kOk;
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
// insertion texts are appended. A blank after an insertion goes when the text
// before it ends in a blank, and blanks at either end of the result go, so
// that "%1 The operand %2 is refused." reads well with and without insertions. Without an entry, or when
// the text comes out blank, the text is "<module> <shown number>" and the
// insertion texts: a message never shows an empty line.
struct MessageText {
  std::string text;
  int group = -1;  // -1: 1 for severity 3 and above, else 0
  std::string helpFile;
  int helpId = 0;
  int service = 0;
  tk::resources::MessageButtons buttons = tk::resources::MessageButtons::kOk;
};
void AddMessageText(const std::string& module, int number, MessageText text);
void ClearMessageTexts();

// Loads the message texts of a language letter (a German, b English, c
// French, d Spanish, e Italian, j Japanese): the German texts built in, then
// the default language's message file, then the language's own
// ("tkmsg<letter>.xml" from `directories`, else from where the language
// resource files are found), each replacing the texts before it. Texts of
// other numbers added with AddMessageText stay.
struct MessageTextsLoad {
  char language = '\0';               // letter of the file that answered; '\0' when none did
  std::vector<std::string> problems;  // unreadable or malformed files
};
MessageTextsLoad LoadMessageTexts(char language, const std::vector<std::string>& directories = {},
                                  char defaultLanguage = 'a');

// ---- brackets -------------------------------------------------------------
// An update bracket that needs no object, for changes that create a root
// (a new project); closed by AUTEndUpdate or AUTAbortUpdate like any other.
int BeginUpdate();
// A transaction around a whole piece of work (an editor's make): the
// changes up to CommitTransaction reach the file together, or none of them
// does (RollbackTransaction, a commit that fails, or a process that ends
// before). Update brackets nest inside it as usual, and saving an object
// set inside it confirms the set's changes for the transaction.
// Transactions nest. A commit while a bracket opened inside is still open
// keeps nothing and answers AUT_E_UPDATE; a rollback drops such brackets
// with the rest.
int BeginTransaction();
int CommitTransaction();
int RollbackTransaction();
// A read bracket: the calls up to the matching EndRead see one state of the
// project, read in one transaction, which makes many reads much faster.
// Brackets nest; inside an update they change nothing. Changes inside a
// read bracket fail with AUT_E_UPDATE.
int BeginRead();
int EndRead();
// True while an update bracket or a transaction is open: changes made now
// reach the project file only when the outermost of them ends.
bool InUpdate();

// ---- project images ---------------------------------------------------------
// Opens a copy of a project file's bytes in memory, with the checks of
// AUTOpenProject; changes never reach a file. For checking files as
// outside input.
int OpenProjectImage(const void* data, std::size_t size);

// ---- readers --------------------------------------------------------------
// `result`, when given, receives AUT_OK or why the reader came back empty.
enum class AttrKind { Byte = 1, Short = 2, Long = 3, String = 4, Timestamp = 5, Binary = 6 };
struct AttributeInfo {
  int id = 0;
  AttrKind kind = AttrKind::Long;
};
std::vector<AttributeInfo> ListAttributes(HAUTOBJ object, int* result = nullptr);
std::vector<std::pair<std::string, std::string>> ListUserAttributes(HAUTOBJ object, int* result = nullptr);
std::optional<std::string> GetString(HAUTOBJ object, int id, int* result = nullptr);
std::optional<std::vector<unsigned char>> GetBinary(HAUTOBJ object, int id, int* result = nullptr);
// The first `max` bytes of a string or binary attribute and its whole
// length, read without the rest of the value (which may be very large).
struct ValuePrefix {
  std::string bytes;
  std::size_t length = 0;
};
std::optional<ValuePrefix> GetPrefix(HAUTOBJ object, int id, std::size_t max, int* result = nullptr);
std::string Name(HAUTOBJ object, int* result = nullptr);
// The data of a data block object: as many bytes of its data attribute as
// its length attribute counts (the instance data blocks the online test and
// the runtime monitor read).
enum class BlockDataResult { Ok, Unreadable, NoMemory, Empty };
BlockDataResult ReadBlockData(HAUTOBJ object, std::vector<unsigned char>& data);
std::string Path(HAUTOBJ object, int* result = nullptr);  // as AUTGetPath, never cut
std::string TypeName(int type);
std::string TraceText(HAUTENTRY entry);
// The object with that object id in the open project, a handle of the
// current set; null when there is none (`result` AUT_OK) or on failure.
HAUTOBJ FindById(int id, int* result = nullptr);

// What the process holds open: the project file and the object set, array,
// filter, trace buffer and trace entry handles; empty when nothing is.
std::string OpenHandles();

// The file of the open project as it was opened; empty when none is open.
std::string ProjectFile();

// Why the last AUTOpenProject (or a later database call) failed, for people.
std::string LastError();
// The text of a result code (AUT_E_...).
std::string ResultText(int code);

}  // namespace tk::objbase
