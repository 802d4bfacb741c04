// A registry key with a direction: read (restore) or write (store). The key
// is created when missing, also for reading.
#pragma once

#include <string>

#include "app/regkey.h"

class CRegive : public CRegkey {
 public:
  enum Direction { Write = 0, Read = 1 };

  CRegive(int direction, HKEY root, const std::string& path);
  // Sub-keys take the parent's direction.
  CRegive(CRegive& parent, const std::string& subkey);
  CRegive(CRegive& parent, DWORD index);

  int GetDirection() const { return m_direction; }
  bool IsReading() const { return m_direction == Read; }

 private:
  int m_direction;
};
