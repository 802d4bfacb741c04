/*
 * Converts types and initial values between text and numbers, and gives the items of a declaration
 * list their bit addresses and sizes. A list is flat: a structure is followed by its members and
 * an end item, an array by an unnamed element item, and Extent tells where such a group ends.
 * Layout walks the items with one cursor for temporaries and one for the other sections, while
 * Placer recurses into structures and arrays. Addresses and lengths describe the items as they
 * were when Layout last ran, so it has to run again after a change.
 */
#include "host/blkcomp/decl.h"
#include "host/blkcomp/stl/datetime.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace tk::blkcomp {

namespace {

struct TypeRow {
  uint8_t type;
  const char* name;
  uint32_t bits;  // 0: not elementary
};

// Zero bits marks types whose size depends on more than the type, such as the length of a STRING;
// IsElementary goes by that. TypeFromName adds the short names TOD and DT itself.
constexpr TypeRow kTypes[] = {
    {BC_TYPE_BOOL, "BOOL", 1},          {BC_TYPE_BYTE, "BYTE", 8},
    {BC_TYPE_CHAR, "CHAR", 8},          {BC_TYPE_WORD, "WORD", 16},
    {BC_TYPE_INT, "INT", 16},           {BC_TYPE_DWORD, "DWORD", 32},
    {BC_TYPE_DINT, "DINT", 32},         {BC_TYPE_REAL, "REAL", 32},
    {BC_TYPE_DATE, "DATE", 16},         {BC_TYPE_TOD, "TIME_OF_DAY", 32},
    {BC_TYPE_TIME, "TIME", 32},         {BC_TYPE_Y4TIME, "Y4TIME", 16},
    {BC_TYPE_DT, "DATE_AND_TIME", 64},  {BC_TYPE_ARRAY, "ARRAY", 0},
    {BC_TYPE_STRUCT, "STRUCT", 0},      {BC_TYPE_STRING, "STRING", 0},
    {BC_TYPE_POINTER, "POINTER", 48},   {BC_TYPE_ANY, "ANY", 80},
    {BC_TYPE_BLOCK_FB, "BLOCK_FB", 16}, {BC_TYPE_BLOCK_FC, "BLOCK_FC", 16},
    {BC_TYPE_BLOCK_DB, "BLOCK_DB", 16}, {BC_TYPE_BLOCK_SDB, "BLOCK_SDB", 16},
    {BC_TYPE_COUNTER, "COUNTER", 16},   {BC_TYPE_TIMER, "TIMER", 16},
    {BC_TYPE_UDT, "UDT", 0},
};

const TypeRow* Row(uint8_t type) {
  for (const TypeRow& r : kTypes)
    if (r.type == type) return &r;
  return nullptr;
}

// Addresses are 32-bit bit numbers. A layout that would pass the last one
// stays there (its data length is then far beyond any block the library
// stores) instead of wrapping round to addresses that are taken.
constexpr uint32_t kLastLayoutBit = 0xFFFFFF00;
// Largest size of one array or user type item.
constexpr uint64_t kMaxItemBits = 0x7FFFFFF0;

struct Cursor {
  uint32_t bit = 0;
  void AlignByte() { bit = (bit + 7) / 8 * 8; }
  void AlignEven() { bit = EvenBits(bit); }
  // The sum is made in 64 bits before it is capped, so it cannot wrap. kLastLayoutBit is itself on
  // a byte boundary and leaves room for the rounding in AlignByte.
  void Advance(uint64_t bits) { bit = static_cast<uint32_t>(std::min<uint64_t>(bit + bits, kLastLayoutBit)); }
};

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool IsElementary(uint8_t type) {
  const TypeRow* r = Row(type);
  return r && r->bits != 0;
}

std::string TypeName(uint8_t type, uint16_t number) {
  if (type == BC_TYPE_STRING) return "STRING[" + std::to_string(number) + "]";
  if (type == BC_TYPE_UDT) return "UDT " + std::to_string(number);
  if (type == BC_TYPE_SFB) return "SFB " + std::to_string(number);
  // With a number this names a certain block, so 5 gives FB 5; number 0 falls through to the table
  // and prints BLOCK_FB.
  if (type == BC_TYPE_BLOCK_FB && number) return "FB " + std::to_string(number);
  const TypeRow* r = Row(type);
  return r ? r->name : std::string();
}

std::optional<uint8_t> TypeFromName(std::string_view upper) {
  if (upper == "TOD") return BC_TYPE_TOD;
  if (upper == "DT") return BC_TYPE_DT;
  for (const TypeRow& r : kTypes)
    if (upper == r.name && r.type != BC_TYPE_UDT) return r.type;
  return std::nullopt;
}

uint32_t ElementaryBits(uint8_t type, uint16_t number) {
  // Two bytes are added to the declared length, so STRING[10] takes 12 bytes or 96 bits.
  if (type == BC_TYPE_STRING) return (static_cast<uint32_t>(number) + 2) * 8;
  const TypeRow* r = Row(type);
  return r ? r->bits : 0;
}

namespace {

bool ParseUnsigned(std::string_view t, int base, uint64_t* out) {
  if (t.empty()) return false;
  uint64_t v = 0;
  for (char c : t) {
    if (c == '_') continue;
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return false;
    if (d >= base) return false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    // Checked after each digit, so the next multiplication stays far below the 64-bit limit. The
    // exact range is left to the caller.
    if (v > 0xFFFFFFFFull * 4) return false;
  }
  *out = v;
  return true;
}

// "16#FF", "2#0101", "8#17" or decimal.
bool ParseBased(std::string_view t, uint64_t* out) {
  size_t hash = t.find('#');
  if (hash == std::string_view::npos) return ParseUnsigned(t, 10, out);
  std::string_view base = t.substr(0, hash);
  int b = base == "16" ? 16 : base == "2" ? 2 : base == "8" ? 8 : 0;
  return b != 0 && ParseUnsigned(t.substr(hash + 1), b, out);
}

// The sign comes before the base, so -16#10 is -16. The range applies to the value and not to a
// bit pattern: 16#FFFF is 65535 and too large for an INT.
bool ParseSigned(std::string_view t, int64_t lo, int64_t hi, int64_t* out) {
  bool neg = false;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    neg = t[0] == '-';
    t.remove_prefix(1);
  }
  uint64_t u;
  if (!ParseBased(t, &u)) return false;
  int64_t v = neg ? -static_cast<int64_t>(u) : static_cast<int64_t>(u);
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

// On a mismatch the text is left as it was, so callers can try one prefix after another.
bool StripPrefix(std::string_view* t, std::string_view prefix) {
  if (t->size() >= prefix.size() && EqualsNoCase(t->substr(0, prefix.size()), prefix)) {
    t->remove_prefix(prefix.size());
    return true;
  }
  return false;
}

// T#1D2H3M4S5MS (also with "_" between the parts, and a leading "-").
bool ParseDuration(std::string_view t, int64_t* ms) {
  bool neg = false;
  if (!t.empty() && t[0] == '-') {
    neg = true;
    t.remove_prefix(1);
  }
  if (t.empty()) return false;
  int64_t total = 0;
  while (!t.empty()) {
    if (t[0] == '_') {
      t.remove_prefix(1);
      continue;
    }
    size_t n = 0;
    int64_t v = 0;
    while (n < t.size() && std::isdigit(static_cast<unsigned char>(t[n]))) {
      v = v * 10 + (t[n] - '0');
      // The bound keeps the product with the unit within 64 bits: 100000000000 times 86400000 ms
      // is 8.64e18, under the limit of about 9.22e18.
      if (v > 100000000000LL) return false;
      ++n;
    }
    if (n == 0) return false;
    t.remove_prefix(n);
    int64_t unit;
    // MS has to be tried before M, or 5MS would be read as 5 minutes followed by an S without
    // digits.
    if (StripPrefix(&t, "MS")) unit = 1;
    else if (StripPrefix(&t, "D")) unit = 86400000;
    else if (StripPrefix(&t, "H")) unit = 3600000;
    else if (StripPrefix(&t, "M")) unit = 60000;
    else if (StripPrefix(&t, "S")) unit = 1000;
    else return false;
    total += v * unit;
    // One more than the largest positive value passes here, because with a minus sign it is the
    // smallest 32-bit value; the check after the loop rejects it without one.
    if (total > 0x7FFFFFFFLL + 1) return false;
  }
  if (neg) total = -total;
  if (total < std::numeric_limits<int32_t>::min() || total > std::numeric_limits<int32_t>::max())
    return false;
  *ms = total;
  return true;
}

bool ParseQuoted(std::string_view t, std::string* out) {
  if (t.size() < 2 || t.front() != '\'' || t.back() != '\'') return false;
  std::string s;
  for (size_t i = 1; i + 1 < t.size(); ++i) {
    if (t[i] == '\'') return false;
    // A $ takes the next character literally, so '$$' is one dollar. Right before the closing
    // quote there is no character left to take, and the $ stands for itself.
    if (t[i] == '$' && i + 2 < t.size()) {
      s += t[++i];
      continue;
    }
    s += t[i];
  }
  *out = std::move(s);
  return true;
}

uint8_t Bcd(int v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); }

std::string DurationText(int64_t ms) {
  if (ms == 0) return "0MS";
  std::string r;
  const struct { int64_t unit; const char* name; } units[] = {
      {86400000, "D"}, {3600000, "H"}, {60000, "M"}, {1000, "S"}, {1, "MS"}};
  for (const auto& u : units)
    if (ms >= u.unit) {
      r += std::to_string(ms / u.unit) + u.name;
      ms %= u.unit;
    }
  return r;
}

}  // namespace

