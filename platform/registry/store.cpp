#include "platform/registry/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/sysmsg.h"
#include "platform/registry/sqlite_db.h"

namespace tk::registry {

namespace {

constexpr std::uintptr_t kPredefinedBase = 0x80000000u;
constexpr std::uintptr_t kPerformanceData = 4;
constexpr std::uintptr_t kDynData = 6;
constexpr int kMaxDepth = 512;              // levels of keys below a root
constexpr std::size_t kMaxKeyNameChars = 255;
constexpr std::size_t kMaxValueSize = 1u << 20;  // bytes of one value's data

// Handle values are unique in the process, across stores, and never reused.
// Each copy of this library (a shared module may link its own) starts at a
// random point far above the predefined values, so that the handles of two
// copies do not meet either.
std::uintptr_t FirstHandle() {
  std::random_device rd;
  std::uint64_t r = (static_cast<std::uint64_t>(rd()) << 32 | rd()) & ((std::uint64_t{1} << 40) - 1);
  if constexpr (sizeof(std::uintptr_t) >= 8)
    return static_cast<std::uintptr_t>((std::uint64_t{1} << 36) + r * 8);
  else
    return 0x10000;
}
std::atomic<std::uintptr_t> g_next_handle{FirstHandle()};

struct Handle {
  std::int64_t key = 0;
  REGSAM access = 0;
};

struct Value {
  std::string name;
  DWORD type = 0;
  std::string data;
};

// A key with its whole subtree, as copied to and from saved key files.
struct Node {
  std::string name;
  std::string cls;
  std::optional<std::string> security;
  std::int64_t written = 0;
  std::vector<Value> values;
  std::vector<Node> children;
};

// Self-relative descriptor with a present, empty-pointer DACL (no
// restrictions): what a key reports until SetKeySecurity stores another.
const std::string& DefaultSecurity() {
  static const std::string& sd = *new std::string([] {
    std::string d(20, '\0');
    d[0] = 1;            // revision
    d[2] = 0x04;         // DACL present
    d[3] = '\x80';       // self-relative
    return d;
  }());
  return sd;
}

std::uintptr_t Bits(HKEY h) { return reinterpret_cast<std::uintptr_t>(h); }

bool IsPredefined(HKEY h) {
  return Bits(h) >= kPredefinedBase && Bits(h) <= kPredefinedBase + kDynData;
}

// Root row id of a predefined handle (its low bits plus one).
std::int64_t RootId(HKEY h) { return static_cast<std::int64_t>(Bits(h) - kPredefinedBase) + 1; }

bool IsUnsupportedRoot(HKEY h) {
  return Bits(h) == kPredefinedBase + kPerformanceData || Bits(h) == kPredefinedBase + kDynData;
}

bool IsStringType(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

REGSAM NormalizeAccess(REGSAM sam) {
  REGSAM out = sam & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL |
                       MAXIMUM_ALLOWED | KEY_WOW64_32KEY | KEY_WOW64_64KEY);
  if (sam & GENERIC_READ) out |= KEY_READ;
  if (sam & GENERIC_WRITE) out |= KEY_WRITE;
  if (sam & GENERIC_EXECUTE) out |= KEY_EXECUTE;
  if (sam & (GENERIC_ALL | MAXIMUM_ALLOWED)) out |= KEY_ALL_ACCESS;
  return out;
}

// Case-insensitive sort and lookup key: every character of the lowered name
// as four big-endian bytes, its Windows-1252 byte value or, for characters
// without one, 0x100 plus the code point. Byte order of these keys is the
// order of tk::AnsiCompareNoCase.
void FoldInto(std::string_view name, std::string& out) {
  // Names of ASCII characters only (nearly all) fold byte by byte through a
  // table, without the lowered copy and without a test per character: every
  // key walk and value lookup folds its names.
  static constexpr std::array<char, 128> kLower = [] {
    std::array<char, 128> t{};
    for (int c = 0; c < 128; ++c) t[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return t;
  }();
  const std::size_t n = name.size();
  out.resize(n * 4);
  char* p = out.data();
  std::memset(p, 0, n * 4);
  const auto* in = reinterpret_cast<const unsigned char*>(name.data());
  unsigned bits = 0;
  // Four characters a step: the loop's test is traced in the fuzz builds.
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4, p += 16) {
    bits |= in[i] | in[i + 1] | in[i + 2] | in[i + 3];
    p[3] = kLower[in[i] & 0x7F];
    p[7] = kLower[in[i + 1] & 0x7F];
    p[11] = kLower[in[i + 2] & 0x7F];
    p[15] = kLower[in[i + 3] & 0x7F];
  }
  for (; i < n; ++i, p += 4) {
    bits |= in[i];
    p[3] = kLower[in[i] & 0x7F];
  }
  if (!(bits & 0x80)) return;
  out.clear();
  std::string lower = tk::AnsiLower(name);
  out.reserve(lower.size() * 4);
  std::size_t pos = 0;
  while (pos < lower.size()) {
    char32_t cp = tk::DecodeUtf8(lower, pos);
    int b = tk::CodePointToCp1252(cp);
    std::uint32_t k = b >= 0 ? static_cast<std::uint32_t>(b) : 0x100u + static_cast<std::uint32_t>(cp);
    out.push_back(static_cast<char>(k >> 24));
    out.push_back(static_cast<char>((k >> 16) & 0xFF));
    out.push_back(static_cast<char>((k >> 8) & 0xFF));
    out.push_back(static_cast<char>(k & 0xFF));
  }
}

std::string Fold(std::string_view name) {
  std::string out;
  FoldInto(name, out);
  return out;
}

std::int64_t NowFiletime() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100 +
         116444736000000000LL;
}

FILETIME ToFiletime(std::int64_t v) {
  FILETIME ft;
  auto u = static_cast<std::uint64_t>(v);
  ft.dwLowDateTime = static_cast<DWORD>(u & 0xFFFFFFFFu);
  ft.dwHighDateTime = static_cast<DWORD>(u >> 32);
  return ft;
}

DWORD Size32(std::size_t n) { return n > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(n); }

// Splits a sub-key path into its names. Null and "" give no names; one
// trailing backslash is ignored. The names are views of `sub`.
LONG SplitPath(LPCSTR sub, std::vector<std::string_view>& parts) {
  parts.clear();
  if (!sub || !*sub) return ERROR_SUCCESS;
  std::string_view path(sub);
  if (path.front() == '\\') return ERROR_BAD_PATHNAME;
  if (path.back() == '\\') path.remove_suffix(1);
  parts.reserve(static_cast<std::size_t>(std::count(path.begin(), path.end(), '\\')) + 1);
  std::size_t start = 0;
  while (true) {
    std::size_t end = path.find('\\', start);
    std::string_view part = path.substr(start, end == std::string_view::npos ? path.npos : end - start);
    if (part.empty()) return ERROR_BAD_PATHNAME;
    // Every character takes at least one byte: only a longer name needs
    // its characters counted.
    if (part.size() > kMaxKeyNameChars && tk::Cp1252Length(part) > kMaxKeyNameChars)
      return ERROR_INVALID_PARAMETER;
    parts.emplace_back(part);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return ERROR_SUCCESS;
}

// Copies a name into a caller's character buffer of *cch characters. Too
// small: ERROR_MORE_DATA and *cch becomes the size needed with the
// terminator. Otherwise *cch becomes the length without it.
LONG CopyName(const std::string& name, LPSTR buf, LPDWORD cch) {
  if (*cch < name.size() + 1) {
    *cch = Size32(name.size() + 1);
    return ERROR_MORE_DATA;
  }
  std::memcpy(buf, name.data(), name.size());
  buf[name.size()] = '\0';
  *cch = Size32(name.size());
  return ERROR_SUCCESS;
}

// Copies value data into a caller's byte buffer (the data is optional: null
// only asks for the size). A string value stored without its closing zero
// gets one after the data when the buffer has room; it is not counted.
LONG CopyData(DWORD type, const std::string& data, LPBYTE buf, LPDWORD cb) {
  if (!buf) {
    if (cb) *cb = Size32(data.size());
    return ERROR_SUCCESS;
  }
  if (*cb < data.size()) {
    *cb = Size32(data.size());
    return ERROR_MORE_DATA;
  }
  if (!data.empty()) std::memcpy(buf, data.data(), data.size());
  if (IsStringType(type) && *cb > data.size() && (data.empty() || data.back() != '\0'))
    buf[data.size()] = 0;
  *cb = Size32(data.size());
  return ERROR_SUCCESS;
}

// Length of a self-relative security descriptor, or nothing when it is not
// one.
std::optional<std::size_t> DescriptorLength(const BYTE* p) {
  constexpr WORD kSelfRelative = 0x8000;
  constexpr WORD kDaclPresent = 0x0004;
  constexpr WORD kSaclPresent = 0x0010;
  if (p[0] != 1) return std::nullopt;
  WORD control = static_cast<WORD>(p[2] | (p[3] << 8));
  if (!(control & kSelfRelative)) return std::nullopt;
  auto offset = [&](int at) -> std::size_t {
    return static_cast<std::size_t>(p[at]) | (static_cast<std::size_t>(p[at + 1]) << 8) |
           (static_cast<std::size_t>(p[at + 2]) << 16) | (static_cast<std::size_t>(p[at + 3]) << 24);
  };
  std::size_t end = 20;
  auto sid = [&](std::size_t off) {
    if (off) end = std::max(end, off + 8 + 4 * static_cast<std::size_t>(p[off + 1]));
  };
  auto acl = [&](std::size_t off) {
    if (off) end = std::max(end, off + (static_cast<std::size_t>(p[off + 2]) |
                                       (static_cast<std::size_t>(p[off + 3]) << 8)));
  };
  std::size_t owner = offset(4), group = offset(8), sacl = offset(12), dacl = offset(16);
  if (owner > 0xFFFF || group > 0xFFFF || sacl > 0xFFFF || dacl > 0xFFFF) return std::nullopt;
  sid(owner);
  sid(group);
  if (control & kSaclPresent) acl(sacl);
  if (control & kDaclPresent) acl(dacl);
  return end;
}

// ---- tree copies ------------------------------------------------------------

// Reads the key `id` and its subtree. Walking down from a root never meets a
// key twice (every key has one parent), so the depth bound only refuses
// trees that are too deep.
Node ReadNode(sqlite3* db, std::int64_t id, int depth) {
  if (depth > kMaxDepth) throw DbError{ERROR_FILENAME_EXCED_RANGE};
  Node node;
  {
    Stmt k(db, "SELECT name, class, security, written FROM keys WHERE id = ?");
    k.Bind(1, id);
    if (!k.Step()) throw DbError{ERROR_KEY_DELETED};
    node.name = k.Text(0);
    node.cls = k.Text(1);
    if (!k.IsNull(2)) node.security = k.Blob(2);
    node.written = k.Int(3);
  }
  {
    Stmt v(db, "SELECT name, type, data FROM vals WHERE key = ? ORDER BY id");
    v.Bind(1, id);
    while (v.Step()) node.values.push_back({v.Text(0), static_cast<DWORD>(v.Int(1)), v.Blob(2)});
  }
  std::vector<std::int64_t> children;
  {
    Stmt c(db, "SELECT id FROM keys WHERE parent = ? ORDER BY fold");
    c.Bind(1, id);
    while (c.Step()) children.push_back(c.Int(0));
  }
  for (std::int64_t child : children) node.children.push_back(ReadNode(db, child, depth + 1));
  return node;
}

// Levels of keys below the node (0 for a key without sub-keys).
int Height(const Node& node) {
  int h = 0;
  for (const Node& child : node.children) h = std::max(h, Height(child) + 1);
  return h;
}

constexpr char kInsertValue[] =
    "INSERT INTO vals(key, name, fold, type, data) VALUES (?, ?, ?, ?, ?) "
    "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data";

// Writes one value with `ins`, a statement of kInsertValue; `fold` is the
// name folded.
void InsertFoldedValue(Stmt& ins, std::int64_t key, std::string_view name, const std::string& fold,
                       DWORD type, const void* data, std::size_t size) {
  ins.Bind(1, key).Bind(2, name).BindBlob(3, fold.data(), fold.size());
  ins.Bind(4, static_cast<std::int64_t>(type)).BindBlob(5, data, size);
  ins.Run();
  ins.Reset();
}

// The same with `fold` as room for the folded name.
void InsertValue(Stmt& ins, std::int64_t key, std::string_view name, DWORD type, const void* data,
                 std::size_t size, std::string& fold) {
  FoldInto(name, fold);
  InsertFoldedValue(ins, key, name, fold, type, data, size);
}

// Writes the values with `ins`, a statement of kInsertValue.
void InsertValues(Stmt& ins, std::int64_t key, const std::vector<Value>& values) {
  std::string fold;
  for (const Value& v : values) InsertValue(ins, key, v.name, v.type, v.data.data(), v.data.size(), fold);
}

void InsertValues(sqlite3* db, std::int64_t key, const std::vector<Value>& values) {
  Stmt ins(db, kInsertValue);
  InsertValues(ins, key, values);
}

constexpr char kInsertKey[] =
    "INSERT INTO keys(parent, name, fold, class, security, written) VALUES (?, ?, ?, ?, ?, ?)";

// Writes a key with `ins`, a statement of kInsertKey on `db`; the new key's id.
std::int64_t InsertKey(Stmt& ins, sqlite3* db, std::int64_t parent, std::string_view name,
                       const std::string& cls, const std::optional<std::string>& security,
                       std::int64_t written) {
  std::string fold = Fold(name);
  ins.Bind(1, parent).Bind(2, name).BindBlob(3, fold.data(), fold.size()).Bind(4, cls);
  if (security)
    ins.BindBlob(5, security->data(), security->size());
  else
    ins.BindNull(5);
  ins.Bind(6, written);
  ins.Run();
  ins.Reset();
  return sqlite3_last_insert_rowid(db);
}

std::int64_t InsertKey(sqlite3* db, std::int64_t parent, std::string_view name, const std::string& cls,
                       const std::optional<std::string>& security, std::int64_t written) {
  Stmt ins(db, kInsertKey);
  return InsertKey(ins, db, parent, name, cls, security, written);
}

// Writes the node's values and its sub-keys below the existing key `id`.
void WriteContent(sqlite3* db, std::int64_t id, const Node& node) {
  InsertValues(db, id, node.values);
  for (const Node& child : node.children) {
    std::int64_t child_id = InsertKey(db, id, child.name, child.cls, child.security, child.written);
    WriteContent(db, child_id, child);
  }
}

std::string Text(LPCSTR s) { return s ? std::string(s) : std::string(); }

}  // namespace

// ---- the store ----------------------------------------------------------------

struct Store::Impl {
  std::string path;
  LONG open_error = ERROR_SUCCESS;
  DbPtr db;
  // The statements of the key walks and value reads, prepared once for the
  // connection (gone before it).
  std::unique_ptr<tk::sqlite::Cache> statements;
  std::mutex mu;
  std::condition_variable changed;
  bool closing = false;
  std::unordered_map<std::uintptr_t, Handle> handles;
  std::map<std::uintptr_t, Handle> overrides;  // by predefined handle value
  // The folded name of the last lookup; kept so that lookups reuse its room.
  mutable std::string fold_buffer;

