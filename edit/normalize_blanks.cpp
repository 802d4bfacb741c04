#include "edit/normalize_blanks.h"

#include <cctype>

void NormalizeBlanks(std::string& text, bool collapse) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == ' ') {
      if (collapse && !out.empty() && out.back() == ' ') continue;
      out += c;
    } else if (!std::isspace(static_cast<unsigned char>(c))) {
      out += c;
    }
  }
  if (collapse) {
    while (!out.empty() && out.back() == ' ') out.pop_back();
  }
  text = std::move(out);
}
