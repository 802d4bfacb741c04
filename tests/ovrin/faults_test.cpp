// The program under faults: killed at random moments, run several times at
// once, given damaged project files and sources that cannot be read.
#include <poll.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/ovrin/ovrin_fixture.h"

namespace ovrin_test {
namespace {

using ::testing::AnyOf;
using ::testing::HasSubstr;
using ::testing::Not;
using Clock = std::chrono::steady_clock;

constexpr auto kKillBudget = std::chrono::seconds(4);
constexpr int kLanes = 3;  // programs killed at once

// One run of the program that is to be killed: its arguments and the
// project file whose opening starts the clock.
struct Job {
  std::vector<std::string> args;
  std::string file;
};

// Opens and creations of files in one folder (or the events of `mask`).
class FolderWatch {
 public:
  explicit FolderWatch(const std::string& dir, uint32_t mask = IN_OPEN | IN_CREATE)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
    inotify_add_watch(fd_, dir.c_str(), mask);
  }
  ~FolderWatch() { close(fd_); }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;
  // Forgets what happened so far.
  void Drain() { Names(); }
  // Waits until `child` opens `file` or ends; true when it opened it.
  bool WaitOpen(const Child& child, const std::string& file) {
    std::string name = std::filesystem::path(file).filename().string();
    while (!Ended(child)) {
      pollfd p{fd_, POLLIN, 0};
      poll(&p, 1, 5);
      for (const std::string& n : Names())
        if (n == name) return true;
    }
    return false;
  }
  // Waits until an event names a file that ends with `suffix` or `child`
  // ends; true for the event.
  bool WaitSuffix(const Child& child, const std::string& suffix) {
    while (!Ended(child)) {
      pollfd p{fd_, POLLIN, 0};
      poll(&p, 1, 5);
      for (const std::string& n : Names())
        if (n.ends_with(suffix)) return true;
    }
    return false;
  }
  // True when the program has ended; it stays to be collected.
  static bool Ended(const Child& c) {
    siginfo_t info{};
    return waitid(P_PID, c.pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == c.pid;
  }

 private:
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    alignas(inotify_event) char buf[8192];
    for (ssize_t n; (n = read(fd_, buf, sizeof buf)) > 0;) {
      for (char* p = buf; p < buf + n;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        if (e->len) names.emplace_back(e->name);
        p += sizeof(inotify_event) + e->len;
      }
    }
    return names;
  }
  int fd_;
};

// Runs jobs in a few lanes at once, each lane a thread with a folder of its
// own, and kills each run at a random moment after it opened its project
// file, until the time is up. The moment is drawn from the time one
// undisturbed run keeps working after opening the file, so that the kills
// fall into the work and not into the start of the program. The checks of
// the files after each run happen one at a time on the calling thread.
class Killer {
 public:
  Killer(const std::string& dir, unsigned seed) : dir_(dir), seed_(seed) {
    for (int k = 0; k < kLanes; ++k) std::filesystem::create_directory(Folder(k));
  }
  std::string Folder(int lane) const { return dir_ + "/lane" + std::to_string(lane); }

  // Measures an undisturbed run of the job in lane 0's folder.
  void Measure(const Job& job) {
    FolderWatch watch(Folder(0));
    Child c = Spawn(job.args, Folder(0) + "/measure");
    bool opened = watch.WaitOpen(c, job.file);
    auto start = Clock::now();
    Result r = Collect(c);
    EXPECT_TRUE(opened);
    EXPECT_EQ(0, r.code) << r.err;
    span_ = std::max(span_, Clock::now() - start);
  }

