// The version-3 control's outlines of LAD figures after and without a
// selection frame, the FBD operands it hands to its keyboard navigator, and
// what a container asks of the control by class id: property categories,
// class information, pages, and the focus messages of its window.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "condition/control3/layout/fup_figures3.h"
#include "platform/com/property_pages.h"
#include "platform/com/safearray.h"
#include "platform/ui/control_host.h"
#include "platform/ui/scroll_view.h"
#include "tests/condition_control3/control3_test_support.h"
#include "tests/ui/gui_test.h"

namespace control_shell3_test {

using control3_support::ComPtr;
using control3_support::FbdCondition;
using control3_support::LadCondition;
using control3_support::LayoutHost;
using control3_support::StartOf;
using tk::com::Bstr;
using namespace pelctl;

// The points of the lines a figure's outline draws.
std::vector<CPoint> OutlinePoints(pel::CGraphicObj& figure, LayoutHost& host, bool afterFrame) {
  CRecordingDC dc;
  host.tools.Update(host.DrawSettings(), dc);
  pel::CDrawInfo info;
  info.dc = &dc;
  if (afterFrame) figure.DrawSelectionFrame(info, host.tools);
  const std::size_t from = dc.Records().size();
  figure.DrawOutline(info, host.tools);
  std::vector<CPoint> points;
  for (std::size_t i = from; i < dc.Records().size(); ++i) {
    const DrawRecord& r = dc.Records()[i];
    if (r.op != "line" || r.args.size() < 4) continue;
    if (points.empty()) points.emplace_back(static_cast<int>(r.args[0]), static_cast<int>(r.args[1]));
    points.emplace_back(static_cast<int>(r.args[2]), static_cast<int>(r.args[3]));
  }
  return points;
}

pel::CGraphicObj* FigureOfType(const pel::CGraphic& graphic, LONG type) {
  for (const auto& figure : graphic.Figures())
    if (figure->Role() != pel::FigureRole::operand && pel3::KopTypeOf(figure->Element()) == type)
      return figure.get();
  return nullptr;
}

// After the selection frame the outline runs around the whole figure
// (comparator, edge and box: their contour around band, body and pins); on
// its own it marks only what follows the symbol, and a frame counts for
// one outline only.
TEST(LadOutline3, FollowsTheSelectionFrameAroundTheFigureElseMarksWhatFollowsTheSymbol) {
  struct Case {
    const char* text;
    LONG type;
    std::size_t contourPoints;  // after the frame
  };
  const Case cases[] = {
      {"x := a AND COMPARE ( >=I, MW1, MW2 )", zemKOPCompareElement, 9},
      {"COIL ( =, q ) := EDGE ( POS, m, a ) AND b", zemKOPEdgeElementPos, 13},
      {"FUNCTION ( TON, INSTANCE := T1, IN := I0.0, Q := , PT := T#5S, ET := MD4 ) AND d", zemFunctionElement,
       13},
      {"A1 := E1 AND E2", zemKOPContactElement, 5},
      {"NOT(a) AND b", zemKOPNegationElement, 5},
      {"EDGE ( NEG, m, a ) OR MIDLINE ( P, h )", zemMidlineElement, 5},
      {"A1 := E1", zemTargetElement, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ComPtr<ICondition3> condition = LadCondition(c.text);
    LayoutHost host;
    host.condition = condition.Get();
    const std::unique_ptr<pel::CGraphic> graphic = host.Layout(StartOf(condition.Get()).Get());
    ASSERT_TRUE(graphic);
    pel::CGraphicObj* figure = FigureOfType(*graphic, c.type);
    ASSERT_NE(figure, nullptr);
    const CRect rc = figure->GetRect();

    const std::vector<CPoint> framed = OutlinePoints(*figure, host, true);
    ASSERT_EQ(framed.size(), c.contourPoints);
    EXPECT_EQ(framed.front(), framed.back());  // closed
    EXPECT_EQ(framed.front().x, rc.left);
    // The contour of a figure with pins reaches down to its bottom.
    if (c.contourPoints > 5) {
      const int lowest =
          std::max_element(framed.begin(), framed.end(), [](CPoint a, CPoint b) { return a.y < b.y; })->y;
      EXPECT_EQ(lowest, rc.bottom - 11);
    }

    const std::vector<CPoint> alone = OutlinePoints(*figure, host, false);
    ASSERT_EQ(alone.size(), 5u);
    EXPECT_EQ(alone.front(), alone.back());
    const int l = std::min({alone[0].x, alone[1].x, alone[2].x});
    const int r = std::max({alone[0].x, alone[1].x, alone[2].x});
    if (c.type == zemTargetElement) {
      // The place before the coil.
      EXPECT_EQ(l, rc.left);
      EXPECT_LT(r, rc.left + rc.Width() / 2);
    } else {
      EXPECT_GT(l, rc.left + 20);
      EXPECT_EQ(r, rc.right);
    }
    // A second outline after one frame is the short one again.
    ASSERT_EQ(OutlinePoints(*figure, host, true), framed);
    EXPECT_EQ(OutlinePoints(*figure, host, false), alone);
  }
}

// Pictures to look at: a box selected with the keyboard's outline around
// it, and a comparator with the outline alone after its body.
TEST(LadOutline3, Pictures) {
  struct Case {
    const char* text;
    LONG type;
    bool selected;
    const char* picture;
  };
  for (const Case& c :
       {Case{"FUNCTION ( TON, INSTANCE := T1, IN := I0.0, Q := , PT := T#5S, ET := MD4 ) AND d",
             zemFunctionElement, true, "lad_outline_box_selected"},
        Case{"x := a AND COMPARE ( >=I, MW1, MW2 )", zemKOPCompareElement, false, "lad_outline_compare"}}) {
    const ComPtr<ICondition3> condition = LadCondition(c.text);
    LayoutHost host;
    host.condition = condition.Get();
    host.uiActive = true;
    const std::unique_ptr<pel::CGraphic> graphic = host.Layout(StartOf(condition.Get()).Get());
    ASSERT_TRUE(graphic);
    pel::CGraphicObj* figure = FigureOfType(*graphic, c.type);
    ASSERT_NE(figure, nullptr);
    figure->SetSelected(c.selected);
    figure->SetFocused(true);
    control3_support::SavePicture(c.picture, *graphic, host);
  }
}

std::vector<std::string> Texts(const std::vector<ComPtr<IUnknown>>& operands) {
  std::vector<std::string> out;
  for (const ComPtr<IUnknown>& o : operands)
    out.push_back(pel::CElementAccess3::Instance().OperandText(o.Get(), false));
  return out;
}

// An FBD box hands its output operands, then its instance, to the keyboard
// navigator before the factory registers the input operands; the extra
// pin of an assignment registers too.
TEST(FbdNavigatorOperands3, OutputsAndTheInstanceRegisterBeforeTheInputs) {
  const ComPtr<ICondition3> condition =
      FbdCondition("FUNCTION ( TON, INSTANCE := T1, IN := I0.0, Q := , PT := T#5S, ET := MD4 ) AND d");
  LayoutHost host;
  host.condition = condition.Get();
  const std::unique_ptr<pel::CGraphic> graphic = host.LayoutFbd(StartOf(condition.Get()).Get());
  ASSERT_TRUE(graphic);
  const std::vector<std::string> texts = Texts(host.registered);
  auto at = [&](const char* text) { return std::find(texts.begin(), texts.end(), text) - texts.begin(); };
  SCOPED_TRACE(::testing::PrintToString(texts));
  for (const char* text : {"MD4", "T1", "I0.0", "T#5S", "d"})
    EXPECT_LT(at(text), static_cast<long>(texts.size())) << text;
  // Outputs in the order the box lays them out (from the last pin up: ET,
  // then Q with its placeholder), then the instance.
  EXPECT_EQ(at("MD4") + 2, at("T1"));
  EXPECT_LT(at("T1"), at("I0.0"));
  EXPECT_LT(at("T1"), at("T#5S"));
  // Each operand once.
  EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()).size(), texts.size());
}

