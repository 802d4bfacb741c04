// The host objects of one monitoring run: the monitored instance data
// block, the data block of the same number in its controller, the
// controller's unit, and the online path to the controller.
#pragma once

#include <string>

#include "host/objbase/aut.h"

namespace qor::online {

class CTqBlockResources {
 public:
  CTqBlockResources() = default;
  ~CTqBlockResources();
  CTqBlockResources(const CTqBlockResources&) = delete;
  CTqBlockResources& operator=(const CTqBlockResources&) = delete;

  // Finds the object by its six numbers; false when it is not there.
  bool Open(long objType, long objId, long unitType, long unitId, long envType, long envId);
  // The same in the project of the physical path (UTF-8).
  bool OpenByPath(long objType, long objId, long unitType, long unitId, long envType, long envId,
                  const std::string& path);
  // The data block of the controller, or null.
  HAUTOBJ FindOnlineDB();
  // The socket of the controller that runs the project's blocks; empty
  // when there is none.
  const std::string& GetOnlinePath();

  HAUTOBJ Object() const { return m_object; }
  uint16_t DBNumber() const { return m_number; }
  HAUTOBJ OnlineDB() const { return m_onlineDB; }
  HAUTOBJ UnitObject() const { return m_unit; }

 private:
  bool Look();
  HAUTSET m_set = nullptr;
  long m_ids[6] = {};
  HAUTOBJ m_object = nullptr;
  uint16_t m_number = 0;
  HAUTOBJ m_onlineDB = nullptr;
  HAUTOBJ m_unit = nullptr;
  HAUTOBJ m_linked = nullptr;
  std::string m_path;
  bool m_pathLoaded = false;
};

}  // namespace qor::online
