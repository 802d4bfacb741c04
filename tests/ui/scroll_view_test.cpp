// Views that scroll and draw outside painting: a zoomed scroll view moved by
// its bars, the wheel and drag scrolling; tracker lines on a window DC; a
// locked window that paints only once it is unlocked.
#include "platform/ui/scroll_view.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/draw/gdi_objects.h"
#include "platform/draw/targets.h"
#include "platform/ui/frame.h"
#include "platform/ui/tooltip.h"
#include "tests/ui/gui_test.h"

namespace scroll_view_test {

using tk::ui::testing::PumpUntil;

// With TK_UI_PICTURES set, what a window shows goes to a PNG there, for
// people to look at.
void Picture(const tk::ui::testing::Image& pixels, const char* name) {
  const char* dir = std::getenv("TK_UI_PICTURES");
  if (dir == nullptr) return;
  CImageDC image(pixels.width, pixels.height);
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x) image.FillSolidRect(CRect(x, y, x + 1, y + 1), pixels.At(x, y));
  image.WritePng(std::string(dir) + "/" + name);
}

class Views : public WithFrame {};

// A chart-like view in tenths of a millimetre: a frame around the content
// and a marked square at (1000, -1000).
class ChartView : public CScrollView {
 public:
  void OnDraw(CDC* dc) override {
    ++paints;
    dc->Rectangle(0, 0, GetTotalSize().cx, -GetTotalSize().cy);
    CBrush red(RGB(255, 0, 0));
    CBrush* old = dc->SelectObject(&red);
    dc->Rectangle(1000, -1000, 1200, -1200);
    dc->SelectObject(old);
  }
  int paints = 0;
};

// A window with both bars that counts its size messages and paints.
class SizeProbe : public CWnd {
 public:
  void OnSize(UINT, int cx, int cy) override { sizes.push_back(CSize(cx, cy)); }
  void OnPaint() override {
    CPaintDC paint(this);
    ++paints;
  }
  std::vector<CSize> sizes;
  int paints = 0;
};

// A bar shows while its range is larger than its page and gives way
// otherwise, and the client area follows; moving a bar's position leaves
// the window's size alone (no size message on a scroll).
TEST_F(Views, BarsShowByTheirRangeAndAScrollSendsNoSizeMessage) {
  SizeProbe probe;
  ASSERT_TRUE(probe.Create(&frame, CRect(0, 0, 300, 200), WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, 12));
  // A window inside, as a view holds its controls.
  CWnd inside;
  ASSERT_TRUE(inside.Create(&probe, CRect(10, 10, 60, 40), WS_CHILD | WS_VISIBLE, 13));
  Pump();
  CRect whole;
  probe.GetClientRect(&whole);
  auto bars = [&](int horizontalMax, int verticalMax) {
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nPos = 0;
    info.nMax = horizontalMax;
    info.nPage = 100;
    probe.SetScrollInfo(SB_HORZ, &info);
    info.nMax = verticalMax;
    probe.SetScrollInfo(SB_VERT, &info);
    Pump();
    CRect client;
    probe.GetClientRect(&client);
    return client;
  };
  const CRect both = bars(999, 999);
  EXPECT_LT(both.Width(), whole.Width());
  EXPECT_LT(both.Height(), whole.Height());
  const CRect vertical = bars(50, 999);
  EXPECT_EQ(vertical.Height(), whole.Height());
  EXPECT_EQ(vertical.Width(), both.Width());
  const CRect none = bars(50, 50);
  EXPECT_EQ(none, whole);
  bars(999, 999);
  probe.sizes.clear();
  for (int pos : {10, 40, 0, 300}) {
    probe.SetScrollPos(SB_VERT, pos);
    probe.SetScrollPos(SB_HORZ, pos);
    Pump();
    EXPECT_EQ(probe.GetScrollPos(SB_VERT), pos);
  }
  EXPECT_TRUE(probe.sizes.empty()) << probe.sizes.size() << " size messages, the first " << probe.sizes[0].cx
                                   << "x" << probe.sizes[0].cy;
  // Nor is the window around laid out again: the bar's layout stays inside
  // (the toolkit lays out before it paints).
  const tk::ui::testing::ToolkitLayouts around(frame);
  for (int pos : {20, 50, 0, 300}) {
    probe.SetScrollPos(SB_VERT, pos);
    const int painted = probe.paints;
    probe.Invalidate();
    ASSERT_TRUE(PumpUntil([&] { return probe.paints > painted; }));
  }
  EXPECT_EQ(around.Count(), 0);
}

