/*
 * Talks to a controller over a Unix stream socket in length-prefixed frames, both by blocking
 * calls and by posted requests with handlers. Answers carry no request id, so they are matched by
 * order alone: Post sends a frame and queues its handler, and Receive reads the socket and hands
 * each complete answer to the oldest handler. Call is a Post followed by Receive until its own
 * handler has run; callers of the Post and Ask methods must keep polling instead. Losing the
 * socket or its framing goes through Drop, which resets the shared state and tells the waiting
 * handlers. Installed jobs are a table on top, refreshed by posted status requests.
 */
#include "host/onlblock/onlblock.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/cpu/online_protocol.h"

namespace tk::onl {

// The environment can only lengthen the answer wait. A smaller number, one above 60000, trailing
// text such as "2000ms" or an overflow leaves the default; "-1" wraps to a huge value in strtoul
// and fails the upper bound.
Deadlines WindowDeadlines() {
  Deadlines window{500, 1000};
  if (const char* text = std::getenv("TK_WINDOW_ANSWER_MS"); text != nullptr && *text != '\0') {
    char* end = nullptr;
    errno = 0;
    const unsigned long ms = std::strtoul(text, &end, 10);
    if (errno == 0 && *end == '\0' && ms >= window.answer_ms && ms <= 60000) window.answer_ms = static_cast<uint32_t>(ms);
  }
  return window;
}

namespace {

namespace proto = tk::cpu::online;

// Monotonic time, so setting the system clock neither shortens nor stretches a deadline.
uint64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

// Waits until fd is ready for `events` or the deadline passes.
bool WaitFor(int fd, short events, uint64_t until) {
  for (;;) {
    const uint64_t now = NowMs();
    // A deadline that has already passed gives false without looking at the descriptor, even if it
    // is ready.
    if (now >= until) return false;
    pollfd p{fd, events, 0};
    // The remaining time is worked out anew on each round, so repeated signals do not extend the
    // wait.
    int n = ::poll(&p, 1, static_cast<int>(until - now));
    // A hangup or error counts as ready: the caller's next socket call then reports what happened.
    if (n > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
    if (n < 0 && errno != EINTR) return false;
  }
}

uint32_t ResultCode(uint8_t r) {
  if (r == proto::kOk) return 0;
  return r == proto::kErrBusy ? kOnlBusy : kOnlRefused;
}

// An address takes 9 bytes in a request: area 1, byte 4, size 1, db 2, bit 1.
void PutAddress(std::vector<uint8_t>& q, const Address& a) {
  q.push_back(a.area);
  proto::Put(q, a.byte, 4);
  q.push_back(a.size);
  proto::Put(q, a.db, 2);
  q.push_back(a.bit);
}

std::vector<uint8_t> AddressRequest(uint8_t op, const Address& a) {
  std::vector<uint8_t> q{op};
  PutAddress(q, a);
  return q;
}

// Connects without waiting past the deadline: a controller whose queue of
// new connections is full (stopped, or flooded) is tried again until then.
uint32_t ConnectBy(int fd, const sockaddr_un& addr, uint64_t until) {
  for (;;) {
    // The attempt comes before any look at the clock, so a deadline of "now" still gets one try.
    // Begin relies on this.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno == EINPROGRESS) {
      if (!WaitFor(fd, POLLOUT, until)) return kOnlTimeout;
      int err = 0;
      socklen_t len = sizeof err;
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return kOnlUnreachable;
      return 0;
    }
    // On a non-blocking Unix socket EAGAIN means the listener's queue is full, which is the case
    // worth retrying; other errors end the attempt.
    if (errno != EAGAIN) return kOnlUnreachable;
    const uint64_t now = NowMs();
    if (now >= until) return kOnlTimeout;
    // Sleeps 10 ms between tries, or less when the deadline is nearer: with 4 ms left it sleeps 4
    // ms.
    timespec pause{0, static_cast<long>(std::min<uint64_t>(10, until - now)) * 1000000L};
    ::nanosleep(&pause, nullptr);
  }
}

}  // namespace

std::string ProjectOnlinePath(const std::string& projectFile) {
  return proto::ProjectSocketPath(projectFile);
}

// On success the caller owns fd; on each failure fd is -1 and the socket is already closed.
uint32_t Connection::ConnectSocket(const std::string& path, uint64_t until, int& fd) {
  fd = -1;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // A path as long as sun_path is refused too, because one byte must stay for the terminating zero
  // that the zeroed addr supplies.
  if (path.empty() || path.size() >= sizeof addr.sun_path) return kOnlNoPath;
  std::memcpy(addr.sun_path, path.data(), path.size());
  const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (s < 0) return kOnlUnreachable;
  if (uint32_t r = ConnectBy(s, addr, until)) {
    ::close(s);
    return r;
  }
  // Only a controller of the same user is talked to.
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(s, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::geteuid()) {
    ::close(s);
    return kOnlUnreachable;
  }
  fd = s;
  return 0;
}

// Blocks for the connection and then for the greeting, each with its own limit. out is set only
// after a complete greeting; on an earlier return the local pointer closes the socket.
uint32_t Connection::Open(const std::string& path, std::unique_ptr<Connection>& out, uint16_t* pdu,
                          Deadlines deadlines) {
  out.reset();
  int fd = -1;
  if (uint32_t r = ConnectSocket(path, NowMs() + deadlines.connect_ms, fd)) return r;
  std::unique_ptr<Connection> c(new Connection(fd, deadlines));
  std::vector<uint8_t> answer;
  uint32_t r = c->Call({proto::kOpHello}, answer);
  if (r) return r;
  proto::Reader rd(answer);
  const auto size = static_cast<uint16_t>(rd.Get(2));
  // The third byte is read only to require that it is there; its value is not used.
  rd.Get(1);
  if (!rd.ok()) return kOnlLost;
  if (pdu) *pdu = size;
  out = std::move(c);
  return 0;
}

// The non-waiting counterpart of Open: one connection attempt with no retry time, so a full queue
// gives kOnlTimeout at once. The greeting is only posted, and requests may be posted behind it
// before it is answered; a bad greeting shows up later, through their handlers or Poll.
uint32_t Connection::Begin(const std::string& path, std::unique_ptr<Connection>& out, Deadlines deadlines) {
  out.reset();
  int fd = -1;
  if (uint32_t r = ConnectSocket(path, NowMs(), fd)) return r;
  std::unique_ptr<Connection> c(new Connection(fd, deadlines));
  Connection* self = c.get();
  // A greeting refused or cut short ends the connection: what waits behind
  // it is told so.
  if (uint32_t r = c->Post({proto::kOpHello}, [self](uint32_t result, const std::vector<uint8_t>& data) {
        if (result == 0 && data.size() < 3) result = kOnlLost;
        if (result && self->fd_ >= 0) self->Drop(true, result);
      }))
    return r;
  out = std::move(c);
  return 0;
}

// Handlers are discarded uncalled, since what they captured may be gone by now.
Connection::~Connection() { Drop(false); }

// The state is reset before any handler runs, so a handler that posts again gets kOnlLost and a
// job handler finds no job. The queue is swapped into a local first, so nothing a handler does can
// change the list being walked.
void Connection::Drop(bool tell, uint32_t code) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  jobs_.clear();
  ready_.clear();
  in_.clear();
  sent_.clear();
  std::deque<AnswerHandler> waiting;
  waiting.swap(pending_);
  if (!tell) return;
  for (AnswerHandler& done : waiting)
    if (done) done(code, {});
}

