/*
 * Turns a declaration list into bytes and back, in two layouts behind the mark TKDI and a version
 * byte. DeclToBytes appends through Out; DeclFromBytes picks a reader by the version byte, reads
 * through In and ends with Layout, because addresses, sizes and member counts are not stored.
 * Version 2 writes optional fields only when a flag announces them, drops texts that follow from
 * the value, and replaces the members of a STRUCT that repeats an earlier one by a reference and
 * the differing initial values. Writer and reader must pass the fields in the same order. A reader
 * returns null at the first thing that does not fit.
 */
#include "host/blkcomp/decl_binary.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>

#include "host/blkcomp/decl.h"
#include "platform/base/codepage.h"

namespace tk::blkcomp {

namespace {

// Version 1 item flags. ReadV1 refuses any bit beyond these three.
constexpr uint8_t kFlagEnd = 1;
constexpr uint8_t kFlagUnresolved = 2;
constexpr uint8_t kFlagInstance = 4;

// Version 2 item flags: which optional fields follow.
constexpr uint32_t kV2End = 1u << 0;
constexpr uint32_t kV2TypeNumber = 1u << 1;
constexpr uint32_t kV2Value = 1u << 2;
constexpr uint32_t kV2InitText = 1u << 3;
// Excludes kV2InitText: the text is not stored, and the reader rebuilds it from the value with
// ValueText. An item with both flags is refused.
constexpr uint32_t kV2InitDerived = 1u << 4;
constexpr uint32_t kV2Repeat = 1u << 5;
constexpr uint32_t kV2Comment = 1u << 6;
constexpr uint32_t kV2Unresolved = 1u << 7;
constexpr uint32_t kV2Instance = 1u << 8;
constexpr uint32_t kV2UdtBytes = 1u << 9;
constexpr uint32_t kV2ArrayInit = 1u << 10;
constexpr uint32_t kV2Attrs = 1u << 11;
// Twelve bits, 0xFFF. ReadV2 refuses any other bit, because it could not tell which field follows,
// so a new flag has to widen this mask too.
constexpr uint32_t kV2Known = (1u << 12) - 1;

// How an initial value's text is written where it may follow from the value.
constexpr uint8_t kInitNone = 0;
// These modes appear only in the corrections after a repeated STRUCT; an item written in full says
// the same with its flags.
constexpr uint8_t kInitDerived = 1;
constexpr uint8_t kInitText = 2;

// Limits on what a version-2 interface may unfold to: the item count of
// version 1, the nesting the parser allows with room to spare, and the
// memory the repeats may copy (texts and entries).
constexpr uint32_t kMaxItems = 0xFFFF;
// STRUCTs open at the same time. ReadV2 checks this for heads it reads and for heads it copies in
// a repeat.
constexpr int kMaxBinaryDepth = 64;
// 33554432 units as counted by Cost. A few bytes can repeat a large STRUCT, and repeats can be
// repeated in turn, so the size of the input says little about the size of the list.
constexpr uint64_t kMaxUnfolded = uint64_t{1} << 25;

// Collects bytes, low byte first. The text writers convert to code page 1252 before they count, so
// each length is the number of bytes stored and not that of the UTF-8 text.
class Out {
 public:
  // Keeps the low eight bits only, which is why U16 and U32 can pass shifted values without
  // masking them.
  void U8(uint32_t v) { b_.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v);
    U16(v >> 16);
  }
  // Seven bits a byte, low first; the top bit says more follow.
  void Var(uint32_t v) {
    // Example: 300 gives 0xAC 0x02. The low seven bits are 44, written as 0x2C with the top bit
    // set, and 300 >> 7 leaves 2.
    while (v >= 0x80) {
      U8((v & 0x7F) | 0x80);
      v >>= 7;
    }
    U8(v);
  }
  // Puts the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1, -2
  // become 0, 1, 2, 3. Through Var alone, -1 would take five bytes.
  void SignedVar(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    Var((u << 1) ^ (v < 0 ? 0xFFFFFFFFu : 0u));
  }
  void Text8(const std::string& s) {
    std::string c = tk::Utf8ToCp1252(s);
    // A text that is too long is cut so that it matches its one-byte length. This comes after the
    // conversion, where each character is one byte and none can be split.
    if (c.size() > 0xFF) c.resize(0xFF);
    U8(static_cast<uint32_t>(c.size()));
    b_.insert(b_.end(), c.begin(), c.end());
  }
  void Text16(const std::string& s) {
    std::string c = tk::Utf8ToCp1252(s);
    if (c.size() > 0xFFFF) c.resize(0xFFFF);
    U16(static_cast<uint32_t>(c.size()));
    b_.insert(b_.end(), c.begin(), c.end());
  }
  void TextVar(const std::string& s) {
    std::string c = tk::Utf8ToCp1252(s);
    if (c.size() > 0xFFFFFF) c.resize(0xFFFFFF);
    Var(static_cast<uint32_t>(c.size()));
    b_.insert(b_.end(), c.begin(), c.end());
  }
  std::vector<uint8_t>& Bytes() { return b_; }

