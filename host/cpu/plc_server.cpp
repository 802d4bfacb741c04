#include "host/cpu/plc_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "host/blkcomp/stl/stl.h"
#include "host/cpu/online_protocol.h"

namespace tk::cpu {

namespace {

namespace onl = tk::cpu::online;
namespace bc = tk::blkcomp;

// A file descriptor closed with its owner.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = o.fd_;
      o.fd_ = -1;
    }
    return *this;
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

bool FillAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.data(), path.size());
  return true;
}

struct Client {
  Fd fd;
  std::vector<uint8_t> in;
};

// The area of a request item's code, with the DB it reads.
struct ItemArea {
  uint8_t area = bc::kAreaNone;
  bool timer = false, counter = false;
};

ItemArea AreaOfCode(uint8_t code) {
  switch (code >> 4) {
    case 0x0:
      return {bc::kAreaMemory};
    case 0x1:
      return {bc::kAreaInput};
    case 0x2:
      return {bc::kAreaOutput};
    case 0x7:
      return {bc::kAreaData};
    case 0x5:
      return {bc::kAreaNone, true, false};
    case 0x6:
      return {bc::kAreaNone, false, true};
    default:
      return {};
  }
}

class Server {
 public:
  Server(Cpu& cpu, const ServerOptions& o) : cpu_(cpu), o_(o) {}

  int Run(std::string& problem) {
    if (!Listen(problem)) return 1;
    if (o_.listening) o_.listening();
    uint64_t next_cycle = RealTimeMs();
    while (!shutdown_ && !(o_.should_stop && o_.should_stop())) {
      const uint64_t now = RealTimeMs();
      if (cpu_.state() == State::Run && now >= next_cycle) {
        if (cpu_.RunCycle()) ++cycles_;
        next_cycle = now + o_.cycle_ms;
      }
      int wait = cpu_.state() == State::Run ? static_cast<int>(next_cycle > now ? next_cycle - now : 0) : 100;
      std::vector<pollfd> fds{{listen_.get(), POLLIN, 0}};
      for (const auto& c : clients_) fds.push_back({c->fd.get(), POLLIN, 0});
      int n = ::poll(fds.data(), fds.size(), wait);
      if (n < 0 && errno != EINTR) break;
      if (n <= 0) continue;
      // Serve the clients first: accepting may change the list.
      std::vector<Client*> gone;
      for (size_t i = 1; i < fds.size(); ++i)
        if (fds[i].revents && !Receive(*clients_[i - 1])) gone.push_back(clients_[i - 1].get());
      std::erase_if(clients_, [&](const std::unique_ptr<Client>& c) {
        return std::find(gone.begin(), gone.end(), c.get()) != gone.end();
      });
      if (fds[0].revents & POLLIN) Accept();
    }
    clients_.clear();
    ::unlink(o_.socket_path.c_str());
    return 0;
  }

