// The font families the drawing layer can use, as a font dialog lists them.
#pragma once

#include <string>
#include <vector>

namespace tk::draw {

// The family names of the fonts installed, sorted by name.
std::vector<std::string> FontFamilies();

}  // namespace tk::draw
