/*
 * Asks pango's default cairo font map for its families and returns their names in byte order, or
 * an empty list when there is no map.
 */
#include "platform/draw/font_families.h"

#include <pango/pangocairo.h>

#include <algorithm>

#include <glib-object.h>

namespace tk::draw {

std::vector<std::string> FontFamilies() {
  std::vector<std::string> names;
  PangoFontMap* map = pango_cairo_font_map_get_default();  // owned by pango
  if (!map) return names;
  PangoFontFamily** families = nullptr;
  int count = 0;
  pango_font_map_list_families(map, &families, &count);
  names.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    if (const char* name = pango_font_family_get_name(families[i])) names.emplace_back(name);
  }
  // Only the array is ours to free; the families in it belong to the font map.
  g_free(families);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tk::draw
