// A view that hosts condition controls, as a chart view uses it: its
// controls are made by class id, bound to their conditions, kept across
// relayouts, drawn into the view's DC and fed the view's messages.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/draw/targets.h"
#include "tests/ui/gui_lsan.h"
#include "tests/views_hosting/hosting_support.h"

namespace zem_view_test {

using condition_control_double::AllMade;
using condition_control_double::CConditionControlDouble;
using condition_control_double::LiveCount;
using hosting_support::CConditionView;

[[maybe_unused]] ::testing::Environment* const g_conditions =
    ::testing::AddGlobalTestEnvironment(new CConditionClassesEnvironment(PELMODEL_SERVER, "tk_views_hosting"));

class ZemView : public hosting_support::WithConditionView {
 protected:
  void SetUp() override {
    WithConditionView::SetUp();
    if (IsSkipped()) return;
    livesBefore = LiveCount();
    Show({0, 1, 2});
    view.OnInitialUpdate();
    Pump();
  }
  int livesBefore = 0;
};

TEST_F(ZemView, AViewWithThreeConditionsKeepsItsControlsAcrossARelayoutAndDropsExactlyTheGoneOne) {
  ASSERT_EQ(LiveCount(), livesBefore + 3);
  CZemOcxEx* before[3];
  CConditionControlDouble* doubles[3];
  for (int i = 0; i < 3; ++i) {
    before[i] = view.GetControlCache().Find(conditions[i].get());
    doubles[i] = DoubleFor(i);
    ASSERT_NE(doubles[i], nullptr) << i;
    // Made windowless in the view with the condition control's id, bound
    // to its condition's object and given the drawing settings.
    EXPECT_EQ(before[i]->GetDlgCtrlID(), CZemView::kConditionControlId);
    EXPECT_TRUE(before[i]->GetControlSite()->IsWindowless());
    EXPECT_EQ(before[i]->GetCondition(), conditions[i].get());
    tk::com::ComPtr<IDispatch> object;
    ASSERT_EQ(conditions[i]->ConditionObject()->QueryInterface(IDispatch::iid, object.PutVoid()), S_OK);
    EXPECT_EQ(doubles[i]->condition.Get(), object.Get());
    EXPECT_EQ(doubles[i]->Property(-501).lVal, static_cast<LONG>(RGB(250, 250, 240)));
    EXPECT_EQ(before[i]->GetControlSite()->GetRect(), CConditionView::SlotOf(i));
  }
  EXPECT_EQ(view.configured.size(), 3u);

  // An update that lays out again keeps every control.
  view.OnUpdate(nullptr, 0, nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(view.GetControlCache().Find(conditions[i].get()), before[i]) << i;
    EXPECT_EQ(DoubleFor(i), doubles[i]) << i;
    EXPECT_EQ(doubles[i]->conditionPuts, 1) << i;
  }
  EXPECT_EQ(LiveCount(), livesBefore + 3);

  // The second condition is no longer shown: exactly its control goes,
  // detached from its condition before.
  tk::com::ComPtr<IUnknown> keep(static_cast<IOleObject*>(doubles[1]));
  Show({0, 2});
  view.OnUpdate(nullptr, 0, nullptr);
  EXPECT_EQ(view.preReleased, (std::vector<CZemOcxEx*>{before[1]}));
  EXPECT_EQ(view.GetControlCache().Find(conditions[1].get()), nullptr);
  EXPECT_EQ(doubles[1]->conditionPuts, 2);
  EXPECT_FALSE(doubles[1]->condition);
  EXPECT_EQ(view.GetControlContainer()->GetSites().size(), 2u);
  EXPECT_EQ(DoubleFor(0), doubles[0]);
  EXPECT_EQ(DoubleFor(2), doubles[2]);
  keep.Reset();
  EXPECT_EQ(LiveCount(), livesBefore + 2);
}

TEST_F(ZemView, AnUpdateWithoutRelayoutKeepsEvenTheControlsOfConditionsNoLongerShown) {
  view.relayout = FALSE;
  Show({0});
  view.OnUpdate(nullptr, 0, nullptr);
  EXPECT_EQ(LiveCount(), livesBefore + 3);
  EXPECT_TRUE(view.preReleased.empty());
  // The container is active again after the update.
  EXPECT_TRUE(view.GetControlContainer()->IsActive());
}

// A print job's figures use the view's controls: while it holds them, a
// relayout that no longer shows a condition keeps its control; the next
// relayout after the hold releases it.
TEST_F(ZemView, AHeldControlOutlivesRelayoutsUntilTheHoldEnds) {
  CZemOcxEx* printed = view.GetControlCache().Find(conditions[1].get());
  std::shared_ptr<void> hold = view.HoldControls();
  std::shared_ptr<void> second = view.HoldControls();
  Show({0, 2});
  view.OnUpdate(nullptr, 0, nullptr);
  hold.reset();
  view.OnUpdate(nullptr, 0, nullptr);
  EXPECT_EQ(view.GetControlCache().Find(conditions[1].get()), printed);
  EXPECT_TRUE(view.preReleased.empty());
  second.reset();
  view.OnUpdate(nullptr, 0, nullptr);
  EXPECT_EQ(view.preReleased, (std::vector<CZemOcxEx*>{printed}));
  EXPECT_EQ(LiveCount(), livesBefore + 2);
}

TEST_F(ZemView, TheControlsGoWithTheViewWindow) {
  view.DestroyWindow();
  Pump();
  EXPECT_EQ(view.preReleased.size(), 3u);
  EXPECT_EQ(view.GetControlCache().GetCount(), 0);
  EXPECT_EQ(LiveCount(), livesBefore);
}

TEST_F(ZemView, AConditionWithoutObjectClearsTheControlsCondition) {
  CTqCondition empty(nullptr);  // its object was never made
  view.shown.push_back(&empty);
  view.OnUpdate(nullptr, 0, nullptr);
  CConditionControlDouble* control = condition_control_double::DoubleOf(view.GetControlCache().Find(&empty));
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->conditionPuts, 1);
  EXPECT_FALSE(control->condition);
  view.shown.pop_back();
  view.OnUpdate(nullptr, 0, nullptr);  // detached before `empty` goes
}

