// The controller simulator as a server: the online protocol on its socket,
// the private folder, bad frames, peers that go away or never answer.
#include "host/cpu/plc_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/blkcomp/stl/stl.h"
#include "host/cpu/cpu.h"
#include "host/cpu/online_protocol.h"
#include "host/onlblock/onlblock.h"
#include "host/ovrin/ovrin.h"
#include "tests/cpu/raw_client.h"

namespace plc_server_test {

namespace bc = tk::blkcomp;
namespace proto = tk::cpu::online;

using cpu_test::RawConnect;

// True when the server closed the connection (within two seconds).
bool Closed(int fd) {
  // An orderly close makes recv return 0. A timeout or a reset gives -1 and a byte of data gives
  // 1, so each of these counts as not closed.
  timeval tv{2, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  char c;
  return ::recv(fd, &c, 1, 0) == 0;
}

// Serve runs on its own thread and works on this object's members by reference, so the thread must
// be joined before the fixture goes. Tests talk to it through the socket and set options_ before
// Start.
class PlcServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "plc_server_XXXXXX").string();
    // mkdtemp replaces the X's in the buffer it is given, so the string is passed as writable data
    // and holds the real folder name afterwards.
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
    socket_ = dir_ + "/run/plc.sock";
    ASSERT_EQ(bc::kAreaData, 5);
    // Byte n of DB 20 holds n + 1, which is where later values come from: DBB2 reads 3, and bytes
    // 5 to 7 read 6, 7, 8.
    ASSERT_EQ(tk::cpu::LoadResult::Ok, cpu_.LoadDataBlock(20, {1, 2, 3, 4, 5, 6, 7, 8}));
  }
  void TearDown() override {
    // The flag must be set before the join, or a server still running would never return. A test
    // that has already joined, or never started the thread, leaves it not joinable.
    stop_ = true;
    if (server_.joinable()) server_.join();
    std::filesystem::remove_all(dir_);
  }
  void Start() {
    options_.socket_path = socket_;
    options_.should_stop = [this] { return stop_.load(); };
    server_ = std::thread([this] { result_ = tk::cpu::Serve(cpu_, options_, problem_); });
    // The thread needs time to create its socket, so up to 200 probes are made 10 ms apart, about
    // two seconds of waiting. The probe connection is dropped on return.
    for (int i = 0; i < 200; ++i) {
      std::unique_ptr<tk::onl::Connection> c;
      if (tk::onl::Connection::Open(socket_, c, nullptr) == 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // FAIL leaves only this method, so callers wrap Start in ASSERT_NO_FATAL_FAILURE to end the
    // test as well.
    FAIL() << "the server does not listen: " << problem_;
  }
  std::unique_ptr<tk::onl::Connection> Connect() {
    std::unique_ptr<tk::onl::Connection> c;
    uint16_t pdu = 0;
    // ASSERT macros cannot be used in a function that returns a value. A failed open is therefore
    // only recorded here, and callers that depend on the connection check the pointer themselves.
    EXPECT_EQ(0u, tk::onl::Connection::Open(socket_, c, &pdu));
    EXPECT_EQ(proto::kPduSize, pdu);
    return c;
  }

  std::string dir_, socket_, problem_;
  tk::cpu::Cpu cpu_;
  tk::cpu::ServerOptions options_;
  std::thread server_;
  // Set by the test thread and polled by the server thread through should_stop, hence atomic.
  std::atomic<bool> stop_{false};
  // Written by the server thread without a lock, so it may be read only after the join. The -1
  // tells "never returned" from a clean 0.
  int result_ = -1;
};

TEST_F(PlcServerTest, AnswersOperandsBlocksAndStatusJobs) {
  ASSERT_NO_FATAL_FAILURE(Start());
  struct stat st;
  ASSERT_EQ(0, ::stat((dir_ + "/run").c_str(), &st));
  // The mask drops the file type bits. SetUp does not create this folder, so its mode is the
  // server's doing.
  EXPECT_EQ(0700u, st.st_mode & 0777);
  auto c = Connect();
  ASSERT_TRUE(c);
  std::vector<uint8_t> db;
  ASSERT_EQ(0u, c->ReadDataBlock(20, db));
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}), db);
  EXPECT_EQ(tk::onl::kOnlRefused, c->ReadDataBlock(21, db));
  // An input set through the connection is in the process image.
  ASSERT_EQ(0u, c->Write({bc::kAreaInput, 3, bc::kSizeByte, 0, 0}, 0x5A));
  uint32_t v = 0;
  ASSERT_EQ(0u, c->Read({bc::kAreaInput, 3, bc::kSizeByte, 0, 0}, &v));
  EXPECT_EQ(0x5Au, v);
  EXPECT_EQ(tk::onl::kOnlRefused, c->Read({bc::kAreaMemory, 999999, bc::kSizeByte, 0, 0}, &v));

  // A status job of three items: DB bytes, an input byte, a bad address.
  std::vector<uint8_t> request(26, 0);
  // Six bytes an item, the last four being the DB number and the start byte, high byte first. The
  // first asks for 3 bytes from byte 5 of DB 20; the third asks for 4 from byte 6, but the block
  // ends at byte 7.
  const uint8_t items[] = {0x71, 3, 0, 20, 0, 5, 0x11, 1, 0, 0, 0, 3, 0x71, 4, 0, 20, 0, 6};
  request.insert(request.end(), std::begin(items), std::end(items));
  // The item count is the last byte of the 26-byte head; the three items bring the request to 44
  // bytes.
  request[25] = 3;
  uint8_t number = 0;
  ASSERT_EQ(0u, c->Test(tk::onl::kServiceInstall, 9, request.data(), request.size(), &number));
  // Activation names the job by the number that the install returned, in its last byte. The 9
  // given at install is the caller's own key, under which TakeReady and Event report the answer.
  const uint8_t activate[26] = {0, 0x14, 0, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0,
                                0, 0,    1, 0, 1, 0, 1, 0, 1, 0, 0, 2, number};
  ASSERT_EQ(0u, c->Test(tk::onl::kServiceActivate, 0, activate, sizeof activate, nullptr));
  // The activation does not wait: the answer is taken when it has come.
  std::vector<uint16_t> ready;
  for (int i = 0; i < 500 && ready.empty(); ++i) {
    ready = c->TakeReady();
    if (ready.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(std::vector<uint16_t>{9}, ready);
  std::vector<uint8_t> answer(64, 0);
  size_t length = 0;
  ASSERT_EQ(0u, c->Event(9, answer.data(), answer.size(), &length));
  answer.resize(length);
  // The count 3 follows nine zero bytes. Data of odd length is followed by a zero byte: 6, 7, 8, 0
  // and 0x5A, 0. The item with the bad address brings 0x0A and no data, without spoiling the other
  // two.
  EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 0,    0, 0, 0, 0,    3, 0xFF, 4, 0, 3,
                                  6, 7, 8, 0, 0xFF, 4, 0, 1, 0x5A, 0, 0x0A, 4, 0, 0}),
            answer);
  // An answer can be fetched once; the first Event used it up.
  EXPECT_EQ(tk::onl::kOnlNoAnswer, c->Event(9, answer.data(), answer.size(), &length));
  // A job block that claims more items than it holds is refused here.
  request.resize(30);
  // The count still says 3, which needs 18 bytes of items, but only 4 are left after the head.
  EXPECT_EQ(tk::onl::kOnlBadBlock,
            c->Test(tk::onl::kServiceInstall, 10, request.data(), request.size(), &number));

  // Shutdown ends Serve without stop_ being set. The join must come before result_ and the socket
  // file are checked, as both are settled only when Serve has returned.
  ASSERT_EQ(0u, c->Shutdown());
  server_.join();
  EXPECT_EQ(0, result_);
  EXPECT_FALSE(std::filesystem::exists(socket_));
}

