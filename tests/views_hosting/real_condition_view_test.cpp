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

#include "condition/model/include/cond_legacy_interfaces.h"
#include "graphics/figures/gr_condition.h"
#include "model/tq_condition.h"
#include "platform/draw/targets.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/control_transfer_site.h"
#include "tests/graphics/fig_support.h"
#include "tests/model/fixture.h"
#include "tests/model/kop_support.h"
#include "tests/views_hosting/hosting_support.h"
#include "tests/views_hosting/real_control.h"
#include "views/hosting/condition_drops.h"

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

  // T1 "E1.0 AND E1.1" and T2 "E2.0" shown, each in its control.
  void ShowTwo() {
    Load(transitions[0], "M1.0 (=) := E1.0 AND E1.1", condserver::condKop, false);
    Load(transitions[1], "M2.0 (=) := E2.0", condserver::condKop, false);
    for (int i = 0; i < 2; ++i) view.kops.push_back(transitions[i]->GetCondition());
    view.OnInitialUpdate();
    Pump();
    ASSERT_EQ(view.figures.size(), 2u);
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

// The n-th element right of the LAD start of a transition's condition
// object (0: the start), as the earlier family hands it out.
tk::com::ComPtr<pel2::ICondElement> NthElement(CTransition* t, int n) {
  tk::com::ComPtr<pel2::ICondition2> condition;
  t->GetCondition()->GetTqCondition()->ConditionObject()->QueryInterface(pel2::ICondition2::iid,
                                                                         condition.PutVoid());
  tk::com::ComPtr<pel2::ICondElement> start;
  if (!condition || FAILED(condition->get_StartElement(&start))) return {};
  tk::com::ComPtr<pel2::ICondKopNavigator> e;
  start.As(&e);
  for (int i = 0; i < n && e; ++i) {
    tk::com::ComPtr<pel2::ICondKopNavigator> right;
    e->GetRight(&right);
    e = right;
  }
  tk::com::ComPtr<pel2::ICondElement> out;
  if (e) e.As(&out);
  return out;
}

std::string TextOf(CTransition* t) {
  tk::com::Bstr text;
  EXPECT_EQ(t->GetCondition()->GetTqCondition()->ConditionObject()->GetText(0, &text), S_OK);
  return tk::com::BstrToUtf8(text);
}

// A drop target that takes nothing and counts what reaches it.
class OwnTarget : public COleDropTarget {
 public:
  DROPEFFECT OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) override {
    ++overs;
    return DROPEFFECT_NONE;
  }
  BOOL OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) override {
    ++drops;
    return FALSE;
  }
  int overs = 0;
  int drops = 0;
};

TEST_F(RealConditionView, CopyInOneControlPastesInAnotherThroughTheDesktopClipboard) {
  ASSERT_NO_FATAL_FAILURE(ShowTwo());
  IConditionControl* a = view.figures[0]->GetControl();
  IConditionControl* b = view.figures[1]->GetControl();
  ASSERT_TRUE(a != nullptr && b != nullptr);

  // Something else on the clipboard first: the paste takes the copy, not it.
  ASSERT_TRUE(OpenClipboard(0));
  EmptyClipboard();
  SetClipboardData(CF_TEXT, {'x', 0});
  CloseClipboard();

  ASSERT_EQ(a->SelectElement(tk::com::Variant(static_cast<IDispatch*>(NthElement(transitions[0], 2).Get()))),
            S_OK);
  VARIANT_BOOL can = VARIANT_FALSE;
  ASSERT_EQ(a->CanDoCommand(49, &can), S_OK);
  EXPECT_EQ(can, VARIANT_TRUE);
  ASSERT_EQ(a->DoCommand(49), S_OK);
  EXPECT_EQ(TextOf(transitions[0]), "M1.0 (=) := E1.0 AND E1.1");
  // The clipboard holds the condition XML and no reference to an object.
  ASSERT_TRUE(OpenClipboard(0));
  std::vector<BYTE> xml;
  EXPECT_TRUE(GetClipboardData(COleControlContainerEx::ConditionTransferFormats().front(), xml));
  CloseClipboard();
  EXPECT_NE(std::string(xml.begin(), xml.end()).find("E1.1"), std::string::npos);

  ASSERT_EQ(b->SelectElement(tk::com::Variant(static_cast<IDispatch*>(NthElement(transitions[1], 1).Get()))),
            S_OK);
  ASSERT_EQ(b->CanDoCommand(50, &can), S_OK);
  EXPECT_EQ(can, VARIANT_TRUE);
  ASSERT_EQ(b->DoCommand(50), S_OK);
  EXPECT_EQ(TextOf(transitions[1]), "M2.0 (=) := E2.0 AND E1.1");
  EXPECT_EQ(TextOf(transitions[0]), "M1.0 (=) := E1.0 AND E1.1");

  // A cut of the whole condition (its start selected) empties it.
  ASSERT_EQ(a->SelectElement(tk::com::Variant(static_cast<IDispatch*>(NthElement(transitions[0], 0).Get()))),
            S_OK);
  ASSERT_EQ(a->DoCommand(48), S_OK);
  EXPECT_EQ(TextOf(transitions[0]).find("E1."), std::string::npos) << TextOf(transitions[0]);
}

