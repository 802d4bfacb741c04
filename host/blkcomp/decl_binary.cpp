#include "host/blkcomp/decl_binary.h"

#include <cstring>

#include "host/blkcomp/decl.h"
#include "platform/base/codepage.h"

namespace tk::blkcomp {

namespace {

constexpr uint8_t kVersion = 1;
constexpr uint8_t kFlagEnd = 1;
constexpr uint8_t kFlagUnresolved = 2;
constexpr uint8_t kFlagInstance = 4;

class Out {
 public:
  void U8(uint32_t v) { b_.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v);
    U16(v >> 16);
  }
  void Text8(const std::string& s) {
    std::string c = tk::Utf8ToCp1252(s);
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
  std::vector<uint8_t>& Bytes() { return b_; }

 private:
  std::vector<uint8_t> b_;
};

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
  bool Bytes(size_t len, std::string* s) {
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

}  // namespace

std::vector<uint8_t> DeclToBytes(const Decl& decl) {
  Out o;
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
  std::vector<uint8_t> body = std::move(o.Bytes());
  Out h;
  h.U8('T');
  h.U8('K');
  h.U8('D');
  h.U8('I');
  h.U8(kVersion);
  h.U8(0);
  h.U16(static_cast<uint32_t>(decl.items.size()));
  h.U32(static_cast<uint32_t>(body.size()));
  std::vector<uint8_t> all = std::move(h.Bytes());
  all.insert(all.end(), body.begin(), body.end());
  return all;
}

bool IsStubInterface(const uint8_t* data, size_t size) {
  if (size != 8 || data[0] != 6) return false;
  for (size_t i = 1; i < 8; ++i)
    if (data[i]) return false;
  return true;
}

std::unique_ptr<Decl> DeclFromBytes(const uint8_t* data, size_t size) {
  if (!data || size < 12 || std::memcmp(data, "TKDI", 4) != 0 || data[4] != kVersion) return nullptr;
  In in(data + 4, size - 4);
  uint32_t version, reserved, count, length;
  if (!in.U8(&version) || !in.U8(&reserved) || !in.U16(&count) || !in.U32(&length)) return nullptr;
  if (length != size - 12) return nullptr;
  auto decl = std::make_unique<Decl>();
  int depth = 0;
  for (uint32_t k = 0; k < count; ++k) {
    DeclItem it;
    uint32_t section, type, flags, pad, number, udt, value, dims, inits, attrs;
    if (!in.U8(&section) || !in.U8(&type) || !in.U8(&flags) || !in.U8(&pad) || !in.U16(&number) ||
        !in.U32(&udt) || !in.U32(&value))
      return nullptr;
    if (section < BC_SECTION_IN || section > BC_SECTION_TEMP || !KnownType(static_cast<uint8_t>(type)) ||
        (flags & ~7u) || udt > 0xFFFFFF)
      return nullptr;
    // A multiple instance names its function block; only they are SFB typed.
    if ((flags & kFlagInstance) ? ((type != BC_TYPE_BLOCK_FB && type != BC_TYPE_SFB) || number == 0 ||
                                   section != BC_SECTION_STAT)
                                : type == BC_TYPE_SFB)
      return nullptr;
    it.instance = flags & kFlagInstance;
    it.section = static_cast<uint8_t>(section);
    it.type = static_cast<uint8_t>(type);
    it.typeNumber = static_cast<uint16_t>(number);
    it.udtBytes = udt;
    it.value = static_cast<int32_t>(value);
    it.unresolved = flags & kFlagUnresolved;
    if (flags & kFlagEnd) {
      if (type != BC_TYPE_STRUCT || depth == 0) return nullptr;
      it.kind = BC_ITEM_END;
      --depth;
    } else if (type == BC_TYPE_STRUCT) {
      ++depth;
    }
    if (!in.Text8(&it.name) || !in.Text16(&it.comment) || !in.Text16(&it.initText) || !in.U8(&dims))
      return nullptr;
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
  decl->Layout();
  return decl;
}

}  // namespace tk::blkcomp
