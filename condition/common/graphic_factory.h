// The graphic factories' common part: what a build carries, and the helpers
// that the LAD and FBD layout builders of both condition controls share.
#pragma once

#include <climits>
#include <memory>
#include <vector>

#include "condition/common/graphic.h"

namespace pel {

// What a factory needs during one build. Lives on the stack of the
// control's rebuild; figures use it only while they are built.
struct CGraphicCreationInfo {
  CDrawTools* tools = nullptr;
  CDC* dc = nullptr;           // for measuring text
  CGraphic* graphic = nullptr; // set by the factory when it makes the graphic
  int originX = 0;
  int originY = 0;
};

class CGraphicFactory {
 public:
  // Stores the control; the creation info is set only during a build.
  explicit CGraphicFactory(IFigureHost* control) : control_(control) {}
  virtual ~CGraphicFactory() = default;
  CGraphicFactory(const CGraphicFactory&) = delete;
  CGraphicFactory& operator=(const CGraphicFactory&) = delete;

  // Builds the drawing of the condition from its start element.
  virtual std::unique_ptr<CGraphic> Build(IUnknown* startElement, CGraphicCreationInfo& info) = 0;

  IFigureHost* Control() const { return control_; }
  CGraphicCreationInfo* CreationInfo() const { return info_; }
  void SetCreationInfo(CGraphicCreationInfo* info) { info_ = info; }

 private:
  IFigureHost* control_ = nullptr;
  CGraphicCreationInfo* info_ = nullptr;
};

// The helpers of the LAD layout builder. They work on the graphic and the
// tools of the running build (CreationInfo) and on the elements' LAD links.
class CGraphicFactoryKop : public CGraphicFactory {
 public:
  // One parallel level met while laying out: its layout group, the opening
  // element, the element that ends the level, whether it is the top branch,
  // and its depth.
  struct CBranchInfo {
    int group = 0;
    tk::com::ComPtr<IUnknown> opening;
    tk::com::ComPtr<IUnknown> levelEnd;
    bool top = false;
    int depth = 0;
  };

  using CGraphicFactory::CGraphicFactory;

  // Adds the figure and moves pos.x to its right edge.
  CGraphicObj* AddAndAdvance(std::unique_ptr<CGraphicObj> figure, CPoint& pos);
  // The largest right edge of the figures of the elements below element
  // (element itself excluded); INT_MIN when there is none.
  int RightEdgeBelow(IUnknown* element) const;
  // The smallest multiple of a column (operand line width + 80) that is at
  // least d.
  int RoundUpToColumns(int d) const;
  int ColumnWidth() const;
  // Gives the closings of the stack below upperClosing one common right
  // edge and stacks them bottom to top; upperClosing keeps its height.
  void AlignBranchEnds(IUnknown* upperClosing);
  // Stretches the closing down to the top of the first element below it
  // that is not an open branch.
  void StretchClosing(IUnknown* closing);
  // Realigns every closing stack met walking right from the level's opening
  // up to the stack of the element that ends the level.
  void RealignClosings(IUnknown* opening, IUnknown* levelEnd);
  // Vertical cuts one column apart between the start and the end figure.
  void AddRasterCuts(IUnknown* start, IUnknown* end);
  // A horizontal cut under the lowest figure of each depth's branches.
  void AddLevelCuts();

  void AddBranchInfo(int group, IUnknown* opening, IUnknown* levelEnd, bool top, int depth);
  void ClearBranchInfos() { branches_.clear(); }
  const CBranchInfo* BranchInfoOf(IUnknown* opening) const;
  const std::vector<CBranchInfo>& BranchInfos() const { return branches_; }
  // The deepest level the build met; AddLevelCuts handles depths below it.
  int LargestDepth() const { return largestDepth_; }
  void SetLargestDepth(int depth) { largestDepth_ = depth; }

 protected:
  CGraphic& Graphic() const;
  const IElementAccess& Access() const;
  CGraphicObj* FigureOf(IUnknown* element) const;
  LONG TypeOf(IUnknown* element) const;
  // The last element reached through a link (element itself when none).
  tk::com::ComPtr<IUnknown> Furthest(IUnknown* element, LadLink link) const;
  int MaxSteps() const;

 private:
  std::vector<CBranchInfo> branches_;
  int largestDepth_ = 0;
};

// The helpers of the FBD layout builder.
class CGraphicFactoryFup : public CGraphicFactory {
 public:
  using CGraphicFactory::CGraphicFactory;
  CGraphicObj* AddFigure(std::unique_ptr<CGraphicObj> figure);
  // Horizontal cuts in the gaps between the rows of operand texts and
  // comparator titles.
  void AddRowCuts();
  // Vertical cuts at the input connections.
  void AddColumnCuts();

 protected:
  CGraphic& Graphic() const;
};

}  // namespace pel
