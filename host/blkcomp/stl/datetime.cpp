/*
 * Turns dates and times of day into plain counts and back into text. The parsers eat digits and
 * separators off the front of a view, so the caller checks for leftovers, and a failed parse may
 * leave the view partly consumed. A parsed date passes as year, month and day to a separate
 * function that counts the days and relies on the parser's range checks.
 */
#include "host/blkcomp/stl/datetime.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace tk::blkcomp {

namespace {

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// min..max decimal digits.
bool Digits(std::string_view* t, size_t min, size_t max, int* out) {
  size_t n = 0;
  int v = 0;
  while (n < t->size() && n < max && std::isdigit(static_cast<unsigned char>((*t)[n]))) v = v * 10 + ((*t)[n++] - '0');
  if (n < min) return false;
  t->remove_prefix(n);
  *out = v;
  return true;
}

bool Separator(std::string_view* t, char c) {
  if (t->empty() || (*t)[0] != c) return false;
  t->remove_prefix(1);
  return true;
}

}  // namespace

// DaysInMonth indexes its table by month, so the month's range must be tested before the day's.
bool ParseDate(std::string_view* t, int* y, int* m, int* d) {
  return Digits(t, 4, 4, y) && Separator(t, '-') && Digits(t, 1, 2, m) && Separator(t, '-') && Digits(t, 1, 2, d) &&
         *y >= 1990 && *y <= 2168 && *m >= 1 && *m <= 12 && *d >= 1 && *d <= DaysInMonth(*y, *m);
}

uint32_t DaysSince1990(int y, int m, int d) {
  uint32_t days = 0;
  // Whole years, then whole months, then days: 1990-03-01 gives 0 + 31 + 28 + 0 = 59.
  for (int k = 1990; k < y; ++k) days += IsLeap(k) ? 366 : 365;
  for (int k = 1; k < m; ++k) days += static_cast<uint32_t>(DaysInMonth(y, k));
  return days + static_cast<uint32_t>(d - 1);
}

std::string DateText(uint32_t days) {
  days = std::min(days, kLastDate);
  int y = 1990, m = 1;
  while (days >= (IsLeap(y) ? 366u : 365u)) days -= IsLeap(y++) ? 366 : 365;
  while (days >= static_cast<uint32_t>(DaysInMonth(y, m))) days -= static_cast<uint32_t>(DaysInMonth(y, m++));
  char buf[64];
  std::snprintf(buf, sizeof buf, "D#%d-%02d-%02u", y, m, days + 1);
  return buf;
}

bool ParseTimeOfDay(std::string_view* t, uint32_t* ms) {
  int h = 0, mi = 0, sec = 0, frac = 0;
  if (!Digits(t, 1, 2, &h) || !Separator(t, ':') || !Digits(t, 1, 2, &mi) || !Separator(t, ':') ||
      !Digits(t, 1, 2, &sec))
    return false;
  if (!t->empty() && (*t)[0] == '.') {
    t->remove_prefix(1);
    size_t before = t->size();
    if (!Digits(t, 1, 3, &frac)) return false;
    // The fraction counts as thousandsths: ".5" reads as 5 and is scaled twice to 500 ms.
    for (size_t n = before - t->size(); n < 3; ++n) frac *= 10;
  }
  if (h > 23 || mi > 59 || sec > 59) return false;
  *ms = static_cast<uint32_t>(((h * 60 + mi) * 60 + sec) * 1000 + frac);
  return true;
}

std::string TimeOfDayText(uint32_t ms) {
  // Wraps past midnight, so 86400000 prints as 00:00:00.000.
  ms %= kDayMs;
  char buf[32];
  std::snprintf(buf, sizeof buf, "TOD#%02u:%02u:%02u.%03u", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
  return buf;
}

}  // namespace tk::blkcomp
