// The document online: a chart saved (compiled with its instance data
// block 20), copied into the controller's block folder and opened again
// through the recompile; the controller simulator runs it as a process of
// its own on the project's socket. The status display refuses a block
// that differs from the controller's (1058); once it runs, the document's
// status timer drives the status cycle, an input set through
// `ovrin plc set` moves the active step, and the chart view's core draws
// the chart online (picture in <build>/artifacts/doc_online_chart.png).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/doc/doc_app.h"
#include "app/doc/download.h"
#include "app/doc/doc_cpu_link.h"
#include "app/doc/doc_sequencer.h"
#include "app/doc/doc_sync.h"
#include "app/doc/doc_view.h"
#include "app/doc/job_window.h"
#include "graphics/figures.h"
#include "host/onlblock/onlblock.h"
#include "model/act_list.h"
#include "model/kop.h"
#include "model/node.h"
#include "model/step.h"
#include "model/tq_view.h"
#include "model/transition.h"
#include "online/inst_db.h"
#include "online/job_manager.h"
#include "online/seq_control.h"
#include "online/tq_cpu.h"
#include "platform/draw/targets.h"
#include "platform/ui/message_queue.h"
#include "tests/app_doc/controller_fixture.h"
#include "tests/app_doc/doc_open_fixture.h"
#include "tests/graphics/fig_support.h"
#include "tests/graphics/lay_render_support.h"
#include "tests/support/child_process.h"
#include "tests/views_chart_core/chart_window_double.h"
#include "views/chart_core/chart_view_core.h"

namespace doc_online_test {

using doc_open_fixture::DocumentTest;

constexpr WORD kInstanceDb = 20;

// A chain view as the document drives it: its status timer.
class TimerView : public ITqDocView {
 public:
  bool IsChainView() override { return true; }
  bool IsMessageView() override { return false; }
  void OnUpdate(ITqDocView*, LPARAM hint, void* object) override {
    hints.push_back(hint);
    if (object) shown.push_back(static_cast<CLObject*>(object));
  }
  bool EndTextEdit(bool, int) override { return true; }
  bool HasFocus() override { return false; }
  void SetFocus() override {}
  void KillTimer(UINT id) override { timers.erase(id); }
  void SetTimer(UINT id, UINT) override { timers.insert(id); }
  bool Runs(UINT id) const { return timers.count(id) != 0; }
  bool IsActiveView() override { return true; }
  bool FollowObject(CLObject* object, bool always) override {
    followed.emplace_back(object, always);
    return true;
  }
  // The host's jump shows the step through the view's block window.
  ITqDocView* ShowObjectAs(int, CLObject*, CLObject* object) override {
    followed.emplace_back(object, true);
    return this;
  }
  void SetFrameTimer(UINT id, UINT periodMs) override { frameTimers[id] = periodMs; }
  void KillFrameTimer(UINT id) override { frameTimers.erase(id); }
  // A single-chain view of the document's first chain.
  int BuildStatusRequest(CStatusParamBlock& params) override {
    if (!doc) return 0;
    CViewStatusScope scope;
    scope.kind = ITqView::kSingleChain;
    scope.shown = doc->GetBlock()->GetChain(0)->GetHead();
    scope.display = doc->IsFollowingActiveStep();
    return AddViewStatusRequests(doc->GetBlock(), scope, params);
  }
  CTqDoc* doc = nullptr;
  std::set<UINT> timers;
  std::map<UINT, UINT> frameTimers;                  // the block window's
  std::vector<std::pair<CLObject*, bool>> followed;  // and whether always
  std::vector<LPARAM> hints;
  std::vector<CLObject*> shown;  // the objects the updates bring into view
};

class DocOnlineTest : public doc_open_fixture::ControllerDocumentTest {
 protected:
  // Fill (A 4.0) -> "E 0.0" -> Drain (A 4.1) -> "E 0.1" -> chain end,
  // saved: FB 1 compiled with its instance data block 20 (its id in
  // `dbId`).
  HAUTOBJ SavedChart(int& dbId) {
    HAUTOBJ fb = FB(1);
    auto doc = NewChart(fb, [](CTqDoc& chart) {
      CBlock& block = *chart.GetBlock();
      auto* fill = static_cast<CStep*>(block.GetChain(0)->GetHead());
      fill->SetName("Fill");
      auto* full = static_cast<CTransition*>(fill->m_succ);
      Condition(full, "E0.0");
      auto* drain = block.Create<CStep>(&chart, nullptr, nullptr, 2, FALSE);
      drain->SetName("Drain");
      auto* empty = block.Create<CTransition>(&chart, nullptr, nullptr, 2, FALSE);
      Condition(empty, "E0.1");
      full->m_succ = drain;
      drain->m_pred = full;
      drain->m_succ = empty;
      empty->m_pred = drain;
      fill->GetActList()->InsertItem(std::make_unique<CActItem>(&chart, "N", "A4.0", ""), -1);
      drain->GetActList()->InsertItem(std::make_unique<CActItem>(&chart, "N", "A4.1", ""), -1);
    });
    doc->GetLink()->SetDBNumber(kInstanceDb);
    DocApp().instanceDBAuto = true;
    EXPECT_TRUE(doc->Save());
    EXPECT_EQ(0, doc->GetMessageList().GetErrorCount());
    int code = 0;
    HAUTOBJ db = doc->GetLink()->FindInstanceDB(nullptr, FALSE, FALSE, code);
    EXPECT_NE(nullptr, db);
    dbId = db ? AUTGetObjectID(db) : 0;
    return fb;
  }
  static void Condition(CTransition* t, const std::string& expression) {
    std::string text;
    t->GetCondition()->ComposeText(expression, text);
    EXPECT_TRUE(t->GetCondition()->SetConditionText(text)) << text;
  }

  // The FB and its instance data block copied into the controller's block
  // folder, as a download copies them.
  HAUTOBJ Download(HAUTOBJ fb, int dbId) {
    HAUTOBJ db = tk::objbase::FindById(dbId);
    EXPECT_NE(nullptr, db);
    HAUTOBJ onlineFb = AUTCopyObject(fb, online, 1);
    EXPECT_NE(nullptr, onlineFb);
    EXPECT_NE(nullptr, AUTCopyObject(db, online, 1)) << tk::objbase::LastError();
    return onlineFb;
  }

