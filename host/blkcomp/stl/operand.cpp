// Operand texts: parsing into operands and the canonical texts back.
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "host/blkcomp/stl/blkcomp_results.h"
#include "host/blkcomp/stl/datetime.h"
#include "host/blkcomp/stl/interface_resolver.h"
#include "host/blkcomp/stl/stl.h"
#include "host/blkcomp/stl/stl_text.h"
#include "host/blkcomp/stl/symbol_resolver.h"

namespace tk::blkcomp {

namespace {

// Guards both resolver pointers. The lock covers only reading or writing a pointer; calls on a
// resolver run after it is released, so a resolver must stay alive while a lookup may still use
// it.
std::mutex g_resolver_mutex;
SymbolResolver* g_resolver = nullptr;
InterfaceResolver* g_interface_resolver = nullptr;

using detail::Trim;
using detail::Upper;

// Drops blanks anywhere, not just at the ends, so "MW 10" and "MW10" parse alike. It also joins
// separate words, which is why ParseOperandText compares lengths before it accepts a bare name.
std::string Compact(std::string_view s) {
  std::string r;
  for (char c : s)
    if (!std::isspace(static_cast<unsigned char>(c))) r.push_back(c);
  return r;
}

bool StartsWith(std::string_view s, std::string_view p) {
  // Most prefixes tried differ in the first character.
  return s.size() >= p.size() && (p.empty() || s[0] == p[0]) && s.compare(0, p.size(), p) == 0;
}

// Unsigned decimal number filling all of s, at most max.
bool ParseUnsigned(std::string_view s, uint64_t max, uint64_t& out) {
  // Twelve digits, leading zeros included, keep v far from 64-bit overflow, so the range test
  // after the loop is reliable.
  if (s.empty() || s.size() > 12) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > max) return false;
  out = v;
  return true;
}

bool ParseSigned(std::string_view s, int64_t min, int64_t max, int64_t& out) {
  bool neg = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  uint64_t u = 0;
  // The magnitude is read with a bound wider than the callers' 32-bit ranges and checked after the
  // sign is applied. That lets -2147483648 through although 2147483648 exceeds the positive limit.
  if (!ParseUnsigned(s, 1ull << 40, u)) return false;
  int64_t v = neg ? -static_cast<int64_t>(u) : static_cast<int64_t>(u);
  if (v < min || v > max) return false;
  out = v;
  return true;
}

// Accepts upper-case digits only, so the text must be upper-cased first. The callers allow at most
// 8 digits, which keeps the result non-negative in out.
bool ParseHex(std::string_view s, size_t max_digits, int64_t& out) {
  if (s.empty() || s.size() > max_digits) return false;
  uint64_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * 16 + static_cast<uint64_t>(d);
  }
  out = static_cast<int64_t>(v);
  return true;
}

// "byte.bit" with byte <= 65535 and bit <= 7.
bool ParseByteBit(std::string_view s, uint32_t& byte, uint8_t& bit) {
  size_t dot = s.find('.');
  if (dot == std::string_view::npos) return false;
  uint64_t b = 0, c = 0;
  // Both parts go into locals first, so byte and bit stay untouched when either part is bad.
  if (!ParseUnsigned(s.substr(0, dot), 65535, b) || !ParseUnsigned(s.substr(dot + 1), 7, c)) return false;
  byte = static_cast<uint32_t>(b);
  bit = static_cast<uint8_t>(c);
  return true;
}

// The cast matters: the <cctype> functions are undefined for negative values, which a plain char
// can hold.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

// Interface path: ident ( [i(,i)*] )? ( . ident ( [..] )? )*
bool IsPath(std::string_view s) {
  size_t i = 0;
  while (true) {
    if (i >= s.size() || !IsIdentStart(s[i])) return false;
    while (i < s.size() && IsIdentChar(s[i])) ++i;
    if (i < s.size() && s[i] == '[') {
      ++i;
      while (true) {
        size_t start = i;
        if (i < s.size() && s[i] == '-') ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
        // An index needs at least one digit, so "[]", "[-]" and "[1,]" fail; the last one because
        // the comma starts another round that finds nothing.
        if (i == start || (s[start] == '-' && i == start + 1)) return false;
        if (i < s.size() && s[i] == ',') { ++i; continue; }
        break;
      }
      if (i >= s.size() || s[i] != ']') return false;
      ++i;
    }
    // The path may end only after a complete identifier or bracket. After a '.' the loop demands
    // another identifier, so "A." and the empty text are refused.
    if (i == s.size()) return true;
    if (s[i] != '.') return false;
    ++i;
  }
}

