// Blocks from the project store into the controller simulator.
#include "host/cpu/download.h"

#include <algorithm>
#include <cctype>

#include "host/blkcomp/blkcomp.h"

namespace tk::cpu {

namespace {

// Turns stored block objects into the code, interface and data that a Cpu loads, in two phases.
// ReadBlock first fills one Pending per block without touching the controller; Apply then decodes
// all code in a throwaway Cpu and only afterwards loads the real one. CheckBlock shares both steps
// but ends after the trial decode. InterfaceFromDecl and DataFromDecl walk the same flat
// declaration list, and the size found for a type decides whether an item counts as elementary: a
// type without one is passed as a copy or pointer and gets no initial value of its own.
uint8_t SizeOfType(uint8_t type) {
  switch (type) {
    case BC_TYPE_BOOL: return blkcomp::kSizeBit;
    case BC_TYPE_BYTE:
    case BC_TYPE_CHAR: return blkcomp::kSizeByte;
    case BC_TYPE_WORD:
    case BC_TYPE_INT:
    case BC_TYPE_DATE:
    case BC_TYPE_Y4TIME:
    case BC_TYPE_COUNTER:
    case BC_TYPE_TIMER:
    case BC_TYPE_BLOCK_FB:
    case BC_TYPE_BLOCK_FC:
    case BC_TYPE_BLOCK_DB:
    case BC_TYPE_BLOCK_SDB: return blkcomp::kSizeWord;
    case BC_TYPE_DWORD:
    case BC_TYPE_DINT:
    case BC_TYPE_REAL:
    case BC_TYPE_TOD:
    case BC_TYPE_TIME: return blkcomp::kSizeDword;
    default: return blkcomp::kSizeNone;
  }
}

// Owns a declaration list of the block library.
struct DeclList {
  HBCDECL list = nullptr;
  DeclList() = default;
  // Copying is barred because two owners would free the same list twice.
  DeclList(const DeclList&) = delete;
  DeclList& operator=(const DeclList&) = delete;
  ~DeclList() {
    if (list) blkcomp_DeclFreeNext(list);
  }
};

// Reads every item of the list (they count from 1).
bool Items(HBCDECL list, BCDECLINFO& info, std::vector<BCDECLITEM>& items) {
  if (!list || blkcomp_DeclGetInfo(list, &info) != BC_OK) return false;
  items.resize(info.itemCount);
  for (uint32_t i = 0; i < info.itemCount; ++i)
    if (blkcomp_DeclGetItem(list, i + 1, &items[i], 0) != BC_OK) return false;
  return true;
}

// Every type other than FB and FC reads as DB, so callers pass only the three kinds that ReadBlock
// lets through.
std::string BlockText(int type, short number) {
  const char* kind = type == AUT_TYPE_FB ? "FB" : type == AUT_TYPE_FC ? "FC" : "DB";
  return std::string(kind) + " " + std::to_string(number);
}

// A block that has been read but not yet loaded. An FB or FC uses networks and ifc, a DB only
// data.
struct Pending {
  int type = 0;
  uint16_t number = 0;
  std::vector<std::vector<uint8_t>> networks;
  BlockInterface ifc;
  std::vector<uint8_t> data;
};

// The networks of an FB's or FC's code section, one element each; an
// element without bytes is an empty network. A block whose section holds
// no code (missing, empty, or only empty networks) is not loaded: it would
// run as a block that does nothing.
bool ReadCode(HAUTOBJ block, std::vector<std::vector<uint8_t>>& networks, std::string& problem) {
  for (uint32_t i = 1;; ++i) {
    uint32_t size = 0;
    BCRESULT rc = blkcomp_GetElementSize(block, BC_SECTION_CODE, i, &size);
    // Elements are numbered from 1 without a known count, so the first number not found ends the
    // section; any other error refuses the whole block.
    if (rc == BC_E_NOT_FOUND) break;
    if (rc == BC_OK && size > 0) {
      std::vector<uint8_t> bytes(size);
      rc = blkcomp_ReadElement(block, BC_SECTION_CODE, i, &size, bytes.data(), nullptr);
      networks.push_back(std::move(bytes));
    }
    if (rc != BC_OK) {
      problem = rc == BC_E_DAMAGED ? "the code section is damaged" : "the code section cannot be read";
      return false;
    }
  }
  if (networks.empty()) {
    problem = "the code section is empty or missing (the block is not compiled)";
    return false;
  }
  return true;
}

bool ReadBlock(HAUTOBJ block, Pending& out, std::string& problem) {
  out.type = AUTGetObjectType(block);
  short number = 0;
  if (out.type != AUT_TYPE_FB && out.type != AUT_TYPE_FC && out.type != AUT_TYPE_DB) {
    problem = "not an FB, FC or DB";
    return false;
  }
  if (AUTGetShortAttribute(block, AUT_ATTR_BLOCK_NUMBER, &number) != AUT_OK || number <= 0) {
    problem = "block without a number";
    return false;
  }
  out.number = static_cast<uint16_t>(number);
  std::string name = BlockText(out.type, number);
  // A block open elsewhere stays open there; one opened here is closed again.
  HBCSESSION session = nullptr;
  // From here on, failures only clear ok and fall through to the end, so that the block and the
  // session are closed on every path.
  if (blkcomp_OpenSession(&session, nullptr) != BC_OK) {
    problem = name + ": no session";
    return false;
  }
  BCRESULT opened = blkcomp_OpenBlock(block, session, 0);
  bool ok = opened == BC_OK || opened == BC_E_ALREADY_OPEN;
  if (!ok) problem = name + ": cannot be opened";
  DeclList decl;
  uint8_t stub = 0;
  if (ok && blkcomp_DeclFromBlock(&decl.list, block, &stub) != BC_OK) {
    ok = false;
    problem = name + ": interface cannot be read";
  }
  if (ok && out.type == AUT_TYPE_DB) {
    // The data the block library compiled with the initial values, else the
    // interface's own.
    int n = AUTGetLongBinaryAttributeSize(block, AUT_ATTR_DATA);
    // A stored size that is zero, negative or above 65536 does not count as compiled data, and the
    // bytes are then built from the declarations.
    if (n > 0 && n <= 65536) {
      out.data.resize(static_cast<size_t>(n));
      if (AUTGetLongBinaryAttribute(block, AUT_ATTR_DATA, out.data.data(), n) != n) {
        ok = false;
        problem = name + ": data cannot be read";
      }
    } else if (!DataFromDecl(decl.list, out.data)) {
      ok = false;
      problem = name + ": data cannot be read";
    }
  } else if (ok && !InterfaceFromDecl(decl.list, out.ifc)) {
    ok = false;
    problem = name + ": interface cannot be read";
  } else if (ok && !ReadCode(block, out.networks, problem)) {
    ok = false;
    problem = name + ": " + problem;
  }
  if (opened == BC_OK) blkcomp_CloseBlock(block);
  blkcomp_CloseSession(session);
  return ok;
}

// True when every block's machine code decodes.
bool Decodes(const std::vector<Pending>& pending, std::string& problem) {
  // A new Cpu is in STOP, so it accepts LoadBlock at once; it vanishes with this call, and the
  // real controller sees nothing of the trial.
  Cpu probe;
  for (const Pending& p : pending) {
    if (p.type == AUT_TYPE_DB) continue;
    BlockType t = p.type == AUT_TYPE_FB ? BlockType::FB : BlockType::FC;
    if (probe.LoadBlock(t, p.number, p.networks, p.ifc) != LoadResult::Ok) {
      problem = BlockText(p.type, static_cast<short>(p.number)) + ": machine code does not decode";
      return false;
    }
  }
  return true;
}

bool Apply(Cpu& cpu, std::vector<Pending>& pending, DownloadReport& report) {
  // Check everything first, so that a fault leaves the controller as it was.
  if (!Decodes(pending, report.problem)) return false;
  for (Pending& p : pending) {
    // The bytes are moved out, so the pending list can be applied only once.
    if (p.type == AUT_TYPE_DB) cpu.LoadDataBlock(p.number, std::move(p.data));
    else cpu.LoadBlock(p.type == AUT_TYPE_FB ? BlockType::FB : BlockType::FC, p.number, p.networks, p.ifc);
    report.loaded.push_back(BlockText(p.type, static_cast<short>(p.number)));
  }
  return true;
}

}  // namespace

bool InterfaceFromDecl(void* declarations, BlockInterface& out) {
  BCDECLINFO info{};
  std::vector<BCDECLITEM> items;
  if (!Items(static_cast<HBCDECL>(declarations), info, items)) return false;
  // Built in a local and moved to out at the end, so a list that cannot be read leaves out
  // unchanged.
  BlockInterface ifc;
  ifc.data_bytes = info.dataLength;
  ifc.temp_bytes = info.tempLength;
  // Bytes of a top-level item: up to the next one of its area, or the end
  // of its section group (parameters, statics, temporaries).
  auto extent = [&](size_t i) -> uint32_t {
    const BCDECLITEM& it = items[i];
    // typeNumber is the declared length and two more bytes are added: a length of 20 takes 22
    // bytes.
    if (it.type == BC_TYPE_STRING) return uint32_t{it.typeNumber} + 2;
    if (it.type == BC_TYPE_DT) return 8;
    bool temp = it.section == BC_SECTION_TEMP;
    // Ends are in bits. A parameter at bit 32 with a paramLength of 14 ends at bit 112 at the
    // latest; if the next item starts at bit 128, the smaller end holds and the extent is (112 -
    // 32) / 8 = 10 bytes.
    uint32_t end = temp ? info.tempLength * 8u
                        : it.section <= BC_SECTION_IN_OUT ? info.paramLength * 8u : info.dataLength * 8u;
    for (size_t j = i + 1; j < items.size(); ++j)
      if (items[j].kind == BC_ITEM_TOP && (items[j].section == BC_SECTION_TEMP) == temp) {
        uint32_t next = items[j].bitAddress;
        end = std::min(end, next);
        break;
      }
    // The comparison keeps the unsigned subtraction from wrapping when an item starts at or after
    // its end.
    return end > it.bitAddress ? (end - it.bitAddress) / 8 : 0;
  };
  for (size_t i = 0; i < items.size(); ++i) {
    const BCDECLITEM& item = items[i];
    // Members inside a structure get neither a name nor a parameter; the enclosing item stands for
    // them.
    if (item.kind != BC_ITEM_TOP) continue;
    BlockInterface::Name name;
    name.area = item.section == BC_SECTION_TEMP ? blkcomp::kAreaLocal : blkcomp::kAreaInstance;
    name.bit_address = item.bitAddress;
    name.type = item.type;
    bool elementary = !item.typeFlag && SizeOfType(item.type) != blkcomp::kSizeNone;
    // The order of the tests matters: ANY and POINTER are settled first, whatever their section. A
    // STRING then becomes Pointer as IN_OUT but Copy as IN, while an INT stays Value in both.
    if (item.type == BC_TYPE_ANY) name.passing = Param::Any;
    else if (item.type == BC_TYPE_POINTER || (item.section == BC_SECTION_IN_OUT && !elementary))
      name.passing = Param::Pointer;
    else if (!elementary) name.passing = Param::Copy;
    if (name.passing == Param::Copy) name.bytes = extent(i);
    std::string key = item.name;
    // Keys are stored in upper case. The cast to unsigned char is needed because toupper is
    // undefined for negative char values.
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!key.empty()) ifc.names[key] = name;
    if (item.section == BC_SECTION_STAT && item.typeFlag) {
      // Only an FB instance carries its number; any other flagged static is entered with fb 0.
      ifc.instances.push_back({item.bitAddress, item.type == BC_TYPE_BLOCK_FB ? item.typeNumber : uint16_t{0}});
      continue;
    }
    if (item.section < BC_SECTION_IN || item.section > BC_SECTION_IN_OUT) continue;
    Param p;
    // The cast relies on the section codes for IN, OUT and IN_OUT being equal to Direction's 1, 2
    // and 3; changing either side breaks this without a compile error.
    p.direction = static_cast<Param::Direction>(item.section);
    p.size = elementary ? SizeOfType(item.type) : static_cast<uint8_t>(blkcomp::kSizeNone);
    p.bit_address = item.bitAddress;
    p.type = item.type;
    p.numbered = item.type == BC_TYPE_TIMER || item.type == BC_TYPE_COUNTER || item.type == BC_TYPE_BLOCK_FB ||
                 item.type == BC_TYPE_BLOCK_FC || item.type == BC_TYPE_BLOCK_DB || item.type == BC_TYPE_BLOCK_SDB;
    p.passing = name.passing;
    p.bytes = name.bytes;
    ifc.params.push_back(p);
  }
  out = std::move(ifc);
  return true;
}

