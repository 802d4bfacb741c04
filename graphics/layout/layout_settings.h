// The editor settings the chain layout builders read: the walk order
// ("DefaultLayoutOrder"), where the action lists stand
// ("DefaultActListAdjustment") and, in print, whether every chain starts
// on a new page ("Seitenumbruch am Kettenende" of the printer settings).
// A drawing information offers them by also deriving from
// IGrLayoutSettings; one that does not (or none) gives the defaults.
#pragma once

#include "platform/base/types.h"

class CGrDrawInfo;

class IGrLayoutSettings {
 public:
  virtual ~IGrLayoutSettings() = default;
  // 0: the left-to-right walk; any other value the right-to-left walk.
  virtual int GetLayoutOrder() const = 0;
  // 1: every action list beside its own step; 0: all in one column.
  virtual int GetActListAdjustment() const = 0;
  // Non-zero: in print every chain starts on a new page.
  virtual BOOL GetChainPageBreak() const = 0;
};

// What the builders read, as they read it.
struct CChainLayoutSettings {
  int layoutOrder = 1;
  int actListAdjustment = 1;
  bool pageBreakAtChainEnd = false;
};

// The settings `info` offers, or the defaults.
CChainLayoutSettings LayoutSettingsOf(const CGrDrawInfo* info);