namespace {

// Time "1d2h3m4s5ms" (already upper-cased), in milliseconds.
bool ParseDuration(std::string_view s, int64_t max, int64_t& out) {
  bool neg = false;
  if (!s.empty() && s[0] == '-') {
    neg = true;
    s.remove_prefix(1);
  }
  if (s.empty()) return false;
  int64_t total = 0;
  int last_rank = 0;
  while (!s.empty()) {
    size_t n = 0;
    while (n < s.size() && std::isdigit(static_cast<unsigned char>(s[n]))) ++n;
    // Nine digits times the largest unit is below 8.7e16, and total never exceeds max at the start
    // of a round, so the sum below cannot overflow 64 bits.
    if (n == 0 || n > 9) return false;
    uint64_t v = 0;
    ParseUnsigned(s.substr(0, n), 999999999, v);
    s.remove_prefix(n);
    int rank;
    int64_t unit;
    // "MS" has to be tried before "M"; otherwise "5MS" would be taken as 5 minutes followed by a
    // stray "S".
    if (StartsWith(s, "MS")) { rank = 5; unit = 1; s.remove_prefix(2); }
    else if (StartsWith(s, "D")) { rank = 1; unit = 86400000; s.remove_prefix(1); }
    else if (StartsWith(s, "H")) { rank = 2; unit = 3600000; s.remove_prefix(1); }
    else if (StartsWith(s, "M")) { rank = 3; unit = 60000; s.remove_prefix(1); }
    else if (StartsWith(s, "S")) { rank = 4; unit = 1000; s.remove_prefix(1); }
    else return false;
    // Ranks must rise strictly, so units run from days down to milliseconds and none repeats:
    // "1H30M" gives 3600000 + 1800000 = 5400000, while "30M1H" fails.
    if (rank <= last_rank) return false;
    last_rank = rank;
    total += static_cast<int64_t>(v) * unit;
    // The limit applies to the magnitude, before the sign is put back.
    if (total > max) return false;
    // One underscore may follow each unit, as in "1D_2H".
    if (!s.empty() && s[0] == '_') s.remove_prefix(1);
  }
  out = neg ? -total : total;
  return true;
}

// Any 64-bit value has a text (machine code is outside input); the magnitude
// is taken unsigned so that the smallest value has one too.
std::string DurationText(int64_t value) {
  std::string r;
  uint64_t ms = static_cast<uint64_t>(value);
  if (value < 0) {
    r = "-";
    ms = 0 - ms;
  }
  if (ms == 0) return r + "0ms";
  const struct { uint64_t unit; const char* name; } units[] = {
      {86400000, "d"}, {3600000, "h"}, {60000, "m"}, {1000, "s"}, {1, "ms"}};
  // Peels off the largest unit first and skips units that come out as zero: 5400000 gives "1h30m",
  // and -1500 gives "-1s500ms".
  for (const auto& u : units) {
    if (ms >= u.unit) {
      r += std::to_string(ms / u.unit) + u.name;
      ms %= u.unit;
    }
  }
  return r;
}

// Tries the constant notations on the text. On failure out is already marked as a constant and may
// be half filled, so the caller has to reset it before using it for anything else.
bool ParseConstant(std::string_view raw, Operand& out) {
  out = Operand{};
  out.kind = OperandKind::Constant;
  out.area = kAreaConstant;
  // Quoted text is handled before compaction and upper-casing, which would change its blanks and
  // letter case.
  if (!raw.empty() && raw[0] == '\'') {
    if (raw.size() < 2 || raw.back() != '\'') return false;
    std::string_view body = raw.substr(1, raw.size() - 2);
    if (body.find('\'') != std::string_view::npos || body.size() > 254) return false;
    // Exactly one character becomes a Char holding its byte value; an empty or longer body becomes
    // a String kept in name.
    if (body.size() == 1) {
      out.form = ConstForm::Char;
      out.value = static_cast<unsigned char>(body[0]);
    } else {
      out.form = ConstForm::String;
      out.name = std::string(body);
    }
    return true;
  }
  std::string s = Upper(Compact(raw));
  int64_t v = 0;
  if (s == "TRUE" || s == "FALSE") {
    out.form = ConstForm::Bool;
    out.value = s == "TRUE";
    return true;
  }
  // Returns true so that it can end an && chain; form and value are thus set only after the number
  // before it has parsed.
  auto take = [&](ConstForm f, int64_t value) {
    out.form = f;
    out.value = value;
    return true;
  };
  // From here on a matching prefix decides the outcome: if its number is bad the whole text is
  // refused, with no attempt at another notation.
  if (StartsWith(s, "L#")) return ParseSigned(s.substr(2), INT32_MIN, INT32_MAX, v) && take(ConstForm::Long, v);
  if (StartsWith(s, "B#16#")) return ParseHex(s.substr(5), 2, v) && take(ConstForm::Byte, v);
  if (StartsWith(s, "W#16#")) return ParseHex(s.substr(5), 4, v) && take(ConstForm::Word, v);
  if (StartsWith(s, "DW#16#")) return ParseHex(s.substr(6), 8, v) && take(ConstForm::Dword, v);
  if (StartsWith(s, "2#")) {
    std::string_view b = std::string_view(s).substr(2);
    // Sixteen digits at most keep the value within a word, in line with the type code TypeCode
    // gives this form. "2#101" gives 5.
    if (b.empty() || b.size() > 16) return false;
    for (char c : b) {
      if (c != '0' && c != '1') return false;
      v = v * 2 + (c - '0');
    }
    return take(ConstForm::Binary, v);
  }
  if (StartsWith(s, "D#") || StartsWith(s, "DATE#")) {
    std::string_view t = std::string_view(s).substr(s.find('#') + 1);
    int y = 0, mo = 0, d = 0;
    // t.empty() refuses anything left after the day, since ParseDate only consumes the front of
    // the text.
    return ParseDate(&t, &y, &mo, &d) && t.empty() && take(ConstForm::Date, DaysSince1990(y, mo, d));
  }
  if (StartsWith(s, "TOD#") || StartsWith(s, "TIME_OF_DAY#")) {
    std::string_view t = std::string_view(s).substr(s.find('#') + 1);
    uint32_t ms = 0;
    return ParseTimeOfDay(&t, &ms) && t.empty() && take(ConstForm::Tod, ms);
  }
  if (StartsWith(s, "C#")) {
    uint64_t u = 0;
    return ParseUnsigned(s.substr(2), 999, u) && take(ConstForm::Counter, static_cast<int64_t>(u));
  }
  if (StartsWith(s, "Y4T#") || StartsWith(s, "Y4TIME#")) {
    size_t p = s.find('#') + 1;
    // ParseDuration accepts a leading minus, so negative values have to be refused here. The upper
    // limit of 9990000 ms is 2h46m30s.
    return ParseDuration(std::string_view(s).substr(p), 9990000, v) && v >= 0 && take(ConstForm::Y4Time, v);
  }
  if (StartsWith(s, "T#") || StartsWith(s, "TIME#")) {
    size_t p = s.find('#') + 1;
    return ParseDuration(std::string_view(s).substr(p), INT32_MAX, v) && take(ConstForm::Time, v);
  }
  if (StartsWith(s, "P#")) {
    uint32_t byte = 0;
    uint8_t bit = 0;
    // Byte and bit are packed into one bit address, so P#1.6 becomes 1 * 8 + 6 = 14. OperandText
    // splits it again with / 8 and % 8.
    return ParseByteBit(std::string_view(s).substr(2), byte, bit) &&
           take(ConstForm::Pointer, static_cast<int64_t>(byte) * 8 + bit);
  }
  if (s.empty()) return false;
  char c0 = s[0];
  // A number must start with a digit or a sign, which keeps names such as "E5" out of the
  // floating-point branch.
  if (!(std::isdigit(static_cast<unsigned char>(c0)) || ((c0 == '-' || c0 == '+') && s.size() > 1))) return false;
  if (ParseSigned(s, INT32_MIN, INT32_MAX, v)) return take(ConstForm::Int, v);
  // An integer beyond 32 bits does not silently turn into a Real: without a '.' or an exponent,
  // "3000000000" is refused.
  if (s.find_first_of(".E") == std::string::npos) return false;
  // strtod sets errno on a range error but does not clear it on success, so an older value would
  // make a good number fail.
  errno = 0;
  char* end = nullptr;
  double d = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || errno != 0 || !std::isfinite(d)) return false;
  // strtod also understands hexadecimal input: "0X1E" has an 'E' and would read as 30. Checking
  // the characters limits the text to decimal notation.
  for (char ch : s)
    if (!(std::isdigit(static_cast<unsigned char>(ch)) || ch == '.' || ch == 'E' || ch == '+' || ch == '-')) return false;
  int64_t bits = 0;
  // value carries the bit pattern of the double, not a rounded number. OperandText copies it back
  // the same way, so both sides must change together.
  std::memcpy(&bits, &d, sizeof d);
  return take(ConstForm::Real, bits);
}

