// Input as window code sees it: typed keys reach the native controls unless
// the window class swallows them, key messages carry repeat and previous
// state, focus messages name the other window, the cursor is asked for, and
// local input loops peek and dispatch.
#include "platform/ui/input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/bars.h"
#include "platform/ui/edit.h"
#include "platform/ui/frame.h"
#include "platform/ui/key_state.h"
#include "platform/ui/own_property_changes.h"
#include "tests/ui/display_pointer.h"
#include "tests/ui/gui_test.h"

namespace input_test {

using tk::ui::testing::PressKey;
using tk::ui::testing::PumpUntil;
using tk::ui::testing::TypeText;

class Input : public WithFrame {};

TEST_F(Input, TypingReachesEveryEditAndComboKind) {
  CEdit single, multi;
  CRichEditCtrl rich;
  CComboBox combo;
  ASSERT_TRUE(single.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 200, 40), &frame, 1));
  ASSERT_TRUE(multi.Create(WS_CHILD | WS_VISIBLE | CEdit::ES_MULTILINE, CRect(10, 50, 200, 120), &frame, 2));
  ASSERT_TRUE(rich.Create(WS_CHILD | WS_VISIBLE | CEdit::ES_MULTILINE, CRect(10, 130, 200, 200), &frame, 3));
  ASSERT_TRUE(combo.Create(&frame, CRect(10, 210, 200, 240), WS_CHILD | WS_VISIBLE, 4));
  struct Case {
    const char* what;
    CWnd* wnd;
    std::function<std::string()> text;
  } cases[] = {
      {"edit", &single, [&] { return single.GetText(); }},
      {"multi-line edit", &multi, [&] { return multi.GetText(); }},
      {"rich edit", &rich, [&] { return rich.GetText(); }},
      {"combo box", &combo, [&] { return combo.GetText(); }},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(TypeText(*c.wnd, "Ab1")) << c.what;
    EXPECT_TRUE(PumpUntil([&] { return c.text() == "Ab1"; })) << c.what << ": " << c.text();
    // Editing keys reach the control too.
    ASSERT_TRUE(PressKey(*c.wnd, VK_BACK)) << c.what;
    EXPECT_TRUE(PumpUntil([&] { return c.text() == "Ab"; })) << c.what << ": " << c.text();
  }
}

// An in-place editor: Tab, Enter and Escape end the edit and never reach
// the control; everything else does.
class InPlaceEdit : public CEdit {
 public:
  static bool Ends(UINT vk) { return vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE; }
  void OnKeyDown(UINT vk, UINT repeat, UINT flags) override {
    if (Ends(vk)) ended.push_back(vk);
    else CEdit::OnKeyDown(vk, repeat, flags);
  }
  void OnChar(UINT ch, UINT repeat, UINT flags) override {
    if (ch != '\t' && ch != '\r' && ch != 0x1B) CEdit::OnChar(ch, repeat, flags);
  }
  void OnKillFocus(CWnd* next) override { lostTo.push_back(next); }
  std::vector<UINT> ended;
  std::vector<CWnd*> lostTo;
};

