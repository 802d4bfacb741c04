// The controller simulator running a block of 10,000 statements cycle after
// cycle: statements per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "host/blkcomp/stl/stl.h"
#include "host/blkcomp/stl/vk2.h"
#include "host/cpu/cpu.h"

namespace {

using namespace tk::blkcomp;

// Bit logic, word arithmetic, comparisons, timers and jumps, as sequencer
// blocks mix them; one network of 10,000 statements.
std::vector<uint8_t> Network() {
  const char* pattern[] = {
      "U M 0.0", "UN M 0.1", "O(", "U E 0.2", "U M 1.0", ")", "= A 4.0", "L MW 10", "L MW 12", "+I",
      "T MW 14", "L MD 20", "L L#1", "+D", "T MD 20", "L MW 14", "L 100", ">I", "SPBN #", "L Y4T#2s",
      "SE T 5", "U T 5", "= M 2.0", "#: NOP 0", "L DBW 4", "T DBW 6",
  };
  CodeList list;
  Statement open;
  if (AssembleText("AUF DB 1", Mnemonics::German, open) != 0) return {};
  list.statements.push_back(open);
  for (size_t group = 0; list.statements.size() < 10001; ++group)
    for (const char* p : pattern) {
      if (list.statements.size() == 10001) break;
      std::string t = p;
      if (t == "SPBN #") t = "SPBN X" + std::to_string(group);  // one label per group
      if (t == "#: NOP 0") t = "X" + std::to_string(group) + ": NOP 0";
      Statement st;
      if (AssembleText(t, Mnemonics::German, st) != 0) return {};
      list.statements.push_back(std::move(st));
    }
  std::vector<uint8_t> code;
  if (LinkList(list) != 0 || vk2::Encode(list, code) != 0) return {};
  return code;
}

void BM_Cycles10000Statements(benchmark::State& state) {
  tk::cpu::Cpu cpu;
  std::vector<uint8_t> code = Network();
  if (code.empty() || cpu.LoadBlock(tk::cpu::BlockType::FC, 1, {code}, {}) != tk::cpu::LoadResult::Ok) {
    state.SkipWithError("program does not load");
    return;
  }
  cpu.LoadDataBlock(1, std::vector<uint8_t>(16));
  cpu.SetCyclicProgram({{tk::cpu::BlockType::FC, 1, 0}});
  if (!cpu.Start()) {
    state.SkipWithError("controller does not start");
    return;
  }
  cpu.Write(kAreaMemory, 10, kSizeWord, 40);
  uint64_t before = cpu.steps();
  for (auto _ : state) {
    cpu.AdvanceClock(10);
    if (!cpu.RunCycle()) {
      state.SkipWithError(cpu.diagnostics().back().text.c_str());
      return;
    }
  }
  state.counters["statements/s"] =
      benchmark::Counter(static_cast<double>(cpu.steps() - before), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Cycles10000Statements)->Unit(benchmark::kMillisecond);

}  // namespace
