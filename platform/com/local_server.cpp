#include "platform/com/local_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/com/bstr.h"
#include "platform/com/classes_root.h"
#include "platform/com/object.h"
#include "platform/com/rt/process_state.h"

extern char** environ;

namespace tk::com {

namespace {

// ---- wire format ------------------------------------------------------------
// A frame is a 32-bit length (little endian, what follows) and the payload.
// Requests: kCreate clsid | kNames count {name} | kInvoke id flags lcid
// cArgs cNamed {named id} {argument}. Replies start with the HRESULT.

constexpr uint8_t kCreate = 1;
constexpr uint8_t kNames = 2;
constexpr uint8_t kInvoke = 3;

constexpr uint32_t kMaxFrame = 16u << 20;  // 16 MiB
constexpr uint32_t kMaxArgs = 256;
constexpr uint32_t kMaxNames = 256;

class Writer {
 public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  void U16(uint16_t v) { Raw(&v, 2); }
  void U32(uint32_t v) { Raw(&v, 4); }
  void U64(uint64_t v) { Raw(&v, 8); }
  void I32(int32_t v) { Raw(&v, 4); }
  void Text(std::u16string_view s) {
    U32(static_cast<uint32_t>(s.size()));
    Raw(s.data(), s.size() * 2);
  }
  void Raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
  }
  // The frame: length first.
  std::vector<uint8_t> Frame() const {
    std::vector<uint8_t> out(4);
    const auto n = static_cast<uint32_t>(bytes_.size());
    std::memcpy(out.data(), &n, 4);
    out.insert(out.end(), bytes_.begin(), bytes_.end());
    return out;
  }

 private:
  std::vector<uint8_t> bytes_;
};

class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& b) : b_(b) {}
  bool U8(uint8_t* v) { return Raw(v, 1); }
  bool U16(uint16_t* v) { return Raw(v, 2); }
  bool U32(uint32_t* v) { return Raw(v, 4); }
  bool U64(uint64_t* v) { return Raw(v, 8); }
  bool I32(int32_t* v) { return Raw(v, 4); }
  bool Text(std::u16string* s) {
    uint32_t n = 0;
    if (!U32(&n) || n > (b_.size() - pos_) / 2) return false;
    s->resize(n);
    return Raw(s->data(), n * 2u);
  }
  bool Raw(void* p, size_t n) {
    if (n > b_.size() - pos_) return false;
    std::memcpy(p, b_.data() + pos_, n);
    pos_ += n;
    return true;
  }
  bool AtEnd() const { return pos_ == b_.size(); }

 private:
  const std::vector<uint8_t>& b_;
  size_t pos_ = 0;
};

// Size of the value of a scalar type on the wire; 0 for types without
// value, -1 for types that are not passed.
int ScalarSize(VARTYPE base) {
  switch (base) {
    case VT_EMPTY:
    case VT_NULL:
      return 0;
    case VT_I1:
    case VT_UI1:
      return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR:
    case VT_R4:
      return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
      return 8;
    default:
      return -1;
  }
}

bool IsPassable(const VARIANT& v) {
  if (v.vt & VT_ARRAY) return false;
  const VARTYPE base = v.vt & ~VT_BYREF;
  if (base == VT_BSTR) return true;
  if (ScalarSize(base) < 0) return false;
  // A reference to "nothing" is not a thing to pass.
  return !(v.vt & VT_BYREF) || base != VT_EMPTY;
}

// Writes a VARIANT: its type and value; a reference's target. `asValue`
// writes a reference as the value it points to (the answer's out arguments).
void PutVariant(Writer& w, const VARIANT& v, bool asValue = false) {
  w.U16(asValue ? static_cast<VARTYPE>(v.vt & ~VT_BYREF) : v.vt);
  const VARTYPE base = v.vt & ~VT_BYREF;
  const bool ref = (v.vt & VT_BYREF) != 0;
  if (base == VT_BSTR) {
    BSTR s = ref ? (v.pbstrVal ? *v.pbstrVal : nullptr) : v.bstrVal;
    w.Text(BstrView(s));
    return;
  }
  const int size = ScalarSize(base);
  if (size <= 0) return;
  const void* src = ref ? v.byref : static_cast<const void*>(&v.llVal);
  uint64_t value = 0;
  if (src) std::memcpy(&value, src, static_cast<size_t>(size));
  w.Raw(&value, static_cast<size_t>(size));
}

