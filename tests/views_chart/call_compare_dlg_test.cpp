// The block call comparison's dialog on the screen (picture
// call_compare_<state>.png): the old call red and read-only beside the new
// one; a row's actual parameter copied from the old call and pasted into
// the new one by the clipboard, the call changed; the old call refuses a
// paste.
#include "views/dialogs/call_compare_dlg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "model/function_call.h"
#include "platform/resources/language_resources.h"
#include "platform/ui/messages.h"
#include "platform/ui/testing/ui_testing.h"
#include "tests/views_chart/dialog_fixture.h"
#include "tests/views_chart/png_support.h"

namespace {

class CallCompareDlg : public WithDialogResources {
 protected:
  // CALL FB10 with Start, Done and Counter; the values given.
  static void Fill(CFunctionCall& call, const char* start, const char* counter) {
    call.SetTextMember("FB10");
    const char* names[] = {"Start", "Done", "Counter"};
    for (int i = 0; i < 3; ++i) call.AddParam(names[i], i);
    call.SetParamValue(start, 0);
    call.SetParamValue(counter, 2);
  }
  void Shot(CFBAbgleichDlg& dialog, const std::string& state) {
    Pump();
    tk::ui::testing::Image pixels;
    ASSERT_TRUE(tk::ui::testing::PumpUntil([&] {
      pixels = tk::ui::testing::WindowPixels(dialog);
      return pixels.width > 0;
    }));
    SaveArtifactPng(pixels, "call_compare_" + state + ".png");
  }
};

TEST_F(CallCompareDlg, AnActualParameterGoesFromTheOldCallToTheNewOne) {
  CFunctionCall oldCall(nullptr), newCall(nullptr);
  Fill(oldCall, "E0.0", "MW10");
  Fill(newCall, "", "");
  CFBAbgleichDlg dialog(100, &oldCall, &newCall);
  ASSERT_TRUE(dialog.CreateModeless(&frame));
  dialog.ShowWindow(SW_SHOW);
  ASSERT_NE(0u, dialog.OldPane().GetSafeHwnd());
  ASSERT_NE(0u, dialog.NewPane().GetSafeHwnd());
  EXPECT_TRUE(dialog.OldPane().Rows().IsReadOnly());
  Shot(dialog, "opened");

  // Counter of the old call copied, pasted on Counter of the new one.
  dialog.OldPane().Rows().Select(3);
  dialog.OldPane().Copy();
  dialog.NewPane().Rows().Select(3);
  EXPECT_TRUE(dialog.NewPane().Paste());
  EXPECT_EQ("MW10", newCall.GetParam(2)->GetText());
  // The old call takes nothing.
  EXPECT_FALSE(dialog.OldPane().Paste());
  EXPECT_FALSE(dialog.OldPane().Cut());
  EXPECT_EQ("MW10", oldCall.GetParam(2)->GetText());
  // The key Down moves the new call's caret round to its first parameter.
  dialog.NewPane().SetFocus();
  dialog.NewPane().SendMessage(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(1, dialog.NewPane().Rows().GetCaretRow());
  dialog.NewPane().Invalidate();
  Shot(dialog, "pasted");
  dialog.DestroyWindow();
  Pump();
}

}  // namespace