uint16_t Y4TimeWord(uint32_t ms) {
  // The finest time base that holds the value in three decimal digits; a
  // finer remainder is cut off.
  const uint32_t bases[] = {10, 100, 1000, 10000};
  // 12340 ms is 1234 steps of 10, too many, but 123 steps of 100, which gives 0x1123; the last 40
  // ms are lost.
  for (uint16_t b = 0; b < 4; ++b)
    if (ms / bases[b] <= 999) {
      uint32_t n = ms / bases[b];
      return static_cast<uint16_t>(b << 12 | (n / 100) << 8 | (n / 10 % 10) << 4 | (n % 10));
    }
  // Values from 10000000 ms up do not fit the coarsest base either and get the largest word, 999
  // steps of 10000 ms.
  return 0x3999;
}

std::optional<uint32_t> Y4TimeMs(uint16_t word) {
  uint32_t d2 = (word >> 8) & 0xF, d1 = (word >> 4) & 0xF, d0 = word & 0xF;
  if ((word & 0xC000) || d2 > 9 || d1 > 9 || d0 > 9) return std::nullopt;
  const uint32_t bases[] = {10, 100, 1000, 10000};
  return (d2 * 100 + d1 * 10 + d0) * bases[(word >> 12) & 3];
}

bool DateAndTimeBytes(std::string_view t, uint8_t out[8]) {
  if (!StripPrefix(&t, "DATE_AND_TIME#") && !StripPrefix(&t, "DT#")) return false;
  int y = 0, m = 0, d = 0;
  uint32_t ms = 0;
  // The image holds two year digits, so 2090 would look the same as 1990. The whole text must be
  // used up, and out is not touched until everything has parsed.
  if (!ParseDate(&t, &y, &m, &d) || y > 2089 || !StripPrefix(&t, "-") || !ParseTimeOfDay(&t, &ms) || !t.empty())
    return false;
  // Weekday 1 (Sunday) to 7; 1 January 1990 was a Monday.
  int weekday = static_cast<int>((DaysSince1990(y, m, d) + 1) % 7) + 1;
  // The milliseconds span two bytes: 123 gives 0x12 in out[6] and 3 in the upper half of out[7],
  // which shares its lower half with the weekday.
  uint32_t msPart = ms % 1000, secs = ms / 1000;
  out[0] = Bcd(y % 100);
  out[1] = Bcd(m);
  out[2] = Bcd(d);
  out[3] = Bcd(static_cast<int>(secs / 3600));
  out[4] = Bcd(static_cast<int>(secs / 60 % 60));
  out[5] = Bcd(static_cast<int>(secs % 60));
  out[6] = Bcd(static_cast<int>(msPart / 10));
  out[7] = static_cast<uint8_t>((msPart % 10) << 4 | weekday);
  return true;
}

