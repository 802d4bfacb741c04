/*
 * Classifies the operand texts of a block and brings them into one normalised spelling.
 * SeqOperandResolver answers for step and transition elements such as "S3.X" from the instance's
 * symbol tables, with MatchElement as the common lookup. OperandChecker answers for the other
 * operands: Check pre-scans the text, asks the block's interface, lets Resolve question the host
 * parser and merges both answers. The write, value, contact and comparator checks each start from
 * Check and narrow its result by type code. Results go through optional out pointers, which
 * several methods fill even when they return false.
 */
#include "compiler/lang/operand.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "compiler/frame/instance.h"
#include "compiler/lang/lang_common.h"
#include "host/blkcomp/stl/blkcomp_code.h"

namespace tk::comp {

namespace {

// Longer step and transition texts are refused as a whole, never cut to fit.
constexpr std::size_t kMaxSeqText = 80;
// Texts for the host must be shorter than this: at most 255 characters, which leaves room for the
// closing NUL in 256 bytes.
constexpr std::size_t kHostTextLimit = 256;

using tk::comp::detail::IsBlank;

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char above 127 may have.
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

std::string UpperText(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = Upper(c);
  return r;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualNoCase(s.substr(0, prefix.size()), prefix);
}

// The result is a view into the caller's text, so it lives no longer than that text.
std::string_view SkipBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

std::string WithoutBlanks(std::string_view s) {
  std::string r;
  for (char c : s)
    if (!IsBlank(c)) r += c;
  return r;
}

// "S12" / "t3": letter, 1 to 3 digits, value not 0. -1 when no number form.
int32_t NumberForm(std::string_view part, char letter) {
  // The size range admits the letter and one to three digits: "S12" and "s012" both give 12, while
  // "S1000" and "S000" give -1 and can then only be names.
  if (part.size() < 2 || part.size() > 4 || Upper(part[0]) != letter) return -1;
  int32_t value = 0;
  for (std::size_t i = 1; i < part.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(part[i]))) return -1;
    value = value * 10 + (part[i] - '0');
  }
  return value == 0 ? -1 : value;
}

struct ElementSpec {
  const char* name;
  int32_t type;  // 1 BOOL, else the type code
};

// Step elements with the condition under which they exist.
bool StepElementType(std::string_view e, bool reduced, bool v3, int32_t* type) {
  // Boolean elements exist in every mode and version, so they are tested before the mode is looked
  // at.
  static const char* const kBool[] = {"S1", "L1", "V1", "R1", "A1", "S0", "L0", "V0",
                                      "X",  "LA", "VA", "RA", "AA", "SS", "LS", "VS"};
  for (const char* n : kBool)
    if (EqualNoCase(e, n)) return *type = kTypeBool, true;
  if (EqualNoCase(e, "T")) return *type = kTypeTime, true;
  // In reduced mode a step has only the Boolean elements and T. A false return leaves *type
  // untouched, so the 0 preset in SeqMatch goes on meaning "no such element".
  if (reduced) return false;
  if (EqualNoCase(e, "U")) return *type = kTypeTime, true;
  if (EqualNoCase(e, "SNO")) return *type = kTypeInt, true;
  static const char* const kV3[] = {"CRIT_LOC", "CRIT_LOC_ERR", "CRIT_SUP", "RESERVED"};
  static const char* const kV2[] = {"CRIT", "CRIT_ERR", "CRIT_SUP", "RES2"};
  // The DWORD names depend on the format version: CRIT is a step element only below version 3,
  // CRIT_LOC only from version 3, and CRIT_SUP in both.
  for (const char* n : v3 ? kV3 : kV2)
    if (EqualNoCase(e, n)) return *type = kTypeDword, true;
  return false;
}

bool TransitionElementType(std::string_view e, bool reduced, bool v3, int32_t* type) {
  for (const char* n : {"TV", "TT", "TS"})
    if (EqualNoCase(e, n)) return *type = kTypeBool, true;
  if (reduced) return false;
  // CF_IV needs both the full mode and format version 3; the other full-mode elements of a
  // transition do not depend on the version.
  if (v3 && EqualNoCase(e, "CF_IV")) return *type = kTypeBool, true;
  for (const char* n : {"CRIT", "CRIT_OLD", "CRIT_FLT"})
    if (EqualNoCase(e, n)) return *type = kTypeDword, true;
  if (EqualNoCase(e, "TNO")) return *type = kTypeInt, true;
  return false;
}

