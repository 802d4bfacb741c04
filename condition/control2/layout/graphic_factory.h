// The layout builders' common part: the dispatch from an element's type to
// its figure, and the builder that suits a condition's language.
#pragma once

#include <memory>

#include "condition/control2/layout/element_access2.h"
#include "condition/control2/layout/zem_control.h"

namespace pel2 {

// The figure of an element at (x, y): an operand text for an operand, the
// LAD figure of types 2 to 9, the FBD figure of types 10 to 15; none for
// an absent element, type 0 or any other value.
std::unique_ptr<pel::CGraphicObj> CreateFigure(IUnknown* element, int x, int y, CGraphicCreationInfo& info,
                                               IZemControl* control);
// The same for any interface pointer of an element.
std::unique_ptr<pel::CGraphicObj> CreateFigureFrom(IUnknown* any, int x, int y, CGraphicCreationInfo& info,
                                                   IZemControl* control);
// The control's GraphicSettings property, 0 without a control.
LONG GraphicSettingsOf(IZemControl* control);

// The LAD and FBD figures of an element type (the dispatch's two halves).
std::unique_ptr<pel::CGraphicObj> CreateKopFigure(LONG type, IUnknown* element, int x, int y,
                                                  CGraphicCreationInfo& info, IZemControl* control);
std::unique_ptr<pel::CGraphicObj> CreateFupFigure(LONG type, IUnknown* element, int x, int y,
                                                  CGraphicCreationInfo& info, IZemControl* control);

// Whether the condition has no explicit target (the end of the network is
// drawn as a plain end figure); false without a condition.
bool HasNoExplicitTarget(IZemControl* control);
// Whether the target operand may be edited; false without a condition.
bool HasEditableTarget(IZemControl* control);
// Whether the LAD expression counts as connected to the left rail: it is
// not empty, or an empty one counts as connected.
bool IsExpressionConnected(IZemControl* control);

// The layout builder of a condition language (1 FBD, 2 LAD); null for any
// other value.
std::unique_ptr<pel::CGraphicFactory> CreateGraphicFactory(LONG language, IZemControl* control);

}  // namespace pel2