// A window that paints through an image shared with the display: drawn in
// the program, copied to the window's paint.
class UploadProbe : public CWnd {
 public:
  void OnPaint() override {
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    CBitmap picture;
    if (!picture.CreateUploadBitmap(paint.dc(), client.Width(), client.Height())) return;
    cairo_surface_t* s = picture.Surface().get();
    image = cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE &&
            cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24;
    CDC memory;
    if (!memory.CreateCompatibleDC(&paint.dc())) return;
    memory.SelectObject(&picture);
    black = memory.GetPixel(client.Width() / 2, client.Height() / 2) == RGB(0, 0, 0);
    memory.FillSolidRect(CRect(0, 0, client.Width() / 2, client.Height()), RGB(200, 40, 10));
    paint.dc().BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    ++paints;
  }
  int paints = 0;
  bool image = false, black = false;
};

TEST_F(Views, AnImageSharedWithTheDisplayStartsBlackAndShowsWhatIsDrawnInIt) {
  UploadProbe probe;
  ASSERT_TRUE(probe.Create(&frame, CRect(0, 0, 120, 80), WS_CHILD | WS_VISIBLE, 12));
  probe.Invalidate();
  probe.UpdateWindow();
  ASSERT_TRUE(PumpUntil([&] { return probe.paints > 0; }));
  EXPECT_TRUE(probe.image) << "a 24-bit image";
  EXPECT_TRUE(probe.black) << "black as a fresh bitmap";
  tk::ui::testing::Image shown;
  EXPECT_TRUE(PumpUntil([&] {
    shown = tk::ui::testing::WindowPixels(probe);
    return shown.width == 120 && shown.At(30, 40) == RGB(200, 40, 10);
  })) << "the drawn half does not show";
  EXPECT_EQ(shown.At(90, 40), RGB(0, 0, 0));
}

// Held bars keep what is set on them until the last hold ends, and the
// window answers with the new position meanwhile.
TEST_F(Views, HeldScrollBarsShowTheirPositionOnceReleased) {
  ChartView view;
  ASSERT_TRUE(view.Create(&frame, CRect(0, 0, 300, 200), WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST));
  ASSERT_TRUE(view.SetScrollSizes(MM_TEXT, CSize(600, 2000), CSize(200, 100), CSize(20, 20)));
  Pump();
  view.HoldScrollBars();
  view.HoldScrollBars();
  view.SetScrollPos(SB_VERT, 40);
  view.SetScrollPos(SB_VERT, 60);
  EXPECT_EQ(view.GetScrollPos(SB_VERT), 60);
  EXPECT_EQ(tk::ui::testing::ToolkitScrollPos(view, true), 0);
  view.ReleaseScrollBars();
  EXPECT_EQ(tk::ui::testing::ToolkitScrollPos(view, true), 0) << "an inner hold ended";
  view.ReleaseScrollBars();
  EXPECT_EQ(tk::ui::testing::ToolkitScrollPos(view, true), 60);
  view.ReleaseScrollBars();  // more releases than holds change nothing
  view.SetScrollPos(SB_VERT, 80);
  EXPECT_EQ(tk::ui::testing::ToolkitScrollPos(view, true), 80);
}

