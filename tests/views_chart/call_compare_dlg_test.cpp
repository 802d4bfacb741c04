// The block call comparison's dialog on the screen (picture
// call_compare_<state>.png): the old call red and read-only beside the new
// one; a row's actual parameter copied from the old call and pasted into
// the new one by the clipboard, the call changed; the old call refuses a
// paste.
#include "views/dialogs/call_compare_dlg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "model/function_call.h"
#include "platform/resources/language_resources.h"
#include "platform/ui/messages.h"
#include "platform/ui/registered_names.h"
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

// A row dragged from the old call onto a row of the new one copies its
// actual parameter; the old call takes no drop, nor does a row of the new
// one without a transfer block. The pointer over a parameter row shows its
// section and type as the pane's tip; beyond the longest line none.
TEST_F(CallCompareDlg, RowsAreDroppedOntoTheNewCallAndThePointerShowsTheirType) {
  CFunctionCall oldCall(nullptr), newCall(nullptr);
  Fill(oldCall, "E0.0", "MW10");
  Fill(newCall, "", "");
  oldCall.GetParam(2)->SetSection("IN");
  oldCall.GetParam(2)->SetDataType("INT");
  oldCall.GetParam(0)->SetSection("IN");
  oldCall.GetParam(0)->SetDataType("BOOL");
  CFBAbgleichDlg dialog(100, &oldCall, &newCall);
  ASSERT_TRUE(dialog.CreateModeless(&frame));
  dialog.ShowWindow(SW_SHOW);
  Pump();
  const CRect extent = dialog.OldPane().GetExtent();
  const int line = extent.Height() / 5;  // CALL, three parameters and one empty line
  const CPoint counter(60, 3 * line + line / 2);

  dialog.OldPane().Rows().Select(3);
  COleDataObject dragged;
  const UINT format = RegisterClipboardFormat(kCallTransferFormat);
  dragged.SetOffered(format);
  dragged.SetData(format, dialog.OldPane().CaretTransfer());
  EXPECT_EQ(DROPEFFECT_NONE, dialog.OldPane().DragOver(dragged, counter)) << "the old call is read-only";
  EXPECT_EQ(DROPEFFECT_COPY, dialog.NewPane().DragOver(dragged, counter));
  EXPECT_EQ(3, dialog.NewPane().Rows().GetCaretRow()) << "the row under the pointer is selected";
  EXPECT_TRUE(dialog.NewPane().Drop(dragged, counter));
  EXPECT_EQ("MW10", newCall.GetParam(2)->GetText());
  EXPECT_FALSE(dialog.OldPane().Drop(dragged, counter));
  COleDataObject text;
  text.SetOffered(CF_TEXT);
  text.SetData(CF_TEXT, {'x', 0});
  EXPECT_EQ(DROPEFFECT_NONE, dialog.NewPane().DragOver(text, counter));

  dialog.OldPane().SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(counter.x, counter.y));
  EXPECT_EQ("IN:INT", dialog.OldPane().GetHoverText());
  dialog.OldPane().SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(60, line + line / 2));
  EXPECT_EQ("IN:BOOL", dialog.OldPane().GetHoverText());
  dialog.OldPane().SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(extent.Width() + 200, 2 * line + line / 2));
  EXPECT_EQ("", dialog.OldPane().GetHoverText()) << "beyond the longest line";
  EXPECT_EQ(2, dialog.ToolTips().GetToolCount());
  dialog.DestroyWindow();
  Pump();
}

// The pane's context menu offers what the caret row, the pane and the
// clipboard allow; a call longer than the pane gets its scroll bar, which
// moves the lines.
TEST_F(CallCompareDlg, ThePanesMenuAndBarsFollowTheirState) {
  CFunctionCall oldCall(nullptr), newCall(nullptr);
  Fill(oldCall, "E0.0", "MW10");
  Fill(newCall, "", "");
  for (int i = 3; i < 40; ++i) newCall.AddParam("P" + std::to_string(i), i);
  CFBAbgleichDlg dialog(100, &oldCall, &newCall);
  ASSERT_TRUE(dialog.CreateModeless(&frame));
  dialog.ShowWindow(SW_SHOW);
  Pump();
  auto items = [](CAwlAbgleichCtrl& pane) {
    CMenu menu;
    std::vector<UINT> ids;
    if (!pane.BuildContextMenu(menu)) return ids;
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) ids.push_back(menu.GetMenuItemID(i));
    return ids;
  };
  constexpr UINT kCut = 57635, kCopy = 57634, kPaste = 57637, kDelete = 32783;
  EXPECT_TRUE(items(dialog.NewPane()).empty()) << "no row, no item";
  dialog.OldPane().Rows().Select(1);
  EXPECT_EQ(std::vector<UINT>{kCopy}, items(dialog.OldPane())) << "read-only: copy alone";
  ASSERT_TRUE(dialog.OldPane().RunCommand(kCopy));
  dialog.NewPane().Rows().Select(1);
  EXPECT_EQ((std::vector<UINT>{kCut, kCopy, kPaste, 0, kDelete}), items(dialog.NewPane()));
  EXPECT_TRUE(dialog.NewPane().RunCommand(kPaste));
  EXPECT_EQ("E0.0", newCall.GetParam(0)->GetText());
  EXPECT_TRUE(dialog.NewPane().RunCommand(kDelete));
  EXPECT_EQ("", newCall.GetParam(0)->GetText());

  // 41 rows do not fit: the new pane scrolls, the old one does not.
  dialog.NewPane().Rows().Select(-1);
  SCROLLINFO info;
  ASSERT_TRUE(dialog.NewPane().GetScrollInfo(SB_VERT, &info));
  EXPECT_GT(info.nMax, static_cast<int>(info.nPage));
  dialog.NewPane().SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_LT(dialog.NewPane().GetOffset().y, 0);
  EXPECT_EQ(0, dialog.OldPane().GetOffset().y);
  dialog.NewPane().Invalidate();
  dialog.NewPane().UpdateWindow();
  Pump();
  EXPECT_LT(dialog.NewPane().GetOffset().y, 0) << "the pane scrolled back";
  Shot(dialog, "scrolled");
  dialog.DestroyWindow();
  Pump();
}

}  // namespace
