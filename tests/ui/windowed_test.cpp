// Window-layer behaviour that needs a display: messages through real
// windows, controls, dialogs with data exchange, frames with bars. The suite
// runs under a virtual X server (see CMakeLists.txt); without a display these
// tests are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "platform/ui/bars.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/dialog.h"
#include "platform/ui/drag_drop.h"
#include "platform/ui/edit.h"
#include "platform/ui/frame.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/registered_names.h"
#include "platform/ui/splitter.h"
#include "tests/ui/gui_lsan.h"
#include "tests/ui/gui_test.h"

namespace {

// Tests the window layer against real windows, each fixture test starting with its own shown frame
// of 500 by 400. Tests build child windows, bars or dialogs, drive them with messages or calls,
// and compare the visible results. SendMessage acts at once, posted messages wait until the thread
// queue is drained, and Pump lets the toolkit deliver its own events, so checks come after the
// matching step. Small helper classes record what they receive. The file filter test alone uses no
// fixture and runs without a display.
class Windowed : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp also keeps the test body from running, so no test works with a frame that
    // was never created.
    if (!GuiUp()) GTEST_SKIP() << "no display";
    ASSERT_TRUE(frame.Create("test", CRect(0, 0, 500, 400)));
    frame.ShowWindow(SW_SHOW);
  }
  // A member of the fixture, so it outlives the child windows and bars declared as locals in a
  // test body.
  CFrameWnd frame;
};

// A child window that records its messages.
class Probe : public CWnd {
 public:
  // Records before handling, so messages appear in the order they arrive. WM_USER + 200 gets an
  // answer of its own, w + 1, which shows that SendMessage carries the parameter in and the result
  // out.
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    seen.push_back(m);
    if (m == WM_USER + 200) return static_cast<LRESULT>(w + 1);
    return CWnd::WindowProc(m, w, l);
  }
  void OnTimer(UINT_PTR id) override { timers.push_back(id); }
  std::vector<UINT> seen;
  std::vector<UINT_PTR> timers;
};

}  // namespace

TEST_F(Windowed, ChildWindowsGetMessagesAndLoseTheirHandleWithTheirParent) {
  Probe probe;
  ASSERT_TRUE(probe.Create(&frame, CRect(0, 0, 100, 100), WS_CHILD | WS_VISIBLE, 7));
  // Copied because m_hWnd becomes 0 with the window, while the test still has to ask about the old
  // handle.
  const HWND h = probe.m_hWnd;
  EXPECT_EQ(CWnd::FromHandle(h), &probe);
  EXPECT_EQ(probe.GetParent(), &frame);
  EXPECT_EQ(probe.seen.front(), WM_CREATE);
  EXPECT_EQ(SendMessage(h, WM_USER + 200, 41, 0), 42);
  const UINT reg = RegisterWindowMessage("TqUndoListboxNotify");
  ASSERT_TRUE(PostMessage(h, reg, 0, 0));
  // PostMessage only queues. Draining the queue here makes the registered message the last one
  // seen.
  MSG m;
  while (tk::ui::ThreadQueue().Peek(m)) tk::ui::CMessageQueue::Dispatch(m);
  EXPECT_EQ(probe.seen.back(), reg);
  // size messages come from the real window
  probe.MoveWindow(0, 0, 120, 80);
  Pump();
  EXPECT_NE(std::find(probe.seen.begin(), probe.seen.end(), WM_SIZE), probe.seen.end());
  frame.DestroyWindow();  // the wx parent takes the child along
  Pump();
  // The C++ object is still alive on the stack; only its window has gone, with WM_DESTROY as the
  // last message.
  EXPECT_EQ(probe.m_hWnd, 0u);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(probe.seen.back(), WM_DESTROY);
}