  void StartController() {
    socket = ProjectOnlinePath(dir_ + "/plant.tkp");
    controller_ = tk::testing::StartChild(
        {OVRIN_PROGRAM, "--project", dir_ + "/plant.tkp", "plc", "serve", "FB1/DB20", "--cycle", "5"});
    ASSERT_GT(controller_, 0);
    for (int i = 0; i < 400 && !ControllerAnswers(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(ControllerAnswers()) << "the controller does not answer on " << socket;
  }
  // The saved chart downloaded and run by the controller, opened again
  // with the instance data block `dbNumber`.
  // `openMode` is the host's open mode (0: not opened by the host).
  void OpenRunningChart(std::unique_ptr<CTqDocV3>& doc, WORD dbNumber, int openMode = 0) {
    int db = 0;
    HAUTOBJ fb = SavedChart(db);
    Download(fb, db);
    ASSERT_NO_FATAL_FAILURE(StartController());
    doc = std::make_unique<CTqDocV3>();
    ASSERT_TRUE(doc->OpenBlock(std::make_unique<CBlockLink>(fb, openMode, "", FALSE), 1));
    doc->GetLink()->ChangeDBNumber(dbNumber);
  }
  bool ControllerAnswers() const { return std::filesystem::exists(socket) && RunPlc({"status"}) == 0; }
  // After a stop: the controller first serves what reached it while it
  // stood, which on a loaded machine may take longer than a window's
  // answer deadline. True once it answers a request of its own again.
  bool AnswersAgain() const {
    for (int i = 0; i < 20; ++i)
      if (ControllerAnswers()) return true;
    return false;
  }
  int RunPlc(std::vector<std::string> rest) const {
    std::vector<std::string> args{OVRIN_PROGRAM, "plc"};
    args.insert(args.end(), rest.begin(), rest.end());
    args.insert(args.end(), {"--socket", socket});
    return tk::testing::RunProgram(args);
  }

  // The answer notices posted to the status windows are delivered.
  static void DeliverPosted() {
    MSG msg;
    while (tk::ui::ThreadQueue().Peek(msg)) tk::ui::CMessageQueue::Dispatch(msg);
  }
  // Delivers the answers and fires the document's status timer until the
  // condition holds (a few seconds at most).
  // One tick of the document's status timer as the program's loop has it:
  // the answers posted meanwhile, the tick, then the idle pass that serves
  // the application's status queue.
  static void Tick(CTqDoc& doc) {
    DeliverPosted();
    doc.OnStatusTimer();
    DocApp().statusQueue.ServeIdle(true);
  }
  bool Until(CTqDoc& doc, const std::function<bool()>& done) {
    for (int i = 0; i < 400; ++i) {
      Tick(doc);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  std::string socket;

 private:
};

TEST_F(DocOnlineTest, TheStatusTimerShowsTheActiveStepMoveInTheChartView) {
  int db = 0;
  HAUTOBJ fb = SavedChart(db);
  HAUTOBJ onlineFb = Download(fb, db);
  ASSERT_NO_FATAL_FAILURE(StartController());

  // The compiled chart opened again, with the chart figures.
  CChartFigureFactory figures;
  auto doc = std::make_unique<CTqDocV3>();
  doc->AttachFigureFactory(&figures);
  ASSERT_TRUE(doc->OpenBlock(std::make_unique<CBlockLink>(fb, 0, "", FALSE), 1));
  ASSERT_FALSE(doc->IsClosed());
  // The user chose the instance data block the controller runs.
  doc->GetLink()->ChangeDBNumber(kInstanceDb);
  TimerView view;
  view.doc = doc.get();
  doc->AddView(&view);
  boxes.clear();

  // The controller's block differs from the document's: refused with 1058.
  unsigned char stamp[6];
  ASSERT_EQ(AUT_OK, AUTGetTimestampAttribute(onlineFb, AUT_ATTR_CODE_STAMP, stamp));
  Stamp(onlineFb, AUT_ATTR_CODE_STAMP, static_cast<unsigned char>(stamp[5] + 1));
  EXPECT_FALSE(doc->OnToggleMonitor());
  EXPECT_TRUE(Shown(kMsgOnlineBlockDiffers)) << (boxes.empty() ? "" : boxes.front());
  EXPECT_FALSE(doc->IsStatusDisplayOn());
  EXPECT_TRUE(view.timers.empty());
  ASSERT_EQ(AUT_OK, AUTSetTimestampAttribute(onlineFb, AUT_ATTR_CODE_STAMP, stamp));
  boxes.clear();

  // The status command: enabled, unchecked while off.
  auto commandState = [&] {
    CCmdUI ui;
    EXPECT_TRUE(doc->OnCmdMsg(CTqDoc::kCmdToggleMonitor, CCmdTarget::Query::update, &ui));
    return std::make_pair(ui.enabled(), ui.check());
  };
  EXPECT_EQ(std::make_pair(true, 0), commandState());

  // The display runs through the command: the timer of the chain view
  // drives it, the command is checked, the windows' captions show it.
  std::vector<std::string> captions;
  DocApp().refreshCaptions = [&] { captions.push_back(doc->GetDecoratedTitle(true)); };
  // The status bar's online mode follows the display; it hears of every answer.
  std::vector<bool> barOnline;
  int barAnswers = 0;
  DocApp().statusBarOnline = [&](bool on) { barOnline.push_back(on); };
  DocApp().statusAnswer = [&] { ++barAnswers; };
  struct Unhook {
    ~Unhook() {
      DocApp().refreshCaptions = nullptr;
      DocApp().statusBarOnline = nullptr;
      DocApp().statusAnswer = nullptr;
    }
  } unhook;
  EXPECT_EQ(2, doc->UpdateOnlinePathPane());
  ASSERT_TRUE(doc->OnCmdMsg(CTqDoc::kCmdToggleMonitor, CCmdTarget::Query::execute, nullptr));
  EXPECT_EQ(std::vector<bool>{true}, barOnline);
  EXPECT_EQ(1, doc->UpdateOnlinePathPane());
  ASSERT_FALSE(captions.empty());
  EXPECT_EQ("@", captions.back().substr(0, 1));
  ASSERT_TRUE(doc->IsStatusDisplayOn()) << (boxes.empty() ? "" : boxes.front());
  EXPECT_EQ(std::make_pair(true, 1), commandState());
  EXPECT_TRUE(view.Runs(CTqDoc::kStatusTimer));
  // The first activation waits for its answer.
  EXPECT_TRUE(view.Runs(kAnswerTimer));
  EXPECT_EQ("@", doc->GetDecoratedTitle(true).substr(0, 1));
  EXPECT_TRUE(doc->IsReadOnlyOrOnline());
  CBlock& block = *doc->GetBlock();
  CStep* fill = static_cast<CStep*>(block.GetChain(0)->GetHead());
  CNode* full = fill->m_succ;
  CStep* drain = static_cast<CStep*>(full->m_succ);
  ASSERT_TRUE(drain && drain->IsStep());
  ASSERT_TRUE(Until(*doc, [&] { return fill->GetOnlineValue() == 1 && fill->OnlineFields().timeT > 0; }));
  EXPECT_EQ(0, drain->GetOnlineValue());
  EXPECT_GT(doc->GetCpuLink()->GetStatusCycleCount(), 0);
  EXPECT_LE(doc->GetCpuLink()->GetStatusCycleCount(), barAnswers);
  // The active step's table shows its times; the step that was never
  // active shows none.
  EXPECT_EQ(1, fill->GetActList()->GetOnlineState());
  EXPECT_EQ(0, drain->GetActList()->GetOnlineState());
  const std::string statistics = doc->GetCpuLink()->GetStatusStatistics();
  EXPECT_TRUE(std::regex_match(
      statistics, std::regex("[1-9][0-9]*job [1-9][0-9]*/[0-9]+req [1-9][0-9]*/[0-9]+res [0-9]+/[0-9]+var")))
      << statistics;
  EXPECT_NE(view.hints.end(), std::find(view.hints.begin(), view.hints.end(), 3))
      << "the answers reach the views";
  // The first active step is brought into view, once.
  EXPECT_EQ(std::vector<CLObject*>{fill}, view.shown);

  // The input fires the first transition: the active step moves.
  ASSERT_EQ(0, RunPlc({"set", "E0.0=1"}));
  ASSERT_TRUE(Until(*doc, [&] { return drain->GetOnlineValue() == 1 && fill->GetOnlineValue() == 0; }));
  // The output of the active step's action follows.
  CLObject* drainOutput = drain->GetActList()->GetItem(0);
  EXPECT_TRUE(
      Until(*doc, [&] { return drainOutput->GetOnlineState() == 1 && drainOutput->GetOnlineValue() == 1; }))
      << drainOutput->GetOnlineState() << " " << drainOutput->GetOnlineValue()
      << RunPlc({"show", "A4.1", "AB4", "E0.0", "A4.0"});
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  // The active step's record gives its active time; its status is shown.
  EXPECT_TRUE(Until(*doc, [&] { return drain->OnlineFields().timeT > 0; }));
  EXPECT_EQ(1, drain->GetActList()->GetOnlineState());
  EXPECT_TRUE(drain->OnlineFields().active);
  EXPECT_TRUE(drain->IsStatusShown());
  // The chart view's core draws the chart online while the display runs.
  figtest::CTestDrawInfo info;
  chartcore::CWindowDouble window;
  window.client = CSize(760, 760);
  CChartViewCore core(ITqView::kSingleChain, window);
  CChartDrawing drawing;
  drawing.info = &info;
  drawing.setDrawRect = [&](const CRect& r) { info.SetDrawRect(r); };
  drawing.onlineDisplay = [&] { return doc->IsStatusDisplayOn() != FALSE; };
  core.Attach(doc.get(), drawing, layrender::StandInFigures().GetConditions());
  {
    std::unique_ptr<CRecordingDC> measure = figtest::ChartRecorder();
    info.PushDC(measure.get());
    ASSERT_TRUE(core.RecalcLayout());
    info.PopDC();
  }
  std::filesystem::create_directories(TK_ARTIFACTS_DIR);
  CPngDC png(std::string(TK_ARTIFACTS_DIR) + "/doc_online_chart.png", window.client.cx, window.client.cy);
  core.PrepareDC(png);
  core.Draw(png);
  EXPECT_TRUE(info.GetOnlineDisplay());
  EXPECT_TRUE(png.Close());

  // Off again: the timer stops, the states are reset, the link is closed.
  ASSERT_TRUE(doc->OnCmdMsg(CTqDoc::kCmdToggleMonitor, CCmdTarget::Query::execute, nullptr));
  EXPECT_FALSE(doc->IsStatusDisplayOn());
  EXPECT_EQ((std::vector<bool>{true, false}), barOnline);
  EXPECT_EQ(0, doc->Status().errorWord);
  EXPECT_EQ(std::make_pair(true, 0), commandState());
  EXPECT_TRUE(view.timers.empty());
  EXPECT_NE("@", captions.back().substr(0, 1));
  EXPECT_FALSE(doc->GetCpuLink()->IsRunning());
  CRecordingDC offline;
  core.PrepareDC(offline);
  core.Draw(offline);
  EXPECT_FALSE(info.GetOnlineDisplay());
  // And on again: the same answers come back, and reach the views though
  // the operand values are the ones shown before.
  EXPECT_EQ(0, drain->GetOnlineValue());
  view.hints.clear();
  ASSERT_TRUE(doc->OnCmdMsg(CTqDoc::kCmdToggleMonitor, CCmdTarget::Query::execute, nullptr));
  ASSERT_TRUE(doc->IsStatusDisplayOn()) << (boxes.empty() ? "" : boxes.front());
  auto answered = [&] { return std::count(view.hints.begin(), view.hints.end(), 3); };
  EXPECT_TRUE(Until(
      *doc, [&] { return drain->GetOnlineState() != 0 && drain->GetOnlineValue() == 1 && answered() > 0; }))
      << drain->GetOnlineState() << " " << drain->GetOnlineValue() << " " << answered();
  EXPECT_TRUE(boxes.empty()) << boxes.front();

  // An activation whose answer is late: its timer marks the status as
  // timed out and the views show it; the next answer clears the mark.
  ASSERT_TRUE(Until(*doc, [&] { return view.Runs(kAnswerTimer); }));
  const auto shown = answered();
  doc->OnViewTimer(kAnswerTimer);
  EXPECT_TRUE(doc->Status().answerTimedOut);
  EXPECT_FALSE(view.Runs(kAnswerTimer));
  EXPECT_EQ(shown + 1, answered());
  EXPECT_TRUE(Until(*doc, [&] { return !doc->Status().answerTimedOut; }));
  doc->RemoveView(&view);
}

TEST_F(DocOnlineTest, AnEditOrALostControllerSwitchesTheDisplayOffWithItsMessage) {
  // A data block the controller does not have: the user is asked for the
  // instance data block until the name is valid.
  std::unique_ptr<CTqDocV3> doc;
  ASSERT_NO_FATAL_FAILURE(OpenRunningChart(doc, 99));
  std::vector<std::string> asked, answers{"DB", "db" + std::to_string(kInstanceDb)};
  int beeps = 0;
  DocApp().askInstanceDB = [&](CBlockLink&, std::string& text) {
    asked.push_back(text);
    if (asked.size() > answers.size()) return false;
    text = answers[asked.size() - 1];
    return true;
  };
  DocApp().beep = [&] { ++beeps; };
  struct Unhook {
    ~Unhook() {
      DocApp().askInstanceDB = nullptr;
      DocApp().beep = nullptr;
    }
  } unhook;

  // The block edited while it is shown: its answers no longer fit it.
  boxes.clear();
  ASSERT_TRUE(doc->OnToggleMonitor()) << (boxes.empty() ? "" : boxes.front());
  EXPECT_EQ((std::vector<std::string>{"DB99", "DB"}), asked);
  EXPECT_EQ(1, beeps);
  EXPECT_TRUE(Shown(1073)) << ::testing::PrintToString(boxes);
  EXPECT_EQ(kInstanceDb, doc->GetLink()->GetDBNumber());
  doc->AddActionChanges(1);
  doc->OnStatusTimer();
  EXPECT_FALSE(doc->IsStatusDisplayOn());
  EXPECT_TRUE(Shown(kMsgOnlineChangedWhileShown)) << ::testing::PrintToString(boxes);
  // Uncompiled changes refuse the display.
  boxes.clear();
  EXPECT_FALSE(doc->OnToggleMonitor());
  EXPECT_TRUE(Shown(kMsgOnlineUncompiled)) << ::testing::PrintToString(boxes);
  doc->ClearChanges();

  // The controller goes away: one message, no hang; the document's link to
  // the controller's operating mode shows it lost.
  boxes.clear();
  ASSERT_TRUE(doc->OnToggleMonitor()) << (boxes.empty() ? "" : boxes.front());
  EXPECT_TRUE(doc->GetCpuModeProxy().HasMode());
  // The status window stops the requests at the next answer and builds
  // them anew; the display stays on.
  auto* link = dynamic_cast<CDocCpuLink*>(doc->GetCpuLink());
  ASSERT_NE(nullptr, link);
  EXPECT_EQ(0, link->RequestStop());
  EXPECT_TRUE(Until(*doc, [&] { return !link->IsRunning(); }));
  EXPECT_TRUE(doc->IsStatusDisplayOn());
  EXPECT_EQ(0u, link->RebuildStatus());
  EXPECT_TRUE(link->IsRunning());
  EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
  ASSERT_EQ(0, RunPlc({"stop"}));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(Until(*doc, [&] { return !doc->IsStatusDisplayOn(); }));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(1u, boxes.size()) << ::testing::PrintToString(boxes);
  EXPECT_FALSE(doc->GetCpuLink()->IsRunning());
  EXPECT_FALSE(doc->GetCpuModeProxy().IsConnected());
  EXPECT_FALSE(doc->GetCpuModeProxy().HasMode());
}

// An answer queues the document's status service on the application; the
// idle pass after a tick sends the requests again, and an answer that comes
// before the next tick waits for it. A closed display leaves the queue.
TEST_F(DocOnlineTest, AnAnswerWaitsOnTheApplicationForTheIdlePass) {
  std::unique_ptr<CTqDocV3> doc;
  ASSERT_NO_FATAL_FAILURE(OpenRunningChart(doc, kInstanceDb));
  boxes.clear();
  ASSERT_TRUE(doc->OnToggleMonitor()) << (boxes.empty() ? "" : boxes.front());
  auto* link = dynamic_cast<CDocCpuLink*>(doc->GetCpuLink());
  ASSERT_NE(nullptr, link);
  CStatusQueue& queue = DocApp().statusQueue;
  const auto answered = [&] {
    for (int i = 0; i < 400 && !queue.Holds(link); ++i) {
      link->Cpu().PollLink();
      DeliverPosted();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return queue.Holds(link);
  };
  ASSERT_TRUE(answered());
  const int answers = link->GetStatusCycleCount();
  queue.ServeIdle(true);  // activated again: no tick since the display started
  EXPECT_FALSE(queue.Holds(link));
  ASSERT_TRUE(answered());
  EXPECT_GT(link->GetStatusCycleCount(), answers);
  const int waiting = link->GetStatusCycleCount();
  queue.ServeIdle(true);  // no tick since the last activation: it waits
  for (int i = 0; i < 20; ++i) {
    link->Cpu().PollLink();
    DeliverPosted();
  }
  EXPECT_EQ(link->GetStatusCycleCount(), waiting);
  EXPECT_FALSE(queue.Holds(link));
  doc->OnStatusTimer();  // the tick queues it again
  EXPECT_TRUE(queue.Holds(link));
  queue.ServeIdle(true);
  ASSERT_TRUE(answered());
  EXPECT_GT(link->GetStatusCycleCount(), waiting);
  ASSERT_TRUE(doc->OnToggleMonitor());  // off
  EXPECT_FALSE(queue.Holds(link));
  EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
}

// A stopped controller never holds the status ticks (the window's thread)
// for long: the display stays on and waits for the answer. A killed one
// ends the display with one message.
TEST_F(DocOnlineTest, AStoppedControllerHoldsNoTickAndAKilledOneIsToldOnce) {
  std::unique_ptr<CTqDocV3> doc;
  ASSERT_NO_FATAL_FAILURE(OpenRunningChart(doc, kInstanceDb));
  boxes.clear();
  ASSERT_TRUE(doc->OnToggleMonitor()) << (boxes.empty() ? "" : boxes.front());
  ITqCpuLink* link = doc->GetCpuLink();
  ASSERT_TRUE(Until(*doc, [&] { return link->GetStatusCycleCount() > 2; }));
  ASSERT_EQ(0, kill(controller_, SIGSTOP));
  std::chrono::steady_clock::duration longest{};
  for (int i = 0; i < 30; ++i) {
    const auto start = std::chrono::steady_clock::now();
    Tick(*doc);
    CJobManager::Instance().DeliverMessages();
    longest = std::max(longest, std::chrono::steady_clock::now() - start);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_LT(longest, std::chrono::milliseconds(tk::onl::WindowDeadlines().answer_ms));
  EXPECT_TRUE(doc->IsStatusDisplayOn());
  EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
  tk::testing::KillChild(controller_);
  ASSERT_TRUE(Until(*doc, [&] { return !doc->IsStatusDisplayOn(); }));
  for (int i = 0; i < 10; ++i) {
    Tick(*doc);
    CJobManager::Instance().DeliverMessages();
  }
  EXPECT_EQ(1u, boxes.size()) << ::testing::PrintToString(boxes);
  // The lost connection's message (its code where no text table is loaded).
  EXPECT_NE(std::string::npos, boxes.empty() ? std::string::npos : boxes.front().find("FFDE0062"))
      << ::testing::PrintToString(boxes);
  EXPECT_FALSE(doc->GetCpuModeProxy().HasMode());
}

// A link failure ends the display: a status tick inside the failure's box
// (the box's own loop runs the timers) may have switched it off already, and
// the display does not come on again to find the dead controller.
TEST_F(DocOnlineTest, ALinkFailureSwitchedOffInsideItsBoxStaysOff) {
  std::unique_ptr<CTqDocV3> doc;
  ASSERT_NO_FATAL_FAILURE(OpenRunningChart(doc, kInstanceDb));
  boxes.clear();
  ASSERT_TRUE(doc->OnToggleMonitor()) << (boxes.empty() ? "" : boxes.front());
  auto* link = dynamic_cast<CDocCpuLink*>(doc->GetCpuLink());
  ASSERT_NE(nullptr, link);
  ASSERT_TRUE(Until(*doc, [&] { return link->GetStatusCycleCount() > 2; }));
  tk::testing::KillChild(controller_);
  tk::objbase::SetErrorBox([&](const tk::objbase::ErrorBox& box) {
    boxes.push_back(box.text);
    // The status tick inside the box: its link found lost, the display off.
    link->Disconnect();
    doc->EndStatusDisplay();
    return answer;
  });
  EXPECT_NE(0u, link->RebuildStatus());
  EXPECT_FALSE(doc->IsStatusDisplayOn());
  EXPECT_FALSE(doc->IsConnectingToController());
  for (int i = 0; i < 10; ++i) Tick(*doc);
  EXPECT_FALSE(doc->IsStatusDisplayOn());
  // No connection was tried again: nothing says that nobody answers.
  EXPECT_TRUE(std::none_of(boxes.begin(), boxes.end(),
                           [](const std::string& b) { return b.find("FFDE0061") != std::string::npos; }))
      << ::testing::PrintToString(boxes);
}

// The loop's watch of descriptors, as the program's loop runs it: a watch
// whose descriptor can be read gets its call, until it answers false.
class LoopWatches {
 public:
  LoopWatches() {
    DocApp().watchReadable = [this](int fd, std::function<bool()> ready) -> std::shared_ptr<void> {
      auto watch = std::make_shared<Watch>(Watch{fd, std::move(ready)});
      watches_.push_back(watch);
      return watch;
    };
  }
  ~LoopWatches() { DocApp().watchReadable = nullptr; }
  LoopWatches(const LoopWatches&) = delete;
  LoopWatches& operator=(const LoopWatches&) = delete;
  // Runs the watches until `done` holds; false when it does not within ten
  // seconds (the failure guard).
  bool Until(const std::function<bool()>& done) {
    for (int round = 0; round < 1000 && !done(); ++round) {
      std::vector<std::shared_ptr<Watch>> live;
      std::vector<pollfd> fds;
      for (const std::weak_ptr<Watch>& w : watches_)
        if (std::shared_ptr<Watch> watch = w.lock(); watch && !watch->resting) {
          fds.push_back({watch->fd, POLLIN, 0});
          live.push_back(std::move(watch));
        }
      if (::poll(fds.data(), fds.size(), 10) <= 0) continue;
      for (size_t i = 0; i < live.size(); ++i)
        if (fds[i].revents != 0) live[i]->resting = !live[i]->ready();
    }
    return done();
  }
  // Waits until a watch has something to read, without calling it; false
  // when none has within ten seconds (the failure guard).
  bool Readable() const {
    std::vector<pollfd> fds;
    for (const std::weak_ptr<Watch>& w : watches_)
      if (std::shared_ptr<Watch> watch = w.lock(); watch && !watch->resting) fds.push_back({watch->fd, POLLIN, 0});
    return !fds.empty() && ::poll(fds.data(), fds.size(), 10000) > 0;
  }
  // No watch waits any more.
  bool Resting() const {
    return std::none_of(watches_.begin(), watches_.end(), [](const std::weak_ptr<Watch>& w) {
      const std::shared_ptr<Watch> watch = w.lock();
      return watch && !watch->resting;
    });
  }

 private:
  struct Watch {
    int fd;
    std::function<bool()> ready;
    bool resting = false;
  };
  std::vector<std::weak_ptr<Watch>> watches_;
};

// A way into the status display against the controller `plc`, stopped
// first: `begin` returns with the display waiting and nothing told; the
// failure comes as one box once the connection's deadline passed.
void ConnectToStopped(pid_t plc, CTqDoc& doc, LoopWatches& loop, std::vector<std::string>& boxes,
                      const std::function<void()>& begin) {
  ASSERT_EQ(0, kill(plc, SIGSTOP));
  ASSERT_NO_FATAL_FAILURE(begin());
  EXPECT_TRUE(doc.IsConnectingToController());
  EXPECT_FALSE(doc.IsStatusDisplayOn());
  EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
  ASSERT_TRUE(loop.Until([&] { return !doc.IsConnectingToController(); }));
  EXPECT_FALSE(doc.IsStatusDisplayOn());
  ASSERT_EQ(1u, boxes.size()) << ::testing::PrintToString(boxes);
  EXPECT_NE(std::string::npos, boxes.front().find("FFDE0065")) << boxes.front();
}

// The user's status display command connects without holding the window:
// against a stopped controller the display waits (the command has
// returned), the failure comes as one box once the deadline passed; pressed
// again while it waits, the command cancels and nothing is told; against a
// running controller the display comes on once connected.
TEST_F(DocOnlineTest, TheStatusCommandConnectsWithoutHoldingTheWindow) {
  std::unique_ptr<CTqDocV3> doc;
  ASSERT_NO_FATAL_FAILURE(OpenRunningChart(doc, kInstanceDb));
  LoopWatches loop;
  auto command = [&] { return doc->OnCmdMsg(CTqDoc::kCmdToggleMonitor, CCmdTarget::Query::execute, nullptr); };
  boxes.clear();
  ASSERT_NO_FATAL_FAILURE(ConnectToStopped(controller_, *doc, loop, boxes, [&] { ASSERT_TRUE(command()); }));

  // Cancelled while it waits: the opening ends unseen.
  boxes.clear();
  ASSERT_TRUE(command());
  ASSERT_TRUE(doc->IsConnectingToController());
  ASSERT_TRUE(command());
  EXPECT_FALSE(doc->IsConnectingToController());
  ASSERT_EQ(0, kill(controller_, SIGCONT));
  EXPECT_TRUE(loop.Until([&] { return loop.Resting(); })) << "the opening does not end";
  EXPECT_FALSE(doc->IsStatusDisplayOn());
  EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);

  // Running: the display comes on once connected, and the status requests run.
  ASSERT_TRUE(AnswersAgain()) << "the controller does not answer again";
  ASSERT_TRUE(command());
  ASSERT_TRUE(loop.Until([&] { return doc->IsStatusDisplayOn() != FALSE; })) << ::testing::PrintToString(boxes);
  EXPECT_FALSE(doc->IsConnectingToController());
  ITqCpuLink* link = doc->GetCpuLink();
  EXPECT_TRUE(Until(*doc, [&] { return link->GetStatusCycleCount() > 2; }));
  EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
  ASSERT_TRUE(command());
  EXPECT_FALSE(doc->IsStatusDisplayOn());
}

// The controller's state connection is opened with the display's
// connection: a controller that stops once both were opened, before the
// window takes them, holds nothing up, and the document has its CPU mode.
TEST_F(DocOnlineTest, TheStateConnectionOpensWithTheDisplaysConnection) {
  std::unique_ptr<CTqDocV3> doc;
  ASSERT_NO_FATAL_FAILURE(OpenRunningChart(doc, kInstanceDb));
  LoopWatches loop;
  boxes.clear();
  ASSERT_FALSE(doc->GetCpuModeProxy().HasMode());
  ASSERT_TRUE(doc->OnToggleMonitorCommand());
  ASSERT_TRUE(doc->IsConnectingToController());
  ASSERT_TRUE(loop.Readable()) << "the opening does not end";
  ASSERT_EQ(0, kill(controller_, SIGSTOP));
  ASSERT_TRUE(loop.Until([&] { return !doc->IsConnectingToController(); }));
  EXPECT_TRUE(doc->IsStatusDisplayOn());
  EXPECT_TRUE(doc->GetCpuModeProxy().HasMode());
  EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
  ASSERT_EQ(0, kill(controller_, SIGCONT));
  ASSERT_TRUE(doc->OnToggleMonitorCommand());
  EXPECT_FALSE(doc->IsStatusDisplayOn());
  doc.reset();
  CJobManager::Instance().Shutdown();
}

// A display that comes on without the controller's state connection opens
// that beside the window: the controller stopped meanwhile holds nothing
// up, and the document has its CPU mode once the controller answers.
TEST_F(DocOnlineTest, TheStateConnectionOpensBesideTheWindowWhenTheDisplayCameWithoutIt) {
  std::unique_ptr<CTqDocV3> doc;
  ASSERT_NO_FATAL_FAILURE(OpenRunningChart(doc, kInstanceDb));
  LoopWatches loop;
  boxes.clear();
  // On and off: the document keeps the mode of a controller that answers,
  // so the next display opens none with its connection.
  ASSERT_TRUE(doc->OnToggleMonitorCommand());
  ASSERT_TRUE(loop.Until([&] { return doc->IsStatusDisplayOn() != FALSE; }));
  ASSERT_TRUE(doc->OnToggleMonitorCommand());
  ASSERT_TRUE(doc->GetCpuModeProxy().HasMode());
  ASSERT_TRUE(doc->OnToggleMonitorCommand());
  ASSERT_TRUE(doc->IsConnectingToController());
  // The mode goes while the display connects; the controller stops once
  // the display's connection was opened.
  doc->GetCpuModeProxy().Detach();
  ASSERT_TRUE(loop.Readable()) << "the opening does not end";
  ASSERT_EQ(0, kill(controller_, SIGSTOP));
  ASSERT_TRUE(loop.Until([&] { return !doc->IsConnectingToController(); }));
  EXPECT_TRUE(doc->IsStatusDisplayOn());
  EXPECT_FALSE(doc->GetCpuModeProxy().HasMode()) << "the state connection was opened while the window waited";
  ASSERT_EQ(0, kill(controller_, SIGCONT));
  EXPECT_TRUE(loop.Until([&] { return doc->GetCpuModeProxy().HasMode() != FALSE; }));
  EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
  ASSERT_TRUE(doc->OnToggleMonitorCommand());
  doc.reset();
  CJobManager::Instance().Shutdown();
}

// The download waits for the controller beside the window: against a
// stopped controller the command returns at once, with the reset and
// without it, the loop moves the download on, and one box tells that the
// controller did not answer in time. Running again, it goes through.
TEST_F(DocOnlineTest, TheDownloadWaitsForTheControllerBesideTheWindow) {
  std::unique_ptr<CTqDocV3> doc;
  ASSERT_NO_FATAL_FAILURE(OpenRunningChart(doc, kInstanceDb));
  LoopWatches loop;
  bool reset = true;
  DocApp().askDownload = [&](CBlockLink&, CDownloadChoice& choice) {
    choice.downloadDB = TRUE;
    choice.resetSequencer = reset && choice.resetAvailable;
    return true;
  };
  struct Unhook {
    ~Unhook() { DocApp().askDownload = nullptr; }
  } unhook;
  ASSERT_EQ(0, kill(controller_, SIGSTOP));
  for (const bool withReset : {true, false}) {
    SCOPED_TRACE(withReset ? "with the reset" : "without the reset");
    reset = withReset;
    boxes.clear();
    EXPECT_TRUE(doc->OnDownload());
    EXPECT_TRUE(doc->GetLink()->IsDownloading()) << "the download did not wait beside the window";
    EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
    ASSERT_TRUE(loop.Until([&] { return !doc->GetLink()->IsDownloading(); }));
    ASSERT_EQ(1u, boxes.size()) << ::testing::PrintToString(boxes);
    EXPECT_NE(std::string::npos, boxes[0].find("FFDE0065")) << "not told as not answered in time: " << boxes[0];
  }
  ASSERT_EQ(0, kill(controller_, SIGCONT));
  ASSERT_TRUE(AnswersAgain()) << "the controller does not answer again";
  boxes.clear();
  EXPECT_TRUE(doc->OnDownload());
  ASSERT_TRUE(loop.Until([&] { return !doc->GetLink()->IsDownloading(); }));
  EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
  EXPECT_TRUE(doc->GetLink()->CheckOnlineMatchesOffline(FALSE));
  doc.reset();
  CJobManager::Instance().Shutdown();
}

// Following the active step: the sequencer's displayed step is asked for
// while following is on; each new one starts the block window's one-shot
// timer, whose tick brings the step into the active view.
TEST_F(DocOnlineTest, FollowingBringsTheDisplayedStepIntoTheActiveView) {
  std::unique_ptr<CTqDocV3> doc;
  ASSERT_NO_FATAL_FAILURE(OpenRunningChart(doc, kInstanceDb));
  TimerView view;
  view.doc = doc.get();
  doc->AddView(&view);
  CStep* fill = static_cast<CStep*>(doc->GetBlock()->GetChain(0)->GetHead());
  CStep* drain = static_cast<CStep*>(fill->m_succ->m_succ);
  auto followCheck = [&] {
    CCmdUI ui;
    EXPECT_TRUE(doc->OnCmdMsg(CTqDoc::kCmdToggleFollowStep, CCmdTarget::Query::update, &ui));
    EXPECT_TRUE(ui.enabled());
    return ui.check();
  };
  auto newTimer = [&] { return view.frameTimers.count(CTqDoc::kFollowTimer) != 0; };

  // Following is off at first: a displayed step starts nothing.
  EXPECT_EQ(0, followCheck());
  doc->SetStatusRefresh(fill->GetNumber());
  EXPECT_FALSE(newTimer());
  EXPECT_EQ(-1, doc->GetLastActiveStep());
  ASSERT_TRUE(doc->OnCmdMsg(CTqDoc::kCmdToggleFollowStep, CCmdTarget::Query::execute, nullptr));
  EXPECT_EQ(1, followCheck());

  boxes.clear();
  ASSERT_TRUE(doc->OnToggleMonitor()) << (boxes.empty() ? "" : boxes.front());
  ASSERT_TRUE(Until(*doc, newTimer)) << "the displayed step did not come";
  EXPECT_EQ(CTqDoc::kFollowDelayMs, view.frameTimers[CTqDoc::kFollowTimer]);
  EXPECT_EQ(fill->GetNumber(), doc->GetLastActiveStep());
  EXPECT_TRUE(view.followed.empty()) << "nothing moves before the timer";
  doc->OnFrameTimer(CTqDoc::kFollowTimer);
  EXPECT_FALSE(newTimer()) << "the timer runs once";
  ASSERT_EQ(1u, view.followed.size());
  EXPECT_EQ(std::make_pair(static_cast<CLObject*>(fill), false), view.followed.back());
  // The same step in the next answers starts no timer.
  const auto answers = doc->GetCpuLink()->GetStatusCycleCount();
  ASSERT_TRUE(Until(*doc, [&] { return doc->GetCpuLink()->GetStatusCycleCount() > answers + 3; }));
  EXPECT_FALSE(newTimer());

  // The step moves: the view follows it.
  ASSERT_EQ(0, RunPlc({"set", "E0.0=1"}));
  ASSERT_TRUE(Until(*doc, newTimer));
  EXPECT_EQ(drain->GetNumber(), doc->GetLastActiveStep());
  doc->OnFrameTimer(CTqDoc::kFollowTimer);
  ASSERT_EQ(2u, view.followed.size());
  EXPECT_EQ(static_cast<CLObject*>(drain), view.followed.back().first);

  // The conditions read the display's flags: values valid while the
  // sequencer runs; full step records keep the criteria words.
  COnlineDisplayFlags flags;
  EXPECT_TRUE(Until(*doc, [&] {
    flags = doc->GetOnlineDisplayFlags();
    return flags.valuesValid != FALSE;
  }));
  EXPECT_FALSE(flags.elementStatus);
  EXPECT_FALSE(flags.showTransition);
  EXPECT_FALSE(flags.showInterlock);

  // Following off: the displayed step is no longer followed.
  ASSERT_TRUE(doc->OnCmdMsg(CTqDoc::kCmdToggleFollowStep, CCmdTarget::Query::execute, nullptr));
  EXPECT_EQ(0, followCheck());
  EXPECT_EQ(-1, doc->GetLastActiveStep());
  const auto before = doc->GetCpuLink()->GetStatusCycleCount();
  ASSERT_TRUE(Until(*doc, [&] { return doc->GetCpuLink()->GetStatusCycleCount() > before + 3; }));
  EXPECT_FALSE(newTimer());
  EXPECT_EQ(-1, doc->GetLastActiveStep());

  // The host's jump: following for one jump, the step also shown.
  doc->SetFollowJump(true);
  EXPECT_TRUE(doc->IsFollowingActiveStep());
  EXPECT_EQ(0, followCheck()) << "a pending jump is no following of the user's";
  ASSERT_TRUE(Until(*doc, newTimer));
  doc->OnFrameTimer(CTqDoc::kFollowTimer);
  EXPECT_FALSE(doc->IsFollowingActiveStep());
  EXPECT_FALSE(doc->IsFollowJumpPending());
  ASSERT_EQ(4u, view.followed.size());
  EXPECT_EQ(std::make_pair(static_cast<CLObject*>(drain), true), view.followed.back());
  EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);

  // The view goes and another comes (the block window switched its view):
  // the new one runs the status timer and its requests are built anew.
  doc->RemoveView(&view);
  TimerView next;
  next.doc = doc.get();
  doc->AddView(&next);
  EXPECT_TRUE(next.Runs(CTqDoc::kStatusTimer));
  const auto switched = doc->GetCpuLink()->GetStatusCycleCount();
  ASSERT_TRUE(Until(*doc, [&] { return doc->GetCpuLink()->GetStatusCycleCount() > switched + 3; }));
  EXPECT_TRUE(doc->IsStatusDisplayOn());
  EXPECT_EQ(1, drain->GetOnlineValue());
  doc->RemoveView(&next);
  doc->AddView(&view);

  // Off: no flags, and the timer goes with the display.
  ASSERT_TRUE(doc->OnToggleMonitor());
  flags = doc->GetOnlineDisplayFlags();
  EXPECT_FALSE(flags.valuesValid);
  EXPECT_TRUE(view.frameTimers.empty());
  doc->RemoveView(&view);
}

// A job of the manager that counts its completions.
// A chain view with the mark tool of the synchronisation: it activates
// the steps it was given as the editor's chart view does (and the
// synchronisation ends).
class MarkView : public TimerView {
 public:
  void ToggleMarkActivate(bool on) override { marks.push_back(on); }
  bool ActivateMarkedSteps() override {
    if (marked.empty() || !doc->Sequencer().ActivateSteps(marked)) return false;
    doc->EnableSync(FALSE);
    return true;
  }
  std::vector<bool> marks;
  std::vector<int> marked;
};

// A synchronisation dialog that counts its removal.
class SyncDialog : public ISyncDialog {
 public:
  explicit SyncDialog(int& hidden) : hidden_(hidden) {}
  void Hide() override { ++hidden_; }

 private:
  int& hidden_;
};

// The synchronisation through the document's command 32872: refused
// (7615) without the compile option; with it the status display comes on
// and the first dialog shows; once the preparation made the sequencer
// ready the second follows, and its refresh gives the chart view the mark
// tool; ending puts the mode and T_PERM back, the display going off ends
// it as well; applied with a marked step the sequencer starts there.
// The document's command 32873, which a chart view takes first.
constexpr UINT kCmdSyncCancel = 32873, kCmdCpuModeAction = 32930;

TEST_F(DocOnlineTest, TheDocumentSynchronisesTheSequencerWithTheProcess) {
  std::unique_ptr<CTqDocV3> doc;
  ASSERT_NO_FATAL_FAILURE(OpenRunningChart(doc, kInstanceDb));
  MarkView view;
  view.doc = doc.get();
  doc->AddView(&view);
  std::vector<bool> dialogs;  // first or second
  int hidden = 0;
  DocApp().openSyncDialog = [&](CTqDoc&, CSyncManager&, bool first) {
    dialogs.push_back(first);
    return std::make_unique<SyncDialog>(hidden);
  };
  std::vector<std::string> logged;
  DocApp().logOnlineAction = [&](int action, CBlockLink&, const std::string& text, DWORD value) {
    logged.push_back(std::to_string(action) + " " + text + " " + std::to_string(value));
  };
  struct Unhook {
    ~Unhook() {
      DocApp().openSyncDialog = nullptr;
      DocApp().logOnlineAction = nullptr;
    }
  } unhook;
  auto run = [&](UINT id) { return doc->OnCmdMsg(id, CCmdTarget::Query::execute, nullptr); };
  // The controller's jobs and the status ticks run until the condition
  // holds.
  auto until = [&](const std::function<bool()>& done) {
    return Until(*doc, [&] {
      CJobManager::Instance().RunPendingJobs();
      CJobManager::Instance().DeliverMessages();
      return done();
    });
  };
  auto row = [&](int mopRow) {
    std::vector<BYTE> data;
    CInstDB idb(nullptr);
    std::unique_ptr<tk::onl::Connection> link;
    if (tk::onl::Connection::Open(socket, link, nullptr) != 0 || link->ReadDataBlock(kInstanceDb, data) != 0 ||
        idb.Decode(data.data(), data.size()) != 0)
      return -1;
    idb.ComputeOffsets();
    const BYTE* b = data.data() + idb.Mop();
    const DWORD mop = DWORD{b[0]} | DWORD{b[1]} << 8 | DWORD{b[2]} << 16 | DWORD{b[3]} << 24;
    return (mop & idb.ModeMask(mopRow)) != 0 ? 1 : 0;
  };
  boxes.clear();

  doc->GetBlock()->GetSettings().syncAvail = 0;
  ASSERT_TRUE(run(CDocSync::kCmdSync));
  EXPECT_TRUE(Shown(CDocSync::kMsgSyncNotAllowed));
  EXPECT_EQ(nullptr, doc->Sync().GetManager());
  EXPECT_FALSE(doc->IsStatusDisplayOn());
  boxes.clear();

  doc->GetBlock()->GetSettings().syncAvail = 1;
  ASSERT_TRUE(run(CDocSync::kCmdSync));
  ASSERT_TRUE(doc->IsStatusDisplayOn());
  CSyncManager* sync = doc->Sync().GetManager();
  ASSERT_NE(nullptr, sync);
  EXPECT_TRUE(dialogs.empty()) << "shown before the instance data block came";
  ASSERT_TRUE(until([&] { return !dialogs.empty(); }));
  EXPECT_EQ(std::vector<bool>{true}, dialogs) << "in AUTO the sequencer is not ready";
  EXPECT_FALSE(doc->EnableSync(TRUE)) << "one synchronisation at a time";
  sync->Prepare();
  ASSERT_TRUE(until([&] { return dialogs.size() == 2; }));
  EXPECT_FALSE(dialogs.back());
  EXPECT_EQ(1, hidden) << "the first dialog goes";
  EXPECT_NE(logged.end(), std::find(logged.begin(), logged.end(), "145 SYNC 1"));
  EXPECT_EQ(1, row(kRowMan));
  EXPECT_EQ(1, row(kRowTPerm));
  sync->Refresh();
  EXPECT_EQ(std::vector<bool>{true}, view.marks);

  // Ended by the command: the dialog goes, the view's tool too, the
  // sequencer is back in AUTO without T_PERM.
  ASSERT_TRUE(run(CDocSync::kCmdSync));
  EXPECT_EQ(nullptr, doc->Sync().GetManager());
  EXPECT_EQ(2, hidden);
  EXPECT_EQ((std::vector<bool>{true, false}), view.marks);
  EXPECT_TRUE(until([&] { return row(kRowAuto) == 1 && row(kRowTPerm) == 0; }));

  // Command 32873 reaches the document when no chart view takes it (a
  // chart view activates the marked steps with it): it ends the
  // synchronisation as the dialog's cancel does.
  ASSERT_TRUE(run(CDocSync::kCmdSync));
  ASSERT_NE(nullptr, doc->Sync().GetManager());
  ASSERT_TRUE(run(kCmdSyncCancel));
  EXPECT_EQ(nullptr, doc->Sync().GetManager());
  EXPECT_TRUE(doc->IsStatusDisplayOn());

  // The display going off ends it as well.
  ASSERT_TRUE(run(CDocSync::kCmdSync));
  ASSERT_NE(nullptr, doc->Sync().GetManager());
  ASSERT_TRUE(run(CTqDoc::kCmdToggleMonitor));
  EXPECT_FALSE(doc->IsStatusDisplayOn());
  EXPECT_EQ(nullptr, doc->Sync().GetManager());

  // Applied with Drain (step 2) marked: the sequencer starts there and the
  // synchronisation ends.
  ASSERT_TRUE(run(CDocSync::kCmdSync));
  sync = doc->Sync().GetManager();
  ASSERT_NE(nullptr, sync);
  ASSERT_TRUE(until([&] { return !sync->IsReading(); }));
  sync->Prepare();
  ASSERT_TRUE(until([&] { return !dialogs.back() && row(kRowMan) == 1; }));
  view.marked = {2};
  sync->Close(true);
  EXPECT_EQ(nullptr, doc->Sync().GetManager());
  CTqController* controller = doc->GetController();
  ASSERT_NE(nullptr, controller);
  EXPECT_TRUE(until([&] {
    return !controller->IsJobRunning() && !controller->IsActivationPending() &&
           controller->QueuedCount() == 0 &&
           doc->GetBlock()->GetChain(0)->GetHead()->m_succ->m_succ->GetOnlineValue() == 1;
  }));
  EXPECT_EQ(1, row(kRowAuto));
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  doc->RemoveView(&view);
  doc.reset();
  CJobManager::Instance().Shutdown();
}

// The other ways of switching the display on connect as the user's command
// does: the host's request to show the status (the jump to the active step
// with it), the synchronisation and the sequencer's control dialog return
// at once against a stopped controller, the display waiting; its failure is
// told once and what waited for the display does not follow. Against a
// running controller the display comes on once connected, and the
// synchronisation starts or the dialog opens then.
TEST_F(DocOnlineTest, EveryWayIntoTheStatusDisplayConnectsWithoutHoldingTheWindow) {
  std::unique_ptr<CTqDocV3> doc;
  ASSERT_NO_FATAL_FAILURE(OpenRunningChart(doc, kInstanceDb, 1));
  doc->GetBlock()->GetSettings().syncAvail = 1;
  LoopWatches loop;
  int dialogs = 0;
  int hidden = 0;
  DocApp().openSyncDialog = [&](CTqDoc&, CSyncManager&, bool) {
    ++dialogs;
    return std::make_unique<SyncDialog>(hidden);
  };
  struct ControlDialog : ISequencerDialog {
    void CheckChanges() override {}
  };
  int controlDialogs = 0;
  DocApp().openControlDialog = [&](CTqDoc&, CTqController&) {
    ++controlDialogs;
    return std::make_unique<ControlDialog>();
  };
  struct Unhook {
    ~Unhook() {
      DocApp().openSyncDialog = nullptr;
      DocApp().openControlDialog = nullptr;
    }
  } unhook;
  struct Way {
    const char* name;
    std::function<void()> begin;
    // What waits for the display has followed.
    std::function<bool()> followed;
  };
  const Way ways[] = {
      {"the host's request",
       [&] { doc->StartMonitorFromHost(true, doc.get()); },
       [&] { return doc->IsFollowingActiveStep() != FALSE; }},
      {"the synchronisation",
       [&] { doc->OnCmdMsg(CDocSync::kCmdSync, CCmdTarget::Query::execute, nullptr); },
       // Its instance data block's answer is taken at the status ticks.
       [&] {
         Tick(*doc);
         return doc->Sync().GetManager() != nullptr && dialogs == 1;
       }},
      // Asked twice while it connects, the dialog opens once.
      {"the sequencer's control dialog",
       [&] {
         doc->OnCmdMsg(CTqDoc::kCmdSequencerControl, CCmdTarget::Query::execute, nullptr);
         doc->OnCmdMsg(CTqDoc::kCmdSequencerControl, CCmdTarget::Query::execute, nullptr);
       },
       [&] { return doc->Sequencer().IsControlDialogOpen() && controlDialogs == 1; }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    dialogs = controlDialogs = 0;
    boxes.clear();
    ASSERT_NO_FATAL_FAILURE(ConnectToStopped(controller_, *doc, loop, boxes, way.begin));
    EXPECT_EQ(nullptr, doc->Sync().GetManager());
    EXPECT_EQ(0, dialogs + controlDialogs);

    boxes.clear();
    ASSERT_EQ(0, kill(controller_, SIGCONT));
    way.begin();
    ASSERT_TRUE(loop.Until([&] { return doc->IsStatusDisplayOn() != FALSE; })) << ::testing::PrintToString(boxes);
    // The control dialog follows once the controller's instance data block
    // came, read beside the window as well.
    EXPECT_TRUE(loop.Until(way.followed));
    EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
    ASSERT_TRUE(doc->OnToggleMonitor());
    EXPECT_FALSE(doc->IsStatusDisplayOn());
    EXPECT_EQ(nullptr, doc->Sync().GetManager());
  }
  doc.reset();
  CJobManager::Instance().Shutdown();
}

// The controller's force list through the document: while the status is
// shown the CPU mode knows whether inputs are forced; command 32930 (the
// PLC menu's "Force state", checked while forcing) reads it again.
TEST_F(DocOnlineTest, ForcedInputsShowInTheForceStateCommand) {
  std::unique_ptr<CTqDocV3> doc;
  ASSERT_NO_FATAL_FAILURE(OpenRunningChart(doc, kInstanceDb));
  // Offline: no indicator, no command.
  EXPECT_EQ(2, doc->GetForceIndicator());
  EXPECT_FALSE(doc->IsForceStateReadable());

  ASSERT_EQ(0, RunPlc({"force", "E0.0=1"}));
  boxes.clear();
  ASSERT_TRUE(doc->OnToggleMonitor()) << (boxes.empty() ? "" : boxes.front());
  EXPECT_EQ(0, doc->GetForceIndicator()) << "one input is forced";
  EXPECT_TRUE(doc->IsForceStateReadable());

  // Released in the controller: known after the command.
  ASSERT_EQ(0, RunPlc({"unforce", "E0.0"}));
  EXPECT_EQ(0, doc->GetForceIndicator());
  // The command asks without waiting: the answer comes with the passes of
  // the document's status timer.
  auto passesUntil = [&](int indicator) {
    for (int i = 0; i < 500 && doc->GetForceIndicator() != indicator; ++i) {
      doc->OnViewTimer(CTqDoc::kStatusTimer);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return doc->GetForceIndicator() == indicator;
  };
  ASSERT_TRUE(doc->OnCmdMsg(kCmdCpuModeAction, CCmdTarget::Query::execute, nullptr));
  EXPECT_TRUE(passesUntil(1));
  ASSERT_EQ(0, RunPlc({"force", "E0.1=0"}));
  ASSERT_TRUE(doc->OnCmdMsg(kCmdCpuModeAction, CCmdTarget::Query::execute, nullptr));
  EXPECT_TRUE(passesUntil(0));

  // Forcing only for input bits.
  EXPECT_NE(0, RunPlc({"force", "A4.0=1"}));
  ASSERT_TRUE(doc->OnToggleMonitor());
  EXPECT_FALSE(doc->IsStatusDisplayOn());
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  doc.reset();
  CJobManager::Instance().Shutdown();
}

// The host's log of online actions: one line per action (time, action,
// the block's text and the action's, the states before and after) in a
// file of the user's own in folders of the user's own, made 0600 and its
// wider rights taken back; a link in the file's place is refused.
TEST_F(DocOnlineTest, TheLogOfOnlineActionsIsAFileOfTheUsersOwn) {
  CBlockLink link(FB(1), 0, "", FALSE);
  const std::string on = OnlineActionEntry(kOnlineActionCode, link, "SYNC", 1);
  EXPECT_TRUE(std::regex_match(on, std::regex("[0-9-]{10} [0-9:]{8}\t145\t.+\\.SYNC\tFALSE\tTRUE\n"))) << on;
  const std::string off = OnlineActionEntry(kOnlineActionCode, link, "T_PERM\nx", 0);
  EXPECT_NE(std::string::npos, off.find(".T_PERM x\tTRUE\tFALSE\n")) << off;

  // Whatever the mask lets others have.
  const std::string path = dir_ + "/state/tkeditor/online_actions.log";
  const mode_t mask = ::umask(022);
  const bool appended = AppendOnlineAction(path, on);
  ::umask(mask);
  ASSERT_TRUE(appended);
  ASSERT_TRUE(AppendOnlineAction(path, off));
  struct stat st {};
  ASSERT_EQ(0, ::stat(path.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777u);
  for (const char* folder : {"/state", "/state/tkeditor"}) {
    ASSERT_EQ(0, ::stat((dir_ + folder).c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777u) << folder << " is not the user's only";
  }
  std::ifstream read(path);
  const std::string text((std::istreambuf_iterator<char>(read)), std::istreambuf_iterator<char>());
  EXPECT_EQ(on + off, text);
  ASSERT_EQ(0, ::chmod(path.c_str(), 0644));
  ASSERT_TRUE(AppendOnlineAction(path, on));
  ASSERT_EQ(0, ::stat(path.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777u);

  // Read back: the last lines, oldest first; nothing through a link.
  EXPECT_EQ(on, ReadOnlineActionLog(path, 1));
  EXPECT_EQ(off + on, ReadOnlineActionLog(path, 2));
  EXPECT_EQ(on + off + on, ReadOnlineActionLog(path, 10));
  EXPECT_EQ("", ReadOnlineActionLog(dir_ + "/state/none.log", 10)) << "no log yet: nothing logged";

  const std::string linked = dir_ + "/state/linked.log";
  ASSERT_EQ(0, ::symlink(path.c_str(), linked.c_str()));
  EXPECT_FALSE(AppendOnlineAction(linked, on));
  EXPECT_FALSE(AppendOnlineAction("", on));
  EXPECT_FALSE(ReadOnlineActionLog(linked, 10).has_value());
}

class NotifiedJob : public CJob {
 public:
  NotifiedJob() : CJob(kSingle, nullptr) {}
  BOOL Start() override {
    m_hostJob = CJobManager::Instance().NewHostJobHandle();
    return CJobManager::Instance().AddRunning(this);
  }
  BOOL Stop() override { return CJobManager::Instance().RemoveRunning(this); }
  void OnNotify() override { ++notified; }
  BOOL Execute() override { return TRUE; }
  int notified = 0;
};

TEST(JobWindowTest, CompletionsComeThroughTheWindowAndWaitInTheQueueWithoutIt) {
  auto pump = [] {
    MSG msg;
    while (tk::ui::ThreadQueue().Peek(msg)) tk::ui::CMessageQueue::Dispatch(msg);
  };
  CJobManager& jobs = CJobManager::Instance();
  NotifiedJob job;
  ASSERT_TRUE(job.Start());
  {
    CJobWindow window;
    ASSERT_TRUE(window.Create());
    jobs.PostJobMessage(job.GetHostJob());
    EXPECT_EQ(0u, jobs.DeliverMessages()) << "the completion went to the window";
    EXPECT_EQ(0, job.notified);
    pump();
    EXPECT_EQ(1, job.notified);
  }
  // Without the window the completions wait for the manager's delivery.
  jobs.PostJobMessage(job.GetHostJob());
  pump();
  EXPECT_EQ(1, job.notified);
  EXPECT_EQ(1u, jobs.DeliverMessages());
  EXPECT_EQ(2, job.notified);
  job.Stop();
}

}  // namespace doc_online_test
