// The running controller (`ovrin plc serve`) under faults: stopped, killed,
// flooded by clients that never read their answers, full, and loaded again
// while the project changes. The cycle and the other clients go on, and
// every client hears in time what the matter is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/cpu/online_protocol.h"
#include "host/onlblock/onlblock.h"
#include "tests/cpu/ovrin_run_fixture.h"
#include "tests/cpu/raw_client.h"
#include "tests/support/child_process.h"

namespace plc_faults_test {

namespace proto = tk::cpu::online;
using Clock = std::chrono::steady_clock;

// A guard against a test that would hang: no fault may hold a client
// longer than this. What the tests wait for are events.
constexpr auto kHangGuard = std::chrono::seconds(60);

struct Ran {
  int code = -1;
  std::string out, err;
};

// `ovrin args` started beside the test, its output in files.
class Program {
 public:
  Program(const std::vector<std::string>& args, const std::string& stem)
      : out_(stem + ".out"), err_(stem + ".err") {
    std::vector<std::string> all{OVRIN_PROGRAM};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() {
    if (pid_ > 0 && !done_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // Waits for the end (killed past the guard: a hang is a failure).
  Ran Wait() {
    Ran r;
    const auto until = Clock::now() + kHangGuard;
    int status = 0;
    while (pid_ > 0 && !done_) {
      const pid_t got = waitpid(pid_, &status, WNOHANG);
      if (got == pid_) {
        done_ = true;
        break;
      }
      if (Clock::now() > until) {
        ADD_FAILURE() << "the client hangs";
        kill(pid_, SIGKILL);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    r.code = done_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Read(out_);
    r.err = Read(err_);
    return r;
  }

 private:
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::string out_, err_;
  pid_t pid_ = -1;
  bool done_ = false;
};

using cpu_test::RawConnect;

class PlcFaultsTest : public ovrin_run_test::OvrinRunTest {
 protected:
  void SetUp() override {
    OvrinRunTest::SetUp();
    ASSERT_EQ(tk::ovrin::kOk, Run({"create-cpu"})) << err_.str();
    ASSERT_EQ(tk::ovrin::kOk, Run({"download", "FC1"})) << err_.str();
    socket_ = dir_ + "/run/plc.sock";
  }
  void TearDown() override {
    if (controller_ > 0) kill(controller_, SIGCONT);
    tk::testing::KillChild(controller_);
    OvrinRunTest::TearDown();
  }
  // FC 1 cycling every 2 ms in a controller process of its own.
  void StartController() {
    controller_ = tk::testing::StartChild(
        {OVRIN_PROGRAM, "--project", path_, "plc", "serve", "FC1", "--socket", socket_, "--cycle", "2"});
    ASSERT_GT(controller_, 0);
    for (int i = 0; i < 400 && tk::onl::Connection::Open(socket_, probe_, nullptr); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(probe_) << "the controller does not answer on " << socket_;
  }
  Ran Plc(std::vector<std::string> args, const std::string& stem = "plc") {
    args.insert(args.begin(), {"--project", path_, "plc"});
    args.insert(args.end(), {"--socket", socket_});
    return Program(args, dir_ + "/" + stem).Wait();
  }
  // The controller's cycles as a client that reads its answers sees them.
  uint64_t Cycles(tk::onl::Connection& c) {
    bool run = false;
    uint64_t cycles = 0;
    EXPECT_EQ(0u, c.GetState(&run, &cycles, nullptr));
    EXPECT_TRUE(run);
    return cycles;
  }
  // Waits until the controller has run `more` cycles beyond now.
  bool CyclesGoOn(tk::onl::Connection& c, uint64_t more) {
    const uint64_t from = Cycles(c);
    const auto until = Clock::now() + kHangGuard;
    while (Clock::now() < until) {
      if (Cycles(c) >= from + more) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  std::string socket_;
  pid_t controller_ = 0;
  std::unique_ptr<tk::onl::Connection> probe_;
};

// A stopped controller: every client ends with the reason, none waits
// without end; once it goes on, so does everyone.
TEST_F(PlcFaultsTest, AStoppedControllerIsToldAndHoldsNobody) {
  ASSERT_NO_FATAL_FAILURE(StartController());
  ASSERT_EQ(0, kill(controller_, SIGSTOP));
  // Begun without waiting (as the editor's window does): the greeting and a
  // request wait in the stopped controller; polled past the answer
  // deadline, the request is told once that no answer came in time.
  std::unique_ptr<tk::onl::Connection> begun;
  ASSERT_EQ(0u, tk::onl::Connection::Begin(socket_, begun, {500, 200}));
  std::vector<uint32_t> told;
  ASSERT_EQ(0u, begun->PostReadDataBlock(1, [&](uint32_t r, const std::vector<uint8_t>&) { told.push_back(r); }));
  EXPECT_EQ(0u, begun->PollDue());
  EXPECT_TRUE(told.empty());
  while (begun->PollDue() == 0) {
    pollfd p{begun->WaitHandle(), POLLIN, 0};
    ::poll(&p, 1, 20);
  }
  EXPECT_EQ(std::vector<uint32_t>{tk::onl::kOnlTimeout}, told);
  EXPECT_TRUE(begun->lost());
  EXPECT_EQ(tk::onl::kOnlLost, begun->PollDue());
  // Twelve asking for the state and one starting another controller, all
  // at once.
  std::vector<std::unique_ptr<Program>> clients;
  for (int i = 0; i < 12; ++i)
    clients.push_back(std::make_unique<Program>(
        std::vector<std::string>{"--project", path_, "plc", "status", "--socket", socket_},
        dir_ + "/status" + std::to_string(i)));
  Program start({"--project", path_, "plc", "start", "FC1", "--socket", socket_}, dir_ + "/start");
  // The connection that waits in the stopped controller is given up.
  probe_->SetAnswerTimeout(200);
  bool run = false;
  EXPECT_EQ(tk::onl::kOnlTimeout, probe_->GetState(&run, nullptr, nullptr));
  EXPECT_TRUE(probe_->lost());
  for (auto& c : clients) {
    const Ran r = c->Wait();
    EXPECT_EQ(tk::ovrin::kFailed, r.code) << r.out;
    EXPECT_NE(std::string::npos, r.err.find("does not answer in time")) << r.err;
  }
  const Ran started = start.Wait();
  EXPECT_EQ(tk::ovrin::kFailed, started.code);
  EXPECT_NE(std::string::npos, started.err.find("does not answer in time")) << started.err;
  ASSERT_EQ(0, kill(controller_, SIGCONT));
  const Ran status = Plc({"status"}, "after");
  EXPECT_EQ(tk::ovrin::kOk, status.code) << status.err;
  EXPECT_EQ(0u, status.out.rfind("RUN", 0)) << status.out;
}

// Clients that send and never read their answers: the cycle keeps its
// time, a client that reads is answered, and the ones that fall behind are
// dropped.
TEST_F(PlcFaultsTest, ClientsThatNeverReadNeitherHaltTheCycleNorTheOthers) {
  ASSERT_NO_FATAL_FAILURE(StartController());
  std::vector<int> floods;
  for (int i = 0; i < 14; ++i) {
    const int fd = RawConnect(socket_);
    ASSERT_GE(fd, 0);
    floods.push_back(fd);
  }
  // Each sends state requests and never reads, until the controller drops
  // it. Meanwhile the client that reads is answered, and the cycle runs.
  const std::vector<uint8_t> ask{0, 0, 0, 1, proto::kOpGetState};
  std::vector<uint8_t> burst;
  for (int k = 0; k < 1024; ++k) burst.insert(burst.end(), ask.begin(), ask.end());
  std::vector<bool> dropped(floods.size(), false);
  const uint64_t cyclesBefore = Cycles(*probe_);
  const auto until = Clock::now() + kHangGuard;
  size_t left = floods.size();
  while (left > 0 && Clock::now() < until) {
    for (size_t i = 0; i < floods.size(); ++i) {
      if (dropped[i]) continue;
      const ssize_t n = ::send(floods[i], burst.data(), burst.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      pollfd p{floods[i], POLLOUT, 0};
      const bool hangUp = ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR));
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || hangUp) {
        dropped[i] = true;
        --left;
      }
    }
    uint32_t value = 0;
    ASSERT_EQ(0u, probe_->Read({tk::blkcomp::kAreaMemory, 10, tk::blkcomp::kSizeWord, 0, 0}, &value))
        << "the client that reads waits";
  }
  for (size_t i = 0; i < floods.size(); ++i) {
    EXPECT_TRUE(dropped[i]) << "client " << i << " was never dropped";
    ::close(floods[i]);
  }
  EXPECT_GT(Cycles(*probe_), cyclesBefore) << "the cycle stood still";
  EXPECT_TRUE(CyclesGoOn(*probe_, 10));
}

// A full controller says so, and a client that waits to be let in is told
// so in time; a gone one is told as gone.
TEST_F(PlcFaultsTest, AFullAndAKilledControllerAreToldApart) {
  ASSERT_NO_FATAL_FAILURE(StartController());
  std::vector<std::unique_ptr<tk::onl::Connection>> idle;
  for (int i = 0; i < 15; ++i) {
    std::unique_ptr<tk::onl::Connection> c;
    ASSERT_EQ(0u, tk::onl::Connection::Open(socket_, c, nullptr)) << i;
    idle.push_back(std::move(c));
  }
  std::unique_ptr<tk::onl::Connection> more;
  EXPECT_EQ(tk::onl::kOnlBusy, tk::onl::Connection::Open(socket_, more, nullptr));
  const Ran full = Plc({"status"}, "full");
  EXPECT_EQ(tk::ovrin::kFailed, full.code);
  EXPECT_NE(std::string::npos, full.err.find("serves as many clients as it can")) << full.err;
  idle.pop_back();
  EXPECT_TRUE(CyclesGoOn(*probe_, 5));
  const Ran room = Plc({"status"}, "room");
  EXPECT_EQ(tk::ovrin::kOk, room.code) << room.err;

  tk::testing::KillChild(controller_);
  bool run = false;
  EXPECT_EQ(tk::onl::kOnlLost, probe_->GetState(&run, nullptr, nullptr));
  const Ran gone = Plc({"status"}, "gone");
  EXPECT_EQ(tk::ovrin::kFailed, gone.code);
  EXPECT_NE(std::string::npos, gone.err.find("no controller runs")) << gone.err;
}

// Why a controller could not start is told by the one who started it.
TEST_F(PlcFaultsTest, AControllerThatCannotStartSaysWhy) {
  ASSERT_EQ(0, ::mkdir((dir_ + "/run").c_str(), 0755));
  const Ran r = Plc({"start", "FC1"}, "start");
  EXPECT_EQ(tk::ovrin::kFailed, r.code);
  EXPECT_NE(std::string::npos, r.err.find("ended at once")) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("not a folder private to this user")) << r.err;
}

// A download that is refused leaves the controller running the program it
// had; downloads racing changes of the project each read one state of it.
TEST_F(PlcFaultsTest, DownloadsReadOneStateAndARefusedOneChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(StartController());
  ASSERT_TRUE(CyclesGoOn(*probe_, 3));

  // The online FC 1 goes: the download is refused and says the controller
  // runs on; it does, counting on in MW 10.
  ASSERT_EQ(tk::ovrin::kOk, Run({"list", "fc"})) << err_.str();
  const std::string listed = out_.str();
  const size_t at = listed.find("\tDemo/CPU/Blocks/FC1\n");
  ASSERT_NE(std::string::npos, at) << listed;
  const size_t line = listed.rfind('\n', at) == std::string::npos ? 0 : listed.rfind('\n', at) + 1;
  const std::string id = listed.substr(line, listed.find('\t', line) - line);
  ASSERT_EQ(tk::ovrin::kOk, Run({"delete", id[0] == '#' ? id : "#" + id})) << err_.str();
  const Ran refused = Plc({"download"}, "refused");
  EXPECT_EQ(tk::ovrin::kFailed, refused.code);
  EXPECT_NE(std::string::npos, refused.err.find("runs on with its program")) << refused.err;
  uint32_t before = 0, after = 0;
  ASSERT_EQ(0u, probe_->Read({tk::blkcomp::kAreaMemory, 10, tk::blkcomp::kSizeWord, 0, 0}, &before));
  ASSERT_TRUE(CyclesGoOn(*probe_, 5));
  ASSERT_EQ(0u, probe_->Read({tk::blkcomp::kAreaMemory, 10, tk::blkcomp::kSizeWord, 0, 0}, &after));
  EXPECT_NE(before, after) << "FC 1 still runs";

  // Host downloads of FC 1 again and again while the controller loads the
  // project: every load sees FC 1 whole, and the controller stays in RUN.
  ASSERT_EQ(tk::ovrin::kOk, Run({"download", "FC1"})) << err_.str();
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    Program host({"--project", path_, "download", "FC1"}, dir_ + "/host");
    Program plc({"--project", path_, "plc", "download", "--socket", socket_}, dir_ + "/load");
    const Ran h = host.Wait();
    const Ran p = plc.Wait();
    EXPECT_EQ(tk::ovrin::kOk, h.code) << h.err;
    EXPECT_EQ(tk::ovrin::kOk, p.code) << p.err;
    bool run = false;
    ASSERT_EQ(0u, probe_->GetState(&run, nullptr, nullptr));
    EXPECT_TRUE(run);
  }
}

}  // namespace plc_faults_test
