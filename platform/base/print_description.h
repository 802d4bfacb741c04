// The print description: the one-line text in which the documentation host
// keeps, for a block or a block type, which views of a block are printed
// and how. The host extension's page writes and reads it, the editor's
// print manager reads it; both go through this one reader and writer.
//
//   "TKR_" version "_" view letters "_" numbers, each ended by "_", text
//
// Version 51 is written: twelve numbers. Version 3 holds thirteen numbers,
// of which the 4th and the 10th are not used and the field "page break at
// chain end" is missing. The text is the step range, kept as it stands.
// View letters: O overview, S single chain view, L operand table, D step
// detail view, P permanent instructions, B block properties, C compile
// options, I interface. Any other letter is read and kept: the editor counts
// it and prints nothing for it, the host extension's page refuses it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tk {

// The twelve numbered fields in the order version 51 writes them.
enum PrintField : int {
  kPrintOperandList = 0,  // step detail view: operand list of each step
  kPrintPermOperandList,  // permanent instructions: operand list
  kPrintBlockComment,     // overview and chain view: block comment
  kPrintStepComment,      // step detail view: step comments
  kPrintCrossReferences,  // step detail view: cross references
  kPrintSymbols,          // operands with their symbols
  kPrintLadder,           // condition notation: 0 FBD, other LAD
  kPrintOverviewZoom,     // -1 fit width, 0 fit page, n percent
  kPrintDetailZoom,       // as the overview zoom
  kPrintPermanentZoom,    // as the overview zoom
  kPrintChainPageBreak,   // a new page after each chain
  kPrintStepSelection,    // 0 all steps, 1 the steps of the step range
  kPrintFieldCount
};

inline constexpr std::string_view kPrintDescriptionPrefix = "TKR_";
// What a text that does not begin with the prefix stands for.
inline constexpr std::string_view kDefaultPrintDescription = "TKR_3_O_1_1_1_1_1_0_1_0_-1_-1_-1_0_;";
inline constexpr std::size_t kMaxPrintLetters = 8;
// Longer descriptions are refused: no writer makes them.
inline constexpr std::size_t kMaxPrintDescriptionLength = 1024;
inline constexpr std::string_view kPrintViewLetters = "OSLDPBCI";

struct PrintDescription {
  int version = 51;
  std::string letters;  // in printing order, unknown letters included
  // Each field as the text held it; none when the reading stopped before it
  // (or, in version 3, for the page break at chain end).
  std::array<std::optional<int>, kPrintFieldCount> fields{};
  // The step range; none when the reading stopped before it.
  std::optional<std::string> text;

  bool operator==(const PrintDescription&) const = default;
};

enum class PrintDescriptionStatus {
  kRead,
  kNoPrefix,        // not "TKR_": nothing was read
  kUnknownVersion,  // neither "3_" nor "51_": nothing was read
  kTooManyLetters,  // more than eight letters; nothing else was read
  kTooLong,         // longer than kMaxPrintDescriptionLength: nothing was read
};

struct PrintDescriptionResult {
  PrintDescriptionStatus status = PrintDescriptionStatus::kRead;
  std::string error;  // a sentence for the user, empty when read

  bool Ok() const { return status == PrintDescriptionStatus::kRead; }
};

// The first letter of `letters` that names no view; none when every one does.
std::optional<char> UnknownPrintLetter(std::string_view letters);

// Reads `text` into `out` (reset first). A number is an optional "-" and
// digits that fit 32 bits; the reading stops at the first number that is
// none or is not followed by "_" (a number at the very end still counts),
// and the text follows only when every number was read.
PrintDescriptionResult ReadPrintDescription(std::string_view text, PrintDescription& out);

// The version-51 text: the letters, the twelve numbers (a missing field as
// 0) and the text unchanged.
std::string WritePrintDescription(const PrintDescription& description);

// The steps of a step range: numbers and ranges separated by ";", a range
// as its first number "-" its last, blanks ignored ("1-3;7" gives 1, 2, 3
// and 7; "5-3" gives 5 and 3, a range counts up only). Steps are kept as
// the text wrote them ("07" stays "07"); an empty entry (as after a
// trailing ";") selects nothing. None, with the reason in `error`, when a character
// is neither a digit, a blank, "-" nor ";", when a number is not within 1
// to 999 (the step numbers of a block), when a range has no first or last
// number or when the text is longer than kMaxPrintDescriptionLength.
std::optional<std::set<std::string>> ParseStepRange(std::string_view text, std::string* error = nullptr);

}  // namespace tk