// A figure's rectangle, in logical units of the view.
class FixedPosition : public IProvidePosition {
 public:
  explicit FixedPosition(CRect r) : rect(r) {}
  void ProvidePosition(RECT* out) override { *out = rect; }
  CRect rect;
};

TEST_F(ZemView, ControlsAreDrawnIntoTheViewsDcAtTheirFiguresRectangles) {
  FixedPosition figure0(CRect(20, 30, 200, 120));
  FixedPosition offPage(CRect(20, 2000, 200, 2100));
  view.GetControlCache().Find(conditions[0].get())->SetPositionProvider(&figure0);
  view.GetControlCache().Find(conditions[2].get())->SetPositionProvider(&offPage);
  for (int i = 0; i < 3; ++i) DoubleFor(i)->draws.clear();

  CImageDC image(400, 600);
  view.GetControlContainer()->DrawWindowlessControls(&image, CRect(0, 0, 400, 600));
  // At the figure's rectangle; without a figure at the site's rectangle;
  // a figure outside the area to draw is left out.
  EXPECT_EQ(DoubleFor(0)->draws, (std::vector<CRect>{CRect(20, 30, 200, 120)}));
  EXPECT_EQ(DoubleFor(1)->draws, (std::vector<CRect>{CConditionView::SlotOf(1)}));
  EXPECT_TRUE(DoubleFor(2)->draws.empty());
  EXPECT_EQ(image.GetPixel(100, 60), RGB(200, 230, 255));

  // A hidden control is not drawn; showing it "maximised" changes nothing.
  COleControlSiteEx* site0 = view.GetControlCache().Find(conditions[0].get())->GetControlSite();
  EXPECT_TRUE(site0->ShowWindow(SW_HIDE));
  EXPECT_FALSE(site0->ShowWindow(SW_SHOWMAXIMIZED));
  EXPECT_FALSE(site0->GetStyle() & WS_VISIBLE);
  DoubleFor(0)->draws.clear();
  view.GetControlContainer()->DrawWindowlessControls(&image, CRect(0, 0, 400, 600));
  EXPECT_TRUE(DoubleFor(0)->draws.empty());
  EXPECT_FALSE(site0->ShowWindow(SW_SHOW));
  EXPECT_TRUE(site0->GetStyle() & WS_VISIBLE);
  view.GetControlCache().Find(conditions[0].get())->SetPositionProvider(nullptr);
  view.GetControlCache().Find(conditions[2].get())->SetPositionProvider(nullptr);
}