 private:
  std::vector<uint8_t> b_;
};

// Reads what Out wrote. Each call returns false when the data run out, perhaps after using up part
// of a number, so the caller has to give up and not try another form.
class In {
 public:
  In(const uint8_t* d, size_t n) : d_(d), n_(n) {}
  bool U8(uint32_t* v) {
    if (p_ + 1 > n_) return false;
    *v = d_[p_++];
    return true;
  }
  bool U16(uint32_t* v) {
    uint32_t a, b;
    if (!U8(&a) || !U8(&b)) return false;
    *v = a | (b << 8);
    return true;
  }
  bool U32(uint32_t* v) {
    uint32_t a, b;
    if (!U16(&a) || !U16(&b)) return false;
    *v = a | (b << 16);
    return true;
  }
  // At most five bytes, no bits past 32 and no needless trailing zero byte:
  // every number has exactly one form.
  bool Var(uint32_t* v) {
    uint64_t r = 0;
    for (int shift = 0; shift < 35; shift += 7) {
      uint32_t b;
      if (!U8(&b)) return false;
      r |= static_cast<uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) {
        // Refuses forms such as 0x80 0x00 for zero, which a single 0x00 already expresses.
        if (shift > 0 && b == 0) return false;
        // The fifth byte carries bits 28 to 34, so it can reach past 32 bits; such a number is
        // refused and not cut.
        if (r > 0xFFFFFFFFu) return false;
        *v = static_cast<uint32_t>(r);
        return true;
      }
    }
    return false;
  }
  // Undoes the mapping of Out::SignedVar: 3 has its lowest bit set, so 3 >> 1 = 1 is inverted and
  // gives -2.
  bool SignedVar(int32_t* v) {
    uint32_t u;
    if (!Var(&u)) return false;
    *v = static_cast<int32_t>((u >> 1) ^ (0u - (u & 1)));
    return true;
  }
  bool Bytes(size_t len, std::string* s) {
    // Compares with what is left instead of adding len to p_, so a huge length cannot wrap around.
    // p_ does not pass n_, which keeps the difference valid.
    if (len > n_ - p_) return false;
    *s = tk::Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(d_ + p_), len));
    p_ += len;
    return true;
  }
  bool Text8(std::string* s) {
    uint32_t len;
    return U8(&len) && Bytes(len, s);
  }
  bool Text16(std::string* s) {
    uint32_t len;
    return U16(&len) && Bytes(len, s);
  }
  bool TextVar(std::string* s) {
    uint32_t len;
    return Var(&len) && Bytes(len, s);
  }
  bool AtEnd() const { return p_ == n_; }

 private:
  const uint8_t* d_;
  size_t n_;
  size_t p_ = 0;
};

bool KnownType(uint8_t type) {
  return IsElementary(type) || type == BC_TYPE_ARRAY || type == BC_TYPE_STRUCT || type == BC_TYPE_STRING ||
         type == BC_TYPE_UDT || type == BC_TYPE_SFB;
}

// The checks both versions make on the fixed part of an item.
bool PlausibleItem(uint32_t section, uint32_t type, bool instance, uint32_t number, uint32_t udt) {
  // The limit on number matters for version 2, where it comes as a variable-length value; the
  // 16-bit field of version 1 cannot exceed it. Without the check, the later cast to 16 bits would
  // silently change the number.
  if (section < BC_SECTION_IN || section > BC_SECTION_TEMP || !KnownType(static_cast<uint8_t>(type)) ||
      udt > 0xFFFFFF || number > 0xFFFF)
    return false;
  // A multiple instance names its function block; only they are SFB typed.
  return instance ? (type == BC_TYPE_BLOCK_FB || type == BC_TYPE_SFB) && number != 0 && section == BC_SECTION_STAT
                  : type != BC_TYPE_SFB;
}

