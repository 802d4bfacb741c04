/*
 * Breaks comment texts into lines that fit a width measured with the DC's current font. WrapText
 * cuts the text at its line feeds, FormatOneLine splits each piece further, and GetFitLength
 * decides where each line ends. Lengths are byte offsets into UTF-8 text, so the helpers move by
 * whole characters. ExpandTabs is a separate step for drawing.
 */
#include "graphics/figures/gr_comment_text.h"

namespace gr_comment_text {

namespace {

// In UTF-8 the bytes after the first of a character have the form 10xxxxxx.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Index of the character after the one that starts at i.
size_t NextChar(const std::string& text, size_t i) {
  if (i >= text.size()) return text.size();
  ++i;
  while (i < text.size() && IsContinuation(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

// The largest character boundary at or below i.
size_t BoundaryAtOrBelow(const std::string& text, size_t i) {
  if (i > text.size()) i = text.size();
  while (i > 0 && i < text.size() && IsContinuation(static_cast<unsigned char>(text[i]))) --i;
  return i;
}

}  // namespace

size_t GetLineLength(const std::string& text) {
  const size_t lf = text.find('\n');
  return lf == std::string::npos ? text.size() : lf + 1;
}

size_t GetFitLength(CDC& dc, const std::string& text, int width) {
  if (text.empty() || dc.GetTextExtent(text).cx <= width) return text.size();
  // r: the first character that no longer fits.
  std::vector<size_t> ends{0};
  while (ends.back() < text.size()) ends.push_back(NextChar(text, ends.back()));
  // The entries of ends are byte offsets after 0, 1, 2 and more characters, so the search counts
  // characters and cannot split one.
  const size_t r = ends[static_cast<size_t>(LongestFitting(static_cast<int>(ends.size()) - 1, [&](int n) {
    return dc.GetTextExtent(text.substr(0, ends[static_cast<size_t>(n)])).cx <= width;
  }))];
  if (r >= text.size()) return text.size();
  size_t end = r;
  const char c = text[r];
  if (c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '-') {
    // Blanks at the limit, and a line end right after them, stay with this line: "abc   def" with
    // three characters fitting gives 6, so the next line starts at "def".
    size_t i = r;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i < text.size() && text[i] == '\n') {
      end = i + 1;
    } else if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') {
      end = i + 2;
    } else {
      end = i;
    }
  } else {
    const size_t head = r;  // the first r characters
    // Looks for the last hyphen or blank before the limit and breaks after it: "one two three"
    // with ten characters fitting has its blank at 7 and gives 8, the line "one two ".
    const size_t dash = text.rfind('-', head == 0 ? 0 : head - 1);
    const size_t blank = text.rfind(' ', head == 0 ? 0 : head - 1);
    size_t last = std::string::npos;
    if (dash != std::string::npos && dash < head) last = dash;
    if (blank != std::string::npos && blank < head && (last == std::string::npos || blank > last)) last = blank;
    if (last != std::string::npos && last > 0 && last + 1 < r) end = last + 1;
  }
  end = BoundaryAtOrBelow(text, end);
  // Every line takes at least one character.
  if (end == 0) end = NextChar(text, 0);
  return end;
}

std::string FormatOneLine(CDC& dc, const std::string& input, int width) {
  std::string piece = input;
  bool hadLineFeed = false;
  if (!piece.empty() && piece.back() == '\n') {
    hadLineFeed = true;
    piece.pop_back();
    if (!piece.empty() && piece.back() == '\r') piece.pop_back();
  }
  std::string result;
  // The loop ends because GetFitLength takes at least one character from a piece that is not
  // empty.
  while (!piece.empty()) {
    const size_t n = GetFitLength(dc, piece, width);
    result += piece.substr(0, n);
    piece.erase(0, n);
    // A part that already ends in a line feed gets no second break.
    if (!piece.empty() && (result.empty() || result.back() != '\n')) result += "\r\n";
  }
  // A line end comes back as "\r\n" even when the input had a bare line feed, and an empty line is
  // kept.
  if (hadLineFeed) result += "\r\n";
  return result;
}

std::string WrapText(CDC& dc, const std::string& text, int width) {
  std::string rest = text;
  std::string result;
  while (!rest.empty()) {
    const size_t n = GetLineLength(rest);
    result += FormatOneLine(dc, rest.substr(0, n), width);
    rest.erase(0, n);
  }
  return result;
}

std::string ExpandTabs(const std::string& text, int tab) {
  std::string out;
  int column = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\t') {
      // With a tab of 4, column 5 gets 3 blanks and column 4 gets 4. The tab must not be 0, as it
      // is a divisor.
      const int spaces = tab - column % tab;
      out.append(static_cast<size_t>(spaces), ' ');
      column += spaces;
      continue;
    }
    out += c;
    if (c == '\n' || c == '\r') {
      column = 0;
    } else if (!IsContinuation(static_cast<unsigned char>(c))) {
      ++column;
    }
  }
  return out;
}

}  // namespace gr_comment_text