  // next(lane, i) makes the i-th job (in the lane's folder); done(lane, job,
  // killed) looks at its file after the program is gone.
  template <class Next, class Done>
  void Run(Clock::duration budget, Next next, Done done) {
    struct Report {
      int lane;
      bool killed;
    };
    std::mutex mu;
    std::condition_variable cv;
    std::vector<std::optional<Job>> jobs(kLanes);  // handed to the lane, taken by it
    std::vector<Job> current(kLanes);
    std::vector<bool> stop(kLanes, false);
    std::vector<Report> reports;
    // The span the kills are drawn from: the measured run, shortened by
    // every run that ended on its own before its moment came (on a loaded
    // machine the measured run may have been a slow one).
    std::atomic<long long> us = std::chrono::duration_cast<std::chrono::microseconds>(span_).count();
    auto lane = [&](int k) {
      FolderWatch watch(Folder(k));
      std::mt19937 rng(seed_ + static_cast<unsigned>(k));
      for (;;) {
        Job job;
        {
          std::unique_lock<std::mutex> lock(mu);
          cv.wait(lock, [&] { return jobs[k] || stop[k]; });
          if (!jobs[k]) return;
          job = std::move(*jobs[k]);
          jobs[k].reset();
        }
        watch.Drain();  // the checks' own opens
        Child c = Spawn(job.args, Folder(k) + "/run");
        if (watch.WaitOpen(c, job.file)) {
          const auto opened = Clock::now();
          const long long span = us.load();
          auto killAt = opened + std::chrono::microseconds(std::uniform_int_distribution<long long>(0, span + span / 5)(rng));
          while (Clock::now() < killAt && !FolderWatch::Ended(c)) std::this_thread::sleep_for(std::chrono::microseconds(200));
          if (FolderWatch::Ended(c)) {
            const long long ran = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - opened).count();
            for (long long seen = us.load(); ran < seen && !us.compare_exchange_weak(seen, ran);) {
            }
          }
          kill(c.pid, SIGKILL);
        }
        bool killed = Collect(c).code == 128 + SIGKILL;
        std::lock_guard<std::mutex> lock(mu);
        reports.push_back({k, killed});
        cv.notify_all();
      }
    };
    auto end = Clock::now() + budget;
    int i = 0;
    {
      std::lock_guard<std::mutex> lock(mu);
      for (int k = 0; k < kLanes; ++k) jobs[k] = current[k] = next(k, i++);
    }
    std::vector<std::thread> threads;
    for (int k = 0; k < kLanes; ++k) threads.emplace_back(lane, k);
    for (int running = kLanes; running > 0;) {
      Report report;
      Job job;
      {
        std::unique_lock<std::mutex> lock(mu);
        cv.wait(lock, [&] { return !reports.empty(); });
        report = reports.front();
        reports.erase(reports.begin());
        job = current[report.lane];
      }
      kills_ += report.killed;
      done(report.lane, job, report.killed);
      std::lock_guard<std::mutex> lock(mu);
      if (Clock::now() < end && !::testing::Test::HasFailure()) {
        jobs[report.lane] = current[report.lane] = next(report.lane, i++);
      } else {
        stop[report.lane] = true;
        --running;
      }
      cv.notify_all();
    }
    for (std::thread& t : threads) t.join();
  }
  int kills() const { return kills_; }

 private:
  std::string dir_;
  unsigned seed_;
  Clock::duration span_{};
  int kills_ = 0;
};

class KillTest : public OvrinTest {
 protected:
  void SetUp() override {
    OvrinTest::SetUp();
    seed_ = std::random_device{}();
  }
  // Every command works on the named project of `file`.
  void ExpectUsable(const std::string& file, const std::string& name) {
    auto run = [&](std::vector<std::string> args) {
      args.insert(args.begin(), {"--project", file, "--name", name});
      return Run(args, false);
    };
    std::string src = dir_ + "/usable.txt";
    WriteFile(src, "text\n");
    for (std::vector<std::string> args : {std::vector<std::string>{"create", "fb", "1"},
                                          {"create", "source", "S"},
                                          {"import", "S", src},
                                          {"set", "FB1", "100", "long", "1"},
                                          {"show", "FB1"},
                                          {"delete", "FB1"},
                                          {"delete", "S"},
                                          {"list"}}) {
      Result r = run(args);
      EXPECT_EQ(0, r.code) << args[0] << " on " << name << " in " << file << ": " << r.err << " (seed " << seed_
                           << ")";
    }
  }
  unsigned seed_ = 0;
};

