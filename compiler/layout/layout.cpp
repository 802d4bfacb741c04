/*
 * Computes where each region of a sequencer block's instance data starts and how long the whole
 * is, and writes the bytes of the closing trailer. Compute moves a running offset through the
 * regions in memory order and fills the trailer last, since that holds the total length and
 * earlier offsets. StaticItems in items.cpp declares the same regions in the same order and reads
 * the trailer back, so order, record sizes and fixed distances have to be changed in both places
 * together.
 */
#include "compiler/layout/layout.h"

namespace tk::comp::layout {

namespace {

// High byte first, and bits above 16 are dropped: 300 gives 1 and 44.
void PutWord(std::vector<uint8_t>& out, int32_t v) {
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  out.push_back(static_cast<uint8_t>(v & 0xFF));
}

void PutDword(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>((v >> shift) & 0xFF));
}

uint8_t Byte(int32_t v) { return static_cast<uint8_t>(v & 0xFF); }

}  // namespace

int32_t ParamLength(const LayoutInput& in) {
  switch (in.fb_interface) {
    case 253: return 2;
    case 251:
    case 252: return 10;
    default: return in.user_param_length;
  }
}

// The highest level is tested first, so a level with several flags set gets the marks of the
// highest one.
std::array<uint8_t, 2> LevelMarks(const Level& level) {
  if (level.v51) return {60, 60};
  if (level.v50) return {52, 52};
  if (level.v4) return {37, 42};
  if (level.v3) return {34, 34};
  return {14, 24};
}

// Fills 12 bytes of settings, then the option bits in byte 12; byte 13 stays 0 and keeps the
// length even. The block length and addr_t0 are stored only from 5.0 on.
std::array<uint8_t, 14> GcFlags(const LayoutInput& in, int32_t length, int32_t addr_t0) {
  std::array<uint8_t, 14> f{};
  uint8_t bits = 0;
  if (in.crit_avail) bits |= 0x01;
  if (in.sskip_avail) bits |= 0x02;
  if (in.sskip_on) bits |= 0x04;
  if (in.ack_req) bits |= 0x08;
  if (in.level.v50) {
    if (in.sync_avail) bits |= 0x10;
    if (in.perm_il_man) bits |= 0x20;
    if (in.swm_lock) bits |= 0x40;
    if (in.level.v51 && in.save_switching) bits |= 0x80;
    f[0] = Byte(in.target_machine);
    f[1] = Byte(in.condition_editor);
    f[2] = Byte(in.warning_level);
    f[3] = Byte(in.fb_interface);
    std::vector<uint8_t> words;
    PutWord(words, in.message_use);
    PutWord(words, in.ssb);
    PutWord(words, length);
    PutWord(words, addr_t0);
    for (size_t i = 0; i < words.size(); ++i) f[4 + i] = words[i];
  } else {
    if (in.level.v4) {
      if (in.sync_avail) bits |= 0x10;
      if (in.perm_il_man) bits |= 0x20;
    }
    std::vector<uint8_t> words;
    for (int32_t v : {in.target_machine, in.condition_editor, in.warning_level, in.message_use,
                      in.fb_interface, in.ssb})
      PutWord(words, v);
    for (size_t i = 0; i < words.size(); ++i) f[i] = words[i];
  }
  f[12] = bits;
  return f;
}

