// Reading declaration items of a compiled block's interface: every read
// checks the library's answer and ends the item's name within its field.
#pragma once

#include <cstring>

#include "host/blkcomp/blkcomp.h"

namespace reco_decl {

inline bool GetItem(HBCDECL list, uint32_t index, BCDECLITEM& item) {
  if (index == 0) return false;
  std::memset(&item, 0, sizeof item);
  if (blkcomp_DeclGetItem(list, index, &item, 1) != BC_OK) return false;
  item.name[sizeof item.name - 1] = 0;
  return true;
}

// The item index of an element number (0xFFDE0055 counts as found).
inline bool IndexOfElement(HBCDECL list, uint32_t element, uint32_t& index) {
  if (element == 0) return false;
  index = 0;
  const BCRESULT rc = blkcomp_DeclFindByOffset(list, element, &index);
  return (rc == BC_OK || rc == BC_E_NO_ITEM_AT) && index != 0;
}

inline bool FindByName(HBCDECL list, const char* name, BCDECLITEM& item, uint32_t& index) {
  std::memset(&item, 0, sizeof item);
  index = 0;
  if (blkcomp_DeclFind(list, name, &item, &index) != BC_OK || index == 0) return false;
  item.name[sizeof item.name - 1] = 0;
  return true;
}

}  // namespace reco_decl