TEST_F(Windowed, EditAndRichEditAnswerTheirMessages) {
  CRichEditCtrl re;
  ASSERT_TRUE(re.Create(WS_CHILD | WS_VISIBLE | CEdit::ES_MULTILINE, CRect(0, 0, 300, 100), &frame, 200));
  const HWND h = re.m_hWnd;
  ASSERT_TRUE(SendMessage(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Start UND Stopp und start")));
  EXPECT_EQ(SendMessage(h, WM_GETTEXTLENGTH, 0, 0), 25);
  // Room for seven characters and the terminator. The returned count leaves the terminator out, so
  // the 25 characters are cut to "Start U".
  char buf[8];
  EXPECT_EQ(SendMessage(h, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf)), 7);
  EXPECT_STREQ(buf, "Start U");

  // Offsets in the text: Start 0, UND 6, Stopp 10, und 16, start 20. An end of -1 searches to the
  // end of the text, and starting at 1 passes over the first Start. "sto" is found nowhere as a
  // whole word, being only the beginning of Stopp.
  struct Case {
    DWORD flags;
    CHARRANGE range;
    const char* what;
    long found;
  } cases[] = {
      {FR_DOWN, {0, -1}, "stopp", 10},
      {FR_DOWN | FR_MATCHCASE, {0, -1}, "stopp", -1},
      {FR_DOWN, {1, -1}, "start", 20},
      {0, {25, 0}, "start", 20},  // upwards from the end
      {FR_DOWN | FR_WHOLEWORD, {0, -1}, "und", 6},
      {FR_DOWN | FR_WHOLEWORD, {0, -1}, "sto", -1},
      {FR_DOWN, {0, -1}, "", -1},
  };
  for (const Case& c : cases) {
    FINDTEXTEX ft;
    ft.chrg = c.range;
    ft.lpstrText = c.what;
    EXPECT_EQ(SendMessage(h, EM_FINDTEXTEX, c.flags, reinterpret_cast<LPARAM>(&ft)), c.found) << c.what << c.flags;
    // A hit also fills chrgText, whose length must equal that of the pattern; the range is not
    // looked at after a miss.
    if (c.found >= 0) {
      EXPECT_EQ(ft.chrgText.cpMax - ft.chrgText.cpMin, static_cast<LONG>(std::strlen(c.what)));
    }
  }

  // Covers the three letters of UND, hence a text selection of more than one character. Replacing
  // them with two leaves 24 of the 25 characters, the end expected below.
  CHARRANGE sel{6, 9};
  SendMessage(h, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&sel));
  EXPECT_EQ(SendMessage(h, EM_SELECTIONTYPE, 0, 0), SEL_TEXT | SEL_MULTICHAR);
  SendMessage(h, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("OR"));
  EXPECT_EQ(re.GetText(), "Start OR Stopp und start");
  SendMessage(h, EM_SETSEL, 0, -1);  // all
  CHARRANGE got;
  SendMessage(h, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&got));
  EXPECT_EQ(got.cpMin, 0);
  EXPECT_EQ(got.cpMax, 24);

  // the limit holds for typed-over and replaced text alike
  SendMessage(h, EM_EXLIMITTEXT, 0, 10);
  EXPECT_EQ(SendMessage(h, EM_GETLIMITTEXT, 0, 0), 10);
  // Emptied first so that the whole limit of 10 is free; of the 13 characters inserted the first
  // ten stay.
  re.SetText("");
  re.ReplaceSel("0123456789ABC");
  EXPECT_EQ(re.GetText(), "0123456789");
  // Setting the mask returns the former one, here 0.
  EXPECT_EQ(SendMessage(h, EM_SETEVENTMASK, 0, ENM_CHANGE), 0);
  EXPECT_EQ(SendMessage(h, EM_GETEVENTMASK, 0, 0), static_cast<LRESULT>(ENM_CHANGE));
}

namespace {

// Its three members start with values that differ from an empty control, so the test can tell that
// they were loaded into the dialog.
class ZoomDialog : public CDialog {
 public:
  ZoomDialog() : CDialog("Zahl") {
    AddEdit(100, CRect(10, 10, 120, 34));
    AddCheckBox(101, "Aktiv", CRect(10, 40, 120, 60));
    AddComboBox(102, CRect(10, 70, 120, 94), {"50%", "100%", "200%"}, true);
  }
  // The same list runs in both directions, chosen by dx. The range check directly follows the
  // exchange of its value, because a validation belongs to the control exchanged last.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, 100, value);
    DDV_MinMaxInt(dx, value, 1, 10);
    DDX_Check(dx, 101, active);
    DDX_CBIndex(dx, 102, zoom);
  }
  int value = 5;
  int active = 1;
  int zoom = 1;
};

}  // namespace