// One row ties both spellings to an area and a size. Parsing searches by spelling and FindPrefix
// by area and size, so a pair should have one row only.
struct AreaPrefix {
  const char* german;
  const char* international;
  uint8_t area;
  uint8_t size;
};

// Longest prefixes first.
const AreaPrefix kAreaPrefixes[] = {
    {"PEB", "PIB", kAreaPeriphIn, kSizeByte},  {"PEW", "PIW", kAreaPeriphIn, kSizeWord},
    {"PED", "PID", kAreaPeriphIn, kSizeDword}, {"PAB", "PQB", kAreaPeriphOut, kSizeByte},
    {"PAW", "PQW", kAreaPeriphOut, kSizeWord}, {"PAD", "PQD", kAreaPeriphOut, kSizeDword},
    {"DBX", "DBX", kAreaData, kSizeBit},      {"DBB", "DBB", kAreaData, kSizeByte},
    {"DBW", "DBW", kAreaData, kSizeWord},     {"DBD", "DBD", kAreaData, kSizeDword},
    {"DIX", "DIX", kAreaInstance, kSizeBit},  {"DIB", "DIB", kAreaInstance, kSizeByte},
    {"DIW", "DIW", kAreaInstance, kSizeWord}, {"DID", "DID", kAreaInstance, kSizeDword},
    {"EB", "IB", kAreaInput, kSizeByte},      {"EW", "IW", kAreaInput, kSizeWord},
    {"ED", "ID", kAreaInput, kSizeDword},     {"AB", "QB", kAreaOutput, kSizeByte},
    {"AW", "QW", kAreaOutput, kSizeWord},     {"AD", "QD", kAreaOutput, kSizeDword},
    {"MB", "MB", kAreaMemory, kSizeByte},     {"MW", "MW", kAreaMemory, kSizeWord},
    {"MD", "MD", kAreaMemory, kSizeDword},    {"LB", "LB", kAreaLocal, kSizeByte},
    {"LW", "LW", kAreaLocal, kSizeWord},      {"LD", "LD", kAreaLocal, kSizeDword},
    {"E", "I", kAreaInput, kSizeBit},         {"A", "Q", kAreaOutput, kSizeBit},
    {"M", "M", kAreaMemory, kSizeBit},        {"L", "L", kAreaLocal, kSizeBit},
};

