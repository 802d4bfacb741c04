// The compile driver: one pass of gc_com_compile_code (analysis, block
// preparation, system and runtime functions, alarms, interface, generators
// in their fixed order, titles, stamps, store) and the instance data block
// compile of gc_com_compile_data.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>

#include "compiler/frame/instance.h"
#include "compiler/tkcomp.h"

namespace tk::comp::gen {

// gc_com_compile_code for a found instance: 0..3 from the message lists.
int32_t CompileCode(Instance& instance, const gc_chart_record* chart, int32_t flags);
// gc_com_compile_data for a found instance: 0, or 24.
int32_t CompileData(Instance& instance, int32_t fb_number, int32_t db_number, int32_t sfb_flag,
                    int32_t full_flag, int32_t mode_bits);

// Host timestamps: milliseconds since midnight (32 bits) and days since
// 1 January 1984 (16 bits), both big-endian.
using Stamp = std::array<uint8_t, 6>;
// The stamp of a local calendar time.
Stamp StampOf(const std::tm& local, int32_t milliseconds);
Stamp NowStamp();
// One millisecond later; past the day's end the day count goes up.
Stamp StampPlusOne(const Stamp& stamp);

}  // namespace tk::comp::gen
