// The print-description page without its window: the values of its controls,
// reading them from a print-description string and writing them back, the
// summary text and the check of the list text.
//
// A print-description string is "TKR_" version "_" part letters "_" numbers
// separated by "_" "_" list text. Version 51 is written; versions 3 and 51 are
// read. Letters, in the order written: S (part O with its option S) or O,
// D, P, L, B, C, I.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tk::hostext {

class CTkhostextApp;

// Scale values: a percentage, or one of the two named settings.
inline constexpr int kScaleWholePage = 0;   // text 50263
inline constexpr int kScalePageWidth = -1;  // text 50267
inline constexpr int kScaleMissing = 100;

// The values of the page's controls (their ids in brackets), at their
// initial state.
struct LamvexValues {
  bool partO = true;             // 1126
  bool partS = true;             // 1128, option of O
  bool partD = true;             // 1127
  bool partP = true;             // 1147
  bool partB = true;             // 1182
  bool partC = true;             // 1190
  bool partL = true;             // 1280
  bool partI = true;             // 1178
  int scaleO = kScaleWholePage;  // 1183
  int scaleD = kScalePageWidth;  // 1185
  int scaleP = kScalePageWidth;  // 1186
  bool optionO1 = true;          // 1187
  bool optionO2 = false;         // 1322
  bool optionD2 = true;          // 1189
  int listChoice = 0;            // 1175/1176: 1 = the list text applies
  bool optionD1 = true;          // 1163
  bool optionD3 = false;         // 1164
  std::string listText;          // 1160
  bool optionP = true;           // 1167
  bool general = true;           // 1169
  int generalChoice = 0;         // 1299

  bool operator==(const LamvexValues&) const = default;
  bool AnyPartOn() const { return partO || partD || partP || partB || partC || partL || partI; }
};

enum class DescriptionRead {
  kRead,           // the string's values were taken
  kUnknownForm,    // neither version 3 nor 51: the values stay as they were
  kUnknownLetter,  // an unknown part letter: the values stay as they were
};

struct DescriptionResult {
  DescriptionRead status = DescriptionRead::kRead;
  std::string error;  // for kUnknownForm and kUnknownLetter
};

// Reads `description` into `values`. Every character of the list text is
// kept, blanks included. Missing numbers leave their values, except that
// `general` and `generalChoice` become off and first, and a missing scale
// counts as 100. A string of another form or with an unknown part letter
// leaves `values` as they were.
DescriptionResult ReadDescription(std::string_view description, LamvexValues& values);

// The version-51 string of `values`.
std::string WriteDescription(const LamvexValues& values);

// The part letters of `values` in the written order.
std::string PartLetters(const LamvexValues& values);

// The readable summary: the parts' language texts in letter order, then the
// closing text. Missing texts count as empty.
std::string Summary(const LamvexValues& values, const CTkhostextApp& app);

// The list text's check: blanks are ignored, numbers are separated by "-" or
// ";", and the text ends with a number; the numbers are steps (1 to 999)
// and a range has two ends, as the editor reads the text. An empty text is valid with 0
// entries. The number of entries (";" + 1) for a valid text; nullopt when
// invalid.
std::optional<int> ListTextEntries(std::string_view text);

}  // namespace tk::hostext
