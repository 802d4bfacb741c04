// The commands' states follow what changed them without further input:
// a watched descriptor's handler (a download or a connection that ends
// beside the window) and a command that changes them after a nested loop
// (a dialog's) brought them up to date inside it. Input that changes none
// (the wheel turned to scroll, a paint) asks for no update of them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/app.h"
#include "platform/ui/bars.h"
#include "platform/ui/fd_watch.h"
#include "platform/ui/frame.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/testing/ui_testing.h"

namespace {

constexpr UINT kCmdWatched = 33111;
constexpr UINT kCmdAfterLoop = 33112;
constexpr UINT kCmdRun = 33113;
constexpr UINT_PTR kGiveUpTimer = 9;

struct Facts {
  bool watchedReady = false;
  bool afterLoopReady = false;
};

class StatesFrame : public CFrameWnd {
 public:
  explicit StatesFrame(Facts& facts) {
    MapCommand(kCmdWatched, [] {});
    MapUpdateCommandUI(kCmdWatched, [&facts](CCmdUI* ui) { ui->Enable(facts.watchedReady); });
    MapCommand(kCmdAfterLoop, [] {});
    MapUpdateCommandUI(kCmdAfterLoop, [&facts](CCmdUI* ui) { ui->Enable(facts.afterLoopReady); });
    // The command's own loop brings the states up to date (as a dialog's
    // does while it is up); the command changes them after it.
    MapCommand(kCmdRun, [&facts] {
      AfxGetApp()->CWinApp::OnIdle(0);
      facts.afterLoopReady = true;
    });
  }
  void OnTimer(UINT_PTR id) override {
    KillTimer(id);
    PostQuitMessage(2);
  }
};

class StatesApp : public CWinApp {
 public:
  StatesApp() : CWinApp("command-states") {}

  BOOL InitInstance() override {
    if (::pipe(fds_) != 0) return FALSE;
    auto frame = tk::ui::MakeWnd<StatesFrame>(facts_);
    if (!frame->Create("Zustände", CRect(0, 0, 400, 300))) return FALSE;
    auto menu = std::make_unique<CMenu>();
    menu->AppendMenu(MF_STRING, kCmdRun, "&Ausführen");
    std::vector<std::pair<std::string, std::unique_ptr<CMenu>>> bar;
    bar.emplace_back("&Ablauf", std::move(menu));
    frame->SetMenuBar(std::move(bar));
    if (!toolbar_.Create(frame.get(), "Standard", AFX_IDW_TOOLBAR)) return FALSE;
    toolbar_.AddButton(kCmdWatched, "Anzeigen");
    toolbar_.AddButton(kCmdAfterLoop, "Laden");
    toolbar_.Realize();
    frame->ShowWindow(SW_SHOW);
    frame->SetTimer(kGiveUpTimer, 20000);  // a limit only: each step ends at an idle time
    watch_ = std::make_unique<tk::ui::CFdWatch>(fds_[0], [this] {
      char c = 0;
      if (::read(fds_[0], &c, 1) == 1) facts_.watchedReady = true;
    });
    m_pMainWnd = std::move(frame);
    return TRUE;
  }

  BOOL OnIdle(LONG count) override {
    // The menu's command runs here, before the states are brought up to date.
    if (step == 2 && !toolbar_.IsButtonEnabled(kCmdAfterLoop)) {
      ran = tk::ui::testing::ActivateMenuItem(*m_pMainWnd, 0, 0);
      step = 3;
    }
    CWinApp::OnIdle(count);
    switch (step) {
      case 0:
        // Once the buttons show what the states say before, the descriptor
        // becomes readable while the loop has nothing else to do.
        if (!toolbar_.IsButtonEnabled(kCmdWatched) && !toolbar_.IsButtonEnabled(kCmdAfterLoop))
          step = ::write(fds_[1], "x", 1) == 1 ? 1 : 0;
        break;
      case 1:
        if (toolbar_.IsButtonEnabled(kCmdWatched)) step = 2;
        break;
      case 3:
        if (toolbar_.IsButtonEnabled(kCmdAfterLoop)) PostQuitMessage(0);
        break;
      default:
        break;
    }
    return step == 2 ? TRUE : FALSE;  // the menu's step comes at the next pass
  }

