// The SQLite layer of the stores (the registry store, the project store):
// prepared statements with bound parameters, a cache that prepares each
// statement of a connection once, transactions.
//
// Each store keeps its own mapping of SQLite results to its result codes:
// the classes here take an error policy, a type with
//   [[noreturn]] static void Raise(sqlite3* db, int rc, tk::sqlite::Stage stage);
// that throws the store's own error (db may be null when there is no
// connection to ask for a message).
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

namespace tk::sqlite {

// Where a call failed. A store's own statement that does not prepare means
// that the file's tables are not the store's.
enum class Stage { kPrepare, kBind, kStep, kExec };

struct Closer {
  void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
using DbPtr = std::unique_ptr<sqlite3, Closer>;

class Cache;

// SQL text written in the program (a string literal or a constexpr array):
// it stays at its address, unchanged, for the whole run, so a cache finds
// its statement by the address instead of hashing and comparing the text.
// An array that is not a constant does not compile as one; a string, a view
// or a pointer is looked up by its text.
class Literal {
 public:
  template <std::size_t N>
  consteval Literal(const char (&text)[N])  // NOLINT: implicit, so that calls write the SQL as it is
      : text_(text, std::char_traits<char>::length(text)) {}
  constexpr std::string_view text() const noexcept { return text_; }

 private:
  std::string_view text_;
};

namespace detail {

// SQL text that is not a Literal: a string, a view, a pointer.
template <class Text>
concept SqlText = std::is_convertible_v<const Text&, std::string_view> && !std::is_array_v<Text>;

// One prepared statement: its own, or lent by a cache and given back (reset,
// bindings cleared) when it goes. Answers SQLite results, never throws.
class Handle {
 public:
  Handle(sqlite3* db, std::string_view sql) noexcept;
  // A statement of the cache, found by its text or by a literal's address.
  template <SqlText Text>
  Handle(Cache& cache, const Text& sql) noexcept : Handle(cache, std::string_view(sql), nullptr) {}
  Handle(Cache& cache, Literal sql) noexcept : Handle(cache, sql.text(), sql.text().data()) {}
  ~Handle();
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  int prepared() const noexcept { return prepared_; }
  sqlite3* db() const noexcept { return db_; }
  sqlite3_stmt* get() const noexcept { return stmt_; }

  int BindText(int index, std::string_view text) noexcept;
  int BindBlob(int index, const void* data, std::size_t size) noexcept;
  void Reset() noexcept;
  std::string Text(int col) const;
  std::string Blob(int col) const;

 private:
  // `literal`: the address of a Literal's text, else null.
  Handle(Cache& cache, std::string_view sql, const char* literal) noexcept;

  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  bool* lent_ = nullptr;  // the cache's mark while lent
  int prepared_ = SQLITE_OK;
};

}  // namespace detail

// The prepared statements of one connection, by SQL text (and a literal's
// also by its address). A statement is lent to one user at a time; a second
// user of the same text meanwhile (a nested call) gets one of its own. The
// cache goes before its connection, with nothing lent out.
class Cache {
 public:
  explicit Cache(sqlite3* db) noexcept : db_(db) {}
  ~Cache();
  Cache(const Cache&) = delete;
  Cache& operator=(const Cache&) = delete;

  sqlite3* db() const noexcept { return db_; }
  std::size_t size() const noexcept { return entries_.size(); }

 private:
  friend class detail::Handle;
  struct Entry {
    sqlite3_stmt* stmt = nullptr;
    bool lent = false;
  };
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  sqlite3* db_;
  std::unordered_map<std::string, Entry, Hash, std::equal_to<>> entries_;
  // The entries of the literals used so far, by their text's address (the
  // same text at two addresses has one entry).
  std::unordered_map<const char*, Entry*> literals_;
};

template <class Errors>
class Stmt {
 public:
  Stmt(sqlite3* db, std::string_view sql) : h_(db, sql) { Prepared(); }
  template <detail::SqlText Text>
  Stmt(Cache& cache, const Text& sql) : h_(cache, sql) {
    Prepared();
  }
  Stmt(Cache& cache, Literal sql) : h_(cache, sql) { Prepared(); }

  Stmt& Bind(int index, std::int64_t v) {
    Check(sqlite3_bind_int64(h_.get(), index, v));
    return *this;
  }
  Stmt& Bind(int index, std::string_view text) {
    Check(h_.BindText(index, text));
    return *this;
  }
  Stmt& BindBlob(int index, const void* data, std::size_t size) {  // never NULL, also when empty
    Check(h_.BindBlob(index, data, size));
    return *this;
  }
  Stmt& BindNull(int index) {
    Check(sqlite3_bind_null(h_.get(), index));
    return *this;
  }

  bool Step() {  // true: a row is ready
    int rc = sqlite3_step(h_.get());
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Errors::Raise(h_.db(), rc, Stage::kStep);
    return false;
  }
  void Run() {  // steps to the end
    while (Step()) {
    }
  }
  void Reset() { h_.Reset(); }  // to the start, bindings cleared

  std::int64_t Int(int col) const { return sqlite3_column_int64(h_.get(), col); }
  std::string Text(int col) const { return h_.Text(col); }
  std::string Blob(int col) const { return h_.Blob(col); }
  int Type(int col) const { return sqlite3_column_type(h_.get(), col); }
  bool IsNull(int col) const { return Type(col) == SQLITE_NULL; }

 private:
  void Prepared() {
    if (h_.prepared() != SQLITE_OK) Errors::Raise(h_.db(), h_.prepared(), Stage::kPrepare);
  }
  void Check(int rc) {
    if (rc != SQLITE_OK) Errors::Raise(h_.db(), rc, Stage::kBind);
  }
  detail::Handle h_;
};

template <class Errors>
void Exec(sqlite3* db, const char* sql) {
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) Errors::Raise(db, rc, Stage::kExec);
}

// One transaction; rolled back unless committed.
template <class Errors>
class Transaction {
 public:
  enum Kind { kRead, kWrite };
  Transaction(sqlite3* db, Kind kind) : db_(db) {
    Exec<Errors>(db, kind == kWrite ? "BEGIN IMMEDIATE" : "BEGIN");
    open_ = true;
  }
  // The same with the statements of the connection's cache: a store that
  // runs a transaction for every call does not parse them each time.
  Transaction(Cache& cache, Kind kind) : db_(cache.db()), cache_(&cache) {
    if (kind == kWrite)
      Stmt<Errors>(cache, "BEGIN IMMEDIATE").Run();
    else
      Stmt<Errors>(cache, "BEGIN").Run();
    open_ = true;
  }
  ~Transaction() {
    if (!open_) return;
    if (cache_) {
      detail::Handle rollback(*cache_, "ROLLBACK");
      if (rollback.prepared() == SQLITE_OK) sqlite3_step(rollback.get());
    } else {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit() {
    if (cache_)
      Stmt<Errors>(*cache_, "COMMIT").Run();
    else
      Exec<Errors>(db_, "COMMIT");
    open_ = false;
  }

 private:
  sqlite3* db_;
  Cache* cache_ = nullptr;
  bool open_ = false;
};

}  // namespace tk::sqlite
