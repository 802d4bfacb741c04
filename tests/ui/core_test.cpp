// The window-free machinery: handles, registered names, posting and sending,
// timers, idle counting, key state, command routing, dock-state records.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/ui/accelerators.h"
#include "platform/ui/cmd_target.h"
#include "platform/ui/dock_state.h"
#include "platform/ui/key_state.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/registered_names.h"
#include "platform/ui/window_table.h"

using tk::ui::CMessageQueue;

namespace {

// A window that records what it receives and answers with a fixed value.
struct Recorder : IMessageTarget {
  Recorder() : hwnd(tk::ui::RegisterWindowHandle(this)) {}
  ~Recorder() override { tk::ui::UnregisterWindowHandle(hwnd); }
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    got.push_back(MSG{hwnd, m, w, l});
    return answer;
  }
  HWND hwnd;
  LRESULT answer = 7;
  std::vector<MSG> got;
};

}  // namespace

TEST(WindowTable, HandlesAreStableIdsThatAreNeverReused) {
  HWND first;
  {
    Recorder a;
    first = a.hwnd;
    EXPECT_TRUE(IsWindow(first));
    EXPECT_EQ(tk::ui::LookupWindowHandle(first), &a);
  }
  EXPECT_FALSE(IsWindow(first));
  Recorder b;  // a new window does not inherit the old handle
  EXPECT_NE(b.hwnd, first);
  EXPECT_FALSE(IsWindow(0));
  EXPECT_FALSE(IsWindow(HWND_BROADCAST));
}

namespace {

// A window object with static storage whose destructor reaches every
// process-wide table of the window layer.
struct LateWindow : IMessageTarget {
  LRESULT WindowProc(UINT, WPARAM, LPARAM) override { return 0; }
  ~LateWindow() override {
    tk::ui::ThreadQueue().Post(0, WM_USER, 0, 0);
    tk::ui::ThreadQueue().KillTimers(hwnd);
    tk::ui::UnregisterWindowHandle(hwnd);
    RegisterWindowMessage("tk-late-window");
    DestroyAcceleratorTable(accel);
  }
  HWND hwnd = 0;
  HACCEL accel = 0;
};

[[noreturn]] void ExitWithALateWindow() {
  static LateWindow late;  // made before the tables are first touched
  late.hwnd = tk::ui::RegisterWindowHandle(&late);
  for (int i = 0; i < 20; ++i) tk::ui::UnregisterWindowHandle(tk::ui::RegisterWindowHandle(&late));
  tk::ui::ThreadQueue().Post(late.hwnd, WM_USER, 0, 0);
  tk::ui::ThreadQueue().SetTimer(late.hwnd, 1, 1000);
  RegisterWindowMessage("tk-early-window");
  const ACCEL entry{FVIRTKEY, 'A', 100};
  late.accel = CreateAcceleratorTable(&entry, 1);
  std::exit(0);
}

}  // namespace

// Objects with static storage made before the process-wide tables are
// destroyed after them; they must still find the tables then. The child
// process runs only this statement, so the late window is made before the
// tables are first touched.
TEST(ProcessTables, ObjectsDestroyedAtExitStillReachTheTables) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ExitWithALateWindow(), ::testing::ExitedWithCode(0), "");
}

TEST(RegisteredNames, SameNameSameIdAcrossMessagesAndFormats) {
  const UINT notify = RegisterWindowMessage("AUT_NOTIFY_MESSAGE");
  EXPECT_GE(notify, REGISTERED_ID_FIRST);
  EXPECT_LE(notify, REGISTERED_ID_LAST);
  EXPECT_EQ(RegisterWindowMessage("AUT_NOTIFY_MESSAGE"), notify);
  EXPECT_EQ(RegisterWindowMessage("aut_notify_message"), notify);  // case does not count
  EXPECT_NE(RegisterWindowMessage("AUT_ONLINE"), notify);
  // one name table: a format of the same name is the same id
  EXPECT_EQ(RegisterClipboardFormat("AUT_NOTIFY_MESSAGE"), notify);
  std::string name;
  ASSERT_TRUE(GetRegisteredName(notify, name));
  EXPECT_EQ(name, "AUT_NOTIFY_MESSAGE");
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
  EXPECT_FALSE(GetRegisteredName(CF_TEXT, name));
  EXPECT_FALSE(GetRegisteredName(REGISTERED_ID_LAST, name));
}

