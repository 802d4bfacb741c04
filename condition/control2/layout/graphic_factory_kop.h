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

class CGraphicFactoryKop2 : public pel::CGraphicFactoryKop {
 public:
  explicit CGraphicFactoryKop2(IZemControl* control);
  ~CGraphicFactoryKop2() override;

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
  void PlaceLevel(std::unique_ptr<Group> level, Group& result, int railMax, pel::CGraphicObj* opening,
                  const std::vector<pel::CGraphicObj*>& closings, std::vector<ComPtr<IUnknown>>& remembered);
  // Pulls every lower level up against the level above it and gives each
  // level its depth (the row of levels it lies in).
  void CompactBranches(IUnknown* end);
  void CompactStack(IUnknown* opening);
  void CompactLevelsWithin(IUnknown* levelOpening, IUnknown* levelEnd);
  // The rows of levels stacked below the series from first up to last.
  int RowsWithin(IUnknown* levelOpening, IUnknown* levelEnd);
  int RowsOfStack(IUnknown* opening);
  // The lowest bottom of the figures of the level that ends above
  // levelEnd, walking left back to the opening stack.
  int LowestBottomAbove(IUnknown* levelEnd, IUnknown* stackTop);
  std::size_t RecordOf(IUnknown* opening) const;
  // Whether the opening's stack is being laid out further up the walk.
  bool IsBeingLaidOut(IUnknown* opening) const;
  pel::CGraphicObj* Place(IUnknown* element, CPoint& pos);
  IZemControl* Zem() const { return zem_; }

  IZemControl* zem_ = nullptr;
  int steps_ = 0;  // bounds every walk of a build
  // The layout group of every branch record (the record's group index).
  std::vector<Group*> levelGroups_;
  // The depth of every branch record, filled by the compaction.
  std::vector<int> depths_;
  // The stacks being laid out, outermost first, and the nesting depth of
  // the running walk.
  std::vector<ComPtr<IUnknown>> inProgress_;
  int nesting_ = 0;
};

}  // namespace pel2