const char* PrefixText(const AreaPrefix& p, Mnemonics m) { return m == Mnemonics::German ? p.german : p.international; }

// Gives null for a pair without a row, such as a peripheral area with bit size; OperandText then
// prints question marks.
const AreaPrefix* FindPrefix(uint8_t area, uint8_t size) {
  for (const auto& p : kAreaPrefixes)
    if (p.area == area && p.size == size) return &p;
  return nullptr;
}

bool LooksLikeAddress(std::string_view s, Mnemonics m);

// "AR1,P#1.6" inside brackets, or a double-word address / interface name.
bool ParseIndirect(std::string_view inner, std::string_view inner_orig, Mnemonics m, Operand& out) {
  for (uint8_t reg : {1, 2}) {
    std::string head = "AR" + std::to_string(reg) + ",P#";
    if (StartsWith(inner, head)) {
      // Once the register head matches, a bad offset is final. "AR1,P#1.6" yields reg 1, address 1
      // and bit 6.
      if (!ParseByteBit(inner.substr(head.size()), out.address, out.bit)) return false;
      out.kind = OperandKind::Register;
      out.reg = reg;
      return true;
    }
  }
  for (const auto& p : kAreaPrefixes) {
    // The pointer inside the brackets must be a double word outside the peripheral areas. Its size
    // is not stored, so OperandText assumes a double word when it prints it.
    if (p.size != kSizeDword || p.area == kAreaPeriphIn || p.area == kAreaPeriphOut) continue;
    std::string_view pre = PrefixText(p, m);
    uint64_t a = 0;
    if (StartsWith(inner, pre) && ParseUnsigned(inner.substr(pre.size()), 65535, a)) {
      out.kind = OperandKind::Memory;
      out.inner_area = p.area;
      out.inner_address = static_cast<uint32_t>(a);
      return true;
    }
  }
  // The '#' settles it: "#MD10" is an interface name while "MD10" is an address. Names come from
  // inner_orig because inner has been upper-cased.
  bool marked = !inner_orig.empty() && inner_orig.front() == '#';
  if (marked) inner_orig.remove_prefix(1);
  if (IsPath(inner_orig) && (marked || !LooksLikeAddress(inner, m))) {
    out.kind = OperandKind::Memory;
    out.name = std::string(inner_orig);
    return true;
  }
  return false;
}

