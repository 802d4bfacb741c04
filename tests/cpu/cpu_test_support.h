// Statement-list programs for the controller simulator tests: assembled with
// the block library and encoded as its machine code.
#pragma once

#include <string>
#include <vector>

#include "host/blkcomp/stl/stl.h"
#include "host/cpu/cpu.h"

namespace cpu_test {

// One network per text block; blocks are separated by a line "---". A line
// is a statement as the assembler reads it; a call's actual parameters
// follow after " | ", separated by " | " ("-" leaves one out). With a
// declaration list (HBCDECL) names of the block's interface are placed.
// Fails the current test on a statement that does not assemble.
std::vector<std::vector<uint8_t>> Assemble(const std::string& text,
                                           tk::blkcomp::Mnemonics m = tk::blkcomp::Mnemonics::German,
                                           void* declarations = nullptr);

// Declaration list from declaration source text; freed by the holder.
class Decl {
 public:
  explicit Decl(const char* source);
  ~Decl();
  Decl(const Decl&) = delete;
  Decl& operator=(const Decl&) = delete;
  void* get() const { return list_; }
  tk::cpu::BlockInterface Interface() const;

 private:
  void* list_ = nullptr;
};

// A program that ends in STOP, with the cause and position its diagnostic
// entry must name.
struct StopCase {
  const char* program;
  tk::cpu::Fault fault;
  uint32_t statement;
  uint32_t network = 1;
};
// After a run that failed: STOP, and the last entry names the fault, the
// block and the case's position.
void ExpectStopped(const tk::cpu::Cpu& cpu, const StopCase& c, const std::string& block = "FC 1");
// "FC 1 2:3 cause" of the last diagnostic entry, or empty.
std::string DiagText(const tk::cpu::Cpu& cpu);

// A controller in RUN with FC 1 loaded from text, the given data blocks
// loaded; RunFc runs FC 1 once.
struct Rig {
  explicit Rig(const tk::cpu::Options& o = {}) : cpu(o) {}
  // Loads the block (controller in STOP), then starts.
  bool Load(const std::string& text, tk::blkcomp::Mnemonics m = tk::blkcomp::Mnemonics::German);
  bool RunFc() { return cpu.RunBlock({tk::cpu::BlockType::FC, 1, 0}); }
  uint32_t MW(uint32_t byte) { return *cpu.Read(tk::blkcomp::kAreaMemory, byte, tk::blkcomp::kSizeWord); }
  uint32_t MD(uint32_t byte) { return *cpu.Read(tk::blkcomp::kAreaMemory, byte, tk::blkcomp::kSizeDword); }
  bool M(uint32_t byte, uint8_t bit) { return *cpu.Read(tk::blkcomp::kAreaMemory, byte, tk::blkcomp::kSizeBit, 0, bit) != 0; }
  // The last diagnostic entry's text, or empty.
  std::string LastDiag() const { return DiagText(cpu); }
  tk::cpu::Cpu cpu;
};

}  // namespace cpu_test
