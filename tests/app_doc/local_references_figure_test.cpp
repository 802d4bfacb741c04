// The local references figure of a step's detail over saved references:
// its title by direction, one row per referenced operand with the places
// that use it, and a direction without references showing the title alone.
// Picture <build>/artifacts/local_references_figure.png.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/doc/xref.h"
#include "graphics/figures/gr_local_references.h"
#include "model/block.h"
#include "model/local_references.h"
#include "model/step.h"
#include "platform/draw/targets.h"
#include "platform/resources/language_resources.h"
#include "tests/app_doc/xref_fixture.h"
#include "tests/graphics/fig_support.h"
#include "tests/hostext/hostext_fixture.h"
#include "tests/reference/reference_charts.h"

namespace local_references_figure_test {

using xref_fixture::XRefTest;

TEST_F(XRefTest, AStepsLocalReferencesFigureShowsEachOperandWithItsPlaces) {
  // T3 reads A0.1, which S2 writes.
  auto doc = SavedLinearReadingA01("Linear", 22);
  // Host, providers and language files are set up before the step's references are asked for and
  // the figures built.
  tk::testing::InstallHost(dir_ + "/host");
  ASSERT_TRUE(InitXRefProviders(TK_APP_DOC_HOSTEXT_DIR));
  ASSERT_TRUE(tk::resources::AppResources().Load('b', {.directories = {TK_HOSTEXT_LANGUAGE_FILES}}));
  auto* s2 = dynamic_cast<CStep*>(doc->GetBlock()->FindNode(0, 2));
  ASSERT_NE(s2, nullptr);
  CLocalReferences* refs = s2->GetLocalReferences(doc.get());
  ASSERT_EQ(refs->GetCount(true), 1);

  // The figures take their size while being constructed, so a recording context is pushed around
  // both constructors; nothing is drawn yet.
  figtest::CTestDrawInfo info;
  auto measure = figtest::ChartRecorder();
  info.PushDC(measure.get());
  CGrLocalReferences forward(refs, TRUE, 0, 0, &info);
  // Starts 100 units below the first figure, so that both fit into one picture without
  // overlapping.
  CGrLocalReferences backward(refs, FALSE, 0, forward.GetBottom() + 100, &info);
  info.PopDC();

  EXPECT_EQ(forward.GetFigureKind(), kFigReferences);
  EXPECT_EQ(forward.GetModelObject(), nullptr);
  EXPECT_EQ(forward.GetRowCount(), 1);
  CGrLocalReferences::CGrLocRefTtp cells(&forward);
  std::string cell;
  BOOL valid = FALSE;
  // Column comes before row: column 0 holds the operand, column 1 the places that use it.
  cells.GetCellText(0, 0, cell, valid, &info);
  EXPECT_EQ(cell, "A0.1");
  cells.GetCellText(1, 0, cell, valid, &info);
  EXPECT_EQ(cell, refs->GetLocationsAt(true, 0));
  // rfind with position 0 tests the beginning of the text only; FB22 is the block saved above with
  // number 22.
  EXPECT_EQ(cell.rfind("FB22:", 0), 0u) << cell;
  int w = 0, h = 0;
  forward.GetTable().GetSize(w, h);
  EXPECT_GE(forward.GetWidth(), w);
  EXPECT_GT(forward.GetHeight(), h) << "the title stands above the table";
  // S2 reads nothing: the title alone.
  EXPECT_EQ(backward.GetRowCount(), 0);
  EXPECT_GT(backward.GetHeight(), 0);
  EXPECT_NE(forward.GetTitle(), backward.GetTitle());

  namespace fs = std::filesystem;
  fs::create_directories(TK_ARTIFACTS_DIR);
  const std::string png = std::string(TK_ARTIFACTS_DIR) + "/local_references_figure.png";
  {
    // Sizes are in tenths of a millimetre, 254 to the inch, and become pixels at 96 per inch. A
    // width of 1000 gives 96000 / 254 = 377, and the added 1 makes up for the fraction cut off.
    const int margin = 50;
    const int width = std::max(forward.GetRight(), backward.GetRight()) + 2 * margin;
    const int height = backward.GetBottom() + 2 * margin;
    CPngDC dc(png, width * 96 / 254 + 1, height * 96 / 254 + 1);
    figtest::MapChartUnits(dc);
    // The negative origin moves the drawing inwards by the margin.
    dc.SetWindowOrg(-margin, -margin);
    info.PushDC(&dc);
    for (CGrLocalReferences* figure : {&forward, &backward}) {
      figure->PrepareDC(&dc, &info);
      figure->DrawContent(&dc, &info);
    }
    info.PopDC();
    // Closed before the file's size is read below.
    ASSERT_TRUE(dc.Close());
  }
  EXPECT_GT(fs::file_size(png), 500u);
  // Undoes the providers and language files set up at the start.
  DeleteXRefProviders();
  tk::resources::AppResources().Load('b', {.directories = {dir_ + "/none"}});
}

}  // namespace local_references_figure_test