const char* TypeName(int32_t type) {
  switch (type) {
    case kTypeTime: return "TIME";
    case kTypeDword: return "DWORD";
    case kTypeInt: return "INT";
    case kTypeBool: return "BOOL";
    default: return "";
  }
}

// One classified step or transition element operand.
struct SeqMatch {
  // Found with type 0 is a valid state: the step or transition exists but has no such element.
  // Callers must test both fields.
  bool found = false;  // a defined step or transition was named
  bool is_step = false;
  int index = 0;       // step slot or transition rank
  int32_t number = 0;
  // Points into the instance's symbol table, so it is valid only while that table stays unchanged;
  // null when nothing was found.
  const SymbolTable::Entry* entry = nullptr;
  std::string element;  // as written
  int32_t type = 0;     // 0: no such element for the matched kind
};

// Splits the text at its first dot and looks the front part up, steps before transitions and
// numbers before names. "S3.X" gives part "S3", number 3 and type BOOL if step 3 is defined. A
// step that matches ends the search even if it lacks the element, so a step named "T5" hides
// transition number 5.
SeqMatch MatchElement(const Instance& in, std::string_view text) {
  SeqMatch m;
  if (text.size() > kMaxSeqText) return m;
  // Everything behind the first dot is the element, so "S1.X.Y" asks for an element "X.Y", which
  // no list contains.
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return m;
  std::string_view part = text.substr(0, std::min(dot, kMaxSeqText));
  std::string_view element = text.substr(dot + 1);
  if (element.size() > kMaxSeqText) element = element.substr(0, kMaxSeqText);
  m.element = std::string(element);

  int index = SymbolTable::kNone;
  int32_t n = NumberForm(part, 'S');
  if (n > 0) index = in.steps.IndexOfNumber(n);
  // The name is tried also when the text has number form but no step has that number.
  if (index == SymbolTable::kNone) index = in.steps.IndexOfName(part);
  if (index != SymbolTable::kNone) {
    m.found = true;
    m.is_step = true;
    m.index = index;
    m.entry = &in.steps.At(index);
    m.number = m.entry->number;
    StepElementType(element, in.options.Reduced(), in.options.version.v3, &m.type);
    return m;
  }
  n = NumberForm(part, 'T');
  if (n > 0) index = in.transitions.IndexOfNumber(n);
  if (index == SymbolTable::kNone) index = in.transitions.IndexOfName(part);
  if (index != SymbolTable::kNone) {
    m.found = true;
    m.entry = &in.transitions.At(index);
    m.number = m.entry->number;
    // For a transition the index is the rank of its number, not the table index used for a step.
    m.index = in.transitions.Rank(m.number);
    TransitionElementType(element, in.options.Reduced(), in.options.version.v3, &m.type);
  }
  return m;
}

// Needs a match with an entry, since m.entry is used without a null test.
void FillElement(const Instance& in, const SeqMatch& m, SeqElement* out) {
  out->symbolic = m.entry->name + "." + m.element;
  out->reference = m.entry->operand + "." + m.element;
  if (in.options.plc_open) {
    out->normalised = out->symbolic;
  } else {
    // Sixteen bytes hold the letter, up to eleven characters of a 32-bit number, the dot and the
    // NUL. Step 7 with element X becomes "S007.X".
    char buf[16];
    std::snprintf(buf, sizeof buf, "%c%03d.", m.is_step ? 'S' : 'T', m.number);
    out->normalised = buf + m.element;
  }
  // Boolean elements leave the type name and code as constructed; a caller learns of BOOL through
  // the type argument of Element.
  if (m.type != kTypeBool) {
    out->type_name = TypeName(m.type);
    out->type_code = m.type;
  }
}

// want: 1 Boolean, 2 typed, 0 either; *type gets the element's type.
bool Element(const Instance& in, std::string_view text, SeqElement* out, int want, int32_t* type = nullptr) {
  // On failure *out still receives a result: its reference is the text as written and the rest
  // stays as constructed.
  SeqElement r;
  r.reference = std::string(text);
  const SeqMatch m = MatchElement(in, text);
  // With want 1 both sides must be true, with want 2 both false: a TIME element passes for 2 and
  // fails for 1, a BOOL element the other way round.
  const bool ok = m.found && m.type != 0 &&
                  (want == 0 || (want == 1) == (m.type == kTypeBool));
  if (ok) FillElement(in, m, &r);
  if (out) *out = std::move(r);
  if (type) *type = ok ? m.type : 0;
  return ok;
}

