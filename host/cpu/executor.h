// The statement executor of the controller simulator (internal).
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/cpu/cpu.h"

namespace tk::cpu {

std::string BlockName(BlockType type, uint16_t number);

// A loaded code block: its networks' statements in one row.
struct LoadedBlock {
  BlockType type = BlockType::FC;
  uint16_t number = 0;
  std::vector<blkcomp::Statement> code;
  std::vector<std::pair<uint32_t, uint32_t>> position;  // network and statement, 1-based
  std::vector<int32_t> jump;  // index into code of each jump's target, -1 none
  BlockInterface ifc;
};

// Thrown inside the executor; RunProgram turns it into STOP and a diagnostic entry.
struct CpuFault {
  Fault fault;
  std::string text;
};

struct Timer {
  uint8_t kind = 0;  // operation that last started it
  bool running = false;
  bool q = false;
  bool edge = false;  // start RLO of the last evaluation
  bool fr = false;
  uint64_t start = 0;
  uint64_t preset = 0;   // ms
  uint16_t base = 0;     // 0 10 ms, 1 100 ms, 2 1 s, 3 10 s
};

struct Counter {
  uint16_t value = 0;
  bool up = false, down = false, set = false, fr = false;
};

struct Cpu::Impl {
  explicit Impl(Cpu& c) : cpu(c), timers(c.options_.timers), counters(c.options_.counters) {}

  struct Nest {
    uint8_t op;
    bool g, orb, open, fc;
  };
  struct Frame {
    const LoadedBlock* block = nullptr;
    size_t pc = 0;
    std::vector<uint8_t> locals;
    std::vector<uint8_t>* params = nullptr;  // instance DB (FB) or own_params (FC)
    std::vector<uint8_t> own_params;
    uint32_t base = 0;  // byte offset of a multiple instance in params
    uint16_t saved_db = 0, saved_di = 0;
    std::vector<Nest> nest;
    const blkcomp::Statement* call = nullptr;  // the caller's CALL, for copying outputs back
  };
  // A resolved memory location.
  struct Loc {
    std::vector<uint8_t>* mem = nullptr;
    uint32_t byte = 0;
    uint8_t bit = 0;
    uint8_t size = 0;
    uint8_t area = 0;
  };

  Cpu& cpu;
  std::map<std::pair<uint8_t, uint16_t>, LoadedBlock> blocks;
  std::vector<Timer> timers;
  std::vector<Counter> counters;
  std::deque<Frame> frames;  // references stay valid while calls push and pop
  uint64_t steps = 0;
  std::chrono::steady_clock::time_point cycle_start;

  LoadResult Load(BlockType type, uint16_t number, const std::vector<std::vector<uint8_t>>& networks,
                  const BlockInterface& ifc);
  const LoadedBlock* Find(BlockType type, uint16_t number) const;
  bool RunProgram(const std::vector<ProgramCall>& program);

  std::optional<uint32_t> RawRead(uint8_t area, uint32_t byte, uint8_t size, uint16_t db, uint8_t bit) const;
  bool RawWrite(uint8_t area, uint32_t byte, uint8_t size, uint32_t value, uint16_t db, uint8_t bit);
  std::optional<uint16_t> TimerValue(uint16_t n);
  std::optional<bool> TimerState(uint16_t n);
  std::optional<uint16_t> CounterValue(uint16_t n) const;

  // Execution.
  void Execute(const ProgramCall& call);
  void PushCall(const LoadedBlock& b, std::vector<uint8_t>* params, const blkcomp::Statement* call);
  void Return();
  bool Step();  // one statement; false when the outermost block has returned
  void Call(const blkcomp::Statement& st, bool with_params);
  void SystemFunction(uint16_t number, const blkcomp::Statement& st);

  Loc Resolve(const blkcomp::Operand& o);
  // Pointer parameters: an actual taken as a whole, the place a pointer
  // points to, and the pointer of a place.
  const BlockInterface::Name* FindName(const std::string& path) const;
  Loc NameLoc(const BlockInterface::Name& n, uint32_t offset, uint8_t size);
  Loc FollowName(const BlockInterface::Name& n, uint8_t own_area, uint8_t size);
  Loc Follow(uint16_t db, uint32_t area_pointer, uint8_t own_area, uint8_t size);
  Loc Place(const blkcomp::Operand& a);
  void CheckSpan(const Loc& l, uint32_t bytes);
  std::pair<uint16_t, uint32_t> PointerTo(const Loc& l);
  void PassComplex(const Param& p, const blkcomp::Operand& a, const Loc& formal, const std::string& which);
  std::vector<uint8_t>* AreaMemory(uint8_t area, uint16_t db);
  std::vector<uint8_t>& OpenDb(uint16_t number);
  bool ReadBit(const blkcomp::Operand& o);
  void WriteBit(const blkcomp::Operand& o, bool v);
  uint32_t ReadValue(const blkcomp::Operand& o);
  void WriteValue(const blkcomp::Operand& o, uint32_t v);
  uint32_t LocRead(const Loc& l);
  void LocWrite(const Loc& l, uint32_t v);
  uint16_t CountedNumber(const blkcomp::Operand& o, uint8_t area);

  void Logic(uint8_t op, bool v);
  void SetRlo(bool v, bool fc);
  void TimerOp(uint8_t op, uint16_t n);
  void CounterOp(uint8_t op, uint16_t n);
  void UpdateTimer(Timer& t);
  uint16_t TimerUnits(Timer& t);
  Timer& TimerAt(uint16_t n);
  Counter& CounterAt(uint16_t n);
  uint32_t ConstantValue(const blkcomp::Operand& o);
  void Arithmetic(uint8_t op);
  void Compare(uint8_t op, uint8_t cmp);
  void Shift(const blkcomp::Statement& st);
  void Convert(uint8_t op);
  void RealStatus(float r);
  void IntStatus(int64_t v, bool overflow);

  [[noreturn]] void Throw(Fault f, std::string text = {}) { throw CpuFault{f, std::move(text)}; }
};

}  // namespace tk::cpu
