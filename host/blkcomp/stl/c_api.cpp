// C entry points of the statement-list part of the block library.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "host/blkcomp/stl/blkcomp_code.h"
#include "host/blkcomp/stl/interface_resolver.h"
#include "host/blkcomp/stl/stl.h"
#include "host/blkcomp/stl/vk2.h"

using tk::blkcomp::CallParam;
using tk::blkcomp::CodeList;
using tk::blkcomp::Mnemonics;
using tk::blkcomp::Operand;
using tk::blkcomp::OperandKind;
using tk::blkcomp::Statement;

// Default for a build without the session library.
extern "C" __attribute__((weak)) int blkcomp_ContextMnemonics(void*) { return 0; }

namespace {

// Owned objects by handle: a handle is valid while it is registered here.
template <typename T>
class Registry {
 public:
  T* Add(std::unique_ptr<T> p) {
    std::lock_guard lock(mutex_);
    T* raw = p.get();
    items_[raw] = std::move(p);
    return raw;
  }
  bool Remove(const void* p) {
    std::lock_guard lock(mutex_);
    return items_.erase(static_cast<const T*>(p)) > 0;
  }
  bool Contains(const void* p) {
    std::lock_guard lock(mutex_);
    return items_.count(static_cast<const T*>(p)) > 0;
  }

