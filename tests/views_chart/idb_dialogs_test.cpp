// The instance data block's dialogs on the screen: their texts from the
// block link, the browse button taking the chosen data block's number, the
// generation dialog's title, and the download dialog's controls following
// its instance data block check (picture idb_download.png).
#include "views/dialogs/idb_dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/resources/language_resources.h"
#include "platform/ui/messages.h"
#include "platform/ui/testing/ui_testing.h"
#include "tests/views_chart/dialog_fixture.h"
#include "tests/views_chart/png_support.h"

namespace {

// The dialogs run over a link double that answers with fixed block numbers and records how it was
// asked to browse. A test opens a dialog modelessly on the frame, sends it button notifications as
// if clicked, and compares control texts, enabled states and the link's record. The double is
// declared before the dialog in every test, so it outlives the dialog that refers to it.
class LinkDouble : public IInstanceDBLink {
 public:
  WORD GetFBNumber() override { return 12; }
  WORD GetDBNumber() override { return db; }
  bool Browse(bool newName) override {
    asked.push_back(newName);
    // 77 differs from the DB12 the dialogs open with, so a text of DB77 can only come from the
    // number asked for again after browsing.
    db = 77;
    return true;
  }
  WORD db = 0;
  std::vector<bool> asked;
};

class IdbDialogs : public WithDialogResources {
 protected:
  static void Click(CDialog& dialog, int id) {
    // SendMessage returns after the handler has run, so results can be checked on the next line.
    // The notification alone does not toggle a check box; a test sets the check itself first.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  }
};

TEST_F(IdbDialogs, TheStatusStartDialogShowsTheBlockAndTakesTheBrowsedDataBlock) {
  LinkDouble link;
  CStatusStartDlg dialog(link, "DB12");
  ASSERT_TRUE(dialog.CreateModeless(&frame));
  Pump();
  EXPECT_EQ("FB12", dialog.GetDlgItemText(CInstanceDBDialog::kFB));
  EXPECT_EQ("DB12", dialog.GetDlgItemText(CInstanceDBDialog::kDB));
  Click(dialog, CInstanceDBDialog::kBrowse);
  // One entry means the link was asked once, and false that no new name was wanted; the generation
  // dialog asks with true.
  EXPECT_EQ(std::vector<bool>{false}, link.asked);
  EXPECT_EQ("DB77", dialog.GetDlgItemText(CInstanceDBDialog::kDB));
  EXPECT_EQ("DB77", dialog.GetDBText());
  dialog.DestroyWindow();
  Pump();
}

TEST_F(IdbDialogs, TheGenerationDialogBrowsesForANewNameUnderItsTitle) {
  LinkDouble link;
  CIDBGen dialog(link, "DB12", 50139);
  ASSERT_TRUE(dialog.CreateModeless(&frame));
  Pump();
  EXPECT_EQ("Nummer des Instanz-Datenbausteins", dialog.GetWindowText());
  Click(dialog, CInstanceDBDialog::kBrowse);
  EXPECT_EQ(std::vector<bool>{true}, link.asked);
  dialog.DestroyWindow();
  Pump();
}

TEST_F(IdbDialogs, TheDownloadDialogFollowsItsInstanceDataBlockCheck) {
  LinkDouble link;
  link.db = 20;
  CDownLoad dialog(link, "DB20", true, true, true, 72, true);
  ASSERT_TRUE(dialog.CreateModeless(&frame));
  dialog.ShowWindow(SW_SHOW);
  Pump();
  EXPECT_EQ(1u, dialog.IsDlgButtonChecked(CDownLoad::kDownloadDB));
  EXPECT_EQ(1u, dialog.IsDlgButtonChecked(CDownLoad::kReset));
  EXPECT_EQ(1u, dialog.IsDlgButtonChecked(CDownLoad::kFunction));
  EXPECT_EQ("FC72", dialog.GetDlgItemText(CDownLoad::kFunctionText));
  tk::ui::testing::Image pixels;
  // The picture is polled for, because the window's pixels may not be there right after it is
  // shown.
  ASSERT_TRUE(tk::ui::testing::PumpUntil([&] {
    pixels = tk::ui::testing::WindowPixels(dialog);
    return pixels.width > 0;
  }));
  SaveArtifactPng(pixels, "idb_download.png");

  // Off: the data block's text, the browse button and the reset go.
  dialog.CheckDlgButton(CDownLoad::kDownloadDB, 0);
  // The check was changed by CheckDlgButton, which sends no click notification, so the dialog
  // adjusts its other controls only on this click.
  Click(dialog, CDownLoad::kDownloadDB);
  EXPECT_FALSE(dialog.IsDlgItemEnabled(CInstanceDBDialog::kDB));
  EXPECT_FALSE(dialog.IsDlgItemEnabled(CInstanceDBDialog::kBrowse));
  EXPECT_FALSE(dialog.IsDlgItemEnabled(CDownLoad::kReset));
  EXPECT_EQ(0u, dialog.IsDlgButtonChecked(CDownLoad::kReset));
  // On again: they come back, the reset checked.
  dialog.CheckDlgButton(CDownLoad::kDownloadDB, 1);
  Click(dialog, CDownLoad::kDownloadDB);
  EXPECT_TRUE(dialog.IsDlgItemEnabled(CInstanceDBDialog::kDB));
  EXPECT_TRUE(dialog.IsDlgItemEnabled(CDownLoad::kReset));
  EXPECT_EQ(1u, dialog.IsDlgButtonChecked(CDownLoad::kReset));
  // UpdateData(TRUE) carries the control states into the dialog before its three answers are read.
  dialog.UpdateData(TRUE);
  EXPECT_TRUE(dialog.DownloadDB());
  EXPECT_TRUE(dialog.ResetSequencer());
  EXPECT_TRUE(dialog.DownloadFunction());
  dialog.DestroyWindow();
  Pump();
}

TEST_F(IdbDialogs, WithoutAnFCTheFunctionControlsAreOff) {
  LinkDouble link;
  // Function number 0 stands for no FC here, where 72 above gave the text FC72. The data block
  // check starts off too, so its dependent controls must be disabled from the opening on, without
  // a click.
  CDownLoad dialog(link, "DB20", false, false, false, 0, false);
  ASSERT_TRUE(dialog.CreateModeless(&frame));
  Pump();
  EXPECT_FALSE(dialog.IsDlgItemEnabled(CDownLoad::kFunction));
  EXPECT_FALSE(dialog.IsDlgItemEnabled(CInstanceDBDialog::kDB));
  EXPECT_FALSE(dialog.IsDlgItemEnabled(CDownLoad::kReset));
  EXPECT_EQ(0u, dialog.IsDlgButtonChecked(CDownLoad::kFunction));
  dialog.DestroyWindow();
  Pump();
}

}  // namespace