bool DataFromDecl(void* declarations, std::vector<uint8_t>& out) {
  BCDECLINFO info{};
  std::vector<BCDECLITEM> items;
  if (!Items(static_cast<HBCDECL>(declarations), info, items)) return false;
  // All bytes start at zero, which is why items with the value 0 can be skipped below.
  std::vector<uint8_t> data(info.dataLength);
  for (size_t i = 0; i < items.size(); ++i) {
    const BCDECLITEM& it = items[i];
    // Structure members are not filtered out here as they are in InterfaceFromDecl, since each can
    // have its own initial value at its own bit address.
    if (it.kind == BC_ITEM_END || it.section == BC_SECTION_TEMP) continue;
    if (it.type == BC_TYPE_ARRAY) {
      // Skip the element type and, for structures, its members.
      size_t j = i + 1;
      if (j < items.size() && items[j].type == BC_TYPE_STRUCT) {
        // For ARRAY, STRUCT, INT, end the depth goes to 1 at STRUCT and back to 0 at the end mark,
        // where j stops. An inner STRUCT raises it to 2, so its end does not stop the search
        // early.
        int depth = 0;
        for (; j < items.size(); ++j) {
          if (items[j].type == BC_TYPE_STRUCT && items[j].kind != BC_ITEM_END) ++depth;
          else if (items[j].kind == BC_ITEM_END && --depth == 0) break;
        }
      }
      // i is left on the last item to skip, and the loop's own increment moves past it.
      i = j;
      continue;
    }
    uint8_t size = it.typeFlag ? static_cast<uint8_t>(blkcomp::kSizeNone) : SizeOfType(it.type);
    if (size == blkcomp::kSizeNone || it.value == 0) continue;
    uint32_t byte = it.bitAddress / 8;
    uint32_t n = size == blkcomp::kSizeBit ? 1 : size == blkcomp::kSizeByte ? 1 : size == blkcomp::kSizeWord ? 2 : 4;
    // An initial value that would reach past the data length fails the whole list instead of being
    // cut off.
    if (byte + n > data.size()) return false;
    uint32_t v = static_cast<uint32_t>(it.value);
    // Bit address 19 sets bit 3 of byte 2; the other bits of the byte keep what earlier items set.
    if (size == blkcomp::kSizeBit) data[byte] |= static_cast<uint8_t>(1u << (it.bitAddress % 8));
    else
      for (uint32_t k = 0; k < n; ++k) data[byte + k] = static_cast<uint8_t>(v >> (8 * (n - 1 - k)));
  }
  out = std::move(data);
  return true;
}

