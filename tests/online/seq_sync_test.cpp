// Synchronisation against a running controller: the instance data block is
// read and the sequencer in automatic mode prepared (manual mode, permanent
// transitions) without waiting on the caller, the step after the true
// transition is the synchronisation point, activating it initialises the
// sequencer there, and the end puts the mode and the switch back as they
// were. A controller that stops answering or goes away holds no call and is
// told once.
#include "online/seq_sync.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <string>
#include <vector>

#include "host/objbase/objbase.h"
#include "tests/online/online_chart_fixture.h"

namespace seq_sync_test {

using online_fixture::kDb;

class SyncDoc : public ISyncDocument, public ITqControllerDocument {
 public:
  // ISyncDocument
  CBlock* GetBlock() override { return block; }
  CCompiler* GetCompiler() override { return compiler; }
  CTqController* GetController(const std::vector<BYTE>* image) override {
    if (!controller && image) controller = std::make_unique<CTqController>(*this, *image);
    return controller.get();
  }
  std::unique_ptr<CInstDBReading> ReadInstanceDB() override {
    ++reads;
    return std::make_unique<CInstDBReading>(path, kDb);
  }
  bool ReadInstanceDB(std::vector<BYTE>& data) {
    std::unique_ptr<tk::onl::Connection> link;
    return tk::onl::Connection::Open(path, link, nullptr) == 0 && link->ReadDataBlock(kDb, data) == 0;
  }
  void ShowDialog(bool first) override { dialogs.push_back(first ? 1 : 2); }
  bool HasDialog() override { return !dialogs.empty(); }
  void ShowSyncPoints() override { ++shown; }
  bool ActivateMarkedSteps() override {
    if (marked.empty() || !controller || !controller->ActivateSteps(marked, TRUE)) return false;
    EndSync();
    return true;
  }
  void EndSync() override {
    if (manager) manager->RestoreSwitches();
    ++ended;
  }
  // ITqControllerDocument
  std::string GetOnlinePath() override { return path; }
  HAUTOBJ GetOnlineInstanceDB() override { return nullptr; }
  WORD GetInstanceDBNumber() override { return kDb; }
  bool MayWriteToController() override { return true; }