// s is the compacted, upper-cased text that is matched; orig keeps the user's spelling and serves
// only to recover names in brackets. A false result can leave area and size set in out.
bool ParseAddress(std::string_view s, std::string_view orig, Mnemonics m, Operand& out) {
  out = Operand{};
  // Fully qualified data block address: DB5.DBX1.0
  if (StartsWith(s, "DB") && s.size() > 2 && std::isdigit(static_cast<unsigned char>(s[2]))) {
    size_t dot = s.find('.');
    uint64_t db = 0;
    // Block number 0 is refused because db == 0 stands for an address without a block, and
    // OperandText would drop it.
    if (dot == std::string_view::npos || !ParseUnsigned(s.substr(2, dot - 2), 65535, db) || db == 0) return false;
    // Only a direct address in the data area may follow the block, so DB5.MW2 and DB5.DBW [MD 4]
    // fail.
    if (!ParseAddress(s.substr(dot + 1), orig.substr(0), m, out) || out.kind != OperandKind::Address ||
        out.area != kAreaData)
      return false;
    // Has to come after the recursive call, which resets out.
    out.db = static_cast<uint16_t>(db);
    return true;
  }
  for (const auto& p : kAreaPrefixes) {
    std::string_view pre = PrefixText(p, m);
    if (!StartsWith(s, pre)) continue;
    std::string_view rest = s.substr(pre.size());
    if (rest.empty()) continue;
    out.area = p.area;
    out.size = p.size;
    // The outer area and size are already set here, and ParseIndirect adds where the pointer lies:
    // "MW [LD 4]" keeps memory and word and gets inner address 4 in the local area.
    if (rest.front() == '[') {
      if (rest.back() != ']') return false;
      // The original spelling of the bracket content, for interface names.
      size_t ob = orig.find('[');
      size_t cb = orig.rfind(']');
      std::string inner_orig = Compact(orig.substr(ob + 1, cb - ob - 1));
      return ParseIndirect(rest.substr(1, rest.size() - 2), inner_orig, m, out);
    }
    // No digit means the letters may begin a name: "MOTOR" matches "M" but goes on and ends as no
    // address.
    if (!std::isdigit(static_cast<unsigned char>(rest.front()))) continue;
    out.kind = OperandKind::Address;
    // Bit areas need "byte.bit", so "M10" fails while "M10.0" and "MW10" pass.
    if (p.size == kSizeBit) return ParseByteBit(rest, out.address, out.bit);
    uint64_t a = 0;
    if (!ParseUnsigned(rest, 65535, a)) return false;
    out.address = static_cast<uint32_t>(a);
    return true;
  }
  return false;
}

// The word inside "T [...]": a word address or an interface name.
bool ParseCounterIndex(std::string_view inner, std::string_view inner_orig, Mnemonics m, Operand& out) {
  for (const auto& p : kAreaPrefixes) {
    // Only words outside the peripheral areas can hold the number. As in ParseIndirect the size is
    // implied, here a word.
    if (p.size != kSizeWord || p.area == kAreaPeriphIn || p.area == kAreaPeriphOut) continue;
    std::string_view pre = PrefixText(p, m);
    uint64_t a = 0;
    if (StartsWith(inner, pre) && ParseUnsigned(inner.substr(pre.size()), 65535, a)) {
      out.kind = OperandKind::Memory;
      out.inner_area = p.area;
      out.inner_address = static_cast<uint32_t>(a);
      return true;
    }
  }
  // A name that reads as an address is written with '#'.
  bool marked = !inner_orig.empty() && inner_orig.front() == '#';
  if (marked) inner_orig.remove_prefix(1);
  if (IsPath(inner_orig) && (marked || !LooksLikeAddress(inner, m))) {
    out.kind = OperandKind::Memory;
    out.name = std::string(inner_orig);
    return true;
  }
  return false;
}

bool ParseBlockOrTimer(std::string_view s, std::string_view orig, Mnemonics m, Operand& out) {
  out = Operand{};
  const struct { const char* text; OperandKind kind; uint8_t area; } forms[] = {
      {"SFC", OperandKind::Block, kAreaSfc}, {"SFB", OperandKind::Block, kAreaSfb},
      {"SDB", OperandKind::Block, kAreaSystemData}, {"FC", OperandKind::Block, kAreaFc},
      {"FB", OperandKind::Block, kAreaFb}, {"DB", OperandKind::Block, kAreaData},
      {"DI", OperandKind::Block, kAreaInstance},
      {"T", OperandKind::TimerCounter, kAreaTimer},
      {m == Mnemonics::German ? "Z" : "C", OperandKind::TimerCounter, kAreaCounter},
  };
  for (const auto& f : forms) {
    if (!StartsWith(s, f.text)) continue;
    std::string_view rest = s.substr(std::strlen(f.text));
    if (f.kind == OperandKind::TimerCounter && !rest.empty() && rest.front() == '[') {
      // Timer or counter numbered by a word: T [MW 10], Z [#index].
      if (rest.back() != ']') return false;
      size_t ob = orig.find('[');
      size_t cb = orig.rfind(']');
      std::string inner_orig = Compact(orig.substr(ob + 1, cb - ob - 1));
      if (!ParseCounterIndex(rest.substr(1, rest.size() - 2), inner_orig, m, out)) return false;
      // The kind is Memory at this point, set by ParseCounterIndex. The timer or counter area is
      // what TypeCode and OperandText use to tell this from an ordinary indirect access.
      out.area = f.area;
      out.size = kSizeWord;
      return true;
    }
    uint64_t n = 0;
    // The whole rest must be a number. "DB5.DBX1.0" therefore fails on "DB" here and is left to
    // ParseAddress.
    if (!ParseUnsigned(s.substr(std::strlen(f.text)), 65535, n)) continue;
    out.kind = f.kind;
    out.area = f.area;
    out.size = f.kind == OperandKind::Block ? kSizeBlock : kSizeWord;
    out.address = static_cast<uint32_t>(n);
    return true;
  }
  return false;
}

