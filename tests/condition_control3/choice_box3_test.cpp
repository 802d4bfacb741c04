// The in-place choice box of a hosted version-3 control as it opens on an
// operator or a box type: in the control's font, its field centred on the
// owner, its list half the screen's work area high, Left and Right leaving
// it only at the ends of its list or of its typed text, and the control
// taking the keyboard back from a box with a typed text (picture
// choice_box_typed.png).
#include <filesystem>
#include <string>

#include "platform/ui/bars.h"
#include "platform/ui/control_host.h"
#include "platform/ui/mini_frame.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/window_image.h"
#include "tests/condition_control3/control3_test_support.h"
#include "tests/condition_control3/hosted3_support.h"
#include "tests/ui/gui_test.h"

namespace choice_box3_test {

using control3_support::ComPtr;
using namespace pelctl;

class ChoiceView : public CScrollView {
 public:
  ChoiceView() : controls(this) {}
  void OnDraw(CDC* dc) override { controls.DrawControls(dc); }
  CControlContainer controls;
};

class ChoiceBox3 : public WithFrame {
 protected:
  void Host(ComPtr<ICondition3> shown) {
    ASSERT_TRUE(view.Create(&frame, CRect(0, 0, 480, 360), WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST));
    Pump();
    ASSERT_EQ(view.controls.CreateControl(CLSID_ZemOcx3, kRect, 1), S_OK);
    control = view.controls.GetControlInterface<IZemOcx3>(1);
    ASSERT_TRUE(control);
    condition = std::move(shown);
    ASSERT_EQ(control->putref_Condition(condition.Get()), S_OK);
    CRecordingDC dc;
    ASSERT_EQ(view.controls.DrawControlTo(1, &dc, kRect), S_OK);
  }
  void TearDown() override {
    if (control) control->putref_Condition(nullptr);
    control.Reset();
    if (!IsSkipped()) view.controls.DestroyAllControls();
    WithFrame::TearDown();
  }
  // A point of an editable text that is not an operand, whose owner is of
  // `ownerType` (any: -1).
  CPoint ChoicePoint(LONG ownerType, ComPtr<IUnknown>& owner) {
    return hosted3_support::EditableTextAt(control.Get(), kRect, [&](IUnknown* element, bool real) {
      ComPtr<IConditionElement> self, holder;
      LONG type = -1;
      if (real || FAILED(ComPtr<IUnknown>(element).As(&self)) || FAILED(self->get_Owner(&holder)) || !holder)
        return false;
      holder->get_ConcreteType(&type);
      if (ownerType >= 0 && type != ownerType) return false;
      owner = ComPtr<IUnknown>(holder.Get());
      return true;
    });
  }
  // A point of an editable operand.
  CPoint OperandPoint() {
    return hosted3_support::EditableTextAt(control.Get(), kRect, [](IUnknown*, bool real) { return real; });
  }
  void Click(CPoint at) {
    view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  }
  HWND Editor() {
    LONG handle = 0;
    EXPECT_EQ(control->get_EditBox(&handle), S_OK);
    return static_cast<HWND>(handle);
  }
  CComboBox* Box() { return dynamic_cast<CComboBox*>(CWnd::FromHandle(Editor())); }
  static LOGFONT FontOf(CWnd* window) {
    LOGFONT font{};
    window->SendMessage(WM_GETFONT, reinterpret_cast<WPARAM>(&font), 0);
    return font;
  }

  static constexpr CRect kRect{10, 10, 470, 340};
  ChoiceView view;
  ComPtr<IZemOcx3> control;
  ComPtr<ICondition3> condition;
};

// An operator's list: the control's font (the one its operand editor
// gets), the field centred on the box it belongs to, the list half the
// work area high and at least as wide as its field; Left and Right move
// in the list and leave it only from its first and its last entry.
TEST_F(ChoiceBox3, AnOperatorsListTakesTheControlsFontAndPlaceAndLeavesAtItsEnds) {
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(Host(control3_support::FbdCondition("A1 := E1 AND E2")));
  ComPtr<IUnknown> owner;
  const CPoint at = ChoicePoint(-1, owner);
  ASSERT_GE(at.x, 0) << "no operator shown";
  // A letter typed on an operand opens its editor.
  const CPoint operand = OperandPoint();
  ASSERT_GE(operand.x, 0) << "no operand shown";
  Click(operand);
  view.SendMessage(WM_CHAR, 'X', 0);
  CWnd* text = CWnd::FromHandle(Editor());
  ASSERT_NE(text, nullptr) << "no operand editor";
  const LOGFONT editorFont = FontOf(text);
  EXPECT_NE(editorFont.lfHeight, 0);
  text->SendMessage(WM_CHAR, 27, 0);

  Click(at);
  CComboBox* box = Box();
  ASSERT_NE(box, nullptr) << "no choice box";
  const LOGFONT boxFont = FontOf(box);
  EXPECT_EQ(boxFont.lfHeight, editorFont.lfHeight);
  EXPECT_EQ(std::string(boxFont.lfFaceName), std::string(editorFont.lfFaceName));

  CRect field;
  box->GetWindowRect(&field);
  CPoint topLeft = field.TopLeft();
  view.ScreenToClient(&topLeft);
  field.OffsetRect(topLeft.x - field.left, topLeft.y - field.top);
  RECT dropped{};
  ASSERT_TRUE(box->SendMessage(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped)));
  const CRect area = GetDesktopWorkArea();
  EXPECT_EQ(dropped.bottom - dropped.top, (area.Height() + field.Height()) / 2);
  EXPECT_GE(box->SendMessage(CB_GETDROPPEDWIDTH), field.Width());
  const CRect ownerExtent = hosted3_support::Extent(control.Get(), owner.Get(), kRect);
  ASSERT_FALSE(ownerExtent.IsRectEmpty());
  const int centre = (field.top + field.bottom) / 2;
  EXPECT_GE(centre, ownerExtent.top) << "the field is not on its box";
  EXPECT_LE(centre, ownerExtent.bottom) << "the field is not on its box";
  const std::string folder = std::string(TK_ARTIFACTS_DIR) + "/condition_control3";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(SaveWindowImage(&view, folder + "/choice_box_list.png"));

