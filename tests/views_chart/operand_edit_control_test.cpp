// The in-place editor as a control: the limit it keeps and the control's
// own limit growing one character at a time, the tab stops of its font,
// its callback (drags copy), Ctrl+Tab, and the double click it reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/clipboard.h"
#include "platform/ui/key_state.h"
#include "platform/ui/testing/ui_testing.h"
#include "tests/ui/gui_test.h"
#include "views/chart/tq_edit.h"

namespace {

// Counts the full notifications the owner hears.
class CFullCounter : public CWnd::IWindowHook {
 public:
  BOOL OnHookedMessage(CWnd*, UINT message, WPARAM wParam, LPARAM, LRESULT*) override {
    if (message == WM_COMMAND && HIWORD(wParam) == EN_MAXTEXT) ++full;
    return FALSE;
  }
  int full = 0;
};

class OperandEditControl : public WithFrame {
 protected:
  void SetUp() override {
    WithFrame::SetUp();
    if (IsSkipped()) return;
    frame.AddWindowHook(&counter);
    font.lfHeight = 14;
    font.lfFaceName = "DejaVu Sans Mono";
  }
  void TearDown() override {
    if (!IsSkipped()) {
      edit.DestroyWindow();
      frame.RemoveWindowHook(&counter);
    }
    WithFrame::TearDown();
  }
  bool Open(int limit, DWORD style = 0) {
    if (!edit.Open(&frame, CRect(20, 30, 420, 60), "", font, style, limit)) return false;
    Pump();
    return true;
  }
  bool Typed(const std::string& keys, const std::string& text) {
    return tk::ui::testing::TypeText(edit, keys) &&
           tk::ui::testing::PumpUntil([&] { return edit.GetText() == text; }, 2000);
  }

  LOGFONT font{};
  CFullCounter counter;
  CTqEdit edit;
};

TEST_F(OperandEditControl, KeepsItsLimitAndCutsATextSetLonger) {
  ASSERT_TRUE(Open(0));
  EXPECT_EQ(0x7FFF, edit.SendMessage(EM_GETLIMITTEXT));
  edit.SendMessage(EM_EXLIMITTEXT, 0, 6);
  EXPECT_EQ(6, edit.SendMessage(EM_GETLIMITTEXT));
  const std::string longer = "M12.7 AND Start";
  edit.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(longer.c_str()));
  EXPECT_EQ("M12.7 ", edit.GetText());
  // Characters, not bytes, count.
  const std::string umlauts = "Füllstand";
  edit.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(umlauts.c_str()));
  EXPECT_EQ("Füllst", edit.GetText());
}

// The control's own limit below the kept one: each typed character it
// refuses makes it one larger and goes in, until the kept limit refuses
// it; only then does the owner hear that the editor is full.
TEST_F(OperandEditControl, TheControlsLimitGrowsOneCharacterAtATime) {
  for (const DWORD style : {DWORD{0}, DWORD{CEdit::ES_MULTILINE}}) {
    SCOPED_TRACE(style);
    ASSERT_TRUE(Open(8, style));
    counter.full = 0;
    static_cast<CEdit&>(edit).SetLimitText(3);
    ASSERT_TRUE(Typed("ab", "ab"));
    ASSERT_TRUE(Typed("cdefgh", "abcdefgh")) << edit.GetText();
    EXPECT_EQ(0, counter.full);
    EXPECT_EQ(8u, edit.GetLimitText());
    EXPECT_EQ(8, edit.SendMessage(EM_GETLIMITTEXT));
    // A refused key changes no text: the owner's notice is what is waited for.
    ASSERT_TRUE(tk::ui::testing::TypeText(edit, "x"));
    EXPECT_TRUE(tk::ui::testing::PumpUntil([&] { return counter.full == 1; }, 2000));
    EXPECT_EQ("abcdefgh", edit.GetText());
    EXPECT_EQ(1, counter.full);
    // A character refused in the middle of the text leaves the rest whole.
    edit.SetSel(2, 2);
    ASSERT_TRUE(tk::ui::testing::TypeText(edit, "y"));
    EXPECT_TRUE(tk::ui::testing::PumpUntil([&] { return counter.full == 2; }, 2000));
    EXPECT_EQ("abcdefgh", edit.GetText());
    edit.DestroyWindow();
    Pump();
  }
}

