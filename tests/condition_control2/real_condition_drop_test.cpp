// The version-1 condition control over a condition of the condition server,
// both made by class id from their registered modules: text dropped on an
// operand in the container becomes the operand of the server's condition,
// and the condition's change comes back as a new picture.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "condition/control2/include/zem_ocx_interfaces.h"
#include "condition/model/include/cond_server_interfaces.h"
#include "platform/draw/targets.h"
#include "platform/ui/control_host.h"
#include "platform/ui/drag_drop.h"
#include "platform/ui/scroll_view.h"
#include "tests/condition_control2/control2_test_support.h"
#include "tests/condition_control2/real_condition_support.h"
#include "tests/ui/gui_test.h"

namespace real_condition_drop_test {

using tk::com::ComPtr;
using tk::com::Variant;

using real_condition_support::HostView;
using real_condition_support::RegisterConditionServer;

// Drops text on the spot where a control drew one operand, then checks that the condition's text
// and the control's next drawing both carry the new one. Texts serves both drawings by pairing
// every recorded text with its rectangle: the first drawing gives the place to drop on, the second
// the words to look for. The control therefore has to be drawn before the drop, in the same
// rectangle it was created with, or the point would miss the operand.
std::vector<std::pair<CRect, std::string>> Texts(const CRecordingDC& dc) {
  std::vector<std::pair<CRect, std::string>> out;
  for (const DrawRecord& rec : dc.Records())
    if (rec.op == "drawtext" && rec.args.size() >= 4)
      out.emplace_back(CRect(rec.args[0], rec.args[1], rec.args[2], rec.args[3]), rec.text);
  return out;
}

class RealConditionDrop : public WithFrame {
 protected:
  void SetUp() override {
    WithFrame::SetUp();
    if (IsSkipped()) return;
    // Has to precede the test body, which creates the condition by its class id.
    ASSERT_EQ(RegisterConditionServer(), S_OK);
    ASSERT_TRUE(view.Create(&frame, CRect(0, 0, 900, 400), WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST));
    Pump();
  }
  void TearDown() override {
    if (!IsSkipped()) view.controls.DestroyAllControls();
    WithFrame::TearDown();
  }
  static constexpr CRect kRect{10, 10, 890, 390};
  HostView view;
};

TEST_F(RealConditionDrop, TextDroppedOnAnOperandChangesTheServersConditionAndThePicture) {
  ComPtr<condserver::ICondition> condition;
  ASSERT_EQ(tk::com::CreateInstance(condserver::CLSID_Condition, &condition), S_OK);
  // Two operands, so that the result also shows that the neighbour of the one dropped on is left
  // alone.
  ASSERT_EQ(condition->SetBoolString(0, tk::com::Bstr("M1.0 (=) := E1.0 AND E1.1")), S_OK);
  ASSERT_EQ(condition->put_Language(condserver::condKop), S_OK);

  ASSERT_EQ(view.controls.CreateControl(CLSID_ZemOcx, kRect, 1), S_OK);
  ComPtr<IZemOcx2> control = view.controls.GetControlInterface<IZemOcx2>(1);
  ASSERT_TRUE(control);
  ComPtr<IDispatch> object;
  ASSERT_EQ(condition.As(&object), S_OK);
  ASSERT_EQ(control->putref_Condition(object.Get()), S_OK);
  BOOL available = FALSE;
  ASSERT_EQ(control->get_GraphicAvailable(&available), S_OK);
  // VARIANT_TRUE is -1, so this asks for exactly that value and not just for something other than
  // zero.
  ASSERT_EQ(available, VARIANT_TRUE);

  CRecordingDC before;
  ASSERT_EQ(view.controls.DrawControlTo(1, &before, kRect), S_OK);
  // Stays empty if no drawn text equals "E1.1", which the assertion below reports together with
  // the recording.
  CRect operand;
  for (const auto& [box, text] : Texts(before))
    if (text == "E1.1") operand = box;
  ASSERT_FALSE(operand.IsRectEmpty()) << before.Dump();

  // The drops are registered before the container is asked for its target.
  ASSERT_TRUE(view.controls.RegisterControlDrops());
  COleDropTarget* target = view.controls.GetControlDropTarget();
  ASSERT_NE(target, nullptr);
  COleDataObject text;
  real_condition_support::OfferText(text, "E7.7");

  // Enter comes before drop, as in a real drag. The middle of the operand's rectangle serves as
  // the point in the view for both calls.
  EXPECT_EQ(target->OnDragEnter(&view, &text, 0, operand.CenterPoint()), DROPEFFECT_COPY);
  EXPECT_TRUE(target->OnDrop(&view, &text, DROPEFFECT_COPY, operand.CenterPoint()));

  // Read from the condition and not from the control, which shows that the drop was written
  // through to the server's object.
  tk::com::Bstr written;
  ASSERT_EQ(condition->GetBoolString(0, &written), S_OK);
  EXPECT_EQ(written.ToUtf8(), "M1.0 (=) := E1.0 AND E7.7");
  // The condition told the control, which laid the network out again.
  CRecordingDC after;
  // A fresh recording, so no text of the first drawing can be mistaken for a new one.
  ASSERT_EQ(view.controls.DrawControlTo(1, &after, kRect), S_OK);
  std::vector<std::string> shown;
  for (const auto& [box, t] : Texts(after)) shown.push_back(t);
  EXPECT_NE(std::find(shown.begin(), shown.end(), "E7.7"), shown.end()) << after.Dump();
  // The old operand must be gone as well: the drop replaces it and does not add a second one.
  EXPECT_EQ(std::find(shown.begin(), shown.end(), "E1.1"), shown.end());

  // Detaches the condition while both objects are still alive, before the local pointers are
  // released and TearDown destroys the control.
  ASSERT_EQ(control->putref_Condition(nullptr), S_OK);
}

}  // namespace real_condition_drop_test
