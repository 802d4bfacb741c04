// The instance data block of a compiled sequencer as a controller holds it:
// the 40-byte trailer the compiler writes at its end, and the areas the
// trailer places, which the online status reads and the operating-mode
// switches write. The editor's online test and the runtime monitor read
// the same block.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tk::onl {

inline constexpr size_t kSeqTrailerBytes = 40;

// Results of decoding a trailer.
enum SeqTrailerResult : int { kSeqTrailerOk = 0, kSeqNotSequencer = 4, kSeqUnknownInterface = 5 };

// The decoded trailer.
struct SeqTrailer {
  int formatMark = 0, release = 0;
  int sCnt = 0, tCnt = 0;        // the highest step and transition numbers
  int maxTval = 0, maxSact = 0;  // entries of the transition and of the step lists
  int sqCnt = 0, lockCnt = 0;
  int preCnt = 0, postCnt = 0;  // permanent criteria at the begin and at the end; 0 below format mark 30
  int asMsg = 0, fbIf = 0, ssb = 0;
  int addrT0 = 0;         // where the transition records start
  uint16_t flagBits = 0;  // the two bytes at trailer + 34, as stored
  bool reduced = false;   // SSB 265 or 266: 2-byte transition and 8-byte step records
  int TransitionRecordSize() const { return reduced ? 2 : 16; }
  int StepRecordSize() const { return reduced ? 8 : 32; }
};

// Decodes the trailer at the end of `length` bytes; a format mark above
// maxMark is no sequencer's. Counts are taken as stored: the areas they
// give are checked against the data by their readers.
int DecodeSeqTrailer(const uint8_t* data, size_t length, SeqTrailer& out, int maxMark);

// The areas of the block (byte offsets from its start).
struct SeqAreas {
  int transitionRecords = 0, stepRecords = 0;
  int critBefore = 0, critAfter = 0;  // the permanent criteria; 0 when the block has none
  int validTransitions = 0, trueTransitions = 0;
  int switchOff = 0, switchOn = 0;  // the steps to switch off and on
  int activeSteps = 0, faultySteps = 0;
  int display = 0;  // the position words: the displayed step
  int modeEdge = 0, mode = 0, ticks = 0, cycle = 0, sqFlags = 0;
};

// The areas the trailer places.
SeqAreas SeqAreasOf(const SeqTrailer& trailer);
// The activation list, counted back from the end of a block of `length`
// bytes; before the start in a block too short for it.
int64_t SeqActivationList(const SeqTrailer& trailer, size_t length);

// A word of bits as the block stores it (the mode word, the criteria of a
// transition): bit k is bit k mod 8 of byte k / 8.
inline uint32_t SeqBitWord(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The bit mask of a member of the mode word (0 AUTO ... 28 IL_PERM, 29
// T_PERM) by the block's format mark; 0 for a member the format lacks.
uint32_t SeqModeMask(int index, int formatMark);

}  // namespace tk::onl
