// Diagnostic indexes of a step or a transition: its own index, and the
// indexes of the nodes that follow it, ended by two zero entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// At most this many entries, the last two of them the zero end marks.
constexpr size_t kMaxSuccessorIndexes = 252;

struct CDiagnosticIndexes {
  uint16_t index = 0;
  std::vector<uint16_t> successors;
  uint16_t count = 0;
  uint16_t position = 0;

  // Stores the index and drops the successor indexes.
  void SetIndex(uint16_t value);
  // Position := base + factor * index; the successor indexes in order, then
  // the end marks. More than the array holds throws CModelLimitError with
  // the message given.
  void Collect(int base, int factor, const std::vector<uint16_t>& next, const char* overflow);
};
