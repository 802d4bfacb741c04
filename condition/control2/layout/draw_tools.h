// The drawing tools of the version-1/2 condition control: the shared tools
// with eight pens (the two online pens for inactive and undefined states
// dotted, every pen in the control's line width) and six brushes, taken
// from the control's properties at every drawing pass and rebuild.
#pragma once

#include "condition/common/draw_tools.h"
#include "condition/control2/layout/zem_control.h"

namespace pel2 {

inline constexpr int kPenCount = 8;
inline constexpr int kBrushCount = 6;

class CDrawTools2 : public pel::CDrawTools {
 public:
  // Recreates pens, brushes, fonts and metrics from the control's
  // properties; texts are measured on the control's drawing DC.
  void Update(IZemControl& control);
  // Deletes the pens and brushes; created, printing and UI-active are false
  // afterwards.
  void Clear() { ReleaseHandles(); }
  bool IsCreated() const { return IsValid(); }
  // Largest right and bottom edge of "&", ">=1", "???" and "Cmp" in font 0.
  CRect GetBoxTitleExtent() const { return GetBoxTitleRect(); }
};

}  // namespace pel2