TEST_F(RealConditionView, ConditionDataDraggedOverAControlDropThere) {
  ASSERT_NO_FATAL_FAILURE(ShowTwo());
  auto* target = dynamic_cast<CZemOcxEx*>(view.figures[1]->GetControl());
  ASSERT_NE(target, nullptr);
  const CRect rect = target->GetControlSite()->GetRect();

  // The drag's data as the window layer hands them over: condition XML of
  // a contact, as a copy in the other control makes it.
  tk::com::ComPtr<IDataObject> copied;
  {
    tk::com::ComPtr<IUnknown> object(transitions[0]->GetCondition()->GetTqCondition()->ConditionObject());
    tk::com::ComPtr<pel2::IClipboardActions> actions;
    ASSERT_EQ(object->QueryInterface(pel2::IClipboardActions::iid, actions.PutVoid()), S_OK);
    ASSERT_EQ(actions->Copy(tk::com::Variant(static_cast<IDispatch*>(NthElement(transitions[0], 1).Get())),
                            &copied),
              S_OK);
  }
  const UINT xmlFormat = COleControlContainerEx::ConditionTransferFormats().front();
  std::string bytes;
  ASSERT_EQ(ReadGlobalData(copied.Get(), static_cast<CLIPFORMAT>(xmlFormat), bytes, 1 << 20), S_OK);
  COleDataObject data;
  data.SetOffered(xmlFormat);
  data.SetData(xmlFormat, std::vector<BYTE>(bytes.begin(), bytes.end()));

  OwnTarget own;
  CConditionDropRouter router(*view.GetControlContainer(), own);
  // Beside the controls the view's own target decides.
  EXPECT_EQ(router.OnDragEnter(&view, &data, 0, CPoint(rect.right + 40, rect.top)), DROPEFFECT_NONE);
  EXPECT_EQ(own.overs, 1);
  // Over the control the element under the pointer does; hovering changes nothing.
  CPoint at;
  DROPEFFECT effect = DROPEFFECT_NONE;
  for (int y = rect.top + 2; y < rect.bottom && effect == DROPEFFECT_NONE; y += 4)
    for (int x = rect.left + 2; x < rect.right && effect == DROPEFFECT_NONE; x += 4) {
      at = CPoint(x, y);
      effect = router.OnDragOver(&view, &data, 0, at);
    }
  ASSERT_NE(effect, DROPEFFECT_NONE);
  EXPECT_EQ(TextOf(transitions[1]), "M2.0 (=) := E2.0");
  EXPECT_EQ(own.overs, 1);
  ASSERT_TRUE(router.OnDrop(&view, &data, effect, at));
  EXPECT_EQ(own.drops, 0);
  EXPECT_NE(TextOf(transitions[1]).find("E1.0"), std::string::npos) << TextOf(transitions[1]);
  EXPECT_EQ(TextOf(transitions[0]), "M1.0 (=) := E1.0 AND E1.1");  // a drop alone moves nothing
}

}  // namespace real_condition_view_test
