// What the figures and layout builders of the version-1/2 condition control
// ask of the control that owns them. The control implements it; the figures
// only call it.
#pragma once

#include <string>

#include "condition/common/draw_tools.h"
#include "condition/common/graphic_obj.h"
#include "condition/control2/layout/cond_interfaces.h"

namespace pel2 {

class IZemControl : public pel::IFigureHost {
 public:
  // The display properties as the drawing tools take them at every update:
  // colours translated, LineWidth in pixels (0 when the conversion failed),
  // the Font property, OperandCharsPerLine, OperandMaxLines, ShowSymbols,
  // LineBreakSigns and the online, printing and UI-active flags.
  virtual pel::CDrawSettings DrawSettings() = 0;
  // The condition shown, null when there is none (no reference added).
  virtual ICondition* Condition() = 0;
  // The GraphicSettings property (GraphicSettingsConstants).
  virtual LONG GraphicSettings() = 0;
  // The LineBreakSigns property.
  virtual std::string LineBreakSigns() = 0;
  // The Locked and OperandsLocked properties.
  virtual bool IsLocked() = 0;
  virtual bool OperandsLocked() = 0;
  // Adds an editable operand to the user interactor's list of operands
  // that the in-place editor may open.
  virtual void RegisterEditableOperand(IUnknown* operand) = 0;
};

}  // namespace pel2
