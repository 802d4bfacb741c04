// Where a line of text may break when it has to be wrapped to a width: the
// rule that every chart figure (editor and runtime visualisation alike)
// follows when it fits a name into its rectangle.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tk::draw {

// The break position in `text` when at most its first `length` characters
// fit on the line (positions count UTF-8 characters): searching backwards
// from character length - 2 down to the second character, the first blank,
// '%', '*', '+', '-', '/' or '=' gives the break just after it; else the
// last '.' strictly inside the fitting part, else the last '_' there, gives
// the break after it; else the line breaks hard at `length`.
int FindTextBreak(const std::string& text, int length);

// The byte offset of every character of a UTF-8 text, and the text's
// length last (a byte that starts no valid character counts as one).
std::vector<std::size_t> Utf8CharOffsets(const std::string& text);

}  // namespace tk::draw
