// The editor's condition control dragging between two controls of the
// window layer's container, which offers no drag source of its own: the
// display's pointer pulls a selected contact of one condition of the
// condition server onto the other control, the site gives the control the
// window layer's drag for the formats it names, and the container's drop
// routing hands the drop to the other control (picture real_drag2.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>
#include <string>

#include "condition/common/cmd_strategy.h"
#include "condition/control2/include/zem_ocx_interfaces.h"
#include "condition/model/include/cond_server_interfaces.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/testing/ui_testing.h"
#include "platform/ui/window_image.h"
#include "tests/condition_control2/control2_test_support.h"
#include "tests/condition_control2/real_condition_support.h"
#include "tests/ui/display_pointer.h"
#include "tests/ui/gui_test.h"

namespace real_condition_drag_test {

using tk::com::ComPtr;
using tk::ui::testing::DisplayPointer;

class LegacyDrag : public real_condition_support::LadControlIn<real_condition_support::HostView> {
 protected:
  void SetUp() override {
    LadControlIn::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(tk::com::CreateInstance(condserver::CLSID_Condition, &other), S_OK);
    ASSERT_EQ(other->SetBoolString(0, tk::com::Bstr("M2.0 (=) := E2.0")), S_OK);
    ASSERT_EQ(view.controls.CreateControl(CLSID_ZemOcx2, kOtherRect, 2), S_OK);
    second = view.controls.GetControlInterface<IZemOcx2>(2);
    ASSERT_TRUE(second);
    ComPtr<IDispatch> object;
    ASSERT_EQ(other.As(&object), S_OK);
    ASSERT_EQ(second->putref_Condition(object.Get()), S_OK);
    // The window's drops take the formats known when it registers.
    pel::ConditionXmlFormat();
    ASSERT_TRUE(view.controls.RegisterControlDrops());
  }
  void TearDown() override {
    if (second) second->putref_Condition(nullptr);
    second.Reset();
    LadControlIn::TearDown();
  }
  std::size_t SelectedCount() {
    tk::com::Variant v;
    EXPECT_EQ(control->get_SelectedElements(&v), S_OK);
    if (v.Type() != (VT_ARRAY | VT_DISPATCH)) return v.Type() == VT_DISPATCH ? 1 : 0;
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(v.parray, 1, &lower);
    SafeArrayGetUBound(v.parray, 1, &upper);
    return static_cast<std::size_t>(upper - lower + 1);
  }
  static std::string TextOf(condserver::ICondition* c) {
    tk::com::Bstr text;
    EXPECT_EQ(c->GetBoolString(0, &text), S_OK);
    return text.ToUtf8();
  }
  // The middle of the contact whose operand control `id` draws as
  // `operand`: between the contact's two bars below the text.
  CPoint ContactOf(UINT id, const CRect& place, const std::string& operand) {
    CRecordingDC dc;
    EXPECT_EQ(view.controls.DrawControlTo(id, &dc, place), S_OK);
    CRect text;
    std::vector<CRect> bars;
    for (const DrawRecord& rec : dc.Records()) {
      if (rec.op == "drawtext" && rec.args.size() >= 4 && rec.text == operand)
        text = CRect(rec.args[0], rec.args[1], rec.args[2], rec.args[3]);
      if (rec.op == "line" && rec.args.size() == 4 && rec.args[0] == rec.args[2])
        bars.emplace_back(rec.args[0], rec.args[1], rec.args[2], rec.args[3]);
    }
    CRect contact;
    for (const CRect& bar : bars)
      if (!text.IsRectEmpty() && bar.left > text.left && bar.left < text.right && bar.top >= text.bottom)
        contact = contact.IsRectEmpty() ? CRect(bar.left, bar.top, bar.left + 1, bar.bottom)
                                        : CRect(std::min(contact.left, bar.left), bar.top,
                                                std::max(contact.right, bar.left), bar.bottom);
    EXPECT_FALSE(contact.IsRectEmpty()) << dc.Dump();
    return contact.IsRectEmpty() ? CPoint(-1, -1) : contact.CenterPoint();
  }
  CPoint OnScreen(CPoint p) {
    view.ClientToScreen(&p);
    return p;
  }

  static constexpr CRect kOtherRect{10, 210, 470, 350};
  ComPtr<condserver::ICondition> other;
  ComPtr<IZemOcx2> second;
};

TEST_F(LegacyDrag, TheDisplaysPointerDragsAContactOntoTheOtherControl) {
  if (IsSkipped()) return;
  DisplayPointer pointer;
  if (!pointer.Usable()) GTEST_SKIP() << "the display server takes no input from a test";
  ASSERT_EQ(control->put_EnableMultiselection(VARIANT_TRUE), S_OK);
  const CPoint from = ContactOf(1, kRect, "E1.0"), to = ContactOf(2, kOtherRect, "E2.0");
  ASSERT_GE(from.x, 0);
  ASSERT_GE(to.x, 0);
  // The contact selected by a click of the pointer.
  const CPoint a = OnScreen(from), b = OnScreen(to);
  pointer.Click(a);
  ASSERT_TRUE(tk::ui::testing::PumpUntil([&] { return SelectedCount() == 1; })) << "the click selected nothing";
  ASSERT_EQ(Editor(), 0u);
  pointer.PressAndPull(a, b);
  const bool dropped = tk::ui::testing::PumpUntil(
      [&] { return TextOf(other.Get()).find("E1.0") != std::string::npos; }, 15000);
  const std::string folder = std::string(TK_ARTIFACTS_DIR) + "/condition_control2";
  std::filesystem::create_directories(folder);
  view.Invalidate();
  Pump();
  EXPECT_TRUE(SaveWindowImage(&frame, folder + "/real_drag2.png"));
  ASSERT_TRUE(dropped) << TextOf(other.Get()) << " / " << TextOf(condition.Get()) << " / "
                       << control2_support::LastError();
  // A copy: the other condition gained the contact beside its own, the
  // first one kept it.
  EXPECT_NE(TextOf(other.Get()).find("E2.0"), std::string::npos) << TextOf(other.Get());
  EXPECT_EQ(TextOf(condition.Get()), "M1.0 (=) := E1.0 AND E1.1");
}

}  // namespace real_condition_drag_test
