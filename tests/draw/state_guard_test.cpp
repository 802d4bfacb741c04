// CDCStateGuard: whatever a callee does to a DC it was handed, the caller
// finds the DC as it was once the guard's scope is left.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/draw/draw_test_util.h"

namespace {

// Everything a drawing callee could leave changed.
struct DcState {
  CPen* pen;
  CBrush* brush;
  CFont* font;
  int mapMode;
  CPoint windowOrg, viewportOrg;
  CSize windowExt, viewportExt;
  COLORREF text, back;
  int bkMode, rop, polyFill;
  UINT align;
  CRect clip;
  int clipKind;

  static DcState Of(CDC& dc) {
    DcState s{dc.GetCurrentPen(), dc.GetCurrentBrush(), dc.GetCurrentFont(), dc.GetMapMode(), dc.GetWindowOrg(),
              dc.GetViewportOrg(), dc.GetWindowExt(), dc.GetViewportExt(), dc.GetTextColor(), dc.GetBkColor(),
              dc.GetBkMode(), dc.GetROP2(), dc.GetPolyFillMode(), dc.GetTextAlign(), CRect(), 0};
    s.clipKind = dc.GetClipBox(&s.clip);
    return s;
  }
  bool operator==(const DcState&) const = default;
};

// What a careless callee does: selects its own objects, changes the mapping,
// the colours and the clip, and saves a level it never restores.
void Scribble(CDC& dc, CPen& pen, CBrush& brush, CFont& font) {
  dc.SelectObject(&pen);
  dc.SelectObject(&brush);
  dc.SelectObject(&font);
  dc.SetMapMode(MM_ANISOTROPIC);
  dc.SetWindowExt(25400, 25400);
  dc.SetViewportExt(96, 96);
  dc.SetViewportOrg(13, 17);
  dc.SetWindowOrg(5, 7);
  dc.SetTextColor(RGB(1, 2, 3));
  dc.SetBkColor(RGB(4, 5, 6));
  dc.SetBkMode(TRANSPARENT);
  dc.SetROP2(R2_NOT);
  dc.SetPolyFillMode(WINDING);
  dc.SetTextAlign(TA_BASELINE | TA_CENTER);
  dc.IntersectClipRect(0, 0, 40, 40);
  dc.SaveDC();
  dc.ExcludeClipRect(0, 0, 10, 10);
  dc.Rectangle(0, 0, 30, 30);
}

class StateGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    drawtest::MakeFont(callerFont, 12);
    dc.SelectObject(&callerPen);
    dc.SelectObject(&callerBrush);
    dc.SelectObject(&callerFont);
    dc.SetMapMode(MM_LOMETRIC);
    dc.SetViewportOrg(0, 200);
    dc.SetTextColor(RGB(200, 0, 0));
    dc.SetBkColor(RGB(0, 0, 200));
    dc.IntersectClipRect(0, -400, 800, 0);
    before = DcState::Of(dc);
    drawtest::MakeFont(calleeFont, 30);
  }

  CImageDC dc{200, 200};
  CPen callerPen{PS_DASH, 3, RGB(0, 128, 0)};
  CBrush callerBrush{RGB(10, 20, 30)};
  CFont callerFont;
  CPen calleePen{PS_SOLID, 9, RGB(255, 0, 255)};
  CBrush calleeBrush{RGB(90, 90, 90)};
  CFont calleeFont;
  DcState before{};
};

TEST_F(StateGuard, EverythingACalleeChangesComesBack) {
  {
    CDCStateGuard guard(dc);
    Scribble(dc, calleePen, calleeBrush, calleeFont);
    ASSERT_FALSE(DcState::Of(dc) == before);  // the callee really changed it
  }
  EXPECT_TRUE(DcState::Of(dc) == before);
  EXPECT_EQ(dc.GetCurrentPen(), &callerPen);
  EXPECT_EQ(dc.GetCurrentBrush(), &callerBrush);
  EXPECT_EQ(dc.GetCurrentFont(), &callerFont);
  EXPECT_EQ(dc.GetMapMode(), MM_LOMETRIC);
  // the level the callee left open went with the guard's: the next save is level 1 again
  EXPECT_EQ(dc.SaveDC(), 1);
}

TEST_F(StateGuard, RestoresWhenTheCalleeThrowsAndWhenGuardsNest) {
  EXPECT_THROW(
      {
        CDCStateGuard guard(dc);
        Scribble(dc, calleePen, calleeBrush, calleeFont);
        throw std::runtime_error("drawing failed");
      },
      std::runtime_error);
  EXPECT_TRUE(DcState::Of(dc) == before);

  {
    CDCStateGuard outer(dc);
    dc.SetTextColor(RGB(9, 9, 9));
    const DcState middle = DcState::Of(dc);
    {
      CDCStateGuard inner(dc);
      Scribble(dc, calleePen, calleeBrush, calleeFont);
    }
    EXPECT_TRUE(DcState::Of(dc) == middle);
  }
  EXPECT_TRUE(DcState::Of(dc) == before);
}

TEST_F(StateGuard, DrawingAfterTheScopeUsesTheCallersObjects) {
  CRecordingDC rec;
  rec.SelectObject(&callerPen);
  rec.SetTextColor(RGB(200, 0, 0));
  rec.MoveTo(0, 0);
  rec.LineTo(10, 0);
  {
    CDCStateGuard guard(rec);
    Scribble(rec, calleePen, calleeBrush, calleeFont);
  }
  rec.MoveTo(0, 5);
  rec.LineTo(10, 5);
  // the last pen record before the last line is the caller's pen again,
  // and that line is not clipped away by the callee's clip
  const auto& log = rec.Records();
  const DrawRecord* lastPen = nullptr;
  const DrawRecord* firstPen = nullptr;
  const DrawRecord* lastClip = nullptr;
  for (const DrawRecord& r : log) {
    if (r.op == "pen") {
      if (firstPen == nullptr) firstPen = &r;
      lastPen = &r;
    }
    if (r.op == "clip") lastClip = &r;
  }
  ASSERT_NE(firstPen, nullptr);
  ASSERT_NE(lastPen, nullptr);
  EXPECT_EQ(lastPen->args, firstPen->args);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().op, "line");
  ASSERT_NE(lastClip, nullptr);
  EXPECT_EQ(lastClip->args, std::vector<long>{0}) << lastClip->ToString();
}

}  // namespace