// Reads a VARIANT. A by-reference one points into `store` (one slot per
// argument), which must outlive it.
bool GetVariant(Reader& r, VARIANT* v, VARIANT* store) {
  VariantInit(v);
  uint16_t vt = 0;
  if (!r.U16(&vt)) return false;
  if (vt & VT_ARRAY) return false;
  const VARTYPE base = vt & ~VT_BYREF;
  const bool ref = (vt & VT_BYREF) != 0;
  if (vt & ~(VT_TYPEMASK | VT_BYREF)) return false;
  VARIANT value;
  VariantInit(&value);
  if (base == VT_BSTR) {
    std::u16string s;
    if (!r.Text(&s)) return false;
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
    if (!value.bstrVal && !s.empty()) return false;
  } else {
    const int size = ScalarSize(base);
    if (size < 0 || (ref && base == VT_EMPTY)) return false;
    value.vt = base;
    if (size > 0 && !r.Raw(&value.llVal, static_cast<size_t>(size))) return false;
  }
  if (!ref) {
    *v = value;
    return true;
  }
  if (!store) {
    VariantClear(&value);
    return false;
  }
  *store = value;
  v->vt = vt;
  v->byref = base == VT_BSTR ? static_cast<void*>(&store->bstrVal) : static_cast<void*>(&store->llVal);
  return true;
}

// ---- sockets -----------------------------------------------------------------

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, at least 0.
int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : left > INT32_MAX ? INT32_MAX : static_cast<int>(left);
}

// How a transfer of the client ended.
enum class Transfer { kDone, kGone, kTimedOut };

// Waits until `fd` is ready for `events` or the deadline has passed.
Transfer WaitFor(int fd, short events, Clock::time_point deadline) {
  while (true) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, MsLeft(deadline));
    if (n > 0) return Transfer::kDone;
    if (n == 0) return Transfer::kTimedOut;
    if (errno != EINTR) return Transfer::kGone;
  }
}

Transfer SendAll(int fd, const std::vector<uint8_t>& data, Clock::time_point deadline) {
  size_t done = 0;
  while (done < data.size()) {
    if (Transfer t = WaitFor(fd, POLLOUT, deadline); t != Transfer::kDone) return t;
    const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) return Transfer::kGone;
    done += static_cast<size_t>(n);
  }
  return Transfer::kDone;
}

Transfer ReceiveAll(int fd, void* p, size_t n, Clock::time_point deadline) {
  auto* b = static_cast<uint8_t*>(p);
  size_t done = 0;
  while (done < n) {
    if (Transfer t = WaitFor(fd, POLLIN, deadline); t != Transfer::kDone) return t;
    const ssize_t got = ::recv(fd, b + done, n - done, MSG_DONTWAIT);
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (got <= 0) return Transfer::kGone;
    done += static_cast<size_t>(got);
  }
  return Transfer::kDone;
}

// One frame of the server's answer.
Transfer ReceiveFrame(int fd, std::vector<uint8_t>* payload, Clock::time_point deadline) {
  uint32_t n = 0;
  if (Transfer t = ReceiveAll(fd, &n, 4, deadline); t != Transfer::kDone) return t;
  if (n > kMaxFrame) return Transfer::kGone;
  payload->resize(n);
  return ReceiveAll(fd, payload->data(), n, deadline);
}

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(o.Release()) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) Reset(o.Release());
    return *this;
  }
  ~Fd() { Reset(); }
  int Get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

bool FillAddress(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  if (path.size() >= sizeof addr->sun_path) return false;
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Connects to `path`; -1 when nobody listens.
int Connect(const std::string& path) {
  sockaddr_un addr;
  if (!FillAddress(path, &addr)) return -1;
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.Get() < 0) return -1;
  // A server that takes no connections (its queue is full) keeps a client
  // waiting no longer than a call.
  const int ms = LocalServerCallTimeoutMs();
  timeval limit{ms / 1000, (ms % 1000) * 1000};
  ::setsockopt(fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return -1;
  return fd.Release();
}

bool SameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == ::geteuid();
}

// ---- client side -----------------------------------------------------------

class Proxy final : public ComObject<IDispatch> {
 public:
  explicit Proxy(int fd) : fd_(fd) {}

  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (!names || !ids) return E_POINTER;
    if (count > kMaxNames) return E_INVALIDARG;
    try {
      Writer w;
      w.U8(kNames);
      w.U32(count);
      for (UINT i = 0; i < count; ++i) {
        const OLECHAR* name = names[i] ? names[i] : u"";
        w.Text(std::u16string_view(name));
      }
      std::vector<uint8_t> reply;
      if (const HRESULT sent = Call(w, &reply); FAILED(sent)) return sent;
      Reader r(reply);
      int32_t hr = 0;
      uint32_t n = 0;
      if (!r.I32(&hr) || !r.U32(&n) || n != count) return RPC_E_INVALID_DATA;
      for (UINT i = 0; i < count; ++i) {
        int32_t id = 0;
        if (!r.I32(&id)) return RPC_E_INVALID_DATA;
        ids[i] = id;
      }
      return hr;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* argErr) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (!params || params->cArgs > kMaxArgs || params->cNamedArgs > params->cArgs) return E_INVALIDARG;
    if ((params->cArgs && !params->rgvarg) || (params->cNamedArgs && !params->rgdispidNamedArgs))
      return E_INVALIDARG;
    try {
      for (UINT i = 0; i < params->cArgs; ++i) {
        if (!IsPassable(params->rgvarg[i])) {
          if (argErr) *argErr = i;
          return DISP_E_TYPEMISMATCH;
        }
      }
      Writer w;
      w.U8(kInvoke);
      w.I32(id);
      w.U16(flags);
      w.U32(lcid);
      w.U32(params->cArgs);
      w.U32(params->cNamedArgs);
      for (UINT i = 0; i < params->cNamedArgs; ++i) w.I32(params->rgdispidNamedArgs[i]);
      for (UINT i = 0; i < params->cArgs; ++i) PutVariant(w, params->rgvarg[i]);
      std::vector<uint8_t> reply;
      if (const HRESULT sent = Call(w, &reply); FAILED(sent)) return sent;
      return TakeReply(reply, params, result, excep, argErr);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }

