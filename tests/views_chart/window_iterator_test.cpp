// The windows below a window in their walking order: each child followed
// by all its own windows, then its next sibling.
#include "views/chart/window_iterator.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/frame.h"
#include "tests/ui/gui_test.h"

namespace {

TEST(WindowIterator, EachChildComesWithItsWindowsBeforeItsNextSibling) {
  if (!GuiUp()) GTEST_SKIP() << "no display";
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create("windows", CRect(0, 0, 400, 300)));
  // a (with a1, which holds a11, and a2), then b.
  CWnd a, a1, a11, a2, b;
  ASSERT_TRUE(a.Create(&frame, CRect(0, 0, 100, 100), WS_CHILD | WS_VISIBLE, 1));
  ASSERT_TRUE(a1.Create(&a, CRect(0, 0, 50, 50), WS_CHILD | WS_VISIBLE, 2));
  ASSERT_TRUE(a11.Create(&a1, CRect(0, 0, 20, 20), WS_CHILD | WS_VISIBLE, 3));
  ASSERT_TRUE(a2.Create(&a, CRect(50, 0, 100, 50), WS_CHILD | WS_VISIBLE, 4));
  ASSERT_TRUE(b.Create(&frame, CRect(100, 0, 200, 100), WS_CHILD | WS_VISIBLE, 5));
  const std::vector<CWnd*> expected{&a, &a1, &a11, &a2, &b};
  std::vector<CWnd*> walked;
  for (CWnd* window : CWindowIterator(&frame))
    if (window == &a || window == &a1 || window == &a11 || window == &a2 || window == &b)
      walked.push_back(window);
  EXPECT_EQ(walked, expected);
  EXPECT_EQ(a1.GetWindow(GW_HWNDNEXT), &a2);
  EXPECT_EQ(a2.GetWindow(GW_HWNDNEXT), nullptr);
  EXPECT_EQ(a11.GetWindow(GW_CHILD), nullptr);
  EXPECT_TRUE(CWindowIterator(&a11).Windows().empty());
  for (CWnd* w : {&b, &a2, &a11, &a1, &a}) w->DestroyWindow();
  frame.DestroyWindow();
}

}  // namespace
