// The controller simulator: a Z9 controller that runs the VK2 machine code
// of downloaded blocks cyclically.
//
// Memory is byte-addressed and big-endian (the word at byte n is n, n+1).
// Faulty code never brings the simulator down: every access, jump, nesting,
// call and loop is checked; a fault puts the controller into STOP and writes
// a diagnostic entry that names block, network, statement and cause.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/blkcomp/stl/stl.h"

namespace tk::cpu {

enum class State : uint8_t { Stop, Run };

// Code blocks by the block library's area codes.
enum class BlockType : uint8_t { FC = 12, FB = 13, SFC = 14, SFB = 15 };

enum class Fault : uint8_t {
  None = 0,
  AreaLimit,          // address outside its area
  Misaligned,         // a pointer with a bit number for a byte, word or double word
  DataBlockMissing,   // no data block opened, or the named one is not loaded
  DataBlockTooShort,  // address beyond the end of a data block, or an instance too short
  BlockMissing,       // called block not loaded
  UnknownSystemBlock, // SFC or SFB the controller does not have
  JumpTarget,         // jump target outside the block, or a jump list malformed
  NestingOverflow,    // more than seven open brackets
  NestingUnderflow,   // ")" without an open bracket, or brackets open at block end
  CallDepth,          // calls nested deeper than the controller allows
  StepBudget,         // endless loop: the cycle ran out of statements
  CycleTime,          // the cycle-time watchdog fired
  BcdError,           // not a BCD number where one is required
  Parameter,          // actual parameter missing or not fitting the formal one
  Unsupported,        // statement form the controller does not execute
  BadCode,            // machine code that does not decode
};

// Text of a fault cause, as the diagnostic entry shows it.
const char* FaultText(Fault f);

// Event numbers of the diagnostic buffer that the controller writes itself.
inline constexpr uint16_t kEventStopByFault = 0x4562;
inline constexpr uint16_t kEventStart = 0x4302;  // STOP -> RUN

struct DiagEntry {
  uint16_t event = 0;   // kEvent... or the user's event number (system function 52)
  uint64_t time_ms = 0; // system time of the entry
  Fault fault = Fault::None;
  std::string block;    // "FB 10"; empty for entries not tied to code
  uint32_t network = 0; // 1-based
  uint32_t statement = 0; // 1-based within the network
  std::string text;
  uint32_t info1 = 0, info2 = 0;  // user entries: the two values passed
};

// An alarm of system function 17 (acknowledgement required) or 18.
struct Message {
  uint32_t event_id = 0;
  bool coming = false;   // signal went 0 -> 1 (true) or 1 -> 0 (false)
  bool acknowledge = false;
  uint64_t time_ms = 0;
  uint16_t id = 0;
  uint32_t value = 0;    // the associated value, when one was passed
};

// Pointers that the controller builds for parameters (big-endian):
//   POINTER, 6 bytes: DB number (word; 0 outside data blocks), area pointer
//     (double word: area byte kPtr..., then byte * 8 + bit in bits 0..18);
//   ANY, 10 bytes: 0x10, the block library's type code, repetition (word),
//     DB number (word), area pointer (double word).
// An area pointer without an area byte (P#byte.bit, LAR1 of a constant) is
// area-internal: the operand's own area is used.
inline constexpr uint8_t kPtrPeriph = 0x80, kPtrInput = 0x81, kPtrOutput = 0x82, kPtrMemory = 0x83,
                         kPtrData = 0x84, kPtrInstance = 0x85, kPtrLocal = 0x86, kPtrCallerLocal = 0x87;

// A formal parameter of a block: its direction and where the block's
// interface places it in the instance (FB) or parameter area (FC).
struct Param {
  enum Direction : uint8_t { In = 1, Out = 2, InOut = 3 };
  // How the actual reaches the block: an elementary value; a copy of a
  // STRING, ARRAY, STRUCT, UDT or DT input or output; a POINTER to the
  // actual (a complex in/out parameter or a POINTER formal); an ANY.
  enum Passing : uint8_t { Value = 0, Copy = 1, Pointer = 2, Any = 3 };
  Direction direction = In;
  uint8_t size = blkcomp::kSizeBit;  // bit, byte, word, double word; none: not elementary
  uint32_t bit_address = 0;
  uint8_t type = 0;       // the block library's type code
  bool numbered = false;  // TIMER, COUNTER or a block: the actual's number is passed
  Passing passing = Value;
  uint32_t bytes = 0;     // Copy: the bytes copied
};

struct BlockInterface {
  // A multiple instance among the statics: an FB whose instance data lies
  // at bit_address of this block's instance.
  struct Instance {
    uint32_t bit_address = 0;
    uint16_t fb = 0;  // 0: a system function block's instance
  };
  // An interface name that memory-indirect operands ([#name], T [#name])
  // use: a pointer parameter (area-crossing), else a double word holding an
  // area-internal pointer or a word holding a timer or counter number.
  struct Name {
    uint8_t area = blkcomp::kAreaInstance;  // kAreaInstance (instance or parameter area) or kAreaLocal
    uint32_t bit_address = 0;
    uint8_t type = 0;
    uint32_t bytes = 0;  // bytes of a complex item (a copy taken as an actual)
    Param::Passing passing = Param::Value;
  };
  std::vector<Param> params;  // in calling order
  std::vector<Instance> instances;
  std::map<std::string, Name> names;  // upper-case dotted path
  uint32_t data_bytes = 0;    // instance (FB) or parameter area (FC) size
  uint32_t temp_bytes = 0;
};

// One call of the cyclic program: an FB with its instance data block, or an FC.
struct ProgramCall {
  BlockType type = BlockType::FC;
  uint16_t number = 0;
  uint16_t instance = 0;
};

struct Options {
  uint32_t input_bytes = 128;
  uint32_t output_bytes = 128;
  uint32_t memory_bytes = 2048;
  uint32_t periph_bytes = 256;
  uint32_t local_bytes = 256;   // local data per call, at least; more when the interface needs it
  uint16_t timers = 256;
  uint16_t counters = 256;
  uint32_t call_depth = 16;
  uint64_t step_budget = 1000000;  // statements per cycle (per direct run)
  uint32_t cycle_limit_ms = 0;     // wall-clock watchdog per cycle; 0: off
  size_t diag_capacity = 120;
  size_t message_capacity = 256;
};

// Milliseconds of the machine's monotonic clock, for SetClockSource.
uint64_t RealTimeMs();

enum class LoadResult : uint8_t { Ok, NotInStop, BadCode, BadNumber };

struct Registers {
  uint32_t accu1 = 0, accu2 = 0;
  uint32_t ar1 = 0, ar2 = 0;
  uint16_t db = 0, di = 0;  // data-block registers
  // Status word.
  bool fc = false;   // first check: a logic chain is running
  bool g = false;    // value of the running AND group
  bool orb = false;  // OR bit: an earlier AND group was true
  bool open = true;  // the AND group has a value
  bool sta = false, os = false, ov = false, cc0 = false, cc1 = false, br = false;
  bool Rlo() const { return orb || (open && g); }
};

class Cpu {
 public:
  explicit Cpu(const Options& options = {});
  ~Cpu();
  Cpu(const Cpu&) = delete;
  Cpu& operator=(const Cpu&) = delete;

