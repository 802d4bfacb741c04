#include "platform/registry/sqlite_db.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <set>
#include <thread>

#include "platform/registry/registry.h"

namespace tk::registry {

LONG MapSqliteError(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return ERROR_SUCCESS;
    case SQLITE_NOTADB:
      return ERROR_NOT_REGISTRY_FILE;
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
      return ERROR_REGISTRY_CORRUPT;
    case SQLITE_NOMEM:
      return ERROR_OUTOFMEMORY;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return ERROR_ACCESS_DENIED;
    case SQLITE_CANTOPEN:
      return ERROR_CANTOPEN;
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PROTOCOL:
      return ERROR_REGISTRY_IO_FAILED;
    default:
      return ERROR_BADDB;
  }
}

void ThrowDb(int rc) { throw DbError{MapSqliteError(rc), rc}; }

void RegistryErrors::Raise(sqlite3*, int rc, tk::sqlite::Stage stage) {
  // A statement of ours that does not compile means the tables are not ours.
  ThrowDb(stage == tk::sqlite::Stage::kPrepare && rc == SQLITE_ERROR ? SQLITE_CORRUPT : rc);
}

namespace {

constexpr const char* kFormat = "tk-registry";
constexpr std::int64_t kVersion = 1;

// The objects a registry file consists of; anything else (triggers, views,
// other tables) marks a file that is not ours.
const std::set<std::string>& KnownObjects() {
  static const std::set<std::string>& names = *new std::set<std::string>{
      "meta",         "keys",         "keys_by_name", "vals",  "vals_by_name",
      "vals_in_order", "changes",     "mounts",       "sqlite_sequence"};
  return names;
}

constexpr const char* kSchema = R"sql(
CREATE TABLE meta(name TEXT PRIMARY KEY, value) WITHOUT ROWID;
CREATE TABLE keys(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER REFERENCES keys(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  fold BLOB NOT NULL,
  class TEXT NOT NULL DEFAULT '',
  security BLOB,
  written INTEGER NOT NULL);
CREATE UNIQUE INDEX keys_by_name ON keys(parent, fold);
CREATE TABLE vals(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  fold BLOB NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL);
CREATE UNIQUE INDEX vals_by_name ON vals(key, fold);
CREATE INDEX vals_in_order ON vals(key, id);
CREATE TABLE changes(
  key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,
  kind INTEGER NOT NULL,
  subtree INTEGER NOT NULL,
  serial INTEGER NOT NULL,
  PRIMARY KEY(key, kind, subtree)) WITHOUT ROWID;
CREATE TABLE mounts(
  key INTEGER PRIMARY KEY REFERENCES keys(id) ON DELETE CASCADE,
  file TEXT NOT NULL);
)sql";

// Root rows of a store: the id is the predefined handle's low bits plus one.
constexpr std::int64_t kStoreRoots[] = {1, 2, 3, 4, 6};
constexpr const char* kStoreRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                           "HKEY_LOCAL_MACHINE", "HKEY_USERS",
                                           "HKEY_CURRENT_CONFIG"};

bool HasNoSchema(sqlite3* db) {
  Stmt count(db, "SELECT count(*) FROM sqlite_master");
  count.Step();
  return count.Int(0) == 0;
}

void CreateSchema(sqlite3* db, FileKind kind) {
  Exec(db, kSchema);
  Stmt meta(db, "INSERT INTO meta(name, value) VALUES (?, ?)");
  meta.Bind(1, std::string_view("format")).Bind(2, std::string_view(kFormat)).Run();
  meta.Reset();
  meta.Bind(1, std::string_view("version")).Bind(2, kVersion).Run();
  meta.Reset();
  meta.Bind(1, std::string_view("kind"))
      .Bind(2, std::string_view(kind == FileKind::kStore ? "store" : "hive"))
      .Run();
  meta.Reset();
  meta.Bind(1, std::string_view("serial")).Bind(2, std::int64_t{0}).Run();
  // The roots carry an empty fold: they are never looked up by name.
  Stmt root(db,
            "INSERT INTO keys(id, parent, name, fold, class, written) "
            "VALUES (?, NULL, ?, x'', '', 0)");
  if (kind == FileKind::kStore) {
    for (std::size_t i = 0; i < std::size(kStoreRoots); ++i) {
      root.Bind(1, kStoreRoots[i]).Bind(2, std::string_view(kStoreRootNames[i])).Run();
      root.Reset();
    }
  } else {
    root.Bind(1, kHiveRootId).Bind(2, std::string_view("")).Run();
  }
}

