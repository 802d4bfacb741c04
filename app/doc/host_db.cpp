/*
 * Looks up objects in the host's database and turns its refusals into plain empty answers: a count
 * of 0, a null handle or an empty path. Callers test the result and get no error code.
 */
#include "app/doc/host_db.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/objbase/objbase.h"

int CAutArray::Size() const {
  int n = m_array ? AUTObjectArraySize(m_array) : 0;
  return n < 0 ? 0 : n;
}

int FindLinkedObject(HAUTOBJ object, int type, HAUTOBJ& out, int direction) {
  out = nullptr;
  if (!object) return 0;
  CAutArray array;
  if (!array || AUTGetLinkedObjects(object, direction, type, array.Get()) != AUT_OK) return 0;
  int count = array.Size();
  if (count > 0) out = array.At(0);
  return count;
}

HAUTOBJ ReferencedObject(HAUTOBJ object, int attribute) {
  if (!object) return nullptr;
  std::optional<std::vector<unsigned char>> bytes = tk::objbase::GetBinary(object, attribute);
  if (!bytes || bytes->size() != 4) return nullptr;
  // The reference is stored low byte first: the bytes 34 12 00 00 give 0x1234, object 4660. Ids
  // above INT32_MAX are refused because FindById takes an int.
  uint32_t id = static_cast<uint32_t>((*bytes)[0]) | static_cast<uint32_t>((*bytes)[1]) << 8 |
                static_cast<uint32_t>((*bytes)[2]) << 16 | static_cast<uint32_t>((*bytes)[3]) << 24;
  if (id == 0 || id > INT32_MAX) return nullptr;
  return tk::objbase::FindById(static_cast<int>(id));
}

std::string HostPathOf(HAUTOBJ object) {
  if (!object) return {};
  int result = AUT_OK;
  std::string path = tk::objbase::Path(object, &result);
  if (result != AUT_OK) return {};
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}
