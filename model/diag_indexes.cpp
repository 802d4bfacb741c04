/*
 * Keeps a node's diagnostic index and the zero-ended list of its successors' indexes.
 */
#include "model/diag_indexes.h"

#include "model/model_doc.h"

void CDiagnosticIndexes::SetIndex(uint16_t value) {
  index = value;
  successors.clear();
  count = 0;
}

void CDiagnosticIndexes::Collect(int base, int factor, const std::vector<uint16_t>& next, const char* overflow) {
  // Two entries stay for the end marks.
  if (next.size() > kMaxSuccessorIndexes - 2) throw CModelLimitError(overflow);
  // The zero fill supplies the end marks: with 250 successors, the last two entries stay zero.
  successors.assign(kMaxSuccessorIndexes, 0);
  count = 0;
  position = static_cast<uint16_t>(base + factor * index);
  for (uint16_t i : next) successors[count++] = i;
}
