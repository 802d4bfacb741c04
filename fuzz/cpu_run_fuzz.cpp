// Random machine code run by the controller simulator for a bounded number
// of statements: it must end each cycle or stop with a diagnostic entry,
// never crash. An odd first byte hands the rest to the decoder as a network
// (with a fitting hash trailer); otherwise the bytes pick statements from
// the operation table and operands from a pool, which reach the executor far
// more often than raw bytes do.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/blkcomp/stl/stl.h"
#include "host/blkcomp/stl/vk2.h"
#include "host/cpu/cpu.h"

using namespace tk::blkcomp;

namespace {

const std::vector<Operand>& Pool() {
  static const std::vector<Operand>& pool = *[] {
    auto* v = new std::vector<Operand>;
    const char* texts[] = {
        "M 0.0", "M 1.7", "E 0.0", "A 0.1", "MB 3", "MW 2", "MD 4", "DBW 0", "DIW 2", "DBX 1.0", "LW 0",
        "L 3.1", "PEW 0", "PAW 2", "MW [MD 8]", "M [MD 8]", "MW [AR1,P#0.0]", "M [AR2,P#1.1]", "T 1", "Z 2",
        "T [MW 2]", "Z [MW 2]", "5", "-1", "L#70000", "W#16#F123", "C#5", "Y4T#1s", "P#2.0", "1.5", "MW 2047",
        "DB1.DBW 4", "DB 1", "DI 2", "DB 99", "FC 1", "FC 2", "FB 3", "SFC 64", "SFC 52", "SFC 17", "SFC 99",
        "3", "16", "0", "TRUE", "'X'", "'AB'", "DB 2", "SFB 1", "MW [#P]", "DBW [#Q]", "M [#P]", "MD [#N]",
        "T [#W]", "Z [#N]", "MB [#X]", "P#0.0", "LB 4", "PAB 0", "DB1.DBB 12",
    };
    for (const char* t : texts) {
      Operand o;
      if (ParseOperandText(t, Mnemonics::German, o) == 0) v->push_back(o);
    }
    return v;
  }();
  return pool;
}

const char* kLabels[] = {"L0", "L1", "L2", "L3"};

std::vector<uint8_t> Generate(const uint8_t* data, size_t size) {
  CodeList list;
  const auto& ops = OpTable();
  const auto& pool = Pool();
  bool used[4] = {};
  for (size_t i = 0; i + 3 <= size && list.statements.size() < 400; i += 3) {
    Statement st;
    const OpInfo& op = ops[data[i] % ops.size()];
    st.op = op.code;
    st.comparator = op.comparator;
    uint8_t b1 = data[i + 1], b2 = data[i + 2];
    if (op.operand == OperandClass::Jump) {
      st.target = kLabels[b1 & 3];
    } else if (op.operand != OperandClass::None && (b2 & 0x80) == 0) {
      st.operands.push_back(pool[b1 % pool.size()]);
      if (op.operand == OperandClass::Call) {
        if (b2 & 0x40) st.operands.push_back(pool[(b1 + b2) % pool.size()]);
        for (int p = 0; p < (b2 & 3) + ((b2 & 0x10) ? 3 : 0); ++p) {
          CallParam cp;
          cp.operand = pool[(b1 * 7 + p * 13 + b2) % pool.size()];
          cp.bit_flag = cp.operand.size == kSizeBit;
          if (cp.operand.kind == OperandKind::Named) continue;
          st.params.emplace_back(cp);
        }
      }
    }
    if ((b2 & 0x20) && !used[(b2 >> 2) & 3]) {
      used[(b2 >> 2) & 3] = true;
      st.label = kLabels[(b2 >> 2) & 3];
    }
    if (!CheckStatement(st)) continue;
    list.statements.push_back(std::move(st));
  }
  std::vector<uint8_t> code;
  if (LinkList(list) != 0 || vk2::Encode(list, code) != 0) code.clear();
  return code;
}

void Run(const std::vector<uint8_t>& network, uint8_t clock) {
  tk::cpu::Options o;
  o.step_budget = 2000;
  o.call_depth = 8;
  o.diag_capacity = 8;
  tk::cpu::Cpu cpu(o);
  tk::cpu::BlockInterface fb;
  using tk::cpu::Param;
  // Elementary parameters, then a copied input (bytes 8..11), a pointer
  // in/out (12..17) and an ANY (18..27); names for memory-indirect operands.
  fb.params = {{Param::In, kSizeBit, 0},
               {Param::Out, kSizeWord, 16},
               {Param::InOut, kSizeDword, 32},
               {Param::In, kSizeNone, 64, 17, false, Param::Copy, 4},
               {Param::InOut, kSizeNone, 96, 17, false, Param::Pointer, 0},
               {Param::In, kSizeNone, 144, 22, false, Param::Any, 0}};
  fb.names = {{"P", {kAreaInstance, 96, 17, 0, Param::Pointer}},
              {"Q", {kAreaInstance, 144, 22, 0, Param::Any}},
              {"N", {kAreaInstance, 32, 6, 0, Param::Value}},
              {"W", {kAreaInstance, 16, 4, 0, Param::Value}},
              {"X", {kAreaInstance, 64, 17, 4, Param::Copy}}};
  fb.data_bytes = 28;
  if (cpu.LoadBlock(tk::cpu::BlockType::FC, 1, {network}, {}) != tk::cpu::LoadResult::Ok) return;
  cpu.LoadBlock(tk::cpu::BlockType::FC, 2, {network}, {});
  cpu.LoadBlock(tk::cpu::BlockType::FB, 3, {network}, fb);
  cpu.LoadDataBlock(1, std::vector<uint8_t>(16));
  cpu.LoadDataBlock(2, std::vector<uint8_t>(28));
  cpu.SetCyclicProgram({{tk::cpu::BlockType::FC, 1, 0}, {tk::cpu::BlockType::FB, 3, 2}});
  for (int restart = 0; restart < 2; ++restart) {
    if (!cpu.Start()) std::abort();
    for (int cycle = 0; cycle < 3; ++cycle) {
      cpu.AdvanceClock(clock * 10u);
      if (cpu.RunCycle()) continue;
      // A stop always leaves its cause.
      if (cpu.state() != tk::cpu::State::Stop || cpu.fault() == tk::cpu::Fault::None || cpu.diagnostics().empty() ||
          cpu.diagnostics().back().fault != cpu.fault())
        std::abort();
      break;
    }
    cpu.Stop();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  if (data[0] & 1) {
    std::vector<uint8_t> copy(data + 2, data + size);
    if (copy.size() >= vk2::kHeaderSize + vk2::kTrailerSize) {
      uint32_t h = 2166136261u;
      for (size_t i = 0; i + vk2::kTrailerSize < copy.size(); ++i) {
        h ^= copy[i];
        h *= 16777619u;
      }
      for (size_t i = 0; i < 4; ++i) copy[copy.size() - 4 + i] = static_cast<uint8_t>(h >> (8 * i));
    }
    Run(copy, data[1]);
  } else {
    Run(Generate(data + 2, size - 2), data[1]);
  }
  return 0;
}