TEST_F(Input, InPlaceEditorEatsTabEnterAndEscapeAndPassesTheRest) {
  InPlaceEdit editor;
  CEdit next;
  ASSERT_TRUE(editor.Create(WS_CHILD | WS_VISIBLE | CEdit::ES_MULTILINE, CRect(10, 10, 200, 80), &frame, 1));
  ASSERT_TRUE(next.Create(WS_CHILD | WS_VISIBLE, CRect(10, 100, 200, 130), &frame, 2));
  ASSERT_TRUE(TypeText(editor, "ab"));
  ASSERT_TRUE(PumpUntil([&] { return editor.GetText() == "ab"; })) << editor.GetText();
  for (UINT vk : {VK_TAB, VK_RETURN, VK_ESCAPE}) ASSERT_TRUE(PressKey(editor, vk));
  ASSERT_TRUE(PumpUntil([&] { return editor.ended.size() == 3; }));
  EXPECT_EQ(editor.ended, (std::vector<UINT>{VK_TAB, VK_RETURN, VK_ESCAPE}));
  // No tab, line break or navigation happened: the text and the focus stay.
  EXPECT_EQ(editor.GetText(), "ab");
  EXPECT_EQ(CWnd::GetFocus(), &editor);
  EXPECT_EQ(std::count(editor.lostTo.begin(), editor.lostTo.end(), &next), 0);
  // Editing and caret keys pass on to the control.
  ASSERT_TRUE(PressKey(editor, VK_BACK));
  ASSERT_TRUE(PressKey(editor, VK_LEFT));
  ASSERT_TRUE(TypeText(editor, "c"));
  EXPECT_TRUE(PumpUntil([&] { return editor.GetText() == "ca"; })) << editor.GetText();
}

// Records what its key and focus messages carry.
class KeyProbe : public CWnd {
 public:
  struct Key {
    UINT message, code, repeat, flags;
  };
  void OnKeyDown(UINT vk, UINT repeat, UINT flags) override { keys.push_back({WM_KEYDOWN, vk, repeat, flags}); }
  void OnKeyUp(UINT vk, UINT repeat, UINT flags) override { keys.push_back({WM_KEYUP, vk, repeat, flags}); }
  void OnChar(UINT ch, UINT repeat, UINT flags) override { keys.push_back({WM_CHAR, ch, repeat, flags}); }
  void OnSetFocus(CWnd* old) override { gainedFrom.push_back(old); }
  void OnKillFocus(CWnd* next) override { lostTo.push_back(next); }
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override {
    asked.push_back({wnd == this, hitTest, message});
    if (!setCursor) return FALSE;
    ::SetCursor(LoadCursor(IDC_CROSS));
    return TRUE;
  }
  struct Ask {
    bool self;
    UINT hitTest, message;
  };
  std::vector<Key> keys;
  std::vector<CWnd*> gainedFrom, lostTo;
  std::vector<Ask> asked;
  bool setCursor = false;
};

TEST_F(Input, KeyMessagesCarryRepeatAndPreviousState) {
  KeyProbe probe;
  ASSERT_TRUE(probe.Create(&frame, CRect(0, 0, 100, 100), WS_CHILD | WS_VISIBLE, 9));
  // Held down: the second press is an auto-repeat.
  ASSERT_TRUE(tk::ui::testing::KeyDown(probe, 'A'));
  ASSERT_TRUE(tk::ui::testing::KeyDown(probe, 'A'));
  ASSERT_TRUE(tk::ui::testing::KeyUp(probe, 'A'));
  ASSERT_TRUE(PressKey(probe, VK_LEFT));
  ASSERT_TRUE(PumpUntil([&] { return probe.keys.size() >= 7; }));
  ASSERT_EQ(probe.keys.size(), 7u);
  const UINT scanA = 0x1E;  // the scan code of A
  const struct {
    UINT message, code, flags;
  } expected[] = {
      {WM_KEYDOWN, 'A', scanA},
      {WM_CHAR, 'a', scanA},
      {WM_KEYDOWN, 'A', scanA | KF_REPEAT},
      {WM_CHAR, 'a', scanA | KF_REPEAT},
      {WM_KEYUP, 'A', scanA | KF_REPEAT | KF_UP},
      {WM_KEYDOWN, VK_LEFT, KF_EXTENDED},
      {WM_KEYUP, VK_LEFT, KF_EXTENDED | KF_REPEAT | KF_UP},
  };
  for (std::size_t i = 0; i < 7; ++i) {
    const auto& k = probe.keys[i];
    EXPECT_EQ(k.message, expected[i].message) << i;
    EXPECT_EQ(k.code, expected[i].code) << i;
    EXPECT_EQ(k.repeat, 1u) << i;
    const UINT mask = k.code == VK_LEFT ? ~0xFFu : ~0u;  // the arrow's scan code is the keyboard's
    EXPECT_EQ(k.flags & mask, expected[i].flags & mask) << i;
  }
}

