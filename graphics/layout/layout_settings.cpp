/*
 * Reads the settings through a `dynamic_cast`, which gives null both for a null `info` and for one
 * without the interface, leaving the defaults.
 */
#include "graphics/layout/layout_settings.h"

#include "graphics/figures/gr_draw_info.h"

CChainLayoutSettings LayoutSettingsOf(const CGrDrawInfo* info) {
  CChainLayoutSettings settings;
  if (const auto* own = dynamic_cast<const IGrLayoutSettings*>(info)) {
    settings.layoutOrder = own->GetLayoutOrder();
    settings.actListAdjustment = own->GetActListAdjustment();
    settings.pageBreakAtChainEnd = own->GetChainPageBreak() != 0;
  }
  return settings;
}
