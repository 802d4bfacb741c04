#include "condition/control2/layout/graphic_factory.h"
#include "platform/base/not_built.h"

namespace pel2 {

std::unique_ptr<pel::CGraphicObj> CreateFupFigure(LONG, IUnknown*, int, int, CGraphicCreationInfo&, IZemControl*) {
  NotBuilt("FBD figures of the version-1/2 condition control");
}

std::unique_ptr<pel::CGraphicFactory> CreateGraphicFactory(LONG, IZemControl*) {
  NotBuilt("layout builders of the version-1/2 condition control");
}

}  // namespace pel2