// Leaves the raw bits of the value in *value and returns false for text that does not fit the
// type. For DT and STRING it is a check alone, with *value left at 0. Types without a case, such
// as pointers and arrays, are refused.
bool ParseInitValue(uint8_t type, uint16_t number, std::string_view t, uint32_t* value) {
  *value = 0;
  int64_t v = 0;
  uint64_t u = 0;
  switch (type) {
    case BC_TYPE_BOOL:
      if (EqualsNoCase(t, "TRUE") || t == "1") *value = 1;
      else if (!EqualsNoCase(t, "FALSE") && t != "0") return false;
      return true;
    case BC_TYPE_BYTE:
      StripPrefix(&t, "B#");
      if (!ParseBased(t, &u) || u > 0xFF) return false;
      *value = static_cast<uint32_t>(u);
      return true;
    case BC_TYPE_WORD:
      if (!StripPrefix(&t, "W#")) StripPrefix(&t, "B#");
      if (!ParseBased(t, &u) || u > 0xFFFF) return false;
      *value = static_cast<uint32_t>(u);
      return true;
    case BC_TYPE_DWORD:
      if (!StripPrefix(&t, "DW#")) StripPrefix(&t, "W#");
      if (!ParseBased(t, &u) || u > 0xFFFFFFFFull) return false;
      *value = static_cast<uint32_t>(u);
      return true;
    case BC_TYPE_INT:
      // Negative values are extended to 32 bits, so -1 is stored as 0xFFFFFFFF; ValueText takes
      // the low 16 bits back.
      if (!ParseSigned(t, -32768, 32767, &v)) return false;
      *value = static_cast<uint32_t>(static_cast<int32_t>(v));
      return true;
    case BC_TYPE_DINT:
      StripPrefix(&t, "L#");
      if (!ParseSigned(t, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), &v))
        return false;
      *value = static_cast<uint32_t>(static_cast<int32_t>(v));
      return true;
    case BC_TYPE_CHAR: {
      std::string s;
      if (!ParseQuoted(t, &s) || s.size() != 1) return false;
      *value = static_cast<unsigned char>(s[0]);
      return true;
    }
    case BC_TYPE_REAL: {
      std::string s(t);
      // strtof by itself would also take leading blanks, hexadecimal, inf and nan, so the
      // characters are limited first.
      if (s.empty() || s.find_first_not_of("0123456789.+-eE") != std::string::npos) return false;
      char* end = nullptr;
      float f = std::strtof(s.c_str(), &end);
      if (end != s.c_str() + s.size() || !std::isfinite(f)) return false;
      std::memcpy(value, &f, 4);
      return true;
    }
    case BC_TYPE_TIME:
      if (!StripPrefix(&t, "TIME#") && !StripPrefix(&t, "T#")) return false;
      if (!ParseDuration(t, &v)) return false;
      *value = static_cast<uint32_t>(static_cast<int32_t>(v));
      return true;
    case BC_TYPE_Y4TIME:
      if (!StripPrefix(&t, "Y4TIME#") && !StripPrefix(&t, "Y4T#"))
        return false;
      if (!ParseDuration(t, &v) || v < 0 || v > 9990000) return false;
      *value = Y4TimeWord(static_cast<uint32_t>(v));
      return true;
    case BC_TYPE_TOD:
      if (!StripPrefix(&t, "TIME_OF_DAY#") && !StripPrefix(&t, "TOD#")) return false;
      return ParseTimeOfDay(&t, value) && t.empty();
    case BC_TYPE_DATE: {
      if (!StripPrefix(&t, "DATE#") && !StripPrefix(&t, "D#")) return false;
      int y = 0, m = 0, d = 0;
      if (!ParseDate(&t, &y, &m, &d) || !t.empty()) return false;
      *value = DaysSince1990(y, m, d);
      return *value <= 65378;
    }
    case BC_TYPE_DT: {
      uint8_t bytes[8];
      return DateAndTimeBytes(t, bytes);  // too wide for the value; the image takes the bytes
    }
    case BC_TYPE_STRING: {
      std::string s;
      // The length counts characters after the $ escapes are resolved: 'a$'b' has 3 and fits a
      // STRING[3].
      return ParseQuoted(t, &s) && s.size() <= number;
    }
    default:
      return false;
  }
}

