/*
 * Turns six numbers into an object of the host's store and follows the store's links from there to
 * the matching block in the controller. Open or OpenByPath has to succeed first, because
 * FindOnlineDB starts from the object they leave behind. FindOnlineDB in turn sets the unit
 * without which GetOnlinePath stays empty. The object set is opened on demand and kept between
 * calls until a failed lookup or the destructor closes it.
 */
#include "runtime/online/resources.h"

#include <cstring>
#include <filesystem>
#include <vector>

#include "host/objbase/aut_ids.h"
#include "host/objbase/objbase.h"
#include "host/onlblock/onlblock.h"

namespace qor::online {

namespace {

constexpr int kRefreshProjectVerb = 6;

// The only object linked by `kind` (of `type`, 0 any), else null.
HAUTOBJ OnlyLinked(HAUTOBJ object, int kind, int type) {
  // Null in gives null out, so FindOnlineDB can chain these lookups and test the end of the chain.
  if (!object) return nullptr;
  HAUTARRAY array = AUTObjectArrayCreate();
  if (!array) return nullptr;
  HAUTOBJ found = nullptr;
  if (AUTGetLinkedObjects(object, kind, type, array) == AUT_OK && AUTObjectArraySize(array) == 1)
    found = AUTObjectArrayGetAt(array, 0);
  AUTObjectArrayDelete(array);
  return found;
}

// The object a 4-byte reference attribute names, else null.
HAUTOBJ Referenced(HAUTOBJ object, int attribute) {
  unsigned char bytes[4] = {};
  if (AUTGetLongBinaryAttribute(object, attribute, bytes, 4) != 4) return nullptr;
  // The id is stored low byte first: 34 12 00 00 gives 0x1234. Zero is taken as no reference, and
  // a value above INT32_MAX would not fit the int that FindById takes.
  const uint32_t id = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                      static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  if (id == 0 || id > INT32_MAX) return nullptr;
  return tk::objbase::FindById(static_cast<int>(id));
}

bool SameStamps(HAUTOBJ a, HAUTOBJ b) {
  unsigned char x[6] = {}, y[6] = {};
  return AUTGetTimestampAttribute(a, AUT_ATTR_CODE_STAMP, x) == AUT_OK &&
         AUTGetTimestampAttribute(b, AUT_ATTR_CODE_STAMP, y) == AUT_OK && std::memcmp(x, y, 6) == 0;
}

}  // namespace

CTqBlockResources::~CTqBlockResources() {
  if (m_set) AUTOSCloseObjectSet(m_set);
}

bool CTqBlockResources::Look() {
  m_object = AUTOSGetObject(m_set, static_cast<int>(m_ids[0]), static_cast<int>(m_ids[1]),
                            static_cast<int>(m_ids[2]), static_cast<int>(m_ids[3]),
                            static_cast<int>(m_ids[4]), static_cast<int>(m_ids[5]));
  return m_object != nullptr;
}

bool CTqBlockResources::Open(long objType, long objId, long unitType, long unitId, long envType, long envId) {
  if (!m_set) m_set = AUTOpenObjectSet(AUT_SET_PROJECT);
  if (!m_set) return false;
  const long ids[6] = {objType, objId, unitType, unitId, envType, envId};
  std::memcpy(m_ids, ids, sizeof m_ids);
  // A miss is tried again after the refresh verb. After a second miss the set is closed and
  // nulled, so the destructor does not close it twice and a later Open gets a new one.
  if (!Look()) {
    AUTDoTypeVerb(AUT_TYPE_PROJECT, kRefreshProjectVerb, 0, 0, 0, 0, 0);
    if (!Look()) {
      AUTOSCloseObjectSet(m_set);
      m_set = nullptr;
      return false;
    }
  }
  // The attribute is a signed short: number 40000 arrives as -25536 and the cast restores it. If
  // the read fails, Open still succeeds and m_number keeps its former value, 0 at first.
  short number = 0;
  if (AUTGetShortAttribute(m_object, AUT_ATTR_BLOCK_NUMBER, &number) == AUT_OK)
    m_number = static_cast<uint16_t>(number);
  return true;
}

bool CTqBlockResources::OpenByPath(long objType, long objId, long unitType, long unitId, long envType,
                                   long envId, const std::string& path) {
  if (Open(objType, objId, unitType, unitId, envType, envId)) return true;
  // The project the path names gives the last two numbers.
  if (path.empty()) return false;
  HAUTOBJ env = nullptr;
  for (int attempt = 0; attempt < 2 && !env; ++attempt) {
    if (attempt) AUTDoTypeVerb(AUT_TYPE_PROJECT, kRefreshProjectVerb, 0, 0, 0, 0, 0);
    env = AUTOpenEnvironment(AUT_TYPE_PROJECT, path.c_str());
  }
  if (!env) return false;
  return Open(objType, objId, unitType, unitId, AUTGetObjectType(env), AUTGetObjectID(env));
}

HAUTOBJ CTqBlockResources::FindOnlineDB() {
  m_onlineDB = nullptr;
  if (!m_object) return nullptr;
  const int unitType = static_cast<int>(m_ids[2]);
  // With these unit types the opened object is itself taken as the controller's block, so no
  // search and no stamp check follow.
  if (unitType == AUT_TYPE_ONLINE_CONTAINER || unitType == AUT_TYPE_ONLINE_UNIT_3) {
    m_onlineDB = m_object;
    m_unit = OnlyLinked(m_object, AUT_LINK_FOLDER, 0);
    if (!m_unit) m_unit = OnlyLinked(m_object, AUT_LINK_PARENT, 0);
    return m_onlineDB;
  }
  if (unitType != AUT_TYPE_OFFLINE_CONTAINER) return nullptr;
  // Block -> its folder -> the program -> the program's CPU module -> the
  // module's online folder, where the block of the same number lies. The
  // project store keeps a block's folder as its parent.
  HAUTOBJ folder = OnlyLinked(m_object, AUT_LINK_FOLDER, 0);
  if (!folder) folder = OnlyLinked(m_object, AUT_LINK_PARENT, 0);
  HAUTOBJ program = OnlyLinked(folder, AUT_LINK_PROGRAM_OF, 0);
  HAUTOBJ module = program ? Referenced(program, AUT_ATTR_PROGRAM_REF) : nullptr;
  HAUTOBJ online = OnlyLinked(module, AUT_LINK_UNIT, 0);
  if (!online) return nullptr;
  // Set before the search, so GetOnlinePath has its unit even when no matching block is found.
  m_unit = online;
  HAUTFILTER filter = AUTCreateFilter();
  if (!filter) return nullptr;
  char text[16];
  // The number is matched as five-digit text: block 12 is looked up as 00012.
  std::snprintf(text, sizeof text, "%05d", m_number);
  HAUTOBJ found = nullptr;
  if (AUTAddFilterTextItem(filter, 0, AUT_ATTR_NUMBER_TEXT, 32, text, 0, 4) == AUT_OK)
    found = AUTFindObject(AUTGetObjectType(m_object), online, filter);
  AUTDestroyFilter(filter);
  // An equal number is not enough: if the code stamps differ or cannot be read, the block counts
  // as not found.
  if (!found || !SameStamps(m_object, found)) return nullptr;
  m_onlineDB = found;
  m_linked = OnlyLinked(program, 0, AUT_TYPE_SYMBOL_TABLE);
  return m_onlineDB;
}

const std::string& CTqBlockResources::GetOnlinePath() {
  // Until the unit is known nothing is cached, so a later call can still succeed. After that the
  // path is worked out once, and an empty result is kept too.
  if (!m_pathLoaded && m_unit) {
    // The controller of a project listens on the project's socket.
    const std::string project = tk::objbase::ProjectFile();
    if (!project.empty()) m_path = tk::onl::ProjectOnlinePath(project);
    m_pathLoaded = true;
  }
  return m_path;
}

}  // namespace qor::online