TEST_F(Views, ZoomedScrollViewScrolledByBarsWheelAndDrag) {
  ChartView view;
  ASSERT_TRUE(view.Create(&frame, CRect(0, 0, 300, 200), WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST));
  ASSERT_TRUE(view.SetScrollSizes(MM_LOMETRIC, CSize(2000, 3000), CSize(), CSize(100, 100)));
  EXPECT_FALSE(view.SetScrollSizes(MM_ISOTROPIC, CSize(10, 10)));
  view.SetZoom(200);
  Pump();
  // 96 pixels an inch, twice: 20 cm are 1512 pixels, 30 cm 2268, a line of 1 cm 76.
  EXPECT_EQ(view.GetDeviceTotalSize(), CSize(1512, 2268));
  CRect client;
  view.GetClientRect(&client);
  SCROLLINFO bar;
  ASSERT_TRUE(view.GetScrollInfo(SB_VERT, &bar));
  EXPECT_EQ(bar.nMin, 0);
  EXPECT_EQ(bar.nMax, 2267);
  EXPECT_EQ(bar.nPage, static_cast<UINT>(client.Height()));

  struct Step {
    const char* what;
    std::function<void()> act;
    int y;  // device scroll position after it
  } steps[] = {
      {"line down", [&] { tk::ui::testing::ScrollBarEvent(view, true, SB_LINEDOWN); }, 76},
      {"thumb dragged", [&] { tk::ui::testing::ScrollBarEvent(view, true, SB_THUMBTRACK, 500); }, 500},
      {"wheel towards the user", [&] { tk::ui::testing::WheelEvent(view, -1); }, 500 + 3 * 76},
      {"drag at the bottom edge", [&] { view.OnScrollBy(view.DragScrollStep(CPoint(150, client.bottom - 2))); }, 804},
      {"page up", [&] { tk::ui::testing::ScrollBarEvent(view, true, SB_PAGEUP); }, 804 - 227},
      {"bottom", [&] { tk::ui::testing::ScrollBarEvent(view, true, SB_BOTTOM); }, 2268 - client.Height()},
      {"wheel beyond the end", [&] { tk::ui::testing::WheelEvent(view, -1); }, 2268 - client.Height()},
      {"top", [&] { tk::ui::testing::ScrollBarEvent(view, true, SB_TOP); }, 0},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(view.GetDeviceScrollPosition().y, s.y) << s.what;
    EXPECT_EQ(view.GetScrollPos(SB_VERT), s.y) << s.what;
    EXPECT_EQ(tk::ui::testing::ToolkitScrollPos(view, true), s.y) << s.what;
  }
  // Nothing to drag-scroll away from the edges.
  EXPECT_EQ(view.DragScrollStep(CPoint(150, 100)), CSize(0, 0));

  // The view's DC maps logical points where the view says they are.
  view.ScrollToPosition(CPoint(500, -800));
  EXPECT_EQ(view.GetDeviceScrollPosition(), CPoint(378, 605));
  CRecordingDC rec(DeviceInfo{96, 96, 300, 200, DT_RASDISPLAY, false});
  view.OnPrepareDC(&rec);
  CPoint viaDc(1000, -1000), viaView(1000, -1000);
  rec.LPtoDP(&viaDc);
  view.LogicalToClient(&viaView);
  EXPECT_EQ(viaDc, viaView);
  EXPECT_EQ(viaView, CPoint(756 - 378, 756 - 605));
  // Zooming keeps the logical point at the top left.
  const CPoint before = view.GetScrollPosition();
  view.SetZoom(100);
  EXPECT_LE(std::abs(view.GetScrollPosition().x - before.x), 3);
  EXPECT_LE(std::abs(view.GetScrollPosition().y - before.y), 3);
  view.SetZoom(200);
  view.ScrollToPosition(CPoint(900, -900));
  view.Invalidate();
  const int paints = view.paints;
  ASSERT_TRUE(PumpUntil([&] { return view.paints > paints; }));
  // The red square is at client (756 - 680, 756 - 680) = (76, 76).
  const auto pixels = tk::ui::testing::WindowPixels(view);
  ASSERT_GT(pixels.width, 100);
  EXPECT_EQ(pixels.At(100, 100), RGB(255, 0, 0));
  EXPECT_NE(pixels.At(60, 60), RGB(255, 0, 0));
  Picture(pixels, "scroll_view.png");

  // The charts' own units: tenths of a millimetre with y going down.
  ASSERT_TRUE(view.SetScrollSizes(MM_ANISOTROPIC, CSize(2000, 3000), CSize(), CSize(100, 100)));
  view.SetZoom(100);
  view.ScrollToPosition(CPoint(254, 508));
  EXPECT_EQ(view.GetDeviceScrollPosition(), CPoint(96, 192));
  CRecordingDC chart(DeviceInfo{96, 96, 300, 200, DT_RASDISPLAY, false});
  view.OnPrepareDC(&chart);
  CPoint corner(254 + 254, 508 + 254);
  chart.LPtoDP(&corner);
  EXPECT_EQ(corner, CPoint(96, 96));
  view.DestroyWindow();
}