  // Left and Right from inside the list stay in it; from its ends they leave.
  const int last = box->GetCount() - 1;
  ASSERT_GE(last, 1);
  const HWND open = Editor();
  struct Case {
    int entry;
    UINT key;
    bool leaves;
  };
  for (const Case c : {Case{last, VK_LEFT, false}, Case{0, VK_RIGHT, false}, Case{0, VK_LEFT, true},
                       Case{last, VK_RIGHT, true}}) {
    SCOPED_TRACE(c.key == VK_LEFT ? "Left" : "Right");
    if (Editor() != open || Box() == nullptr) {
      Click(at);
      ASSERT_NE(Box(), nullptr);
    }
    Box()->SetCurSel(c.entry);
    const std::string chosen = Box()->GetLBText(c.entry);
    const HWND before = Editor();
    Box()->SendMessage(WM_KEYDOWN, c.key, 0);
    EXPECT_EQ(Editor() != before, c.leaves);
    if (c.leaves) {
      // The entry left on is taken over.
      ComPtr<IUnknown> shown;
      ASSERT_EQ(control->get_ElementAt(at.x, at.y, &shown), S_OK);
      ComPtr<IOperand> operand;
      ASSERT_EQ(shown.As(&operand), S_OK);
      tk::com::Bstr now;
      operand->get_Text(&now);
      EXPECT_EQ(now.ToUtf8(), chosen);
    }
  }
}

// A function box's type is a box with a typed text: Left and Right leave
// it only at the ends of the text with nothing selected, and when it ends
// the control has the keyboard again.
TEST_F(ChoiceBox3, ABoxTypesTypedTextLeavesAtItsEndsAndGivesTheKeyboardBack) {
  if (IsSkipped()) return;
  // A box not named yet: its name may be typed.
  ASSERT_NO_FATAL_FAILURE(Host(control3_support::LadCondition("COIL ( =, x ) := FUNCTION ( ??, IN := a )")));
  ComPtr<IUnknown> owner;
  const CPoint at = ChoicePoint(zemFunctionElement, owner);
  ASSERT_GE(at.x, 0) << "no box type shown";
  Click(at);
  CComboBox* box = Box();
  ASSERT_NE(box, nullptr) << "no choice box";
  EXPECT_EQ(box->GetText(), "??");
  const std::string folder = std::string(TK_ARTIFACTS_DIR) + "/condition_control3";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(SaveWindowImage(&view, folder + "/choice_box_typed.png"));

  struct Case {
    int start, end;
    UINT key;
    bool leaves;
  };
  const Case cases[] = {
      {0, 2, VK_LEFT, false},   // all of it selected
      {1, 1, VK_LEFT, false},   // inside the text
      {2, 2, VK_LEFT, false},   // at its end
      {0, 0, VK_RIGHT, false},  // at its start
      {0, 0, VK_UP, false},     // Up and Down move in the list
      {2, 2, VK_RIGHT, true},  {0, 0, VK_LEFT, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " key " << c.key);
    if (Box() == nullptr) {
      Click(at);
      ASSERT_NE(Box(), nullptr);
    }
    const HWND before = Editor();
    Box()->SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(c.start, c.end));
    DWORD start = 99, end = 99;
    Box()->SendMessage(CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, static_cast<DWORD>(c.start));
    EXPECT_EQ(end, static_cast<DWORD>(c.end));
    Box()->SendMessage(WM_KEYDOWN, c.key, 0);
    EXPECT_EQ(Editor() != before, c.leaves);
  }

  // Escape: the box goes and the control's container has the keyboard.
  if (Box() == nullptr) {
    Click(at);
    ASSERT_NE(Box(), nullptr);
  }
  Box()->SetFocus();
  Pump();
  Box()->SendMessage(WM_CHAR, 27, 0);
  EXPECT_EQ(Box(), nullptr);
  Pump();
  EXPECT_EQ(CWnd::GetFocus(), &view);
}

// In FBD too a box not named yet (its condition went through XML on the
// change of language) is a function box: its type opens a box with a typed
// text, not a plain list.
TEST_F(ChoiceBox3, AnFbdBoxNotNamedYetOpensABoxWithATypedText) {
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(Host(control3_support::FbdCondition("COIL ( =, x ) := FUNCTION ( ??, IN := a )")));
  ComPtr<IUnknown> owner;
  const CPoint at = ChoicePoint(zemFunctionElement, owner);
  ASSERT_GE(at.x, 0) << "no function box type shown";
  Click(at);
  CComboBox* box = Box();
  ASSERT_NE(box, nullptr) << "no choice box";
  EXPECT_EQ(box->GetText(), "??");
  // Its text has a field of its own, all of it selected for typing over.
  DWORD start = 99, end = 99;
  box->SendMessage(CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 2u);
  const std::string folder = std::string(TK_ARTIFACTS_DIR) + "/condition_control3";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(SaveWindowImage(&view, folder + "/choice_box_typed_fbd.png"));
}

}  // namespace choice_box3_test
