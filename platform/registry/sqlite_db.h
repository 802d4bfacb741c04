// Thin RAII layer over SQLite for the registry store: connection, prepared
// statements with bound parameters, transactions. Failures throw DbError
// carrying the registry result code; the store's members turn it back into
// their result.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace tk::registry {

struct DbError {
  LONG code;
  int sqlite = SQLITE_OK;  // the SQLite result behind it, when there is one
};

// Registry result code for an SQLite result code.
LONG MapSqliteError(int rc);
[[noreturn]] void ThrowDb(int rc);

struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbPtr = std::unique_ptr<sqlite3, SqliteCloser>;

class Stmt {
 public:
  Stmt(sqlite3* db, std::string_view sql);
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  Stmt& Bind(int index, std::int64_t v);
  Stmt& Bind(int index, std::string_view text);
  Stmt& BindBlob(int index, const void* data, std::size_t size);  // never NULL, also when empty
  Stmt& BindNull(int index);

  bool Step();  // true: a row is ready
  void Run();   // steps to the end
  void Reset();

  std::int64_t Int(int col) const;
  std::string Text(int col) const;
  std::string Blob(int col) const;
  bool IsNull(int col) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

void Exec(sqlite3* db, const char* sql);

// One transaction; rolled back unless committed.
class Transaction {
 public:
  enum Kind { kRead, kWrite };
  Transaction(sqlite3* db, Kind kind);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit();

 private:
  sqlite3* db_;
  bool open_ = false;
};

// What a store file holds: the five roots, or one saved key.
enum class FileKind { kStore, kHive };

// Opens and checks a registry file. `create`: make an empty file (mode 0600)
// when missing and give it the schema. A file of another kind or schema is
// ERROR_NOT_REGISTRY_FILE; damage is ERROR_REGISTRY_CORRUPT. Nothing is
// written to a file that fails the checks.
DbPtr OpenRegistryFile(const std::string& path, FileKind kind, bool create);

// The in-memory counterpart of OpenRegistryFile: a database holding a copy of
// `image` (the bytes of a registry file), with the same checks; an empty
// image gives a new, empty one. Nothing is read from or written to a file.
DbPtr OpenRegistryImage(std::string_view image, FileKind kind);

// Id of the root key of a hive file.
constexpr std::int64_t kHiveRootId = 1;

}  // namespace tk::registry
