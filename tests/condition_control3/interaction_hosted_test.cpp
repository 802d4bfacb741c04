// The version-3 control's input as its container reaches it: created by
// class id, windowless in a view's control container, driven by mouse and
// key messages sent to the view and by the control's methods; the in-place
// editor is an edit window of the container.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/com/safearray.h"
#include "platform/ui/control_host.h"
#include "platform/ui/edit.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/window_image.h"
#include "tests/condition_control3/control3_test_support.h"
#include "tests/condition_control3/hosted3_support.h"
#include "tests/ui/gui_test.h"

namespace interaction_hosted_test {

using control3_support::ComPtr;
using control3_support::LadCondition;
using pelctl::CLSID_ZemOcx3;
using pelctl::IZemOcx3;
using tk::com::Bstr;

constexpr DISPID kBeginEdit = 1;
constexpr DISPID kRequestTracker = 2;
constexpr DISPID kSelectionChanged = 3;

// A view that hosts the control and keeps the events it fires.
class EventView : public CScrollView {
 public:
  class Controls : public CControlContainer {
   public:
    using CControlContainer::CControlContainer;
    void OnControlEvent(UINT, DISPID event, const std::vector<tk::com::Variant>& args) override {
      std::vector<LONG> values;
      for (const auto& a : args) values.push_back(a.Type() == VT_I4 ? a.lVal : -1);
      events.emplace_back(event, values);
    }
    int Count(DISPID event) const {
      int n = 0;
      for (const auto& e : events) n += e.first == event ? 1 : 0;
      return n;
    }
    std::vector<std::pair<DISPID, std::vector<LONG>>> events;
  };
  EventView() : controls(this) {}
  void OnDraw(CDC* dc) override { controls.DrawControls(dc); }
  Controls controls;
};

using hosted3_support::Identity;

using hosted3_support::Elements;
using hosted3_support::OperandOf;
using hosted3_support::OwnerOf;
using hosted3_support::TextOf;

class ControlInput : public WithFrame {
 protected:
  void SetUp() override {
    WithFrame::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(view.Create(&frame, CRect(0, 0, 480, 360), WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST));
    Pump();
    ASSERT_EQ(view.controls.CreateControl(CLSID_ZemOcx3, kRect, 1), S_OK);
    control = view.controls.GetControlInterface<IZemOcx3>(1);
    ASSERT_TRUE(control);
  }
  void TearDown() override {
    if (control) control->putref_Condition(nullptr);
    control.Reset();
    if (!IsSkipped()) view.controls.DestroyAllControls();
    WithFrame::TearDown();
  }
  void Bind(const char* text) {
    condition = LadCondition(text);
    ASSERT_EQ(control->putref_Condition(condition.Get()), S_OK);
    CRecordingDC dc;
    ASSERT_EQ(view.controls.DrawControlTo(1, &dc, kRect), S_OK);
  }
  // A point of the control that shows the element: the middle of the
  // points where ElementAt answers it.
  CPoint PointOf(IUnknown* element) {
    std::vector<CPoint> hits;
    for (int y = kRect.top; y < kRect.bottom; y += 2)
      for (int x = kRect.left; x < kRect.right; x += 2) {
        ComPtr<IUnknown> at;
        if (control->get_ElementAt(x, y, &at) == S_OK && Identity(at.Get()) == Identity(element))
          hits.emplace_back(x, y);
      }
    EXPECT_FALSE(hits.empty());
    return hits.empty() ? CPoint(-1, -1) : hits[hits.size() / 2];
  }
  void Click(CPoint at, WPARAM keys = 0) {
    view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(at.x, at.y));
    view.SendMessage(WM_LBUTTONUP, keys, MAKELPARAM(at.x, at.y));
  }
  std::vector<IUnknown*> Selected() {
    tk::com::Variant v;
    EXPECT_EQ(control->get_SelectedElements(&v), S_OK);
    return Elements(v);
  }
  HWND Editor() {
    LONG box = 0;
    EXPECT_EQ(control->get_EditBox(&box), S_OK);
    return static_cast<HWND>(box);
  }
  std::string EditorText() {
    char buffer[256] = {};
    ::SendMessage(Editor(), WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
    return buffer;
  }
  void Type(const std::string& text) {
    ::SendMessage(Editor(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
  }
  void Char(UINT ch) { ::SendMessage(Editor(), WM_CHAR, ch, 0); }
  void Picture(const std::string& name) {
    const std::string folder = std::string(TK_ARTIFACTS_DIR) + "/condition_control3";
    std::filesystem::create_directories(folder);
    view.Invalidate();
    Pump();
    ASSERT_TRUE(SaveWindowImage(&view, folder + "/" + name + ".png"));
  }

  static constexpr CRect kRect{10, 10, 470, 200};
  EventView view;
  ComPtr<IZemOcx3> control;
  ComPtr<ICondition3> condition;
};

TEST_F(ControlInput, ClicksSelectAndTheModifiersExtendTheSelectionInMultiSelection) {
  if (IsSkipped()) return;
  Bind("A1 := E1 AND E2 AND E3");
  const ComPtr<IUnknown> e1 = OwnerOf(OperandOf(condition.Get(), "E1").Get());
  const ComPtr<IUnknown> e2 = OwnerOf(OperandOf(condition.Get(), "E2").Get());
  const ComPtr<IUnknown> e3 = OwnerOf(OperandOf(condition.Get(), "E3").Get());

  // A click activates the control and selects the contact alone.
  const int before = view.controls.Count(kSelectionChanged);
  Click(PointOf(e2.Get()));
  EXPECT_EQ(Selected(), std::vector<IUnknown*>{e2.Get()});
  EXPECT_GT(view.controls.Count(kSelectionChanged), before);
  // In single selection Ctrl changes nothing about that.
  Click(PointOf(e1.Get()), MK_CONTROL);
  EXPECT_EQ(Selected(), std::vector<IUnknown*>{e1.Get()});

  ASSERT_EQ(control->put_EnableMultiselection(VARIANT_TRUE), S_OK);
  Click(PointOf(e1.Get()));
  Click(PointOf(e3.Get()), MK_CONTROL);
  EXPECT_EQ(Selected(), (std::vector<IUnknown*>{e1.Get(), e3.Get()}));
  // Ctrl on a selected element takes it out when the button comes up.
  Click(PointOf(e1.Get()), MK_CONTROL);
  EXPECT_EQ(Selected(), std::vector<IUnknown*>{e3.Get()});
  // Shift selects what lies between the anchor (the last click) and the
  // click, by rectangle.
  Click(PointOf(e3.Get()), MK_SHIFT);
  EXPECT_EQ(Selected(), (std::vector<IUnknown*>{e1.Get(), e2.Get(), e3.Get()}));
  Picture("input_multiselection");

  // A press on empty space that moves asks the container for a band at the
  // press point; the press alone cleared the selection.
  const CPoint empty(kRect.right - 5, kRect.bottom - 5);
  view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(empty.x, empty.y));
  EXPECT_TRUE(Selected().empty());
  view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(empty.x - 3, empty.y - 3));
  EXPECT_EQ(view.controls.Count(kRequestTracker), 0);
  view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(empty.x - 20, empty.y - 20));
  view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(empty.x - 20, empty.y - 20));
  ASSERT_EQ(view.controls.Count(kRequestTracker), 1);
  for (const auto& [event, args] : view.controls.events)
    if (event == kRequestTracker) {
      EXPECT_EQ(args, (std::vector<LONG>{empty.x, empty.y}));
    }

  // Dragging a selected element in a container without a drag source: the
  // control says so and changes nothing.
  Click(PointOf(e2.Get()));
  const CPoint from = PointOf(e2.Get());
  view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
  view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.x + 30, from.y));
  view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(from.x + 30, from.y));
  EXPECT_EQ(Selected(), std::vector<IUnknown*>{e2.Get()});
  EXPECT_EQ(TextOf(OperandOf(condition.Get(), "E2").Get()), "E2");

  // SelectElement with an array selects all of it in multi-selection too.
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 2);
  LONG i = 0;
  for (IUnknown* e : {e1.Get(), e3.Get()}) {
    tk::com::Variant entry(e);
    ASSERT_EQ(SafeArrayPutElement(array, &i, &entry), S_OK);
    ++i;
  }
  VARIANT many;
  VariantInit(&many);
  many.vt = VT_ARRAY | VT_VARIANT;
  many.parray = array;
  EXPECT_EQ(control->SelectElement(many), S_OK);
  SafeArrayDestroy(array);
  EXPECT_EQ(Selected(), (std::vector<IUnknown*>{e1.Get(), e3.Get()}));
}