  // Sends the creation request for `clsid`.
  HRESULT Create(REFCLSID clsid) {
    Writer w;
    w.U8(kCreate);
    w.Raw(&clsid, sizeof clsid);
    std::vector<uint8_t> reply;
    if (const HRESULT sent = Call(w, &reply); FAILED(sent)) return sent;
    Reader r(reply);
    int32_t hr = 0;
    if (!r.I32(&hr)) return RPC_E_INVALID_DATA;
    return hr;
  }

 private:
  // Sends a request and waits for its answer, at most the call time-out.
  // A server that went away or did not answer in time is let go: every
  // later call fails at once (a late answer would belong to this call).
  HRESULT Call(const Writer& w, std::vector<uint8_t>* reply) {
    if (fd_.Get() < 0) return RPC_E_DISCONNECTED;
    const auto deadline = Clock::now() + std::chrono::milliseconds(LocalServerCallTimeoutMs());
    Transfer t = SendAll(fd_.Get(), w.Frame(), deadline);
    if (t == Transfer::kDone) t = ReceiveFrame(fd_.Get(), reply, deadline);
    if (t == Transfer::kDone) return S_OK;
    fd_.Reset();
    return t == Transfer::kTimedOut ? RPC_E_TIMEOUT : RPC_E_DISCONNECTED;
  }

  static HRESULT TakeReply(const std::vector<uint8_t>& reply, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* excep, UINT* argErr) {
    Reader r(reply);
    int32_t hr = 0;
    uint32_t err = 0;
    if (!r.I32(&hr) || !r.U32(&err)) return RPC_E_INVALID_DATA;
    VARIANT value;
    if (!GetVariant(r, &value, nullptr)) return RPC_E_INVALID_DATA;
    Variant owned;
    owned.Attach(&value);
    // The exception, when the call answers one.
    uint8_t hasExcep = 0;
    if (!r.U8(&hasExcep)) return RPC_E_INVALID_DATA;
    EXCEPINFO info{};
    std::u16string source, description, helpFile;
    if (hasExcep) {
      uint16_t code = 0;
      uint32_t context = 0;
      int32_t scode = 0;
      if (!r.U16(&code) || !r.Text(&source) || !r.Text(&description) || !r.Text(&helpFile) ||
          !r.U32(&context) || !r.I32(&scode))
        return RPC_E_INVALID_DATA;
      info.wCode = code;
      info.dwHelpContext = context;
      info.scode = scode;
    }
    // The by-reference arguments, each as its index and new value.
    uint32_t refs = 0;
    if (!r.U32(&refs) || refs > params->cArgs) return RPC_E_INVALID_DATA;
    std::vector<std::pair<uint32_t, Variant>> outs;
    for (uint32_t i = 0; i < refs; ++i) {
      uint32_t index = 0;
      VARIANT v;
      if (!r.U32(&index) || index >= params->cArgs || !GetVariant(r, &v, nullptr)) return RPC_E_INVALID_DATA;
      Variant nv;
      nv.Attach(&v);
      const VARIANT& target = params->rgvarg[index];
      if (!(target.vt & VT_BYREF) || (target.vt & ~VT_BYREF) != nv.vt) return RPC_E_INVALID_DATA;
      outs.emplace_back(index, std::move(nv));
    }
    if (!r.AtEnd()) return RPC_E_INVALID_DATA;
    // All read: now write into the caller's places.
    for (auto& [index, nv] : outs) {
      VARIANT& target = params->rgvarg[index];
      if (nv.vt == VT_BSTR) {
        if (target.pbstrVal) {
          SysFreeString(*target.pbstrVal);
          *target.pbstrVal = nv.bstrVal;
          nv.bstrVal = nullptr;
          nv.vt = VT_EMPTY;
        }
      } else if (target.byref) {
        std::memcpy(target.byref, &nv.llVal, static_cast<size_t>(ScalarSize(nv.vt)));
      }
    }
    if (argErr) *argErr = err;
    if (result) {
      VariantClear(result);
      *result = owned;
      owned.vt = VT_EMPTY;
    }
    if (hasExcep && excep) {
      *excep = info;
      excep->bstrSource = source.empty() ? nullptr : SysAllocStringLen(source.data(), static_cast<UINT>(source.size()));
      excep->bstrDescription =
          description.empty() ? nullptr : SysAllocStringLen(description.data(), static_cast<UINT>(description.size()));
      excep->bstrHelpFile =
          helpFile.empty() ? nullptr : SysAllocStringLen(helpFile.data(), static_cast<UINT>(helpFile.size()));
    }
    return hr;
  }

