// The SQLite layer of the stores: errors through the store's own policy,
// the statement cache, transactions, values as bound.
#include "platform/sqlite/stmt.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using tk::sqlite::Stage;

struct TestError {
  int rc;
  Stage stage;
  std::string message;
};
struct TestErrors {
  [[noreturn]] static void Raise(sqlite3* db, int rc, Stage stage) {
    throw TestError{rc, stage, db ? sqlite3_errmsg(db) : ""};
  }
};
using Stmt = tk::sqlite::Stmt<TestErrors>;
using Transaction = tk::sqlite::Transaction<TestErrors>;

class StmtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sqlite3* raw = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(":memory:", &raw));
    db_.reset(raw);
    tk::sqlite::Exec<TestErrors>(db(), "CREATE TABLE t(k INTEGER PRIMARY KEY, v); INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c')");
  }
  sqlite3* db() { return db_.get(); }
  // Prepared statements of the connection.
  int Statements() {
    int n = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db(), nullptr); s; s = sqlite3_next_stmt(db(), s)) ++n;
    return n;
  }
  tk::sqlite::DbPtr db_;
};

TEST_F(StmtTest, FailuresReachThePolicyWithWhereTheyHappened) {
  struct Case {
    const char* what;
    std::function<void()> run;
    int rc;
    Stage stage;
  } cases[] = {
      {"prepare", [&] { Stmt(db(), "SELECT nothing FROM nowhere"); }, SQLITE_ERROR, Stage::kPrepare},
      {"bind", [&] { Stmt(db(), "SELECT ?1").Bind(5, std::int64_t{1}); }, SQLITE_RANGE, Stage::kBind},
      {"step", [&] { Stmt(db(), "INSERT INTO t VALUES (1, 'again')").Run(); }, SQLITE_CONSTRAINT, Stage::kStep},
      {"exec", [&] { tk::sqlite::Exec<TestErrors>(db(), "DROP TABLE nowhere"); }, SQLITE_ERROR, Stage::kExec},
      {"no statement", [&] { Stmt(db(), "  "); }, SQLITE_MISUSE, Stage::kPrepare},
  };
  for (const Case& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << c.what << " did not fail";
    } catch (const TestError& e) {
      EXPECT_EQ(c.rc, e.rc & 0xFF) << c.what;
      EXPECT_EQ(c.stage, e.stage) << c.what;
    }
  }
  EXPECT_EQ(0, Statements());  // none left behind by the failures
}

TEST_F(StmtTest, TheCachePreparesOnceAndLendsToOneUserAtATime) {
  tk::sqlite::Cache cache(db());
  const char* sql = "SELECT v FROM t WHERE k >= ?1 ORDER BY k";
  sqlite3_stmt* first = nullptr;
  {
    Stmt q(cache, sql);
    q.Bind(1, std::int64_t{1});
    ASSERT_TRUE(q.Step());
    EXPECT_EQ("a", q.Text(0));
    first = sqlite3_next_stmt(db(), nullptr);
    // Used again meanwhile: a statement of its own, gone with its user.
    Stmt nested(cache, sql);
    nested.Bind(1, std::int64_t{3});
    ASSERT_TRUE(nested.Step());
    EXPECT_EQ("c", nested.Text(0));
    EXPECT_EQ(2, Statements());
  }
  EXPECT_EQ(1, Statements());
  EXPECT_EQ(first, sqlite3_next_stmt(db(), nullptr));
  {
    // Given back without bindings: ?1 is NULL, no row compares.
    Stmt again(cache, sql);
    EXPECT_FALSE(again.Step());
  }
  EXPECT_EQ(1u, cache.size());
  EXPECT_EQ(first, sqlite3_next_stmt(db(), nullptr));
  // Given back at the start, though left mid-way.
  for (int i = 0; i < 2; ++i) {
    Stmt all(cache, "SELECT v FROM t ORDER BY k");
    ASSERT_TRUE(all.Step());
    EXPECT_EQ("a", all.Text(0));
  }
  EXPECT_EQ(2u, cache.size());
}

