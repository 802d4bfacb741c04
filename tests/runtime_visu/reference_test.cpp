// The control on compiled reference charts of a project, opened by the
// host's object numbers as a container would: drawn to PNG, monitored on
// the block's simulations, and told of the controller's errors.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/com/connection.h"
#include "platform/draw/targets.h"
#include "platform/ui/message_queue.h"
#include "tests/runtime/compiled_chart.h"
#include "tests/runtime_visu/visu_fixture.h"

namespace visu_reference_test {

using namespace runtime_test;
using qor::visu::CTakroVisu;

// The recompiler (through the servers of the block tests) and the block
// object by class id, as the control creates it.
class VisuServers : public RuntimeServers {
 public:
  void SetUp() override {
    RuntimeServers::SetUp();
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(tk::com::CreateClassFactory(&tk::com::CreateComObjectFor<qor::CTqBlock>, &factory), S_OK);
    ASSERT_EQ(CoRegisterClassObject(CLSID_TqBlock, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                    &cookie_),
              S_OK);
  }
  void TearDown() override {
    CoRevokeClassObject(cookie_);
    RuntimeServers::TearDown();
  }

 private:
  DWORD cookie_ = 0;
};

[[maybe_unused]] ::testing::Environment* const g_visu_servers =
    ::testing::AddGlobalTestEnvironment(new VisuServers);

HRESULT Display(CTakroVisu& control, HAUTOBJ db) {
  return control.DisplayObject(AUTGetObjectType(db), AUTGetObjectID(db), AUTGetUnitType(db), AUTGetUnitID(db),
                               AUTGetEnvType(db), AUTGetEnvID(db));
}

// Draws the whole chart at the control's zoom into an image; writes it
// under the build's artefacts when `name` is given.
std::unique_ptr<CImageDC> Render(CTakroVisu& control, const std::string& name) {
  const CSize range = control.ScrollRange();
  auto dc = std::make_unique<CImageDC>(std::max<int>(range.cx, 50), std::max<int>(range.cy, 50));
  const CRect bounds(0, 0, std::max<int>(range.cx, 50), std::max<int>(range.cy, 50));
  control.Draw(dc.get(), &bounds);
  if (!name.empty()) {
    const std::string dir = std::string(TK_ARTIFACTS_DIR) + "/runtime_visu";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(dc->WritePng(dir + "/" + name + ".png"));
  }
  return dc;
}

// The colour inside the box of the step figure with this number, above its texts.
COLORREF StepFill(CTakroVisu& control, CImageDC& dc, LONG number) {
  for (const auto& f : control.Chart()->Figures()) {
    if (f->ElementType() != tqStep) continue;
    ComPtr<ITqStep> step;
    f->Node()->QueryInterface(ITqStep::iid, step.PutVoid());
    LONG n = 0;
    step->get_StepNumber(&n);
    if (n != number) continue;
    const double k = 96.0 * control.Zoom() / 25400.0;
    return dc.GetPixel(static_cast<int>((f->X() + 200) * k), static_cast<int>((f->Y() + 12) * k));
  }
  return CDC::CLR_INVALID;
}

TEST(VisuReference, DisplaysCompiledChartsOfTheProject) {
  for (const char* name : {"linear", "branches", "jumps"}) {
    SCOPED_TRACE(name);
    CCompiledChart compiled(*FindReferenceChart(name));
    ASSERT_NE(compiled.db, nullptr) << compiled.built.Problem();
    ComPtr<CTakroVisu> control = tk::com::MakeComObject<CTakroVisu>();
    ASSERT_EQ(Display(*control, compiled.db), S_OK) << Refusal(compiled.db);
    ASSERT_TRUE(control->Chart());
    EXPECT_FALSE(control->Chart()->Figures().empty());
    auto dc = Render(*control, name);
    // Offline every step is filled with the step colour.
    EXPECT_EQ(StepFill(*control, *dc, 1), RGB(255, 255, 128));
    // Zooming in builds the chart again, larger.
    const CSize before = control->ScrollRange();
    control->ChangeZoom(TqZoomIn);
    EXPECT_GT(control->ScrollRange().cx, before.cx);
    control->putref_DisplayedBlock(nullptr);
  }
}

// A paint of a damaged area draws only the figures that may meet it, and
// shows there what drawing every figure shows, pixel for pixel.
TEST(VisuReference, APaintOfADamagedAreaShowsWhatDrawingEveryFigureShowsThere) {
  for (const char* name : {"branches", "jumps"}) {
    SCOPED_TRACE(name);
    CCompiledChart compiled(*FindReferenceChart(name));
    ASSERT_NE(compiled.db, nullptr) << compiled.built.Problem();
    ComPtr<CTakroVisu> control = tk::com::MakeComObject<CTakroVisu>();
    ASSERT_EQ(Display(*control, compiled.db), S_OK) << Refusal(compiled.db);
    const CSize range = control->ScrollRange();
    const int width = std::max<int>(range.cx, 50), height = std::max<int>(range.cy, 50);
    // The chart drawn as the control maps it, into the damage only.
    const auto draw = [&](const CRect& damage, bool cull) {
      auto dc = std::make_unique<CImageDC>(width, height);
      dc->IntersectClipRect(&damage);
      dc->SetMapMode(MM_ANISOTROPIC);
      dc->SetWindowExt(25400, 25400);
      dc->SetViewportExt(dc->GetDeviceCaps(LOGPIXELSX) * control->Zoom(), dc->GetDeviceCaps(LOGPIXELSY) * control->Zoom());
      CRect area = damage;
      dc->DPtoLP(&area);
      control->Chart()->Draw(*dc, control->Tools(), CRect(0, 0, 0, 0), cull ? &area : nullptr);
      dc->SetMapMode(MM_TEXT);
      dc->SelectClipRgn(nullptr);
      return dc;
    };
    for (int i = 1; i < 10; ++i) {
      for (const CRect& damage : {CRect(width * i / 10, 0, width * i / 10 + 2, height),
                                  CRect(0, height * i / 10, width, height * i / 10 + 2)}) {
        const auto all = draw(damage, false), culled = draw(damage, true);
        int differing = 0;
        for (int y = damage.top; y < std::min<int>(height, damage.bottom); ++y)
          for (int x = damage.left; x < std::min<int>(width, damage.right); ++x)
            differing += all->GetPixel(x, y) != culled->GetPixel(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0) << damage.left << "," << damage.top << " " << damage.Width() << "x"
                                << damage.Height();
      }
    }
    control->putref_DisplayedBlock(nullptr);
  }
}

TEST(VisuReference, ShowsSimulatedStepChangesAndQueuesErrors) {
  CCompiledChart compiled(*FindReferenceChart("linear"));
  ASSERT_NE(compiled.db, nullptr);
  ComPtr<CTakroVisu> control = tk::com::MakeComObject<CTakroVisu>();
  ASSERT_EQ(Display(*control, compiled.db), S_OK);
  ComPtr<ITqBlock> block;
  ASSERT_EQ(control->get_DisplayedBlock(&block), S_OK);
  block->put_MonitorDelay(200);
  block->put_DebugLevel(DebugMonitor | DebugModify);
  ASSERT_EQ(control->Monitor(TqCyclic), S_OK);
  EXPECT_TRUE(control->Tools().monitoring);
  const HWND window = static_cast<qor::CTqBlock*>(block.Get())->Window();
  ASSERT_NE(window, 0u);
  auto tick = [&] { SendMessage(window, WM_TIMER, qor::kTimerMonitor, 0); };

  tick(), tick();
  auto first = Render(*control, "linear_monitor_1");
  EXPECT_EQ(StepFill(*control, *first, 2), RGB(0, 255, 0));
  EXPECT_EQ(StepFill(*control, *first, 3), RGB(255, 255, 255));
  tick(), tick();
  auto second = Render(*control, "linear_monitor_2");
  EXPECT_EQ(StepFill(*control, *second, 2), RGB(255, 255, 255));
  EXPECT_EQ(StepFill(*control, *second, 3), RGB(0, 255, 0));

  // An error the controller reports reaches the control's queue.
  block->put_MonitorEvent(MonitorEventErrorReport, 11, 12);
  tick();
  LONG num = 0, data = 0;
  ASSERT_EQ(control->GetLastError(&num, &data), S_OK);
  EXPECT_EQ(num, 11);
  EXPECT_EQ(data, 12);

  ASSERT_EQ(control->Monitor(TqStopMonitoring), S_OK);
  EXPECT_FALSE(control->Tools().monitoring);
  control->putref_DisplayedBlock(nullptr);
}

TEST(VisuReference, OpeningFailuresAreReported) {
  ComPtr<CTakroVisu> control = tk::com::MakeComObject<CTakroVisu>();
  EXPECT_NE(control->DisplayObject(1, 999999, 0, 0, 0, 0), S_OK);
  // The block exists but shows nothing.
  ComPtr<ITqBlock> block;
  ASSERT_EQ(control->get_DisplayedBlock(&block), S_OK);
  EXPECT_TRUE(block);
  EXPECT_EQ(control->ScrollRange(), CSize(0, 0));
  control->putref_DisplayedBlock(nullptr);
}

}  // namespace visu_reference_test
