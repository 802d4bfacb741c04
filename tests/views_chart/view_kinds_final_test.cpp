// Every view kind and both overview panes open on the largest reference
// chart and on the chart with both permanent lists, each with figures of
// its own kind drawn (pictures <build>/artifacts/view_kinds_<chart>_*.png).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "graphics/figures/gr_tree_row.h"
#include "model/block.h"
#include "model/node.h"
#include "tests/views_chart/chart_view_fixture.h"

namespace chart_view_test {
namespace {

class ViewKindsFinal : public ChartView {
 protected:
  // A view made as a block window makes it: the main pane's kinds by kind,
  // the panes by their own classes.
  void MakeKind(int kind, int pane) {
    if (pane == kPaneChainOverview)
      view = tk::ui::MakeWnd<CChainOverView>();
    else if (pane == kPaneTreeOverview)
      view = tk::ui::MakeWnd<CTreeOverView>();
    else
      view = tk::ui::MakeWnd<CTqView>(kind);
    ASSERT_TRUE(view->Create(&frame, CRect(0, 0, 980, 760), WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST));
    AttachTo(*view);
    view->OnInitialUpdate();
    Pump();
  }
  // The model types of what the view draws.
  std::set<int> ShownTypes() {
    std::set<int> types;
    for (CGrObj* f : view->Core().GetBuilder()->GetFigures().List())
      if (const CLObject* o = f->GetModelObject()) types.insert(o->GetType());
    return types;
  }
};

TEST_F(ViewKindsFinal, EveryKindOpensOnTheLargestChartAndOnePermanentLists) {
  struct Kind {
    const char* name;
    int kind, pane;
    int shows;  // a model type the kind draws
  };
  const Kind kinds[] = {{"overview", ITqView::kOverview, kPaneMain, kTypeStep},
                        {"chain", ITqView::kSingleChain, kPaneMain, kTypeTransition},
                        {"detail", ITqView::kStepDetail, kPaneMain, kTypeStep},
                        {"permanent", ITqView::kPermanent, kPaneMain, kTypePermList},
                        {"operands", ITqView::kOperandTable, kPaneMain, -1},  // the table's figures
                        {"chain_overview", ITqView::kOverview, kPaneChainOverview, kTypeStep},
                        {"tree", ITqView::kOverview, kPaneTreeOverview, kTypeNetwork}};
  for (const char* chart : {tk::reference::kLargestChart, "permanent"}) {
    view.reset();
    SetActiveModelDoc(nullptr);
    doc = std::make_unique<layrender::ChartDoc>();
    const tk::reference::CReferenceChart* reference = tk::reference::FindReferenceChart(chart);
    ASSERT_NE(reference, nullptr) << chart;
    tk::reference::BuildReferenceChart(*reference, *doc);
    SetActiveModelDoc(doc.get());
    for (const Kind& k : kinds) {
      SCOPED_TRACE(std::string(chart) + " " + k.name);
      view.reset();
      MakeKind(k.kind, k.pane);
      ASSERT_NE(view->Core().GetBuilder(), nullptr);
      tk::ui::testing::Image first;
      if (k.kind == ITqView::kStepDetail) {
        first = PaintedPixels(*view);
        // A step from the middle of the chain.
        CNode* step = doc->GetBlock()->GetChain(0)->GetHead();
        for (int i = 0; i < 20 && step->FindNextStep() != nullptr; ++i) step = step->FindNextStep();
        view->Core().SetCurrentObject(step);
        Pump();
        EXPECT_EQ(view->Core().GetCurrentStep(), step);
      }
      EXPECT_FALSE(view->Core().GetBuilder()->GetFigures().List().empty());
      if (k.shows >= 0) {
        EXPECT_TRUE(ShownTypes().count(k.shows) != 0) << "type " << k.shows << " not drawn";
      }
      view->Invalidate();
      SavePicture(*view, std::string("view_kinds_") + chart + "_" + k.name + ".png",
                  first.width > 0 ? &first : nullptr);
    }
  }
}

}  // namespace
}  // namespace chart_view_test
