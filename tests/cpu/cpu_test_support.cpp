#include "tests/cpu/cpu_test_support.h"

#include <gtest/gtest.h>

#include <sstream>

#include "host/blkcomp/blkcomp.h"
#include "host/blkcomp/stl/vk2.h"
#include "host/cpu/download.h"

namespace cpu_test {

using namespace tk::blkcomp;

namespace {

std::string Trimmed(std::string s) {
  size_t a = s.find_first_not_of(" \t");
  size_t b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::vector<uint8_t> Encode(CodeList& list) {
  EXPECT_EQ(0u, LinkList(list));
  std::vector<uint8_t> out;
  EXPECT_EQ(0u, vk2::Encode(list, out));
  return out;
}

}  // namespace

std::vector<std::vector<uint8_t>> Assemble(const std::string& text, Mnemonics m, void* declarations) {
  std::vector<std::vector<uint8_t>> networks;
  CodeList list;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    line = Trimmed(line);
    if (line.empty()) continue;
    if (line == "---") {
      networks.push_back(Encode(list));
      list = CodeList{};
      continue;
    }
    std::vector<std::string> parts;
    size_t bar;
    while ((bar = line.find(" | ")) != std::string::npos) {
      parts.push_back(Trimmed(line.substr(0, bar)));
      line = line.substr(bar + 3);
    }
    parts.push_back(Trimmed(line));
    Statement st;
    EXPECT_EQ(0u, AssembleText(parts[0], m, st)) << parts[0];
    for (size_t i = 1; i < parts.size(); ++i) {
      if (parts[i] == "-") {
        st.params.emplace_back();
        continue;
      }
      CallParam p;
      EXPECT_EQ(0u, ParseOperandText(parts[i], m, p.operand)) << parts[i];
      p.bit_flag = p.operand.size == kSizeBit ? 1 : 0;
      st.params.emplace_back(p);
    }
    if (declarations) ResolveNames(st, declarations, nullptr);
    list.statements.push_back(std::move(st));
  }
  networks.push_back(Encode(list));
  return networks;
}

Decl::Decl(const char* source) {
  HBCDECL list = nullptr;
  uint32_t pos = 0;
  EXPECT_EQ(BC_OK, blkcomp_DeclFromSource(nullptr, source, &list, &pos, nullptr)) << "at " << pos;
  list_ = list;
}

Decl::~Decl() {
  if (list_) blkcomp_DeclFreeNext(static_cast<HBCDECL>(list_));
}

tk::cpu::BlockInterface Decl::Interface() const {
  tk::cpu::BlockInterface ifc;
  EXPECT_TRUE(tk::cpu::InterfaceFromDecl(list_, ifc));
  return ifc;
}

bool Rig::Load(const std::string& text, Mnemonics m) {
  cpu.Stop();
  if (cpu.LoadBlock(tk::cpu::BlockType::FC, 1, Assemble(text, m), {}) != tk::cpu::LoadResult::Ok) return false;
  return cpu.Start();
}

std::string DiagText(const tk::cpu::Cpu& cpu) {
  if (cpu.diagnostics().empty()) return {};
  const auto& e = cpu.diagnostics().back();
  return e.block + " " + std::to_string(e.network) + ":" + std::to_string(e.statement) + " " + e.text;
}

void ExpectStopped(const tk::cpu::Cpu& cpu, const StopCase& c, const std::string& block) {
  EXPECT_EQ(tk::cpu::State::Stop, cpu.state()) << c.program;
  EXPECT_EQ(c.fault, cpu.fault()) << c.program << "\n" << DiagText(cpu);
  ASSERT_FALSE(cpu.diagnostics().empty());
  const auto& e = cpu.diagnostics().back();
  EXPECT_EQ(tk::cpu::kEventStopByFault, e.event);
  EXPECT_EQ(c.fault, e.fault);
  EXPECT_EQ(block, e.block) << c.program;
  EXPECT_EQ(c.network, e.network) << c.program;
  EXPECT_EQ(c.statement, e.statement) << c.program;
}

}  // namespace cpu_test