// An area, block, timer or counter letter followed by a number or a bracket.
bool LooksLikeAddress(std::string_view s, Mnemonics m) {
  // Only the character after the prefix counts, so "M1_START" looks like an address too and must
  // be written "#M1_START", while "MOTOR" is free to be a name.
  auto shaped = [&](std::string_view pre) {
    return StartsWith(s, pre) && s.size() > pre.size() &&
           (std::isdigit(static_cast<unsigned char>(s[pre.size()])) || s[pre.size()] == '[');
  };
  for (const auto& p : kAreaPrefixes)
    if (shaped(PrefixText(p, m))) return true;
  for (const char* pre : {"SFC", "SFB", "SDB", "FC", "FB", "DB", "DI", "T", m == Mnemonics::German ? "Z" : "C"})
    if (shaped(pre)) return true;
  return false;
}

}  // namespace

// Stores the pointer without taking ownership. With null registered, quoted symbols fail with
// BLKCOMP_E_NOT_FOUND and OperandSymbol returns an empty text.
void SetSymbolResolver(SymbolResolver* resolver) {
  std::lock_guard lock(g_resolver_mutex);
  g_resolver = resolver;
}

SymbolResolver* GetSymbolResolver() {
  std::lock_guard lock(g_resolver_mutex);
  return g_resolver;
}

void SetInterfaceResolver(InterfaceResolver* resolver) {
  std::lock_guard lock(g_resolver_mutex);
  g_interface_resolver = resolver;
}

InterfaceResolver* GetInterfaceResolver() {
  std::lock_guard lock(g_resolver_mutex);
  return g_interface_resolver;
}

uint8_t Operand::TypeCode() const {
  switch (kind) {
    // The text of a name says nothing about its type; the parser here leaves item_type alone.
    case OperandKind::Named: return item_type;
    case OperandKind::Memory:
      // These operands carry word size, so without the area test first they would be reported as
      // 4, a plain word.
      if (area == kAreaTimer) return 29;
      if (area == kAreaCounter) return 28;
      [[fallthrough]];
    case OperandKind::Address:
    case OperandKind::Register:
      // For indirect access this is the size of the item reached, not of the pointer: "MW [MD 4]"
      // gives 4.
      switch (size) {
        case kSizeBit: return 1;
        case kSizeByte: return 2;
        case kSizeWord: return 4;
        case kSizeDword: return 6;
        default: return 0;
      }
    case OperandKind::TimerCounter: return area == kAreaTimer ? 29 : 28;
    case OperandKind::Block:
      switch (area) {
        case kAreaFb: return 23;
        case kAreaFc: return 24;
        case kAreaSfb: return 32;
        case kAreaSfc: return 33;
        default: return 0;
      }
    case OperandKind::Constant:
      switch (form) {
        case ConstForm::Bool: return 1;
        case ConstForm::Byte: return 2;
        case ConstForm::Char: return 3;
        case ConstForm::Word:
        case ConstForm::Binary:
        case ConstForm::Counter: return 4;
        // An integer outside 16 bits is typed like a Long: 32767 gives 5, 32768 gives 7.
        case ConstForm::Int: return (value >= -32768 && value <= 32767) ? 5 : 7;
        case ConstForm::Dword:
        case ConstForm::Pointer: return 6;
        case ConstForm::Long: return 7;
        case ConstForm::Real: return 8;
        case ConstForm::Time: return 11;
        case ConstForm::Y4Time: return 12;
        case ConstForm::String: return 19;
        case ConstForm::Date: return 9;
        case ConstForm::Tod: return 10;
      }
      return 0;
    default: return 0;
  }
}

