// The layout of a compiled sequencer block: parameter area, static area,
// record sizes, the offsets the generated code and the readers use, and the
// 40-byte trailer with its compile-option word. Writer and readers both
// compute it from the same inputs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tk::comp::layout {

// The block's format level: the highest flag set (none: the base level).
struct Level {
  bool v3 = false;
  bool v4 = false;
  bool v50 = false;
  bool v51 = false;
};

// The format level of a block's version flags: the highest flag set, with
// every level below it. A block raised to level 4 by its options (say,
// synchronisation available) keeps the items of level 3 even when its chart
// was of an earlier version: its format mark and release say level 4, and
// the readers of level 3 and above look for them.
inline Level LevelOf(bool v3, bool v4, bool v50, bool v51) {
  return {v3 || v4 || v50 || v51, v4 || v50 || v51, v50 || v51, v51};
}

struct LayoutInput {
  Level level;
  // Options.
  int32_t fb_interface = 252;
  int32_t ssb = 262;
  int32_t target_machine = 233;
  int32_t condition_editor = 227;
  int32_t warning_level = 213;
  int32_t message_use = 240;
  bool crit_avail = true;
  bool sskip_avail = true;
  bool sskip_on = true;
  bool ack_req = true;
  bool sync_avail = false;
  bool perm_il_man = false;
  bool swm_lock = false;
  bool save_switching = false;
  // Counts of the chart (without the fixed heads).
  int32_t steps = 0;
  int32_t transitions = 0;
  int32_t max_sact = 0;  // parallel branches
  int32_t max_tval = 0;  // branches
  int32_t pre = 0;
  int32_t post = 0;
  int32_t chains = 0;
  int32_t supervisions = 0;
  int32_t interlocks = 0;
  // User-defined interface (FB interface 250): the parameter-area length
  // the host reports, and the bytes of the user's own statics, which stand
  // ahead of the generated ones.
  int32_t user_param_length = 0;
  int32_t user_static_length = 0;
  // Switch memory: entry 0 of the switching table (number of sequences).
  int32_t switch_sequences = 0;
  // Criteria byte counts per transition 1..T-1 and per step interlock
  // 1..S-1 (index 0 unused); -1: no condition / no interlock.
  std::vector<int32_t> transition_criteria;
  std::vector<int32_t> interlock_criteria;
  bool generating = true;
  uint32_t input_presence = 0;
  uint32_t output_presence = 0;
  int32_t criteria_bit_limit = 32;
};

struct Layout {
  bool reduced = false;
  int32_t param_length = 0;       // P
  int32_t static_start = 0;       // the first generated static: P and the user's statics
  int32_t switch_length = 0;      // SWITCH, SW_SQTS, SW_ADDR
  int32_t switch_words = 0;       // w
  int32_t addr_t0 = 0;            // transition records
  int32_t transition_record = 0;  // size of one transition record
  int32_t step_records = 0;
  int32_t step_record = 0;        // size of one step record
  int32_t pre_crit = 0;
  // Work lists.
  int32_t tvx = 0, ttx = 0, tsx = 0, s00x = 0, soffx = 0, sonx = 0, sax = 0, serrx = 0, smx = 0,
          s0x = 0, s1x = 0;
  int32_t s_display = 0;
  int32_t sqf = 0;                // SQ_FLAGS
  int32_t crit = 0;               // CRIT
  int32_t loga = 0;               // end of the sequencer area
  bool criteria_area = false;
  int32_t criteria_length = 0;
  std::vector<int32_t> log_t;     // per transition 0..T-1: offset of LOG_T<t>, 0 none
  std::vector<int32_t> log_l;     // per step 0..S-1: offset of LOG_L<s>, 0 none
  int32_t adr_log_t = 0;          // ADR_LOG_T (LOGA + LOG bytes)
  // Topology tables.
  int32_t sini = 0, lstt = 0, ataj = 0, atab = 0, pstt = 0, nstt = 0, assj = 0, assb = 0, ptts = 0,
          ntts = 0;
  int32_t trailer = 0;            // start of the trailer
  int32_t length = 0;             // E, the instance data length
  std::vector<uint8_t> trailer_bytes;  // 40 bytes at level 3 and above, else 36
};

constexpr int32_t Even(int32_t x) { return x + (x & 1); }

// Parameter-area length of a standard interface (2, 10, 10), or the user's.
int32_t ParamLength(const LayoutInput& in);
Layout Compute(const LayoutInput& in);
// The 14 bytes of GC_FLAGS for an instance data length and ADDR_T0.
std::array<uint8_t, 14> GcFlags(const LayoutInput& in, int32_t length, int32_t addr_t0);
// Tq_FBMARK and Tq_RELEASE of a level.
std::array<uint8_t, 2> LevelMarks(const Level& level);

}  // namespace tk::comp::layout