// Types whose initial value text may be left out when it is the canonical
// text of the value. REAL is not among them: its text goes through the
// C library's number formatting.
bool Derivable(uint32_t type) { return IsElementary(static_cast<uint8_t>(type)) && type != BC_TYPE_REAL; }

// An empty text means that there is no initial value and must not count as derived, or the reader
// would make up a text for it.
bool DerivedText(const DeclItem& it) {
  return !it.initText.empty() && Derivable(it.type) && it.initText == ValueText(it.type, it.value);
}

bool SameInit(const DeclItem& a, const DeclItem& b) { return a.value == b.value && a.initText == b.initText; }

// Everything the binary form carries of an item but the scalar initial
// value, which a repeated STRUCT may change member by member.
bool SameShape(const DeclItem& a, const DeclItem& b) {
  // Of kind only the end mark is compared, since Layout sets the rest. An END_STRUCT must agree in
  // its initial value as well, because the corrections after a repeat cannot address it.
  return (a.kind == BC_ITEM_END) == (b.kind == BC_ITEM_END) && a.section == b.section && a.type == b.type &&
         a.typeNumber == b.typeNumber && a.unresolved == b.unresolved && a.instance == b.instance &&
         a.udtBytes == b.udtBytes && a.name == b.name && a.comment == b.comment && a.sysAttrs == b.sysAttrs &&
         (a.kind != BC_ITEM_END || SameInit(a, b)) &&
         std::equal(a.dims.begin(), a.dims.end(), b.dims.begin(), b.dims.end(),
                    [](const Bounds& x, const Bounds& y) { return x.lower == y.lower && x.upper == y.upper; }) &&
         std::equal(a.arrayInit.begin(), a.arrayInit.end(), b.arrayInit.begin(), b.arrayInit.end(),
                    [](const InitEntry& x, const InitEntry& y) {
                      return x.repeat == y.repeat && x.value == y.value && x.text == y.text;
                    });
}

// Uses only fields that SameShape compares, so items of equal shape have equal hashes. The initial
// value has to stay out, or STRUCTs that differ only there would not be found as repeats.
size_t HashItem(const DeclItem& it) {
  size_t h = std::hash<std::string>{}(it.name);
  auto mix = [&h](size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
  mix(it.kind == BC_ITEM_END);
  mix(it.section);
  mix(it.type);
  mix(it.typeNumber);
  mix(it.dims.size());
  mix(it.arrayInit.size());
  return h;
}

// The closing END_STRUCT of every STRUCT head (SIZE_MAX for other items and
// for a head left open).
std::vector<size_t> StructEnds(const std::vector<DeclItem>& items) {
  // Heads are matched with a stack, so an end closes the innermost open head: with heads at 0 and
  // 2 and ends at 4 and 5, head 2 ends at 4 and head 0 at 5. An end without an open head is passed
  // over.
  std::vector<size_t> ends(items.size(), SIZE_MAX);
  std::vector<size_t> open;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].kind == BC_ITEM_END) {
      if (!open.empty()) {
        ends[open.back()] = i;
        open.pop_back();
      }
    } else if (items[i].type == BC_TYPE_STRUCT) {
      open.push_back(i);
    }
  }
  return ends;
}

// Every field is written for every item, empty or not. The item count and the length of this body
// belong to the header, which DeclToBytes writes.
void WriteV1(const Decl& decl, Out& o) {
  for (const DeclItem& it : decl.items) {
    o.U8(it.section);
    o.U8(it.type);
    o.U8((it.kind == BC_ITEM_END ? kFlagEnd : 0) | (it.unresolved ? kFlagUnresolved : 0) |
         (it.instance ? kFlagInstance : 0));
    o.U8(0);
    o.U16(it.typeNumber);
    o.U32(it.udtBytes);
    o.U32(static_cast<uint32_t>(it.value));
    o.Text8(it.name);
    o.Text16(it.comment);
    o.Text16(it.initText);
    o.U8(static_cast<uint32_t>(it.dims.size()));
    for (const Bounds& b : it.dims) {
      // Bounds are stored as 16-bit two's complement: -1 becomes 0xFFFF, and ReadV1 casts it back
      // through int16_t.
      o.U16(static_cast<uint32_t>(static_cast<uint16_t>(b.lower)));
      o.U16(static_cast<uint32_t>(static_cast<uint16_t>(b.upper)));
    }
    o.U16(static_cast<uint32_t>(it.arrayInit.size()));
    for (const InitEntry& e : it.arrayInit) {
      o.U16(e.repeat);
      o.U32(e.value);
      o.Text16(e.text);
    }
    o.U8(static_cast<uint32_t>(it.sysAttrs.size()));
    for (const auto& [n, v] : it.sysAttrs) {
      o.Text8(n);
      o.Text16(v);
    }
  }
}