// Sorts the text by its first character into symbol, marked name or the rest, and tries each
// notation on the rest. *parsed is written on success only and may be null.
uint32_t ParseOperandText(std::string_view text, Mnemonics m, Operand& out, uint8_t* parsed) {
  out = Operand{};
  std::string_view t = Trim(text);
  if (t.empty() || t.size() > kMaxText) return BLKCOMP_E_SYNTAX;
  uint8_t cls = kParsedAbsolute;
  if (t.front() == '"') {
    if (t.size() < 3 || t.back() != '"') return BLKCOMP_E_SYNTAX;
    std::string_view sym = t.substr(1, t.size() - 2);
    if (sym.find('"') != std::string_view::npos) return BLKCOMP_E_SYNTAX;
    std::string absolute;
    SymbolResolver* r = GetSymbolResolver();
    if (r == nullptr || !r->SymbolToAbsolute(sym, absolute)) return BLKCOMP_E_NOT_FOUND;
    std::string_view a = Trim(absolute);
    // Refusing another symbol or a name here also ends the recursion after one level.
    if (a.empty() || a.front() == '"' || a.front() == '#') return BLKCOMP_E_NOT_FOUND;
    // The resolver's text is read with German mnemonics whatever m is, matching OperandSymbol,
    // which hands out German texts.
    if (ParseOperandText(a, Mnemonics::German, out, nullptr) != 0 || out.kind == OperandKind::Named)
      return BLKCOMP_E_NOT_FOUND;
    if (parsed) *parsed = kParsedSymbol;
    return BLKCOMP_OK;
  }
  if (t.front() == '#') {
    std::string path = Compact(t.substr(1));
    if (!IsPath(path)) return BLKCOMP_E_SYNTAX;
    out.kind = OperandKind::Named;
    out.area = kAreaInstance;
    // For a Named operand reg records that the '#' was written, and OperandText then prints it
    // again.
    out.reg = 1;
    out.name = path;
    if (parsed) *parsed = kParsedLocalRef;
    return BLKCOMP_OK;
  }
  std::string compact = Compact(t);
  std::string upper = Upper(compact);
  // The parsers do their work in the conditions, so an empty branch means success. Bare names come
  // last because "TRUE", "MW10" and "T5" also satisfy IsPath.
  if (ParseConstant(t, out)) {
  } else if (ParseBlockOrTimer(upper, t, m, out)) {
  } else if (ParseAddress(upper, t, m, out)) {
  } else if (LooksLikeAddress(upper, m) || compact.size() != t.size()) {
    // An address out of range, or a text with blanks, is no name.
    out = Operand{};
    return BLKCOMP_E_SYNTAX;
  } else if (IsPath(compact)) {
    // The failed attempts above leave traces in out, such as the constant kind or an area, so it
    // starts afresh.
    out = Operand{};
    out.kind = OperandKind::Named;
    out.area = kAreaInstance;
    out.name = compact;
    cls = kParsedInterface;
  } else {
    out = Operand{};
    return BLKCOMP_E_SYNTAX;
  }
  if (parsed) *parsed = cls;
  return BLKCOMP_OK;
}

