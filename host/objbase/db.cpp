// The project file: layout, creation, checks and upgrade.
//
// Layout (version 2):
//   meta(key, value)                       format "tk-project", version "2"
//   objects(id, type, parent, env, name)   parent 0 for a root; a root's env is itself
//   attrs(obj, id, kind, val)              kind: 1 byte, 2 short, 3 long, 4 string, 5 time stamp, 6 binary
//   uattrs(obj, name, value)               user attributes
//   links(src, dst, kind)
//   changes(seq, kind, six numbers)        change log that feeds the notifications
// Version 1 lacked the name and type indexes of objects and its parent
// index did not hold the name; it is brought up to date when opened.
#include "host/objbase/db.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <tuple>
#include <vector>

#include "host/objbase/aut_ids.h"

namespace tk::objbase::detail {

int CodeOf(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return AUT_E_BUSY;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_SCHEMA:
    case SQLITE_ERROR:
    case SQLITE_MISMATCH:
      return AUT_E_BADPROJECT;
    case SQLITE_TOOBIG:
    case SQLITE_RANGE:
      return AUT_E_ARG;
    default:
      return AUT_E_IO;
  }
}

void Fail(sqlite3* db, int rc, std::string_view context) {
  std::string what(context);
  what += ": ";
  what += db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  throw DbFail{CodeOf(rc), what};
}

void Errors::Raise(sqlite3* db, int rc, tk::sqlite::Stage) {
  int code = CodeOf(rc);
  std::string why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  switch (code) {
    case AUT_E_BADPROJECT: throw DbFail{code, "damaged project file (" + why + ")"};
    case AUT_E_BUSY: throw DbFail{code, "the project is locked by another process (" + why + ")"};
    default: throw DbFail{code, "cannot read or write the project file (" + why + ")"};
  }
}

namespace {

using Transaction = tk::sqlite::Transaction<Errors>;

constexpr const char* kFormat = "tk-project";
constexpr int kVersion = 2;

constexpr const char* kMetaSql = "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)";

// The tables of every version; an index statement is one statement so that
// a file brought up to date stores the same text as a new one.
const char* const kTables[] = {
    kMetaSql,
    "CREATE TABLE objects(id INTEGER PRIMARY KEY AUTOINCREMENT, type INTEGER NOT NULL,"
    " parent INTEGER NOT NULL, env INTEGER NOT NULL, name TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE attrs(obj INTEGER NOT NULL, id INTEGER NOT NULL, kind INTEGER NOT NULL, val,"
    " PRIMARY KEY(obj, id))",
    "CREATE TABLE uattrs(obj INTEGER NOT NULL, name TEXT NOT NULL, value TEXT NOT NULL,"
    " PRIMARY KEY(obj, name))",
    "CREATE TABLE links(src INTEGER NOT NULL, dst INTEGER NOT NULL, kind INTEGER NOT NULL,"
    " PRIMARY KEY(src, dst, kind))",
    "CREATE INDEX links_dst ON links(dst)",
    "CREATE TABLE changes(seq INTEGER PRIMARY KEY AUTOINCREMENT, kind INTEGER NOT NULL,"
    " t INTEGER, i INTEGER, ut INTEGER, ui INTEGER, et INTEGER, ei INTEGER)",
};
const char* const kIndexesV1[] = {"CREATE INDEX objects_parent ON objects(parent, type)"};
const char* const kIndexes[] = {
    "CREATE INDEX objects_parent ON objects(parent, type, name)",
    "CREATE INDEX objects_name ON objects(name, type)",
    "CREATE INDEX objects_type ON objects(type)",
};

void Harden(sqlite3* db) {
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 5000);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  Exec(db, "PRAGMA cell_size_check = ON");
}

template <std::size_t N>
void ExecAll(sqlite3* db, const char* const (&statements)[N]) {
  for (const char* sql : statements) Exec(db, sql);
}

void CreateSchema(sqlite3* db) {
  ExecAll(db, kTables);
  ExecAll(db, kIndexes);
  Stmt m(db, "INSERT INTO meta(key, value) VALUES('format', ?1), ('version', ?2)");
  m.Bind(1, std::string_view(kFormat)).Bind(2, std::to_string(kVersion)).Run();
}

struct SchemaObject {
  std::string type, name, table;
  std::optional<std::string> sql;
  auto Key() const { return std::tie(type, name, table, sql); }
  bool operator<(const SchemaObject& o) const { return Key() < o.Key(); }
  bool operator==(const SchemaObject& o) const { return Key() == o.Key(); }
};
using Schema = std::vector<SchemaObject>;  // sorted

Schema ReadSchema(sqlite3* db) {
  Schema out;
  Stmt q(db, "SELECT type, name, tbl_name, sql FROM sqlite_master");
  while (q.Step()) {
    SchemaObject o{q.Text(0), q.Text(1), q.Text(2), std::nullopt};
    if (!q.IsNull(3)) o.sql = q.Text(3);
    out.push_back(std::move(o));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The schema a file of `version` has, as SQLite records it.
const Schema& Reference(int version) {
  auto build = [](int v) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr);
    tk::sqlite::DbPtr db(raw);
    ExecAll(db.get(), kTables);
    if (v == 1)
      ExecAll(db.get(), kIndexesV1);
    else
      ExecAll(db.get(), kIndexes);
    return ReadSchema(db.get());
  };
  static const Schema& v1 = *new Schema(build(1));
  static const Schema& v2 = *new Schema(build(2));
  return version == 1 ? v1 : v2;
}

[[noreturn]] void Altered(const std::string& how, const SchemaObject& o) {
  throw DbFail{AUT_E_BADPROJECT, "damaged or altered project file: " + how + " " + o.type + " \"" + o.name + "\""};
}