TEST_F(StmtTest, ALiteralAndTheSameTextShareOneStatement) {
  tk::sqlite::Cache cache(db());
  static constexpr char kByKey[] = "SELECT v FROM t WHERE k = ?1";
  std::string text = kByKey;
  auto value = [](Stmt& q, std::int64_t key) {
    q.Bind(1, key);
    return q.Step() ? q.Text(0) : std::string("none");
  };
  {
    Stmt byText(cache, text);
    EXPECT_EQ("a", value(byText, 1));
    // Lent to the text's user: the literal's user meanwhile gets its own.
    Stmt literal(cache, kByKey);
    EXPECT_EQ("b", value(literal, 2));
    Stmt same(cache, "SELECT v FROM t WHERE k = ?1");
    EXPECT_EQ("c", value(same, 3));
    EXPECT_EQ(3, Statements());
  }
  EXPECT_EQ(1, Statements());
  {
    Stmt literal(cache, kByKey);  // found by its address now
    EXPECT_EQ("a", value(literal, 1));
    Stmt byText(cache, text);
    EXPECT_EQ("b", value(byText, 2));
    EXPECT_EQ(2, Statements());
  }
  // The string's buffer says something else now: found by its text, never
  // by where it lies.
  text.replace(text.find("k ="), 3, "k >");
  {
    Stmt byText(cache, text);
    EXPECT_EQ("b", value(byText, 1));
    Stmt literal(cache, kByKey);
    EXPECT_EQ("a", value(literal, 1));
  }
  EXPECT_EQ(2u, cache.size());
  EXPECT_EQ(2, Statements());
}

TEST_F(StmtTest, ValuesComeBackAsBound) {
  tk::sqlite::Exec<TestErrors>(db(), "CREATE TABLE b(x)");
  std::string zeros("a\0b", 3);
  Stmt(db(), "INSERT INTO b VALUES (?1)").BindBlob(1, nullptr, 0).Run();
  Stmt(db(), "INSERT INTO b VALUES (?1)").Bind(1, std::string_view(zeros)).Run();
  Stmt(db(), "INSERT INTO b VALUES (?1)").BindNull(1).Run();
  Stmt(db(), "INSERT INTO b VALUES (?1)").Bind(1, std::int64_t{-5000000000}).Run();
  Stmt q(db(), "SELECT x FROM b ORDER BY rowid");
  ASSERT_TRUE(q.Step());
  EXPECT_EQ(SQLITE_BLOB, q.Type(0));  // an empty blob is no NULL
  EXPECT_EQ("", q.Blob(0));
  ASSERT_TRUE(q.Step());
  EXPECT_EQ(zeros, q.Text(0));
  ASSERT_TRUE(q.Step());
  EXPECT_TRUE(q.IsNull(0));
  ASSERT_TRUE(q.Step());
  EXPECT_EQ(-5000000000, q.Int(0));
  EXPECT_FALSE(q.Step());
}

TEST_F(StmtTest, ATransactionKeepsItsChangesOnlyWhenCommitted) {
  // On the connection, then with the statements of a cache (prepared once,
  // used again by the second round).
  tk::sqlite::Cache cache(db());
  const std::function<std::unique_ptr<Transaction>()> begin[] = {
      [&] { return std::make_unique<Transaction>(db(), Transaction::kWrite); },
      [&] { return std::make_unique<Transaction>(cache, Transaction::kWrite); },
      [&] { return std::make_unique<Transaction>(cache, Transaction::kWrite); },
  };
  std::int64_t key = 1;
  for (const auto& make : begin) {
    {
      auto t = make();
      Stmt(db(), "DELETE FROM t").Run();
    }
    EXPECT_NE(0, sqlite3_get_autocommit(db())) << "rolled back";
    {
      auto t = make();
      Stmt(db(), "DELETE FROM t WHERE k = ?").Bind(1, key++).Run();
      t->Commit();
    }
    EXPECT_NE(0, sqlite3_get_autocommit(db()));
  }
  Stmt count(db(), "SELECT count(*) FROM t");
  ASSERT_TRUE(count.Step());
  EXPECT_EQ(0, count.Int(0));
  EXPECT_EQ(3u, cache.size()) << "BEGIN IMMEDIATE, COMMIT and ROLLBACK, each once";
}

}  // namespace
