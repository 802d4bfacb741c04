/*
 * Turns one raw value into the constant text of a data type. Each text method reads the value
 * given at construction, writes to its parameter and answers whether there is a text. The methods
 * change no member, so they can be called in any order. The BCD flag matters to Y4TimeText alone.
 */
#include "online/op_converter.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/transition.h"

namespace {

std::string Printed(const char* format, auto... args) {
  char text[64];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// Days from 1 January 1990 to 1 January of the year.
long DaysTo(int year) {
  long days = 0;
  for (int y = 1990; y < year; ++y) days += COpConverter::IsLeapYear(y) ? 366 : 365;
  return days;
}

}  // namespace

bool COpConverter::IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool COpConverter::ByteText(std::string& out) const {
  out = Printed("B#16#%02X", static_cast<unsigned>(m_value & 0xFF));
  return true;
}

bool COpConverter::CharText(std::string& out) const {
  const char c = static_cast<char>(m_value & 0xFF);
  switch (c) {
    case '\t':
      out = "$t";
      break;
    case '\n':
      out = "$l";
      break;
    case '\f':
      out = "$p";
      break;
    case '\r':
      out = "$r";
      break;
    case '$':
      out = "$$";
      break;
    case '\'':
      out = "$'";
      break;
    default:
      out.assign(1, c);
  }
  return true;
}

bool COpConverter::WordText(std::string& out) const {
  out = Printed("W#16#%04X", static_cast<unsigned>(m_value & 0xFFFF));
  return true;
}

bool COpConverter::IntText(std::string& out) const {
  // The cast through int16_t brings in the sign: 0xFFFF prints as -1.
  out = Printed("%d", static_cast<int>(static_cast<int16_t>(m_value & 0xFFFF)));
  return true;
}

bool COpConverter::DwordText(std::string& out) const {
  out = Printed("DW#16#%08lX", static_cast<unsigned long>(m_value));
  return true;
}

bool COpConverter::DintText(std::string& out) const {
  out = Printed("L#%ld", static_cast<long>(static_cast<int32_t>(m_value)));
  return true;
}

bool COpConverter::RealText(std::string& out) const {
  float x;
  const uint32_t bits = m_value;
  std::memcpy(&x, &bits, sizeof x);
  if (std::isnan(x) || std::isinf(x)) return false;
  fenv_t env;
  std::feholdexcept(&env);
  if (x != 0.0f) x = x > 0 ? x + 2e-45f : x - 2e-45f;
  out = Printed("%.7g", static_cast<double>(x));
  // Zero is exempt from the lower bound, while denormal numbers are refused. The answer is kept in
  // a flag so that the floating-point environment is restored before either return.
  const bool refused = x != 0.0f && (std::fabs(x) < 1.1754944e-38f || std::fabs(x) > 3.4028235e38f);
  std::feupdateenv(&env);
  if (refused) return false;
  // A whole number gets a decimal point: 100 becomes 100.0, while 1e+10 stays.
  if (out.find_first_of(".e") == std::string::npos) out += ".0";
  return true;
}

bool COpConverter::DateText(std::string& out) const {
  // 65378 is 31 December 2168, the last day accepted.
  if (m_value > 65378) return false;
  const long days = static_cast<long>(m_value);
  // Dividing by 365 ignores leap days, so the year can come out one too high: day 1095 gives 1993,
  // which starts at day 1096, so the year goes back to 1992 and the text is D#1992-12-31. One step
  // back is enough, as the accepted range holds only 44 leap days.
  int year = 1990 + static_cast<int>(days / 365);
  if (days < DaysTo(year)) --year;
  long d = days - DaysTo(year);
  static constexpr int kMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = 1;
  while (month < 12) {
    const int length = kMonth[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
    if (d < length) break;
    d -= length;
    ++month;
  }
  out = Printed("D#%d-%02d-%02ld", year, month, d + 1);
  return true;
}

bool COpConverter::TimeOfDayText(std::string& out) const {
  const auto ms = static_cast<int32_t>(m_value);
  if (ms < 0 || ms > 86399999) return false;
  out = Printed("TOD#%02d:%02d:%02d.%03d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
  return true;
}

bool COpConverter::TimeText(std::string& out) const {
  out = CTimeString(m_value).GetText();
  return true;
}

bool COpConverter::Y4TimeText(std::string& out) const {
  static constexpr DWORD kBase[4] = {10, 100, 1000, 10000};
  // Bits 12 and 13 choose the time base in milliseconds, the low twelve bits are the count. With
  // the BCD flag, 0x2127 is 127 times 1000 ms and gives Y4T#2m7s0ms.
  const DWORD base = kBase[(m_value >> 12) & 3];
  DWORD count = m_value & 0x0FFF;
  if (m_bcd) {
    const DWORD h = (count >> 8) & 0xF, t = (count >> 4) & 0xF, o = count & 0xF;
    if (h > 9 || t > 9 || o > 9) return false;
    count = h * 100 + t * 10 + o;
  }
  const DWORD ms = count * base;
  out = "Y4T#";
  const DWORD parts[4] = {ms / 86400000, ms / 3600000 % 24, ms / 60000 % 60, ms / 1000 % 60};
  static constexpr const char* kUnit[4] = {"d", "h", "m", "s"};
  for (int i = 0; i < 4; ++i)
    if (parts[i] > 0) out += std::to_string(parts[i]) + kUnit[i];
  // Below one hour the milliseconds are written even when 0, so a zero value still gives Y4T#0ms.
  if (ms % 1000 > 0 || ms < 3600000) out += std::to_string(ms % 1000) + "ms";
  return true;
}

bool COpConverter::CounterText(std::string& out) const {
  const DWORD n = m_value & 0x0FFF;
  if (n >= 1000) return false;
  out = Printed("C#%d", static_cast<int>(n));
  return true;
}
