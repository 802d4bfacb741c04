// Reading and writing condition texts: 1,000 texts of realistic size (a
// coil, series and parallel contacts, comparators, an edge, a negation, a
// box with its parameters), each read into a LAD condition through
// SetBoolString and written back through GetBoolString.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "condition/model/document/condition.h"
#include "condition/model/module/zem_resources.h"
#include "platform/com/bstr.h"

namespace {

std::vector<std::string> Texts() {
  const char* shapes[] = {
      "COIL ( S, M%d.0 ) := (E%d.0 OR E%d.1) AND MW%d ==I MW4 AND NOT E%d.2",
      "A%d.1 := E%d.0 & !E%d.1 | (M%d.3 & E%d.4) & EDGE ( POS, M9.%d, E1.0 )",
      "COIL ( R, A%d.2 ) := NOT(E%d.0 AND (E%d.1 OR M%d.1)) AND E%d.5",
      "FUNCTION ( TON, INSTANCE := T%d, IN := E%d.0 AND (E%d.1 OR M%d.2), Q := , PT := T#5S, ET := MD%d )",
  };
  std::vector<std::string> out;
  char buffer[256];
  for (int i = 0; i < 1000; ++i) {
    std::snprintf(buffer, sizeof buffer, shapes[i % 4], i, i % 8, i % 7, i % 100, i % 5);
    out.emplace_back(buffer);
  }
  return out;
}

void BM_ReadAndWriteConditionTexts(benchmark::State& state) {
  zem::RegisterZemXmlResources();
  const std::vector<std::string> texts = Texts();
  std::vector<tk::com::Bstr> input;
  input.reserve(texts.size());
  for (const std::string& t : texts) input.emplace_back(t);
  tk::com::ComPtr<ICondition3> c;
  if (FAILED(zem::CCondition::Create(ICondition3::iid, c.PutVoid()))) {
    state.SkipWithError("no condition");
    return;
  }
  for (auto _ : state) {
    size_t written = 0;
    for (const tk::com::Bstr& text : input) {
      if (FAILED(c->SetBoolString(text))) {
        state.SkipWithError("a text was refused");
        return;
      }
      tk::com::Bstr out;
      if (FAILED(c->GetBoolString(zemNewForms, &out))) {
        state.SkipWithError("a network has no text");
        return;
      }
      written += SysStringLen(out);
    }
    benchmark::DoNotOptimize(written);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(input.size()));
}
BENCHMARK(BM_ReadAndWriteConditionTexts)->Unit(benchmark::kMillisecond);

}  // namespace