  // While a batch is open nobody else changes the store, so what it read is
  // kept until the batch writes: the keys found alive and each key's values
  // by folded name (a key whose values are larger than kCachedValueBytes is
  // read value by value). Readers of many settings of one key read it once.
  // A value the batch writes is kept as written; a write that may remove
  // keys forgets everything. Batches opened inside it keep what it read
  // unless they are taken back.
  static constexpr std::size_t kCachedValueBytes = 64 * 1024;
  struct KeyValues {
    bool whole = false;  // false: too large, read value by value
    std::size_t bytes = 0;  // of the names and data kept
    std::unordered_map<std::string, Value> byFold;
  };
  mutable std::unordered_set<std::int64_t> alive_cache;
  mutable std::unordered_map<std::int64_t, KeyValues> value_cache;
  // Sub-keys found, by the parent's id and the folded name (the key walks
  // of a settings load go down the same path for every section).
  mutable std::unordered_map<std::string, std::int64_t> child_cache;
  void ForgetReads() const {
    alive_cache.clear();
    value_cache.clear();
    child_cache.clear();
  }

  // The changes a transaction has recorded: one serial and one time for all
  // of them (they commit together), and each key and kind once. Readers of
  // the serials only ask whether a key's serial moved past the one they saw.
  struct ChangeLog {
    std::optional<std::int64_t> serial;
    std::int64_t time = 0;
    std::set<std::pair<std::int64_t, DWORD>> recorded;
    std::vector<std::pair<std::int64_t, DWORD>> order;  // of `recorded`, to undo a savepoint's
    struct Mark {
      std::size_t recorded = 0;
      bool serial = false;
    };
    Mark Here() const { return {order.size(), serial.has_value()}; }
    void Back(Mark m) {
      for (; order.size() > m.recorded; order.pop_back()) recorded.erase(order.back());
      if (!m.serial) serial.reset();
    }
    void Clear() { Back({}); }
    bool Has(std::int64_t key, DWORD kind) const { return recorded.count({key, kind}) != 0; }
    // False when the key's change of this kind is recorded already.
    bool Add(std::int64_t key, DWORD kind) {
      if (!recorded.emplace(key, kind).second) return false;
      order.emplace_back(key, kind);
      return true;
    }
  };
  // The open batch: one transaction for the calls of its thread.
  struct Batch {
    std::thread::id owner;
    ChangeLog log;
    std::vector<ChangeLog::Mark> nested;  // of the batches opened inside it
  };
  std::optional<Batch> batch;
  ChangeLog single;  // of the call's own transaction outside a batch

