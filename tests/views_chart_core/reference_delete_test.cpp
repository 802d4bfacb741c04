// A rubber band over what the chart view shows of a large reference chart
// at its smallest zoom, deleted and undone through the document's undo
// history: the chart comes back as it was, byte for byte.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "graphics/figures.h"
#include "tests/edit/cmd_struct_support.h"
#include "tests/edit/replace_support.h"
#include "tests/graphics/fig_support.h"
#include "tests/graphics/lay_render_support.h"
#include "tests/model/kop_support.h"
#include "tests/views_chart_core/band_script.h"
#include "tests/views_chart_core/chart_window_double.h"
#include "views/chart_core/chart_view_core.h"

namespace reference_delete_test {

[[maybe_unused]] ::testing::Environment* const g_conditions = ::testing::AddGlobalTestEnvironment(
    new CConditionClassesEnvironment(PELMODEL_SERVER, "tk_views_chart_core"));

// A reference chart's document with the command side and the chart's own
// figures.
class CRefViewDoc : public replace_support::CReplaceDoc {
 public:
  ~CRefViewDoc() override { undo.DeleteHistory(); }
  IFigureFactory* GetFigureFactory() override { return &chart; }

  CChartFigureFactory chart;
};

class ReferenceDelete : public ::testing::Test {
 protected:
  void SetUp() override {
    measure = figtest::ChartRecorder();
    info.PushDC(measure.get());
  }
  void TearDown() override {
    core.reset();
    doc.reset();
    info.PopDC();
  }
  void Open(const char* name, int kind) {
    core.reset();
    doc = std::make_unique<CRefViewDoc>();
    cmd_struct_support::Build(name, *doc);
    core = std::make_unique<CChartViewCore>(kind, window);
    CChartDrawing drawing;
    drawing.info = &info;
    core->Attach(doc.get(), drawing, layrender::StandInFigures().GetConditions());
    core->RecalcLayout();
  }
  // A band from the window's top left corner down to `bottom`, across the
  // window; answers the number of figures it selected.
  size_t BandDownTo(int bottom) {
    CBandScript band;
    band.Drag({CPoint(window.client.cx - 1, bottom)});
    window.track = &band;
    window.drags = true;
    core->OnLButtonDown(CPoint(1, 1), 0);
    window.track = nullptr;
    return core->Selection().GetFigures().size();
  }
  void Undo() {
    ASSERT_TRUE(doc->UndoCmdStep(true));
    core->OnUpdate(kHintModelChanged, nullptr);
  }
  void Redo() {
    ASSERT_TRUE(doc->RedoCmdStep(true));
    core->OnUpdate(kHintModelChanged, nullptr);
  }

  figtest::CTestDrawInfo info;
  std::unique_ptr<CRecordingDC> measure;
  chartcore::CWindowDouble window;
  std::unique_ptr<CRefViewDoc> doc;
  std::unique_ptr<CChartViewCore> core;
};

// The overview (view kind 1) and the chain view (2) at the smallest zoom,
// a band from the top over most of the window. The band catches the jump
// target above the first step, which the first step's delete takes out
// with its jump. Where the band ends at a transition the first step goes
// as well, paired with the transition below it; where it ends at a step
// the first step stays marked. Both ways, undo gives back the chart byte
// for byte, redo the deletion, and undo again the chart; the view builds
// its figures over the model after every step.
TEST_F(ReferenceDelete, TheVisiblePartOfTheLargestChartDeletedAndUndone) {
  window.client = CSize(800, 600);
  for (int kind : {1, 2}) {
    SCOPED_TRACE("view kind " + std::to_string(kind));
    Open(tk::reference::kLargestChart, kind);
    const std::string built = cmd_struct_support::Source(*doc);
    core->ZoomTo(6);
    bool firstStepGone = false, firstStepMarked = false;
    for (int bottom = 599; bottom > 400 && !(firstStepGone && firstStepMarked); bottom -= 5) {
      SCOPED_TRACE("band down to " + std::to_string(bottom));
      ASSERT_GT(BandDownTo(bottom), 2u);
      ASSERT_TRUE(core->DeleteSelection());
      const std::string deleted = cmd_struct_support::Source(*doc);
      ASSERT_TRUE(deleted != built);
      (deleted.find("Stage1 ") == std::string::npos ? firstStepGone : firstStepMarked) = true;
      for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_NO_FATAL_FAILURE(Undo());
        ASSERT_TRUE(cmd_struct_support::Source(*doc) == built) << "undo";
        ASSERT_NO_FATAL_FAILURE(Redo());
        ASSERT_TRUE(cmd_struct_support::Source(*doc) == deleted) << "redo";
      }
      ASSERT_NO_FATAL_FAILURE(Undo());
      ASSERT_TRUE(cmd_struct_support::Source(*doc) == built) << "undo after redo";
    }
    EXPECT_TRUE(firstStepGone && firstStepMarked) << "the bands end at a transition and at a step";
  }
}

}  // namespace reference_delete_test
