// The controller simulator's memory, download and cycle; the statements are
// executed in executor.cpp.
#include "host/cpu/cpu.h"

#include <algorithm>
#include <chrono>

#include "host/blkcomp/stl/vk2.h"
#include "host/cpu/executor.h"

namespace tk::cpu {

// Keeps the controller's state between runs and moves process data around each run, while impl_
// executes the statements. Blocks are loaded in STOP, Start checks the cyclic program against
// them, and RunCycle then copies periph_in_ to pii_, overlays the forces, runs the program and
// copies piq_ to periph_out_. SetInput and Output work on the peripheral side, so an input set
// between cycles reaches pii_ with the next cycle's copy. Read, Write and the timer and counter
// queries go straight to impl_.
const char* FaultText(Fault f) {
  switch (f) {
    case Fault::None: return "no fault";
    case Fault::AreaLimit: return "address outside its area";
    case Fault::Misaligned: return "pointer with a bit number for a byte, word or double word";
    case Fault::DataBlockMissing: return "data block not loaded";
    case Fault::DataBlockTooShort: return "address beyond the end of the data block";
    case Fault::BlockMissing: return "block not loaded";
    case Fault::UnknownSystemBlock: return "system block not present";
    case Fault::JumpTarget: return "jump target outside the block";
    case Fault::NestingOverflow: return "nesting stack overflow";
    case Fault::NestingUnderflow: return "brackets do not match";
    case Fault::CallDepth: return "calls nested too deep";
    case Fault::StepBudget: return "cycle ran out of its statement budget (endless loop)";
    case Fault::CycleTime: return "cycle time exceeded";
    case Fault::BcdError: return "BCD conversion error";
    case Fault::Parameter: return "actual parameter missing or not fitting";
    case Fault::Unsupported: return "statement not executable";
    case Fault::BadCode: return "machine code does not decode";
  }
  return "fault";
}

// The count starts at an arbitrary point, so only the difference between two readings has a
// meaning; it is not a date.
uint64_t RealTimeMs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// Both peripheral areas take their size from periph_bytes. impl_ is the last member, so the memory
// it reaches through *this exists before it is built and outlives it.
Cpu::Cpu(const Options& options)
    : options_(options),
      pii_(options.input_bytes),
      piq_(options.output_bytes),
      periph_in_(options.periph_bytes),
      periph_out_(options.periph_bytes),
      memory_(options.memory_bytes),
      impl_(std::make_unique<Impl>(*this)) {}

// Defined here because unique_ptr needs the complete Impl to delete it, and cpu.h only declares
// that type.
Cpu::~Cpu() = default;

bool Cpu::Start() {
  if (state_ == State::Run) return true;
  for (const ProgramCall& c : program_) {
    bool block = HasBlock(c.type, c.number);
    bool instance = c.type != BlockType::FB || HasDataBlock(c.instance);
    if (!block || !instance) {
      DiagEntry e;
      e.event = kEventStopByFault;
      e.time_ms = now_ms_;
      // When an FB and its instance are both missing, the missing block is the one reported.
      e.fault = block ? Fault::DataBlockMissing : Fault::BlockMissing;
      e.block = BlockName(c.type, c.number);
      e.text = std::string("start refused: ") + FaultText(e.fault) +
               (block ? " (DB " + std::to_string(c.instance) + ")" : "");
      AddDiag(std::move(e));
      last_fault_ = block ? Fault::DataBlockMissing : Fault::BlockMissing;
      return false;
    }
  }
  // Only the registers start afresh here; memory, images, data blocks and forces keep their
  // contents from the run before.
  regs_ = Registers{};
  last_fault_ = Fault::None;
  state_ = State::Run;
  DiagEntry e;
  e.event = kEventStart;
  e.time_ms = now_ms_;
  e.text = "STOP -> RUN";
  AddDiag(std::move(e));
  return true;
}

void Cpu::Stop() { state_ = State::Stop; }

LoadResult Cpu::LoadBlock(BlockType type, uint16_t number, const std::vector<std::vector<uint8_t>>& networks,
                          const BlockInterface& ifc) {
  if (state_ != State::Stop) return LoadResult::NotInStop;
  if (type != BlockType::FC && type != BlockType::FB) return LoadResult::BadNumber;
  return impl_->Load(type, number, networks, ifc);
}

LoadResult Cpu::LoadDataBlock(uint16_t number, std::vector<uint8_t> bytes) {
  if (state_ != State::Stop) return LoadResult::NotInStop;
  // 65536 bytes is the most that byte addresses 0 to 65535 can reach. An empty block is accepted,
  // and an existing block of the same number is replaced.
  if (number == 0 || bytes.size() > 65536) return LoadResult::BadNumber;
  dbs_[number] = std::move(bytes);
  return LoadResult::Ok;
}

bool Cpu::HasBlock(BlockType type, uint16_t number) const { return impl_->Find(type, number) != nullptr; }
bool Cpu::HasDataBlock(uint16_t number) const { return dbs_.count(number) > 0; }

const std::vector<uint8_t>* Cpu::DataBlock(uint16_t number) const {
  auto it = dbs_.find(number);
  return it == dbs_.end() ? nullptr : &it->second;
}

void Cpu::AddDiag(DiagEntry e) {
  // Without this exit a capacity of 0 would make the loop below pop from an empty deque.
  if (options_.diag_capacity == 0) return;
  while (diag_.size() >= options_.diag_capacity) diag_.pop_front();
  diag_.push_back(std::move(e));
}

bool Cpu::RunCycle() {
  if (state_ != State::Run) return false;
  if (clock_source_) now_ms_ = std::max(now_ms_, clock_source_());
  // The areas may differ in size: with the defaults, 128 image bytes are filled from 256
  // peripheral bytes and the rest stay outside the image.
  size_t n = std::min(pii_.size(), periph_in_.size());
  std::copy_n(periph_in_.begin(), n, pii_.begin());
  // Forces come after the copy so that they win over it. Key 19 is byte 2 (19 >> 3), bit 3 (19 &
  // 7), mask 0x08; ForceInput has already checked the byte against pii_.
  for (const auto& [at, value] : forces_) {
    uint8_t mask = static_cast<uint8_t>(1u << (at & 7));
    if (value) pii_[at >> 3] |= mask;
    else pii_[at >> 3] &= static_cast<uint8_t>(~mask);
  }
  // After a fault the output image is not copied out.
  if (!impl_->RunProgram(program_)) return false;
  n = std::min(piq_.size(), periph_out_.size());
  std::copy_n(piq_.begin(), n, periph_out_.begin());
  return true;
}

// The block sees pii_ as it stands; inputs and forces set since the last cycle are not brought in.
bool Cpu::RunBlock(const ProgramCall& call) {
  if (state_ != State::Run) return false;
  if (clock_source_) now_ms_ = std::max(now_ms_, clock_source_());
  return impl_->RunProgram({call});
}

bool Cpu::SetInput(uint32_t byte, uint8_t bit, bool value) {
  if (byte >= periph_in_.size() || bit > 7) return false;
  uint8_t mask = static_cast<uint8_t>(1u << bit);
  if (value) periph_in_[byte] |= mask;
  else periph_in_[byte] &= static_cast<uint8_t>(~mask);
  return true;
}

bool Cpu::SetInputByte(uint32_t byte, uint8_t value) {
  if (byte >= periph_in_.size()) return false;
  periph_in_[byte] = value;
  return true;
}

// The limit is the size of pii_, not of periph_in_, because RunCycle applies the force there
// without a further check.
bool Cpu::ForceInput(uint32_t byte, uint8_t bit, bool value) {
  if (byte >= pii_.size() || bit > 7) return false;
  forces_[byte * 8 + bit] = value;
  return true;
}

// Also true when the bit was not forced. The image keeps the forced value until the next cycle
// copies the peripheral input over it.
bool Cpu::ReleaseInput(uint32_t byte, uint8_t bit) {
  if (byte >= pii_.size() || bit > 7) return false;
  forces_.erase(byte * 8 + bit);
  return true;
}

std::optional<bool> Cpu::Output(uint32_t byte, uint8_t bit) const {
  if (byte >= periph_out_.size() || bit > 7) return std::nullopt;
  return ((periph_out_[byte] >> bit) & 1) != 0;
}

std::optional<uint8_t> Cpu::OutputByte(uint32_t byte) const {
  if (byte >= periph_out_.size()) return std::nullopt;
  return periph_out_[byte];
}

std::optional<uint32_t> Cpu::Read(uint8_t area, uint32_t byte, uint8_t size, uint16_t db, uint8_t bit) const {
  return impl_->RawRead(area, byte, size, db, bit);
}

bool Cpu::Write(uint8_t area, uint32_t byte, uint8_t size, uint32_t value, uint16_t db, uint8_t bit) {
  return impl_->RawWrite(area, byte, size, value, db, bit);
}

std::optional<uint16_t> Cpu::TimerValue(uint16_t n) { return impl_->TimerValue(n); }
std::optional<bool> Cpu::TimerState(uint16_t n) { return impl_->TimerState(n); }
std::optional<uint16_t> Cpu::CounterValue(uint16_t n) const { return impl_->CounterValue(n); }

}  // namespace tk::cpu
