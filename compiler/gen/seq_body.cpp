// The sequencer body: variants, the order of its fragments, the cycle frame,
// the operating-mode inputs, the time base and the runtime-function
// dispatcher; the listing sink and the emitter sink.
#include "compiler/gen/seq_body.h"

#include <algorithm>
#include <cstdio>

#include "compiler/frame/message_numbers.h"
#include "compiler/frame/options.h"
#include "compiler/gen/cond_net_lines.h"
#include "compiler/gen/emitter.h"
#include "compiler/gen/gen_context.h"
#include "compiler/gen/seq_writer.h"

namespace tk::comp::gen {

namespace {

// The position is the parameter row: HasInput, the edge names in ModeInputs and the bits of the
// input mask follow the same order, so a name cannot be moved alone.
constexpr const char* kInputNames[29] = {
    "OFF_SQ",    "INIT_SQ",  "ACK_EF",    "REG_EF",  "ACK_S",   "REG_S",   "HALT_SQ", "HALT_TM",
    "ZERO_OP",   "EN_IL",    "EN_SV",     "EN_ACKREQ", "EN_SSKIP", "DISP_SACT", "DISP_SEF", "DISP_SALL",
    "S_PREV",    "S_NEXT",   "SW_AUTO",   "SW_TAP",  "SW_TOP",  "SW_MAN",  "S_SEL",   "S_SELOK",
    "S_ON",      "S_OFF",    "T_PREV",    "T_NEXT",  "T_PUSH"};
constexpr const char* kOutputNames[32] = {
    "S_NO",      "S_MORE",     "S_ACTIVE",   "S_TIME",     "S_TIMEOK",  "S_CRITLOC",     "S_CRITLOCERR",
    "S_CRITSUP", "S_STATE",    "T_NO",       "T_MORE",     "T_CRIT",    "T_CRITOLD",     "T_CRITFLT",
    "ERROR",     "FAULT",      "ERR_FLT",    "SQ_ISOFF",   "SQ_HALTED", "TM_HALTED",     "OP_ZEROED",
    "IL_ENABLED", "SV_ENABLED", "ACKREQ_ENABLED", "SSKIP_ENABLED", "SACT_DISP", "SEF_DISP", "SALL_DISP",
    "AUTO_ON",   "TAP_ON",     "TOP_ON",     "MAN_ON"};

// Standard parameter rows of the fixed interfaces.
constexpr int kIn253[] = {1};
constexpr int kIn252[] = {0, 1, 2, 16, 17, 18, 19, 21, 22, 24, 25, 28};
constexpr int kIn251[] = {0, 1, 2, 6, 7, 8, 9, 10, 16, 17, 18, 19, 21, 22, 24, 25, 28};
constexpr int kOut252[] = {0, 1, 2, 16, 28, 29, 31};
constexpr int kOut251[] = {0, 1, 2, 16, 18, 19, 20, 21, 22, 28, 29, 31};

template <size_t N>
bool Contains(const int (&rows)[N], int row) {
  for (int r : rows)
    if (r == row) return true;
  return false;
}

struct Mnemonic {
  int code;
  const char* text;
};
constexpr Mnemonic kMnemonics[] = {
    {1, "U"},      {2, "UN"},     {3, "O"},      {4, "ON"},     {5, "X"},      {7, "S"},     {8, "R"},
    {9, "="},      {11, "FP"},    {12, "FN"},    {112, "SPA"},  {113, "SPB"},  {115, "SPZ"}, {116, "SPP"},
    {119, "SPBN"}, {128, "LOOP"}, {129, "SPL"},  {143, "+AR1"}, {144, "+AR2"}, {151, "OD"},  {153, "U("},
    {154, "UN("},  {155, "O("},   {179, "NEGD"}, {210, "+I"},   {211, "-I"},   {214, "+D"},  {215, "-D"},
    {216, "*D"},   {227, "TAK"},  {231, "SET"},  {233, "CLR"},  {235, ")"},    {237, "SAVE"}, {238, "BEA"},
    {239, "NOP 0"}, {240, "NOP 1"}};

// The compile's emitter as the body's sink.
class EmitterSink : public SeqSink {
 public:
  explicit EmitterSink(StatementEmitter& e) : e_(e) {}
  void Text(std::string_view text) override { e_.Text(text); }
  void Call(std::string_view text, const std::vector<std::string>& params) override {
    e_.Call(text, {});
    for (size_t i = 0; i < params.size(); ++i) e_.CallParam(static_cast<uint32_t>(i + 1), params[i]);
  }
  void Op(int code) override { e_.Op(code); }
  void Bit(int code, std::string_view name) override { e_.Bit(code, name); }
  void LocalBit(int code, std::string_view name) override { e_.LocalBit(code, name); }
  void IndirectBit(int code, int reg, int byte, int bit) override { e_.IndirectBit(code, reg, byte, bit); }
  void Jump(int code, std::string_view label) override { e_.Jump(code, label); }
  void Label(std::string_view label) override { e_.Label(label); }