bool CheckBlock(HAUTOBJ block, std::string& problem) {
  std::vector<Pending> pending(1);
  // Decoding is tried only after a successful read, so the reason from ReadBlock is not
  // overwritten. A DB passes once it has been read.
  return ReadBlock(block, pending[0], problem) && Decodes(pending, problem);
}

bool DownloadBlock(Cpu& cpu, HAUTOBJ block, DownloadReport& report) {
  if (cpu.state() != State::Stop) {
    report.problem = "the controller is not in STOP";
    return false;
  }
  std::vector<Pending> pending(1);
  if (!ReadBlock(block, pending[0], report.problem)) return false;
  return Apply(cpu, pending, report);
}

bool Download(Cpu& cpu, HAUTOBJ container, DownloadReport& report) {
  if (cpu.state() != State::Stop) {
    report.problem = "the controller is not in STOP";
    return false;
  }
  std::vector<Pending> pending;
  // All three kinds are collected before anything is applied, so one unreadable DB also keeps the
  // FBs and FCs from being loaded.
  for (int type : {AUT_TYPE_FB, AUT_TYPE_FC, AUT_TYPE_DB}) {
    HAUTARRAY array = AUTObjectArrayCreate();
    AUTGetObjectArray(type, container, nullptr, 0, array);
    int n = AUTObjectArraySize(array);
    bool ok = true;
    for (int i = 0; ok && i < n; ++i) {
      pending.emplace_back();
      ok = ReadBlock(AUTObjectArrayGetAt(array, i), pending.back(), report.problem);
    }
    // Deleted before ok is tested, so that a failed read does not leak the array.
    AUTObjectArrayDelete(array);
    if (!ok) return false;
  }
  // A container without blocks gives an empty list, which succeeds with nothing loaded.
  return Apply(cpu, pending, report);
}

}  // namespace tk::cpu
