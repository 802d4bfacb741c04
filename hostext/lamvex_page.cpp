/*
 * Converts between the print-description string and the values of the page's controls, and derives
 * the summary and the list-text check from them, all without a window. Splitting and joining the
 * string is left to the print-description functions; the code here maps their letters and numbered
 * fields to LamvexValues. The order of kFieldSlots must match the field list in WriteDescription,
 * or a written string would be read back into the wrong controls. PartLetters sets the order of
 * the parts for both the string and the summary.
 */
#include "hostext/lamvex_page.h"

#include <cctype>

#include "hostext/hostext_app.h"
#include "platform/base/print_description.h"

namespace tk::hostext {

namespace {

// Where each field of the description goes.
using FieldSlot = void (*)(LamvexValues&, int);
#define TK_LAMVEX_BOOL(field) [](LamvexValues& v, int n) { v.field = n != 0; }
#define TK_LAMVEX_INT(field) [](LamvexValues& v, int n) { v.field = n; }
// A radio group of two buttons: any value but 0 is the second.
#define TK_LAMVEX_CHOICE(field) [](LamvexValues& v, int n) { v.field = n != 0 ? 1 : 0; }
// The index is the field's position in the string: position 6 is generalChoice, 7 to 9 are the
// scales. The lambdas capture nothing, so they convert to plain function pointers.
const FieldSlot kFieldSlots[tk::kPrintFieldCount] = {
    TK_LAMVEX_BOOL(optionD1),        TK_LAMVEX_BOOL(optionP),  TK_LAMVEX_BOOL(optionO1),
    TK_LAMVEX_BOOL(optionD2),        TK_LAMVEX_BOOL(optionD3), TK_LAMVEX_BOOL(general),
    TK_LAMVEX_CHOICE(generalChoice), TK_LAMVEX_INT(scaleO),    TK_LAMVEX_INT(scaleD),
    TK_LAMVEX_INT(scaleP),           TK_LAMVEX_BOOL(optionO2), TK_LAMVEX_CHOICE(listChoice),
};
#undef TK_LAMVEX_BOOL
#undef TK_LAMVEX_INT
#undef TK_LAMVEX_CHOICE

// Sets the part that `letter` names (S: part O with its option S).
void SetPart(LamvexValues& v, char letter) {
  switch (letter) {
    case 'O':
      v.partO = true;
      break;
    case 'S':
      v.partS = v.partO = true;
      break;
    case 'D':
      v.partD = true;
      break;
    case 'P':
      v.partP = true;
      break;
    case 'B':
      v.partB = true;
      break;
    case 'C':
      v.partC = true;
      break;
    case 'L':
      v.partL = true;
      break;
    case 'I':
      v.partI = true;
      break;
    // ReadDescription has turned unknown letters away before it calls this.
    default:
      break;
  }
}

// Letters can switch a part on but not off, so the parts start from off; otherwise those that are
// on initially would stay on.
void ClearParts(LamvexValues& v) {
  v.partO = v.partS = v.partD = v.partP = v.partB = v.partC = v.partL = v.partI = false;
}

}  // namespace

DescriptionResult ReadDescription(std::string_view description, LamvexValues& values) {
  tk::PrintDescription read;
  const tk::PrintDescriptionResult result = tk::ReadPrintDescription(description, read);
  if (!result.Ok()) return {DescriptionRead::kUnknownForm, result.error};
  // An unknown part letter ends the reading: nothing of the string is taken.
  if (const std::optional<char> unknown = tk::UnknownPrintLetter(read.letters))
    return {DescriptionRead::kUnknownLetter,
            "The print description names an unknown part \"" + std::string(1, *unknown) + "\"."};

  // Works on a copy that is assigned at the end, so the caller's values change in one step.
  LamvexValues v = values;
  ClearParts(v);
  for (const char letter : read.letters) SetPart(v, letter);
  v.general = false;
  v.generalChoice = 0;
  // Set before the fields are applied: a number in the string overrides it, a missing one leaves
  // 100 instead of the caller's earlier scale.
  v.scaleO = v.scaleD = v.scaleP = kScaleMissing;
  for (std::size_t i = 0; i < read.fields.size(); ++i)
    if (read.fields[i]) kFieldSlots[i](v, *read.fields[i]);
  if (read.text) v.listText = *read.text;
  values = v;
  return {};
}

std::string PartLetters(const LamvexValues& v) {
  std::string letters;
  // S replaces O and is not written beside it; with part O off, a set partS leaves no trace. Parts
  // O, D and L on with option S give "SDL".
  if (v.partO) letters += v.partS ? 'S' : 'O';
  if (v.partD) letters += 'D';
  if (v.partP) letters += 'P';
  if (v.partL) letters += 'L';
  if (v.partB) letters += 'B';
  if (v.partC) letters += 'C';
  if (v.partI) letters += 'I';
  return letters;
}

std::string WriteDescription(const LamvexValues& v) {
  tk::PrintDescription d;
  d.letters = PartLetters(v);
  // Booleans are written as 1 or 0. Positions follow kFieldSlots, so a field must be added or
  // moved in both places.
  d.fields = {v.optionD1,
              v.optionP,
              v.optionO1,
              v.optionD2,
              v.optionD3,
              v.general ? 1 : 0,
              v.generalChoice != 0 ? 1 : 0,
              v.scaleO,
              v.scaleD,
              v.scaleP,
              v.optionO2,
              v.listChoice};
  // The text is written even when listChoice is 0, so it is not lost while all steps are chosen.
  d.text = v.listText;
  return tk::WritePrintDescription(d);
}

std::string Summary(const LamvexValues& v, const CTkhostextApp& app) {
  std::string out;
  for (const char letter : PartLetters(v)) {
    UINT id = 0;
    switch (letter) {
      case 'S':
        id = 50173;
        break;
      case 'O':
        id = 50172;
        break;
      case 'D':
        id = 50174;
        break;
      case 'P':
        id = 50211;
        break;
      case 'L':
        id = 50209;
        break;
      case 'B':
        id = 50261;
        break;
      case 'C':
        id = 50262;
        break;
      default:
        id = 50210;
        break;
    }
    out += app.String(id).value_or(std::string());
  }
  return out + app.String(v.general ? 50175 : 50025).value_or(std::string());
}

// The loop checks the characters and counts entries; ParseStepRange then checks the numbers and
// ranges. "1-3; 5" has one ";" and gives 2. "1-3-5" passes the loop and is left to ParseStepRange.
std::optional<int> ListTextEntries(std::string_view text) {
  int entries = 1;
  bool any = false;
  bool afterDigit = false;
  for (const char ch : text) {
    if (ch == ' ') continue;
    any = true;
    if (std::isdigit(static_cast<unsigned char>(ch))) {
      afterDigit = true;
    } else if ((ch == '-' || ch == ';') && afterDigit) {
      if (ch == ';') ++entries;
      afterDigit = false;
    } else {
      return std::nullopt;
    }
  }
  // Must come before the test for a final digit, which would refuse an empty or blank text.
  if (!any) return 0;
  // The steps must be those a block has, and a range has two ends only.
  if (!afterDigit || !tk::ParseStepRange(text)) return std::nullopt;
  return entries;
}

}  // namespace tk::hostext