// ---- the control by class id ---------------------------------------------------------------

class FocusView : public CScrollView {
 public:
  class Controls : public CControlContainer {
   public:
    using CControlContainer::CControlContainer;
    // Scrolls are counted, not made: the control keeps asking.
    void OnControlScroll(UINT, CSize) override { ++scrolls; }
    int scrolls = 0;
    void OnControlFocus(UINT id, BOOL got) override {
      focus.push_back(got ? +static_cast<int>(id) : -static_cast<int>(id));
    }
    std::vector<int> focus;  // +id got the focus, -id lost it
  };
  FocusView() : controls(this) {}
  void OnDraw(CDC* dc) override { controls.DrawControls(dc); }
  Controls controls;
};

class Shell3 : public WithFrame {
 protected:
  void Create(bool windowless, const CRect& viewRect = CRect(0, 0, 480, 360),
              const CRect& controlRect = CRect(10, 10, 470, 340)) {
    view.controls.SetWindowlessAllowed(windowless ? TRUE : FALSE);
    ASSERT_TRUE(view.Create(&frame, viewRect, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST));
    Pump();
    ASSERT_EQ(view.controls.CreateControl(CLSID_ZemOcx3, controlRect, 1), S_OK);
    control = view.controls.GetControlInterface<IZemOcx3>(1);
    ASSERT_TRUE(control);
  }
  void TearDown() override {
    if (control) control->putref_Condition(nullptr);
    control.Reset();
    if (!IsSkipped()) view.controls.DestroyAllControls();
    WithFrame::TearDown();
  }
  std::size_t Selected() {
    tk::com::Variant v;
    EXPECT_EQ(control->get_SelectedElements(&v), S_OK);
    LONG upper = -1;
    if (v.vt == (VT_ARRAY | VT_UNKNOWN)) SafeArrayGetUBound(v.parray, 1, &upper);
    return static_cast<std::size_t>(upper + 1);
  }
  FocusView view;
  ComPtr<IZemOcx3> control;
};

