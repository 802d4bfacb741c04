// The editor's automation object as a client reaches it: frames on the local
// server's socket (create the object, names to ids, calls with their
// arguments), and in them the verbs, options and numbers of the host's
// requests. The editor application holds documents that only take their
// block link, in a project with blocks of both format versions and a block
// of another language.
//
// The first byte chooses how the rest is sent: as frames, each a 16-bit
// length and that many bytes (the length prefix is put in front), or as it
// stands. Whatever arrives, the server answers with whole frames, never more
// answers than requests, and ends the connection when the client has gone.
//
// Option strings name the make result file; a path from the input could
// name any file, so every "/" (as UTF-16) sent becomes "_" and the relative
// names land in the scratch folder, the working directory of the target.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/doc/doc_app.h"
#include "app/tkeditor/auto_doc.h"
#include "app/tkeditor/editor_app.h"
#include "fuzz/fuzz_support.h"
#include "host/objbase/aut.h"
#include "host/objbase/aut_ids.h"
#include "model/block.h"
#include "model/step.h"
#include "model/transition.h"
#include "platform/com/activation.h"
#include "platform/com/local_server.h"
#include "platform/registry/store.h"

namespace {

using tkfuzz::Require;

constexpr GUID kAutomationClsid = tk::com::MakeGuid(CTqEditorApp::kAutomationClsid);
constexpr std::uint32_t kMaxFrame = 16u << 20;  // what the server reads at most
constexpr int kMaxFrames = 64;

// A document that takes its block link and shows a chart of its own (three
// steps and transitions in a chain, each with its number and name), so that
// the scripted lines find steps, transitions and actions to work on; it is
// never stored.
class CLinkOnlyDoc : public CTqDoc {
 public:
  void CreateCpuLink() override {}
  void CreateCompiler() override {}
  void CreateRecompiler() override {}
  BOOL OpenBlock(std::unique_ptr<CBlockLink> link, int) override {
    AttachBlockLink(std::move(link));
    BuildChart();
    return TRUE;
  }
  BOOL Save() override { return FALSE; }

 private:
  template <class Node>
  static void Name(Node* node, int number, const char* letter) {
    Require(node != nullptr && node->SetNumber(number, FALSE), "number a node of the chart");
    node->SetNameUnchecked(letter + std::to_string(number));
  }
  void BuildChart() {
    CBlock& block = *GetBlock();
    auto* first = block.Create<CStep>(this, nullptr, nullptr, 1);
    first->m_initial = TRUE;
    block.AddChain(first);
    CNode* above = first;
    for (int n = 1; n <= 3; ++n) {
      auto* step = n == 1 ? first : dynamic_cast<CStep*>(above->AppendSuccessor());
      Name(step, n, "S");
      auto* transition = dynamic_cast<CTransition*>(step->AppendSuccessor());
      Name(transition, n, "T");
      above = transition;
    }
  }
};

class CHeadlessWindows : public IAppWindows {
 public:
  bool CreateMainFrame(int) override { return true; }
  long MainWindowHandle() override { return 0; }
  void SetPlacement(const WINDOWPLACEMENT&) override {}
  void ShowMainWindow(int) override {}
  bool IsMainWindowMinimised() override { return false; }
  void BringMainWindowToFront(int) override {}
  void MessageBox(const std::string&) override {}
  void ActivateDocumentFrame(CTqDoc&) override {}
};

struct Server {
  CTqEditorApp* app = nullptr;
  tk::com::LocalServer* server = nullptr;
  std::string socket;
  std::filesystem::path work;  // the working directory
};

HAUTOBJ Block(int type, HAUTOBJ folder, int number, int format) {
  const std::string name = (type == AUT_TYPE_DB ? "DB" : "FB") + std::to_string(number);
  HAUTOBJ b = AUTCreateWithName(type, folder, name.c_str(), 0);
  Require(b != nullptr, "make a block");
  AUTSetShortAttribute(b, AUT_ATTR_BLOCK_NUMBER, static_cast<short>(number));
  AUTSetStringAttribute(b, AUT_ATTR_NUMBER_TEXT, ("0000" + std::to_string(number)).c_str());
  AUTSetLongAttribute(b, AUT_ATTR_FORMAT, format);
  return b;
}

// The project, the application with its two templates, and the automation
// object served on its socket; made once, never destroyed.
const Server& Serve() {
  static Server* s = [] {
    const std::filesystem::path& scratch = tkfuzz::ScratchDir("automation");
    ::setenv("TK_REGISTRY", (scratch / "registry.db").c_str(), 1);
    tk::registry::UseDefaultStore(tk::registry::Store::OpenImage(""));
    const std::filesystem::path sockets = scratch / "com";
    ::mkdir(sockets.c_str(), 0700);
    ::setenv("TK_COM_RUNTIME_DIR", sockets.c_str(), 1);
    // Relative result file names land here.
    const std::filesystem::path work = scratch / "work";
    ::mkdir(work.c_str(), 0700);
    Require(::chdir(work.c_str()) == 0, "enter the scratch folder");

    Require(AUTOpenProject((scratch / "plant.tkp").c_str(), AUT_OPEN_CREATE) == AUT_OK, "make the project");
    for (int group = 0; group < 3; ++group)
      for (int kind = 0; kind < 3; ++kind) AUTSetErrMode(group, kind, AUT_ERRMODE_QUIET);
    AUTSetActiveTraceBuffer(AUTCreateTraceBuffer(0, 0));
    HAUTOBJ project = AUTCreateWithName(AUT_TYPE_PROJECT, nullptr, "Plant", 0);
    HAUTOBJ program = AUTCreateWithName(AUT_TYPE_PROGRAM, project, "Program", 0);
    HAUTOBJ blocks = AUTCreateWithName(AUT_TYPE_OFFLINE_CONTAINER, program, "Blocks", 0);
    Require(blocks && AUTCreateLink(program, blocks, AUT_LINK_BLOCK_FOLDER) == AUT_OK,
            "make the block folder");
    Block(AUT_TYPE_FB, blocks, 5, 3);
    Block(AUT_TYPE_FB, blocks, 6, 2);
    HAUTOBJ other = Block(AUT_TYPE_DB, blocks, 7, 3);
    AUTSetStringAttribute(other, AUT_ATTR_LANGUAGE, "STL");

    auto* made = new Server;
    made->work = work;
    made->app = new CTqEditorApp(*new CHeadlessWindows);
    for (int i = 0; i < 2; ++i)
      made->app->AddDocTemplate(std::make_unique<CMyDocTemplate>(
          131, 0, [] { return std::make_unique<CLinkOnlyDoc>(); }, CMyDocTemplate::kOverView));
    SetTqEditorApp(made->app);

    tk::com::ComPtr<IClassFactory> factory;
    DWORD cookie = 0;
    Require(SUCCEEDED(CreateAutoDocFactory(&factory)) &&
                SUCCEEDED(CoRegisterClassObject(kAutomationClsid, factory.Get(), CLSCTX_LOCAL_SERVER,
                                                REGCLS_MULTIPLEUSE, &cookie)),
            "register the automation object");
    made->server = new tk::com::LocalServer;
    const CLSID classes[] = {kAutomationClsid};
    Require(SUCCEEDED(made->server->Listen(classes)), "listen");
    Require(SUCCEEDED(tk::com::LocalServerSocketPath(kAutomationClsid, &made->socket)), "the socket's path");
    return made;
  }();
  return *s;
}

int Connect(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  Require(path.size() < sizeof addr.sun_path, "a short socket path");
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  Require(fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0,
          "connect to the server");
  return fd;
}

// No "/" reaches the server as a UTF-16 unit.
void WithoutSlashes(std::string& bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == '/' && bytes[i + 1] == '\0') bytes[i] = '_';
}

