// The condition control's extent and its drops, as the container reaches
// them: the module created by class id, windowless in the window layer's
// control container, sized through IOleObject and dropped on through the
// container's drop target.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "condition/control2/include/zem_ocx_interfaces.h"
#include "platform/draw/targets.h"
#include "platform/ui/control_host.h"
#include "platform/ui/drag_drop.h"
#include "platform/ui/registered_names.h"
#include "platform/ui/scroll_view.h"
#include "tests/condition_control2/control2_test_support.h"
#include "tests/condition_control2/real_condition_support.h"
#include "tests/ui/gui_test.h"

namespace zem_ocx_extent_drop_test {

using tk::com::ComPtr;
using tk::com::Variant;

// The horizontal and vertical reach of the lines a drawing made.
struct Reach {
  long left = LONG_MAX, top = LONG_MAX, right = LONG_MIN, bottom = LONG_MIN;
};
Reach LinesOf(const CRecordingDC& dc) {
  Reach r;
  for (const DrawRecord& rec : dc.Records()) {
    if (rec.op != "line" || rec.args.size() < 4) continue;
    r.left = std::min({r.left, rec.args[0], rec.args[2]});
    r.right = std::max({r.right, rec.args[0], rec.args[2]});
    r.top = std::min({r.top, rec.args[1], rec.args[3]});
    r.bottom = std::max({r.bottom, rec.args[1], rec.args[3]});
  }
  return r;
}

// The box of the first text drawn that contains `text`.
CRect TextBox(const CRecordingDC& dc, const std::string& text) {
  for (const DrawRecord& rec : dc.Records())
    if (rec.op == "drawtext" && rec.text.find(text) != std::string::npos && rec.args.size() >= 4)
      return CRect(rec.args[0], rec.args[1], rec.args[2], rec.args[3]);
  return CRect();
}

class ControlInView : public real_condition_support::ControlsInView<1000, 420> {
 protected:
  ComPtr<IZemOcx2> Create(const CLSID& clsid, UINT id) {
    if (view.controls.CreateControl(clsid, kRect, id) != S_OK) return {};
    return view.controls.GetControlInterface<IZemOcx2>(id);
  }
  static SIZE Extent(IUnknown* control) {
    ComPtr<IOleObject> object;
    SIZE size{-1, -1};
    if (FAILED(control->QueryInterface(IOleObject::iid, object.PutVoid()))) return size;
    if (FAILED(object->GetExtent(DVASPECT_CONTENT, &size))) return SIZE{-1, -1};
    return size;
  }
  static constexpr CRect kRect{20, 20, 980, 400};
};

TEST_F(ControlInView, TheExtentIsTenTimesTheLaidOutNetworkAndFollowsItsChanges) {
  ComPtr<IZemOcx2> control = Create(CLSID_ZemOcx2, 1);
  ASSERT_TRUE(control);
  ComPtr<IOleObject> object;
  ASSERT_EQ(control.As(&object), S_OK);
  SIZE size{};
  EXPECT_EQ(object->GetExtent(DVASPECT_CONTENT, nullptr), E_POINTER);
  EXPECT_TRUE(FAILED(object->GetExtent(4 /* icon */, &size)));
  ASSERT_EQ(object->GetExtent(DVASPECT_CONTENT, &size), S_OK);
  EXPECT_EQ(size.cx, 5080);  // a new control's size
  EXPECT_EQ(size.cy, 5080);

  // Without a graphic, a drawing gives the drawn rectangle as the extent.
  CRecordingDC empty;
  ASSERT_EQ(view.controls.DrawControlTo(1, &empty, kRect), S_OK);
  EXPECT_EQ(Extent(control.Get()).cx, kRect.Width());
  EXPECT_EQ(Extent(control.Get()).cy, kRect.Height());

  // Three networks: a series, one more contact, and a parallel branch.
  const control2_support::LadSeries series;
  control2_support::LadSeries longer;
  pel2::test::FakeElement* extra = longer.net.Contact("E 3.0");
  pel2::test::Net::Series({longer.start, longer.first, longer.second, extra, longer.coil});
  const pel2::test::ParallelNet parallel;
  auto condition = tk::com::MakeComObject<control2_support::CConditionDouble>();
  condition->language = legacy::kLanguageLad;

  std::vector<SIZE> sizes;
  for (pel2::test::FakeElement* start : {series.start, longer.start, parallel.start}) {
    condition->start = static_cast<pel2::ICondElement*>(start);
    ASSERT_EQ(control->putref_Condition(nullptr), S_OK);
    ASSERT_EQ(control->putref_Condition(static_cast<legacy::ICondition*>(condition.Get())), S_OK);
    const SIZE extent = Extent(control.Get());
    sizes.push_back(extent);
    // The network's lines lie inside the extent (a tenth of it in pixels)
    // and reach near its right and bottom edges: the extent is the
    // network's, not the rectangle the control was given.
    CRecordingDC dc;
    ASSERT_EQ(view.controls.DrawControlTo(1, &dc, kRect), S_OK);
    const Reach lines = LinesOf(dc);
    ASSERT_LT(lines.left, lines.right) << dc.Dump();
    EXPECT_EQ(extent.cx % 10, 0);
    EXPECT_EQ(extent.cy % 10, 0);
    EXPECT_GE(lines.left, kRect.left);
    EXPECT_LE(lines.right, kRect.left + extent.cx / 10);
    EXPECT_GE(lines.right, kRect.left + extent.cx / 10 - 60);
    EXPECT_LE(lines.bottom, kRect.top + extent.cy / 10);
    EXPECT_LT(extent.cx / 10, kRect.Width());
  }
  EXPECT_GT(sizes[1].cx, sizes[0].cx);  // one contact more: wider
  EXPECT_EQ(sizes[1].cy, sizes[0].cy);
  EXPECT_GT(sizes[2].cy, sizes[0].cy);  // two levels: taller

  // The container may set a size; the next rebuild gives the network's again.
  SIZE set{1234, 567};
  ASSERT_EQ(object->SetExtent(DVASPECT_CONTENT, &set), S_OK);
  EXPECT_EQ(Extent(control.Get()).cx, 1234);
  EXPECT_TRUE(FAILED(object->SetExtent(4, &set)));
  EXPECT_EQ(object->SetExtent(DVASPECT_CONTENT, nullptr), E_POINTER);
  condition->Fire([](condserver::_IConditionEvents* sink) { sink->ContentChanged(); });
  EXPECT_EQ(Extent(control.Get()).cx, sizes[2].cx);
  EXPECT_EQ(Extent(control.Get()).cy, sizes[2].cy);

  ASSERT_EQ(control->putref_Condition(nullptr), S_OK);
}

// Text dragged over a version-1 control: the operand under the pointer
// takes it; elsewhere, on a locked control or with no text, nothing does.
TEST_F(ControlInView, TextDroppedOnAnOperandOfAVersion1ControlBecomesItsText) {
  ComPtr<IZemOcx2> control = Create(CLSID_ZemOcx, 1);
  ASSERT_TRUE(control);
  const control2_support::LadSeries lad;
  auto condition = tk::com::MakeComObject<control2_support::CConditionDouble>();
  condition->language = legacy::kLanguageLad;
  condition->start = static_cast<pel2::ICondElement*>(lad.start);
  ASSERT_EQ(control->putref_Condition(static_cast<legacy::ICondition*>(condition.Get())), S_OK);
  ASSERT_EQ(tk::com::InvokeDispatch(control.Get(), dispidShowSymbols, DISPATCH_PROPERTYPUT, {Variant(0)}), S_OK);

  CRecordingDC dc;
  ASSERT_EQ(view.controls.DrawControlTo(1, &dc, kRect), S_OK);
  const CRect first = TextBox(dc, "E 1.0");
  ASSERT_FALSE(first.IsRectEmpty()) << dc.Dump();
  const CPoint onOperand = first.CenterPoint();
  const CPoint nowhere(kRect.right - 5, kRect.bottom - 5);

  ASSERT_TRUE(view.controls.RegisterControlDrops());
  COleDropTarget* target = view.controls.GetControlDropTarget();
  ASSERT_NE(target, nullptr);
  COleDataObject text;
  real_condition_support::OfferText(text, "M 7.7");
  COleDataObject other;
  other.SetOffered(RegisterClipboardFormat("zem drop other"));

  EXPECT_EQ(target->OnDragEnter(&view, &text, 0, onOperand), DROPEFFECT_COPY);
  EXPECT_EQ(target->OnDragOver(&view, &text, 0, nowhere), DROPEFFECT_NONE);
  EXPECT_EQ(target->OnDragOver(&view, &text, 0, onOperand), DROPEFFECT_COPY);
  target->OnDragLeave(&view);
  EXPECT_EQ(target->OnDragEnter(&view, &other, 0, onOperand), DROPEFFECT_NONE);
  target->OnDragLeave(&view);

  // Locked operands take nothing.
  ASSERT_EQ(tk::com::InvokeDispatch(control.Get(), dispidOperandsLocked, DISPATCH_PROPERTYPUT, {Variant(-1)}),
            S_OK);
  EXPECT_EQ(target->OnDragEnter(&view, &text, 0, onOperand), DROPEFFECT_NONE);
  EXPECT_FALSE(target->OnDrop(&view, &text, DROPEFFECT_COPY, onOperand));
  EXPECT_EQ(lad.first->operand->absolute, "E 1.0");
  ASSERT_EQ(tk::com::InvokeDispatch(control.Get(), dispidOperandsLocked, DISPATCH_PROPERTYPUT, {Variant(0)}), S_OK);

  // The drop sets the text on the operand's element.
  EXPECT_EQ(target->OnDragEnter(&view, &text, 0, onOperand), DROPEFFECT_COPY);
  EXPECT_TRUE(target->OnDrop(&view, &text, DROPEFFECT_COPY, onOperand));
  EXPECT_EQ(lad.first->operand->absolute, "M 7.7");
  EXPECT_EQ(lad.second->operand->absolute, "M 2.0");

  ASSERT_EQ(control->putref_Condition(nullptr), S_OK);
}

// The drop target's own answers, called as the container calls it.
TEST_F(ControlInView, TheDropTargetsOfBothVersionsRefuseCallsOutOfTurn) {
  ComPtr<IZemOcx2> one = Create(CLSID_ZemOcx, 1);
  ComPtr<IZemOcx2> two = Create(CLSID_ZemOcx2, 2);
  ASSERT_TRUE(one && two);
  auto targetOf = [](IUnknown* control) {
    ComPtr<IOleInPlaceObjectWindowless> windowless;
    ComPtr<IDropTarget> target;
    if (SUCCEEDED(control->QueryInterface(IOleInPlaceObjectWindowless::iid, windowless.PutVoid())))
      windowless->GetDropTarget(&target);
    return target;
  };
  for (IUnknown* control : {static_cast<IUnknown*>(one.Get()), static_cast<IUnknown*>(two.Get())}) {
    ComPtr<IDropTarget> target = targetOf(control);
    ASSERT_TRUE(target);
    DWORD effect = DROPEFFECT_COPY;
    const POINT pt{30, 30};
    EXPECT_EQ(target->DragOver(0, pt, &effect), E_UNEXPECTED);
    EXPECT_EQ(control2_support::LastError(), "Data object lost!");
    EXPECT_EQ(target->Drop(nullptr, 0, pt, &effect), E_UNEXPECTED);
    EXPECT_EQ(target->DragEnter(nullptr, 0, pt, &effect), E_INVALIDARG);
    EXPECT_EQ(control2_support::LastError(), "Null pointer assignment!");
    EXPECT_EQ(target->DragLeave(), S_OK);
  }
}

}  // namespace zem_ocx_extent_drop_test
