// The two dialogs of the synchronisation on the screen over the manager:
// their templates, and what each button asks of the manager (pictures
// sync_prepare.png and sync_points.png).
#include "views/frames/sync_dlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/testing/ui_testing.h"
#include "tests/views_chart/dialog_fixture.h"
#include "tests/views_chart/png_support.h"

namespace {

// A document without a block: the manager refuses to start, and every
// call it makes on the document is noted.
class SyncDocDouble : public ISyncDocument {
 public:
  CBlock* GetBlock() override { return nullptr; }
  CCompiler* GetCompiler() override { return nullptr; }
  CTqController* GetController(const std::vector<BYTE>*) override { return nullptr; }
  std::unique_ptr<CInstDBReading> ReadInstanceDB() override { return nullptr; }
  void ShowDialog(bool first) override { calls.push_back(first ? "first" : "second"); }
  void ShowSyncPoints() override { calls.push_back("points"); }
  bool ActivateMarkedSteps() override {
    calls.push_back("activate");
    return true;
  }
  void EndSync() override { calls.push_back("end"); }
  std::vector<std::string> calls;
};

class SyncDialogs : public WithDialogResources {
 protected:
  static void Click(CDialog& dialog, int id) {
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  }
  // The dialog shown and its picture kept.
  void Picture(CDialog& dialog, const std::string& name) {
    dialog.ShowWindow(SW_SHOW);
    Pump();
    tk::ui::testing::Image pixels;
    ASSERT_TRUE(tk::ui::testing::PumpUntil([&] {
      pixels = tk::ui::testing::WindowPixels(dialog);
      return pixels.width > 0;
    }));
    SaveArtifactPng(pixels, name);
  }
  SyncDocDouble doc;
  CSyncManager manager{doc, 0};
};

TEST_F(SyncDialogs, ThePreparingDialogPreparesOrEnds) {
  struct Case {
    int button;
    std::vector<std::string> calls;
    bool cancelled;
  };
  // OK prepares: without a controller the sequencer cannot be made ready,
  // which ends the synchronisation; Cancel ends it at once.
  for (const Case& c : {Case{IDOK, {"end"}, false}, Case{IDCANCEL, {"end"}, true}}) {
    doc.calls.clear();
    CSyncDlg1 dialog(manager);
    ASSERT_TRUE(dialog.Create(&frame));
    EXPECT_EQ("Ablaufkette vorbereiten", dialog.GetWindowText());
    if (c.button == IDOK) {
      ASSERT_NO_FATAL_FAILURE(Picture(dialog, "sync_prepare.png"));
    }
    Click(dialog, c.button);
    EXPECT_EQ(c.calls, doc.calls) << c.button;
    EXPECT_EQ(c.cancelled, dialog.IsCancelled());
    dialog.DestroyWindow();
    Pump();
  }
}

TEST_F(SyncDialogs, TheSecondDialogShowsThePointsAndAppliesTheMarks) {
  CSyncDlg2 dialog(manager);
  ASSERT_TRUE(dialog.Create(&frame));
  EXPECT_EQ("Synchronisationspunkte", dialog.GetWindowText());
  EXPECT_EQ(std::vector<std::string>{"points"}, doc.calls) << "opening shows the points";
  ASSERT_NO_FATAL_FAILURE(Picture(dialog, "sync_points.png"));
  // Refresh reads the instance data block again: without a block it cannot.
  doc.calls.clear();
  Click(dialog, CSyncDlg2::kRefresh);
  EXPECT_TRUE(doc.calls.empty());
  Click(dialog, IDOK);
  EXPECT_EQ(std::vector<std::string>{"activate"}, doc.calls);
  doc.calls.clear();
  Click(dialog, IDCANCEL);
  EXPECT_EQ(std::vector<std::string>{"end"}, doc.calls);
  dialog.DestroyWindow();
  Pump();
}

}  // namespace
