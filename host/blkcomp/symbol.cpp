// Symbols of addresses, from the session's symbol cache.
#include <cstring>
#include <map>

#include "host/blkcomp/core.h"
#include "host/objbase/aut_ids.h"
#include "host/symtable/symtable.h"

#if defined(__has_include) && __has_include("host/blkcomp/stl/stl.h")
#include "host/blkcomp/stl/stl.h"
#define TK_BLKCOMP_HAS_STL 1
#endif

namespace {

// Symbol records handed out; each owns its operand handle.
std::map<BCSYMBOL*, std::unique_ptr<BCSYMBOL>>& Symbols() {
  static std::map<BCSYMBOL*, std::unique_ptr<BCSYMBOL>>& symbols = *new std::map<BCSYMBOL*, std::unique_ptr<BCSYMBOL>>;
  return symbols;
}

void Copy(char (&to)[256], const std::string& from) {
  size_t n = std::min(from.size(), sizeof to - 1);
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

}  // namespace

using namespace tk::blkcomp;

extern "C" BCRESULT blkcomp_AddressToSymbol(HBCSESSION session, int flags, const void* address, BCSYMBOL** symbol) {
  if (!address || !symbol) return BC_E_ARG;
  *symbol = nullptr;
#ifdef TK_BLKCOMP_HAS_STL
  const auto* r = static_cast<const blkcomp_OperandRecord*>(address);
  Operand op;
  op.area = r->area & 0x1F;
  op.size = static_cast<uint8_t>(r->area >> 5);
  op.bit = r->bit;
  op.db = r->db_number;
  op.address = r->address;
  bool block = op.size == kSizeBlock || (op.area >= kAreaFc && op.area <= kAreaSfb) || op.area == kAreaSystemData;
  if (block) op.kind = OperandKind::Block;
  else if (op.area == kAreaTimer || op.area == kAreaCounter) op.kind = OperandKind::TimerCounter;
  else if (((op.area >= kAreaInput && op.area <= kAreaLocal) || op.area == kAreaPeriphIn || op.area == kAreaPeriphOut) &&
           op.size >= kSizeBit && op.size <= kSizeDword)
    op.kind = OperandKind::Address;
  else
    return BC_E_NOT_FOUND;
  if (block && op.size == kSizeNone) op.size = kSizeBlock;
  std::string absolute;
  try {
    absolute = OperandText(op, Mnemonics::German);
  } catch (...) {
    return BC_E_NOMEM;
  }
  if (absolute.empty()) return BC_E_NOT_FOUND;
  std::lock_guard<std::recursive_mutex> g(S().lock);
  Session* s = S().sessions.Get(session);
  if (!s) return BC_E_HANDLE;
  auto out = std::make_unique<BCSYMBOL>();
  std::memset(out.get(), 0, sizeof(BCSYMBOL));
  Copy(out->absolute, absolute);
  blkcomp_Operand* handle = nullptr;
  if (blkcomp_ParseOperand(nullptr, absolute.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, &handle,
                           nullptr) != BLKCOMP_OK)
    return BC_E_NOT_FOUND;
  out->operand = handle;
  auto it = s->toSymbol.find(NormaliseAddress(absolute));
  if (it != s->toSymbol.end()) {
    Copy(out->symbol, it->second);
    Copy(out->comment, s->comments[Upper(it->second)]);
  }
  if (block) out->blockNumber = static_cast<uint16_t>(r->address);
  *symbol = out.get();
  Symbols()[out.get()] = std::move(out);
  return BC_OK;
#else
  return BC_E_NOT_FOUND;
#endif
}

extern "C" BCRESULT blkcomp_ReleaseSymbol(BCSYMBOL* symbol) {
  if (!symbol) return BC_E_NOTHING_TO_FREE;
  std::lock_guard<std::recursive_mutex> g(S().lock);
  auto it = Symbols().find(symbol);
  if (it == Symbols().end()) return BC_E_HANDLE;
#ifdef TK_BLKCOMP_HAS_STL
  auto* op = static_cast<blkcomp_Operand*>(it->second->operand);
  if (op) blkcomp_ReleaseOperand(nullptr, nullptr, nullptr, nullptr, 0, &op);
#endif
  Symbols().erase(it);
  return BC_OK;
}

namespace {

bool SameObject(HAUTOBJ o, const BCOBJECTID& id) {
  return AUTGetObjectType(o) == id.objectType && AUTGetObjectID(o) == id.objectId &&
         AUTGetUnitType(o) == id.unitType && AUTGetUnitID(o) == id.unitId && AUTGetEnvType(o) == id.envType &&
         AUTGetEnvID(o) == id.envId;
}

BCRESULT ReloadSymbolTable(HBCSESSION session, const BCOBJECTID* table, int* changed) {
  if (changed) *changed = 0;
  std::lock_guard<std::recursive_mutex> g(S().lock);
  Session* s = S().sessions.Get(session);
  if (!s) return BC_E_HANDLE;
  static const BCOBJECTID kNone{};
  bool named = table && std::memcmp(table, &kNone, sizeof kNone) != 0;
  if (named) {
    if (table->objectType != AUT_TYPE_SYMBOL_TABLE) return BC_E_ARG;
    if (!s->program) return BC_E_NOT_FOUND;
    if (HAUTOBJ current = SymtabOfProgram(s->program, 0)) {
      if (!SameObject(current, *table)) return BC_E_NOT_FOUND;
    } else if (table->unitType != AUTGetObjectType(s->program) || table->unitId != AUTGetObjectID(s->program)) {
      // The table is gone; only the program's own table may be named.
      return BC_E_NOT_FOUND;
    }
  }
  auto before = s->toAbsolute;
  auto comments = s->comments;
  LoadSymbolCache(*s);
  if (changed) *changed = before != s->toAbsolute || comments != s->comments ? 1 : 0;
  return BC_OK;
}

}  // namespace

extern "C" BCRESULT blkcomp_ReloadSymbolTable(HBCSESSION session, const BCOBJECTID* table, int* changed) {
  return ReloadSymbolTable(session, table, changed);
}

extern "C" BCRESULT blkcomp_ReloadSymbolTableLegacy(HBCSESSION session, const BCOBJECTID* table, int* changed) {
  return ReloadSymbolTable(session, table, changed);
}