  State state() const { return state_; }
  // STOP -> RUN; stays in STOP (false) when the cyclic program names a block
  // or instance that is not loaded.
  bool Start();
  void Stop();

  // Download; code blocks and replacing anything only in STOP.
  LoadResult LoadBlock(BlockType type, uint16_t number, const std::vector<std::vector<uint8_t>>& networks,
                       const BlockInterface& ifc);
  LoadResult LoadDataBlock(uint16_t number, std::vector<uint8_t> bytes);
  bool HasBlock(BlockType type, uint16_t number) const;
  bool HasDataBlock(uint16_t number) const;
  void SetCyclicProgram(std::vector<ProgramCall> program) { program_ = std::move(program); }

  // One cycle: inputs, cyclic program, outputs. False when the controller is
  // (or goes) in STOP.
  bool RunCycle();
  // Runs one block directly (tests, ovrin): as one call of the cyclic program,
  // without reading inputs or writing outputs. False on a fault.
  bool RunBlock(const ProgramCall& call);

  // Inputs and outputs. A forced input keeps its value whatever the caller sets.
  bool SetInput(uint32_t byte, uint8_t bit, bool value);
  bool SetInputByte(uint32_t byte, uint8_t value);
  bool ForceInput(uint32_t byte, uint8_t bit, bool value);
  // Takes the bit off the force list (false: no such input).
  bool ReleaseInput(uint32_t byte, uint8_t bit);
  void ClearForces() { forces_.clear(); }
  size_t ForcedCount() const { return forces_.size(); }
  std::optional<bool> Output(uint32_t byte, uint8_t bit) const;
  std::optional<uint8_t> OutputByte(uint32_t byte) const;

  // Raw memory of an area (kAreaInput ... kAreaPeriphOut, kAreaData with db);
  // no value for an address outside the area.
  std::optional<uint32_t> Read(uint8_t area, uint32_t byte, uint8_t size, uint16_t db = 0, uint8_t bit = 0) const;
  bool Write(uint8_t area, uint32_t byte, uint8_t size, uint32_t value, uint16_t db = 0, uint8_t bit = 0);
  const std::vector<uint8_t>* DataBlock(uint16_t number) const;

  // Timers and counters as L T n / L Z n answer them.
  std::optional<uint16_t> TimerValue(uint16_t n);
  std::optional<bool> TimerState(uint16_t n);
  std::optional<uint16_t> CounterValue(uint16_t n) const;

  // The simulated clock: tests step it, online use follows real time. With
  // a source, each cycle (and each direct run) first takes the time from it;
  // a source that goes back in time is not followed back.
  void AdvanceClock(uint64_t ms) { now_ms_ += ms; }
  void SetClockSource(std::function<uint64_t()> source) { clock_source_ = std::move(source); }
  uint64_t Now() const { return now_ms_; }

  Registers& registers() { return regs_; }
  const std::deque<DiagEntry>& diagnostics() const { return diag_; }
  const std::deque<Message>& messages() const { return messages_; }
  // The last fault (None while none happened since Start).
  Fault fault() const { return last_fault_; }
  uint64_t steps() const { return steps_total_; }

  // Adds an entry to the diagnostic buffer (the oldest goes when it is full).
  void AddDiag(DiagEntry e);

 private:
  struct Impl;
  friend struct Impl;
  State state_ = State::Stop;
  Options options_;
  Registers regs_;
  std::vector<ProgramCall> program_;
  std::vector<uint8_t> pii_, piq_, periph_in_, periph_out_, memory_;
  std::map<uint32_t, bool> forces_;  // byte * 8 + bit
  std::map<uint16_t, std::vector<uint8_t>> dbs_;
  std::deque<DiagEntry> diag_;
  std::deque<Message> messages_;
  std::map<uint32_t, bool> alarm_signals_;  // last signal per event id
  uint64_t now_ms_ = 0;
  std::function<uint64_t()> clock_source_;
  uint64_t steps_total_ = 0;
  Fault last_fault_ = Fault::None;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tk::cpu
