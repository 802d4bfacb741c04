// The toolkit start-up the windowed tests share: it runs once per program,
// without its main loop; the tests pump events themselves.
#pragma once

#include <gtest/gtest.h>

#include "platform/ui/frame.h"
#include "platform/ui/testing/ui_testing.h"

inline bool GuiUp() { return tk::ui::testing::ToolkitUp(); }
inline void Pump() { tk::ui::testing::Pump(); }

// A shown top-level frame for the windows of a test, gone after it.
class WithFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GuiUp()) GTEST_SKIP() << "no display";
    ASSERT_TRUE(frame.Create("test", CRect(0, 0, 500, 400)));
    frame.ShowWindow(SW_SHOW);
    Pump();
  }
  void TearDown() override {
    frame.DestroyWindow();
    Pump();
  }
  CFrameWnd frame;
};
