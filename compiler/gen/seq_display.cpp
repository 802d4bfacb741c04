// The sequencer body's display stepping, step selection, outputs and its
// subroutines (SMA, S1A, S0A, NRX, REO, RER, S_EA, RSX, M52, M78, ROLL).
#include <string>

#include "compiler/gen/seq_writer.h"

namespace tk::comp::gen::seq {

using namespace code;

namespace {

// The displayed step or transition one back (prev) or on, wrapping.
void StepDisplay(Writer& w, bool transition, bool prev) {
  const char* idx = transition ? "T_DISPIDX" : "S_DISPIDX";
  const char* cnt = transition ? "T_CNT" : "S_CNT";
  const std::string request = std::string("MOP.") + (transition ? "T_" : "S_") + (prev ? "PREV" : "NEXT");
  const char* end = transition ? (prev ? "TPEN" : "TNEN") : (prev ? "PEND" : "NEND");
  // The end label sits on the reset of the request below. A jump there arrives with RLO 1, so with
  // index 0 the request is dropped without any stepping.
  w.Bit(kUN, request);
  w.Jump(kSPB, end);
  w.Text("l B#16#0");
  w.Text("l %s", idx);
  w.Text("==i");
  w.Jump(kSPB, end);
  if (prev) {
    const char* wrap = transition ? "TPAX" : "SPAX";
    const char* store = transition ? "TPEX" : "SPEX";
    // 2 > index holds for index 1, which wraps to the count. With a count of 5, index 1 becomes 5
    // and index 4 becomes 3.
    w.Text("l B#16#2");
    w.Text("l %s", idx);
    w.Text(">i");
    w.Jump(kSPB, wrap);
    w.Text("dec 1");
    w.Jump(kSPA, store);
    w.Text("%s:l %s", wrap, cnt);
    w.Text("%s:t %s", store, idx);
  } else {
    const char* store = transition ? "TNEX" : "SNEX";
    // The incremented index is kept while count >= index + 1, otherwise it restarts at 1. With a
    // count of 5, 4 becomes 5 and 5 becomes 1.
    w.Text("l %s", cnt);
    w.Text("l %s", idx);
    w.Text("inc 1");
    w.Text(">=i");
    w.Jump(kSPB, store);
    w.Text("l B#16#1");
    w.Text("%s:t %s", store, idx);
  }
  if (transition) {
    // The RLO of this check decides the reset at the end. A transition that fits the mode (TV in
    // AUTO or TOP, TT in MAN or TAP) clears the request; otherwise the request stays set and the
    // next run of the body moves on by one more.
    w.TransitionRecord(1);
    w.Op(kOBr);
    w.Bit(kO, "MOP.AUTO");
    w.Bit(kO, "MOP.TOP");
    w.Ar1(kU, kTV);
    w.Op(kClose);
    w.Op(kOBr);
    w.Bit(kO, "MOP.MAN");
    w.Bit(kO, "MOP.TAP");
    w.Ar1(kU, kTT);
    w.Op(kClose);
  } else {
    // With SALL_DISP any step fits, so the jump clears the request without reading the record.
    // Otherwise the step must be active under SACT_DISP, or have LA or VA under SEF_DISP.
    w.Bit(kU, "MOP.SALL_DISP");
    w.Jump(kSPB, end);
    w.StepRecord(1);
    w.Bit(kU, "MOP.SACT_DISP");
    w.Ar1(kU, kX);
    w.Op(kO);
    w.Bit(kU, "MOP.SEF_DISP");
    w.Op(kUBr);
    w.Ar1(kO, kLA);
    w.Ar1(kO, kVA);
    w.Op(kClose);
  }
  w.Bit(kR, request);
  w.Label(end);
}

// An assignment, not a set: the output returns to 0 together with the member.
void Flag(Writer& w, const char* member, const char* output) {
  w.Bit(kU, member);
  w.Bit(kAssign, output);
}

// Standard and complex interfaces: the displayed step.
void StandardStepDisplay(Writer& w) {
  const auto& l = w.lay;
  w.Bit(kU, "MOP.SALL_DISP");
  w.Jump(kSPB, "SALL");
  // Byte 0 of a list is the index of its next free byte, that is the number of entries plus one: 1
  // means empty, more than 2 means several steps. The assignment leaves the accumulators alone, so
  // >=i compares the same pair again, now for at least one step.
  w.Text("l SAX[0]");
  w.Text("l B#16#2");
  w.Text(">i");
  w.Bit(kAssign, "S_MORE");
  w.Text(">=i");
  w.Jump(kSPB, "DISN");
  w.Text("l B#16#0");
  w.Text("t S_DISPIDX");
  w.Bit(kR, "MOP.S_PREV");
  w.Bit(kR, "MOP.S_NEXT");
  w.Jump(kSPA, "DISP");
  w.Text("DISN:l S_DISPIDX");
  w.StepRecord(1);
  // A displayed step that is still active is kept. DISX labels the later query of X, which
  // rebuilds the result for S_ACTIVE; AR1 already points to the record.
  w.Ar1(kU, kX);
  w.Jump(kSPB, "DISX");
  // While a stepping request is still searching for an active step, the jump passes over S_NO,
  // S_DISPLAY and S_ACTIVE.
  w.Bit(kO, "MOP.S_PREV");
  w.Bit(kO, "MOP.S_NEXT");
  w.Jump(kSPB, "EXIT");
  // Without a request the last entry of SAX is shown: SAX[0] = 4 gives byte 3, the third step. The
  // shift by 3 turns the byte number into a bit address.
  w.Text("l SAX[0]");
  w.Text("dec 1");
  w.Text("slw 3");
  w.Text("lar1 p#%d.0", l.sax);
  w.Op(kAddAR1);
  w.Text("l dib[ar1,p#0.0]");
  w.Text("t S_DISPIDX");
  w.Jump(kSPA, "DISP");
  w.Text("SALL:l S_CNT");
  w.Text("l B#16#1");
  w.Text(">i");
  w.Bit(kAssign, "S_MORE");
  w.Text("l S_DISPIDX");
  // A record is 32 bytes, 256 bits. The index is multiplied by 128 and added twice because +AR1
  // takes a signed 16-bit value: 128 * 256 would already be negative, while 255 * 128 = 32640
  // still fits.
  w.Text("DISP:slw 7");
  w.Text("lar1 p#%d.0", l.step_records);
  w.Op(kAddAR1);
  w.Op(kAddAR1);
  w.Ar1(kU, kX);
  w.Label("DISX");
  w.Bit(kAssign, "S_ACTIVE");
  w.Text("l diw[ar1,p#%d.0]", kSNO);
  w.Text("t S_NO");
  w.Text("t S_DISPLAY");
}

// User-defined interface: the displayed step or transition kept in its
// list, and the selected outputs of the record.
void ListDisplay(Writer& w, bool transition) {
  const auto& l = w.lay;
  const char* p = transition ? "DT_" : "DS_";
  auto lab = [&](const char* s) { return std::string(p) + s; };
  const char* idx = transition ? "T_DISPIDX" : "S_DISPIDX";
  auto record = [&](int reg) { transition ? w.TransitionRecord(reg) : w.StepRecord(reg); };
  auto fits_first = [&] {  // the first list's fit of the displayed one
    w.Text("l %s", idx);
    record(1);
    if (transition) {
      w.Ar1(kU, kTV);
    } else {
      w.Ar1(kU, kX);
    }
    w.Jump(kSPB, lab("X"));
  };
  if (transition) {
    w.Bit(kO, "MOP.MAN");
    w.Bit(kO, "MOP.TAP");
    w.Jump(kSPB, "DT_T");
    fits_first();
    w.Text("l p#%d.0", l.tvx);
    w.Jump(kSPA, "DT_0");
    w.Text("DT_T:l T_DISPIDX");
    record(1);
    w.Ar1(kU, kTT);
    w.Jump(kSPB, "DT_X");
    w.Text("l p#%d.0", l.ttx);
  } else {
    w.Bit(kU, "MOP.SALL_DISP");
    w.Jump(kSPB, "DSAL");
    w.Bit(kU, "MOP.SEF_DISP");
    w.Jump(kSPB, "DSEF");
    fits_first();
    w.Text("l p#%d.0", l.sax);
    w.Jump(kSPA, "DS_0");
    w.Text("DSEF:l S_DISPIDX");
    record(1);
    w.Ar1(kO, kVA);
    w.Ar1(kO, kLA);
    w.Jump(kSPB, "DS_X");
    w.Text("l p#%d.0", l.serrx);
    w.Jump(kSPA, "DS_0");
    // With all steps displayed no list is needed: a nonzero index is stored back unchanged and 0
    // becomes 1. TAK brings the index back to ACCU1 for the store at DS_2.
    w.Text("DSAL:l S_DISPIDX");
    w.Text("l B#16#0");
    w.Text("<>i");
    w.Op(kTAK);
    w.Jump(kSPB, "DS_2");
    w.Text("l B#16#1");
    w.Jump(kSPA, "DS_2");
  }
  // ACCU1: the list; an empty one shows index 0 and ends the stepping.
  w.Text("lar1");
  // The label goes on the lar1 above, since Label marks the statement appended last. The jumps
  // arrive with the list's address in ACCU1.
  w.Label(lab("0"));
  w.Text("l dib[ar1,p#0.0]");
  w.Text("l B#16#1");
  w.Text(">i");
  w.Jump(kSPB, lab("1"));
  w.Bit(kR, transition ? "MOP.T_PREV" : "MOP.S_PREV");
  w.Bit(kR, transition ? "MOP.T_NEXT" : "MOP.S_NEXT");
  w.Text("l B#16#0");
  w.Jump(kSPA, lab("2"));
  // Label 1 is this query. A pending request skips to Y, so index and outputs stay as they are
  // while the stepping searches; without one the last list entry becomes the displayed one.
  w.Bit(kO, transition ? "MOP.T_PREV" : "MOP.S_PREV");
  w.Label(lab("1"));
  w.Bit(kO, transition ? "MOP.T_NEXT" : "MOP.S_NEXT");
  w.Jump(kSPB, lab("Y"));
  w.Text("l dib[ar1,p#0.0]");
  w.Text("dec 1");
  w.Text("slw 3");
  w.Op(kAddAR1);
  w.Text("l dib[ar1,p#0.0]");
  w.Text("%s:t %s", lab("2").c_str(), idx);
  record(1);
  // Both ways to this point leave AR1 on the record of the displayed step or transition, and the
  // outputs below read from it.
  w.Nop(lab("X"));
  if (transition) {
    if (w.HasOutput(9)) {
      w.Text("l diw[ar1,p#%d.0]", kTNO);
      w.Text("t T_NO");
    }
    if (w.HasOutput(10)) {
      // The jump keeps TVX[0] in ACCU1; falling through replaces it with TTX[0]. Either way a
      // value above 2 means at least two entries.
      w.Text("l TVX[0]");
      w.Bit(kO, "MOP.AUTO");
      w.Bit(kO, "MOP.TOP");
      w.Jump(kSPB, "T_MO");
      w.Text("l TTX[0]");
      w.Text("T_MO:l B#16#2");
      w.Text(">i");
      w.Bit(kAssign, "T_MORE");
    }
    static constexpr int kCrit[] = {kTCrit, kTCritOld, kTCritFlt};
    for (int i = 0; i < 3; ++i) {
      if (!w.HasOutput(11 + i)) continue;
      w.Text("l did[ar1,p#%d.0]", kCrit[i]);
      w.Text("t %s", std::string(SeqOutputName(11 + i)).c_str());
    }
  } else {
    if (w.HasOutput(0)) {
      w.Text("l diw[ar1,p#%d.0]", kSNO);
      w.Text("t S_NO");
      w.Text("t S_DISPLAY");
    }
    if (w.HasOutput(1)) {
      // The three brackets share the constant 2 through the accumulators: each further load moves
      // it to ACCU2, and the TAK brings it back before SERRX[0] is loaded. Hence S_CNT is tested
      // with >= 2, but the list heads, which are one higher than their entries, with 2 <.
      w.Op(kOBr);
      w.Text("l S_CNT");
      w.Text("l B#16#2");
      w.Text(">=i");
      w.Bit(kU, "MOP.SALL_DISP");
      w.Op(kClose);
      w.Op(kOBr);
      w.Text("l SAX[0]");
      w.Text("<i");
      w.Bit(kU, "MOP.SACT_DISP");
      w.Op(kClose);
      w.Op(kOBr);
      w.Op(kTAK);
      w.Text("l SERRX[0]");
      w.Text("<i");
      w.Bit(kU, "MOP.SEF_DISP");
      w.Op(kClose);
      w.Bit(kAssign, "S_MORE");
    }
    if (w.HasOutput(2)) {
      w.Ar1(kU, kX);
      w.Bit(kAssign, "S_ACTIVE");
    }
    static constexpr int kMember[] = {kTime, kUndisturbed, kCritLoc, kCritLocErr, kCritSup};
    for (int i = 0; i < 5; ++i) {
      if (!w.HasOutput(3 + i)) continue;
      w.Text("l did[ar1,p#%d.0]", kMember[i]);
      w.Text("t %s", std::string(SeqOutputName(3 + i)).c_str());
    }
    if (w.HasOutput(8)) {
      w.Text("l diw[ar1,p#%d.0]", 1);
      w.Text("t S_STATE");
    }
  }
  w.Nop(lab("Y"));
}

void UserOutputs(Writer& w) {
  // The list display also maintains the displayed index, so it is written as soon as one output of
  // its group exists. Rows 0 to 8 belong to steps, 9 to 13 to transitions.
  bool steps = false, transitions = false;
  for (int r = 0; r <= 8; ++r) steps = steps || w.HasOutput(r);
  for (int r = 9; r <= 13; ++r) transitions = transitions || w.HasOutput(r);
  if (steps) ListDisplay(w, false);
  if (transitions) ListDisplay(w, true);
  static constexpr const char* kSource[32] = {
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
      nullptr, nullptr, nullptr, "SQ_FLAGS.ERROR", "SQ_FLAGS.FAULT", "SQ_FLAGS.ERR_FLT", nullptr,
      "MOP.HALT", "MOP.TMS_HALT", "MOP.OPS_ZERO", "MOP.LOCK", "MOP.SUP", "MOP.ACKREQ", "MOP.SSKIP",
      "MOP.SACT_DISP", "MOP.SEF_DISP", "MOP.SALL_DISP", "MOP.AUTO", "MOP.TAP", "MOP.TOP", "MOP.MAN"};
  for (int r = 14; r < 32; ++r) {
    if (!w.HasOutput(r)) continue;
    // Row 17 has no source bit: it is derived from SAX, whose head is below 2 just when no step is
    // active. The null entry in kSource must not reach Flag.
    if (r == 17) {
      w.Text("l SAX[0]");
      w.Text("l B#16#2");
      w.Text("<i");
      w.Bit(kAssign, "SQ_ISOFF");
      continue;
    }
    Flag(w, kSource[r], std::string(SeqOutputName(r)).c_str());
  }
}

// The return of a subroutine through the jump list of its callers'
// labels ("" for a position without caller: the list's end).
void Return(Writer& w, const char* number, const char* list_end, const std::vector<std::string>& labels,
            const char* first_label = nullptr) {
  // SPL jumps to the entry whose position equals the number, so the order of the labels must match
  // the numbers the callers load. A number beyond the list, or an empty position, reaches the BEA
  // that carries the list_end label and ends the block. first_label marks this load, so early
  // exits return the same way.
  w.Text("l %s", number);
  if (first_label) w.Label(first_label);
  w.Jump(kSPL, list_end);
  for (const auto& l : labels) w.Jump(kSPA, l.empty() ? std::string(list_end) : l);
  w.Op(kBEA);
  w.Label(list_end);
}

// SMA, S1A, S0A: for each step of the list at AR1 that passes `skip`,
// the bit operations and the append to `target`.
void MarkSub(Writer& w, const char* name, const List& target, const std::vector<std::string>& returns) {
  const std::string n(name);
  w.Text("%s:t RETURN1", name);
  // Closes the caller's logic chain, so that the first bit query in the loop starts a new one.
  w.Op(kCLR);
  w.Text("l dib[ar1,p#0.0]");
  w.Text("+ar1 p#1.0");
  // The entry is at the LOOP instruction, which decrements before it tests. A head of 3 therefore
  // gives two passes and an empty list, head 1, gives none; a head of 0 would wrap around.
  w.Jump(kSPA, n + "T");
  w.Text("t S_TMP");
  w.Label(n + "N");
  w.Text("l dib[ar1,p#0.0]");
  w.Text("t S_START");
  w.StepRecord(2);
  // The skip tests make a repeated entry harmless: once the bits are set, the step is not appended
  // again. S1A also passes over steps already active, S0A over steps not active. The set and reset
  // operations rely on the RLO 1 that an untaken SPB leaves.
  if (n == "SMA") {
    w.Ar2(kU, kSM);
    w.Jump(kSPB, n + "X");
    w.Ar2(kS, kSM);
  } else if (n == "S1A") {
    w.Ar2(kU, kS1);
    w.Ar2(kO, kX);
    w.Jump(kSPB, n + "X");
    w.Ar2(kS, kS1);
    w.Ar2(kS, kX);
  } else {
    w.Ar2(kUN, kX);
    w.Ar2(kO, kS0);
    w.Jump(kSPB, n + "X");
    w.Ar2(kS, kS0);
    w.Ar2(kR, kX);
  }
  w.Append(target, "S_START");
  w.Text("+ar1 p#1.0");
  w.Label(n + "X");
  w.Text("l S_TMP");
  w.Jump(kLOOP, n + "N");
  w.Label(n + "T");
  Return(w, "RETURN1", (n + "L").c_str(), returns);
}

// Expects the step number in ACCU2 and the return number in ACCU1. The index found, or 0 with
// NO_SNO set, ends up in ACCU2, because Return loads the return number on top of it.
void Nrx(Writer& w) {
  w.Text("NRX:t RETURN1");
  w.Op(kTAK);
  w.Text("t S_INT");
  w.Text("lar1 p#%d.0", w.lay.step_records + 32 + kSNO);
  w.Text("l S_CNT");
  w.Text("inc 1");
  w.Jump(kSPA, "NRXT");
  w.Text("t S_TMP");
  w.Label("NRXN");
  w.Text("l diw[ar1,p#0.0]");
  w.Text("l S_INT");
  w.Text("==i");
  w.Jump(kSPB, "NRXF");
  w.Text("+ar1 p#32.0");
  w.Text("l S_TMP");
  w.Jump(kLOOP, "NRXN");
  w.Label("NRXT");
  w.Op(kSET);
  w.Bit(kS, "SQ_FLAGS.NO_SNO");
  w.Text("l B#16#0");
  w.Jump(kSPA, "NRXR");
  // The index follows from the passes left: with S_CNT = 5, a match in the third record has S_TMP
  // = 3, and 5 + 1 - 3 = 3.
  w.Text("NRXF:l S_CNT");
  w.Text("inc 1");
  w.Text("l S_TMP");
  w.Op(kSubI);
  std::vector<std::string> ret = {"NRX0", "NRX1"};
  // For interface 253 the list ends at NRX1, so the return number 2 that StepSelection loads would
  // end the block there.
  if (w.in.fb_interface != 253) ret.push_back("NRX2");
  Return(w, "RETURN1", "NRXL", ret, "NRXR");
}

// Compacts the list at AR1 in place. AR1 reads, S_PTR3 writes and S_PTR4 keeps the head; the write
// position never passes the read position, so no unread entry is overwritten.
void Reo(Writer& w) {
  w.Text("REO:t RETURN2");
  w.Text("tar1 S_PTR4");
  w.Text("+ar1 p#1.0");
  w.Text("tar1 S_PTR3");
  w.Op(kCLR);
  w.Text("l dib[S_PTR4]");
  w.Jump(kSPA, "REOT");
  w.Text("t S_TMP");
  w.Label("REON");
  w.Text("l dib[ar1,p#0.0]");
  w.Text("t S_START");
  w.StepRecord(2);
  // The return number also selects the test: 0 goes to REK0, 1 and 3 to REK1, 2 and 4 to REK2. A
  // new caller needs an entry here as well as in the return list.
  w.Text("l RETURN2");
  w.Jump(kSPL, "REOK");
  w.Jump(kSPA, "REK0");
  w.Jump(kSPA, "REK1");
  w.Jump(kSPA, "REK2");
  w.Jump(kSPA, "REK1");
  w.Jump(kSPA, "REK2");
  w.Jump(kSPA, "REOX");
  w.Label("REOK");
  w.Ar2(kU, kS0);  // SAX: steps deactivated leave it
  w.Label("REK0");
  w.Jump(kSPB, "REOX");
  w.Jump(kSPA, "REKP");
  w.Ar2(kUN, kS1);  // S1X: steps no longer activated leave it
  w.Label("REK1");
  w.Jump(kSPB, "REOX");
  w.Jump(kSPA, "REKP");
  w.Ar2(kU, kS0);  // S0X: steps deactivated and activated again leave it
  w.Label("REK2");
  w.Ar2(kU, kS1);
  w.Jump(kSPBN, "REKP");
  // Clearing S1 here also makes a later REK1 pass over S1X drop the same step.
  w.Ar2(kR, kS0);
  w.Ar2(kR, kS1);
  w.Jump(kSPA, "REOX");
  w.Text("REKP:l S_START");
  w.Text("t dib[S_PTR3]");
  w.Text("l S_PTR3");
  w.Text("+ l#8");
  w.Text("t S_PTR3");
  w.Text("REOX:+ar1 p#1.0");
  w.Text("l S_TMP");
  w.Jump(kLOOP, "REON");
  w.Label("REOT");
  // The pointers count bits, so the difference divided by 8 is the new head. Two kept entries give
  // 24 / 8 = 3, none gives 8 / 8 = 1.
  w.Text("l S_PTR3");
  w.Text("l S_PTR4");
  w.Op(kSubD);
  w.Text("srd 3");
  w.Text("t dib[S_PTR4]");
  Return(w, "RETURN2", "REOL", {"REO0", "REO1", "REO2", "REO3", "REO4"});
}

// Removes step S_IDX from SERRX by copying the other entries forward. With entries 4, 7, 9 and
// S_IDX = 7 the list becomes 4, 9 and its head 3.
void Rer(Writer& w) {
  const auto& l = w.lay;
  w.Text("RER:t RETURN2");
  w.Text("lar1 p#%d.0", l.serrx + 1);
  w.Text("lar2 p#%d.0", l.serrx + 1);
  w.Text("l SERRX[0]");
  w.Jump(kSPA, "RERT");
  w.Text("t S_TMP");
  w.Label("RERN");
  w.Text("l dib[ar1,p#0.0]");
  w.Text("l S_IDX");
  w.Text("==i");
  // Puts the entry back into ACCU1 for the store below; the comparison result is not affected.
  w.Op(kTAK);
  w.Jump(kSPB, "RERS");
  w.Text("t dib[ar2,p#0.0]");
  w.Text("+ar2 p#1.0");
  w.Text("+ar1 p#1.0");
  w.Label("RERS");
  w.Text("l S_TMP");
  w.Jump(kLOOP, "RERN");
  w.Label("RERT");
  w.Text("tar2");
  w.Text("l p#%d.0", l.serrx);
  w.Op(kSubD);
  w.Text("srd 3");
  w.Text("t SERRX[0]");
  Return(w, "RETURN2", "RERL", {"RER0", "RER1"});
}

// Expects the event in ACCU2, the return number in ACCU1 and AR1 on the step's record. With AS_MSG
// off it returns without sending.
void M52(Writer& w) {
  w.Text("M52:t RETURN2");
  w.Op(kCLR);
  w.Bit(kUN, "SQ_FLAGS.AS_MSG");
  w.Jump(kSPB, "M52E");
  w.Op(kTAK);
  w.Text("t M_EVID");
  w.Text("l diw[ar1,p#%d.0]", kSNO);
  w.Text("t M_SNO");
  w.Call("call SFC 52", {"SQ_FLAGS.AS_SEND", "M_EVID", "M_SNO", "M_FBDB", "S_INT"});
  // Positions of an unused kind stay in the list as empty entries, so that supervision keeps the
  // numbers 2 and 3.
  const bool il = w.MessageKind(0) == 52, sv = w.MessageKind(1) == 52;
  Return(w, "RETURN2", "M52L", {il ? "M520" : "", il ? "M521" : "", sv ? "M522" : "", sv ? "M523" : ""},
         "M52E");
}

void M78(Writer& w) {
  const int il = w.MessageKind(0), sv = w.MessageKind(1);
  const bool il78 = il == 17 || il == 18, sv78 = sv == 17 || sv == 18;
  const std::vector<std::string> params = {"SQ_FLAGS.AS_SIG", "W#16#EEEE", "M_EV", "M_SNO", "S_INT"};
  w.Text("M78:t RETURN2");
  w.Op(kCLR);
  w.Bit(kUN, "SQ_FLAGS.AS_MSG");
  w.Jump(kSPB, "M78E");
  // Numbers 0 and 1 are interlock coming and going, 2 and 3 the same for supervision. The branches
  // differ in the event taken and in the record byte that holds the slot, 25 or 26.
  w.Text("l RETURN2");
  w.Jump(kSPL, "SPLH");
  w.Jump(kSPA, "IL_1");
  w.Jump(kSPA, "IL_0");
  w.Jump(kSPA, "SV_1");
  w.Jump(kSPA, "SV_0");
  w.Nop("SPLH");
  // Coming: the smallest slot from 1 that no step in SERRX holds.
  w.Text("IL_1:l p#%d.0", 25);
  w.Text("l M_EVIL");
  w.Jump(kSPA, "LV_1");
  w.Text("SV_1:l p#%d.0", 26);
  w.Text("l M_EVSV");
  w.Text("LV_1:t M_EV");
  w.Op(kTAK);
  w.Text("t T_PTR");
  w.Op(kSET);
  w.Bit(kS, "SQ_FLAGS.AS_SIG");
  w.Text("l B#16#0");
  // ACCU1 must hold the slot tried last, which is the case on both ways here. A slot above
  // MAX_SACT sets MSG_OFL and no message is sent.
  w.Text("HINC:inc 1");
  w.Text("t M_EVID");
  w.Text("l MAX_SACT");
  w.Text(">i");
  w.Bit(kS, "SQ_FLAGS.MSG_OFL");
  w.Jump(kSPB, "M78E");
  w.Text("lar2 p#%d.0", w.lay.serrx + 1);
  w.Text("l SERRX[0]");
  w.Jump(kSPA, "HTST");
  w.Text("t S_TMP");
  w.Label("HNXT");
  w.Text("l dib[ar2,p#0.0]");
  w.Text("slw 8");
  w.Text("l p#%d.0", w.lay.step_records);
  w.Op(kAddD);
  w.Text("l T_PTR");
  w.Op(kAddD);
  w.Text("t S_PTR4");
  w.Text("l dib[S_PTR4]");
  w.Text("l M_EVID");
  w.Text("==i");
  // The slots in SERRX are in no order, so each new candidate is compared with the whole list
  // again. With 1, 2 and 4 taken, the search ends at 3.
  w.Jump(kSPB, "HINC");
  w.Text("+ar2 p#1.0");
  w.Text("l S_TMP");
  w.Jump(kLOOP, "HNXT");
  w.Label("HTST");
  w.Text("tar1");
  w.Text("l T_PTR");
  w.Op(kAddD);
  w.Text("t S_PTR4");
  w.Text("l M_EVID");
  w.Text("t dib[S_PTR4]");
  // The slot goes into the event number from bit 21 up. M_EV was loaded afresh from M_EVIL or
  // M_EVSV in this call, so no earlier slot is mixed in.
  w.Text("sld 21");
  w.Text("l M_EV");
  w.Op(kOD);
  w.Text("t M_EV");
  w.Jump(kSPA, "PA78");
  // Going: the step's slot is given back.
  w.Text("IL_0:l p#%d.0", 25);
  w.Text("l M_EVIL");
  w.Jump(kSPA, "LV_0");
  w.Text("SV_0:l p#%d.0", 26);
  w.Text("l M_EVSV");
  w.Text("LV_0:t M_EV");
  w.Op(kTAK);
  w.Text("t T_PTR");
  w.Op(kSET);
  w.Bit(kR, "SQ_FLAGS.AS_SIG");
  w.Text("tar1");
  w.Text("l T_PTR");
  w.Op(kAddD);
  w.Text("t S_PTR4");
  // Slot 0 means that no coming message holds a slot, for example after an overflow, so no going
  // message is sent. Otherwise the stored slot rebuilds the event number used for coming.
  w.Text("l dib[S_PTR4]");
  w.Text("l B#16#0");
  w.Text("==i");
  w.Jump(kSPB, "M78E");
  w.Op(kTAK);
  w.Text("sld 21");
  w.Text("l M_EV");
  w.Op(kOD);
  w.Text("t M_EV");
  w.Text("l B#16#0");
  w.Text("t dib[S_PTR4]");
  w.Text("PA78:l diw[ar1,p#%d.0]", kSNO);
  w.Text("t M_SNO");
  const bool only17 = (!il78 || il == 17) && (!sv78 || sv == 17);
  const bool only18 = (!il78 || il == 18) && (!sv78 || sv == 18);
  if (only17 || only18) {
    w.Call(only17 ? "call SFC 17" : "call SFC 18", params);
  } else {
    // The shift by 2 leaves bit 1 of the return number in the condition code: 0 for interlock, 1
    // for supervision. SPP therefore jumps to SFC 18 for supervision, SPZ for interlock.
    w.Text("l RETURN2");
    w.Text("srw 2");
    w.Jump(sv == 18 ? kSPP : kSPZ, "DO18");
    w.Call("call SFC 17", params);
    w.Jump(kSPA, "M78E");
    w.Call("call SFC 18", params);
    w.Label("DO18");
  }
  Return(w, "RETURN2", "M78L",
         {il78 ? "M780" : "", il78 ? "M781" : "", sv78 ? "M782" : "", sv78 ? "M783" : ""}, "M78E");
}

// Rebuilds the sequencer's lists and bits from SAX alone. The order matters: SAX is restored
// first, the other lists are emptied, then the record bits are set again from SAX.
void Roll(Writer& w) {
  const auto& l = w.lay;
  w.Op(kSET);
  w.Label("ROLL");
  w.Bit(kUN, "SQ_FLAGS.SA_BUSY");
  w.Jump(kSPB, "SAOK");
  w.Text("lar1 p#%d.0", l.smx);
  w.Text("lar2 p#%d.0", l.sax);
  // SA_BUSY means that SAX may be half changed, so it is taken from SMX. The head serves as byte
  // count: 3 copies the head and two entries. SA_BUSY is reset only after the copy, and SMX is
  // emptied only after that.
  w.Text("l SMX[0]");
  w.Text("t S_IDX");
  w.Label("CPYM");
  w.Text("l dib[ar1,p#0.0]");
  w.Text("t dib[ar2,p#0.0]");
  w.Text("+ar1 p#1.0");
  w.Text("+ar2 p#1.0");
  w.Text("l S_IDX");
  w.Jump(kLOOP, "CPYM");
  w.Reset({"SQ_FLAGS.SA_BUSY"});
  w.Text("SAOK:l B#16#1");
  for (const char* list : {"TVX", "TTX", "TSX", "S00X", "SOFFX", "SONX", "SERRX", "SMX", "S0X", "S1X"})
    w.Text("t %s[0]", list);
  // Transition records: event bits cleared.
  w.RecordsBegin(l.addr_t0 + 16, "T_CNT", "TRES", "TRTS");
  w.Text("l B#16#0");
  w.Text("t dib[ar1,p#0.0]");
  w.RecordsEnd(16, "TRES", "TRTS");
  // Step records: event bits, X and SM cleared.
  w.Op(kSET);
  w.RecordsBegin(l.step_records + 32, "S_CNT", "SRES", "SRTS");
  w.Text("l B#16#0");
  w.Text("t dib[ar1,p#0.0]");
  w.Ar1(kR, kX);
  w.Ar1(kR, kSM);
  w.RecordsEnd(32, "SRES", "SRTS");
  // The active steps of SAX.
  w.WalkBegin(w.SAX(), "SRSA", "SRST");
  w.StepRecord(2);
  w.Ar2(kS, kX);
  w.WalkEnd("SRSA", "SRST");
  // The error list from the records.
  w.RecordsBegin(l.step_records + 32, "S_CNT", "ERST", "ENXT");
  // Inactive steps lose their LA, VA and related bits; active ones with LA or VA go back into
  // SERRX, with the index computed from the remaining count as in NRX.
  w.Ar1(kU, kX);
  w.Jump(kSPB, "ERSX");
  for (RecordBit b : {kLA, kVA, kLP, kVP, kLN, kVN}) w.Ar1(kR, b);
  w.Jump(kSPA, "ERSN");
  w.Ar1(kU, kLA);
  w.Label("ERSX");
  w.Ar1(kO, kVA);
  w.Jump(kSPBN, "ERSN");
  w.Text("l S_CNT");
  w.Text("inc 1");
  w.Text("l S_TMP");
  w.Op(kSubI);
  w.Text("t S_START");
  w.Append(w.SERRX(), "S_START");
  w.RecordsEnd(32, "ERST", "ENXT", "ERSN");
  w.Reset({"SQ_FLAGS.SQ_BUSY"});
  w.Jump(kSPA, "BACK");
}

}  // namespace

// 11, 12, 16, 17.
void DisplayPrevStep(Writer& w) { StepDisplay(w, false, true); }
void DisplayNextStep(Writer& w) { StepDisplay(w, false, false); }
void DisplayPrevTransition(Writer& w) { StepDisplay(w, true, true); }
void DisplayNextTransition(Writer& w) { StepDisplay(w, true, false); }

// 13.
void StepSelection(Writer& w) {
  // WEND labels the reset of S_SELOK, so each way out discards the selection: outside MAN, after
  // an unknown number, which leaves the displayed step alone, and after success.
  w.Bit(kON, "MOP.MAN");
  w.Bit(kON, "MOP.S_SELOK");
  w.Jump(kSPB, "WEND");
  w.Text("l S_SEL_OLD");
  w.Text("l B#16#2");
  w.Jump(kSPA, "NRX");
  w.Op(kTAK);
  w.Label("NRX2");
  w.Text("l B#16#0");
  w.Text("==i");
  w.Jump(kSPB, "WEND");
  w.Op(kTAK);
  w.Text("t S_DISPIDX");
  w.Bit(kR, "MOP.S_SELOK");
  w.Label("WEND");
}

// 37.
void Outputs(Writer& w) {
  if (w.in.fb_interface == 250) {
    UserOutputs(w);
    return;
  }
  // Interface 251 adds these five flags to the common ones. The flags come before the step
  // display, which can leave through EXIT.
  if (w.in.fb_interface == 251) {
    Flag(w, "MOP.HALT", "SQ_HALTED");
    Flag(w, "MOP.TMS_HALT", "TM_HALTED");
    Flag(w, "MOP.OPS_ZERO", "OP_ZEROED");
    Flag(w, "MOP.LOCK", "IL_ENABLED");
    Flag(w, "MOP.SUP", "SV_ENABLED");
  }
  Flag(w, "MOP.AUTO", "AUTO_ON");
  Flag(w, "MOP.TAP", "TAP_ON");
  Flag(w, "MOP.MAN", "MAN_ON");
  Flag(w, "SQ_FLAGS.ERR_FLT", "ERR_FLT");
  StandardStepDisplay(w);
}

// S_EA and RSX; in the runtime-function form the returns to the manual
// switching end the request.
void StepSwitchSubroutines(Writer& w, bool runtime) {
  if (w.in.on_off_lines > 0 || !runtime) {
    w.Text("SEIN:lar1 p#%d.0", w.lay.sonx);
    w.Jump(kSPA, "S_EA");
    w.Text("SAUS:lar1 p#%d.0", w.lay.soffx);
    // AR1 stays on the list head while AR2 moves to the free byte. With a head of 3 the step goes
    // to byte 3 and the head becomes 4; a head above MAX_SACT sets NF_OFL and the step is not
    // entered.
    w.Text("S_EA:tar1 ar2");
    w.Text("t RETURN2");
    w.Op(kTAK);
    w.Text("t S_IDX");
    w.Text("l dib[ar2,p#0.0]");
    w.Text("l MAX_SACT");
    w.Text(">i");
    w.Bit(kS, "SQ_FLAGS.NF_OFL");
    w.Jump(kSPB, "SUEL");
    w.Text("l dib[ar2,p#0.0]");
    w.Text("slw 3");
    w.Op(kAddAR2);
    w.Text("l S_IDX");
    w.Text("t dib[ar2,p#0.0]");
    w.Text("l dib[ar1,p#0.0]");
    w.Text("inc 1");
    w.Text("t dib[ar1,p#0.0]");
    // Numbers 0 and 1 belong to the manual switching, so the action lines start at 2.
    std::vector<std::string> ret = {runtime ? "SPLD" : "SERT", runtime ? "SPLD" : "SART"};
    for (int i = 0; i < w.in.on_off_lines; ++i) ret.push_back("Y" + std::to_string(i + 2));
    Return(w, "RETURN2", "SPLD", ret, "SUEL");
  }
  if (w.in.off_all_lines > 0) {
    const auto& l = w.lay;
    w.Text("RSX:t RETURN2");
    w.Op(kTAK);
    w.Text("t S_IDX");
    w.Text("lar2 p#%d.0", l.soffx + 1);
    // AR2 runs on from the first pass into the second, so SOFFX becomes SAX followed by S1X, both
    // without S_IDX. SAX 2, 5 and S1X 7 with S_IDX = 5 give 2, 7 and a head of 3.
    for (int pass = 0; pass < 2; ++pass) {
      const List list = pass == 0 ? w.SAX() : w.S1X();
      const std::string head = pass == 0 ? "RSXN" : "RS1N", test = pass == 0 ? "RSXT" : "RS1T",
                        skip = pass == 0 ? "RSXS" : "RS1S";
      w.WalkBegin(list, head, test, "S_TMP");
      w.Text("l S_IDX");
      w.Text("==i");
      w.Op(kTAK);
      w.Jump(kSPB, skip);
      w.Text("t dib[ar2,p#0.0]");
      w.Text("+ar2 p#1.0");
      w.WalkEnd(head, test, "S_TMP", skip);
    }
    w.Text("tar2");
    w.Text("l p#%d.0", l.soffx);
    w.Op(kSubD);
    w.Text("srd 3");
    w.Text("t SOFFX[0]");
    std::vector<std::string> ret;
    for (int i = 0; i < w.in.off_all_lines; ++i) ret.push_back("X" + std::to_string(i));
    Return(w, "RETURN2", "SPLE", ret);
  }
}

// 39.
void Subroutines(Writer& w) {
  // SMA, S1A, S0A and NRX keep their return number in RETURN1, the others except ROLL in RETURN2,
  // so routines sharing a variable must not be nested. Each ends in BEA or a jump, so none runs
  // into the next.
  MarkSub(w, "SMA", w.SMX(), {"SMA0", "SMA1", "SMA2"});
  MarkSub(w, "S1A", w.S1X(), {"S1A0", "S1A1"});
  MarkSub(w, "S0A", w.S0X(), {"S0A0", "S0A1", "S0A2"});
  Nrx(w);
  Reo(w);
  Rer(w);
  StepSwitchSubroutines(w, false);
  if (w.UsesM52()) M52(w);
  if (w.UsesM78()) M78(w);
  Roll(w);
}

}  // namespace tk::comp::gen::seq
