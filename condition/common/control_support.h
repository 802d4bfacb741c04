// What both condition controls do alike when they bind their condition's
// events, turn their display properties into drawing settings and paint the
// parts of the control that lie outside the graphic: the background by
// selection state and the design-mode picture.
#pragma once

#include <string>

#include "condition/common/cond_control_base.h"
#include "condition/common/draw_tools.h"
#include "platform/com/bstr.h"

namespace pel {

// Advises sink on the source's connection point for iid; 0 when the source
// has none or refuses.
DWORD AdviseSink(IUnknown* source, REFIID iid, IUnknown* sink);
void UnadviseSink(IUnknown* source, REFIID iid, DWORD cookie);

// The name a control's data carry: the condition's, else "Condition".
template <class Condition>
std::string DataNameOf(Condition* condition) {
  tk::com::Bstr name;
  if (condition && SUCCEEDED(condition->get_Name(&name)) && !name.Empty()) return name.ToUtf8();
  return "Condition";
}

// An OLE colour as a COLORREF: system colours looked up.
COLORREF TranslateOleColor(DWORD colour);
// A line width in pixels: container units to HIMETRIC through the control
// site, HIMETRIC to pixels at the resolution of dc (96 dpi without one);
// 0 (a one-pixel pen) without a control site or when it cannot convert.
int LineWidthPixels(IOleClientSite* client, LONG lineWidth, const CDC* dc);
// The font the tools take: the Font property's points as logical units of
// the drawing DC; before the first site, the font description.
LOGFONT FontSettingsOf(IFont* font, const FontDescription& description);

// The state that chooses the background's rectangles.
struct BackgroundState {
  bool uiActive = false;
  bool printing = false;
  bool controlSelected = false;      // SelectedControl
  bool nullSelectionBorder = false;  // EnableNullSelectionBorder
};
// The background rectangles over bounds: the outer one inset by 1, with the
// selection border an inner one inset by 5.
void PaintControlBackground(CDC& dc, CDrawTools& tools, const CRect& bounds, const BackgroundState& state);
// The picture of a control without graphic or in design mode: the
// diagonals and the control's name in the middle.
void PaintDesignPicture(CDC& dc, CDrawTools& tools, const CRect& bounds);
// What a control shows over its background: in user mode its graphic, else
// (or without a graphic) the design-mode picture.
void PaintContent(CDC& dc, CDrawTools& tools, const CRect& bounds, CGraphic* graphic, bool userMode);

}  // namespace pel
