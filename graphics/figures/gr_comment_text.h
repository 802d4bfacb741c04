// Line breaking of comment texts: a comment breaks its lines after a blank
// or a hyphen, or at the width limit when a line has neither.
#pragma once

#include <string>

#include "platform/draw/dc.h"

namespace gr_comment_text {

// Index just after the first line feed, or the length when there is none.
size_t GetLineLength(const std::string& text);

// Length of the first line of `text` when its lines may be `width` wide.
// A line takes at least one character and never ends inside a character
// of several bytes.
size_t GetFitLength(CDC& dc, const std::string& text, int width);

// One piece (up to and including its line feed) broken into lines joined
// by "\r\n".
std::string FormatOneLine(CDC& dc, const std::string& piece, int width);

// The whole text broken into lines that fit `width`.
std::string WrapText(CDC& dc, const std::string& text, int width);

// Tabs replaced by blanks up to the next multiple of `tab` characters.
std::string ExpandTabs(const std::string& text, int tab);

}  // namespace gr_comment_text
