// The data of a compiled sequencer block as the runtime recompiler reads
// it: the trailer, the section offsets and the topology tables, and the
// chart they describe as the statements a document factory is given.
//
// The data come from outside: every count, offset and table entry is
// checked before it is used, and data whose tables disagree (entries out of
// range, broken rings, chains that do not add up, walks that do not end)
// are refused as a whole, before any statement is made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/include/qor_interfaces.h"

namespace qor::recomp {

inline constexpr size_t kTrailerSize = 40;

struct CTrailer {
  int steps = 0;        // S
  int transitions = 0;  // T
  int chains = 0;       // C
  int k1 = 0, k2 = 0;   // text elements between transition and step texts
  int a = 0, b = 0;     // transition and step list entries
  int release = 0;      // R
  int mark = 0;         // F
  int kind = 0;
  int layoutWord = 0;  // L
  bool compact = false;
  int p = 0, q = 0;
  int extra = 0;  // X
};

struct CBlockImage {
  std::vector<uint8_t> data;
  CTrailer trailer;
  int32_t d = 0;  // start of the step records
  int32_t e = 0;  // end of the step records and extra areas
  // Indexed by element number; entry 0 is not used.
  std::vector<uint8_t> sini, lstt, ataj, atab, pstt, nstt, assj, assb, ptts, ntts;

  // The 16-bit value at `offset`, none when it lies outside the data.
  std::optional<uint16_t> Word(int64_t offset) const;
};

// Why data were refused (empty when they were taken).
struct CReadResult {
  bool ok = false;
  std::string problem;
};

// Reads and checks the trailer, the offsets and the tables.
CReadResult ReadBlockImage(std::vector<uint8_t> data, CBlockImage& out);

// One statement to the factory.
struct CStatement {
  enum Kind { kStepToTransition, kTransitionToStep } kind;
  LONG from, to, linkType;
  bool operator==(const CStatement&) const = default;
};

// The chart of checked data: every link of every chain in chain order and
// the initial steps. Refused when the tables do not describe one chart,
// and when a step or transition is left out of every chain.
struct CChartPlan {
  std::vector<CStatement> links;
  std::vector<LONG> initialSteps;
};
CReadResult PlanChart(const CBlockImage& image, CChartPlan& plan);

// Gives the factory the steps, transitions, links and initial steps. A
// link that does not fit the network built so far is left out by the
// factory (E_FAIL) as a statement that repeats an earlier one; any other
// refusal, or counts other than the plan's, fail the build.
CReadResult BuildChart(ITqDocFactory* factory, const CBlockImage& image, const CChartPlan& plan);

}  // namespace qor::recomp
