/*
 * Tallies changes by kind and packs the non-zero kinds into a bit mask.
 */
#include "app/doc/doc_changes.h"

void CDocChangeCounters::Add(CTqDocChangeKind kind, int n) {
  m_counts[kind] += n;
  m_total += n;
  if (kind == kChangeAction || kind == kChangeStructure || kind == kChangePermanentList) {
    m_searchListOutdated = TRUE;
    m_recompileNeeded = true;
  }
}

DWORD CDocChangeCounters::GetMask() const {
  DWORD mask = 0;
  // With counters 2 and 6 non-zero the mask is 4 + 64 = 68.
  for (int i = 0; i < kChangeKindCount; ++i)
    if (m_counts[i] != 0) mask |= DWORD{1} << i;
  return mask;
}

// The search mark and the recompile flag keep this object's own values.
void CDocChangeCounters::TakeOver(const CDocChangeCounters& previous) {
  m_counts = previous.m_counts;
  m_total = previous.m_total;
}
