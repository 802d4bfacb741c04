// A windowless control in a scrolling view, through the site's services: it
// takes the focus and the mouse capture, scrolls itself into view, edits its
// operand in an edit window its site made, reports the change, draws outside
// painting and keeps its operand as a named property.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/control_host.h"
#include "platform/ui/frame.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/scroll_view.h"
#include "tests/ui/gui_test.h"
#include "tests/ui/test_control.h"

namespace windowless_site_test {

using tk::com::ComPtr;

// A view (not a control host of its own) with a control container.
class OperandView : public CScrollView {
 public:
  class Controls : public CControlContainer {
   public:
    using CControlContainer::CControlContainer;
    void OnControlPropertyChanged(UINT id, DISPID property) override { changes.emplace_back(id, property); }
    void OnControlFocus(UINT id, BOOL got) override { focus.emplace_back(id, got); }
    std::vector<std::pair<UINT, DISPID>> changes;
    std::vector<std::pair<UINT, BOOL>> focus;
  };
  OperandView() : controls(this) {}
  void OnDraw(CDC* dc) override { controls.DrawControls(dc); }
  BOOL PreTranslateMessage(MSG* msg) override { return controls.PreTranslateControlKeys(msg); }
  Controls controls;
};

class WindowlessSite : public WithFrame {
 protected:
  void SetUp() override {
    WithFrame::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(view.Create(&frame, CRect(0, 0, 300, 200), WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST));
    ASSERT_TRUE(view.SetScrollSizes(MM_TEXT, CSize(2000, 2000), CSize(200, 150), CSize(10, 10)));
    Pump();
  }
  LRESULT Click(CPoint at) {
    view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    return view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  }
  OperandView view;
};

TEST_F(WindowlessSite, TheControlScrollsItselfIntoViewAndEditsItsOperandInItsOwnEditor) {
  CRect client;
  view.GetClientRect(&client);
  // The control reaches 50 pixels beyond the right edge of the window.
  const CRect rect(client.right - 50, 40, client.right + 50, 70);
  ASSERT_EQ(view.controls.CreateControl(CLSID_TestOperandControl, rect, 7), S_OK);
  auto control = view.controls.GetControlInterface<ITestOperandControl>(7);
  ASSERT_TRUE(control);
  EXPECT_TRUE(control->ActivatedWindowless());
  EXPECT_TRUE(view.controls.IsWindowless(7));

  Click(CPoint(rect.left + 5, rect.top + 5));
  // It took the focus, and the view scrolled by the hidden part and one line.
  EXPECT_EQ(view.controls.GetFocusControl(), 7u);
  ASSERT_FALSE(view.controls.focus.empty());
  EXPECT_EQ(view.controls.focus.back(), std::make_pair(7u, TRUE));
  EXPECT_EQ(view.GetDeviceScrollPosition().x, 50 + 10);
  EXPECT_EQ(view.GetDeviceScrollPosition().y, 0);
  // The capture went back with the button.
  EXPECT_EQ(view.controls.GetCaptureControl(), 0u);

  // Its editor is a child of the view with the operand selected.
  const HWND editor = control->Editor();
  ASSERT_NE(editor, 0u);
  CWnd* edit = CWnd::FromHandle(editor);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetParent(), &view);
  EXPECT_EQ(edit->GetWindowText(), "E 0.0");
  edit->SetWindowText("M 4.1");
  // Return keeps the text: the edit goes, the change is reported.
  edit->ReceiveMessage(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(control->Editor(), 0u);
  EXPECT_FALSE(IsWindow(editor));
  EXPECT_EQ(control->Operand(), "M 4.1");
  ASSERT_EQ(view.controls.changes.size(), 1u);
  EXPECT_EQ(view.controls.changes[0], std::make_pair(7u, DISPID_TESTOPERAND));

  // Escape drops what was typed.
  Click(CPoint(rect.left + 5, rect.top + 5));
  ASSERT_NE(control->Editor(), 0u);
  CWnd* second = CWnd::FromHandle(control->Editor());
  second->SetWindowText("A 9.9");
  second->ReceiveMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(control->Editor(), 0u);
  EXPECT_EQ(control->Operand(), "M 4.1");
  EXPECT_EQ(view.controls.changes.size(), 1u);

  // The operand is kept as a named property and given back.
  CControlContainer::PropertyMap saved;
  ASSERT_EQ(view.controls.SaveControlProperties(7, saved), S_OK);
  ASSERT_EQ(saved.count("Operand"), 1u);
  EXPECT_EQ(tk::com::BstrToUtf8(saved["Operand"].bstrVal), "M 4.1");
  saved["Operand"] = tk::com::Variant("E 1.7");
  ASSERT_EQ(view.controls.LoadControlProperties(7, saved), S_OK);
  EXPECT_EQ(control->Operand(), "E 1.7");
}

TEST_F(WindowlessSite, CaptureFocusAndDrawingOutsidePaintingGoThroughTheSite) {
  ASSERT_EQ(view.controls.CreateControl(CLSID_TestOperandControl, CRect(10, 10, 60, 40), 1), S_OK);
  ASSERT_EQ(view.controls.CreateControl(CLSID_TestOperandControl, CRect(100, 10, 150, 40), 2), S_OK);
  auto first = view.controls.GetControlInterface<ITestOperandControl>(1);
  auto second = view.controls.GetControlInterface<ITestOperandControl>(2);
  // While the first holds the capture, a move over the second reaches the first.
  view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
  EXPECT_EQ(view.controls.GetCaptureControl(), 1u);
  const int before = second->MouseMessages();
  view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(120, 20));
  EXPECT_EQ(second->MouseMessages(), before);
  view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(120, 20));
  EXPECT_EQ(view.controls.GetCaptureControl(), 0u);
  // Without capture, the move goes to the control under the pointer.
  view.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(120, 20));
  EXPECT_EQ(second->MouseMessages(), before + 1);

  // Keys go to the control with the focus only: the second takes it.
  ASSERT_TRUE(view.controls.FocusControl(2));
  EXPECT_EQ(view.controls.GetFocusControl(), 2u);

  // A DC outside painting, but none off-screen.
  EXPECT_EQ(first->DrawMarker(0), S_OK);
  EXPECT_EQ(first->DrawMarker(OLEDC_NODRAW), S_OK);
  EXPECT_EQ(first->DrawMarker(OLEDC_OFFSCREEN), E_FAIL);

  // A scroll request is ignored while the container is inactive.
  view.controls.SetActive(FALSE);
  ASSERT_TRUE(view.controls.MoveControl(1, CRect(280, 10, 330, 40)));
  view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(285, 20));
  view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(285, 20));
  EXPECT_EQ(view.GetDeviceScrollPosition().x, 0);
  if (first->Editor() != 0) CWnd::FromHandle(first->Editor())->ReceiveMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  view.controls.SetActive(TRUE);
}

