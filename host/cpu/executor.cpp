// Statement execution: operands and memory areas, bit logic with nesting,
// load and transfer, arithmetic, conversions, jumps, calls, timers and
// counters, and the system functions.
#include "host/cpu/executor.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <tuple>

#include "host/blkcomp/stl/vk2.h"

namespace tk::cpu {

using blkcomp::Operand;
using blkcomp::OperandKind;
using blkcomp::Statement;

namespace {

// Limit of open brackets per block call: each frame has its own nest stack, and Step checks the
// size before pushing, so the eighth open bracket in one block faults.
constexpr size_t kMaxNesting = 7;
// Milliseconds per unit for the four time bases, indexed by the two base bits of a time word.
// Timer::base has to stay within 0..3 for this reason.
constexpr uint64_t kBaseMs[4] = {10, 100, 1000, 10000};

// Returns 0 for a bit and for a whole item without an elementary size. Callers count a bit as one
// byte themselves and treat a remaining 0 as an unusable size.
uint32_t SizeBytes(uint8_t size) {
  switch (size) {
    case blkcomp::kSizeByte: return 1;
    case blkcomp::kSizeWord: return 2;
    case blkcomp::kSizeDword: return 4;
    default: return 0;
  }
}

int16_t Low16(uint32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }
// Replaces the lower half and keeps the upper one, since integer operations here leave ACCU1-H as
// it was. A negative v is cut to its low 16 bits.
uint32_t WithLow16(uint32_t accu, int32_t v) { return (accu & 0xFFFF0000u) | (static_cast<uint32_t>(v) & 0xFFFFu); }
float AsReal(uint32_t v) { return std::bit_cast<float>(v); }
uint32_t FromReal(float f) { return std::bit_cast<uint32_t>(f); }

// Three BCD digits (0..999); nullopt for a digit above 9.
std::optional<uint32_t> FromBcd(uint32_t v, int digits) {
  uint32_t r = 0;
  // Runs from the highest digit down, so 0x250 with three digits builds 2, 25, 250. Bits above the
  // requested digits are ignored, and callers mask off the sign or time base beforehand.
  for (int i = digits - 1; i >= 0; --i) {
    uint32_t d = (v >> (4 * i)) & 0xF;
    if (d > 9) return std::nullopt;
    r = r * 10 + d;
  }
  return r;
}

// The reverse of FromBcd: 250 becomes 0x250. Decimal places beyond the requested digits are
// dropped silently, so callers check or limit the range first.
uint32_t ToBcd(uint32_t v, int digits) {
  uint32_t r = 0;
  for (int i = 0; i < digits; ++i) {
    r |= (v % 10) << (4 * i);
    v /= 10;
  }
  return r;
}

constexpr uint8_t kTypeCounter = 28, kTypeTimer = 29, kTypeBlockFb = 23, kTypeSfb = 32;

// A timer (area kAreaTimer) or counter (kAreaCounter): numbered directly or
// through a word, or a TIMER/COUNTER parameter of the block's interface.
bool Counted(const Operand& o, uint8_t area) {
  // A named operand carries no timer or counter area of its own, so its declared type decides.
  // CountedNumber then reads the number out of the parameter.
  if (o.kind == OperandKind::Named) return o.item_type == (area == blkcomp::kAreaTimer ? kTypeTimer : kTypeCounter);
  return (o.kind == OperandKind::TimerCounter || o.kind == OperandKind::Memory) && o.area == area;
}

// Bytes of an elementary value of a type code of the block library; 0 for others.
uint32_t TypeBytes(uint8_t type) {
  switch (type) {
    case 2: case 3: return 1;                              // BYTE, CHAR
    case 4: case 5: case 9: case 12: return 2;             // WORD, INT, DATE, Y4TIME
    case 6: case 7: case 8: case 10: case 11: return 4;    // DWORD, DINT, REAL, TOD, TIME
    default: return 0;
  }
}

constexpr uint8_t kTypeBool = 1, kTypeByte = 2, kTypeWord = 4, kTypeDword = 6, kTypeString = 19,
                  kTypePointer = 20;

// Load fills the jump table just for operations accepted here. A jump operation left out would
// keep -1 as its target and fault when it is taken.
bool IsJump(uint8_t op) { return (op >= blkcomp::kOpSPA && op <= 127) || op == blkcomp::kOpLoop || op == blkcomp::kOpSPL; }

}  // namespace

std::string BlockName(BlockType type, uint16_t number) {
  const char* kind = type == BlockType::FB ? "FB" : type == BlockType::FC ? "FC" : type == BlockType::SFB ? "SFB" : "SFC";
  return std::string(kind) + " " + std::to_string(number);
}

// ---- download ---------------------------------------------------------------

LoadResult Cpu::Impl::Load(BlockType type, uint16_t number, const std::vector<std::vector<uint8_t>>& networks,
                           const BlockInterface& ifc) {
  // Built in a local object and stored at the very end, so a network that fails to decode leaves
  // an earlier block of the same number untouched.
  LoadedBlock b;
  b.type = type;
  b.number = number;
  b.ifc = ifc;
  std::vector<std::pair<size_t, size_t>> spans;  // first index and count of each network
  for (size_t n = 0; n < networks.size(); ++n) {
    blkcomp::CodeList list;
    if (blkcomp::vk2::Decode(networks[n].data(), networks[n].size(), list) != 0) return LoadResult::BadCode;
    spans.emplace_back(b.code.size(), list.statements.size() - 1);
    // Statements count from 1 in a decoded list, so entry 0 is skipped. The position kept beside
    // each statement uses the same 1-based numbers for network and statement, which fault reports
    // show.
    for (size_t i = 1; i < list.statements.size(); ++i) {
      b.code.push_back(std::move(list.statements[i]));
      b.position.emplace_back(static_cast<uint32_t>(n + 1), static_cast<uint32_t>(i));
    }
  }
  // Jumps inside their network go by index; others by label anywhere in the block.
  b.jump.assign(b.code.size(), -1);
  for (size_t i = 0; i < b.code.size(); ++i) {
    const Statement& st = b.code[i];
    if (!IsJump(st.op)) continue;
    size_t net = b.position[i].first - 1;
    if (st.target_index > 0) {
      // target_index is 1-based within its network while jump holds 0-based indexes into the whole
      // block. In a network that starts at index 10, target 3 gives 10 + 3 - 1 = 12.
      b.jump[i] = static_cast<int32_t>(spans[net].first + static_cast<size_t>(st.target_index) - 1);
      continue;
    }
    // Searches the whole block from the start, so with a label used twice the first one is the
    // target.
    for (size_t j = 0; j < b.code.size(); ++j)
      if (b.code[j].label == st.target) {
        b.jump[i] = static_cast<int32_t>(j);
        break;
      }
  }
  // Replaces a block of the same type and number. Frames keep pointers to the stored block, so
  // loading belongs between program runs, when the call stack is empty.
  blocks[{static_cast<uint8_t>(type), number}] = std::move(b);
  return LoadResult::Ok;
}

const LoadedBlock* Cpu::Impl::Find(BlockType type, uint16_t number) const {
  auto it = blocks.find({static_cast<uint8_t>(type), number});
  return it == blocks.end() ? nullptr : &it->second;
}

// ---- raw memory ---------------------------------------------------------------

std::optional<uint32_t> Cpu::Impl::RawRead(uint8_t area, uint32_t byte, uint8_t size, uint16_t db, uint8_t bit) const {
  // AreaMemory is not const because it hands out writable memory. This method merely reads through
  // the pointer, so dropping const here changes nothing in the CPU.
  const std::vector<uint8_t>* mem = const_cast<Impl*>(this)->AreaMemory(area, db);
  if (!mem || bit > 7) return std::nullopt;
  uint32_t n = size == blkcomp::kSizeBit ? 1 : SizeBytes(size);
  // The start is compared with the size before the subtraction, which would otherwise wrap around
  // for a start beyond the end and let the access through.
  if (n == 0 || byte > mem->size() || mem->size() - byte < n) return std::nullopt;
  if (size == blkcomp::kSizeBit) return ((*mem)[byte] >> bit) & 1u;
  uint32_t v = 0;
  // Multi-byte values lie with the high byte first: bytes 0x12 0x34 read as the word 0x1234.
  // LocRead and LocWrite use the same order.
  for (uint32_t i = 0; i < n; ++i) v = (v << 8) | (*mem)[byte + i];
  return v;
}

bool Cpu::Impl::RawWrite(uint8_t area, uint32_t byte, uint8_t size, uint32_t value, uint16_t db, uint8_t bit) {
  std::vector<uint8_t>* mem = AreaMemory(area, db);
  if (!mem || bit > 7) return false;
  uint32_t n = size == blkcomp::kSizeBit ? 1 : SizeBytes(size);
  if (n == 0 || byte > mem->size() || mem->size() - byte < n) return false;
  // Goes through LocWrite so that a raw write to the peripheral outputs also reaches the process
  // image, as a write by the program does.
  LocWrite(Loc{mem, byte, bit, size, area}, value);
  return true;
}

// Local data has no entry because it belongs to a call frame rather than the CPU; Resolve and
// NameLoc handle it. The db number matters for the two data areas only, and a null result means no
// such memory.
std::vector<uint8_t>* Cpu::Impl::AreaMemory(uint8_t area, uint16_t db) {
  switch (area) {
    case blkcomp::kAreaInput: return &cpu.pii_;
    case blkcomp::kAreaOutput: return &cpu.piq_;
    case blkcomp::kAreaMemory: return &cpu.memory_;
    case blkcomp::kAreaPeriphIn: return &cpu.periph_in_;
    case blkcomp::kAreaPeriphOut: return &cpu.periph_out_;
    case blkcomp::kAreaData:
    case blkcomp::kAreaInstance: {
      auto it = cpu.dbs_.find(db);
      return it == cpu.dbs_.end() ? nullptr : &it->second;
    }
    default: return nullptr;
  }
}

std::optional<uint16_t> Cpu::Impl::TimerValue(uint16_t n) {
  if (n >= timers.size()) return std::nullopt;
  return TimerUnits(timers[n]);
}

std::optional<bool> Cpu::Impl::TimerState(uint16_t n) {
  if (n >= timers.size()) return std::nullopt;
  // Timers have no background tick. Their state is brought up to date when somebody looks, so
  // reading q without this call could return the output from before the time ran out.
  UpdateTimer(timers[n]);
  return timers[n].q;
}

std::optional<uint16_t> Cpu::Impl::CounterValue(uint16_t n) const {
  if (n >= counters.size()) return std::nullopt;
  return counters[n].value;
}

// ---- running ----------------------------------------------------------------

bool Cpu::Impl::RunProgram(const std::vector<ProgramCall>& program) {
  steps = 0;
  cycle_start = std::chrono::steady_clock::now();
  try {
    for (const ProgramCall& c : program) Execute(c);
    return true;
  } catch (const CpuFault& f) {
    DiagEntry e;
    e.event = kEventStopByFault;
    e.time_ms = cpu.now_ms_;
    e.fault = f.fault;
    // The frames are still as they were at the fault, which is how the running block and statement
    // are found. They have to be read before the clear below.
    if (!frames.empty()) {
      const Frame& top = frames.back();
      e.block = BlockName(top.block->type, top.block->number);
      // A fault at the block end names the block's last statement.
      size_t size = top.block->position.size();
      size_t pc = top.pc < size ? top.pc : size - 1;
      if (size > 0) {
        e.network = top.block->position[pc].first;
        e.statement = top.block->position[pc].second;
      }
    }
    e.text = FaultText(f.fault);
    if (!f.text.empty()) e.text += ": " + f.text;
    cpu.AddDiag(std::move(e));
    cpu.last_fault_ = f.fault;
    cpu.state_ = State::Stop;
    frames.clear();
    return false;
  }
}

void Cpu::Impl::Execute(const ProgramCall& call) {
  // Starts from an empty stack, so a fault thrown before PushCall, such as a missing block, is
  // reported without a block position.
  frames.clear();
  const LoadedBlock* b = Find(call.type, call.number);
  if (!b) Throw(Fault::BlockMissing, BlockName(call.type, call.number));
  std::vector<uint8_t>* params = nullptr;
  if (call.type == BlockType::FB) {
    auto it = cpu.dbs_.find(call.instance);
    if (it == cpu.dbs_.end()) Throw(Fault::DataBlockMissing, "DB " + std::to_string(call.instance));
    // Checked once at the start against the interface size, so that parameter accesses of the
    // block do not run past a data block that was created too small.
    if (it->second.size() < b->ifc.data_bytes)
      Throw(Fault::DataBlockTooShort, "instance DB " + std::to_string(call.instance) + " shorter than the interface");
    params = &it->second;
  }
  PushCall(*b, params, nullptr);
  // Set after PushCall, because PushCall saves the old DI register for the return. Setting it
  // earlier would make the return restore this instance instead.
  if (call.type == BlockType::FB) cpu.regs_.di = call.instance;
  while (Step()) {
  }
}

// Pushes a frame for b. The DB and DI registers are saved in it, so a block may open data blocks
// freely without disturbing its caller. A call statement is given only when parameters have to be
// copied back. Clearing fc makes the first bit operation of the block start a new chain.
void Cpu::Impl::PushCall(const LoadedBlock& b, std::vector<uint8_t>* params, const Statement* call) {
  if (frames.size() >= cpu.options_.call_depth) Throw(Fault::CallDepth);
  Frame f;
  f.block = &b;
  // Local data is zeroed for each call and is at least as large as the declared temporaries, even
  // if the configured size is smaller.
  f.locals.assign(std::max<size_t>(cpu.options_.local_bytes, b.ifc.temp_bytes), 0);
  f.params = params;
  f.saved_db = cpu.regs_.db;
  f.saved_di = cpu.regs_.di;
  f.call = call;
  frames.push_back(std::move(f));
  Registers& r = cpu.regs_;
  r.fc = false;
  r.orb = false;
}

// Ends the running block in a fixed order: collect the outputs from its parameter area, restore
// the registers, pop the frame, then write to the caller's operands. The collecting comes first
// because an FC's parameter area dies with its frame; the writing comes last because the operands
// must resolve against the caller's locals, DB and DI.
void Cpu::Impl::Return() {
  Frame& f = frames.back();
  if (!f.nest.empty()) Throw(Fault::NestingUnderflow, "brackets open at block end");
  // Outputs go back to the caller's actual parameters once its frame is on top.
  // Pointers need nothing: the block worked on the actuals themselves.
  std::vector<std::pair<size_t, uint32_t>> outputs;
  std::vector<std::pair<size_t, std::vector<uint8_t>>> copies;
  const Statement* call = f.call;
  const LoadedBlock* block = f.block;
  if (call)
    for (size_t i = 0; i < call->params.size() && i < block->ifc.params.size(); ++i) {
      const Param& p = block->ifc.params[i];
      // Skipped are parameters that were not supplied, pure inputs, and those that passed a timer,
      // counter or block number.
      if (!call->params[i] || p.direction == Param::In || p.numbered) continue;
      if (p.size == blkcomp::kSizeNone) {
        // POINTER and ANY parameters return nothing here, since the block wrote through them
        // directly.
        if (p.passing != Param::Copy) continue;
        Loc l{f.params, f.base + p.bit_address / 8, 0, blkcomp::kSizeNone, 0};
        CheckSpan(l, p.bytes);
        copies.emplace_back(i, std::vector<uint8_t>(l.mem->begin() + l.byte, l.mem->begin() + l.byte + p.bytes));
        continue;
      }
      outputs.emplace_back(
          i, LocRead(Loc{f.params, f.base + p.bit_address / 8, static_cast<uint8_t>(p.bit_address % 8), p.size, 0}));
    }
  cpu.regs_.db = f.saved_db;
  cpu.regs_.di = f.saved_di;
  cpu.regs_.fc = false;
  frames.pop_back();
  // With nothing to write back, the caller's position is left alone. The outermost block has no
  // caller frame at all, so this test also guards the access that follows.
  if (frames.empty() || (outputs.empty() && copies.empty())) return;
  // A fault while writing back names the call.
  Frame& caller = frames.back();
  // Call has already moved the caller past the statement. Stepping back during the copies makes a
  // fault report name the call itself; the increment at the end undoes it.
  caller.pc--;
  for (const auto& [i, v] : outputs) {
    if (block->ifc.params[i].size == blkcomp::kSizeBit) WriteBit(call->params[i]->operand, v != 0);
    else WriteValue(call->params[i]->operand, v);
  }
  for (const auto& [i, bytes] : copies) {
    Loc dst = Place(call->params[i]->operand);
    if (dst.area == blkcomp::kAreaPeriphIn) Throw(Fault::Parameter, "operand cannot be written");
    CheckSpan(dst, static_cast<uint32_t>(bytes.size()));
    // Whole items are copied byte by byte, so a destination that a pointer places at bit 1 to 7
    // cannot be served.
    if (dst.bit != 0) Throw(Fault::Misaligned, "output does not start at a byte");
    std::copy(bytes.begin(), bytes.end(), dst.mem->begin() + dst.byte);
  }
  caller.pc++;
}

// Executes one statement and returns false once the outermost block has ended. Most operations
// leave next at the following index and jumps overwrite it; pc itself moves at the end, so a fault
// thrown on the way still points at the statement that caused it.
bool Cpu::Impl::Step() {
  if (frames.empty()) return false;
  Frame& f = frames.back();
  // Running past the last statement works as a block end, so a block without BE returns too. This
  // does not count as a step.
  if (f.pc >= f.block->code.size()) {
    Return();
    return !frames.empty();
  }
  if (++steps > cpu.options_.step_budget) Throw(Fault::StepBudget);
  ++cpu.steps_total_;
  // The clock is read at every 1024th statement, so an overrun is noticed up to 1023 statements
  // late. A limit of 0 turns the check off.
  if (cpu.options_.cycle_limit_ms && (steps & 1023) == 0 &&
      std::chrono::steady_clock::now() - cycle_start > std::chrono::milliseconds(cpu.options_.cycle_limit_ms))
    Throw(Fault::CycleTime);
  const Statement& st = f.block->code[f.pc];
  Registers& r = cpu.regs_;
  size_t next = f.pc + 1;
  const size_t depth = frames.size();
  const Operand* o = st.operands.empty() ? nullptr : &st.operands[0];
  auto jump_to = [&]() {
    int32_t t = f.block->jump[f.pc];
    if (t < 0) Throw(Fault::JumpTarget, "label " + st.target);
    next = static_cast<size_t>(t);
  };
  // State left behind by conditional jumps, CC and a BEB that was not taken: RLO is 1 and the next
  // bit operation starts a new chain. Callers must read the RLO they test beforehand.
  auto after_conditional = [&]() {
    r.fc = false;
    r.orb = false;
    r.open = true;
    r.g = true;
    r.sta = true;
  };
  switch (st.op) {
    case blkcomp::kOpA:
    case blkcomp::kOpAN:
    case blkcomp::kOpX:
    case blkcomp::kOpXN:
    case blkcomp::kOpON:
      Logic(st.op, ReadBit(*o));
      break;
    case blkcomp::kOpO:
      if (o) Logic(st.op, ReadBit(*o));
      else if (r.fc) {
        // An O without operand closes the AND term before it: for "A a, A b, O, A c, A d" the
        // value a && b moves into orb, and with open false the next A begins a new term with c. At
        // the start of a chain it does nothing.
        r.orb = r.orb || (r.open && r.g);
        r.open = false;
      }
      break;
    case 153: case 154: case 155: case 156: case 165: case 166: {
      if (f.nest.size() >= kMaxNesting) Throw(Fault::NestingOverflow);
      static constexpr uint8_t kOps[] = {blkcomp::kOpA, blkcomp::kOpAN, blkcomp::kOpO, blkcomp::kOpON};
      uint8_t op = st.op <= 156 ? kOps[st.op - 153] : static_cast<uint8_t>(st.op == 165 ? blkcomp::kOpX : blkcomp::kOpXN);
      // The chain before the bracket is saved together with the operation that will join it to the
      // result, and the inside starts empty. For "A a, A(, O b, O c, )" the saved state holds a
      // and the operation A.
      f.nest.push_back({op, r.g, r.orb, r.open, r.fc});
      r.fc = false;
      r.orb = false;
      r.open = true;
      break;
    }
    case blkcomp::kOpClose: {
      if (f.nest.empty()) Throw(Fault::NestingUnderflow, "\")\" without an open bracket");
      // The result of the bracket has to be taken before the saved state overwrites it. Logic then
      // joins it like a single contact, giving a && (b || c) in the example above.
      bool v = r.Rlo();
      Nest n = f.nest.back();
      f.nest.pop_back();
      r.g = n.g;
      r.orb = n.orb;
      r.open = n.open;
      r.fc = n.fc;
      Logic(n.op, v);
      break;
    }
    case blkcomp::kOpAssign:
      if (Counted(*o, blkcomp::kAreaTimer) || Counted(*o, blkcomp::kAreaCounter))
        Throw(Fault::Unsupported, "assignment to a timer or counter");
      WriteBit(*o, r.Rlo());
      // The RLO keeps its value, so several assignments can follow each other, but the chain is
      // finished and the next contact starts afresh.
      SetRlo(r.Rlo(), false);
      break;
    case blkcomp::kOpS:
    case blkcomp::kOpR: {
      bool rlo = r.Rlo();
      if (Counted(*o, blkcomp::kAreaTimer)) {
        if (st.op == blkcomp::kOpS) Throw(Fault::Unsupported, "S on a timer");
        TimerOp(st.op, CountedNumber(*o, blkcomp::kAreaTimer));
      } else if (Counted(*o, blkcomp::kAreaCounter)) {
        // Called with RLO 0 as well, because the counter needs to see the falling signal to accept
        // the next rising edge for S. Plain bits below are touched only at RLO 1.
        CounterOp(st.op, CountedNumber(*o, blkcomp::kAreaCounter));
      } else if (rlo) {
        WriteBit(*o, st.op == blkcomp::kOpS);
      }
      SetRlo(rlo, false);
      break;
    }
    // Passes fc on unchanged, so a chain in progress continues with the inverted result.
    case blkcomp::kOpNot: SetRlo(!r.Rlo(), r.fc); break;
    case blkcomp::kOpSet: SetRlo(true, false); break;
    case blkcomp::kOpClr: SetRlo(false, false); break;
    case blkcomp::kOpSave: r.br = r.Rlo(); break;
    case blkcomp::kOpFP:
    case blkcomp::kOpFN: {
      bool rlo = r.Rlo();
      // The operand is the edge memory and holds the RLO of the previous pass. With FP, RLO 1 and
      // memory 0 give 1 and store 1; on the next pass, with RLO still 1, the result is 0. The bit
      // must not be written elsewhere, or edges get lost or invented.
      bool mem = ReadBit(*o);
      bool edge = st.op == blkcomp::kOpFP ? (rlo && !mem) : (!rlo && mem);
      WriteBit(*o, rlo);
      SetRlo(edge, true);
      break;
    }
    case blkcomp::kOpL: {
      // Read first, so that an operand that faults leaves both accumulators as they were.
      uint32_t v = ReadValue(*o);
      r.accu2 = r.accu1;
      r.accu1 = v;
      break;
    }
    case blkcomp::kOpT: WriteValue(*o, r.accu1); break;
    case blkcomp::kOpLC: {
      uint32_t v;
      if (Counted(*o, blkcomp::kAreaTimer)) {
        Timer& t = TimerAt(CountedNumber(*o, blkcomp::kAreaTimer));
        // Builds the time word as the program would load it: base in bits 12 and 13, remaining
        // units as three BCD digits. With 2.5 s left in base 1 (100 ms) this is 25 units, so
        // 0x1025.
        v = (static_cast<uint32_t>(t.base) << 12) | ToBcd(TimerUnits(t), 3);
      } else {
        v = ToBcd(CounterAt(CountedNumber(*o, blkcomp::kAreaCounter)).value, 3);
      }
      r.accu2 = r.accu1;
      r.accu1 = v;
      break;
    }
    case blkcomp::kOpSV: case blkcomp::kOpSI: case blkcomp::kOpSE: case blkcomp::kOpSA: case blkcomp::kOpSS:
      // TimerOp takes both the RLO and the time value in ACCU1 from the registers. It must run at
      // RLO 0 too, since the edge memory of the timer depends on it.
      TimerOp(st.op, CountedNumber(*o, blkcomp::kAreaTimer));
      SetRlo(r.Rlo(), false);
      break;
    case 45:  // FR
      if (Counted(*o, blkcomp::kAreaTimer)) TimerOp(45, CountedNumber(*o, blkcomp::kAreaTimer));
      else CounterOp(45, CountedNumber(*o, blkcomp::kAreaCounter));
      SetRlo(r.Rlo(), false);
      break;
    case blkcomp::kOpZV:
    case blkcomp::kOpZR:
      CounterOp(st.op, CountedNumber(*o, blkcomp::kAreaCounter));
      SetRlo(r.Rlo(), false);
      break;
    case blkcomp::kOpCall: Call(st, true); break;
    case blkcomp::kOpUC: Call(st, false); break;
    case blkcomp::kOpCC:
      if (r.Rlo()) Call(st, false);
      after_conditional();
      break;
    case blkcomp::kOpOpenDb: {
      uint16_t n = static_cast<uint16_t>(o->address);
      // A missing data block faults when it is opened, not at the first access, and the register
      // keeps its old number.
      if (!cpu.dbs_.count(n)) Throw(Fault::DataBlockMissing, "DB " + std::to_string(n));
      if (o->area == blkcomp::kAreaInstance) r.di = n;
      else r.db = n;
      break;
    }
    case blkcomp::kOpBracket: case blkcomp::kOpNop0: case blkcomp::kOpNop1: break;
    case blkcomp::kOpCmpI: case blkcomp::kOpCmpD: case blkcomp::kOpCmpR: Compare(st.op, st.comparator); break;
    // Jumps.
    case blkcomp::kOpSPA: jump_to(); break;
    case blkcomp::kOpSPB:
    case blkcomp::kOpSPBN:
    case 114:
    case 127: {
      bool rlo = r.Rlo();
      bool take = (st.op == blkcomp::kOpSPB || st.op == 114) ? rlo : !rlo;
      // The variants that also save the RLO store the value from before it is forced to 1, and do
      // so whether or not the jump is taken.
      if (st.op == 114 || st.op == 127) r.br = rlo;
      after_conditional();
      if (take) jump_to();
      break;
    }
    case 115: if (!r.cc1 && !r.cc0) jump_to(); break;  // SPZ
    case 116: if (r.cc1 && !r.cc0) jump_to(); break;   // SPP
    case 117: if (!r.cc1 && r.cc0) jump_to(); break;   // SPM
    case 118: if (r.cc1 != r.cc0 || (r.cc1 && r.cc0)) jump_to(); break;  // SPN: not zero
    case 120: if (!r.cc0) jump_to(); break;            // SPPZ: >= 0
    case 121: if (!r.cc1) jump_to(); break;            // SPMZ: <= 0
    case 122: if (r.ov) jump_to(); break;              // SPO
    case 123: {                                         // SPS
      // The stored overflow is cleared by testing it, whichever way the jump goes, so one overflow
      // does not trigger a second SPS.
      bool os = r.os;
      r.os = false;
      if (os) jump_to();
      break;
    }
    case 124: case 125: {  // SPBI, SPBIN
      bool take = st.op == 124 ? r.br : !r.br;
      after_conditional();
      if (take) jump_to();
      break;
    }
    case 126: if (r.cc1 && r.cc0) jump_to(); break;  // SPU
    case blkcomp::kOpLoop: {
      // Decrements ACCU1-L and jumps while it is not zero. A count of 1 ends the loop; a count of
      // 0 wraps to 65535 and jumps, so the loop body should not be entered with 0.
      int32_t v = Low16(r.accu1) - 1;
      r.accu1 = WithLow16(r.accu1, v);
      if (static_cast<uint16_t>(v) != 0) jump_to();
      break;
    }
    case blkcomp::kOpSPL: {
      int32_t t = f.block->jump[f.pc];
      // The label must lie behind the list, because the entries are the statements between the
      // two. This test also catches an unresolved label, whose index is -1.
      if (t <= static_cast<int32_t>(f.pc)) Throw(Fault::JumpTarget, "jump list without its end label after it");
      size_t entries = 0;
      for (size_t i = f.pc + 1; i < static_cast<size_t>(t); ++i) {
        if (f.block->code[i].op != blkcomp::kOpSPA) Throw(Fault::JumpTarget, "jump list holds other statements than SPA");
        ++entries;
      }
      uint32_t n = r.accu1 & 0xFF;
      // With the list at index 5 and its label at 9 there are three entries. ACCU1 = 1 goes to
      // index 7, the second SPA; 3 or more goes to 9. Only the low byte of ACCU1 counts.
      next = n < entries ? f.pc + 1 + n : static_cast<size_t>(t);
      break;
    }
    // Address registers.
    case 130: case 131: {  // LAR1, LAR2
      uint32_t v = !o ? r.accu1 : ReadValue(*o);
      (st.op == 130 ? r.ar1 : r.ar2) = v;
      break;
    }
    case 132: case 133: {  // TAR1, TAR2
      uint32_t v = st.op == 132 ? r.ar1 : r.ar2;
      if (!o) {
        // Without an operand TAR works like a load and moves ACCU1 to ACCU2. With one it transfers
        // to memory and leaves the accumulators alone.
        r.accu2 = r.accu1;
        r.accu1 = v;
      } else {
        WriteValue(*o, v);
      }
      break;
    }
    case blkcomp::kOpAr1ToAr2: r.ar2 = r.ar1; break;  // TAR1 AR2
    case blkcomp::kOpAr2ToAr1: r.ar1 = r.ar2; break;  // LAR1 AR2
    case blkcomp::kOpSwapAr: std::swap(r.ar1, r.ar2); break;
    // Number and length in bytes of the open data blocks; 0 when none is open.
    case blkcomp::kOpLoadDbNumber: case blkcomp::kOpLoadDiNumber:
    case blkcomp::kOpLoadDbLength: case blkcomp::kOpLoadDiLength: {
      const bool shared = st.op == blkcomp::kOpLoadDbNumber || st.op == blkcomp::kOpLoadDbLength;
      const uint16_t n = shared ? r.db : r.di;
      uint32_t v = n;
      if (st.op == blkcomp::kOpLoadDbLength || st.op == blkcomp::kOpLoadDiLength) {
        auto it = cpu.dbs_.find(n);
        // Register value 0 stands for no open block, so its length is 0 rather than a fault. The
        // same goes for a number whose block does not exist.
        v = n == 0 || it == cpu.dbs_.end() ? 0 : static_cast<uint32_t>(it->second.size());
      }
      r.accu2 = r.accu1;
      r.accu1 = v;
      break;
    }
    case 143: case 144: {  // +AR1, +AR2
      uint32_t add = !o ? static_cast<uint32_t>(static_cast<int32_t>(Low16(r.accu1))) : ReadValue(*o);
      uint32_t& ar = st.op == 143 ? r.ar1 : r.ar2;
      // Only the lower 24 bits take part in the addition, so a carry or a negative offset cannot
      // change the area byte. With -8 in ACCU1-L, 0x84000010 becomes 0x84000008, one byte back. No
      // status bits change.
      ar = (ar & 0xFF000000u) | ((ar + add) & 0x00FFFFFFu);
      break;
    }
    case 134: case 135: case 136: case 137: case 138: case 139: case 140: case 141: case 192: case 193:
      Shift(st);
      break;
    case 145: case 146: {  // INC, DEC: the low byte of ACCU1
      uint32_t n = static_cast<uint32_t>(o->value);
      uint8_t b = static_cast<uint8_t>(r.accu1);
      // Wraps inside the low byte: 255 plus 1 gives 0 and does not carry into the next byte.
      // Status bits stay as they are.
      b = static_cast<uint8_t>(st.op == 145 ? b + n : b - n);
      r.accu1 = (r.accu1 & 0xFFFFFF00u) | b;
      break;
    }
    case 159:  // + constant: integer to ACCU1-L, double integer to ACCU1
      if (o->form == blkcomp::ConstForm::Long) r.accu1 += static_cast<uint32_t>(o->value);
      else r.accu1 = WithLow16(r.accu1, Low16(r.accu1) + static_cast<int32_t>(o->value));
      break;
    case 147: case 148: case 149: case 150: case 151: case 152: {
      bool word = st.op <= 149;
      uint32_t other = o ? ConstantValue(*o) : r.accu2;
      uint32_t a = r.accu1;
      uint32_t res;
      switch (st.op) {
        case 147: case 150: res = a & other; break;
        case 148: case 151: res = a | other; break;
        default: res = a ^ other; break;
      }
      // The word forms compute on 32 bits and then put the old upper half back. The condition code
      // below therefore looks at the low 16 bits alone for them.
      if (word) res = (a & 0xFFFF0000u) | (res & 0xFFFFu);
      r.accu1 = res;
      r.cc1 = word ? (res & 0xFFFFu) != 0 : res != 0;
      r.cc0 = false;
      r.ov = false;
      break;
    }
    case 176: case 177: case 178: case 179: case 180: case 181: case 182: case 183: case 184: case 185:
    case 186: case 187: case 188: case 189: case 190: case 191: case 194: case 195: case 196: case 197:
    case 198: case 200: case 203: case 204: case 205: case 206:
      Convert(st.op);
      break;
    case 210: case 211: case 212: case 213: case 214: case 215: case 216: case 217: case 218:
    case 223: case 224: case 225: case 226:
      Arithmetic(st.op);
      break;
    case 227: std::swap(r.accu1, r.accu2); break;  // TAK
    case 228: r.accu2 = r.accu1; break;            // PUSH
    case 229: r.accu1 = r.accu2; break;            // POP
    case 234: case blkcomp::kOpBEA:                // BE, BEA
      Return();
      // The caller was moved on when it made the call, so nothing may advance pc here. After
      // Return, f refers to a frame that no longer exists.
      return !frames.empty();
    case 236:  // BEB
      if (r.Rlo()) {
        Return();
        return !frames.empty();
      }
      after_conditional();
      break;
    default: Throw(Fault::Unsupported, "operation " + std::to_string(st.op));
  }
  // A call pushed a frame and moved the caller on itself.
  if (frames.size() == depth) f.pc = next;
  return true;
}

// ---- bit logic --------------------------------------------------------------

void Cpu::Impl::Logic(uint8_t op, bool v) {
  Registers& r = cpu.regs_;
  if (op == blkcomp::kOpAN || op == blkcomp::kOpON || op == blkcomp::kOpXN) v = !v;
  r.sta = v;
  // The first contact of a chain is simply taken over, whichever operation it comes with; an old
  // RLO has no influence on it.
  if (!r.fc) {
    r.g = v;
    r.orb = false;
    r.open = true;
  } else if (op == blkcomp::kOpA || op == blkcomp::kOpAN) {
    // After a bare O the term is closed and g still holds the previous one, so v replaces it
    // instead of being ANDed with it.
    r.g = r.open ? (r.g && v) : v;
    r.open = true;
  } else if (op == blkcomp::kOpO || op == blkcomp::kOpON) {
    r.orb = r.orb || (r.open && r.g);
    r.g = v;
    r.open = true;
  } else {  // X, XN
    // XOR works on the complete result so far, finished terms included. They are folded into g
    // here, so orb has to be cleared or they would count twice.
    r.g = r.Rlo() != v;
    r.orb = false;
    r.open = true;
  }
  r.fc = true;
}

// Replaces the whole chain by one value. With fc true the next contact is joined to it, with fc
// false the value remains readable but the next contact starts a new chain.
void Cpu::Impl::SetRlo(bool v, bool fc) {
  Registers& r = cpu.regs_;
  r.g = v;
  r.orb = false;
  r.open = true;
  r.fc = fc;
}

// ---- operands ---------------------------------------------------------------

std::vector<uint8_t>& Cpu::Impl::OpenDb(uint16_t number) {
  // Number 0 gets its own message because it is the register value when no block has been opened.
  if (number == 0) Throw(Fault::DataBlockMissing, "no data block opened");
  auto it = cpu.dbs_.find(number);
  if (it == cpu.dbs_.end()) Throw(Fault::DataBlockMissing, "DB " + std::to_string(number));
  return it->second;
}

// Turns an operand into a place in memory: first the bit position from its kind of addressing,
// then the memory from its area, then range and alignment. The place is valid for immediate use
// only, as it points into a frame or data block. It can also change the DB register, see the data
// area below.
Cpu::Impl::Loc Cpu::Impl::Resolve(const Operand& o) {
  Registers& r = cpu.regs_;
  Frame& f = frames.back();
  Loc l;
  l.size = o.size;
  l.area = o.area;
  // Counted in bits and held in 64 bits, because an address times 8 plus an address register may
  // exceed 32 bits and would otherwise wrap back into the valid range.
  uint64_t bitpos = 0;
  switch (o.kind) {
    case OperandKind::Address: bitpos = uint64_t{o.address} * 8 + o.bit; break;
    case OperandKind::Register: {
      uint32_t ar = o.reg == 2 ? r.ar2 : r.ar1;
      // The lower 19 bits of a pointer are byte address times 8 plus bit number: 83 is byte 10,
      // bit 3. The area byte of the register is masked away; the area comes from the operand.
      bitpos = (ar & 0x7FFFFu) + uint64_t{o.address} * 8 + o.bit;
      break;
    }
    case OperandKind::Memory: {
      if (!o.name.empty()) {
        const BlockInterface::Name* n = FindName(o.name);
        if (!n) Throw(Fault::Unsupported, "interface name " + o.name + " unknown");
        // A pointer parameter carries its area: the access crosses to it.
        if (n->passing == Param::Pointer || n->passing == Param::Any) return FollowName(*n, o.area, o.size);
        // An ordinary four-byte item may hold a pointer as well. Then just its address bits are
        // used, and the access stays in the area the operand names.
        if (TypeBytes(n->type) != 4) Throw(Fault::Parameter, o.name + " holds no pointer");
        bitpos = LocRead(NameLoc(*n, 0, blkcomp::kSizeDword)) & 0x7FFFFu;
        break;
      }
      if (o.inner_area == blkcomp::kAreaNone) Throw(Fault::Unsupported, "memory-indirect operand without a pointer");
      Operand inner;
      inner.kind = OperandKind::Address;
      inner.area = o.inner_area;
      inner.size = blkcomp::kSizeDword;
      inner.address = o.inner_address;
      // The pointer itself is read like a normal double word, so its own address is checked by the
      // same rules before its value is used.
      bitpos = ReadValue(inner) & 0x7FFFFu;
      break;
    }
    case OperandKind::Named:
      if (o.item_type == 0 || o.size == blkcomp::kSizeNone) Throw(Fault::Unsupported, "interface name " + o.name + " not placed");
      bitpos = uint64_t{o.address} * 8 + o.bit;
      break;
    default: Throw(Fault::Unsupported, "operand kind");
  }
  if (o.kind == OperandKind::Named) {
    if (o.area == blkcomp::kAreaLocal) {
      l.mem = &f.locals;
    } else if (f.params) {
      l.mem = f.params;
      bitpos += uint64_t{f.base} * 8;  // a multiple instance lies inside its caller's instance
    } else {
      Throw(Fault::DataBlockMissing, "block without instance data");
    }
  } else {
    switch (o.area) {
      case blkcomp::kAreaLocal: l.mem = &f.locals; break;
      case blkcomp::kAreaData:
        if (o.db) {
          // An operand with its own data block number opens that block for good: later accesses
          // without a number go there too. The lookup runs first, so a missing block leaves the
          // register unchanged.
          OpenDb(o.db);
          r.db = o.db;
        }
        l.mem = &OpenDb(r.db);
        break;
      case blkcomp::kAreaInstance: l.mem = &OpenDb(r.di); break;
      default: l.mem = AreaMemory(o.area, 0);
    }
    if (!l.mem) Throw(Fault::AreaLimit, "area " + std::to_string(o.area));
  }
  // Clamped so that the conversion to 32 bits cannot wrap. The range test below uses the full
  // position and rejects such an access.
  l.byte = static_cast<uint32_t>(std::min<uint64_t>(bitpos >> 3, 0xFFFFFFFFu));
  l.bit = static_cast<uint8_t>(bitpos & 7);
  uint32_t n = o.size == blkcomp::kSizeBit ? 1 : SizeBytes(o.size);
  if (n == 0) Throw(Fault::Unsupported, "operand size");
  if (o.size != blkcomp::kSizeBit && l.bit != 0) Throw(Fault::Misaligned, "bit " + std::to_string(l.bit));
  if ((bitpos >> 3) > l.mem->size() || l.mem->size() - (bitpos >> 3) < n) {
    bool db = o.area == blkcomp::kAreaData || (o.area == blkcomp::kAreaInstance && o.kind != OperandKind::Named);
    Throw(db ? Fault::DataBlockTooShort : Fault::AreaLimit, "byte " + std::to_string(bitpos >> 3));
  }
  return l;
}

// Checks its own bounds, since places made by NameLoc or built directly from a parameter address
// arrive here unchecked.
uint32_t Cpu::Impl::LocRead(const Loc& l) {
  if (!l.mem) Throw(Fault::Parameter, "no parameter area");
  uint32_t n = l.size == blkcomp::kSizeBit ? 1 : SizeBytes(l.size);
  if (l.byte > l.mem->size() || l.mem->size() - l.byte < n) Throw(Fault::AreaLimit);
  if (l.size == blkcomp::kSizeBit) return ((*l.mem)[l.byte] >> l.bit) & 1u;
  uint32_t v = 0;
  for (uint32_t i = 0; i < n; ++i) v = (v << 8) | (*l.mem)[l.byte + i];
  return v;
}

void Cpu::Impl::LocWrite(const Loc& l, uint32_t v) {
  if (!l.mem) Throw(Fault::Parameter, "no parameter area");
  uint32_t n = l.size == blkcomp::kSizeBit ? 1 : SizeBytes(l.size);
  if (l.byte > l.mem->size() || l.mem->size() - l.byte < n) Throw(Fault::AreaLimit);
  if (l.size == blkcomp::kSizeBit) {
    uint8_t mask = static_cast<uint8_t>(1u << l.bit);
    // Changes a single bit and keeps its seven neighbours, which may belong to other variables.
    if (v) (*l.mem)[l.byte] |= mask;
    else (*l.mem)[l.byte] &= static_cast<uint8_t>(~mask);
  } else {
    for (uint32_t i = 0; i < n; ++i) (*l.mem)[l.byte + i] = static_cast<uint8_t>(v >> (8 * (n - 1 - i)));
  }
  // Peripheral outputs also update the process image where it reaches.
  if (l.area == blkcomp::kAreaPeriphOut && l.mem == &cpu.periph_out_)
    for (uint32_t i = 0; i < n && l.byte + i < cpu.piq_.size(); ++i) cpu.piq_[l.byte + i] = cpu.periph_out_[l.byte + i];
}

// Finds the number of a timer or counter: written directly, held by a parameter of the block, or
// read from a word in memory. Numbers from parameters and memory are known only at run time, which
// is why the range is checked here for all of them.
uint16_t Cpu::Impl::CountedNumber(const Operand& o, uint8_t area) {
  uint32_t n;
  if (o.kind == OperandKind::TimerCounter) {
    n = o.address;
  } else if (o.kind == OperandKind::Named && o.size == blkcomp::kSizeWord) {
    n = LocRead(Resolve(o));  // a TIMER or COUNTER parameter holds the number
  } else if (o.kind == OperandKind::Memory && !o.name.empty()) {
    const BlockInterface::Name* name = FindName(o.name);
    if (!name) Throw(Fault::Unsupported, "interface name " + o.name + " unknown");
    if (TypeBytes(name->type) != 2) Throw(Fault::Parameter, o.name + " holds no timer or counter number");
    n = LocRead(NameLoc(*name, 0, blkcomp::kSizeWord));
  } else if (o.kind == OperandKind::Memory) {
    Operand inner;
    inner.kind = OperandKind::Address;
    inner.area = o.inner_area;
    inner.size = blkcomp::kSizeWord;
    inner.address = o.inner_address;
    n = ReadValue(inner);
  } else {
    Throw(Fault::Unsupported, "timer or counter given by an interface name");
  }
  size_t count = area == blkcomp::kAreaTimer ? timers.size() : counters.size();
  if (n >= count) Throw(Fault::AreaLimit, (area == blkcomp::kAreaTimer ? "T " : "Z ") + std::to_string(n));
  return static_cast<uint16_t>(n);
}

bool Cpu::Impl::ReadBit(const Operand& o) {
  if (Counted(o, blkcomp::kAreaTimer)) {
    Timer& t = TimerAt(CountedNumber(o, blkcomp::kAreaTimer));
    // The output bit depends on the time that has passed, so the timer is updated before q is
    // read.
    UpdateTimer(t);
    return t.q;
  }
  // Used as a contact, a counter is 1 as long as its value is not zero.
  if (Counted(o, blkcomp::kAreaCounter)) return CounterAt(CountedNumber(o, blkcomp::kAreaCounter)).value != 0;
  if (o.kind == OperandKind::Constant) return o.value != 0;
  if (o.size != blkcomp::kSizeBit) Throw(Fault::Parameter, "not a bit");
  return LocRead(Resolve(o)) != 0;
}

void Cpu::Impl::WriteBit(const Operand& o, bool v) {
  if (o.kind == OperandKind::Constant || o.kind == OperandKind::TimerCounter || o.size != blkcomp::kSizeBit)
    Throw(Fault::Parameter, "bit operand cannot be written");
  Loc l = Resolve(o);
  // Tested again on the resolved place, because a pointer parameter can lead to another area than
  // the operand names.
  if (l.area == blkcomp::kAreaPeriphIn) Throw(Fault::Parameter, "peripheral inputs cannot be written");
  LocWrite(l, v);
}

uint32_t Cpu::Impl::ConstantValue(const Operand& o) {
  using blkcomp::ConstForm;
  switch (o.form) {
    case ConstForm::Real: {
      // The parser's value holds the bits of a double; the accumulator needs those of a 32-bit
      // float, so the number is converted rather than cut.
      double d = std::bit_cast<double>(static_cast<uint64_t>(o.value));
      return FromReal(static_cast<float>(d));
    }
    case ConstForm::Counter: return ToBcd(static_cast<uint32_t>(o.value), 3);
    case ConstForm::Y4Time: {
      // Time word: the smallest time base that holds the value in three digits.
      uint64_t ms = static_cast<uint64_t>(o.value);
      for (uint32_t base = 0; base < 4; ++base)
        if (ms / kBaseMs[base] <= 999) return (base << 12) | ToBcd(static_cast<uint32_t>(ms / kBaseMs[base]), 3);
      return (3u << 12) | ToBcd(999, 3);
    }
    case ConstForm::String: Throw(Fault::Unsupported, "string constant in an accumulator");
    default: return static_cast<uint32_t>(o.value);
  }
}

// Reads a value for the accumulator or a parameter. Timers and counters give plain binary numbers
// here, while LC gives BCD; a block operand gives its number.
uint32_t Cpu::Impl::ReadValue(const Operand& o) {
  if (o.kind == OperandKind::Constant) return ConstantValue(o);
  if (Counted(o, blkcomp::kAreaTimer))
    return TimerUnits(TimerAt(CountedNumber(o, blkcomp::kAreaTimer)));
  if (Counted(o, blkcomp::kAreaCounter)) return CounterAt(CountedNumber(o, blkcomp::kAreaCounter)).value;
  if (o.kind == OperandKind::Block) return o.address;
  if (o.size == blkcomp::kSizeBit) Throw(Fault::Parameter, "bit where a value is required");
  return LocRead(Resolve(o));
}

void Cpu::Impl::WriteValue(const Operand& o, uint32_t v) {
  if (o.kind == OperandKind::Constant || o.kind == OperandKind::TimerCounter || o.kind == OperandKind::Block ||
      o.size == blkcomp::kSizeBit || o.area == blkcomp::kAreaPeriphIn)
    Throw(Fault::Parameter, "operand cannot be written");
  // A pointer parameter may lead an operand of another area there.
  Loc l = Resolve(o);
  if (l.area == blkcomp::kAreaPeriphIn) Throw(Fault::Parameter, "peripheral inputs cannot be written");
  LocWrite(l, v);
}

// ---- pointer parameters -------------------------------------------------------

const BlockInterface::Name* Cpu::Impl::FindName(const std::string& path) const {
  std::string key = !path.empty() && path[0] == '#' ? path.substr(1) : path;
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto& names = frames.back().block->ifc.names;
  auto it = names.find(key);
  return it == names.end() ? nullptr : &it->second;
}

// The place of an interface item (plus offset bytes) in the running call.
Cpu::Impl::Loc Cpu::Impl::NameLoc(const BlockInterface::Name& n, uint32_t offset, uint8_t size) {
  Frame& f = frames.back();
  Loc l;
  l.size = size;
  l.area = n.area;
  l.bit = size == blkcomp::kSizeBit ? static_cast<uint8_t>(n.bit_address % 8) : 0;
  if (n.area == blkcomp::kAreaLocal) {
    l.mem = &f.locals;
    l.byte = n.bit_address / 8 + offset;
  } else {
    if (!f.params) Throw(Fault::DataBlockMissing, "block without instance data");
    l.mem = f.params;
    l.byte = f.base + n.bit_address / 8 + offset;
  }
  return l;
}

// Where the POINTER or ANY parameter n points to.
Cpu::Impl::Loc Cpu::Impl::FollowName(const BlockInterface::Name& n, uint8_t own_area, uint8_t size) {
  // Both layouts end in a DB number word followed by the area pointer. In an ANY four bytes for
  // identifier, type and repeat count come first, so the pair starts at 4 instead of 0.
  uint32_t at = n.passing == Param::Any ? 4 : 0;
  if (n.passing == Param::Any && (LocRead(NameLoc(n, 0, blkcomp::kSizeByte)) != 0x10))
    Throw(Fault::Parameter, "ANY parameter without a pointer");
  auto db = static_cast<uint16_t>(LocRead(NameLoc(n, at, blkcomp::kSizeWord)));
  return Follow(db, LocRead(NameLoc(n, at + 2, blkcomp::kSizeDword)), own_area, size);
}

// A pointer with an area byte reaches that area (area-crossing); without
// one it stays in own_area, the area of the operand that uses it.
Cpu::Impl::Loc Cpu::Impl::Follow(uint16_t db, uint32_t area_pointer, uint8_t own_area, uint8_t size) {
  Registers& r = cpu.regs_;
  auto code = static_cast<uint8_t>(area_pointer >> 24);
  Loc l;
  l.size = size;
  if (code == 0) {
    switch (own_area) {
      case blkcomp::kAreaPeriphIn: code = kPtrPeriph; break;
      case blkcomp::kAreaInput: code = kPtrInput; break;
      case blkcomp::kAreaOutput: code = kPtrOutput; break;
      case blkcomp::kAreaMemory: code = kPtrMemory; break;
      // A pointer without area uses the data block that is open now, not the number stored beside
      // it.
      case blkcomp::kAreaData: code = kPtrData; db = r.db; break;
      case blkcomp::kAreaInstance: code = kPtrInstance; break;
      case blkcomp::kAreaLocal: code = kPtrLocal; break;
      default: Throw(Fault::AreaLimit, "area " + std::to_string(own_area));
    }
  }
  switch (code) {
    case kPtrPeriph:
      // Peripheral inputs and outputs share one area code, so the area of the operand using the
      // pointer decides which memory is meant.
      if (own_area == blkcomp::kAreaPeriphOut) {
        l.mem = &cpu.periph_out_;
        l.area = blkcomp::kAreaPeriphOut;
      } else {
        l.mem = &cpu.periph_in_;
        l.area = blkcomp::kAreaPeriphIn;
      }
      break;
    case kPtrInput: l.mem = &cpu.pii_; l.area = blkcomp::kAreaInput; break;
    case kPtrOutput: l.mem = &cpu.piq_; l.area = blkcomp::kAreaOutput; break;
    case kPtrMemory: l.mem = &cpu.memory_; l.area = blkcomp::kAreaMemory; break;
    case kPtrData: l.mem = &OpenDb(db); l.area = blkcomp::kAreaData; break;
    case kPtrInstance: l.mem = &OpenDb(r.di); l.area = blkcomp::kAreaInstance; break;
    case kPtrLocal: l.mem = &frames.back().locals; l.area = blkcomp::kAreaLocal; break;
    case kPtrCallerLocal:
      // Local data of the calling block lies one frame below the running one. The code is right
      // only in the block that received the pointer; one call deeper it would name other data.
      if (frames.size() < 2) Throw(Fault::AreaLimit, "no caller's local data");
      l.mem = &frames[frames.size() - 2].locals;
      l.area = blkcomp::kAreaLocal;
      break;
    default: {
      char text[40];
      std::snprintf(text, sizeof text, "area pointer %08X", area_pointer);
      Throw(Fault::AreaLimit, text);
    }
  }
  uint32_t bitpos = area_pointer & 0x7FFFFu;
  l.byte = bitpos >> 3;
  l.bit = static_cast<uint8_t>(bitpos & 7);
  // A whole item has no elementary size to check here, so its caller must apply CheckSpan with the
  // item's length.
  if (size != blkcomp::kSizeNone) {
    if (size != blkcomp::kSizeBit && l.bit != 0) Throw(Fault::Misaligned, "bit " + std::to_string(l.bit));
    CheckSpan(l, size == blkcomp::kSizeBit ? 1 : SizeBytes(size));
  }
  return l;
}

void Cpu::Impl::CheckSpan(const Loc& l, uint32_t bytes) {
  if (!l.mem) Throw(Fault::Parameter, "no parameter area");
  if (l.byte <= l.mem->size() && l.mem->size() - l.byte >= bytes) return;
  std::string where = "byte " + std::to_string(l.byte) + " length " + std::to_string(bytes);
  Throw(l.area == blkcomp::kAreaData || l.area == blkcomp::kAreaInstance ? Fault::DataBlockTooShort : Fault::AreaLimit,
        where);
}

// The start of an actual parameter taken as a whole. A pointer parameter of
// the running block stands for what it points to.
Cpu::Impl::Loc Cpu::Impl::Place(const Operand& a) {
  if (a.kind == OperandKind::Constant || a.kind == OperandKind::TimerCounter || a.kind == OperandKind::Block)
    Throw(Fault::Parameter, "an address is required");
  if (a.kind == OperandKind::Named) {
    if (a.item_type == 0) Throw(Fault::Unsupported, "interface name " + a.name + " not placed");
    const BlockInterface::Name* n = FindName(a.name);
    // The address must match the start of the named parameter, so that the pointer is followed for
    // the parameter itself and not for some part within it.
    if (n && n->bit_address == a.address * 8 + a.bit && n->area == a.area &&
        (n->passing == Param::Pointer || n->passing == Param::Any))
      return FollowName(*n, blkcomp::kAreaNone, blkcomp::kSizeNone);
    if (a.size == blkcomp::kSizeNone) {
      BlockInterface::Name at;
      at.area = a.area;
      at.bit_address = a.address * 8;
      return NameLoc(at, 0, blkcomp::kSizeNone);
    }
  }
  return Resolve(a);
}

// The area pointer (and DB number) of a place, as the callee sees it.
std::pair<uint16_t, uint32_t> Cpu::Impl::PointerTo(const Loc& l) {
  uint8_t code = 0;
  uint16_t db = 0;
  if (l.mem == &cpu.pii_) code = kPtrInput;
  else if (l.mem == &cpu.piq_) code = kPtrOutput;
  else if (l.mem == &cpu.memory_) code = kPtrMemory;
  else if (l.mem == &cpu.periph_in_) code = kPtrPeriph;
  else if (l.mem == &frames.back().locals) code = kPtrCallerLocal;
  else
    for (auto& [number, bytes] : cpu.dbs_)
      if (&bytes == l.mem) {
        code = kPtrData;
        db = number;
      }
  if (code == 0) Throw(Fault::Parameter, "no pointer reaches the actual (peripheral outputs, an FC's parameters or an earlier call's local data)");
  return {db, (uint32_t{code} << 24) | ((l.byte * 8 + l.bit) & 0x7FFFFu)};
}

// Passes a STRING, ARRAY, STRUCT, UDT, DT, POINTER or ANY parameter.
void Cpu::Impl::PassComplex(const Param& p, const Operand& a, const Loc& formal, const std::string& which) {
  Loc f = formal;
  f.size = blkcomp::kSizeByte;
  auto put = [&](uint32_t offset, uint8_t size, uint32_t v) {
    Loc at = f;
    at.byte += offset;
    at.size = size;
    LocWrite(at, v);
  };
  switch (p.passing) {
    case Param::Copy: {
      CheckSpan(f, p.bytes);
      if (p.direction == Param::Out) return;  // copied back at the return
      if (a.kind == OperandKind::Constant && a.form == blkcomp::ConstForm::String && p.type == kTypeString) {
        // A string constant: maximum length, current length, characters.
        if (p.bytes < 2 || a.name.size() > p.bytes - 2) Throw(Fault::Parameter, which + ": string too long");
        // 'ABC' for a parameter of 12 bytes is stored as 10, 3 and then the three characters.
        // Bytes after the characters keep their old content.
        put(0, blkcomp::kSizeByte, p.bytes - 2);
        put(1, blkcomp::kSizeByte, static_cast<uint32_t>(a.name.size()));
        for (size_t i = 0; i < a.name.size(); ++i)
          put(static_cast<uint32_t>(2 + i), blkcomp::kSizeByte, static_cast<uint8_t>(a.name[i]));
        return;
      }
      Loc src = Place(a);
      CheckSpan(src, p.bytes);
      if (src.bit != 0) Throw(Fault::Misaligned, which + " does not start at a byte");
      // Copied through a buffer, since the actual and the formal may lie in the same data block
      // and overlap.
      std::vector<uint8_t> bytes(src.mem->begin() + src.byte, src.mem->begin() + src.byte + p.bytes);
      std::copy(bytes.begin(), bytes.end(), f.mem->begin() + f.byte);
      return;
    }
    case Param::Pointer: {
      CheckSpan(f, 6);
      uint16_t db = 0;
      uint32_t ptr = 0;
      if (a.kind == OperandKind::Constant && a.form == blkcomp::ConstForm::Pointer && p.type == kTypePointer) {
        // The area byte stays 0 and so does the DB number, which makes Follow use the area of the
        // operand that later works with the pointer.
        ptr = static_cast<uint32_t>(a.value) & 0x7FFFFu;  // area-internal
      } else {
        std::tie(db, ptr) = PointerTo(Place(a));
      }
      put(0, blkcomp::kSizeWord, db);
      put(2, blkcomp::kSizeDword, ptr);
      return;
    }
    case Param::Any: {
      CheckSpan(f, 10);
      uint8_t type = kTypeByte;
      uint32_t repeat = 1;
      const BlockInterface::Name* given =
          a.kind == OperandKind::Named && a.size == blkcomp::kSizeNone ? FindName(a.name) : nullptr;
      if (given && given->passing == Param::Any && given->area == a.area && given->bit_address == a.address * 8) {
        // An ANY passed on as it is, unless it names the caller's local data.
        if (LocRead(NameLoc(*given, 6, blkcomp::kSizeByte)) == kPtrCallerLocal)
          Throw(Fault::Parameter, which + ": no pointer reaches an earlier call's local data");
        for (uint32_t k = 0; k < 10; ++k) put(k, blkcomp::kSizeByte, LocRead(NameLoc(*given, k, blkcomp::kSizeByte)));
        return;
      }
      if (a.kind == OperandKind::Named && a.size == blkcomp::kSizeNone) {
        // A whole item: its bytes, when the interface tells them.
        const BlockInterface::Name* n = FindName(a.name);
        if (!n || n->passing != Param::Copy || n->bit_address != a.address * 8)
          Throw(Fault::Parameter, which + ": length of " + a.name + " unknown");
        // Described as BYTE times its length: an item of 20 bytes passes with type BYTE and repeat
        // 20. A single elementary operand passes with its own type and repeat 1.
        repeat = n->bytes;
      } else if (a.kind == OperandKind::Named) {
        type = a.item_type;
      } else {
        switch (a.size) {
          case blkcomp::kSizeBit: type = kTypeBool; break;
          case blkcomp::kSizeWord: type = kTypeWord; break;
          case blkcomp::kSizeDword: type = kTypeDword; break;
          default: type = kTypeByte;
        }
      }
      auto [db, ptr] = PointerTo(Place(a));
      put(0, blkcomp::kSizeByte, 0x10);
      put(1, blkcomp::kSizeByte, type);
      put(2, blkcomp::kSizeWord, repeat);
      put(4, blkcomp::kSizeWord, db);
      put(6, blkcomp::kSizeDword, ptr);
      return;
    }
    default: Throw(Fault::Unsupported, which + " is not elementary");
  }
}

// ---- calls --------------------------------------------------------------------

void Cpu::Impl::Call(const Statement& st, bool with_params) {
  Registers& r = cpu.regs_;
  const Operand& target = st.operands[0];
  std::vector<uint8_t>* params = nullptr;
  std::vector<uint8_t> own;
  uint16_t new_di = r.di;
  uint32_t base = 0;
  const LoadedBlock* b = nullptr;
  BlockType type = BlockType::FB;
  if (target.kind == OperandKind::Named) {
    // A multiple instance: an FB whose instance data lies in the caller's.
    Frame& f = frames.back();
    if (target.item_type == kTypeSfb) Throw(Fault::UnknownSystemBlock, "SFB of the multiple instance " + target.name);
    if (target.item_type != kTypeBlockFb || target.area != blkcomp::kAreaInstance || !f.params)
      Throw(Fault::UnknownSystemBlock, "instance " + target.name + " is not an FB's");
    const BlockInterface::Instance* inst = nullptr;
    for (const auto& i : f.block->ifc.instances)
      if (i.bit_address == target.address * 8) inst = &i;
    if (!inst) Throw(Fault::BlockMissing, "no multiple instance " + target.name + " in the interface");
    b = Find(BlockType::FB, inst->fb);
    if (!b) Throw(Fault::BlockMissing, BlockName(BlockType::FB, inst->fb));
    params = f.params;
    // The nested instance starts at its address within the caller's part. With the caller at base
    // 40 and the instance at byte 20 it begins at 60, and a parameter at byte 4 of the FB lies at
    // 64. DI stays the same, as the data block is shared.
    base = f.base + target.address;
    // Added in 64 bits so that a large base cannot wrap and pass the test.
    if (uint64_t{base} + b->ifc.data_bytes > params->size())
      Throw(Fault::DataBlockTooShort, "multiple instance " + target.name + " beyond its instance");
  } else {
    uint16_t number = static_cast<uint16_t>(target.address);
    if (target.area == blkcomp::kAreaSfc) {
      SystemFunction(number, st);
      return;
    }
    if (target.area == blkcomp::kAreaSfb) Throw(Fault::UnknownSystemBlock, "SFB " + std::to_string(number));
    type = target.area == blkcomp::kAreaFb ? BlockType::FB : BlockType::FC;
    b = Find(type, number);
    if (!b) Throw(Fault::BlockMissing, BlockName(type, number));
    if (type == BlockType::FB && st.operands.size() > 1) {
      const Operand& inst = st.operands[1];
      if (inst.kind != OperandKind::Block || inst.area != blkcomp::kAreaData) Throw(Fault::Unsupported, "instance operand");
      new_di = static_cast<uint16_t>(inst.address);
      std::vector<uint8_t>& db = OpenDb(new_di);
      if (db.size() < b->ifc.data_bytes)
        Throw(Fault::DataBlockTooShort, "instance DB " + std::to_string(new_di) + " shorter than the interface");
      params = &db;
    } else if (type == BlockType::FB) {
      params = &OpenDb(r.di);  // UC/CC FB: the open instance
      if (params->size() < b->ifc.data_bytes) Throw(Fault::DataBlockTooShort, "instance shorter than the interface");
    } else {
      // An FC has no instance, so its parameters live in a zeroed area of their own, which moves
      // into the frame below.
      own.assign(b->ifc.data_bytes, 0);
    }
  }
  // UC and CC pass nothing, and an FC has no earlier values to fall back on. An FB may be called
  // this way, because its instance holds the values of the last call.
  if (!with_params && type == BlockType::FC && !b->ifc.params.empty())
    Throw(Fault::Parameter, BlockName(type, b->number) + " needs parameters");
  if (with_params) {
    if (st.params.size() > b->ifc.params.size()) Throw(Fault::Parameter, "more actual than formal parameters");
    std::vector<uint8_t>& area = params ? *params : own;
    for (size_t i = 0; i < b->ifc.params.size(); ++i) {
      const Param& p = b->ifc.params[i];
      std::string which = "parameter " + std::to_string(i + 1);
      bool given = i < st.params.size() && st.params[i];
      if (!given) {
        if (type == BlockType::FC) Throw(Fault::Parameter, which + " missing");
        // A parameter left out at an FB keeps the value that its instance data already holds.
        continue;
      }
      const Operand& a = st.params[i]->operand;
      Loc formal{&area, base + p.bit_address / 8, static_cast<uint8_t>(p.bit_address % 8), p.size, 0};
      if (p.size == blkcomp::kSizeNone) {
        bool constant = a.kind == OperandKind::Constant || a.kind == OperandKind::TimerCounter || a.kind == OperandKind::Block;
        // Checked before the call, so a constant given for an output is reported at once and not
        // after the block has run.
        if (p.direction != Param::In && constant) Throw(Fault::Parameter, "output " + which + " is not an address");
        PassComplex(p, a, formal, which);
        continue;
      }
      if (p.numbered) {
        // TIMER, COUNTER and block parameters pass the number.
        uint8_t kind = p.type == kTypeTimer ? blkcomp::kAreaTimer : p.type == kTypeCounter ? blkcomp::kAreaCounter : 0;
        if (kind && Counted(a, kind)) LocWrite(formal, CountedNumber(a, kind));
        else if (!kind && a.kind == OperandKind::Block) LocWrite(formal, a.address);
        else if (!kind && a.kind == OperandKind::Named && a.item_type == p.type) LocWrite(formal, LocRead(Resolve(a)));
        else Throw(Fault::Parameter, which + " takes a timer, counter or block");
        continue;
      }
      bool writable = a.kind != OperandKind::Constant && a.kind != OperandKind::TimerCounter && a.kind != OperandKind::Block;
      if (p.direction != Param::In && !writable) Throw(Fault::Parameter, "output " + which + " is not an address");
      // Outputs are not read from the caller. Their formals start with the old instance value in
      // an FB and with 0 in an FC, and Return copies them back. In/out parameters are copied both
      // ways.
      if (p.direction == Param::Out) continue;
      if (p.size == blkcomp::kSizeBit) {
        LocWrite(formal, ReadBit(a));
      } else {
        if (a.kind != OperandKind::Constant && a.size == blkcomp::kSizeBit) Throw(Fault::Parameter, "bit for " + which);
        LocWrite(formal, ReadValue(a));
      }
    }
  }
  // The reference is used again after the push, so frames must be a container whose elements stay
  // in place when one is added at the end.
  Frame& caller = frames.back();
  PushCall(*b, params, with_params ? &st : nullptr);
  frames.back().base = base;
  if (type == BlockType::FC) {
    frames.back().own_params = std::move(own);
    // Points at the frame's own copy, so it can be set only after the move. The frame must not be
    // moved or copied while it is in use.
    frames.back().params = &frames.back().own_params;
  }
  // Placed after the push, which saved the old value, and after the parameters, which may use the
  // caller's instance register.
  r.di = new_di;  // the caller's comes back at the return
  // The caller already points behind the call when the block returns. Step does not advance it,
  // because the stack depth has changed.
  caller.pc++;
}

// Runs system functions directly on the caller's operands, without a frame or write-back. An
// omitted parameter reads as 0 or false, and an omitted output is simply not written. Since Step
// has not moved on yet, a fault names the call.
void Cpu::Impl::SystemFunction(uint16_t number, const Statement& st) {
  auto param = [&](size_t i) -> const Operand* {
    return i < st.params.size() && st.params[i] ? &st.params[i]->operand : nullptr;
  };
  auto in_bit = [&](size_t i) { return param(i) ? ReadBit(*param(i)) : false; };
  auto in_value = [&](size_t i) -> uint32_t {
    const Operand* o = param(i);
    if (!o) return 0;
    if (o->kind != OperandKind::Constant && o->size == blkcomp::kSizeBit) return ReadBit(*o) ? 1 : 0;
    return ReadValue(*o);
  };
  auto out = [&](size_t i, uint32_t v) {
    if (param(i)) WriteValue(*param(i), v);
  };
  switch (number) {
    case 64:  // system time in milliseconds
      if (st.params.size() > 1) Throw(Fault::Parameter, "SFC 64 has one parameter");
      // Limited to 31 bits so the value is never negative as a signed TIME. It starts again at 0
      // after 2147483647 ms, so programs have to allow for the wrap when they form differences.
      out(0, static_cast<uint32_t>(cpu.now_ms_ & 0x7FFFFFFFu));
      return;
    case 52: {  // user entry in the diagnostic buffer: SEND, EVENTN, INFO1, INFO2, RET_VAL
      if (st.params.size() > 5) Throw(Fault::Parameter, "SFC 52 has five parameters");
      DiagEntry e;
      e.event = static_cast<uint16_t>(in_value(1));
      e.time_ms = cpu.now_ms_;
      e.info1 = in_value(2);
      e.info2 = in_value(3);
      e.text = in_bit(0) ? "user entry (sent)" : "user entry";
      cpu.AddDiag(std::move(e));
      out(4, 0);
      return;
    }
    case 17:
    case 18: {  // alarm with / without acknowledgement: SIG, ID, EV_ID, SD, RET_VAL
      if (st.params.size() > 5) Throw(Fault::Parameter, "SFC " + std::to_string(number) + " has five parameters");
      bool sig = in_bit(0);
      uint32_t ev = in_value(2);
      // The last signal is kept per event number. An event seen for the first time starts as
      // false, so a first call with SIG at 0 sends no message.
      bool& last = cpu.alarm_signals_[ev];
      if (sig != last) {
        last = sig;
        Message m;
        m.event_id = ev;
        m.coming = sig;
        m.acknowledge = number == 17;
        m.time_ms = cpu.now_ms_;
        m.id = static_cast<uint16_t>(in_value(1));
        m.value = in_value(3);
        // The oldest messages make room for new ones. With capacity 0 none is stored, yet the
        // signal state above is still followed.
        if (cpu.options_.message_capacity) {
          while (cpu.messages_.size() >= cpu.options_.message_capacity) cpu.messages_.pop_front();
          cpu.messages_.push_back(m);
        }
      }
      out(4, 0);
      return;
    }
    default: Throw(Fault::UnknownSystemBlock, "SFC " + std::to_string(number));
  }
}

// ---- timers and counters ----------------------------------------------------

Timer& Cpu::Impl::TimerAt(uint16_t n) {
  if (n >= timers.size()) Throw(Fault::AreaLimit, "T " + std::to_string(n));
  return timers[n];
}

Counter& Cpu::Impl::CounterAt(uint16_t n) {
  if (n >= counters.size()) Throw(Fault::AreaLimit, "Z " + std::to_string(n));
  return counters[n];
}

void Cpu::Impl::UpdateTimer(Timer& t) {
  // Does nothing until the preset time has elapsed, and nothing more once running is false, so it
  // may be called as often as needed.
  if (!t.running || cpu.now_ms_ - t.start < t.preset) return;
  t.running = false;
  // On delays switch on when they run out; pulses and the off delay switch off.
  t.q = t.kind == blkcomp::kOpSE || t.kind == blkcomp::kOpSS;
}

uint16_t Cpu::Impl::TimerUnits(Timer& t) {
  UpdateTimer(t);
  if (!t.running) return 0;
  uint64_t left = t.preset - (cpu.now_ms_ - t.start);
  // Rounded up, so a running timer does not show 0: 101 ms left in base 10 ms gives 11 units.
  // UpdateTimer before guarantees that start plus preset is still ahead, so the subtraction does
  // not wrap.
  return static_cast<uint16_t>((left + kBaseMs[t.base] - 1) / kBaseMs[t.base]);
}

// Handles reset, enable and the five start operations. The timer is updated first, because the
// code below decides on running and q, which may be out of date. Starts react to edges of the RLO,
// remembered in t.edge from the last start operation on this timer.
void Cpu::Impl::TimerOp(uint8_t op, uint16_t n) {
  Timer& t = TimerAt(n);
  Registers& r = cpu.regs_;
  bool rlo = r.Rlo();
  UpdateTimer(t);
  if (op == blkcomp::kOpR) {
    // Reset acts on the level of the RLO and leaves the edge memory alone. If the start signal is
    // still 1 afterwards, the timer does not start again by itself.
    if (rlo) {
      t.running = false;
      t.q = false;
    }
    return;
  }
  if (op == 45) {  // FR: a rising edge lets the next start see an edge again
    // After this, a start operation whose RLO has been 1 all along sees a rising edge and restarts
    // the timer. The separate memory t.fr makes this happen once per edge of FR.
    if (rlo && !t.fr) t.edge = false;
    t.fr = rlo;
    return;
  }
  bool rising = rlo && !t.edge;
  bool falling = !rlo && t.edge;
  t.edge = rlo;
  // Takes the time word from ACCU1, so the value has to be loaded before the start operation.
  // 0x2050 means 50 units in base 2, that is 50 s. A time of 0 leaves the timer stopped, and each
  // kind below decides what that means for its output.
  auto start = [&]() {
    uint32_t w = r.accu1 & 0xFFFFu;
    auto digits = FromBcd(w & 0xFFF, 3);
    if (!digits) Throw(Fault::BcdError, "time value");
    t.base = static_cast<uint16_t>((w >> 12) & 3);
    t.preset = *digits * kBaseMs[t.base];
    t.start = cpu.now_ms_;
    // UpdateTimer later needs the kind to decide which way the output goes at the end of the time.
    t.kind = op;
    t.running = t.preset > 0;
  };
  switch (op) {
    case blkcomp::kOpSI:  // pulse: runs while the start condition holds
      if (rising) start();
      else if (!rlo) t.running = false;
      t.q = t.running;
      break;
    case blkcomp::kOpSV:  // extended pulse: runs out whatever the start condition does
      if (rising) start();
      t.q = t.running;
      break;
    case blkcomp::kOpSE:  // on delay
      if (rising) {
        start();
        // A preset of 0 switches on at once. Otherwise q stays off until UpdateTimer sees the time
        // run out, provided the RLO has not dropped before.
        t.q = !t.running;
      } else if (!rlo) {
        t.running = false;
        t.q = false;
      }
      break;
    case blkcomp::kOpSS:  // retentive on delay: stays on until reset, a new start keeps it on
      if (rising) {
        start();
        // RLO 0 is ignored here: the time runs on and an output that is on stays on. With a time
        // of 0 the output comes on straight away.
        if (!t.running) t.q = true;
      }
      break;
    case blkcomp::kOpSA:  // off delay
      // While the RLO is 1 the output is on and no time runs; the falling edge starts it. A new 1
      // before the end stops the time, so the next drop begins with the full value again.
      if (rlo) {
        t.running = false;
        t.q = true;
      } else if (falling) {
        start();
        t.kind = blkcomp::kOpSA;
        t.q = t.running;
      }
      break;
    default: break;
  }
}

// Counting and setting react to rising edges, each with its own memory, so ZV, ZR and S on one
// counter do not disturb each other. The memories are updated even when the value is at its limit;
// reset acts on the level.
void Cpu::Impl::CounterOp(uint8_t op, uint16_t n) {
  Counter& c = CounterAt(n);
  Registers& r = cpu.regs_;
  bool rlo = r.Rlo();
  switch (op) {
    case blkcomp::kOpZV:
      // Stops at 999, the largest value that fits the three BCD digits LC produces. Counting down
      // stops at 0 instead of wrapping.
      if (rlo && !c.up && c.value < 999) ++c.value;
      c.up = rlo;
      break;
    case blkcomp::kOpZR:
      if (rlo && !c.down && c.value > 0) --c.value;
      c.down = rlo;
      break;
    case blkcomp::kOpS:
      if (rlo && !c.set) {
        // The start value is BCD in the low 12 bits of ACCU1: 0x057 sets 57. A hexadecimal digit
        // above 9 faults.
        auto v = FromBcd(r.accu1 & 0xFFF, 3);
        if (!v) Throw(Fault::BcdError, "counter value");
        c.value = static_cast<uint16_t>(*v);
      }
      c.set = rlo;
      break;
    case blkcomp::kOpR:
      if (rlo) c.value = 0;
      break;
    case 45:
      // Forgets the three edges, so an operation whose RLO is still 1 acts once more.
      if (rlo && !c.fr) c.up = c.down = c.set = false;
      c.fr = rlo;
      break;
    default: break;
  }
}

// ---- arithmetic ---------------------------------------------------------------

void Cpu::Impl::IntStatus(int64_t v, bool overflow) {
  Registers& r = cpu.regs_;
  r.cc1 = v > 0;
  r.cc0 = v < 0;
  r.ov = overflow;
  if (overflow) r.os = true;
}

void Cpu::Impl::RealStatus(float f) {
  Registers& r = cpu.regs_;
  if (std::isnan(f)) {
    r.cc1 = r.cc0 = true;
    r.ov = r.os = true;
    return;
  }
  // Infinite and denormal results count as overflow. A denormal one leaves both condition codes at
  // 0, like zero, but with OV set; an infinite one keeps its sign in them.
  bool bad = std::isinf(f) || (f != 0 && !std::isnormal(f));
  r.cc1 = f > 0 && std::isnormal(f) ? true : std::isinf(f) && f > 0;
  r.cc0 = f < 0 && std::isnormal(f) ? true : std::isinf(f) && f < 0;
  r.ov = bad;
  if (bad) r.os = true;
}

// The left operand is in ACCU2 and the right one in ACCU1, so "L a, L b, -I" gives a - b. The
// result goes to ACCU1 and ACCU2 stays as it is.
void Cpu::Impl::Arithmetic(uint8_t op) {
  Registers& r = cpu.regs_;
  // A division by zero leaves ACCU1 unchanged and shows up only in the status bits; the program
  // goes on.
  auto div_by_zero = [&]() {
    r.cc1 = r.cc0 = true;
    r.ov = r.os = true;
  };
  switch (op) {
    case 210: case 211: {  // +I, -I: CC follows the wrapped result
      int32_t a = Low16(r.accu2), b = Low16(r.accu1);
      int32_t v = op == 210 ? a + b : a - b;
      int16_t w = static_cast<int16_t>(v);
      r.accu1 = WithLow16(r.accu1, w);
      // 30000 + 10000 is 40000, which wraps to -25536: OV is set and CC0 reports a negative
      // result.
      IntStatus(w, v != w);
      break;
    }
    case 212: {  // *I: the full product in ACCU1
      int32_t v = Low16(r.accu2) * Low16(r.accu1);
      r.accu1 = static_cast<uint32_t>(v);
      IntStatus(v, v < INT16_MIN || v > INT16_MAX);
      break;
    }
    case 213: {  // /I: quotient in ACCU1-L, remainder in ACCU1-H
      int32_t a = Low16(r.accu2), b = Low16(r.accu1);
      if (b == 0) return div_by_zero();
      int32_t q = a / b, m = a % b;
      // The remainder has the sign of the dividend: -7 / 2 gives quotient -3 and remainder -1, so
      // ACCU1 is 0xFFFFFFFD.
      r.accu1 = (static_cast<uint32_t>(static_cast<uint16_t>(m)) << 16) | static_cast<uint16_t>(q);
      // The one quotient out of range is -32768 / -1 = 32768. Computing in 32 bits lets it be
      // detected here.
      IntStatus(q, q > INT16_MAX);
      break;
    }
    case 214: case 215: {  // +D, -D
      int64_t a = static_cast<int32_t>(r.accu2), b = static_cast<int32_t>(r.accu1);
      int64_t v = op == 214 ? a + b : a - b;
      // The sum is formed in 64 bits and then cut, so the wrap is well defined and a difference
      // between the two reveals the overflow.
      int32_t w = static_cast<int32_t>(static_cast<uint32_t>(v));
      r.accu1 = static_cast<uint32_t>(w);
      IntStatus(w, v != w);
      break;
    }
    case 216: {  // *D
      int64_t v = int64_t{static_cast<int32_t>(r.accu2)} * static_cast<int32_t>(r.accu1);
      r.accu1 = static_cast<uint32_t>(v);
      // The codes follow the full product, although ACCU1 keeps just its low 32 bits.
      IntStatus(v, v < INT32_MIN || v > INT32_MAX);
      break;
    }
    case 217: case 218: {  // /D, MOD
      // Widened because the most negative number divided by -1 does not fit 32 bits, and dividing
      // it as such would be undefined in C++.
      int64_t a = static_cast<int32_t>(r.accu2), b = static_cast<int32_t>(r.accu1);
      if (b == 0) return div_by_zero();
      int64_t v = op == 217 ? a / b : a % b;
      r.accu1 = static_cast<uint32_t>(v);
      IntStatus(v, v > INT32_MAX);
      break;
    }
    default: {  // +R, -R, *R, /R
      float a = AsReal(r.accu2), b = AsReal(r.accu1);
      float v = op == 223 ? a + b : op == 224 ? a - b : op == 225 ? a * b : a / b;
      r.accu1 = FromReal(v);
      RealStatus(v);
      break;
    }
  }
}

void Cpu::Impl::Compare(uint8_t op, uint8_t cmp) {
  Registers& r = cpu.regs_;
  int order;  // -1 ACCU2 < ACCU1, 0 equal, 1 greater, 2 unordered
  if (op == blkcomp::kOpCmpI) {
    int a = Low16(r.accu2), b = Low16(r.accu1);
    order = a < b ? -1 : a > b ? 1 : 0;
  } else if (op == blkcomp::kOpCmpD) {
    int32_t a = static_cast<int32_t>(r.accu2), b = static_cast<int32_t>(r.accu1);
    order = a < b ? -1 : a > b ? 1 : 0;
  } else {
    float a = AsReal(r.accu2), b = AsReal(r.accu1);
    order = std::isnan(a) || std::isnan(b) ? 2 : a < b ? -1 : a > b ? 1 : 0;
  }
  bool v = false;
  // With a NaN on either side no comparator is applied and v stays false. The program can tell
  // this case by CC1 and CC0 both being set, together with OV and OS.
  if (order != 2) {
    switch (cmp) {
      case blkcomp::kCmpEq: v = order == 0; break;
      case blkcomp::kCmpNe: v = order != 0; break;
      case blkcomp::kCmpGe: v = order >= 0; break;
      case blkcomp::kCmpGt: v = order > 0; break;
      case blkcomp::kCmpLe: v = order <= 0; break;
      default: v = order < 0; break;
    }
  }
  r.cc1 = order == 1 || order == 2;
  r.cc0 = order == -1 || order == 2;
  r.ov = order == 2;
  if (order == 2) r.os = true;
  Logic(blkcomp::kOpA, v);
}

void Cpu::Impl::Shift(const Statement& st) {
  Registers& r = cpu.regs_;
  // The count comes with the statement or from the low byte of ACCU2, so it can exceed the width
  // of the value; the branches below handle such counts one by one.
  uint32_t n = st.operands.empty() ? (r.accu2 & 0xFF) : static_cast<uint32_t>(st.operands[0].value);
  uint32_t a = r.accu1;
  bool out = false;
  switch (st.op) {
    case 135: case 137: case 139: {  // SLW, SRW, SSI: ACCU1-L
      // A count of 0 leaves the status bits as they were, and it also keeps the n - 1 further down
      // from wrapping.
      if (n == 0) return;
      uint32_t w = a & 0xFFFF;
      uint32_t res;
      if (st.op == 135) {
        // Picks the bit that leaves last: 0x8001 shifted by 1 gives 0x0002 and out = 1. At 16
        // places it is bit 0; beyond that only zeros have followed, so out is 0.
        out = n <= 16 && ((w >> (16 - n)) & 1);
        res = n >= 16 ? 0 : (w << n) & 0xFFFF;
      } else if (st.op == 137) {
        out = n <= 16 && ((w >> (n - 1)) & 1);
        res = n >= 16 ? 0 : w >> n;
      } else {
        int32_t s = Low16(a);
        // Larger counts behave like 16, since by then only copies of the sign are left: -8 shifted
        // by 2 gives -2, by 20 gives -1.
        uint32_t k = std::min<uint32_t>(n, 16);
        out = ((s >> (k - 1)) & 1) != 0;
        res = static_cast<uint32_t>(s >> std::min<uint32_t>(k, 15)) & 0xFFFF;
        if (k == 16) res = s < 0 ? 0xFFFF : 0;
      }
      r.accu1 = (a & 0xFFFF0000u) | res;
      break;
    }
    case 134: case 136: case 138: {  // SLD, SRD, SSD
      if (n == 0) return;
      if (st.op == 134) {
        out = n <= 32 && ((a >> (32 - n)) & 1);
        // C++ does not define a shift of a 32-bit value by 32 or more, so the full shift is
        // handled apart. The test for out is guarded in the same way.
        r.accu1 = n >= 32 ? 0 : a << n;
      } else if (st.op == 136) {
        out = n <= 32 && ((a >> (n - 1)) & 1);
        r.accu1 = n >= 32 ? 0 : a >> n;
      } else {
        int32_t s = static_cast<int32_t>(a);
        uint32_t k = std::min<uint32_t>(n, 32);
        out = ((s >> std::min<uint32_t>(k - 1, 31)) & 1) != 0;
        r.accu1 = static_cast<uint32_t>(k >= 32 ? (s < 0 ? -1 : 0) : s >> k);
      }
      break;
    }
    case 140: case 141: {  // RLD, RRD
      if (n == 0) return;
      // A rotation by 32 gives the same value again, but unlike a count of 0 it still sets the
      // condition codes.
      uint32_t k = n % 32;
      uint32_t res = st.op == 140 ? std::rotl(a, static_cast<int>(k)) : std::rotr(a, static_cast<int>(k));
      // The bit that moved last around the end now sits at the other end of the result: bit 0 for
      // a left rotation, bit 31 for a right one.
      out = st.op == 140 ? (res & 1) != 0 : (res >> 31) != 0;
      r.accu1 = res;
      break;
    }
    case 192: {  // RLDA: through CC1
      out = (a >> 31) != 0;
      // Rotates by one place over 33 bits. The old CC1 enters at bit 0 and bit 31 becomes the new
      // CC1 at the end, so the old value must be used before the status is written.
      r.accu1 = (a << 1) | (r.cc1 ? 1u : 0u);
      break;
    }
    default: {  // RRDA
      out = (a & 1) != 0;
      r.accu1 = (a >> 1) | (r.cc1 ? 0x80000000u : 0u);
      break;
    }
  }
  // With CC0 at 0, the last bit shifted out can be tested directly: SPP jumps if it was 1 and SPZ
  // if it was 0.
  r.cc1 = out;
  r.cc0 = false;
  r.ov = false;
}

void Cpu::Impl::Convert(uint8_t op) {
  Registers& r = cpu.regs_;
  uint32_t a = r.accu1;
  auto real_fn = [&](float v) {
    r.accu1 = FromReal(v);
    RealStatus(v);
  };
  switch (op) {
    case 176: r.accu1 = a ^ 0xFFFFu; break;     // INVI
    case 178: r.accu1 = ~a; break;              // INVD
    case 177: {                                 // NEGI
      int32_t v = -Low16(a);
      r.accu1 = WithLow16(a, v);
      // -(-32768) is 32768 and does not fit, so ACCU1-L stays 0x8000. The codes report a negative
      // value and OV is set. NEGD does the same for 32 bits.
      IntStatus(static_cast<int16_t>(v), v > INT16_MAX);
      break;
    }
    case 179: {  // NEGD
      int64_t v = -int64_t{static_cast<int32_t>(a)};
      r.accu1 = static_cast<uint32_t>(v);
      IntStatus(static_cast<int32_t>(static_cast<uint32_t>(v)), v > INT32_MAX);
      break;
    }
    case 180: r.accu1 = a ^ 0x80000000u; break;  // NEGR
    case 181: r.accu1 = a & 0x7FFFFFFFu; break;  // ABS
    // An argument outside a function's domain needs no test of its own: the root of -1 gives NaN
    // and the logarithm of 0 minus infinity, and RealStatus turns both into overflow bits.
    case 182: real_fn(std::sqrt(AsReal(a))); break;
    case 183: real_fn(AsReal(a) * AsReal(a)); break;
    case 184: real_fn(std::log(AsReal(a))); break;
    case 185: real_fn(std::exp(AsReal(a))); break;
    case 186: real_fn(std::sin(AsReal(a))); break;
    case 187: real_fn(std::asin(AsReal(a))); break;
    case 188: real_fn(std::cos(AsReal(a))); break;
    case 189: real_fn(std::acos(AsReal(a))); break;
    case 190: real_fn(std::tan(AsReal(a))); break;
    case 191: real_fn(std::atan(AsReal(a))); break;
    case 194: {  // BTI: three digits and a sign nibble
      auto v = FromBcd(a & 0xFFF, 3);
      if (!v) Throw(Fault::BcdError, "BTI");
      // A nonzero sign nibble counts as minus: 0xF123 becomes -123, that is 0xFF85 in ACCU1-L.
      int32_t s = (a & 0xF000u) ? -static_cast<int32_t>(*v) : static_cast<int32_t>(*v);
      r.accu1 = WithLow16(a, s);
      break;
    }
    case 195: {  // ITB
      int32_t v = Low16(a);
      // Three digits hold no more than 999. Outside that range ACCU1 keeps the integer and just OV
      // and OS tell of it; OS stays set after a later good conversion.
      if (v < -999 || v > 999) {
        r.ov = r.os = true;
        break;
      }
      uint32_t bcd = ToBcd(static_cast<uint32_t>(std::abs(v)), 3) | (v < 0 ? 0xF000u : 0u);
      r.accu1 = (a & 0xFFFF0000u) | bcd;
      r.ov = false;
      break;
    }
    case 196: {  // BTD: seven digits and a sign nibble
      auto v = FromBcd(a & 0x0FFFFFFFu, 7);
      if (!v) Throw(Fault::BcdError, "BTD");
      r.accu1 = static_cast<uint32_t>((a & 0xF0000000u) ? -static_cast<int64_t>(*v) : static_cast<int64_t>(*v));
      break;
    }
    case 197: {  // DTB
      int64_t v = static_cast<int32_t>(a);
      if (v < -9999999 || v > 9999999) {
        r.ov = r.os = true;
        break;
      }
      // Negated in 64 bits, and the result fills the whole accumulator: -123 becomes 0xF0000123.
      r.accu1 = ToBcd(static_cast<uint32_t>(v < 0 ? -v : v), 7) | (v < 0 ? 0xF0000000u : 0u);
      r.ov = false;
      break;
    }
    // A float has 24 significant bits, so large numbers are rounded: 16777217 becomes 16777216.
    case 198: r.accu1 = FromReal(static_cast<float>(static_cast<int32_t>(a))); break;  // DTR
    case 200: case 203: {  // RND, TRUNC
      float f = AsReal(a);
      // nearbyint follows the current rounding mode, by default to the nearest with ties to even:
      // 2.5 gives 2 and 3.5 gives 4. TRUNC cuts towards zero, so -2.7 gives -2.
      double d = op == 200 ? std::nearbyint(static_cast<double>(f)) : std::trunc(static_cast<double>(f));
      // Tested in double, which holds both limits exactly. NaN needs its own test because
      // comparisons with it are false, and converting an unsuitable value to an integer would be
      // undefined.
      if (std::isnan(d) || d < INT32_MIN || d > INT32_MAX) {
        r.ov = r.os = true;
        break;
      }
      r.accu1 = static_cast<uint32_t>(static_cast<int32_t>(d));
      r.ov = false;
      break;
    }
    // Swaps the two bytes of ACCU1-L, 0x1234 to 0x3412, and leaves the upper word alone; TAD
    // reverses all four bytes.
    case 204: r.accu1 = static_cast<uint32_t>(static_cast<int32_t>(Low16(a))); break;  // ITD
    case 205: r.accu1 = (a & 0xFFFF0000u) | ((a & 0xFF) << 8) | ((a >> 8) & 0xFF); break;  // TAW
    case 206: r.accu1 = __builtin_bswap32(a); break;  // TAD
    default: Throw(Fault::Unsupported, "operation " + std::to_string(op));
  }
}

}  // namespace tk::cpu