TEST_F(KillTest, CreateProjectLeavesNoProjectOrAWholeOne) {
  Killer killer(dir_, seed_);
  std::string measured = killer.Folder(0) + "/measure.tkp";
  killer.Measure({{"--project", measured, "create-project", "M"}, measured});
  killer.Run(
      kKillBudget,
      [&](int lane, int i) {
        // New files, and a file that holds other projects already.
        std::string file = killer.Folder(lane) + (i % 2 ? "/shared" : "/new" + std::to_string(i)) + ".tkp";
        return Job{{"--project", file, "create-project", "P" + std::to_string(i)}, file};
      },
      [&](int, const Job& job, bool killed) {
        const std::string& name = job.args.back();
        Result list = Run({"--project", job.file, "--name", name, "list"}, false);
        if (list.code != 0) {
          EXPECT_TRUE(killed) << list.err;
          EXPECT_THAT(list.err, AnyOf(HasSubstr("cannot open"), HasSubstr("holds no project"),
                                      HasSubstr("no project named")))
              << "seed " << seed_;
          Result again = Run({"--project", job.file, "create-project", name}, false);
          ASSERT_EQ(0, again.code) << again.err << " (seed " << seed_ << ")";
        }
        ExpectUsable(job.file, name);
      });
  EXPECT_GT(killer.kills(), 0);
}

TEST_F(KillTest, ImportAndSetLeaveTheOldOrTheNewValue) {
  auto text = [](int lane, int i) { return std::string(100000 + i, static_cast<char>('a' + (lane + i) % 26)); };
  std::vector<std::string> texts(kLanes);
  std::vector<int> values(kLanes);
  Killer killer(dir_, seed_);
  auto file = [&](int lane) { return killer.Folder(lane) + "/plant.tkp"; };
  auto src = [&](int lane) { return dir_ + "/lane" + std::to_string(lane) + ".txt"; };
  for (int lane = 0; lane < kLanes; ++lane) {
    for (std::vector<std::string> args : {std::vector<std::string>{"create-project", "Plant"},
                                          {"create", "fb", "5"},
                                          {"create", "source", "Main"},
                                          {"set", "FB5", "100", "long", "0"}}) {
      args.insert(args.begin(), {"--project", file(lane)});
      ASSERT_EQ(0, Run(args, false).code);
    }
  }
  WriteFile(src(0), text(0, 0));
  killer.Measure({{"--project", file(0), "import", "Main", src(0)}, file(0)});
  texts[0] = text(0, 0);
  auto value = [&](int lane) {
    Result show = Run({"--project", file(lane), "--tsv", "show", "FB5"}, false);
    EXPECT_EQ(0, show.code) << show.err;
    std::size_t at = show.out.find("attr 0x64\tlong ");
    return at == std::string::npos ? -1 : std::stoi(show.out.substr(at + 15));
  };
  killer.Run(
      kKillBudget,
      [&](int lane, int i) {
        if (i % 2) {
          WriteFile(src(lane), text(lane, i));
          return Job{{"--project", file(lane), "import", "Main", src(lane)}, file(lane)};
        }
        return Job{{"--project", file(lane), "set", "FB5", "100", "long", std::to_string(i)}, file(lane)};
      },
      [&](int lane, const Job& job, bool killed) {
        if (job.args[2] == "import") {
          std::string now = Run({"--project", file(lane), "export", "Main"}, false).out;
          std::string wanted = ReadFile(src(lane));
          if (killed)
            EXPECT_TRUE(now == texts[lane] || now == wanted) << now.size() << " bytes (seed " << seed_ << ")";
          else
            EXPECT_EQ(wanted, now);
          texts[lane] = now;
        } else {
          int now = value(lane);
          int wanted = std::stoi(job.args.back());
          if (killed)
            EXPECT_TRUE(now == values[lane] || now == wanted) << now << " (seed " << seed_ << ")";
          else
            EXPECT_EQ(wanted, now);
          values[lane] = now;
        }
      });
  EXPECT_GT(killer.kills(), 0);
  for (int lane = 0; lane < kLanes; ++lane) ExpectUsable(file(lane), "Plant");
}

