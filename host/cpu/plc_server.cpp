/*
 * Runs a simulated controller behind a Unix stream socket, in one poll loop without threads.
 * Server owns the sockets and the cycle clock: it collects received bytes in a client's `in`,
 * hands them to Controller::Serve and sends what that appends to `out`. Controller cuts the bytes
 * into frames, decodes a request in Handle and acts on the current Cpu, which a download swaps for
 * a new one. Requests and cycles take turns in the same loop, so a request runs between two
 * cycles, and a slow one delays the next cycle.
 */
#include "host/cpu/plc_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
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
  // -1 stands for no descriptor, so a failed socket() or accept4() result can be held and
  // destroyed without a close.
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  // The source gives up its descriptor, so only the new owner closes it. Declaring the move also
  // removes the copy, which would close the same number twice.
  Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Fd& operator=(Fd&& o) noexcept {
    // Without this check a self-move would close the descriptor and leave -1.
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

// Refuses an empty path, which would leave sun_path starting with a zero byte, an abstract name on
// Linux and not a file. A path must also be shorter than sun_path, so that the zeroed structure
// keeps a terminator behind it.
bool FillAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.data(), path.size());
  return true;
}

struct Client {
  Fd fd;
  // Bytes received but not served yet. Serve removes whole frames only, so this starts at a
  // frame's length field.
  std::vector<uint8_t> in;
  std::vector<uint8_t> out;  // answers not sent yet, from out_at on
  size_t out_at = 0;
  size_t Unread() const { return out.size() - out_at; }
};

// The area of a request item's code, with the DB it reads.
struct ItemArea {
  uint8_t area = bc::kAreaNone;
  bool timer = false, counter = false;
};