 private:
  bool Listen(std::string& problem) {
    if (!PreparePrivateFolder(o_.socket_path, problem)) return false;
    sockaddr_un addr;
    if (!FillAddress(o_.socket_path, addr)) {
      problem = "the socket path is empty or too long: " + o_.socket_path;
      return false;
    }
    struct stat st;
    if (::lstat(o_.socket_path.c_str(), &st) == 0) {
      if (!S_ISSOCK(st.st_mode)) {
        problem = o_.socket_path + " exists and is no socket";
        return false;
      }
      // A socket left by a simulator that ended: nobody answers on it.
      Fd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
      if (probe.get() >= 0 && ::connect(probe.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        problem = "a controller already runs on " + o_.socket_path;
        return false;
      }
      ::unlink(o_.socket_path.c_str());
    }
    listen_ = Fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (listen_.get() < 0 || ::bind(listen_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::chmod(o_.socket_path.c_str(), 0600) != 0 || ::listen(listen_.get(), 8) != 0) {
      problem = "cannot listen on " + o_.socket_path + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }

  void Accept() {
    for (;;) {
      Fd fd(::accept4(listen_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (fd.get() < 0) return;
      // Only the user who runs the controller talks to it.
      ucred cred{};
      socklen_t len = sizeof cred;
      if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::geteuid())
        continue;
      if (clients_.size() >= o_.max_clients) continue;
      auto c = std::make_unique<Client>();
      c->fd = std::move(fd);
      clients_.push_back(std::move(c));
    }
  }

  // False when the connection ends: the peer went, or sent a bad frame.
  bool Receive(Client& c) {
    uint8_t buf[4096];
    ssize_t n = ::recv(c.fd.get(), buf, sizeof buf, 0);
    if (n == 0) return false;
    if (n < 0) return errno == EAGAIN || errno == EINTR;
    c.in.insert(c.in.end(), buf, buf + n);
    while (c.in.size() >= 4) {
      onl::Reader head(c.in.data(), 4);
      const uint64_t len = head.Get(4);
      if (len == 0 || len > onl::kMaxFrame) return false;
      if (c.in.size() < 4 + len) break;
      std::vector<uint8_t> answer;
      if (!Handle(c.in.data() + 4, static_cast<size_t>(len), answer)) return false;
      c.in.erase(c.in.begin(), c.in.begin() + static_cast<std::ptrdiff_t>(4 + len));
      if (!Send(c, answer)) return false;
    }
    return true;
  }

  bool Send(Client& c, const std::vector<uint8_t>& answer) {
    std::vector<uint8_t> frame;
    onl::Put(frame, answer.size(), 4);
    frame.insert(frame.end(), answer.begin(), answer.end());
    size_t at = 0;
    const uint64_t until = RealTimeMs() + o_.send_timeout_ms;
    while (at < frame.size()) {
      ssize_t n = ::send(c.fd.get(), frame.data() + at, frame.size() - at, MSG_NOSIGNAL);
      if (n > 0) {
        at += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
      const uint64_t now = RealTimeMs();
      if (now >= until) return false;
      pollfd p{c.fd.get(), POLLOUT, 0};
      ::poll(&p, 1, static_cast<int>(until - now));
    }
    return true;
  }

  // False for a request that does not fit its operation.
  bool Handle(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    onl::Reader r(data, size);
    const auto op = static_cast<uint8_t>(r.Get(1));
    switch (op) {
      case onl::kOpHello:
        if (r.left()) return false;
        out.push_back(onl::kOk);
        onl::Put(out, onl::kPduSize, 2);
        out.push_back(cpu_.state() == State::Run ? 1 : 0);
        return true;
      case onl::kOpReadDataBlock: {
        const auto db = static_cast<uint16_t>(r.Get(2));
        if (!r.ok() || r.left()) return false;
        const std::vector<uint8_t>* bytes = cpu_.DataBlock(db);
        if (!bytes || bytes->size() + 1 > onl::kMaxFrame) {
          out.push_back(onl::kErrNoBlock);
          return true;
        }
        out.push_back(onl::kOk);
        out.insert(out.end(), bytes->begin(), bytes->end());
        return true;
      }
      case onl::kOpStatus:
        return Status(r, out);
      case onl::kOpRead:
      case onl::kOpWrite: {
        const auto area = static_cast<uint8_t>(r.Get(1));
        const auto byte = static_cast<uint32_t>(r.Get(4));
        const auto sz = static_cast<uint8_t>(r.Get(1));
        const auto db = static_cast<uint16_t>(r.Get(2));
        const auto bit = static_cast<uint8_t>(r.Get(1));
        const auto value = op == onl::kOpWrite ? static_cast<uint32_t>(r.Get(4)) : 0u;
        if (!r.ok() || r.left() || bit > 7 || sz < bc::kSizeBit || sz > bc::kSizeDword) return false;
        if (op == onl::kOpRead) {
          auto v = cpu_.Read(area, byte, sz, db, bit);
          out.push_back(v ? onl::kOk : onl::kErrAddress);
          if (v) onl::Put(out, *v, 4);
        } else {
          out.push_back(Write(area, byte, sz, db, bit, value) ? onl::kOk : onl::kErrAddress);
        }
        return true;
      }
      case onl::kOpSetState: {
        const auto run = r.Get(1);
        if (!r.ok() || r.left() || run > 1) return false;
        if (run) {
          out.push_back(cpu_.Start() ? onl::kOk : onl::kErrState);
        } else {
          cpu_.Stop();
          out.push_back(onl::kOk);
        }
        return true;
      }
      case onl::kOpGetState: {
        if (r.left()) return false;
        out.push_back(onl::kOk);
        out.push_back(cpu_.state() == State::Run ? 1 : 0);
        onl::Put(out, cycles_, 8);
        std::string fault = cpu_.fault() == Fault::None ? "" : FaultText(cpu_.fault());
        out.insert(out.end(), fault.begin(), fault.end());
        return true;
      }
      case onl::kOpDiagnostics: {
        if (r.left()) return false;
        out.push_back(onl::kOk);
        const auto& diag = cpu_.diagnostics();
        onl::Put(out, diag.size(), 2);
        for (const DiagEntry& e : diag) {
          std::string text = e.block.empty()
                                 ? e.text
                                 : e.block + " network " + std::to_string(e.network) + " statement " +
                                       std::to_string(e.statement) + ": " + e.text;
          text.resize(std::min<size_t>(text.size(), 200));
          onl::Put(out, e.event, 2);
          onl::Put(out, text.size(), 2);
          out.insert(out.end(), text.begin(), text.end());
        }
        return true;
      }
      case onl::kOpDownload: {
        if (r.left()) return false;
        cpu_.Stop();
        std::string why;
        if (!o_.download || !o_.download(cpu_, why)) {
          out.push_back(onl::kErrDownload);
          out.insert(out.end(), why.begin(), why.end());
        } else {
          out.push_back(onl::kOk);
        }
        return true;
      }
      case onl::kOpShutdown:
        if (r.left()) return false;
        shutdown_ = true;
        out.push_back(onl::kOk);
        return true;
      default:
        return false;
    }
  }

  // Inputs are set at the periphery, which every cycle reads into the
  // process image as a wired input would be, and in the image at once.
  bool Write(uint8_t area, uint32_t byte, uint8_t size, uint16_t db, uint8_t bit, uint32_t value) {
    if (area != bc::kAreaInput) return cpu_.Write(area, byte, size, value, db, bit);
    bool ok = true;
    if (size == bc::kSizeBit) {
      ok = cpu_.SetInput(byte, bit, value != 0);
    } else {
      const uint32_t n = size == bc::kSizeByte ? 1 : size == bc::kSizeWord ? 2 : 4;
      for (uint32_t k = 0; ok && k < n; ++k)
        ok = cpu_.SetInputByte(byte + k, static_cast<uint8_t>(value >> (8 * (n - 1 - k))));
    }
    return ok && cpu_.Write(area, byte, size, value, db, bit);
  }

  bool Status(onl::Reader& r, std::vector<uint8_t>& out) {
    const auto count = static_cast<uint8_t>(r.Get(1));
    if (!r.ok() || r.left() != count * onl::kItemBytes) return false;
    out.push_back(onl::kOk);
    out.resize(out.size() + onl::kAnswerHead);
    out.back() = count;
    for (uint8_t i = 0; i < count; ++i) {
      const auto code = static_cast<uint8_t>(r.Get(1));
      const auto n = static_cast<uint8_t>(r.Get(1));
      const auto db = static_cast<uint16_t>(r.Get(2));
      const auto start = static_cast<uint32_t>(r.Get(2));
      std::vector<uint8_t> data;
      const bool ok = ItemData(code, n, db, start, data);
      out.push_back(ok ? onl::kItemOk : onl::kItemBadAddress);
      out.push_back(onl::kTransportBytes);
      if (!ok) data.clear();
      onl::Put(out, data.size(), 2);
      out.insert(out.end(), data.begin(), data.end());
      if (data.size() % 2) out.push_back(0);
    }
    return out.size() <= onl::kMaxFrame;
  }

  bool ItemData(uint8_t code, uint8_t count, uint16_t db, uint32_t start, std::vector<uint8_t>& data) {
    const auto bytes = onl::ItemDataBytes(code, count);
    const ItemArea a = AreaOfCode(code);
    if (!bytes) return false;
    if (a.timer || a.counter) {
      // The timer word: its state in bit 15, its value (time base 10 ms)
      // in the low 12 bits; the counter word: state (not 0) in bit 15 and
      // the count.
      for (uint32_t k = 0; k < count; ++k) {
        const auto t = static_cast<uint16_t>(start + k);
        uint16_t word = 0;
        if (a.timer) {
          auto v = cpu_.TimerValue(t);
          auto s = cpu_.TimerState(t);
          if (!v || !s) return false;
          word = static_cast<uint16_t>((*s ? 0x8000 : 0) | (*v & 0x0FFF));
        } else {
          auto v = cpu_.CounterValue(t);
          if (!v) return false;
          word = static_cast<uint16_t>((*v ? 0x8000 : 0) | (*v & 0x03FF));
        }
        onl::Put(data, word, 2);
      }
      return data.size() == *bytes;
    }
    if (a.area == bc::kAreaNone) return false;
    if (a.area == bc::kAreaData) {
      const std::vector<uint8_t>* block = cpu_.DataBlock(db);
      if (!block || start > block->size() || block->size() - start < *bytes) return false;
      data.assign(block->begin() + start, block->begin() + start + *bytes);
      return true;
    }
    for (uint32_t k = 0; k < *bytes; ++k) {
      auto v = cpu_.Read(a.area, start + k, bc::kSizeByte);
      if (!v) return false;
      data.push_back(static_cast<uint8_t>(*v));
    }
    return true;
  }

  Cpu& cpu_;
  const ServerOptions& o_;
  Fd listen_;
  std::vector<std::unique_ptr<Client>> clients_;
  uint64_t cycles_ = 0;
  bool shutdown_ = false;
};

}  // namespace

bool PreparePrivateFolder(const std::string& socket_path, std::string& problem) {
  const std::filesystem::path folder = std::filesystem::path(socket_path).parent_path();
  if (folder.empty()) {
    problem = "the socket path names no folder: " + socket_path;
    return false;
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    problem = "cannot make " + folder.string() + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 077) != 0) {
    problem = folder.string() + " is not a folder private to this user";
    return false;
  }
  return true;
}

std::string DefaultSocketPath(const std::string& project_file) {
  return online::ProjectSocketPath(project_file);
}

int Serve(Cpu& cpu, const ServerOptions& options, std::string& problem) {
  Server server(cpu, options);
  return server.Run(problem);
}

}  // namespace tk::cpu