// A job's operands go in one request: all of them are written, or none
// when the controller has no place for one; reads come back per operand.
TEST_F(PlcServerTest, AModifyJobWritesAllItsOperandsOrNone) {
  ASSERT_NO_FATAL_FAILURE(Start());
  auto c = Connect();
  ASSERT_TRUE(c);
  const tk::onl::Address mw4{bc::kAreaMemory, 4, bc::kSizeWord, 0, 0},
      dbb2{bc::kAreaData, 2, bc::kSizeByte, 20, 0}, none{bc::kAreaMemory, 999999, bc::kSizeByte, 0, 0};
  size_t refused = 0;
  // The bad operand comes last, so a server that wrote as it went would already have changed the
  // first two. The refused index counts from 0, hence 2.
  EXPECT_EQ(tk::onl::kOnlRefused, c->Modify({{mw4, 7}, {dbb2, 9}, {none, 1}}, &refused));
  EXPECT_EQ(2u, refused);
  std::vector<tk::onl::Connection::ReadResult> read;
  ASSERT_EQ(0u, c->ReadList({mw4, dbb2, none}, read));
  ASSERT_EQ(3u, read.size());
  // MW4 still has 0 and DBB2 its loaded 3. ReadList as a whole succeeds although its third operand
  // fails.
  EXPECT_TRUE(read[0].ok && read[0].value == 0 && read[1].ok && read[1].value == 3 && !read[2].ok);
  ASSERT_EQ(0u, c->Modify({{mw4, 7}, {dbb2, 9}}));
  ASSERT_EQ(0u, c->ReadList({mw4, dbb2}, read));
  EXPECT_EQ(7u, read[0].value);
  EXPECT_EQ(9u, read[1].value);
}