// A moved control maps its corner through the site without a DC: the
// mapping is the one of the DC the site hands out, scrolled and zoomed.
TEST_F(WindowlessSite, TheSiteMapsClientPointsAsItsDCDoes) {
  ASSERT_EQ(view.controls.CreateControl(CLSID_TestOperandControl, CRect(10, 10, 60, 40), 3), S_OK);
  ComPtr<IOleClientSite> client;
  ASSERT_EQ(view.controls.GetControlInterface<IOleObject>(3)->GetClientSite(&client), S_OK);
  ComPtr<IControlMappingSite> mapping;
  ComPtr<IOleInPlaceSiteWindowless> windowless;
  ASSERT_EQ(client->QueryInterface(IControlMappingSite::iid, mapping.PutVoid()), S_OK);
  ASSERT_EQ(client->QueryInterface(IOleInPlaceSiteWindowless::iid, windowless.PutVoid()), S_OK);
  const auto same = [&](const char* how) {
    SCOPED_TRACE(how);
    POINT mapped[3] = {{0, 0}, {37, 51}, {-13, 299}};
    POINT expected[3] = {mapped[0], mapped[1], mapped[2]};
    CDC* dc = nullptr;
    ASSERT_EQ(windowless->GetDC(nullptr, OLEDC_NODRAW, &dc), S_OK);
    ASSERT_NE(dc, nullptr);
    dc->DPtoLP(expected, 3);
    windowless->ReleaseDC(dc);
    ASSERT_EQ(mapping->ClientToLogical(mapped, 3), S_OK);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(mapped[i].x, expected[i].x) << i;
      EXPECT_EQ(mapped[i].y, expected[i].y) << i;
    }
  };
  same("at the start");
  view.ScrollToPosition(CPoint(130, 70));
  view.SetZoom(175);
  same("scrolled and zoomed");
  ASSERT_TRUE(view.SetScrollSizes(MM_LOMETRIC, CSize(4000, 4000), CSize(300, 300), CSize(20, 20)));
  view.ScrollToPosition(CPoint(200, -300));
  same("in tenths of a millimetre");
  EXPECT_EQ(mapping->ClientToLogical(nullptr, 1), E_POINTER);
}

}  // namespace windowless_site_test
