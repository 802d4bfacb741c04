#include "host/onlblock/onlblock.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/cpu/online_protocol.h"

namespace tk::onl {

namespace {

namespace proto = tk::cpu::online;

uint64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

// Waits until fd is ready for `events` or the deadline passes.
bool WaitFor(int fd, short events, uint64_t until) {
  for (;;) {
    const uint64_t now = NowMs();
    if (now >= until) return false;
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, static_cast<int>(until - now));
    if (n > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
    if (n < 0 && errno != EINTR) return false;
  }
}

uint32_t ResultCode(uint8_t r) { return r == proto::kOk ? 0 : kOnlRefused; }

std::vector<uint8_t> AddressRequest(uint8_t op, const Address& a) {
  std::vector<uint8_t> q{op, a.area};
  proto::Put(q, a.byte, 4);
  q.push_back(a.size);
  proto::Put(q, a.db, 2);
  q.push_back(a.bit);
  return q;
}

}  // namespace

std::string ProjectOnlinePath(const std::string& projectFile) {
  return proto::ProjectSocketPath(projectFile);
}

uint32_t Connection::Open(const std::string& path, std::unique_ptr<Connection>& out, uint16_t* pdu) {
  out.reset();
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof addr.sun_path) return kOnlNoPath;
  std::memcpy(addr.sun_path, path.data(), path.size());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return kOnlUnreachable;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return kOnlUnreachable;
  }
  // Only a controller of the same user is talked to.
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::geteuid()) {
    ::close(fd);
    return kOnlUnreachable;
  }
  std::unique_ptr<Connection> c(new Connection(fd));
  std::vector<uint8_t> answer;
  uint32_t r = c->Call({proto::kOpHello}, answer);
  if (r) return r;
  proto::Reader rd(answer);
  const auto size = static_cast<uint16_t>(rd.Get(2));
  rd.Get(1);
  if (!rd.ok()) return kOnlLost;
  if (pdu) *pdu = size;
  out = std::move(c);
  return 0;
}

Connection::~Connection() { Drop(); }

void Connection::Drop() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  jobs_.clear();
  ready_.clear();
}

uint32_t Connection::Call(const std::vector<uint8_t>& request, std::vector<uint8_t>& answer) {
  answer.clear();
  if (fd_ < 0) return kOnlLost;
  std::vector<uint8_t> frame;
  proto::Put(frame, request.size(), 4);
  frame.insert(frame.end(), request.begin(), request.end());
  const uint64_t until = NowMs() + timeout_ms_;
  for (size_t at = 0; at < frame.size();) {
    ssize_t n = ::send(fd_, frame.data() + at, frame.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      at += static_cast<size_t>(n);
    } else if ((n < 0 && errno != EAGAIN && errno != EINTR) || !WaitFor(fd_, POLLOUT, until)) {
      Drop();
      return kOnlLost;
    }
  }
  std::vector<uint8_t> in;
  uint64_t need = 4;
  while (in.size() < need) {
    if (!WaitFor(fd_, POLLIN, until)) {
      Drop();
      return kOnlLost;
    }
    uint8_t buf[4096];
    const size_t want = std::min<uint64_t>(sizeof buf, need - in.size());
    ssize_t n = ::recv(fd_, buf, want, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
      Drop();
      return kOnlLost;
    }
    if (n > 0) in.insert(in.end(), buf, buf + n);
    if (need == 4 && in.size() == 4) {
      proto::Reader head(in);
      const uint64_t len = head.Get(4);
      if (len == 0 || len > proto::kMaxFrame) {
        Drop();
        return kOnlLost;
      }
      need = 4 + len;
    }
  }
  answer.assign(in.begin() + 4, in.end());
  const uint8_t result = answer.front();
  answer.erase(answer.begin());
  return ResultCode(result);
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
  if (!rd.ok()) return kOnlRefused;
  if (value) *value = v;
  return 0;
}

uint32_t Connection::Write(const Address& a, uint32_t value) {
  std::vector<uint8_t> q = AddressRequest(proto::kOpWrite, a), answer;
  proto::Put(q, value, 4);
  return Call(q, answer);
}

uint32_t Connection::SetRun(bool run) {
  std::vector<uint8_t> answer;
  return Call({proto::kOpSetState, static_cast<uint8_t>(run ? 1 : 0)}, answer);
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
  if (fault) fault->assign(answer.begin() + 9, answer.end());
  return 0;
}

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
  if (problem) problem->assign(answer.begin(), answer.end());
  return r;
}

uint32_t Connection::Shutdown() {
  std::vector<uint8_t> answer;
  uint32_t r = Call({proto::kOpShutdown}, answer);
  Drop();
  return r;
}

uint32_t Connection::Test(int service, uint16_t key, const uint8_t* block, size_t length, uint8_t* number) {
  if (fd_ < 0) return kOnlLost;
  if (!block) return kOnlBadBlock;
  if (service == kServiceInstall) {
    // Head of 26 bytes, the item count in byte 25, the items after it.
    if (length < 26 || length - 26 < block[25] * proto::kItemBytes) return kOnlBadBlock;
    if (jobs_.size() >= 255) return kOnlRefused;
    while (jobs_.count(next_number_) || next_number_ == 0) ++next_number_;
    Job& job = jobs_[next_number_];
    job.key = key;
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
  if (service == kServiceDelete) pairs = pairs ? pairs - 1 : 0;
  if (length - head < 2 * pairs) return kOnlBadBlock;
  for (size_t i = 0; i < pairs; ++i) {
    auto it = jobs_.find(block[head + 2 * i + 1]);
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
    uint32_t r = Call(q, job.answer);
    if (r) return r;
    const bool announce = !job.ready;
    job.ready = true;
    if (announce && notice_)
      notice_(job.key);
    else if (announce)
      ready_.push_back(job.key);
  }
  return 0;
}

uint32_t Connection::DeleteJob(uint16_t key) {
  for (auto it = jobs_.begin(); it != jobs_.end(); ++it)
    if (it->second.key == key) {
      std::erase(ready_, key);
      jobs_.erase(it);
      return 0;
    }
  return kOnlNoJob;
}

std::vector<uint16_t> Connection::TakeReady() {
  std::vector<uint16_t> keys(ready_.begin(), ready_.end());
  ready_.clear();
  return keys;
}

uint32_t Connection::Event(uint16_t key, uint8_t* buffer, size_t capacity, size_t* length) {
  if (fd_ < 0) return kOnlLost;
  for (auto& [number, job] : jobs_) {
    if (job.key != key) continue;
    if (!job.ready) return kOnlNoAnswer;
    job.ready = false;
    const size_t n = std::min(capacity, job.answer.size());
    if (buffer && n) std::memcpy(buffer, job.answer.data(), n);
    if (length) *length = job.answer.size();
    return 0;
  }
  return kOnlNoJob;
}

}  // namespace tk::onl