  ChangeLog& Log() { return batch ? batch->log : single; }
  bool BatchOfAnotherThread() const { return batch && batch->owner != std::this_thread::get_id(); }

  // What a write call changes besides the change records and write times:
  // anything (keys may go), or only values and new keys, which leave what
  // the batch read of existing keys as it is (the caller forgets the
  // values of the key it wrote).
  enum class Reach { kAnything, kValuesAndNewKeys };

  // The transaction of one call. Outside a batch it is the call's own; in
  // the batch of the calling thread a write is a savepoint, so that a call
  // that fails takes back only its own changes, and a read needs nothing.
  class Tx {
   public:
    Tx(Impl& impl, Transaction::Kind kind, Reach reach = Reach::kAnything)
        : impl_(impl), keep_reads_(reach == Reach::kValuesAndNewKeys) {
      if (!impl.batch) {
        impl.single.Clear();
        own_.emplace(impl.Statements(), kind);
      } else if (kind == Transaction::kWrite) {
        if (!keep_reads_) impl.ForgetReads();
        mark_ = impl.batch->log.Here();
        Stmt(impl.Statements(), "SAVEPOINT call").Run();
        saved_ = true;
      }
    }
    ~Tx() {
      if (!saved_) return;
      impl_.Undo("call");
      impl_.batch->log.Back(mark_);
    }
    Tx(const Tx&) = delete;
    Tx& operator=(const Tx&) = delete;
    void Commit() {
      if (own_) {
        own_->Commit();
      } else if (saved_) {
        Stmt(impl_.Statements(), "RELEASE call").Run();
        saved_ = false;
        // What the call read before it wrote may be gone (a key that
        // deleted itself was found alive).
        if (!keep_reads_) impl_.ForgetReads();
      }
    }

   private:
    Impl& impl_;
    bool keep_reads_;
    std::optional<Transaction> own_;
    ChangeLog::Mark mark_;
    bool saved_ = false;
  };

  // Takes back the changes since the savepoint `name` and ends it.
  void Undo(std::string_view name) noexcept {
    ForgetReads();
    for (const char* verb : {"ROLLBACK TO ", "RELEASE "}) {
      tk::sqlite::detail::Handle h(Statements(), std::string(verb).append(name));
      if (h.prepared() == SQLITE_OK) sqlite3_step(h.get());
    }
  }

  sqlite3* Db() const { return db.get(); }
  tk::sqlite::Cache& Statements() const { return *statements; }

  template <class F>
  LONG Run(F&& f) {
    if (!db) return open_error;
    try {
      std::unique_lock<std::mutex> lock(mu);
      // Another thread's batch is one transaction of the connection: wait
      // for its end.
      changed.wait(lock, [&] { return closing || !BatchOfAnotherThread(); });
      if (closing) return ERROR_INVALID_HANDLE;
      return f(lock);
    } catch (const DbError& e) {
      return e.code;
    } catch (const std::bad_alloc&) {
      return ERROR_OUTOFMEMORY;
    } catch (const std::exception&) {
      return ERROR_BADDB;
    }
  }

  // The key a handle stands for; no store access.
  LONG Resolve(HKEY h, Handle& out) const {
    if (!h) return ERROR_INVALID_HANDLE;
    if (IsPredefined(h)) {
      if (IsUnsupportedRoot(h)) return ERROR_NOT_SUPPORTED;
      auto o = overrides.find(Bits(h));
      out = o != overrides.end() ? o->second : Handle{RootId(h), KEY_ALL_ACCESS};
      return ERROR_SUCCESS;
    }
    auto it = handles.find(Bits(h));
    if (it == handles.end()) return ERROR_INVALID_HANDLE;
    out = it->second;
    return ERROR_SUCCESS;
  }

  bool Alive(std::int64_t id) const {
    if (batch && alive_cache.count(id)) return true;
    Stmt s(Statements(), "SELECT 1 FROM keys WHERE id = ?");
    s.Bind(1, id);
    if (!s.Step()) return false;
    if (batch) alive_cache.insert(id);
    return true;
  }

  // Resolves the handle, checks that its key still exists and that the
  // handle grants `need`. Must run inside a transaction.
  LONG Use(HKEY h, REGSAM need, Handle& out) const {
    LONG rc = Resolve(h, out);
    if (rc != ERROR_SUCCESS) return rc;
    if ((out.access & need) != need) return ERROR_ACCESS_DENIED;
    if (!Alive(out.key)) return ERROR_KEY_DELETED;
    return ERROR_SUCCESS;
  }

  HKEY NewHandle(std::int64_t key, REGSAM access) {
    std::uintptr_t v = g_next_handle.fetch_add(8);
    handles[v] = Handle{key, access};
    return reinterpret_cast<HKEY>(v);
  }

  std::optional<std::int64_t> Child(std::int64_t parent, std::string_view name) const {
    FoldInto(name, fold_buffer);
    if (batch) {
      // The batch's key: the parent's id before the folded name.
      fold_buffer.insert(0, reinterpret_cast<const char*>(&parent), sizeof parent);
      if (auto kept = child_cache.find(fold_buffer); kept != child_cache.end()) return kept->second;
    }
    const std::size_t skip = batch ? sizeof parent : 0;
    Stmt s(Statements(), "SELECT id FROM keys WHERE parent = ? AND fold = ?");
    s.Bind(1, parent).BindBlob(2, fold_buffer.data() + skip, fold_buffer.size() - skip);
    if (!s.Step()) return std::nullopt;
    const std::int64_t id = s.Int(0);
    if (batch) child_cache.emplace(fold_buffer, id);
    return id;
  }

  LONG Walk(std::int64_t from, const std::vector<std::string_view>& parts, std::int64_t& out) const {
    out = from;
    for (std::string_view part : parts) {
      auto next = Child(out, part);
      if (!next) return ERROR_FILE_NOT_FOUND;
      out = *next;
    }
    return ERROR_SUCCESS;
  }

  std::optional<std::int64_t> Parent(std::int64_t id) const {
    Stmt s(Statements(), "SELECT parent FROM keys WHERE id = ?");
    s.Bind(1, id);
    if (!s.Step() || s.IsNull(0)) return std::nullopt;
    return s.Int(0);
  }

  // Levels of the key below its root. A longer chain of parents than a key
  // may have means the store is damaged.
  int Depth(std::int64_t id) const {
    int depth = 0;
    for (std::optional<std::int64_t> cur = Parent(id); cur; cur = Parent(*cur)) {
      if (++depth > kMaxDepth) throw DbError{ERROR_REGISTRY_CORRUPT};
    }
    return depth;
  }

  // Records a change of `kind` (REG_NOTIFY_CHANGE_*) to the key for the
  // watchers of the key and of every key above it.
  void Touch(std::int64_t id, DWORD kind) { Touch(std::vector<std::int64_t>{id}, kind); }

  // The same for keys that form a path, each the parent of the next: one
  // change for all of them, recorded in one walk up from the last. Within
  // one transaction every change has the same serial, so a key whose change
  // of this kind is recorded already (and with it the keys above it) needs
  // nothing more.
  void Touch(const std::vector<std::int64_t>& path, DWORD kind) {
    if (path.empty()) return;
    ChangeLog& log = Log();
    if (!log.serial) {
      // The serial is read back by a statement of its own: RETURNING would
      // collect its row in a temporary table, a new page cache per write.
      Stmt(Statements(), "UPDATE meta SET value = value + 1 WHERE name = 'serial'").Run();
      if (sqlite3_changes(Db()) != 1) throw DbError{ERROR_REGISTRY_CORRUPT};
      Stmt read(Statements(), "SELECT value FROM meta WHERE name = 'serial'");
      if (!read.Step()) throw DbError{ERROR_REGISTRY_CORRUPT};
      log.serial = read.Int(0);
      log.time = NowFiletime();
    }
    const std::int64_t serial = *log.serial;
    bool last_new = false;
    for (std::int64_t id : path) {
      last_new = log.Add(id, kind);
      if (!last_new) continue;
      Stmt w(Statements(), "UPDATE keys SET written = ? WHERE id = ?");
      w.Bind(1, log.time).Bind(2, id).Run();
      Stmt rec(Statements(),
               "INSERT INTO changes(key, kind, subtree, serial) VALUES (?, ?, ?, ?) "
               "ON CONFLICT(key, kind, subtree) DO UPDATE SET serial = excluded.serial");
      rec.Bind(1, id).Bind(2, static_cast<std::int64_t>(kind)).Bind(3, std::int64_t{0}).Bind(4, serial).Run();
    }
    if (!last_new) return;
    // The last key and every key above it, in one statement. The walk stops
    // one level past the deepest key a root may have: a longer chain of
    // parents (or a cycle) means the store is damaged.
    Stmt up(Statements(),
            "WITH RECURSIVE up(id, depth) AS ("
            " SELECT ?1, 0 UNION ALL"
            " SELECT keys.parent, up.depth + 1 FROM up JOIN keys ON keys.id = up.id"
            " WHERE keys.parent IS NOT NULL AND up.depth <= ?4) "
            "INSERT INTO changes(key, kind, subtree, serial) SELECT id, ?2, 1, ?3 FROM up WHERE true "
            "ON CONFLICT(key, kind, subtree) DO UPDATE SET serial = excluded.serial");
    up.Bind(1, path.back()).Bind(2, static_cast<std::int64_t>(kind)).Bind(3, serial);
    up.Bind(4, std::int64_t{kMaxDepth}).Run();
    if (sqlite3_changes(Db()) > kMaxDepth + 1) throw DbError{ERROR_REGISTRY_CORRUPT};
  }

