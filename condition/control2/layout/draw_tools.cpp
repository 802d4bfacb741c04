#include "condition/control2/layout/draw_tools.h"

#include "platform/draw/targets.h"

namespace pel2 {

void CDrawTools2::Update(IZemControl& control) {
  pel::CDrawSettings s = control.DrawSettings();
  s.errorColor = 0x0000FF;  // incorrect operands: red
  // One line width for every pen.
  s.lineWidthOnlineActive = s.lineWidth;
  s.lineWidthOnlineInactive = s.lineWidth;
  s.lineWidthOnlineUnknown = s.lineWidth;
  if (CDC* dc = control.DrawingDC()) {
    pel::CDrawTools::Update(s, *dc);
  } else {
    CRecordingDC measure;  // no drawing DC yet: measure on a screen-like one
    pel::CDrawTools::Update(s, measure);
  }
  if (!s.printing) {
    GetPen(pel::kPenOnlineInactive)->DeleteObject();
    GetPen(pel::kPenOnlineInactive)->CreatePen(PS_DOT, s.lineWidth, s.onlineInactiveColor);
    GetPen(pel::kPenOnlineUnknown)->DeleteObject();
    GetPen(pel::kPenOnlineUnknown)->CreatePen(PS_DOT, s.lineWidth, s.onlineUnknownColor);
  }
}

}  // namespace pel2