TEST_F(Input, FocusMessagesNameTheOtherWindow) {
  KeyProbe first, second;
  ASSERT_TRUE(first.Create(&frame, CRect(0, 0, 100, 100), WS_CHILD | WS_VISIBLE, 1));
  ASSERT_TRUE(second.Create(&frame, CRect(100, 0, 200, 100), WS_CHILD | WS_VISIBLE, 2));
  first.SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return !first.gainedFrom.empty(); }));
  second.SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return !second.gainedFrom.empty() && !first.lostTo.empty(); }));
  EXPECT_EQ(first.lostTo.back(), &second);
  EXPECT_EQ(second.gainedFrom.back(), &first);
}

TEST_F(Input, TheWindowUnderThePointerChoosesTheCursor) {
  KeyProbe probe;
  ASSERT_TRUE(probe.Create(&frame, CRect(0, 0, 100, 100), WS_CHILD | WS_VISIBLE, 9));
  EXPECT_FALSE(tk::ui::testing::AskCursor(probe, CPoint(10, 10)));  // the window's own cursor stays
  probe.setCursor = true;
  EXPECT_TRUE(tk::ui::testing::AskCursor(probe, CPoint(10, 10)));
  EXPECT_EQ(GetCursor(), LoadCursor(IDC_CROSS));
  ASSERT_EQ(probe.asked.size(), 2u);
  EXPECT_TRUE(probe.asked[0].self);
  EXPECT_EQ(probe.asked[0].hitTest, HTCLIENT);
  EXPECT_EQ(probe.asked[0].message, WM_MOUSEMOVE);
  ::SetCursor(LoadCursor(IDC_ARROW));
}

// A notch of the display's wheel over a window: its delta and the pointer's
// point on the screen, as the wheel message carries them.
class WheelProbe : public CWnd {
 public:
  BOOL OnMouseWheel(UINT, short delta, CPoint pt) override {
    notches.push_back({delta, pt});
    return TRUE;
  }
  void OnPaint() override {
    CWnd::OnPaint();
    ++paints;
  }
  std::vector<std::pair<short, CPoint>> notches;
  int paints = 0;
};

TEST_F(Input, AWheelNotchOfTheDisplayCarriesThePointersScreenPoint) {
  tk::ui::testing::DisplayPointer pointer;
  if (!pointer.Usable()) GTEST_SKIP() << "no test extension on the display";
  WheelProbe probe;
  ASSERT_TRUE(probe.Create(&frame, CRect(40, 30, 240, 190), WS_CHILD | WS_VISIBLE, 11));
  // On the screen once painted: the display sends the pointer's input to it.
  ASSERT_TRUE(PumpUntil([&] { return probe.paints > 0; })) << "the window was not shown";
  for (const CPoint client : {CPoint(17, 23), CPoint(150, 120)}) {
    CPoint screen = client;
    probe.ClientToScreen(&screen);
    pointer.MoveTo(screen, 0);
    pointer.Send();
    probe.notches.clear();
    pointer.WheelNotch(true);
    ASSERT_TRUE(PumpUntil([&] { return !probe.notches.empty(); })) << "no wheel message";
    pointer.WheelNotch(false);
    ASSERT_TRUE(PumpUntil([&] { return probe.notches.size() == 2; })) << "no second wheel message";
    EXPECT_EQ(probe.notches[0].first, -120);
    EXPECT_EQ(probe.notches[1].first, 120);
    for (const auto& notch : probe.notches) {
      EXPECT_EQ(notch.second.x, screen.x) << client.x << "," << client.y;
      EXPECT_EQ(notch.second.y, screen.y) << client.x << "," << client.y;
    }
  }
}

