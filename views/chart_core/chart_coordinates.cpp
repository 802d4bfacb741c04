/*
 * Turns layout units into window pixels and back, and keeps the zoom within the limits of the
 * drawing system. Each mapping scales by m_ppcm times m_zoom over kWindowExtent, so a change to
 * either moves them all together. SetZoomFactor is where a new zoom is clamped, cut and passed on
 * to the window; the ZoomIn and ZoomOut targets only work out a percentage for it. A cut is
 * remembered in m_upperBound or m_lowerBound, which the zoom commands consult and which a step in
 * the opposite direction resets.
 */
#include "views/chart_core/chart_coordinates.h"

#include <algorithm>
#include <cstdlib>

#include "platform/draw/dc.h"

namespace {

// Multiplies in 64 bits, truncates toward zero and answers 0 for a zero divisor.
int MulDivInt(long long a, long long b, long long c) { return c == 0 ? 0 : static_cast<int>(a * b / c); }

}  // namespace

// An unusable measurement keeps the previous resolution, so the divisions by m_ppcm do not receive
// a zero from here.
void CChartCoordinates::MeasureDevice() {
  const CSize ppcm = m_window.GetPixelsPerCm();
  if (ppcm.cx > 0 && ppcm.cy > 0) m_ppcm = ppcm;
}

// A total of 1200 x 700 units at 38 pixels per cm and 100 % gives 456 x 266 pixels.
CSize CChartCoordinates::DeviceSizeAt(int zoom) const {
  const CSize total = GetTotalUnits();
  return CSize(MulDivInt(1LL * total.cx * m_ppcm.cx, zoom, kWindowExtent),
               MulDivInt(1LL * total.cy * m_ppcm.cy, zoom, kWindowExtent));
}

// The inverse of DeviceSizeAt: 1200 units into 456 pixels at 38 per cm gives 100. An empty size
// fits at any zoom and answers kMaxZoom; other results are not clamped.
int CChartCoordinates::WidthFit(CSize units, CSize pixels) const {
  return units.cx <= 0 ? kMaxZoom : MulDivInt(pixels.cx, kWindowExtent, 1LL * units.cx * m_ppcm.cx);
}
int CChartCoordinates::HeightFit(CSize units, CSize pixels) const {
  return units.cy <= 0 ? kMaxZoom : MulDivInt(pixels.cy, kWindowExtent, 1LL * units.cy * m_ppcm.cy);
}
int CChartCoordinates::SmallerFit(CSize units, CSize pixels) const {
  return std::min(WidthFit(units, pixels), HeightFit(units, pixels));
}
int CChartCoordinates::LargerFit(CSize units, CSize pixels) const {
  return std::max(WidthFit(units, pixels), HeightFit(units, pixels));
}

void CChartCoordinates::SetScrollSizes() {
  const CSize page = m_window.GetClientSize();
  m_window.SetScrollSizes(GetDeviceSize(), page, CSize(page.cx / 10, page.cy / 10));
}

// A fit can truncate to 0, which would make the mappings divide by zero, hence the minimum of 1.
void CChartCoordinates::ApplyCut(int zoom, UINT idleText) {
  m_zoom = std::max(zoom, 1);
  SetScrollSizes();
  m_window.ZoomChanged(m_zoom, false);
  if (m_window.IsVisible()) m_window.SetIdleText(idleText);
}

