// The chart view's coordinates: zoom, scroll position and the mapping
// between layout units (1/100 cm at 100 %, y down) and the window's pixels.
// One unit is pixels-per-cm x zoom / 10000 pixels. The zoom is cut where the
// drawing system's coordinate limits would be passed: device sizes stay
// within 65535 pixels, extents within 32767, and the visible area within
// 32767 units.
#pragma once

#include <climits>
#include <string>

#include "platform/base/geometry.h"
#include "platform/base/types.h"
#include "views/chart_core/chart_window.h"

class CDC;

class CChartCoordinates {
 public:
  static constexpr int kUnitsPerCm = 100;
  static constexpr int kWindowExtent = kUnitsPerCm * 100;
  static constexpr int kMaxZoom = 1000;
  static constexpr int kMaxDevice = 65535;
  static constexpr int kMaxExtent = 32767;

  explicit CChartCoordinates(IChartWindow& window) : m_window(window) {}

  // Measures the screen's resolution again from the window.
  void MeasureDevice();
  CSize GetPixelsPerCm() const { return m_ppcm; }
  void SetPixelsPerCm(CSize ppcm) { m_ppcm = ppcm; }

  int GetZoom() const { return m_zoom; }
  // The lowest zoom (the drawing setting MinZoom, at least 1) and the highest.
  void SetMinZoomSetting(int setting) { m_minZoom = setting < 1 ? 1 : setting; }
  int GetMinZoom() const { return m_minZoom; }
  int GetMaxZoom() const { return m_maxZoom; }
  // A lower highest zoom (the overview panes' settings), 1..kMaxZoom.
  void SetMaxZoomSetting(int setting) {
    m_maxZoom = setting < 1 ? 1 : setting > kMaxZoom ? kMaxZoom : setting;
  }
  int GetUpperBound() const { return m_upperBound; }
  int GetLowerBound() const { return m_lowerBound; }

  // The layout's extent in units (without the margins) and whether a
  // layout exists at all.
  void SetLayout(bool exists, CSize extent) {
    m_hasLayout = exists;
    m_layout = extent;
  }
  CSize GetLayoutSize() const { return m_layout; }
  CSize GetMargins() const { return m_margins; }
  // The layout with both margins, in units.
  CSize GetTotalUnits() const {
    return CSize(m_layout.cx + 2 * m_margins.cx, m_layout.cy + 2 * m_margins.cy);
  }
  // The layout with both margins in pixels at the current zoom.
  CSize GetDeviceSize() const { return DeviceSizeAt(m_zoom); }

  // Sets the zoom (clamped) and the scroll sizes; answers the zoom a limit
  // cut it to, or 0. Without a layout only the zoom is stored.
  int SetZoomFactor(int percent);

  // ---- zoom commands (the view ends an open edit before them) ----
  // The zoom in or out by 20 %; false when nothing changes.
  int ZoomInTarget();
  int ZoomOutTarget();
  bool CanZoomIn() const;
  bool CanZoomOut() const;
  // The fits of a size in units into an area in pixels.
  int WidthFit(CSize units, CSize pixels) const;
  int HeightFit(CSize units, CSize pixels) const;
  int SmallerFit(CSize units, CSize pixels) const;
  int LargerFit(CSize units, CSize pixels) const;
  // The zoom of a zoom box or dialog entry ("75", "75 %"); 0 when the
  // text is no number.
  static int ParseZoomText(std::string text);

  // ---- mapping ----
  // MM_ANISOTROPIC with the extents of the zoom (cut to 32767) and the
  // viewport origin minus the scroll position; without scrolling for
  // printing and for pictures of the whole layout.
  void PrepareDC(CDC& dc, bool scrolled = true) const;
  // The scroll position in units, recomputed when it was marked dirty.
  CPoint GetScrollUnits();
  void MarkScrollDirty() { m_scrollDirty = true; }
  // Client pixels to layout units and back.
  CPoint DeviceToLogical(CPoint device);
  CRect DeviceToLogical(const CRect& device);
  CPoint LogicalToDevice(CPoint logical);
  CRect LogicalToDevice(const CRect& logical);
  // The client area in units (scroll position included).
  CRect GetClientUnits();

  // ---- wheel ----
  // The wheel step (120 / wheel lines of the system, 0: no scrolling).
  void SetWheelLines(int lines) { m_wheelStep = lines > 0 ? WHEEL_STEP / lines : 0; }
  int GetWheelStep() const { return m_wheelStep; }
  // Adds a wheel delta; the lines to scroll (positive: up).
  int AddWheelDelta(int delta);

 private:
  static constexpr int WHEEL_STEP = 120;
  CSize DeviceSizeAt(int zoom) const;
  // Applies a cut zoom: scroll sizes, zoom box, idle text when visible.
  void ApplyCut(int zoom, UINT idleText);
  void SetScrollSizes();

  IChartWindow& m_window;
  CSize m_ppcm{38, 38};
  int m_zoom = 100;
  int m_minZoom = 1;
  int m_maxZoom = kMaxZoom;
  int m_upperBound = INT_MAX;
  int m_lowerBound = 1;
  bool m_hasLayout = false;
  CSize m_layout;
  CSize m_margins{100, 100};
  CPoint m_scrollUnits;
  bool m_scrollDirty = true;
  int m_wheelStep = WHEEL_STEP / 3;
  int m_wheelRest = 0;

  friend class CChartViewCore;
};
