// Mini frames: owned floating frames with one client window.
#include <gtest/gtest.h>


#include "platform/ui/mini_frame.h"
#include "tests/ui/gui_test.h"

namespace {

class Palette : public CMiniFrameWnd {
 public:
  void OnMove(int x, int y) override { moves.emplace_back(x, y); }
  std::vector<std::pair<int, int>> moves;
};

TEST(MiniFrame, FloatsOverItsOwnerWithItsClientFillingIt) {
  if (!GuiUp()) GTEST_SKIP() << "no display";
  CFrameWnd owner;
  ASSERT_TRUE(owner.Create("owner", CRect(0, 0, 500, 400)));
  owner.ShowWindow(SW_SHOW);

  const struct {
    const char* what;
    DWORD style;
    bool caption, resizable, shown;
  } cases[] = {
      {"drop-down palette", WS_POPUP | WS_DLGFRAME | FWS_SNAPTOBARS | MFS_SYNCACTIVE, false, false, false},
      {"undo list", WS_POPUP | MFS_SYNCACTIVE | MFS_4THICKFRAME | MFS_MOVEFRAME, false, true, false},
      {"tool window", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, true, false, true},
  };
  for (const auto& c : cases) {
    Palette mini;
    ASSERT_TRUE(mini.CreateEx(&owner, "Ansicht", c.style, CRect(10, 10, 300, 200))) << c.what;
    EXPECT_FALSE(mini.CreateEx(&owner, "again", c.style, CRect(10, 10, 300, 200)));
    const tk::ui::testing::TopLevelInfo f = tk::ui::testing::TopLevel(mini);
    EXPECT_EQ(f.owner, owner.m_hWnd) << c.what;
    EXPECT_EQ(f.caption, c.caption) << c.what;
    EXPECT_EQ(f.resizable, c.resizable) << c.what;
    EXPECT_EQ(f.shown, c.shown) << c.what;
    EXPECT_EQ(mini.GetOwner(), &owner);
    mini.DestroyWindow();
  }

  Palette mini;
  ASSERT_TRUE(mini.CreateEx(&owner, "Rückgängig", WS_POPUP | MFS_SYNCACTIVE, CRect(10, 10, 300, 200)));
  CWnd list;
  ASSERT_TRUE(list.Create(&mini, CRect(0, 0, 20, 20), WS_CHILD | WS_VISIBLE, 32890));
  mini.SetClientWindow(&list);
  ASSERT_TRUE(mini.SetWindowPos(40, 50, 220, 120, SWP_SHOWWINDOW | SWP_NOACTIVATE));
  Pump();
  EXPECT_TRUE(mini.IsWindowVisible());
  CRect client, inner;
  mini.GetClientRect(&client);
  list.GetClientRect(&inner);
  EXPECT_EQ(inner.Width(), client.Width());
  EXPECT_EQ(inner.Height(), client.Height());
  ASSERT_TRUE(mini.SetWindowPos(0, 0, 300, 150, SWP_NOMOVE | SWP_NOZORDER));
  Pump();
  list.GetClientRect(&inner);
  mini.GetClientRect(&client);
  EXPECT_EQ(inner.Width(), client.Width());
  CRect outer;
  mini.GetWindowRect(&outer);
  EXPECT_EQ(outer.Width(), 300);
  ASSERT_TRUE(mini.SetWindowPos(0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW));
  EXPECT_FALSE(mini.IsWindowVisible());
  mini.DestroyWindow();
  owner.DestroyWindow();
}

}  // namespace
