// The version-3 control as the source of a drag (its own IDropSource,
// which the container's drag asks along the way) and in a window of its
// own (the window takes drops for the control and shows only the clip
// rectangle the container gives).
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "condition/common/cmd_strategy.h"
#include "platform/com/safearray.h"
#include "platform/ui/bars.h"
#include "platform/ui/control_host.h"
#include "platform/ui/drag_drop.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/window_image.h"
#include "tests/condition_control3/control3_test_support.h"
#include "tests/condition_control3/hosted3_support.h"
#include "tests/ui/gui_test.h"

namespace drag_source_window3_test {

using control3_support::ComPtr;
using control3_support::LadCondition;
using tk::com::Bstr;
using tk::com::Variant;
using namespace pelctl;

// A container's drag that asks the control's drop source: `during` runs
// in place of the drag loop.
class AskingDragSource final : public tk::com::ComObject<::IControlDragSourceEx> {
 public:
  std::function<DWORD(IDropSource*)> during;
  ComPtr<IUnknown> asked;  // the drop source handed over
  int plainDrags = 0;
  HRESULT DoDragDrop(IDataObject*, DWORD, DWORD* used) override {
    ++plainDrags;
    *used = 0;
    return S_OK;
  }
  HRESULT DoDragDropFrom(IDataObject*, IDropSource* source, DWORD, DWORD* used) override {
    if (source != nullptr) source->QueryInterface(IUnknown::iid, asked.PutVoid());
    *used = during ? during(source) : 0;
    return S_OK;
  }
};

class HostView : public CScrollView {
 public:
  class Controls : public CControlContainer {
   public:
    using CControlContainer::CControlContainer;
    HRESULT QuerySiteService(UINT, REFIID riid, void** ppv) override {
      if ((riid == ::IControlDragSource::iid || riid == ::IControlDragSourceEx::iid) && drags)
        return drags->QueryInterface(riid, ppv);
      return E_NOINTERFACE;
    }
    ComPtr<AskingDragSource> drags;
  };
  HostView() : controls(this) {}
  void OnDraw(CDC* dc) override { controls.DrawControls(dc); }
  void OnLButtonDown(UINT, CPoint point) override { presses.push_back(point); }
  Controls controls;
  std::vector<CPoint> presses;  // the presses the view itself got
};

std::string Text(ICondition3* condition) {
  Bstr text;
  EXPECT_EQ(condition->GetBoolString(static_cast<StringOptionsConstants>(0), &text), S_OK);
  return text.ToUtf8();
}

std::string Xml(ICondition3* condition) {
  Bstr xml;
  EXPECT_EQ(condition->GetXmlString(zemXMLNoIDs, &xml), S_OK);
  return xml.ToUtf8();
}

std::string OperandText(IUnknown* element) {
  ComPtr<IOperand> operand;
  Bstr text;
  if (element == nullptr || FAILED(element->QueryInterface(IOperand::iid, operand.PutVoid()))) return {};
  operand->get_Text(&text);
  return text.ToUtf8();
}

IUnknown* Identity(IUnknown* p) {
  ComPtr<IUnknown> u;
  if (p) p->QueryInterface(IUnknown::iid, u.PutVoid());
  return u.Get();  // the object lives on
}

// The first contact along the rung from the start.
ComPtr<IUnknown> FirstContact(ICondition3* condition) {
  return control3_support::FirstOfType(condition, zemKOPContactElement);
}

// The control by class id in a view, windowless unless `windowed`.
class HostedControl : public WithFrame {
 protected:
  void Host(const CRect& rect, bool windowed = false) {
    view.controls.SetWindowlessAllowed(windowed ? FALSE : TRUE);
    ASSERT_TRUE(view.Create(&frame, CRect(0, 0, 480, 360), WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST));
    Pump();
    ASSERT_EQ(view.controls.CreateControl(CLSID_ZemOcx3, rect, 1), S_OK);
    control = view.controls.GetControlInterface<IZemOcx3>(1);
    ASSERT_TRUE(control);
  }
  void TearDown() override {
    if (control) control->putref_Condition(nullptr);
    control.Reset();
    if (!IsSkipped()) view.controls.DestroyAllControls();
    WithFrame::TearDown();
  }
  // The first point of `rect` where the control shows `element`; (-1, -1): none.
  CPoint PointOf(IUnknown* element, const CRect& rect) {
    for (int y = rect.top; y < rect.bottom; y += 2)
      for (int x = rect.left; x < rect.right; x += 2) {
        ComPtr<IUnknown> at;
        if (control->get_ElementAt(x, y, &at) == S_OK && Identity(at.Get()) == Identity(element))
          return {x, y};
      }
    return {-1, -1};
  }
  HostView view;
  ComPtr<IZemOcx3> control;
};

// A drag the control starts from its selection drops when the button is
// released and is cancelled by Escape; the same questions outside such a
// drag cancel. The container's drag is handed the control itself as the
// drop source.
TEST_F(HostedControl, TheControlsOwnDropSourceDecidesTheDragItStarted) {
  if (IsSkipped()) return;
  view.controls.drags = tk::com::MakeComObject<AskingDragSource>();
  const CRect rect(10, 10, 470, 200);
  Host(rect);
  const ComPtr<ICondition3> condition = LadCondition("A1 := E1 AND E2");
  ASSERT_EQ(control->putref_Condition(condition.Get()), S_OK);
  ASSERT_EQ(control->put_EnableMultiselection(VARIANT_TRUE), S_OK);
  CRecordingDC dc;
  ASSERT_EQ(view.controls.DrawControlTo(1, &dc, rect), S_OK);

  ComPtr<IDropSource> source;
  ASSERT_EQ(control.As(&source), S_OK);
  struct Answer {
    BOOL escape;
    DWORD keys;
    HRESULT during;   // while the control's drag runs
    HRESULT outside;  // any other time
  };
  const Answer answers[] = {
      {FALSE, MK_LBUTTON, S_OK, S_OK},
      {FALSE, 0, DRAGDROP_S_DROP, DRAGDROP_S_CANCEL},
      {FALSE, MK_SHIFT, DRAGDROP_S_DROP, DRAGDROP_S_CANCEL},
      {TRUE, MK_LBUTTON, DRAGDROP_S_CANCEL, DRAGDROP_S_CANCEL},
  };
  std::vector<HRESULT> during, feedback;
  view.controls.drags->during = [&](IDropSource* from) -> DWORD {
    for (const Answer& a : answers) during.push_back(from->QueryContinueDrag(a.escape, a.keys));
    feedback.push_back(from->GiveFeedback(pel::kDropMove));
    return pel::kDropNone;  // cancelled: nothing changes
  };

  const std::string before = Text(condition.Get());
  const ComPtr<IUnknown> contact = FirstContact(condition.Get());
  ASSERT_TRUE(contact);
  const CPoint from = PointOf(contact.Get(), rect);
  ASSERT_GE(from.x, 0);
  view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
  view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.x, from.y + 30));
  view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(from.x, from.y + 30));

  ASSERT_EQ(during.size(), std::size(answers)) << "the drag did not ask the control";
  EXPECT_EQ(view.controls.drags->plainDrags, 0);
  EXPECT_EQ(view.controls.drags->asked.Get(), Identity(control.Get()));
  for (std::size_t i = 0; i < std::size(answers); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(during[i], answers[i].during);
    EXPECT_EQ(source->QueryContinueDrag(answers[i].escape, answers[i].keys), answers[i].outside);
  }
  EXPECT_EQ(feedback, std::vector<HRESULT>{DRAGDROP_S_USEDEFAULTCURSORS});
  EXPECT_EQ(source->GiveFeedback(pel::kDropMove), S_OK);
  EXPECT_EQ(Text(condition.Get()), before);
}

