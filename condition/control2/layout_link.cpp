// The link to the layout library: the builder of a condition language and
// the element access of the earlier condition interfaces.
#include "condition/control2/zem_ocx.h"
#include "platform/base/not_built.h"

namespace pellegacy {

std::unique_ptr<pel::CGraphicFactory> MakeGraphicFactory(LONG language, pel::IFigureHost*) {
  NotBuilt(language == legacy::kLanguageLad ? "the LAD layout of the condition control"
                                            : "the FBD layout of the condition control");
}

const pel::IElementAccess& LegacyElementAccess() { NotBuilt("the element access of the earlier condition interfaces"); }

}  // namespace pellegacy