  int ExitInstance() override {
    watch_.reset();
    ::close(fds_[0]);
    ::close(fds_[1]);
    return CWinApp::ExitInstance();
  }

  int step = 0;
  bool ran = false;

 private:
  int fds_[2] = {-1, -1};
  Facts facts_;
  CToolBar toolbar_;
  std::unique_ptr<tk::ui::CFdWatch> watch_;
};

[[noreturn]] void RunUntilTheButtonsFollow() {
  StatesApp app;
  static char name[] = "command_states";
  static char* argv[] = {name, nullptr};
  const int code = app.Run(1, argv);
  if (code != 0) {
    const char* waiting = app.step <= 1 ? "the descriptor's handler" : "the command after its nested loop";
    std::fprintf(stderr, "PROBLEM: the button did not follow %s (step %d, menu item run: %d)\n", waiting, app.step,
                 app.ran ? 1 : 0);
  }
  std::exit(code == 0 ? 0 : 1);
}

class CountingFrame : public CFrameWnd {
 public:
  explicit CountingFrame(int& updates) {
    MapCommand(kCmdWatched, [] {});
    MapUpdateCommandUI(kCmdWatched, [&updates](CCmdUI* ui) {
      ++updates;
      ui->Enable(TRUE);
    });
  }
};

// Counts the updates of one button's state after a wheel turn, a paint and
// a wheel turn with Ctrl, each followed by the idle pass at once.
class WheelApp : public CWinApp {
 public:
  WheelApp() : CWinApp("command-states-wheel") {}

  BOOL InitInstance() override {
    auto frame = tk::ui::MakeWnd<CountingFrame>(updates_);
    if (!frame->Create("Zustände", CRect(0, 0, 400, 300))) return FALSE;
    if (!toolbar_.Create(frame.get(), "Standard", AFX_IDW_TOOLBAR)) return FALSE;
    toolbar_.AddButton(kCmdWatched, "Anzeigen");
    toolbar_.Realize();
    frame->ShowWindow(SW_SHOW);
    m_pMainWnd = std::move(frame);
    return TRUE;
  }

  BOOL OnIdle(LONG count) override {
    CWinApp::OnIdle(count);
    if (done_) return FALSE;
    done_ = true;
    const auto updatesAfter = [this](const std::function<void()>& input) {
      const int before = updates_;
      input();
      CWinApp::OnIdle(0);
      return updates_ - before;
    };
    CWnd& frame = *m_pMainWnd;
    afterWheel = updatesAfter([&] { tk::ui::testing::WheelEvent(frame, -1); });
    afterPaint = updatesAfter([&] {
      frame.Invalidate();
      frame.UpdateWindow();
    });
    afterCtrlWheel = updatesAfter([&] { tk::ui::testing::WheelEvent(frame, 1, true); });
    PostQuitMessage(0);
    return FALSE;
  }

  int afterWheel = -1, afterPaint = -1, afterCtrlWheel = -1;

 private:
  bool done_ = false;
  int updates_ = 0;
  CToolBar toolbar_;
};

[[noreturn]] void CountUpdatesAfterWheelAndPaint() {
  WheelApp app;
  static char name[] = "command_states_wheel";
  static char* argv[] = {name, nullptr};
  const int code = app.Run(1, argv);
  const bool ok = code == 0 && app.afterWheel == 0 && app.afterPaint == 0 && app.afterCtrlWheel > 0;
  if (!ok)
    std::fprintf(stderr, "PROBLEM: updates after the wheel %d, after a paint %d, after Ctrl+wheel %d (exit %d)\n",
                 app.afterWheel, app.afterPaint, app.afterCtrlWheel, code);
  std::exit(ok ? 0 : 1);
}

}  // namespace

TEST(CommandStates, AreNotUpdatedAfterAWheelTurnOrAPaintButAfterCtrlWheel) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CountUpdatesAfterWheelAndPaint(), ::testing::ExitedWithCode(0), "");
}

TEST(CommandStates, FollowAWatchedHandlerAndACommandAfterItsNestedLoop) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  // A process of its own: the application's loop starts the toolkit, and
  // the other tests of this program started it without.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunUntilTheButtonsFollow(), ::testing::ExitedWithCode(0), "");
}