// Positions of the elements inside the records.
struct Position {
  const char* name;
  int32_t byte;
  int32_t bit;
};

// One table serves both kinds because the lookup knows only the element's name. S1 and TV may
// share byte 0, bit 0, as one belongs to a step and the other to a transition.
const Position kBitsBoth[] = {
    {"S1", 0, 0}, {"L1", 0, 1}, {"V1", 0, 2}, {"R1", 0, 3}, {"A1", 0, 4}, {"S0", 0, 5}, {"L0", 0, 6},
    {"V0", 0, 7}, {"X", 1, 0},  {"LA", 1, 1}, {"VA", 1, 2}, {"RA", 1, 3}, {"AA", 1, 4}, {"SS", 1, 5},
    {"LS", 1, 6}, {"VS", 1, 7}, {"TV", 0, 0}, {"TT", 0, 1}, {"TS", 0, 2},
};
// Positions in reduced mode. The same name can lie elsewhere in the full layout: T is at byte 2
// here and at byte 4 in kFull, LP at 6.0 here and at 24.1 there.
const Position kReduced[] = {{"T", 2, 0}, {"LP", 6, 0}, {"LN", 6, 1}, {"VP", 6, 2}, {"VN", 6, 3}};
const Position kFull[] = {
    {"SNO", 2, 0},       {"TNO", 2, 0},      {"T", 4, 0},        {"CRIT", 4, 0},     {"U", 8, 0},
    {"CRIT_OLD", 8, 0},  {"CRIT_LOC", 12, 0}, {"CRIT_FLT", 12, 0}, {"CRIT_LOC_ERR", 16, 0},
    {"CRIT_SUP", 20, 0}, {"SM", 24, 0},      {"LP", 24, 1},      {"LN", 24, 2},      {"VP", 24, 3},
    {"VN", 24, 4},       {"H_IL_ERR", 25, 0}, {"H_SV_ERR", 26, 0}, {"CF_IV", 0, 3},
};

// Takes the table as an array reference so that its length comes from the type. The outputs stay
// untouched when the name is not listed.
template <std::size_t N>
bool FindPosition(const Position (&table)[N], std::string_view e, int32_t* byte, int32_t* bit) {
  for (const Position& p : table)
    if (EqualNoCase(e, p.name)) {
      *byte = p.byte;
      *bit = p.bit;
      return true;
    }
  return false;
}

// The order does not matter to FamilyOfComparator, because a shorter comparator that matches only
// the front leaves a rest that is no family letter.
const char* const kComparators[] = {"==", ">=", "<=", ">", "<", "<>"};

}  // namespace

// Clears *out first, so a refused text leaves it empty. The capacity counts a closing NUL: with
// 256, an unquoted text may have 255 characters once its blanks are gone.
bool NormaliseOperand(const char* text, std::size_t capacity, std::string* out, bool upper) {
  if (out) out->clear();
  if (!text || !out || capacity <= 1) return false;
  std::string_view s = SkipBlanks(text);
  if (!s.empty() && s.front() == '"') {
    // A quoted symbol keeps its case and inner blanks, since they are part of the name, and may
    // have one character less than an unquoted text. The test for capacity <= 1 above keeps this
    // subtraction from wrapping.
    if (s.size() > capacity - 2) return false;
    *out = std::string(s);
    return true;
  }
  // One leading '#' is dropped, and the blanks go afterwards, so "# a b" becomes "ab".
  if (!s.empty() && s.front() == '#') s.remove_prefix(1);
  std::string r = WithoutBlanks(s);
  if (upper) r = UpperText(r);
  if (r.size() > capacity - 1) return false;
  *out = std::move(r);
  return true;
}

// ---------------------------------------------------------------------------

ComparatorFamily FamilyOfComparator(std::string_view comparator) {
  for (const char* c : kComparators) {
    const std::size_t n = std::strlen(c);
    // A match on the front alone does not end the search: for "<>I" the entry "<" leaves ">I" and
    // is passed over, then "<>" leaves "I" and gives kI.
    if (comparator.size() < n || comparator.substr(0, n) != c) continue;
    std::string_view rest = comparator.substr(n);
    if (rest.empty()) return ComparatorFamily::kPlain;
    if (rest.size() == 1) {
      switch (Upper(rest[0])) {
        case 'I': return ComparatorFamily::kI;
        case 'D': return ComparatorFamily::kD;
        case 'R': return ComparatorFamily::kR;
        default: break;
      }
    }
  }
  return ComparatorFamily::kNone;
}

