// The shared operating mode of a controller against a running controller
// (the simulator's server on a thread of the test): documents of one
// controller share one mode with one pair of CPU jobs, the last one to
// leave closes it, and a lost controller shows every document as
// disconnected. The CPU state display chooses its state and paints both
// panes from what the document and its proxy say.
#include "online/cpu_mode.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/cpu/plc_server.h"
#include "host/onlblock/onlblock.h"
#include "online/cpu_state.h"

namespace cpu_mode_test {

// A controller with an empty program, serving on a private socket.
class Controller {
 public:
  explicit Controller(const std::string& socket) : m_socket(socket) {
    tk::cpu::ServerOptions options;
    options.socket_path = socket;
    options.cycle_ms = 5;
    options.download = [](std::string&) {
      auto cpu = std::make_unique<tk::cpu::Cpu>();
      cpu->Start();
      return cpu;
    };
    options.should_stop = [this] { return m_stop.load(); };
    options.listening = [this] { m_listening = true; };
    m_thread = std::thread([this, options] {
      std::string problem;
      m_cpu.Start();
      tk::cpu::Serve(m_cpu, options, problem);
    });
    for (int i = 0; i < 400 && !m_listening; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~Controller() { Stop(); }
  void Stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }
  // The operating state as `ovrin plc run|halt` sets it.
  bool SetRun(bool run) {
    std::unique_ptr<tk::onl::Connection> c;
    return tk::onl::Connection::Open(m_socket, c, nullptr) == 0 && c->SetRun(run) == 0;
  }
  bool IsListening() const { return m_listening; }

 private:
  std::string m_socket;
  tk::cpu::Cpu m_cpu;
  std::atomic<bool> m_stop{false}, m_listening{false};
  std::thread m_thread;
};

class CpuModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/cpu_mode_test_XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(pattern));
    m_dir = pattern;
    ASSERT_EQ(0, ::mkdir((m_dir + "/run").c_str(), 0700));
    socket = m_dir + "/run/plc.sock";
  }
  void TearDown() override {
    controller.reset();
    std::filesystem::remove_all(m_dir);
  }
  void StartController() {
    controller = std::make_unique<Controller>(socket);
    ASSERT_TRUE(controller->IsListening());
  }
  // Passes of the documents' status timer until the state job's question
  // to the controller was answered: the CPU jobs look at the controller.
  void Pass() {
    CJobManager& jobs = CJobManager::Instance();
    for (int i = 0; i < 5000; ++i) {
      jobs.DeliverMessages();
      jobs.RunPendingJobs();
      CRealCPUMode* mode = CCPUModeManager::Instance().FindMode(socket);
      if (i > 0 && (!mode || !mode->GetStateJob().IsAsking())) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "the controller's state never came";
  }

  std::string socket;
  std::unique_ptr<Controller> controller;

 private:
  std::string m_dir;
};

