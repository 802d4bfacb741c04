// Renders the chain view of every reference chart for people to look at:
// <artifacts>/layout_<chart>.png (the whole layout) and
// <artifacts>/layout_<chart>_a4.pdf (paginated on A4 pages with the page
// references). The node figures and action tables are the chart figures;
// conditions are drawn by a stand-in frame whose connection line meets the
// transition bar, until the condition figures are at hand here.
// Usage: render_charts <artifacts directory>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "graphics/figures.h"
#include "graphics/figures/gr_act_list.h"
#include "graphics/figures/gr_arrow.h"
#include "graphics/layout/chain_layout.h"
#include "graphics/layout/chart_layout_figures.h"
#include "model/act_list.h"
#include "model/kop.h"
#include "platform/draw/targets.h"
#include "tests/graphics/fig_support.h"
#include "tests/reference/reference_charts.h"
#include "tests/reference/reference_project.h"

using namespace tk::reference;

namespace {

class ChartFactory : public CChartFigureFactory {
 public:
  std::unique_ptr<IGrObj> CreateActListFigure(CActList* list, CLayoutContext* ctx, int x, int y, int,
                                              std::vector<IGrObj*>*) override {
    if (!list || list->GetCount() == 0) return nullptr;
    return std::make_unique<CGrActList>(list, nullptr, x, y, ctx->GetDrawInfo());
  }
};

// The factory is a member, so the pointer handed out is valid for as long as the document lives.
class ChartDoc : public CReferenceDoc {
 public:
  IFigureFactory* GetFigureFactory() override { return &factory; }
  ChartFactory factory;
};

// With its left edge at 0 and a width of 600, the frame runs from 20 to 520 and the connection
// line from 520 to 600. The line lies 80 below the top, the same value the lineY callback in
// Render returns; change both together.
class ConditionStandIn : public CGrObj {
 public:
  ConditionStandIn(CKop* kop, int x, int y) : m_kop(kop) {
    m_left = x;
    m_top = y;
    m_width = 600;
    m_height = 160;
  }
  CLObject* GetModelObject() const override { return m_kop; }
  int GetFigureKind() const override { return kFigTransitionCondition; }
  void DrawContent(CDC* dc, CGrDrawInfo* info) override {
    dc->SelectObject(info->GetPen(0));
    dc->MoveTo(GetLeft() + 20, GetTop() + 20);
    dc->LineTo(GetRight() - 80, GetTop() + 20);
    dc->LineTo(GetRight() - 80, GetBottom() - 20);
    dc->LineTo(GetLeft() + 20, GetBottom() - 20);
    dc->LineTo(GetLeft() + 20, GetTop() + 20);
    dc->MoveTo(GetRight() - 80, GetTop() + 80);
    dc->LineTo(GetRight(), GetTop() + 80);
  }