TEST_F(ZemView, TheViewsMessagesReachTheControlUnderTheMouseAndKeysTheFocusedOne) {
  for (int i = 0; i < 3; ++i) DoubleFor(i)->messages.clear();
  const CRect slot1 = CConditionView::SlotOf(1);
  const LPARAM at = MAKELPARAM(slot1.left + 5, slot1.top + 5);
  view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
  view.SendMessage(WM_LBUTTONUP, 0, at);
  EXPECT_EQ(DoubleFor(1)->messages, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
  EXPECT_TRUE(DoubleFor(0)->messages.empty());
  // The button release reached the view's own handling as well.
  EXPECT_EQ(view.ownButtonUps, (std::vector<UINT>{static_cast<UINT>(slot1.left + 5)}));
  EXPECT_EQ(view.GetControlContainer()->SiteFromPoint(slot1.left + 5, slot1.top + 5),
            view.GetControlCache().Find(conditions[1].get())->GetControlSite());
  EXPECT_EQ(view.GetControlContainer()->SiteFromPoint(380, 5), nullptr);

  // Keys go to the control that took the focus, not to the one under the mouse.
  view.GetControlCache().Find(conditions[2].get())->GetControlSite()->SetFocus();
  EXPECT_TRUE(view.GetControlCache().Find(conditions[2].get())->IsFocusControl());
  view.SendMessage(WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(std::count(DoubleFor(2)->messages.begin(), DoubleFor(2)->messages.end(), WM_KEYDOWN), 1);
  EXPECT_EQ(std::count(DoubleFor(1)->messages.begin(), DoubleFor(1)->messages.end(), WM_KEYDOWN), 0);
}

TEST_F(ZemView, StyleBitsThatStandForPropertiesGoToTheControl) {
  COleControlSiteEx* site = view.GetControlCache().Find(conditions[0].get())->GetControlSite();
  CConditionControlDouble* control = DoubleFor(0);
  EXPECT_FALSE(site->GetStyle() & 0x08000000);  // enabled
  site->ModifyStyle(0, 0x08000000 | WS_BORDER | WS_TABSTOP);
  EXPECT_EQ(control->Property(-514).boolVal, VARIANT_FALSE);
  EXPECT_EQ(control->Property(-504).lVal, 1);
  const DWORD style = site->GetStyle();
  EXPECT_TRUE(style & 0x08000000);
  EXPECT_TRUE(style & WS_BORDER);
  EXPECT_TRUE(style & WS_TABSTOP);
  site->ModifyStyle(0x08000000 | WS_BORDER, 0);
  EXPECT_EQ(control->Property(-514).boolVal, VARIANT_TRUE);
  EXPECT_EQ(control->Property(-504).lVal, 0);
  EXPECT_FALSE(site->GetStyle() & (0x08000000 | WS_BORDER));
  site->ModifyStyleEx(0, 0x200);
  EXPECT_EQ(site->GetExStyle(), 0x200u);

  // Moving keeps the size, sizing keeps the place.
  site->SetWindowPos(50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(site->GetRect(), CRect(50, 60, 370, 230));
  site->SetWindowPos(0, 0, 100, 40, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(site->GetRect(), CRect(50, 60, 150, 100));
  site->SetWindowPos(0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW);
  EXPECT_FALSE(site->GetStyle() & WS_VISIBLE);
}

TEST_F(ZemView, InsertCommandsRunWithTheirInsertModeWhichIsRestoredAfterwards) {
  CZemOcxEx* control = view.GetControlCache().Find(conditions[1].get());
  control->GetControlSite()->SetFocus();
  CConditionControlDouble* stand = DoubleFor(1);
  stand->puts.clear();
  EXPECT_EQ(view.DoControlCommand(20), S_OK);
  EXPECT_EQ(view.DoControlCommand(32), S_OK);
  EXPECT_EQ(stand->commands, (std::vector<LONG>{20, 32}));
  ASSERT_EQ(stand->puts.size(), 2u);
  EXPECT_EQ(stand->puts[0].first, 10);
  EXPECT_EQ(stand->puts[0].second.lVal, 2);
  EXPECT_EQ(stand->puts[1].second.lVal, 1);
}

// The editor's condition commands as control commands; the focused
// control answers whether it can run one, asked with the insert mode the
// command needs, which is restored afterwards.
TEST_F(ZemView, ConditionCommandsMapToControlCommandsTheFocusedControlAnswers) {
  const std::pair<UINT, LONG> table[] = {{32783, 32}, {32793, 1},  {32794, 2},  {32795, 3},
                                         {32796, 4},  {32797, 5},  {32905, 17}, {32906, 18},
                                         {32907, 21}, {32908, 19}, {32909, 20}, {32800, 0}};
  for (const auto& [id, command] : table) EXPECT_EQ(CZemView::MapToControlCommand(id), command) << id;
  EXPECT_FALSE(view.CanDoControlCommand(1));  // no control has the focus
  view.GetControlCache().Find(conditions[1].get())->GetControlSite()->SetFocus();
  CConditionControlDouble* stand = DoubleFor(1);
  stand->canDo[1] = true;
  stand->puts.clear();
  EXPECT_TRUE(view.CanDoControlCommand(1));
  EXPECT_FALSE(view.CanDoControlCommand(19));
  ASSERT_EQ(stand->puts.size(), 2u);
  EXPECT_EQ(stand->puts[0].second.lVal, 1);
  EXPECT_EQ(stand->puts[1].second.lVal, 1);
}

TEST_F(ZemView, WrappersFailWithoutAContainerOrAControl) {
  CWnd bare;
  ASSERT_TRUE(bare.Create(&frame, CRect(0, 0, 10, 10), WS_CHILD, 77));
  CZemOcx noContainer;
  EXPECT_FALSE(noContainer.Create("", WS_VISIBLE, CRect(0, 0, 10, 10), &bare, 1));
  EXPECT_FALSE(noContainer.Create("", WS_VISIBLE, CRect(0, 0, 10, 10), nullptr, 1));
  EXPECT_EQ(noContainer.GetControlSite(), nullptr);
  bare.DestroyWindow();

  const size_t sites = view.GetControlContainer()->GetSites().size();
  CWindowlessControl unknownClass;
  EXPECT_FALSE(unknownClass.CreateControl(tk::com::MakeGuid("{00000000-1111-2222-3333-444444444444}"), "",
                                          WS_VISIBLE, CRect(0, 0, 10, 10), &view, 5));
  EXPECT_EQ(view.GetControlContainer()->GetSites().size(), sites);

  // A wrapper without control answers failures and moves nothing.
  CZemOcxEx none;
  SIZE extent{};
  LONG value = 0;
  EXPECT_FALSE(none.HasSite());
  EXPECT_TRUE(FAILED(none.GetExtent(&extent)));
  EXPECT_TRUE(FAILED(none.ConnectionDistY(&value)));
  EXPECT_TRUE(FAILED(none.DoCommand(32)));
  EXPECT_FALSE(none.CWindowlessControl::SetWindowPos(nullptr, 0, 0, 5, 5, 0));
  EXPECT_EQ(none.GetVerticalCutNear(250), 0);
}

TEST_F(ZemView, AControlsRequestForANewLayoutRelaysTheViewUnlessSuppressed) {
  IOleClientSite* site = DoubleFor(0)->Site();
  ASSERT_NE(site, nullptr);
  const int layouts = view.layouts;
  EXPECT_EQ(site->RequestNewObjectLayout(), S_OK);
  EXPECT_EQ(view.layouts, layouts + 1);
  EXPECT_EQ(LiveCount(), livesBefore + 3);  // the relayout kept the controls
  view.SetRefreshSuppression(1);
  EXPECT_EQ(site->RequestNewObjectLayout(), S_OK);
  EXPECT_EQ(view.layouts, layouts + 1);
  view.SetRefreshSuppression(0);
}

// A control that rebuilds its picture as it is drawn asks for a new layout
// then: the view lays out once its drawing is done, not amid the figures
// it is drawing (the layout replaces them).
TEST_F(ZemView, AControlAskingForALayoutWhileItIsDrawnGetsItOnceTheViewHasDrawn) {
  CConditionControlDouble* control = DoubleFor(0);
  ASSERT_NE(control, nullptr);
  const int layouts = view.layouts;
  int layoutsWhileDrawn = -1;
  control->onDraw = [&] {
    if (layoutsWhileDrawn >= 0) return;
    EXPECT_EQ(control->Site()->RequestNewObjectLayout(), S_OK);
    EXPECT_EQ(control->Site()->RequestNewObjectLayout(), S_OK);
    layoutsWhileDrawn = view.layouts;
  };
  CImageDC image(400, 600);
  view.OnDraw(&image);
  control->onDraw = nullptr;
  EXPECT_EQ(layoutsWhileDrawn, layouts) << "laid out while the figures were drawn";
  EXPECT_EQ(view.layouts, layouts + 1) << "two requests, one layout after the drawing";
  EXPECT_EQ(LiveCount(), livesBefore + 3);
  // Outside a drawing a request lays out at once, as before.
  EXPECT_EQ(control->Site()->RequestNewObjectLayout(), S_OK);
  EXPECT_EQ(view.layouts, layouts + 2);
}

TEST_F(ZemView, TheWindowlessSiteServesDcsAndScrollsTheView) {
  tk::com::ComPtr<IOleInPlaceSiteWindowless> site;
  ASSERT_EQ(DoubleFor(0)->Site()->QueryInterface(IOleInPlaceSiteWindowless::iid, site.PutVoid()), S_OK);
  CDC* dc = nullptr;
  EXPECT_EQ(site->GetDC(nullptr, OLEDC_OFFSCREEN, &dc), E_FAIL);
  EXPECT_EQ(dc, nullptr);
  ASSERT_EQ(site->GetDC(nullptr, 0, &dc), S_OK);
  EXPECT_EQ(site->ReleaseDC(dc), S_OK);

  // The content moves by the extent and one line more, within the content.
  struct Case {
    int from;
    int expected;
  };
  for (const Case& c : {Case{100, 70}, Case{5, 0}}) {
    view.ScrollToPosition(CPoint(0, c.from));
    EXPECT_EQ(site->Scroll(SIZE{0, 20}), S_OK);
    EXPECT_EQ(view.GetDeviceScrollPosition().y, c.expected) << c.from;
  }
  // Not while the container is suspended.
  view.ScrollToPosition(CPoint(0, 100));
  view.GetControlContainer()->SetActive(FALSE);
  site->Scroll(SIZE{0, 20});
  EXPECT_EQ(view.GetDeviceScrollPosition().y, 100);
  view.GetControlContainer()->SetActive(TRUE);
}

}  // namespace zem_view_test
