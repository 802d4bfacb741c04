// The version-2 condition control over a condition of the condition server,
// both made by class id, driven by clicks and keys in the container: the
// same input half as the version-3 control selects, bands and edits
// operands through the earlier interfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "condition/control2/include/zem_ocx_interfaces.h"
#include "condition/model/include/cond_server_interfaces.h"
#include "platform/draw/targets.h"
#include "condition/common/cmd_strategy.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/control_host.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/window_image.h"
#include "tests/condition_common/drawn_texts_support.h"
#include "tests/condition_control2/control2_test_support.h"
#include "tests/condition_control2/real_condition_support.h"
#include "tests/ui/gui_test.h"

namespace real_condition_input_test {

using tk::com::ComPtr;
using tk::com::Variant;

using real_condition_support::HostView;

class LegacyInput : public real_condition_support::LadControlIn<HostView> {
 protected:
  std::string Text() {
    tk::com::Bstr text;
    EXPECT_EQ(condition->GetBoolString(0, &text), S_OK);
    return text.ToUtf8();
  }
  static std::size_t Count(const Variant& v) {
    EXPECT_EQ(v.Type(), VT_ARRAY | VT_DISPATCH);
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(v.parray, 1, &lower);
    SafeArrayGetUBound(v.parray, 1, &upper);
    return static_cast<std::size_t>(upper - lower + 1);
  }
  std::size_t SelectedCount() {
    Variant v;
    EXPECT_EQ(control->get_SelectedElements(&v), S_OK);
    return Count(v);
  }
};

TEST_F(LegacyInput, AClickEditsAnOperandAndTabWritesItAndMovesOn) {
  if (IsSkipped()) return;
  Click(TextAt("E1.0"));
  const HWND editor = Editor();
  ASSERT_NE(editor, 0u);
  LONG id = 0;
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(control->EditedOperandId(&id, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  ::SendMessage(editor, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("E2.0"));
  const std::string folder = std::string(TK_ARTIFACTS_DIR) + "/condition_control2";
  std::filesystem::create_directories(folder);
  view.Invalidate();
  Pump();
  ASSERT_TRUE(SaveWindowImage(&view, folder + "/input_operand_editor.png"));
  ::SendMessage(editor, WM_CHAR, '\t', 0);
  EXPECT_EQ(Text(), "M1.0 (=) := E2.0 AND E1.1");
  // The editor is open on another operand now; Escape drops what is typed.
  ASSERT_NE(Editor(), 0u);
  ::SendMessage(Editor(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("A9.9"));
  ::SendMessage(Editor(), WM_CHAR, 27, 0);
  EXPECT_EQ(Editor(), 0u);
  EXPECT_EQ(Text(), "M1.0 (=) := E2.0 AND E1.1");
  EXPECT_EQ(SelectedCount(), 1u);
}

// The element commands on the element selected: the contact command
// inserts a contact that the control then selects, the remove command
// takes it away again; a locked control offers neither; an unknown
// command is refused.
TEST_F(LegacyInput, ElementCommandsInsertAndRemoveOnTheSelectedElement) {
  if (IsSkipped()) return;
  const std::string before = Text();
  // The click opens the operand's editor; Escape leaves the contact selected.
  Click(TextAt("E1.0"));
  ASSERT_NE(Editor(), 0u);
  ::SendMessage(Editor(), WM_CHAR, 27, 0);
  ASSERT_EQ(SelectedCount(), 1u);
  BOOL can = FALSE;
  EXPECT_EQ(control->CanDoCommand(1, &can), S_OK);
  EXPECT_TRUE(can);
  EXPECT_EQ(control->CanDoCommand(6, &can), S_FALSE);  // a coil: never by command
  EXPECT_FALSE(can);
  EXPECT_EQ(control->DoCommand(1), S_OK);
  const std::string inserted = Text();
  EXPECT_NE(inserted, before);
  EXPECT_EQ(SelectedCount(), 1u);
  EXPECT_EQ(control->CanDoCommand(32, &can), S_OK);
  EXPECT_TRUE(can);
  EXPECT_EQ(control->DoCommand(32), S_OK);
  EXPECT_EQ(Text(), before);
  EXPECT_EQ(control->DoCommand(99), E_INVALIDARG);
  ASSERT_EQ(control->put_Locked(VARIANT_TRUE), S_OK);
  EXPECT_EQ(control->CanDoCommand(1, &can), S_FALSE);
  EXPECT_FALSE(can);
}

// A selected contact gives its operand as the selection's operand.
TEST_F(LegacyInput, ASelectedContactGivesItsOperand) {
  if (IsSkipped()) return;
  Click(TextAt("E1.0"));
  ASSERT_NE(Editor(), 0u);
  ::SendMessage(Editor(), WM_CHAR, 27, 0);
  ASSERT_EQ(SelectedCount(), 1u);
  Variant v;
  ASSERT_EQ(control->get_SelectedOperands(&v), S_OK);
  EXPECT_EQ(Count(v), 1u);
}

TEST_F(LegacyInput, TheRubberBandSelectsInMultiSelectionAndCancelsBack) {
  if (IsSkipped()) return;
  Click(TextAt("E1.0"));
  ASSERT_EQ(control->FinishEditing(FALSE), S_OK);
  ASSERT_EQ(control->put_EnableMultiselection(VARIANT_TRUE), S_OK);
  // Switching the mode selects the default element: the coil.
  EXPECT_EQ(SelectedCount(), 1u);
  EXPECT_EQ(control->SelectElementsInRect(kRect.left, kRect.top, kRect.right, kRect.bottom, 0, 1), S_OK);
  EXPECT_GE(SelectedCount(), 3u);
  EXPECT_EQ(control->SelectElementsInRect(0, 0, 0, 0, 0, 0), S_OK);
  EXPECT_EQ(SelectedCount(), 1u);
}

// A rebuild while an operand is edited (here a display property that
// rebuilds the drawing) keeps what was typed: the editor opens again on the
// same operand with that text, and Enter writes it.
TEST_F(LegacyInput, ARebuildWhileEditingKeepsTheTypedText) {
  if (IsSkipped()) return;
  Click(TextAt("E1.1"));
  ASSERT_NE(Editor(), 0u);
  ::SendMessage(Editor(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("A9.9"));
  ASSERT_EQ(control->put_ShowSymbols(VARIANT_TRUE), S_OK);
  const HWND again = Editor();
  ASSERT_NE(again, 0u);
  char text[32] = {};
  ::SendMessage(again, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "A9.9");
  ::SendMessage(again, WM_CHAR, '\r', 0);
  EXPECT_EQ(Text(), "M1.0 (=) := E1.0 AND A9.9");
}

// The window layer's container offers no clipboard of its own: its site
// gives the control the desktop's clipboard, so a contact copied in one
// control is on the desktop's clipboard as condition XML and pastes into
// another control of the container.
TEST_F(LegacyInput, CopyAndPasteGoThroughTheDesktopsClipboard) {
  if (IsSkipped()) return;
  ComPtr<condserver::ICondition> other;
  ASSERT_EQ(tk::com::CreateInstance(condserver::CLSID_Condition, &other), S_OK);
  ASSERT_EQ(other->SetBoolString(0, tk::com::Bstr("M2.0 (=) := E2.0")), S_OK);
  const CRect otherRect(10, 210, 470, 350);
  ASSERT_EQ(view.controls.CreateControl(CLSID_ZemOcx2, otherRect, 2), S_OK);
  const ComPtr<IZemOcx2> second = view.controls.GetControlInterface<IZemOcx2>(2);
  ASSERT_TRUE(second);
  ComPtr<IDispatch> object;
  ASSERT_EQ(other.As(&object), S_OK);
  ASSERT_EQ(second->putref_Condition(object.Get()), S_OK);

  Click(TextAt("E1.0"));
  ASSERT_NE(Editor(), 0u);
  ::SendMessage(Editor(), WM_CHAR, 27, 0);
  ASSERT_EQ(SelectedCount(), 1u);
  ASSERT_EQ(control->DoCommand(pel::kCmdCopyElements), S_OK) << control2_support::LastError();
  std::vector<BYTE> copied;
  ASSERT_TRUE(OpenClipboard(frame.m_hWnd));
  EXPECT_TRUE(GetClipboardData(pel::ConditionXmlFormat(), copied));
  CloseClipboard();
  EXPECT_NE(std::string(copied.begin(), copied.end()).find("E1.0"), std::string::npos);

  // The other control's contact selected by a click, the copy pasted there.
  CRecordingDC dc;
  ASSERT_EQ(view.controls.DrawControlTo(2, &dc, otherRect), S_OK);
  CPoint contact(-1, -1);
  for (const DrawRecord& rec : dc.Records())
    if (rec.op == "drawtext" && rec.args.size() >= 4 && rec.text == "E2.0")
      contact = CRect(rec.args[0], rec.args[1], rec.args[2], rec.args[3]).CenterPoint();
  ASSERT_NE(contact.x, -1);
  Click(contact);
  LONG box = 0;
  ASSERT_EQ(second->get_EditBox(&box), S_OK);
  ASSERT_NE(box, 0);
  ::SendMessage(static_cast<HWND>(box), WM_CHAR, 27, 0);
  ASSERT_EQ(second->DoCommand(pel::kCmdPasteElements), S_OK) << control2_support::LastError();
  tk::com::Bstr pasted;
  ASSERT_EQ(other->GetBoolString(0, &pasted), S_OK);
  EXPECT_NE(pasted.ToUtf8().find("E1.0"), std::string::npos) << pasted.ToUtf8();
  EXPECT_EQ(Text(), "M1.0 (=) := E1.0 AND E1.1");

  // A cut takes the contact out of its condition onto the desktop's clipboard.
  Click(TextAt("E1.1"));
  ASSERT_NE(Editor(), 0u);
  ::SendMessage(Editor(), WM_CHAR, 27, 0);
  ASSERT_EQ(control->DoCommand(pel::kCmdCutElements), S_OK) << control2_support::LastError();
  EXPECT_EQ(Text().find("E1.1"), std::string::npos) << Text();
  copied.clear();
  ASSERT_TRUE(OpenClipboard(frame.m_hWnd));
  EXPECT_TRUE(GetClipboardData(pel::ConditionXmlFormat(), copied));
  CloseClipboard();
  EXPECT_NE(std::string(copied.begin(), copied.end()).find("E1.1"), std::string::npos);
  second->putref_Condition(nullptr);
}

// The editor's control in FBD: every text of the picture is drawn in a box
// that holds it, the assignment's empty target "??.?" as well.
TEST_F(LegacyInput, AnFbdPictureDrawsEveryTextInABoxThatHoldsIt) {
  ASSERT_EQ(condition->SetBoolString(0, tk::com::Bstr("CONDITION := E1.0 AND E1.1")), S_OK);
  ASSERT_EQ(condition->put_Language(condserver::condFup), S_OK);
  CRecordingDC dc;
  ASSERT_EQ(view.controls.DrawControlTo(1, &dc, kRect), S_OK);
  const std::vector<std::string> texts = drawn_texts_support::ExpectEveryTextInABoxThatHoldsIt(dc);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "??.?"), texts.end()) << dc.Dump();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "E1.1"), texts.end()) << dc.Dump();
  const std::string folder = std::string(TK_ARTIFACTS_DIR) + "/condition_control2";
  std::filesystem::create_directories(folder);
  view.Invalidate();
  Pump();
  EXPECT_TRUE(SaveWindowImage(&frame, folder + "/fbd_assignment_placeholder.png"));
}

}  // namespace real_condition_input_test