// Returns 0 once the whole frame is handed to the socket and done is queued. On any other result
// done is never called, though handlers of earlier requests may have been, through Drop. It can
// block up to answer_ms when the socket buffer is full.
uint32_t Connection::Post(const std::vector<uint8_t>& request, AnswerHandler done) {
  if (fd_ < 0) return kOnlLost;
  std::vector<uint8_t> frame;
  proto::Put(frame, request.size(), 4);
  frame.insert(frame.end(), request.begin(), request.end());
  const uint64_t until = NowMs() + deadlines_.answer_ms;
  for (size_t at = 0; at < frame.size();) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that would end the
    // process.
    ssize_t n = ::send(fd_, frame.data() + at, frame.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      at += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      // A controller that serves its most clients says so before it closes.
      const bool busy = BusyNotice();
      // Must follow BusyNotice, which still needs the open socket and in_.
      Drop(true);
      return busy ? kOnlBusy : kOnlLost;
    }
    // A controller that takes no more requests: stopped, or stuck.
    if (n < 0 && errno == EAGAIN && !WaitFor(fd_, POLLOUT, until)) {
      // Part of the frame may be out already, and a new frame behind it would be misread, so the
      // connection cannot be kept.
      Drop(true);
      return kOnlTimeout;
    }
  }
  // pending_ and sent_ grow and shrink together, so the front of sent_ is the send time of the
  // request whose handler is at the front of pending_.
  pending_.push_back(std::move(done));
  sent_.push_back(NowMs());
  return 0;
}

