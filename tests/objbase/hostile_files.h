// Project files changed behind the store's back into something it must
// refuse: SQL run on a good project file by a plain SQLite connection. The
// tests open them; the seed corpus of the project file fuzz target holds
// them too (tools/make_seed_corpus.cpp).
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

namespace objbase_test {

struct HostileChange {
  const char* name;  // also the corpus file name
  const char* sql;
};

inline const std::vector<HostileChange>& HostileChanges() {
  static const std::vector<HostileChange>& changes = *new std::vector<HostileChange>{
      {"trigger", "CREATE TRIGGER spy AFTER INSERT ON objects BEGIN "
                  "INSERT INTO uattrs(obj, name, value) VALUES (new.id, 'spy', 'x'); END;"},
      {"view", "CREATE VIEW everything AS SELECT * FROM objects;"},
      // Reading `meta` would never end.
      {"recursive_meta_view",
       "DROP TABLE meta; CREATE VIEW meta(key, value) AS WITH RECURSIVE r(x) AS "
       "(SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT 'format', 'tk-project' FROM r;"},
      {"foreign_table", "CREATE TABLE extra(x); INSERT INTO extra VALUES (1);"},
      {"foreign_index", "CREATE INDEX extra_index ON attrs(val);"},
      {"column_type", "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = "
                      "replace(sql, 'type INTEGER NOT NULL', 'type TEXT NOT NULL') WHERE name = 'objects';"},
      {"check_constraint", "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = "
                           "replace(sql, ', PRIMARY KEY(obj, name)', ' CHECK (length(value) < 3), PRIMARY KEY(obj, name)') "
                           "WHERE name = 'uattrs';"},
      {"missing_index", "DROP INDEX objects_parent;"},
  };
  return changes;
}

// Runs `sql` on the file through a plain connection; "" or SQLite's message.
inline std::string Alter(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  std::string error;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) error = "cannot open";
  char* message = nullptr;
  if (error.empty() && sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    error = message ? message : "failed";
    sqlite3_free(message);
  }
  sqlite3_close(db);
  return error;
}

}  // namespace objbase_test
