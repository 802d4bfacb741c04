// The statement helpers the fragments of the sequencer body share: record
// bits, list and table access, walks and subroutine calls (internal to the
// body's sources).
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/gen/seq_body.h"

namespace tk::comp::gen::seq {

namespace code {
constexpr int kU = 1, kUN = 2, kO = 3, kON = 4, kXor = 5, kS = 7, kR = 8, kAssign = 9, kFP = 11, kFN = 12;
constexpr int kSPA = 112, kSPB = 113, kSPZ = 115, kSPP = 116, kSPBN = 119, kLOOP = 128, kSPL = 129;
constexpr int kAddAR1 = 143, kAddAR2 = 144, kOD = 151, kUBr = 153, kUNBr = 154, kOBr = 155;
constexpr int kNEGD = 179, kAddI = 210, kSubI = 211, kAddD = 214, kSubD = 215;
constexpr int kTAK = 227, kSET = 231, kCLR = 233, kClose = 235, kSAVE = 237, kBEA = 238, kNOP0 = 239;
}  // namespace code

// A bit of a step or transition record: byte and bit from the record start.
struct RecordBit {
  int byte;
  int bit;
};
// Step record.
constexpr RecordBit kS1{0, 0}, kL1{0, 1}, kV1{0, 2}, kR1{0, 3}, kA1{0, 4}, kS0{0, 5}, kL0{0, 6}, kV0{0, 7};
constexpr RecordBit kX{1, 0}, kLA{1, 1}, kVA{1, 2}, kLS{1, 6}, kVS{1, 7};
constexpr RecordBit kSM{24, 0}, kLP{24, 1}, kLN{24, 2}, kVP{24, 3}, kVN{24, 4};
// Transition record.
constexpr RecordBit kTV{0, 0}, kTT{0, 1}, kTS{0, 2}, kCFIV{0, 3};
// Word and double-word members of the records.
constexpr int kSNO = 2, kTime = 4, kUndisturbed = 8, kCritLoc = 12, kCritLocErr = 16, kCritSup = 20;
constexpr int kTNO = 2, kTCrit = 4, kTCritOld = 8, kTCritFlt = 12;

// A work list or topology table: its item name and byte offset.
struct List {
  const char* name;
  int addr;
};

class Writer {
 public:
  Writer(const SeqInput& in, SeqSink& sink);

  const SeqInput& in;
  const layout::Layout& lay;
  bool v3, v4, v50, v51;

  // Statements.
  void Text(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Op(int c) { sink_.Op(c); }
  void Bit(int c, std::string_view name) { sink_.Bit(c, name); }
  void Ar1(int c, RecordBit b) { sink_.IndirectBit(c, 1, b.byte, b.bit); }
  void Ar2(int c, RecordBit b) { sink_.IndirectBit(c, 2, b.byte, b.bit); }
  void Local(int c, std::string_view name) { sink_.LocalBit(c, name); }
  void Jump(int c, std::string_view label) { sink_.Jump(c, label); }
  void Label(std::string_view label) { sink_.Label(label); }
  void Call(std::string_view text, const std::vector<std::string>& params) { sink_.Call(text, params); }
  // NOP 0 carrying a label.
  void Nop(std::string_view label);
  // SET; R <name> for each name.
  void Reset(std::initializer_list<std::string_view> names);

  // ACCU1 holds a step (transition) index: AR<reg> := its record.
  void StepRecord(int reg);
  void TransitionRecord(int reg);
  // ACCU1 holds an index: ACCU1 := byte `index` of the table at `addr`
  // (through AR<reg>).
  void TableEntry(int reg, int addr);
  // Appends the byte item `value` (a static's name) to the list through AR2.
  void Append(const List& list, std::string_view value);
  // Writes 0 behind the last entry of the list through AR<reg>.
  void Terminate(const List& list, int reg);
  // Compares the ring successor in ACCU1 with the static `start`; leaves
  // the successor in ACCU1 and RLO = "back at the start".
  void RingBack(std::string_view start);
  // A walk over the entries of a list with AR1 as entry pointer and the
  // counter in `counter`: Begin leaves the entry's index in ACCU1.
  void WalkBegin(const List& list, std::string_view head, std::string_view test,
                 std::string_view counter = "S_IDX");
  void WalkEnd(std::string_view head, std::string_view test, std::string_view counter = "S_IDX",
               std::string_view next = {});
  // A walk over the records 1..count (count a BYTE item; AR1 at record 1,
  // `size` bytes apart).
  void RecordsBegin(int first_record, const char* count, std::string_view head, std::string_view test);
  void RecordsEnd(int size, std::string_view head, std::string_view test, std::string_view next = {});
  // Subroutine call: lar1 p#<list>.0; l B#16#<ret>; SPA <sub>.
  void CallSub(const List& list, int ret, std::string_view sub, std::string_view first_label = {});

  // The lists.
  List TVX() const { return {"TVX", lay.tvx}; }
  List TTX() const { return {"TTX", lay.ttx}; }
  List TSX() const { return {"TSX", lay.tsx}; }
  List S00X() const { return {"S00X", lay.s00x}; }
  List SOFFX() const { return {"SOFFX", lay.soffx}; }
  List SONX() const { return {"SONX", lay.sonx}; }
  List SAX() const { return {"SAX", lay.sax}; }
  List SERRX() const { return {"SERRX", lay.serrx}; }
  List SMX() const { return {"SMX", lay.smx}; }
  List S0X() const { return {"S0X", lay.s0x}; }
  List S1X() const { return {"S1X", lay.s1x}; }
  List SINI() const { return {"SINI", lay.sini}; }

  // Interface queries.
  bool HasInput(int row) const;
  bool HasOutput(int row) const;
  // Message kinds of the interlock error (0) and the supervision fault (1):
  // 0 none, 52 user messages, 17 acknowledgeable, 18 without acknowledgement.
  int MessageKind(int which) const;
  bool UsesM52() const { return MessageKind(0) == 52 || MessageKind(1) == 52; }
  bool UsesM78() const;
  int Steps() const { return static_cast<int>(in.step_numbers.size()); }        // S
  int Transitions() const { return static_cast<int>(in.transition_numbers.size()); }  // T
  bool Renumbering() const;

 private:
  SeqSink& sink_;
};

// The fragments.
void CycleEntry(Writer& w);
void ModeInputs(Writer& w);
void TimeBase(Writer& w);
void PermanentBefore(Writer& w);
void StepTimes(Writer& w);
void CycleStart(Writer& w);
void OffFragment(Writer& w);
void InitFragment(Writer& w);
void Acknowledge(Writer& w);
void AcknowledgeDisplayed(Writer& w);
void DisplayPrevStep(Writer& w);
void DisplayNextStep(Writer& w);
void StepSelection(Writer& w);
void ManualOn(Writer& w);
void ManualOff(Writer& w);
void DisplayPrevTransition(Writer& w);
void DisplayNextTransition(Writer& w);
void Processing(Writer& w);       // 18 to 34
void PermanentAfter(Writer& w);
void ErrorSummary(Writer& w);
void Outputs(Writer& w);
void Exit(Writer& w);
void Subroutines(Writer& w);
void FirstCycle(Writer& w);
void Renumber(Writer& w, std::string_view first_label);
// Runtime-function forms of S_EA and RSX.
void StepSwitchSubroutines(Writer& w, bool runtime);

}  // namespace tk::comp::gen::seq