// Returns false only when the connection is gone. With wait it returns after one answer, or with
// true when the deadline passes without one, so the caller must check for itself. Without wait it
// takes everything that has arrived. Handlers may drop the connection but must not destroy it, as
// fd_ is read after they return.
bool Connection::Receive(uint64_t until, bool wait) {
  for (;;) {
    // Hand out the complete answers first, in order.
    while (in_.size() >= 4 && !pending_.empty()) {
      proto::Reader head(in_.data(), 4);
      const uint64_t len = head.Get(4);
      // The length counts the result byte, so 0 cannot be a valid answer. After a bad length the
      // start of the next frame is unknown, hence the drop.
      if (len == 0 || len > proto::kMaxFrame) {
        Drop(true);
        return false;
      }
      if (in_.size() < 4 + len) break;
      // With a length of 3 the frame is 7 bytes: 0 to 3 the length, 4 the result, 5 and 6 the
      // data.
      std::vector<uint8_t> data(in_.begin() + 5, in_.begin() + static_cast<std::ptrdiff_t>(4 + len));
      const uint8_t result = in_[4];
      // The frame and its handler leave the queues before the handler is called, because it may
      // post, poll or drop on this same connection.
      in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(4 + len));
      AnswerHandler done = std::move(pending_.front());
      pending_.pop_front();
      if (!sent_.empty()) sent_.pop_front();
      if (done) done(ResultCode(result), data);
      if (fd_ < 0) return false;
      if (wait) return true;
    }
    if (fd_ < 0) return false;
    if (in_.size() >= 4 && pending_.empty()) {
      // An answer nobody asked for.
      Drop(true);
      return false;
    }
    if (wait && !WaitFor(fd_, POLLIN, until)) return true;
    uint8_t buf[4096];
    ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      in_.insert(in_.end(), buf, buf + n);
      continue;
    }
    // Zero bytes means the peer closed. Complete answers received before that were handed out
    // above already, so only unanswered requests are told of the loss.
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      Drop(true);
      return false;
    }
    if (!wait) return true;
  }
}

// Reads what the peer left behind and looks for a frame of length 1, bytes 00 00 00 01, whose
// result is kErrBusy. It matches only as the first thing in in_, that is, with no unhandled answer
// before it.
bool Connection::BusyNotice() {
  uint8_t buf[64];
  for (ssize_t n; (n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT)) > 0;) in_.insert(in_.end(), buf, buf + n);
  return in_.size() >= 5 && in_[0] == 0 && in_[1] == 0 && in_[2] == 0 && in_[3] == 1 &&
         in_[4] == proto::kErrBusy;
}

// Answers come in order, so the oldest request is the only one to test. Its time runs from when it
// was sent, including any time spent behind earlier requests.
bool Connection::Overdue() const {
  return !sent_.empty() && NowMs() - sent_.front() > deadlines_.answer_ms;
}

uint32_t Connection::Poll() {
  if (fd_ < 0) return kOnlLost;
  return Receive(0, false) ? 0 : kOnlLost;
}

uint32_t Connection::PollDue() {
  // Polls first, so an answer that has arrived but was not yet read does not count as late.
  if (uint32_t r = Poll()) return r;
  if (!Overdue()) return 0;
  Drop(true, kOnlTimeout);
  return kOnlTimeout;
}