// The source file beside the project that the project names holds the
// project's text, whenever an import is killed: at random moments, and
// right when the new file is in place, before the project names it.
TEST_F(KillTest, AnInterruptedImportLeavesTheSourceFileAndTheProjectAgreeing) {
  auto text = [](int lane, int i) {
    return std::to_string(i) + std::string(50000 + i, static_cast<char>('a' + lane));
  };
  Killer killer(dir_, seed_);
  auto file = [&](int lane) { return killer.Folder(lane) + "/plant.tkp"; };
  auto src = [&](int lane) { return dir_ + "/lane" + std::to_string(lane) + ".txt"; };
  auto run = [&](int lane, std::vector<std::string> args) {
    args.insert(args.begin(), {"--project", file(lane)});
    return Run(args, false);
  };
  // The file the project names holds the project's text, and is the user's only.
  auto expectAgreeing = [&](int lane, const std::string& when) {
    Result shown = run(lane, {"--tsv", "show", "Main"});
    const std::string mark = "attr 0x8001\tstring ";
    const std::size_t at = shown.out.find(mark);
    ASSERT_NE(std::string::npos, at) << shown.out << shown.err;
    const std::string named = shown.out.substr(at + mark.size(), shown.out.find('\n', at) - at - mark.size());
    Result exported = run(lane, {"export", "Main"});
    ASSERT_EQ(0, exported.code) << exported.err;
    const std::string inFile = ReadFile(named);
    EXPECT_TRUE(exported.out == inFile)
        << when << ": the project holds " << exported.out.size() << " bytes \"" << exported.out.substr(0, 8)
        << "...\", " << named << " " << inFile.size() << " bytes \"" << inFile.substr(0, 8) << "...\" (seed "
        << seed_ << ")";
    struct stat st {};
    ASSERT_EQ(0, stat(named.c_str(), &st)) << when << ": " << named;
    EXPECT_EQ(0600u, st.st_mode & 0777) << when;
  };
  for (int lane = 0; lane < kLanes; ++lane) {
    for (std::vector<std::string> args :
         {std::vector<std::string>{"create-project", "Plant"}, {"create", "source", "Main"}}) {
      ASSERT_EQ(0, run(lane, args).code);
    }
    WriteFile(src(lane), text(lane, 0));
    ASSERT_EQ(0, run(lane, {"import", "Main", src(lane)}).code);
  }

  const std::string sources = file(0) + ".sources";
  for (int round = 1; round <= 8; ++round) {
    FolderWatch placed(sources, IN_CLOSE_WRITE | IN_MOVED_TO);
    WriteFile(src(0), text(0, round));
    Child c = Spawn({"--project", file(0), "import", "Main", src(0)}, killer.Folder(0) + "/placed");
    placed.WaitSuffix(c, ".awl");
    kill(c.pid, SIGKILL);
    Collect(c);
    expectAgreeing(0, "killed as the file was placed, round " + std::to_string(round));
  }

  killer.Measure({{"--project", file(0), "import", "Main", src(0)}, file(0)});
  killer.Run(
      kKillBudget,
      [&](int lane, int i) {
        WriteFile(src(lane), text(lane, i));
        return Job{{"--project", file(lane), "import", "Main", src(lane)}, file(lane)};
      },
      [&](int lane, const Job&, bool killed) { expectAgreeing(lane, killed ? "killed" : "not killed"); });
  EXPECT_GT(killer.kills(), 0);

  // An import that ends leaves one file of the source: what earlier runs
  // left behind goes with it.
  ASSERT_EQ(0, run(0, {"import", "Main", src(0)}).code);
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(sources)) files += e.path().extension() == ".awl";
  EXPECT_EQ(1, files);
}