// What the client sends, and how many requests it holds (-1: unknown).
std::string Outgoing(tkfuzz::Input& in, int& requests) {
  const bool raw = in.Byte() & 1;
  if (raw) {
    std::string bytes(in.Rest());
    WithoutSlashes(bytes);
    requests = -1;
    return bytes;
  }
  std::string out;
  requests = 0;
  while (!in.Empty() && requests < kMaxFrames) {
    std::string payload(in.Bytes(in.Word()));
    WithoutSlashes(payload);
    const auto n = static_cast<std::uint32_t>(payload.size());
    out.append(reinterpret_cast<const char*>(&n), 4);
    out += payload;
    ++requests;
  }
  return out;
}

// The answers: whole frames, counted; false when the last one is cut.
bool CountFrames(const std::string& bytes, int& frames) {
  frames = 0;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::uint32_t n = 0;
    if (bytes.size() - at < 4) return false;
    std::memcpy(&n, bytes.data() + at, 4);
    if (n > kMaxFrame || bytes.size() - at - 4 < n) return false;
    at += 4 + n;
    ++frames;
  }
  return true;
}

// Every document a request left open is closed and every result file
// removed, so that each input starts from the same application.
void StartAgain(const Server& s) {
  for (CTqDoc* doc : s.app->Documents()) s.app->RemoveDocument(doc);
  s.app->ReleaseClosedDocuments();
  DocApp() = CDocAppState{};
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(s.work, ec))
    std::filesystem::remove_all(entry, ec);
}

}  // namespace

// The target works in its scratch folder: paths it is given stay valid.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  tkfuzz::AbsolutePaths(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Server& s = Serve();
  tkfuzz::Input in(data, size);
  int requests = 0;
  const std::string out = Outgoing(in, requests);

  const int fd = Connect(s.socket);
  std::string answers;
  std::size_t sent = 0;
  bool shut = false, closed = false;
  for (long round = 0; !closed; ++round) {
    Require(round < 1000000, "the server ends the connection");
    if (sent < out.size()) {
      const ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        sent = out.size();  // the server has gone: nothing more reaches it
      }
    }
    if (sent == out.size() && !shut) {
      ::shutdown(fd, SHUT_WR);
      shut = true;
    }
    s.server->Pump(0);
    for (;;) {
      char buffer[4096];
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) {
        answers.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      if (n == 0 || (errno != EAGAIN && errno != EINTR)) closed = true;
      break;
    }
  }
  ::close(fd);
  int frames = 0;
  Require(CountFrames(answers, frames), "answers are whole frames");
  if (requests >= 0) Require(frames <= requests, "no more answers than requests");
  Require(s.server->Connections() == 0, "the connection has ended");
  StartAgain(s);
  return 0;
}