  std::int64_t LastChange(std::int64_t id, bool subtree, DWORD filter) const {
    Stmt s(Statements(),
           "SELECT coalesce(max(serial), 0) FROM changes "
           "WHERE key = ? AND subtree = ? AND (kind & ?) != 0");
    s.Bind(1, id).Bind(2, std::int64_t{subtree ? 1 : 0}).Bind(3, static_cast<std::int64_t>(filter));
    s.Step();
    return s.Int(0);
  }

  // The values of `key` as the open batch keeps them.
  const KeyValues& BatchValues(std::int64_t key) const {
    auto found = value_cache.find(key);
    if (found != value_cache.end()) return found->second;
    KeyValues kept;
    kept.whole = true;
    Stmt s(Statements(), "SELECT name, type, data, fold FROM vals WHERE key = ?");
    s.Bind(1, key);
    while (s.Step()) {
      Value v{s.Text(0), static_cast<DWORD>(s.Int(1)), s.Blob(2)};
      kept.bytes += v.name.size() + v.data.size();
      if (kept.bytes > kCachedValueBytes) {
        kept = KeyValues{};
        break;
      }
      kept.byFold.emplace(s.Blob(3), std::move(v));
    }
    return value_cache.emplace(key, std::move(kept)).first->second;
  }

  // True when the batch knows that `key` holds the value named by the
  // folded name in fold_buffer as it would be written (a save of settings
  // that did not change): its write would change nothing but the key's
  // change record. Reads the key's values once for the batch.
  bool Holds(std::int64_t key, DWORD type, const void* data, std::size_t size) const {
    const KeyValues& kept = BatchValues(key);
    if (!kept.whole) return false;
    auto v = kept.byFold.find(fold_buffer);
    return v != kept.byFold.end() && v->second.type == type &&
           v->second.data == std::string_view(static_cast<const char*>(data), size);
  }

  // Keeps a value the batch has just written to `key` under the folded
  // name in fold_buffer, as the store now holds it: a value that was there
  // keeps its name's spelling. Keys whose values the batch has not read
  // stay unread.
  void KeepWritten(std::int64_t key, std::string_view name, DWORD type, const void* data, std::size_t size) {
    auto found = value_cache.find(key);
    if (found == value_cache.end()) return;
    KeyValues& kept = found->second;
    if (!kept.whole) return;  // read value by value anyway
    const std::string_view bytes(static_cast<const char*>(data), size);
    if (auto v = kept.byFold.find(fold_buffer); v != kept.byFold.end()) {
      kept.bytes = kept.bytes - v->second.data.size() + size;
      v->second.type = type;
      v->second.data.assign(bytes);
    } else {
      kept.bytes += name.size() + size;
      kept.byFold.emplace(fold_buffer, Value{std::string(name), type, std::string(bytes)});
    }
    if (kept.bytes > kCachedValueBytes) value_cache.erase(found);
  }

  // The value, or null when the key has none of that name: the batch's
  // copy, else read into `room`. Valid until the next call of the store.
  const Value* FindValue(std::int64_t key, LPCSTR name, Value& room) const {
    FoldInto(name ? std::string_view(name) : std::string_view(), fold_buffer);
    if (batch) {
      const KeyValues& kept = BatchValues(key);
      if (kept.whole) {
        auto v = kept.byFold.find(fold_buffer);
        return v == kept.byFold.end() ? nullptr : &v->second;
      }
    }
    Stmt s(Statements(), "SELECT name, type, data FROM vals WHERE key = ? AND fold = ?");
    s.Bind(1, key).BindBlob(2, fold_buffer.data(), fold_buffer.size());
    if (!s.Step()) return nullptr;
    room = Value{s.Text(0), static_cast<DWORD>(s.Int(1)), s.Blob(2)};
    return &room;
  }

  void Committed() { changed.notify_all(); }