// In a window of its own the control registers the window as its drop
// target at its first paint: a drag of an operand text over the window is
// offered to the element under the pointer and dropped there. The window
// shows only the clip rectangle: outside it neither paints nor takes the
// mouse, which the container's window gets instead.
TEST_F(HostedControl, AWindowOfItsOwnTakesDropsAndShowsOnlyItsClipRectangle) {
  if (IsSkipped()) return;
  const CRect rect(10, 10, 470, 340);
  Host(rect, true);
  ASSERT_FALSE(view.controls.IsWindowless(1));
  EXPECT_EQ(view.controls.GetControlWindowDropTarget(1), nullptr);  // not before it paints
  const ComPtr<ICondition3> condition = LadCondition("A1 := E1 AND E2");
  ASSERT_EQ(control->putref_Condition(condition.Get()), S_OK);
  ASSERT_TRUE(control3_support::WaitForGraphic(control.Get(), [] { Pump(); }));

  CWnd* window = CWnd::FromHandle(view.controls.GetControlWindow(1));
  ASSERT_NE(window, nullptr);
  window->Invalidate();
  for (int i = 0; i < 50 && view.controls.GetControlWindowDropTarget(1) == nullptr; ++i) Pump();
  COleDropTarget* drops = view.controls.GetControlWindowDropTarget(1);
  ASSERT_NE(drops, nullptr);
  // The drag carries a contact of another condition as condition XML.
  const ComPtr<ICondition3> other = LadCondition("A2 := M7.7");
  ComPtr<IClipboardActions> actions;
  ASSERT_EQ(other.As(&actions), S_OK);
  ComPtr<IDataObject> copied;
  ASSERT_EQ(actions->Copy(Variant(FirstContact(other.Get()).Get()), &copied), S_OK);
  std::string xml;
  ASSERT_EQ(pel::DataObjectReader(copied.Get())(pel::ConditionXmlFormat(), xml), S_OK);
  COleDataObject data;
  data.SetOffered(pel::ConditionXmlFormat());
  data.SetData(pel::ConditionXmlFormat(), std::vector<BYTE>(xml.begin(), xml.end()));
  const std::string before = Text(condition.Get());
  CPoint found(-1, -1);
  ASSERT_EQ(drops->OnDragEnter(window, &data, 0, CPoint(0, 0)), DROPEFFECT_NONE);
  for (int y = 0; y < rect.Height() && found.x < 0; y += 2)
    for (int x = 0; x < rect.Width() && found.x < 0; x += 2)
      if (drops->OnDragOver(window, &data, 0, CPoint(x, y)) != DROPEFFECT_NONE) found = CPoint(x, y);
  ASSERT_GE(found.x, 0) << "no element takes the text";
  EXPECT_EQ(Text(condition.Get()), before);  // hovering changes nothing
  EXPECT_TRUE(drops->OnDrop(window, &data, DROPEFFECT_COPY, found));
  EXPECT_NE(Text(condition.Get()).find("M7.7"), std::string::npos) << Text(condition.Get());

  // Only the left half shows.
  ComPtr<IOleInPlaceObject> inPlace;
  ASSERT_EQ(control.As(&inPlace), S_OK);
  const CRect clip(rect.left, rect.top, rect.CenterPoint().x, rect.bottom);
  ASSERT_EQ(inPlace->SetObjectRects(&rect, &clip), S_OK);
  Pump();
  const std::string folder = std::string(TK_ARTIFACTS_DIR) + "/condition_control3";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(SaveWindowImage(&view, folder + "/windowed_clip_region.png"));
  // A press in the hidden half reaches the container's window at that point.
  const CPoint hidden(rect.Width() - 20, 20);
  window->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(hidden.x, hidden.y));
  window->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(hidden.x, hidden.y));
  ASSERT_EQ(view.presses.size(), 1u);
  EXPECT_EQ(view.presses.front(), CPoint(rect.left + hidden.x, rect.top + hidden.y));
  // In the shown half the control takes it.
  window->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
  window->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
  EXPECT_EQ(view.presses.size(), 1u);
  // The whole window again.
  ASSERT_EQ(inPlace->SetObjectRects(&rect, &rect), S_OK);
  window->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(hidden.x, hidden.y));
  window->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(hidden.x, hidden.y));
  EXPECT_EQ(view.presses.size(), 1u);
}

