// The monitor manager against a running controller: a reference chart
// compiled into its project with an instance data block, both copied into
// the controller's online folder, the controller simulator started on them
// as a process of its own, and the runtime block monitoring it through the
// monitor manager.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <thread>

#include "host/objbase/aut_ids.h"
#include "host/objbase/objbase.h"
#include "host/onlblock/onlblock.h"
#include "platform/ui/message_queue.h"
#include "runtime/online/monitor_manager.h"
#include "tests/runtime/compiled_chart.h"
#include "tests/support/child_process.h"

namespace online_monitor_test {

using namespace runtime_test;
using namespace tk::reference;
using qor::online::CLayout;

[[maybe_unused]] ::testing::Environment* const g_runtime_servers =
    ::testing::AddGlobalTestEnvironment(new RuntimeServers);

class CSink final : public tk::com::ComObject<ITqBlock_Events> {
 public:
  HRESULT ModelChanged() override { return S_OK; }
  HRESULT OnlineStateChanged() override {
    ++changes;
    return S_OK;
  }
  HRESULT TypedEvent(LONG type, LONG data1, LONG data2) override {
    typed.push_back({type, data1, data2});
    return S_OK;
  }
  bool HasError(uint32_t code) const {
    for (const auto& t : typed)
      if (t[0] == TEErrorEvent && static_cast<uint32_t>(t[1]) == code) return true;
    return false;
  }
  int changes = 0;
  std::vector<std::array<LONG, 3>> typed;
};

// The monitor managers made for the blocks; the test looks at the last.
qor::online::CTqMonitorManager* g_lastManager = nullptr;
HRESULT CreateManager(REFIID riid, void** ppv) {
  ComPtr<qor::online::CTqMonitorManager> made;
  HRESULT hr = tk::com::CreateComObject(&made);
  if (FAILED(hr)) return hr;
  g_lastManager = made.Get();
  return made->QueryInterface(riid, ppv);
}

// Any object: a host with an access-rights server grants no writes.
class CRights final : public tk::com::ComObject<IUnknown> {};

std::vector<uint8_t> Bytes(const uint8_t* list) { return std::vector<uint8_t>(list + 1, list + list[0]); }

class OnlineMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(compiled.db, nullptr);
    ASSERT_NO_FATAL_FAILURE(AddController());
    char pattern[] = "/tmp/tk_runtime_online_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    runtimeDir = pattern;
    setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
    socket = tk::onl::ProjectOnlinePath(tk::objbase::ProjectFile());
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(tk::com::CreateClassFactory(&CreateManager, &factory),
              S_OK);
    ASSERT_EQ(CoRegisterClassObject(CLSID_TqMonitorManager, factory.Get(), CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    block = NewBlock();
    ASSERT_EQ(OpenInstance(block.Get(), compiled.db), S_OK);
    sink = tk::com::MakeComObject<CSink>();
    ASSERT_EQ(block->FindConnectionPoint(ITqBlock_Events::iid, &point), S_OK);
    ASSERT_EQ(point->Advise(sink->GetUnknown(), &sinkCookie), S_OK);
  }
  void TearDown() override {
    if (point) point->Unadvise(sinkCookie);
    if (block) block->Monitor(TqStopMonitoring);
    block = nullptr;
    tk::testing::KillChild(controller);
    CoRevokeClassObject(cookie);
    std::error_code ec;
    std::filesystem::remove_all(runtimeDir, ec);
    unsetenv("XDG_RUNTIME_DIR");
  }

  // A CPU module with its online folder, as the host links them, and the
  // function block and its instance data block copied into the folder.
  void AddController() {
    CReferenceProject& project = compiled.built.Project();
    HAUTOBJ program = project.GetProgramObject();
    HAUTOBJ blocks = project.GetContainerObject();
    HAUTARRAY parents = AUTObjectArrayCreate();
    ASSERT_EQ(AUTGetLinkedObjects(program, AUT_LINK_PARENT, 0, parents), AUT_OK);
    HAUTOBJ root = AUTObjectArrayGetAt(parents, 0);
    AUTObjectArrayDelete(parents);
    HAUTOBJ module = AUTCreateWithName(AUT_TYPE_CPU_MODULE, root, "CPU", 0);
    online = AUTCreateWithName(AUT_TYPE_ONLINE_CONTAINER, module, "Blocks", 0);
    ASSERT_NE(online, nullptr);
    const int id = AUTGetObjectID(module);
    const unsigned char ref[4] = {static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8),
                                  static_cast<unsigned char>(id >> 16), static_cast<unsigned char>(id >> 24)};
    ASSERT_EQ(AUTSetLongBinaryAttribute(program, AUT_ATTR_PROGRAM_REF, ref, 4), AUT_OK);
    ASSERT_EQ(AUTCreateLink(program, blocks, AUT_LINK_BLOCK_FOLDER), AUT_OK);
    ASSERT_EQ(AUTCreateLink(blocks, program, AUT_LINK_PROGRAM_OF), AUT_OK);
    ASSERT_EQ(AUTCreateLink(module, online, AUT_LINK_UNIT), AUT_OK);
    ASSERT_EQ(AUTCreateLink(online, module, AUT_LINK_CPU), AUT_OK);
    // The blocks carry the time stamp of their compile.
    const unsigned char stamp[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(AUTSetTimestampAttribute(compiled.db, AUT_ATTR_CODE_STAMP, stamp), AUT_OK);
    ASSERT_NE(AUTCopyObject(project.GetBlockObject(), online, 1), nullptr);
    onlineDb = AUTCopyObject(compiled.db, online, 1);
    ASSERT_NE(onlineDb, nullptr);
  }

  void StartController() {
    controller = tk::testing::StartChild({OVRIN_PROGRAM, "--project", tk::objbase::ProjectFile(), "plc", "serve",
                                          "FB1/DB900", "--socket", socket, "--cycle", "5"});
    ASSERT_GT(controller, 0);
    for (int i = 0; i < 200 && tk::onl::Connection::Open(socket, probe, nullptr); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(probe) << "the controller does not answer on " << socket;
  }
  void Set(const std::string& assignment) {
    ASSERT_EQ(0, tk::testing::RunProgram({OVRIN_PROGRAM, "plc", "set", "--socket", socket, assignment}))
        << assignment;
  }

  // One pass of the client: the block polls its monitor manager, then the
  // messages (answers, job completions) are delivered.
  void Pump() {
    block->OnIdle();
    SendMessage(block->Window(), WM_TIMER, qor::kTimerMonitor, 0);
    SendMessage(block->Window(), WM_TIMER, qor::kTimerErrors, 0);
    MSG msg;
    while (tk::ui::ThreadQueue().Peek(msg)) tk::ui::CMessageQueue::Dispatch(msg);
  }
  bool Until(const std::function<bool()>& done) {
    for (int i = 0; i < 300; ++i) {
      Pump();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // The controller's instance data block and its layout.
  std::vector<uint8_t> ControllerData(CLayout& layout) {
    std::vector<uint8_t> data;
    EXPECT_EQ(probe->ReadDataBlock(900, data), 0u);
    EXPECT_EQ(layout.Decode(data.data(), data.size()), 0);
    layout.ComputeOffsets();
    return data;
  }
  std::vector<uint8_t> ControllerList(uint32_t CLayout::*area) {
    CLayout layout;
    std::vector<uint8_t> data = ControllerData(layout);
    return Bytes(&data[layout.*area]);
  }
  // The steps the block shows active, and its valid transitions.
  std::vector<uint8_t> Shown(bool steps) {
    std::vector<uint8_t> ids;
    for (LONG id = 1; id <= 4; ++id) {
      if (steps) {
        ComPtr<ITqStep> s;
        LONG state = 0;
        if (block->GetStepByID(id, &s) == S_OK) s->get_StepStateFlags(&state);
        if (state & StateActive) ids.push_back(static_cast<uint8_t>(id));
      } else {
        ComPtr<ITqTransition> t;
        VARIANT_BOOL valid = VARIANT_FALSE;
        if (block->GetTransitionByID(id, &t) == S_OK) t->get_IsTransitionStateValid(&valid);
        if (valid) ids.push_back(static_cast<uint8_t>(id));
      }
    }
    return ids;
  }
  static std::vector<uint8_t> SortedIds(std::vector<uint8_t> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
  bool ShowsActive(std::vector<uint8_t> ids) {
    return Shown(true) == ids && SortedIds(ControllerList(&CLayout::activeSteps)) == ids &&
           Shown(false) == SortedIds(ControllerList(&CLayout::validTransitions));
  }
  LONG Mode() {
    LONG mode = -1;
    block->get_TqMode(&mode);
    return mode;
  }
  // The block holds the last manager the class object made.
  qor::online::CTqMonitorManager* Manager() { return g_lastManager; }

  CCompiledChart compiled{*FindReferenceChart("linear"), 0, true};
  HAUTOBJ online = nullptr, onlineDb = nullptr;
  std::string runtimeDir, socket;
  pid_t controller = 0;
  std::unique_ptr<tk::onl::Connection> probe;
  DWORD cookie = 0, sinkCookie = 0;
  ComPtr<qor::CTqBlock> block;
  ComPtr<CSink> sink;
  ComPtr<IConnectionPoint> point;
};

TEST_F(OnlineMonitorTest, TheBlockFollowsTheRunningSequence) {
  ASSERT_NO_FATAL_FAILURE(StartController());
  ASSERT_EQ(block->Monitor(TqCyclic), S_OK);
  ASSERT_TRUE(Until([&] { return ShowsActive({1}); }));
  // Each transition's input moves the sequence on by one step; the block
  // shows what the controller's instance data say, step by step.
  for (int t = 0; t < 4; ++t) {
    ASSERT_NO_FATAL_FAILURE(Set("E0." + std::to_string(t) + "=1"));
    const uint8_t next = static_cast<uint8_t>(t == 3 ? 1 : t + 2);
    ASSERT_TRUE(Until([&] { return ShowsActive({next}); })) << "after transition " << t + 1;
    ASSERT_NO_FATAL_FAILURE(Set("E0." + std::to_string(t) + "=0"));
  }
  EXPECT_EQ(Mode(), TqModeAuto);
}

}  // namespace online_monitor_test