void WriteV2(const Decl& decl, Out& o) {
  const std::vector<DeclItem>& items = decl.items;
  const std::vector<size_t> ends = StructEnds(items);
  // Closed STRUCT heads by a hash of their member lists, first seen first.
  std::unordered_map<size_t, std::vector<size_t>> seen;
  // The head itself is left out here and in sameMembers, because it is written in full for a
  // repeat too. Two STRUCTs with different names can thus share their members.
  auto membersHash = [&](size_t head) {
    size_t h = ends[head] - head;
    for (size_t j = head + 1; j <= ends[head]; ++j) h = h * 1000003u ^ HashItem(items[j]);
    return h;
  };
  auto sameMembers = [&](size_t a, size_t b) {
    if (ends[a] - a != ends[b] - b) return false;
    for (size_t k = 1; k <= ends[a] - a; ++k)
      if (!SameShape(items[a + k], items[b + k])) return false;
    return true;
  };
  // An initial value: its mode, the value, and the text if it does not
  // follow from the value.
  auto init = [&o](const DeclItem& it) {
    const uint8_t mode = it.initText.empty() ? kInitNone : DerivedText(it) ? kInitDerived : kInitText;
    o.U8(mode);
    o.SignedVar(it.value);
    if (mode == kInitText) o.TextVar(it.initText);
  };
  o.Var(static_cast<uint32_t>(items.size()));
  for (size_t i = 0; i < items.size();) {
    const DeclItem& it = items[i];
    size_t repeatOf = SIZE_MAX;
    // Only a closed STRUCT with at least one member is worth a reference. A head at 3 with its end
    // at 4 is written out.
    if (it.kind != BC_ITEM_END && it.type == BC_TYPE_STRUCT && ends[i] != SIZE_MAX && ends[i] > i + 1) {
      std::vector<size_t>& same = seen[membersHash(i)];
      for (size_t earlier : same)
        if (ends[earlier] < i && sameMembers(earlier, i)) {
          repeatOf = earlier;
          break;
        }
      // Only the first STRUCT of its shape is kept, so later repeats refer to that one and not to
      // each other.
      if (repeatOf == SIZE_MAX) same.push_back(i);
    }
    const bool derived = DerivedText(it);
    // The flags go out before the fields they announce. Each bit here needs its counterpart below
    // and in ReadV2, at the same place in the order.
    uint32_t flags = (it.kind == BC_ITEM_END ? kV2End : 0) | (it.typeNumber ? kV2TypeNumber : 0) |
                     (it.value ? kV2Value : 0) | (derived ? kV2InitDerived : it.initText.empty() ? 0 : kV2InitText) |
                     (it.comment.empty() ? 0 : kV2Comment) | (repeatOf != SIZE_MAX ? kV2Repeat : 0) |
                     (it.unresolved ? kV2Unresolved : 0) | (it.instance ? kV2Instance : 0) |
                     (it.udtBytes ? kV2UdtBytes : 0) | (it.arrayInit.empty() ? 0 : kV2ArrayInit) |
                     (it.sysAttrs.empty() ? 0 : kV2Attrs);
    o.U8(it.section);
    o.U8(it.type);
    o.Var(flags);
    o.TextVar(it.name);
    if (flags & kV2TypeNumber) o.Var(it.typeNumber);
    if (flags & kV2UdtBytes) o.Var(it.udtBytes);
    if (flags & kV2Value) o.SignedVar(it.value);
    if (flags & kV2Comment) o.TextVar(it.comment);
    if (flags & kV2InitText) o.TextVar(it.initText);
    // The dimensions have no flag of their own, as the type already tells the reader to expect
    // them.
    if (it.type == BC_TYPE_ARRAY && it.kind != BC_ITEM_END) {
      o.Var(static_cast<uint32_t>(it.dims.size()));
      for (const Bounds& b : it.dims) {
        o.SignedVar(b.lower);
        o.SignedVar(b.upper);
      }
    }
    if (flags & kV2ArrayInit) {
      // The texts are left out when each is the canonical text of its value
      // as the element type has it.
      uint8_t derive = 0;
      // The element type is that of the next item. One entry whose text differs is enough to keep
      // all the texts; derive then stays 0, which tells the reader that each entry brings its own.
      if (i + 1 < items.size() && Derivable(items[i + 1].type) &&
          std::all_of(it.arrayInit.begin(), it.arrayInit.end(), [&](const InitEntry& e) {
            return e.text == ValueText(items[i + 1].type, static_cast<int32_t>(e.value));
          }))
        derive = items[i + 1].type;
      o.Var(static_cast<uint32_t>(it.arrayInit.size()));
      o.U8(derive);
      for (const InitEntry& e : it.arrayInit) {
        o.Var(e.repeat);
        o.Var(e.value);
        if (!derive) o.TextVar(e.text);
      }
    }
    if (flags & kV2Attrs) {
      o.Var(static_cast<uint32_t>(it.sysAttrs.size()));
      for (const auto& [n, v] : it.sysAttrs) {
        o.TextVar(n);
        o.TextVar(v);
      }
    }
    if (repeatOf != SIZE_MAX) {
      // A distance back, not a position: a head at 20 that repeats the head at 5 writes 15.
      o.Var(static_cast<uint32_t>(i - repeatOf));
      // The members whose initial value differs, by position after the head.
      std::vector<size_t> changed;
      // Stops before the END_STRUCT, whose initial value sameMembers has already found equal.
      for (size_t k = 1; k < ends[i] - i; ++k)
        if (!SameInit(items[repeatOf + k], items[i + k])) changed.push_back(k);
      o.Var(static_cast<uint32_t>(changed.size()));
      size_t last = 0;
      for (size_t k : changed) {
        // Steps from the previous changed member, so members 2, 3 and 7 are written as 2, 1 and 4.
        // A step is at least 1.
        o.Var(static_cast<uint32_t>(k - last));
        last = k;
        init(items[i + k]);
      }
      i = ends[i] + 1;  // the members, END_STRUCT included, come from the earlier STRUCT
    } else {
      ++i;
    }
  }
}

