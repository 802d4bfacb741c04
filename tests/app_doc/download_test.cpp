// The download of a block into the controller: a chart saved with its
// instance data block 20 runs in the controller simulator (a process of its
// own on the project's socket); the chart is changed, saved and downloaded
// through the document's command with the download dialog's choice, and
// `ovrin plc show` reads what the controller then does. Also: the
// instance data block's name rule, the browser's refusal of a data block
// of another folder, the FC offered when the controller has none, and the
// host's access right that a download asks first.
#include "app/doc/download.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/doc/doc_app.h"
#include "host/objbase/objbase.h"
#include "model/act_list.h"
#include "model/kop.h"
#include "model/step.h"
#include "model/transition.h"
#include "online/inst_db.h"
#include "online/seq_control.h"
#include "online/tq_cpu.h"
#include "tests/app_doc/controller_fixture.h"
#include "tests/app_doc/doc_open_fixture.h"
#include "tests/support/child_process.h"

namespace download_test {

using doc_open_fixture::DocumentTest;

constexpr WORD kInstanceDb = 20;
constexpr LONG kMsgWriteRefused = 7694;

class DownloadTest : public doc_open_fixture::ControllerDocumentTest {
 protected:
  // One step "Fill" with the action N `output`, its transition "E0.0" back
  // to it; FB 1 saved with its instance data block 20. No sequencer FC.
  std::unique_ptr<CTqDocV3> SavedChart(const std::string& output) {
    auto doc = NewChart(FB(1), [&](CTqDoc& chart) {
      chart.GetBlock()->GetSettings().targetMachine = 233;
      auto* fill = static_cast<CStep*>(chart.GetBlock()->GetChain(0)->GetHead());
      fill->SetName("Fill");
      auto* full = static_cast<CTransition*>(fill->m_succ);
      std::string text;
      full->GetCondition()->ComposeText("E0.0", text);
      EXPECT_TRUE(full->GetCondition()->SetConditionText(text)) << text;
      fill->GetActList()->InsertItem(std::make_unique<CActItem>(&chart, "N", output, ""), -1);
    });
    doc->GetLink()->SetDBNumber(kInstanceDb);
    DocApp().instanceDBAuto = true;
    EXPECT_TRUE(doc->Save());
    EXPECT_EQ(0, doc->GetMessageList().GetErrorCount());
    return doc;
  }

