// A scrolling view: its content has a total size in the logical units of a
// mapping mode, shown at a zoom; the window's scroll bars, the wheel and
// drag scrolling move the visible part. OnDraw draws in logical
// coordinates of the whole content; the DC is prepared with the mapping,
// the zoom and the scroll position (OnPrepareDC), also for printing
// (without scroll position).
#pragma once

#include "platform/draw/gdi.h"
#include "platform/ui/view.h"

constexpr short WHEEL_DELTA = 120;

class CScrollView : public CView {
 public:
  // The view's window with both scroll bars (WS_HSCROLL | WS_VSCROLL are added).
  BOOL Create(CWnd* parent, const CRect& rect, DWORD style, UINT id) override;

  // The content: `total` logical units of `mapMode` (MM_TEXT: pixels;
  // MM_LOMETRIC: tenths of a millimetre, y going up; MM_ANISOTROPIC: tenths
  // of a millimetre, y going down, the charts' units: window extent 25400,
  // viewport extent LOGPIXELS x zoom), sizes positive either way; a page and
  // a line step in logical units (empty: a tenth and a hundredth of the
  // total). Other modes are refused (FALSE).
  BOOL SetScrollSizes(int mapMode, CSize total, CSize page = CSize(), CSize line = CSize());
  int GetMapMode() const { return mapMode_; }
  CSize GetTotalSize() const { return total_; }
  // Zoom in percent (100: 1:1, at least 1); the scroll position keeps
  // showing the same logical point at the top left.
  void SetZoom(int percent);
  int GetZoom() const { return zoom_; }

  // The top-left point shown, in logical units (y negative where y goes up).
  CPoint GetScrollPosition() const;
  CPoint GetDeviceScrollPosition() const { return pos_; }
  CSize GetDeviceTotalSize() const;
  CSize GetDeviceLineSize() const { return ToDevice(line_); }
  void ScrollToPosition(POINT logical);
  // Scrolls by `device` pixels within the content; TRUE when it moved.
  // `doScroll` FALSE: only tells whether it would move.
  virtual BOOL OnScrollBy(CSize device, BOOL doScroll = TRUE);
  // Drag scrolling: the step to scroll while a drag or rubber band holds the
  // pointer at `clientPoint`, within `inset` pixels of an edge (one line
  // towards that edge), else none.
  CSize DragScrollStep(CPoint clientPoint, int inset = 11) const;

  // Logical and device points of the view's client area.
  void LogicalToClient(LPPOINT p) const;
  void ClientToLogical(LPPOINT p) const;

  void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnHScroll(UINT code, UINT pos, CWnd* bar) override;
  void OnVScroll(UINT code, UINT pos, CWnd* bar) override;
  // One notch scrolls the lines of SPI_GETWHEELSCROLLLINES vertically
  // (with Shift: horizontally).
  BOOL OnMouseWheel(UINT flags, short delta, CPoint screenPoint) override;

 private:
  // Pixels of one logical unit along x at the current zoom, as a fraction.
  double Scale() const;
  CSize ToDevice(CSize logical) const;
  void UpdateBars();
  void OnScroll(int bar, UINT code, int trackPos);

  int mapMode_ = MM_TEXT;
  CSize total_;
  CSize page_;
  CSize line_;
  int zoom_ = 100;
  CPoint pos_;  // device scroll position
};
