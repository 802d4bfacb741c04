// Laying out the largest reference chart (250 steps, 250 transitions, four
// actions per step) in the chain view, in both walk orders, and in the
// overview. The figures are boxes of fixed sizes, so that the numbers
// measure the layout walk and its alignment passes, not text measuring.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/condition_server_main.h"
#include "graphics/figures/gr_draw_info.h"
#include "graphics/layout/chain_layout.h"
#include "graphics/layout/layout_settings.h"
#include "model/act_list.h"
#include "model/kop.h"
#include "model/node.h"
#include "model/step.h"
#include "model/transition.h"
#include "tests/reference/reference_charts.h"

using namespace tk::reference;

namespace {

// A figure that is no more than a rectangle, a kind and the model object it stands for. The two
// factories below hand such boxes to a layout builder, which gets its settings from SettingsInfo
// and its chart from one shared BoxDoc. Each benchmark makes that document the active one before
// it creates its builder, and clears it again when its loop is over.
class Box : public CGrObj {
 public:
  Box(CLObject* model, int kind, int x, int y, int w, int h) : m_model(model), m_kind(kind) {
    m_left = x;
    m_top = y;
    m_width = w;
    m_height = h;
  }
  CLObject* GetModelObject() const override { return m_model; }
  int GetFigureKind() const override { return m_kind; }

 private:
  // A plain pointer that is never deleted here; null for connectors and page references, which
  // stand for no object of the chart.
  CLObject* m_model;
  int m_kind;
};

// Makes boxes for nodes, steps, transitions and action lists. The methods that return null make no
// figure at all for their kind, so a caller has to cope with a null result.
class BoxFactory : public IFigureFactory {
 public:
  std::unique_ptr<IGrObj> CreateNodeFigure(NodeFigure kind, CNode* node, int x, int y, CLayoutContext*) override {
    // A jump is 80 high, twice the height of the other nodes that come this way.
    return std::make_unique<Box>(node, kFigOther, x, y, 400, kind == NodeFigure::kJump ? 80 : 40);
  }
  std::unique_ptr<IGrObj> CreateStepFigure(CStep* s, int x, int y, BOOL, CLayoutContext*) override {
    return std::make_unique<Box>(s, kFigStep, x, y, 400, 200);
  }
  std::unique_ptr<IGrObj> CreateTransitionFigure(CTransition* t, int x, int y, CLayoutContext*) override {
    return std::make_unique<Box>(t, kFigTransition, x, y, 400, 100);
  }
  std::unique_ptr<IGrObj> CreateNetListItem(CTqNetwork*, int, int, CLayoutContext*, CWnd*) override { return nullptr; }
  std::unique_ptr<IGrObj> CreateActListFigure(CActList* list, CLayoutContext*, int x, int y, IGrObj*,
                                              std::vector<IGrObj*>*) override {
    // One row of 60 for each action and one more on top: four actions give 60 * 4 + 60 = 300. A
    // null list counts as empty and still gets a box of 60.
    return std::make_unique<Box>(list, kFigActions, x, y, 300, 60 * (list ? list->GetCount() : 0) + 60);
  }
  std::unique_ptr<IGrObj> CreateActItemFigure(CActItem*, int, int, CLayoutContext*) override { return nullptr; }
  std::unique_ptr<IGrObj> CreateBlockCommentFigure(CBlockComment*, int, int, CLayoutContext*) override {
    return nullptr;
  }
  std::unique_ptr<IGrObj> CreateStepCommentFigure(CStepComment*, int, int, CLayoutContext*) override {
    return nullptr;
  }
  std::unique_ptr<IGrOperandTable> CreateOperandTableFigure(COperandTable*, int, int, CLayoutContext*,
                                                            CModelDoc*) override {
    return nullptr;
  }
  std::unique_ptr<IGrObj> CreateFunctionCallFigure(CFunctionCall*, int, int, CLayoutContext*) override {
    return nullptr;
  }
  std::unique_ptr<IGrObj> CreateOpListFigure(COpList*, int, int, CLayoutContext*) override { return nullptr; }
  std::unique_ptr<IGrObj> CreateOpListItem(COpList*, int, int, CLayoutContext*, CWnd*) override {
    return nullptr;
  }
  std::unique_ptr<IGrObj> CreateConditionFigure(CKop*, int, int, CLayoutContext*) override { return nullptr; }
  std::unique_ptr<IGrObj> CreateLocalReferencesFigure(CLocalReferences*, BOOL, int, int, CLayoutContext*) override {
    return nullptr;
  }
};

// The figures the layout asks for beside those of the document's factory. The line positions below
// depend on the box heights chosen here and in BoxFactory, so change them together.
class BoxLayoutFigures : public ILayoutFigures {
 public:
  std::unique_ptr<CGrObj> CreateCondition(CKop* c, int x, int y, CGrObj*, CGrDrawInfo*) override {
    return std::make_unique<Box>(c, kFigTransitionCondition, x, y, 500, 160);
  }
  // Half of the 160 a condition is high: one with its top at 1000 has its line at 1080.
  int ConditionLineY(const CGrObj& c) const override { return c.GetTop() + 80; }
  // Half of the 100 that BoxFactory gives a transition.
  int TransitionBarY(const CGrObj& t) const override { return t.GetTop() + 50; }
  // The height is kept, so ConditionLineY still hits the middle after the width has changed.
  void AdjustConditionWidth(CGrObj& c, int width) override { c.SetSize(width, c.GetHeight()); }
  std::unique_ptr<CGrObj> CreateConnector(const std::string&, const CRect& r, CGrDrawInfo*) override {
    // Takes the rectangle just as the layout worked it out; the text passed along has no influence
    // on the size.
    return std::make_unique<Box>(nullptr, kFigOther, r.left, r.top, r.Width(), r.Height());
  }
  std::unique_ptr<CGrObj> CreatePageReference(CPrPage*, CModelDoc*) override {
    return std::make_unique<Box>(nullptr, kFigOther, 0, 0, 400, 50);
  }
};

// Only the layout settings: the box figures draw nothing and measure nothing.
class SettingsInfo : public CGrDrawInfo, public IGrLayoutSettings {
 public:
  // The order is only stored and handed back by GetLayoutOrder; the benchmarks below pass 1 or 0.
  explicit SettingsInfo(int order) : m_order(order) {}
  CDC* GetDC() const override { return nullptr; }
  void PushDC(CDC*) override {}
  void PopDC() override {}
  COLORREF GetColor(int) const override { return 0; }
  LONG GetWidth(int) const override { return 0; }
  CPen* GetPen(int) const override { return nullptr; }
  CBrush* GetBrush(int) const override { return nullptr; }
  CFont* GetFont(int) const override { return nullptr; }
  const LOGFONT& GetLogFont(int) const override { return m_font; }
  const CRect& GetDrawRect() const override { return m_rect; }
  BOOL IsActive() const override { return TRUE; }
  BOOL GetShowSymbols() const override { return TRUE; }
  BOOL GetShowOperandList() const override { return FALSE; }
  BOOL GetShowCrossReferences() const override { return FALSE; }
  LONG GetDefaultAdjustment() const override { return 0; }
  LONG GetActListChars() const override { return 24; }
  LONG GetOperandChars() const override { return 10; }
  LONG GetOperandMaxLines() const override { return 0; }
  LONG GetActListTextWidth() const override { return 0; }
  LONG GetActLineHeight() const override { return 0; }
  LONG GetOperandTextWidth() const override { return 0; }
  LONG GetOperandLineHeight() const override { return 0; }
  int GetLayoutOrder() const override { return m_order; }
  int GetActListAdjustment() const override { return 1; }
  BOOL GetChainPageBreak() const override { return FALSE; }

