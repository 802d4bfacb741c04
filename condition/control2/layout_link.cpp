// The link to the layout library: the builder of a condition language and
// the element access of the earlier condition interfaces.
#include "condition/control2/layout/element_access2.h"
#include "condition/control2/layout/graphic_factory.h"
#include "condition/control2/zem_ocx.h"

namespace pellegacy {

std::unique_ptr<pel::CGraphicFactory> MakeGraphicFactory(LONG language, pel2::IZemControl* control) {
  return pel2::CreateGraphicFactory(language, control);
}

const pel::IElementAccess& LegacyElementAccess() { return pel2::CElementAccess2::Instance(); }

}  // namespace pellegacy