 private:
  StatementEmitter& e_;
};

}  // namespace

std::string_view SeqInputName(int row) { return row >= 0 && row < 29 ? kInputNames[row] : ""; }
std::string_view SeqOutputName(int row) { return row >= 0 && row < 32 ? kOutputNames[row] : ""; }

std::string_view SeqMnemonic(int code) {
  for (const auto& m : kMnemonics)
    if (m.code == code) return m.text;
  return {};
}

// ---- listing -------------------------------------------------------------------

void SeqListing::Add(std::string line) {
  statements_.push_back(line);
  lines_.push_back(std::move(line));
}
void SeqListing::Text(std::string_view text) {
  std::string t(text);
  // Some texts bring their label along. In ZAUS:l B#16#0 the colon at 4 comes before the first #,
  // so ZAUS is noted; a colon behind # or [ belongs to an operand.
  if (size_t colon = t.find(':'); colon != std::string::npos && colon <= 8 && t.find('#') > colon &&
                                  t.find('[') > colon)
    labels_.push_back(t.substr(0, colon));
  Add(std::move(t));
}
void SeqListing::Call(std::string_view text, const std::vector<std::string>& params) {
  std::string line(text);
  line += " (";
  for (size_t i = 0; i < params.size(); ++i) line += (i ? ", " : "") + params[i];
  line += ")";
  Add(std::move(line));
}
void SeqListing::Op(int code) { Add(std::string(SeqMnemonic(code))); }
void SeqListing::Bit(int code, std::string_view name) { Add(std::string(SeqMnemonic(code)) + " " + std::string(name)); }
void SeqListing::LocalBit(int code, std::string_view name) {
  Add(std::string(SeqMnemonic(code)) + " " + std::string(name));
}
void SeqListing::IndirectBit(int code, int reg, int byte, int bit) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s [AR%d,P#%d.%d]", std::string(SeqMnemonic(code)).c_str(), reg, byte, bit);
  Add(buf);
}
void SeqListing::Jump(int code, std::string_view label) {
  Add(std::string(SeqMnemonic(code)) + " " + std::string(label));
}
void SeqListing::Label(std::string_view label) {
  // A label marks the statement written last, not the next one, which is why the writer puts out a
  // statement first and its label after it. Before the first statement there is no line to mark.
  labels_.emplace_back(label);
  if (lines_.empty()) return;
  lines_.back() = std::string(label) + ": " + statements_.back();
}

namespace seq {

// ---- the writer ----------------------------------------------------------------

Writer::Writer(const SeqInput& i, SeqSink& sink)
    : in(i), lay(i.layout), v3(i.level.v3), v4(i.level.v4), v50(i.level.v50), v51(i.level.v51), sink_(sink) {}

void Writer::Text(const char* format, ...) {
  char buf[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  sink_.Text(buf);
}

void Writer::Nop(std::string_view label) {
  // Gives a label a statement of its own where the code behind it comes from another fragment.
  Op(code::kNOP0);
  Label(label);
}

void Writer::Reset(std::initializer_list<std::string_view> names) {
  // R acts only while the result of logic operation is 1, so SET comes first; R leaves it
  // unchanged for the next name.
  Op(code::kSET);
  for (auto n : names) Bit(code::kR, n);
}

void Writer::StepRecord(int reg) {
  // Expects the step index in accumulator 1. The shift by 7 gives units of 16 bytes, and adding
  // them twice gives the 32 bytes of a step record: index 3 is 384 bits or 48 bytes, twice that is
  // 96. A single shift by 8 would leave the signed 16-bit range of +AR1 at index 128.
  Text("slw 7");
  Text("lar%d p#%d.0", reg, lay.step_records);
  Op(reg == 1 ? code::kAddAR1 : code::kAddAR2);
  Op(reg == 1 ? code::kAddAR1 : code::kAddAR2);
}

void Writer::TransitionRecord(int reg) {
  Text("slw 7");
  Text("lar%d p#%d.0", reg, lay.addr_t0);
  Op(reg == 1 ? code::kAddAR1 : code::kAddAR2);
}

void Writer::TableEntry(int reg, int addr) {
  // Entries are single bytes: index 5 becomes 40 bits, which is P#5.0. The entry is left in
  // accumulator 1.
  Text("slw 3");
  Text("lar%d p#%d.0", reg, addr);
  Op(reg == 1 ? code::kAddAR1 : code::kAddAR2);
  Text("l dib[ar%d,p#0.0]", reg);
}

void Writer::Append(const List& list, std::string_view value) {
  // Element 0 of a list holds the index of the next free entry, so an empty list has 1 there. The
  // value is stored first, then the index moves on: 1 stores at addr + 1 and leaves 2.
  Text("l %s[0]", list.name);
  Text("slw 3");
  Text("lar2 p#%d.0", list.addr);
  Op(code::kAddAR2);
  Text("l %.*s", static_cast<int>(value.size()), value.data());
  Text("t dib[ar2,p#0.0]");
  Text("l %s[0]", list.name);
  Text("inc 1");
  Text("t %s[0]", list.name);
}

void Writer::Terminate(const List& list, int reg) {
  // Puts a zero behind the last entry without counting it: with 3 in element 0, entries 1 and 2
  // stay and byte 3 becomes 0.
  Text("l %s[0]", list.name);
  Text("slw 3");
  Text("lar%d p#%d.0", reg, list.addr);
  Op(reg == 1 ? code::kAddAR1 : code::kAddAR2);
  Text("l B#16#0");
  Text("t dib[ar%d,p#0.0]", reg);
}

void Writer::RingBack(std::string_view start) {
  // Compares the value in accumulator 1 with start, then swaps it back in. TAK does not touch the
  // result of the comparison, so a jump can follow with the value still at hand.
  Text("l %.*s", static_cast<int>(start.size()), start.data());
  Text("==i");
  Op(code::kTAK);
}

void Writer::WalkBegin(const List& list, std::string_view head, std::string_view test, std::string_view counter) {
  // The jump goes to the LOOP in WalkEnd, which counts down before the first pass. With 3 in
  // element 0 the body runs twice, for entries 1 and 2; with 1 it does not run. A 0 would wrap, so
  // element 0 must be at least 1. The counter is stored because the body needs the accumulators.
  Text("lar1 p#%d.0", list.addr + 1);
  Text("l %s[0]", list.name);
  Jump(code::kSPA, test);
  Text("t %.*s", static_cast<int>(counter.size()), counter.data());
  Label(head);
  Text("l dib[ar1,p#0.0]");
}

void Writer::WalkEnd(std::string_view head, std::string_view test, std::string_view counter, std::string_view next) {
  Text("+ar1 p#1.0");
  if (!next.empty()) Label(next);
  Text("l %.*s", static_cast<int>(counter.size()), counter.data());
  Jump(code::kLOOP, head);
  Label(test);
}

void Writer::RecordsBegin(int first_record, const char* count, std::string_view head, std::string_view test) {
  // Here the count is the true number of records, so INC adds the one that the leading LOOP takes
  // off: 2 records give 3 and then two passes, 0 gives none. S_TMP holds the counter, so these
  // loops cannot be nested.
  Text("lar1 p#%d.0", first_record);
  Text("l %s", count);
  Text("inc 1");
  Jump(code::kSPA, test);
  Text("t S_TMP");
  Label(head);
}

void Writer::RecordsEnd(int size, std::string_view head, std::string_view test, std::string_view next) {
  Text("+ar1 p#%d.0", size);
  if (!next.empty()) Label(next);
  Text("l S_TMP");
  Jump(code::kLOOP, head);
  Label(test);
}

void Writer::CallSub(const List& list, int ret, std::string_view sub, std::string_view first_label) {
  // The return number travels in accumulator 1 and the list start in AR1. first_label marks the
  // LAR1, so a jump to it sets up both.
  Text("lar1 p#%d.0", list.addr);
  if (!first_label.empty()) Label(first_label);
  Text("l B#16#%d", ret);
  Jump(code::kSPA, sub);
}

bool Writer::HasInput(int row) const {
  switch (in.fb_interface) {
    case 253: return Contains(kIn253, row);
    case 252: return Contains(kIn252, row);
    case 251: return Contains(kIn251, row);
    case 250: return row >= 0 && row < 29 && in.inputs[static_cast<size_t>(row)];
    default: return false;
  }
}

bool Writer::HasOutput(int row) const {
  switch (in.fb_interface) {
    case 252: return Contains(kOut252, row);
    case 251: return Contains(kOut251, row);
    case 250: return row >= 0 && row < 32 && in.outputs[static_cast<size_t>(row)];
    default: return false;
  }
}

int Writer::MessageKind(int which) const {
  int32_t bits = MessageUseToBits(in.message_use);
  int32_t b = which == 0 ? bits & 0xFF : (bits >> 8) & 0xFF;
  // The lowest set bit wins. With bits 0x0406, which 0 sees 0x06 and gives 17, while 1 sees 0x04
  // and gives 18.
  if (b & 0x01) return 52;
  if (b & 0x02) return 17;
  if (b & 0x04) return 18;
  return 0;
}

// The alarm forms keep their slots and message numbers in statics of
// level 3; below it the block has no alarm messages.
bool Writer::UsesM78() const {
  if (!v3) return false;
  int a = MessageKind(0), b = MessageKind(1);
  return a == 17 || a == 18 || b == 17 || b == 18;
}

bool Writer::Renumbering() const {
  // The comparison starts at index 1. Numbers {0, 1, 2, 5} need renumbering, because index 3
  // carries 5.
  if (in.ssb != 261 && in.ssb != 263) return false;
  for (size_t i = 1; i < in.step_numbers.size(); ++i)
    if (in.step_numbers[i] != static_cast<int32_t>(i)) return true;
  for (size_t i = 1; i < in.transition_numbers.size(); ++i)
    if (in.transition_numbers[i] != static_cast<int32_t>(i)) return true;
  return false;
}

// ---- the cycle frame -------------------------------------------------------------

void CycleEntry(Writer& w) {
  // Saved because the writer's helpers overwrite AR2; Exit loads it back.
  w.Text("tar2 C_AR2");
  // CLR closes any open logic string, so UN starts a new one. While CYC_OP is not set the jump
  // runs FirstCycle, which comes back at CYCN, the query of SQ_BUSY.
  w.Op(code::kCLR);
  w.Bit(code::kUN, "SQ_FLAGS.CYC_OP");
  w.Jump(code::kSPB, "CYC0");
  w.Bit(code::kU, "SQ_FLAGS.SQ_BUSY");
  w.Label("CYCN");
  w.Jump(code::kSPB, "ROLL");
  w.Nop("BACK");
}

void Exit(Writer& w) {
  // SET carries the EXIT label. SAVE then copies the inverted RT_FAIL into the BR bit, which the
  // caller sees as ENO, and BEA keeps the run out of the subroutines that follow.
  w.Op(code::kSET);
  w.Label("EXIT");
  w.Bit(code::kUN, "SQ_FLAGS.RT_FAIL");
  w.Op(code::kSAVE);
  w.Text("lar2 C_AR2");
  w.Op(code::kBEA);
}

void Renumber(Writer& w, std::string_view first_label) {
  // The label goes onto the first load, so with no differing number it would not be set;
  // RuntimeBody therefore asks Renumbering first. Step numbers {0, 1, 5} give l 5 and t
  // TqS[2].SNO.
  bool first = true;
  auto label = [&] {
    if (first && !first_label.empty()) w.Label(first_label);
    first = false;
  };
  for (size_t i = 1; i < w.in.step_numbers.size(); ++i) {
    if (w.in.step_numbers[i] == static_cast<int32_t>(i)) continue;
    w.Text("l %d", w.in.step_numbers[i]);
    label();
    w.Text("t TqS[%zu].SNO", i);
  }
  for (size_t i = 1; i < w.in.transition_numbers.size(); ++i) {
    if (w.in.transition_numbers[i] == static_cast<int32_t>(i)) continue;
    w.Text("l %d", w.in.transition_numbers[i]);
    label();
    w.Text("t TqT[%zu].TNO", i);
  }
}

void FirstCycle(Writer& w) {
  // Adds the instance data block's number to what M_FBDB holds. CYC_OP, set at the end, keeps this
  // from running again and adding it twice.
  w.Text("CYC0:l M_FBDB");
  w.Text("l DINO");
  w.Op(code::kAddD);
  w.Text("t M_FBDB");
  w.Call("call SFC 64", {"TICKS.OLD"});
  if (w.in.ssb == 261 || w.in.ssb == 263) {
    // Every record gets its index as number (steps with LS, transitions
    // with CF_IV set), then the numbers that differ from the index.
    auto number = [&](bool steps) {
      const auto& numbers = steps ? w.in.step_numbers : w.in.transition_numbers;
      const int size = steps ? 32 : 16;
      const char* loop = steps ? "NX_S" : "NX_T";
      w.Text("l 1");
      w.Text("l %s", steps ? "S_CNT" : "T_CNT");
      // Record 0 is passed over. The accumulators hold the index and the remaining count, and TAK
      // swaps them: with S_CNT 2, record 1 gets 1, record 2 gets 2, and LOOP ends at 0. The count
      // is tested after the pass, so it must be at least 1.
      w.Text("lar1 p#%d.0", (steps ? w.lay.step_records : w.lay.addr_t0) + size);
      w.Op(code::kTAK);
      w.Label(loop);
      w.Text("t diw[ar1,p#%d.0]", steps ? kSNO : kTNO);
      w.Ar1(code::kS, steps ? kLS : kCFIV);
      w.Text("+ar1 p#%d.0", size);
      w.Text("inc 1");
      w.Op(code::kTAK);
      w.Jump(code::kLOOP, loop);
      for (size_t i = 1; i < numbers.size(); ++i) {
        if (numbers[i] == static_cast<int32_t>(i)) continue;
        w.Text("l %d", numbers[i]);
        w.Text(steps ? "t TqS[%zu].SNO" : "t TqT[%zu].TNO", i);
      }
    };
    // The S in both loops needs a result of 1, and nothing in them changes it.
    w.Op(code::kSET);
    number(true);
    number(false);
  }
  // Needed again, as at other levels the numbering and its SET are left out.
  w.Op(code::kSET);
  w.Bit(code::kS, "SQ_FLAGS.CYC_OP");
  w.Jump(code::kSPA, "CYCN");
}

// ---- operating-mode inputs -------------------------------------------------------

namespace {

// Resets of the display requests after a switch of the operating mode, and
// the display mode of a block without display inputs.
void AfterSwitch(Writer& w, bool manual) {
  w.Bit(code::kR, "MOP.S_PREV");
  w.Bit(code::kR, "MOP.S_NEXT");
  if (w.v50) {
    w.Bit(code::kR, "MOP.T_PREV");
    w.Bit(code::kR, "MOP.T_NEXT");
  }
  if (w.HasInput(13) || w.HasInput(14) || w.HasInput(15)) return;
  w.Bit(manual ? code::kR : code::kS, "MOP.SACT_DISP");
  w.Bit(code::kR, "MOP.SEF_DISP");
  w.Bit(manual ? code::kS : code::kR, "MOP.SALL_DISP");
}

void Switch(Writer& w, const char* on) {
  static constexpr const char* kModes[] = {"AUTO", "TAP", "TOP", "MAN"};
  // S and R leave the result of logic operation as it is, so one edge sets the chosen mode, resets
  // the other three and also drives the resets in AfterSwitch. Without an edge nothing changes.
  for (const char* m : kModes) w.Bit(std::string_view(m) == on ? code::kS : code::kR, std::string("MOP.") + m);
  AfterSwitch(w, std::string_view(on) == "MAN");
}

void Display(Writer& w, const char* on) {
  static constexpr const char* kModes[] = {"SACT_DISP", "SEF_DISP", "SALL_DISP"};
  for (const char* m : kModes) w.Bit(std::string_view(m) == on ? code::kS : code::kR, std::string("MOP.") + m);
  w.Bit(code::kR, "MOP.S_PREV");
  w.Bit(code::kR, "MOP.S_NEXT");
}

void Toggle(Writer& w, const char* member) {
  std::string m = std::string("MOP.") + member;
  // The edge result is XORed with the bit: 0 writes the bit back unchanged, 1 inverts it, so each
  // rising edge switches over once.
  w.Bit(code::kXor, m);
  w.Bit(code::kAssign, m);
}

}  // namespace

void ModeInputs(Writer& w) {
  // Edge member of MOPEDGE per input row; the same member of MOP.
  static constexpr const char* kEdge[29] = {
      "OFF",      "INIT",      "ACK",      "REG",       "ACK_S",  "REG_S",  "HALT", "TMS_HALT",
      "OPS_ZERO", "LOCK",      "SUP",      "ACKREQ",    "SSKIP",  "SACT_DISP", "SEF_DISP", "SALL_DISP",
      "S_PREV",   "S_NEXT",    "AUTO",     "TAP",       "TOP",    "MAN",    nullptr, "S_SELOK",
      "S_ON",     "S_OFF",     "T_PREV",   "T_NEXT",    "T_PUSH"};
  for (int row = 0; row < 29; ++row) {
    if (!w.HasInput(row)) continue;
    if (row == 22) {  // S_SEL: a step number, no edge
      // With an S_SELOK input the number is only stored, and the edge of that input, handled in
      // the next row, confirms it. Without one a changed number confirms itself: 4 before and 7
      // now sets MOP.S_SELOK, while the next cycle compares 7 with 7 and does nothing.
      if (w.HasInput(23)) {
        w.Text("l S_SEL");
        w.Text("t S_SEL_OLD");
      } else {
        w.Text("l S_SEL_OLD");
        w.Text("l S_SEL");
        w.Text("t S_SEL_OLD");
        w.Text("<>i");
        w.Bit(code::kS, "MOP.S_SELOK");
      }
      continue;
    }
    w.Bit(code::kU, SeqInputName(row));
    w.Bit(code::kFP, std::string("MOPEDGE.") + kEdge[row]);
    switch (row) {
      case 6: case 7: case 8: case 9: case 10: case 11: case 12: Toggle(w, kEdge[row]); break;
      case 13: case 14: case 15: Display(w, kEdge[row]); break;
      case 18: case 19: case 20: case 21: Switch(w, kEdge[row]); break;
      default: w.Bit(code::kS, std::string("MOP.") + kEdge[row]); break;
    }
  }
}

void TimeBase(Writer& w) {
  w.Call("call SFC 64", {"TICKS.NEW"});
  w.Bit(code::kU, "MOP.TMS_HALT");
  w.Jump(code::kSPB, "ZAUS");
  w.Text("l TICKS.NEW");
  w.Text("l TICKS.OLD");
  w.Op(code::kSubD);
  w.Text("t TICKS.DELTA");
  // Keeps only differences from 0 to 4095. 1020 - 1000 = 20 shifts to 0 and passes; 5000 shifts to
  // 1 and falls into ZAUS, which stores 0. So does a negative difference, as SRD fills with zeros.
  // NEGD is there for the condition codes: SPZ needs those of the value, while SRD sets them from
  // the last bit shifted out.
  w.Text("srd 12");
  w.Op(code::kNEGD);
  w.Jump(code::kSPZ, "ZEIN");
  w.Text("ZAUS:l B#16#0");
  w.Text("t TICKS.DELTA");
  // Reached on all paths, also while the time is halted, so a halt does not come back later as one
  // large difference.
  w.Text("ZEIN:l TICKS.NEW");
  w.Text("t TICKS.OLD");
}

void PermanentBefore(Writer& w) {
  if (w.v4) {
    w.Bit(code::kUN, "MOP.ILP_MAN");
    w.Jump(code::kSPB, "NPIL");
    w.Bit(code::kU, "MOP.MAN");
    w.Bit(code::kAssign, "MOP.IL_PERM");
    w.Nop("NPIL");
  }
  if (w.in.permanent_before) {
    // The permanent networks come back at PREX, which marks the CLR. The jump is written only when
    // such networks exist, since otherwise no PREY label would.
    w.Jump(code::kSPA, "PREY");
    w.Op(code::kCLR);
    w.Label("PREX");
  }
}

void PermanentAfter(Writer& w) {
  if (!w.in.permanent_after) return;
  w.Jump(code::kSPA, "POSY");
  w.Op(code::kCLR);
  w.Label("POSX");
}

// ---- the runtime-function variant --------------------------------------------------

namespace {

void RuntimeBody(Writer& w) {
  const bool reduced = w.in.ssb == 265 || w.in.ssb == 266;
  // The two command bytes lie at 30 and 31 of step record 0, or at its start when the records are
  // reduced.
  const int command = w.lay.step_records + (reduced ? 0 : 30);
  const bool sup = std::any_of(w.in.supervision.begin(), w.in.supervision.end(), [](bool b) { return b; });
  const bool il = std::any_of(w.in.interlock.begin(), w.in.interlock.end(), [](bool b) { return b; });
  const bool renumber = !reduced && w.Renumbering();
  // M labels in the order of use.
  int next = 1;
  const std::string m_sup = sup ? "M" + std::to_string(next++) : "";
  const std::string m_il = il ? "M" + std::to_string(next++) : "";
  const std::string m_act = "M" + std::to_string(next++);
  const std::string m_last = "M" + std::to_string(next++);

  // The first byte chooses the entry and is cleared at once, so a call without a new command lands
  // in entry 0, USER. The second byte, the index, waits in accumulator 2 for the TAK of the index
  // lists.
  w.Text("l dib%d", command);
  w.Text("l B#16#0");
  w.Text("t dib%d", command);
  w.Op(code::kTAK);
  w.Text("l dib%d", command + 1);
  w.Op(code::kTAK);
  // SPL counts from 0, so the position is the command: 0 USER, 1 before, 2 transitions, 3
  // supervision, 4 interlock, 5 actions, 6 after. What does not exist still needs its jump, to
  // TqBE, or the later commands would shift.
  w.Jump(code::kSPL, "TqBE");
  w.Jump(code::kSPA, "USER");
  w.Jump(code::kSPA, w.in.permanent_before ? "PREY" : "TqBE");
  w.Jump(code::kSPA, "T");
  w.Jump(code::kSPA, sup ? m_sup : "TqBE");
  w.Jump(code::kSPA, il ? m_il : "TqBE");
  w.Jump(code::kSPA, m_act);
  w.Jump(code::kSPA, w.in.permanent_after ? "POSY" : "TqBE");
  if (!reduced) w.Jump(code::kSPA, renumber ? m_last : "TqBE");
  w.Op(code::kBEA);
  w.Label("TqBE");

  StepSwitchSubroutines(w, true);

  w.Text("lar1 p#%d.0", w.lay.s_display);
  w.Label("USER");
  // UC passes no parameters, so the function gets the data length in accumulator 1 and the address
  // of s_display in AR1. A length of 300 is written as W#16#12c.
  w.Text("l W#16#%x", static_cast<unsigned>(w.in.data_length));
  w.Text("uc fc%d", w.in.runtime_block);
  w.Op(code::kBEA);

  // Index lists: each ends where the next one begins.
  const int steps = w.Steps(), transitions = w.Transitions();
  // Brings the index up. Command 2 with index 3 comes here and goes on to T3; index 0 stands for
  // no transition and ends the block.
  w.Op(code::kTAK);
  w.Label("T");
  // The label named by SPL must directly follow its last SPA, so it is that of whichever list is
  // written next.
  w.Jump(code::kSPL, sup ? m_sup : il ? m_il : m_act);
  w.Jump(code::kSPA, "TqBE");
  for (int t = 1; t < transitions; ++t) w.Jump(code::kSPA, "T" + std::to_string(t));
  auto index_list = [&](const std::string& label, const std::string& end, const std::vector<bool>& has,
                        const char* prefix) {
    w.Op(code::kTAK);
    w.Label(label);
    w.Jump(code::kSPL, end);
    w.Jump(code::kSPA, "TqBE");
    for (int s = 1; s < steps; ++s) {
      // A step without the condition keeps its place: supervision at steps 1 and 3 gives TqBE, V1,
      // TqBE, V3. Without the filler, index 2 would reach V3.
      bool h = static_cast<size_t>(s) < has.size() && has[static_cast<size_t>(s)];
      w.Jump(code::kSPA, h ? prefix + std::to_string(s) : "TqBE");
    }
  };
  if (sup) index_list(m_sup, il ? m_il : m_act, w.in.supervision, "V");
  if (il) index_list(m_il, m_act, w.in.interlock, "L");
  w.Op(code::kTAK);
  w.Label(m_act);
  w.Jump(code::kSPL, m_last);
  w.Jump(code::kSPA, "TqBE");
  for (int s = 1; s < steps; ++s) w.Jump(code::kSPA, "S" + std::to_string(s));
  if (renumber) {
    Renumber(w, m_last);
    w.Op(code::kBEA);
  } else {
    w.Op(code::kBEA);
    // With no renumbering to carry the label, the BEA itself closes the action list.
    w.Label(m_last);
  }
}

void InlineBody(Writer& w) {
  const int fb = w.in.fb_interface;
  // The order matters: ModeInputs changes TMS_HALT and MAN, which TimeBase and PermanentBefore
  // read in the same cycle. Exit ends with BEA, so Subroutines and FirstCycle behind it are
  // reached by jumps alone.
  CycleEntry(w);                                                       // 1
  ModeInputs(w);                                                       // 2
  TimeBase(w);                                                         // 3
  PermanentBefore(w);                                                  // 4
  StepTimes(w);                                                        // 5
  CycleStart(w);                                                       // 6
  OffFragment(w);                                                      // 7
  InitFragment(w);                                                     // 8
  if (fb == 252 || fb == 251 || (fb == 250 && (w.HasInput(2) || w.HasInput(3)))) Acknowledge(w);  // 9
  if (fb == 250 && (w.HasInput(4) || w.HasInput(5))) AcknowledgeDisplayed(w);                      // 10
  if (fb == 252 || fb == 251 || (fb == 250 && w.HasInput(16))) DisplayPrevStep(w);                 // 11
  if (fb == 252 || fb == 251 || (fb == 250 && w.HasInput(17))) DisplayNextStep(w);                 // 12
  if (fb != 253) StepSelection(w);                                    // 13
  ManualOn(w);                                                         // 14
  ManualOff(w);                                                        // 15
  if (fb == 250 && w.HasInput(26)) DisplayPrevTransition(w);          // 16
  if (fb == 250 && w.HasInput(27)) DisplayNextTransition(w);          // 17
  Processing(w);                                                       // 18 to 34
  PermanentAfter(w);                                                   // 35
  ErrorSummary(w);                                                     // 36
  if (fb != 253) Outputs(w);                                           // 37
  Exit(w);                                                             // 38
  Subroutines(w);                                                      // 39
  FirstCycle(w);                                                       // 40
}

}  // namespace

}  // namespace seq

// ---- variants and the entry points ---------------------------------------------------

SeqRefusal CheckSeqVariant(const SeqInput& in) {
  // The rules below concern the inline body, so this machine takes any interface.
  if (in.target_machine == 235) return {};
  switch (in.fb_interface) {
    case 253:
    case 252: break;
    case 251:
      if (!in.level.v3) return {msg::kAtLibrary, 0, 1141, msg::kInternal};
      break;
    case 250:
      if (!in.level.v50) return {msg::kAtLibrary, 0, 1142, msg::kInternal};
      break;
    default: return {msg::kAtLibrary, 0, 1140, msg::kInternal};
  }
  // The inline body addresses step records 32 and transition records 16
  // bytes apart; the reduced records of these levels serve only the
  // runtime function.
  if (in.ssb == 265 || in.ssb == 266) return {msg::kAtChart, 0, in.ssb, msg::kReducedRecordsInline};
  return {};
}

SeqRefusal BuildSeqBody(const SeqInput& in, SeqSink& sink) {
  // Checked before anything is written, so a refused variant leaves the sink untouched.
  SeqRefusal r = CheckSeqVariant(in);
  if (r.refused()) return r;
  seq::Writer w(in, sink);
  if (in.target_machine == 235)
    seq::RuntimeBody(w);
  else
    seq::InlineBody(w);
  return {};
}

SeqInput SeqInputOf(GenContext& ctx) {
  SeqInput in;
  const Options& o = ctx.options;
  in.level = layout::LevelOf(o.version.v3, o.version.v4, o.version.v50, o.version.v51);
  in.target_machine = o.target_machine;
  in.fb_interface = o.fb_interface;
  in.ssb = o.ssb_level;
  in.message_use = o.message_use;
  in.save_switching = o.save_switching != 0;
  in.runtime_block = o.runtime_block;
  if (ctx.layout) {
    in.layout = *ctx.layout;
    in.data_length = ctx.layout->length;
  }
  const auto& step_nodes = ctx.analyser.Steps();
  const auto& transition_nodes = ctx.analyser.Transitions();
  in.step_numbers.assign(step_nodes.size(), 0);
  in.supervision.assign(step_nodes.size(), false);
  in.interlock.assign(step_nodes.size(), false);
  for (size_t i = 0; i < step_nodes.size(); ++i) {
    const gc_chart_node* n = step_nodes[i];
    if (!n) continue;
    in.step_numbers[i] = n->number;
    // The same test as the generators of the condition networks: a network
    // exists exactly where the body jumps.
    in.supervision[i] = i > 0 && !EmptyStatements(n->supervision);
    in.interlock[i] = i > 0 && !EmptyStatements(n->interlock);
  }
  in.transition_numbers.assign(transition_nodes.size(), 0);
  for (size_t i = 0; i < transition_nodes.size(); ++i)
    if (transition_nodes[i]) in.transition_numbers[i] = transition_nodes[i]->number;
  in.permanent_before = ctx.counts.permanent_before > 0;
  in.permanent_after = ctx.counts.permanent_after > 0;
  in.on_off_lines = ctx.counts.actions_on_step;
  in.off_all_lines = ctx.counts.actions_on_all;
  // The user-defined interface: the standard rows the interface link found
  // present (bit 31 - row).
  if (o.fb_interface == 250 && ctx.instance.ifx) {
    // The highest bit is row 0: a mask of 0x80000008 has bits 31 and 3 set, thus OFF_SQ and
    // T_PUSH.
    const uint32_t inputs = ctx.instance.ifx->InputMask(), outputs = ctx.instance.ifx->OutputMask();
    for (int row = 0; row < 29; ++row) in.inputs[static_cast<size_t>(row)] = (inputs >> (31 - row)) & 1u;
    for (int row = 0; row < 32; ++row) in.outputs[static_cast<size_t>(row)] = (outputs >> (31 - row)) & 1u;
  }
  return in;
}

void GenSequencerBody(GenContext& ctx) {
  if (ctx.HasErrors() || !ctx.generate) return;
  SeqInput in = SeqInputOf(ctx);
  // Checked before the network is opened, so a refusal leaves none half built. The result of
  // BuildSeqBody can then be ignored, as it repeats this check on the same input.
  SeqRefusal r = CheckSeqVariant(in);
  if (r.refused()) {
    ctx.Error(r.location, r.element, r.detail, r.number);
    return;
  }
  if (!ctx.layout) {
    ctx.Error(msg::kAtChart, 0, 0, msg::kOutOfMemory);
    return;
  }
  StatementEmitter e(ctx);
  e.Open(0);
  if (!e.IsOpen()) {
    // Open may have reported its failure already; a message is added only when no error exists, so
    // the compile cannot pass without a body.
    if (!ctx.HasErrors()) ctx.Error(msg::kAtChart, 0, 0, msg::kOutOfMemory);
    return;
  }
  EmitterSink sink(e);
  BuildSeqBody(in, sink);
  e.Finish();
}

}  // namespace tk::comp::gen