TEST_F(CpuModeTest, TwoDocumentsOfOneControllerShareOneModeUntilTheLastLeaves) {
  ASSERT_NO_FATAL_FAILURE(StartController());
  CCPUModeManager& modes = CCPUModeManager::Instance();
  CJobManager& jobs = CJobManager::Instance();
  const size_t runningBefore = jobs.RunningCount();
  auto first = std::make_unique<CCPUModeProxy>();
  auto second = std::make_unique<CCPUModeProxy>();
  ASSERT_TRUE(first->Attach(socket));
  // The same controller written another way is the same controller.
  ASSERT_TRUE(second->Attach(std::filesystem::path(socket).parent_path().string() + "/./plc.sock"));
  ASSERT_EQ(1u, modes.ModeCount());
  CRealCPUMode* mode = modes.FindMode(socket);
  ASSERT_NE(nullptr, mode);
  EXPECT_EQ(mode, first->GetMode());
  EXPECT_EQ(mode, second->GetMode());
  EXPECT_EQ(2, mode->GetProxyCount());
  // One state job and one force job on one connection: the controller
  // keeps a force list, which is empty.
  EXPECT_EQ(runningBefore + 2, jobs.RunningCount());
  EXPECT_NE(nullptr, mode->GetStateJob().GetConnection());
  EXPECT_EQ(mode->GetStateJob().GetConnection(), mode->GetForceJob().GetConnection());
  EXPECT_TRUE(first->IsForceSupported());
  DWORD force[3] = {7, 7, 7};
  EXPECT_TRUE(first->GetForceState(force));
  EXPECT_EQ(0u, force[0]);
  EXPECT_TRUE(first->RefreshForceState());
  EXPECT_TRUE(first->StartForce(1));
  EXPECT_TRUE(first->StopForce());
  EXPECT_FALSE(first->IsForceActive());
  // An input forced from elsewhere: the refresh asks without waiting for
  // the answer, which the next passes take.
  auto forceInput = [&](int value) {
    std::unique_ptr<tk::onl::Connection> c;
    return tk::onl::Connection::Open(socket, c, nullptr) == 0 && c->Force(0, 1, value) == 0;
  };
  ASSERT_TRUE(forceInput(1));
  EXPECT_TRUE(first->RefreshForceState());
  EXPECT_FALSE(first->IsForceActive()) << "the refresh waited for the controller's answer";
  for (int i = 0; i < 50 && !first->IsForceActive(); ++i) Pass();
  EXPECT_TRUE(first->IsForceActive());
  ASSERT_TRUE(forceInput(-1));
  EXPECT_TRUE(first->RefreshForceState());
  for (int i = 0; i < 50 && first->IsForceActive(); ++i) Pass();
  EXPECT_FALSE(first->IsForceActive());

  EXPECT_EQ(kCpuStateRun, first->GetCPUState());
  ASSERT_TRUE(controller->SetRun(false));
  Pass();
  EXPECT_EQ(kCpuStateStop, second->GetCPUState()) << "both read the one state job";
  ASSERT_TRUE(controller->SetRun(true));
  EXPECT_TRUE(first->RefreshCPUState());
  EXPECT_EQ(kCpuStateRun, second->GetCPUState());

  // One document closes: the other keeps the jobs running.
  first.reset();
  EXPECT_EQ(mode, modes.FindMode(socket));
  EXPECT_EQ(1, mode->GetProxyCount());
  EXPECT_EQ(runningBefore + 2, jobs.RunningCount());
  Pass();
  EXPECT_EQ(kCpuStateRun, second->GetCPUState());
  EXPECT_TRUE(second->IsConnected());
  // The last one leaves: the jobs stop and the connection closes.
  EXPECT_TRUE(second->Detach());
  EXPECT_EQ(0u, modes.ModeCount());
  EXPECT_EQ(runningBefore, jobs.RunningCount());
  EXPECT_FALSE(second->HasMode());
  EXPECT_FALSE(second->Detach()) << "detached already";
}

TEST_F(CpuModeTest, ALostControllerShowsEveryDocumentDisconnected) {
  ASSERT_NO_FATAL_FAILURE(StartController());
  CCPUModeProxy first, second, copy;
  ASSERT_TRUE(first.Attach(socket));
  ASSERT_TRUE(second.Attach(socket));
  copy.Assign(first);
  ASSERT_EQ(3, first.GetMode()->GetProxyCount());
  controller->Stop();
  Pass();
  for (CCPUModeProxy* proxy : {&first, &second, &copy}) {
    EXPECT_FALSE(proxy->IsConnected());
    EXPECT_FALSE(proxy->HasMode());
  }
  EXPECT_EQ(0u, CCPUModeManager::Instance().ModeCount()) << "the last proxy took the mode with it";
  // A later attach clears the mark, even when it finds no controller.
  EXPECT_FALSE(first.Attach(socket));
  EXPECT_TRUE(first.IsConnected());
  // A document that finds its controller gone declares it lost for all.
  StartController();
  ASSERT_TRUE(first.Attach(socket));
  ASSERT_TRUE(second.Attach(socket));
  first.ConnectionLost();
  EXPECT_FALSE(first.IsConnected());
  EXPECT_FALSE(second.IsConnected());
  EXPECT_FALSE(second.HasMode());
  second.Detach();
  EXPECT_TRUE(second.IsConnected());

  // The controller goes and comes back before anyone looked: a document
  // attaching now gets a new mode, the one attached before lost its own.
  ASSERT_TRUE(first.Attach(socket));
  controller.reset();
  StartController();
  ASSERT_TRUE(second.Attach(socket));
  EXPECT_FALSE(first.IsConnected());
  EXPECT_FALSE(first.HasMode());
  EXPECT_EQ(1, second.GetMode()->GetProxyCount());
  EXPECT_EQ(kCpuStateRun, second.GetCPUState());
}