// Checks the tables of the file and answers its version. Nothing of the
// file is read before its schema objects are known to be tables and
// indexes, and `meta` the store's own table.
int CheckedVersion(sqlite3* db) {
  Schema file = ReadSchema(db);
  for (const SchemaObject& o : file)
    if (o.type != "table" && o.type != "index") Altered("unexpected", o);
  auto meta = std::find_if(file.begin(), file.end(), [](const SchemaObject& o) { return o.name == "meta"; });
  if (meta == file.end() || meta->type != "table" || meta->sql != std::optional<std::string>(kMetaSql))
    throw DbFail{AUT_E_BADPROJECT, "not a project file"};
  std::string format, version;
  {
    Stmt q(db, "SELECT key, value FROM meta WHERE key IN ('format', 'version')");
    while (q.Step()) (q.Text(0) == "format" ? format : version) = q.Text(1);
  }
  if (format != kFormat) throw DbFail{AUT_E_BADPROJECT, "not a project file"};
  if (version != "1" && version != "2")
    throw DbFail{AUT_E_BADPROJECT, "project file version " + version + " is not supported"};
  int v = version == "1" ? 1 : 2;
  const Schema& want = Reference(v);
  for (const SchemaObject& o : file)
    if (!std::binary_search(want.begin(), want.end(), o)) {
      bool known = std::any_of(want.begin(), want.end(), [&](const SchemaObject& w) { return w.name == o.name; });
      Altered(known ? "changed" : "unexpected", o);
    }
  for (const SchemaObject& w : want)
    if (!std::binary_search(file.begin(), file.end(), w)) Altered("missing", w);
  return v;
}

void Upgrade(sqlite3* db) {
  Exec(db, "DROP INDEX objects_parent");
  ExecAll(db, kIndexes);
  Exec(db, "UPDATE meta SET value = '2' WHERE key = 'version'");
}

void Prepare(sqlite3* db, bool create) {
  bool empty = false;
  {
    Transaction read(db, Transaction::kRead);
    try {
      Stmt q(db, "SELECT count(*) FROM sqlite_master");
      empty = q.Step() && q.Int(0) == 0;
    } catch (const DbFail& f) {
      if (f.code == AUT_E_BUSY) throw;
      throw DbFail{AUT_E_BADPROJECT, "not a project file (" + f.what + ")"};
    }
    read.Commit();
  }
  if (empty) {
    if (!create) throw DbFail{AUT_E_BADPROJECT, "the file holds no project"};
    Exec(db, "PRAGMA journal_mode = WAL");
    // Another process may have given the file its tables meanwhile.
    Transaction init(db, Transaction::kWrite);
    Stmt q(db, "SELECT count(*) FROM sqlite_master");
    if (q.Step() && q.Int(0) == 0) CreateSchema(db);
    init.Commit();
  }
  int version;
  {
    Transaction read(db, Transaction::kRead);
    version = CheckedVersion(db);
    read.Commit();
  }
  if (version < kVersion) {
    Transaction up(db, Transaction::kWrite);
    if (CheckedVersion(db) < kVersion) Upgrade(db);
    up.Commit();
  }
  Exec(db, "PRAGMA journal_mode = WAL");  // a file copied from elsewhere; memory stays memory
  Exec(db, "PRAGMA synchronous = FULL");
}

// Several processes opening a new file at once may find each other
// switching the journal or writing the tables, which SQLite may report as
// busy without waiting; such an open is tried again.
void PrepareRetrying(sqlite3* db, bool create) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    try {
      Prepare(db, create);
      return;
    } catch (const DbFail& f) {
      if (f.code != AUT_E_BUSY || std::chrono::steady_clock::now() > end) throw;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string ErrnoText(int err) { return std::strerror(err); }

}  // namespace

tk::sqlite::DbPtr OpenProjectFile(const std::string& path, bool create) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    int err = errno;
    if (err != ENOENT || !create) throw DbFail{AUT_E_IO, "cannot open the project file (" + ErrnoText(err) + ")"};
    // Exclusive and private before SQLite opens it; SQLite gives its -wal
    // and -shm files the mode of the project file.
    int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST)
      throw DbFail{AUT_E_IO, "cannot create the project file (" + ErrnoText(errno) + ")"};
    if (fd >= 0) ::close(fd);
  } else if (!S_ISREG(st.st_mode)) {
    throw DbFail{AUT_E_IO, "cannot open the project file (not a file)"};
  }
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  tk::sqlite::DbPtr db(raw);
  if (rc != SQLITE_OK)
    throw DbFail{AUT_E_IO, std::string("cannot open the project file (") +
                               (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)) + ")"};
  Harden(db.get());
  PrepareRetrying(db.get(), create);
  return db;
}

tk::sqlite::DbPtr OpenProjectImage(const void* data, std::size_t size) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr);
  tk::sqlite::DbPtr db(raw);
  if (rc != SQLITE_OK) throw DbFail{AUT_E_IO, "cannot open a database in memory"};
  Harden(db.get());
  if (size > 0) {
    auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(size));
    if (!copy) throw DbFail{AUT_E_IO, "no memory for the project image"};
    std::memcpy(copy, data, size);
    // A file in WAL mode whose log is not there reads as one without a log.
    if (size >= 20 && copy[18] == 2 && copy[19] == 2) copy[18] = copy[19] = 1;
    rc = sqlite3_deserialize(db.get(), "main", copy, static_cast<sqlite3_int64>(size),
                             static_cast<sqlite3_int64>(size),
                             SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
    if (rc != SQLITE_OK) Fail(db.get(), rc, "cannot load the project image");
  }
  Prepare(db.get(), false);
  return db;
}

}  // namespace tk::objbase::detail