TEST_F(Windowed, DialogExchangesWithItsControls) {
  std::vector<std::string> reports;
  // The reporter collects the messages in a local vector by reference, so it is taken out again at
  // the end of the test; a later report would otherwise write to a vector that is gone.
  SetDdxReporter([&](const DdxReport& r) { reports.push_back(DdxMessage(r)); });
  ZoomDialog dlg;
  ASSERT_TRUE(dlg.CreateModeless(&frame));
  EXPECT_EQ(dlg.GetDlgItemText(100), "5");
  EXPECT_EQ(dlg.IsDlgButtonChecked(101), BST_CHECKED);
  EXPECT_EQ(dlg.GetComboSel(102), 1);
  EXPECT_EQ(dlg.GetDlgItemText(102), "100%");

  dlg.SetDlgItemText(100, "abc");
  // Text that is no integer stops the exchange, and value keeps its 5.
  EXPECT_FALSE(dlg.UpdateData(TRUE));
  EXPECT_EQ(dlg.value, 5);
  dlg.SetDlgItemText(100, "7");
  dlg.CheckDlgButton(101, BST_UNCHECKED);
  dlg.SetComboSel(102, 2);
  EXPECT_TRUE(dlg.UpdateData(TRUE));
  EXPECT_EQ(dlg.value, 7);
  EXPECT_EQ(dlg.active, 0);
  EXPECT_EQ(dlg.zoom, 2);
  // One report in all: the second exchange, with 7 inside 1 to 10, added none.
  EXPECT_EQ(reports, std::vector<std::string>{"Please enter an integer."});
  SetDdxReporter({});
}

TEST_F(Windowed, DockStateRoundTripsThroughTheFrame) {
  CControlBar a, b;
  ASSERT_TRUE(a.Create(&frame, "A", 301, CSize(150, 100)));
  ASSERT_TRUE(b.Create(&frame, "B", 302, CSize(150, 100)));
  frame.DockControlBar(&a, AFX_IDW_DOCKBAR_LEFT);
  frame.DockControlBar(&b, AFX_IDW_DOCKBAR_BOTTOM, 1);
  CDockState state;
  // Saved while A is at the left and B is visible in row 1 at the bottom; the later checks return
  // to these values.
  frame.GetDockState(state);
  ASSERT_EQ(state.m_arrBarInfo.size(), 2u);
  EXPECT_EQ(state.Find(301)->m_nDockBarID, AFX_IDW_DOCKBAR_LEFT);
  EXPECT_EQ(state.Find(302)->m_nDockBarID, AFX_IDW_DOCKBAR_BOTTOM);
  EXPECT_EQ(state.Find(302)->m_nRow, 1);

  // Change the layout, then apply the saved state (with a record of a bar
  // the frame no longer has, which is skipped).
  frame.DockControlBar(&a, AFX_IDW_DOCKBAR_RIGHT);
  // Both bars now differ from the saved state, one in place and one in visibility, so the checks
  // below cannot pass unless SetDockState does something.
  frame.ShowControlBar(&b, FALSE);
  CControlBarInfo gone;
  gone.m_nBarID = 999;
  state.m_arrBarInfo.push_back(gone);
  frame.SetDockState(state);
  CDockState now;
  frame.GetDockState(now);
  EXPECT_EQ(now.Find(301)->m_nDockBarID, AFX_IDW_DOCKBAR_LEFT);
  EXPECT_TRUE(now.Find(302)->m_bVisible);
  EXPECT_EQ(now.Find(999), nullptr);
}