TEST_F(CpuModeTest, NoControllerNoMode) {
  CCPUModeProxy proxy;
  EXPECT_FALSE(proxy.Attach(socket));
  EXPECT_FALSE(proxy.Attach(""));
  EXPECT_FALSE(proxy.HasMode());
  EXPECT_TRUE(proxy.IsConnected());
  CCpuInfo info;
  EXPECT_FALSE(proxy.GetCPUInfo(info));
  EXPECT_EQ(kCpuStateOnline, proxy.GetCPUState());
  EXPECT_FALSE(proxy.RefreshCPUState());
}

// ---- the CPU state display ------------------------------------------------------------

// The calls a state made on a pane, in order.
class RecordingPane : public CTTStatusCmdUI {
 public:
  void Enable(BOOL enable) override { Add("enable " + std::to_string(enable)); }
  void SetText(UINT id) override { Add("text " + std::to_string(id)); }
  void SetToolTip(UINT id) override { Add("tip " + std::to_string(id)); }
  void SetColors(COLORREF text, COLORREF back) override {
    Add("colours " + Colour(text) + " " + Colour(back));
  }
  void SetImage(int image) override { Add("image " + std::to_string(image)); }
  void ModifyFlags(DWORD remove, DWORD add) override {
    Add("flags -" + std::to_string(remove) + " +" + std::to_string(add));
  }
  void SetHighlight(int mode, COLORREF colour) override {
    Add("highlight " + std::to_string(mode) + " " + Colour(colour));
  }
  void SetBarState(BOOL active) override { Add("bar " + std::to_string(active)); }
  std::string calls;

 private:
  static std::string Colour(COLORREF c) {
    switch (c) {
      case kPaneBtnText:
        return "btntext";
      case kPaneActiveBorder:
        return "border";
      case kPaneRed:
        return "red";
      case kPaneYellow:
        return "yellow";
      case kPaneGreen:
        return "green";
      case kPaneCyan:
        return "cyan";
      case kPaneWhite:
        return "white";
      default:
        return std::to_string(c);
    }
  }
  void Add(const std::string& call) { calls += (calls.empty() ? "" : "; ") + call; }
};

class StateDoc : public ICpuStateDocument {
 public:
  bool IsBlockOnline() override { return online; }
  bool IsStatusDisplayOn() override { return display; }
  CCPUModeProxy& GetCpuModeProxy() override { return proxy; }
  int GetCpuModeState() override { return modeState; }
  bool online = false, display = false;
  int modeState = 0;
  CCPUModeProxy proxy;
};

TEST_F(CpuModeTest, TheStateFollowsTheDocumentAndItsController) {
  ASSERT_NO_FATAL_FAILURE(StartController());
  StateDoc doc;
  EXPECT_EQ(&CCPUStateOffline::Instance(), &CCPUState::Select(doc));
  doc.display = true;
  EXPECT_EQ(&CCPUStateOnline::Instance(), &CCPUState::Select(doc)) << "online without a mode";
  ASSERT_TRUE(doc.proxy.Attach(socket));
  EXPECT_EQ(&CCPUStateRunChain::Instance(), &CCPUState::Select(doc));
  doc.display = false;
  EXPECT_EQ(&CCPUStateOffline::Instance(), &CCPUState::Select(doc));
  doc.online = true;
  EXPECT_EQ(&CCPUStateRunCPU::Instance(), &CCPUState::Select(doc)) << "an online block without the display";
  ASSERT_TRUE(controller->SetRun(false));
  ASSERT_TRUE(doc.proxy.RefreshCPUState());
  EXPECT_EQ(&CCPUStateStop::Instance(), &CCPUState::Select(doc));
  // The controller goes: disconnected, also once the display is off.
  doc.online = false;
  controller->Stop();
  Pass();
  EXPECT_EQ(&CCPUStateDisconnected::Instance(), &CCPUState::Select(doc));
  doc.proxy.Detach();
  EXPECT_EQ(&CCPUStateOffline::Instance(), &CCPUState::Select(doc));
}