// Downloads that each take longer than a cycle, asked for all at once by
// one client: the cycle runs between them, as between any two requests of
// different turns.
TEST_F(PlcServerTest, TheCycleRunsBetweenDownloadsAskedForAllAtOnce) {
  // A cycle is due every millisecond while a download takes longer, so one is always overdue when
  // a download ends.
  options_.cycle_ms = 1;
  options_.download = [](std::string&) {
    auto cpu = std::make_unique<tk::cpu::Cpu>();
    // A project that takes a while to read.
    const uint64_t until = tk::cpu::RealTimeMs() + 3;
    while (tk::cpu::RealTimeMs() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The fixture's own controller is never started, so the run flag of 1 checked below can come
    // only from a downloaded one.
    cpu->Start();
    return cpu;
  };
  ASSERT_NO_FATAL_FAILURE(Start());
  const int fd = RawConnect(socket_);
  ASSERT_GE(fd, 0);
  // Twenty pairs of a download and a state question in one send.
  constexpr int kPairs = 20;
  // Each frame is a four-byte length, high byte first, and then the operation; with no operands
  // the length is 1. Forty frames make 200 bytes.
  std::vector<uint8_t> burst;
  for (int k = 0; k < kPairs; ++k)
    for (uint8_t op : {proto::kOpDownload, proto::kOpGetState}) burst.insert(burst.end(), {0, 0, 0, 1, op});
  ASSERT_EQ(static_cast<ssize_t>(burst.size()), ::send(fd, burst.data(), burst.size(), MSG_NOSIGNAL));
  std::vector<uint8_t> in;
  std::vector<uint64_t> cycles;
  for (int answers = 0; answers < 2 * kPairs;) {
    uint8_t buf[4096];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    ASSERT_GT(n, 0);
    in.insert(in.end(), buf, buf + n);
    // The stream may cut answers anywhere, so bytes collect until a whole frame is there: four of
    // length and at least the status byte. An incomplete rest stays for the next recv.
    while (in.size() >= 5) {
      proto::Reader head(in.data(), 4);
      const auto len = static_cast<size_t>(head.Get(4));
      if (in.size() < 4 + len) break;
      ASSERT_EQ(proto::kOk, in[4]) << answers;
      // Answers come in the order of the requests, so the odd ones belong to the state questions.
      // After the status byte they carry a one-byte run flag and an eight-byte cycle count.
      if (answers % 2) {
        proto::Reader state(in.data() + 5, len - 1);
        EXPECT_EQ(1u, state.Get(1));
        cycles.push_back(state.Get(8));
      }
      in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(4 + len));
      ++answers;
    }
  }
  ::close(fd);
  // The count has to grow strictly, even though every download hands over a new Cpu.
  for (size_t k = 1; k < cycles.size(); ++k)
    EXPECT_GT(cycles[k], cycles[k - 1]) << "no cycle ran between downloads " << k << " and " << k + 1;
}

TEST_F(PlcServerTest, ABadFrameEndsOnlyItsConnection) {
  ASSERT_NO_FATAL_FAILURE(Start());
  auto good = Connect();
  struct Frame {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // The first length is 65537 with one byte sent, so the server must refuse on the length alone;
  // waiting for the rest would keep the connection open. The status request counts 2 items but
  // carries two bytes.
  const Frame frames[] = {
      {"longer than a frame may be", {0x00, 0x01, 0x00, 0x01, 1}},
      {"empty", {0, 0, 0, 0}},
      {"an unknown operation", {0, 0, 0, 1, 99}},
      {"a status request shorter than its count", {0, 0, 0, 4, proto::kOpStatus, 2, 0x71, 1}},
      {"an address with bit 9", {0, 0, 0, 10, proto::kOpRead, 2, 0, 0, 0, 0, 1, 0, 0, 9}},
  };
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.what);
    const int fd = RawConnect(socket_);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(static_cast<ssize_t>(f.bytes.size()), ::send(fd, f.bytes.data(), f.bytes.size(), MSG_NOSIGNAL));
    EXPECT_TRUE(Closed(fd));
    ::close(fd);
    // Starts as true so that the false below must have come from the server's answer.
    bool run = true;
    EXPECT_EQ(0u, good->GetState(&run, nullptr, nullptr));
    EXPECT_FALSE(run);
  }
  // A peer that goes away in the middle of a frame changes nothing either.
  const int fd = RawConnect(socket_);
  // Announces nine bytes and delivers one.
  const uint8_t half[] = {0, 0, 0, 9, proto::kOpWrite};
  ::send(fd, half, sizeof half, MSG_NOSIGNAL);
  ::close(fd);
  EXPECT_EQ(0u, good->SetRun(false));
}