TEST(RegisteredNames, ConcurrentRegistrationAgrees) {
  std::vector<UINT> ids(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < ids.size(); ++i)
    threads.emplace_back([&ids, i] { ids[i] = RegisterClipboardFormat("TkConcurrentFormat"); });
  for (auto& t : threads) t.join();
  for (UINT id : ids) EXPECT_EQ(id, ids[0]);
}

class QueueTest : public ::testing::Test {
 protected:
  std::uint64_t now = 1000;
  CMessageQueue q{[this] { return now; }};
  Recorder w;

  std::vector<MSG> Drain() {
    std::vector<MSG> out;
    MSG m;
    while (q.Peek(m)) out.push_back(m);
    return out;
  }
};

TEST_F(QueueTest, PostedMessagesComeInOrderThenQuit) {
  EXPECT_TRUE(q.Post(w.hwnd, WM_USER + 200, 1, 2));
  q.PostQuit(3);
  EXPECT_TRUE(q.Post(w.hwnd, WM_APP + 1, 0, 0));  // posted after the quit request, still first
  EXPECT_TRUE(q.Post(0, WM_USER, 9, 0));          // a thread message
  auto got = Drain();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].message, WM_USER + 200);
  EXPECT_EQ(got[0].wParam, 1u);
  EXPECT_EQ(got[0].lParam, 2);
  EXPECT_EQ(got[1].message, WM_APP + 1);
  EXPECT_EQ(got[2].hwnd, 0u);
  EXPECT_EQ(got[3].message, WM_QUIT);
  EXPECT_EQ(got[3].wParam, 3u);
  EXPECT_TRUE(Drain().empty());  // the quit comes once
}

TEST_F(QueueTest, PostingToADeadWindowFailsAndDispatchDropsIt) {
  HWND dead;
  {
    Recorder gone;
    dead = gone.hwnd;
    ASSERT_TRUE(q.Post(dead, WM_USER, 0, 0));
  }
  EXPECT_FALSE(q.Post(dead, WM_USER, 0, 0));
  EXPECT_EQ(q.Send(dead, WM_USER, 0, 0), 0);
  MSG m;
  ASSERT_TRUE(q.Peek(m));
  EXPECT_EQ(CMessageQueue::Dispatch(m), 0);  // queued before the window died: dropped
}

TEST_F(QueueTest, PeekWithoutRemoveLeavesTheMessage) {
  q.Post(w.hwnd, WM_USER + 1, 0, 0);
  MSG m;
  ASSERT_TRUE(q.Peek(m, false));
  ASSERT_TRUE(q.Peek(m, true));
  EXPECT_EQ(m.message, WM_USER + 1);
  EXPECT_FALSE(q.Peek(m));
}

// A watched descriptor becomes one message per retrieval while it can be
// read (the handler reads it), none while the message waits, and none for
// a descriptor that was closed or unwatched.
TEST_F(QueueTest, AWatchedDescriptorPostsWhileItCanBeRead) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  auto next = [&](MSG& m) { return q.Peek(m); };
  MSG m;
  EXPECT_FALSE(q.WatchDescriptor(-1, w.hwnd, WM_USER + 5));
  ASSERT_TRUE(q.WatchDescriptor(pair[0], w.hwnd, WM_USER + 5));
  EXPECT_FALSE(next(m));  // nothing to read yet
  ASSERT_EQ(::write(pair[1], "ab", 2), 2);
  ASSERT_TRUE(q.Peek(m, false));  // looked at, not taken: not posted twice
  q.Post(w.hwnd, WM_USER + 6, 0, 0);
  ASSERT_TRUE(next(m));
  EXPECT_EQ(m.hwnd, w.hwnd);
  EXPECT_EQ(m.message, WM_USER + 5u);
  EXPECT_EQ(m.wParam, static_cast<WPARAM>(pair[0]));
  ASSERT_TRUE(next(m));
  EXPECT_EQ(m.message, WM_USER + 6u);  // only one for the descriptor
  // Still unread: the next retrieval tells again; read, it is quiet.
  ASSERT_TRUE(next(m));
  EXPECT_EQ(m.message, WM_USER + 5u);
  char buffer[2];
  ASSERT_EQ(::read(pair[0], buffer, 2), 2);
  EXPECT_FALSE(next(m));
  // The other end gone: readable (end of file), so the handler hears of it.
  ::close(pair[1]);
  ASSERT_TRUE(next(m));
  EXPECT_EQ(m.message, WM_USER + 5u);
  q.UnwatchDescriptor(pair[0]);
  EXPECT_FALSE(next(m));
  // A descriptor closed under its watch ends the watch.
  ASSERT_TRUE(q.WatchDescriptor(pair[0], w.hwnd, WM_USER + 5));
  ::close(pair[0]);
  EXPECT_FALSE(next(m));
}