// Gives the comparator without its family letter, so ">=D" becomes ">=". The two-character forms
// come first, or "<=" would be cut to "<". A text that starts with no comparator gives "?".
std::string PlainComparator(std::string_view c) {
  for (const char* two : {"<>", "==", "<=", ">="})
    if (c.size() >= 2 && c.substr(0, 2) == two) return two;
  if (!c.empty() && (c[0] == '<' || c[0] == '>')) return std::string(1, c[0]);
  return "?";
}

bool TypeAcceptsFamily(int32_t type, ComparatorFamily f) {
  using F = ComparatorFamily;
  // An unknown comparator is refused here for every type, which lets ComparatorOperand pass the
  // family on without a test of its own.
  if (f == F::kNone) return false;
  switch (type) {
    case kTypeByte:
    case kTypeWord: return f == F::kPlain || f == F::kI || f == F::kD;
    case kTypeInt:
    case kTypeDate:
    case kTypeCounter: return f == F::kPlain || f == F::kI;
    case kTypeDword: return f == F::kPlain || f == F::kD || f == F::kR;
    case kTypeDint:
    case kTypeTimeOfDay:
    case kTypeTime: return f == F::kPlain || f == F::kD;
    case kTypeReal: return f == F::kPlain || f == F::kR;
    default: return false;
  }
}

// ---------------------------------------------------------------------------

SeqOperandResolver::SeqOperandResolver(const Instance& instance) : instance_(instance) {}

bool SeqOperandResolver::AllSteps(std::string_view text, std::string* normalised) const {
  if (normalised) normalised->clear();
  // The '%' is optional in the input whatever the mode; whether the normalised text carries it
  // depends on plc_open alone.
  if (!text.empty() && text.front() == '%') text.remove_prefix(1);
  if (!EqualNoCase(text, "S_ALL")) return false;
  if (normalised) *normalised = instance_.options.plc_open ? "%S_ALL" : "S_ALL";
  return true;
}

// Both outputs are cleared first, so they are empty after a failure. Step 5 is normalised to
// "S005", or to its declared name under plc_open.
bool SeqOperandResolver::Step(std::string_view text, std::string* normalised, std::string* name) const {
  if (normalised) normalised->clear();
  if (name) name->clear();
  if (text.size() > kMaxSeqText) return false;
  int index = SymbolTable::kNone;
  // A text of number form is looked up by number only, any other text by name. "S000" has no
  // number form and so counts as a name.
  const int32_t n = NumberForm(text, 'S');
  if (n > 0)
    index = instance_.steps.IndexOfNumber(n);
  else
    index = instance_.steps.IndexOfName(text);
  if (index == SymbolTable::kNone) return false;
  const SymbolTable::Entry& e = instance_.steps.At(index);
  if (name) *name = e.name;
  if (normalised) {
    if (instance_.options.plc_open) {
      *normalised = e.name;
    } else {
      char buf[16];
      std::snprintf(buf, sizeof buf, "S%03d", e.number);
      *normalised = buf;
    }
  }
  return true;
}

bool SeqOperandResolver::BoolElement(std::string_view text, SeqElement* out) const {
  return Element(instance_, text, out, 1);
}

bool SeqOperandResolver::TypedElement(std::string_view text, SeqElement* out) const {
  return Element(instance_, text, out, 2);
}

bool SeqOperandResolver::AnyElement(std::string_view text, SeqElement* out, bool* is_bool) const {
  int32_t type = 0;
  const bool ok = Element(instance_, text, out, 0, &type);
  // False also when the element was not found, so the return value has to be read first.
  if (is_bool) *is_bool = type == kTypeBool;
  return ok;
}