 private:
  int m_order;
  // Members because GetLogFont and GetDrawRect return references, which must stay valid as long as
  // this object does.
  LOGFONT m_font{};
  CRect m_rect;
};

class BoxDoc : public CReferenceDoc, public IDocNeighbours {
 public:
  // The document enters itself as its own neighbours service, a bare pointer that the destructor
  // has to take out again.
  BoxDoc() { ServicesToFill().neighbours = this; }
  // The services go before the block of the base document does.
  ~BoxDoc() override { ServicesToFill().neighbours = nullptr; }
  // Lends out the member, so the factory lives exactly as long as the document.
  IFigureFactory* GetFigureFactory() override { return &factory; }
  BoxFactory factory;
};

// The first benchmark to call this builds the chart, but does so ahead of its timed loop, so no
// figure contains the building.
BoxDoc& LargestChart() {
  // Built once for all runs; never destroyed.
  static BoxDoc& doc = [] () -> BoxDoc& {
    auto* d = new BoxDoc;
    BuildReferenceChart(*FindReferenceChart(kLargestChart), *d);
    return *d;
  }();
  return doc;
}

// Times Build alone: document, figures, builder and settings are set up once, and one builder lays
// the chart out anew in each round.
template <class Builder>
void Layout(benchmark::State& state, int order) {
  BoxDoc& doc = LargestChart();
  SetActiveModelDoc(&doc);
  BoxLayoutFigures figures;
  Builder builder(&doc, nullptr);
  builder.SetLayoutFigures(&figures);
  SettingsInfo info(order);
  for (auto _ : state) {
    const CRect r = builder.Build(0, 0, &info, FALSE);
    benchmark::DoNotOptimize(r);
    // An empty layout would pass for a very fast one, so it is reported as an error. SkipWithError
    // does not leave the loop by itself, hence the break.
    if (builder.GetFigures().GetCount() == 0) {
      state.SkipWithError("nothing was laid out");
      break;
    }
  }
  state.counters["figures"] = static_cast<double>(builder.GetFigures().GetCount());
  SetActiveModelDoc(nullptr);
}

void BM_ChainViewRightToLeft(benchmark::State& state) { Layout<CGridFactorySingleView>(state, 1); }
void BM_ChainViewLeftToRight(benchmark::State& state) { Layout<CGridFactorySingleView>(state, 0); }
void BM_Overview(benchmark::State& state) { Layout<CGridFactoryOverView>(state, 1); }

// The layout is built once before the loop; a round covers just the setting of a page size and the
// page count that follows from it.
void BM_PaginateChainViewA4(benchmark::State& state) {
  BoxDoc& doc = LargestChart();
  SetActiveModelDoc(&doc);
  BoxLayoutFigures figures;
  CGridFactorySingleView builder(&doc, nullptr);
  builder.SetLayoutFigures(&figures);
  builder.Build(0, 0, nullptr, FALSE);
  // A4 in tenths of a millimetre, 2100 by 2970.
  int height = 2970;
  for (auto _ : state) {
    builder.SetPageSize(2100, height);
    // The rounds use 2970, 2971, 2970 and so on, so no round sets the same size as the one before
    // it.
    height = height == 2970 ? 2971 : 2970;  // a new size each round
    benchmark::DoNotOptimize(builder.GetPageCount());
  }
  state.counters["pages"] = builder.GetPageCount();
  SetActiveModelDoc(nullptr);
}

}  // namespace

BENCHMARK(BM_ChainViewRightToLeft)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainViewLeftToRight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Overview)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaginateChainViewA4)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunBenchmarksWithConditionServer(argc, argv); }