TEST_F(OvrinTest, SeveralCreateProjectOnANewFileMakeItOnce) {
  constexpr int kAtOnce = 6;
  for (int round = 0; round < 4; ++round) {
    project_ = dir_ + "/round" + std::to_string(round) + ".tkp";
    bool sameName = round % 2 == 0;
    std::vector<Child> children;
    for (int k = 0; k < kAtOnce; ++k) {
      std::string name = sameName ? "Plant" : "P" + std::to_string(k);
      children.push_back(Spawn({"--project", project_, "create-project", name},
                               dir_ + "/c" + std::to_string(k)));
    }
    int made = 0;
    for (const Child& c : children) {
      Result r = Collect(c);
      EXPECT_THAT(r.err, Not(HasSubstr("already exists")));  // SQLite's words for a double schema
      if (r.code == 0)
        ++made;
      else
        EXPECT_THAT(r.err, HasSubstr("exists already")) << "round " << round;
    }
    EXPECT_EQ(sameName ? 1 : kAtOnce, made) << "round " << round;
    for (int k = 0; k < (sameName ? 1 : kAtOnce); ++k) {
      std::string name = sameName ? "Plant" : "P" + std::to_string(k);
      Result r = Run({"--name", name, "create", "fb", "1"});
      EXPECT_EQ(0, r.code) << r.err;
    }
  }
}

TEST_F(OvrinTest, ConcurrentWritersAllLand) {
  Make();
  constexpr int kAtOnce = 6;
  std::vector<Child> children;
  for (int k = 0; k < kAtOnce; ++k) {
    children.push_back(Spawn({"--project", project_, "create", "fc", std::to_string(k)}, dir_ + "/w" + std::to_string(k)));
    children.push_back(Spawn({"--project", project_, "set-user", "FB5", "writer" + std::to_string(k), "x"},
                             dir_ + "/u" + std::to_string(k)));
  }
  // Two writers of one block number: one of them makes it.
  children.push_back(Spawn({"--project", project_, "create", "db", "9"}, dir_ + "/d1"));
  children.push_back(Spawn({"--project", project_, "create", "db", "9"}, dir_ + "/d2"));
  int failed = 0;
  for (const Child& c : children) {
    Result r = Collect(c);
    if (r.code != 0) {
      ++failed;
      EXPECT_THAT(r.err, HasSubstr("exists already"));
    }
  }
  EXPECT_EQ(1, failed);
  Result list = Run({"--tsv", "list"});
  Result show = Run({"--tsv", "show", "FB5"});
  for (int k = 0; k < kAtOnce; ++k) {
    EXPECT_THAT(list.out, HasSubstr("\tFC" + std::to_string(k) + "\t"));
    EXPECT_THAT(show.out, HasSubstr("user writer" + std::to_string(k) + "\tx\n"));
  }
  EXPECT_THAT(list.out, HasSubstr("\tDB9\t"));
}

// Overwrites the root pages of the named schema objects with bytes that no
// page can hold.
void DamagePages(const std::string& file, const std::string& where) {
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr));
  std::vector<long> pages;
  long pageSize = 0;
  sqlite3_stmt* q = nullptr;
  std::string sql = "SELECT rootpage FROM sqlite_master WHERE " + where;
  ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr));
  while (sqlite3_step(q) == SQLITE_ROW) pages.push_back(sqlite3_column_int64(q, 0));
  sqlite3_finalize(q);
  ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &q, nullptr));
  ASSERT_EQ(SQLITE_ROW, sqlite3_step(q));
  pageSize = sqlite3_column_int64(q, 0);
  sqlite3_finalize(q);
  ASSERT_EQ(SQLITE_OK, sqlite3_close(db));  // the last connection folds the log into the file
  ASSERT_FALSE(pages.empty()) << where;
  FILE* f = std::fopen(file.c_str(), "r+b");
  ASSERT_NE(nullptr, f);
  std::string junk(static_cast<std::size_t>(pageSize), '\xFF');
  for (long page : pages) {
    std::fseek(f, (page - 1) * pageSize, SEEK_SET);
    std::fwrite(junk.data(), 1, junk.size(), f);
  }
  std::fclose(f);
}

