// Two version-3 controls hosted windowless in the window layer's container,
// which offers no clipboard or drag source of its own, edited as a user
// does: a LAD contact dragged by the display's pointer from one control
// onto the other (the press, the moves and the release are real input of
// the display server, so the control starts the window layer's own drag
// loop through the drag source the site gives it, and the container's drop
// routing hands the drop to the other control), and an FBD
// condition selected, typed over, multi-selected, banded and copied into the
// other control, each change undone (pictures real_drag_dropped.png,
// fbd_session_*.png).

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "condition/common/cmd_strategy.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/control_host.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/testing/ui_testing.h"
#include "platform/ui/window_image.h"
#include "tests/condition_control3/control3_test_support.h"
#include "tests/condition_control3/hosted3_support.h"
#include "tests/ui/display_pointer.h"
#include "tests/ui/gui_test.h"

namespace hosted_session3_test {

using control3_support::ComPtr;
using namespace pelctl;

// The window layer's container as it is: it offers no clipboard or drag
// source of its own, so its sites give the controls the desktop's
// clipboard and the window layer's drag for the formats the controls name.
class DragView : public CScrollView {
 public:
  DragView() : controls(this) {}
  void OnDraw(CDC* dc) override { controls.DrawControls(dc); }
  CControlContainer controls;
};

using tk::ui::testing::DisplayPointer;
using hosted3_support::Elements;
using hosted3_support::OperandOf;
using hosted3_support::OwnerOf;
using hosted3_support::Text;
using hosted3_support::TextOf;
using hosted3_support::UndoSteps;

class HostedSession3 : public WithFrame {
 protected:
  void SetUp() override {
    WithFrame::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(view.Create(&frame, CRect(0, 0, 480, 360), WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST));
    Pump();
    const char* texts[2] = {"A1 := E1 AND E2", "A2 := E3 OR E4"};
    const bool fbd = Fbd();
    for (UINT id : {1u, 2u}) {
      ASSERT_EQ(view.controls.CreateControl(CLSID_ZemOcx3, Rect(id), id), S_OK);
      controls[id - 1] = view.controls.GetControlInterface<IZemOcx3>(id);
      ASSERT_TRUE(controls[id - 1]);
      conditions[id - 1] =
          fbd ? control3_support::FbdCondition(texts[id - 1]) : control3_support::LadCondition(texts[id - 1]);
      ASSERT_EQ(controls[id - 1]->putref_Condition(conditions[id - 1].Get()), S_OK);
    }
    // The window's drops take the formats known when it registers.
    pel::ConditionXmlFormat();
    ASSERT_TRUE(view.controls.RegisterControlDrops());
  }
  void TearDown() override {
    for (auto& c : controls)
      if (c) c->putref_Condition(nullptr);
    for (auto& c : controls) c.Reset();
    if (!IsSkipped()) view.controls.DestroyAllControls();
    WithFrame::TearDown();
  }
  virtual bool Fbd() const { return false; }
  static CRect Rect(UINT id) { return id == 1 ? CRect(10, 10, 470, 160) : CRect(10, 190, 470, 340); }
  // A point of the container where control `which` shows `element`.
  CPoint PointOf(int which, IUnknown* element) {
    return hosted3_support::PointOf(controls[which].Get(), element, Rect(static_cast<UINT>(which + 1)));
  }
  // Both controls painted their drawings.
  bool Drawn() {
    view.Invalidate();
    return tk::ui::testing::PumpUntil([&] {
      VARIANT_BOOL shown[2] = {VARIANT_FALSE, VARIANT_FALSE};
      controls[0]->get_GraphicAvailable(&shown[0]);
      controls[1]->get_GraphicAvailable(&shown[1]);
      return shown[0] == VARIANT_TRUE && shown[1] == VARIANT_TRUE;
    });
  }
  void Click(CPoint at, WPARAM keys = 0) {
    view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(at.x, at.y));
    view.SendMessage(WM_LBUTTONUP, keys, MAKELPARAM(at.x, at.y));
  }
  std::vector<IUnknown*> Selected(int which) {
    tk::com::Variant v;
    EXPECT_EQ(controls[which]->get_SelectedElements(&v), S_OK);
    return Elements(v);
  }
  HWND Editor(int which) {
    LONG box = 0;
    EXPECT_EQ(controls[which]->get_EditBox(&box), S_OK);
    return static_cast<HWND>(box);
  }
  void Picture(const std::string& name) {
    const std::string folder = std::string(TK_ARTIFACTS_DIR) + "/condition_control3";
    std::filesystem::create_directories(folder);
    view.Invalidate();
    Pump();
    EXPECT_TRUE(SaveWindowImage(&frame, folder + "/" + name + ".png"));
  }
  // A click of the display's pointer at `from` (screen) selects what lies
  // there, then a press there pulls it to `to` and releases it; the drag
  // loop runs the gesture. Whether `done` came true.
  bool PointerDrag(DisplayPointer& pointer, CPoint from, CPoint to, const std::function<bool()>& done) {
    pointer.Click(from);
    const bool selected = tk::ui::testing::PumpUntil([&] { return !Selected(0).empty(); });
    EXPECT_TRUE(selected) << "the click selected nothing";
    pointer.PressAndPull(from, to);
    return tk::ui::testing::PumpUntil(done, 15000);
  }
  CPoint OnScreen(CPoint p) {
    view.ClientToScreen(&p);
    return p;
  }