// The checks run in order, each on the zoom the one before left behind.
int CChartCoordinates::SetZoomFactor(int percent) {
  if (!m_hasLayout) {
    m_zoom = percent;
    return 0;
  }
  const int before = m_zoom;
  m_zoom = std::clamp(percent, GetMinZoom(), GetMaxZoom());
  MeasureDevice();
  int upperCut = 0, lowerCut = 0;
  const CSize device = GetDeviceSize();
  if (device.cx > kMaxDevice || device.cy > kMaxDevice) {
    // The smaller fit keeps both axes within the limit: 200000 units wide at 38 per cm would be
    // 76000 pixels at 100 %, so the width cuts the zoom to 86.
    upperCut = SmallerFit(GetTotalUnits(), CSize(kMaxDevice, kMaxDevice));
    ApplyCut(upperCut, IDS_ZOOM_DEVICE_LIMIT);
  }
  if (1LL * m_zoom * m_ppcm.cx > kMaxExtent || 1LL * m_zoom * m_ppcm.cy > kMaxExtent) {
    // At 38 pixels per cm this gives 862, and 862 x 38 = 32756 stays below the limit.
    upperCut = kMaxExtent / std::max(m_ppcm.cx, m_ppcm.cy);
    ApplyCut(upperCut, IDS_ZOOM_DEVICE_LIMIT);
  }
  if (m_window.IsVisible()) {
    const CSize client = m_window.GetClientSize();
    const int unitsX = MulDivInt(client.cx, kWindowExtent, 1LL * m_ppcm.cx * m_zoom);
    const int unitsY = MulDivInt(client.cy, kWindowExtent, 1LL * m_ppcm.cy * m_zoom);
    if (unitsX > kMaxExtent - 1 || unitsY > kMaxExtent - 1) {
      lowerCut = LargerFit(CSize(kMaxExtent, kMaxExtent), client);
      ApplyCut(lowerCut, IDS_ZOOM_LOGICAL_LIMIT);
    }
  }
  // Clears an old limit message only after a real, uncut change, so that a message just set by
  // ApplyCut stays.
  if (upperCut == 0 && lowerCut == 0 && m_zoom != before) m_window.SetIdleText(0);
  // The same scroll pixels stand for other units at a new zoom.
  m_scrollDirty = true;
  SetScrollSizes();
  if (lowerCut != 0) {
    m_lowerBound = m_zoom;
    return m_zoom;
  }
  if (upperCut != 0) {
    m_upperBound = m_zoom;
    return m_zoom;
  }
  return 0;
}

// Near the top the step shrinks: 990 answers 1000, and 1000 answers 0. m_upperBound counts only
// when the full step passes the highest zoom; otherwise SetZoomFactor does the cutting.
int CChartCoordinates::ZoomInTarget() {
  m_lowerBound = 1;
  int target = m_zoom + 20;
  if (target > GetMaxZoom()) {
    if (m_zoom >= GetMaxZoom() || m_zoom >= m_upperBound) return 0;
    target = std::min(m_upperBound, GetMaxZoom());
  }
  return target;
}

// Mirrors ZoomInTarget: with a minimum of 1, zoom 15 answers 1 instead of -5.
int CChartCoordinates::ZoomOutTarget() {
  m_upperBound = INT_MAX;
  int target = m_zoom - 20;
  if (target < GetMinZoom()) {
    if (m_zoom <= GetMinZoom() || m_zoom <= m_lowerBound) return 0;
    target = std::max(m_lowerBound, GetMinZoom());
  }
  return target;
}

// The second half allows a shortened last step, as from 990 to 1000. Unlike ZoomInTarget this
// leaves the bounds untouched, so it can be asked at any time.
bool CChartCoordinates::CanZoomIn() const {
  return (m_zoom + 20 <= GetMaxZoom() && m_zoom + 20 <= m_upperBound) ||
         (m_zoom < GetMaxZoom() && m_zoom < m_upperBound);
}

bool CChartCoordinates::CanZoomOut() const {
  return (m_zoom - 20 >= GetMinZoom() && m_zoom - 20 >= m_lowerBound) ||
         (m_zoom > GetMinZoom() && m_zoom > m_lowerBound);
}

// "75 %" becomes "75" followed by blanks, which are stripped before the conversion.
int CChartCoordinates::ParseZoomText(std::string text) {
  for (char& c : text)
    if (c == '%') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return std::atoi(text.c_str());
}