// Writes the canonical text in the chosen mnemonics, with one blank between prefix and number:
// "mw10" comes back as "MW 10".
std::string OperandText(const Operand& op, Mnemonics m) {
  char buf[64];
  switch (op.kind) {
    case OperandKind::None: return {};
    case OperandKind::Address: {
      const AreaPrefix* p = FindPrefix(op.area, op.size);
      if (!p) return "???";
      std::string r = op.db ? "DB" + std::to_string(op.db) + "." : std::string();
      r += PrefixText(*p, m);
      r += " " + std::to_string(op.address);
      if (op.size == kSizeBit) r += "." + std::to_string(op.bit);
      return r;
    }
    case OperandKind::Register:
    case OperandKind::Memory: {
      // Timers and counters have no row in the prefix table, so their letter is picked directly.
      bool counted = op.kind == OperandKind::Memory && (op.area == kAreaTimer || op.area == kAreaCounter);
      const AreaPrefix* p = counted ? nullptr : FindPrefix(op.area, op.size);
      if (!p && !counted) return "???";
      std::string r = counted ? std::string(op.area == kAreaTimer ? "T" : (m == Mnemonics::German ? "Z" : "C")) + " ["
                              : std::string(PrefixText(*p, m)) + " [";
      if (op.kind == OperandKind::Register) {
        std::snprintf(buf, sizeof buf, "AR%u,P#%u.%u", op.reg, op.address, op.bit);
        r += buf;
      } else if (!op.name.empty()) {
        // A name that reads as an address in this set is marked as a name.
        Operand probe;
        if (ParseOperandText((counted ? "T [" : "DID [") + op.name + "]", m, probe) != 0 || probe.name != op.name)
          r += "#";
        r += op.name;
      } else {
        const AreaPrefix* q = FindPrefix(op.inner_area, counted ? kSizeWord : kSizeDword);
        r += std::string(q ? PrefixText(*q, m) : "??") + " " + std::to_string(op.inner_address);
      }
      return r + "]";
    }
    case OperandKind::TimerCounter:
      return std::string(op.area == kAreaTimer ? "T" : (m == Mnemonics::German ? "Z" : "C")) + " " +
             std::to_string(op.address);
    case OperandKind::Block: {
      const char* k = "??";
      switch (op.area) {
        case kAreaFc: k = "FC"; break;
        case kAreaFb: k = "FB"; break;
        case kAreaSfc: k = "SFC"; break;
        case kAreaSfb: k = "SFB"; break;
        case kAreaData: k = "DB"; break;
        case kAreaSystemData: k = "SDB"; break;
        case kAreaInstance: k = "DI"; break;
        default: break;
      }
      return std::string(k) + " " + std::to_string(op.address);
    }
    case OperandKind::Named: {
      Operand probe;
      // Whether a name needs '#' depends on the mnemonics: "E5" is plain in the international set,
      // but gets the mark in the German one, where E is an area.
      bool plain = op.reg == 0 && ParseOperandText(op.name, m, probe) == 0 && probe.kind == OperandKind::Named;
      return (plain ? "" : "#") + op.name;
    }
    case OperandKind::Constant:
      switch (op.form) {
        case ConstForm::Int: return std::to_string(op.value);
        case ConstForm::Long: return "L#" + std::to_string(op.value);
        case ConstForm::Byte:
          std::snprintf(buf, sizeof buf, "B#16#%" PRIX64, static_cast<uint64_t>(op.value));
          return buf;
        case ConstForm::Word:
          std::snprintf(buf, sizeof buf, "W#16#%" PRIX64, static_cast<uint64_t>(op.value));
          return buf;
        case ConstForm::Dword:
          std::snprintf(buf, sizeof buf, "DW#16#%" PRIX64, static_cast<uint64_t>(op.value));
          return buf;
        case ConstForm::Binary: {
          std::string r;
          uint64_t v = static_cast<uint64_t>(op.value);
          // The loop runs at least once so that 0 prints as "2#0". Leading zeros are not kept:
          // 2#0101 comes back as 2#101.
          do {
            r.insert(r.begin(), static_cast<char>('0' + (v & 1)));
            v >>= 1;
          } while (v);
          return "2#" + r;
        }
        case ConstForm::Counter: return "C#" + std::to_string(op.value);
        case ConstForm::Time: return "T#" + DurationText(op.value);
        case ConstForm::Y4Time: return "Y4T#" + DurationText(op.value);
        case ConstForm::Pointer:
          return "P#" + std::to_string(op.value / 8) + "." + std::to_string(op.value % 8);
        case ConstForm::Real: {
          double d = 0;
          std::memcpy(&d, &op.value, sizeof d);
          // Shortest text that reads back to the same value.
          for (int prec = 1; prec <= 17; ++prec) {
            // Seventeen significant digits are enough to identify any double, so the loop ends
            // with a faithful text at the latest there.
            std::snprintf(buf, sizeof buf, "%.*g", prec, d);
            if (std::strtod(buf, nullptr) == d) break;
          }
          std::string r = buf;
          // Without the ".0" a Real of 2 would print as "2" and be read back as an Int.
          if (r.find_first_of(".e") == std::string::npos) r += ".0";
          return r;
        }
        case ConstForm::Char: return std::string("'") + static_cast<char>(op.value) + "'";
        case ConstForm::String: return "'" + op.name + "'";
        case ConstForm::Bool: return op.value ? "TRUE" : "FALSE";
        case ConstForm::Date: return DateText(static_cast<uint32_t>(op.value));
        case ConstForm::Tod: return TimeOfDayText(static_cast<uint32_t>(op.value));
      }
      return "???";
  }
  return "???";
}

std::string OperandSymbol(const Operand& op) {
  // Indirect accesses, interface names and constants are not looked up and give an empty text, as
  // does an address the resolver does not know.
  if (op.kind != OperandKind::Address && op.kind != OperandKind::TimerCounter && op.kind != OperandKind::Block)
    return {};
  SymbolResolver* r = GetSymbolResolver();
  std::string sym;
  if (r == nullptr || !r->AbsoluteToSymbol(OperandText(op, Mnemonics::German), sym) || sym.empty()) return {};
  // The quotes make the result valid input for ParseOperandText.
  return "\"" + sym + "\"";
}

}  // namespace tk::blkcomp
