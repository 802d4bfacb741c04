// What the figures and layout builders of the version-1/2 condition control
// ask of the control that owns them. The control implements it; the figures
// only call it.
#pragma once

#include <string>

#include "condition/common/draw_tools.h"
#include "condition/common/gr_operand.h"
#include "condition/common/graphic_obj.h"
#include "condition/control2/layout/cond_interfaces.h"

namespace pel2 {

// The shared framework as the version-1/2 layout names it.
using pel::CDrawInfo;
using pel::CGraphic;
using pel::CGraphicCreationInfo;
using pel::CGraphicObj;
using pel::CGrFupObj;
using pel::CGrKopObj;
using pel::CGrOperand;
using pel::ClosedLine;
using pel::IDropData;
using pel::kDropEffectCopy;
using pel::kDtEditControl;
using pel::kOperandBottom;
using pel::kOperandCentre;
using pel::kOperandRight;
using pel::kOperandSingleLine;
using pel::kOperandVCentre;
using pel::RailBand;

class IZemControl : public pel::IFigureHost, public pel::IOperandHost {
 public:
  // The display properties as the drawing tools take them at every update
  // (IOperandHost::DrawSettings): colours translated, LineWidth in pixels
  // (0 when the conversion failed), the Font property, OperandCharsPerLine,
  // OperandMaxLines, ShowSymbols, LineBreakSigns and the online, printing
  // and UI-active flags.
  pel::IOperandHost* OperandHost() override { return this; }
  // The condition shown, null when there is none (no reference added).
  virtual ICondition* Condition() = 0;
  // The GraphicSettings property (GraphicSettingsConstants).
  virtual LONG GraphicSettings() = 0;
};

}  // namespace pel2