std::unique_ptr<Decl> ReadV1(In& in, size_t size) {
  uint32_t version, reserved, count, length;
  if (!in.U8(&version) || !in.U8(&reserved) || !in.U16(&count) || !in.U32(&length)) return nullptr;
  // The header is 12 bytes, the mark of four included, and size counts the whole buffer. The
  // stored length must match the rest exactly, so data that are cut off or have something appended
  // fail here.
  if (size < 12 || length != size - 12) return nullptr;
  auto decl = std::make_unique<Decl>();
  int depth = 0;
  for (uint32_t k = 0; k < count; ++k) {
    DeclItem it;
    uint32_t section, type, flags, pad, number, udt, value, dims, inits, attrs;
    if (!in.U8(&section) || !in.U8(&type) || !in.U8(&flags) || !in.U8(&pad) || !in.U16(&number) ||
        !in.U32(&udt) || !in.U32(&value))
      return nullptr;
    if ((flags & ~7u) || !PlausibleItem(section, type, flags & kFlagInstance, number, udt)) return nullptr;
    it.instance = flags & kFlagInstance;
    it.section = static_cast<uint8_t>(section);
    it.type = static_cast<uint8_t>(type);
    it.typeNumber = static_cast<uint16_t>(number);
    it.udtBytes = udt;
    it.value = static_cast<int32_t>(value);
    it.unresolved = flags & kFlagUnresolved;
    if (flags & kFlagEnd) {
      // depth counts the open STRUCTs. An end without a head is refused at once, a head without an
      // end after the loop.
      if (type != BC_TYPE_STRUCT || depth == 0) return nullptr;
      it.kind = BC_ITEM_END;
      --depth;
    } else if (type == BC_TYPE_STRUCT) {
      ++depth;
    }
    if (!in.Text8(&it.name) || !in.Text16(&it.comment) || !in.Text16(&it.initText) || !in.U8(&dims))
      return nullptr;
    // An array has one to six dimensions and other items have none, so a count that contradicts
    // the type is damage.
    if (dims > 6 || (dims > 0) != (type == BC_TYPE_ARRAY)) return nullptr;
    for (uint32_t d = 0; d < dims; ++d) {
      uint32_t lo, hi;
      if (!in.U16(&lo) || !in.U16(&hi)) return nullptr;
      Bounds b{static_cast<int16_t>(lo), static_cast<int16_t>(hi)};
      if (b.lower > b.upper) return nullptr;
      it.dims.push_back(b);
    }
    if (!in.U16(&inits)) return nullptr;
    for (uint32_t e = 0; e < inits; ++e) {
      InitEntry entry;
      uint32_t rep;
      if (!in.U16(&rep) || !in.U32(&entry.value) || !in.Text16(&entry.text) || rep == 0) return nullptr;
      entry.repeat = static_cast<uint16_t>(rep);
      it.arrayInit.push_back(std::move(entry));
    }
    if (!in.U8(&attrs)) return nullptr;
    for (uint32_t a = 0; a < attrs; ++a) {
      std::string n, v;
      if (!in.Text8(&n) || !in.Text16(&v)) return nullptr;
      it.sysAttrs.emplace_back(std::move(n), std::move(v));
    }
    decl->items.push_back(std::move(it));
  }
  if (depth != 0 || !in.AtEnd()) return nullptr;
  return decl;
}