TEST_F(PlcServerTest, OvrinTalksToTheRunningController) {
  ASSERT_NO_FATAL_FAILURE(Start());
  std::ostringstream out, err;
  // Both streams are emptied before each run, so the checks see the output of the latest command
  // only.
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "--tsv");
    out.str("");
    err.str("");
    return tk::ovrin::Run(args, out, err);
  };
  ASSERT_EQ(tk::ovrin::kOk, run({"plc", "set", "--socket", socket_, "MW4=7", "E1.2=1"})) << err.str();
  ASSERT_EQ(tk::ovrin::kOk, run({"plc", "show", "--socket", socket_, "MW4", "E1.2", "DB20.DBB2"}))
      << err.str();
  EXPECT_EQ("MW4\t7\nE1.2\t1\nDB20.DBB2\t3\n", out.str());
  ASSERT_EQ(tk::ovrin::kOk, run({"plc", "status", "--socket", socket_})) << err.str();
  EXPECT_EQ("STOP\t0\n", out.str());
  // An operand the controller refuses is a failure, while a set without operands is a usage error.
  EXPECT_EQ(tk::ovrin::kFailed, run({"plc", "show", "--socket", socket_, "DB99.DBB0"}));
  EXPECT_NE(std::string::npos, err.str().find("refused")) << err.str();
  EXPECT_EQ(tk::ovrin::kUsage, run({"plc", "set", "--socket", socket_}));
  // This ends the server itself, not just the program cycle, so the join returns without stop_
  // being set.
  ASSERT_EQ(tk::ovrin::kOk, run({"plc", "stop", "--socket", socket_})) << err.str();
  server_.join();
  EXPECT_EQ(tk::ovrin::kFailed, run({"plc", "status", "--socket", socket_}));
  EXPECT_NE(std::string::npos, err.str().find("no controller runs")) << err.str();
}

TEST_F(PlcServerTest, TheSocketFolderMustBePrivate) {
  ASSERT_EQ(0, ::mkdir((dir_ + "/run").c_str(), 0755));
  options_.socket_path = socket_;
  // Called on the test's own thread: a refusal must return at once, before any serving begins.
  EXPECT_EQ(1, tk::cpu::Serve(cpu_, options_, problem_));
  EXPECT_NE(std::string::npos, problem_.find("private")) << problem_;
  // A file in the socket's place is not taken for a socket.
  ASSERT_EQ(0, ::chmod((dir_ + "/run").c_str(), 0700));
  // The folder is private by now, so the next refusal can only concern the file. close fails on
  // the -1 of a failed creat, so one check covers both calls.
  ASSERT_EQ(0, ::close(::creat(socket_.c_str(), 0600)));
  EXPECT_EQ(1, tk::cpu::Serve(cpu_, options_, problem_));
  EXPECT_NE(std::string::npos, problem_.find("no socket")) << problem_;
}

TEST_F(PlcServerTest, APeerThatNeverAnswersTimesOut) {
  // A socket that accepts and says nothing.
  ASSERT_TRUE(tk::cpu::PreparePrivateFolder(socket_, problem_)) << problem_;
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The terminating zero is not copied; it comes from the zeroed addr.
  std::memcpy(addr.sun_path, socket_.c_str(), socket_.size());
  ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
  // The kernel completes connections into the backlog without an accept, so Open connects and then
  // waits for a reply that never comes.
  ASSERT_EQ(0, ::listen(listener, 1));
  const auto start = std::chrono::steady_clock::now();
  std::unique_ptr<tk::onl::Connection> c;
  EXPECT_EQ(tk::onl::kOnlTimeout, tk::onl::Connection::Open(socket_, c, nullptr));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  // With no socket at that path the connect itself fails, which is reported apart from a silent
  // peer.
  EXPECT_EQ(tk::onl::kOnlUnreachable, tk::onl::Connection::Open(dir_ + "/none.sock", c, nullptr));
  ::close(listener);
}

}  // namespace plc_server_test