  // Walks the path below `base`, creating the keys that are missing (which
  // needs KEY_CREATE_SUB_KEY on `base`); the key the path names gets `cls`
  // when it is created. A key deeper than kMaxDepth below its root is
  // ERROR_FILENAME_EXCED_RANGE.
  // Runs inside a write transaction; on failure the caller rolls it back.
  LONG CreatePath(const Handle& base, const std::vector<std::string_view>& parts, const std::string& cls,
                  std::int64_t& out, bool& created) {
    out = base.key;
    created = false;
    std::size_t i = 0;
    for (; i < parts.size(); ++i) {
      auto next = Child(out, parts[i]);
      if (!next) break;
      out = *next;
    }
    if (i == parts.size()) return ERROR_SUCCESS;
    // Below the first missing key every key is new: made in one pass, with
    // one change for the keys that got a sub-key.
    if (!(base.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    if (Depth(base.key) + static_cast<int>(parts.size()) > kMaxDepth) return ERROR_FILENAME_EXCED_RANGE;
    std::vector<std::int64_t> parents;
    const std::int64_t now = NowFiletime();
    Stmt ins(Statements(), kInsertKey);
    for (; i < parts.size(); ++i) {
      parents.push_back(out);
      out =
          InsertKey(ins, Db(), out, parts[i], i + 1 == parts.size() ? cls : std::string(), std::nullopt, now);
    }
    Touch(parents, REG_NOTIFY_CHANGE_NAME);
    created = true;
    return ERROR_SUCCESS;
  }
};

Store::Store(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Store::~Store() = default;

namespace {

// Opens the database of a new store with `open`; the store's error, or
// ERROR_SUCCESS.
template <class F>
LONG OpenDatabase(DbPtr& db, F&& open) {
  try {
    db = open();
  } catch (const DbError& e) {
    return e.code;
  } catch (const std::bad_alloc&) {
    return ERROR_OUTOFMEMORY;
  }
  return ERROR_SUCCESS;
}

}  // namespace

std::unique_ptr<Store> Store::Open(const std::string& path, LONG* error) {
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  const LONG rc = OpenDatabase(impl->db, [&] { return OpenRegistryFile(path, FileKind::kStore, true); });
  if (error) *error = rc;
  if (rc != ERROR_SUCCESS) return nullptr;
  impl->statements = std::make_unique<tk::sqlite::Cache>(impl->Db());
  return std::unique_ptr<Store>(new Store(std::move(impl)));
}

std::unique_ptr<Store> Store::OpenImage(std::string_view image, LONG* error) {
  auto impl = std::make_unique<Impl>();
  const LONG rc = OpenDatabase(impl->db, [&] { return OpenRegistryImage(image, FileKind::kStore); });
  if (error) *error = rc;
  if (rc != ERROR_SUCCESS) return nullptr;
  impl->statements = std::make_unique<tk::sqlite::Cache>(impl->Db());
  return std::unique_ptr<Store>(new Store(std::move(impl)));
}

const std::string& Store::Path() const { return impl_->path; }

std::string Store::Image() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  if (!impl_->db) return {};
  sqlite3_int64 size = 0;
  unsigned char* bytes = sqlite3_serialize(impl_->Db(), "main", &size, 0);
  if (!bytes) return {};
  std::string out(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
  sqlite3_free(bytes);
  return out;
}

std::size_t Store::OpenHandleCount() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->handles.size();
}

LONG Store::BeginBatch() {
  return impl_->Run([&](auto&) -> LONG {
    if (!impl_->batch) {
      impl_->ForgetReads();
      Stmt(impl_->Statements(), "BEGIN IMMEDIATE").Run();
      Impl::Batch batch;
      batch.owner = std::this_thread::get_id();
      impl_->batch = std::move(batch);
      return ERROR_SUCCESS;
    }
    Stmt(impl_->Statements(), "SAVEPOINT batch").Run();
    impl_->batch->nested.push_back(impl_->batch->log.Here());
    return ERROR_SUCCESS;
  });
}

LONG Store::EndBatch(bool commit) {
  return impl_->Run([&](auto&) -> LONG {
    if (!impl_->batch) return ERROR_INVALID_FUNCTION;
    Impl::Batch& b = *impl_->batch;
    // Keeps the changes with `keep`; without commit, or when that fails,
    // takes them back with `undo`.
    auto finish = [&](const char* keep, auto&& undo) -> LONG {
      if (commit) {
        try {
          Stmt(impl_->Statements(), keep).Run();
          return ERROR_SUCCESS;
        } catch (const DbError& e) {
          undo();
          return e.code;
        }
      }
      undo();
      return ERROR_SUCCESS;
    };
    if (!b.nested.empty()) {
      const Impl::ChangeLog::Mark mark = b.nested.back();
      b.nested.pop_back();
      return finish("RELEASE batch", [&] {
        impl_->Undo("batch");
        b.log.Back(mark);
      });
    }
    // The batch ends here whatever happens: a commit that fails is rolled
    // back, and the other threads may go on.
    impl_->ForgetReads();
    struct End {
      Impl& impl;
      ~End() {
        impl.batch.reset();
        impl.changed.notify_all();
      }
    } end{*impl_};
    return finish("COMMIT", [&] {
      tk::sqlite::detail::Handle rollback(impl_->Statements(), "ROLLBACK");
      if (rollback.prepared() == SQLITE_OK) sqlite3_step(rollback.get());
    });
  });
}

WriteBatch::WriteBatch() : store_(SharedDefaultStore()) {
  if (store_->BeginBatch() != ERROR_SUCCESS) store_.reset();
}

WriteBatch::~WriteBatch() {
  if (store_) store_->EndBatch(false);
}

LONG WriteBatch::Commit() {
  if (!store_) return ERROR_INVALID_FUNCTION;
  const LONG rc = store_->EndBatch(true);
  store_.reset();
  return rc;
}

LONG Store::CloseKey(HKEY hKey) {
  if (IsPredefined(hKey)) return ERROR_SUCCESS;
  return impl_->Run([&](auto&) -> LONG {
    return impl_->handles.erase(Bits(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
  });
}

LONG Store::ConnectRegistry(LPCSTR lpMachineName, HKEY hKey, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  if (lpMachineName && *lpMachineName) return ERROR_BAD_NETPATH;
  if (!IsPredefined(hKey)) return ERROR_INVALID_HANDLE;
  if (IsUnsupportedRoot(hKey)) return ERROR_NOT_SUPPORTED;
  return impl_->Run([&](auto&) -> LONG {
    *phkResult = impl_->NewHandle(RootId(hKey), KEY_ALL_ACCESS);
    return ERROR_SUCCESS;
  });
}

LONG Store::CreateKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  return CreateKeyEx(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, MAXIMUM_ALLOWED, nullptr,
                     phkResult, nullptr);
}

LONG Store::CreateKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR lpClass, DWORD dwOptions,
                        REGSAM samDesired, LPSECURITY_ATTRIBUTES, PHKEY phkResult,
                        LPDWORD lpdwDisposition) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  if (dwOptions & REG_OPTION_CREATE_LINK) return ERROR_NOT_SUPPORTED;
  if (dwOptions & ~(REG_OPTION_VOLATILE | REG_OPTION_BACKUP_RESTORE | REG_OPTION_OPEN_LINK))
    return ERROR_INVALID_PARAMETER;
  std::vector<std::string_view> parts;
  if (LONG rc = SplitPath(lpSubKey, parts); rc != ERROR_SUCCESS) return rc;
  return impl_->Run([&](auto&) -> LONG {
    if (impl_->batch) {
      // Nobody else changes the store during this thread's batch: a path
      // that exists already is opened without a savepoint, and what the
      // batch has read stays kept.
      Handle base;
      if (LONG rc = impl_->Use(hKey, 0, base); rc != ERROR_SUCCESS) return rc;
      std::int64_t id;
      if (impl_->Walk(base.key, parts, id) == ERROR_SUCCESS) {
        *phkResult = impl_->NewHandle(id, NormalizeAccess(samDesired));
        if (lpdwDisposition) *lpdwDisposition = REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
      }
    }
    Impl::Tx t(*impl_, Transaction::kWrite, Impl::Reach::kValuesAndNewKeys);
    Handle base;
    if (LONG rc = impl_->Use(hKey, 0, base); rc != ERROR_SUCCESS) return rc;
    std::int64_t id;
    bool created;
    if (LONG rc = impl_->CreatePath(base, parts, Text(lpClass), id, created); rc != ERROR_SUCCESS)
      return rc;
    t.Commit();
    if (created) impl_->Committed();
    *phkResult = impl_->NewHandle(id, NormalizeAccess(samDesired));
    if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
  });
}

LONG Store::DeleteKey(HKEY hKey, LPCSTR lpSubKey) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  std::vector<std::string_view> parts;
  if (LONG rc = SplitPath(lpSubKey, parts); rc != ERROR_SUCCESS) return rc;
  return impl_->Run([&](auto&) -> LONG {
    Impl::Tx t(*impl_, Transaction::kWrite);
    Handle base;
    if (LONG rc = impl_->Use(hKey, 0, base); rc != ERROR_SUCCESS) return rc;
    std::int64_t id;
    if (LONG rc = impl_->Walk(base.key, parts, id); rc != ERROR_SUCCESS) return rc;
    auto parent = impl_->Parent(id);
    if (!parent) return ERROR_ACCESS_DENIED;  // a root
    {
      Stmt kids(impl_->Statements(), "SELECT 1 FROM keys WHERE parent = ? LIMIT 1");
      kids.Bind(1, id);
      if (kids.Step()) return ERROR_ACCESS_DENIED;
      Stmt mounted(impl_->Statements(), "SELECT 1 FROM mounts WHERE key = ?");
      mounted.Bind(1, id);
      if (mounted.Step()) return ERROR_ACCESS_DENIED;  // unload it instead
    }
    Stmt del(impl_->Statements(), "DELETE FROM keys WHERE id = ?");
    del.Bind(1, id).Run();
    impl_->Touch(*parent, REG_NOTIFY_CHANGE_NAME);
    t.Commit();
    impl_->Committed();
    return ERROR_SUCCESS;
  });
}

LONG Store::DeleteValue(HKEY hKey, LPCSTR lpValueName) {
  return impl_->Run([&](auto&) -> LONG {
    Impl::Tx t(*impl_, Transaction::kWrite);
    Handle h;
    if (LONG rc = impl_->Use(hKey, KEY_SET_VALUE, h); rc != ERROR_SUCCESS) return rc;
    std::string fold = Fold(Text(lpValueName));
    Stmt del(impl_->Statements(), "DELETE FROM vals WHERE key = ? AND fold = ?");
    del.Bind(1, h.key).BindBlob(2, fold.data(), fold.size()).Run();
    if (sqlite3_changes(impl_->Db()) == 0) return ERROR_FILE_NOT_FOUND;
    impl_->Touch(h.key, REG_NOTIFY_CHANGE_LAST_SET);
    t.Commit();
    impl_->Committed();
    return ERROR_SUCCESS;
  });
}

LONG Store::DisablePredefinedCache() { return ERROR_SUCCESS; }

LONG Store::EnumKey(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
  return EnumKeyEx(hKey, dwIndex, lpName, &cchName, nullptr, nullptr, nullptr, nullptr);
}

LONG Store::EnumKeyEx(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName,
                      LPDWORD lpReserved, LPSTR lpClass, LPDWORD lpcchClass,
                      PFILETIME lpftLastWriteTime) {
  if (!lpName || !lpcchName || lpReserved || (lpClass && !lpcchClass))
    return ERROR_INVALID_PARAMETER;
  return impl_->Run([&](auto&) -> LONG {
    Impl::Tx t(*impl_, Transaction::kRead);
    Handle h;
    if (LONG rc = impl_->Use(hKey, KEY_ENUMERATE_SUB_KEYS, h); rc != ERROR_SUCCESS) return rc;
    Stmt s(impl_->Statements(),
           "SELECT name, class, written FROM keys WHERE parent = ? ORDER BY fold LIMIT 1 OFFSET ?");
    s.Bind(1, h.key).Bind(2, static_cast<std::int64_t>(dwIndex));
    if (!s.Step()) return ERROR_NO_MORE_ITEMS;
    std::string name = s.Text(0);
    std::string cls = s.Text(1);
    LONG rc = CopyName(name, lpName, lpcchName);
    if (lpClass) {
      if (LONG crc = CopyName(cls, lpClass, lpcchClass); crc != ERROR_SUCCESS) rc = crc;
    } else if (lpcchClass) {
      *lpcchClass = Size32(cls.size());
    }
    if (lpftLastWriteTime) *lpftLastWriteTime = ToFiletime(s.Int(2));
    return rc;
  });
}

LONG Store::EnumValue(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                      LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData))
    return ERROR_INVALID_PARAMETER;
  return impl_->Run([&](auto&) -> LONG {
    Impl::Tx t(*impl_, Transaction::kRead);
    Handle h;
    if (LONG rc = impl_->Use(hKey, KEY_QUERY_VALUE, h); rc != ERROR_SUCCESS) return rc;
    Stmt s(impl_->Statements(),
           "SELECT name, type, data FROM vals WHERE key = ? ORDER BY id LIMIT 1 OFFSET ?");
    s.Bind(1, h.key).Bind(2, static_cast<std::int64_t>(dwIndex));
    if (!s.Step()) return ERROR_NO_MORE_ITEMS;
    auto type = static_cast<DWORD>(s.Int(1));
    LONG rc = CopyName(s.Text(0), lpValueName, lpcchValueName);
    if (lpType) *lpType = type;
    if (LONG drc = CopyData(type, s.Blob(2), lpData, lpcbData); drc != ERROR_SUCCESS) rc = drc;
    return rc;
  });
}

