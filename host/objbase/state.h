// Process state of the project object database (internal): the open
// project, the handle table, the error service and the registrations.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "host/objbase/aut.h"
#include "host/objbase/db.h"
#include "host/objbase/objbase.h"

namespace tk::objbase::detail {

using Id = std::uintptr_t;  // a handle value
using Row = std::int64_t;   // an object's row id (its object id)

struct ObjRow {
  Row id = 0;
  int type = 0;
  Row parent = 0;
  Row env = 0;
  std::string name;
};

struct ObjSlot {
  Row row = 0;
  Id set = 0;  // 0: owned by the process
};
struct SetSlot {
  int mode = 0;
  std::map<Row, Id> objects;
};
struct ArraySlot {
  std::vector<Id> items;
};
struct FilterItem {
  int combine = 0;
  int attribute = 0;
  int maxLength = 0;
  std::string value;
  int op = 1;
};
struct FilterSlot {
  std::vector<FilterItem> items;
};
struct TraceEntry {
  int group = 0;
  std::string text;
  std::string helpFile;
  int helpId = 0;
  int errorId = 0;
  int service = 0;
  int severity = 0;
  std::string title;
  bool held = false;
  tk::resources::MessageButtons buttons = tk::resources::MessageButtons::kOk;
};
struct TraceSlot {
  int capacity = 0;
  int flags = 0;
  std::deque<TraceEntry> entries;
};
struct EntrySlot {
  TraceEntry entry;
  Id buffer = 0;
};
struct NotifySlot {
  int six[6] = {};
};
using Slot = std::variant<ObjSlot, SetSlot, ArraySlot, FilterSlot, TraceSlot, EntrySlot, NotifySlot>;

struct Registration {
  int type = 0;
  Row env = 0;
  int code = 0;
  AUTWND window = nullptr;
};

struct State {
  std::recursive_mutex mutex;
  tk::sqlite::DbPtr db;
  std::unique_ptr<tk::sqlite::Cache> statements;  // of db; goes before it
  std::string path;
  int txDepth = 0;      // write levels: the outermost a transaction, the others savepoints
  int updateDepth = 0;  // update brackets among them
  // The open transactions, innermost last: the write levels and update
  // brackets there were when each began.
  std::vector<std::pair<int, int>> transactions;
  int readDepth = 0;    // read brackets
  bool readTx = false;  // the read brackets' own read transaction is open
  // Object rows read or written in the open transaction; nothing else can
  // change them until it ends.
  std::unordered_map<Row, ObjRow> rows;
  std::int64_t lastSeq = 0;
  std::string lastError;
  // Readable when a file in the open project's folder changed (inotify; -1
  // until asked for), and its watch of that folder.
  int changeFd = -1;
  int changeWatch = -1;

  Id next = 0x100;
  std::unordered_map<Id, Slot> slots;
  std::map<Row, Id> processObjects;
  Id currentSet = 0;

  // error service
  int modes[3][3] = {{3, 3, 3}, {3, 3, 3}, {3, 3, 3}};
  std::string title;
  Id activeTrace = 0;
  ErrorBoxFunction box;
  std::map<std::pair<std::string, int>, MessageText> messages;

  // registrations
  int apps = 0;
  std::map<std::string, VerbHandler> verbs;
  std::map<std::pair<int, int>, TypeVerbHandler> typeVerbs;
  NotifySink* sink = nullptr;
  std::vector<Registration> registrations;
};

// The process's one state; never destroyed.
State& S();

template <class T>
T* Get(Id id) {
  auto it = S().slots.find(id);
  if (it == S().slots.end()) return nullptr;
  return std::get_if<T>(&it->second);
}

Id NewSlot(Slot slot);

// The German message file built into the library.
std::string_view BuiltinMessageFile();

// Copies a text into a caller's buffer of `size` bytes, cut at a whole
// character if it does not fit: AUT_OK, AUT_E_BUFFER (cut) or AUT_E_ARG.
int CopyOut(const std::string& text, char* buffer, int size);

// Error service entry used by the database itself (kind 2).
int LogErrorImpl(const std::string& module, int number, int shown, int severity,
                 const std::string& text1, const std::string& text2, int kind);

}  // namespace tk::objbase::detail