std::optional<std::string> MetaText(sqlite3* db, const char* name) {
  Stmt s(db, "SELECT value FROM meta WHERE name = ?");
  s.Bind(1, std::string_view(name));
  if (!s.Step()) return std::nullopt;
  return s.Text(0);
}

void Validate(sqlite3* db, FileKind kind) {
  {
    Stmt objects(db, "SELECT name, type FROM sqlite_master");
    bool has_meta = false;
    while (objects.Step()) {
      std::string name = objects.Text(0);
      std::string type = objects.Text(1);
      if (name == "meta") has_meta = true;
      bool autoindex = type == "index" && name.rfind("sqlite_autoindex_", 0) == 0;
      if (!autoindex && (KnownObjects().count(name) == 0 || (type != "table" && type != "index")))
        throw DbError{ERROR_NOT_REGISTRY_FILE};
    }
    if (!has_meta) throw DbError{ERROR_NOT_REGISTRY_FILE};
  }
  if (MetaText(db, "format") != std::optional<std::string>(kFormat))
    throw DbError{ERROR_NOT_REGISTRY_FILE};
  auto kind_text = MetaText(db, "kind");
  if (!kind_text || *kind_text != (kind == FileKind::kStore ? "store" : "hive"))
    throw DbError{ERROR_NOT_REGISTRY_FILE};
  if (MetaText(db, "version") != std::optional<std::string>(std::to_string(kVersion)))
    throw DbError{ERROR_BADDB};
  if (!MetaText(db, "serial")) throw DbError{ERROR_REGISTRY_CORRUPT};
  // Every statement of the store must compile against these tables.
  Stmt(db, "SELECT id, parent, name, fold, class, security, written FROM keys LIMIT 0");
  Stmt(db, "SELECT id, key, name, fold, type, data FROM vals LIMIT 0");
  Stmt(db, "SELECT key, kind, subtree, serial FROM changes LIMIT 0");
  Stmt(db, "SELECT key, file FROM mounts LIMIT 0");
  {
    Stmt check(db, "PRAGMA quick_check");
    if (!check.Step() || check.Text(0) != "ok") throw DbError{ERROR_REGISTRY_CORRUPT};
  }
  Stmt root(db, "SELECT 1 FROM keys WHERE id = ? AND parent IS NULL");
  if (kind == FileKind::kStore) {
    for (std::int64_t id : kStoreRoots) {
      root.Bind(1, id);
      if (!root.Step()) throw DbError{ERROR_REGISTRY_CORRUPT};
      root.Reset();
    }
  } else {
    root.Bind(1, kHiveRootId);
    if (!root.Step()) throw DbError{ERROR_REGISTRY_CORRUPT};
  }
}

LONG ErrnoToResult(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    default:
      return ERROR_CANTOPEN;
  }
}

// Gives a new file its schema, checks it, and sets the journal mode.
void PrepareFile(sqlite3* raw, FileKind kind, bool create) {
  // A file without any table (a new one, or one whose creator has not yet
  // given it its schema) becomes an empty store.
  bool fresh;
  {
    Transaction read(raw, Transaction::kRead);
    fresh = HasNoSchema(raw);
    read.Commit();
  }
  if (fresh && create) {
    Exec(raw, kind == FileKind::kStore ? "PRAGMA journal_mode = WAL"
                                       : "PRAGMA journal_mode = DELETE");
    // Switching the journal writes the header; another process may have
    // given the file its schema meanwhile.
    Transaction init(raw, Transaction::kWrite);
    if (HasNoSchema(raw)) CreateSchema(raw, kind);
    init.Commit();
  }
  {
    Transaction read(raw, Transaction::kRead);
    Validate(raw, kind);
    read.Commit();
  }
  if (kind == FileKind::kStore) {
    Stmt wal(raw, "PRAGMA journal_mode = WAL");
    if (!wal.Step() || wal.Text(0) != "wal") throw DbError{ERROR_REGISTRY_IO_FAILED, SQLITE_BUSY};
  }
}

