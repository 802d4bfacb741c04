// A chart view's own drawing information, made from the application's
// drawing settings, with the two settings the view changes while it paints.
// The header keeps the drawing information's class (and the condition UI
// library's interfaces it needs) away from the window code that makes views.
#pragma once

#include <functional>
#include <memory>

#include "graphics/figures/gr_draw_info.h"

struct CViewDrawInfo {
  std::shared_ptr<CGrDrawInfo> info;
  std::function<void(const CRect&)> setDrawRect;
  std::function<void(BOOL)> setActive;
  std::function<void(BOOL)> setShowSymbols;
  // The condition-control template's OperandsLocked property.
  std::function<void(bool)> setOperandsLocked;
};

CViewDrawInfo MakeViewDrawInfo();
