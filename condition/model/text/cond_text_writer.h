// Pieces of the condition text that the element writers share, written so
// that the condition text reader takes them back unchanged.
#pragma once

#include <string>
#include <string_view>

namespace zem {

// Whether `text` scans as one operand word that is no keyword (letters,
// digits and "%+-?[]_", with "#" and ":" inside a word).
bool IsPlainConditionWord(std::string_view text);

// Appends a coil kind: "=" and plain words as they stand; any other kind
// (an empty one, "MCR<", "MCR>") hash-quoted, so that it reads back as the
// same kind text.
void AppendCoilKindText(std::string& out, std::string_view kind);

// Appends an operator text; a keyword that would run into the next word
// ("XOR" has no blank of its own) gets a blank behind it.
void AppendOperatorText(std::string& out, std::string_view op);

// Whether an operand text, hash-quoted, reads back unchanged: it holds no
// "\"#" (which would end the quoted part) and only characters of the ANSI
// code page.
bool IsHashQuotable(std::string_view utf8);

}  // namespace zem
