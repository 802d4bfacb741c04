// Renders the chain view of every reference chart for people to look at:
// <artifacts>/layout_<chart>.png (the whole layout) and
// <artifacts>/layout_<chart>_a4.pdf (paginated on A4 pages with the page
// references), and the overview the whole block prints (the permanent
// lists and every chain) as layout_<chart>_overview.png and _a4.pdf; the
// second A4 page with its page-reference arrows as page2_<chart>.png. The node figures and action tables are
// the chart figures; conditions are drawn by a stand-in frame whose connection line meets the transition bar,
// until the condition figures are at hand here. Usage: render_charts <artifacts directory>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/graphics/lay_render_support.h"
#include "tests/reference/reference_charts.h"
#include "tests/reference/reference_project.h"

using namespace tk::reference;

namespace {

using layrender::ChartDoc;

bool Render(const CReferenceChart& chart, const std::filesystem::path& dir) {
  ChartDoc doc;
  BuildReferenceChart(chart, doc);
  SetActiveModelDoc(&doc);
  figtest::CTestDrawInfo info;
  auto measure = figtest::ChartRecorder();
  info.PushDC(measure.get());
  CChartLayoutFigures figures = layrender::StandInFigures();
  layrender::PrintJob job;
  figures.SetPrintJob(&job);
  CGridFactorySingleView b(&doc, nullptr);
  b.SetLayoutFigures(&figures);
  b.Build(0, 0, &info, FALSE);
  bool ok = layrender::Render(b, info, (dir / ("layout_" + std::string(chart.name))).string());
  if (b.GetPageCount() >= 2) {  // the second A4 page as the PDF has it
    CGrDisplayedList shown;
    b.FillPage(shown, 2);
    CPngDC dc((dir / ("page2_" + std::string(chart.name) + ".png")).string(), 2480, 3508, 300);
    figtest::MapChartUnits(dc);
    const CPoint origin = b.GetPageOrigin(2);
    dc.SetWindowOrg(origin.x - 100, origin.y - 100);
    CGrPrintContext print;
    print.page = b.GetPage(2);
    info.SetDrawRect(b.GetPageRect(2));
    shown.DrawLayers(&dc, &info, &print, 0);
    shown.RemoveAll();
    ok = dc.Close() && ok;
  }
  std::printf("%s: %d x %d, %d pages\n", chart.name, b.GetTotalWidth(), b.GetTotalHeight(), b.GetPageCount());
  // The overview as the whole block prints it: the pre-processing list,
  // every chain side by side, the post-processing list below them.
  CGridFactoryOverView overview(&doc, nullptr, nullptr, true);
  overview.SetLayoutFigures(&figures);
  overview.SetPrintMode(true);
  CGridPrintJob blockPrint;
  blockPrint.blockPrint = true;
  overview.SetPrintJob(blockPrint);
  overview.Build(0, 0, &info, FALSE);
  ok = layrender::Render(overview, info, (dir / ("layout_" + std::string(chart.name) + "_overview")).string()) && ok;
  std::printf("%s overview: %d x %d, %d pages\n", chart.name, overview.GetTotalWidth(), overview.GetTotalHeight(),
              overview.GetPageCount());
  info.PopDC();
  SetActiveModelDoc(nullptr);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: render_charts <artifacts directory>\n");
    return 2;
  }
  CTemporaryRegistry registry;
  std::string problem;
  if (!registry.IsReady() || !ServeConditionClasses(problem)) {
    std::fprintf(stderr, "no condition server: %s\n", problem.c_str());
    return 1;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  int failed = 0;
  for (const CReferenceChart& chart : ReferenceCharts()) {
    try {
      if (!Render(chart, dir)) ++failed;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", chart.name, e.what());
      ++failed;
    }
  }
  return failed == 0 ? 0 : 1;
}