 private:
  std::mutex mutex_;
  std::map<const T*, std::unique_ptr<T>> items_;
};

Registry<Operand>& Operands() {
  static Registry<Operand>& r = *new Registry<Operand>;
  return r;
}
Registry<CodeList>& Lists() {
  static Registry<CodeList>& r = *new Registry<CodeList>;
  return r;
}

// The block object each list was made for (null when none).
std::mutex g_blocks_mutex;
std::map<const CodeList*, const void*>& Blocks() {
  static std::map<const CodeList*, const void*>& blocks = *new std::map<const CodeList*, const void*>;
  return blocks;
}

void SetBlock(const CodeList* list, const void* block) {
  std::lock_guard lock(g_blocks_mutex);
  if (block) Blocks()[list] = block;
  else Blocks().erase(list);
}

const void* BlockOf(const CodeList* list) {
  std::lock_guard lock(g_blocks_mutex);
  auto it = Blocks().find(list);
  return it == Blocks().end() ? nullptr : it->second;
}

Mnemonics ContextSet(void* context) {
  return blkcomp_ContextMnemonics(context) == 1 ? Mnemonics::International : Mnemonics::German;
}

blkcomp_Operand* NewHandle(const Operand& op) {
  return reinterpret_cast<blkcomp_Operand*>(Operands().Add(std::make_unique<Operand>(op)));
}

const Operand* OperandOf(const blkcomp_Operand* h) { return reinterpret_cast<const Operand*>(h); }

CodeList* ListOf(blkcomp_CodeList* h) {
  if (h == nullptr || !Lists().Contains(h)) return nullptr;
  return reinterpret_cast<CodeList*>(h);
}

void CopyText(char* dst, size_t capacity, const std::string& s) {
  size_t n = std::min(s.size(), capacity - 1);
  std::memcpy(dst, s.data(), n);
  dst[n] = 0;
}

std::string FixedText(const char* field, size_t max) {
  size_t n = 0;
  while (n < max && field[n]) ++n;
  return std::string(field, n);
}

bool IsBlock(const Operand& o, uint8_t a1, uint8_t a2) {
  return o.kind == OperandKind::Block && (o.area == a1 || o.area == a2);
}

void FillRecord(const Statement& st, blkcomp_StatementRecord& r, bool owned) {
  std::memset(&r, 0, sizeof r);
  r.op = st.op;
  r.comparator = st.comparator;
  r.operand_count = static_cast<uint8_t>(st.operands.size());
  r.instance_flag = st.instance_flag;
  CopyText(r.label, sizeof r.label, st.label);
  CopyText(r.target, sizeof r.target, st.target);
  if (!st.target.empty()) {
    r.kind_bits[0] = 0x10;
    r.operand_count = 1;
  }
  for (size_t i = 0; i < st.operands.size() && i < 3; ++i) {
    const Operand& o = st.operands[i];
    r.operand[i] = owned ? NewHandle(o) : reinterpret_cast<blkcomp_Operand*>(const_cast<Operand*>(&o));
  }
  if (!st.operands.empty()) {
    const Operand& o = st.operands[0];
    r.area = o.area;
    r.kind1 = o.kind == OperandKind::Named ? 1 : 0;
    r.operand_kind = (st.operands.size() > 1 || IsBlock(o, tk::blkcomp::kAreaFb, tk::blkcomp::kAreaSfb)) ? 2 : 1;
  }
  if (st.operands.size() > 1) r.kind2 = st.operands[1].kind == OperandKind::Named ? 1 : 0;
}

// Record to statement; fails for a record that is no valid statement.
uint32_t FromRecord(const blkcomp_StatementRecord& r, Statement& st) {
  st = Statement{};
  st.op = r.op;
  st.comparator = r.comparator;
  st.label = FixedText(r.label, sizeof r.label);
  const tk::blkcomp::OpInfo* info = tk::blkcomp::FindOp(r.op, r.comparator);
  if (info == nullptr) return BLKCOMP_E_SYNTAX;
  if (info->operand == tk::blkcomp::OperandClass::Jump) {
    st.target = FixedText(r.target, tk::blkcomp::kMaxLabel);
  } else {
    if (r.operand_count > 2) return BLKCOMP_E_SYNTAX;
    for (size_t i = 0; i < r.operand_count; ++i) {
      if (r.operand[i] == nullptr) return BLKCOMP_E_SYNTAX;
      st.operands.push_back(*OperandOf(r.operand[i]));
    }
    // An instance bit addressed by a pointer constant through AR1 or AR2
    // (operand-kind bits 6 and 7 of the second byte).
    uint8_t reg_bits = r.kind_bits[1] & 0x0F;
    if (!st.operands.empty() && (reg_bits == 0x06 || reg_bits == 0x07)) {
      Operand& o = st.operands[0];
      if (o.kind != OperandKind::Constant || o.form != tk::blkcomp::ConstForm::Pointer) return BLKCOMP_E_SYNTAX;
      Operand indirect;
      indirect.kind = OperandKind::Register;
      indirect.area = tk::blkcomp::kAreaInstance;
      indirect.size = tk::blkcomp::kSizeBit;
      indirect.reg = reg_bits == 0x06 ? 1 : 2;
      indirect.address = static_cast<uint32_t>(o.value / 8);
      indirect.bit = static_cast<uint8_t>(o.value % 8);
      o = indirect;
    }
    st.instance_flag = (!st.operands.empty() && st.operands[0].kind == OperandKind::Named) ? 1 : 0;
  }
  return tk::blkcomp::CheckStatement(st) ? BLKCOMP_OK : BLKCOMP_E_SYNTAX;
}

void FillOperandRecord(const Operand& o, blkcomp_OperandRecord& r) {
  std::memset(&r, 0, sizeof r);
  r.operand_class = 1;
  r.area = static_cast<uint8_t>((o.area & 0x1F) | ((o.size & 7) << 5));
  r.bit = o.bit;
  r.type_code = o.TypeCode();
  r.db_number = o.db;
  r.address = o.address;
  if (o.kind == OperandKind::Constant) {
    r.value = static_cast<uint32_t>(o.value);
    if (o.form == tk::blkcomp::ConstForm::String) r.string_length = static_cast<uint16_t>(o.name.size());
  }
}

template <typename F>
uint32_t Guard(F&& f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return BLKCOMP_E_GENERAL;
  } catch (...) {
    return BLKCOMP_E_GENERAL;
  }
}

bool ValidIndex(const CodeList& l, uint32_t i) { return i >= 1 && i < l.statements.size(); }

}  // namespace

