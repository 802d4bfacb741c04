// The figures of the chart nodes: one class per element type; each reads
// names, numbers and online states from its node while it paints.
#pragma once

#include <memory>

#include "runtime/visu/graphic.h"

namespace qor::visu {

// Logical units, 0.1 mm at zoom 100: a figure is 40 mm wide and a step 22 mm high.
inline constexpr int kFigureWidth = 400;
inline constexpr int kStepHeight = 220;
inline constexpr int kBranchHeight = 60;
inline constexpr int kJumpHeight = 80;
inline constexpr int kChainEndHeight = 40;

class CGrStep : public CGraphicObj {
 public:
  CGrStep(ITqNodeNavigator* node, int x, int y);
  void Paint(CDC& dc, CDrawTools& tools) override;

 private:
  // A counted reference beside the base's m_node, so the step interface cannot go away while the
  // figure lives.
  ComPtr<ITqStep> m_step;
};

class CGrTransition : public CGraphicObj {
 public:
  CGrTransition(ITqNodeNavigator* node, int x, int y);
  void Paint(CDC& dc, CDrawTools& tools) override;

 private:
  ComPtr<ITqTransition> m_transition;
};

// Outline, selection frame and hit test are overridden together, since the base versions all work
// on the full rectangle; a change to one has to be matched in the others.
class CGrBranch : public CGraphicObj {
 public:
  CGrBranch(ITqNodeNavigator* node, int x, int y) : CGraphicObj(node, x, y, kFigureWidth, kBranchHeight) {}
  void Paint(CDC& dc, CDrawTools& tools) override;
  void DrawOutline(CDC& dc, CDrawTools& tools) override;
  void DrawSelectionFrame(CDC& dc, CDrawTools& tools) override;
  bool HitTest(CPoint pt, const CGraphicObj* foundBefore) const override;

 private:
  // Returned by value and not kept in the figure, so nothing has to be refreshed after Offset or
  // SetSize.
  struct Shape {
    int f, yb, lineTop, lineBottom, barFrom, barTo;
    bool leftmost, rightmost;
  };
  Shape GetShape() const;
};

class CGrJumpSource : public CGraphicObj {
 public:
  CGrJumpSource(ITqNodeNavigator* node, int x, int y) : CGraphicObj(node, x, y, kFigureWidth, kJumpHeight) {}
  void Paint(CDC& dc, CDrawTools& tools) override;
  // CGraphic::Draw skips a figure whose extent misses the repaint area, so this must cover ink
  // beyond the base's margin of 30 units, or that part would stay unpainted.
  CRect InkExtent(CDC& dc, CDrawTools& tools) override;
};

class CGrJumpDestination : public CGraphicObj {
 public:
  CGrJumpDestination(ITqNodeNavigator* node, int x, int y) : CGraphicObj(node, x, y, kFigureWidth, kJumpHeight) {}
  void Paint(CDC& dc, CDrawTools& tools) override;
  CRect InkExtent(CDC& dc, CDrawTools& tools) override;
};

class CGrChainEnd : public CGraphicObj {
 public:
  CGrChainEnd(ITqNodeNavigator* node, int x, int y) : CGraphicObj(node, x, y, kFigureWidth, kChainEndHeight) {}
  void Paint(CDC& dc, CDrawTools& tools) override;
};

// The figure of a node by its element type; none for an unknown type.
std::unique_ptr<CGraphicObj> CreateFigure(ITqNodeNavigator* node, int x, int y);

}  // namespace qor::visu
