/*
 * Holds the window-free arithmetic behind the lists: comparing, cutting and measuring texts, and
 * two yes-or-no display rules. Widths come from a measuring function the caller passes in, so
 * nothing here needs a device context, and no state is kept between calls.
 */
#include "views/bars/list_rules.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <unordered_set>

namespace {

// Only ASCII letters are folded. Bytes of longer UTF-8 characters compare by value, so "Ä" and "ä"
// stay different.
unsigned char Fold(unsigned char c) { return c < 0x80 ? static_cast<unsigned char>(std::tolower(c)) : c; }

// The byte length of the text without its last UTF-8 character.
size_t DropLastCharacter(const std::string& text, size_t length) {
  if (length == 0) return 0;
  // Steps back over continuation bytes to the lead byte: "aé" has 3 bytes, and the answer is 1,
  // never 2, which would split the character.
  size_t at = length - 1;
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}

}  // namespace

int CompareListTexts(const std::string& a, const std::string& b, bool ascending) {
  const size_t n = std::min(a.size(), b.size());
  int result = 0;
  for (size_t i = 0; i < n && result == 0; ++i)
    result = static_cast<int>(Fold(static_cast<unsigned char>(a[i]))) -
             static_cast<int>(Fold(static_cast<unsigned char>(b[i])));
  // When the common part is equal the shorter text comes first: "ab" against "ABC" gives -1, or 1
  // when descending.
  if (result == 0) result = a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
  return ascending ? result : -result;
}

std::string FitCellText(const std::string& text, int width, int margin,
                        const std::function<int(const std::string&)>& measure) {
  if (text.empty() || measure(text) + margin <= width) return text;
  const int dots = measure("...");
  size_t length = text.size();
  // With 7 pixels a character, width 50 and margin 4, "ABCDEFGH" needs 60 and is cut. Four
  // characters need 28 + 4 + 21 = 53, three need 46, so "ABC..." results.
  while (length > 0) {
    length = DropLastCharacter(text, length);
    if (measure(text.substr(0, length)) + margin + dots <= width) break;
  }
  return text.substr(0, length) + "...";
}

int ColumnContentWidth(const std::vector<std::string>& rows, const std::string& header, bool headerFit,
                       int imageWidth, const std::function<int(const std::string&)>& measure) {
  int widest = 0;
  bool anyText = false;
  // Columns such as the type or the address kind repeat a few texts in
  // thousands of rows: each text is measured once.
  std::unordered_set<std::string_view> measured;
  measured.reserve(rows.size());
  for (const std::string& row : rows) {
    // The views point into rows, which outlives the set.
    if (row.empty() || !measured.insert(row).second) continue;
    anyText = true;
    widest = std::max(widest, measure(row + kColumnWidthPad));
  }
  if (!anyText || headerFit) widest = std::max(widest, measure(header + kColumnWidthPad) + 2 * imageWidth);
  return widest;
}

bool WantsValueColumn(bool statusDisplayOn, int mainViewKind) {
  return statusDisplayOn && (mainViewKind == 4 || mainViewKind == 5);
}

bool CrossReferencesOutdated(DWORD changeMask) {
  // The mask is 0x67C: a change of 0x80 alone leaves the lists current, 0x84 outdates them.
  constexpr DWORD kListed =
      (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 6) | (1u << 9) | (1u << 10);
  return (changeMask & kListed) != 0;
}