 private:
  CKop* m_kop;
};

class PrintJob : public IGrPrintJob {
 public:
  bool HasChartView() const override { return true; }
  bool IsStartedByDocumentationTool() const override { return false; }
  CRect GetPrintedArea() const override { return CRect(0, 0, 2244, 3272); }  // 190 x 277 mm at 300 dpi
  // The cast holds only for a CPrPage, so whatever is passed as a page must point to one.
  CRect GetPageClipRect(const void* page) const override { return static_cast<const CPrPage*>(page)->GetRect(); }
  int GetAbsolutePageOffset() const override { return 0; }
  BOOL GetPrintFlag() const override { return TRUE; }
};

bool Render(const CReferenceChart& chart, const std::filesystem::path& dir) {
  ChartDoc doc;
  BuildReferenceChart(chart, doc);
  SetActiveModelDoc(&doc);
  figtest::CTestDrawInfo info;
  auto measure = figtest::ChartRecorder();
  info.PushDC(measure.get());
  CChartLayoutFigures::Conditions c;
  c.create = [](CKop* kop, int x, int y, CGrObj*, CGrDrawInfo*) { return std::make_unique<ConditionStandIn>(kop, x, y); };
  c.lineY = [](const CGrObj& f) { return f.GetTop() + 80; };
  c.adjustWidth = [](CGrObj& f, int w) { f.SetSize(w, f.GetHeight()); };
  CChartLayoutFigures figures(c);
  PrintJob job;
  figures.SetPrintJob(&job);
  CGridFactorySingleView b(&doc, nullptr);
  // The builder keeps using figures and job during layout and drawing; both are declared before it
  // and so are destroyed after it.
  b.SetLayoutFigures(&figures);
  b.Build(0, 0, &info, FALSE);
  const int margin = 100;
  const int width = b.GetTotalWidth() + 2 * margin, height = b.GetTotalHeight() + 2 * margin;
  bool ok = true;
  {
    CGrDisplayedList shown;
    b.PlaceObjects(shown, CRect(0, 0, b.GetTotalWidth() + 1, b.GetTotalHeight() + 1));
    info.SetDrawRect(CRect(-margin, -margin, width, height));
    // A picture no higher than 30000 pixels: the largest chart is zoomed out.
    const int zoom = std::min(100, static_cast<int>(30000LL * 254 * 100 / 96 / height));
    // Layout units are tenths of a millimetre, drawn at 96 dpi. A height of 100000 gives zoom 79
    // and 29859 pixels; at zoom 100, 2540 units give 961. The 1LL factor carries the product in 64
    // bits.
    CPngDC dc((dir / ("layout_" + std::string(chart.name) + ".png")).string(),
              static_cast<int>(1LL * width * 96 * zoom / 25400) + 1, static_cast<int>(1LL * height * 96 * zoom / 25400) + 1);
    figtest::MapChartUnits(dc, zoom);
    dc.SetWindowOrg(-margin, -margin);
    shown.DrawLayers(&dc, &info, nullptr, 0);
    shown.RemoveAll();
    // Close stands first so that it runs even when ok is already false.
    ok = dc.Close() && ok;
  }
  b.SetPageSize(1900, 2770);  // A4 with 10 mm margins
  {
    CPdfDC dc((dir / ("layout_" + std::string(chart.name) + "_a4.pdf")).string(), 2100, 2970);
    ok = dc.IsOk() && ok;
    for (int page = 1; ok && page <= b.GetPageCount(); ++page) {
      CGrDisplayedList shown;
      // A page with nothing on it is skipped before StartPage, so the document can have fewer
      // pages than GetPageCount reports.
      if (b.FillPage(shown, page) == 0) continue;
      dc.StartPage();
      figtest::MapChartUnits(dc);
      const CPoint origin = b.GetPageOrigin(page);
      // Shifts the page's own origin to 100 units inside the sheet: an origin of (1900, 0) sets
      // the window origin to (1800, -100).
      dc.SetWindowOrg(origin.x - margin, origin.y - margin);
      CGrPrintContext print;
      print.page = b.GetPage(page);
      info.SetDrawRect(b.GetPageRect(page));
      shown.DrawLayers(&dc, &info, &print, 0);
      shown.RemoveAll();
      dc.EndPage();
    }
    ok = dc.Close() && ok;
  }
  std::printf("%s: %d x %d, %d pages\n", chart.name, b.GetTotalWidth(), b.GetTotalHeight(), b.GetPageCount());
  info.PopDC();
  // The document is local to this function, so the global pointer to it is taken back before
  // returning.
  SetActiveModelDoc(nullptr);
  return ok;
}

}  // namespace

// Exit codes: 2 for a wrong argument count, 1 when the set-up or at least one chart failed, 0
// otherwise.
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
    // An exception costs only the chart that raised it; the loop goes on with the next one.
    try {
      if (!Render(chart, dir)) ++failed;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", chart.name, e.what());
      ++failed;
    }
  }
  return failed == 0 ? 0 : 1;
}