std::string ValueText(uint8_t type, int32_t value) {
  char buf[40];
  uint32_t u = static_cast<uint32_t>(value);
  switch (type) {
    case BC_TYPE_BOOL: return value ? "TRUE" : "FALSE";
    case BC_TYPE_BYTE: std::snprintf(buf, sizeof buf, "B#16#%02X", u & 0xFF); return buf;
    case BC_TYPE_WORD: std::snprintf(buf, sizeof buf, "W#16#%04X", u & 0xFFFF); return buf;
    case BC_TYPE_DWORD: std::snprintf(buf, sizeof buf, "DW#16#%08X", u); return buf;
    case BC_TYPE_INT: return std::to_string(static_cast<int16_t>(u & 0xFFFF));
    case BC_TYPE_DINT: return "L#" + std::to_string(value);
    case BC_TYPE_TIME: return "T#" + std::to_string(value) + "MS";
    case BC_TYPE_Y4TIME: {
      std::optional<uint32_t> ms = Y4TimeMs(static_cast<uint16_t>(u));
      return "Y4T#" + DurationText(ms ? *ms : 0);
    }
    case BC_TYPE_TOD: return TimeOfDayText(u);
    case BC_TYPE_DATE: return DateText(u & 0xFFFF);
    case BC_TYPE_CHAR:
      // A quote or dollar takes the $ form below, which ParseQuoted turns back into the one
      // character.
      if (u >= 0x20 && u < 0x7F && u != '\'' && u != '$') return std::string("'") + static_cast<char>(u) + "'";
      std::snprintf(buf, sizeof buf, "'$%c'", static_cast<char>(u & 0x7F));
      return buf;
    case BC_TYPE_REAL: {
      float f;
      std::memcpy(&f, &u, 4);
      std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
      std::string s = buf;
      // Keeps a whole number recognisable as REAL: 5 becomes 5.0. The n in the set spares inf and
      // nan.
      if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
      return s;
    }
    default: return std::to_string(value);
  }
}

