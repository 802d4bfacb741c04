// DATE and TIME_OF_DAY values and their texts: a DATE counts days from
// 1 January 1990 (D#1990-01-01 is 0, D#2168-12-31 the last, 65378); a
// TIME_OF_DAY counts milliseconds since midnight.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tk::blkcomp {

inline constexpr uint32_t kLastDate = 65378;
inline constexpr uint32_t kDayMs = 86400000;

// "yyyy-mm-dd" at the start of *t (consumed); false for a day that does not
// exist or lies outside 1990..2168.
bool ParseDate(std::string_view* t, int* year, int* month, int* day);
uint32_t DaysSince1990(int year, int month, int day);
// "D#yyyy-mm-dd" (days above the last date are cut to it).
std::string DateText(uint32_t days);
// "hh:mm:ss[.fff]" at the start of *t (consumed).
bool ParseTimeOfDay(std::string_view* t, uint32_t* ms);
// "TOD#hh:mm:ss.fff".
std::string TimeOfDayText(uint32_t ms);

}  // namespace tk::blkcomp