Layout Compute(const LayoutInput& in) {
  Layout l;
  const int32_t S = in.steps + 1;
  const int32_t T = in.transitions + 1;
  l.reduced = in.ssb == 265 || in.ssb == 266;
  const bool v3 = in.level.v3;

  l.param_length = ParamLength(in);
  l.static_start = l.param_length + (in.fb_interface == 250 ? Even(in.user_static_length) : 0);
  if (in.level.v51 && in.save_switching) {
    int32_t n = in.switch_sequences;
    // One bit per pair of sequences, rounded up to 32-bit words: 6 sequences need 36 bits, (36 +
    // 31) / 32 = 2 words.
    l.switch_words = (n * n + 31) / 32;
    l.switch_length = 4 * l.switch_words + Even(S) + 2;
  }
  l.addr_t0 = l.static_start + l.switch_length;
  l.transition_record = l.reduced ? 2 : 16;
  l.step_record = l.reduced ? 8 : 32;
  l.step_records = l.addr_t0 + l.transition_record * T;
  l.pre_crit = l.step_records + l.step_record * S;

  int32_t at = l.pre_crit + (l.reduced ? 0 : 4 * in.pre + 4 * in.post);
  // Gives a region the current offset and then moves past its even-rounded length, so the order of
  // the calls is the order in memory.
  auto next = [&at](int32_t& field, int32_t elements) {
    field = at;
    at += Even(elements);
  };
  next(l.tvx, in.max_tval + 2);
  next(l.ttx, in.max_tval + 2);
  for (int32_t* f : {&l.tsx, &l.s00x, &l.soffx, &l.sonx, &l.sax}) next(*f, in.max_sact + 2);
  for (int32_t* f : {&l.serrx, &l.smx, &l.s0x, &l.s1x}) next(*f, S + 1);
  l.s_display = at;
  // 6 bytes of display items, 4 each for MOPEDGE and MOP, and 12 for TICKS.
  l.sqf = l.s_display + 26;
  // Flags, pointers and message words take 34 bytes; from level 3 three more double words make 46.
  // The 16 bytes from here to loga are CRIT and the work items after it.
  l.crit = l.sqf + (v3 ? 46 : 34);
  l.loga = l.sqf + (v3 ? 62 : 50);

  l.log_t.assign(static_cast<size_t>(T), 0);
  l.log_l.assign(static_cast<size_t>(S), 0);
  l.criteria_area = in.crit_avail && !l.reduced && in.generating;
  int32_t log_bytes = 0;
  if (l.criteria_area) {
    at = l.loga;
    for (int32_t t = 1; t < T; ++t) {
      size_t i = static_cast<size_t>(t);
      // A negative or absent count leaves the offset at 0. A count of 0 gets an offset but takes
      // no bytes.
      if (i >= in.transition_criteria.size() || in.transition_criteria[i] < 0) continue;
      l.log_t[i] = at;
      at += Even(in.transition_criteria[i]);
    }
    for (int32_t s = 1; s < S; ++s) {
      size_t i = static_cast<size_t>(s);
      if (i >= in.interlock_criteria.size() || in.interlock_criteria[i] < 0) continue;
      l.log_l[i] = at;
      at += Even(in.interlock_criteria[i]);
    }
    log_bytes = at - l.loga;
    // After the logs come one address word per transition and step, without index 0, and three
    // single address words.
    l.criteria_length = log_bytes + 2 * (T - 1) + 2 * (S - 1) + 6;
  }
  l.adr_log_t = l.loga + log_bytes;

  at = l.loga + l.criteria_length;
  next(l.sini, in.max_sact + 2);
  for (int32_t* f : {&l.lstt, &l.ataj, &l.atab, &l.pstt, &l.nstt}) next(*f, T);
  for (int32_t* f : {&l.assj, &l.assb, &l.ptts, &l.ntts}) next(*f, S);
  l.trailer = at;
  // The trailer bytes pushed below must add up to this 40 or 36; the two count words make the
  // difference.
  l.length = l.trailer + (v3 ? 40 : 36);

  std::vector<uint8_t>& b = l.trailer_bytes;
  if (v3) {
    PutWord(b, in.pre);
    PutWord(b, in.post);
  }
  PutWord(b, in.crit_avail && !l.reduced ? l.adr_log_t : 0);
  b.push_back(Byte(in.max_tval));
  b.push_back(Byte(in.max_sact));
  b.push_back(l.reduced ? 0 : Byte(in.criteria_bit_limit / 8));
  b.push_back(Byte(in.transitions));
  b.push_back(Byte(in.supervisions));
  b.push_back(Byte(in.interlocks));
  b.push_back(Byte(in.steps));
  b.push_back(Byte(in.chains));
  PutDword(b, in.input_presence);
  PutDword(b, in.output_presence);
  std::array<uint8_t, 14> flags = GcFlags(in, l.length, l.addr_t0);
  b.insert(b.end(), flags.begin(), flags.end());
  std::array<uint8_t, 2> marks = LevelMarks(in.level);
  b.push_back(marks[0]);
  b.push_back(marks[1]);
  b.push_back('q');
  b.push_back('T');
  return l;
}

}  // namespace tk::comp::layout