TEST_F(QueueTest, SendRunsAtOnceOnTheOwningThreadAndWaitsFromOthers) {
  EXPECT_EQ(q.Send(w.hwnd, WM_USER + 5, 1, 0), 7);
  ASSERT_EQ(w.got.size(), 1u);

  bool woken = false;
  q.SetWakeHandler([&] { woken = true; });
  LRESULT fromThread = 0;
  std::thread t([&] { fromThread = q.Send(w.hwnd, WM_USER + 6, 2, 0); });
  // The sender blocks until the owning thread looks at its queue.
  MSG m;
  while (w.got.size() < 2) {
    EXPECT_FALSE(q.Peek(m));  // sent messages are delivered, never returned
    std::this_thread::yield();
  }
  t.join();
  EXPECT_EQ(fromThread, 7);
  EXPECT_EQ(w.got[1].message, WM_USER + 6);
  EXPECT_TRUE(woken);
}

TEST_F(QueueTest, TimersFireWhenDueOncePerTurnAndYieldToPostedMessages) {
  EXPECT_EQ(q.SetTimer(w.hwnd, 301, 1000), 301u);
  EXPECT_EQ(q.NextTimerDelay(), std::optional<std::uint64_t>(1000));
  EXPECT_TRUE(Drain().empty());
  now += 5000;  // several periods late: still one WM_TIMER, then the next period
  q.Post(w.hwnd, WM_USER, 0, 0);
  auto got = Drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, WM_USER);
  EXPECT_EQ(got[1].message, WM_TIMER);
  EXPECT_EQ(got[1].wParam, 301u);
  EXPECT_EQ(q.NextTimerDelay(), std::optional<std::uint64_t>(1000));
  // re-arming the same id replaces the timer
  q.SetTimer(w.hwnd, 301, 50);
  EXPECT_EQ(q.NextTimerDelay(), std::optional<std::uint64_t>(50));
  EXPECT_TRUE(q.KillTimer(w.hwnd, 301));
  EXPECT_FALSE(q.KillTimer(w.hwnd, 301));
  EXPECT_FALSE(q.NextTimerDelay().has_value());
}

TEST_F(QueueTest, TimerEdgeCases) {
  EXPECT_EQ(q.SetTimer(w.hwnd, 1, 0), 1u);  // raised to the minimum period
  EXPECT_EQ(q.NextTimerDelay(), std::optional<std::uint64_t>(10));
  const UINT_PTR a = q.SetTimer(0, 0, 100);  // thread timers get ids of their own
  const UINT_PTR b = q.SetTimer(0, 0, 100);
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(q.SetTimer(0x7FFFFFFF, 1, 100), 0u);  // no such window
  q.KillTimers(w.hwnd);
  now += 100;
  auto got = Drain();
  ASSERT_EQ(got.size(), 2u);
  for (const MSG& m : got) EXPECT_EQ(m.hwnd, 0u);
}

TEST(IdleCounter, CountsRiseUntilIdleWorkIsDoneAndRestartAfterMessages) {
  tk::ui::CIdleCounter idle;
  std::vector<LONG> seen;
  auto handler = [&](LONG n) {
    seen.push_back(n);
    return n < 2;
  };
  while (idle.RunOnce(handler)) {
  }
  idle.MessageHandled();
  idle.RunOnce(handler);
  EXPECT_EQ(seen, (std::vector<LONG>{0, 1, 2, 0}));
}

TEST(KeyState, DownBitAndToggles) {
  tk::ui::ResetKeyState();
  struct Case {
    UINT vk;
    bool down;
    SHORT state;
  } cases[] = {
      {VK_SHIFT, true, static_cast<SHORT>(0x8000)}, {VK_SHIFT, false, 0},
      {VK_CAPITAL, true, static_cast<SHORT>(0x8001)}, {VK_CAPITAL, true, static_cast<SHORT>(0x8001)},  // auto-repeat keeps the toggle
      {VK_CAPITAL, false, 1},                       {VK_CAPITAL, true, static_cast<SHORT>(0x8000)},
      {VK_CAPITAL, false, 0},
  };
  for (const Case& c : cases) {
    tk::ui::RecordKey(c.vk, c.down);
    EXPECT_EQ(GetKeyState(static_cast<int>(c.vk)), c.state) << c.vk << " " << c.down;
  }
  tk::ui::RecordKey(VK_CAPITAL, true);
  EXPECT_EQ(GetAsyncKeyState(VK_CAPITAL), static_cast<SHORT>(0x8000));  // no toggle bit
  EXPECT_EQ(GetKeyState(-1), 0);
  EXPECT_EQ(GetKeyState(256), 0);
  tk::ui::RecordKey(999, true);  // out of range: ignored
  tk::ui::ResetKeyState();
}

