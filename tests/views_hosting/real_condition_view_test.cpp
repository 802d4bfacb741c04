// The real condition control in a view, as the editor shows conditions: the
// control module's class and the condition server's class are served by
// class id, a view lays its conditions out as condition figures, each
// figure takes its size from its control's extent, and the controls draw
// the conditions' networks into the view's DC.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/figures/gr_condition.h"
#include "model/tq_condition.h"
#include "platform/draw/targets.h"
#include "tests/graphics/fig_support.h"
#include "tests/model/fixture.h"
#include "tests/model/kop_support.h"
#include "tests/views_hosting/hosting_support.h"
#include "tests/views_hosting/real_control.h"

namespace real_condition_view_test {

using hosting_support::CServeRealControl;

// Lays the shown conditions out one below the other as condition figures.
class FigureView : public hosting_support::CConditionView {
 public:
  void RecalcLayout() override {
    figures.clear();
    int y = 20;
    for (CKop* kop : kops) {
      figures.push_back(std::make_unique<CGrCondition>(kop, 20, y, &info, this, this));
      y = figures.back()->GetBottom() + 30;
    }
  }
  void OnDraw(CDC* dc) override {
    CGrPushDC pushed(info, dc);
    for (auto& figure : figures) figure->Draw(dc, &info, nullptr);
  }
  void OnDestroy() override {
    figures.clear();
    CConditionView::OnDestroy();
  }
  std::vector<CKop*> kops;
  std::vector<std::unique_ptr<CGrCondition>> figures;
  figtest::CTestDrawInfo info;
};

struct Reach {
  long left = LONG_MAX, top = LONG_MAX, right = LONG_MIN, bottom = LONG_MIN;
  bool Inside(const CRect& rc) const {
    return left >= rc.left && right <= rc.right && top >= rc.top && bottom <= rc.bottom;
  }
};

// The reach of the network lines and texts drawn inside `area` (the
// figure frames around it are left out).
Reach DrawnWithin(const CRecordingDC& dc, const CRect& area, std::vector<std::string>* texts) {
  Reach r;
  for (const DrawRecord& rec : dc.Records()) {
    if ((rec.op == "line" || rec.op == "drawtext") && rec.args.size() >= 4) {
      const CRect box(std::min(rec.args[0], rec.args[2]), std::min(rec.args[1], rec.args[3]),
                      std::max(rec.args[0], rec.args[2]), std::max(rec.args[1], rec.args[3]));
      CRect meet;
      if (!meet.IntersectRect(&box, &area) && !area.PtInRect(box.TopLeft())) continue;
      r.left = std::min<long>(r.left, box.left);
      r.top = std::min<long>(r.top, box.top);
      r.right = std::max<long>(r.right, box.right);
      r.bottom = std::max<long>(r.bottom, box.bottom);
      if (rec.op == "drawtext" && texts != nullptr) texts->push_back(rec.text);
    }
  }
  return r;
}

[[maybe_unused]] ::testing::Environment* const g_conditions =
    ::testing::AddGlobalTestEnvironment(new CConditionClassesEnvironment(PELMODEL_SERVER, "tk_views_hosting"));

class RealConditionView : public WithFrame {
 protected:
  void SetUp() override {
    WithFrame::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(serve.Serving());
    SetActiveModelDoc(&doc);
    CStep* step = doc.GetBlock()->Create<CStep>(&doc, nullptr, nullptr, 1);
    doc.GetBlock()->AddChain(step);
    CNode* node = step;
    for (int i = 0; i < 3; ++i) {
      transitions[i] = static_cast<CTransition*>(node->AppendSuccessor());
      transitions[i]->SetNumber(i + 1, FALSE);
      node = i < 2 ? transitions[i]->AppendSuccessor() : nullptr;
    }
    ASSERT_TRUE(view.Create(&frame, CRect(0, 0, 900, 800), WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST));
    ASSERT_TRUE(view.SetScrollSizes(MM_TEXT, CSize(900, 2000), CSize(300, 300), CSize(10, 10)));
  }
  void TearDown() override {
    if (!IsSkipped()) view.DestroyWindow();
    SetActiveModelDoc(nullptr);
    WithFrame::TearDown();
  }
  // Writes a condition's network into its condition object.
  static void Load(CTransition* t, const char* text, LONG language, bool explicitTarget) {
    CTqCondition* wrapper = t->GetCondition()->GetTqCondition();
    ASSERT_NE(wrapper, nullptr);
    condserver::ICondition* object = wrapper->ConditionObject();
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->SetBoolString(0, tk::com::Bstr(text)), S_OK) << text;
    ASSERT_EQ(object->put_Language(language), S_OK) << text;
    // A transition's condition has no target of its own; shown with one,
    // the network ends in its coil or assignment.
    ASSERT_EQ(object->put_NoExplicitTarget(explicitTarget ? VARIANT_FALSE : VARIANT_TRUE), S_OK);
  }