// How long a statement waits for another process's lock before it is
// refused as busy.
constexpr auto kBusyLimit = std::chrono::seconds(10);

// Waits for another process's lock: tried again every millisecond or so
// until the limit. SQLite's own waiting backs off to a tenth of a second
// between tries, and a process that writes without pause beside it can
// then hold the lock at every try (on a loaded machine for the whole limit).
int WaitWhileBusy(void*, int tries) {
  thread_local std::chrono::steady_clock::time_point since;
  const auto now = std::chrono::steady_clock::now();
  if (tries == 0) since = now;
  if (now - since >= kBusyLimit) return 0;
  std::this_thread::sleep_for(std::chrono::microseconds(tries < 20 ? 200 : 1000));
  return 1;
}

}  // namespace

DbPtr OpenRegistryFile(const std::string& path, FileKind kind, bool create) {
  if (path.empty()) throw DbError{ERROR_INVALID_PARAMETER};
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) throw DbError{ErrnoToResult(errno)};
    if (!create) throw DbError{ERROR_FILE_NOT_FOUND};
    int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) throw DbError{ErrnoToResult(errno)};
    if (fd >= 0) ::close(fd);
  } else if (!S_ISREG(st.st_mode)) {
    throw DbError{ERROR_CANTOPEN};
  }

  // The store serialises every use of a connection under its own lock, so
  // the connection takes no mutex of its own.
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  DbPtr db(raw);
  if (rc != SQLITE_OK) ThrowDb(rc == SQLITE_CANTOPEN ? SQLITE_CANTOPEN : rc);
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_handler(raw, WaitWhileBusy, nullptr);
  // The file is outside input: its schema may not run anything of its own.
  sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  Exec(raw, "PRAGMA foreign_keys = ON");

  // Two processes opening a new store at once can find each other switching
  // the journal or writing the schema, which SQLite may report as busy
  // without waiting; such an open is tried again.
  for (int attempt = 0;; ++attempt) {
    try {
      PrepareFile(raw, kind, create);
      break;
    } catch (const DbError& e) {
      int primary = e.sqlite & 0xFF;
      if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || attempt >= 500) throw;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // WAL with NORMAL keeps every commit whole after a crash (FlushKey copies
  // the log into the file). Saved key files are written with full syncs.
  Exec(raw, kind == FileKind::kStore ? "PRAGMA synchronous = NORMAL" : "PRAGMA synchronous = FULL");
  return db;
}

DbPtr OpenRegistryImage(std::string_view image, FileKind kind) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(":memory:", &raw,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  DbPtr db(raw);
  if (rc != SQLITE_OK) ThrowDb(rc);
  sqlite3_extended_result_codes(raw, 1);
  // The image is outside input, as a file is.
  sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  Exec(raw, "PRAGMA foreign_keys = ON");
  if (image.empty()) {
    Transaction init(raw, Transaction::kWrite);
    CreateSchema(raw, kind);
    init.Commit();
    return db;
  }
  auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(image.size()));
  if (!copy) throw DbError{ERROR_OUTOFMEMORY, SQLITE_NOMEM};
  std::memcpy(copy, image.data(), image.size());
  // A memory database keeps no log: the image of a file in WAL mode is read
  // as one with a rollback journal (the log is not part of the image).
  if (image.size() >= 20 && copy[18] == 2 && copy[19] == 2) copy[18] = copy[19] = 1;
  rc = sqlite3_deserialize(raw, "main", copy, static_cast<sqlite3_int64>(image.size()),
                           static_cast<sqlite3_int64>(image.size()),
                           SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
  if (rc != SQLITE_OK) ThrowDb(rc);
  Transaction read(raw, Transaction::kRead);
  Validate(raw, kind);
  read.Commit();
  return db;
}

}  // namespace tk::registry