TEST_F(Windowed, StatusPanesAndToolButtonsFollowTheCommandRoute) {
  // Three cases for the toolbar: 500 has only a command handler, 501 has an update handler, and
  // 502 has neither and must come out disabled.
  struct Frame : CFrameWnd {
    Frame() {
      MapCommand(500, [] {});
      MapUpdateCommandUI(501, [this](CCmdUI* ui) { ui->Enable(on); ui->SetCheck(on ? 1 : 0); });
      MapUpdateCommandUI(600, [this](CCmdUI* ui) { ui->SetText(on ? "ONL" : "OFF"); });
    }
    bool on = false;
  } f;
  ASSERT_TRUE(f.Create("route"));
  f.ShowWindow(SW_SHOW);  // hidden bars are not updated
  CToolBar tb;
  ASSERT_TRUE(tb.Create(&f, "Standard", AFX_IDW_TOOLBAR));
  tb.AddButton(500, "has handler");
  tb.AddButton(501, "update handler", {}, true);
  tb.AddButton(502, "nothing");
  tb.Realize();
  CStatusBar sb;
  ASSERT_TRUE(sb.Create(&f));
  const UINT panes[] = {ID_SEPARATOR, 600};
  ASSERT_TRUE(sb.SetIndicators(panes, 2));
  // Indices are positions, not command ids: the separator is pane 0, so 600 is pane 1.
  EXPECT_EQ(sb.CommandToIndex(600), 1);
  EXPECT_EQ(tb.CommandToIndex(502), 2);

  // Runs with off and then on, so button 501 and the pane text have to follow the flag. Buttons
  // 500 and 502 stay as they are in both rounds.
  for (bool on : {false, true}) {
    f.on = on;
    f.OnUpdateCmdUI();
    EXPECT_TRUE(tb.IsButtonEnabled(500));
    EXPECT_EQ(tb.IsButtonEnabled(501) != FALSE, on);
    EXPECT_EQ(tb.IsButtonChecked(501) != FALSE, on);
    EXPECT_FALSE(tb.IsButtonEnabled(502));
    EXPECT_EQ(sb.GetPaneText(1), on ? "ONL" : "OFF");
  }
  sb.BeginProgress(0, 50);
  sb.SetProgress(80);  // held to the range
  EXPECT_EQ(sb.GetProgress(), 50);
  sb.EndProgress();
  EXPECT_EQ(sb.GetProgress(), -1);
}

namespace {

// Packs a client point the way mouse messages carry it, with x in the low word and y in the high
// word.
LPARAM At(CPoint p) { return MAKELPARAM(p.x, p.y); }

CPoint PaneCentre(const CStatusBar& sb, int index) {
  CRect r;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns one.
  EXPECT_TRUE(sb.GetItemRect(index, &r)) << index;
  return r.CenterPoint();
}

}  // namespace

TEST_F(Windowed, StatusPanesShowTheirTipsAndPostTheirMouseButtons) {
  struct Frame : CFrameWnd {
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
      // Keeps only the six pane notifications with their packed wParam, then lets the frame handle
      // every message as usual.
      if (m > kStatusPaneNotify && m <= kStatusPaneNotify + 6) notes.emplace_back(m, w);
      return CFrameWnd::WindowProc(m, w, l);
    }
    std::vector<std::pair<UINT, WPARAM>> notes;
  } f;
  ASSERT_TRUE(f.Create("panes", CRect(0, 0, 500, 200)));
  f.ShowWindow(SW_SHOW);
  CStatusBar sb;
  ASSERT_TRUE(sb.Create(&f));
  const UINT panes[] = {ID_SEPARATOR, 600, 601};
  ASSERT_TRUE(sb.SetIndicators(panes, 3));
  sb.SetPaneWidth(1, 80);
  sb.SetPaneWidth(2, 80);
  sb.SetPaneDraw(2, [](CDC* dc, const CRect& r) { dc->FillSolidRect(&r, RGB(0, 160, 0)); });
  // The layout has to be settled before PaneCentre asks for rectangles.
  f.RecalcLayout();
  Pump();

  // The tip follows the pointer from pane to pane; a drawn pane has its own.
  sb.SetPaneTip(1, "Overwrite");
  sb.SetPaneTip(2, "CPU state");
  SendMessage(sb.m_hWnd, WM_MOUSEMOVE, 0, At(PaneCentre(sb, 1)));
  EXPECT_EQ("Overwrite", sb.ShownTip(PaneCentre(sb, 1)));
  EXPECT_EQ("CPU state", sb.ShownTip(PaneCentre(sb, 2)));
  SendMessage(sb.m_hWnd, WM_MOUSEMOVE, 0, At(PaneCentre(sb, 0)));
  // Pane 0 was given no tip, so moving there clears the one shown before, also when asked at pane
  // 1.
  EXPECT_EQ("", sb.ShownTip(PaneCentre(sb, 0)));
  EXPECT_EQ("", sb.ShownTip(PaneCentre(sb, 1)));
  // A tip taken away while the pointer rests on its pane goes at once.
  SendMessage(sb.m_hWnd, WM_MOUSEMOVE, 0, At(PaneCentre(sb, 1)));
  sb.SetPaneTip(1, "");
  sb.SetPaneTip(2, "");
  // No mouse message comes between removing the tip and this check; SetPaneTip itself has to
  // withdraw it.
  EXPECT_EQ("", sb.ShownTip(PaneCentre(sb, 1)));
  EXPECT_EQ("", sb.ShownTip(PaneCentre(sb, 2)));

  // A disabled pane keeps its text, and so does a pane hidden by the full-width mode.
  sb.SetPaneText(1, "OVR");
  sb.EnablePane(1, false);
  EXPECT_FALSE(sb.IsPaneEnabled(1));
  sb.SetFullWidth(true);
  sb.SetFullWidth(false);
  sb.EnablePane(1, true);
  EXPECT_EQ("OVR", sb.GetPaneText(1));

  // Buttons over a pane go to the parent: 100 + kind, the pane index in
  // the high word, the key flags in the low word; outside a pane nothing.
  const CPoint second = PaneCentre(sb, 2), first = PaneCentre(sb, 1);
  SendMessage(sb.m_hWnd, WM_RBUTTONDBLCLK, MK_CONTROL, At(second));
  SendMessage(sb.m_hWnd, WM_LBUTTONDBLCLK, 0, At(first));
  SendMessage(sb.m_hWnd, WM_LBUTTONDOWN, 0, At(CPoint(-5, -5)));
  // The bar posts its notifications, so notes stays empty until the queue is drained.
  MSG m;
  while (tk::ui::ThreadQueue().Peek(m)) tk::ui::CMessageQueue::Dispatch(m);
  // The entries stand in sending order: pane 2 with the control key gives 2 << 16 | MK_CONTROL,
  // pane 1 without keys gives 1 << 16. The press at (-5, -5) left no entry.
  EXPECT_EQ((std::vector<std::pair<UINT, WPARAM>>{{106, 0x00020000u | MK_CONTROL}, {105, 0x00010000u}}),
            f.notes);
  EXPECT_EQ(1, sb.PaneFromPoint(first));
  EXPECT_EQ(-1, sb.PaneFromPoint(CPoint(-5, -5)));
}