// What an item costs in memory, for the bound on what repeats unfold to.
uint64_t Cost(const DeclItem& it) {
  // An estimate, not the true memory use. The fixed 64 makes an item count even when all its texts
  // are empty.
  uint64_t c = 64 + it.name.size() + it.comment.size() + it.initText.size() + 16 * it.dims.size();
  for (const InitEntry& e : it.arrayInit) c += 32 + e.text.size();
  for (const auto& [n, v] : it.sysAttrs) c += 64 + n.size() + v.size();
  return c;
}

// Builds the list front to back. Alongside items it keeps ends and open, since a repeat may refer
// only to a STRUCT that is already closed. Each size, count and position read from the data is
// checked before it is used.
std::unique_ptr<Decl> ReadV2(In& in) {
  uint32_t version, reserved, count;
  if (!in.U8(&version) || !in.U8(&reserved) || reserved != 0 || !in.Var(&count) || count > kMaxItems)
    return nullptr;
  auto decl = std::make_unique<Decl>();
  std::vector<DeclItem>& items = decl->items;
  std::vector<size_t> ends;   // per item: its END_STRUCT once read (STRUCT heads), else SIZE_MAX
  std::vector<size_t> open;   // STRUCT heads not yet closed, innermost last
  uint64_t unfolded = 0;
  // Counts items and not records, because a repeated STRUCT adds its members in one go.
  while (items.size() < count) {
    DeclItem it;
    uint32_t section, type, flags, number = 0, udt = 0;
    if (!in.U8(&section) || !in.U8(&type) || !in.Var(&flags) || (flags & ~kV2Known) || !in.TextVar(&it.name))
      return nullptr;
    if ((flags & kV2TypeNumber) && !in.Var(&number)) return nullptr;
    if ((flags & kV2UdtBytes) && !in.Var(&udt)) return nullptr;
    if (!PlausibleItem(section, type, flags & kV2Instance, number, udt)) return nullptr;
    it.section = static_cast<uint8_t>(section);
    it.type = static_cast<uint8_t>(type);
    it.typeNumber = static_cast<uint16_t>(number);
    it.udtBytes = udt;
    it.instance = flags & kV2Instance;
    it.unresolved = flags & kV2Unresolved;
    if ((flags & kV2Value) && !in.SignedVar(&it.value)) return nullptr;
    if ((flags & kV2Comment) && !in.TextVar(&it.comment)) return nullptr;
    if ((flags & kV2InitText) && ((flags & kV2InitDerived) || !in.TextVar(&it.initText))) return nullptr;
    // Runs after the value has been read, as the text is made from it. A type that is not
    // derivable, REAL among them, is refused here.
    if (flags & kV2InitDerived) {
      if (!Derivable(type)) return nullptr;
      it.initText = ValueText(it.type, it.value);
    }
    const bool end = flags & kV2End;
    if (end) {
      if (type != BC_TYPE_STRUCT || open.empty() || (flags & kV2Repeat)) return nullptr;
      it.kind = BC_ITEM_END;
    } else if (type == BC_TYPE_ARRAY) {
      uint32_t dims;
      if (!in.Var(&dims) || dims == 0 || dims > 6) return nullptr;
      for (uint32_t d = 0; d < dims; ++d) {
        Bounds b;
        // The numbers may be 32 bits wide but must fit into 16. Testing lower against the minimum
        // and upper against the maximum is enough, because lower <= upper covers the other two
        // sides.
        if (!in.SignedVar(&b.lower) || !in.SignedVar(&b.upper) || b.lower < INT16_MIN || b.upper > INT16_MAX ||
            b.lower > b.upper)
          return nullptr;
        it.dims.push_back(b);
      }
    }
    if (flags & kV2ArrayInit) {
      uint32_t inits;
      uint32_t derive;
      // A count of zero is refused: the writer leaves the flag out for an empty list, so the two
      // do not exist side by side. The attributes below follow the same rule.
      if (!in.Var(&inits) || inits == 0 || inits > 0xFFFF || !in.U8(&derive) || (derive && !Derivable(derive)))
        return nullptr;
      for (uint32_t e = 0; e < inits; ++e) {
        InitEntry entry;
        uint32_t rep;
        if (!in.Var(&rep) || rep == 0 || rep > 0xFFFF || !in.Var(&entry.value)) return nullptr;
        if (derive)
          entry.text = ValueText(static_cast<uint8_t>(derive), static_cast<int32_t>(entry.value));
        else if (!in.TextVar(&entry.text))
          return nullptr;
        entry.repeat = static_cast<uint16_t>(rep);
        it.arrayInit.push_back(std::move(entry));
      }
    }
    if (flags & kV2Attrs) {
      uint32_t attrs;
      if (!in.Var(&attrs) || attrs == 0 || attrs > 0xFF) return nullptr;
      for (uint32_t a = 0; a < attrs; ++a) {
        std::string n, v;
        if (!in.TextVar(&n) || !in.TextVar(&v)) return nullptr;
        it.sysAttrs.emplace_back(std::move(n), std::move(v));
      }
    }
    const bool repeat = flags & kV2Repeat;
    if (repeat && type != BC_TYPE_STRUCT) return nullptr;
    unfolded += Cost(it);
    const size_t here = items.size();
    items.push_back(std::move(it));
    ends.push_back(SIZE_MAX);
    // Keeps ends as long as items, one entry for each. An end fills in the entry of its head, and
    // from then on that STRUCT can be repeated.
    if (end) {
      ends[open.back()] = here;
      open.pop_back();
    } else if (type == BC_TYPE_STRUCT) {
      open.push_back(here);
      if (open.size() > kMaxBinaryDepth) return nullptr;
    }
    if (repeat) {
      // The members come from an earlier, closed STRUCT.
      uint32_t back;
      // The distance must be at least 1, so a head cannot name itself, and at most here, so it
      // stays within the list.
      if (!in.Var(&back) || back == 0 || back > here) return nullptr;
      const size_t from = here - back;
      const DeclItem& src = items[from];
      // A STRUCT that encloses this one has no end yet and is refused here; copying it would mean
      // copying a list that is still growing.
      if (src.kind == BC_ITEM_END || src.type != BC_TYPE_STRUCT || ends[from] == SIZE_MAX) return nullptr;
      const size_t n = ends[from] - from;  // members and the END_STRUCT
      // The copies must fit into the announced item count. The loop condition keeps items.size()
      // at or below count, so the subtraction cannot wrap.
      if (n > count - items.size()) return nullptr;
      size_t depth = open.size();  // the head just opened included
      for (size_t k = 1; k <= n; ++k) {
        // A copy of its own comes first, because push_back may move the vector. For the same
        // reason src is not used once this loop has begun.
        DeclItem copy = items[from + k];
        unfolded += Cost(copy);
        // Checked for each copied item and not after the loop, so the memory stays bounded while
        // the repeat unfolds.
        if (unfolded > kMaxUnfolded) return nullptr;
        // Shifts the ends of nested STRUCTs to their new place: with from = 5 and here = 20, an
        // end at 8 becomes 23. The copied STRUCTs can then be repeated themselves.
        ends.push_back(ends[from + k] == SIZE_MAX ? SIZE_MAX : ends[from + k] - from + here);
        if (copy.kind == BC_ITEM_END) {
          --depth;
        } else if (copy.type == BC_TYPE_STRUCT && ++depth > kMaxBinaryDepth) {
          return nullptr;
        }
        items.push_back(std::move(copy));
      }
      // The END_STRUCT came with the copies and did not pass through the branch for ends above, so
      // the head is closed by hand.
      ends[here] = here + n;
      open.pop_back();
      // Initial values that differ from the earlier STRUCT's members.
      uint32_t patches;
      // There are n - 1 members besides the END_STRUCT, so there can be at most that many
      // corrections.
      if (!in.Var(&patches) || patches >= n) return nullptr;
      size_t at = 0;
      for (uint32_t k = 0; k < patches; ++k) {
        uint32_t step, mode;
        // Keeps the position below n, short of the END_STRUCT, and moving forward, so no member is
        // corrected twice. With n = 4 and at = 2 only a step of 1 is accepted.
        if (!in.Var(&step) || step == 0 || step >= n - at) return nullptr;
        at += step;
        DeclItem& member = items[here + at];
        if (member.kind == BC_ITEM_END || !in.U8(&mode) || !in.SignedVar(&member.value)) return nullptr;
        if (mode == kInitText) {
          // An empty text is refused here, since kInitNone stands for that case.
          if (!in.TextVar(&member.initText) || member.initText.empty()) return nullptr;
          unfolded += member.initText.size();
        } else if (mode == kInitDerived && Derivable(member.type)) {
          member.initText = ValueText(member.type, member.value);
        } else if (mode == kInitNone) {
          member.initText.clear();
        } else {
          return nullptr;
        }
      }
    }
    if (unfolded > kMaxUnfolded) return nullptr;
  }
  // All STRUCTs must be closed and the data used up; bytes left over count as damage.
  if (!open.empty() || !in.AtEnd()) return nullptr;
  return decl;
}

}  // namespace