// The handler refers to locals of this call, so it must not stay queued after the return: it has
// then either run, been called by Drop, or never been queued. answer may hold data along with an
// error result, which Modify and Download use.
uint32_t Connection::Call(const std::vector<uint8_t>& request, std::vector<uint8_t>& answer) {
  answer.clear();
  bool answered = false;
  uint32_t result = kOnlLost;
  if (uint32_t r = Post(request, [&](uint32_t code, const std::vector<uint8_t>& data) {
        answered = true;
        result = code;
        answer = data;
      }))
    return r;
  // The answers of the requests before this one come first.
  const uint64_t until = NowMs() + deadlines_.answer_ms;
  while (!answered) {
    if (!Receive(until, true)) return answered ? result : kOnlLost;
    // Receive may have delivered an earlier request's answer, so the loop goes on until this one's
    // comes or time is up. Giving up costs the connection: a late answer would otherwise find no
    // handler, or the wrong one.
    if (!answered && NowMs() >= until) {
      Drop(true);
      return kOnlTimeout;
    }
  }
  return result;
}

uint32_t Connection::ReadDataBlock(uint16_t db, std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> q{proto::kOpReadDataBlock};
  proto::Put(q, db, 2);
  uint32_t r = Call(q, bytes);
  if (r) bytes.clear();
  return r;
}

uint32_t Connection::Read(const Address& a, uint32_t* value) {
  std::vector<uint8_t> answer;
  uint32_t r = Call(AddressRequest(proto::kOpRead, a), answer);
  if (r) return r;
  proto::Reader rd(answer);
  const auto v = static_cast<uint32_t>(rd.Get(4));
  // An answer too short for the value counts as refused, and *value stays untouched.
  if (!rd.ok()) return kOnlRefused;
  if (value) *value = v;
  return 0;
}

uint32_t Connection::Write(const Address& a, uint32_t value) {
  std::vector<uint8_t> q = AddressRequest(proto::kOpWrite, a), answer;
  proto::Put(q, value, 4);
  return Call(q, answer);
}

namespace {

// Opcode, 2-byte count, then 13 bytes per operand (address 9, value 4): two operands make 29
// bytes. Callers check the count against kMaxOperands first.
std::vector<uint8_t> ModifyRequest(const std::vector<std::pair<Address, uint32_t>>& operands) {
  std::vector<uint8_t> q{proto::kOpModify};
  proto::Put(q, operands.size(), 2);
  for (const auto& [a, value] : operands) {
    PutAddress(q, a);
    proto::Put(q, value, 4);
  }
  return q;
}

std::vector<uint8_t> ReadListRequest(const std::vector<Address>& operands) {
  std::vector<uint8_t> q{proto::kOpReadList};
  proto::Put(q, operands.size(), 2);
  for (const Address& a : operands) PutAddress(q, a);
  return q;
}

// The values of a ReadList answer (r its result): r, else kOnlRefused for
// an answer that does not fit the operands.
uint32_t ReadListResults(uint32_t r, const std::vector<uint8_t>& answer, std::vector<Connection::ReadResult>& results) {
  if (r) return r;
  proto::Reader rd(answer);
  // results must already have one entry per operand, as its size decides how much is read.
  for (Connection::ReadResult& one : results) {
    one.ok = rd.Get(1) == proto::kOk;
    one.value = static_cast<uint32_t>(rd.Get(4));
  }
  // The answer must fit exactly, at 5 bytes per operand: for three operands 15 bytes, while 14 or
  // 16 discard all values.
  if (!rd.ok() || rd.left()) {
    results.assign(results.size(), Connection::ReadResult{});
    return kOnlRefused;
  }
  for (Connection::ReadResult& one : results)
    if (!one.ok) one.value = 0;
  return 0;
}

}  // namespace