// ---- layout ------------------------------------------------------------

size_t Decl::Extent(size_t i) const {
  // Gives the index of the last item that belongs to i, so Extent(i) + 1 is the next one on the
  // same level. A STRUCT at 2 with members at 3 and 4 and its end at 5 gives 5.
  if (i >= items.size()) return i;
  const DeclItem& it = items[i];
  if (it.kind == BC_ITEM_END) return i;
  if (it.type == BC_TYPE_STRUCT) {
    int depth = 0;
    for (size_t j = i + 1; j < items.size(); ++j) {
      if (items[j].kind == BC_ITEM_END) {
        if (depth == 0) return j;
        --depth;
      } else if (items[j].type == BC_TYPE_STRUCT) {
        ++depth;
      }
    }
    return items.size() - 1;  // unclosed: to the end
  }
  // An array takes its unnamed element with it, whatever that covers: for an array of structures
  // the result is the end item of the structure.
  if (it.type == BC_TYPE_ARRAY && i + 1 < items.size() && items[i + 1].name.empty() &&
      items[i + 1].kind != BC_ITEM_END)
    return Extent(i + 1);
  return i;
}

// Gets the same results as Extent for the whole list, but in one pass with a stack of open
// structures. The tables hold indexes, so they fit the list only as long as its items stay as they
// are.
void Decl::Freeze() {
  auto lookup = std::make_unique<DeclLookup>();
  const size_t n = items.size();
  lookup->extent.resize(n);
  // A structure reaches its END_STRUCT (the end of the list when none
  // closes it); an array with an unnamed element type reaches the element's
  // extent; anything else only itself.
  std::vector<size_t> open;
  for (size_t j = 0; j < n; ++j) {
    lookup->extent[j] = j;
    if (items[j].kind == BC_ITEM_END) {
      if (!open.empty()) {
        lookup->extent[open.back()] = j;
        open.pop_back();
      }
    } else if (items[j].type == BC_TYPE_STRUCT) {
      open.push_back(j);
    }
  }
  for (size_t j : open) lookup->extent[j] = n - 1;
  // Runs backwards because an array copies the extent of the item after it, which must be final by
  // then, as with an array of arrays.
  for (size_t i = n; i-- > 0;) {
    const DeclItem& it = items[i];
    if (it.kind != BC_ITEM_END && it.type == BC_TYPE_ARRAY && i + 1 < n && items[i + 1].name.empty() &&
        items[i + 1].kind != BC_ITEM_END)
      lookup->extent[i] = lookup->extent[i + 1];
  }
  // Steps over members, and try_emplace keeps the first of two equal names, which is also the one
  // Find returns. The kinds tested here are set by Layout.
  for (size_t i = 0; i < n; i = lookup->extent[i] + 1)
    if (items[i].kind == BC_ITEM_TOP) lookup->top.try_emplace(Upper(items[i].name), i);
  lookup_ = std::move(lookup);
}

