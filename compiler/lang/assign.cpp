/*
 * Splits an assignment line into its parts, checks operand types against function and operator
 * tables, and yields a statement code plus two rewritten texts. SplitAssignment works on text
 * alone; CheckAssignment then resolves each part through AnalysePart, looks for a table row that
 * fits the types, and tests the row's result against what the destination accepts. Types are
 * compared as single bits, so one mask can stand for a set of types. Table order carries meaning,
 * because the first fitting row at or after the one found by name decides the variant. Results are
 * left in state_, including those of a refused assignment.
 */
#include "compiler/lang/assign.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "compiler/frame/instance.h"
#include "compiler/lang/action_line.h"
#include "compiler/lang/lang_common.h"
#include "compiler/lang/operand.h"

namespace tk::comp {

namespace {

// Short names for the type bits keep the table rows below readable; a set of types is their
// bitwise or.
constexpr uint32_t B = kBitByte, W = kBitWord, DW = kBitDword, CH = kBitChar, I = kBitInt, DI = kBitDint,
                   R = kBitReal, TM = kBitTime, TOD = kBitTimeOfDay, Y4 = kBitY4Time, DT = kBitDate;

// One row per operand type, with rows of one name kept together. NEG on a DWORD is the one pair
// listed twice, first as NEGD and then as NEGR, so the plain name selects NEGD and the mnemonic
// NEGR selects the later row. Reordering these rows would change the generated code.
constexpr FunctionRow kFunctions[] = {
    {"BCD_TO_NUM", B, B, 0xC2, "BTI", "BTI"},
    {"BCD_TO_NUM", W, I, 0xC2, "BTI", "BTI"},
    {"BCD_TO_NUM", DW, DI, 0xC4, "BTD", "BTD"},
    {"NUM_TO_BCD", B, W, 0xC3, "ITB", "ITB"},
    {"NUM_TO_BCD", I, W, 0xC3, "ITB", "ITB"},
    {"NUM_TO_BCD", W, W, 0xC3, "ITB", "ITB"},
    {"NUM_TO_BCD", DI, DW, 0xC5, "DTB", "DTB"},
    {"NUM_TO_BCD", DW, DW, 0xC5, "DTB", "DTB"},
    {"INT_TO_DINT", I, DI, 0xCC, "ITD", "ITD"},
    {"INT_TO_DINT", W, DI, 0xCC, "ITD", "ITD"},
    {"DINT_TO_REAL", DI, R, 0xC6, "DTR", "DTR"},
    {"DINT_TO_REAL", DW, R, 0xC6, "DTR", "DTR"},
    {"ROUND", R, DI, 0xC8, "RND", "RND"},
    {"ROUND", DW, DI, 0xC8, "RND", "RND"},
    {"TRUNC", R, DI, 0xCB, "TRUNC", "TRUNC"},
    {"TRUNC", DW, DI, 0xCB, "TRUNC", "TRUNC"},
    {"NEG", I, I, 0xB1, "NEGI", "NEGI"},
    {"NEG", W, I, 0xB1, "NEGI", "NEGI"},
    {"NEG", DI, DI, 0xB3, "NEGD", "NEGD"},
    {"NEG", DW, DI, 0xB3, "NEGD", "NEGD"},
    {"NEG", R, R, 0xB4, "NEGR", "NEGR"},
    {"NEG", DW, R, 0xB4, "NEGR", "NEGR"},
    {"ABS", R, R, 0xB5, "ABS", "ABS"},
    {"ABS", DW, R, 0xB5, "ABS", "ABS"},
    {"SQR", R, R, 0xB7, "SQR", "SQR"},
    {"SQR", DW, R, 0xB7, "SQR", "SQR"},
    {"SQRT", R, R, 0xB6, "SQRT", "SQRT"},
    {"SQRT", DW, R, 0xB6, "SQRT", "SQRT"},
    {"LN", R, R, 0xB8, "LN", "LN"},
    {"LN", DW, R, 0xB8, "LN", "LN"},
    {"EXP", R, R, 0xB9, "EXP", "EXP"},
    {"EXP", DW, R, 0xB9, "EXP", "EXP"},
    {"SIN", R, R, 0xBA, "SIN", "SIN"},
    {"SIN", DW, R, 0xBA, "SIN", "SIN"},
    {"ASIN", R, R, 0xBB, "ASIN", "ASIN"},
    {"ASIN", DW, R, 0xBB, "ASIN", "ASIN"},
    {"COS", R, R, 0xBC, "COS", "COS"},
    {"COS", DW, R, 0xBC, "COS", "COS"},
    {"ACOS", R, R, 0xBD, "ACOS", "ACOS"},
    {"ACOS", DW, R, 0xBD, "ACOS", "ACOS"},
    {"TAN", R, R, 0xBE, "TAN", "TAN"},
    {"TAN", DW, R, 0xBE, "TAN", "TAN"},
    {"ATAN", R, R, 0xBF, "ATAN", "ATAN"},
    {"ATAN", DW, R, 0xBF, "ATAN", "ATAN"},
    {"NOT", B, W, 0xB0, "INVI", "INVI"},
    {"NOT", W, W, 0xB0, "INVI", "INVI"},
    {"NOT", DW, DW, 0xB2, "INVD", "INVD"},
    {"RLDA", DW, DW, 0xC0, "RLDA", "RLDA"},
    {"RRDA", DW, DW, 0xC1, "RRDA", "RRDA"},
    {"SWAP", W, W, 0xCD, "TAW", "CAW"},
    {"SWAP", DW, DW, 0xCE, "TAD", "CAD"},
};
static_assert(std::size(kFunctions) == 51);

// The sixteen rows of each arithmetic operator: left type, right set,
// result and whether the I, D or R variant codes them.
struct ArithmeticRow {
  uint32_t left, right, result;
  int variant;  // 0 I, 1 D, 2 R
};
constexpr ArithmeticRow kArithmetic[] = {
    {B, B | CH, B, 0},
    {CH, B | CH, B, 0},
    {B, W | I | DT, I, 0},
    {CH, W | I | DT, I, 0},
    {W, B | W | CH | I | DT, I, 0},
    {I, B | W | CH | I | DT, I, 0},
    {DT, B | W | CH | I | DT, I, 0},
    {B, W | DW | DI | TM | TOD, DI, 1},
    {CH, W | DW | DI | TM | TOD, DI, 1},
    {W, B | W | DW | DI | TM | TOD, DI, 1},
    {DW, B | W | DW | CH | I | DI | TM | TOD | DT, DI, 1},
    {DI, DW | DI | TM | TOD, DI, 1},
    {TM, B | W | DW | I | DI | TM, DI, 1},
    {TOD, B | W | DW | I | DI | TOD, DI, 1},
    {DW, DW | R, R, 2},
    {R, DW | R, R, 2},
};
// The variant of an ArithmeticRow indexes both arrays, so their entries must stay in the order I,
// D, R.
struct ArithmeticOperator {
  const char* text;
  uint8_t codes[3];
  const char* mnemonics[3];
};
constexpr ArithmeticOperator kArithmeticOperators[] = {
    {"+", {0xD2, 0xD6, 0xDF}, {"+I", "+D", "+R"}},
    {"-", {0xD3, 0xD7, 0xE0}, {"-I", "-D", "-R"}},
    {"*", {0xD4, 0xD8, 0xE1}, {"*I", "*D", "*R"}},
    {"/", {0xD5, 0xD9, 0xE2}, {"/I", "/D", "/R"}},
};
// Within one operator no left type appears twice here, so at most one row fits a pair of operands.
constexpr OperatorRow kOtherOperators[] = {
    {"%", DW, DW | DI, DI, 0xDA, "MOD", "MOD"}, {"%", DI, DW | DI, DI, 0xDA, "MOD", "MOD"},
    {"AND", B, B, B, 0x93, "UW", "AW"},         {"AND", W, W, W, 0x93, "UW", "AW"},
    {"AND", DW, DW, DW, 0x96, "UD", "AD"},      {"OR", B, B, B, 0x94, "OW", "OW"},
    {"OR", W, W, W, 0x94, "OW", "OW"},          {"OR", DW, DW, DW, 0x97, "OD", "OD"},
    {"XOR", B, B, B, 0x95, "XOW", "XOW"},       {"XOR", W, W, W, 0x95, "XOW", "XOW"},
    {"XOR", DW, DW, DW, 0x98, "XOD", "XOD"},    {"SHL", W, W | I, W, 0x87, "SLW", "SLW"},
    {"SHL", DW, W | I, DW, 0x86, "SLD", "SLD"}, {"SHR", W, W | I, W, 0x89, "SRW", "SRW"},
    {"SHR", DW, W | I, DW, 0x88, "SRD", "SRD"}, {"SSR", W, W | I, I, 0x8B, "SSI", "SSI"},
    {"SSR", I, W | I, I, 0x8B, "SSI", "SSI"},   {"SSR", DW, W | I, DI, 0x8A, "SSD", "SSD"},
    {"SSR", DI, W | I, DI, 0x8A, "SSD", "SSD"}, {"ROL", DW, W | I, DW, 0x8C, "RLD", "RLD"},
    {"ROR", DW, W | I, DW, 0x8D, "RRD", "RRD"},
};

struct OperatorTableData {
  OperatorRow rows[std::size(kArithmeticOperators) * std::size(kArithmetic) + std::size(kOtherOperators)];
};

// Crosses the four arithmetic operators with the sixteen type rows and appends the others: 4 * 16
// + 21 = 85 rows, built at compile time. Arithmetic rows carry the same mnemonic in both language
// fields. The rows of one operator stay adjacent and keep the order of kArithmetic, on which the
// variant search relies.
constexpr OperatorTableData MakeOperatorTable() {
  OperatorTableData t{};
  size_t n = 0;
  for (const ArithmeticOperator& op : kArithmeticOperators) {
    for (const ArithmeticRow& a : kArithmetic) {
      t.rows[n++] = {op.text,
                     a.left,
                     a.right,
                     a.result,
                     op.codes[a.variant],
                     op.mnemonics[a.variant],
                     op.mnemonics[a.variant]};
    }
  }
  for (const OperatorRow& row : kOtherOperators) t.rows[n++] = row;
  return t;
}
constexpr OperatorTableData kOperatorTable = MakeOperatorTable();
static_assert(std::size(kOperatorTable.rows) == 85);

using tk::comp::detail::IsBlank;

std::string_view Trim(std::string_view t) {
  while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
  return t;
}

std::string_view TrimLeft(std::string_view t) {
  while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
  return t;
}

// The cast to unsigned char is needed because toupper is undefined for negative values other than
// EOF, which a plain char may hold.
char Up(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
bool Digit(char c) { return c >= '0' && c <= '9'; }

// Length of an optional quoted part at the start (up to and with its
// closing quote, or to the end when it is not closed).
size_t QuotedLength(std::string_view t) {
  if (t.empty() || t[0] != '"') return 0;
  const size_t close = t.find('"', 1);
  return close == std::string_view::npos ? t.size() : close + 1;
}

// Runs to the first of `stops` after an optional quoted part.
size_t UpTo(std::string_view t, std::string_view stops) {
  // Stop characters inside the quotes are skipped, so a quoted name such as "Tank-1" is not cut at
  // its minus sign.
  size_t i = QuotedLength(t);
  while (i < t.size() && stops.find(t[i]) == std::string_view::npos) ++i;
  return i;
}

constexpr std::string_view kOperandStops = "+-*/ \t";

size_t Digits(std::string_view t, size_t i) {
  while (i < t.size() && Digit(t[i])) ++i;
  return i;
}

size_t Sign(std::string_view t, size_t i) { return i < t.size() && (t[i] == '+' || t[i] == '-') ? i + 1 : i; }

// Length of the first operand at the start of the text.
size_t FirstOperandLength(std::string_view t) {
  auto starts = [&](const char* prefix) {
    return t.size() >= 2 && Up(t[0]) == prefix[0] && t[1] == prefix[1];
  };
  // A sign directly after the prefix belongs to the constant: in "L#-5+3" the operand is "L#-5"
  // and the plus is left for the operator.
  if (starts("L#")) return Digits(t, Sign(t, 2));
  if (starts("T#")) {
    const size_t from = Sign(t, 2);
    return from + UpTo(t.substr(from), kOperandStops);
  }
  if (starts("D#")) {
    size_t i = Digits(t, 2);
    // Up to two further digit groups joined by '-' belong to the date, so those hyphens are not
    // taken for subtraction. "D#1994-01-02-X" gives "D#1994-01-02", and the last hyphen remains as
    // an operator.
    for (int group = 1; group < 3 && i + 1 < t.size() && t[i] == '-' && Digit(t[i + 1]); ++group)
      i = Digits(t, i + 1);
    return i;
  }
  const size_t afterSign = Sign(t, 0);
  // A fraction or exponent is taken only when a digit follows. "1.5E-3*2" gives "1.5E-3", "12-3"
  // gives "12", and "1E" gives just "1".
  if (afterSign < t.size() && Digit(t[afterSign])) {
    size_t i = Digits(t, afterSign);
    if (i + 1 < t.size() && t[i] == '.' && Digit(t[i + 1])) i = Digits(t, i + 1);
    if (i < t.size() && Up(t[i]) == 'E') {
      const size_t exp = Sign(t, i + 1);
      if (exp < t.size() && Digit(t[exp])) i = Digits(t, exp);
    }
    return i;
  }
  // A sign with no digit behind it stops the scan at once: "-X" yields length 0 and so an empty
  // first operand.
  return UpTo(t, kOperandStops);
}

void FreeSplitList(gc_split_node* node) {
  while (node) {
    // The link is read before the node that holds it is freed.
    gc_split_node* next = node->next;
    std::free(node);
    node = next;
  }
}

bool IsOperatorChar(char c) { return c == '%' || c == '+' || c == '-' || c == '*' || c == '/'; }

}  // namespace

bool SameTextNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

uint32_t TypeBit(int32_t type_code) {
  switch (type_code) {
    case kTypeBool:
      return kBitBool;
    case kTypeByte:
      return kBitByte;
    case kTypeChar:
      return kBitChar;
    case kTypeWord:
      return kBitWord;
    case kTypeInt:
      return kBitInt;
    case kTypeDword:
      return kBitDword;
    case kTypeDint:
      return kBitDint;
    case kTypeReal:
      return kBitReal;
    case kTypeDate:
      return kBitDate;
    case kTypeTimeOfDay:
      return kBitTimeOfDay;
    case kTypeTime:
      return kBitTime;
    case kTypeY4Time:
      return kBitY4Time;
    case kTypeCounter:
      return kBitCounter;
    case kTypeTimer:
      return kBitTimer;
    default:
      // Zero overlaps no mask and equals no table operand, so an unlisted type is refused by the
      // lookups without a special case.
      return 0;
  }
}

// The mask serves plain assignments, where it is tested against the source type, and functions and
// operators, where it is tested against the row's result. A DINT destination does not take an INT
// directly; INT_TO_DINT yields a DINT, which it does take. Types not listed here, BOOL among them,
// accept nothing.
uint32_t AcceptedSources(int32_t destination_type) {
  switch (destination_type) {
    case kTypeByte:
    case kTypeChar:
      return B | CH;
    case kTypeWord:
      return B | W | CH | I | Y4 | DT | kBitTimer | kBitCounter;
    case kTypeInt:
      return B | W | CH | I | DT;
    case kTypeDate:
      return B | W | I | DT;
    case kTypeY4Time:
      return W | Y4;
    case kTypeDword:
      return B | W | DW | CH | I | DI | R | TM | TOD | Y4 | DT;
    case kTypeDint:
      return DW | DI | TM | TOD;
    case kTypeTime:
      return B | W | DW | I | DI | TM;
    case kTypeTimeOfDay:
      return B | W | DW | I | DI | TOD;
    case kTypeReal:
      return DW | R;
    default:
      return 0;
  }
}

std::span<const FunctionRow> FunctionTable() { return kFunctions; }
std::span<const OperatorRow> OperatorTable() { return kOperatorTable.rows; }

namespace {
// First row whose name or mnemonic of the set equals the text, ignoring case.
template <typename Row>
int FindRow(std::span<const Row> rows, const char* Row::*name, std::string_view text, bool german) {
  // The index tells more than whether the text is known: a name leads to the first row of its
  // group, a mnemonic to the first row of its variant. In the operator table "+" gives row 0 and
  // "+D" row 7. CheckAssignment starts its choice of a row from there.
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    if (SameTextNoCase(text, r.*name) || SameTextNoCase(text, german ? r.mnemonic : r.international))
      return static_cast<int>(i);
  }
  return -1;
}
}  // namespace

int FindFunction(std::string_view text, bool german) {
  return FindRow(FunctionTable(), &FunctionRow::name, text, german);
}

int FindOperator(std::string_view text, bool german) {
  return FindRow(OperatorTable(), &OperatorRow::text, text, german);
}

// Purely textual: no operand is resolved here, and `assignment` stays false when no ":=" or "=" is
// found in the expected place. "A := B + C" gives destination "A", first "B", operator "+" and
// second "C".
AssignSplit SplitAssignment(std::string_view input, bool german) {
  AssignSplit s;
  const std::string_view text = Trim(input);

  // Destination: a leading quoted part belongs to it; it runs to the first
  // ':' (else the first '=').
  const size_t quoted = QuotedLength(text);
  size_t at = text.find(':', quoted);
  if (at == std::string_view::npos) at = text.find('=', quoted);
  if (at == std::string_view::npos) {
    s.destination = std::string(text);
    return s;
  }
  s.destination = std::string(Trim(text.substr(0, at)));
  std::string_view rest;
  if (text[at] == '=') {
    rest = text.substr(at + 1);
  } else if (at + 1 < text.size() && text[at + 1] == '=') {
    rest = text.substr(at + 2);
  } else {
    // A colon not followed by '=' ends the split with just the destination filled.
    return s;
  }
  s.assignment = true;

  // Function: "name(" with a closing ')' somewhere after it; the last ')'
  // turns into a blank.
  std::string expression(TrimLeft(rest));
  const size_t open = expression.find('(');
  const size_t close = expression.rfind(')');
  // Something must stand before the parenthesis, so an expression that starts with '(' is not a
  // function.
  if (open != std::string::npos && open > 0 && close != std::string::npos && close > 0) {
    s.function = true;
    s.function_name = std::string(Trim(std::string_view(expression).substr(0, open)));
    // The closing parenthesis is blanked before the erase, which shifts the positions found above.
    // "ABS(X) + Y" leaves "X  + Y", so a function and an operator can both be reported.
    expression[close] = ' ';
    expression.erase(0, open + 1);
  }

  // A view into `expression`, which must not be modified from here on.
  std::string_view r = TrimLeft(expression);
  const size_t first = FirstOperandLength(r);
  s.first = std::string(Trim(r.substr(0, first)));
  r = TrimLeft(r.substr(first));

  // Operator: an operator character, alone or with its variant letter, or
  // a word of the operator table.
  if (!r.empty() && IsOperatorChar(r[0])) {
    size_t length = 1;
    if (r[0] != '%' && r.size() >= 2) {
      const char v = Up(r[1]);
      // The variant letter counts only with a blank or the end of the text behind it. In "X
      // +DB1.DBW2" the D starts the operand, so the operator is "+", whereas "X +D Y" gives "+D".
      // The percent sign takes no variant.
      if ((v == 'D' || v == 'I' || v == 'R') && (r.size() == 2 || r[2] == ' ' || r[2] == '\t')) length = 2;
    }
    s.has_operator = true;
    s.op = std::string(r.substr(0, length));
    r = TrimLeft(r.substr(length));
  } else if (!r.empty()) {
    size_t word = 0;
    while (word < r.size() && r[word] != ' ' && r[word] != '\t') ++word;
    // A word the table does not know stays in the text and becomes the second operand.
    // CheckAssignment then reports it as left over, since no operator was found.
    if (FindOperator(r.substr(0, word), german) >= 0) {
      s.has_operator = true;
      s.op = std::string(r.substr(0, word));
      r = TrimLeft(r.substr(word));
    }
  }

  // Here only blanks end the operand, apart from those within a leading quoted part; operator
  // characters do not. What follows goes to `remainder`.
  const size_t second = UpTo(r, " \t");
  s.second = std::string(r.substr(0, second));
  s.remainder = std::string(Trim(r.substr(second)));
  return s;
}

// Builds up to three nodes in the order destination, first, second. The list stops at the first
// empty part, so a node's position tells its role. A line without any text gives null.
gc_split_node* SplitListOf(const AssignSplit& split) {
  gc_split_node* head = nullptr;
  gc_split_node** tail = &head;
  for (const std::string* part : {&split.destination, &split.first, &split.second}) {
    if (part->empty()) break;
    // The caller frees each node with free(): the C interface's allocator.
    auto* node = static_cast<gc_split_node*>(std::calloc(1, sizeof(gc_split_node)));
    if (!node) {
      // Nodes built so far are not yet known to the caller and have to be released before the
      // throw.
      FreeSplitList(head);
      throw std::bad_alloc();
    }
    // calloc has zeroed the node, so copying at most one byte less than the field keeps the text
    // terminated and `next` null. Longer parts are cut.
    std::memcpy(node->text, part->data(), std::min(part->size(), sizeof node->text - 1));
    *tail = node;
    tail = &node->next;
  }
  return head;
}

// ---- the assignment check ----------------------------------------------------

struct ActionCompiler::PartInfo {
  std::string raw;
  AssignPartTexts texts;
  int32_t type = 0;
  int32_t area = 0;
  int32_t access = 0;
  bool resolved = false;
};

// Tries Boolean sequencer elements, then typed ones, then general operands; the first success
// wins. An empty text returns unresolved without asking a resolver.
ActionCompiler::PartInfo ActionCompiler::AnalysePart(const std::string& text) const {
  PartInfo p;
  p.raw = text;
  if (text.empty()) return p;
  SeqOperandResolver seq(instance_);
  SeqElement element;
  OperandInfo info;
  if (seq.BoolElement(text, &element)) {
    p.texts = {element.reference, element.symbolic, element.normalised};
    p.type = kTypeBool;
    // The element is reset before the second attempt so that nothing written by the failed first
    // one can leak into the result.
    p.resolved = true;
  } else if (element = SeqElement{}; seq.TypedElement(text, &element)) {
    p.texts = {element.reference, element.symbolic, element.normalised};
    p.type = element.type_code;
    p.area = kAreaInstance;
    // CheckAssignment looks for kAccessWrite on instance operands used as a destination, and typed
    // elements are given kAccessRead alone.
    p.access = kAccessRead;
    p.resolved = true;
  } else if (OperandChecker(instance_).Check(text, &info)) {
    p.texts = {info.reference, info.alternative, info.normalised};
    p.type = info.type_code;
    p.area = info.area_kind;
    p.access = info.access;
    p.resolved = true;
  }
  // Some resolved operands may bring no reference text; the normalised one then takes its place.
  if (p.texts.reference.empty()) p.texts.reference = p.texts.normalised;
  return p;
}

// False means the text is no assignment and *code is kNoAssignment. True means it was treated as
// one, with *code 0 when accepted or a refusal code otherwise, so callers need to look at both.
bool ActionCompiler::CheckAssignment(std::string_view text, int32_t* code, std::string* normalised,
                                     std::string* alternative) {
  normalised->clear();
  alternative->clear();
  if (text.find('=') == std::string_view::npos) {
    *code = kNoAssignment;
    return false;
  }
  // Clears the marks of the previous line. The exit above happens earlier and leaves state_ as it
  // was.
  state_.all_steps = state_.step = state_.boolean = state_.counter = state_.timer = false;
  state_.time_value = state_.timer_value = state_.counter_value = false;
  state_.assignment = state_.simple = state_.function_form = state_.operator_form = false;
  const bool german = instance_.german_mnemonics;
  const AssignSplit split = SplitAssignment(text, german);
  if (!split.assignment) {
    *code = kNoAssignment;
    return false;
  }
  state_.assign_code = 0;
  state_.statement_code = 0;
  state_.destination = state_.first = state_.second = AssignPartTexts{};
  state_.assignment = true;
  state_.function_form = split.function;
  state_.operator_form = split.has_operator;
  state_.simple = !split.function && !split.has_operator;

  // All three parts are analysed before anything is judged, so state_ holds their texts even when
  // the line is refused.
  const PartInfo dest = AnalysePart(split.destination);
  const PartInfo first = AnalysePart(split.first);
  const PartInfo second = AnalysePart(split.second);
  state_.destination = dest.texts;
  state_.first = first.texts;
  state_.second = second.texts;

  // Ends the check early, with both output texts still empty and the statement code 0.
  if (!split.remainder.empty()) {
    *code = state_.assign_code = kAssignLeftOver;
    return true;
  }

  int32_t result = 0;
  // Keeps the first code, which makes the order of the checks their priority. Checking goes on
  // after a refusal so that the texts can still be built.
  auto set = [&result](int32_t c) {
    if (result == 0) result = c;
  };
  std::string function_shown = split.function_name;
  std::string operator_shown = split.op;
  // The empty test comes first because an empty part is also unresolved and would otherwise be
  // reported as a refused operand.
  if (dest.raw.empty() || first.raw.empty()) set(kLineNoOperand);
  if (!dest.resolved || !first.resolved) set(kLineOperandRefused);
  // Instance operands need explicit write access; for the other listed areas membership is enough.
  const bool writable_area = dest.area == kAreaInputs || dest.area == kAreaOutputs ||
                             dest.area == kAreaMemory || dest.area == kAreaDataBlock ||
                             dest.area == kAreaLocal ||
                             (dest.area == kAreaInstance && (dest.access & kAccessWrite) != 0);
  if (!writable_area) set(kAssignDestination);
  const uint32_t accepted = AcceptedSources(dest.type);

  bool raw_texts = false;
  if (split.function && split.has_operator) {
    // Assigned directly rather than through `set`, so this code replaces an earlier one, and the
    // texts are built from the parts as typed.
    result = kAssignFunctionAndOperator;
    raw_texts = true;
  } else if (split.function) {
    const auto rows = FunctionTable();
    const int found = FindFunction(split.function_name, german);
    if (found < 0) {
      set(kAssignUnknownFunction);
    } else {
      const uint32_t bit = TypeBit(first.type);
      const char* name = rows[static_cast<size_t>(found)].name;
      int match = -1, matches = 0;
      for (size_t i = 0; i < rows.size(); ++i) {
        if (std::string_view(rows[i].name) != name || rows[i].operand != bit) continue;
        // Rows before `found` are counted but cannot be chosen. For NEGR on a DWORD two rows count
        // and the second is taken; plain NEG takes the first, which is NEGD.
        ++matches;
        if (match < 0 && i >= static_cast<size_t>(found)) match = static_cast<int>(i);
      }
      if (match < 0) {
        set(kAssignFunctionType);
      } else {
        const FunctionRow& row = rows[static_cast<size_t>(match)];
        // Stored before the result type is tested and regardless of earlier refusals, so a nonzero
        // statement code does not by itself mean that the assignment was accepted.
        state_.statement_code = row.code;
        // When several rows fit the operand, the mnemonic is shown because the name would not tell
        // which was chosen. NEG on a DWORD is shown as NEGD, while ABS keeps its name.
        function_shown = matches >= 2 ? (german ? row.mnemonic : row.international) : row.name;
        if ((accepted & row.result) == 0) set(kAssignResultType);
      }
    }
    if (!split.second.empty()) set(kAssignLeftOver);
  } else if (split.has_operator) {
    const auto rows = OperatorTable();
    // An operator without a second operand is not looked up, so it is reported as a missing
    // operand rather than as unknown.
    const int found = split.second.empty() ? -1 : FindOperator(split.op, german);
    if (split.second.empty()) {
      set(kLineNoOperand);
    } else if (found < 0) {
      set(kAssignUnknownOperator);
    } else {
      const uint32_t left = TypeBit(first.type), right = TypeBit(second.type);
      const char* op = rows[static_cast<size_t>(found)].text;
      int match = -1, matches = 0;
      for (size_t i = 0; i < rows.size(); ++i) {
        if (std::string_view(rows[i].text) != op || rows[i].left != left || (rows[i].right & right) == 0 ||
            right == 0)
          continue;
        ++matches;
        // Same rule as for functions. With two DWORD operands "+" takes the D row with code 0xD6,
        // while "+R" starts further down and takes the R row with 0xDF.
        if (match < 0 && i >= static_cast<size_t>(found)) match = static_cast<int>(i);
      }
      if (match < 0) {
        set(kAssignOperatorTypes);
      } else {
        const OperatorRow& row = rows[static_cast<size_t>(match)];
        state_.statement_code = row.code;
        const char* mnemonic = german ? row.mnemonic : row.international;
        // Two WORD operands fit two rows, so "+" is shown as "+I"; two INT operands fit one and
        // keep "+". The percent sign is shown as MOD in either case.
        operator_shown = (matches >= 2 || std::string_view(row.text) == "%") ? mnemonic : row.text;
        if ((accepted & row.result) == 0) set(kAssignResultType);
      }
    }
  } else {
    const uint32_t source = TypeBit(first.type);
    // Timers and counters are accepted by a WORD destination alone, and they get their own load
    // statement.
    if (source != 0 && (accepted & source) != 0) {
      state_.statement_code = (first.type == kTypeTimer || first.type == kTypeCounter)
                                  ? kStatementLoadTimerCounter
                                  : kStatementLoadTransfer;
    } else {
      set(dest.type == first.type ? kAssignSameType : kAssignResultType);
    }
    // Without an operator nothing may follow the first operand.
    if (!split.second.empty()) set(kAssignLeftOver);
  }

  // The texts: normalised from each part's normalised text, alternative
  // from its alternative text, each falling back to the raw text.
  auto build = [&](bool alternative_form) {
    auto part = [&](const PartInfo& p) -> std::string {
      // When function and operator were both given no row was chosen, so the line is repeated from
      // the raw parts.
      if (raw_texts) return p.raw;
      if (alternative_form && !p.texts.alternative.empty()) return p.texts.alternative;
      if (!p.texts.normalised.empty()) return p.texts.normalised;
      return p.raw;
    };
    // The spacing is rebuilt whatever was typed: "X=ABS(Y)" comes out as "X := ABS( Y )" if the
    // parts' own texts are unchanged.
    std::string t = part(dest) + " := ";
    if (split.function && split.has_operator) {
      t += split.function_name + "( " + part(first) + " ) " + split.op + " " + part(second);
    } else if (split.function) {
      t += function_shown + "( " + part(first) + " )";
    } else if (split.has_operator) {
      t += part(first) + " " + operator_shown + " " + part(second);
    } else {
      t += part(first);
    }
    return t;
  };
  *normalised = build(false);
  *alternative = build(true);
  if (alternative->empty()) *alternative = *normalised;
  *code = state_.assign_code = result;
  return true;
}

}  // namespace tk::comp
