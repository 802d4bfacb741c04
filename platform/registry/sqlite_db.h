// The registry store on the shared SQLite layer (platform/sqlite):
// statements and transactions whose failures throw DbError carrying the
// registry result code; the store's members turn it back into their result.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/types.h"
#include "platform/sqlite/stmt.h"

namespace tk::registry {

struct DbError {
  LONG code;
  int sqlite = SQLITE_OK;  // the SQLite result behind it, when there is one
};

// Registry result code for an SQLite result code.
LONG MapSqliteError(int rc);
[[noreturn]] void ThrowDb(int rc);

// The registry's error policy for the SQLite layer.
struct RegistryErrors {
  [[noreturn]] static void Raise(sqlite3* db, int rc, tk::sqlite::Stage stage);
};

using DbPtr = tk::sqlite::DbPtr;
using Stmt = tk::sqlite::Stmt<RegistryErrors>;
using Transaction = tk::sqlite::Transaction<RegistryErrors>;
inline void Exec(sqlite3* db, const char* sql) { tk::sqlite::Exec<RegistryErrors>(db, sql); }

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
