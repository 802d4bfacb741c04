// Local servers: a class served by another process, created by its class id
// and called through IDispatch as a client reaches it.
#include "platform/com/local_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/com/com.h"
#include "tests/com/local_calc_server.h"

namespace local_server_test {

using tk::com::ComPtr;
using tk::com::Variant;

// Each test gets its own socket directory and registers the test server.
class LocalServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "tk_com_local_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ::setenv("TK_COM_RUNTIME_DIR", dir_.c_str(), 1);
    ASSERT_EQ(tk::com::RegisterLocalServer(CLSID_TestLocalCalc, kLocalCalcProgId, "local calculator",
                                           TK_COM_LOCAL_TEST_SERVER),
              S_OK);
  }
  void TearDown() override {
    // A server whose last client has just gone may still be closing its
    // socket in the folder.
    WaitUntilGone();
    ::unsetenv("TK_COM_RUNTIME_DIR");
    for (int i = 0; i < 100 && std::filesystem::exists(dir_); ++i) {
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
      if (ec) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ComPtr<IDispatch> Create() {
    ComPtr<IDispatch> object;
    EXPECT_EQ(tk::com::CreateInstance(CLSID_TestLocalCalc, &object, CLSCTX_LOCAL_SERVER), S_OK);
    return object;
  }
  std::string SocketPath() {
    std::string path;
    EXPECT_EQ(tk::com::LocalServerSocketPath(CLSID_TestLocalCalc, &path), S_OK);
    return path;
  }
  // Whether anybody listens on the class's socket.
  bool Listening() {
    const std::string path = SocketPath();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
  }
  bool WaitUntilGone() {
    for (int i = 0; i < 500; ++i) {
      if (!Listening()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // A connection of our own to the class's socket, without the proxy.
  int RawConnection(bool nonBlocking = false) {
    const std::string path = SocketPath();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  static int ServerPid(IDispatch* object) {
    Variant pid;
    EXPECT_EQ(tk::com::GetProperty(object, "Pid", &pid), S_OK);
    return pid.lVal;
  }
  std::filesystem::path dir_;
};

// The frame that asks for a new object of the test class.
std::vector<uint8_t> CreationFrame() {
  std::vector<uint8_t> frame = {17, 0, 0, 0, 1};
  const auto* clsid = reinterpret_cast<const uint8_t*>(&CLSID_TestLocalCalc);
  frame.insert(frame.end(), clsid, clsid + sizeof(CLSID));
  return frame;
}

// An environment variable for the length of a scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) { ::setenv(name, value, 1); }
  ~ScopedVariable() { ::unsetenv(name_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
};

// User and system time a process has used, in clock ticks.
long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i >= 14) ticks += std::stol(field);
  return ticks;
}

TEST_F(LocalServerTest, CreatedByClassIdAndProgIdServesCallsAndEndsWithItsLastClient) {
  ComPtr<IDispatch> first = Create();
  ASSERT_TRUE(first);
  Variant sum;
  EXPECT_EQ(tk::com::CallMethod(first.Get(), "add", {Variant(40), Variant(2)}, &sum), S_OK);
  EXPECT_EQ(sum.vt, VT_I4);
  EXPECT_EQ(sum.lVal, 42);
  Variant echoed;
  EXPECT_EQ(tk::com::CallMethod(first.Get(), "Echo", {Variant("Schrittkette \xC3\xBC")}, &echoed), S_OK);
  EXPECT_EQ(tk::com::BstrToUtf8(echoed.bstrVal), "Schrittkette \xC3\xBC");
  DISPID unknown = 0;
  EXPECT_EQ(tk::com::GetDispId(first.Get(), "NoSuchMember", &unknown), DISP_E_UNKNOWNNAME);

  // A second object, made through the ProgID, is served by the same process.
  CLSID byName{};
  ASSERT_EQ(tk::com::ClsidFromProgId(kLocalCalcProgId, &byName), S_OK);
  ComPtr<IDispatch> second;
  ASSERT_EQ(tk::com::CreateInstance(byName, &second, CLSCTX_ALL), S_OK);
  Variant pid1, pid2;
  ASSERT_EQ(tk::com::GetProperty(first.Get(), "Pid", &pid1), S_OK);
  ASSERT_EQ(tk::com::GetProperty(second.Get(), "Pid", &pid2), S_OK);
  EXPECT_EQ(pid1.lVal, pid2.lVal);
  EXPECT_NE(pid1.lVal, ::getpid());

  first = nullptr;
  EXPECT_TRUE(Listening());
  second = nullptr;
  EXPECT_TRUE(WaitUntilGone());
}

TEST_F(LocalServerTest, OutArgumentsAndErrorsComeBack) {
  ComPtr<IDispatch> object = Create();
  ASSERT_TRUE(object);
  LONG number = 0;
  BSTR text = SysAllocString(u"alt");
  VARIANT args[2];
  args[1].vt = VT_BYREF | VT_I4;
  args[1].plVal = &number;
  args[0].vt = VT_BYREF | VT_BSTR;
  args[0].pbstrVal = &text;
  DISPPARAMS params{args, nullptr, 2, 0};
  Variant result;
  EXPECT_EQ(object->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(number, 42);
  EXPECT_EQ(tk::com::BstrToUtf8(text), "zweiundvierzig \xC3\xA4");
  EXPECT_EQ(result.vt, VT_BOOL);
  SysFreeString(text);

  // An exception of the server arrives with its description.
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXCEPINFO excep{};
  EXPECT_EQ(object->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, &excep, nullptr), DISP_E_EXCEPTION);
  EXPECT_EQ(excep.scode, E_INVALIDARG);
  EXPECT_EQ(tk::com::BstrToUtf8(excep.bstrDescription), "Baustein nicht gefunden");
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrHelpFile);

  // Object references do not cross: refused before anything is sent.
  VARIANT objectArg;
  objectArg.vt = VT_DISPATCH;
  objectArg.pdispVal = object.Get();
  DISPPARAMS withObject{&objectArg, nullptr, 1, 0};
  UINT argErr = 99;
  EXPECT_EQ(object->Invoke(6, IID_NULL, 0, DISPATCH_METHOD, &withObject, nullptr, nullptr, &argErr),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argErr, 0u);
  // The connection is still good.
  Variant sum;
  EXPECT_EQ(tk::com::CallMethod(object.Get(), "Add", {Variant(1), Variant(2)}, &sum), S_OK);
  EXPECT_EQ(sum.lVal, 3);
}

TEST_F(LocalServerTest, AServerThatGoesAwayDuringACallAnswersDisconnected) {
  ComPtr<IDispatch> object = Create();
  ASSERT_TRUE(object);
  EXPECT_EQ(tk::com::CallMethod(object.Get(), "Crash"), RPC_E_DISCONNECTED);
  Variant sum;
  EXPECT_EQ(tk::com::CallMethod(object.Get(), "Add", {Variant(1), Variant(2)}, &sum), RPC_E_DISCONNECTED);
  object = nullptr;
  // The next client starts a new server over the one left behind.
  ComPtr<IDispatch> again = Create();
  ASSERT_TRUE(again);
  EXPECT_EQ(tk::com::CallMethod(again.Get(), "Add", {Variant(1), Variant(2)}, &sum), S_OK);
}

TEST_F(LocalServerTest, BadFramesEndOnlyTheirOwnConnection) {
  ComPtr<IDispatch> object = Create();
  ASSERT_TRUE(object);
  const std::string path = SocketPath();
  const std::vector<std::vector<uint8_t>> frames = {
      {0xFF, 0xFF, 0xFF, 0x7F},                     // a length far beyond the limit
      {5, 0, 0, 0, 3, 1, 2, 3, 4},                  // an invocation before any object
      {2, 0, 0, 0, 9, 9},                           // an unknown request
      {20, 0, 0, 0, 1, 1, 2, 3},                    // a frame that stops half-way
      {21, 0, 0, 0, 1, 0x7A, 0x2B, 0x0C, 0x5D, 0x41, 0x6E, 0x83, 0x4F, 0x9A, 0x2D, 0x7C, 0x1E,
       0x8B, 0x3F, 0x5A, 0x60, 0, 0, 0, 0},        // a creation with bytes after it
  };
  for (const auto& frame : frames) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL), static_cast<ssize_t>(frame.size()));
    ::shutdown(fd, SHUT_WR);
    char byte = 0;
    EXPECT_LE(::recv(fd, &byte, 1, 0), 0);  // closed without an answer
    ::close(fd);
    Variant sum;
    EXPECT_EQ(tk::com::CallMethod(object.Get(), "Add", {Variant(2), Variant(3)}, &sum), S_OK);
    EXPECT_EQ(sum.lVal, 5);
  }
}

