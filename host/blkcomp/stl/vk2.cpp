#include "host/blkcomp/stl/vk2.h"

#include <cstring>
#include <string>

#include "host/blkcomp/stl/blkcomp_results.h"

namespace tk::blkcomp::vk2 {

namespace {

uint32_t Fnv1a(const uint8_t* p, size_t n) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 16777619u;
  }
  return h;
}

class Writer {
 public:
  explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
  void U8(uint8_t v) { out_.push_back(v); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void U64(uint64_t v) {
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
  }
  bool Text(const std::string& s) {
    if (s.size() > 255) return false;
    U8(static_cast<uint8_t>(s.size()));
    out_.insert(out_.end(), s.begin(), s.end());
    return true;
  }

 private:
  std::vector<uint8_t>& out_;
};

class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool U8(uint8_t& v) {
    if (pos_ + 1 > n_) return false;
    v = p_[pos_++];
    return true;
  }
  bool U16(uint16_t& v) {
    uint8_t a, b;
    if (!U8(a) || !U8(b)) return false;
    v = static_cast<uint16_t>(a | (b << 8));
    return true;
  }
  bool U32(uint32_t& v) {
    uint16_t a, b;
    if (!U16(a) || !U16(b)) return false;
    v = a | (static_cast<uint32_t>(b) << 16);
    return true;
  }
  bool U64(uint64_t& v) {
    uint32_t a, b;
    if (!U32(a) || !U32(b)) return false;
    v = a | (static_cast<uint64_t>(b) << 32);
    return true;
  }
  bool Text(std::string& s, size_t min, size_t max) {
    uint8_t len;
    if (!U8(len) || len < min || len > max || pos_ + len > n_) return false;
    s.assign(reinterpret_cast<const char*>(p_ + pos_), len);
    pos_ += len;
    return true;
  }
  bool AtEnd() const { return pos_ == n_; }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
};

bool WriteOperand(Writer& w, const Operand& o) {
  w.U8(static_cast<uint8_t>(o.kind));
  w.U8(o.area);
  w.U8(o.size);
  w.U8(o.reg);
  w.U16(o.kind == OperandKind::Named ? o.item_type : o.db);
  w.U32(o.address);
  w.U8(o.bit);
  switch (o.kind) {
    case OperandKind::Constant:
      w.U8(static_cast<uint8_t>(o.form));
      w.U64(static_cast<uint64_t>(o.value));
      return w.Text(o.name);
    case OperandKind::Memory:
      w.U8(o.inner_area);
      w.U32(o.inner_address);
      return w.Text(o.name);
    case OperandKind::Named: return w.Text(o.name);
    default: return true;
  }
}

// An operand is valid when its text reads back to the same operand; names
// are checked as names.
bool ValidOperand(const Operand& o) {
  if (o.kind == OperandKind::Named) {
    Operand plain;
    plain.kind = OperandKind::Named;
    plain.area = kAreaInstance;
    plain.reg = o.reg;
    plain.name = o.name;
    if (o.reg > 1 || !IsPath(o.name)) return false;
    if (o.item_type == 0) return o == plain;  // not placed
    // Placed in the instance data or the temporary area.
    plain.area = o.area;
    plain.size = o.size;
    plain.address = o.address;
    plain.bit = o.bit;
    plain.item_type = o.item_type;
    return o == plain && (o.area == kAreaInstance || o.area == kAreaLocal) && o.size <= kSizeDword &&
           o.address <= 65535 && o.bit <= 7 && (o.size == kSizeBit || o.bit == 0);
  }
  Operand back;
  std::string text = OperandText(o, Mnemonics::German);
  return ParseOperandText(text, Mnemonics::German, back) == BLKCOMP_OK && back == o;
}

bool ReadOperand(Reader& r, Operand& o) {
  uint8_t kind, form;
  uint64_t value;
  if (!r.U8(kind) || kind < 1 || kind > 7) return false;
  o.kind = static_cast<OperandKind>(kind);
  if (!r.U8(o.area) || !r.U8(o.size) || !r.U8(o.reg) || !r.U16(o.db) || !r.U32(o.address) || !r.U8(o.bit))
    return false;
  switch (o.kind) {
    case OperandKind::Constant:
      if (!r.U8(form) || form < 1 || form > static_cast<uint8_t>(ConstForm::Tod) || !r.U64(value) ||
          !r.Text(o.name, 0, 255))
        return false;
      o.form = static_cast<ConstForm>(form);
      o.value = static_cast<int64_t>(value);
      break;
    case OperandKind::Memory:
      if (!r.U8(o.inner_area) || !r.U32(o.inner_address) || !r.Text(o.name, 0, 255)) return false;
      break;
    case OperandKind::Named:
      if (!r.Text(o.name, 1, 255)) return false;
      o.item_type = static_cast<uint8_t>(o.db);
      if (o.db > 0xFF) return false;
      o.db = 0;
      break;
    default: break;
  }
  return ValidOperand(o);
}

