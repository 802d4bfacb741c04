// The runtime visualisation control hosted in a container window, as an
// operator screen embeds it, showing the largest reference chart (250
// steps, 250 transitions) compiled into a project: one screen of it drawn
// again (the control's window invalidated and painted at once), at the
// standard zoom, at the top and in the middle of the chart. Needs a
// display (DISPLAY), as the windowed tests have one.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <gtest/gtest.h>  // the compiled charts come with the runtime tests' environment

#include <memory>

#include "platform/ui/control_host.h"
#include "platform/ui/frame.h"
#include "platform/ui/testing/ui_testing.h"
#include "runtime/block/block.h"
#include "runtime/include/qor_interfaces.h"
#include "runtime/include/qor_visu.h"
#include "tests/runtime/compiled_chart.h"

using namespace runtime_test;

namespace {

constexpr UINT kControlId = 7;

// The servers the block object and the recompiler need, the visualisation
// module registered, and the largest chart compiled with its data block.
struct Scene {
  Scene() { problem = Make(); }
  // The scene made; what is missing when it cannot be.
  std::string Make() {
    if (!registry.IsReady()) return "no registry";
    std::string serving;
    if (!ServeConditionClasses(serving)) return "no condition server: " + serving;
    ComPtr<IClassFactory> recompiler, blocks;
    if (FAILED(tk::com::CreateClassFactory(&tk::com::CreateComObjectFor<qor::recomp::CTqRecompiler>, &recompiler)) ||
        FAILED(CoRegisterClassObject(CLSID_TqRecompiler, recompiler.Get(), CLSCTX_INPROC_SERVER,
                                     REGCLS_MULTIPLEUSE, &recompilerCookie)) ||
        FAILED(tk::com::CreateClassFactory(&tk::com::CreateComObjectFor<qor::CTqBlock>, &blocks)) ||
        FAILED(CoRegisterClassObject(CLSID_TqBlock, blocks.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                     &blockCookie)))
      return "the runtime servers are not served";
    void* module = ::dlopen(QORVISU_MODULE, RTLD_NOW | RTLD_LOCAL);
    auto reg = module ? reinterpret_cast<HRESULT (*)()>(::dlsym(module, "DllRegisterServer")) : nullptr;
    if (!reg || reg() != S_OK) return "the visualisation module is not registered";
    if (!tk::ui::testing::ToolkitUp()) return "no display";
    compiled = std::make_unique<CCompiledChart>(*FindReferenceChart("largest"));
    if (compiled->db == nullptr) return "the largest chart is not compiled: " + compiled->built.Problem();
    block = tk::com::MakeComObject<qor::CTqBlock>();
    if (FAILED(OpenInstance(block.Get(), compiled->db))) return "the block does not open";
    if (!frame.Create("operator screen", CRect(0, 0, 1100, 900)) ||
        !host.Create(&frame, CRect(0, 0, 1080, 880), WS_CHILD | WS_VISIBLE, 1))
      return "no container";
    frame.ShowWindow(SW_SHOW);
    if (FAILED(host.CreateControl(kProgIdTakroVisu, CRect(0, 0, 1024, 768), kControlId)))
      return "the control is not made";
    visu = host.GetControlInterface<ITakroVisu2>(kControlId);
    if (!visu || FAILED(visu->putref_DisplayedBlock(block.Get()))) return "the control shows no block";
    tk::ui::testing::Pump();
    window = CWnd::FromHandle(host.GetControlWindow(kControlId));
    return window == nullptr ? "the control has no window" : "";
  }
  ~Scene() {
    if (visu) visu->putref_DisplayedBlock(nullptr);
    visu = nullptr;
    host.DestroyControl(kControlId);
    frame.DestroyWindow();
    tk::ui::testing::Pump();
    if (blockCookie) CoRevokeClassObject(blockCookie);
    if (recompilerCookie) CoRevokeClassObject(recompilerCookie);
  }

  CTemporaryRegistry registry;
  DWORD recompilerCookie = 0, blockCookie = 0;
  std::unique_ptr<CCompiledChart> compiled;
  ComPtr<qor::CTqBlock> block;
  CFrameWnd frame;
  CControlHost host;
  ComPtr<ITakroVisu2> visu;
  CWnd* window = nullptr;
  std::string problem;
};

// One screen of the chart drawn again: arg 0 at the top, 1 in the middle.
void BM_VisuRepaintOneScreen(benchmark::State& state) {
  Scene scene;
  if (!scene.problem.empty()) return state.SkipWithError(scene.problem.c_str());
  if (state.range(0) == 1) {
    SCROLLINFO bar{};
    scene.window->GetScrollInfo(SB_VERT, &bar);
    scene.window->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, (bar.nMax + 1) / 2), 0);
    tk::ui::testing::Pump();
  }
  for (auto _ : state) {
    scene.window->Invalidate(FALSE);
    scene.window->UpdateWindow();
  }
}

}  // namespace

BENCHMARK(BM_VisuRepaintOneScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