// After a failed request *refused is the index named in the answer, or operands.size() when there
// is none, as after a lost connection. The two early returns leave it untouched.
uint32_t Connection::Modify(const std::vector<std::pair<Address, uint32_t>>& operands, size_t* refused) {
  if (operands.empty()) return 0;
  if (operands.size() > proto::kMaxOperands) return kOnlBadBlock;
  std::vector<uint8_t> answer;
  const uint32_t r = Call(ModifyRequest(operands), answer);
  if (r && refused) {
    proto::Reader rd(answer);
    const auto index = static_cast<size_t>(rd.Get(2));
    *refused = rd.ok() ? index : operands.size();
  }
  return r;
}

uint32_t Connection::ReadList(const std::vector<Address>& operands, std::vector<ReadResult>& results) {
  // Sized before any return, so the caller finds one entry per operand even on failure.
  results.assign(operands.size(), ReadResult{});
  if (operands.empty()) return 0;
  if (operands.size() > proto::kMaxOperands) return kOnlBadBlock;
  std::vector<uint8_t> answer;
  const uint32_t r = Call(ReadListRequest(operands), answer);
  return ReadListResults(r, answer, results);
}

uint32_t Connection::PostReadDataBlock(uint16_t db,
                                       std::function<void(uint32_t result, const std::vector<uint8_t>& bytes)> done) {
  std::vector<uint8_t> q{proto::kOpReadDataBlock};
  proto::Put(q, db, 2);
  return Post(q, [done = std::move(done)](uint32_t result, const std::vector<uint8_t>& data) {
    if (done) done(result, result ? std::vector<uint8_t>() : data);
  });
}

// An empty list is still sent, unlike in Modify, so done is called for it as well.
uint32_t Connection::PostModify(const std::vector<std::pair<Address, uint32_t>>& operands,
                                std::function<void(uint32_t result)> done) {
  if (operands.size() > proto::kMaxOperands) return kOnlBadBlock;
  return Post(ModifyRequest(operands), [done = std::move(done)](uint32_t result, const std::vector<uint8_t>&) {
    if (done) done(result);
  });
}

uint32_t Connection::PostReadList(const std::vector<Address>& operands,
                                  std::function<void(uint32_t result, const std::vector<ReadResult>& results)> done) {
  if (operands.size() > proto::kMaxOperands) return kOnlBadBlock;
  // Only the count is kept for the handler; the caller's list may be gone when the answer comes.
  const size_t count = operands.size();
  return Post(ReadListRequest(operands),
              [count, done = std::move(done)](uint32_t result, const std::vector<uint8_t>& data) {
                std::vector<ReadResult> results(count);
                result = ReadListResults(result, data, results);
                if (done) done(result, results);
              });
}

uint32_t Connection::AskForceState(std::function<void(uint32_t result, uint32_t forced)> done) {
  return Post({proto::kOpForceState}, [done = std::move(done)](uint32_t result, const std::vector<uint8_t>& data) {
    proto::Reader rd(data);
    const auto forced = static_cast<uint32_t>(rd.Get(4));
    if (result == 0 && !rd.ok()) result = kOnlRefused;
    if (done) done(result, result ? 0 : forced);
  });
}

uint32_t Connection::SetRun(bool run) {
  std::vector<uint8_t> answer;
  return Call({proto::kOpSetState, static_cast<uint8_t>(run ? 1 : 0)}, answer);
}

uint32_t Connection::Force(uint32_t byte, uint8_t bit, int value) {
  std::vector<uint8_t> request{proto::kOpForce};
  proto::Put(request, byte, 4);
  request.push_back(bit);
  // Three values go out: any negative value as 2, zero as 0, anything else as 1, so -1 gives 2 and
  // 5 gives 1.
  request.push_back(static_cast<uint8_t>(value < 0 ? 2 : value != 0 ? 1 : 0));
  std::vector<uint8_t> answer;
  return Call(request, answer);
}

uint32_t Connection::ForceState(uint32_t* forced) {
  std::vector<uint8_t> answer;
  uint32_t r = Call({proto::kOpForceState}, answer);
  if (r) return r;
  proto::Reader rd(answer);
  const auto n = static_cast<uint32_t>(rd.Get(4));
  if (!rd.ok()) return kOnlRefused;
  if (forced) *forced = n;
  return 0;
}