// The pointer moved on the display over a window: what GetCursorPos tells
// the window's cursor answer is where the pointer is now.
class CursorPosProbe : public CWnd {
 public:
  BOOL OnSetCursor(CWnd*, UINT, UINT) override {
    POINT p{};
    if (::GetCursorPos(&p)) seen.push_back(CPoint(p));
    return FALSE;
  }
  void OnPaint() override {
    CWnd::OnPaint();
    ++paints;
  }
  std::vector<CPoint> seen;
  int paints = 0;
};

TEST_F(Input, TheCursorsAnswerFindsThePointerWhereTheDisplayMovedIt) {
  tk::ui::testing::DisplayPointer pointer;
  if (!pointer.Usable()) GTEST_SKIP() << "no test extension on the display";
  CursorPosProbe probe;
  ASSERT_TRUE(probe.Create(&frame, CRect(40, 30, 240, 190), WS_CHILD | WS_VISIBLE, 12));
  ASSERT_TRUE(PumpUntil([&] { return probe.paints > 0; })) << "the window was not shown";
  for (const CPoint client : {CPoint(20, 25), CPoint(150, 120), CPoint(60, 140)}) {
    CPoint screen = client;
    probe.ClientToScreen(&screen);
    pointer.MoveTo(screen, 0);
    pointer.Send();
    EXPECT_TRUE(PumpUntil([&] { return !probe.seen.empty() && probe.seen.back() == screen; }))
        << client.x << "," << client.y << ": last seen "
        << (probe.seen.empty() ? std::string("nothing")
                               : std::to_string(probe.seen.back().x) + "," + std::to_string(probe.seen.back().y));
  }
}

// A window that runs a local loop when Space goes down: it collects the
// keys that arrive until Escape, as a tracker collects mouse moves until
// the button goes up, and dispatches what was posted meanwhile.
class LoopProbe : public CWnd {
 public:
  void OnKeyDown(UINT vk, UINT, UINT) override {
    if (vk != VK_SPACE) return;
    ASSERT_TRUE(TypeText(*this, "xy"));
    ASSERT_TRUE(PressKey(*this, VK_ESCAPE));
    PostMessage(WM_USER + 1, 7, 0);
    const DWORD start = GetTickCount();
    for (MSG msg; GetTickCount() - start < 5000;) {
      if (!PeekMessage(&msg, m_hWnd, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) continue;
      collected.push_back(msg);
      if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) break;
    }
    // Long work pumps what waits, so the posted message is handled.
    for (MSG msg; PeekMessage(&msg, 0, 0, 0, PM_REMOVE);) DispatchMessage(&msg);
  }
  void OnChar(UINT ch, UINT, UINT) override { dispatchedChars.push_back(ch); }
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_USER + 1) posted.push_back(w);
    return CWnd::WindowProc(m, w, l);
  }
  std::vector<MSG> collected;
  std::vector<UINT> dispatchedChars;
  std::vector<WPARAM> posted;
};

TEST_F(Input, LocalLoopPeeksInputAndPumpsWhatWaits) {
  LoopProbe probe;
  ASSERT_TRUE(probe.Create(&frame, CRect(0, 0, 100, 100), WS_CHILD | WS_VISIBLE, 9));
  ASSERT_TRUE(PressKey(probe, VK_SPACE));
  ASSERT_TRUE(PumpUntil([&] { return !probe.posted.empty(); }));
  std::vector<std::pair<UINT, WPARAM>> got;
  for (const MSG& m : probe.collected) {
    EXPECT_EQ(m.hwnd, probe.m_hWnd);
    got.emplace_back(m.message, m.wParam);
  }
  // Space goes up during the loop too.
  const std::vector<std::pair<UINT, WPARAM>> want = {
      {WM_KEYUP, VK_SPACE}, {WM_KEYDOWN, 'X'}, {WM_CHAR, 'x'}, {WM_KEYUP, 'X'}, {WM_KEYDOWN, 'Y'},
      {WM_CHAR, 'y'},    {WM_KEYUP, 'Y'}, {WM_KEYDOWN, VK_ESCAPE}};
  EXPECT_EQ(got, want);
  // The loop took the characters of the keys it collected: dispatched were
  // only Escape's, pumped after the loop ended, and Space's own, after its
  // key-down handler returned.
  EXPECT_EQ(probe.dispatchedChars, (std::vector<UINT>{0x1B, ' '}));
  EXPECT_EQ(probe.posted, std::vector<WPARAM>{7});
}

