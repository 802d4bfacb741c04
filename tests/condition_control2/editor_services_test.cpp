// What the version-2 control's in-place editor asks of its container, with
// the control made by class id over a condition of the condition server:
// the text cursor over editable operands (the site's cursor service), the
// editor in the control's font, and a right button released in the editor
// reaching the control's window at the point under it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "condition/control2/include/zem_ocx_interfaces.h"
#include "condition/model/include/cond_server_interfaces.h"
#include "platform/com/object.h"
#include "platform/control/ole_font.h"
#include "platform/draw/targets.h"
#include "platform/ui/control_host.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/scroll_view.h"
#include "tests/condition_control2/real_condition_support.h"
#include "tests/ui/gui_test.h"

namespace editor_services_test {

using tk::com::ComPtr;

// The cursor service of one site: what the control asked for last.
class CCursorRecord final : public tk::com::ComObject<IControlCursorSite> {
 public:
  HRESULT SetTextCursor(BOOL show) override {
    shows.push_back(show != FALSE);
    return S_OK;
  }
  HRESULT GetTextCursor() override { return !shows.empty() && shows.back() ? S_OK : S_FALSE; }
  std::vector<bool> shows;
};

class CCursorContainer : public CControlContainer {
 public:
  explicit CCursorContainer(CWnd* host)
      : CControlContainer(host), cursor(tk::com::MakeComObject<CCursorRecord>()) {}
  ComPtr<CCursorRecord> cursor;

 protected:
  HRESULT QuerySiteService(UINT, REFIID riid, void** ppv) override {
    if (riid != IControlCursorSite::iid) return E_NOINTERFACE;
    IControlCursorSite* service = cursor.Get();
    service->AddRef();
    *ppv = service;
    return S_OK;
  }
};

// A view that hosts the control and notes where a right button went up.
class RecordingView : public CScrollView {
 public:
  RecordingView() : controls(this) {}
  void OnDraw(CDC* dc) override { controls.DrawControls(dc); }
  void OnRButtonUp(UINT, CPoint point) override { rightUps.push_back(point); }
  CCursorContainer controls;
  std::vector<CPoint> rightUps;
};

class EditorServices : public real_condition_support::LadControlIn<RecordingView> {
 protected:
  void SetUp() override {
    LadControlIn::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(control->QueryInterface(IOleInPlaceObjectWindowless::iid, window.PutVoid()), S_OK);
  }
  void TearDown() override {
    window.Reset();
    LadControlIn::TearDown();
  }
  static CPoint Empty() { return CPoint(kRect.right - 5, kRect.bottom - 5); }
  // The pointer moved to `at` over the control, then the cursor asked for.
  bool PointerAt(CPoint at) {
    LRESULT r = 0;
    window->OnWindowMessage(WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y), &r);
    return window->OnWindowMessage(WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE), &r) == S_OK;
  }
  bool TextCursor() { return view.controls.cursor->GetTextCursor() == S_OK; }

  ComPtr<IOleInPlaceObjectWindowless> window;
};

// The text cursor over an editable operand and over the running editor,
// the container's pointer elsewhere; none of it while HandleOperandCursor
// is off, and switching it off gives the pointer back.
TEST_F(EditorServices, TheTextCursorShowsOverEditableOperandsWhileTheControlHandlesIt) {
  if (IsSkipped()) return;
  const CPoint operand = TextAt("E1.0");
  // Off (the default): the control leaves WM_SETCURSOR to the container.
  EXPECT_FALSE(PointerAt(operand));
  EXPECT_FALSE(TextCursor());
  ASSERT_EQ(control->put_HandleOperandCursor(VARIANT_TRUE), S_OK);
  EXPECT_TRUE(PointerAt(operand));
  EXPECT_TRUE(TextCursor());
  EXPECT_TRUE(PointerAt(Empty()));
  EXPECT_FALSE(TextCursor());
  // Over the open editor; the edit ended by Escape with the pointer away
  // gives the pointer back.
  Click(operand);
  ASSERT_NE(Editor(), 0u);
  EXPECT_TRUE(PointerAt(operand));
  EXPECT_TRUE(TextCursor());
  LRESULT r = 0;
  window->OnWindowMessage(WM_MOUSEMOVE, 0, MAKELPARAM(Empty().x, Empty().y), &r);
  ::SendMessage(Editor(), WM_CHAR, 27, 0);
  EXPECT_EQ(Editor(), 0u);
  EXPECT_FALSE(TextCursor());
  // Switched off while shown.
  EXPECT_TRUE(PointerAt(operand));
  ASSERT_TRUE(TextCursor());
  ASSERT_EQ(control->put_HandleOperandCursor(VARIANT_FALSE), S_OK);
  EXPECT_FALSE(TextCursor());
  EXPECT_FALSE(PointerAt(operand));
  EXPECT_FALSE(TextCursor());
}

// The editor takes the control's font in device pixels: the height the
// drawing shows it in.
TEST_F(EditorServices, TheEditorShowsTheControlsFont) {
  if (IsSkipped()) return;
  FONTDESC d;
  d.lpstrName = u"DejaVu Serif";
  d.cySize.int64 = 240000;
  ComPtr<IDispatch> font;
  ASSERT_EQ(tk::control::OleCreateFontIndirect(d, IDispatch::iid, font.PutVoid()), S_OK);
  ASSERT_EQ(control->putref_Font(font.Get()), S_OK);
  // The drawing's font, in the pixels of the view (drawn one to one).
  CRecordingDC dc;
  ASSERT_EQ(view.controls.DrawControlTo(1, &dc, kRect), S_OK);
  long drawn = 0;
  for (const DrawRecord& r : dc.Records())
    if (r.op == "font" && !r.args.empty() && r.text == "DejaVu Serif") drawn = std::abs(r.args[0]);
  ASSERT_GT(drawn, 10);
  Click(TextAt("E1.0"));
  ASSERT_NE(Editor(), 0u);
  LOGFONT shown;
  ASSERT_EQ(::SendMessage(Editor(), WM_GETFONT, reinterpret_cast<WPARAM>(&shown), 0), 0);
  EXPECT_EQ(std::string(shown.lfFaceName), "DejaVu Serif");
  EXPECT_NEAR(std::abs(shown.lfHeight), drawn, 1);
}

// A right button released in the editor reaches the control's window (the
// view) at the point under the editor's point; the editor stays open.
TEST_F(EditorServices, ARightButtonInTheEditorReachesTheControlAtItsPoint) {
  if (IsSkipped()) return;
  Click(TextAt("E1.0"));
  const HWND editor = Editor();
  ASSERT_NE(editor, 0u);
  CRect placed;
  CWnd::FromHandle(editor)->GetWindowRect(&placed);
  CPoint corner = placed.TopLeft();
  view.ScreenToClient(&corner);
  ::SendMessage(editor, WM_RBUTTONUP, 0, MAKELPARAM(3, 4));
  ASSERT_EQ(view.rightUps.size(), 1u);
  EXPECT_EQ(view.rightUps[0], CPoint(corner.x + 3, corner.y + 4));
  EXPECT_EQ(Editor(), editor);
}

}  // namespace editor_services_test