// The operator of a box is chosen, not typed: a click on it opens a list
// of its owner's alternatives with its own text chosen; confirming another
// one changes the box as one undo step, Escape leaves it. A locked control
// opens no list.
TEST_F(HostedControl, ABoxTypeIsChosenFromItsAlternatives) {
  if (IsSkipped()) return;
  const CRect rect(10, 10, 470, 340);
  Host(rect);
  const ComPtr<ICondition3> condition = control3_support::FbdCondition("A1 := E1 AND E2");
  ASSERT_EQ(control->putref_Condition(condition.Get()), S_OK);
  CRecordingDC dc;
  ASSERT_EQ(view.controls.DrawControlTo(1, &dc, rect), S_OK);

  // The box's operator: an editable text that is not a real operand.
  const CPoint at =
      hosted3_support::EditableTextAt(control.Get(), rect, [](IUnknown*, bool real) { return !real; });
  ASSERT_GE(at.x, 0) << "no operator shown";
  auto click = [&] {
    view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  };
  auto box = [&] {
    LONG handle = 0;
    EXPECT_EQ(control->get_EditBox(&handle), S_OK);
    return dynamic_cast<CComboBox*>(CWnd::FromHandle(static_cast<HWND>(handle)));
  };
  click();
  CComboBox* choices = box();
  ASSERT_NE(choices, nullptr) << "no choice box";
  ASSERT_GE(choices->GetCount(), 2);
  const std::string before = Xml(condition.Get());
  ComPtr<IUnknown> shown;
  ASSERT_EQ(control->get_ElementAt(at.x, at.y, &shown), S_OK);
  EXPECT_EQ(choices->GetText(), OperandText(shown.Get()));
  const std::string folder = std::string(TK_ARTIFACTS_DIR) + "/condition_control3";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(SaveWindowImage(&view, folder + "/choice_box.png"));

  // Escape leaves the box as it is.
  choices->SendMessage(WM_CHAR, 27, 0);
  EXPECT_EQ(box(), nullptr);
  EXPECT_EQ(Xml(condition.Get()), before);

  // Another alternative, confirmed with Enter.
  click();
  choices = box();
  ASSERT_NE(choices, nullptr);
  int other = -1;
  for (int i = 0; i < choices->GetCount() && other < 0; ++i)
    if (choices->GetLBText(i) == "OR" || choices->GetLBText(i) == ">=1") other = i;
  ASSERT_GE(other, 0);
  const std::string chosen = choices->GetLBText(other);
  choices->SetCurSel(other);
  ComPtr<IZemUndoManager> undo;
  ASSERT_EQ(condition->get_UndoManager(&undo), S_OK);
  LONG steps = 0;
  for (BSTR t = nullptr; undo->get_Description(steps, &t) == S_OK; ++steps) SysFreeString(t);
  choices->SendMessage(WM_CHAR, '\r', 0);
  EXPECT_EQ(box(), nullptr);
  const std::string after = Xml(condition.Get());
  EXPECT_NE(after, before);
  ASSERT_EQ(control->get_ElementAt(at.x, at.y, &shown), S_OK);
  EXPECT_EQ(OperandText(shown.Get()), chosen);
  ASSERT_EQ(undo->Undo(steps), S_OK);
  EXPECT_EQ(Xml(condition.Get()), before);

  // Locked: no list opens.
  ASSERT_EQ(control->put_Locked(VARIANT_TRUE), S_OK);
  click();
  EXPECT_EQ(box(), nullptr);
}