namespace {

struct Placer {
  std::vector<DeclItem>& items;
  const Decl& decl;

  // Places the item at i (and what belongs to it) at the cursor; returns the
  // position after it. A placed item gets its address and size.
  size_t Place(size_t i, Cursor& c, bool inOut) {
    DeclItem& it = items[i];
    if (it.kind == BC_ITEM_END) return i + 1;
    size_t end = decl.Extent(i);
    bool complex = it.type == BC_TYPE_ARRAY || it.type == BC_TYPE_STRUCT || it.type == BC_TYPE_STRING ||
                   it.type == BC_TYPE_UDT || it.type == BC_TYPE_DT || it.instance;
    if (inOut && complex) {
      // A complex in/out parameter is passed as a pointer.
      c.AlignEven();
      // Remembered because PlaceInner overwrites the item's address with one counted from the
      // inner cursor, which starts at 0. The parameter itself takes 48 bits, however large the
      // item is.
      const uint32_t at = c.bit;
      Cursor inner;
      PlaceInner(i, inner);  // members relative to the pointed-to item; sets the item's own address too
      it.bitAddress = at;
      it.sizeBits = 48;
      c.Advance(48);
      return end + 1;
    }
    PlaceInner(i, c);
    return end + 1;
  }

  void PlaceInner(size_t i, Cursor& c) {
    DeclItem& it = items[i];
    if (it.type == BC_TYPE_STRUCT) {
      c.AlignEven();
      it.bitAddress = c.bit;
      uint32_t start = c.bit;
      size_t end = decl.Extent(i);
      uint16_t members = 0;
      for (size_t j = i + 1; j < end && j < items.size();) {
        // Layout first marked everything but end items as top level; this corrects the direct
        // members, and the recursion does the same for deeper ones.
        items[j].kind = BC_ITEM_MEMBER;
        ++members;
        size_t next = decl.Extent(j) + 1;
        PlaceInner(j, c);
        MarkMembers(j);
        j = next;
      }
      it.memberCount = members;
      const uint32_t used = EvenBits(c.bit - start);
      c.bit = start;
      c.Advance(used);
      it.sizeBits = c.bit - start;
      if (end < items.size() && items[end].kind == BC_ITEM_END) items[end].bitAddress = c.bit;
      return;
    }
    if (it.type == BC_TYPE_ARRAY) {
      c.AlignEven();
      it.bitAddress = c.bit;
      uint64_t count = 1;
      // Dimensions multiply: [1..3, 0..4] has 3 * 5 = 15 elements. Reversed bounds count as 0
      // elements, not as a negative number.
      for (const Bounds& b : it.dims) count *= static_cast<uint64_t>(std::max(0, b.upper - b.lower + 1));
      if (count > 0x1000000) count = 0x1000000;
      uint32_t elemBits = 0;
      bool hasElem = i + 1 < items.size() && items[i + 1].name.empty() && items[i + 1].kind != BC_ITEM_END;
      uint8_t elemType = BC_TYPE_BYTE;
      if (hasElem) {
        DeclItem& e = items[i + 1];
        e.kind = BC_ITEM_MEMBER;
        elemType = e.type;
        // One element is measured from 0, so the members of a structure element get addresses
        // relative to the element. The element item itself then gets the array's address.
        Cursor ec;
        PlaceInner(i + 1, ec);
        MarkMembers(i + 1);
        elemBits = e.sizeBits;
        e.bitAddress = c.bit;
      }
      uint64_t bits;
      // BOOL elements are packed one to a bit, others of up to 8 bits take a byte, and larger ones
      // are rounded with EvenBits: 10 BOOLs need 10 bits, 10 CHARs 80.
      if (elemType == BC_TYPE_BOOL) bits = count;
      else if (elemBits <= 8) bits = count * 8;
      else bits = count * EvenBits(elemBits);
      it.sizeBits = EvenBits(static_cast<uint32_t>(std::min<uint64_t>(bits, kMaxItemBits)));
      c.Advance(it.sizeBits);
      return;
    }
    if (it.type == BC_TYPE_UDT || it.instance) {
      c.AlignEven();
      it.bitAddress = c.bit;
      it.sizeBits = EvenBits(static_cast<uint32_t>(std::min<uint64_t>(uint64_t{it.udtBytes} * 8, kMaxItemBits)));
      c.Advance(it.sizeBits);
      return;
    }
    // STRING lands here too, sized by its length. A type without a known size gets an aligned
    // address and 0 bits.
    uint32_t bits = ElementaryBits(it.type, it.typeNumber);
    if (bits == 1) {
      it.bitAddress = c.bit;
      it.sizeBits = 1;
      c.Advance(1);
    } else if (bits == 8) {
      // A BYTE after a BOOL at bit 0 goes to bit 8, while a second BOOL would take bit 1.
      c.AlignByte();
      it.bitAddress = c.bit;
      it.sizeBits = 8;
      c.Advance(8);
    } else {
      c.AlignEven();
      it.bitAddress = c.bit;
      it.sizeBits = bits;
      c.Advance(bits);
    }
  }

