// The sequencer body's step and transition processing: step times, cycle
// start, OFF, INIT, acknowledgement, manual switching, valid and true
// transitions, switching, deactivation and activation, supervision,
// interlock and action passes, and the error summary.
#include <string>

#include "compiler/gen/seq_writer.h"

namespace tk::comp::gen::seq {

using namespace code;

namespace {

// T or U of the step at AR2 plus the cycle time, saturated.
void AddTime(Writer& w, int member, const char* ok) {
  // Label names the statement written just before it, here the store, and does so throughout these
  // fragments. TAK puts the sum back in ACCU1 with 0 in ACCU2, so 0 <= sum jumps straight to the
  // store. A sum that ran past 7fffffff is negative, misses the jump and is replaced by the
  // maximum first.
  w.Text("l did[ar2,p#%d.0]", member);
  w.Text("l TICKS.DELTA");
  w.Op(kAddD);
  w.Text("l T#0ms");
  w.Op(kTAK);
  w.Text("<=d");
  w.Jump(kSPB, ok);
  w.Text("l dw#16#7fffffff");
  w.Text("t did[ar2,p#%d.0]", member);
  w.Label(ok);
}

// Clears the event byte of every step of a list.
void ClearEvents(Writer& w, const List& list, const char* head, const char* test) {
  w.WalkBegin(list, head, test);
  w.StepRecord(2);
  w.Text("l B#16#0");
  // Byte 0 holds the events S1, L1, V1, R1, A1, S0, L0 and V0. The states X, LA, VA, LS and VS sit
  // in byte 1 and must survive this.
  w.Text("t dib[ar2,p#0.0]");
  w.WalkEnd(head, test);
}

// R acts only at RLO 1, so the caller must supply it. InitFragment has it from the SPB not taken,
// Acknowledge from U MOP.ACK, which is why MOP.REG alone leaves these flags as they are.
void ResetRunFlags(Writer& w) {
  for (const char* f : {"SQ_FLAGS.NO_SNO", "SQ_FLAGS.NF_OFL", "SQ_FLAGS.SA_OFL", "SQ_FLAGS.TV_OFL"}) w.Bit(kR, f);
  if (w.v3) w.Bit(kR, "SQ_FLAGS.MSG_OFL");
  w.Bit(kR, "SQ_FLAGS.RT_FAIL");
}

// Acknowledged step at `reg`: S A1; R VA; U := 0.
void AckStep(Writer& w, int reg) {
  auto bit = [&](int c, RecordBit b) { reg == 1 ? w.Ar1(c, b) : w.Ar2(c, b); };
  // S and R need RLO 1. Both callers get here behind a conditional jump that was not taken, and
  // that leaves RLO 1.
  bit(kS, kA1);
  bit(kR, kVA);
  w.Text("l L#0");
  w.Text("t did[ar%d,p#%d.0]", reg, kUndisturbed);
}

// Copies the list `from` into `to` with element 0 (AR1, AR2, S_IDX).
void CopyList(Writer& w, const List& from, const List& to, const char* head, const char* first_label = nullptr) {
  w.Text("lar1 p#%d.0", from.addr);
  if (first_label) w.Label(first_label);
  w.Text("lar2 p#%d.0", to.addr);
  // Element 0 holds the number of entries plus 1, which is also the number of bytes to copy: at 3
  // the loop moves bytes 0, 1 and 2, the count and two entries. The test comes at the end of the
  // loop, so element 0 must be at least 1, its value for an empty list.
  w.Text("l %s[0]", from.name);
  w.Text("t S_IDX");
  w.Label(head);
  w.Text("l dib[ar1,p#0.0]");
  w.Text("t dib[ar2,p#0.0]");
  w.Text("+ar1 p#1.0");
  w.Text("+ar2 p#1.0");
  w.Text("l S_IDX");
  w.Jump(kLOOP, head);
}

// The condition prologue before the jump into a condition or action network.
void Prologue(Writer& w) {
  w.Local(kU, "L0.0");
  w.Local(kUN, "L0.0");
  w.Op(kO);
  w.Op(kSET);
}

// The message calls of an interlock error (which 0) or a supervision fault
// (which 1), coming or going.
void Message(Writer& w, int which, bool coming) {
  // Interlock coming is 0 and going 1, fault coming 2 and going 3. The subroutine has to return to
  // its own name plus this number, where the CLR ends the logic string so that the caller's next
  // check starts a new one.
  const int ret = which * 2 + (coming ? 0 : 1);
  const int kind = w.MessageKind(which);
  if (kind == 52) {
    w.Text("l W#16#%s", which == 0 ? (coming ? "9161" : "9061") : (coming ? "9162" : "9062"));
    w.Text("l B#16#%d", ret);
    w.Jump(kSPA, "M52");
    w.Op(kCLR);
    w.Label("M52" + std::to_string(ret));
  } else if ((kind == 17 || kind == 18) && w.UsesM78()) {
    w.Text("l B#16#%d", ret);
    w.Jump(kSPA, "M78");
    w.Op(kCLR);
    w.Label("M78" + std::to_string(ret));
  }
}

}  // namespace

// 5.
void StepTimes(Writer& w) {
  w.Text("lar1 p#%d.0", w.lay.sax + 1);
  w.Text("l SAX[0]");
  // ZTST names the LOOP, so the count is tested before the first entry is read. LOOP takes 1 off
  // SAX[0] and stops at 0, which is the result for an empty list.
  w.Jump(kSPA, "ZTST");
  w.Text("ZNXT:t S_IDX");
  w.Text("l dib[ar1,p#0.0]");
  w.StepRecord(2);
  AddTime(w, kTime, "T_OK");
  // U stands still while the step has an interlock error or a fault; T has already been advanced
  // above.
  w.Ar2(kO, kLA);
  w.Ar2(kO, kVA);
  w.Jump(kSPB, "ZSTO");
  AddTime(w, kUndisturbed, "U_OK");
  w.Text("ZSTO:+ar1 p#1.0");
  w.Text("l S_IDX");
  w.Jump(kLOOP, "ZNXT");
  w.Label("ZTST");
}

// 6.
void CycleStart(Writer& w) {
  ClearEvents(w, w.S0X(), "RE0X", "RE0T");
  ClearEvents(w, w.SAX(), "REAX", "REAT");
  // The lists may be emptied only now, because the walk over S0X above still needed the old count.
  w.Text("l B#16#1");
  w.Text("t SMX[0]");
  w.Text("t S0X[0]");
  w.Text("t S1X[0]");
  w.Op(kSET);
  w.Bit(kS, "SQ_FLAGS.SQ_BUSY");
  w.CallSub(w.SAX(), 0, "SMA");
  w.Nop("SMA0");
}

// 7.
void OffFragment(Writer& w) {
  w.Bit(kUN, "MOP.OFF");
  w.Jump(kSPB, "AEND");
  // Dropping MOP.INIT along with MOP.OFF lets OFF win when both are requested. S0A0 names the jump
  // to SLTA, the start of Processing, so the fragments in between are passed over.
  w.Bit(kR, "MOP.OFF");
  w.Bit(kR, "MOP.INIT");
  w.CallSub(w.SAX(), 0, "S0A");
  w.Jump(kSPA, "SLTA");
  w.Label("S0A0");
  w.Nop("AEND");
}

// 8.
void InitFragment(Writer& w) {
  w.Bit(kUN, "MOP.INIT");
  w.Jump(kSPB, "IEND");
  w.Bit(kR, "MOP.INIT");
  ResetRunFlags(w);
  // Each call carries as its first label the return point of the call before it: number 1 given to
  // S0A comes back at S0A1, which opens the call of S1A. A return number may be used once per
  // subroutine; REO takes 3 and 4 here because Processing uses 0, 1 and 2.
  w.CallSub(w.SAX(), 1, "S0A");
  w.CallSub(w.SINI(), 0, "S1A", "S0A1");
  w.CallSub(w.S0X(), 4, "REO", "S1A0");
  w.CallSub(w.S1X(), 3, "REO", "REO4");
  w.CallSub(w.S1X(), 1, "SMA", "REO3");
  w.Jump(kSPA, "SLTA");
  w.Label("SMA1");
  w.Nop("IEND");
}

// 9.
void Acknowledge(Writer& w) {
  w.Bit(kUN, "MOP.ACK");
  w.Bit(kUN, "MOP.REG");
  w.Jump(kSPB, "KEND");
  w.Bit(kU, "MOP.ACK");
  for (const char* f : {"SQ_FLAGS.ERROR", "SQ_FLAGS.FAULT", "SQ_FLAGS.ERR_FLT"}) w.Bit(kR, f);
  ResetRunFlags(w);
  w.WalkBegin(w.SERRX(), "KNXT", "KTST");
  w.StepRecord(2);
  // MOP.REG only marks R1 on the steps in SERRX. The acknowledgement itself needs MOP.ACK and is
  // jumped over without it, so one walk serves either request or both.
  w.Bit(kU, "MOP.REG");
  w.Ar2(kS, kR1);
  w.Bit(kUN, "MOP.ACK");
  w.Jump(kSPB, "KNOA");
  AckStep(w, 2);
  w.WalkEnd("KNXT", "KTST", "S_IDX", "KNOA");
  w.Op(kSET);
  w.Bit(kR, "MOP.REG");
  w.Bit(kR, "MOP.ACK");
  w.Label("KEND");
}

// 10.
void AcknowledgeDisplayed(Writer& w) {
  w.Bit(kUN, "MOP.ACK_S");
  w.Bit(kUN, "MOP.REG_S");
  w.Jump(kSPB, "AR_S");
  // The index is loaded last so that it is still in ACCU1 for StepRecord after the comparison.
  // Index 0 stands for no step and must not get that far.
  w.Text("l B#16#0");
  w.Text("l S_DISPIDX");
  w.Text("==i");
  w.Jump(kSPB, "AR_S");
  w.StepRecord(1);
  w.Bit(kU, "MOP.REG_S");
  w.Op(kUBr);
  w.Ar1(kO, kLA);
  w.Ar1(kO, kVA);
  w.Op(kClose);
  w.Ar1(kS, kR1);
  w.Bit(kU, "MOP.ACK_S");
  w.Op(kUBr);
  w.Ar1(kO, kLA);
  w.Ar1(kO, kVA);
  w.Op(kClose);
  w.Jump(kSPBN, "AR_S");
  AckStep(w, 1);
  // AR_S names this reset, so both requests are cleared even if the step had no error. SPB and
  // SPBN both leave RLO 1 when they jump, which the two resets rely on.
  w.Bit(kR, "MOP.REG_S");
  w.Label("AR_S");
  w.Bit(kR, "MOP.ACK_S");
}

// 14.
void ManualOn(Writer& w) {
  // Outside manual mode the request is reset first and the second check then jumps to SERT, so a
  // request made earlier cannot take effect when manual mode comes on.
  w.Bit(kUN, "MOP.MAN");
  w.Bit(kR, "MOP.S_ON");
  w.Bit(kUN, "MOP.S_ON");
  w.Jump(kSPB, "SERT");
  w.Bit(kR, "MOP.S_ON");
  w.Text("l S_DISPLAY");
  w.Text("l B#16#0");
  w.Jump(kSPA, "NRX");
  w.Op(kTAK);
  w.Label("NRX0");
  w.Text("l B#16#0");  // ACCU2: the index, ACCU1: the return number 0
  w.Text("==i");
  w.Jump(kSPBN, "SEIN");
  // SERT is also reached without a manual request, so the steps in SONX go to S1A outside manual
  // mode too.
  w.Text("SERT:lar1 p#%d.0", w.lay.sonx);
  w.Text("l B#16#1");
  w.Jump(kSPA, "S1A");
  w.Nop("S1A1");
}

// 15.
void ManualOff(Writer& w) {
  w.Bit(kUN, "MOP.MAN");
  w.Bit(kR, "MOP.S_OFF");
  w.Bit(kUN, "MOP.S_OFF");
  w.Jump(kSPB, "SART");
  w.Bit(kR, "MOP.S_OFF");
  // SAX[0] at 1 means that no step is active and nothing can be switched off. S leaves RLO
  // unchanged, so the same result sets NF_OFL and takes the jump.
  w.Text("l B#16#1");
  w.Text("l SAX[0]");
  w.Text("==i");
  w.Bit(kS, "SQ_FLAGS.NF_OFL");
  w.Jump(kSPB, "SART");
  w.Text("l S_DISPLAY");
  w.Text("l B#16#1");
  w.Jump(kSPA, "NRX");
  w.Op(kTAK);
  w.Label("NRX1");
  w.Text("l B#16#0");
  w.Text("==i");
  w.Jump(kSPB, "SART");
  // Loading 0 for the comparison moved the index to ACCU2. TAK brings it back, so that the next
  // load pushes it to ACCU2 again; without the swap SAUS would be given index 0. ManualOn does
  // without it because its 0 is the return number already.
  w.Op(kTAK);
  w.Text("l B#16#1");  // ACCU2: the index, ACCU1: the return number 1
  w.Jump(kSPA, "SAUS");
  w.Text("SART:lar1 p#%d.0", w.lay.soffx);
  w.Text("l B#16#2");
  w.Jump(kSPA, "S0A");
  w.Nop("S0A2");
}

namespace {

// 19.
void ResetValid(Writer& w) {
  // SWIT names this SET. Processing jumps back to it for each further pass of step skipping, and
  // the resets in the walk need its RLO 1.
  w.Op(kSET);
  w.Label("SWIT");
  w.WalkBegin(w.TVX(), "XNXT", "XTST");
  w.TransitionRecord(2);
  w.Ar2(kR, kTV);
  w.Ar2(kR, kTT);
  w.Ar2(kR, kTS);
  w.WalkEnd("XNXT", "XTST");
  // The walk needs TVX, so the lists are emptied after it. One walk is enough, since a transition
  // enters TTX only when valid and TSX only out of TTX.
  w.Text("l B#16#1");
  w.Text("t TVX[0]");
  w.Text("t TTX[0]");
  w.Text("t TSX[0]");
}

// 20. The step in S_TMP, its ring cursors in T_TMP (steps), T_IDX
// (transitions) and T_TMP2, the ring start in TV_POT.
void ValidTransitions(Writer& w) {
  const auto& l = w.lay;
  w.Text("l p#%d.0", l.smx + 1);
  w.Text("t S_PTR");
  w.Text("l SMX[0]");
  w.Jump(kSPA, "MTST");
  w.Text("t S_IDX");
  w.Label("MLOP");
  w.Text("l dib[S_PTR]");
  w.Text("t S_TMP");
  // Every step joined before the transitions marked and not deactivated.
  w.Text("t T_TMP");
  // MJ1 names the store, so the successor that RingBack leaves in ACCU1 becomes the next step to
  // test. For a join of 3, 5 and 7 entered with 5 the order is 5, 7, 3, then back at 5. A step
  // without partners points to itself and is tested once.
  w.Label("MJ1");
  w.StepRecord(2);
  w.Ar2(kUN, kSM);
  w.Ar2(kO, kS0);
  w.Jump(kSPB, "MNXT");
  w.Text("l T_TMP");
  w.TableEntry(2, l.assj);
  w.RingBack("S_TMP");
  w.Jump(kSPBN, "MJ1");
  // The first transition after the step, not valid already.
  w.Text("l S_TMP");
  w.TableEntry(2, l.ntts);
  w.Text("t TV_POT");
  w.TransitionRecord(2);
  // Each marked step of a join gets this far. The second finds TV set by the first and moves on,
  // so no transition enters TVX twice.
  w.Ar2(kU, kTV);
  w.Jump(kSPB, "MNXT");
  // No successor of any alternative marked.
  w.Text("l TV_POT");
  w.Text("t T_IDX");
  w.Label("MA1");
  w.TableEntry(2, l.nstt);
  w.Text("t T_START");
  w.Text("l T_IDX");
  w.TableEntry(2, l.lstt);
  w.Text("l T_START");
  w.Text("==i");
  // Equal first and last successors mean a single step, tested directly. Otherwise the ring
  // through assb leads to every step the transition would activate.
  w.Jump(kSPBN, "MB0");
  w.Text("l T_START");
  w.StepRecord(2);
  w.Ar2(kU, kSM);
  w.Jump(kSPB, "MNXT");
  w.Jump(kSPA, "MA2");
  w.Text("l T_START");
  w.Label("MB0");
  w.Text("t T_TMP2");
  w.Label("MB1");
  w.StepRecord(2);
  w.Ar2(kU, kSM);
  w.Jump(kSPB, "MNXT");
  w.Text("l T_TMP2");
  w.TableEntry(2, l.assb);
  w.RingBack("T_START");
  w.Jump(kSPBN, "MB1");
  w.Text("l T_IDX");
  w.Label("MA2");
  w.TableEntry(2, l.atab);
  w.RingBack("TV_POT");
  w.Jump(kSPBN, "MA1");
  // Every alternative becomes valid.
  w.Text("l TV_POT");
  w.Text("t T_IDX");
  w.Label("ATB2");
  w.Text("l TVX[0]");
  w.Text("l MAX_TVAL");
  // With MAX_TVAL 4 and four entries TVX[0] is 5, so the fifth transition sets TV_OFL. The jump to
  // MEND also gives up the marked steps not yet looked at.
  w.Text(">i");
  w.Bit(kS, "SQ_FLAGS.TV_OFL");
  w.Jump(kSPB, "MEND");
  w.Append(w.TVX(), "T_IDX");
  w.Text("l T_IDX");
  w.TransitionRecord(2);
  w.Op(kSET);
  w.Ar2(kS, kTV);
  w.Text("l T_IDX");
  w.TableEntry(2, l.atab);
  w.RingBack("TV_POT");
  w.Jump(kSPBN, "ATB2");
  w.Text("l S_PTR");
  w.Label("MNXT");
  // S_PTR counts bits, so 8 moves it to the next byte of the list.
  w.Text("+ l#8");
  w.Text("t S_PTR");
  w.Text("l S_IDX");
  w.Jump(kLOOP, "MLOP");
  w.Label("MTST");
  w.Nop("MEND");
}

// 21.
void TransitionConditions(Writer& w) {
  const auto& l = w.lay;
  // The 0 behind the last entry ends the walk, because the jump list below sends index 0 to TEND.
  w.Terminate(w.TVX(), 1);
  if (w.v50 && w.HasOutput(9)) {
    w.Bit(kO, "MOP.T_PREV");
    w.Bit(kO, "MOP.T_NEXT");
    w.Bit(kR, "MOP.T_PUSH");
  }
  if (w.v4) {
    w.Bit(kU, "MOP.T_PERM");
    w.Jump(kSPB, "TPER");
    w.Text("l p#%d.0", l.tvx + 1);
    w.Jump(kSPA, "TVNX");
    // This table can hold transitions that are not valid. They get TT and their criteria, but the
    // check of TV before the append keeps them out of TTX.
    w.Text("TPER:l p#%d.0", l.ataj + 1);
  } else {
    w.Text("l p#%d.0", l.tvx + 1);
  }
  w.Text("TVNX:t T_PTR");
  // Cleared before each network, so that criteria of one transition do not show up in the next.
  w.Text("l B#16#0");
  w.Text("t did %d", l.crit);
  Prologue(w);
  w.Text("l dib[T_PTR]");
  w.Text("t T_IDX");
  w.Jump(kSPL, "SPL0");
  w.Jump(kSPA, "TEND");
  for (int t = 1; t < w.Transitions(); ++t) w.Jump(kSPA, "T" + std::to_string(t));
  w.Nop("SPL0");
  w.Local(kU, "L0.0");
  w.Op(kO);
  w.Text("TRET:l T_IDX");
  w.TransitionRecord(1);
  auto crit_copies = [&](bool labelled) {
    w.Text("l did[ar1,p#%d.0]", kTCrit);
    w.Text("t did[ar1,p#%d.0]", kTCritOld);
    w.Text("l did %d", l.crit);
    if (labelled) w.Label("TCOK");
    w.Text("t did[ar1,p#%d.0]", kTCrit);
  };
  if (w.v4) {
    w.Ar1(kAssign, kTT);
    w.Ar1(kUN, kTV);
    // A transition that is not valid joins in at TCOK: it takes over the new criteria, keeps its
    // old copy and cannot be forced by a push.
    w.Jump(kSPB, "TCOK");
    if (w.v50) {
      if (w.HasOutput(9)) {
        // A transition record takes 16 bytes, or 128 bits, so a shift by 7 turns the bit offset
        // left in ACCU1 by TransitionRecord back into the index: 384 gives 3. The comparison
        // depends on that leftover value.
        w.Text("srw 7");
        w.Text("l T_DISPIDX");
        w.Text("==i");
      }
      w.Bit(kU, "MOP.TOP");
      w.Bit(kU, "MOP.T_PUSH");
      w.Bit(kR, "MOP.T_PUSH");
      w.Ar1(kS, kTT);
    }
    crit_copies(true);
    w.Ar1(kON, kTV);
    w.Ar1(kON, kTT);
    w.Jump(kSPB, "TFAL");
  } else {
    crit_copies(false);
    w.Ar1(kAssign, kTT);
    w.Jump(kSPBN, "TFAL");
  }
  w.Append(w.TTX(), "T_IDX");
  w.Text("TFAL:l T_PTR");
  w.Text("+ l#8");
  w.Jump(kSPA, "TVNX");
  w.Nop("TEND");
}

// 22.
void Switching(Writer& w) {
  const auto& l = w.lay;
  w.Bit(kO, "MOP.MAN");
  w.Op(kOBr);
  w.Bit(kU, "MOP.TAP");
  w.Bit(kUN, "MOP.T_PUSH");
  w.Op(kClose);
  if (w.v3) w.Bit(kO, "MOP.HALT");
  w.Bit(kO, "SQ_FLAGS.NO_SWI");
  w.Jump(kSPB, "NTSW");
  w.WalkBegin(w.TTX(), "TNXT", "TTST");
  w.Text("t T_IDX");
  // No preceding step faulty, or (without step skipping) activated now.
  w.TableEntry(2, l.pstt);
  w.Text("t T_START");
  w.Text("t T_TMP");
  w.Label("NJ1");
  w.StepRecord(2);
  w.Ar2(kU, kVA);
  w.Op(kOBr);
  w.Bit(kUN, "MOP.SSKIP");
  w.Ar2(kU, kS1);
  w.Op(kClose);
  w.Jump(kSPB, "NOTS");
  w.Text("l T_TMP");
  w.TableEntry(2, l.assj);
  w.RingBack("T_START");
  w.Jump(kSPBN, "NJ1");
  // No alternative switching already.
  w.Text("l T_IDX");
  w.TableEntry(2, l.atab);
  w.Label("NA1");
  w.Text("t T_TMP");
  w.Text("l T_IDX");
  w.Text("==i");
  w.Jump(kSPB, "NA2");
  w.Text("l T_TMP");
  w.TransitionRecord(2);
  w.Ar2(kU, kTS);
  // TTX is worked through in order. If alternatives 4 and 5 are both true and 4 comes first, 4
  // sets TS and 5 is dropped here.
  w.Jump(kSPB, "NOTS");
  w.Text("l T_TMP");
  w.TableEntry(2, l.atab);
  w.Jump(kSPA, "NA1");
  // Step mode: only on the push button (and only the displayed transition).
  w.Bit(kUN, "MOP.TAP");
  w.Label("NA2");
  w.Jump(kSPB, "NTAP");
  if (w.HasOutput(9)) {
    w.Text("l T_IDX");
    w.Text("l T_DISPIDX");
    w.Text("==i");
  }
  w.Bit(kU, "MOP.T_PUSH");
  // The reset acts on the same RLO as the jump below, so one push switches one transition and the
  // rest of the walk finds it used up.
  w.Bit(kR, "MOP.T_PUSH");
  w.Jump(kSPBN, "NOTS");
  w.Text("l T_IDX");
  w.Label("NTAP");
  w.TransitionRecord(2);
  w.Ar2(kS, kTS);
  w.Append(w.TSX(), "T_IDX");
  w.WalkEnd("TNXT", "TTST", "S_IDX", "NOTS");
  w.Op(kSET);
  // NTSW names this reset. RLO is 1 whether the walk ran or was jumped over, so NO_SWI holds back
  // a single pass and an unused push does not stay pending.
  w.Bit(kR, "SQ_FLAGS.NO_SWI");
  w.Label("NTSW");
  w.Bit(kR, "MOP.T_PUSH");
}

// 23.
void Deactivation(Writer& w) {
  const auto& l = w.lay;
  w.WalkBegin(w.TSX(), "NXT0", "N0TS");
  w.TableEntry(2, l.pstt);
  w.Text("t T_START");
  w.Text("t T_TMP");
  w.Label("N0J");
  w.StepRecord(2);
  // A step already deactivated or not active is passed over, so it cannot enter S0X twice.
  w.Ar2(kU, kS0);
  w.Ar2(kON, kX);
  w.Jump(kSPB, "N0NX");
  w.Ar2(kS, kS0);
  w.Ar2(kR, kX);
  w.Append(w.S0X(), "T_TMP");
  w.Text("l T_TMP");
  w.Label("N0NX");
  w.TableEntry(2, l.assj);
  w.RingBack("T_START");
  w.Jump(kSPBN, "N0J");
  w.WalkEnd("NXT0", "N0TS");
}

// 24.
void Activation(Writer& w) {
  const auto& l = w.lay;
  w.WalkBegin(w.TSX(), "NXT1", "N1TS");
  w.Text("t T_IDX");
  w.TableEntry(2, l.nstt);
  w.Text("t T_START");
  w.Text("l B#16#0");
  // A transition with 0 as its first successor activates nothing.
  w.Text("==i");
  w.Jump(kSPB, "N1NX");
  w.Text("l T_IDX");
  w.TableEntry(2, l.lstt);
  w.Text("t T_TMP2");
  w.Text("l T_START");
  w.Text("t T_TMP");
  w.Label("N1B");
  w.StepRecord(2);
  w.Ar2(kU, kS1);
  w.Ar2(kO, kX);
  w.Jump(kSPB, "N1SK");
  w.Ar2(kS, kS1);
  w.Ar2(kS, kX);
  w.Append(w.S1X(), "T_TMP");
  // Skipped steps join in here as well, so one that is already active does not cut off the rest of
  // the ring.
  w.Text("l T_TMP2");
  w.Label("N1SK");
  w.Text("l T_START");
  w.Text("==i");
  w.Jump(kSPB, "N1NX");
  w.Text("l T_TMP");
  w.TableEntry(2, l.assb);
  w.RingBack("T_START");
  w.Jump(kSPBN, "N1B");
  w.WalkEnd("NXT1", "N1TS", "S_IDX", "N1NX");
}

// 28. Steps that may not stay active beside a newly activated one.
void SwitchMemory(Writer& w) {
  const auto& l = w.lay;
  const int sw_sqts = l.static_start + 4 * l.switch_words;  // SW_SQTS follows SWITCH
  w.Bit(kUN, "GC_FLAGS.SAVE_SW");
  w.Jump(kSPB, "SSWX");
  // s: S1X entries through S_PTR (S_START its index); o: SAX, then S1X up to s.
  w.Text("l p#%d.0", l.s1x + 1);
  w.Text("t S_PTR");
  w.Text("l S1X[0]");
  w.Jump(kSPA, "SWTS");
  w.Text("t S_IDX");
  w.Label("SWNS");
  w.Text("l dib[S_PTR]");
  w.Text("t S_START");
  for (int pass = 0; pass < 2; ++pass) {
    const List list = pass == 0 ? w.SAX() : w.S1X();
    const std::string head = pass == 0 ? "SWO0" : "SWO1", test = pass == 0 ? "SWT0" : "SWT1",
                      next = pass == 0 ? "SWN0" : "SWN1";
    // The inner walk occupies AR1 and counts in S_TMP. That is why the outer one keeps its place
    // in S_PTR and its count in S_IDX.
    w.WalkBegin(list, head, test, "S_TMP");
    w.Text("t T_TMP");
    if (pass == 1) {  // up to s itself
      // Stopping at s leaves each pair of new steps to the later one: with 4 and 6 in S1X, 4 meets
      // no partner, then 6 is compared with 4. If the two may not stay together, the earlier step
      // gives way.
      w.Text("l S_START");
      w.Text("==i");
      w.Jump(kSPB, "SWNX");
      w.Text("l T_TMP");
    }
    // Bit number SW_SQTS[o] * SW_SQTS[0] + SW_SQTS[s], in big-endian words.
    w.TableEntry(2, sw_sqts);
    w.Text("t T_TMP2");
    w.Text("l SW_SQTS[0]");
    w.Text("l T_TMP2");
    w.Text("*I");
    w.Text("t T_TMP2");
    w.Text("l S_START");
    w.TableEntry(2, sw_sqts);
    w.Text("l T_TMP2");
    w.Op(kAddI);
    // The exclusive or reverses the byte order within a double word and keeps the bit within its
    // byte: bit 9, which is byte 1 bit 1, becomes 17, byte 2 bit 1.
    w.Text("xow W#16#18");
    w.Text("lar2 p#%d.0", l.static_start);
    w.Op(kAddAR2);
    // AR2 already points to the exact bit, hence the zero offset. A set bit lets the two steps
    // stay active together.
    w.Ar2(kU, {0, 0});
    w.Jump(kSPB, next);
    w.Text("l T_TMP");
    w.StepRecord(2);
    w.Ar2(kUN, kX);
    w.Ar2(kO, kS0);
    w.Jump(kSPB, next);
    w.Ar2(kS, kS0);
    w.Ar2(kR, kX);
    w.Append(w.S0X(), "T_TMP");
    w.WalkEnd(head, test, "S_TMP", next);
  }
  w.Text("l S_PTR");
  w.Label("SWNX");
  w.Text("+ l#8");
  w.Text("t S_PTR");
  w.Text("l S_IDX");
  w.Jump(kLOOP, "SWNS");
  w.Label("SWTS");
  w.Nop("SSWX");
}

// 32.
void ActiveLimit(Writer& w) {
  w.Text("l SAX[0]");
  w.Text("l S1X[0]");
  w.Op(kAddI);
  // Each element 0 is one above its number of entries, so 2 comes off the sum: three active and
  // three new steps give 4 + 4 - 2 = 6. With MAX_SACT 4 the loop then drops 6 - 4 = 2 steps.
  w.Text("dec 2");
  w.Text("l MAX_SACT");
  w.Text("<=i");
  w.Jump(kSPB, "SFOK");
  w.Bit(kS, "SQ_FLAGS.SA_OFL");
  w.Text("l SAX[0]");
  w.Text("l S1X[0]");
  w.Op(kAddI);
  w.Text("dec 2");
  w.Text("l MAX_SACT");
  w.Op(kSubI);
  w.Text("t S_TMP");
  w.Label("SFLP");
  // The lowered count is also the index of the last entry: at 4 the entries are 1 to 3, so 3 is
  // the new count and the place of the step to drop. The word transfer clears its events and X
  // together.
  w.Text("l S1X[0]");
  w.Text("dec 1");
  w.Text("t S1X[0]");
  w.TableEntry(2, w.lay.s1x);
  w.StepRecord(2);
  w.Text("l B#16#0");
  w.Text("t diw[ar2,p#0.0]");
  w.Text("l S_TMP");
  w.Jump(kLOOP, "SFLP");
  w.Nop("SFOK");
}

// The supervision (V) or interlock (L) walk of a DO_S pass: from the next
// entry at S_PTR into the condition network of the step (or on to the next
// entry without one); at the return the step's record in AR1 and the
// collected criteria in `member`.
void ConditionWalk(Writer& w, char kind, const std::vector<bool>& has, int member) {
  const std::string k(1, kind);
  // The pointer starts on element 0 and is moved before each read, so the first index read is
  // element 1.
  w.Text("%sNXT:l S_PTR", k.c_str());
  w.Text("+ l#8");
  w.Text("t S_PTR");
  w.Text("l B#16#0");
  w.Text("t did %d", w.lay.crit);
  Prologue(w);
  w.Text("l dib[S_PTR]");
  w.Text("t S_IDX");
  const std::string spl = kind == 'V' ? "SPL2" : "SPL3";
  w.Jump(kSPL, spl);
  w.Jump(kSPA, k + "END");
  // A step without a condition goes straight on to the next entry, so its record is left
  // untouched.
  for (int s = 1; s < w.Steps(); ++s)
    w.Jump(kSPA, has[static_cast<size_t>(s)] ? k + std::to_string(s) : k + "NXT");
  w.Nop(spl);
  w.Local(kU, "L0.0");
  w.Op(kO);
  w.Text("%sRET:l S_IDX", k.c_str());
  w.StepRecord(1);
  w.Text("l did %d", w.lay.crit);
  w.Text("t did[ar1,p#%d.0]", member);
}

// 33. The passes over S00X, S0X, SAX and S1X.
void StepPasses(Writer& w) {
  const auto& l = w.lay;
  // The order matters: steps left in the last cycle, steps left now, active steps, new steps.
  // Later writes win, so an output that a leaving step assigns 0 can still be set by an active
  // one.
  w.CallSub(w.S00X(), 0, "DO_S");
  w.CallSub(w.S0X(), 1, "DO_S", "DOS0");
  w.CallSub(w.SAX(), 2, "DO_S", "DOSA");
  w.CallSub(w.S1X(), 3, "DO_S", "DOS1");
  w.Text("DO_S:t RETURN1");
  w.Text("tar1 S_PTR2");
  // Element 0 times 8 is the bit distance to the slot behind the last entry: 4 leads to byte 4,
  // after entries 1 to 3. The 0 stored there ends the walks by way of the first jump in each list.
  w.Text("l dib[ar1,p#0.0]");
  w.Text("slw 3");
  w.Op(kAddAR1);
  w.Text("l B#16#0");
  w.Text("t dib[ar1,p#0.0]");
  w.Text("l RETURN1");
  w.Text("l B#16#0");
  w.Text("==i");
  w.Jump(kSPB, "SBEG");

  // Supervision.
  w.Text("l S_PTR2");
  w.Text("t S_PTR");
  ConditionWalk(w, 'V', w.in.supervision, kCritSup);
  w.Ar1(kAssign, kVS);
  // With MOP.ACKREQ the fault is latched: VA is only set here, and AckStep or the step's S0 takes
  // it back. Without it VA follows the supervision condition.
  w.Bit(kU, "MOP.ACKREQ");
  w.Jump(kSPB, "ACKQ");
  w.Bit(kU, "MOP.SUP");
  w.Ar1(kU, kVS);
  w.Ar1(kAssign, kVA);
  w.Jump(kSPA, "NAKQ");
  w.Bit(kU, "MOP.SUP");
  w.Label("ACKQ");
  w.Ar1(kU, kVS);
  w.Ar1(kS, kVA);
  w.Ar1(kU, kS0);
  w.Label("NAKQ");
  w.Ar1(kR, kVA);
  w.Ar1(kU, kVA);
  w.Ar1(kFN, kVN);
  w.Ar1(kAssign, kV0);
  w.Ar1(kU, kVA);
  w.Ar1(kFP, kVP);
  w.Ar1(kAssign, kV1);
  w.Jump(kSPBN, "V0AB");
  // Fault coming: the criteria of the transitions after the step.
  w.Text("l S_IDX");
  w.TableEntry(2, l.ntts);
  w.Text("t T_START");
  w.Text("t T_TMP");
  w.Label("ATB4");
  w.TransitionRecord(2);
  w.Text("l did[ar2,p#%d.0]", kTCrit);
  w.Text("t did[ar2,p#%d.0]", kTCritFlt);
  if (w.v3) {
    w.Ar2(kUN, kTV);
    w.Ar2(kAssign, kCFIV);
  }
  w.Text("l T_TMP");
  w.TableEntry(2, l.atab);
  w.RingBack("T_START");
  w.Jump(kSPBN, "ATB4");
  w.Ar1(kU, kLA);
  // With LA set the step already stands in SERRX and must not be listed twice. The interlock part
  // asks VA for the same reason.
  w.Jump(kSPB, "V1MS");
  w.Append(w.SERRX(), "S_IDX");
  w.Op(kCLR);
  w.Label("V1MS");
  Message(w, 1, true);
  w.Ar1(kUN, kV0);
  w.Label("V0AB");
  w.Jump(kSPB, "VNXT");
  Message(w, 1, false);
  w.Text("l B#16#0");
  w.Ar1(kUN, kLA);
  // One entry in SERRX serves both kinds of error, so RER is called only when LA is clear too.
  w.Jump(kSPB, "RER");
  w.Jump(kSPA, "VNXT");
  w.Label("RER0");
  w.Nop("VEND");

  // Interlock.
  w.Text("l S_PTR2");
  if (w.v4) {
    w.Bit(kUN, "MOP.IL_PERM");
    w.Jump(kSPB, "LSTA");
    w.Text("l RETURN1");
    w.Text("l B#16#1");
    w.Text("==i");
    w.Jump(kSPBN, "LEND");
    // The table at assj consists of closed rings, so each step stands in it once and it can serve
    // as a list of all steps. Only pass 1 uses it; otherwise every step would be checked three
    // times.
    w.Text("l p#%d.0", l.assj);
  }
  w.Text("LSTA:t S_PTR");
  ConditionWalk(w, 'L', w.in.interlock, kCritLoc);
  w.Ar1(kAssign, kLS);
  w.Bit(kU, "MOP.LOCK");
  w.Ar1(kU, kX);
  w.Ar1(kUN, kLS);
  // The error needs an active step whose condition fails, so LA falls by itself when X does and
  // needs no reset on S0.
  w.Ar1(kAssign, kLA);
  w.Ar1(kU, kLA);
  w.Ar1(kFN, kLN);
  w.Ar1(kAssign, kL0);
  w.Ar1(kU, kLA);
  w.Ar1(kFP, kLP);
  w.Ar1(kAssign, kL1);
  w.Jump(kSPBN, "L0AB");
  w.Text("l did[ar1,p#%d.0]", kCritLoc);
  w.Text("t did[ar1,p#%d.0]", kCritLocErr);
  w.Ar1(kU, kVA);
  w.Jump(kSPB, "L1MS");
  w.Append(w.SERRX(), "S_IDX");
  w.Op(kCLR);
  w.Label("L1MS");
  Message(w, 0, true);
  w.Ar1(kUN, kL0);
  w.Label("L0AB");
  w.Jump(kSPB, "LNXT");
  Message(w, 0, false);
  w.Text("l B#16#1");
  w.Ar1(kUN, kVA);
  w.Jump(kSPB, "RER");
  w.Jump(kSPA, "LNXT");
  w.Label("RER1");
  w.Nop("LEND");

  // Actions.
  w.Text("SBEG:l S_PTR2");
  w.Text("t S_PTR");
  w.Text("SNXT:l S_PTR");
  w.Text("+ l#8");
  w.Text("t S_PTR");
  Prologue(w);
  auto not_zeroing = [&] {
    w.Op(kUNBr);
    w.Text("l B#16#0");
    w.Text("l RETURN1");
    w.Text("==i");
    w.Op(kClose);
    w.Bit(kUN, "MOP.OPS_ZERO");
  };
  if (w.v3) {
    // The pass over S00X, or operand zeroing: the actions see the step
    // inactive (its 16 event and state bits saved in S_INT and cleared).
    not_zeroing();
    w.Jump(kSPB, "NBSP");
    w.Text("l dib[S_PTR]");
    w.StepRecord(1);
    // The address is kept for the write-back after the network, which may change AR1 itself.
    w.Text("tar1 S_PTR3");
    w.Text("l diw[ar1,p#0.0]");
    w.Text("t S_INT");
    w.Text("l W#16#0");
    w.Text("t diw[ar1,p#0.0]");
    w.Text("NBSP:l dib[S_PTR]");
  } else {
    w.Text("l dib[S_PTR]");
  }
  // The networks S1, S2 and so on come from ActionGenerator. Unless built for the runtime machine
  // they end with a jump to SRET.
  w.Jump(kSPL, "SPL4");
  w.Jump(kSPA, "SEND");
  for (int s = 1; s < w.Steps(); ++s) w.Jump(kSPA, "S" + std::to_string(s));
  w.Nop("SPL4");
  if (w.v3) {
    w.Op(kCLR);
    w.Label("SRET");
    not_zeroing();
    w.Jump(kSPB, "SNXT");
    w.Text("l S_INT");
    w.Text("t diw[S_PTR3]");
    w.Jump(kSPA, "SNXT");
  } else {
    w.Jump(kSPA, "SNXT");
    w.Label("SRET");
  }
  w.Text("SEND:l RETURN1");
  // The jumps stand in the order of the return numbers 0 to 3 passed to DO_S above, so both places
  // must change together.
  w.Jump(kSPL, "SPL5");
  w.Jump(kSPA, "DOS0");
  w.Jump(kSPA, "DOSA");
  w.Jump(kSPA, "DOS1");
  w.Jump(kSPA, "SCUP");
  w.Nop("SPL5");
}

// 34.
void Scup(Writer& w) {
  CopyList(w, w.S0X(), w.S00X(), "CPYX", "SCUP");
  w.Text("l SAX[0]");
  w.Text("slw 3");
  // AR2 ends up on the slot behind the last entry of SAX, so the new steps overwrite the
  // terminating 0.
  w.Text("lar2 p#%d.0", w.lay.sax);
  w.Op(kAddAR2);
  w.Text("lar1 p#%d.0", w.lay.s1x + 1);
  w.Text("l S1X[0]");
  w.Jump(kSPA, "ATST");
  w.Text("ANXT:t S_IDX");
  w.Text("l dib[ar1,p#0.0]");
  w.Text("t dib[ar2,p#0.0]");
  w.Text("+ar1 p#1.0");
  w.Text("+ar2 p#1.0");
  w.Text("l S_IDX");
  w.Jump(kLOOP, "ANXT");
  w.Label("ATST");
  w.Text("l SAX[0]");
  w.Text("l S1X[0]");
  w.Op(kAddI);
  // Both counts include the extra 1, but the joined list may hold it only once: two old entries
  // and one new give 3 + 2 - 1 = 4.
  w.Text("dec 1");
  w.Text("t SAX[0]");
  w.Reset({"SQ_FLAGS.SA_BUSY", "SQ_FLAGS.SQ_BUSY"});
}

}  // namespace

// 18 to 34.
void Processing(Writer& w) {
  w.Text("SLTA:l B#16#1");
  w.Text("t SONX[0]");
  w.Text("t SOFFX[0]");
  ResetValid(w);             // 19
  ValidTransitions(w);       // 20
  TransitionConditions(w);   // 21
  Switching(w);              // 22
  Deactivation(w);           // 23
  Activation(w);             // 24
  w.CallSub(w.S1X(), 2, "SMA");  // 25
  w.Text("l B#16#1");        // 26
  w.Label("SMA2");
  // A value above 1 means that at least one transition switched, and with step skipping another
  // pass starts at SWIT. SM is reset only after this loop, so ValidTransitions refuses the way
  // back into a marked step and a closed chain of true transitions comes to an end.
  w.Text("l TSX[0]");
  w.Text("<i");
  w.Bit(kU, "MOP.SSKIP");
  w.Jump(kSPB, "SWIT");
  w.Op(kSET);                // 27
  w.WalkBegin(w.SMX(), "UNXT", "UTST");
  w.StepRecord(2);
  w.Ar2(kR, kSM);
  w.WalkEnd("UNXT", "UTST");
  if (w.v51 && w.in.save_switching) SwitchMemory(w);  // 28
  w.CallSub(w.S0X(), 2, "REO");   // 29
  w.CallSub(w.S1X(), 1, "REO", "REO2");
  w.Nop("REO1");
  w.WalkBegin(w.S1X(), "CNXT", "CTST");  // 30
  w.StepRecord(2);
  // New steps are not in SAX yet, so StepTimes has not counted them; both times have to start at
  // 0.
  w.Text("l L#0");
  w.Text("t did[ar2,p#%d.0]", kTime);
  w.Text("t did[ar2,p#%d.0]", kUndisturbed);
  w.WalkEnd("CNXT", "CTST");
  CopyList(w, w.SAX(), w.SMX(), "CPYA");  // 31
  w.Op(kSET);
  w.Bit(kS, "SQ_FLAGS.SA_BUSY");
  w.CallSub(w.SAX(), 0, "REO");
  w.Nop("REO0");
  ActiveLimit(w);            // 32
  StepPasses(w);             // 33
  Scup(w);                   // 34
}

// 36.
void ErrorSummary(Writer& w) {
  w.Op(kSET);
  w.Label("NXTQ");
  // Both flags are rebuilt from SERRX each time. S acts only at RLO 1, so a later step without the
  // error cannot clear what an earlier one has set.
  w.Bit(kR, "SQ_FLAGS.ERROR");
  w.Bit(kR, "SQ_FLAGS.FAULT");
  w.WalkBegin(w.SERRX(), "QNXT", "QTST");
  w.StepRecord(2);
  w.Ar2(kU, kLA);
  w.Bit(kS, "SQ_FLAGS.ERROR");
  w.Ar2(kU, kVA);
  w.Bit(kS, "SQ_FLAGS.FAULT");
  w.WalkEnd("QNXT", "QTST");
  w.Bit(kO, "SQ_FLAGS.ERROR");
  w.Bit(kO, "SQ_FLAGS.FAULT");
  w.Bit(kAssign, "SQ_FLAGS.ERR_FLT");
  // "=" ends the chain: the step errors join the run-time failure again.
  w.Bit(kO, "SQ_FLAGS.ERR_FLT");
  for (const char* f : {"SQ_FLAGS.NO_SNO", "SQ_FLAGS.NF_OFL", "SQ_FLAGS.SA_OFL", "SQ_FLAGS.TV_OFL"}) w.Bit(kO, f);
  if (w.v3) w.Bit(kO, "SQ_FLAGS.MSG_OFL");
  w.Bit(kAssign, "SQ_FLAGS.RT_FAIL");
}

}  // namespace tk::comp::gen::seq