TEST_F(Windowed, AHiddenPaneGivesItsWidthToTheMessagePaneAndComesBackAsItWas) {
  CFrameWnd f;
  ASSERT_TRUE(f.Create("hidden panes", CRect(0, 0, 500, 200)));
  f.ShowWindow(SW_SHOW);
  CStatusBar sb;
  ASSERT_TRUE(sb.Create(&f));
  const UINT panes[] = {ID_SEPARATOR, 600, 601, 602};
  ASSERT_TRUE(sb.SetIndicators(panes, 4));
  // Fixed widths for all but pane 0, which takes the remaining space and therefore shows the gain
  // when another pane is hidden.
  for (int i = 1; i < 4; ++i) sb.SetPaneWidth(i, 60);
  sb.SetPaneDraw(2, [](CDC* dc, const CRect& r) { dc->FillSolidRect(&r, RGB(0, 160, 0)); });
  sb.SetPaneText(2, "MID");
  sb.SetPaneTip(2, "middle");
  f.RecalcLayout();
  Pump();
  // Takes all four rectangles by index, so the layouts before, during and after hiding can be
  // compared pane by pane.
  auto rects = [&] {
    std::vector<CRect> r(4);
    for (int i = 0; i < 4; ++i) sb.GetItemRect(i, &r[static_cast<std::size_t>(i)]);
    return r;
  };
  const std::vector<CRect> before = rects();

  // The middle pane hidden: the message pane grows by its width, the pane
  // before it moves up to the last one, nothing answers for its place.
  sb.ShowPane(2, false);
  Pump();
  EXPECT_FALSE(sb.IsPaneVisible(2));
  const std::vector<CRect> hidden = rects();
  // A hidden pane keeps its index but has no positive width.
  EXPECT_GE(0, hidden[2].Width());
  // The bound of 55 lies just under the pane's width of 60, so the exact amount gained is left
  // open.
  EXPECT_GE(hidden[0].Width(), before[0].Width() + 55);
  EXPECT_EQ(before[1].Width(), hidden[1].Width());
  EXPECT_EQ(before[3], hidden[3]);
  EXPECT_GE(hidden[1].left, before[1].left + 55);
  EXPECT_NE(2, sb.PaneFromPoint(before[2].CenterPoint()));
  EXPECT_EQ("", sb.ShownTip(before[2].CenterPoint()));
  // The full-width mode and back keep it hidden.
  sb.SetFullWidth(true);
  sb.SetFullWidth(false);
  EXPECT_GE(0, rects()[2].Width());

  // Shown again through an update, the bar is as it was; the pane kept its text.
  struct Target : CCmdTarget {
    // Answers only the update query for 601, the id of pane 2. The cast relies on the status bar
    // passing its own CStatusCmdUI, which is the type that offers Show.
    bool OnCmdMsg(UINT id, Query query, CCmdUI* ui) override {
      if (query != Query::update || id != 601) return false;
      static_cast<CStatusCmdUI*>(ui)->Show(TRUE);
      return true;
    }
  } target;
  sb.OnUpdateCmdUI(&target, false);
  Pump();
  EXPECT_TRUE(sb.IsPaneVisible(2));
  // All four rectangles must match exactly, so hiding and showing may not leave the layout
  // shifted.
  EXPECT_EQ(before, rects());
  EXPECT_EQ("MID", sb.GetPaneText(2));
  EXPECT_EQ(2, sb.PaneFromPoint(before[2].CenterPoint()));
}