LONG Store::FlushKey(HKEY hKey) {
  return impl_->Run([&](auto&) -> LONG {
    {
      Impl::Tx t(*impl_, Transaction::kRead);
      Handle h;
      if (LONG rc = impl_->Use(hKey, 0, h); rc != ERROR_SUCCESS) return rc;
    }
    // Copies the committed log into the file, with syncs; busy readers only
    // make it stop early, which loses nothing.
    sqlite3_wal_checkpoint_v2(impl_->Db(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return ERROR_SUCCESS;
  });
}

LONG Store::GetKeySecurity(HKEY hKey, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR pSecurityDescriptor,
                           LPDWORD lpcbSecurityDescriptor) {
  if (!lpcbSecurityDescriptor) return ERROR_INVALID_PARAMETER;
  return impl_->Run([&](auto&) -> LONG {
    Impl::Tx t(*impl_, Transaction::kRead);
    Handle h;
    if (LONG rc = impl_->Use(hKey, READ_CONTROL, h); rc != ERROR_SUCCESS) return rc;
    Stmt s(impl_->Statements(), "SELECT security FROM keys WHERE id = ?");
    s.Bind(1, h.key);
    std::string sd = s.Step() && !s.IsNull(0) ? s.Blob(0) : DefaultSecurity();
    if (!pSecurityDescriptor || *lpcbSecurityDescriptor < sd.size()) {
      *lpcbSecurityDescriptor = Size32(sd.size());
      return ERROR_INSUFFICIENT_BUFFER;
    }
    if (!sd.empty()) std::memcpy(pSecurityDescriptor, sd.data(), sd.size());
    *lpcbSecurityDescriptor = Size32(sd.size());
    return ERROR_SUCCESS;
  });
}

LONG Store::LoadKey(HKEY hKey, LPCSTR lpSubKey, LPCSTR lpFile) {
  if (hKey != HKEY_USERS && hKey != HKEY_LOCAL_MACHINE) return ERROR_INVALID_PARAMETER;
  if (!lpFile || !*lpFile) return ERROR_INVALID_PARAMETER;
  std::vector<std::string_view> parts;
  if (LONG rc = SplitPath(lpSubKey, parts); rc != ERROR_SUCCESS) return rc;
  if (parts.size() != 1) return ERROR_INVALID_PARAMETER;
  return impl_->Run([&](auto&) -> LONG {
    Node hive;
    {
      DbPtr file = OpenRegistryFile(lpFile, FileKind::kHive, false);
      Transaction t(file.get(), Transaction::kRead);
      hive = ReadNode(file.get(), kHiveRootId, 0);
    }
    if (1 + Height(hive) > kMaxDepth) return ERROR_FILENAME_EXCED_RANGE;
    char* abs = realpath(lpFile, nullptr);
    std::string file_path = abs ? abs : lpFile;
    std::free(abs);
    Impl::Tx t(*impl_, Transaction::kWrite);
    std::int64_t root = RootId(hKey);
    if (impl_->Child(root, parts[0])) return ERROR_ALREADY_EXISTS;
    std::int64_t id = InsertKey(impl_->Db(), root, parts[0], hive.cls, hive.security, hive.written);
    WriteContent(impl_->Db(), id, hive);
    Stmt mount(impl_->Statements(), "INSERT INTO mounts(key, file) VALUES (?, ?)");
    mount.Bind(1, id).Bind(2, file_path).Run();
    impl_->Touch(root, REG_NOTIFY_CHANGE_NAME);
    t.Commit();
    impl_->Committed();
    return ERROR_SUCCESS;
  });
}

LONG Store::NotifyChangeKeyValue(HKEY hKey, BOOL bWatchSubtree, DWORD dwNotifyFilter, HANDLE,
                                 BOOL fAsynchronous) {
  constexpr DWORD kAllFilters = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_ATTRIBUTES |
                                REG_NOTIFY_CHANGE_LAST_SET | REG_NOTIFY_CHANGE_SECURITY;
  constexpr DWORD kThreadAgnostic = 0x10000000;
  DWORD filter = dwNotifyFilter & ~kThreadAgnostic;
  if (filter == 0 || (filter & ~kAllFilters)) return ERROR_INVALID_PARAMETER;
  return impl_->Run([&](std::unique_lock<std::mutex>& lock) -> LONG {
    std::int64_t start;
    Handle h;
    {
      Impl::Tx t(*impl_, Transaction::kRead);
      if (LONG rc = impl_->Use(hKey, KEY_NOTIFY, h); rc != ERROR_SUCCESS) return rc;
      if (fAsynchronous) return ERROR_NOT_SUPPORTED;
      start = impl_->LastChange(h.key, bWatchSubtree != FALSE, filter);
    }
    // Changes of this process wake the wait at once; those of others are seen
    // by polling the store's change records.
    while (true) {
      impl_->changed.wait_for(lock, std::chrono::milliseconds(50));
      if (impl_->closing) return ERROR_INVALID_HANDLE;
      if (impl_->BatchOfAnotherThread()) continue;  // its changes are not committed yet
      Handle now;
      if (LONG rc = impl_->Resolve(hKey, now); rc != ERROR_SUCCESS) return rc;
      Impl::Tx t(*impl_, Transaction::kRead);
      if (!impl_->Alive(h.key)) return ERROR_SUCCESS;  // the key itself went away
      if (impl_->LastChange(h.key, bWatchSubtree != FALSE, filter) != start) return ERROR_SUCCESS;
    }
  });
}

LONG Store::OpenCurrentUser(REGSAM samDesired, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  return impl_->Run([&](auto&) -> LONG {
    *phkResult = impl_->NewHandle(RootId(HKEY_CURRENT_USER), NormalizeAccess(samDesired));
    return ERROR_SUCCESS;
  });
}

LONG Store::OpenKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  return OpenKeyEx(hKey, lpSubKey, 0, MAXIMUM_ALLOWED, phkResult);
}

LONG Store::OpenKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  std::vector<std::string_view> parts;
  if (LONG rc = SplitPath(lpSubKey, parts); rc != ERROR_SUCCESS) return rc;
  return impl_->Run([&](auto&) -> LONG {
    Impl::Tx t(*impl_, Transaction::kRead);
    Handle base;
    if (LONG rc = impl_->Use(hKey, 0, base); rc != ERROR_SUCCESS) return rc;
    std::int64_t id;
    if (LONG rc = impl_->Walk(base.key, parts, id); rc != ERROR_SUCCESS) return rc;
    *phkResult = impl_->NewHandle(id, NormalizeAccess(samDesired));
    return ERROR_SUCCESS;
  });
}

LONG Store::OpenUserClassesRoot(HANDLE, DWORD dwOptions, REGSAM samDesired, PHKEY phkResult) {
  if (!phkResult || dwOptions != 0) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  return impl_->Run([&](auto&) -> LONG {
    *phkResult = impl_->NewHandle(RootId(HKEY_CLASSES_ROOT), NormalizeAccess(samDesired));
    return ERROR_SUCCESS;
  });
}

LONG Store::OverridePredefKey(HKEY hKey, HKEY hNewHKey) {
  if (!IsPredefined(hKey)) return ERROR_INVALID_HANDLE;
  if (IsUnsupportedRoot(hKey)) return ERROR_NOT_SUPPORTED;
  return impl_->Run([&](auto&) -> LONG {
    if (!hNewHKey) {
      impl_->overrides.erase(Bits(hKey));
      return ERROR_SUCCESS;
    }
    Handle target;
    if (LONG rc = impl_->Resolve(hNewHKey, target); rc != ERROR_SUCCESS) return rc;
    impl_->overrides[Bits(hKey)] = target;
    return ERROR_SUCCESS;
  });
}