TEST_F(ControlInput, TheRubberBandCombinesWithTheSelectionFromBeforeIt) {
  if (IsSkipped()) return;
  Bind("A1 := E1 AND E2 AND E3");
  IUnknown* e1 = nullptr;
  IUnknown* e2 = nullptr;
  IUnknown* e3 = nullptr;
  const ComPtr<IUnknown> c1 = OwnerOf(OperandOf(condition.Get(), "E1").Get());
  const ComPtr<IUnknown> c2 = OwnerOf(OperandOf(condition.Get(), "E2").Get());
  const ComPtr<IUnknown> c3 = OwnerOf(OperandOf(condition.Get(), "E3").Get());
  e1 = c1.Get();
  e2 = c2.Get();
  e3 = c3.Get();
  // Only in multi-selection.
  EXPECT_EQ(control->SelectElementsInRect(0, 0, 1, 1, 0, 1), E_FAIL);
  ASSERT_EQ(control->put_EnableMultiselection(VARIANT_TRUE), S_OK);
  Click(PointOf(e1));  // UI-active: the selection shows
  // A band exactly around an element.
  auto around = [&](IUnknown* element) {
    const CPoint p = PointOf(element);
    return CRect(p.x - 1, p.y - 1, p.x + 1, p.y + 1);
  };
  const CRect band12(around(e1).left, around(e1).top, around(e2).right, around(e2).bottom);
  const CRect band3 = around(e3);
  struct Case {
    LONG combine;
    std::vector<IUnknown*> overOneAndTwo;  // with E1 selected before
    std::vector<IUnknown*> thenOverThree;
  };
  const Case cases[] = {
      {0, {e1, e2}, {e3}},
      {1, {e1, e2}, {e1, e3}},
      {2, {e2}, {e1, e3}},
  };
  auto step = [&](const CRect& r, LONG combine, LONG state) {
    return control->SelectElementsInRect(r.left, r.top, r.right, r.bottom, combine, state);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.combine);
    ASSERT_EQ(control->SelectElement(tk::com::Variant(e1)), S_OK);
    EXPECT_EQ(step(band12, c.combine, 1), S_OK);
    EXPECT_EQ(Selected(), c.overOneAndTwo);
    if (c.combine == 2) Picture("input_rubber_band_toggle");
    EXPECT_EQ(step(band3, c.combine, 1), S_OK);
    EXPECT_EQ(Selected(), c.thenOverThree);
    // Cancelling brings back what was selected before the band.
    EXPECT_EQ(step(band3, c.combine, 0), S_OK);
    EXPECT_EQ(Selected(), std::vector<IUnknown*>{e1});
    // Accepting keeps the band's selection.
    EXPECT_EQ(step(band3, c.combine, 1), S_OK);
    EXPECT_EQ(step(band3, c.combine, 2), S_OK);
    EXPECT_EQ(Selected(), c.thenOverThree);
  }
  // A band over nothing with replace leaves nothing selected.
  EXPECT_EQ(step(CRect(kRect.right - 4, kRect.bottom - 4, kRect.right - 2, kRect.bottom - 2), 0, 1), S_FALSE);
  EXPECT_EQ(step(CRect(), 0, 2), S_FALSE);
  EXPECT_EQ(control->SelectElementsInRect(0, 0, 1, 1, 3, 1), E_INVALIDARG);
}