  void StartController() {
    socket_ = ProjectOnlinePath(dir_ + "/plant.tkp");
    controller_ = tk::testing::StartChild(
        {OVRIN_PROGRAM, "--project", dir_ + "/plant.tkp", "plc", "serve", "FB1/DB20", "--cycle", "5"});
    ASSERT_GT(controller_, 0);
    for (int i = 0; i < 400 && Plc("status").empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_FALSE(Plc("status").empty()) << "the controller does not answer on " << socket_;
  }
  // The output of `ovrin plc <args>` (empty when it failed).
  std::string Plc(const std::string& args) const {
    if (!std::filesystem::exists(socket_)) return {};
    const std::string command =
        std::string(OVRIN_PROGRAM) + " plc " + args + " --socket '" + socket_ + "' 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[256];
      while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
      if (pclose(pipe) != 0) out.clear();
    }
    return out;
  }
  // `ovrin plc <args>` ends well.
  bool PlcOk(const std::string& args) const {
    const std::string command =
        std::string(OVRIN_PROGRAM) + " plc " + args + " --socket '" + socket_ + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }
  // Waits until `plc show operand` reads `value`.
  bool Shows(const std::string& operand, int value) const {
    const std::string expected = operand + " = " + std::to_string(value) + "\n";
    for (int i = 0; i < 200; ++i) {
      if (Plc("show " + operand) == expected) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }

 private:
  std::string socket_;
};

TEST_F(DownloadTest, AChangedBlockIsDownloadedIntoTheRunningControllerOnlyWithTheHostsRight) {
  auto first = SavedChart("A4.0");
  // The first download: the FB and its instance data block, the chain
  // initialised; nothing ran yet, so no reset is offered.
  std::vector<CDownloadChoice> asked;
  bool resetChosen = false;
  // The host's error modes by class (errors, warnings, information) while
  // the block goes down; they are put back afterwards.
  std::vector<std::vector<int>> modesDuring;
  auto modes = [] {
    std::vector<int> m;
    for (int group = 0; group < 3; ++group)
      for (int kind = 0; kind < 3; ++kind) m.push_back(AUTGetErrMode(group, kind));
    return m;
  };
  const std::vector<int> before = modes();
  DocApp().askDownload = [&](CBlockLink& link, CDownloadChoice& choice) {
    asked.push_back(choice);
    modesDuring.push_back(modes());
    EXPECT_EQ(kInstanceDb, link.GetDBNumber());
    choice.resetSequencer = resetChosen && choice.resetAvailable;
    return true;
  };
  ASSERT_TRUE(first->OnDownload());
  ASSERT_EQ(1u, asked.size());
  EXPECT_EQ((std::vector<int>{6, 6, 6, 4, 4, 4, 6, 6, 6}), modesDuring.at(0));
  EXPECT_EQ(before, modes());
  EXPECT_TRUE(asked[0].downloadDB);
  EXPECT_FALSE(asked[0].resetAvailable);
  EXPECT_FALSE(asked[0].offerFC);
  EXPECT_EQ("DB20", asked[0].dbText);
  EXPECT_TRUE(first->GetLink()->CheckOnlineMatchesOffline(FALSE));

  ASSERT_NO_FATAL_FAILURE(StartController());
  EXPECT_TRUE(Shows("A4.0", 1));
  EXPECT_TRUE(Shows("A4.2", 0));

  // The chart changed: the step drives A4.2 as well.
  CTqDoc* changed = first.get();
  auto* fill = static_cast<CStep*>(changed->GetBlock()->GetChain(0)->GetHead());
  fill->GetActList()->InsertItem(std::make_unique<CActItem>(changed, "N", "A4.2", ""), -1);
  changed->AddActionChanges(1);
  ASSERT_TRUE(changed->Save());
  EXPECT_FALSE(changed->GetLink()->CheckOnlineMatchesOffline(FALSE));
  boxes.clear();
  asked.clear();
  // A host with an access-rights server: nothing is written.
  DocApp().accessRightsServer = true;
  EXPECT_FALSE(changed->OnDownload());
  EXPECT_TRUE(Shown(kMsgWriteRefused)) << (boxes.empty() ? "" : boxes.front());
  EXPECT_EQ(1u, asked.size());
  EXPECT_FALSE(changed->GetLink()->CheckOnlineMatchesOffline(FALSE));
  EXPECT_TRUE(Shows("A4.0", 1));
  EXPECT_TRUE(Shows("A4.2", 0));

  // With the right: the data block in the controller can be reset first.
  DocApp().accessRightsServer = false;
  boxes.clear();
  asked.clear();
  resetChosen = true;
  EXPECT_TRUE(changed->OnDownload());
  ASSERT_EQ(1u, asked.size());
  EXPECT_TRUE(asked[0].resetAvailable);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_TRUE(changed->GetLink()->CheckOnlineMatchesOffline(FALSE));
  EXPECT_TRUE(Shows("A4.2", 1));
  EXPECT_TRUE(Shows("A4.0", 1));

  // Cancelled in the dialog: nothing happens and it is no failure.
  DocApp().askDownload = [](CBlockLink&, CDownloadChoice&) { return false; };
  EXPECT_TRUE(changed->OnDownload());
  EXPECT_TRUE(boxes.empty());
}

// The download's reset goes through the sequencer's controller: one is made
// for the link's online instance data block (the document has none while
// its status is off) and pulses INIT, logged as the controller's action, so
// a sequencer switched off runs again from its initial step. Against a
// stopped controller the pulse's overdue answer is told once, and the
// download goes no further; without the reset the reload's overdue answer
// is told once. Running again, the download goes through.
TEST_F(DownloadTest, TheResetInitialisesTheSequencerThroughItsController) {
  auto doc = SavedChart("A4.0");
  DocApp().askDownload = [](CBlockLink&, CDownloadChoice&) { return true; };
  ASSERT_TRUE(doc->OnDownload());
  ASSERT_NO_FATAL_FAILURE(StartController());
  ASSERT_TRUE(Shows("A4.0", 1));
  std::vector<std::string> logged;
  DocApp().logOnlineAction = [&](int action, CBlockLink&, const std::string& text, DWORD value) {
    logged.push_back(std::to_string(action) + " " + text + " " + std::to_string(value));
  };
  struct Unhook {
    ~Unhook() { DocApp().logOnlineAction = nullptr; }
  } unhook;

  // Switched off (OFF of the mode switches): the step's output goes.
  CInstDB idb(doc->GetLink()->GetOnlineInstanceDB(TRUE));
  ASSERT_EQ(0, idb.Read());
  idb.ComputeOffsets();
  int bit = 0;
  while (bit < 32 && !(idb.ModeMask(kRowOff) & (DWORD{1} << bit))) ++bit;
  ASSERT_LT(bit, 32);
  ASSERT_TRUE(PlcOk("set DB20.DBX" + std::to_string(idb.Mop() + bit / 8) + "." + std::to_string(bit % 8) + "=1"));
  ASSERT_TRUE(Shows("A4.0", 0));

  boxes.clear();
  EXPECT_TRUE(doc->GetLink()->ResetSequencer(*doc));
  EXPECT_TRUE(Shows("A4.0", 1)) << "the sequencer did not start again";
  EXPECT_EQ(std::vector<std::string>{"145 INIT 1"}, logged);
  EXPECT_EQ(nullptr, doc->GetController()) << "the controller made for the reset stays";
  EXPECT_TRUE(boxes.empty()) << boxes.front();

  // Stopped: the download with and without the reset.
  ASSERT_EQ(0, ::kill(controller_, SIGSTOP));
  for (const bool reset : {true, false}) {
    SCOPED_TRACE(reset ? "with the reset" : "without the reset");
    DocApp().askDownload = [reset](CBlockLink&, CDownloadChoice& choice) {
      choice.downloadDB = TRUE;
      choice.resetSequencer = reset && choice.resetAvailable;
      return true;
    };
    boxes.clear();
    EXPECT_FALSE(doc->OnDownload());
    ASSERT_EQ(1u, boxes.size()) << ::testing::PrintToString(boxes);
    EXPECT_NE(std::string::npos, boxes[0].find("FFDE0065")) << "not told as not answered in time: " << boxes[0];
  }
  ASSERT_EQ(0, ::kill(controller_, SIGCONT));
  // Running again once it answers: first it serves what reached it while
  // it stood (the two tries above), which on a loaded machine may take
  // longer than a window's answer deadline.
  ASSERT_TRUE(Shows("A4.0", 1)) << "the controller does not answer again";
  boxes.clear();
  EXPECT_TRUE(doc->OnDownload());
  EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
  EXPECT_TRUE(Shows("A4.0", 1));
}

TEST_F(DownloadTest, AChangedBlockIsNotDownloaded) {
  auto doc = SavedChart("A4.0");
  doc->AddActionChanges(1);
  bool asked = false;
  DocApp().askDownload = [&](CBlockLink&, CDownloadChoice&) { return asked = true; };
  EXPECT_FALSE(doc->OnDownload());
  EXPECT_TRUE(Shown(1056));
  EXPECT_FALSE(asked);
}

TEST_F(DownloadTest, TheSequencerFunctionIsOfferedWhenTheControllerHasNone) {
  auto doc = SavedChart("A4.0");
  doc->GetBlock()->GetSettings().targetMachine = 235;
  doc->GetBlock()->GetSettings().runtimeBlock = 72;
  HAUTOBJ fc = Block(AUT_TYPE_FC, blocks, 72);
  ASSERT_NE(nullptr, fc);
  BOOL cancel = TRUE;
  EXPECT_TRUE(doc->GetLink()->CompareSequencerFC(*doc, cancel));
  EXPECT_FALSE(cancel);
  EXPECT_TRUE(doc->GetLink()->IsFCDiffering());
  EXPECT_EQ(72, doc->GetLink()->GetFCNumber());
  // The same FC in the controller is not offered again.
  ASSERT_NE(nullptr, AUTCopyObject(fc, online, 1));
  EXPECT_TRUE(doc->GetLink()->CompareSequencerFC(*doc, cancel));
  EXPECT_FALSE(doc->GetLink()->IsFCDiffering());
}

TEST_F(DownloadTest, TheInstanceDataBlockNameRule) {
  auto doc = SavedChart("A4.0");
  CBlockLink& link = *doc->GetLink();
  struct Case {
    const char* text;
    bool valid;
    WORD number;
  };
  for (const Case& c :
       {Case{"db7", true, 7}, Case{"DB65535", true, 65535}, Case{"DB0", false, 0}, Case{"DB65536", false, 0},
        Case{"DB", false, 0}, Case{"D7", false, 0}, Case{"DB7a", false, 0}, Case{"DBX", false, 0}}) {
    link.SetDBNumber(kInstanceDb);
    boxes.clear();
    EXPECT_EQ(c.valid, link.TakeInstanceDBName(c.text, false)) << c.text;
    EXPECT_EQ(c.valid ? c.number : kInstanceDb, link.GetDBNumber()) << c.text;
    EXPECT_EQ(!c.valid, Shown(1073)) << c.text;
  }
  // The same number keeps the data block found for it.
  link.SetDBNumber(kInstanceDb);
  HAUTOBJ db = link.GetOfflineInstanceDB(TRUE);
  ASSERT_NE(nullptr, db);
  EXPECT_TRUE(link.TakeInstanceDBName("DB20", false));
  EXPECT_EQ(db, link.GetOfflineInstanceDB(FALSE));
}

TEST_F(DownloadTest, TheBrowserTakesOnlyADataBlockOfTheBlocksFolder) {
  auto doc = SavedChart("A4.0");
  CBlockLink& link = *doc->GetLink();
  HAUTOBJ other = AUTCreateWithName(AUT_TYPE_OFFLINE_CONTAINER, program, "Other", 0);
  HAUTOBJ foreign = Block(AUT_TYPE_DB, other, 33);
  HAUTOBJ own = DB(34);
  HAUTOBJ chosen = foreign;
  DocApp().browseObject = [&](int type, HAUTOBJ container, bool) {
    EXPECT_EQ(AUT_TYPE_DB, type);
    EXPECT_EQ(AUTGetObjectID(blocks), AUTGetObjectID(container));
    return chosen;
  };
  boxes.clear();
  EXPECT_EQ(nullptr, link.BrowseInstanceDB(TRUE));
  EXPECT_TRUE(Shown(1066));
  EXPECT_EQ(kInstanceDb, link.GetDBNumber());
  chosen = own;
  EXPECT_NE(nullptr, link.BrowseInstanceDB(TRUE));
  EXPECT_EQ(34, link.GetDBNumber());
  // The generation dialog takes a valid name only, with a beep between.
  std::vector<std::string> texts = {"DB0", "DB21"};
  int beeps = 0;
  DocApp().beep = [&] { ++beeps; };
  DocApp().askNewInstanceDB = [&](CBlockLink&, UINT title, std::string& text) {
    EXPECT_EQ(50139u, title);
    if (texts.empty()) return false;
    text = texts.front();
    texts.erase(texts.begin());
    return true;
  };
  EXPECT_EQ(kDialogOK, link.RunInstanceDBDialog(50139));
  EXPECT_EQ(1, beeps);
  EXPECT_EQ(21, link.GetDBNumber());
}

}  // namespace download_test

namespace download_test {

TEST_F(DownloadTest, ANewNumberDeletesTheDataBlockGeneratedForANewBlock) {
  auto doc = SavedChart("A4.0");
  HAUTOBJ fb = doc->GetLink()->GetOfflineFB();
  ASSERT_NE(nullptr, fb);
  const int fbId = AUTGetObjectID(fb);
  doc.reset();
  // A link of a block it made, with the data block it generated.
  CBlockLink link(TRUE);
  ASSERT_TRUE(link.Open(AUTOSEnterObjectSet(link.GetWorkingSet(), tk::objbase::FindById(fbId))));
  link.SetDBNumber(kInstanceDb);
  ASSERT_NE(nullptr, link.GetOfflineInstanceDB(TRUE));
  link.SetGeneratedDB(TRUE);
  DocApp().askNewInstanceDB = [](CBlockLink&, UINT, std::string& text) {
    text = "DB21";
    return true;
  };
  EXPECT_EQ(kDialogOK, link.RunInstanceDBDialog(50139));
  EXPECT_EQ(21, link.GetDBNumber());
  link.SetDBNumber(kInstanceDb);
  EXPECT_EQ(nullptr, link.GetOfflineInstanceDB(TRUE)) << "the generated data block is still there";
  // The document's own block is not deleted at the link's close.
  link.ClearCreatedBlock();
}

}  // namespace download_test