namespace {

class Tabs : public CTabWnd {
 public:
  // Logs the window left and the window entered for each change, with null when no tab was active
  // before.
  void OnTabActivated(CWnd* before, CWnd* after) override { log.emplace_back(before, after); }
  std::vector<std::pair<CWnd*, CWnd*>> log;
};

struct Cmd : CWnd {
  // The pointer is kept in the handler, so the counter has to live as long as this window can get
  // commands.
  explicit Cmd(int* hits) { MapCommand(700, [hits] { ++*hits; }); }
  void OnShowWindow(BOOL show, UINT) override { shows += show ? '+' : '-'; }
  std::string shows;  // '+' shown, '-' hidden, in turn
};

}  // namespace

TEST_F(Windowed, SplitterAndTabWindowsHoldTheirPanes) {
  CSplitterWnd split;
  ASSERT_TRUE(split.CreateStatic(&frame, 1, 2));
  // Temporaries are used because a failed creation must not touch the splitter the test goes on
  // with.
  EXPECT_FALSE(CSplitterWnd().CreateStatic(&frame, 0, 2));  // 1 to 16 rows and columns
  EXPECT_FALSE(CSplitterWnd().CreateStatic(&frame, 1, 17));
  CWnd left;
  Tabs tabs;
  ASSERT_TRUE(left.Create(&split, CRect(0, 0, 10, 10), WS_CHILD | WS_VISIBLE, 1));
  ASSERT_TRUE(tabs.Create(&split, CRect(0, 0, 10, 10), 2));
  EXPECT_FALSE(split.SetPane(0, 1, &frame));  // not a child of the splitter
  ASSERT_TRUE(split.SetPane(0, 0, &left));
  ASSERT_TRUE(split.SetPane(0, 1, &tabs));
  split.MoveWindow(0, 0, 400, 300);
  split.SetColumnInfo(0, 150, 30);
  int cur = 0, min = 0;
  split.GetColumnInfo(0, cur, min);
  EXPECT_EQ(cur, 150);
  EXPECT_EQ(min, 30);
  EXPECT_EQ(split.GetPane(0, 1), &tabs);
  // With one row and two columns, row 1 does not exist and gives null.
  EXPECT_EQ(split.GetPane(1, 0), nullptr);

  int hits1 = 0, hits2 = 0;
  Cmd a(&hits1), b(&hits2);
  ASSERT_TRUE(a.Create(&tabs, CRect(0, 0, 10, 10), WS_CHILD | WS_VISIBLE, 11));
  ASSERT_TRUE(b.Create(&tabs, CRect(0, 0, 10, 10), WS_CHILD | WS_VISIBLE, 12));
  EXPECT_EQ(tabs.AddTab(&a, "Operanden"), 0);
  EXPECT_EQ(tabs.AddTab(&b, "Querverweise"), 1);
  // The tag is compared by address only, to see that the pointer stays with its tab.
  int tag = 5;
  tabs.SetTabData(1, &tag);
  EXPECT_TRUE(tabs.ActivateTab(1));
  // Two tabs have the indices 0 and 1; a refused index leaves the active tab alone.
  EXPECT_FALSE(tabs.ActivateTab(2));
  EXPECT_EQ(tabs.GetActiveTab(), 1);
  EXPECT_EQ(tabs.GetTabData(1), &tag);
  EXPECT_EQ(tabs.GetTabLabel(0), "Operanden");
  // Adding the first tab activates it, which gives null to a; adding the second logs nothing, and
  // ActivateTab(1) gives a to b.
  ASSERT_EQ(tabs.log.size(), 2u);
  EXPECT_EQ(tabs.log[0], std::make_pair(static_cast<CWnd*>(nullptr), static_cast<CWnd*>(&a)));
  EXPECT_EQ(tabs.log[1], std::make_pair(static_cast<CWnd*>(&a), static_cast<CWnd*>(&b)));
  // Each tab's window is told when the tabs hide and show it: b was added
  // behind a, then shown in its place.
  EXPECT_EQ(a.shows, "+-");
  EXPECT_EQ(b.shows, "-+");
  EXPECT_TRUE(tabs.ActivateTab(1));  // already shown: nothing to tell
  EXPECT_EQ(b.shows, "-+");
  EXPECT_TRUE(tabs.Execute(700));  // the active tab's window gets the command
  EXPECT_EQ(hits2, 1);
  EXPECT_EQ(hits1, 0);
  // Points of the client area over the tab headers name their tabs; the
  // page lies under none.
  Pump();
  CRect area;
  tabs.GetClientRect(&area);
  // Collects each answer over a grid of points 4 apart across and 2 apart down, so the test needs
  // no knowledge of where the headers lie. The set must hold both tabs and -1 for the page.
  std::set<int> hit;
  for (int y = area.top; y < area.bottom; y += 2)
    for (int x = area.left; x < area.right; x += 4) hit.insert(tabs.TabFromPoint(CPoint(x, y)));
  EXPECT_EQ(hit, (std::set<int>{-1, 0, 1}));
  EXPECT_EQ(-1, tabs.TabFromPoint(area.CenterPoint()));
  EXPECT_TRUE(tabs.RemoveTab(0));
  // Removing tab 0 moves the second tab from index 1 to 0, and its data is now found there.
  EXPECT_EQ(tabs.GetTabData(0), &tag);  // the data moves with its tab
  EXPECT_EQ(a.shows, "+-");  // the hidden tab went without a word
  EXPECT_EQ(b.shows, "-+");
}