TEST_F(LocalServerTest, ProgramsThatCannotServeAreReported) {
  // Not registered as a local server.
  ComPtr<IDispatch> object;
  EXPECT_EQ(tk::com::CreateInstance(tk::com::MakeGuid("{5D0C2B7A-6E41-4F83-9A2D-7C1E8B3F5A61}"), &object,
                                    CLSCTX_LOCAL_SERVER),
            REGDB_E_CLASSNOTREG);
  // A program that does not exist, and one that ends without serving.
  const struct {
    const char* program;
    HRESULT expected;
  } cases[] = {{"/nonexistent/tkserver", CO_E_APPNOTFOUND}, {"/bin/false", CO_E_SERVER_EXEC_FAILURE}};
  for (const auto& c : cases) {
    ASSERT_EQ(tk::com::RegisterLocalServer(CLSID_TestLocalCalc, nullptr, "x", c.program), S_OK);
    EXPECT_EQ(tk::com::CreateInstance(CLSID_TestLocalCalc, &object, CLSCTX_LOCAL_SERVER), c.expected) << c.program;
    // Each says which program it was.
    ComPtr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    BSTR description = nullptr;
    info->GetDescription(&description);
    EXPECT_NE(tk::com::BstrToUtf8(description).find(c.program), std::string::npos);
    SysFreeString(description);
  }
  EXPECT_EQ(tk::com::RegisterLocalServer(CLSID_TestLocalCalc, nullptr, "x", "relative/path"), E_INVALIDARG);
}