  // Members of a nested struct were marked by PlaceInner; an array element
  // item is a member too.
  void MarkMembers(size_t) {}
};

}  // namespace

void Decl::Layout() {
  layoutPending = false;
  for (DeclItem& it : items) {
    if (it.kind != BC_ITEM_END) it.kind = BC_ITEM_TOP;
    it.memberCount = 0;
  }
  Placer placer{items, *this};
  Cursor instance;
  Cursor temp;
  info_ = BCDECLINFO{};
  uint8_t lastSection = 0;
  bool paramDone = false;
  // The parameter length is what the instance area holds when the first section from
  // BC_SECTION_STAT on begins, or at the end of a list without one; paramDone keeps later sections
  // from changing it.
  auto finishParams = [&] {
    if (paramDone) return;
    paramDone = true;
    instance.AlignEven();
    info_.paramLength = static_cast<uint16_t>(std::min<uint32_t>(instance.bit / 8, 0xFFFF));
  };
  for (size_t i = 0; i < items.size();) {
    DeclItem& it = items[i];
    if (it.section != lastSection) {
      if (it.section >= BC_SECTION_STAT) finishParams();
      (it.section == BC_SECTION_TEMP ? temp : instance).AlignEven();
      lastSection = it.section;
    }
    if (it.kind != BC_ITEM_END) {
      switch (it.section) {
        case BC_SECTION_IN: ++info_.inCount; break;
        case BC_SECTION_OUT: ++info_.outCount; break;
        case BC_SECTION_IN_OUT: ++info_.inOutCount; break;
        case BC_SECTION_STAT: ++info_.statCount; break;
        default: ++info_.tempCount; break;
      }
    }
    i = placer.Place(i, it.section == BC_SECTION_TEMP ? temp : instance, it.section == BC_SECTION_IN_OUT);
  }
  finishParams();
  instance.AlignEven();
  temp.AlignEven();
  info_.itemCount = static_cast<uint16_t>(std::min<size_t>(items.size(), 0xFFFF));
  info_.dataLength = instance.bit / 8;
  info_.tempLength = temp.bit / 8;
  // Destroys the views, so pointers that ArrayValue returned earlier must not be used after a new
  // layout.
  views_.clear();
}