uint32_t Connection::GetState(bool* run, uint64_t* cycles, std::string* fault) {
  std::vector<uint8_t> answer;
  uint32_t r = Call({proto::kOpGetState}, answer);
  if (r) return r;
  proto::Reader rd(answer);
  const bool running = rd.Get(1) != 0;
  const uint64_t n = rd.Get(8);
  if (!rd.ok()) return kOnlRefused;
  if (run) *run = running;
  if (cycles) *cycles = n;
  // The text is whatever follows the state byte and the 8-byte counter. The ok() check above
  // guarantees those 9 bytes, so the start of the range exists.
  if (fault) fault->assign(answer.begin() + 9, answer.end());
  return 0;
}

uint32_t Connection::AskState(std::function<void(uint32_t result, bool run)> done) {
  return Post({proto::kOpGetState}, [done = std::move(done)](uint32_t result, const std::vector<uint8_t>& data) {
    if (!done) return;
    // The same 9-byte minimum as in GetState; it also keeps data[0] within the answer.
    if (result == 0 && data.size() < 9) result = kOnlRefused;
    done(result, result == 0 && data[0] != 0);
  });
}

// Each entry is a 2-byte event, a 2-byte text length and the text: event 0x12 with "abc" becomes
// "0012 abc". A cut-off answer returns kOnlRefused but leaves the entries read so far in lines.
uint32_t Connection::Diagnostics(std::vector<std::string>& lines) {
  lines.clear();
  std::vector<uint8_t> answer;
  uint32_t r = Call({proto::kOpDiagnostics}, answer);
  if (r) return r;
  proto::Reader rd(answer);
  const uint64_t count = rd.Get(2);
  for (uint64_t i = 0; i < count && rd.ok(); ++i) {
    const uint64_t event = rd.Get(2);
    const uint64_t len = rd.Get(2);
    const uint8_t* text = rd.Take(len);
    if (!text) break;
    char head[16];
    std::snprintf(head, sizeof head, "%04X ", static_cast<unsigned>(event));
    lines.push_back(head + std::string(reinterpret_cast<const char*>(text), len));
  }
  return rd.ok() ? 0 : kOnlRefused;
}

uint32_t Connection::Download(std::string* problem) {
  std::vector<uint8_t> answer;
  uint32_t r = Call({proto::kOpDownload}, answer);
  // Copied whatever the result, so the text is there for a refusal too; it is empty when the
  // connection was lost.
  if (problem) problem->assign(answer.begin(), answer.end());
  return r;
}

uint32_t Connection::PostDownload(std::function<void(uint32_t result, const std::string& problem)> done) {
  return Post({proto::kOpDownload}, [done = std::move(done)](uint32_t result, const std::vector<uint8_t>& data) {
    if (done) done(result, std::string(data.begin(), data.end()));
  });
}

uint32_t Connection::Shutdown() {
  std::vector<uint8_t> answer;
  uint32_t r = Call({proto::kOpShutdown}, answer);
  // The connection ends whatever the answer was; requests still waiting are told, and later calls
  // get kOnlLost.
  Drop(true);
  return r;
}

