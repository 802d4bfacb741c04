// Texts of raw operand values read from the controller, written as the
// constants of the operand's data type ("W#16#00AB", "L#-1", "TOD#...").
// Each operation answers false when the value has no valid text (the
// caller shows "-").
#pragma once

#include <string>

#include "platform/base/types.h"

class COpConverter {
 public:
  explicit COpConverter(DWORD value, BOOL bcd = FALSE) : m_value(value), m_bcd(bcd) {}
  virtual ~COpConverter() = default;

  bool ByteText(std::string& out) const;
  bool CharText(std::string& out) const;
  bool WordText(std::string& out) const;
  bool IntText(std::string& out) const;
  bool DwordText(std::string& out) const;
  bool DintText(std::string& out) const;
  bool RealText(std::string& out) const;
  bool DateText(std::string& out) const;
  bool TimeOfDayText(std::string& out) const;
  bool TimeText(std::string& out) const;
  bool Y4TimeText(std::string& out) const;
  bool CounterText(std::string& out) const;

  static bool IsLeapYear(int year);

 private:
  DWORD m_value;
  BOOL m_bcd;
};
