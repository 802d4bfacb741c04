// Assembling and generating one network of 10,000 statements, the way the
// compiler's statement emitter does it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "host/blkcomp/stl/blkcomp_code.h"

namespace {

std::vector<std::string> NetworkTexts() {
  const char* pattern[] = {
      "U TqS[1].S1", "UN TqS[1].LA", "= A 4.0", "L DID [AR2,P#4.0]", "L TICKS.DELTA", "+D", "T DID [AR2,P#4.0]",
      "L Y4T#2s", "SV T 5", "SPBN _1F", "L MW 10", "L MW 12", "+I", "T MW 14", "CALL FB 10,DB 11", "SET",
  };
  std::vector<std::string> texts;
  for (int i = 0; texts.size() < 10000; ++i) {
    for (const char* p : pattern) texts.push_back(p);
    texts.back() = "N" + std::to_string(i) + ": SET";  // 625 distinct labels
  }
  texts.resize(10000);
  return texts;
}

void BM_AssembleAndGenerate10000(benchmark::State& state) {
  const std::vector<std::string> texts = NetworkTexts();
  std::vector<uint8_t> buffer(4u << 20);
  for (auto _ : state) {
    blkcomp_CodeList* list = nullptr;
    blkcomp_CodeCreate(&list, nullptr);
    for (const std::string& t : texts) {
      blkcomp_StatementRecord record;
      uint32_t kind = 0;
      uint16_t position = 0;
      if (blkcomp_AssembleStatement(nullptr, t.c_str(), nullptr, nullptr, nullptr, &kind, &record, nullptr) != 0)
        state.SkipWithError("assembly failed");
      blkcomp_CodeAppend(list, &record, &position);
      for (auto& h : record.operand)
        if (h) blkcomp_ReleaseOperand(nullptr, nullptr, nullptr, nullptr, 0, &h);
    }
    uint32_t length = 0, count = 0;
    if (blkcomp_CodeGenerate(list, static_cast<uint32_t>(buffer.size()), buffer.data(), &length, &count) != 0)
      state.SkipWithError("generation failed");
    benchmark::DoNotOptimize(length);
    blkcomp_CodeFree(&list);
  }
}
BENCHMARK(BM_AssembleAndGenerate10000)->Unit(benchmark::kMillisecond);

}  // namespace