TEST_F(Input, PointerTicksBellAndPhysicalKeys) {
  POINT at{-1, -1};
  EXPECT_TRUE(GetCursorPos(&at));
  EXPECT_GE(at.x, 0);
  EXPECT_GE(at.y, 0);
  const DWORD t0 = GetTickCount();
  EXPECT_TRUE(PumpUntil([&] { return GetTickCount() != t0; }));
  EXPECT_GE(GetTickCount() - t0, 1u);
  EXPECT_TRUE(MessageBeep(0));
  // Nobody holds a button or a modifier on the virtual display.
  for (int vk : {VK_LBUTTON, VK_RBUTTON, VK_SHIFT, VK_CONTROL}) EXPECT_EQ(GetAsyncKeyState(vk), 0) << vk;
  // A key the layer saw go down counts while it is down.
  KeyProbe probe;
  ASSERT_TRUE(probe.Create(&frame, CRect(0, 0, 100, 100), WS_CHILD | WS_VISIBLE, 9));
  ASSERT_TRUE(tk::ui::testing::KeyDown(probe, 'Q'));
  ASSERT_TRUE(PumpUntil([&] { return GetAsyncKeyState('Q') != 0; }));
  ASSERT_TRUE(tk::ui::testing::KeyUp(probe, 'Q'));
  EXPECT_TRUE(PumpUntil([&] { return GetAsyncKeyState('Q') == 0; }));
}

// The toolkit stamps the time of each press on the top-level window
// (_NET_WM_USER_TIME, for the window manager); the display reports the
// change back, and nothing of the program takes it: it is dropped before
// it wakes the loop. Other property changes of the window still come back.
TEST_F(Input, TheStampOfAPressDoesNotComeBackAsAnEvent) {
  tk::ui::testing::DisplayPointer pointer;
  if (!pointer.Usable()) GTEST_SKIP() << "no test extension on the display";
  WheelProbe probe;
  ASSERT_TRUE(probe.Create(&frame, CRect(40, 30, 240, 190), WS_CHILD | WS_VISIBLE, 11));
  ASSERT_TRUE(PumpUntil([&] { return probe.paints > 0; })) << "the window was not shown";
  CPoint screen(100, 80);
  probe.ClientToScreen(&screen);
  pointer.MoveTo(screen, 0);
  pointer.Send();
  const auto notchStamps = [&] {
    return tk::ui::testing::TopLevelPropertyEvents(frame, "_NET_WM_USER_TIME", [&] {
      const std::size_t before = probe.notches.size();
      pointer.WheelNotch(true);
      EXPECT_TRUE(PumpUntil([&] { return probe.notches.size() > before; })) << "no wheel message";
    });
  };
  ASSERT_EQ(notchStamps(), 1) << "the display reports the stamp without the filter";
  tk::ui::DropOwnUserTimeChanges();
  tk::ui::DropOwnUserTimeChanges();  // once is enough: a second call adds nothing
  EXPECT_EQ(notchStamps(), 0);
  EXPECT_EQ(tk::ui::testing::TopLevelPropertyEvents(
                frame, "_TK_TEST_OTHER",
                [&] { tk::ui::testing::ChangeTopLevelProperty(frame, "_TK_TEST_OTHER", 1); }),
            1);
}

}  // namespace input_test
