// Shared by the layout render test, the reference-chart render program and
// the drawing benchmarks: a stand-in for the condition figures (a frame whose
// connection line, 80 below its top, meets the transition bar), a print job
// for the page references, a reference chart's document with the chart
// figures, and the drawing of a layout to PNG and to A4 PDF pages.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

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

namespace layrender {

class ConditionStandIn : public CGrObj {
 public:
  static constexpr int kLine = 80;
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
    dc->MoveTo(GetRight() - 80, GetTop() + kLine);
    dc->LineTo(GetRight(), GetTop() + kLine);
  }

 private:
  CKop* m_kop;
};

// A reference chart's document whose figures are the chart figures.
class ChartDoc : public tk::reference::CReferenceDoc, public IDocNeighbours {
 public:
  ChartDoc() { ServicesToFill().neighbours = this; }
  // The services go before the block of the base document does.
  ~ChartDoc() override { ServicesToFill().neighbours = nullptr; }
  IFigureFactory* GetFigureFactory() override { return &factory; }
  CChartFigureFactory factory;
};

class PrintJob : public IGrPrintJob {
 public:
  bool HasChartView() const override { return true; }
  bool IsStartedByDocumentationTool() const override { return false; }
  CRect GetPrintedArea() const override { return CRect(0, 0, 2244, 3272); }  // 190 x 277 mm at 300 dpi
  CRect GetPageClipRect(const void* page) const override { return static_cast<const CPrPage*>(page)->GetRect(); }
  int GetAbsolutePageOffset() const override { return 0; }
  BOOL GetPrintFlag() const override { return TRUE; }
};

inline CChartLayoutFigures StandInFigures() {
  CChartLayoutFigures::Conditions c;
  c.create = [](CKop* kop, int x, int y, CGrObj*, CGrDrawInfo*) {
    return std::make_unique<ConditionStandIn>(kop, x, y);
  };
  c.lineY = [](const CGrObj& f) { return f.GetTop() + ConditionStandIn::kLine; };
  // As the condition figures do: a narrower figure moves right to end at its left edge + w.
  c.adjustWidth = [](CGrObj& f, int w) {
    if (w > f.GetWidth()) f.Offset(w - f.GetWidth(), 0);
  };
  return CChartLayoutFigures(c);
}

// Draws the laid-out builder to `<path>` as PNG, zoomed out to at most 30000
// pixels high. False when the file could not be written.
inline bool RenderPng(CGridFactory& b, figtest::CTestDrawInfo& info, const std::string& path) {
  const int margin = 100;
  const int width = b.GetTotalWidth() + 2 * margin, height = b.GetTotalHeight() + 2 * margin;
  CGrDisplayedList shown;
  b.PlaceObjects(shown, CRect(0, 0, b.GetTotalWidth() + 1, b.GetTotalHeight() + 1));
  info.SetDrawRect(CRect(-margin, -margin, width, height));
  const int zoom = std::min(100, static_cast<int>(30000LL * 254 * 100 / 96 / height));
  CPngDC dc(path, static_cast<int>(1LL * width * 96 * zoom / 25400) + 1,
            static_cast<int>(1LL * height * 96 * zoom / 25400) + 1);
  figtest::MapChartUnits(dc, zoom);
  dc.SetWindowOrg(-margin, -margin);
  shown.DrawLayers(&dc, &info, nullptr, 0);
  shown.RemoveAll();
  return dc.Close();
}

// Paginates the laid-out builder on A4 with 10 mm margins and draws its
// pages to `<path>` as PDF. False when the file could not be written.
inline bool RenderPdf(CGridFactory& b, figtest::CTestDrawInfo& info, const std::string& path) {
  const int margin = 100;
  b.SetPageSize(1900, 2770);
  CPdfDC dc(path, 2100, 2970);
  bool ok = dc.IsOk();
  for (int page = 1; ok && page <= b.GetPageCount(); ++page) {
    CGrDisplayedList shown;
    if (b.FillPage(shown, page) == 0) continue;
    ok = dc.StartPage() > 0;
    figtest::MapChartUnits(dc);
    const CPoint origin = b.GetPageOrigin(page);
    dc.SetWindowOrg(origin.x - margin, origin.y - margin);
    CGrPrintContext print;
    print.page = b.GetPage(page);
    info.SetDrawRect(b.GetPageRect(page));
    shown.DrawLayers(&dc, &info, &print, 0);
    shown.RemoveAll();
    dc.EndPage();
  }
  return dc.Close() && ok;
}

// Both: `<base>.png` and `<base>_a4.pdf`.
inline bool Render(CGridFactory& b, figtest::CTestDrawInfo& info, const std::string& base) {
  const bool png = RenderPng(b, info, base + ".png");
  return RenderPdf(b, info, base + "_a4.pdf") && png;
}

}  // namespace layrender
