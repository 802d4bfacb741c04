/*
 * Holds helpers of the condition controls for event connections, unit and colour conversion, and
 * painting outside the graphic. AdviseSink and UnadviseSink form a pair: the cookie from the
 * first, with the same source and iid, ends the connection in the second. The line width and font
 * conversions fall back to defaults when a site or font is missing. The background and
 * design-picture functions take their drawing objects from CDrawTools and leave the last ones
 * selected in the DC.
 */
#include "condition/common/control_support.h"

#include "platform/control/ole_font.h"
#include "platform/draw/gdi.h"

namespace pel {

namespace {

// The source's connection point for iid; null when it has none.
tk::com::ComPtr<IConnectionPoint> PointOf(IUnknown* source, REFIID iid) {
  tk::com::ComPtr<IConnectionPointContainer> points;
  tk::com::ComPtr<IConnectionPoint> point;
  if (source == nullptr) return point;
  // The out pointer is filled at the end of the statement.
  if (FAILED(source->QueryInterface(IConnectionPointContainer::iid, points.PutVoid()))) return point;
  if (!points || FAILED(points->FindConnectionPoint(iid, &point))) point.Reset();
  return point;
}

}  // namespace

// A cookie of 0 stands for no connection, which UnadviseSink accepts and ignores, so the result
// can be stored and passed back untested.
DWORD AdviseSink(IUnknown* source, REFIID iid, IUnknown* sink) {
  const tk::com::ComPtr<IConnectionPoint> point = PointOf(source, iid);
  DWORD cookie = 0;
  return point && SUCCEEDED(point->Advise(sink, &cookie)) ? cookie : 0;
}

void UnadviseSink(IUnknown* source, REFIID iid, DWORD cookie) {
  if (cookie == 0) return;
  if (const tk::com::ComPtr<IConnectionPoint> point = PointOf(source, iid)) point->Unadvise(cookie);
}

COLORREF TranslateOleColor(DWORD colour) {
  // The high bit marks a system colour whose index is in the low byte: 0x80000005 asks for system
  // colour 5. Otherwise the top byte is dropped, leaving the RGB part.
  if (colour & 0x80000000u) return GetSysColor(static_cast<int>(colour & 0xFF));
  return static_cast<COLORREF>(colour & 0xFFFFFF);
}

int LineWidthPixels(IOleClientSite* client, LONG lineWidth, const CDC* dc) {
  if (client == nullptr) return 0;
  tk::com::ComPtr<IOleControlSite> site;
  if (FAILED(client->QueryInterface(IOleControlSite::iid, site.PutVoid()))) return 0;
  if (!site) return 0;  // filled once the statement above has ended
  POINTF container{static_cast<float>(lineWidth), static_cast<float>(lineWidth)};
  POINTL himetric{};
  if (FAILED(
          site->TransformCoords(&himetric, &container, XFORMCOORDS_SIZE | XFORMCOORDS_CONTAINERTOHIMETRIC)))
    return 0;
  const int dpi = dc != nullptr && dc->GetDeviceCaps(LOGPIXELSX) > 0 ? dc->GetDeviceCaps(LOGPIXELSX) : 96;
  // An inch has 2540 HIMETRIC units, and MulDiv rounds to the nearest: 100 units at 96 dpi are
  // 3.78, so 4 pixels.
  return MulDiv(himetric.x, dpi, 2540);
}

LOGFONT FontSettingsOf(IFont* font, const FontDescription& description) {
  LOGFONT out;
  if (font && tk::control::LogFontOf(font, 72, 2540, &out)) return out;
  out = LOGFONT{};
  out.lfFaceName = description.face;
  out.lfCharSet = static_cast<BYTE>(description.charset);
  out.lfHeight = -description.size;
  out.lfWeight = FW_NORMAL;
  return out;
}

// Printing overrides the selection states. With the selection border the outer rectangle is drawn
// first, since its fill would cover the inner one; insets of 1 and 5 leave a band 4 units wide in
// the selection brush.
void PaintControlBackground(CDC& dc, CDrawTools& tools, const CRect& bounds, const BackgroundState& state) {
  auto rectangle = [&](int inset, int brush, int pen) {
    CRect rc(bounds);
    rc.DeflateRect(inset, inset);
    dc.SelectObject(tools.GetBrush(brush));
    dc.SelectObject(tools.GetPen(pen));
    dc.Rectangle(&rc);
  };
  if (state.printing || (!state.uiActive && !state.controlSelected)) {
    rectangle(1, kBrushBack, kPenBack);
  } else if (state.controlSelected && state.nullSelectionBorder) {
    rectangle(1, kBrushSelection, state.uiActive ? kPenActivated : kPenSelection);
    rectangle(5, kBrushActiveBack, kPenSelection);
  } else {
    rectangle(1, kBrushActiveBack, kPenFore);
  }
}

void PaintDesignPicture(CDC& dc, CDrawTools& tools, const CRect& b) {
  dc.SelectObject(tools.GetPen(kPenFore));
  dc.MoveTo(b.left, b.top);
  dc.LineTo(b.right, b.bottom);
  dc.MoveTo(b.left, b.bottom);
  dc.LineTo(b.right, b.top);
  dc.SelectObject(tools.GetFont(kFontControl));
  dc.SetTextAlign(TA_CENTER | TA_BASELINE);
  const CSize text = dc.GetTextExtent(kControlDesignText);
  dc.TextOut(b.left + b.Width() / 2, b.top + b.Height() / 2 + text.cy / 2, kControlDesignText);
}

void PaintContent(CDC& dc, CDrawTools& tools, const CRect& bounds, CGraphic* graphic, bool userMode) {
  if (userMode && graphic) {
    CDrawInfo info;
    info.dc = &dc;
    info.bounds = bounds;
    graphic->Draw(info, tools);
  } else {
    PaintDesignPicture(dc, tools, bounds);
  }
}

}  // namespace pel
