// Rich-edit character formats: applying with a mask, reading a range, and
// the EM_SETCHARFORMAT / EM_GETCHARFORMAT messages of the control.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/ui/char_format.h"
#include "platform/ui/edit.h"
#include "platform/ui/frame.h"
#include "tests/ui/gui_test.h"

namespace {

CHARFORMAT Format(DWORD mask, DWORD effects, LONG height = 0, COLORREF colour = 0, const char* face = "") {
  CHARFORMAT cf;
  cf.dwMask = mask;
  cf.dwEffects = effects;
  cf.yHeight = height;
  cf.crTextColor = colour;
  std::strncpy(cf.szFaceName, face, sizeof cf.szFaceName - 1);
  return cf;
}

TEST(CharFormat, ApplyTakesOnlyWhatTheMaskNames) {
  const CHARFORMAT base = Format(CFM_ALL, CFE_ITALIC | CFE_AUTOCOLOR, 200, 0, "DejaVu Sans");
  struct Case {
    const char* what;
    CHARFORMAT change;
    DWORD effects;
    LONG height;
    COLORREF colour;
    const char* face;
  } cases[] = {
      {"bold on, italic untouched", Format(CFM_BOLD, CFE_BOLD | CFE_UNDERLINE), CFE_ITALIC | CFE_AUTOCOLOR | CFE_BOLD,
       200, 0, "DejaVu Sans"},
      {"italic off", Format(CFM_ITALIC, 0), CFE_AUTOCOLOR, 200, 0, "DejaVu Sans"},
      {"colour ends auto colour", Format(CFM_COLOR, 0, 0, RGB(0, 0, 255)), CFE_ITALIC, 200, RGB(0, 0, 255),
       "DejaVu Sans"},
      {"auto colour without the colour mask stays", Format(CFM_BOLD, 0, 0, RGB(1, 2, 3)), CFE_ITALIC | CFE_AUTOCOLOR,
       200, 0, "DejaVu Sans"},
      {"size and face", Format(CFM_SIZE | CFM_FACE, 0, 320, 0, "DejaVu Serif"), CFE_ITALIC | CFE_AUTOCOLOR, 320, 0,
       "DejaVu Serif"},
      {"empty mask", Format(0, CFE_BOLD, 999, RGB(9, 9, 9), "x"), CFE_ITALIC | CFE_AUTOCOLOR, 200, 0, "DejaVu Sans"},
  };
  for (const Case& c : cases) {
    CHARFORMAT cf = base;
    tk::ui::ApplyCharFormat(cf, c.change);
    EXPECT_EQ(cf.dwEffects, c.effects) << c.what;
    EXPECT_EQ(cf.yHeight, c.height) << c.what;
    EXPECT_EQ(cf.crTextColor, c.colour) << c.what;
    EXPECT_STREQ(cf.szFaceName, c.face) << c.what;
  }
}

TEST(CharFormat, RangeKeepsOnlySharedFieldsInTheMask) {
  const CHARFORMAT a = Format(CFM_ALL, CFE_BOLD, 200, RGB(255, 0, 0), "DejaVu Sans");
  struct Case {
    const char* what;
    CHARFORMAT b;
    DWORD lost;
  } cases[] = {
      {"same", a, 0},
      {"bold differs", Format(CFM_ALL, 0, 200, RGB(255, 0, 0), "DejaVu Sans"), CFM_BOLD},
      {"colour differs", Format(CFM_ALL, CFE_BOLD, 200, RGB(0, 255, 0), "DejaVu Sans"), CFM_COLOR},
      {"auto colour against a colour", Format(CFM_ALL, CFE_BOLD | CFE_AUTOCOLOR, 200, RGB(255, 0, 0), "DejaVu Sans"),
       CFM_COLOR},
      {"size and face differ", Format(CFM_ALL, CFE_BOLD, 240, RGB(255, 0, 0), "DejaVu Serif"), CFM_SIZE | CFM_FACE},
      {"unknown in the next", Format(CFM_ALL & ~CFM_ITALIC, CFE_BOLD, 200, RGB(255, 0, 0), "DejaVu Sans"), CFM_ITALIC},
  };
  for (const Case& c : cases) {
    CHARFORMAT range = a;
    tk::ui::MergeCharFormat(range, c.b);
    EXPECT_EQ(range.dwMask, CFM_ALL & ~c.lost) << c.what;
  }
}

TEST(CharFormat, RichEditAppliesAndReportsFormats) {
  if (!GuiUp()) GTEST_SKIP() << "no display";
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create("rich", CRect(0, 0, 400, 300)));
  CRichEditCtrl edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | CEdit::ES_MULTILINE, CRect(0, 0, 300, 200), &frame, 10));
  edit.SetText("Schritt S1");

  // The default format: the whole control.
  CHARFORMAT def = Format(CFM_FACE | CFM_SIZE | CFM_COLOR, 0, 240, RGB(0, 0, 128), "DejaVu Sans");
  ASSERT_TRUE(edit.SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&def)));
  CHARFORMAT got;
  EXPECT_EQ(edit.SendMessage(EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&got)), static_cast<LRESULT>(CFM_ALL));
  EXPECT_EQ(got.yHeight, 240);
  EXPECT_EQ(got.crTextColor, RGB(0, 0, 128));
  EXPECT_EQ(got.dwEffects & CFE_AUTOCOLOR, 0u);
  EXPECT_STREQ(got.szFaceName, "DejaVu Sans");

  // "S1" bold and red; a selection over both parts shares size and face only.
  edit.SetSel(8, 10);
  CHARFORMAT bold = Format(CFM_BOLD | CFM_COLOR, CFE_BOLD, 0, RGB(255, 0, 0));
  ASSERT_TRUE(edit.SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&bold)));
  CHARFORMAT sel;
  const DWORD mask = static_cast<DWORD>(edit.SendMessage(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&sel)));
  EXPECT_TRUE(mask & CFM_BOLD);
  EXPECT_TRUE(sel.dwEffects & CFE_BOLD);
  EXPECT_TRUE(mask & CFM_COLOR);
  EXPECT_EQ(sel.crTextColor, RGB(255, 0, 0));

  edit.SetSel(6, 10);
  const DWORD mixed = edit.GetSelectionCharFormat(sel);
  EXPECT_FALSE(mixed & CFM_BOLD);
  EXPECT_FALSE(mixed & CFM_COLOR);
  EXPECT_TRUE(mixed & CFM_SIZE);
  EXPECT_EQ(sel.yHeight, 240);

  edit.SetSel(0, 3);
  edit.GetSelectionCharFormat(sel);
  EXPECT_FALSE(sel.dwEffects & CFE_BOLD);
  EXPECT_EQ(sel.crTextColor, RGB(0, 0, 128));

  // SCF_ALL: every character, keeping their own bold and colour.
  CHARFORMAT italic = Format(CFM_ITALIC, CFE_ITALIC);
  ASSERT_TRUE(edit.SendMessage(EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&italic)));
  edit.SetSel(0, -1);
  const DWORD all = edit.GetSelectionCharFormat(sel);
  EXPECT_TRUE(all & CFM_ITALIC);
  EXPECT_TRUE(sel.dwEffects & CFE_ITALIC);
  EXPECT_FALSE(all & CFM_BOLD);

  // An empty selection formats what is typed next.
  edit.SetSel(10, 10);
  CHARFORMAT green = Format(CFM_COLOR | CFM_BOLD, 0, 0, RGB(0, 128, 0));
  ASSERT_TRUE(edit.SetSelectionCharFormat(green));
  edit.ReplaceSel("!");
  edit.SetSel(10, 11);
  edit.GetSelectionCharFormat(sel);
  EXPECT_EQ(sel.crTextColor, RGB(0, 128, 0));
  EXPECT_FALSE(sel.dwEffects & CFE_BOLD);
  EXPECT_TRUE(sel.dwEffects & CFE_ITALIC);  // the rest comes from the character before

  CHARFORMAT tooSmall = bold;
  tooSmall.cbSize = 8;  // a record of another layout is refused
  EXPECT_FALSE(edit.SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&tooSmall)));
  EXPECT_FALSE(edit.SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, 0));
  frame.DestroyWindow();
}

}  // namespace