TEST_F(Windowed, FontRequestsSurviveTheDialogConversion) {
  LOGFONT lf;
  lf.lfHeight = -16;  // 12 pt at 96 dpi
  lf.lfWeight = FW_BOLD;
  lf.lfItalic = 1;
  lf.lfFaceName = "DejaVu Sans";
  const LOGFONT back = tk::ui::testing::ThroughToolkitFont(lf);
  EXPECT_EQ(back.lfHeight, -16);
  EXPECT_EQ(back.lfWeight, FW_BOLD);
  EXPECT_EQ(back.lfItalic, 1);
  EXPECT_EQ(back.lfFaceName, "DejaVu Sans");
  CFontDialog dlg(&lf);
  // The dialog gives tenths of a point: 16 pixels at 96 dpi are 12 points, so 120.
  EXPECT_EQ(dlg.GetSize(), 120);
}

TEST(FileFilter, ClassicFilterStringsSplitIntoPairs) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // Description and pattern alternate between bars. A description without a pattern is dropped,
  // and empty pieces make no pair, so "||" gives an empty list.
  struct Case {
    const char* filter;
    Pairs pairs;
  } cases[] = {
      {"Ablaufketten (*.xml)|*.xml|Alle Dateien (*.*)|*.*||",
       {{"Ablaufketten (*.xml)", "*.xml"}, {"Alle Dateien (*.*)", "*.*"}}},
      {"Text|*.txt", {{"Text", "*.txt"}}},
      {"Text|*.txt|Dangling", {{"Text", "*.txt"}}},
      {"", {}},
      {"||", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseFileFilter(c.filter), c.pairs) << c.filter;
}