namespace {

struct Doc : CCmdTarget {
  Doc() {
    MapCommand(100, [this] { ++saved; });
    MapUpdateCommandUI(100, [this](CCmdUI* ui) { ui->Enable(modified); });
    MapCommand(200, [] {});
  }
  int saved = 0;
  bool modified = false;
};

struct View : CCmdTarget {
  explicit View(Doc* d) : doc(d) {
    MapCommandRange(300, 310, [this](UINT id) { last = id; });
    MapUpdateCommandUIRange(300, 310, [](CCmdUI* ui) { ui->SetCheck(ui->m_nID == 305 ? 1 : 0); });
    MapCommand(200, [this] { ++ownCopy; });  // the view's handler wins over the document's
  }
  bool OnCmdMsg(UINT id, Query q, CCmdUI* ui) override {
    return CCmdTarget::OnCmdMsg(id, q, ui) || doc->OnCmdMsg(id, q, ui);
  }
  Doc* doc;
  UINT last = 0;
  int ownCopy = 0;
};

}  // namespace

TEST(CommandRouting, CommandsAndUpdatesFollowTheRoute) {
  Doc doc;
  View view(&doc);
  EXPECT_TRUE(view.Execute(100));
  EXPECT_EQ(doc.saved, 1);
  EXPECT_TRUE(view.Execute(200));
  EXPECT_EQ(view.ownCopy, 1);
  EXPECT_TRUE(view.Execute(307));
  EXPECT_EQ(view.last, 307u);
  EXPECT_FALSE(view.Execute(999));

  struct Case {
    UINT id;
    bool disableIfNoHandler;
    bool handled, enabled;
    int check;
  } cases[] = {
      {100, true, true, false, 0},   // update handler disables
      {305, true, true, true, 1},    // range handler with the item's own id
      {306, true, true, true, 0},
      {200, true, true, true, 0},    // command handler only: stays enabled
      {999, true, false, false, 0},  // nobody: disabled
      {999, false, false, true, 0},  // nobody, but no auto-disable
  };
  for (const Case& c : cases) {
    CCmdUI ui;
    ui.m_nID = c.id;
    EXPECT_EQ(ui.DoUpdate(&view, c.disableIfNoHandler), c.handled) << c.id;
    EXPECT_EQ(ui.enabled(), c.enabled) << c.id;
    EXPECT_EQ(ui.check(), c.check) << c.id;
  }
  doc.modified = true;
  CCmdUI ui;
  ui.m_nID = 100;
  ui.DoUpdate(&view, true);
  EXPECT_TRUE(ui.enabled());
}

TEST(DockState, RoundTripsThroughAnArchive) {
  CDockState s;
  CControlBarInfo a;
  a.m_nBarID = 0xE800;
  a.m_strName = "Werkzeug";
  CControlBarInfo b;
  b.m_nBarID = 1234;
  b.m_strName = "Operanden";
  b.m_bVisible = false;
  b.m_bFloating = true;
  b.m_nDockBarID = AFX_IDW_DOCKBAR_LEFT;
  b.m_nRow = 2;
  b.m_nPosInRow = 1;
  b.m_pointPos = CPoint(-40, 300);
  b.m_size = CSize(200, 400);
  s.m_arrBarInfo = {a, b};

  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    s.Serialize(ar);
  }
  f.SeekToBegin();
  CDockState back;
  CArchive ar(&f, CArchive::load);
  back.Serialize(ar);
  EXPECT_EQ(back.m_arrBarInfo, s.m_arrBarInfo);
  ASSERT_NE(back.Find(1234), nullptr);
  EXPECT_EQ(back.Find(1234)->m_size, CSize(200, 400));
  EXPECT_EQ(back.Find(1), nullptr);
}