LONG Store::QueryInfoKey(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                         LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                         LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                         LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
  if (lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
  return impl_->Run([&](auto&) -> LONG {
    Impl::Tx t(*impl_, Transaction::kRead);
    Handle h;
    if (LONG rc = impl_->Use(hKey, KEY_QUERY_VALUE, h); rc != ERROR_SUCCESS) return rc;
    Stmt key(impl_->Statements(), "SELECT class, security, written FROM keys WHERE id = ?");
    key.Bind(1, h.key);
    if (!key.Step()) return ERROR_KEY_DELETED;
    std::string cls = key.Text(0);
    std::size_t sd_size = key.IsNull(1) ? DefaultSecurity().size() : key.Blob(1).size();
    Stmt subs(impl_->Statements(),
              "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0), "
              "coalesce(max(length(CAST(class AS BLOB))), 0) FROM keys WHERE parent = ?");
    subs.Bind(1, h.key).Step();
    Stmt vals(impl_->Statements(),
              "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0), "
              "coalesce(max(length(data)), 0) FROM vals WHERE key = ?");
    vals.Bind(1, h.key).Step();
    LONG rc = ERROR_SUCCESS;
    if (lpClass)
      rc = CopyName(cls, lpClass, lpcchClass);
    else if (lpcchClass)
      *lpcchClass = Size32(cls.size());
    if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(subs.Int(0));
    if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = static_cast<DWORD>(subs.Int(1));
    if (lpcbMaxClassLen) *lpcbMaxClassLen = static_cast<DWORD>(subs.Int(2));
    if (lpcValues) *lpcValues = static_cast<DWORD>(vals.Int(0));
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = static_cast<DWORD>(vals.Int(1));
    if (lpcbMaxValueLen) *lpcbMaxValueLen = static_cast<DWORD>(vals.Int(2));
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = Size32(sd_size);
    if (lpftLastWriteTime) *lpftLastWriteTime = ToFiletime(key.Int(2));
    return rc;
  });
}

LONG Store::QueryMultipleValues(HKEY hKey, PVALENT val_list, DWORD num_vals, LPSTR lpValueBuf,
                                LPDWORD ldwTotsize) {
  if (!ldwTotsize || (!val_list && num_vals)) return ERROR_INVALID_PARAMETER;
  return impl_->Run([&](auto&) -> LONG {
    Impl::Tx t(*impl_, Transaction::kRead);
    Handle h;
    if (LONG rc = impl_->Use(hKey, KEY_QUERY_VALUE, h); rc != ERROR_SUCCESS) return rc;
    std::vector<Value> found;
    std::size_t total = 0;
    for (DWORD i = 0; i < num_vals; ++i) {
      Value room;
      const Value* v = impl_->FindValue(h.key, val_list[i].ve_valuename, room);
      if (!v) return ERROR_FILE_NOT_FOUND;
      total += v->data.size();
      found.push_back(*v);
    }
    for (DWORD i = 0; i < num_vals; ++i) {
      val_list[i].ve_type = found[i].type;
      val_list[i].ve_valuelen = Size32(found[i].data.size());
    }
    if (!lpValueBuf || *ldwTotsize < total) {
      *ldwTotsize = Size32(total);
      return ERROR_MORE_DATA;
    }
    std::size_t at = 0;
    for (DWORD i = 0; i < num_vals; ++i) {
      if (!found[i].data.empty()) std::memcpy(lpValueBuf + at, found[i].data.data(), found[i].data.size());
      val_list[i].ve_valueptr = reinterpret_cast<DWORD_PTR>(lpValueBuf + at);
      at += found[i].data.size();
    }
    *ldwTotsize = Size32(total);
    return ERROR_SUCCESS;
  });
}

LONG Store::QueryValue(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData) {
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  std::vector<std::string_view> parts;
  if (LONG rc = SplitPath(lpSubKey, parts); rc != ERROR_SUCCESS) return rc;
  return impl_->Run([&](auto&) -> LONG {
    Impl::Tx t(*impl_, Transaction::kRead);
    Handle h;
    if (LONG rc = impl_->Use(hKey, parts.empty() ? KEY_QUERY_VALUE : 0, h); rc != ERROR_SUCCESS)
      return rc;
    std::int64_t id;
    if (LONG rc = impl_->Walk(h.key, parts, id); rc != ERROR_SUCCESS) return rc;
    Value room;
    const Value* v = impl_->FindValue(id, nullptr, room);
    std::string text;  // an unset default value reads as ""
    if (v) {
      if (v->type != REG_SZ && v->type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
      text = v->data;
    }
    if (text.empty() || text.back() != '\0') text.push_back('\0');
    LONG need = static_cast<LONG>(std::min<std::size_t>(text.size(), LONG_MAX));
    if (!lpData) {
      if (lpcbData) *lpcbData = need;
      return ERROR_SUCCESS;
    }
    if (*lpcbData < 0 || static_cast<std::size_t>(*lpcbData) < text.size()) {
      *lpcbData = need;
      return ERROR_MORE_DATA;
    }
    std::memcpy(lpData, text.data(), text.size());
    *lpcbData = need;
    return ERROR_SUCCESS;
  });
}

LONG Store::QueryValueEx(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                         LPBYTE lpData, LPDWORD lpcbData) {
  if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  return impl_->Run([&](auto&) -> LONG {
    Impl::Tx t(*impl_, Transaction::kRead);
    Handle h;
    if (LONG rc = impl_->Use(hKey, KEY_QUERY_VALUE, h); rc != ERROR_SUCCESS) return rc;
    Value room;
    const Value* v = impl_->FindValue(h.key, lpValueName, room);
    if (!v) return ERROR_FILE_NOT_FOUND;
    if (lpType) *lpType = v->type;
    return CopyData(v->type, v->data, lpData, lpcbData);
  });
}

LONG Store::ReplaceKey(HKEY hKey, LPCSTR, LPCSTR, LPCSTR) {
  return impl_->Run([&](auto&) -> LONG {
    Impl::Tx t(*impl_, Transaction::kRead);
    Handle h;
    if (LONG rc = impl_->Use(hKey, 0, h); rc != ERROR_SUCCESS) return rc;
    return ERROR_NOT_SUPPORTED;
  });
}

LONG Store::RestoreKey(HKEY hKey, LPCSTR lpFile, DWORD) {
  if (!lpFile || !*lpFile) return ERROR_INVALID_PARAMETER;
  return impl_->Run([&](auto&) -> LONG {
    Node hive;
    {
      DbPtr file = OpenRegistryFile(lpFile, FileKind::kHive, false);
      Transaction t(file.get(), Transaction::kRead);
      hive = ReadNode(file.get(), kHiveRootId, 0);
    }
    Impl::Tx t(*impl_, Transaction::kWrite);
    Handle h;
    if (LONG rc = impl_->Use(hKey, 0, h); rc != ERROR_SUCCESS) return rc;
    if (impl_->Depth(h.key) + Height(hive) > kMaxDepth) return ERROR_FILENAME_EXCED_RANGE;
    {
      Stmt mounted(impl_->Statements(),
                   "SELECT 1 FROM mounts WHERE key IN (SELECT id FROM keys WHERE parent = ?)");
      mounted.Bind(1, h.key);
      if (mounted.Step()) return ERROR_ACCESS_DENIED;
    }
    Stmt(impl_->Statements(), "DELETE FROM vals WHERE key = ?").Bind(1, h.key).Run();
    Stmt(impl_->Statements(), "DELETE FROM keys WHERE parent = ?").Bind(1, h.key).Run();
    WriteContent(impl_->Db(), h.key, hive);
    impl_->Touch(h.key, REG_NOTIFY_CHANGE_NAME);
    impl_->Touch(h.key, REG_NOTIFY_CHANGE_LAST_SET);
    t.Commit();
    impl_->Committed();
    return ERROR_SUCCESS;
  });
}

namespace {

// Writes `node` as a new saved key file at `path`, which must not exist.
LONG WriteHiveFile(const std::string& path, const Node& node) {
  int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return ERROR_ALREADY_EXISTS;
    if (errno == ENOENT || errno == ENOTDIR) return ERROR_PATH_NOT_FOUND;
    if (errno == EACCES || errno == EPERM || errno == EROFS) return ERROR_ACCESS_DENIED;
    return ERROR_CANTWRITE;
  }
  ::close(fd);
  LONG rc = ERROR_SUCCESS;
  try {
    DbPtr file = OpenRegistryFile(path, FileKind::kHive, true);
    Transaction t(file.get(), Transaction::kWrite);
    Stmt root(file.get(), "UPDATE keys SET class = ?, security = ?, written = ? WHERE id = ?");
    root.Bind(1, node.cls);
    if (node.security)
      root.BindBlob(2, node.security->data(), node.security->size());
    else
      root.BindNull(2);
    root.Bind(3, node.written).Bind(4, kHiveRootId).Run();
    WriteContent(file.get(), kHiveRootId, node);
    t.Commit();
  } catch (const DbError& e) {
    rc = e.code;
  }
  if (rc != ERROR_SUCCESS) ::unlink(path.c_str());
  return rc;
}

}  // namespace

LONG Store::SaveKey(HKEY hKey, LPCSTR lpFile, LPSECURITY_ATTRIBUTES) {
  if (!lpFile || !*lpFile) return ERROR_INVALID_PARAMETER;
  return impl_->Run([&](auto&) -> LONG {
    Node node;
    {
      Impl::Tx t(*impl_, Transaction::kRead);
      Handle h;
      if (LONG rc = impl_->Use(hKey, 0, h); rc != ERROR_SUCCESS) return rc;
      node = ReadNode(impl_->Db(), h.key, 0);
    }
    return WriteHiveFile(lpFile, node);
  });
}

LONG Store::SetKeySecurity(HKEY hKey, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR pSecurityDescriptor) {
  if (!pSecurityDescriptor) return ERROR_INVALID_PARAMETER;
  auto length = DescriptorLength(static_cast<const BYTE*>(pSecurityDescriptor));
  if (!length) return ERROR_INVALID_SECURITY_DESCR;
  return impl_->Run([&](auto&) -> LONG {
    Impl::Tx t(*impl_, Transaction::kWrite);
    Handle h;
    if (LONG rc = impl_->Use(hKey, WRITE_DAC, h); rc != ERROR_SUCCESS) return rc;
    Stmt s(impl_->Statements(), "UPDATE keys SET security = ? WHERE id = ?");
    s.BindBlob(1, pSecurityDescriptor, *length).Bind(2, h.key).Run();
    impl_->Touch(h.key, REG_NOTIFY_CHANGE_SECURITY);
    t.Commit();
    impl_->Committed();
    return ERROR_SUCCESS;
  });
}

LONG Store::SetValue(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData, DWORD) {
  if (dwType != REG_SZ || !lpData) return ERROR_INVALID_PARAMETER;
  if (std::strlen(lpData) + 1 > kMaxValueSize) return ERROR_FILE_TOO_LARGE;
  std::vector<std::string_view> parts;
  if (LONG rc = SplitPath(lpSubKey, parts); rc != ERROR_SUCCESS) return rc;
  return impl_->Run([&](auto&) -> LONG {
    Impl::Tx t(*impl_, Transaction::kWrite);
    Handle base;
    if (LONG rc = impl_->Use(hKey, parts.empty() ? KEY_SET_VALUE : 0, base); rc != ERROR_SUCCESS)
      return rc;
    std::int64_t id;
    bool created;
    if (LONG rc = impl_->CreatePath(base, parts, std::string(), id, created); rc != ERROR_SUCCESS)
      return rc;
    Stmt ins(impl_->Statements(), kInsertValue);
    InsertValues(ins, id, {Value{"", REG_SZ, std::string(lpData, std::strlen(lpData) + 1)}});
    impl_->Touch(id, REG_NOTIFY_CHANGE_LAST_SET);
    t.Commit();
    impl_->Committed();
    return ERROR_SUCCESS;
  });
}

LONG Store::SetValueEx(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                       DWORD cbData) {
  if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
  if (cbData > kMaxValueSize) return ERROR_FILE_TOO_LARGE;
  return impl_->Run([&](auto&) -> LONG {
    const std::string_view name = lpValueName ? std::string_view(lpValueName) : std::string_view();
    auto write = [&](std::int64_t key) {
      FoldInto(name, impl_->fold_buffer);
      if (impl_->batch && impl_->Holds(key, dwType, lpData, cbData)) return;
      Stmt ins(impl_->Statements(), kInsertValue);
      InsertFoldedValue(ins, key, name, impl_->fold_buffer, dwType, lpData, cbData);
      if (impl_->batch) impl_->KeepWritten(key, name, dwType, lpData, cbData);
    };
    if (impl_->batch) {
      // In a batch that recorded this key's change already the write is one
      // statement, whole or not at all: it needs no savepoint of its own.
      Handle h;
      if (LONG rc = impl_->Use(hKey, KEY_SET_VALUE, h); rc != ERROR_SUCCESS) return rc;
      if (impl_->batch->log.Has(h.key, REG_NOTIFY_CHANGE_LAST_SET)) {
        write(h.key);
        impl_->Committed();
        return ERROR_SUCCESS;
      }
    }
    Impl::Tx t(*impl_, Transaction::kWrite, Impl::Reach::kValuesAndNewKeys);
    Handle h;
    if (LONG rc = impl_->Use(hKey, KEY_SET_VALUE, h); rc != ERROR_SUCCESS) return rc;
    write(h.key);
    impl_->Touch(h.key, REG_NOTIFY_CHANGE_LAST_SET);
    t.Commit();
    impl_->Committed();
    return ERROR_SUCCESS;
  });
}

LONG Store::UnLoadKey(HKEY hKey, LPCSTR lpSubKey) {
  if (hKey != HKEY_USERS && hKey != HKEY_LOCAL_MACHINE) return ERROR_INVALID_PARAMETER;
  std::vector<std::string_view> parts;
  if (LONG rc = SplitPath(lpSubKey, parts); rc != ERROR_SUCCESS) return rc;
  if (parts.size() != 1) return ERROR_INVALID_PARAMETER;
  return impl_->Run([&](auto&) -> LONG {
    Impl::Tx t(*impl_, Transaction::kWrite);
    std::int64_t root = RootId(hKey);
    auto id = impl_->Child(root, parts[0]);
    if (!id) return ERROR_FILE_NOT_FOUND;
    std::string file;
    {
      Stmt m(impl_->Statements(), "SELECT file FROM mounts WHERE key = ?");
      m.Bind(1, *id);
      if (!m.Step()) return ERROR_INVALID_PARAMETER;  // not a loaded key
      file = m.Text(0);
    }
    Node node = ReadNode(impl_->Db(), *id, 0);
    // Write the key back beside the file, then put it in the file's place.
    std::string temp = file + ".unload-XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return ERROR_CANTWRITE;
    ::close(fd);
    ::unlink(temp.c_str());
    if (LONG rc = WriteHiveFile(temp, node); rc != ERROR_SUCCESS) return rc;
    if (::rename(temp.c_str(), file.c_str()) != 0) {
      ::unlink(temp.c_str());
      return ERROR_CANTWRITE;
    }
    Stmt(impl_->Statements(), "DELETE FROM keys WHERE id = ?").Bind(1, *id).Run();
    impl_->Touch(root, REG_NOTIFY_CHANGE_NAME);
    t.Commit();
    impl_->Committed();
    return ERROR_SUCCESS;
  });
}

// ---- the default store --------------------------------------------------------

namespace {

// The process-wide slot of the default store. Never destroyed: nothing closes
// the store at exit (its log is kept and read on the next open).
struct DefaultSlot {
  std::mutex mu;
  std::shared_ptr<Store> store;
};
DefaultSlot& Default() {
  static DefaultSlot& slot = *new DefaultSlot;
  return slot;
}

// Creates the missing folders of `dir` with mode 0700.
void MakeFolders(const std::string& dir) {
  if (dir.empty()) return;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = dir.find('/', pos + 1);
    std::string part = dir.substr(0, pos);
    if (!part.empty()) ::mkdir(part.c_str(), 0700);
  }
}

}  // namespace