  DragView view;
  ComPtr<IZemOcx3> controls[2];
  ComPtr<ICondition3> conditions[2];
};

// The selected contact E1 of the first control, pulled by the pointer onto
// the second control's contact E3 and released there, moves into the
// second condition as one step of its undo; that undo gives it back.
TEST_F(HostedSession3, TheDisplaysPointerDragsAContactOntoTheOtherControl) {
  DisplayPointer pointer;
  if (!pointer.Usable()) GTEST_SKIP() << "the display server takes no input from a test";
  ASSERT_TRUE(Drawn());
  const ComPtr<IUnknown> contact = control3_support::FirstOfType(conditions[0].Get(), zemKOPContactElement);
  const ComPtr<IUnknown> target = control3_support::FirstOfType(conditions[1].Get(), zemKOPContactElement);
  const CPoint from = PointOf(0, contact.Get()), to = PointOf(1, target.Get());
  ASSERT_GE(from.x, 0);
  ASSERT_GE(to.x, 0);
  const CPoint a = OnScreen(from), b = OnScreen(to);
  const LONG steps = UndoSteps(conditions[1].Get());
  // Elements are dragged in multi-selection.
  ASSERT_EQ(controls[0]->put_EnableMultiselection(VARIANT_TRUE), S_OK);

  const bool dropped =
      PointerDrag(pointer, a, b, [&] { return Text(conditions[1].Get()).find("E1") != std::string::npos; });
  Picture("real_drag_dropped");
  ASSERT_TRUE(dropped) << Text(conditions[1].Get()) << " / " << Text(conditions[0].Get());

  // A move: the first condition gave the contact away, the second took it
  // as one undo step.
  EXPECT_EQ(Text(conditions[0].Get()).find("E1"), std::string::npos) << Text(conditions[0].Get());
  EXPECT_NE(Text(conditions[0].Get()).find("E2"), std::string::npos) << Text(conditions[0].Get());
  EXPECT_NE(Text(conditions[1].Get()).find("E3"), std::string::npos) << Text(conditions[1].Get());
  EXPECT_EQ(UndoSteps(conditions[1].Get()), steps + 1);
  ComPtr<IZemUndoManager> undo;
  ASSERT_EQ(conditions[1]->get_UndoManager(&undo), S_OK);
  ASSERT_EQ(undo->Undo(steps), S_OK);
  EXPECT_EQ(Text(conditions[1].Get()).find("E1"), std::string::npos) << Text(conditions[1].Get());
}

// FBD conditions have no condition text: they are compared by their XML.
std::string Xml(ICondition3* condition) {
  tk::com::Bstr xml;
  EXPECT_EQ(condition->GetXmlString(zemXMLNoIDs, &xml), S_OK);
  return xml.ToUtf8();
}

class FbdSession3 : public HostedSession3 {
 protected:
  bool Fbd() const override { return true; }
};

