// The LAD layout builder of the version-1/2 condition control: walks the
// network from the start element along the right and lower links, places
// the figures left to right with parallel levels stacked below each other,
// puts every series on a common rail and records page-cut positions.
#pragma once

#include <memory>
#include <vector>

#include "condition/control2/layout/graphic_factory.h"
#include "condition/control2/layout/kop_figures.h"

namespace pel2 {

class CGraphicFactoryKop : public pel::CGraphicFactoryKop {
 public:
  explicit CGraphicFactoryKop(IZemControl* control);
  ~CGraphicFactoryKop() override;

  std::unique_ptr<pel::CGraphic> Build(IUnknown* startElement, CGraphicCreationInfo& info) override;

  // The figures of one series or parallel structure during a build.
  struct Group;

 private:
  struct Walk {
    bool continuesBelow = false;
    bool endsOutside = false;
  };
  std::unique_ptr<Group> LayoutSeries(ComPtr<IUnknown>& cur, CPoint& pos, Walk& walk);
  std::unique_ptr<Group> LayoutBranches(ComPtr<IUnknown>& cur, CPoint& pos, Walk& walk);
  void PlaceLevel(Group& level, Group& result, int railMax, pel::CGraphicObj* opening,
                  const std::vector<pel::CGraphicObj*>& closings, std::vector<ComPtr<IUnknown>>& remembered);
  pel::CGraphicObj* Place(IUnknown* element, CPoint& pos);
  IZemControl* Zem() const { return zem_; }

  IZemControl* zem_ = nullptr;
  int steps_ = 0;  // bounds every walk of a build
};

}  // namespace pel2