TEST_F(LocalServerTest, OnlyOneServerPerClassAndOnlyAPrivateDirectory) {
  const CLSID classes[] = {CLSID_TestLocalCalc};
  tk::com::LocalServer first, second;
  EXPECT_EQ(first.Listen(classes), S_OK);
  EXPECT_EQ(second.Listen(classes), CO_E_SERVER_EXEC_FAILURE);
  first.Close();
  EXPECT_EQ(second.Listen(classes), S_OK);
  second.Close();

  // A directory others may enter is refused.
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  std::string path;
  EXPECT_EQ(tk::com::LocalServerSocketPath(CLSID_TestLocalCalc, &path), E_ACCESSDENIED);
  tk::com::LocalServer third;
  EXPECT_EQ(third.Listen(classes), E_ACCESSDENIED);
  ASSERT_EQ(::chmod(dir_.c_str(), 0700), 0);
}

TEST_F(LocalServerTest, AClientThatStopsInTheMiddleOfARequestHoldsNobodyUp) {
  // Calls that waited for a held server would run out of time.
  ScopedVariable limit("TK_COM_CALL_TIMEOUT_MS", "3000");
  ComPtr<IDispatch> object = Create();
  ASSERT_TRUE(object);
  // One peer stops after half a length, another sends its request a byte
  // at a time.
  const int stalled = RawConnection();
  ASSERT_GE(stalled, 0);
  ASSERT_EQ(::send(stalled, "\x11\x00", 2, MSG_NOSIGNAL), 2);
  const int trickling = RawConnection();
  ASSERT_GE(trickling, 0);
  const std::vector<uint8_t> frame = CreationFrame();
  std::thread trickle([&] {
    for (uint8_t byte : frame) {
      ::send(trickling, &byte, 1, MSG_NOSIGNAL);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  for (int i = 0; i < 20; ++i) {
    Variant sum;
    ASSERT_EQ(tk::com::CallMethod(object.Get(), "Add", {Variant(i), Variant(1)}, &sum), S_OK) << i;
    EXPECT_EQ(sum.lVal, i + 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  trickle.join();
  // The trickled request was served once it was whole: S_OK.
  uint8_t answer[8] = {};
  ASSERT_EQ(::recv(trickling, answer, sizeof answer, MSG_WAITALL), 8);
  EXPECT_EQ(answer[0], 4);
  EXPECT_EQ(answer[4] | answer[5] | answer[6] | answer[7], 0);
  ::close(trickling);
  ::close(stalled);
}

TEST_F(LocalServerTest, AStoppedServerRunsTheCallOutOfTime) {
  ScopedVariable limit("TK_COM_CALL_TIMEOUT_MS", "500");
  ComPtr<IDispatch> object = Create();
  ASSERT_TRUE(object);
  const pid_t server = ServerPid(object.Get());
  ASSERT_EQ(::kill(server, SIGSTOP), 0);
  Variant sum;
  EXPECT_EQ(tk::com::CallMethod(object.Get(), "Add", {Variant(1), Variant(2)}, &sum), RPC_E_TIMEOUT);
  // The connection is let go: a late answer never reaches a later call.
  EXPECT_EQ(tk::com::CallMethod(object.Get(), "Add", {Variant(1), Variant(2)}, &sum), RPC_E_DISCONNECTED);
  // A new client of the stopped server is not made to wait for ever either.
  ComPtr<IDispatch> second;
  EXPECT_EQ(tk::com::CreateInstance(CLSID_TestLocalCalc, &second, CLSCTX_LOCAL_SERVER), RPC_E_TIMEOUT);
  ASSERT_EQ(::kill(server, SIGCONT), 0);
  object = nullptr;
}

TEST_F(LocalServerTest, OutOfDescriptorsTheServerWaitsForThemInsteadOfSpinning) {
  // The server in a child process with a small descriptor table.
  const pid_t server = ::fork();
  ASSERT_GE(server, 0);
  if (server == 0) {
    const rlimit small{32, 32};
    ::setrlimit(RLIMIT_NOFILE, &small);
    ::execl(TK_COM_LOCAL_TEST_SERVER, TK_COM_LOCAL_TEST_SERVER, "-Embedding", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  for (int i = 0; i < 500 && !Listening(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ComPtr<IDispatch> object = Create();
  ASSERT_TRUE(object);
  ASSERT_EQ(ServerPid(object.Get()), server);
  // More connections than it has descriptors for: the rest wait queued.
  std::vector<int> held;
  for (int i = 0; i < 64; ++i)
    if (const int fd = RawConnection(/*nonBlocking=*/true); fd >= 0) held.push_back(fd);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const long before = CpuTicks(server);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const long used = CpuTicks(server) - before;
  EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 5) << "ticks used in one second";
  // With descriptors free again it serves as before.
  for (int fd : held) ::close(fd);
  Variant sum;
  EXPECT_EQ(tk::com::CallMethod(object.Get(), "Add", {Variant(2), Variant(3)}, &sum), S_OK);
  EXPECT_EQ(sum.lVal, 5);
  ComPtr<IDispatch> second = Create();
  ASSERT_TRUE(second);
  EXPECT_EQ(ServerPid(second.Get()), server);
  object = nullptr;
  second = nullptr;
  int status = 0;
  EXPECT_EQ(::waitpid(server, &status, 0), server);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A loop of its own waits for the server's descriptor. A connection taken in
// the same round in which another ended gets the ended one's descriptor
// number; its request must wake the loop all the same.
TEST_F(LocalServerTest, TheWaitHandleWakesForAConnectionThatTookAnEndedOnesNumber) {
  const CLSID classes[] = {CLSID_TestLocalCalc};
  tk::com::LocalServer server;
  ASSERT_EQ(server.Listen(classes), S_OK);
  const auto readable = [&server](int ms) {
    pollfd p{server.WaitHandle(), POLLIN, 0};
    return ::poll(&p, 1, ms) == 1;
  };
  const int first = RawConnection();
  ASSERT_GE(first, 0);
  ASSERT_TRUE(readable(5000));
  server.Pump(0);  // takes the first connection
  // The first goes and the second comes before the server looks again.
  ::close(first);
  const int second = RawConnection();
  ASSERT_GE(second, 0);
  ASSERT_TRUE(readable(5000));
  server.Pump(0);
  while (readable(0)) server.Pump(0);
  const std::vector<uint8_t> frame = CreationFrame();
  ASSERT_EQ(::send(second, frame.data(), frame.size(), MSG_NOSIGNAL), static_cast<ssize_t>(frame.size()));
  EXPECT_TRUE(readable(5000));
  ::close(second);
  server.Close();
}

// A server that ends after its last client listens no more from then on: a
// client that comes while it is still ending gets a server that stays,
// never the ending one (which would drop it in the middle of its work).
// The client creates and releases its object over and over, each time
// racing the server it has just left.
TEST_F(LocalServerTest, AClientRacingAServerThatEndsAfterItsLastClientGetsAServerThatStays) {
  ScopedVariable slow("TK_COM_TEST_SLOW_END_MS", "400");
  int previous = 0;
  for (int i = 0; i < 8; ++i) {
    ComPtr<IDispatch> object;
    ASSERT_EQ(tk::com::CreateInstance(CLSID_TestLocalCalc, &object, CLSCTX_LOCAL_SERVER), S_OK) << i;
    Variant sum;
    EXPECT_EQ(tk::com::CallMethod(object.Get(), "Add", {Variant(i), Variant(1)}, &sum), S_OK) << i;
    EXPECT_EQ(sum.lVal, i + 1);
    const int server = ServerPid(object.Get());
    EXPECT_NE(previous, server) << "round " << i << ": the object was made by the server that was ending";
    previous = server;
  }
}

// An object with no members, served by the test's own server.
class Empty final : public tk::com::DispatchImpl<Empty, tk::com::ComObject<IDispatch>> {
 public:
  static const std::vector<tk::com::DispMember<Empty>>& DispatchMembers() {
    static const std::vector<tk::com::DispMember<Empty>>& none = *new std::vector<tk::com::DispMember<Empty>>;
    return none;
  }
};

// Listening ends before the server does: the class's socket goes, the class
// is free for the next server, a connection that made no object is let go,
// one that holds an object is served on.
TEST_F(LocalServerTest, StoppingToListenFreesTheClassAndKeepsTheClients) {
  const CLSID classes[] = {CLSID_TestLocalCalc};
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(tk::com::CreateClassFactory(&tk::com::CreateComObjectFor<Empty>, &factory), S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(CLSID_TestLocalCalc, factory.Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie),
            S_OK);
  tk::com::LocalServer server;
  ASSERT_EQ(server.Listen(classes), S_OK);
  const int client = RawConnection();
  ASSERT_GE(client, 0);
  const std::vector<uint8_t> frame = CreationFrame();
  ASSERT_EQ(::send(client, frame.data(), frame.size(), MSG_NOSIGNAL), static_cast<ssize_t>(frame.size()));
  for (int i = 0; i < 500 && server.Connections() == 0; ++i) server.Pump(10);
  ASSERT_EQ(server.Connections(), 1);
  const int probe = RawConnection();
  ASSERT_GE(probe, 0);
  for (int i = 0; i < 50; ++i) server.Pump(0);

  server.StopListening();
  EXPECT_FALSE(std::filesystem::exists(SocketPath()));
  EXPECT_EQ(RawConnection(), -1);
  tk::com::LocalServer next;
  EXPECT_EQ(next.Listen(classes), S_OK) << "the class is still held";
  next.Close();
  // The probe is let go (end of file, or reset when it was never taken).
  char byte = 0;
  pollfd p{probe, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  EXPECT_LE(::recv(probe, &byte, 1, 0), 0);
  ::close(probe);
  EXPECT_EQ(server.Connections(), 1);
  ::close(client);
  server.Close();
  CoRevokeClassObject(cookie);
}

}  // namespace local_server_test