extern "C" {

uint32_t blkcomp_AssembleStatement(void* context, const char* text, void*, void* declarations, void*,
                                   uint32_t* statement_kind, blkcomp_StatementRecord* record, void*) {
  if (text == nullptr || record == nullptr) return BLKCOMP_E_BAD_ARGUMENT;
  return Guard([&] {
    std::memset(record, 0, sizeof *record);
    Statement st;
    uint32_t r = tk::blkcomp::AssembleText(text, ContextSet(context), st);
    if (r != 0) return r;
    tk::blkcomp::ResolveNames(st, declarations, nullptr);
    FillRecord(st, *record, true);
    if (statement_kind) {
      *statement_kind = st.op == tk::blkcomp::kOpCall ? 6 : !st.target.empty() ? 3 : st.operands.empty() ? 1 : 2;
    }
    return BLKCOMP_OK;
  });
}

uint32_t blkcomp_DisassembleStatement(void* context, const blkcomp_StatementRecord* record, void*, void*,
                                      uint32_t flags, char* text, uint32_t capacity) {
  if (record == nullptr || text == nullptr || capacity == 0) return BLKCOMP_E_BAD_ARGUMENT;
  return Guard([&] {
    Statement st;
    uint32_t r = FromRecord(*record, st);
    if (r != 0) return r;
    std::string s = tk::blkcomp::DisassembleText(st, ContextSet(context), (flags & 1) != 0);
    if (s.size() + 1 > capacity) return BLKCOMP_E_TOO_SMALL;
    CopyText(text, capacity, s);
    return BLKCOMP_OK;
  });
}

uint32_t blkcomp_GetMnemonic(void* context, uint32_t code, uint32_t kind, char* text, uint32_t capacity) {
  if (text == nullptr || capacity == 0 || code > 255) return BLKCOMP_E_BAD_ARGUMENT;
  return Guard([&] {
    uint8_t cmp = (code >= tk::blkcomp::kOpCmpI && code <= tk::blkcomp::kOpCmpD) ? static_cast<uint8_t>(kind) : 0;
    std::string m = tk::blkcomp::Mnemonic(static_cast<uint8_t>(code), cmp, ContextSet(context));
    if (m.empty()) return BLKCOMP_E_NOT_FOUND;
    if (m.size() + 1 > capacity) return BLKCOMP_E_TOO_SMALL;
    CopyText(text, capacity, m);
    return BLKCOMP_OK;
  });
}

uint32_t blkcomp_CodeCreate(blkcomp_CodeList** list, void* block) {
  if (list == nullptr) return BLKCOMP_E_BAD_ARGUMENT;
  return Guard([&] {
    CodeList* created = Lists().Add(std::make_unique<CodeList>());
    SetBlock(created, block);
    *list = reinterpret_cast<blkcomp_CodeList*>(created);
    return BLKCOMP_OK;
  });
}

uint32_t blkcomp_CodeAppend(blkcomp_CodeList* handle, const blkcomp_StatementRecord* record, uint16_t* position) {
  CodeList* list = ListOf(handle);
  if (list == nullptr || record == nullptr) return BLKCOMP_E_BAD_ARGUMENT;
  return Guard([&] {
    if (list->statements.size() > 0xFFFF) return BLKCOMP_E_TOO_SMALL;
    Statement st;
    uint32_t r = FromRecord(*record, st);
    if (r != 0) return r;
    list->statements.push_back(std::move(st));
    if (position) *position = static_cast<uint16_t>(list->statements.size() - 1);
    return BLKCOMP_OK;
  });
}

uint32_t blkcomp_CodeLabelStatement(blkcomp_CodeList* handle, uint32_t position, const char* label) {
  CodeList* list = ListOf(handle);
  if (list == nullptr || label == nullptr) return BLKCOMP_E_BAD_ARGUMENT;
  if (!ValidIndex(*list, position)) return BLKCOMP_E_NOT_FOUND;
  return Guard([&] {
    Statement st = list->statements[position];
    st.label = std::string(label).substr(0, tk::blkcomp::kMaxLabel);
    if (!tk::blkcomp::CheckStatement(st)) return BLKCOMP_E_SYNTAX;
    list->statements[position] = std::move(st);
    return BLKCOMP_OK;
  });
}

uint32_t blkcomp_CodeLink(blkcomp_CodeList* handle, uint32_t, uint32_t) {
  CodeList* list = ListOf(handle);
  if (list == nullptr) return BLKCOMP_E_BAD_ARGUMENT;
  return Guard([&] { return tk::blkcomp::LinkList(*list); });
}

uint32_t blkcomp_CodeGenerate(blkcomp_CodeList* handle, uint32_t capacity, void* buffer, uint32_t* length,
                              uint32_t* count) {
  CodeList* list = ListOf(handle);
  if (list == nullptr || buffer == nullptr) return BLKCOMP_E_BAD_ARGUMENT;
  return Guard([&] {
    uint32_t r = tk::blkcomp::LinkList(*list);
    if (r != 0) return r;
    std::vector<uint8_t> code;
    r = tk::blkcomp::vk2::Encode(*list, code);
    if (r != 0) return r;
    if (code.size() > capacity) return BLKCOMP_E_TOO_SMALL;
    std::memcpy(buffer, code.data(), code.size());
    if (length) *length = static_cast<uint32_t>(code.size());
    if (count) *count = static_cast<uint32_t>(list->statements.size() - 1);
    return BLKCOMP_OK;
  });
}

uint32_t blkcomp_CodeFree(blkcomp_CodeList** handle) {
  if (handle == nullptr || *handle == nullptr) return BLKCOMP_E_NOTHING_TO_FREE;
  bool removed = Lists().Remove(*handle);
  if (removed) SetBlock(reinterpret_cast<const CodeList*>(*handle), nullptr);
  *handle = nullptr;
  return removed ? BLKCOMP_OK : BLKCOMP_E_BAD_ARGUMENT;
}

uint32_t blkcomp_CodeGetStatement(blkcomp_CodeList* handle, uint32_t index, blkcomp_StatementRecord* record) {
  CodeList* list = ListOf(handle);
  if (list == nullptr || record == nullptr) return BLKCOMP_E_BAD_ARGUMENT;
  if (!ValidIndex(*list, index)) return BLKCOMP_E_NOT_FOUND;
  FillRecord(list->statements[index], *record, false);
  return BLKCOMP_OK;
}

uint32_t blkcomp_CodeGetInfo(blkcomp_CodeList* handle, blkcomp_CodeInfo* info) {
  CodeList* list = ListOf(handle);
  if (list == nullptr || info == nullptr) return BLKCOMP_E_BAD_ARGUMENT;
  std::memset(info, 0, sizeof *info);
  info->statement_count = static_cast<uint32_t>(list->statements.size());
  for (size_t i = 1; i < list->statements.size(); ++i) {
    if (!list->statements[i].label.empty()) ++info->label_count;
    if (list->statements[i].op == tk::blkcomp::kOpCall) ++info->call_count;
  }
  return BLKCOMP_OK;
}

uint32_t blkcomp_CodeGetNetwork(blkcomp_CodeList* handle, uint32_t first, uint32_t last, void*) {
  CodeList* list = ListOf(handle);
  if (list == nullptr) return BLKCOMP_E_BAD_ARGUMENT;
  if (list->statements.size() <= 1) return BLKCOMP_E_NOT_FOUND;
  if (first == 0 && last == 0) {
    first = 1;
    last = static_cast<uint32_t>(list->statements.size() - 1);
  }
  if (first > last || !ValidIndex(*list, first) || !ValidIndex(*list, last)) return BLKCOMP_E_NOT_FOUND;
  for (uint32_t i = first; i <= last; ++i)
    if (!tk::blkcomp::CheckStatement(list->statements[i])) return BLKCOMP_E_SYNTAX;
  return Guard([&] { return tk::blkcomp::CheckNames(*list, first, last, BlockOf(list)); });
}

uint32_t blkcomp_CodeCopyRange(blkcomp_CodeList* target, blkcomp_CodeList* source, uint32_t first, uint32_t last,
                               uint32_t before, uint32_t, uint32_t) {
  CodeList* dst = ListOf(target);
  CodeList* src = ListOf(source);
  if (dst == nullptr || src == nullptr) return BLKCOMP_E_BAD_ARGUMENT;
  if (first > last || !ValidIndex(*src, first) || !ValidIndex(*src, last) || before < 1 ||
      before > dst->statements.size())
    return BLKCOMP_E_NOT_FOUND;
  return Guard([&] {
    if (dst->statements.size() + (last - first + 1) > 0x10000) return BLKCOMP_E_TOO_SMALL;
    std::vector<Statement> copy(src->statements.begin() + first, src->statements.begin() + last + 1);
    if (dst == src)
      for (auto& st : copy) st.label.clear();
    dst->statements.insert(dst->statements.begin() + before, copy.begin(), copy.end());
    return BLKCOMP_OK;
  });
}

uint32_t blkcomp_CodeDeleteStatements(blkcomp_CodeList* handle, uint32_t mode, uint32_t first, uint32_t arg) {
  CodeList* list = ListOf(handle);
  if (list == nullptr) return BLKCOMP_E_BAD_ARGUMENT;
  uint32_t last;
  if (mode == 2) last = first;
  else if (mode == 4) last = arg;
  else return BLKCOMP_E_BAD_ARGUMENT;
  if (first > last || !ValidIndex(*list, first) || !ValidIndex(*list, last)) return BLKCOMP_E_NOT_FOUND;
  list->statements.erase(list->statements.begin() + first, list->statements.begin() + last + 1);
  return BLKCOMP_OK;
}

uint32_t blkcomp_CodeCheckFormat(blkcomp_CodeList* handle, uint32_t, uint32_t) {
  CodeList* list = ListOf(handle);
  if (list == nullptr) return BLKCOMP_E_BAD_ARGUMENT;
  return Guard([&] {
    for (size_t i = 1; i < list->statements.size(); ++i)
      if (!tk::blkcomp::CheckStatement(list->statements[i])) return BLKCOMP_E_SYNTAX;
    CodeList copy = *list;
    return tk::blkcomp::LinkList(copy);
  });
}

uint32_t blkcomp_CodeSetStatement(blkcomp_CodeList* handle, uint32_t index, const blkcomp_StatementRecord* record) {
  CodeList* list = ListOf(handle);
  if (list == nullptr || record == nullptr) return BLKCOMP_E_BAD_ARGUMENT;
  if (!ValidIndex(*list, index)) return BLKCOMP_E_NOT_FOUND;
  return Guard([&] {
    Statement st;
    uint32_t r = FromRecord(*record, st);
    if (r != 0) return r;
    Statement& old = list->statements[index];
    if (st.op == old.op) st.params = old.params;  // a call keeps its parameters
    old = std::move(st);
    return BLKCOMP_OK;
  });
}

uint32_t blkcomp_CodeGetCallParam(blkcomp_CodeList* handle, uint32_t position, uint32_t n,
                                  blkcomp_Operand** operand, uint8_t* bit_flag) {
  CodeList* list = ListOf(handle);
  if (list == nullptr || operand == nullptr) return BLKCOMP_E_BAD_ARGUMENT;
  *operand = nullptr;
  if (bit_flag) *bit_flag = 0;
  if (!ValidIndex(*list, position) || n == 0) return BLKCOMP_E_NOT_FOUND;
  const Statement& st = list->statements[position];
  if (n > st.params.size() || !st.params[n - 1]) return BLKCOMP_E_NOT_FOUND;
  return Guard([&] {
    *operand = NewHandle(st.params[n - 1]->operand);
    if (bit_flag) *bit_flag = st.params[n - 1]->bit_flag;
    return BLKCOMP_OK;
  });
}

uint32_t blkcomp_CodeSetCallParam(blkcomp_CodeList* handle, uint32_t position, uint32_t n,
                                  const blkcomp_Operand* operand, uint8_t bit_flag) {
  CodeList* list = ListOf(handle);
  if (list == nullptr || operand == nullptr) return BLKCOMP_E_BAD_ARGUMENT;
  if (!ValidIndex(*list, position) || n == 0 || n > 255) return BLKCOMP_E_NOT_FOUND;
  Statement& st = list->statements[position];
  if (st.op != tk::blkcomp::kOpCall) return BLKCOMP_E_NOT_FOUND;
  return Guard([&] {
    if (st.params.size() < n) st.params.resize(n);
    st.params[n - 1] = CallParam{*OperandOf(operand), static_cast<uint8_t>(bit_flag ? 1 : 0)};
    return BLKCOMP_OK;
  });
}

uint32_t blkcomp_DecodeParameter(void*, const blkcomp_Operand* operand, blkcomp_OperandRecord* record) {
  if (operand == nullptr || record == nullptr) return BLKCOMP_E_BAD_ARGUMENT;
  FillOperandRecord(*OperandOf(operand), *record);
  return BLKCOMP_OK;
}

uint32_t blkcomp_CodeFromMachineCode(const void* buffer, uint32_t length, uint32_t, void*, void* block,
                                     blkcomp_CodeList** list) {
  if (list == nullptr) return BLKCOMP_E_BAD_ARGUMENT;
  *list = nullptr;
  if (buffer == nullptr && length != 0) return BLKCOMP_E_BAD_ARGUMENT;
  return Guard([&] {
    auto decoded = std::make_unique<CodeList>();
    uint32_t r = tk::blkcomp::vk2::Decode(static_cast<const uint8_t*>(buffer), length, *decoded);
    if (r != 0) return r;
    CodeList* added = Lists().Add(std::move(decoded));
    SetBlock(added, block);
    *list = reinterpret_cast<blkcomp_CodeList*>(added);
    return BLKCOMP_OK;
  });
}

uint32_t blkcomp_ParseOperand(void* context, const char* text, void*, void* declarations, void*,
                              blkcomp_OperandRecord* record, uint8_t* kind, blkcomp_Operand** operand, void*) {
  if (operand) *operand = nullptr;
  if (text == nullptr) return BLKCOMP_E_BAD_ARGUMENT;
  return Guard([&] {
    Operand op;
    uint8_t cls = 0;
    uint32_t r = tk::blkcomp::ParseOperandText(text, ContextSet(context), op, &cls);
    if (r == BLKCOMP_E_SYNTAX) r = BLKCOMP_E_NOT_FOUND;  // callers test "not found"
    if (r != 0) return r;
    if (declarations) tk::blkcomp::ResolveOperand(op, declarations, nullptr, nullptr);
    if (record) FillOperandRecord(op, *record);
    if (kind) *kind = cls;
    if (operand) *operand = NewHandle(op);
    return BLKCOMP_OK;
  });
}

uint32_t blkcomp_OperandToText(void* context, const blkcomp_Operand* operand, uint32_t, void*, void*, void*,
                               char* prefix, char* absolute, char* symbolic, char* suffix) {
  if (operand == nullptr) return BLKCOMP_E_BAD_ARGUMENT;
  return Guard([&] {
    const Operand& op = *OperandOf(operand);
    std::string abs = tk::blkcomp::OperandText(op, ContextSet(context));
    std::string sym = tk::blkcomp::OperandSymbol(op);
    if (abs.size() >= BLKCOMP_TEXT_SIZE || sym.size() >= BLKCOMP_TEXT_SIZE) return BLKCOMP_E_TOO_SMALL;
    if (prefix) prefix[0] = 0;
    if (suffix) suffix[0] = 0;
    if (absolute) CopyText(absolute, BLKCOMP_TEXT_SIZE, abs);
    if (symbolic) CopyText(symbolic, BLKCOMP_TEXT_SIZE, sym.empty() ? abs : sym);
    return BLKCOMP_OK;
  });
}

uint32_t blkcomp_ReleaseOperand(void*, void*, void*, void*, uint32_t, blkcomp_Operand** operand) {
  if (operand == nullptr || *operand == nullptr) return BLKCOMP_E_NOTHING_TO_FREE;
  // Handles that belong to a code list are left alone.
  Operands().Remove(*operand);
  *operand = nullptr;
  return BLKCOMP_OK;
}

}  // extern "C"