TEST_F(Windowed, DragDataCarriesRegisteredFormatsAndTargetsOutliveTheirWindow) {
  const UINT chart = RegisterClipboardFormat("TkDragChart");
  COleDataSource src;
  // An empty source returns before any drag starts, so the test does not wait for a mouse.
  EXPECT_EQ(src.DoDragDrop(), DROPEFFECT_NONE);  // nothing to drag
  src.CacheData(chart, {9, 8, 7});
  src.CacheData(CF_TEXT, {'S', '1', 0, 'x'});  // text ends at the zero
  src.CacheData(0x7777, {1});                  // unknown format: ignored
  const std::vector<std::string> formats = tk::ui::testing::DragFormats(src);
  EXPECT_NE(std::find(formats.begin(), formats.end(), "text"), formats.end());
  EXPECT_EQ(std::count(formats.begin(), formats.end(), "TkDragChart"), 1);
  std::vector<BYTE> bytes;
  ASSERT_TRUE(tk::ui::testing::DragBytes(src, "TkDragChart", bytes));
  EXPECT_EQ(bytes, (std::vector<BYTE>{9, 8, 7}));

  // Held by pointer so that the window can be destroyed in the middle of the test while target is
  // still alive.
  auto probe = std::make_unique<CWnd>();
  ASSERT_TRUE(probe->Create(&frame, CRect(0, 0, 50, 50), WS_CHILD | WS_VISIBLE, 3));
  COleDropTarget target;
  ASSERT_TRUE(target.Register(probe.get()));
  // A target serves one registration at a time; the second call is refused and the first stays in
  // force.
  EXPECT_FALSE(target.Register(probe.get()));
  EXPECT_TRUE(tk::ui::testing::HasDropTarget(*probe));
  probe.reset();     // the window and its drop target go first
  target.Revoke();   // and revoking afterwards is harmless
}

TEST_F(Windowed, PlacementRecordsAndMenus) {
  WINDOWPLACEMENT wp;
  ASSERT_TRUE(frame.GetWindowPlacement(&wp));
  EXPECT_EQ(wp.length, sizeof(WINDOWPLACEMENT));
  EXPECT_EQ(wp.showCmd, SW_SHOWNORMAL);
  wp.rcNormalPosition = RECT{40, 30, 640, 480};
  ASSERT_TRUE(frame.SetWindowPlacement(&wp));
  Pump();
  WINDOWPLACEMENT back;
  ASSERT_TRUE(frame.GetWindowPlacement(&back));
  // Only the size is compared, 640 - 40 = 600 and 480 - 30 = 450; the position is left out.
  EXPECT_EQ(back.rcNormalPosition.right - back.rcNormalPosition.left, 600);
  EXPECT_EQ(back.rcNormalPosition.bottom - back.rcNormalPosition.top, 450);
  WINDOWPLACEMENT bad = wp;
  bad.length = 12;  // a record of another layout is refused
  EXPECT_FALSE(frame.SetWindowPlacement(&bad));

  auto edit = std::make_unique<CMenu>();
  ASSERT_TRUE(edit->CreatePopupMenu());
  edit->AppendMenu(MF_STRING, 800, "&Ausschneiden\tCtrl+X");
  edit->AppendMenu(MF_SEPARATOR);
  edit->AppendMenu(MF_STRING | MF_GRAYED, 801, "&Einfügen");
  EXPECT_EQ(edit->GetMenuItemCount(), 3);
  EXPECT_EQ(edit->GetMenuItemID(0), 800u);
  // A separator counts as an item but has the id 0, whereas a position past the end gives -1.
  EXPECT_EQ(edit->GetMenuItemID(1), 0u);
  EXPECT_EQ(edit->GetMenuItemID(9), static_cast<UINT>(-1));
  // Both calls return the state before the change, so the second CheckMenuItem confirms what the
  // first one set. An id not in the menu gives -1.
  EXPECT_EQ(edit->EnableMenuItem(801, MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(edit->CheckMenuItem(800, MF_CHECKED), MF_UNCHECKED);
  EXPECT_EQ(edit->CheckMenuItem(800, MF_UNCHECKED), MF_CHECKED);
  EXPECT_EQ(edit->EnableMenuItem(999, MF_GRAYED), static_cast<UINT>(-1));
  std::vector<std::pair<std::string, std::unique_ptr<CMenu>>> bar;
  // Moving empties edit, so all checks on the menu stand above this line; afterwards the frame
  // owns it.
  bar.emplace_back("&Bearbeiten", std::move(edit));
  frame.SetMenuBar(std::move(bar));  // the frame's menu bar takes the menu
}
