/*
 * Decodes the trailer that ends a sequencer's data block and derives from it where the block's
 * areas lie. DecodeSeqTrailer comes first, as the two layout functions take its result unchecked.
 * SeqAreasOf adds sizes forward from the transition records, while SeqActivationList counts back
 * from the block's end. The format mark selects field positions, the tail size and the mode bits.
 */
#include "host/onlblock/seq_layout.h"

namespace tk::onl {

namespace {

int EvenUp(int x) { return x + (x & 1); }
int BE16(const uint8_t* p) { return p[0] << 8 | p[1]; }

}  // namespace

int DecodeSeqTrailer(const uint8_t* data, size_t length, SeqTrailer& out, int maxMark) {
  out = SeqTrailer{};
  if (!data || length < kSeqTrailerBytes) return kSeqNotSequencer;
  const uint8_t* t = data + length - kSeqTrailerBytes;
  if (t[39] != 'T' || t[38] != 'q' || t[36] > maxMark) return kSeqNotSequencer;
  out.formatMark = t[36];
  out.release = t[37];
  out.sCnt = t[12];
  out.tCnt = t[9];
  out.maxTval = t[6];
  out.sqCnt = t[13];
  out.lockCnt = t[11];
  out.maxSact = t[7];
  out.flagBits = static_cast<uint16_t>(t[34] << 8 | t[35]);
  if (out.formatMark < 50) {
    out.asMsg = BE16(t + 28);
    out.fbIf = BE16(t + 30);
    out.ssb = BE16(t + 32);
  } else {
    out.asMsg = BE16(t + 26);
    out.fbIf = t[25];
    out.ssb = BE16(t + 28);
    out.addrT0 = BE16(t + 32);
  }
  out.reduced = out.ssb == 265 || out.ssb == 266;
  if (out.formatMark >= 30) {
    out.preCnt = BE16(t);
    out.postCnt = BE16(t + 2);
  }
  // The fields above stay filled on this result, but below mark 50 addrT0 is still 0.
  if (out.fbIf < 250 || out.fbIf > 253) return kSeqUnknownInterface;
  if (out.formatMark < 50) out.addrT0 = out.fbIf == 251 || out.fbIf == 252 ? 10 : out.fbIf == 253 ? 2 : 0;
  return kSeqTrailerOk;
}

SeqAreas SeqAreasOf(const SeqTrailer& t) {
  SeqAreas a;
  a.transitionRecords = t.addrT0;
  // Numbers run from 0 to tCnt, hence the extra record: addrT0 10 and tCnt 3 with 16-byte records
  // give 74.
  a.stepRecords = t.addrT0 + (t.tCnt + 1) * t.TransitionRecordSize();
  int p = a.stepRecords + (t.sCnt + 1) * t.StepRecordSize();
  // The permanent criteria follow the step records of the full layout.
  if (!t.reduced && t.preCnt > 0) {
    a.critBefore = p;
    p += 4 * t.preCnt;
  }
  if (!t.reduced && t.postCnt > 0) {
    a.critAfter = p;
    p += 4 * t.postCnt;
  }
  // Each list takes its entries rounded up to even plus two bytes, so 5 entries take 8.
  const int transitions = EvenUp(t.maxTval) + 2, steps = EvenUp(t.maxSact) + 2;
  a.validTransitions = p;
  a.trueTransitions = p + transitions;
  // Skips both transition lists and two more areas of step-list size.
  a.switchOff = p + 2 * transitions + 2 * steps;
  a.switchOn = a.switchOff + steps;
  a.activeSteps = a.switchOn + steps;
  a.faultySteps = a.activeSteps + steps;
  a.display = a.faultySteps + 4 * (EvenUp(t.sCnt) + 2);
  a.modeEdge = a.display + 6;
  a.mode = a.display + 10;
  a.ticks = a.display + 14;
  a.cycle = a.display + 22;
  a.sqFlags = a.display + 26;
  return a;
}

int64_t SeqActivationList(const SeqTrailer& t, size_t length) {
  // Signed 64-bit arithmetic lets a short block yield a negative offset instead of wrapping.
  const int64_t end = static_cast<int64_t>(length) - (t.formatMark < 30 ? 36 : 40);
  return end - 4 * int64_t{EvenUp(t.sCnt + 1)} - 5 * int64_t{EvenUp(t.tCnt + 1)} - EvenUp(t.maxSact + 2);
}

uint32_t SeqModeMask(int index, int formatMark) {
  if (index < 0 || index > 29) return 0;
  if (formatMark >= 30) return uint32_t{1} << index;
  static constexpr uint32_t kBase[4] = {1, 8, 4, 2};  // AUTO, MAN, TAP, TOP at the base level
  if (index < 4) return kBase[index];
  if (index < 8 || index > 27) return 0;
  // Below mark 30, indexes 8 to 27 map to bits 4 to 23.
  return uint32_t{1} << (index - 4);
}

}  // namespace tk::onl