std::string DefaultStorePath() {
  const char* env = std::getenv("TK_REGISTRY");
  if (env && *env) return env;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg == '/') return std::string(xdg) + "/tkeditor/registry.db";
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return std::string(home) + "/.config/tkeditor/registry.db";
  return {};  // never the current directory
}

Store& DefaultStore() { return *SharedDefaultStore(); }

std::shared_ptr<Store> SharedDefaultStore() {
  DefaultSlot& slot = Default();
  std::lock_guard<std::mutex> lock(slot.mu);
  if (!slot.store) {
    std::string path = DefaultStorePath();
    LONG error = ERROR_ENVVAR_NOT_FOUND;
    std::unique_ptr<Store> store;
    if (!path.empty()) {
      std::size_t slash = path.rfind('/');
      if (slash != std::string::npos && slash > 0) MakeFolders(path.substr(0, slash));
      store = Store::Open(path, &error);
    }
    if (!store) {
      auto impl = std::make_unique<Store::Impl>();
      impl->path = path;
      impl->open_error = error;
      store.reset(new Store(std::move(impl)));
    }
    slot.store = std::move(store);
  }
  return slot.store;
}

std::string DefaultStoreProblem() {
  std::shared_ptr<Store> store = SharedDefaultStore();
  const LONG error = store->impl_->open_error;
  if (error == ERROR_SUCCESS) return {};
  if (error == ERROR_ENVVAR_NOT_FOUND) {
    return "there is no place for the registry store: set TK_REGISTRY to its file, or HOME or "
           "XDG_CONFIG_HOME to an absolute folder";
  }
  std::string text = tk::SystemMessageText(error);
  if (text.empty()) text = "error " + std::to_string(error);
  return "the registry store " + store->Path() + " cannot be used: " + text;
}

void ResetDefaultStore() { UseDefaultStore(nullptr); }

void UseDefaultStore(std::unique_ptr<Store> store) {
  std::shared_ptr<Store> old = std::move(store);
  {
    DefaultSlot& slot = Default();
    std::lock_guard<std::mutex> lock(slot.mu);
    old.swap(slot.store);
  }
  if (old && old->impl_->db) {
    std::lock_guard<std::mutex> lock(old->impl_->mu);
    old->impl_->closing = true;
    old->impl_->changed.notify_all();
  }
}

}  // namespace tk::registry