// A text pasted from the clipboard past the room goes in up to the kept
// limit, the control's own limit growing for it; the owner hears that the
// editor is full, and the rest of the text stays whole.
TEST_F(OperandEditControl, APastedTextLongerThanTheRoomIsCutToTheLimit) {
  for (const DWORD style : {DWORD{0}, DWORD{CEdit::ES_MULTILINE}}) {
    SCOPED_TRACE(style);
    ASSERT_TRUE(Open(8, style));
    counter.full = 0;
    edit.SetText("ab");
    static_cast<CEdit&>(edit).SetLimitText(3);
    edit.SetSel(1, 1);
    ASSERT_TRUE(OpenClipboard(frame.GetSafeHwnd()));
    EmptyClipboard();
    const std::string pasted = "0123456789";
    SetClipboardData(CF_TEXT, std::vector<BYTE>(pasted.begin(), pasted.end() + 1));
    CloseClipboard();
    edit.Paste();
    EXPECT_TRUE(tk::ui::testing::PumpUntil([&] { return edit.GetText() == "a012345b"; }, 2000))
        << edit.GetText();
    EXPECT_TRUE(tk::ui::testing::PumpUntil([&] { return counter.full > 0; }, 2000));
    // Full: a second paste changes nothing.
    edit.Paste();
    Pump();
    EXPECT_EQ("a012345b", edit.GetText());
    edit.DestroyWindow();
    Pump();
  }
}

TEST_F(OperandEditControl, HasThirtyTwoTabStopsOfHalfATabInItsFont) {
  ASSERT_TRUE(Open(100, CEdit::ES_MULTILINE));
  PARAFORMAT format;
  ASSERT_EQ(PFM_TABSTOPS,
            edit.SendMessage(EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format)) & PFM_TABSTOPS);
  ASSERT_EQ(32, format.cTabCount);
  const LONG step = format.rgxTabs[0];
  // A tab of eight average characters, halved, in twips at 96 pixels an
  // inch: a monospaced font of 14 pixels is some 8 pixels wide.
  EXPECT_GT(step, 4 * 5 * 15);
  EXPECT_LT(step, 4 * 11 * 15);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(step * (i + 1), format.rgxTabs[i]) << i;
}

TEST_F(OperandEditControl, ItsCallbackLetsDragsCopyAndOffersNothingElse) {
  ASSERT_TRUE(Open(100));
  IRichEditOleCallback* callback = edit.GetOLECallback();
  ASSERT_NE(nullptr, callback);
  void* asked = nullptr;
  EXPECT_EQ(S_OK, callback->QueryInterface(IUnknown::iid, &asked));
  EXPECT_EQ(static_cast<void*>(callback), asked);
  callback->Release();
  EXPECT_EQ(S_OK, callback->QueryInterface(IRichEditOleCallback::iid, &asked));
  callback->Release();
  EXPECT_EQ(E_NOINTERFACE,
            callback->QueryInterface(tk::com::MakeGuid("{00020D00-0000-0000-C000-000000000046}"), &asked));
  EXPECT_EQ(nullptr, asked);
  DWORD effect = DROPEFFECT_MOVE;
  EXPECT_EQ(S_OK, callback->GetDragDropEffect(TRUE, 0, &effect));
  EXPECT_EQ(DROPEFFECT_COPY, effect);
  EXPECT_EQ(E_NOTIMPL, callback->GetNewStorage(nullptr));
  EXPECT_EQ(E_NOTIMPL, callback->QueryAcceptData(nullptr, nullptr, 0, TRUE, nullptr));
  EXPECT_EQ(E_NOTIMPL, callback->GetContextMenu(0, nullptr, nullptr, nullptr));
  EXPECT_EQ(E_NOTIMPL, callback->GetClipboardData(nullptr, 0, nullptr));
}

// Ctrl+Tab types a tab even where the frame would take the key.
TEST_F(OperandEditControl, CtrlTabTypesATabWithoutAnAccelerator) {
  ASSERT_TRUE(Open(100));
  edit.SetText("ab");
  edit.SetSel(2, 2);
  MSG msg{edit.GetSafeHwnd(), WM_KEYDOWN, 0x09, 1};
  tk::ui::RecordKey(0x11, true);
  EXPECT_TRUE(edit.PreTranslateMessage(&msg));
  tk::ui::RecordKey(0x11, false);
  EXPECT_EQ("ab\t", edit.GetText());
  // Without Ctrl the key goes on its way.
  EXPECT_FALSE(edit.PreTranslateMessage(&msg));
}

// A double click keeps the mouse until the button goes up, then the owner
// hears of it once.
TEST_F(OperandEditControl, ADoubleClickIsReportedWhenTheButtonGoesUp) {
  ASSERT_TRUE(Open(100));
  edit.SetText("FB12");
  int reported = 0;
  edit.onDoubleClick = [&](CPoint) { ++reported; };
  edit.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 8));
  EXPECT_EQ(edit.GetSafeHwnd(), ::GetCapture());
  EXPECT_EQ(0, reported);
  edit.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 8));
  EXPECT_EQ(1, reported);
  EXPECT_NE(edit.GetSafeHwnd(), ::GetCapture());
  edit.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 8));
  EXPECT_EQ(1, reported);
}

}  // namespace
