// The change counters of a document: one counter a kind of change, the
// total since the block was read, the text search's mark and whether the
// block needs a recompile.
#pragma once

#include <array>

#include "platform/base/types.h"

// The kinds of change a model change reports; one counter each.
enum CTqDocChangeKind : int {
  kChangeBlockComment = 0,
  kChangeStepComment = 1,
  kChangeAction = 2,
  kChangeSupervision = 3,
  kChangeInterlock = 4,
  kChangeTransition = 5,
  kChangeStructure = 6,
  kChangeCompilerSettings = 7,
  kChangeSettingsPage = 8,
  kChangePermanentList = 9,
  kChangePermanentContent = 10,
  kChangeInterface = 11,
  kChangeRecompiled = 12,
  kChangeKindCount = 13,
};

class CDocChangeCounters {
 public:
  // Adds n (may be negative) to the kind's counter and to the total. A
  // change of the actions, the structure or the permanent list marks the
  // search list outdated and asks for a recompile.
  void Add(CTqDocChangeKind kind, int n);
  BOOL Has(CTqDocChangeKind kind) const { return m_counts[kind] != 0; }
  int Get(CTqDocChangeKind kind) const { return m_counts[kind]; }
  // Sets the kind's counter; the total stays.
  void Set(CTqDocChangeKind kind, int n) { m_counts[kind] = n; }
  // Bit i set when counter i is non-zero.
  DWORD GetMask() const;
  // Zeroes the counters, not the total.
  void Clear() { m_counts.fill(0); }
  int GetTotal() const { return m_total; }
  void SetTotal(int total) { m_total = total; }
  // The text search rebuilds its list of objects when it finds the mark.
  BOOL IsSearchListOutdated() const { return m_searchListOutdated; }
  void SetSearchListOutdated(BOOL outdated) { m_searchListOutdated = outdated; }
  bool IsRecompileNeeded() const { return m_recompileNeeded; }
  void SetRecompileNeeded(bool needed) { m_recompileNeeded = needed; }
  // The counters and the total of the document this one takes over from.
  void TakeOver(const CDocChangeCounters& previous);

 private:
  std::array<int, kChangeKindCount> m_counts{};
  int m_total = 0;
  BOOL m_searchListOutdated = TRUE;  // no list is made yet
  bool m_recompileNeeded = false;
};
