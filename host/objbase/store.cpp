// Objects, object sets, attributes, links, arrays, filters, verbs and
// notifications on the open project file (db.cpp has the file itself).
//
// Statements are prepared once per connection (the statement cache). Inside
// a transaction (an update, a read bracket, one change) object rows are kept
// once read: nothing else can change them until the transaction ends.
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/objbase/state.h"

namespace tk::objbase::detail {
namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// LogChange applies this after each insert, so the log holds about the last ten thousand changes.
// A process that falls further behind between polls does not see the ones already dropped.
constexpr std::int64_t kChangesKept = 10000;
// The limit works in two ways: Ancestors stops climbing quietly once it has this many rows, while
// CopyTree throws, so a copy is rolled back rather than cut short.
constexpr std::size_t kMaxDepth = 1000;  // deeper trees are damaged files

// Returns the open connection. With none open it opens the file named by TK_PROJECT and never
// creates it. AUTOpenProject reports by code because it runs in its own Call, so the failure is
// thrown again here for the caller's Call to catch. Taking the lock a second time works because
// the mutex is recursive.
sqlite3* Db() {
  State& s = S();
  if (!s.db) {
    const char* env = std::getenv("TK_PROJECT");
    if (!env || !*env) throw DbFail{AUT_E_NOPROJECT, "no project is open (set TK_PROJECT)"};
    int rc = AUTOpenProject(env, 0);
    if (rc != AUT_OK) throw DbFail{rc, s.lastError};
  }
  return s.db.get();
}

// A statement of the connection's cache.
Stmt Q(const char* sql) {
  // Has to come first: the statement cache exists only while a project is open, and Db() may be
  // what opens it.
  Db();
  return Stmt(*S().statements, sql);
}

// True in a write level or a read transaction, the two states in which SQLite gives this
// connection a stable view of the file and a kept row cannot go stale.
bool InTransaction() { return S().txDepth > 0 || S().readTx; }
// Does nothing outside a transaction, since another process may change the row between two
// statements. Code that changes a row inside a transaction has to call this or Forget, or LoadRow
// hands out the old values.
void Remember(const ObjRow& r) {
  if (InTransaction()) S().rows[r.id] = r;
}
void Forget(Row id) { S().rows.erase(id); }
void ForgetAll() { S().rows.clear(); }

// Every SELECT read through this function must list id, type, parent, env, name in exactly this
// order.
ObjRow RowOf(const Stmt& q) {
  return ObjRow{q.Int(0), static_cast<int>(q.Int(1)), q.Int(2), q.Int(3), q.Text(4)};
}

// Gives nullopt for a row that does not exist. Inside a transaction a row is read from the file
// once and then served from the kept rows, so walking up the same parents many times stays cheap.
std::optional<ObjRow> LoadRow(Row id) {
  if (InTransaction()) {
    auto it = S().rows.find(id);
    if (it != S().rows.end()) return it->second;
  }
  Stmt q = Q("SELECT id, type, parent, env, name FROM objects WHERE id = ?1");
  q.Bind(1, id);
  if (!q.Step()) return std::nullopt;
  ObjRow r = RowOf(q);
  Remember(r);
  return r;
}

// The row behind an object handle; throws for a bad handle or a gone object.
ObjRow Resolve(HAUTOBJ h) {
  // A handle stores only the row id, and the row is loaded anew on each use. A rename therefore
  // shows through old handles, and a handle to a deleted object fails with AUT_E_NOTFOUND instead
  // of giving old data.
  ObjSlot* o = Get<ObjSlot>(reinterpret_cast<Id>(h));
  if (!o) throw DbFail{AUT_E_HANDLE, "invalid object handle"};
  auto r = LoadRow(o->row);
  if (!r) throw DbFail{AUT_E_NOTFOUND, "the object does not exist"};
  return *r;
}

// Fills the six numbers that identify an object: its own type and id, its parent's, and its
// environment's. Object 7 under parent 3 in environment 1 gives ids 7, 3 and 1. A root has 0, 0
// for the parent and itself as environment; a parent or environment row that is missing gives 0, 0
// as well.
void Six(const ObjRow& r, int six[6]) {
  six[0] = r.type;
  six[1] = static_cast<int>(r.id);
  six[2] = six[3] = 0;
  if (r.parent) {
    if (auto p = LoadRow(r.parent)) {
      six[2] = p->type;
      six[3] = static_cast<int>(p->id);
    }
  }
  six[4] = r.type;
  six[5] = static_cast<int>(r.id);
  if (r.env != r.id) {
    if (auto e = LoadRow(r.env)) {
      six[4] = e->type;
      six[5] = static_cast<int>(e->id);
    } else {
      six[4] = six[5] = 0;
    }
  }
}

// Returns the handle of a row within a set, making one only when none is live, so asking twice for
// an object in one set gives the same handle. An id that names no open set, 0 included, falls back
// to the handles kept for the whole process.
Id HandleIn(Id set, Row row) {
  State& s = S();
  if (SetSlot* st = Get<SetSlot>(set)) {
    auto it = st->objects.find(row);
    // The map may still name a handle whose slot is gone, so the slot is checked too; a dead entry
    // is overwritten below.
    if (it != st->objects.end() && Get<ObjSlot>(it->second)) return it->second;
    Id h = NewSlot(ObjSlot{row, set});
    Get<SetSlot>(set)->objects[row] = h;
    return h;
  }
  auto it = s.processObjects.find(row);
  if (it != s.processObjects.end() && Get<ObjSlot>(it->second)) return it->second;
  Id h = NewSlot(ObjSlot{row, 0});
  s.processObjects[row] = h;
  return h;
}

void DeliverChanges();

// ---- transactions ----------------------------------------------------------

// A write level: the outermost is a transaction that holds the file's write
// lock from its start, the ones inside are savepoints.
void BeginWrite() {
  State& s = S();
  sqlite3* db = Db();
  // A read bracket opened outside a write holds a transaction of its own, and SQLite cannot begin
  // a second one inside it. A bracket opened inside an update sets no readTx, so changes remain
  // possible there.
  if (s.txDepth == 0 && s.readTx) throw DbFail{AUT_E_UPDATE, "no change inside a read bracket"};
  // All savepoints share the name w. SQLite takes the most recent one of that name, so RELEASE and
  // ROLLBACK TO reach the innermost level without numbered names.
  Exec(db, s.txDepth == 0 ? "BEGIN IMMEDIATE" : "SAVEPOINT w");
  // Counted only after the statement succeeded, so a failed start leaves the depth as it was and
  // needs no matching EndWrite.
  ++s.txDepth;
}

// A read bracket that outlived the update it was opened in goes on in a
// read transaction of its own.
void ResumeReading() {
  State& s = S();
  // Only acts when a bracket is still counted but has no transaction of its own. If BEGIN fails
  // the bracket stays counted, but rows are no longer kept, because InTransaction is then false.
  if (s.readDepth > 0 && !s.readTx && s.db && sqlite3_exec(s.db.get(), "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK)
    s.readTx = true;
}

// Ends the innermost write level, keeping or dropping its changes.
void EndWrite(bool keep) {
  State& s = S();
  sqlite3* db = s.db.get();
  // The level counts as closed from here on, even if a statement below fails. Callers must have a
  // level open and must not call again for the same level after an exception.
  --s.txDepth;
  if (s.txDepth > 0) {
    if (keep) {
      Exec(db, "RELEASE w");
    } else {
      // ROLLBACK TO undoes the changes but leaves the savepoint on SQLite's stack, so the RELEASE
      // is needed to remove it. The kept rows go too, as they may hold names or objects that were
      // just undone.
      sqlite3_exec(db, "ROLLBACK TO w; RELEASE w", nullptr, nullptr, nullptr);
      ForgetAll();
    }
    return;
  }
  int rc = keep ? sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) : SQLITE_OK;
  // A COMMIT can fail, for instance when the file is busy, and leave the transaction open. Rolling
  // back brings SQLite in line with txDepth, which is already 0.
  if (!keep || rc != SQLITE_OK) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  ForgetAll();
  // The order matters here: an open read bracket gets its transaction back before a failed commit
  // is reported, so it continues either way. Delivery comes last, when the change is in the file
  // and handlers can no longer see it undone.
  ResumeReading();
  if (rc != SQLITE_OK) Fail(db, rc, "cannot save the change");
  if (keep) DeliverChanges();
}

// One change: all of it or nothing.
class Tx {
 public:
  // If BeginWrite throws, the object was never constructed and its destructor does not run, so no
  // level is closed that was not opened.
  Tx() { BeginWrite(); }
  ~Tx() {
    // Reached on an early return or an exception before Commit. Returning an error code from the
    // middle of a change is thus enough to undo it. Exceptions are swallowed because a destructor
    // may run while another one is in flight.
    if (open_) {
      try {
        EndWrite(false);
      } catch (...) {
      }
    }
  }
  Tx(const Tx&) = delete;
  Tx& operator=(const Tx&) = delete;
  void Commit() {
    // Cleared before EndWrite, which lowers the depth even when it throws. Otherwise the
    // destructor would end a second level, one that belongs to an outer update.
    open_ = false;
    EndWrite(true);
  }

 private:
  bool open_ = true;
};

// Adds one row to the change log, inside the caller's transaction, so the record disappears with a
// change that is rolled back. The parent and environment are looked up at this moment, which is
// why a deletion has to be logged while those rows still exist.
void LogChange(int kind, const ObjRow& r) {
  int six[6];
  Six(r, six);
  Stmt q = Q("INSERT INTO changes(kind, t, i, ut, ui, et, ei) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  q.Bind(1, kind);
  for (int i = 0; i < 6; ++i) q.Bind(i + 2, six[i]);
  q.Run();
  // Works from the number of the row just inserted: after change 10500 the rows below 500 go, and
  // 500 to 10500 remain. The insert must be the last one on the connection when the row id is
  // read.
  Stmt prune = Q("DELETE FROM changes WHERE seq < ?1");
  prune.Bind(1, sqlite3_last_insert_rowid(Db()) - kChangesKept).Run();
}

// Hands every logged change after lastSeq to the sink, including those committed by other
// processes, and returns the number of notifications sent. One change that matches two
// registrations counts as two.
int DeliverPending() {
  State& s = S();
  if (!s.db) return 0;
  struct Change {
    std::int64_t seq;
    int kind;
    int six[6];
  };
  // The changes are read completely, and the statement ended, before a handler runs, because a
  // handler may call back into the store.
  std::vector<Change> changes;
  {
    Stmt q = Q("SELECT seq, kind, t, i, ut, ui, et, ei FROM changes WHERE seq > ?1 ORDER BY seq");
    q.Bind(1, s.lastSeq);
    while (q.Step()) {
      Change c{q.Int(0), static_cast<int>(q.Int(1)), {}};
      for (int i = 0; i < 6; ++i) c.six[i] = static_cast<int>(q.Int(i + 2));
      changes.push_back(c);
    }
  }
  int delivered = 0;
  for (const Change& c : changes) {
    // Moved forward before the handlers run, so a delivery started from inside a handler does not
    // pick up this change again. It moves even when nobody is registered: a later registration
    // gets no earlier changes.
    s.lastSeq = c.seq;
    auto regs = s.registrations;  // a handler may (un)register
    for (const Registration& r : regs) {
      // A registration matches on the object's own type and on the id of its environment.
      if (r.type != c.six[0] || r.env != c.six[5] || !s.sink) continue;
      NotifySlot n;
      std::copy(c.six, c.six + 6, n.six);
      // The notification handle lives only for the duration of this call. A handler has to read it
      // with AUTGetNotifyObject before it returns, as the slot is erased right after, also when
      // the handler threw.
      Id h = NewSlot(n);
      try {
        s.sink->Notify(r.window, c.kind, reinterpret_cast<HAUTNOTIFY>(h));
      } catch (...) {
      }
      s.slots.erase(h);
      ++delivered;
    }
  }
  return delivered;
}

void DeliverChanges() {
  try {
    DeliverPending();
  } catch (...) {
    // The change is committed; a failed delivery must not turn it into a failure.
  }
}

// ---- project ------------------------------------------------------------------

void DropHandles() {
  // Removes what refers to rows of the file being closed: object handles, sets, arrays and
  // registrations. Left behind, they would name whatever rows have the same ids in the next file.
  // Other slots, filters among them, survive a change of project.
  State& s = S();
  for (auto it = s.slots.begin(); it != s.slots.end();) {
    if (std::holds_alternative<ObjSlot>(it->second) || std::holds_alternative<SetSlot>(it->second) ||
        std::holds_alternative<ArraySlot>(it->second))
      it = s.slots.erase(it);
    else
      ++it;
  }
  s.processObjects.clear();
  s.currentSet = 0;
  s.registrations.clear();
}

// The change descriptor watches the open project's folder, where every
// commit of any process writes.
void WatchProjectFolder() {
  State& s = S();
  // There is nothing to watch until AUTGetNotifyWaitHandle has made the descriptor; it calls this
  // function again itself.
  if (s.changeFd < 0) return;
  if (s.changeWatch >= 0) ::inotify_rm_watch(s.changeFd, s.changeWatch);
  s.changeWatch = -1;
  if (s.path.empty()) return;
  const std::string::size_type slash = s.path.rfind('/');
  // The folder part of the path: "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : s.path.substr(0, slash);
  s.changeWatch = ::inotify_add_watch(s.changeFd, folder.c_str(), IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE);
}

// Reads what the change descriptor has, so that it waits again.
void DrainProjectChanges() {
  State& s = S();
  if (s.changeFd < 0) return;
  alignas(inotify_event) char buffer[4096];
  // The descriptor is non-blocking, so read returns -1 once the queue is empty and ends the loop.
  // The events are thrown away: they only say that something was written, and DeliverPending finds
  // out what from the change log.
  while (::read(s.changeFd, buffer, sizeof buffer) > 0) {
  }
}

// Returns the state to no open project, also from the middle of a transaction, whose changes are
// lost. Calling it with nothing open is harmless.
void Close() {
  State& s = S();
  if (s.db && (s.txDepth || s.readTx)) sqlite3_exec(s.db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
  s.txDepth = s.updateDepth = s.readDepth = 0;
  s.transactions.clear();
  s.readTx = false;
  ForgetAll();
  // The statements go before the connection, as SQLite cannot fully close a connection that still
  // has prepared statements.
  s.statements.reset();
  s.db.reset();
  // Cleared before WatchProjectFolder, which then only removes the old watch and sets no new one.
  s.path.clear();
  WatchProjectFolder();
  DropHandles();
}

// Makes `db` the open project.
void Install(tk::sqlite::DbPtr db, const std::string& path) {
  // Expects Close to have run. The log is queried through local objects first, so if that fails
  // nothing has been installed and the state still says that no project is open.
  State& s = S();
  auto statements = std::make_unique<tk::sqlite::Cache>(db.get());
  {
    Stmt q(*statements, "SELECT coalesce(max(seq), 0) FROM changes");
    // Starting at the newest change means that only what happens after opening is delivered, not
    // the history the file carries.
    s.lastSeq = q.Step() ? q.Int(0) : 0;
  }
  s.db = std::move(db);
  s.statements = std::move(statements);
  s.path = path;
  s.lastError.clear();
  WatchProjectFolder();
}

int Fails(const DbFail& f) {
  S().lastError = f.what;
  return f.code;
}

// Runs one call under the lock; a failure leaves its reason for LastError.
template <class F>
int Call(F&& f) {
  // The inner try sits inside the lock, so lastError is written while the mutex is held. The outer
  // one stops everything else, such as a failed allocation, from crossing the C interface; that
  // gives AUT_E_IO and leaves lastError alone. Calls may nest because the mutex is recursive.
  try {
    Lock lock(S().mutex);
    try {
      int rc = f();
      // Only results whose upper half is 0xFFDE are looked up as error codes. A plain -1 has the
      // upper half 0xFFFF and leaves lastError unchanged, so functions that return -1 for "nothing
      // there" record no reason.
      if (rc < 0 && (static_cast<unsigned>(rc) & 0xFFFF0000u) == 0xFFDE0000u) S().lastError = tk::objbase::ResultText(rc);
      return rc;
    } catch (const DbFail& e) {
      return Fails(e);
    }
  } catch (...) {
    return AUT_E_IO;
  }
}

// The counterpart of Call for functions that return a handle. Null can mean failure or simply
// nothing found; lastError is written only when a DbFail was thrown, so it may hold an older
// reason after a plain null.
template <class T, class F>
T* CallH(F&& f) {
  try {
    Lock lock(S().mutex);
    try {
      return reinterpret_cast<T*>(f());
    } catch (const DbFail& e) {
      Fails(e);
      return nullptr;
    }
  } catch (...) {
    return nullptr;
  }
}

// ---- the object tree ---------------------------------------------------------

bool NameTaken(Row parent, int type, const std::string& name, Row except) {
  // Names are unique per parent and type, so a source and a block under one parent may share a
  // name. Unnamed objects may repeat freely. `except` leaves out the object being renamed; 0
  // leaves out none.
  if (name.empty()) return false;
  Stmt q = Q("SELECT 1 FROM objects WHERE parent = ?1 AND type = ?2 AND name = ?3 AND id <> ?4 LIMIT 1");
  q.Bind(1, parent).Bind(2, type).Bind(3, std::string_view(name)).Bind(4, except);
  return q.Step();
}

// Adds one row in the caller's transaction and returns its id. The environment is taken from the
// parent. No change is logged here, because CopyTree logs only after the contents and children are
// in place.
Row Insert(int type, Row parent, const std::string& name) {
  Row env = 0;
  if (parent) {
    auto p = LoadRow(parent);
    if (!p) throw DbFail{AUT_E_NOTFOUND, "the parent does not exist"};
    env = p->env;
  }
  if (NameTaken(parent, type, name, 0)) throw DbFail{AUT_E_EXISTS, "an object named \"" + name + "\" exists already"};
  Stmt q = Q("INSERT INTO objects(type, parent, env, name) VALUES(?1, ?2, ?3, ?4)");
  q.Bind(1, type).Bind(2, parent).Bind(3, env).Bind(4, std::string_view(name)).Run();
  Row id = sqlite3_last_insert_rowid(Db());
  // A root is its own environment, but its id is known only after the insert, hence the second
  // statement. A root stored as row 1 gets env 1, and everything created below it inherits that 1.
  if (!parent) {
    Stmt u = Q("UPDATE objects SET env = id WHERE id = ?1");
    u.Bind(1, id).Run();
    env = id;
  }
  Remember(ObjRow{id, type, parent, env, name});
  return id;
}

// The object and everything below it; UNION stops at cycles of a damaged file.
std::vector<Row> Subtree(Row root) {
  // The root is part of the result, even when no such object exists, since it enters the query as
  // a plain value.
  Stmt q = Q("WITH RECURSIVE sub(id) AS (SELECT ?1 UNION SELECT o.id FROM objects o JOIN sub ON o.parent = sub.id)"
             " SELECT id FROM sub");
  q.Bind(1, root);
  std::vector<Row> rows;
  while (q.Step()) rows.push_back(q.Int(0));
  return rows;
}

// Direct children in id order. The condition on id leaves out an object that is its own parent,
// which would otherwise send CopyTree into itself. The ids are returned as a finished list, so
// callers can delete or insert while they go through it.
std::vector<Row> Children(Row parent) {
  Stmt q = Q("SELECT id FROM objects WHERE parent = ?1 AND id <> ?1 ORDER BY id");
  q.Bind(1, parent);
  std::vector<Row> rows;
  while (q.Step()) rows.push_back(q.Int(0));
  return rows;
}

// The rows above `row`, nearest first; ends at a root, a missing parent or
// (in a damaged file) the first row seen twice, which sets `cycle`.
std::vector<ObjRow> Ancestors(const ObjRow& row, bool* cycle = nullptr) {
  std::vector<ObjRow> up;
  auto seen = [&](Row id) {
    return id == row.id || std::any_of(up.begin(), up.end(), [&](const ObjRow& p) { return p.id == id; });
  };
  Row parent = row.parent;
  // With parents 5 to 6, 6 to 7 and 7 back to 6, a start at 5 collects 6 and 7 and then stops,
  // because 6 was seen before.
  for (; parent && up.size() < kMaxDepth && !seen(parent);) {
    auto p = LoadRow(parent);
    if (!p) break;
    up.push_back(std::move(*p));
    parent = up.back().parent;
  }
  // A walk that ended at a root has parent 0, and one that ended at a missing row has a parent not
  // yet seen; neither counts as a cycle.
  if (cycle) *cycle = parent && seen(parent);
  return up;
}

// Objects whose parents form a cycle belong to no tree: a damaged file,
// reported rather than leaving them out of every list.
[[noreturn]] void ParentCycle(const std::vector<Row>& rows) {
  std::string which;
  for (std::size_t i = 0; i < rows.size() && i < 5; ++i) which += (i ? ", #" : "#") + std::to_string(rows[i]);
  if (rows.size() > 5) which += ", ...";
  throw DbFail{AUT_E_BADPROJECT, "damaged project file: the parents of objects form a cycle (" + which + ")"};
}

// True when `row` lies below `ancestor`.
bool Below(const ObjRow& row, Row ancestor) {
  // The row itself does not count as being below itself; InSubtree adds that case.
  for (const ObjRow& p : Ancestors(row))
    if (p.id == ancestor) return true;
  return false;
}

// Deletes an object with all it contains, inside the caller's transaction. Every deletion is
// logged before the first row goes, since Six needs the parent and environment rows to be there
// still. The log runs through Subtree's list backwards.
void DeleteTree(Row root) {
  std::vector<Row> rows = Subtree(root);
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    if (auto r = LoadRow(*it)) LogChange(AUT_NOTIFY_DELETED, *r);
  }
  for (Row id : rows) {
    // Links are removed in both directions, so no object elsewhere keeps a link to a deleted row.
    for (const char* sql : {"DELETE FROM attrs WHERE obj = ?1", "DELETE FROM uattrs WHERE obj = ?1",
                            "DELETE FROM links WHERE src = ?1", "DELETE FROM links WHERE dst = ?1"}) {
      Stmt q = Q(sql);
      q.Bind(1, id).Run();
    }
  }
  for (Row id : rows) {
    Stmt q = Q("DELETE FROM objects WHERE id = ?1");
    q.Bind(1, id).Run();
    Forget(id);
  }
}

// Copies attributes, user attributes and outgoing links. Links that point at the source stay with
// the source, and a copied link still points at its first target, even if that target is copied
// along in the same tree. Logs nothing.
void CopyContents(Row from, Row to) {
  Stmt a = Q("INSERT OR REPLACE INTO attrs(obj, id, kind, val) SELECT ?2, id, kind, val FROM attrs WHERE obj = ?1");
  a.Bind(1, from).Bind(2, to).Run();
  Stmt u = Q("INSERT OR REPLACE INTO uattrs(obj, name, value) SELECT ?2, name, value FROM uattrs WHERE obj = ?1");
  u.Bind(1, from).Bind(2, to).Run();
  Stmt l = Q("INSERT OR IGNORE INTO links(src, dst, kind) SELECT ?2, dst, kind FROM links WHERE src = ?1");
  l.Bind(1, from).Bind(2, to).Run();
}

// Copies depth first: insert the object, copy its contents, then its children. The copy is logged
// last, so listeners hear of children before their parent. The target must not lie inside the
// source, or the copy would keep finding its own new objects; callers check this with InSubtree.
Row CopyTree(Row from, Row parent, int depth) {
  if (static_cast<std::size_t>(depth) > kMaxDepth) throw DbFail{AUT_E_BADPROJECT, "object tree too deep"};
  auto r = LoadRow(from);
  if (!r) throw DbFail{AUT_E_NOTFOUND, "the object does not exist"};
  Row id = Insert(r->type, parent, r->name);
  CopyContents(from, id);
  for (Row child : Children(from)) CopyTree(child, id, depth + 1);
  if (auto c = LoadRow(id)) LogChange(AUT_NOTIFY_CREATED, *c);
  return id;
}

// True when `candidate` is `root` or lies below it.
bool InSubtree(Row root, Row candidate) {
  if (root == candidate) return true;
  auto c = LoadRow(candidate);
  return c && Below(*c, root);
}

void Touch(const ObjRow& r) { LogChange(AUT_NOTIFY_CHANGED, r); }

// ---- attributes ---------------------------------------------------------

constexpr int kByte = 1, kShort = 2, kLong = 3, kString = 4, kStamp = 5, kBinary = 6;

// The order of the kinds carries meaning: up to kLong the value is in `number`, above it in
// `bytes`. The comparisons with kLong throughout the code depend on this.
struct AttrValue {
  int kind = 0;
  std::int64_t number = 0;
  std::string bytes;
};

std::optional<AttrValue> ReadAttr(Row obj, int id) {
  Stmt q = Q("SELECT kind, val FROM attrs WHERE obj = ?1 AND id = ?2");
  q.Bind(1, obj).Bind(2, id);
  if (!q.Step()) return std::nullopt;
  AttrValue v;
  v.kind = static_cast<int>(q.Int(0));
  // SQLite does not force a column to one type, so the stored kind decides between number and
  // bytes, and the actual column type only decides how the bytes are fetched.
  if (v.kind <= kLong)
    v.number = q.Int(1);
  else
    v.bytes = q.Type(1) == SQLITE_BLOB ? q.Blob(1) : q.Text(1);
  return v;
}

// The one way attributes are written. `number` is used for kinds up to kLong, `data` and `size`
// for the others. The object is resolved inside the transaction, so it cannot be deleted by
// another process between the check and the write.
int SetAttrImpl(HAUTOBJ h, int id, int kind, std::int64_t number, const void* data, std::size_t size) {
  Tx tx;
  ObjRow r = Resolve(h);
  // The name is a column of the object row, not an entry in attrs, and has to stay unique among
  // its siblings. An empty name passes, because NameTaken ignores it.
  if (id == AUT_ATTR_NAME) {
    if (kind != kString) throw DbFail{AUT_E_ATTRTYPE, "the name is a text"};
    std::string name(static_cast<const char*>(data), size);
    if (NameTaken(r.parent, r.type, name, r.id)) throw DbFail{AUT_E_EXISTS, "an object named \"" + name + "\" exists already"};
    Stmt q = Q("UPDATE objects SET name = ?2 WHERE id = ?1");
    q.Bind(1, r.id).Bind(2, std::string_view(name)).Run();
    r.name = name;
    // Without this, LoadRow would go on giving the old name until the surrounding update ends.
    Remember(r);
    LogChange(AUT_NOTIFY_RENAMED, r);
    tx.Commit();
    return AUT_OK;
  }
  // Replaces an existing value together with its kind, so writing a text over a number turns the
  // attribute into a text.
  Stmt q = Q("INSERT OR REPLACE INTO attrs(obj, id, kind, val) VALUES(?1, ?2, ?3, ?4)");
  q.Bind(1, r.id).Bind(2, id).Bind(3, kind);
  if (kind <= kLong)
    q.Bind(4, number);
  else if (kind == kString)
    q.Bind(4, std::string_view(static_cast<const char*>(data), size));
  else
    q.BindBlob(4, data, size);
  q.Run();
  Touch(r);
  tx.Commit();
  return AUT_OK;
}

// Any integer kind is accepted if the value fits the range asked for. A long attribute holding 200
// can be read as a byte, while one holding 300 gives AUT_E_ATTRTYPE. `out` is written only on
// success.
int GetIntAttr(HAUTOBJ h, int id, std::int64_t lo, std::int64_t hi, std::int64_t* out) {
  ObjRow r = Resolve(h);
  auto v = ReadAttr(r.id, id);
  if (!v) return AUT_E_NOATTR;
  if (v->kind > kLong) return AUT_E_ATTRTYPE;
  if (v->number < lo || v->number > hi) return AUT_E_ATTRTYPE;
  *out = v->number;
  return AUT_OK;
}

// The text that filters compare with: numbers in decimal, so 15 becomes "15", and texts as they
// are. Timestamps and binary values have no text and count as missing.
std::optional<std::string> TextOf(const ObjRow& r, int id) {
  if (id == AUT_ATTR_NAME) return r.name;
  auto v = ReadAttr(r.id, id);
  if (!v) return std::nullopt;
  if (v->kind <= kLong) return std::to_string(v->number);
  if (v->kind == kString) return v->bytes;
  return std::nullopt;
}

// Folds byte by byte, so characters of several bytes in UTF-8 are not folded and match only when
// their case is the same.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Evaluates the items strictly from left to right, without precedence: a, OR b, AND c means (a or
// b) and c. The `combine` of the first item is ignored. A missing or empty filter passes
// everything. Where the text comes from is left to `textOf`, so objects and raw records share
// these rules.
template <class TextFn>
bool PassesWith(const FilterSlot* f, TextFn textOf) {
  if (!f || f->items.empty()) return true;
  bool result = true;
  bool first = true;
  for (const FilterItem& item : f->items) {
    auto text = textOf(item.attribute);
    bool m;
    if (!text) {
      // An object without the attribute satisfies "not equal" and fails the other comparisons.
      m = item.op == 2;
    } else {
      std::string a = *text, b = item.value;
      // Both sides are cut. With a length of 3, "Motor" and "Motion" both become "Mot" and are
      // equal. A length of 0 compares whole texts.
      if (item.maxLength > 0) {
        a = a.substr(0, static_cast<std::size_t>(item.maxLength));
        b = b.substr(0, static_cast<std::size_t>(item.maxLength));
      }
      // The operations are 2 not equal, 3 starts with, 4 equal without regard to case, 5 contains,
      // and otherwise equal. An empty value satisfies both 3 and 5 for each text.
      switch (item.op) {
        case 2: m = a != b; break;
        case 3: m = a.compare(0, b.size(), b) == 0; break;
        case 4: m = Lower(a) == Lower(b); break;
        case 5: m = a.find(b) != std::string::npos; break;
        default: m = a == b; break;
      }
    }
    if (first)
      result = m;
    else
      result = item.combine == 1 ? (result || m) : (result && m);
    first = false;
  }
  return result;
}

bool Passes(const ObjRow& r, const FilterSlot* f) {
  return PassesWith(f, [&](int id) { return TextOf(r, id); });
}

// ---- block data records -------------------------------------------------------------
// Records of a block's reference data are binary attributes of their
// objects; the using block's kind and number are read from the record.
struct RecordForm {
  // `kindAt` and `numberAt` are byte offsets into the record: the block kind takes one byte and
  // the block number two.
  int type, attribute, kindAt, numberAt;
};
constexpr RecordForm kRecordForms[] = {
    {AUT_TYPE_XREF_RECORD, AUT_ATTR_XREF_RECORD, 7, 8},
    {AUT_TYPE_CALL_RECORD, AUT_ATTR_CALL_RECORD, 0, 2},
    {AUT_TYPE_BLOCK_HEADER_RECORD, AUT_ATTR_BLOCK_HEADER_RECORD, 0, 2},
};
constexpr std::size_t kXrefRecordSize = 36;

const RecordForm* FormOf(int type) {
  for (const RecordForm& f : kRecordForms)
    if (f.type == type) return &f;
  return nullptr;
}

std::optional<std::string> RecordOf(const ObjRow& r, const RecordForm& form) {
  auto v = ReadAttr(r.id, form.attribute);
  if (!v || v->kind != kBinary) return std::nullopt;
  return v->bytes;
}

// Reads an unsigned number with its lowest byte first. The bytes 0x34 0x12 at width 2 give 0x12,
// then 0x12 shifted up and joined with 0x34, so 0x1234. Nothing is checked here: the caller must
// know that the record reaches to at + width.
unsigned Field(const std::string& record, int at, int width) {
  unsigned value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(record[at + i]);
  return value;
}

bool OfBlock(const ObjRow& r, int kind, int number) {
  const RecordForm* form = FormOf(r.type);
  if (!form) return false;
  auto record = RecordOf(r, *form);
  // The number follows the kind in each of the forms, so a record long enough for the number is
  // long enough for both. A shorter record belongs to no block and is passed over without an
  // error.
  if (!record || record->size() < static_cast<std::size_t>(form->numberAt + 2)) return false;
  return static_cast<int>(Field(*record, form->kindAt, 1)) == kind &&
         static_cast<int>(Field(*record, form->numberAt, 2)) == number;
}

// The filter's view of a cross-reference record.
std::optional<std::string> RecordText(const std::string& record, int attribute) {
  struct At {
    int attribute, offset, width;
  };
  static constexpr At kFields[] = {{AUT_ATTR_XREF_AREA, 0, 1},         {AUT_ATTR_XREF_WIDTH, 1, 1},
                                   {AUT_ATTR_XREF_BYTE, 4, 2},         {AUT_ATTR_XREF_BIT, 6, 1},
                                   {AUT_ATTR_XREF_DB, 2, 2},           {AUT_ATTR_XREF_BLOCK_KIND, 7, 1},
                                   {AUT_ATTR_XREF_BLOCK_NUMBER, 8, 2}, {AUT_ATTR_XREF_ACCESS, 10, 1}};
  // The last byte read is at offset 10, well within the record size that AUTReadDBRecords demands
  // first. An attribute not in the table counts as missing, so only a "not equal" item can match
  // it.
  for (const At& f : kFields)
    if (f.attribute == attribute) return std::to_string(Field(record, f.offset, f.width));
  return std::nullopt;
}

// A name every match must have: an item "name equal" (whole names) of a
// filter whose items are all ANDed.
const std::string* NameKey(const FilterSlot* f) {
  // Lets Search fetch candidates by name instead of reading a whole tree. The result points into
  // the filter, so it is valid only as long as that filter is neither changed nor destroyed.
  if (!f || f->items.empty()) return nullptr;
  // With a single OR an object could pass under a different name, and the shortcut would lose it.
  // The first item's `combine` plays no part, so the check starts at 1.
  for (std::size_t i = 1; i < f->items.size(); ++i)
    if (f->items[i].combine != 0) return nullptr;
  for (const FilterItem& item : f->items) {
    // A cut comparison still means the whole name if the value is shorter than the limit. "Pump"
    // with limit 5 rejects "Pump2", but with limit 4 it accepts it, and a lookup by exact name
    // would then miss objects.
    bool whole = item.maxLength == 0 || item.value.size() < static_cast<std::size_t>(item.maxLength);
    if (item.attribute == AUT_ATTR_NAME && item.op == 1 && whole) return &item.value;
  }
  return nullptr;
}

// Every object of the environment whose root is `root` lies in the root's
// tree of `treeSize` objects (the root counted), unless parents form a cycle.
void CheckTree(const ObjRow& root, std::int64_t treeSize) {
  Stmt count = Q("SELECT count(*) FROM objects WHERE env = ?1");
  count.Bind(1, root.id);
  // The cheap test: if the count matches the tree, nothing lies outside. The search below for the
  // objects outside runs only when there are more.
  if (!count.Step() || count.Int(0) <= treeSize) return;
  Stmt q =
      Q("WITH RECURSIVE sub(id) AS (SELECT ?1 UNION SELECT o.id FROM objects o JOIN sub ON o.parent = sub.id)"
        " SELECT id, type, parent, env, name FROM objects WHERE env = ?1 AND id NOT IN sub ORDER BY id");
  q.Bind(1, root.id);
  std::vector<ObjRow> outside;
  while (q.Step()) outside.push_back(RowOf(q));
  std::vector<Row> cycle;
  for (const ObjRow& r : outside) {
    bool loops = false;
    Ancestors(r, &loops);
    // An object outside the tree merely because its parent row is missing is not reported; only
    // those whose way up ends in a loop are.
    if (loops) cycle.push_back(r.id);
  }
  if (!cycle.empty()) ParentCycle(cycle);
}

// Objects of `type` (0 any) below container (every object for null) that
// pass the filter, in id order. A name in the filter is looked up by index.
std::vector<Row> Search(int type, HAUTOBJ container, HAUTFILTER filter) {
  // A copy of the filter is used throughout, so the name that NameKey points to stays in place for
  // the whole search.
  FilterSlot copy;
  if (filter) {
    FilterSlot* f = Get<FilterSlot>(reinterpret_cast<Id>(filter));
    if (!f) throw DbFail{AUT_E_HANDLE, "invalid filter handle"};
    copy = *f;
  }
  std::optional<ObjRow> c;
  if (container) c = Resolve(container);
  std::vector<ObjRow> candidates;
  auto collect = [&](Stmt& q) {
    while (q.Step()) candidates.push_back(RowOf(q));
  };
  // By name, the candidates come from the whole file, and the container is checked afterwards by
  // climbing from each one. Usually few objects share a name, so this beats walking down the tree.
  if (const std::string* name = NameKey(&copy)) {
    Stmt q = Q(type ? "SELECT id, type, parent, env, name FROM objects WHERE name = ?1 AND type = ?2 ORDER BY id"
                    : "SELECT id, type, parent, env, name FROM objects WHERE name = ?1 ORDER BY id");
    q.Bind(1, std::string_view(*name));
    if (type) q.Bind(2, type);
    collect(q);
    if (c) {
      std::vector<Row> cycle;
      auto outside = [&](const ObjRow& r) {
        bool loops = false;
        // Ancestors leaves out the object itself, so a container is never found inside itself. An
        // object that reaches neither the container nor a root because its parents loop is noted,
        // to be reported.
        for (const ObjRow& p : Ancestors(r, &loops))
          if (p.id == c->id) return false;
        if (loops) cycle.push_back(r.id);
        return true;
      };
      candidates.erase(std::remove_if(candidates.begin(), candidates.end(), outside), candidates.end());
      if (!cycle.empty()) ParentCycle(cycle);
    }
  } else if (c && c->parent == 0 && c->env == c->id) {
    // Below an environment's root (a project): its tree's size comes first
    // (in a row of id 0), to be held against the objects of the environment.
    Stmt q =
        Q("WITH RECURSIVE sub(id) AS MATERIALIZED"
          " (SELECT ?1 UNION SELECT o.id FROM objects o JOIN sub ON o.parent = sub.id)"
          " SELECT 0, count(*), 0, 0, '' FROM sub"
          " UNION ALL SELECT o.id, o.type, o.parent, o.env, o.name FROM sub JOIN objects o ON o.id = sub.id"
          " WHERE o.id <> ?1 AND (?2 = 0 OR o.type = ?2) ORDER BY 1");
    q.Bind(1, c->id).Bind(2, type);
    // The size row has id 0 and real ids are larger, so sorting by the first column puts it in
    // front. This step takes it off, and collect then sees only real objects. For a root with two
    // children it holds 3, since the root is counted and the type is not applied to it.
    if (!q.Step()) throw DbFail{AUT_E_BADPROJECT, "damaged project file"};
    CheckTree(*c, q.Int(1));
    collect(q);
  } else if (c) {
    // Below an ordinary object there is no stored total to compare with, so no check for cycles is
    // made; UNION alone makes the walk end.
    Stmt q = Q(type ? "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION SELECT o.id FROM objects o JOIN sub ON o.parent = sub.id)"
                      " SELECT o.id, o.type, o.parent, o.env, o.name FROM sub JOIN objects o ON o.id = sub.id"
                      " WHERE o.id <> ?1 AND o.type = ?2 ORDER BY o.id"
                    : "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION SELECT o.id FROM objects o JOIN sub ON o.parent = sub.id)"
                      " SELECT o.id, o.type, o.parent, o.env, o.name FROM sub JOIN objects o ON o.id = sub.id"
                      " WHERE o.id <> ?1 ORDER BY o.id");
    q.Bind(1, c->id);
    if (type) q.Bind(2, type);
    collect(q);
  } else {
    Stmt q = Q(type ? "SELECT id, type, parent, env, name FROM objects WHERE type = ?1 ORDER BY id"
                    : "SELECT id, type, parent, env, name FROM objects ORDER BY id");
    if (type) q.Bind(1, type);
    collect(q);
  }
  std::vector<Row> found;
  for (const ObjRow& r : candidates) {
    // Kept before filtering, so that inside a transaction the later LoadRow of a found object
    // needs no further query.
    Remember(r);
    if (Passes(r, &copy)) found.push_back(r.id);
  }
  return found;
}

ArraySlot& ArrayOf(HAUTARRAY a) {
  ArraySlot* s = Get<ArraySlot>(reinterpret_cast<Id>(a));
  if (!s) throw DbFail{AUT_E_HANDLE, "invalid array handle"};
  return *s;
}

SetSlot& SetOf(HAUTSET set) {
  SetSlot* s = Get<SetSlot>(reinterpret_cast<Id>(set));
  if (!s) throw DbFail{AUT_E_HANDLE, "invalid object set handle"};
  return *s;
}

// Finds the row by its id and then demands that all six numbers agree. An id that exists under a
// different parent or environment gives null without an error. For a root the caller has to pass
// 0, 0 as the unit.
HAUTOBJ GetInSet(Id set, const int want[6]) {
  auto r = LoadRow(want[1]);
  if (!r || r->type != want[0]) return nullptr;
  int six[6];
  Six(*r, six);
  if (!std::equal(six, six + 6, want)) return nullptr;
  return reinterpret_cast<HAUTOBJ>(HandleIn(set, r->id));
}

// Joins the names from the root down with "/", for example "Plant/Blocks/Pump". Names are not
// escaped, and an unnamed object leaves an empty step, so the result is for display and not a
// unique key.
std::string PathOf(const ObjRow& r) {
  std::string path;
  std::vector<ObjRow> up = Ancestors(r);
  for (auto it = up.rbegin(); it != up.rend(); ++it) path += it->name + "/";
  return path + r.name;
}

}  // namespace
}  // namespace tk::objbase::detail

using namespace tk::objbase::detail;

extern "C" {

// ---- project ------------------------------------------------------------

int AUTOpenProject(const char* path, int flags) {
  return Call([&] {
    State& s = S();
    if (!path || !*path) throw DbFail{AUT_E_ARG, "no project file named"};
    // Checked before anything is closed, so a refused call leaves the current project and its
    // handles as they are.
    if (s.txDepth || s.readDepth) throw DbFail{AUT_E_UPDATE, "an update or read bracket is still open"};
    // The old project is closed before the new file is tried. If opening fails, no project is open
    // afterwards and the earlier object handles are gone.
    Close();
    try {
      Install(OpenProjectFile(path, (flags & AUT_OPEN_CREATE) != 0), path);
    } catch (const DbFail& f) {
      throw DbFail{f.code, std::string(path) + ": " + f.what};
    }
    return AUT_OK;
  });
}

int AUTCloseProject(void) {
  return Call([] {
    Close();
    return AUT_OK;
  });
}

// The project a physical path names: the one open in the process, or, when
// none is open, that file opened as the process's project (never created).
// A process works on one project at a time, so a path that names another
// file than the open project reaches nothing.
HAUTOBJ AUTOpenEnvironment(int envType, const char* path) {
  return CallH<AUTObject_>([&]() -> Id {
    if (envType != AUT_TYPE_PROJECT) throw DbFail{AUT_E_ARG, "only projects are environments"};
    if (!path || !*path) throw DbFail{AUT_E_ARG, "no project file named"};
    State& s = S();
    if (!s.db) {
      const int rc = AUTOpenProject(path, 0);
      if (rc != AUT_OK) throw DbFail{rc, s.lastError};
    } else {
      std::error_code ec;
      // Compares the files themselves, not the spelling, so a relative path or a link to the open
      // file is accepted. A path that cannot be examined counts as a different file.
      if (!std::filesystem::equivalent(s.path, path, ec) || ec)
        throw DbFail{AUT_E_NOTFOUND, std::string(path) + ": another project is open in this process"};
    }
    const std::vector<Row> roots = Search(AUT_TYPE_PROJECT, nullptr, nullptr);
    if (roots.empty()) throw DbFail{AUT_E_NOTFOUND, std::string(path) + ": the file holds no project"};
    // Search returns ids in ascending order, so of several projects in one file the one with the
    // lowest id is taken.
    return HandleIn(s.currentSet, roots.front());
  });
}

int AUTRegisterApp(void) {
  return Call([] {
    State& s = S();
    const char* env = std::getenv("TK_PROJECT");
    // Without TK_PROJECT the call still succeeds and the project can be opened later. An open that
    // fails returns before the count goes up, so it must not be paired with AUTUnregisterApp.
    if (!s.db && env && *env) {
      int rc = AUTOpenProject(env, 0);
      if (rc != AUT_OK) return rc;
    }
    ++s.apps;
    return AUT_OK;
  });
}

int AUTUnregisterApp(void) {
  return Call([] {
    if (S().apps > 0) --S().apps;
    return AUT_OK;
  });
}

// ---- object sets ----------------------------------------------------------

HAUTSET AUTOpenObjectSet(int mode) {
  return CallH<AUTSet_>([&] {
    if (mode != AUT_SET_WORKING && mode != AUT_SET_PROJECT) throw DbFail{AUT_E_ARG, "object set mode must be 1 or 3"};
    // The project has to be open before the slot is made: opening one later runs Close, whose
    // DropHandles would remove the new set again.
    Db();
    return NewSlot(SetSlot{mode, {}});
  });
}

int AUTOSCloseObjectSet(HAUTSET set) {
  return Call([&] {
    Id id = reinterpret_cast<Id>(set);
    SetSlot& st = SetOf(set);
    // The set owns the object handles made in it, so they become invalid with it. Arrays that
    // still list them keep the dead ids. The set's own slot goes only after the loop, because `st`
    // refers into it.
    for (auto& [row, h] : st.objects) S().slots.erase(h);
    S().slots.erase(id);
    if (S().currentSet == id) S().currentSet = 0;
    return AUT_OK;
  });
}

int AUTCloseObjectSet(HAUTSET set) { return AUTOSCloseObjectSet(set); }

int AUTSetCurrentObjectSet(HAUTSET set) {
  return Call([&] {
    // A null set is allowed and selects the handles of the whole process; any other value must be
    // an open set.
    if (set) SetOf(set);
    S().currentSet = reinterpret_cast<Id>(set);
    return AUT_OK;
  });
}

HAUTSET AUTGetCurrentObjectSet(void) {
  return CallH<AUTSet_>([] { return S().currentSet; });
}

HAUTOBJ AUTOSEnterObjectSet(HAUTSET set, HAUTOBJ object) {
  return CallH<AUTObject_>([&] {
    SetOf(set);
    ObjRow r = Resolve(object);
    return HandleIn(reinterpret_cast<Id>(set), r.id);
  });
}

HAUTOBJ AUTOSGetObject(HAUTSET set, int objType, int objId, int unitType, int unitId, int envType, int envId) {
  return CallH<AUTObject_>([&] {
    SetOf(set);
    int want[6] = {objType, objId, unitType, unitId, envType, envId};
    return reinterpret_cast<Id>(GetInSet(reinterpret_cast<Id>(set), want));
  });
}

HAUTOBJ AUTGetObject(int objType, int objId, int unitType, int unitId, int envType, int envId) {
  return CallH<AUTObject_>([&] {
    int want[6] = {objType, objId, unitType, unitId, envType, envId};
    return reinterpret_cast<Id>(GetInSet(S().currentSet, want));
  });
}

int AUTOSSaveObjectSet(HAUTSET set, int mode) {
  return Call([&] {
    SetOf(set);
    // Every change is committed already, or is kept with the transaction
    // the save is in; only an update bracket may still undo it.
    const State& s = S();
    // Compares with the number of updates that were open when the innermost transaction began. A
    // transaction begun inside one update recorded 1, so with 1 still open the save is fine, and
    // with 2 it is refused.
    if (s.updateDepth > (s.transactions.empty() ? 0 : s.transactions.back().second))
      throw DbFail{AUT_E_UPDATE, "an update is still open"};
    return AUT_OK;
  });
}

int AUTOSReloadObjectSet(HAUTSET set, int flags) {
  return Call([&] {
    // Handles hold no object data, so nothing has to be fetched again. The call only reports
    // whether an object of the set has been deleted; the remaining handles stay usable.
    SetSlot st = SetOf(set);
    int rc = AUT_OK;
    for (auto& [row, h] : st.objects)
      if (!LoadRow(row)) rc = AUT_E_NOTFOUND;
    return rc;
  });
}

HAUTSET AUTGetObjectsObjectSet(HAUTOBJ object) {
  return CallH<AUTSet_>([&] {
    ObjSlot* o = Get<ObjSlot>(reinterpret_cast<Id>(object));
    if (!o) throw DbFail{AUT_E_HANDLE, "invalid object handle"};
    // An object handle that belongs to the process and not to a set gives null here, without an
    // error being recorded.
    return o->set;
  });
}

// ---- identity ----------------------------------------------------------------

static int SixOf(HAUTOBJ object, int index) {
  try {
    Lock lock(S().mutex);
    try {
      ObjRow r = Resolve(object);
      // Type and id come from the object's own row, so the parent and environment are not loaded
      // for them. Any failure gives 0 and leaves the reason in lastError.
      if (index == 0) return r.type;
      if (index == 1) return static_cast<int>(r.id);
      int six[6];
      Six(r, six);
      return six[index];
    } catch (const DbFail& f) {
      Fails(f);
    }
  } catch (...) {
  }
  return 0;
}

int AUTGetObjectType(HAUTOBJ object) { return SixOf(object, 0); }
int AUTGetObjectID(HAUTOBJ object) { return SixOf(object, 1); }
int AUTGetUnitType(HAUTOBJ object) { return SixOf(object, 2); }
int AUTGetUnitID(HAUTOBJ object) { return SixOf(object, 3); }
int AUTGetEnvType(HAUTOBJ object) { return SixOf(object, 4); }
int AUTGetEnvID(HAUTOBJ object) { return SixOf(object, 5); }

HAUTOBJ AUTGetEnvObject(HAUTOBJ object) {
  return CallH<AUTObject_>([&] {
    ObjRow r = Resolve(object);
    if (!LoadRow(r.env)) throw DbFail{AUT_E_NOTFOUND, "the object has no environment"};
    return HandleIn(S().currentSet, r.env);
  });
}

int AUTGetName(HAUTOBJ object, char* buffer, int size) {
  return Call([&] { return CopyOut(Resolve(object).name, buffer, size); });
}

int AUTSetName(HAUTOBJ object, const char* name) {
  if (!name) return AUT_E_ARG;
  return Call([&] { return SetAttrImpl(object, AUT_ATTR_NAME, kString, 0, name, std::strlen(name)); });
}

int AUTGetTypeName(int type, char* buffer, int size) {
  return Call([&] { return CopyOut(tk::objbase::TypeName(type), buffer, size); });
}

int AUTGetPath(HAUTOBJ object, char* buffer, int size) {
  return Call([&] { return CopyOut(PathOf(Resolve(object)), buffer, size); });
}

// ---- attributes ------------------------------------------------------------

int AUTGetByteAttribute(HAUTOBJ object, int id, unsigned char* value) {
  if (!value) return AUT_E_ARG;
  return Call([&] {
    std::int64_t v = 0;
    int rc = GetIntAttr(object, id, 0, 255, &v);
    if (rc == AUT_OK) *value = static_cast<unsigned char>(v);
    return rc;
  });
}

int AUTSetByteAttribute(HAUTOBJ object, int id, unsigned char value) {
  return Call([&] { return SetAttrImpl(object, id, kByte, value, nullptr, 0); });
}

int AUTGetShortAttribute(HAUTOBJ object, int id, short* value) {
  if (!value) return AUT_E_ARG;
  return Call([&] {
    std::int64_t v = 0;
    // The range covers both signed and unsigned 16-bit values, because either may be stored. 65535
    // comes back as -1 and 40000 as -25536: the same 16 bits, read as signed.
    int rc = GetIntAttr(object, id, -32768, 65535, &v);
    if (rc == AUT_OK) *value = static_cast<short>(static_cast<std::uint16_t>(v));
    return rc;
  });
}

int AUTSetShortAttribute(HAUTOBJ object, int id, short value) {
  return Call([&] { return SetAttrImpl(object, id, kShort, value, nullptr, 0); });
}

int AUTGetLongAttribute(HAUTOBJ object, int id, int* value) {
  if (!value) return AUT_E_ARG;
  return Call([&] {
    std::int64_t v = 0;
    // The same idea for 32 bits: 4294967295 is accepted and comes back as -1.
    int rc = GetIntAttr(object, id, INT32_MIN, UINT32_MAX, &v);
    if (rc == AUT_OK) *value = static_cast<int>(static_cast<std::uint32_t>(v));
    return rc;
  });
}

int AUTSetLongAttribute(HAUTOBJ object, int id, int value) {
  return Call([&] { return SetAttrImpl(object, id, kLong, value, nullptr, 0); });
}

static int StringAttr(HAUTOBJ object, int id, std::string* out) {
  ObjRow r = Resolve(object);
  if (id == AUT_ATTR_NAME) {
    *out = r.name;
    return AUT_OK;
  }
  auto v = ReadAttr(r.id, id);
  if (!v) return AUT_E_NOATTR;
  // Stricter than TextOf: a number is not turned into text here but refused.
  if (v->kind != kString) return AUT_E_ATTRTYPE;
  *out = v->bytes;
  return AUT_OK;
}

int AUTGetStringAttribute(HAUTOBJ object, int id, char* buffer, int size) {
  return Call([&] {
    std::string text;
    int rc = StringAttr(object, id, &text);
    return rc == AUT_OK ? CopyOut(text, buffer, size) : rc;
  });
}

int AUTGetStringAttributeSize(HAUTOBJ object, int id) {
  return Call([&] {
    std::string text;
    int rc = StringAttr(object, id, &text);
    // Counts the terminating zero, so a buffer of this size holds the text: "Pump" gives 5. An
    // empty text gives 1, which differs from a missing attribute, an error code.
    return rc == AUT_OK ? static_cast<int>(text.size() + 1) : rc;
  });
}

int AUTSetStringAttribute(HAUTOBJ object, int id, const char* value) {
  if (!value) return AUT_E_ARG;
  return Call([&] { return SetAttrImpl(object, id, kString, 0, value, std::strlen(value)); });
}

int AUTGetTimestampAttribute(HAUTOBJ object, int id, unsigned char stamp[6]) {
  if (!stamp) return AUT_E_ARG;
  return Call([&] {
    ObjRow r = Resolve(object);
    auto v = ReadAttr(r.id, id);
    if (!v) return AUT_E_NOATTR;
    if (v->kind != kStamp || v->bytes.size() != 6) return AUT_E_ATTRTYPE;
    std::memcpy(stamp, v->bytes.data(), 6);
    return AUT_OK;
  });
}

int AUTSetTimestampAttribute(HAUTOBJ object, int id, const unsigned char stamp[6]) {
  if (!stamp) return AUT_E_ARG;
  return Call([&] { return SetAttrImpl(object, id, kStamp, 0, stamp, 6); });
}

int AUTGetLongBinaryAttribute(HAUTOBJ object, int id, void* buffer, int size) {
  // Every failure of this function is -1, whatever the cause. A size of 0 with a null buffer is
  // valid and returns 0 for an attribute that exists.
  if (size < 0 || (size > 0 && !buffer)) return -1;
  int rc = Call([&] {
    ObjRow r = Resolve(object);
    auto v = ReadAttr(r.id, id);
    if (!v || v->kind != kBinary) return -1;
    // A buffer that is too small gets the first part, and the result is the number of bytes
    // copied. To notice the cut, compare with AUTGetLongBinaryAttributeSize.
    std::size_t n = std::min(v->bytes.size(), static_cast<std::size_t>(size));
    if (n) std::memcpy(buffer, v->bytes.data(), n);
    return static_cast<int>(n);
  });
  return rc < 0 ? -1 : rc;
}

int AUTGetLongBinaryAttributeSize(HAUTOBJ object, int id) {
  int rc = Call([&] {
    ObjRow r = Resolve(object);
    auto v = ReadAttr(r.id, id);
    if (!v || v->kind != kBinary) return -1;
    return static_cast<int>(v->bytes.size());
  });
  return rc < 0 ? -1 : rc;
}

int AUTSetLongBinaryAttribute(HAUTOBJ object, int id, const void* data, int size) {
  if (size < 0 || (size > 0 && !data)) return AUT_E_ARG;
  return Call([&] { return SetAttrImpl(object, id, kBinary, 0, data, static_cast<std::size_t>(size)); });
}

int AUTSetAttr(HAUTOBJ object, int id, int type, int length, const void* value) {
  if (!value || length < 0) return AUT_E_ARG;
  switch (type) {
    case AUT_ATTRTYPE_TEXT:
    case AUT_ATTRTYPE_ADDRESS: {
      const char* text = static_cast<const char*>(value);
      // The text need not end in a zero: reading stops at the first zero or after `length` bytes,
      // whichever comes first. A length of 0 stores an empty text.
      std::size_t n = length > 0 ? strnlen(text, static_cast<std::size_t>(length)) : 0;
      return Call([&] { return SetAttrImpl(object, id, kString, 0, text, n); });
    }
    case AUT_ATTRTYPE_BYTE:
      if (length != 1) return AUT_E_ARG;
      return AUTSetByteAttribute(object, id, *static_cast<const unsigned char*>(value));
    case AUT_ATTRTYPE_SHORT: {
      if (length != 2) return AUT_E_ARG;
      short v;
      // Copied byte by byte because the caller's pointer may not be aligned for the type.
      std::memcpy(&v, value, 2);
      return AUTSetShortAttribute(object, id, v);
    }
    case AUT_ATTRTYPE_LONG: {
      if (length != 4) return AUT_E_ARG;
      int v;
      std::memcpy(&v, value, 4);
      return AUTSetLongAttribute(object, id, v);
    }
    case AUT_ATTRTYPE_BYTES:
      return AUTSetLongBinaryAttribute(object, id, value, length);
    case AUT_ATTRTYPE_SHORTS:
      if (length % 2) return AUT_E_ARG;
      return AUTSetLongBinaryAttribute(object, id, value, length);
    default:
      return AUT_E_ARG;
  }
}

int AUTDeleteAttribute(HAUTOBJ object, int id) {
  return Call([&] {
    Tx tx;
    ObjRow r = Resolve(object);
    Stmt q = Q("DELETE FROM attrs WHERE obj = ?1 AND id = ?2");
    q.Bind(1, r.id).Bind(2, id).Run();
    // Has to be read before Touch, whose own statements would replace the count. Returning here
    // without Commit rolls back, so deleting something absent logs no change.
    if (sqlite3_changes(Db()) == 0) return AUT_E_NOATTR;
    Touch(r);
    tx.Commit();
    return AUT_OK;
  });
}

static int UserAttr(HAUTOBJ object, const char* name, std::string* out) {
  if (!name) return AUT_E_ARG;
  ObjRow r = Resolve(object);
  Stmt q = Q("SELECT value FROM uattrs WHERE obj = ?1 AND name = ?2");
  q.Bind(1, r.id).Bind(2, std::string_view(name));
  if (!q.Step()) return AUT_E_NOATTR;
  *out = q.Text(0);
  return AUT_OK;
}

int AUTGetUserAttribute(HAUTOBJ object, const char* name, char* buffer, int size) {
  return Call([&] {
    std::string v;
    int rc = UserAttr(object, name, &v);
    return rc == AUT_OK ? CopyOut(v, buffer, size) : rc;
  });
}

int AUTGetUserAttributeSize(HAUTOBJ object, const char* name) {
  return Call([&] {
    std::string v;
    int rc = UserAttr(object, name, &v);
    return rc == AUT_OK ? static_cast<int>(v.size() + 1) : rc;
  });
}

int AUTSetUserAttribute(HAUTOBJ object, const char* name, const char* value) {
  // An empty name is refused, while an empty value is stored as such.
  if (!name || !*name || !value) return AUT_E_ARG;
  return Call([&] {
    Tx tx;
    ObjRow r = Resolve(object);
    Stmt q = Q("INSERT OR REPLACE INTO uattrs(obj, name, value) VALUES(?1, ?2, ?3)");
    q.Bind(1, r.id).Bind(2, std::string_view(name)).Bind(3, std::string_view(value)).Run();
    Touch(r);
    tx.Commit();
    return AUT_OK;
  });
}

int AUTDeleteUserAttribute(HAUTOBJ object, const char* name) {
  if (!name) return AUT_E_ARG;
  return Call([&] {
    Tx tx;
    ObjRow r = Resolve(object);
    Stmt q = Q("DELETE FROM uattrs WHERE obj = ?1 AND name = ?2");
    q.Bind(1, r.id).Bind(2, std::string_view(name)).Run();
    if (sqlite3_changes(Db()) == 0) return AUT_E_NOATTR;
    Touch(r);
    tx.Commit();
    return AUT_OK;
  });
}

// ---- links ---------------------------------------------------------------------

int AUTGetLinkedObjects(HAUTOBJ object, int kind, int type, HAUTARRAY array) {
  return Call([&] {
    ArraySlot& a = ArrayOf(array);
    if (kind < AUT_LINK_PARENT) return AUT_E_ARG;
    ObjRow r = Resolve(object);
    std::vector<Row> rows;
    auto add = [&](Row id) {
      // Keeps the first occurrence of each object and leaves out the object itself. The order is
      // parent, then children, then linked objects by id.
      if (id != r.id && std::find(rows.begin(), rows.end(), id) == rows.end()) rows.push_back(id);
    };
    if (kind == AUT_LINK_PARENT || kind == AUT_LINK_ANY) {
      if (r.parent) add(r.parent);
    }
    if (kind == AUT_LINK_ANY)
      for (Row c : Children(r.id)) add(c);
    if (kind != AUT_LINK_PARENT) {
      // Links are followed in both directions, so the object is found from either end. In the
      // query a kind of 0 stands for every kind.
      Stmt q = Q(
             "SELECT dst FROM links WHERE src = ?1 AND (?2 = 0 OR kind = ?2)"
             " UNION SELECT src FROM links WHERE dst = ?1 AND (?2 = 0 OR kind = ?2) ORDER BY 1");
      q.Bind(1, r.id).Bind(2, kind);
      while (q.Step()) add(q.Int(0));
    }
    std::vector<Id> handles;
    for (Row id : rows) {
      auto o = LoadRow(id);
      if (o && (type == 0 || o->type == type)) handles.push_back(HandleIn(S().currentSet, id));
    }
    // The array is replaced only once everything has succeeded, so after a failure it still has
    // its former contents.
    ArrayOf(array).items = std::move(handles);
    (void)a;
    return AUT_OK;
  });
}

static int LinkChange(HAUTOBJ from, HAUTOBJ to, int kind, bool create) {
  return Call([&] {
    if (kind <= 0) return AUT_E_ARG;
    Tx tx;
    ObjRow a = Resolve(from);
    ObjRow b = Resolve(to);
    // Creating a link that exists already succeeds and still logs a change; deleting one that does
    // not exist gives AUT_E_NOTFOUND and logs nothing. Only the `from` object is reported as
    // changed.
    Stmt q = Q(create ? "INSERT OR IGNORE INTO links(src, dst, kind) VALUES(?1, ?2, ?3)"
                        : "DELETE FROM links WHERE src = ?1 AND dst = ?2 AND kind = ?3");
    q.Bind(1, a.id).Bind(2, b.id).Bind(3, kind).Run();
    if (!create && sqlite3_changes(Db()) == 0) return AUT_E_NOTFOUND;
    Touch(a);
    tx.Commit();
    return AUT_OK;
  });
}

int AUTCreateLink(HAUTOBJ from, HAUTOBJ to, int kind) { return LinkChange(from, to, kind, true); }
int AUTDeleteLink(HAUTOBJ from, HAUTOBJ to, int kind) { return LinkChange(from, to, kind, false); }

// ---- object arrays ---------------------------------------------------------------

HAUTARRAY AUTObjectArrayCreate(void) {
  return CallH<AUTArray_>([] { return NewSlot(ArraySlot{}); });
}

int AUTObjectArrayAdd(HAUTARRAY array, HAUTOBJ object) {
  return Call([&] {
    ArraySlot& a = ArrayOf(array);
    // Null is accepted and kept as an empty entry, which AUTCopyManyObjects skips. The array does
    // not own its handles: it checks them when they are added, and they may become invalid later.
    if (object && !Get<ObjSlot>(reinterpret_cast<Id>(object))) return AUT_E_HANDLE;
    a.items.push_back(reinterpret_cast<Id>(object));
    return AUT_OK;
  });
}

int AUTObjectArraySize(HAUTARRAY array) {
  return Call([&] {
    ArraySlot* a = Get<ArraySlot>(reinterpret_cast<Id>(array));
    return a ? static_cast<int>(a->items.size()) : -1;
  });
}

HAUTOBJ AUTObjectArrayGetAt(HAUTARRAY array, int index) {
  return CallH<AUTObject_>([&] {
    ArraySlot& a = ArrayOf(array);
    // An index outside the array gives null without an error, so it cannot be told from a null
    // entry; AUTObjectArraySize settles that.
    if (index < 0 || static_cast<std::size_t>(index) >= a.items.size()) return Id{0};
    return a.items[static_cast<std::size_t>(index)];
  });
}

int AUTObjectArrayRemoveAll(HAUTARRAY array) {
  return Call([&] {
    ArrayOf(array).items.clear();
    return AUT_OK;
  });
}

int AUTObjectArrayDelete(HAUTARRAY array) {
  return Call([&] {
    ArrayOf(array);
    S().slots.erase(reinterpret_cast<Id>(array));
    return AUT_OK;
  });
}

// ---- filters and search ------------------------------------------------------------

HAUTFILTER AUTCreateFilter(void) {
  return CallH<AUTFilter_>([] { return NewSlot(FilterSlot{}); });
}

int AUTAddFilterTextItem(HAUTFILTER filter, int combine, int attribute, int maxLength, const char* value,
                         int reserved, int op) {
  return Call([&] {
    FilterSlot* f = Get<FilterSlot>(reinterpret_cast<Id>(filter));
    if (!f) return AUT_E_HANDLE;
    // These limits are what PassesWith builds on: with op between 1 and 5, its default case can
    // only mean "equal".
    if (!value || (combine != 0 && combine != 1) || op < 1 || op > 5 || maxLength < 0 || reserved != 0)
      return AUT_E_ARG;
    f->items.push_back(FilterItem{combine, attribute, maxLength, value, op});
    return AUT_OK;
  });
}

int AUTDestroyFilter(HAUTFILTER filter) {
  return Call([&] {
    if (!Get<FilterSlot>(reinterpret_cast<Id>(filter))) return AUT_E_HANDLE;
    S().slots.erase(reinterpret_cast<Id>(filter));
    return AUT_OK;
  });
}

HAUTOBJ AUTFindObject(int type, HAUTOBJ container, HAUTFILTER filter) {
  return CallH<AUTObject_>([&] {
    std::vector<Row> rows = Search(type, container, filter);
    return rows.empty() ? Id{0} : HandleIn(S().currentSet, rows.front());
  });
}

int AUTGetObjectArray(int type, HAUTOBJ container, HAUTFILTER filter, int flags, HAUTARRAY array) {
  return Call([&] {
    // Checked before the search, so a bad array handle costs no query; the array is looked up
    // again at the end to receive the result.
    ArrayOf(array);
    std::vector<Row> rows = Search(type, container, filter);
    std::vector<Id> handles;
    for (Row id : rows) handles.push_back(HandleIn(S().currentSet, id));
    ArrayOf(array).items = std::move(handles);
    return AUT_OK;
  });
}

// ---- block data records ----------------------------------------------------------

int AUTGetBlockObjectArray(int type, HAUTOBJ parent, int blockKind, int blockNumber, HAUTARRAY array) {
  return Call([&] {
    ArraySlot& slot = ArrayOf(array);
    if (!FormOf(type)) throw DbFail{AUT_E_ARG, "no record type"};
    ObjRow p = Resolve(parent);
    std::vector<Id> handles;
    // Only direct children of the parent are examined, not the whole tree below it.
    for (Row id : Children(p.id)) {
      auto r = LoadRow(id);
      if (r && r->type == type && OfBlock(*r, blockKind, blockNumber))
        handles.push_back(HandleIn(S().currentSet, id));
    }
    slot.items = std::move(handles);
    return AUT_OK;
  });
}

int AUTDelBlockDataRecords(HAUTOBJ parent, int blockKind, int blockNumber) {
  return Call([&] {
    Tx tx;
    ObjRow p = Resolve(parent);
    // Takes all three record types of the block in one transaction. The list of children is
    // complete before the first deletion, and finding no matching record is a success.
    for (Row id : Children(p.id)) {
      auto r = LoadRow(id);
      if (r && OfBlock(*r, blockKind, blockNumber)) DeleteTree(id);
    }
    tx.Commit();
    return AUT_OK;
  });
}

int AUTReadDBRecords(HAUTOBJ object, HAUTFILTER filter, void** buffer, int* count) {
  if (!buffer || !count) return AUT_E_ARG;
  *buffer = nullptr;
  *count = 0;
  return Call([&] {
    FilterSlot copy;
    if (filter) {
      FilterSlot* f = Get<FilterSlot>(reinterpret_cast<Id>(filter));
      if (!f) throw DbFail{AUT_E_HANDLE, "invalid filter handle"};
      copy = *f;
    }
    ObjRow p = Resolve(object);
    const RecordForm& form = *FormOf(AUT_TYPE_XREF_RECORD);
    std::vector<std::string> records;
    for (Row id : Children(p.id)) {
      auto r = LoadRow(id);
      if (!r || r->type != form.type) continue;
      auto record = RecordOf(*r, form);
      // Records of any other size are skipped, which is what allows RecordText and the copying
      // below to use fixed offsets.
      if (!record || record->size() != kXrefRecordSize) continue;
      if (PassesWith(&copy, [&](int attribute) { return RecordText(*record, attribute); }))
        records.push_back(std::move(*record));
    }
    if (records.empty()) return AUT_OK;
    // One block: the pointers, then the records they point to.
    const std::size_t n = records.size();
    // A single allocation, so one AUTFreeDBRecords releases it all. Two records with 8-byte
    // pointers take 2 * (8 + 36) = 88 bytes: the pointers fill the first 16, and the records start
    // at 16 and 52.
    auto* block = static_cast<unsigned char*>(std::malloc(n * (sizeof(void*) + kXrefRecordSize)));
    if (!block) throw DbFail{AUT_E_ARG, "out of memory"};
    auto** pointers = reinterpret_cast<unsigned char**>(block);
    unsigned char* data = block + n * sizeof(void*);
    for (std::size_t i = 0; i < n; ++i) {
      pointers[i] = data + i * kXrefRecordSize;
      std::memcpy(pointers[i], records[i].data(), kXrefRecordSize);
    }
    *buffer = block;
    *count = static_cast<int>(n);
    return AUT_OK;
  });
}

void AUTFreeDBRecords(void* buffer) { std::free(buffer); }

int AUTGetVersion(int type) { return type == AUT_TYPE_XREF_DATA ? 0x30002 : 0x30001; }

// ---- changes ---------------------------------------------------------------------

HAUTOBJ AUTCreateWithName(int type, HAUTOBJ parent, const char* name, int flags) {
  return CallH<AUTObject_>([&] {
    if (type == 0) throw DbFail{AUT_E_ARG, "object type 0"};
    Tx tx;
    Row p = parent ? Resolve(parent).id : 0;
    Row id = Insert(type, p, name ? name : "");
    // The row is certain to be found: Insert has just put it among the kept rows of this
    // transaction.
    LogChange(AUT_NOTIFY_CREATED, *LoadRow(id));
    tx.Commit();
    // The handle is made after the commit, so a rollback never leaves a handle to an object that
    // was not created. Handlers of the change may run before the caller receives it.
    return HandleIn(S().currentSet, id);
  });
}

HAUTOBJ AUTCreateObject(int type, HAUTOBJ parent) { return AUTCreateWithName(type, parent, nullptr, 0); }

int AUTDeleteObject(HAUTOBJ object) {
  return Call([&] {
    Tx tx;
    ObjRow r = Resolve(object);
    DeleteTree(r.id);
    tx.Commit();
    return AUT_OK;
  });
}

HAUTOBJ AUTCopyObject(HAUTOBJ object, HAUTOBJ target, int mode) {
  return CallH<AUTObject_>([&] {
    Tx tx;
    ObjRow src = Resolve(object);
    ObjRow dst = Resolve(target);
    // Copying into the source's own tree would add objects to the very tree being read, so it is
    // refused before anything is changed.
    if (InSubtree(src.id, dst.id)) throw DbFail{AUT_E_ARG, "an object cannot be copied into itself"};
    // Mode 1 replaces the siblings of the same type and name, along with everything below them;
    // any other mode fails. Unnamed objects cannot collide and are simply added.
    if (!src.name.empty() && NameTaken(dst.id, src.type, src.name, 0)) {
      if (mode != 1) throw DbFail{AUT_E_EXISTS, "an object named \"" + src.name + "\" exists already"};
      Stmt q = Q("SELECT id FROM objects WHERE parent = ?1 AND type = ?2 AND name = ?3");
      q.Bind(1, dst.id).Bind(2, src.type).Bind(3, std::string_view(src.name));
      std::vector<Row> old;
      while (q.Step()) old.push_back(q.Int(0));
      for (Row id : old) DeleteTree(id);
    }
    Row id = CopyTree(src.id, dst.id, 0);
    tx.Commit();
    return HandleIn(S().currentSet, id);
  });
}

int AUTCopyManyObjects(HAUTARRAY objects, HAUTARRAY copies, int* count, HAUTOBJ target) {
  return Call([&] {
    if (count) *count = 0;
    std::vector<Id> items = ArrayOf(objects).items;
    if (copies) ArrayOf(copies);
    // Every AUTCopyObject below runs as a savepoint inside this transaction, so one failed copy
    // undoes all the earlier ones as well.
    Tx tx;
    std::vector<Id> made;
    for (Id item : items) {
      if (!item) continue;
      HAUTOBJ copy = AUTCopyObject(reinterpret_cast<HAUTOBJ>(item), target, 1);
      if (!copy) throw DbFail{S().lastError.empty() ? AUT_E_IO : AUT_E_ARG, S().lastError};
      made.push_back(reinterpret_cast<Id>(copy));
    }
    tx.Commit();
    if (copies) {
      ArraySlot& c = ArrayOf(copies);
      // The copies are added to what the array already holds, unlike the search functions, which
      // replace the contents.
      c.items.insert(c.items.end(), made.begin(), made.end());
    }
    if (count) *count = static_cast<int>(made.size());
    return AUT_OK;
  });
}

// Replaces the contents of the target with those of the source. The target keeps its id, name,
// parent and the links that point at it, so existing handles stay valid and the same handle is
// returned.
HAUTOBJ AUTSaveObjectAs(HAUTOBJ source, HAUTOBJ target) {
  return CallH<AUTObject_>([&] {
    Tx tx;
    ObjRow src = Resolve(source);
    ObjRow dst = Resolve(target);
    if (src.id != dst.id) {
      // Either nesting would be destructive: with the source inside the target, deleting the
      // target's children would delete the source before it is copied.
      if (InSubtree(src.id, dst.id) || InSubtree(dst.id, src.id))
        throw DbFail{AUT_E_ARG, "source and target lie inside each other"};
      for (const char* sql : {"DELETE FROM attrs WHERE obj = ?1", "DELETE FROM uattrs WHERE obj = ?1",
                              "DELETE FROM links WHERE src = ?1"}) {
        Stmt q = Q(sql);
        q.Bind(1, dst.id).Run();
      }
      for (Row c : Children(dst.id)) DeleteTree(c);
      CopyContents(src.id, dst.id);
      for (Row c : Children(src.id)) CopyTree(c, dst.id, 1);
      Touch(dst);
    }
    tx.Commit();
    return reinterpret_cast<Id>(target);
  });
}

int AUTReloadObject(HAUTOBJ object) {
  return Call([&] {
    Resolve(object);
    return AUT_OK;
  });
}

int AUTBeginUpdate(HAUTOBJ object) {
  return Call([&] {
    Resolve(object);
    // The write lock covers the whole file, not just this object, so other processes cannot write
    // until the outermost level ends. The object is only checked to exist.
    BeginWrite();
    ++S().updateDepth;
    return AUT_OK;
  });
}

int AUTEndUpdate(HAUTOBJ object) {
  return Call([&] {
    State& s = S();
    if (s.updateDepth == 0) return AUT_E_UPDATE;
    // Lowered first because EndWrite gives up its level even when the commit fails; both counters
    // then still agree. Changes reach the file and the listeners only when the outermost level
    // ends.
    --s.updateDepth;
    EndWrite(true);
    return AUT_OK;
  });
}

int AUTAbortUpdate(HAUTOBJ object) {
  return Call([&] {
    State& s = S();
    if (s.updateDepth == 0) return AUT_E_UPDATE;
    --s.updateDepth;
    // Undoes this level and what was merged into it; the changes of an enclosing update stay.
    EndWrite(false);
    return AUT_OK;
  });
}

// ---- verbs -------------------------------------------------------------------------

int AUTDoVerb(HAUTOBJ object, const char* verb, HAUTARRAY objects, const char* parameter, int openMode,
              const char* path, int flags) {
  tk::objbase::VerbHandler handler;
  tk::objbase::VerbCall call;
  int rc = Call([&] {
    if (!verb) return AUT_E_ARG;
    // The verb is folded to lower case before the lookup, so the keys in this map have to be lower
    // case to be found.
    auto it = S().verbs.find(Lower(verb));
    if (it == S().verbs.end()) return AUT_E_NOTOOL;
    handler = it->second;
    call.object = object;
    call.verb = verb;
    if (objects)
      for (Id item : ArrayOf(objects).items) call.objects.push_back(reinterpret_cast<HAUTOBJ>(item));
    call.parameter = parameter ? parameter : "";
    call.openMode = openMode;
    call.path = path ? path : "";
    call.flags = flags;
    return AUT_OK;
  });
  if (rc != AUT_OK) return rc;
  try {
    // Runs on copies, after the lock is released, so a verb that takes long does not hold up other
    // threads. Exceptions stop here because the caller may be C code.
    return handler(call);
  } catch (...) {
    return AUT_E_NOTOOL;
  }
}

// ---- notifications -------------------------------------------------------------------

int AUTRegisterNotify(int type, HAUTOBJ environment, int code, AUTWND window) {
  return Call([&] {
    ObjRow env = Resolve(environment);
    for (const Registration& r : S().registrations)
      if (r.type == type && r.env == env.id && r.window == window) return AUT_OK;
    S().registrations.push_back(Registration{type, env.id, code, window});
    return AUT_OK;
  });
}

int AUTUnRegisterNotify(int type, HAUTOBJ environment, int code, AUTWND window) {
  return Call([&] {
    ObjRow env = Resolve(environment);
    auto& regs = S().registrations;
    auto it = std::remove_if(regs.begin(), regs.end(), [&](const Registration& r) {
      // The code takes no part in the comparison, just as when registering.
      return r.type == type && r.env == env.id && r.window == window;
    });
    if (it == regs.end()) return AUT_E_NOTFOUND;
    regs.erase(it, regs.end());
    return AUT_OK;
  });
}

int AUTGetNotifyObject(HAUTNOTIFY notify, int* objType, int* objId, int* unitType, int* unitId, int* envType,
                       int* envId) {
  return Call([&] {
    NotifySlot* n = Get<NotifySlot>(reinterpret_cast<Id>(notify));
    if (!n) return AUT_E_HANDLE;
    int* out[6] = {objType, objId, unitType, unitId, envType, envId};
    for (int i = 0; i < 6; ++i)
      if (out[i]) *out[i] = n->six[i];
    return AUT_OK;
  });
}

int AUTPollNotifications(void) {
  return Call([] {
    // Emptied before the log is read. A commit that arrives in between makes the descriptor ready
    // again; the other way round, its event could be discarded with the change still undelivered.
    DrainProjectChanges();
    // Inside a transaction nothing is delivered, since the log would include this process's own
    // changes, which may still be rolled back. They remain in the log for a later call.
    if (S().txDepth) return 0;
    return DeliverPending();
  });
}

int AUTGetNotifyWaitHandle(void) {
  return Call([] {
    State& s = S();
    // Made once and kept when projects are closed or changed; only the folder it watches is
    // replaced. Callers wait on it and then call AUTPollNotifications, which also makes it wait
    // again.
    if (s.changeFd < 0) {
      s.changeFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      WatchProjectFolder();
    }
    return s.changeFd;
  });
}

}  // extern "C"

// ---- C++ readers ------------------------------------------------------------------------

namespace tk::objbase {

namespace {
// Runs a reader; its result goes to `result` when given.
template <class F>
void Read(int* result, F&& f) {
  int rc = Call(std::forward<F>(f));
  if (result) *result = rc;
}
}  // namespace

std::vector<AttributeInfo> ListAttributes(HAUTOBJ object, int* result) {
  std::vector<AttributeInfo> out;
  Read(result, [&] {
    ObjRow r = Resolve(object);
    Stmt q = Q("SELECT id, kind FROM attrs WHERE obj = ?1 ORDER BY id");
    q.Bind(1, r.id);
    while (q.Step()) {
      int kind = static_cast<int>(q.Int(1));
      // A kind outside the known range, as a damaged file may hold, is left out so that the cast
      // below gives a valid AttrKind.
      if (kind >= 1 && kind <= 6) out.push_back({static_cast<int>(q.Int(0)), static_cast<AttrKind>(kind)});
    }
    return AUT_OK;
  });
  return out;
}

std::vector<std::pair<std::string, std::string>> ListUserAttributes(HAUTOBJ object, int* result) {
  std::vector<std::pair<std::string, std::string>> out;
  Read(result, [&] {
    ObjRow r = Resolve(object);
    Stmt q = Q("SELECT name, value FROM uattrs WHERE obj = ?1 ORDER BY name");
    q.Bind(1, r.id);
    while (q.Step()) out.emplace_back(q.Text(0), q.Text(1));
    return AUT_OK;
  });
  return out;
}

std::optional<std::string> GetString(HAUTOBJ object, int id, int* result) {
  std::optional<std::string> out;
  Read(result, [&] {
    std::string text;
    int rc = StringAttr(object, id, &text);
    if (rc == AUT_OK) out = std::move(text);
    return rc;
  });
  return out;
}

std::optional<std::vector<unsigned char>> GetBinary(HAUTOBJ object, int id, int* result) {
  std::optional<std::vector<unsigned char>> out;
  Read(result, [&] {
    ObjRow r = Resolve(object);
    auto v = ReadAttr(r.id, id);
    if (!v) return AUT_E_NOATTR;
    if (v->kind != kBinary) return AUT_E_ATTRTYPE;
    out.emplace(v->bytes.begin(), v->bytes.end());
    return AUT_OK;
  });
  return out;
}

// Returns the start of a long text or binary value and its full length without loading all of it.
// For a value of 5000 bytes and a `max` of 64, `bytes` holds 64 and `length` is 5000.
std::optional<ValuePrefix> GetPrefix(HAUTOBJ object, int id, std::size_t max, int* result) {
  std::optional<ValuePrefix> out;
  Read(result, [&] {
    ObjRow r = Resolve(object);
    Stmt q = Q("SELECT rowid, kind, typeof(val) FROM attrs WHERE obj = ?1 AND id = ?2");
    q.Bind(1, r.id).Bind(2, id);
    if (!q.Step()) return AUT_E_NOATTR;
    if (q.Int(1) != kString && q.Int(1) != kBinary) return AUT_E_ATTRTYPE;
    ValuePrefix v;
    // The kind says what the value should be, typeof what it is. SQLite can open only texts and
    // blobs for partial reading, so anything else takes the ordinary way.
    if (q.Text(2) != "text" && q.Text(2) != "blob") {
      // A damaged file's number or null: small, read whole.
      v.bytes = ReadAttr(r.id, id)->bytes;
      v.length = v.bytes.size();
      v.bytes.resize(std::min(v.length, max));
      out = std::move(v);
      return AUT_OK;
    }
    sqlite3_blob* blob = nullptr;
    int rc = sqlite3_blob_open(Db(), "main", "attrs", "val", q.Int(0), 0, &blob);
    if (rc == SQLITE_OK) {
      v.length = static_cast<std::size_t>(sqlite3_blob_bytes(blob));
      v.bytes.resize(std::min(v.length, max));
      rc = sqlite3_blob_read(blob, v.bytes.data(), static_cast<int>(v.bytes.size()), 0);
    }
    // Closed before an error is raised, so the blob handle does not leak; closing a null one after
    // a failed open does nothing.
    sqlite3_blob_close(blob);
    if (rc != SQLITE_OK) Errors::Raise(Db(), rc, tk::sqlite::Stage::kStep);
    out = std::move(v);
    return AUT_OK;
  });
  return out;
}

std::string Name(HAUTOBJ object, int* result) {
  std::string out;
  Read(result, [&] {
    out = Resolve(object).name;
    return AUT_OK;
  });
  return out;
}

std::string Path(HAUTOBJ object, int* result) {
  std::string out;
  Read(result, [&] {
    out = PathOf(Resolve(object));
    return AUT_OK;
  });
  return out;
}

HAUTOBJ FindById(int id, int* result) {
  HAUTOBJ found = nullptr;
  Read(result, [&] {
    // An id that does not exist gives null with the result AUT_OK, so the result alone does not
    // say whether the object was found.
    if (auto r = LoadRow(id)) found = reinterpret_cast<HAUTOBJ>(HandleIn(S().currentSet, r->id));
    return AUT_OK;
  });
  return found;
}

int BeginUpdate() {
  return Call([] {
    BeginWrite();
    ++S().updateDepth;
    return AUT_OK;
  });
}

int BeginTransaction() {
  return Call([] {
    State& s = S();
    // Noted before the new level opens, so EndTransaction can tell which levels and updates were
    // opened inside. It is stored only once BeginWrite has succeeded.
    const std::pair<int, int> before{s.txDepth, s.updateDepth};
    BeginWrite();
    s.transactions.push_back(before);
    return AUT_OK;
  });
}

namespace {
// Ends the innermost transaction with every level opened inside it.
int EndTransaction(bool keep) {
  return Call([&] {
    State& s = S();
    if (s.transactions.empty()) return AUT_E_UPDATE;
    const auto [levels, updates] = s.transactions.back();
    s.transactions.pop_back();
    // True when every update opened inside was ended. If one is left open after a start at 0,
    // txDepth is 2 and updateDepth is 1: the inner level is dropped, the transaction is rolled
    // back even on commit, and the caller gets AUT_E_UPDATE.
    const bool whole = s.txDepth == levels + 1 && s.updateDepth == updates;
    while (s.txDepth > levels + 1) EndWrite(false);
    // Set back to the value at the start, because the loop above closed the levels of abandoned
    // updates without counting them down.
    s.updateDepth = updates;
    EndWrite(keep && whole);
    return whole || !keep ? AUT_OK : AUT_E_UPDATE;
  });
}
}  // namespace

int CommitTransaction() { return EndTransaction(true); }

bool InUpdate() {
  Lock lock(S().mutex);
  // True inside a transaction as well as an update, since both use the same write levels; a read
  // bracket does not count.
  return S().txDepth > 0;
}
int RollbackTransaction() { return EndTransaction(false); }

int BeginRead() {
  return Call([] {
    State& s = S();
    // Inside an update the write transaction already gives a stable view, so the bracket is only
    // counted. If it outlives that update, ResumeReading gives it a transaction of its own.
    if (s.txDepth == 0 && !s.readTx) {
      Exec(Db(), "BEGIN");
      s.readTx = true;
    }
    ++s.readDepth;
    return AUT_OK;
  });
}

int EndRead() {
  return Call([] {
    State& s = S();
    if (s.readDepth == 0) return AUT_E_UPDATE;
    // Only the outermost bracket ends the transaction. A bracket still inside an update has no
    // readTx, so the update and its kept rows are untouched.
    if (--s.readDepth == 0 && s.readTx) {
      s.readTx = false;
      ForgetAll();
      sqlite3_exec(s.db.get(), "COMMIT", nullptr, nullptr, nullptr);
    }
    return AUT_OK;
  });
}

int OpenProjectImage(const void* data, std::size_t size) {
  return Call([&] {
    State& s = S();
    if (s.txDepth || s.readDepth) throw DbFail{AUT_E_UPDATE, "an update or read bracket is still open"};
    if (size && !data) throw DbFail{AUT_E_ARG, "no project image"};
    Close();
    // The qualified name is needed: without it the call would find this function instead of the
    // one that opens the image. "(image)" takes the place of a path in messages and in
    // ProjectFile.
    Install(detail::OpenProjectImage(data, size), "(image)");
    return AUT_OK;
  });
}

std::string ProjectFile() {
  Lock lock(S().mutex);
  return S().db ? S().path : std::string();
}

std::string OpenHandles() {
  Lock lock(S().mutex);
  State& s = S();
  int sets = 0, arrays = 0, filters = 0, traces = 0, entries = 0;
  // A summary of what the program has not released. Object handles are left out, since they go
  // with their set or with the project. Kinds with a count of 0 are not mentioned, so with nothing
  // open the text is empty.
  for (const auto& [id, slot] : s.slots) {
    sets += std::holds_alternative<SetSlot>(slot);
    arrays += std::holds_alternative<ArraySlot>(slot);
    filters += std::holds_alternative<FilterSlot>(slot);
    traces += std::holds_alternative<TraceSlot>(slot);
    entries += std::holds_alternative<EntrySlot>(slot);
  }
  std::string out;
  auto add = [&](int n, const char* what) {
    if (n == 0) return;
    if (!out.empty()) out += ", ";
    out += std::to_string(n) + " " + what;
  };
  if (s.db) out = "project file " + s.path;
  add(sets, "object sets");
  add(arrays, "object arrays");
  add(filters, "filters");
  add(traces, "trace buffers");
  add(entries, "trace entries");
  return out;
}

std::string TypeName(int type) {
  switch (type) {
    case AUT_TYPE_PROJECT: return "Project";
    case AUT_TYPE_SOURCE_CONTAINER: return "Sources";
    case AUT_TYPE_SOURCE: return "Source";
    case AUT_TYPE_SYMBOL_TABLE: return "Symbols";
    case AUT_TYPE_OFFLINE_CONTAINER: return "Blocks";
    case AUT_TYPE_ONLINE_CONTAINER: return "Online blocks";
    case AUT_TYPE_FB: return "Function block";
    case AUT_TYPE_FC: return "Function";
    case AUT_TYPE_DB: return "Data block";
    case AUT_TYPE_SFB: return "System function block";
    case AUT_TYPE_PROGRAM: return "Program";
    case AUT_TYPE_CPU_MODULE:
    case AUT_TYPE_CPU_MODULE_2: return "CPU";
    default: return "Type " + std::to_string(type);
  }
}

std::string LastError() {
  Lock lock(S().mutex);
  return S().lastError;
}

}  // namespace tk::objbase
