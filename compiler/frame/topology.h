// The topology tables of a compiled block, built from the analysed chart.
#pragma once

#include <cstdint>
#include <vector>

#include "compiler/frame/analyser.h"
#include "compiler/frame/messages.h"

namespace tk::comp {

struct Topology {
  static constexpr uint8_t kNoTransition = 254;
  static constexpr uint8_t kNoStep = 255;

  std::vector<uint8_t> sini;                           // MAX_SACT + 2
  std::vector<uint8_t> lstt, ataj, atab, pstt, nstt;   // T each
  std::vector<uint8_t> assj, assb, ptts, ntts;         // S each
};

// Walk failures are reported to `errors` (locations 200 and 300, messages
// 203 and 204) and leave 254 or 255 in the entry.
Topology BuildTopology(const ChartAnalyser& analyser, int32_t max_sact, MessageList& errors);

}  // namespace tk::comp