BCDECLINFO Decl::Info() const { return info_; }

// Resolves a dotted path level by level: for a.b it finds a among the top-level items, then b
// among its members. Names compare without case and the first match wins. A path that goes on
// below anything but a structure or an array of structures gives nothing.
std::optional<size_t> Decl::Find(std::string_view path) const {
  size_t dot = path.find('.');
  std::string_view head = path.substr(0, dot);
  std::optional<size_t> found;
  for (size_t i = 0; i < items.size(); i = Extent(i) + 1) {
    if (items[i].kind == BC_ITEM_TOP && EqualsNoCase(items[i].name, head)) {
      found = i;
      break;
    }
  }
  while (found && dot != std::string_view::npos) {
    path.remove_prefix(dot + 1);
    dot = path.find('.');
    head = path.substr(0, dot);
    size_t s = *found;
    // An array of structures keeps its members under the unnamed element item, so the search steps
    // on to that.
    if (items[s].type == BC_TYPE_ARRAY && s + 1 < items.size() && items[s + 1].name.empty()) ++s;
    if (items[s].type != BC_TYPE_STRUCT) return std::nullopt;
    size_t end = Extent(s);
    found.reset();
    for (size_t j = s + 1; j < end; j = Extent(j) + 1) {
      if (EqualsNoCase(items[j].name, head)) {
        found = j;
        break;
      }
    }
  }
  return found;
}

std::optional<size_t> Decl::FindElement(uint32_t element) const {
  // Elements are numbered from 1 across the top level; 0 or a number past the last gives nothing.
  if (element == 0) return std::nullopt;
  uint32_t n = 0;
  for (size_t i = 0; i < items.size(); i = Extent(i) + 1) {
    if (items[i].kind == BC_ITEM_END) continue;
    if (++n == element) return i;
  }
  return std::nullopt;
}

const BCARRAYVALUE* Decl::ArrayValue(size_t i) {
  const DeclItem& it = items[i];
  auto view = std::make_unique<ArrayView>();
  uint8_t elemType = (i + 1 < items.size() && items[i + 1].name.empty()) ? items[i + 1].type : BC_TYPE_BYTE;
  // Sized before pointers are taken: next and values point into this vector, which must not move
  // its records afterwards.
  view->values.resize(it.arrayInit.size());
  for (size_t k = 0; k < it.arrayInit.size(); ++k) {
    BCINITREC& r = view->values[k];
    r = BCINITREC{};
    r.type = elemType;
    r.kind = BC_INIT_VALUE;
    r.repeat = it.arrayInit[k].repeat;
    r.value = it.arrayInit[k].value;
    r.next = k + 1 < it.arrayInit.size() ? &view->values[k + 1] : nullptr;
  }
  std::vector<Bounds> dims = it.dims.empty() ? std::vector<Bounds>{Bounds{}} : it.dims;
  view->dims.resize(dims.size());
  for (size_t k = 0; k < dims.size(); ++k) {
    BCARRAYVALUE& d = view->dims[k];
    d.lower = static_cast<int16_t>(dims[k].lower);
    d.upper = static_cast<int16_t>(dims[k].upper);
    d.link = k + 1 < dims.size() ? &view->dims[k + 1] : nullptr;
    d.values = view->values.empty() ? nullptr : view->values.data();
  }
  // Moving the unique_ptr leaves the view itself in place, so the pointers inside stay good.
  // views_ owns it until the next Layout.
  views_.push_back(std::move(view));
  return views_.back()->dims.data();
}

}  // namespace tk::blkcomp