// The high nibble picks the area, the low one the element size (see ItemDataBytes): 0x14 means
// inputs in 2-byte elements. Timers and counters have no byte area and are marked by their flag;
// an unknown code gives kAreaNone with both flags false.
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
  // Both the controller and the server keep a reference to the options, so these must outlive the
  // server.
  Server(Cpu& cpu, const ServerOptions& o) : controller_(cpu, o), o_(o) {}

  int Run(std::string& problem) {
    if (!Listen(problem)) return 1;
    if (o_.listening) o_.listening();
    // The first cycle is due at once.
    next_cycle_ = RealTimeMs();
    while (!controller_.shutdown() && !(o_.should_stop && o_.should_stop())) {
      CycleIfDue();
      // Requests left from the last turn are served without waiting.
      bool more = false;
      for (const auto& c : clients_) more = more || Controller::HasFrame(c->in);
      const uint64_t now = RealTimeMs();
      const bool run = controller_.cpu().state() == State::Run;
      // In RUN poll sleeps until the next cycle at the latest. In STOP nothing is due, and the 100
      // ms only bound how long should_stop goes unasked.
      const int wait = more ? 0 : run ? static_cast<int>(next_cycle_ > now ? next_cycle_ - now : 0) : 100;
      // The listening socket is entry 0 and client i is entry i + 1. The list of clients must keep
      // its order and size until the loop over fds is done, which is why ended clients are only
      // noted in `gone` and new ones are accepted last.
      std::vector<pollfd> fds{{listen_.get(), POLLIN, 0}};
      for (const auto& c : clients_) {
        short events = 0;
        // A client whose requests wait is not read further meanwhile.
        if (c->in.size() <= onl::kMaxFrame + 4) events |= POLLIN;
        // Asked for only while answers wait; an idle socket is nearly always writable and would
        // make poll return at once.
        if (c->Unread()) events |= POLLOUT;
        fds.push_back({c->fd.get(), events, 0});
      }
      int n = ::poll(fds.data(), fds.size(), wait);
      if (n < 0 && errno != EINTR) break;
      std::vector<Client*> gone;
      for (size_t i = 1; i < fds.size(); ++i) {
        Client& c = *clients_[i - 1];
        // After an interrupted poll (n < 0) the revents say nothing, so nothing is received then.
        const bool readable = n > 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR));
        // Answer runs even when nothing was received, because requests beyond the per-turn limit
        // may still wait in `in` and unsent answers in `out`.
        if ((readable && !Receive(c)) || !Answer(c)) gone.push_back(&c);
        // A client's turn may have taken long (a download): the cycle
        // does not wait for the others' turns.
        CycleIfDue();
      }
      std::erase_if(clients_, [&](const std::unique_ptr<Client>& c) {
        return std::find(gone.begin(), gone.end(), c.get()) != gone.end();
      });
      if (n > 0 && (fds[0].revents & POLLIN)) Accept();
    }
    // The answer to a shutdown request still goes out.
    for (const auto& c : clients_) Flush(*c);
    clients_.clear();
    ::unlink(o_.socket_path.c_str());
    return 0;
  }

 private:
  bool Listen(std::string& problem) {
    // Comes first, because the steps below look up, remove and create the socket by its name in
    // this folder.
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
      Fd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
      if (probe.get() >= 0) {
        const int r = ::connect(probe.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        // EAGAIN on a non-blocking Unix connect means that the listener's queue is full, so a
        // controller is there as well. After other errors the file is taken as left over and
        // removed, since bind fails on an existing name.
        if (r == 0 || errno == EAGAIN) {
          problem = "a controller already runs on " + o_.socket_path;
          return false;
        }
      }
      ::unlink(o_.socket_path.c_str());
    }
    listen_ = Fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    // The order matters: bind creates the file, chmod narrows its mode, and only listen lets a
    // client connect. The chain stops at the first failure, so errno belongs to that step.
    if (listen_.get() < 0 || ::bind(listen_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::chmod(o_.socket_path.c_str(), 0600) != 0 || ::listen(listen_.get(), SOMAXCONN) != 0) {
      problem = "cannot listen on " + o_.socket_path + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }

  void Accept() {
    for (;;) {
      // Accepts until no connection waits. A refused connection is closed by its Fd at the
      // `continue`.
      Fd fd(::accept4(listen_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (fd.get() < 0) return;
      // Only the user who runs the controller talks to it.
      ucred cred{};
      socklen_t len = sizeof cred;
      if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::geteuid())
        continue;
      if (clients_.size() >= o_.max_clients) {
        // The client learns why before the connection ends.
        const uint8_t busy[5] = {0, 0, 0, 1, onl::kErrBusy};
        (void)::send(fd.get(), busy, sizeof busy, MSG_NOSIGNAL | MSG_DONTWAIT);
        continue;
      }
      auto c = std::make_unique<Client>();
      c->fd = std::move(fd);
      clients_.push_back(std::move(c));
    }
  }

  void CycleIfDue() {
    if (controller_.cpu().state() != State::Run) return;
    const uint64_t now = RealTimeMs();
    if (now < next_cycle_) return;
    controller_.Cycle();
    // Counted from now and not from the missed due time, so a delay is not made up by a burst of
    // cycles. With cycle_ms 10, a cycle due at 1000 but begun at 1030 sets the next to 1040. `now`
    // is taken before the cycle, so the cycle's own run time is part of the period.
    next_cycle_ = now + o_.cycle_ms;
  }

  // False when the connection ends: the peer went.
  bool Receive(Client& c) {
    uint8_t buf[16384];
    ssize_t n = ::recv(c.fd.get(), buf, sizeof buf, MSG_DONTWAIT);
    if (n == 0) return false;
    // Nothing to read at the moment is no reason to end the connection.
    if (n < 0) return errno == EAGAIN || errno == EINTR;
    c.in.insert(c.in.end(), buf, buf + n);
    return true;
  }

  // Serves a few of the client's requests and sends what it can of the
  // answers. False when the connection ends: a bad frame, or more answers
  // left unread than the bound.
  bool Answer(Client& c) {
    if (!controller_.Serve(c.in, c.out, o_.requests_per_turn)) return false;
    if (!Flush(c)) return false;
    // Checked after Flush, so only bytes the socket did not take count against the client.
    return c.Unread() <= o_.max_unread;
  }

  bool Flush(Client& c) {
    while (c.Unread()) {
      // MSG_NOSIGNAL turns a vanished peer into an error result; otherwise SIGPIPE could end the
      // whole process.
      ssize_t n = ::send(c.fd.get(), c.out.data() + c.out_at, c.Unread(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        c.out_at += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
      return false;
    }
    if (c.out_at == c.out.size()) {
      c.out.clear();
      c.out_at = 0;
    } else if (c.out_at > c.out.size() / 2) {
      // Sent bytes are cut off only once they are more than half, so fewer bytes are moved than
      // were sent: with 100 queued and 60 sent, 40 move. Below that, out_at alone marks the place.
      c.out.erase(c.out.begin(), c.out.begin() + static_cast<std::ptrdiff_t>(c.out_at));
      c.out_at = 0;
    }
    return true;
  }

  Controller controller_;
  // Refers to the caller's options; not a copy.
  const ServerOptions& o_;
  Fd listen_;
  std::vector<std::unique_ptr<Client>> clients_;
  // When the next cycle is due, on the clock of RealTimeMs; used only in RUN. After a stop it lies
  // in the past, so a restarted controller cycles at the next check.
  uint64_t next_cycle_ = 0;
};

}  // namespace

// ---- the protocol's side ------------------------------------------------------------

bool Controller::HasFrame(const std::vector<uint8_t>& in) {
  if (in.size() < 4) return false;
  onl::Reader head(in.data(), 4);
  const uint64_t len = head.Get(4);
  // A length of 0 or above the bound counts as a frame too, so that the loop does not wait for
  // more bytes and Serve ends the connection.
  return len == 0 || len > onl::kMaxFrame || in.size() >= 4 + len;
}

// `at` moves over served frames only, and they are erased together at the end. An incomplete frame
// stays in `in` for the next call, and answers made before a bad frame stay in `out`.
bool Controller::Serve(std::vector<uint8_t>& in, std::vector<uint8_t>& out, size_t limit) {
  size_t at = 0, served = 0;
  bool ok = true;
  while (served < limit && in.size() - at >= 4) {
    onl::Reader head(in.data() + at, 4);
    const uint64_t len = head.Get(4);
    if (len == 0 || len > onl::kMaxFrame) {
      ok = false;
      break;
    }
    if (in.size() - at < 4 + len) break;
    const uint8_t op = in[at + 4];
    std::vector<uint8_t> answer;
    if (!Handle(in.data() + at + 4, static_cast<size_t>(len), answer)) {
      ok = false;
      break;
    }
    // The answer is built apart and framed only after Handle succeeded, so Handle may return false
    // with a half-filled answer and nothing of it is queued.
    onl::Put(out, answer.size(), 4);
    out.insert(out.end(), answer.begin(), answer.end());
    at += 4 + static_cast<size_t>(len);
    ++served;
    // A download reads the whole project: it ends the client's turn.
    if (op == onl::kOpDownload) break;
  }
  in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(at));
  return ok;
}

void Controller::Cycle() {
  // A cycle counts only when RunCycle reports success. The count goes on through stops and
  // downloads.
  if (cpu_->state() == State::Run && cpu_->RunCycle()) ++cycles_;
}

namespace {

struct OperandAddress {
  uint8_t area = 0, size = 0, bit = 0;
  uint32_t byte = 0;
  uint16_t db = 0;
};

// An operand address of a request; false when it does not fit.
bool TakeAddress(onl::Reader& r, OperandAddress& a) {
  // The fields must be taken in this order, 1 + 4 + 1 + 2 + 1 = 9 bytes (kAddressBytes). In a
  // short frame Reader returns zeros and keeps ok() false, so one check at the end is enough.
  // Whether the address exists is left to the Cpu.
  a.area = static_cast<uint8_t>(r.Get(1));
  a.byte = static_cast<uint32_t>(r.Get(4));
  a.size = static_cast<uint8_t>(r.Get(1));
  a.db = static_cast<uint16_t>(r.Get(2));
  a.bit = static_cast<uint8_t>(r.Get(1));
  return r.ok() && a.bit <= 7 && a.size >= bc::kSizeBit && a.size <= bc::kSizeDword;
}

}  // namespace

// Two kinds of failure: a malformed request returns false and ends the connection, while a
// well-formed one that cannot be done gets a kErr... answer and the connection goes on. `size`
// must be at least 1, which Serve ensures; Status, Modify and ReadList get the bytes after the
// operation and read them with their own Reader.
bool Controller::Handle(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
  onl::Reader r(data, size);
  const auto op = static_cast<uint8_t>(r.Get(1));
  switch (op) {
    case onl::kOpHello:
      if (r.left()) return false;
      out.push_back(onl::kOk);
      onl::Put(out, onl::kPduSize, 2);
      out.push_back(cpu_->state() == State::Run ? 1 : 0);
      return true;
    case onl::kOpReadDataBlock: {
      const auto db = static_cast<uint16_t>(r.Get(2));
      if (!r.ok() || r.left()) return false;
      const std::vector<uint8_t>* bytes = cpu_->DataBlock(db);
      // The 1 is the result byte: a block of 65535 bytes just fits, a larger one is answered like
      // a missing one.
      if (!bytes || bytes->size() + 1 > onl::kMaxFrame) {
        out.push_back(onl::kErrNoBlock);
        return true;
      }
      out.push_back(onl::kOk);
      out.insert(out.end(), bytes->begin(), bytes->end());
      return true;
    }
    case onl::kOpStatus:
      return Status(data + 1, size - 1, out);
    case onl::kOpRead:
    case onl::kOpWrite: {
      OperandAddress a;
      const bool fits = TakeAddress(r, a);
      // Must be taken before left() is checked, since a write carries 4 bytes more than a read.
      const auto value = op == onl::kOpWrite ? static_cast<uint32_t>(r.Get(4)) : 0u;
      if (!fits || !r.ok() || r.left()) return false;
      if (op == onl::kOpRead) {
        auto v = cpu_->Read(a.area, a.byte, a.size, a.db, a.bit);
        out.push_back(v ? onl::kOk : onl::kErrAddress);
        if (v) onl::Put(out, *v, 4);
      } else {
        out.push_back(Write(a.area, a.byte, a.size, a.db, a.bit, value) ? onl::kOk : onl::kErrAddress);
      }
      return true;
    }
    case onl::kOpModify:
      return Modify(data + 1, size - 1, out);
    case onl::kOpReadList:
      return ReadList(data + 1, size - 1, out);
    case onl::kOpSetState: {
      const auto run = r.Get(1);
      if (!r.ok() || r.left() || run > 1) return false;
      if (run) {
        out.push_back(cpu_->Start() ? onl::kOk : onl::kErrState);
      } else {
        cpu_->Stop();
        out.push_back(onl::kOk);
      }
      return true;
    }
    case onl::kOpGetState: {
      if (r.left()) return false;
      out.push_back(onl::kOk);
      out.push_back(cpu_->state() == State::Run ? 1 : 0);
      onl::Put(out, cycles_, 8);
      std::string fault = cpu_->fault() == Fault::None ? "" : FaultText(cpu_->fault());
      out.insert(out.end(), fault.begin(), fault.end());
      return true;
    }
    case onl::kOpDiagnostics: {
      if (r.left()) return false;
      out.push_back(onl::kOk);
      const auto& diag = cpu_->diagnostics();
      onl::Put(out, diag.size(), 2);
      for (const DiagEntry& e : diag) {
        std::string text = e.block.empty()
                               ? e.text
                               : e.block + " network " + std::to_string(e.network) + " statement " +
                                     std::to_string(e.statement) + ": " + e.text;
        // Limits an entry to 204 bytes with its two 16-bit fields.
        text.resize(std::min<size_t>(text.size(), 200));
        onl::Put(out, e.event, 2);
        onl::Put(out, text.size(), 2);
        out.insert(out.end(), text.begin(), text.end());
      }
      return true;
    }
    case onl::kOpForce: {
      const auto byte = static_cast<uint32_t>(r.Get(4));
      const auto bit = static_cast<uint8_t>(r.Get(1));
      const auto action = r.Get(1);
      if (!r.ok() || r.left() || action > 2) return false;
      const bool done = action == 2 ? cpu_->ReleaseInput(byte, bit) : cpu_->ForceInput(byte, bit, action == 1);
      out.push_back(done ? onl::kOk : onl::kErrAddress);
      return true;
    }
    case onl::kOpForceState:
      if (r.left()) return false;
      out.push_back(onl::kOk);
      onl::Put(out, cpu_->ForcedCount(), 4);
      return true;
    case onl::kOpDownload:
      if (r.left()) return false;
      return Download(out);
    case onl::kOpShutdown:
      if (r.left()) return false;
      // Only sets the flag; the server's loop ends after the current turn.
      shutdown_ = true;
      out.push_back(onl::kOk);
      return true;
    default:
      return false;
  }
}

bool Controller::Download(std::vector<uint8_t>& out) {
  // The controller runs on while the new one is loaded; a refused download
  // changes nothing in it.
  std::string why;
  std::unique_ptr<Cpu> fresh = o_.download ? o_.download(why) : nullptr;
  if (!fresh) {
    if (why.empty()) why = "this controller takes no download";
    why += cpu_->state() == State::Run ? "; the controller runs on with its program"
                                       : "; the controller stays in STOP with its program";
    out.push_back(onl::kErrDownload);
    out.insert(out.end(), why.begin(), why.end());
    return true;
  }
  // Destroys the controller of an earlier download, so a Cpu reference or block pointer must not
  // be kept across this call, and cpu_ must be set right after. The first controller belongs to
  // the caller and is not freed here.
  loaded_ = std::move(fresh);
  cpu_ = loaded_.get();
  out.push_back(onl::kOk);
  return true;
}

// Inputs are set at the periphery, which every cycle reads into the
// process image as a wired input would be, and in the image at once.
bool Controller::Write(uint8_t area, uint32_t byte, uint8_t size, uint16_t db, uint8_t bit, uint32_t value) {
  // Other areas have no periphery to set and go straight to the Cpu.
  if (area != bc::kAreaInput) return cpu_->Write(area, byte, size, value, db, bit);
  bool ok = true;
  if (size == bc::kSizeBit) {
    ok = cpu_->SetInput(byte, bit, value != 0);
  } else {
    const uint32_t n = size == bc::kSizeByte ? 1 : size == bc::kSizeWord ? 2 : 4;
    // The highest byte goes to the lowest address: for the word 0x1234 at byte 4, byte 4 gets 0x12
    // and byte 5 gets 0x34.
    for (uint32_t k = 0; ok && k < n; ++k)
      ok = cpu_->SetInputByte(byte + k, static_cast<uint8_t>(value >> (8 * (n - 1 - k))));
  }
  return ok && cpu_->Write(area, byte, size, value, db, bit);
}

bool Controller::Modify(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
  onl::Reader r(data, size);
  const auto count = static_cast<size_t>(r.Get(2));
  // The length must match exactly, 13 bytes per operand: two operands need 2 + 26 = 28 bytes after
  // the operation. An empty list is refused.
  if (!r.ok() || count == 0 || count > onl::kMaxOperands || r.left() != count * (onl::kAddressBytes + 4))
    return false;
  // All operands are decoded before the Cpu is touched, so a malformed one ends the connection
  // with nothing written.
  std::vector<std::pair<OperandAddress, uint32_t>> operands(count);
  for (auto& [a, value] : operands) {
    if (!TakeAddress(r, a)) return false;
    value = static_cast<uint32_t>(r.Get(4));
  }
  // All or nothing: every place is looked at before the first write.
  for (size_t i = 0; i < count; ++i) {
    const OperandAddress& a = operands[i].first;
    // The read serves only as a test of the address; its value is dropped.
    if (!cpu_->Read(a.area, a.byte, a.size, a.db, a.bit)) {
      out.push_back(onl::kErrAddress);
      onl::Put(out, i, 2);
      return true;
    }
  }
  for (size_t i = 0; i < count; ++i) {
    const auto& [a, value] = operands[i];
    if (!Write(a.area, a.byte, a.size, a.db, a.bit, value)) {
      out.push_back(onl::kErrAddress);
      onl::Put(out, i, 2);
      return true;
    }
  }
  out.push_back(onl::kOk);
  return true;
}

// A refused address does not stop the list: it gets kErrAddress and the value 0. An operand thus
// takes 5 bytes either way, and the answer for operand i starts at byte 1 + 5 * i. The longest
// answer, 1 + 1024 * 5 = 5121 bytes, stays well within a frame.
bool Controller::ReadList(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
  onl::Reader r(data, size);
  const auto count = static_cast<size_t>(r.Get(2));
  if (!r.ok() || count == 0 || count > onl::kMaxOperands || r.left() != count * onl::kAddressBytes) return false;
  out.push_back(onl::kOk);
  for (size_t i = 0; i < count; ++i) {
    OperandAddress a;
    if (!TakeAddress(r, a)) return false;
    auto v = cpu_->Read(a.area, a.byte, a.size, a.db, a.bit);
    out.push_back(v ? onl::kOk : onl::kErrAddress);
    onl::Put(out, v ? *v : 0, 4);
  }
  return true;
}

bool Controller::Status(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
  onl::Reader r(data, size);
  const auto count = static_cast<uint8_t>(r.Get(1));
  if (!r.ok() || r.left() != count * onl::kItemBytes) return false;
  out.push_back(onl::kOk);
  out.resize(out.size() + onl::kAnswerHead);
  // The resize appended ten zero bytes behind the result, so back() is byte 9 of the head. For 3
  // items the answer starts with kOk, nine zeros and 3.
  out.back() = count;
  for (uint8_t i = 0; i < count; ++i) {
    const auto code = static_cast<uint8_t>(r.Get(1));
    const auto n = static_cast<uint8_t>(r.Get(1));
    const auto db = static_cast<uint16_t>(r.Get(2));
    const auto start = static_cast<uint32_t>(r.Get(2));
    std::vector<uint8_t> item;
    const bool ok = ItemData(code, n, db, start, item);
    out.push_back(ok ? onl::kItemOk : onl::kItemBadAddress);
    out.push_back(onl::kTransportBytes);
    // ItemData may have stored some bytes before it met a bad address; a refused item goes out
    // with length 0.
    if (!ok) item.clear();
    onl::Put(out, item.size(), 2);
    out.insert(out.end(), item.begin(), item.end());
    // The filler is not part of the length: 3 data bytes are sent as length 3, the data and one
    // zero. The last item gets it too.
    if (item.size() % 2) out.push_back(0);
  }
  // Needed because the item counts alone do not keep the bound: 255 items of 4 * 255 bytes would
  // be far longer than a frame. Such a request ends the connection.
  return out.size() <= onl::kMaxFrame;
}

bool Controller::ItemData(uint8_t code, uint8_t count, uint16_t db, uint32_t start, std::vector<uint8_t>& data) {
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
        auto v = cpu_->TimerValue(t);
        auto s = cpu_->TimerState(t);
        if (!v || !s) return false;
        // A timer that is on with the value 500 (0x1F4) gives 0x81F4.
        word = static_cast<uint16_t>((*s ? 0x8000 : 0) | (*v & 0x0FFF));
      } else {
        auto v = cpu_->CounterValue(t);
        if (!v) return false;
        // A count of 25 (0x19) gives 0x8019, a count of 0 gives 0.
        word = static_cast<uint16_t>((*v ? 0x8000 : 0) | (*v & 0x03FF));
      }
      onl::Put(data, word, 2);
    }
    // Timers and counters give 2 bytes each, so only a 2-byte element size fits: code 0x51 with
    // count 3 announces 3 bytes but yields 6 and is refused.
    return data.size() == *bytes;
  }
  if (a.area == bc::kAreaNone) return false;
  if (a.area == bc::kAreaData) {
    const std::vector<uint8_t>* block = cpu_->DataBlock(db);
    // `start` is compared first, as the unsigned subtraction would wrap for a start behind the
    // end. In a block of 10 bytes, start 8 with 4 bytes leaves 2 and is refused.
    if (!block || start > block->size() || block->size() - start < *bytes) return false;
    data.assign(block->begin() + start, block->begin() + start + *bytes);
    return true;
  }
  // Read byte by byte, so one address outside the area refuses the whole item.
  for (uint32_t k = 0; k < *bytes; ++k) {
    auto v = cpu_->Read(a.area, start + k, bc::kSizeByte);
    if (!v) return false;
    data.push_back(static_cast<uint8_t>(*v));
  }
  return true;
}

bool PreparePrivateFolder(const std::string& socket_path, std::string& problem) {
  const std::filesystem::path folder = std::filesystem::path(socket_path).parent_path();
  if (folder.empty()) {
    problem = "the socket path names no folder: " + socket_path;
    return false;
  }
  // Makes only the last folder of the path; its parent must exist. A folder already there goes
  // through the same checks as a new one.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    problem = "cannot make " + folder.string() + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  // lstat does not follow a symbolic link, so a link to a folder is refused too. The mask 077
  // holds the rights of group and others: mode 0700 passes, 0755 does not.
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
  // The server lives only for this call, and a downloaded controller is destroyed with it; after a
  // download the caller's `cpu` is no longer cycled.
  Server server(cpu, options);
  return server.Run(problem);
}

}  // namespace tk::cpu
