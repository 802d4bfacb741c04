#include <new>

#include "host/objbase/aut_ids.h"
#include "host/objbase/objbase.h"

namespace tk::objbase {

BlockDataResult ReadBlockData(HAUTOBJ object, std::vector<unsigned char>& data) {
  data.clear();
  int length = 0;
  if (AUTGetLongAttribute(object, AUT_ATTR_DATA_LENGTH, &length) != AUT_OK)
    return BlockDataResult::Unreadable;
  if (length <= 0) return BlockDataResult::Empty;
  std::vector<unsigned char> bytes;
  try {
    bytes.resize(static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    return BlockDataResult::NoMemory;
  }
  if (AUTGetLongBinaryAttribute(object, AUT_ATTR_DATA, bytes.data(), length) != length)
    return BlockDataResult::Unreadable;
  data = std::move(bytes);
  return BlockDataResult::Ok;
}

}  // namespace tk::objbase