TEST(DockState, BadDataThrowsAndKeepsTheState) {
  CDockState good;
  good.m_arrBarInfo.resize(1);
  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    good.Serialize(ar);
  }
  const std::vector<BYTE> bytes = f.Data();
  // Each case damages one thing: cut data, a huge count, an unknown version,
  // a dock side out of range, stray flag bits.
  struct Case {
    const char* what;
    std::function<void(std::vector<BYTE>&)> damage;
  } cases[] = {
      {"cut", [](std::vector<BYTE>& d) { d.resize(d.size() - 3); }},
      {"count", [](std::vector<BYTE>& d) { d[4] = d[5] = d[6] = d[7] = 0xFF; }},
      {"version", [](std::vector<BYTE>& d) { d[0] = 9; }},
      {"side", [](std::vector<BYTE>& d) { d[15] = 0; }},
      {"flags", [](std::vector<BYTE>& d) { d[13] = 0x80; }},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> d = bytes;
    c.damage(d);
    CMemFile in(d.data(), d.size());
    CArchive ar(&in, CArchive::load);
    CDockState s;
    s.m_arrBarInfo.resize(3);
    EXPECT_THROW(s.Serialize(ar), CArchiveException) << c.what;
    EXPECT_EQ(s.m_arrBarInfo.size(), 3u) << c.what;
  }
}

TEST(Accelerators, KeysMatchWithExactModifiersAndBecomeCommands) {
  const ACCEL entries[] = {
      {FVIRTKEY | FCONTROL, 'C', 100},
      {FVIRTKEY | FCONTROL | FSHIFT, 'C', 101},
      {FVIRTKEY, VK_DELETE, 102},
      {FVIRTKEY | FALT, VK_F1, 103},
      {0, '+', 104},
      {FVIRTKEY, VK_DELETE, 999},  // shadowed by the first Delete entry
  };
  const HACCEL table = CreateAcceleratorTable(entries, static_cast<int>(std::size(entries)));
  ASSERT_NE(table, 0u);
  struct Case {
    UINT message;
    WPARAM key;
    bool shift, control, alt;
    WORD cmd;
  } cases[] = {
      {WM_KEYDOWN, 'C', false, true, false, 100},
      {WM_KEYDOWN, 'C', true, true, false, 101},
      {WM_KEYDOWN, 'C', false, false, false, 0},   // no modifier
      {WM_KEYUP, 'C', false, true, false, 0},      // key-up never matches
      {WM_KEYDOWN, VK_DELETE, false, false, false, 102},
      {WM_KEYDOWN, VK_DELETE, false, true, false, 0},  // extra modifier
      {WM_SYSKEYDOWN, VK_F1, false, false, true, 103},
      {WM_CHAR, '+', false, false, false, 104},
      {WM_KEYDOWN, '+', false, false, false, 0},   // characters match typed text only
      {WM_CHAR, 'C', false, true, false, 0},       // virtual keys do not match characters
  };
  for (const Case& c : cases)
    EXPECT_EQ(tk::ui::MatchAccelerator(table, c.message, c.key, c.shift, c.control, c.alt), c.cmd)
        << c.message << " " << c.key;

  ACCEL copy[8];
  EXPECT_EQ(CopyAcceleratorTable(table, nullptr, 0), 6);
  EXPECT_EQ(CopyAcceleratorTable(table, copy, 2), 2);
  EXPECT_EQ(copy[1].cmd, 101);

  // Translation sends the command to the window and reads the real key state.
  Recorder frame;
  tk::ui::ResetKeyState();
  tk::ui::RecordKey(VK_CONTROL, true);
  MSG key{frame.hwnd, WM_KEYDOWN, 'C', 0};
  EXPECT_EQ(TranslateAccelerator(frame.hwnd, table, &key), 1);
  ASSERT_EQ(frame.got.size(), 1u);
  EXPECT_EQ(frame.got[0].message, WM_COMMAND);
  EXPECT_EQ(frame.got[0].wParam, MAKEWPARAM(100, 1));
  tk::ui::RecordKey(VK_CONTROL, false);
  EXPECT_EQ(TranslateAccelerator(frame.hwnd, table, &key), 0);
  EXPECT_EQ(frame.got.size(), 1u);

  EXPECT_TRUE(DestroyAcceleratorTable(table));
  EXPECT_FALSE(DestroyAcceleratorTable(table));
  EXPECT_EQ(tk::ui::MatchAccelerator(table, WM_KEYDOWN, VK_DELETE, false, false, false), 0);
  EXPECT_EQ(CreateAcceleratorTable(entries, 0), 0u);
}
