// Blank normalising of texts typed into the chart (step titles, action
// operators).
#pragma once

#include <string>

// Keeps every character that is not white space and every blank (with
// collapse, only a blank that does not follow a kept blank); drops other
// white space (tabulators, line breaks). With collapse, trailing blanks go.
void NormalizeBlanks(std::string& text, bool collapse);