bool ReadStatement(Reader& r, size_t count, Statement& st) {
  uint8_t flags, n;
  if (!r.U8(st.op) || !r.U8(flags) || (flags & 0x80)) return false;
  if ((flags & 0x04) && !r.U8(st.comparator)) return false;
  if ((flags & 0x01) && !r.Text(st.label, 1, kMaxLabel)) return false;
  if (flags & 0x02) {
    uint16_t index;
    if (!r.Text(st.target, 1, kMaxLabel) || !r.U16(index)) return false;
    st.target_index = static_cast<int16_t>(index);
    if (st.target_index < -1 || st.target_index == 0 || st.target_index > static_cast<int32_t>(count))
      return false;
  }
  st.instance_flag = (flags & 0x08) ? 1 : 0;
  size_t operands = (flags >> 5) & 3;
  if (operands > 2) return false;
  st.operands.resize(operands);
  for (auto& o : st.operands)
    if (!ReadOperand(r, o)) return false;
  if (flags & 0x10) {
    if (!r.U8(n) || n == 0) return false;
    st.params.resize(n);
    for (auto& p : st.params) {
      uint8_t present;
      if (!r.U8(present) || present > 1) return false;
      if (!present) continue;
      CallParam cp;
      if (!r.U8(cp.bit_flag) || cp.bit_flag > 1 || !ReadOperand(r, cp.operand)) return false;
      p = std::move(cp);
    }
    if (st.op != kOpCall) return false;
  }
  return CheckStatement(st);
}

}  // namespace

uint32_t Encode(const CodeList& list, std::vector<uint8_t>& out) {
  out.clear();
  size_t count = list.statements.size() - 1;
  if (list.statements.empty() || count > 0xFFFF) return BLKCOMP_E_TOO_SMALL;
  Writer w(out);
  w.U8('V');
  w.U8('K');
  w.U8('2');
  w.U8(kVersion);
  w.U16(static_cast<uint16_t>(count));
  w.U16(0);
  for (size_t i = 1; i < list.statements.size(); ++i) {
    const Statement& st = list.statements[i];
    if (st.operands.size() > 2 || st.params.size() > 255 || st.label.size() > kMaxLabel ||
        st.target.size() > kMaxLabel)
      return BLKCOMP_E_TOO_SMALL;
    uint8_t flags = static_cast<uint8_t>(st.operands.size() << 5);
    if (!st.label.empty()) flags |= 0x01;
    if (!st.target.empty()) flags |= 0x02;
    if (st.comparator) flags |= 0x04;
    if (st.instance_flag) flags |= 0x08;
    if (!st.params.empty()) flags |= 0x10;
    w.U8(st.op);
    w.U8(flags);
    if (st.comparator) w.U8(st.comparator);
    if (!st.label.empty()) w.Text(st.label);
    if (!st.target.empty()) {
      w.Text(st.target);
      w.U16(static_cast<uint16_t>(static_cast<int16_t>(st.target_index)));
    }
    for (const auto& o : st.operands)
      if (!WriteOperand(w, o)) return BLKCOMP_E_TOO_SMALL;
    if (!st.params.empty()) {
      w.U8(static_cast<uint8_t>(st.params.size()));
      for (const auto& p : st.params) {
        w.U8(p.has_value() ? 1 : 0);
        if (!p) continue;
        w.U8(p->bit_flag);
        if (!WriteOperand(w, p->operand)) return BLKCOMP_E_TOO_SMALL;
      }
    }
  }
  w.U32(Fnv1a(out.data(), out.size()));
  return BLKCOMP_OK;
}

uint32_t Decode(const uint8_t* data, size_t size, CodeList& out) {
  if (data == nullptr || size < kHeaderSize + kTrailerSize) return BLKCOMP_E_BAD_CODE;
  size_t body = size - kTrailerSize;
  uint32_t stored = data[body] | (data[body + 1] << 8) | (data[body + 2] << 16) |
                    (static_cast<uint32_t>(data[body + 3]) << 24);
  if (stored != Fnv1a(data, body)) return BLKCOMP_E_BAD_CODE;
  if (std::memcmp(data, "VK2", 3) != 0 || data[3] != kVersion) return BLKCOMP_E_BAD_CODE;
  Reader r(data + 4, body - 4);
  uint16_t count, reserved;
  if (!r.U16(count) || !r.U16(reserved) || reserved != 0) return BLKCOMP_E_BAD_CODE;
  CodeList list;
  list.statements.reserve(count + 1u);
  for (size_t i = 0; i < count; ++i) {
    Statement st;
    if (!ReadStatement(r, count, st)) return BLKCOMP_E_BAD_CODE;
    list.statements.push_back(std::move(st));
  }
  if (!r.AtEnd()) return BLKCOMP_E_BAD_CODE;
  out = std::move(list);
  return BLKCOMP_OK;
}

}  // namespace tk::blkcomp::vk2
