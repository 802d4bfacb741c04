#include "hostext/lamvex_page.h"

#include <cctype>
#include <charconv>
#include <span>

#include "hostext/hostext_app.h"

namespace tk::hostext {

namespace {

constexpr std::string_view kPrefix3 = "TKR_3_";
constexpr std::string_view kPrefix51 = "TKR_51_";
constexpr std::size_t kMaxLetters = 8;

// One number field: an optional sign and digits, nothing else.
std::optional<int> NumberField(std::string_view field) {
  int value = 0;
  const char* end = field.data() + field.size();
  const auto [ptr, ec] = std::from_chars(field.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Where each number of a version goes. Null: not used.
using NumberSlot = void (*)(LamvexValues&, int);
#define TK_LAMVEX_BOOL(field) [](LamvexValues& v, int n) { v.field = n != 0; }
#define TK_LAMVEX_INT(field) [](LamvexValues& v, int n) { v.field = n; }
// A radio group of two buttons: any value but 0 is the second.
#define TK_LAMVEX_CHOICE(field) [](LamvexValues& v, int n) { v.field = n != 0 ? 1 : 0; }
const NumberSlot kSlots51[] = {
    TK_LAMVEX_BOOL(optionD1),        TK_LAMVEX_BOOL(optionP),  TK_LAMVEX_BOOL(optionO1),
    TK_LAMVEX_BOOL(optionD2),        TK_LAMVEX_BOOL(optionD3), TK_LAMVEX_BOOL(general),
    TK_LAMVEX_CHOICE(generalChoice), TK_LAMVEX_INT(scaleO),    TK_LAMVEX_INT(scaleD),
    TK_LAMVEX_INT(scaleP),           TK_LAMVEX_BOOL(optionO2), TK_LAMVEX_CHOICE(listChoice),
};
const NumberSlot kSlots3[] = {
    TK_LAMVEX_BOOL(optionD1),     TK_LAMVEX_BOOL(optionP),
    TK_LAMVEX_BOOL(optionO1),     nullptr,
    TK_LAMVEX_BOOL(optionD2),     TK_LAMVEX_BOOL(optionD3),
    TK_LAMVEX_BOOL(general),      TK_LAMVEX_CHOICE(generalChoice),
    TK_LAMVEX_INT(scaleO),        nullptr,
    TK_LAMVEX_INT(scaleD),        TK_LAMVEX_INT(scaleP),
    TK_LAMVEX_CHOICE(listChoice),
};
#undef TK_LAMVEX_BOOL
#undef TK_LAMVEX_INT
#undef TK_LAMVEX_CHOICE

// Sets the part that `letter` names (S: part O with its option S); false
// for a letter that names no part.
bool SetPart(LamvexValues& v, char letter) {
  switch (letter) {
    case 'O':
      v.partO = true;
      return true;
    case 'S':
      v.partS = v.partO = true;
      return true;
    case 'D':
      v.partD = true;
      return true;
    case 'P':
      v.partP = true;
      return true;
    case 'B':
      v.partB = true;
      return true;
    case 'C':
      v.partC = true;
      return true;
    case 'L':
      v.partL = true;
      return true;
    case 'I':
      v.partI = true;
      return true;
    default:
      return false;
  }
}

void ClearParts(LamvexValues& v) {
  v.partO = v.partS = v.partD = v.partP = v.partB = v.partC = v.partL = v.partI = false;
}

}  // namespace

DescriptionResult ReadDescription(std::string_view description, LamvexValues& values) {
  std::span<const NumberSlot> slots;
  std::string_view rest;
  if (description.starts_with(kPrefix51)) {
    slots = kSlots51;
    rest = description.substr(kPrefix51.size());
  } else if (description.starts_with(kPrefix3)) {
    slots = kSlots3;
    rest = description.substr(kPrefix3.size());
  } else {
    return {DescriptionRead::kUnknownForm, "The print description has an unknown form."};
  }

  LamvexValues read = values;
  ClearParts(read);
  std::size_t pos = 0;
  for (; pos < rest.size() && pos < kMaxLetters && rest[pos] != '_'; ++pos) {
    if (SetPart(read, rest[pos])) continue;
    LamvexValues shown;
    if (pos > 0) {
      ClearParts(shown);
      for (std::size_t k = 0; k < pos; ++k) SetPart(shown, rest[k]);
    }
    values = shown;
    return {DescriptionRead::kUnknownLetter,
            "The print description names an unknown part \"" + std::string(1, rest[pos]) + "\"."};
  }
  if (pos < rest.size() && rest[pos] == '_') ++pos;
  rest.remove_prefix(pos);

  // The numbers, each ended by "_"; the list text is everything after the
  // last of them, kept as it stands.
  read.general = false;
  read.generalChoice = 0;
  read.scaleO = read.scaleD = read.scaleP = kScaleMissing;
  bool textFollows = true;
  for (const NumberSlot slot : slots) {
    const std::size_t end = rest.find('_');
    const std::optional<int> n = NumberField(rest.substr(0, end));
    if (n && slot != nullptr) slot(read, *n);
    if (!n || end == std::string_view::npos) {
      textFollows = false;
      break;
    }
    rest.remove_prefix(end + 1);
  }
  if (textFollows) read.listText = std::string(rest);
  values = read;
  return {};
}

std::string PartLetters(const LamvexValues& v) {
  std::string letters;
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
  const int numbers[] = {v.optionD1,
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
  std::string out = "TKR_51_" + PartLetters(v) + "_";
  for (const int n : numbers) out += std::to_string(n) + "_";
  return out + v.listText;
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
  if (!any) return 0;
  return afterDigit ? std::optional<int>(entries) : std::nullopt;
}

}  // namespace tk::hostext