  CBlock* block = nullptr;
  CCompiler* compiler = nullptr;
  std::string path;
  std::unique_ptr<CTqController> controller;
  CSyncManager* manager = nullptr;
  std::vector<int> dialogs, marked;
  int shown = 0, ended = 0, reads = 0;
};

class SeqSyncTest : public online_fixture::OnlineChartTest {
 protected:
  // Every host error is shown as a box; the boxes' texts go to `boxes`.
  static void ShowBoxesInto(std::vector<std::string>& boxes) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) AUTSetErrMode(i, j, AUT_ERRMODE_SHOW);
    tk::objbase::SetErrorBox([&boxes](const tk::objbase::ErrorBox& b) {
      boxes.push_back(b.text);
      return AUT_ANSWER_OK;
    });
  }
  void TearDown() override {
    sync.reset();
    doc.controller.reset();
    CJobManager::Instance().Shutdown();
    OnlineChartTest::TearDown();
  }
  void Connect(int mode) {
    ASSERT_NO_FATAL_FAILURE(Compile());
    ASSERT_NO_FATAL_FAILURE(StartController());
    doc.path = socket;
    doc.block = &Source();
    doc.compiler = front.get();
    sync = std::make_unique<CSyncManager>(doc, mode);
    doc.manager = sync.get();
  }
  // The jobs run and the manager ticks as the document's status timer
  // does, until the condition holds.
  bool Until(const std::function<bool()>& done) {
    CJobManager& jobs = CJobManager::Instance();
    for (int i = 0; i < 300; ++i) {
      jobs.RunPendingJobs();
      jobs.DeliverMessages();
      if (sync) sync->Tick();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  DWORD Mop() {
    std::vector<BYTE> data;
    if (!doc.ReadInstanceDB(data)) return 0;
    CInstDB idb(nullptr);
    if (idb.Decode(data.data(), data.size()) != 0) return 0;
    idb.ComputeOffsets();
    const BYTE* b = data.data() + idb.Mop();
    return DWORD{b[0]} | DWORD{b[1]} << 8 | DWORD{b[2]} << 16 | DWORD{b[3]} << 24;
  }
  bool RowSet(int row) { return (Mop() & CInstDB::ModeMask(row, 60)) != 0; }
  // The active steps' indexes (SAX: count + 1, then the indexes).
  std::vector<int> ActiveSteps() {
    std::vector<BYTE> data;
    CInstDB idb(nullptr);
    if (!doc.ReadInstanceDB(data) || idb.Decode(data.data(), data.size()) != 0) return {};
    idb.ComputeOffsets();
    std::vector<int> steps;
    for (int k = 1; k < data[static_cast<size_t>(idb.Sax())] && k < 10; ++k)
      steps.push_back(data[static_cast<size_t>(idb.Sax() + k)]);
    return steps;
  }

  SyncDoc doc;
  std::unique_ptr<CSyncManager> sync;
};

TEST_F(SeqSyncTest, TheSequencerIsPreparedSynchronisedAtThePointAndPutBack) {
  ASSERT_NO_FATAL_FAILURE(Connect(0));
  ASSERT_TRUE(RowSet(kRowAuto));
  ASSERT_FALSE(RowSet(kRowTPerm));
  ASSERT_TRUE(sync->Start());
  EXPECT_TRUE(doc.dialogs.empty()) << "shown before the instance data block came";
  EXPECT_TRUE(sync->IsReading());
  ASSERT_TRUE(Until([&] { return !doc.dialogs.empty(); }));
  EXPECT_EQ(std::vector<int>{1}, doc.dialogs) << "not ready: the first dialog";

  // The preparation goes out once the sequencer was read again; the caller
  // is not kept waiting.
  sync->Prepare();
  EXPECT_TRUE(sync->IsReading());
  ASSERT_TRUE(Until([&] { return sync->IsWaiting(); }));
  ASSERT_TRUE(Until([&] { return doc.dialogs.size() == 2; }));
  EXPECT_EQ(2, doc.dialogs.back());
  EXPECT_TRUE(RowSet(kRowMan));
  EXPECT_TRUE(RowSet(kRowTPerm));

  // Full's condition true: Drain, after it, is the synchronisation point
  // (the second dialog's refresh reads the block again).
  Set("E0.0=1");
  ASSERT_TRUE(Until([&] {
    sync->Start();
    return sync->SyncPoints().Steps().size() == 1;
  }));
  EXPECT_EQ(drain, sync->SyncPoints().Steps()[0]);
  EXPECT_TRUE(drain->GetSyncPoint());
  EXPECT_FALSE(fill->GetSyncPoint());

  // Applied with Drain marked: the sequencer starts there; the mode and
  // T_PERM go back to what they were.
  doc.marked = {2};
  sync->Close(true);
  EXPECT_EQ(1, doc.ended);
  ASSERT_TRUE(Until([&] {
    return !doc.controller->IsJobRunning() && !doc.controller->IsActivationPending() &&
           doc.controller->QueuedCount() == 0;
  }));
  EXPECT_EQ(std::vector<int>{2}, ActiveSteps());
  EXPECT_TRUE(RowSet(kRowAuto));
  EXPECT_FALSE(RowSet(kRowMan));
  EXPECT_FALSE(RowSet(kRowTPerm));
  sync.reset();
  EXPECT_FALSE(drain->GetSyncPoint()) << "the marks go with the manager";
}

TEST_F(SeqSyncTest, AControllerThatGoesAwayEndsTheSynchronisationToldOnce) {
  ASSERT_NO_FATAL_FAILURE(Connect(1));
  std::vector<std::string> boxes;
  ShowBoxesInto(boxes);
  ASSERT_TRUE(sync->Start());
  ASSERT_TRUE(Until([&] { return !doc.dialogs.empty(); }));
  // The controller goes away before the preparation: the question fails
  // at once, the user is told once and the synchronisation ends.
  StopController();
  sync->Prepare();
  EXPECT_FALSE(sync->IsReading());
  tk::objbase::SetErrorBox({});
  EXPECT_FALSE(sync->IsWaiting());
  EXPECT_EQ(1, doc.ended);
  EXPECT_EQ(1u, boxes.size());
}

// Started against a stopped controller: the call returns with the instance
// data block asked for; the answer overdue, the user is told once that the
// controller did not answer, no dialog shows and the synchronisation ends
// without writing to the controller.
TEST_F(SeqSyncTest, AStoppedControllerHoldsNoCallAndIsToldOnce) {
  ASSERT_NO_FATAL_FAILURE(Connect(0));
  std::vector<std::string> boxes;
  ShowBoxesInto(boxes);
  ASSERT_EQ(0, ::kill(controller, SIGSTOP));
  ASSERT_TRUE(sync->Start());
  EXPECT_TRUE(sync->IsReading()) << "the start waited for the answer";
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(Until([&] { return doc.ended == 1; }));
  ::kill(controller, SIGCONT);
  tk::objbase::SetErrorBox({});
  EXPECT_FALSE(sync->IsReading());
  EXPECT_TRUE(doc.dialogs.empty());
  EXPECT_EQ(nullptr, doc.controller) << "nothing was to be put back";
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find("FFDE0065")) << "not told as not answered in time: " << boxes[0];
  EXPECT_TRUE(RowSet(kRowAuto));
}

}  // namespace seq_sync_test
