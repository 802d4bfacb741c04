/*
 * Copies the settings from an info that also implements IGrActSettings; a null or other info
 * yields the struct's defaults.
 */
#include "graphics/figures/gr_act_settings.h"

#include "graphics/figures/gr_draw_info.h"

GrActSettings ActSettingsOf(const CGrDrawInfo* info) {
  GrActSettings settings;
  if (const auto* own = dynamic_cast<const IGrActSettings*>(info)) {
    settings.alistWidth = own->GetAlistWidth();
    settings.lines = own->GetLines();
    settings.showSymbols = own->GetShowSymbols();
  }
  return settings;
}