  Fd fd_;
};

// Starts `program` with "-Embedding" in a session of its own; its process id.
pid_t StartServer(const std::string& program) {
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("-Embedding"), nullptr};
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) return -1;
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  return rc == 0 ? pid : -1;
}

// The servers this process started; reaped when they have ended.
std::vector<pid_t>& StartedServers() {
  static std::vector<pid_t>& servers = *new std::vector<pid_t>;
  return servers;
}
std::mutex& StartedServersLock() {
  static std::mutex& m = *new std::mutex;
  return m;
}
void ReapStartedServers() {
  std::lock_guard lock(StartedServersLock());
  auto& list = StartedServers();
  for (auto it = list.begin(); it != list.end();) {
    int status = 0;
    it = ::waitpid(*it, &status, WNOHANG) == 0 ? it + 1 : list.erase(it);
  }
}

// Connects to the server of `clsid`, starting it when nobody listens.
HRESULT ConnectToServer(REFCLSID clsid, Fd* out) {
  ReapStartedServers();
  std::string path;
  HRESULT hr = LocalServerSocketPath(clsid, &path);
  if (FAILED(hr)) return hr;
  int fd = Connect(path);
  // One client at a time starts the server: the others wait for it and
  // then find it listening (two servers started at once would leave one
  // waiting for a client that never comes).
  Fd startLock;
  if (fd < 0) {
    startLock.Reset(::open((path + ".start").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (startLock.Get() >= 0) {
      while (::flock(startLock.Get(), LOCK_EX) != 0 && errno == EINTR) {
      }
    }
    fd = Connect(path);
  }
  if (fd < 0) {
    const std::optional<std::string> program =
        detail::ReadClassesRootString("CLSID\\" + GuidToString(clsid) + "\\LocalServer32");
    if (!program || program->empty()) return REGDB_E_CLASSNOTREG;
    if (program->front() != '/' || ::access(program->c_str(), X_OK) != 0) {
      return ReportErrorFrom(GuidToString(clsid), "the local server " + *program + " cannot be started",
                             GUID_NULL, CO_E_APPNOTFOUND);
    }
    const pid_t pid = StartServer(*program);
    if (pid < 0) return CO_E_SERVER_EXEC_FAILURE;
    {
      std::lock_guard lock(StartedServersLock());
      StartedServers().push_back(pid);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LocalServerStartTimeoutMs());
    bool ended = false;
    while ((fd = Connect(path)) < 0) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) ended = true;
      if (ended || std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ended) {
      std::lock_guard lock(StartedServersLock());
      std::erase(StartedServers(), pid);
    }
    // A server that ended at once may have lost the race to another one.
    if (fd < 0 && ended) fd = Connect(path);
    if (fd < 0) {
      return ReportErrorFrom(GuidToString(clsid), "the local server " + *program + " did not answer",
                             GUID_NULL, CO_E_SERVER_EXEC_FAILURE);
    }
  }
  out->Reset(fd);
  return S_OK;
}

class LocalClassFactory final : public ComObject<IClassFactory> {
 public:
  explicit LocalClassFactory(REFCLSID clsid) : clsid_(clsid) {}
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    try {
      // A server that ends after its last client may have taken the
      // connection before it stopped listening, and drops it without an
      // object: its socket has gone by then, so the next attempt finds the
      // server that serves now, or starts one.
      HRESULT hr = RPC_E_DISCONNECTED;
      for (int attempt = 0; attempt < 3 && hr == RPC_E_DISCONNECTED; ++attempt) {
        Fd fd;
        hr = ConnectToServer(clsid_, &fd);
        if (FAILED(hr)) return hr;
        ComPtr<Proxy> proxy;
        hr = CreateComObject(&proxy, fd.Release());
        if (FAILED(hr)) return hr;
        hr = proxy->Create(clsid_);
        if (SUCCEEDED(hr)) return proxy->QueryInterface(riid, ppv);
      }
      return hr;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  CLSID clsid_;
};

// ---- server side -------------------------------------------------------------

// How long a client may take to send one request, and to take its answer.
constexpr auto kTransferLimit = std::chrono::seconds(10);
// Pauses of the listening while no descriptor is left for a connection.
constexpr auto kFirstAcceptPause = std::chrono::milliseconds(50);
constexpr auto kLongestAcceptPause = std::chrono::milliseconds(1000);
// What one connection reads in one round, so that none keeps the others.
constexpr size_t kReadPerRound = 64 * 1024;

// A client's connection. Requests are read as they come, without blocking:
// `in` holds the bytes of the request being read (its length first), `out`
// the answer not yet taken.
struct Connection {
  Fd fd;
  ComPtr<IDispatch> object;
  std::vector<uint8_t> in;
  std::vector<uint8_t> out;
  size_t outDone = 0;
  Clock::time_point since;  // the request's first byte came, or the answer was made

  bool Writing() const { return outDone < out.size(); }
  bool Busy() const { return !in.empty() || Writing(); }
  // The length of the request being read, once its four bytes are there.
  std::optional<uint32_t> Length() const {
    if (in.size() < 4) return std::nullopt;
    uint32_t n = 0;
    std::memcpy(&n, in.data(), 4);
    return n;
  }
  bool HasRequest() const {
    const std::optional<uint32_t> n = Length();
    return n && in.size() - 4 >= *n;
  }
};

}  // namespace

HRESULT LocalServerDirectory(std::string* dir) {
  if (!dir) return E_POINTER;
  const char* own = std::getenv("TK_COM_RUNTIME_DIR");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (own && *own) {
    *dir = own;
  } else if (runtime && *runtime) {
    *dir = std::string(runtime) + "/tk-com";
  } else {
    *dir = "/tmp/tk-com-" + std::to_string(::geteuid());
  }
  if (::mkdir(dir->c_str(), 0700) != 0 && errno != EEXIST) return E_ACCESSDENIED;
  struct stat st {};
  if (::lstat(dir->c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 077) != 0)
    return E_ACCESSDENIED;
  return S_OK;
}

HRESULT LocalServerSocketPath(REFCLSID clsid, std::string* path) {
  if (!path) return E_POINTER;
  std::string dir;
  const HRESULT hr = LocalServerDirectory(&dir);
  if (FAILED(hr)) return hr;
  *path = dir + "/" + GuidToString(clsid);
  sockaddr_un addr;
  return FillAddress(*path, &addr) ? S_OK : E_INVALIDARG;
}

HRESULT RegisterLocalServer(REFCLSID clsid, const char* progId, const char* description,
                            const std::string& program) noexcept {
  try {
    if (program.empty() || program.front() != '/') return E_INVALIDARG;
    if (progId && !detail::IsValidProgId(progId)) return E_INVALIDARG;
    const std::string key = "CLSID\\" + GuidToString(clsid);
    const std::string text = description ? description : "";
    bool ok = detail::WriteClassesRootString(key, nullptr, text) &&
              detail::WriteClassesRootString(key + "\\LocalServer32", nullptr, program);
    if (progId) {
      ok = ok && detail::WriteClassesRootString(key + "\\ProgID", nullptr, progId) &&
           detail::WriteClassesRootString(progId, nullptr, text) &&
           detail::WriteClassesRootString(std::string(progId) + "\\CLSID", nullptr, GuidToString(clsid));
    }
    return ok ? S_OK : SELFREG_E_CLASS;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

int LocalServerCallTimeoutMs() noexcept {
  if (const char* v = std::getenv("TK_COM_CALL_TIMEOUT_MS")) {
    const long ms = std::strtol(v, nullptr, 10);
    if (ms > 0 && ms <= 3600000) return static_cast<int>(ms);
  }
  return 120000;
}

int LocalServerStartTimeoutMs() noexcept {
  if (const char* v = std::getenv("TK_COM_SERVER_START_MS")) {
    const long ms = std::strtol(v, nullptr, 10);
    if (ms > 0 && ms <= 600000) return static_cast<int>(ms);
  }
  return 20000;
}

struct LocalServer::Impl {
  struct Listener {
    CLSID clsid;
    std::string path;
    Fd socket;
    Fd lock;
  };
  std::vector<Listener> listeners;
  std::vector<std::unique_ptr<Connection>> connections;
  bool hadClient = false;
  // Readable while a listener or connection has something for Pump; the
  // events each descriptor is watched for.
  Fd ready;
  std::vector<std::pair<int, uint32_t>> watched;
  // Listening pauses until then after a connection could not be taken.
  Clock::time_point acceptPausedUntil{};
  Clock::duration acceptPause = kFirstAcceptPause;

  bool AcceptPaused(Clock::time_point now) const { return now < acceptPausedUntil; }

  // The descriptor set behind `ready` follows the listeners (none while
  // listening pauses) and what each connection waits for. A closed
  // descriptor has left the set by itself; its number may come back.
  void WatchReady() {
    if (ready.Get() < 0) ready.Reset(::epoll_create1(EPOLL_CLOEXEC));
    if (ready.Get() < 0) return;
    const bool paused = AcceptPaused(Clock::now());
    std::vector<std::pair<int, uint32_t>> wanted;
    for (const Listener& l : listeners) wanted.emplace_back(l.socket.Get(), paused ? 0u : uint32_t{EPOLLIN});
    for (const auto& c : connections) wanted.emplace_back(c->fd.Get(), c->Writing() ? EPOLLOUT : EPOLLIN);
    for (const auto& [fd, events] : wanted) {
      const auto was = std::find_if(watched.begin(), watched.end(), [fd = fd](const auto& w) { return w.first == fd; });
      if (was != watched.end() && was->second == events) continue;
      epoll_event e{};
      e.events = events;
      e.data.fd = fd;
      if (::epoll_ctl(ready.Get(), EPOLL_CTL_MOD, fd, &e) != 0 && errno == ENOENT)
        ::epoll_ctl(ready.Get(), EPOLL_CTL_ADD, fd, &e);
    }
    watched = std::move(wanted);
  }
  // A connection that ends leaves the set with its descriptor. Its number
  // may come back for a connection taken in the same round, which must then
  // be added anew, not taken for one already watched.
  void Forget(const Connection& c) {
    std::erase_if(watched, [fd = c.fd.Get()](const auto& w) { return w.first == fd; });
  }

  // Takes the connections that wait. Out of descriptors (or memory) the
  // waiting ones stay queued, and listening pauses a little longer each
  // time, so that the server does not spin on a queue it cannot empty.
  void Accept(Listener& l) {
    for (int taken = 0; taken < 64; ++taken) {
      Fd fd(::accept4(l.socket.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (fd.Get() < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          acceptPausedUntil = Clock::now() + acceptPause;
          acceptPause = std::min<Clock::duration>(acceptPause * 2, kLongestAcceptPause);
        }
        return;
      }
      acceptPause = kFirstAcceptPause;
      if (!SameUser(fd.Get())) continue;  // closed at once
      auto c = std::make_unique<Connection>();
      c->fd = std::move(fd);
      connections.push_back(std::move(c));
    }
  }

  // Reads what has arrived and serves a request once it is complete; false
  // ends the connection. One request per connection and round.
  static bool Read(Connection& c) {
    uint8_t buffer[4096];
    size_t read = 0;
    while (!c.HasRequest() && read < kReadPerRound) {
      // Never more than the request being read: what follows it waits.
      size_t want = sizeof buffer;
      if (const std::optional<uint32_t> n = c.Length()) {
        if (*n > kMaxFrame) return false;
        want = std::min(want, 4 + static_cast<size_t>(*n) - c.in.size());
      } else {
        want = std::min(want, 4 - c.in.size());
      }
      const ssize_t got = ::recv(c.fd.Get(), buffer, want, MSG_DONTWAIT);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (got <= 0) return false;
      if (c.in.empty()) c.since = Clock::now();
      c.in.insert(c.in.end(), buffer, buffer + got);
      read += static_cast<size_t>(got);
    }
    if (const std::optional<uint32_t> n = c.Length(); n && *n > kMaxFrame) return false;
    if (!c.HasRequest()) return true;
    std::vector<uint8_t> request(c.in.begin() + 4, c.in.end());
    c.in.clear();
    Writer answer;
    if (!Serve(c, request, answer)) return false;
    c.out = answer.Frame();
    c.outDone = 0;
    c.since = Clock::now();
    return Write(c);
  }

  // Sends what the client takes of the answer; false ends the connection.
  static bool Write(Connection& c) {
    while (c.Writing()) {
      const ssize_t n =
          ::send(c.fd.Get(), c.out.data() + c.outDone, c.out.size() - c.outDone, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      if (n <= 0) return false;
      c.outDone += static_cast<size_t>(n);
    }
    c.out.clear();
    c.outDone = 0;
    return true;
  }

  // Handles one request; false ends the connection.
  static bool Serve(Connection& c, const std::vector<uint8_t>& request, Writer& w) {
    Reader r(request);
    uint8_t op = 0;
    if (!r.U8(&op)) return false;
    switch (op) {
      case kCreate: {
        CLSID clsid{};
        if (c.object || !r.Raw(&clsid, sizeof clsid) || !r.AtEnd()) return false;
        HRESULT hr = REGDB_E_CLASSNOTREG;
        if (IUnknown* factory = rt::FindClassObject(clsid, CLSCTX_LOCAL_SERVER)) {
          ComPtr<IClassFactory> cf;
          hr = factory->QueryInterface(IClassFactory::iid, cf.PutVoid());
          factory->Release();
          if (SUCCEEDED(hr)) hr = cf->CreateInstance(nullptr, IDispatch::iid, c.object.PutVoid());
        }
        w.I32(hr);
        return true;
      }
      case kNames: {
        uint32_t count = 0;
        if (!c.object || !r.U32(&count) || count > kMaxNames) return false;
        std::vector<std::u16string> names(count);
        for (auto& n : names)
          if (!r.Text(&n)) return false;
        if (!r.AtEnd()) return false;
        std::vector<LPOLESTR> pointers;
        for (auto& n : names) pointers.push_back(n.data());
        std::vector<DISPID> ids(count, DISPID_UNKNOWN);
        const HRESULT hr = c.object->GetIDsOfNames(IID_NULL, pointers.data(), count, 0, ids.data());
        w.I32(hr);
        w.U32(count);
        for (DISPID id : ids) w.I32(id);
        return true;
      }
      case kInvoke:
        return c.object && Invoke(*c.object, r, w);
      default:
        return false;
    }
  }

  static bool Invoke(IDispatch& object, Reader& r, Writer& w) {
    int32_t id = 0;
    uint16_t flags = 0;
    uint32_t lcid = 0, cArgs = 0, cNamed = 0;
    if (!r.I32(&id) || !r.U16(&flags) || !r.U32(&lcid) || !r.U32(&cArgs) || !r.U32(&cNamed) ||
        cArgs > kMaxArgs || cNamed > cArgs)
      return false;
    std::vector<DISPID> named(cNamed);
    for (auto& n : named)
      if (!r.I32(&n)) return false;
    std::vector<VARIANT> args(cArgs), store(cArgs);
    for (auto& v : store) VariantInit(&v);
    for (auto& v : args) VariantInit(&v);
    // Everything read is released however the call ends.
    struct Release {
      std::vector<VARIANT>& a;
      std::vector<VARIANT>& s;
      ~Release() {
        for (auto& v : a)
          if (!(v.vt & VT_BYREF)) VariantClear(&v);
        for (auto& v : s) VariantClear(&v);
      }
    } release{args, store};
    for (uint32_t i = 0; i < cArgs; ++i)
      if (!GetVariant(r, &args[i], &store[i])) return false;
    if (!r.AtEnd()) return false;
    DISPPARAMS params{args.data(), named.data(), cArgs, cNamed};
    Variant result;
    EXCEPINFO excep{};
    UINT argErr = 0;
    const HRESULT hr = object.Invoke(id, IID_NULL, lcid, flags, &params, &result, &excep, &argErr);
    if (excep.pfnDeferredFillIn) excep.pfnDeferredFillIn(&excep);
    w.I32(hr);
    w.U32(argErr);
    if (!IsPassable(result) || (result.vt & VT_BYREF)) result.Clear();
    PutVariant(w, result);
    const bool hasExcep = hr == DISP_E_EXCEPTION;
    w.U8(hasExcep ? 1 : 0);
    if (hasExcep) {
      w.U16(excep.wCode);
      w.Text(BstrView(excep.bstrSource));
      w.Text(BstrView(excep.bstrDescription));
      w.Text(BstrView(excep.bstrHelpFile));
      w.U32(excep.dwHelpContext);
      w.I32(excep.scode);
    }
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
    uint32_t refs = 0;
    for (const auto& a : args)
      if (a.vt & VT_BYREF) ++refs;
    w.U32(refs);
    for (uint32_t i = 0; i < cArgs; ++i) {
      if (!(args[i].vt & VT_BYREF)) continue;
      w.U32(i);
      PutVariant(w, args[i], true);
    }
    return true;
  }
};

LocalServer::LocalServer() : impl_(std::make_unique<Impl>()) {}
LocalServer::~LocalServer() { Close(); }

HRESULT LocalServer::Listen(std::span<const CLSID> classes) {
  for (const CLSID& clsid : classes) {
    Impl::Listener l;
    l.clsid = clsid;
    HRESULT hr = LocalServerSocketPath(clsid, &l.path);
    if (FAILED(hr)) return hr;
    // The lock file says who serves the class; a socket without its holder
    // is left over from a server that ended and is replaced.
    l.lock.Reset(::open((l.path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (l.lock.Get() < 0) return E_ACCESSDENIED;
    if (::flock(l.lock.Get(), LOCK_EX | LOCK_NB) != 0) return CO_E_SERVER_EXEC_FAILURE;
    ::unlink(l.path.c_str());
    sockaddr_un addr;
    if (!FillAddress(l.path, &addr)) return E_INVALIDARG;
    l.socket.Reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (l.socket.Get() < 0) return E_FAIL;
    const mode_t old = ::umask(077);
    const int bound = ::bind(l.socket.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::umask(old);
    if (bound != 0 || ::listen(l.socket.Get(), 16) != 0) return E_FAIL;
    impl_->listeners.push_back(std::move(l));
  }
  impl_->WatchReady();
  return S_OK;
}

void LocalServer::Pump(int timeoutMs) {
  Impl& s = *impl_;
  auto now = Clock::now();
  // Connections whose client stopped in the middle of a request or does
  // not take its answer are let go.
  std::erase_if(s.connections, [&](const std::unique_ptr<Connection>& c) {
    if (!c->Busy() || now - c->since <= kTransferLimit) return false;
    s.Forget(*c);
    return true;
  });
  auto deadline = now + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (const auto& c : s.connections)
    if (c->Busy()) deadline = std::min(deadline, c->since + kTransferLimit);
  const bool paused = s.AcceptPaused(now);
  if (paused) deadline = std::min(deadline, s.acceptPausedUntil);

  std::vector<pollfd> fds;
  const size_t listeners = paused ? 0 : s.listeners.size();
  for (size_t i = 0; i < listeners; ++i) fds.push_back({s.listeners[i].socket.Get(), POLLIN, 0});
  for (const auto& c : s.connections)
    fds.push_back({c->fd.Get(), static_cast<short>(c->Writing() ? POLLOUT : POLLIN), 0});
  // Without anything to watch this only waits.
  const int n = ::poll(fds.empty() ? nullptr : fds.data(), fds.size(), MsLeft(deadline));
  if (n <= 0) return;
  const size_t before = s.connections.size();
  std::vector<bool> ended(before, false);
  for (size_t i = 0; i < before; ++i) {
    const short ev = fds[listeners + i].revents;
    if (!ev) continue;
    Connection& c = *s.connections[i];
    if (c.Writing())
      ended[i] = (ev & POLLOUT) ? !Impl::Write(c) : true;
    else
      ended[i] = (ev & POLLIN) ? !Impl::Read(c) : true;
    if (c.object) s.hadClient = true;
  }
  for (size_t i = before; i-- > 0;)
    if (ended[i]) {
      s.Forget(*s.connections[i]);
      s.connections.erase(s.connections.begin() + static_cast<long>(i));
    }
  for (size_t i = 0; i < listeners; ++i)
    if (fds[i].revents & POLLIN) s.Accept(s.listeners[i]);
  s.WatchReady();
}

int LocalServer::WaitHandle() const { return impl_->ready.Get(); }

int LocalServer::NextDeadlineMs() const {
  const Impl& s = *impl_;
  std::optional<Clock::time_point> next;
  const auto earlier = [&next](Clock::time_point t) { next = next ? std::min(*next, t) : t; };
  for (const auto& c : s.connections)
    if (c->Busy()) earlier(c->since + kTransferLimit);
  const auto now = Clock::now();
  if (s.AcceptPaused(now)) earlier(s.acceptPausedUntil);
  if (!next) return -1;
  return static_cast<int>(std::max<long long>(
      0, std::chrono::duration_cast<std::chrono::milliseconds>(*next - now).count() + 1));
}

void LocalServer::Run(int firstClientMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(firstClientMs);
  while (!(impl_->hadClient && Connections() == 0) && (impl_->hadClient || Clock::now() < deadline)) Pump(100);
  StopListening();
}

// Only connections that hold an object keep the server: a peer that
// connects and sends nothing (a probe whether the server listens) does not.
int LocalServer::Connections() const {
  int n = 0;
  for (const auto& c : impl_->connections)
    if (c->object) ++n;
  return n;
}
bool LocalServer::HadClient() const { return impl_->hadClient; }

void LocalServer::StopListening() {
  Impl& s = *impl_;
  // The socket goes before the lock: a server started for the next client
  // binds its own socket only once it holds the lock.
  for (auto& l : s.listeners) {
    ::unlink(l.path.c_str());
    l.socket.Reset();
    l.lock.Reset();
  }
  s.listeners.clear();
  std::erase_if(s.connections, [&](const std::unique_ptr<Connection>& c) {
    if (c->object) return false;
    s.Forget(*c);
    return true;
  });
  s.WatchReady();
}

void LocalServer::Close() {
  StopListening();
  impl_->connections.clear();
  impl_->watched.clear();
  impl_->ready.Reset();
}

namespace detail {

HRESULT GetLocalServerClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  try {
    const std::optional<std::string> program = ReadClassesRootString("CLSID\\" + GuidToString(clsid) + "\\LocalServer32");
    if (!program) return REGDB_E_CLASSNOTREG;
    ComPtr<LocalClassFactory> factory;
    const HRESULT hr = CreateComObject(&factory, clsid);
    if (FAILED(hr)) return hr;
    return factory->QueryInterface(riid, ppv);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace detail

}  // namespace tk::com