TEST(CpuStateDisplay, EachStatePaintsBothPanes) {
  struct Case {
    CCPUState& state;
    int modeState;
    bool display;
    const char* text;
    const char* image;
  };
  const Case cases[] = {
      {CCPUStateOffline::Instance(), 0, false,
       "text 50047; enable 0; highlight 0 green; bar 0; flags -65536 +0; colours btntext border; tip 50055",
       "image 3; enable 1; tip 50055"},
      {CCPUStateStop::Instance(), 0, false,
       "text 50066; enable 0; highlight 0 green; bar 0; colours white red; flags -0 +65536; tip 50057",
       "image 1; enable 1; tip 50057"},
      {CCPUStateStart::Instance(), 0, false,
       "text 50068; enable 0; highlight 0 green; bar 0; colours btntext border; flags -0 +65536; tip 50057",
       "image 3; enable 1; tip 50057"},
      {CCPUStateHalt::Instance(), 0, false,
       "text 50067; enable 0; highlight 0 green; bar 0; colours btntext yellow; flags -0 +65536; tip 50057",
       "image 4; enable 1; tip 50057"},
      {CCPUStateDisconnected::Instance(), 0, false,
       "text 50071; enable 0; highlight 0 green; bar 0; colours btntext white; flags -0 +65536; tip 50072",
       "image 5; enable 1; tip 50072"},
      {CCPUStateDefect::Instance(), 0, false,
       "text 50073; enable 0; highlight 0 green; bar 0; colours btntext white; flags -0 +65536; tip 50057",
       "image 5; enable 1; tip 50057"},
      {CCPUStateRunCPU::Instance(), 0, false,
       "text 50048; enable 0; highlight 0 green; bar 0; colours btntext green; flags -0 +65536; tip 50057",
       "image 0; enable 1; tip 50057"},
      // Online without the display, or with sequencer state 6: no sequencer text.
      {CCPUStateOnline::Instance(), 0, false,
       "flags -0 +65536; colours btntext cyan; enable 0; highlight 0 green; bar 0; text 50069; tip 50070",
       "image 2; enable 1; tip 50070"},
      {CCPUStateOnline::Instance(), 2, true,
       "flags -0 +65536; highlight -1 cyan; colours btntext border; enable 1; bar 1; text 50050; tip 50070",
       "image 2; enable 1; tip 50070"},
      {CCPUStateOnline::Instance(), 0, true,
       "flags -0 +65536; highlight -1 cyan; colours btntext border; enable 1; bar 1; text 50069; tip 50070",
       "image 2; enable 1; tip 50070"},
      {CCPUStateRunChain::Instance(), 1, true,
       "tip 50056; flags -0 +65536; text 50049; highlight -1 green; colours btntext border; enable 1; bar 1",
       "tip 50056; image 0; enable 1"},
      {CCPUStateRunChain::Instance(), 7, true,
       "tip 50056; flags -0 +65536; text 50054; highlight -1 green; colours btntext border; enable 1; bar 1",
       "tip 50056; image 0; enable 1"},
      // Sequencer state 6: both panes the RUN text.
      {CCPUStateRunChain::Instance(), 6, true,
       "colours btntext green; enable 0; highlight 0 green; bar 0; text 50048; tip 50056",
       "colours btntext green; enable 0; highlight 0 green; bar 0; text 50048; tip 50056"},
  };
  for (const Case& c : cases) {
    StateDoc doc;
    doc.display = c.display;
    doc.modeState = c.modeState;
    RecordingPane text, image;
    c.state.Show(doc, text, false);
    c.state.Show(doc, image, true);
    EXPECT_EQ(c.text, text.calls) << c.text;
    EXPECT_EQ(c.image, image.calls) << c.image;
  }
}

}  // namespace cpu_mode_test