// Property browsers find each property's category and the names of the
// control's own three; the class information names the coclass with its
// default interface and both event interfaces; the pages are the control's
// two and the stock colour and font pages.
TEST_F(Shell3, CategoriesClassInformationAndPagesAnswerTheContainer) {
  if (IsSkipped()) return;
  Create(true);
  ComPtr<ICategorizeProperties> categories;
  ASSERT_EQ(control->QueryInterface(ICategorizeProperties::iid, categories.PutVoid()), S_OK);
  const std::pair<DISPID, PROPCAT> table[] = {
      {kDispid3ForeColor, PROPCAT_Appearance},
      {kDispid3Appearance, PROPCAT_Appearance},
      {kDispid3Enabled, PROPCAT_Behavior},
      {kDispid3Font, PROPCAT_Font},
      {dispid3DefaultDragDropAction, 1},
      {dispid3Locked, 1},
      {dispid3ShowRequiredOnly, 2},
      {dispid3InvalidColor, 2},
      {dispid3LineWidthOnlineUnknown, 2},
      {dispid3OperandCharsPerLine, 3},
      {dispid3LineBreakSigns, 3},
  };
  for (const auto& [id, expected] : table) {
    PROPCAT category = 99;
    EXPECT_EQ(categories->MapPropertyToCategory(id, &category), S_OK) << id;
    EXPECT_EQ(category, expected) << id;
  }
  PROPCAT category = 99;
  EXPECT_EQ(categories->MapPropertyToCategory(dispid3Condition, &category), E_FAIL);
  EXPECT_EQ(category, 0);
  EXPECT_EQ(categories->MapPropertyToCategory(dispid3Locked, nullptr), E_POINTER);
  const std::pair<PROPCAT, const char*> names[] = {
      {1, "ZEM-Behavior"}, {2, "ZEM-Presentation"}, {3, "ZEM-Operands"}};
  for (const auto& [cat, name] : names) {
    BSTR text = nullptr;
    ASSERT_EQ(categories->GetCategoryName(cat, 0x409, &text), S_OK);
    Bstr owned;
    owned.Attach(text);
    EXPECT_EQ(owned.ToUtf8(), name);
  }
  BSTR text = nullptr;
  EXPECT_EQ(categories->GetCategoryName(PROPCAT_Font, 0x409, &text), E_FAIL);
  EXPECT_EQ(categories->GetCategoryName(0, 0x409, &text), E_FAIL);

  ComPtr<IProvideClassInfo2> info;
  ASSERT_EQ(control->QueryInterface(IProvideClassInfo2::iid, info.PutVoid()), S_OK);
  GUID events{};
  ASSERT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events), S_OK);
  EXPECT_EQ(events, DIID__DIZemOcxEvents3);
  EXPECT_EQ(info->GetGUID(7, &events), E_FAIL);
  ComPtr<ITypeInfo> type;
  ASSERT_EQ(info->GetClassInfo(&type), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(type->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, CLSID_ZemOcx3);
  EXPECT_EQ(attr->typekind, TKIND_COCLASS);
  EXPECT_EQ(attr->cImplTypes, 3);
  type->ReleaseTypeAttr(attr);
  INT flags = 0;
  ASSERT_EQ(type->GetImplTypeFlags(1, &flags), S_OK);
  EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);

  ComPtr<ISpecifyPropertyPages> pages;
  ASSERT_EQ(control->QueryInterface(ISpecifyPropertyPages::iid, pages.PutVoid()), S_OK);
  CAUUID list{};
  ASSERT_EQ(pages->GetPages(&list), S_OK);
  ASSERT_EQ(list.cElems, 4u);
  EXPECT_EQ(list.pElems[0], CLSID_Z9ZEMOCX3PPG);
  EXPECT_EQ(list.pElems[1], CLSID_Z9ZEMOCX3PPG2);
  EXPECT_EQ(list.pElems[2], CLSID_StockColorPage);
  EXPECT_EQ(list.pElems[3], CLSID_StockFontPage);
  CoTaskMemFree(list.pElems);
}