// An FBD condition edited by clicks, keys and the pointer: an operand
// selected, typed over (cut to the bound, and kept through a rebuild while
// typing), several selected with Ctrl and by the rubber band in each of its
// modes, a box copied into the other control; every change is one step of
// its condition's undo and is taken back by it.
TEST_F(FbdSession3, AnFbdConditionIsEditedStepByStepAndEachStepIsUndone) {
  ASSERT_TRUE(Drawn());
  ICondition3* first = conditions[0].Get();
  const std::string original = Xml(first), other = Xml(conditions[1].Get());
  // Undo makes the elements again: they are looked up after each.
  ComPtr<IUnknown> e1 = OperandOf(first, "E1"), e2 = OperandOf(first, "E2");
  ComPtr<IZemUndoManager> undo;
  ASSERT_EQ(first->get_UndoManager(&undo), S_OK);

  // A click selects the operand; a typed letter opens its editor.
  Click(PointOf(0, e1.Get()));
  EXPECT_EQ(Selected(0), std::vector<IUnknown*>{e1.Get()});
  Picture("fbd_session_selected");
  ASSERT_EQ(first->put_MaxOperandLength(8), S_OK);
  LONG steps = UndoSteps(first);
  view.SendMessage(WM_CHAR, 'M', 0);
  ASSERT_NE(Editor(0), 0u);
  ::SendMessage(Editor(0), EM_LIMITTEXT, 0, 0);  // as if pasted past the edit's own bound
  ::SendMessage(Editor(0), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("MW1000000"));
  ::SendMessage(Editor(0), WM_CHAR, '\r', 0);
  EXPECT_EQ(TextOf(e1.Get()), "MW100000");
  EXPECT_EQ(UndoSteps(first), steps + 1);
  ASSERT_EQ(undo->Undo(steps), S_OK);
  EXPECT_EQ(Xml(first), original);
  e1 = OperandOf(first, "E1");
  e2 = OperandOf(first, "E2");

  // A change of the condition while typing rebuilds the drawing; the editor
  // stays on its operand with what was typed.
  Click(PointOf(0, e2.Get()));
  view.SendMessage(WM_CHAR, 'A', 0);
  ASSERT_NE(Editor(0), 0u);
  ::SendMessage(Editor(0), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("A7"));
  {
    ComPtr<IOperand> op;
    ASSERT_EQ(e1.As(&op), S_OK);
    ASSERT_EQ(op->put_Text(tk::com::Bstr("E5")), S_OK);
  }
  ASSERT_NE(Editor(0), 0u);
  char typed[32] = {};
  ::SendMessage(Editor(0), WM_GETTEXT, sizeof typed, reinterpret_cast<LPARAM>(typed));
  EXPECT_STREQ(typed, "A7");
  Picture("fbd_session_typing");
  ASSERT_EQ(controls[0]->FinishEditing(VARIANT_TRUE), S_OK);
  EXPECT_EQ(TextOf(e2.Get()), "A7");
  ASSERT_EQ(undo->Undo(steps), S_OK);  // both changes
  EXPECT_EQ(Xml(first), original);
  e1 = OperandOf(first, "E1");
  e2 = OperandOf(first, "E2");

  // Several operands: Ctrl adds to the selection, the band combines with it.
  ASSERT_EQ(controls[0]->put_EnableMultiselection(VARIANT_TRUE), S_OK);
  Click(PointOf(0, e1.Get()));
  Click(PointOf(0, e2.Get()), MK_CONTROL);
  EXPECT_EQ(Selected(0), (std::vector<IUnknown*>{e1.Get(), e2.Get()}));
  Picture("fbd_session_multiselection");
  const CPoint p1 = PointOf(0, e1.Get()), p2 = PointOf(0, e2.Get());
  const CRect band(p1.x - 1, p1.y - 1, p2.x + 1, p2.y + 1);
  struct Case {
    LONG combine;
    std::vector<IUnknown*> selected;  // with E1 selected before
  };
  for (const Case& c : {Case{0, {e1.Get(), e2.Get()}}, Case{1, {e1.Get(), e2.Get()}}, Case{2, {e2.Get()}}}) {
    SCOPED_TRACE(c.combine);
    ASSERT_EQ(controls[0]->SelectElement(tk::com::Variant(e1.Get())), S_OK);
    EXPECT_EQ(controls[0]->SelectElementsInRect(band.left, band.top, band.right, band.bottom, c.combine, 1),
              S_OK);
    std::vector<IUnknown*> selected = Selected(0), wanted = c.selected;
    std::sort(selected.begin(), selected.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(selected, wanted);
    if (c.combine == 2) Picture("fbd_session_rubber_band_toggle");
    EXPECT_EQ(controls[0]->SelectElementsInRect(band.left, band.top, band.right, band.bottom, c.combine, 0),
              S_OK);
    EXPECT_EQ(Selected(0), std::vector<IUnknown*>{e1.Get()});
  }

  // The AND box copied, and pasted at the other control's input E4: one
  // step of that condition's undo.
  ASSERT_EQ(controls[0]->put_EnableMultiselection(VARIANT_FALSE), S_OK);
  // The box: the owner of its operator, the one text of it that is no operand.
  ComPtr<IUnknown> box;
  hosted3_support::EditableTextAt(controls[0].Get(), Rect(1), [&](IUnknown* element, bool real) {
    if (!real) box = OwnerOf(element);
    return !real;
  });
  ASSERT_TRUE(box);
  const ComPtr<IUnknown> target = OwnerOf(OperandOf(conditions[1].Get(), "E4").Get());
  ASSERT_EQ(controls[0]->SelectElement(tk::com::Variant(box.Get())), S_OK);
  ASSERT_EQ(controls[0]->DoCommand(pel::kCmdCopyElements), S_OK);
  // The copy is on the desktop's clipboard, as condition XML.
  std::vector<BYTE> copied;
  ASSERT_TRUE(OpenClipboard(frame.m_hWnd));
  EXPECT_TRUE(GetClipboardData(pel::ConditionXmlFormat(), copied));
  CloseClipboard();
  EXPECT_NE(std::string(copied.begin(), copied.end()).find("E1"), std::string::npos);
  ASSERT_EQ(controls[1]->SelectElement(tk::com::Variant(target.Get())), S_OK);
  const LONG otherSteps = UndoSteps(conditions[1].Get());
  ASSERT_EQ(controls[1]->DoCommand(pel::kCmdPasteElements), S_OK);
  EXPECT_NE(Xml(conditions[1].Get()), other);
  EXPECT_NE(Xml(conditions[1].Get()).find("E1"), std::string::npos) << Xml(conditions[1].Get());
  EXPECT_EQ(UndoSteps(conditions[1].Get()), otherSteps + 1);
  Picture("fbd_session_pasted");
  ComPtr<IZemUndoManager> otherUndo;
  ASSERT_EQ(conditions[1]->get_UndoManager(&otherUndo), S_OK);
  ASSERT_EQ(otherUndo->Undo(otherSteps), S_OK);
  EXPECT_EQ(Xml(conditions[1].Get()), other);
  EXPECT_EQ(Xml(first), original);
}

// The AND box of the first control, pulled by the pointer by its frame onto
// the second control's input E4 and released there, moves into the second
// condition (as paste puts it there) as one step of each condition's undo;
// those undo steps give both conditions back.
TEST_F(FbdSession3, TheDisplaysPointerDragsABoxOntoAnInputOfTheOtherControl) {
  DisplayPointer pointer;
  if (!pointer.Usable()) GTEST_SKIP() << "the display server takes no input from a test";
  ASSERT_TRUE(Drawn());
  ICondition3* first = conditions[0].Get();
  ICondition3* second = conditions[1].Get();
  // The box: the owner of its operator, the one text of it that is no operand.
  ComPtr<IUnknown> box;
  hosted3_support::EditableTextAt(controls[0].Get(), Rect(1), [&](IUnknown* element, bool real) {
    if (!real) box = OwnerOf(element);
    return !real;
  });
  ASSERT_TRUE(box);
  const CPoint from = PointOf(0, box.Get()), to = PointOf(1, OperandOf(second, "E4").Get());
  ASSERT_GE(from.x, 0);
  ASSERT_GE(to.x, 0);
  const std::string original = Xml(first), other = Xml(second);
  const LONG steps = UndoSteps(first), otherSteps = UndoSteps(second);
  // Elements are dragged in multi-selection.
  ASSERT_EQ(controls[0]->put_EnableMultiselection(VARIANT_TRUE), S_OK);

  const bool dropped = PointerDrag(pointer, OnScreen(from), OnScreen(to),
                                   [&] { return Xml(second).find("E1") != std::string::npos; });
  Picture("fbd_real_drag_dropped");
  ASSERT_TRUE(dropped) << Xml(second);

  // A move: the box with both its inputs went over; what fed its first
  // input stays in its place.
  EXPECT_NE(Xml(second).find("<AND><CONTACT><OPERAND Name=\"E1\""), std::string::npos) << Xml(second);
  EXPECT_NE(Xml(second).find("E2"), std::string::npos) << Xml(second);
  EXPECT_EQ(Xml(first).find("E2"), std::string::npos) << Xml(first);
  EXPECT_EQ(UndoSteps(second), otherSteps + 1);
  EXPECT_EQ(UndoSteps(first), steps + 1);
  for (ICondition3* c : {first, second}) {
    ComPtr<IZemUndoManager> undo;
    ASSERT_EQ(c->get_UndoManager(&undo), S_OK);
    ASSERT_EQ(undo->Undo(c == first ? steps : otherSteps), S_OK);
  }
  EXPECT_EQ(Xml(second), other);
  EXPECT_EQ(Xml(first), original);
}

}  // namespace hosted_session3_test