TEST_F(OvrinTest, ADamagedIndexOrPageIsAnErrorNeverAnEmptyAnswer) {
  struct Case {
    const char* damaged;
    std::vector<std::string> command;
  } cases[] = {
      {"type = 'index' AND tbl_name = 'objects'", {"list"}},
      {"type = 'index' AND tbl_name = 'objects'", {"show", "FB5"}},
      {"type = 'index' AND tbl_name = 'objects'", {"show", "Main"}},
      {"name = 'objects'", {"list", "fb"}},
      {"name = 'attrs'", {"show", "FB5"}},
      {"name = 'attrs'", {"export", "Main"}},
      {"name = 'uattrs'", {"--tsv", "show", "FB5"}},
  };
  for (const Case& c : cases) {
    project_ = dir_ + "/damaged.tkp";
    std::filesystem::remove(project_);
    Make();
    ASSERT_EQ(0, Run({"set-user", "FB5", "who", "me"}).code);
    DamagePages(project_, c.damaged);
    Result r = Run(c.command);
    EXPECT_EQ(tk::ovrin::kFailed, r.code) << c.damaged << " / " << c.command[0] << ": " << r.out;
    EXPECT_THAT(r.err, HasSubstr("damaged")) << c.damaged;
    EXPECT_THAT(r.err, Not(HasSubstr("no block or source"))) << c.damaged;
  }
}

// The program whose parent is its own block folder: every block and source
// of the project lies below a cycle, cut off from the project.
TEST_F(OvrinTest, AParentCycleIsReportedNeverAnEmptyList) {
  Make();
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(project_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr));
  const std::string sql = "UPDATE objects SET parent = (SELECT id FROM objects WHERE type = " +
                          std::to_string(AUT_TYPE_OFFLINE_CONTAINER) +
                          ") WHERE type = " + std::to_string(AUT_TYPE_PROGRAM);
  EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr));
  ASSERT_EQ(SQLITE_OK, sqlite3_close(db));
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"list"}, {"list", "source"}, {"show", "FB5"}}) {
    Result r = Run(command);
    EXPECT_EQ(tk::ovrin::kFailed, r.code) << command.back() << ": " << r.out;
    EXPECT_THAT(r.err, HasSubstr("damaged project file: the parents of objects form a cycle"))
        << command.back();
  }
}

TEST_F(OvrinTest, ASourceThatCannotBeReadIsReportedAndTheOldTextStays) {
  Make();
  std::string good = dir_ + "/good.txt";
  WriteFile(good, "old text\n");
  ASSERT_EQ(0, Run({"import", "Main", good}).code);
  std::string folder = dir_ + "/folder";
  std::filesystem::create_directory(folder);
  struct Case {
    std::string file;
    std::string reason;
  } cases[] = {
      {folder, "Is a directory"},
      {"/proc/self/mem", "Input/output error"},  // opens, then fails while reading
      {dir_ + "/none.txt", "No such file"},
  };
  for (const Case& c : cases) {
    Result r = Run({"import", "Main", c.file});
    EXPECT_EQ(tk::ovrin::kFailed, r.code) << c.file;
    EXPECT_THAT(r.err, HasSubstr("cannot read")) << c.file;
    EXPECT_THAT(r.err, HasSubstr(c.reason)) << c.file;
    EXPECT_EQ("old text\n", Run({"export", "Main"}).out) << c.file;
  }
}

}  // namespace
}  // namespace ovrin_test
