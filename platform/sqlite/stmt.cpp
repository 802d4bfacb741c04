#include "platform/sqlite/stmt.h"

namespace tk::sqlite {

namespace detail {

Handle::Handle(sqlite3* db, std::string_view sql) noexcept : db_(db) {
  prepared_ = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
  if (prepared_ == SQLITE_OK && !stmt_) prepared_ = SQLITE_MISUSE;  // no statement in the text
}

Handle::Handle(Cache& cache, std::string_view sql, const char* literal) noexcept : db_(cache.db_) {
  try {
    Cache::Entry* entry = nullptr;
    if (literal) {
      if (auto known = cache.literals_.find(literal); known != cache.literals_.end()) entry = known->second;
    }
    if (!entry) {
      auto it = cache.entries_.find(sql);
      if (it == cache.entries_.end()) {
        sqlite3_stmt* stmt = nullptr;
        prepared_ = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                       SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if (prepared_ == SQLITE_OK && !stmt) prepared_ = SQLITE_MISUSE;
        if (prepared_ != SQLITE_OK) {
          sqlite3_finalize(stmt);
          return;
        }
        it = cache.entries_.emplace(std::string(sql), Cache::Entry{stmt, false}).first;
      }
      entry = &it->second;  // the map's nodes stay where they are
      if (literal) cache.literals_.emplace(literal, entry);
    }
    if (!entry->lent) {
      stmt_ = entry->stmt;
      lent_ = &entry->lent;
      *lent_ = true;
      return;
    }
  } catch (...) {
    // No room for the cache: a statement of its own does as well.
  }
  prepared_ = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
  if (prepared_ == SQLITE_OK && !stmt_) prepared_ = SQLITE_MISUSE;
}

Handle::~Handle() {
  if (lent_) {
    Reset();
    *lent_ = false;
  } else {
    sqlite3_finalize(stmt_);
  }
}

int Handle::BindText(int index, std::string_view text) noexcept {
  return sqlite3_bind_text64(stmt_, index, text.data() ? text.data() : "", text.size(), SQLITE_TRANSIENT,
                             SQLITE_UTF8);
}

int Handle::BindBlob(int index, const void* data, std::size_t size) noexcept {
  return size == 0 ? sqlite3_bind_zeroblob(stmt_, index, 0)
                   : sqlite3_bind_blob64(stmt_, index, data, size, SQLITE_TRANSIENT);
}

void Handle::Reset() noexcept {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::string Handle::Text(int col) const {
  const unsigned char* p = sqlite3_column_text(stmt_, col);
  int n = sqlite3_column_bytes(stmt_, col);
  return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
}

std::string Handle::Blob(int col) const {
  const void* p = sqlite3_column_blob(stmt_, col);
  int n = sqlite3_column_bytes(stmt_, col);
  return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
}

}  // namespace detail

Cache::~Cache() {
  for (auto& [sql, entry] : entries_) sqlite3_finalize(entry.stmt);
}

}  // namespace tk::sqlite