bool SeqOperandResolver::ElementPosition(std::string_view text, SeqPosition* out) const {
  SeqPosition r;
  const SeqMatch m = MatchElement(instance_, text);
  // Finding the step or transition is enough for true. If the element is unknown for it, is_bool
  // is false and the type name and code stay as constructed, which the caller must check.
  if (m.found) {
    r.area = 'I';
    r.index = m.index;
    r.is_step = m.is_step;
    r.element = m.element.substr(0, kMaxSeqText);
    r.is_bool = m.type == kTypeBool;
    if (m.type != 0 && m.type != kTypeBool) {
      r.type_name = TypeName(m.type);
      r.type_code = m.type;
    } else if (m.type == kTypeBool) {
      r.type_name = "BOOL";
      r.type_code = kTypeBool;
    }
  }
  if (out) *out = std::move(r);
  return m.found;
}

// Works on the bare element name, without asking whether a step or transition has it. The common
// bits are searched first, then the layout of the current mode; on failure both outputs become 0.
bool SeqOperandResolver::ElementBitPosition(std::string_view element, int32_t* byte, int32_t* bit) const {
  int32_t by = 0, bi = 0;
  bool ok = FindPosition(kBitsBoth, element, &by, &bi);
  if (!ok) ok = instance_.options.Reduced() ? FindPosition(kReduced, element, &by, &bi)
                                            : FindPosition(kFull, element, &by, &bi);
  if (byte) *byte = ok ? by : 0;
  if (bit) *bit = ok ? bi : 0;
  return ok;
}

// ---------------------------------------------------------------------------

OperandChecker::OperandChecker(const Instance& instance) : instance_(instance) {}

// Trims blanks at both ends and takes the kind from the first character. Only '#' is removed from
// the copy: " #abc " gives kLocal with "abc", while '%' and '"' stay because they are part of the
// text passed on. An empty text is kPlain.
PreScanKind OperandChecker::PreScan(std::string_view text, std::string* copy) {
  std::string_view s = SkipBlanks(text);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  PreScanKind kind = PreScanKind::kPlain;
  if (!s.empty()) {
    if (s.front() == '#') {
      kind = PreScanKind::kLocal;
      s.remove_prefix(1);
    } else if (s.front() == '%') {
      kind = PreScanKind::kAbsolute;
    } else if (s.front() == '"') {
      kind = PreScanKind::kQuoted;
    }
  }
  if (copy) *copy = std::string(s);
  return kind;
}

namespace {

using tk::comp::detail::OwnInterface;

}  // namespace

// Has the host parse the text, turns the handle back into absolute and symbolic text, and builds
// the normalised form from the symbolic one.
bool OperandChecker::Resolve(std::string_view text, bool release, ResolvedOperand* out) const {
  ResolvedOperand r;
  // A blank result is stored before any test, so every failing return leaves *out blank.
  if (out) *out = r;
  if (text.size() >= kHostTextLimit) return false;
  std::string host_text(text);
  blkcomp_OperandRecord record{};
  uint8_t kind = 0;
  blkcomp_Operand* handle = nullptr;
  const HostLink& host = instance_.host;
  uint32_t rc = blkcomp_ParseOperand(host.context, host_text.c_str(), host.container, nullptr,
                                     host.program_session, &record, &kind, &handle, nullptr);
  // The absolute marker of PLCopen texts is ours; the host reads the text
  // behind it.
  if (rc != 0 && host_text.size() > 1 && host_text.front() == '%') {
    // A lone "%" is not tried again, because nothing would remain behind the marker.
    host_text.erase(0, 1);
    rc = blkcomp_ParseOperand(host.context, host_text.c_str(), host.container, nullptr, host.program_session,
                              &record, &kind, &handle, nullptr);
  }
  if (rc != 0) return false;
  char absolute[BLKCOMP_TEXT_SIZE] = {};
  char symbolic[BLKCOMP_TEXT_SIZE] = {};
  rc = blkcomp_OperandToText(host.context, handle, 0, host.container, nullptr, host.program_session, nullptr,
                             absolute, symbolic, nullptr);
  // The parse succeeded, so its handle must be given back before leaving, even though no text came
  // of it.
  if (rc != 0) {
    blkcomp_ReleaseOperand(host.context, host.container, nullptr, host.program_session, kind, &handle);
    return false;
  }
  r.type_code = record.type_code;
  // The area byte packs two values: the low five bits are the area, the bits above them the size
  // class. 0x45 gives area 5 and size class 2.
  r.area_kind = record.area & 0x1F;
  r.size_class = record.area >> 5;
  r.block = record.db_number;
  r.byte = static_cast<int32_t>(record.address & 0xFFFF);
  r.bit = record.bit;
  r.value = record.value;
  r.host_area = kind;
  if (r.area_kind == kAreaConstant && r.type_code == kTypeString && record.string_length == 1)
    r.type_code = kTypeChar;
  // The handle is released before the remaining tests, so their returns need no clean-up; from
  // here on only the record and the two text buffers are used. With release set, a refused release
  // fails the whole call, otherwise its result is ignored.
  if (release) {
    if (blkcomp_ReleaseOperand(host.context, host.container, nullptr, host.program_session, kind, &handle) != 0)
      return false;
  } else if (handle) {
    // Nobody takes the handle over: release it all the same.
    blkcomp_ReleaseOperand(host.context, host.container, nullptr, host.program_session, kind, &handle);
  }
  if (record.operand_class != 1) return false;
  // A name the host cannot place without the block's declarations is no
  // operand of its own.
  if (OwnInterface(kind) && r.type_code == 0) return false;

  const std::string first = absolute;
  const std::string second = symbolic;
  // Type code 22 keeps the symbolic text exactly as the host wrote it. Other types lose a leading
  // '#' and unquoted blanks, and under plc_open an operand that is neither a constant nor marked
  // '#' gets a '%': "M 1.0" becomes "%M1.0".
  if (r.type_code == 22) {
    r.normalised = second;
  } else {
    std::string stripped;
    NormaliseOperand(second.c_str(), kHostTextLimit, &stripped, false);
    if (instance_.options.plc_open && (second.empty() || second.front() != '#') &&
        (stripped.empty() || stripped.front() != '%') && r.area_kind != kAreaConstant)
      r.normalised = "%" + stripped;
    else
      r.normalised = stripped;
  }
  // A counter value written with C# keeps that form.
  if (r.area_kind == kAreaConstant && r.type_code == kTypeWord &&
      StartsWithNoCase(SkipBlanks(text), "C#") && StartsWithNoCase(r.normalised, "W#16#"))
    r.normalised = "C#" + r.normalised.substr(5);
  // The alternative is the host's absolute text as it stands, set only where it differs from the
  // symbolic text.
  if (first != second) r.alternative = first;
  // Boolean constants are refused although the host accepts them.
  if (r.area_kind == kAreaConstant && r.type_code == kTypeBool) return false;
  if (out) *out = std::move(r);
  return true;
}