void CChartCoordinates::PrepareDC(CDC& dc, bool scrolled) const {
  long long vx = 1LL * m_ppcm.cx * m_zoom, vy = 1LL * m_ppcm.cy * m_zoom;
  long long wx = kWindowExtent, wy = kWindowExtent;
  if (vx > kMaxExtent || vy > kMaxExtent) {
    // Dividing window and viewport extents by the same number keeps the scale. At 38 per cm and
    // 1000 %, 38000 over 10000 becomes 19000 over 5000.
    const long long d = std::max(vx, vy) / kMaxExtent + 1;
    vx /= d, vy /= d, wx /= d, wy /= d;
  }
  if (wx > kMaxExtent || wy > kMaxExtent) {
    const long long d = std::max(wx, wy) / kMaxExtent + 1;
    vx /= d, vy /= d, wx /= d, wy /= d;
  }
  // The mode has to come first, since GDI ignores extents set under a fixed mapping mode.
  dc.SetMapMode(MM_ANISOTROPIC);
  dc.SetWindowExt(static_cast<int>(wx), static_cast<int>(wy));
  dc.SetViewportExt(static_cast<int>(std::max(vx, 1LL)), static_cast<int>(std::max(vy, 1LL)));
  dc.SetWindowOrg(0, 0);
  const CPoint scroll = scrolled ? m_window.GetScrollPixels() : CPoint(0, 0);
  dc.SetViewportOrg(-scroll.x, -scroll.y);
}

// 380 scroll pixels at 38 per cm and 100 % are 1000 units. The result is cached until the position
// is marked dirty, so whoever scrolls must call MarkScrollDirty.
CPoint CChartCoordinates::GetScrollUnits() {
  if (m_scrollDirty) {
    const CPoint pixels = m_window.GetScrollPixels();
    const unsigned long long dx = 1ULL * m_ppcm.cx * m_zoom, dy = 1ULL * m_ppcm.cy * m_zoom;
    m_scrollUnits =
        CPoint(dx ? static_cast<int>(1ULL * static_cast<unsigned>(pixels.x) * kWindowExtent / dx) : 0,
               dy ? static_cast<int>(1ULL * static_cast<unsigned>(pixels.y) * kWindowExtent / dy) : 0);
    m_scrollDirty = false;
  }
  return m_scrollUnits;
}

// Reads the scroll pixels afresh, so it does not depend on the dirty flag.
CPoint CChartCoordinates::DeviceToLogical(CPoint device) {
  const CPoint scroll = m_window.GetScrollPixels();
  return CPoint(MulDivInt(device.x + scroll.x, kWindowExtent, 1LL * m_ppcm.cx * m_zoom),
                MulDivInt(device.y + scroll.y, kWindowExtent, 1LL * m_ppcm.cy * m_zoom));
}

CRect CChartCoordinates::DeviceToLogical(const CRect& device) {
  const CPoint a = DeviceToLogical(device.TopLeft()), b = DeviceToLogical(device.BottomRight());
  return CRect(a.x, a.y, b.x, b.y);
}

// Both directions truncate, so a round trip can lose a pixel: unscrolled at 38 per cm and 100 %,
// pixel 1 becomes unit 2, which maps back to pixel 0.
CPoint CChartCoordinates::LogicalToDevice(CPoint logical) {
  const CPoint scroll = m_window.GetScrollPixels();
  return CPoint(MulDivInt(logical.x, 1LL * m_ppcm.cx * m_zoom, kWindowExtent) - scroll.x,
                MulDivInt(logical.y, 1LL * m_ppcm.cy * m_zoom, kWindowExtent) - scroll.y);
}

CRect CChartCoordinates::LogicalToDevice(const CRect& logical) {
  const CPoint a = LogicalToDevice(logical.TopLeft()), b = LogicalToDevice(logical.BottomRight());
  return CRect(a.x, a.y, b.x, b.y);
}

CRect CChartCoordinates::GetClientUnits() {
  const CSize client = m_window.GetClientSize();
  return DeviceToLogical(CRect(0, 0, client.cx, client.cy));
}

int CChartCoordinates::AddWheelDelta(int delta) {
  if (m_wheelStep <= 0) return 0;
  // The cast restores the sign of a delta passed as an unsigned 16-bit word. The rest carries over
  // between calls: with a step of 40, a delta of 50 gives one line and leaves 10, and a further 30
  // completes the next line.
  m_wheelRest += static_cast<short>(delta);
  int lines = 0;
  while (m_wheelRest >= m_wheelStep) {
    ++lines;
    m_wheelRest -= m_wheelStep;
  }
  while (m_wheelRest <= -m_wheelStep) {
    --lines;
    m_wheelRest += m_wheelStep;
  }
  return lines;
}
