#include "platform/draw/text_breaks.h"

#include <algorithm>
#include <vector>

#include "platform/base/codepage.h"

namespace tk::draw {

namespace {

// The characters of the text as bytes: an ASCII character as itself, any
// other as 0 (never a break character).
std::vector<char> BreakChars(const std::string& text) {
  const std::vector<std::size_t> offsets = Utf8CharOffsets(text);
  std::vector<char> chars;
  chars.reserve(offsets.size());
  for (std::size_t i = 0; i + 1 < offsets.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[offsets[i]]);
    chars.push_back(c < 0x80 ? static_cast<char>(c) : 0);
  }
  return chars;
}

}  // namespace

std::vector<std::size_t> Utf8CharOffsets(const std::string& text) {
  std::vector<std::size_t> offsets;
  offsets.reserve(text.size() + 1);
  std::size_t pos = 0;
  while (pos < text.size()) {
    offsets.push_back(pos);
    const std::size_t before = pos;
    if (static_cast<unsigned char>(text[pos]) < 0x80)
      ++pos;
    else
      tk::DecodeUtf8(text, pos);
    if (pos <= before) pos = before + 1;
  }
  offsets.push_back(text.size());
  return offsets;
}

int FindTextBreak(const std::string& text, int length) {
  const std::vector<char> chars = BreakChars(text);
  const int n = std::min(length, static_cast<int>(chars.size()));
  const auto at = [&](int i) { return chars[static_cast<std::size_t>(i)]; };
  for (int i = n - 2; i >= 1; --i) {
    const char c = at(i);
    if (c == ' ' || c == '%' || c == '*' || c == '+' || c == '-' || c == '/' || c == '=') return i + 1;
  }
  // The last mark of the fitting part counts only when it is neither its
  // first nor its last character.
  for (char mark : {'.', '_'}) {
    int p = n - 1;
    while (p >= 0 && at(p) != mark) --p;
    if (p > 0 && p < n - 1) return p + 1;
  }
  return length;
}

}  // namespace tk::draw