// Decides between two sources for a name: the block's interface and the host. A failure leaves
// *out blank.
bool OperandChecker::Check(std::string_view text, OperandInfo* out) const {
  OperandInfo r;
  if (out) *out = r;
  std::string copy;
  const PreScanKind kind = PreScan(text, &copy);
  IfxVariable var;
  bool interface_operand = false;
  if ((kind == PreScanKind::kLocal || kind == PreScanKind::kPlain) && instance_.ifx && !copy.empty()) {
    var = instance_.ifx->FindVariable(copy);
    // A variable counts only when it has a type and may be read. Otherwise a plain name is still
    // left to the host, while a name written with '#' is refused.
    interface_operand = var.type != 0 && (var.access & kAccessRead) != 0;
    if (kind == PreScanKind::kLocal && !interface_operand) return false;
  } else if (kind == PreScanKind::kLocal) {
    // Reached when no interface is present or nothing stands behind the '#'.
    return false;
  }
  ResolvedOperand res;
  // PreScan took the '#' off, so it is put back for the host.
  const bool resolved = Resolve(kind == PreScanKind::kLocal ? "#" + copy : copy, true, &res);
  if (interface_operand) {
    // The interface wins when the host does not know the name, when it was written with '#', or
    // when the host also places it in the block's own interface. Otherwise a plain name that means
    // something else to the host is taken as the host reads it, and only the access bits come from
    // the variable.
    if (!resolved || kind == PreScanKind::kLocal || OwnInterface(res.host_area)) {
      r.normalised = var.display;
      r.alternative = var.display;
      r.reference = var.hash_name;
      r.type_code = var.type;
      r.area_kind = kAreaInstance;
      r.access = var.access;
    } else {
      r.normalised = res.normalised;
      r.alternative = res.alternative;
      r.reference = res.alternative;
      r.type_code = res.type_code;
      r.area_kind = res.area_kind;
      r.access = var.access;
    }
  } else {
    // Without an interface variable the host's answer is the only one; reference and access stay
    // as constructed.
    if (!resolved) return false;
    r.normalised = res.normalised;
    r.alternative = res.alternative;
    r.type_code = res.type_code;
    r.area_kind = res.area_kind;
  }
  if (out) *out = std::move(r);
  return true;
}

