// The compile driver: one pass of gc_com_compile_code (analysis, block
// preparation, system and runtime functions, alarms, interface, generators
// in their fixed order, titles, stamps, store) and the instance data block
// compile of gc_com_compile_data.
//
// The block changes of a pass are one update of the project: the markers
// and stamps of the preparation, the stamps of the finish and the stored
// block are written together, so a compile that fails leaves the block in
// the project as it was.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>

#include "compiler/frame/instance.h"
#include "compiler/gen/gen_context.h"
#include "compiler/tkcomp.h"

namespace tk::comp::gen {

// The generators in the order a generating pass runs them. A stage that is
// missing (null) fails the compile with (0, 0, 1090, 49).
struct Stages {
  void (*sequencer)(GenContext&) = nullptr;       // network 0
  void (*transitions)(GenContext&) = nullptr;
  void (*supervisions)(GenContext&) = nullptr;
  void (*interlocks)(GenContext&) = nullptr;
  void (*actions)(GenContext&) = nullptr;
  // The checks of a checking pass.
  void (*check_transitions)(GenContext&) = nullptr;
  void (*check_actions)(GenContext&) = nullptr;
  void (*permanent)(GenContext&, int32_t kind) = nullptr;  // kind 80 before, 81 after the chains
  // The criteria coder of the interface builder: the operation codes and the
  // operand addresses of a transition ('T') or interlock ('L') condition;
  // false when it failed (it has reported why).
  CriteriaFn criteria = nullptr;
};
// The stages of this build.
Stages BuiltStages();
// Tests replace the stages a pass runs; null restores the built ones.
void SetStagesForTesting(const Stages* stages);

// gc_com_compile_code for a found instance: 0..3 from the message lists.
int32_t CompileCode(Instance& instance, const gc_chart_record* chart, int32_t flags);
// gc_com_compile_data for a found instance: 0, or 24.
int32_t CompileData(Instance& instance, int32_t fb_number, int32_t db_number, int32_t sfb_flag,
                    int32_t full_flag, int32_t mode_bits);

// Host timestamps: milliseconds since midnight (32 bits, at most 86400000)
// and days since 1 January 1984 (16 bits), both big-endian.
using Stamp = std::array<uint8_t, 6>;
// The stamp of a local calendar time.
Stamp StampOf(const std::tm& local, int32_t milliseconds);
Stamp NowStamp();
// One millisecond later; past the day's end the day count goes up.
Stamp StampPlusOne(const Stamp& stamp);

}  // namespace tk::comp::gen