  CServeRealControl serve;
  CTestDoc doc;
  CTransition* transitions[3] = {};
  FigureView view;
};

TEST_F(RealConditionView, ConditionFiguresTakeTheControlsExtentAndShowTheNetworks) {
  struct Case {
    const char* text;
    LONG language;
    bool explicitTarget;
    std::vector<std::string> shown;  // operand texts the network shows
  };
  const Case cases[] = {
      {"M1.0 (=) := E1.0 AND (E1.1 OR M2.0)", condserver::condKop, true, {"E1.0", "E1.1", "M2.0", "M1.0"}},
      {"M1.0 (=) := E1.0 AND E1.1 AND E1.2", condserver::condFup, true, {"&", "E1.0", "E1.1", "E1.2", "M1.0"}},
      {"M3.0 (=) := E1.0 AND NOT E1.1", condserver::condKop, false, {"E1.0", "E1.1"}},
  };
  for (int i = 0; i < 3; ++i) {
    Load(transitions[i], cases[i].text, cases[i].language, cases[i].explicitTarget);
    view.kops.push_back(transitions[i]->GetCondition());
  }
  view.OnInitialUpdate();
  Pump();
  ASSERT_EQ(view.figures.size(), 3u);

  CRecordingDC dc;
  view.OnDraw(&dc);
  std::vector<CRect> inners;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(cases[i].text);
    CGrCondition& figure = *view.figures[i];
    IConditionControl* control = figure.GetControl();
    ASSERT_NE(control, nullptr);
    SIZE extent{};
    ASSERT_EQ(control->GetExtent(&extent), S_OK);
    // The figure is the control's extent (a tenth of it in logical units)
    // inside its frame, and the extent is the network's, not a bare frame.
    EXPECT_EQ(figure.GetWidth(), extent.cx / 10 + 20);
    EXPECT_EQ(figure.GetHeight(), extent.cy / 10 + 20);
    EXPECT_GT(extent.cx / 10, 100);
    EXPECT_GT(extent.cy / 10, 40);
    const CRect inner(figure.GetLeft() + 10, figure.GetTop() + 10, figure.GetRight() - 10, figure.GetBottom() - 10);
    inners.push_back(inner);

    // The network is drawn inside the figure, with its operands.
    std::vector<std::string> texts;
    const Reach drawn = DrawnWithin(dc, inner, &texts);
    ASSERT_LT(drawn.left, drawn.right) << dc.Dump();
    EXPECT_TRUE(drawn.Inside(inner)) << drawn.left << "," << drawn.top << " " << drawn.right << "," << drawn.bottom;
    for (const std::string& operand : cases[i].shown) {
      EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                              [&](const std::string& t) { return t.find(operand) != std::string::npos; }))
          << operand << "\n" << dc.Dump();
    }
  }
  // A parallel branch makes its network taller than a plain series.
  EXPECT_GT(inners[0].Height(), inners[2].Height());

  // A change inside the condition server reaches the control through the
  // condition's events: it lays the network out again, asks the view for a
  // new layout, and the figure grows by the contact added.
  const int before = view.figures[2]->GetWidth();
  Load(transitions[2], "M3.0 (=) := E1.0 AND NOT E1.1 AND E1.3", condserver::condKop, false);
  Pump();
  ASSERT_EQ(view.figures.size(), 3u);
  EXPECT_GT(view.figures[2]->GetWidth(), before);
  CRecordingDC changed;
  view.OnDraw(&changed);
  std::vector<std::string> texts;
  DrawnWithin(changed, CRect(view.figures[2]->GetLeft(), view.figures[2]->GetTop(), view.figures[2]->GetRight(),
                             view.figures[2]->GetBottom()),
              &texts);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "E1.3"), texts.end()) << changed.Dump();

  // The picture, as a user sees the view.
  const std::string dir = std::string(TK_ARTIFACTS_DIR) + "/views_hosting";
  std::filesystem::create_directories(dir);
  int width = 0;
  for (const auto& figure : view.figures) width = std::max(width, figure->GetRight() + 30);
  const int height = view.figures.back()->GetBottom() + 30;
  CPngDC png(dir + "/real_conditions.png", width, height);
  png.FillSolidRect(CRect(0, 0, width, height), RGB(255, 255, 255));
  view.OnDraw(&png);
  ASSERT_TRUE(png.Close());
}

