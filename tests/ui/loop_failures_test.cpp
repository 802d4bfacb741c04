// An exception that leaves a handler the application's loop calls (a command
// from a key, a menu or the queue, a timer, idle work) ends that handler
// only: the loop goes on, and a message box names what failed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/not_built.h"
#include "platform/resources/language_resources.h"
#include "platform/ui/accelerators.h"
#include "platform/ui/app.h"
#include "platform/ui/frame.h"
#include "platform/ui/testing/ui_testing.h"

namespace {

using tk::ui::testing::MessageBoxWatch;

constexpr UINT kCmdByKey = 33101;
constexpr UINT kCmdByMenu = 33102;
constexpr UINT kCmdPosted = 33103;
constexpr UINT_PTR kTimer = 7;

class FailingFrame : public CFrameWnd {
 public:
  FailingFrame() {
    MapCommand(kCmdByKey, [] { NotBuilt("the key's command"); });
    MapCommand(kCmdByMenu, [] { throw std::runtime_error("the menu's command broke"); });
    MapCommand(kCmdPosted, [] { throw std::out_of_range("the posted command's index"); });
  }
  void OnTimer(UINT_PTR id) override {
    KillTimer(id);
    throw std::runtime_error("the timer's handler broke");
  }
};

// Each failure is set off in idle time once the box of the one before was
// answered; the last step ends the loop.
class FailingApp : public CWinApp {
 public:
  FailingApp() : CWinApp("loop-failures") {}

  BOOL InitInstance() override {
    watch_ = std::make_unique<MessageBoxWatch>();
    auto frame = tk::ui::MakeWnd<FailingFrame>();
    if (!frame->Create("Fehlerprobe", CRect(0, 0, 400, 300))) return FALSE;
    auto menu = std::make_unique<CMenu>();
    menu->AppendMenu(MF_STRING, kCmdByMenu, "&Prüfen");
    std::vector<std::pair<std::string, std::unique_ptr<CMenu>>> bar;
    bar.emplace_back("&Ablauf", std::move(menu));
    frame->SetMenuBar(std::move(bar));
    const ACCEL key{FVIRTKEY | FCONTROL, 'K', kCmdByKey};
    frame->LoadAccelTable(&key, 1);
    // Keys go to the view, the frame's accelerators see them first.
    if (!view_.Create(frame.get(), CRect(0, 0, 400, 300), WS_CHILD | WS_VISIBLE, 1)) return FALSE;
    tk::ui::testing::FillClientArea(*frame, view_);
    frame->ShowWindow(SW_SHOW);
    view_.SetFocus();
    m_pMainWnd = std::move(frame);
    return TRUE;
  }

  BOOL OnIdle(LONG count) override {
    CWinApp::OnIdle(count);
    if (watch_->Boxes().size() != step_) return FALSE;  // the box of the step before is still to come
    CFrameWnd& frame = *m_pMainWnd;
    switch (step_++) {
      case 0:
        keySent_ = tk::ui::testing::PressKey(view_, 'K', false, true);
        break;
      case 1:
        menuFound_ = tk::ui::testing::ActivateMenuItem(frame, 0, 0);
        break;
      case 2:
        ::PostMessage(frame.m_hWnd, WM_COMMAND, kCmdPosted, 0);
        break;
      case 3:
        frame.SetTimer(kTimer, 10);
        break;
      case 4:
        throw std::runtime_error("the idle work broke");
      default:
        PostQuitMessage(0);
        break;
    }
    return FALSE;
  }

  int ExitInstance() override {
    boxes = watch_->Boxes();
    watch_.reset();
    return CWinApp::ExitInstance();
  }

  std::vector<MessageBoxWatch::Box> boxes;
  bool keySent_ = false;
  bool menuFound_ = false;

 private:
  std::unique_ptr<MessageBoxWatch> watch_;
  CWnd view_;
  std::size_t step_ = 0;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Runs the application's loop through the failures; the exit code tells
// whether each came as a box and the loop went on to its end.
[[noreturn]] void RunThroughFailures() {
  static const tk::resources::BuiltinString names[] = {{kCmdByMenu, "Prüft den Ablauf\nAblauf prüfen"}};
  tk::resources::RegisterBuiltinStrings(names);
  setenv("GDK_CORE_DEVICE_EVENTS", "1", 0);
  FailingApp app;
  static char name[] = "loop_failures";
  static char* argv[] = {name, nullptr};
  const int code = app.Run(1, argv);
  int problems = 0;
  auto expect = [&problems](bool ok, const std::string& what) {
    if (ok) return;
    std::fprintf(stderr, "PROBLEM: %s\n", what.c_str());
    ++problems;
  };
  expect(code == 0, "the loop did not end by its quit message");
  expect(app.keySent_, "the key could not be sent");
  expect(app.menuFound_, "the menu item could not be activated");
  const std::vector<std::string> expected = {
      "the key's command: not built yet",
      "Der Befehl \u201eAblauf pr\u00fcfen\u201c wurde wegen eines Fehlers abgebrochen:\nthe menu's command broke",
      "the posted command's index",
      "the timer's handler broke",
      "the idle work broke",
  };
  expect(app.boxes.size() == expected.size(), "boxes shown: " + std::to_string(app.boxes.size()));
  for (std::size_t i = 0; i < expected.size() && i < app.boxes.size(); ++i) {
    expect(Contains(app.boxes[i].text, expected[i]), "box " + std::to_string(i) + ": " + app.boxes[i].text);
    expect(!app.boxes[i].title.empty(), "box " + std::to_string(i) + " without a title");
  }
  std::exit(problems == 0 ? 0 : 1);
}

}  // namespace

TEST(LoopFailures, EachFailureIsShownInABoxAndTheLoopGoesOn) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  // A process of its own: the application's loop starts the toolkit, and
  // the other tests of this program started it without.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunThroughFailures(), ::testing::ExitedWithCode(0), "command 33102: failed: the menu's command broke");
}