// Draws nothing of its own: a white client area.
class Blank : public CWnd {
 public:
  void OnPaint() override {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc->FillSolidRect(&rc, RGB(255, 255, 255));
    ++paints;
  }
  int paints = 0;
};

TEST_F(Views, TrackerLineDrawnOutsidePainting) {
  Blank wnd;
  ASSERT_TRUE(wnd.Create(&frame, CRect(0, 0, 200, 150), WS_CHILD | WS_VISIBLE, 1));
  ASSERT_TRUE(PumpUntil([&] { return wnd.paints > 0; }));
  {
    CClientDC dc(&wnd);
    EXPECT_EQ(dc->GetDeviceCaps(HORZRES), 200);
    EXPECT_EQ(dc->GetDeviceCaps(VERTRES), 150);
  }
  // A tracker line inverts what is under it; twice it is gone again.
  auto trackerLine = [&wnd] {
    CClientDC dc(&wnd);
    dc->SetROP2(R2_NOT);
    CPen pen(PS_SOLID, 3, RGB(0, 0, 0));
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(100, 0);
    dc->LineTo(100, 150);
    dc->SelectObject(old);
  };
  trackerLine();
  Pump();
  auto pixels = tk::ui::testing::WindowPixels(wnd);
  ASSERT_EQ(pixels.width, 200);
  EXPECT_EQ(pixels.At(100, 75), RGB(0, 0, 0));
  EXPECT_EQ(pixels.At(50, 75), RGB(255, 255, 255));
  Picture(pixels, "tracker.png");
  trackerLine();
  Pump();
  pixels = tk::ui::testing::WindowPixels(wnd);
  EXPECT_EQ(pixels.At(100, 75), RGB(255, 255, 255));
}

TEST_F(Views, LockedWindowPaintsOnceUnlocked) {
  Blank wnd, other;
  ASSERT_TRUE(wnd.Create(&frame, CRect(0, 0, 200, 150), WS_CHILD | WS_VISIBLE, 1));
  ASSERT_TRUE(other.Create(&frame, CRect(200, 0, 300, 150), WS_CHILD | WS_VISIBLE, 2));
  ASSERT_TRUE(PumpUntil([&] { return wnd.paints > 0 && other.paints > 0; }));
  ASSERT_TRUE(wnd.LockWindowUpdate());
  EXPECT_FALSE(other.LockWindowUpdate());  // one window at a time
  const int paints = wnd.paints;
  wnd.Invalidate();
  wnd.UpdateWindow();
  Pump();
  EXPECT_EQ(wnd.paints, paints);
  EXPECT_TRUE(LockWindowUpdate(0));
  EXPECT_TRUE(PumpUntil([&] { return wnd.paints > paints; }));
  EXPECT_TRUE(other.LockWindowUpdate());
  other.UnlockWindowUpdate();
}

}  // namespace scroll_view_test

