// A chart view's own drawing information, made from the application's
// drawing settings, with the two settings the view changes while it paints.
// The header keeps the drawing information's class (and the condition UI
// library's interfaces it needs) away from the window code that makes views.
#pragma once

#include <functional>
#include <memory>

#include "graphics/figures/gr_draw_info.h"
#include "views/chart_core/view_state.h"

class CSettings;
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
  // The display options a view keeps of its drawing, read and set (the
  // drawing objects made again).
  std::function<CChartDrawOptions()> getOptions;
  std::function<void(const CChartDrawOptions&)> setOptions;
  // The drawing takes the program's drawing settings again.
  std::function<void()> reloadSettings;
};

// With the program's settings (none: the drawing settings' defaults): their
// colours, fonts and widths, and the display options of the editor
// settings ("Symbols", "OperandList", "Show XRef-Info").
CViewDrawInfo MakeViewDrawInfo(const CSettings* settings = nullptr);