// Installing only stores a job locally. Activating posts a status request per job and returns
// without waiting for the answers, which Event fetches later. Deleting also stays local.
uint32_t Connection::Test(int service, uint16_t key, const uint8_t* block, size_t length, uint8_t* number) {
  if (fd_ < 0) return kOnlLost;
  if (!block) return kOnlBadBlock;
  if (service == kServiceInstall) {
    // Head of 26 bytes, the item count in byte 25, the items after it.
    if (length < 26 || length - 26 < block[25] * proto::kItemBytes) return kOnlBadBlock;
    // A job number travels as one byte and 0 is not given out, so 255 is the limit; beyond it the
    // search below would find no free number.
    if (jobs_.size() >= 255) return kOnlRefused;
    while (jobs_.count(next_number_) || next_number_ == 0) ++next_number_;
    Job& job = jobs_[next_number_];
    job.key = key;
    // The items are copied, so the caller's block need not outlive the call.
    job.items.assign(block + 26, block + 26 + block[25] * proto::kItemBytes);
    if (number) *number = next_number_;
    ++next_number_;
    return 0;
  }
  // Activation and deletion: the jobs as pairs (2, number) after the head;
  // the head's bytes 2..3 count the pair bytes.
  const size_t head = service == kServiceActivate ? 24 : service == kServiceDelete ? 26 : 0;
  if (!head || length < head) return kOnlBadBlock;
  size_t pairs = (static_cast<size_t>(block[2]) << 8 | block[3]) / 2;
  // For deletion the count also covers the two bytes before offset 26. A count of 6 means three
  // pairs from 24 when activating and two from 26 when deleting; both end at byte 30.
  if (service == kServiceDelete) pairs = pairs ? pairs - 1 : 0;
  if (length - head < 2 * pairs) return kOnlBadBlock;
  for (size_t i = 0; i < pairs; ++i) {
    auto it = jobs_.find(block[head + 2 * i + 1]);
    // Stops at the first unknown number; the pairs before it have already been deleted or posted.
    if (it == jobs_.end()) return kOnlNoJob;
    if (service == kServiceDelete) {
      jobs_.erase(it);
      continue;
    }
    Job& job = it->second;
    std::vector<uint8_t> q(2 + job.items.size());
    q[0] = proto::kOpStatus;
    q[1] = static_cast<uint8_t>(job.items.size() / proto::kItemBytes);
    std::copy(job.items.begin(), job.items.end(), q.begin() + 2);
    // The answer is taken when it comes; the job is found again by its
    // number (it may have been deleted meanwhile).
    const uint8_t number = it->first;
    // The number may have been given to a new job by the time the answer comes, so the key is
    // compared as well.
    const uint16_t jobKey = job.key;
    uint32_t r = Post(q, [this, number, jobKey](uint32_t result, const std::vector<uint8_t>& data) {
      auto found = jobs_.find(number);
      if (found == jobs_.end() || found->second.key != jobKey) return;
      Job& done = found->second;
      done.answer = data;
      done.error = result;
      // A job is announced once until Event takes its answer. Another answer arriving before that
      // replaces the stored one silently.
      const bool announce = !done.ready;
      done.ready = true;
      if (announce && notice_)
        notice_(done.key);
      else if (announce)
        ready_.push_back(done.key);
    });
    // A failed Post leaves the connection closed and jobs_ emptied, so there is nothing to go on
    // with.
    if (r) return r;
  }
  return 0;
}

uint32_t Connection::DeleteJob(uint16_t key) {
  for (auto it = jobs_.begin(); it != jobs_.end(); ++it)
    if (it->second.key == key) {
      // Keeps TakeReady from naming a job that no longer exists. An answer still on its way is
      // ignored by its handler.
      std::erase(ready_, key);
      jobs_.erase(it);
      return 0;
    }
  return kOnlNoJob;
}

// With notice_ set the keys go there and this list stays empty. Taking a key does not re-arm its
// job; only Event does. If Poll loses the connection, Drop has cleared the list and the result is
// empty.
std::vector<uint16_t> Connection::TakeReady() {
  Poll();
  std::vector<uint16_t> keys(ready_.begin(), ready_.end());
  ready_.clear();
  return keys;
}

uint32_t Connection::Event(uint16_t key, uint8_t* buffer, size_t capacity, size_t* length) {
  if (Poll()) return kOnlLost;
  for (auto& [number, job] : jobs_) {
    if (job.key != key) continue;
    if (!job.ready) return kOnlNoAnswer;
    // Taken once: the next call gives kOnlNoAnswer until a new answer arrives, and an error is
    // likewise reported a single time.
    job.ready = false;
    if (job.error) return job.error;
    const size_t n = std::min(capacity, job.answer.size());
    if (buffer && n) std::memcpy(buffer, job.answer.data(), n);
    // The full length, not the copied one: with room for 100 bytes and an answer of 240, 100 are
    // copied and 240 is reported. The rest cannot be fetched by another call.
    if (length) *length = job.answer.size();
    return 0;
  }
  return kOnlNoJob;
}

}  // namespace tk::onl