// In a window of its own the control becomes UI-active when its window
// gets the focus: it selects its default element (the coil) and tells the
// site it has the focus; losing the focus tells the site again, and UI
// deactivation leaves the control itself unselected.
TEST_F(Shell3, TheWindowsFocusActivatesTheControlAndSelectsItsDefault) {
  if (IsSkipped()) return;
  Create(false);
  ASSERT_FALSE(view.controls.IsWindowless(1));
  const ComPtr<ICondition3> condition = LadCondition("A1 := E1 AND (E2 OR E3)");
  ASSERT_EQ(control->putref_Condition(condition.Get()), S_OK);
  ComPtr<IOleInPlaceObjectWindowless> inPlace;
  ASSERT_EQ(control->QueryInterface(IOleInPlaceObjectWindowless::iid, inPlace.PutVoid()), S_OK);
  ASSERT_TRUE(control3_support::WaitForGraphic(control.Get(), [] { Pump(); }));
  ASSERT_EQ(control->SelectControl(VARIANT_TRUE), S_OK);
  EXPECT_EQ(Selected(), 0u);

  view.controls.focus.clear();
  LRESULT result = 0;
  ASSERT_EQ(inPlace->OnWindowMessage(WM_SETFOCUS, 0, 0, &result), S_OK);
  EXPECT_EQ(result, 1);
  // The display's own focus events may come as well.
  EXPECT_NE(std::find(view.controls.focus.begin(), view.controls.focus.end(), 1), view.controls.focus.end());
  // Becoming UI-active selected the default element, the coil.
  EXPECT_EQ(Selected(), 1u);

  view.controls.focus.clear();
  ASSERT_EQ(inPlace->OnWindowMessage(WM_KILLFOCUS, 0, 0, &result), S_OK);
  EXPECT_NE(std::find(view.controls.focus.begin(), view.controls.focus.end(), -1), view.controls.focus.end());

  VARIANT_BOOL selectedControl = VARIANT_TRUE;
  ASSERT_EQ(control->SelectControl(VARIANT_TRUE), S_OK);
  ASSERT_EQ(inPlace->UIDeactivate(), S_OK);
  ASSERT_EQ(control->get_SelectedControl(&selectedControl), S_OK);
  EXPECT_EQ(selectedControl, VARIANT_FALSE);
}

// A UI-active control scrolls its selection into view after a redraw, but
// not while a command of its condition runs (the rebuild in between shows
// a selection the command has not set yet).
TEST_F(Shell3, NothingScrollsWhileACommandOfTheConditionRuns) {
  if (IsSkipped()) return;
  // The coil lies right of what the small view shows.
  Create(true, CRect(0, 0, 200, 120), CRect(10, 10, 1400, 300));
  const ComPtr<ICondition3> condition = LadCondition("A1 := E1 AND E2 AND E3");
  ASSERT_EQ(control->putref_Condition(condition.Get()), S_OK);
  ComPtr<IOleInPlaceObjectWindowless> inPlace;
  ASSERT_EQ(control->QueryInterface(IOleInPlaceObjectWindowless::iid, inPlace.PutVoid()), S_OK);
  LRESULT result = 0;
  ASSERT_EQ(inPlace->OnWindowMessage(WM_SETFOCUS, 0, 0, &result), S_OK);
  ASSERT_EQ(Selected(), 1u);  // the coil
  auto* model = static_cast<zem::CCondition*>(condition.Get());

  view.controls.scrolls = 0;
  model->FireBeforeCmdExecution();
  model->FireContentChanged();
  ASSERT_EQ(control->put_SelectionColor(0x00FF00), S_OK);
  EXPECT_EQ(view.controls.scrolls, 0);
  model->FireAfterCmdExecution();
  ASSERT_EQ(control->put_SelectionColor(0x0000FF), S_OK);
  EXPECT_GT(view.controls.scrolls, 0);

  // A cancelled command ends the pause as well.
  model->FireBeforeCmdExecution();
  model->FireCanceledCmdExecution();
  view.controls.scrolls = 0;
  model->FireContentChanged();
  EXPECT_GT(view.controls.scrolls, 0);
}

}  // namespace control_shell3_test