// Keys as a user types them into a hosted LAD condition: an arrow moves
// the selection to the next contact, a letter opens that contact's operand
// with the letter as its text, Enter writes it; each change is one undo
// step.
TEST_F(HostedControl, ArrowsMoveAndATypedLetterStartsTheOperandsNewText) {
  if (IsSkipped()) return;
  const CRect rect(10, 10, 470, 200);
  Host(rect);
  const ComPtr<ICondition3> condition = LadCondition("A1 := E1 AND E2");
  ASSERT_EQ(control->putref_Condition(condition.Get()), S_OK);
  CRecordingDC dc;
  ASSERT_EQ(view.controls.DrawControlTo(1, &dc, rect), S_OK);
  const ComPtr<IUnknown> first = FirstContact(condition.Get());
  ASSERT_TRUE(first);
  const CPoint at = PointOf(first.Get(), rect);
  ASSERT_GE(at.x, 0);
  view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  auto selected = [&] {
    Variant v;
    EXPECT_EQ(control->get_SelectedElements(&v), S_OK);
    LONG index = 0;
    IUnknown* element = nullptr;
    if (v.vt != (VT_ARRAY | VT_UNKNOWN) || FAILED(SafeArrayGetElement(v.parray, &index, &element)))
      return ComPtr<IUnknown>();
    ComPtr<IUnknown> held;
    held.Attach(element);
    return held;
  };
  ASSERT_EQ(Identity(selected().Get()), Identity(first.Get()));

  view.SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
  const ComPtr<IUnknown> second = selected();
  ASSERT_TRUE(second);
  EXPECT_NE(Identity(second.Get()), Identity(first.Get()));

  ComPtr<IZemUndoManager> undo;
  ASSERT_EQ(condition->get_UndoManager(&undo), S_OK);
  LONG steps = 0;
  for (BSTR t = nullptr; undo->get_Description(steps, &t) == S_OK; ++steps) SysFreeString(t);
  const std::string before = Text(condition.Get());
  view.SendMessage(WM_CHAR, 'M', 0);
  LONG handle = 0;
  ASSERT_EQ(control->get_EditBox(&handle), S_OK);
  CWnd* editor = CWnd::FromHandle(static_cast<HWND>(handle));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetWindowText(), "M");
  editor->SendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("4.0"));
  const std::string folder = std::string(TK_ARTIFACTS_DIR) + "/condition_control3";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(SaveWindowImage(&view, folder + "/typed_operand.png"));
  editor->SendMessage(WM_CHAR, '\r', 0);
  const std::string after = Text(condition.Get());
  EXPECT_NE(after.find("M4.0"), std::string::npos) << after;
  EXPECT_EQ(after.find("E2"), std::string::npos) << after;
  ASSERT_EQ(undo->Undo(steps), S_OK);
  EXPECT_EQ(Text(condition.Get()), before);
}

}  // namespace drag_source_window3_test