std::vector<uint8_t> DeclToBytes(const Decl& decl, int version) {
  Out o;
  o.U8('T');
  o.U8('K');
  o.U8('D');
  o.U8('I');
  if (version == 1) {
    // Built apart, because the version 1 header holds the length of the body and comes before it.
    // Version 2 has no length field and is written straight to the output.
    Out body;
    WriteV1(decl, body);
    o.U8(1);
    o.U8(0);
    o.U16(static_cast<uint32_t>(decl.items.size()));
    o.U32(static_cast<uint32_t>(body.Bytes().size()));
    o.Bytes().insert(o.Bytes().end(), body.Bytes().begin(), body.Bytes().end());
  } else {
    o.U8(2);
    o.U8(0);
    WriteV2(decl, o);
  }
  // Bytes returns a reference, so without the move the whole buffer would be copied.
  return std::move(o.Bytes());
}

bool IsStubInterface(const uint8_t* data, size_t size) {
  // The size is tested before any byte is read, so null data with size 0 is just not a stub. The
  // stub is a 6 followed by seven zeros.
  if (size != 8 || data[0] != 6) return false;
  for (size_t i = 1; i < 8; ++i)
    if (data[i]) return false;
  return true;
}

std::unique_ptr<Decl> DeclFromBytes(const uint8_t* data, size_t size) {
  // Seven bytes is an empty version 2 list: the mark of four, version, reserved byte and a count
  // of 0. The longer header of version 1 is checked in ReadV1.
  if (!data || size < 7 || std::memcmp(data, "TKDI", 4) != 0) return nullptr;
  // Starts behind the mark, so each reader reads the version byte once more as its first field.
  In in(data + 4, size - 4);
  std::unique_ptr<Decl> decl;
  if (data[4] == 1)
    decl = ReadV1(in, size);
  else if (data[4] == 2)
    decl = ReadV2(in);
  // Sets the kinds, member counts and addresses; the readers set only BC_ITEM_END themselves. A
  // version that is neither 1 nor 2 leaves decl null.
  if (decl) decl->Layout();
  return decl;
}

}  // namespace tk::blkcomp
