// SQLite access of the project store: the project file (making it, checking
// it as outside input, bringing an earlier layout up to date) and statements
// through the shared SQLite layer, whose failures throw DbFail with an
// AUT_E_... code.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/sqlite/stmt.h"

namespace tk::objbase::detail {

struct DbFail {
  int code;
  std::string what;
};

// AUT_E_... code for an SQLite result.
int CodeOf(int sqliteRc);
[[noreturn]] void Fail(sqlite3* db, int rc, std::string_view context);

// The project store's error policy for the SQLite layer.
struct Errors {
  [[noreturn]] static void Raise(sqlite3* db, int rc, tk::sqlite::Stage stage);
};

using Stmt = tk::sqlite::Stmt<Errors>;
inline void Exec(sqlite3* db, const char* sql) { tk::sqlite::Exec<Errors>(db, sql); }

// Opens the project file. With `create` a missing file is made first, only
// the owner's and before SQLite sees it (SQLite's -wal and -shm files take
// its mode), and a file without tables gets the project tables; several
// processes may do this at once. The file is checked as outside input:
// anything in it but the project tables (triggers, views, other tables,
// changed definitions) is refused before a row of it is read, and SQLite
// runs nothing of the file's own (defensive mode, untrusted schema, no
// views, no triggers). Failures name no path; the caller adds it.
tk::sqlite::DbPtr OpenProjectFile(const std::string& path, bool create);

// The same checks on a copy of a project file's bytes, held in memory.
tk::sqlite::DbPtr OpenProjectImage(const void* data, std::size_t size);

}  // namespace tk::objbase::detail