TEST_F(RealConditionView, TheControlsSiteConvertsTheViewsUnitsAndTheLineWidthFollows) {
  Load(transitions[0], "M1.0 (=) := E1.0 AND E1.1", condserver::condKop, true);
  view.kops.push_back(transitions[0]->GetCondition());
  view.OnInitialUpdate();
  Pump();
  ASSERT_EQ(view.figures.size(), 1u);
  IConditionControl* control = view.figures[0]->GetControl();
  ASSERT_NE(control, nullptr);
  ASSERT_NE(control->GetControlUnknown(), nullptr);

  // The site the control was given converts through the view's DC: one
  // unit of the view is one pixel at 96 dpi here.
  tk::com::ComPtr<IOleObject> ole;
  ASSERT_EQ(control->GetControlUnknown()->QueryInterface(IOleObject::iid, ole.PutVoid()), S_OK);
  tk::com::ComPtr<IOleClientSite> client;
  ASSERT_EQ(ole->GetClientSite(&client), S_OK);
  tk::com::ComPtr<IOleControlSite> site;
  ASSERT_EQ(client.As(&site), S_OK);
  POINTF units{96, 48};
  POINTL himetric{};
  ASSERT_EQ(site->TransformCoords(&himetric, &units, XFORMCOORDS_SIZE | XFORMCOORDS_CONTAINERTOHIMETRIC), S_OK);
  EXPECT_EQ(himetric.x, 2540);
  EXPECT_EQ(himetric.y, 1270);
  himetric = POINTL{5080, 254};
  ASSERT_EQ(site->TransformCoords(&himetric, &units, XFORMCOORDS_SIZE | XFORMCOORDS_HIMETRICTOCONTAINER), S_OK);
  EXPECT_EQ(units.x, 192.0f);
  EXPECT_EQ(units.y, 10.0f);
  EXPECT_EQ(site->TransformCoords(&himetric, &units, XFORMCOORDS_SIZE), E_INVALIDARG);  // no direction

  // So LineWidth in the view's units draws pens that many pixels wide.
  tk::com::ComPtr<IDispatch> driver;
  ASSERT_EQ(control->GetControlUnknown()->QueryInterface(IDispatch::iid, driver.PutVoid()), S_OK);
  ASSERT_EQ(tk::com::PutProperty(driver.Get(), "LineWidth", tk::com::Variant(3)), S_OK);
  CRecordingDC dc;
  view.OnDraw(&dc);
  bool wide = false;
  for (const DrawRecord& r : dc.Records())
    if (r.op == "pen" && r.args.size() >= 2 && r.args[1] == 3) wide = true;
  EXPECT_TRUE(wide) << dc.Dump();
}

}  // namespace real_condition_view_test
