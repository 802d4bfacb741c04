// A chart view's own drawing information, made from the application's
// drawing settings, with the two settings the view changes while it paints.
// The header keeps the drawing information's class (and the condition UI
// library's interfaces it needs) away from the window code that makes views.
#pragma once

#include <functional>
#include <memory>

#include "graphics/figures/gr_draw_info.h"

struct IUnknown;

struct CViewDrawInfo {
  std::shared_ptr<CGrDrawInfo> info;
  std::function<void(const CRect&)> setDrawRect;
  std::function<void(BOOL)> setActive;
  std::function<void(BOOL)> setShowSymbols;
  // The condition controls of the view: attached to the settings, given
  // them again, detached, and their operands locked while a chart tool is armed.
  std::function<void(IUnknown*)> attachControl;
  std::function<void(IUnknown*)> applyControl;
  std::function<void(IUnknown*)> detachControl;
  std::function<void(BOOL)> setOperandsLocked;
};

CViewDrawInfo MakeViewDrawInfo();