bool OperandChecker::WriteOperand(std::string_view text, OperandInfo* out, OperandMarks* marks) const {
  OperandMarks m;
  OperandInfo info;
  bool ok = Check(text, &info);
  if (ok) {
    switch (info.type_code) {
      case kTypeBool:
        m.boolean = true;
        // The write bit is demanded only where access bits are present; an operand with access 0
        // passes.
        if (info.access != 0 && (info.access & kAccessWrite) == 0) ok = false;
        break;
      case kTypeCounter: m.counter = true; break;
      case kTypeTimer: m.timer = true; break;
      default: ok = false; break;
    }
  }
  // A refused operand carries no marks, even if its type had set one already. The operand
  // information is still handed out, so after a false result *out may describe what was found.
  if (!ok) m = OperandMarks{};
  if (marks) *marks = m;
  if (out) *out = std::move(info);
  return ok;
}

bool OperandChecker::ValueOperand(std::string_view text, OperandInfo* out, OperandMarks* marks) const {
  OperandMarks m;
  OperandInfo info;
  bool ok = Check(text, &info);
  if (ok) {
    const bool constant = info.area_kind == kAreaConstant;
    // A reference into info, so the rewriting below reaches the caller through *out.
    std::string& t = info.normalised;
    switch (info.type_code) {
      case kTypeWord:
        if (!constant) {
          // The content of a WORD variable is not known here, so it may serve as a counter value
          // or as a timer value.
          m.counter_value = m.timer_value = true;
        } else if (StartsWithNoCase(t, "C#")) {
          m.counter_value = true;
        } else if (StartsWithNoCase(t, "W#16#") && t.size() >= 6) {
          // A hexadecimal word constant becomes a counter value with the same digits: "W#16#12"
          // turns into "C#12". The size test demands at least one digit behind the prefix.
          t = "C#" + t.substr(5);
          m.counter_value = true;
        } else {
          ok = false;
        }
        break;
      case kTypeY4Time: m.timer_value = true; break;
      case kTypeInt:
        if (constant && !t.empty() && std::isdigit(static_cast<unsigned char>(t[0]))) {
          // Only an INT constant that starts with a digit is taken: "12" becomes "C#12", while
          // "-5" and INT variables are refused.
          t = "C#" + t;
          m.counter_value = true;
        } else {
          ok = false;
        }
        break;
      case kTypeDword:
      case kTypeTime: m.time_value = true; break;
      default: ok = false; break;
    }
  }
  if (!ok) m = OperandMarks{};
  if (marks) *marks = m;
  if (out) *out = std::move(info);
  return ok;
}

// Any access is accepted here, since a contact only reads and Check has already refused or passed
// over variables that cannot be read.
bool OperandChecker::ContactOperand(std::string_view text, OperandInfo* out) const {
  OperandInfo info;
  const bool ok = Check(text, &info) &&
                  (info.type_code == kTypeBool || info.type_code == kTypeCounter || info.type_code == kTypeTimer);
  if (out) *out = std::move(info);
  return ok;
}

bool OperandChecker::ComparatorOperand(std::string_view text, std::string_view comparator, OperandInfo* out) const {
  OperandInfo info;
  // The type is judged only after Check succeeded. An INT operand passes with "==" or "==I" and
  // fails with "==D".
  const bool ok = Check(text, &info) && TypeAcceptsFamily(info.type_code, FamilyOfComparator(comparator));
  if (out) *out = std::move(info);
  return ok;
}

// True when the host can parse the text just as written; unlike Resolve, there is no second try
// without a leading '%'.
bool OperandChecker::IsSymbol(std::string_view text) const {
  if (text.size() >= kHostTextLimit) return false;
  const std::string host_text(text);
  const HostLink& host = instance_.host;
  blkcomp_OperandRecord record{};
  uint8_t kind = 0;
  blkcomp_Operand* handle = nullptr;
  if (blkcomp_ParseOperand(host.context, host_text.c_str(), host.container, nullptr, host.program_session, &record,
                           &kind, &handle, nullptr) != 0)
    return false;
  // The handle is not needed but must be released, and a refused release makes the answer false.
  return blkcomp_ReleaseOperand(host.context, host.container, nullptr, host.program_session, kind, &handle) == 0;
}

}  // namespace tk::comp
