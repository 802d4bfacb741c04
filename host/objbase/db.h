// SQLite access of the project store: statements with bound parameters and
// nested transactions. Failures throw DbFail with an AUT_E_... code.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tk::objbase::detail {

struct DbFail {
  int code;
  std::string what;
};

[[noreturn]] void Fail(sqlite3* db, int rc, std::string_view context);
int CodeOf(int sqliteRc);

class Stmt {
 public:
  Stmt(sqlite3* db, std::string_view sql);
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  Stmt& Bind(int index, std::int64_t v);
  Stmt& Bind(int index, std::string_view text);
  Stmt& BindBlob(int index, const void* data, std::size_t size);

  bool Step();  // true: a row is ready
  void Run();   // steps to the end

  std::int64_t Int(int col) const;
  std::string Text(int col) const;
  std::string Blob(int col) const;
  int Type(int col) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

void Exec(sqlite3* db, const char* sql);

}  // namespace tk::objbase::detail