namespace scroll_view_test {

// A view with two figures that have tips: a fixed one, and one whose text
// the view makes when the tip is shown.
class TipView : public CWnd {
 public:
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override {
    auto* info = reinterpret_cast<NMTTDISPINFO*>(lParam);
    if (info->hdr.code != TTN_NEEDTEXT) return FALSE;
    ++asked;
    info->text = "S" + std::to_string(asked) + " (id " + std::to_string(info->hdr.idFrom) + ")";
    *result = 0;
    return TRUE;
  }
  void OnMouseMove(UINT flags, CPoint p) override {
    MSG msg{m_hWnd, WM_MOUSEMOVE, flags, MAKELPARAM(p.x, p.y)};
    tips.RelayEvent(&msg);
  }
  CToolTipCtrl tips;
  int asked = 0;
};

TEST_F(Views, TooltipToolsWithRectanglesAndTextAskedWhenShown) {
  TipView view;
  ASSERT_TRUE(view.Create(&frame, CRect(0, 0, 300, 200), WS_CHILD | WS_VISIBLE, 1));
  ASSERT_TRUE(view.tips.Create(&view));
  const CRect fixed(10, 10, 60, 40), asked(100, 10, 160, 40);
  ASSERT_TRUE(view.tips.AddTool(&view, "Transition T1", &fixed, 1));
  ASSERT_TRUE(view.tips.AddTool(&view, LPSTR_TEXTCALLBACK, &asked, 2));
  EXPECT_EQ(view.tips.GetToolCount(), 2);
  auto move = [&](int x, int y) { view.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); };
  const struct {
    const char* what;
    CPoint at;
    std::string shown;
    int asked;
  } cases[] = {
      {"outside every tool", {200, 100}, "", 0},
      {"into the fixed tool", {20, 20}, "Transition T1", 0},
      {"within it", {30, 25}, "Transition T1", 0},
      {"into the asking tool", {120, 20}, "S1 (id 2)", 1},
      {"within it: not asked again", {130, 30}, "S1 (id 2)", 1},
      {"out", {200, 100}, "", 1},
      {"in again: asked again", {120, 20}, "S2 (id 2)", 2},
  };
  for (const auto& c : cases) {
    move(c.at.x, c.at.y);
    EXPECT_EQ(view.tips.GetShownText(), c.shown) << c.what;
    EXPECT_EQ(tk::ui::testing::WindowToolTip(view), c.shown) << c.what;
    EXPECT_EQ(view.asked, c.asked) << c.what;
  }
  HWND hwnd = 0;
  UINT_PTR id = 0;
  ASSERT_TRUE(view.tips.GetShownTool(&hwnd, &id));
  EXPECT_EQ(hwnd, view.m_hWnd);
  EXPECT_EQ(id, 2u);
  // A click takes the tip away; a moved rectangle and a new text count.
  MSG click{view.m_hWnd, WM_LBUTTONDOWN, 0, MAKELPARAM(120, 20)};
  view.tips.RelayEvent(&click);
  EXPECT_EQ(tk::ui::testing::WindowToolTip(view), "");
  const CRect moved(200, 150, 250, 190);
  view.tips.SetToolRect(&view, 1, &moved);
  view.tips.UpdateTipText("Transition T7", &view, 1);
  move(20, 20);
  EXPECT_EQ(view.tips.GetShownText(), "");
  move(210, 160);
  EXPECT_EQ(view.tips.GetShownText(), "Transition T7");
  view.tips.Activate(FALSE);
  EXPECT_EQ(tk::ui::testing::WindowToolTip(view), "");
  move(120, 20);
  EXPECT_EQ(view.tips.GetShownText(), "");
  view.tips.Activate(TRUE);
  view.tips.DelTool(&view, 2);
  move(120, 20);
  EXPECT_EQ(view.tips.GetShownText(), "");
  EXPECT_EQ(view.tips.GetToolCount(), 1);
}

}  // namespace scroll_view_test
