// Blocks from the project store into the controller simulator.
#include "host/cpu/download.h"

#include "host/blkcomp/blkcomp.h"

namespace tk::cpu {

namespace {

uint8_t SizeOfType(uint8_t type) {
  switch (type) {
    case BC_TYPE_BOOL: return blkcomp::kSizeBit;
    case BC_TYPE_BYTE:
    case BC_TYPE_CHAR: return blkcomp::kSizeByte;
    case BC_TYPE_WORD:
    case BC_TYPE_INT:
    case BC_TYPE_DATE:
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
    case BC_TYPE_TIME:
    case BC_TYPE_Y4TIME: return blkcomp::kSizeDword;
    default: return blkcomp::kSizeNone;
  }
}

}  // namespace

bool InterfaceFromDecl(void* declarations, BlockInterface& out) {
  HBCDECL list = static_cast<HBCDECL>(declarations);
  BCDECLINFO info{};
  if (!list || blkcomp_DeclGetInfo(list, &info) != BC_OK) return false;
  BlockInterface ifc;
  ifc.data_bytes = info.dataLength;
  ifc.temp_bytes = info.tempLength;
  for (uint32_t i = 1; i <= info.itemCount; ++i) {  // items count from 1
    BCDECLITEM item{};
    if (blkcomp_DeclGetItem(list, i, &item, 0) != BC_OK) return false;
    if (item.kind != BC_ITEM_TOP || item.section < BC_SECTION_IN || item.section > BC_SECTION_IN_OUT) continue;
    Param p;
    p.direction = static_cast<Param::Direction>(item.section);
    // Complex parameters are passed by pointers the simulator does not follow.
    p.size = item.typeFlag ? static_cast<uint8_t>(blkcomp::kSizeNone) : SizeOfType(item.type);
    p.bit_address = item.bitAddress;
    ifc.params.push_back(p);
  }
  out = std::move(ifc);
  return true;
}

}  // namespace tk::cpu