TEST_F(ControlInput, TheOperandEditorOpensOnAClickAndItsKeysWriteMoveAndDiscard) {
  if (IsSkipped()) return;
  Bind("A1 := E1 AND E2 AND E3");
  const ComPtr<IUnknown> e1 = OperandOf(condition.Get(), "E1");
  const ComPtr<IUnknown> e2 = OperandOf(condition.Get(), "E2");

  // A click on an operand opens the editor on it with its text selected.
  Click(PointOf(e1.Get()));
  const HWND editor = Editor();
  ASSERT_NE(editor, 0u);
  EXPECT_EQ(EditorText(), "E1");
  ASSERT_EQ(view.controls.Count(kBeginEdit), 1);
  EXPECT_EQ(view.controls.events.back().second, std::vector<LONG>{static_cast<LONG>(editor)});
  LONG id = 0;
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(control->EditedOperandId(&id, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  Type("M4.0");
  Picture("input_operand_editor");

  // Tab writes the text and goes on to the next operand.
  Char('\t');
  EXPECT_EQ(TextOf(e1.Get()), "M4.0");
  ASSERT_NE(Editor(), 0u);
  EXPECT_EQ(EditorText(), "E2");
  // Escape drops what was typed and selects the operand's owner.
  Type("M9.9");
  Char(27);
  EXPECT_EQ(Editor(), 0u);
  EXPECT_EQ(TextOf(e2.Get()), "E2");
  EXPECT_EQ(Selected(), std::vector<IUnknown*>{OwnerOf(e2.Get()).Get()});

  // Enter without a change writes nothing and goes to the next incorrect
  // operand, else to the owner.
  Click(PointOf(e2.Get()));
  Char('\r');
  EXPECT_EQ(TextOf(e2.Get()), "E2");
  EXPECT_EQ(Editor(), 0u);

  // Replace mode: a character takes the place of the one after the caret.
  ASSERT_EQ(control->put_InsertMode(2), S_OK);
  Click(PointOf(e2.Get()));
  ::SendMessage(Editor(), EM_SETSEL, 1, 1);
  Char('7');
  EXPECT_EQ(EditorText(), "E7");
  ASSERT_EQ(control->FinishEditing(VARIANT_TRUE), S_OK);
  EXPECT_EQ(TextOf(e2.Get()), "E7");
  ASSERT_EQ(control->put_InsertMode(1), S_OK);
}

TEST_F(ControlInput, TheEditorKeepsTheBoundIsReadOnlyWhenLockedAndSurvivesARebuild) {
  if (IsSkipped()) return;
  Bind("A1 := E1 AND E2");
  const ComPtr<IUnknown> e1 = OperandOf(condition.Get(), "E1");
  const ComPtr<IUnknown> e2 = OperandOf(condition.Get(), "E2");

  // A longer text than the bound shows cut; confirming it unchanged leaves
  // the operand alone, a longer text typed is cut when it is written.
  const std::string longText = "M" + std::string(13, '1');
  {
    ComPtr<IOperand> op;
    ASSERT_EQ(e1->QueryInterface(IOperand::iid, op.PutVoid()), S_OK);
    ASSERT_EQ(op->put_Text(Bstr(longText)), S_OK);
  }
  ASSERT_EQ(condition->put_MaxOperandLength(8), S_OK);
  CRecordingDC dc;
  ASSERT_EQ(view.controls.DrawControlTo(1, &dc, kRect), S_OK);
  Click(PointOf(e1.Get()));
  EXPECT_EQ(EditorText(), longText.substr(0, 8));
  ASSERT_EQ(control->FinishEditing(VARIANT_TRUE), S_OK);
  EXPECT_EQ(TextOf(e1.Get()), longText);
  Click(PointOf(e1.Get()));
  ::SendMessage(Editor(), EM_LIMITTEXT, 0, 0);  // as if pasted past the edit's own bound
  Type("M0.1234567");
  ASSERT_EQ(control->FinishEditing(VARIANT_TRUE), S_OK);
  EXPECT_EQ(TextOf(e1.Get()), "M0.12345");

  // A change of the condition while editing rebuilds; the editor opens
  // again on the same operand with what was typed.
  Click(PointOf(e2.Get()));
  Type("E42");
  {
    ComPtr<IOperand> op;
    ASSERT_EQ(e1->QueryInterface(IOperand::iid, op.PutVoid()), S_OK);
    ASSERT_EQ(op->put_Text(Bstr("E5")), S_OK);
  }
  ASSERT_NE(Editor(), 0u);
  EXPECT_EQ(EditorText(), "E42");
  ASSERT_EQ(control->FinishEditing(VARIANT_TRUE), S_OK);
  EXPECT_EQ(TextOf(e2.Get()), "E42");

  // Locked or online: the editor opens read-only; operands locked: none.
  ASSERT_EQ(control->put_Locked(VARIANT_TRUE), S_OK);
  Click(PointOf(e2.Get()));
  ASSERT_NE(Editor(), 0u);
  EXPECT_NE(CWnd::FromHandle(Editor())->GetStyle() & CEdit::ES_READONLY, 0u);
  ASSERT_EQ(control->FinishEditing(VARIANT_FALSE), S_OK);
  ASSERT_EQ(control->put_Locked(VARIANT_FALSE), S_OK);
  ASSERT_EQ(control->put_OperandsLocked(VARIANT_TRUE), S_OK);
  Click(PointOf(e2.Get()));
  EXPECT_EQ(Editor(), 0u);
}

}  // namespace interaction_hosted_test
