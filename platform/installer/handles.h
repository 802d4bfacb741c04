// The process-wide table behind the installer handles, and the objects they
// name (private to the session layer).
#pragma once

#include <sys/stat.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/installer/msi.h"

namespace tk::installer {

class Session;

// One field of a record: null, a number, a text or the bytes of a stream.
struct Field {
  enum class Kind { kNull, kInt, kString, kStream } kind = Kind::kNull;
  int number = 0;
  std::string text;      // the text, or the stream's bytes
  std::size_t read = 0;  // how much of a stream MsiRecordReadStream has handed out
};

struct Record {
  std::vector<Field> fields;  // field 0 to the field count
};

// The package database, opened for reading through libmsi.
class Package {
 public:
  static std::shared_ptr<Package> Open(const std::string& path, std::string* error);
  Package() = default;
  ~Package();
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;
  void* Database() const { return db_; }

 private:
  void* db_ = nullptr;  // LibmsiDatabase
  // The descriptors libmsi opened on the package file: it keeps them open
  // after the database is released, so the package closes them then.
  std::vector<int> files_;
  struct stat file_ {};
};

class View {
 public:
  View(std::shared_ptr<Package> package, void* query) : package_(std::move(package)), query_(query) {}
  ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;
  UINT Execute(const Record* params);
  UINT Fetch(Record& out);
  void Close();

 private:
  std::shared_ptr<Package> package_;
  void* query_ = nullptr;    // LibmsiQuery
  std::vector<char> types_;  // per column: 's' text, 'i' number, 'v' stream
  bool executed_ = false;
};

// What a handle names.
struct SessionRef {
  Session* session;
};
struct DatabaseRef {
  std::shared_ptr<Package> package;
};
using HandleObject = std::variant<SessionRef, DatabaseRef, std::shared_ptr<View>, std::shared_ptr<Record>>;

UINT OpenView(const std::shared_ptr<Package>& package, const char* sql, std::shared_ptr<View>& out);

namespace detail {

MSIHANDLE NewHandle(HandleObject object);
bool CloseHandle(MSIHANDLE handle);
// A copy of what the handle names, or nothing; the objects are shared, so a
// caller keeps them alive while it works even when the handle is closed.
std::optional<HandleObject> Lookup(MSIHANDLE handle);

template <typename T>
T* Get(std::optional<HandleObject>& object) {
  return object ? std::get_if<T>(&*object) : nullptr;
}

}  // namespace detail
}  // namespace tk::installer
