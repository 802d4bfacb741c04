// The FBD figures and layout builder of the version-1/2 condition control.
// The tree is placed from right to left: figures are anchored at their
// right (or left) edge and their bottom, inputs of a box are stacked
// upwards from the box's bottom and operand texts sit left of unconnected
// inputs.
#pragma once

#include <memory>
#include <vector>

#include "condition/control2/layout/graphic_factory.h"

namespace pel2 {

// An FBD figure whose operand texts move with it.
class CGrFupComposite : public CGrFupObj {
 public:
  using CGrFupObj::CGrFupObj;
  void MoveTo(int x, int y) override;
  void Offset(int dx, int dy, bool withChildren) override;

 protected:
  CGrOperand* MakePart(CGraphicCreationInfo& info, IUnknown* element, UINT format, bool minimumWidth, bool noWrap);
  void AddParts(CGraphicCreationInfo& info);
  std::vector<CGrOperand*> parts_;
  std::vector<std::unique_ptr<CGrOperand>> pending_;
};

// "&" (11) or ">=1" (10) box; anchored at its right edge and bottom.
class CGrFupBox : public CGrFupObj {
 public:
  CGrFupBox(int right, int bottom, IUnknown* element, CGraphicCreationInfo& info, IZemControl* control);
  void Paint(const CDrawInfo& info, pel::CDrawTools& tools) override;
  int TitleOffset() const { return titleOffset_; }

 private:
  int titleOffset_ = 0;
  int titleW_ = 0;
  int titleH_ = 0;
};

class CGrFupCmp : public CGrFupComposite {
 public:
  CGrFupCmp(int right, int bottom, IUnknown* element, CGraphicCreationInfo& info, IZemControl* control);
  void DrawOutline(const CDrawInfo& info, pel::CDrawTools& tools) override;
  void DrawSelectionFrame(const CDrawInfo& info, pel::CDrawTools& tools) override;
  bool HitTest(const CPoint& pt, bool alreadyFound) const override;
  void Paint(const CDrawInfo& info, pel::CDrawTools& tools) override;
  pel::FigureRole Role() const override { return pel::FigureRole::fupCompare; }
  CRect BoxRect() const { return CRect(x_ + 30, y_, Right(), Bottom()); }
  CGrOperand* FirstInput() const { return first_; }
  CGrOperand* SecondInput() const { return second_; }
  CGrOperand* Operator() const { return operator_; }

 private:
  CGrOperand* first_ = nullptr;
  CGrOperand* second_ = nullptr;
  CGrOperand* operator_ = nullptr;
  int titleH_ = 0;
};

// An input (14) or negated input (15); anchored at its right end and bottom.
class CGrFupConnect : public CGrFupObj {
 public:
  CGrFupConnect(int right, int bottom, IUnknown* element, CGraphicCreationInfo& info, IZemControl* control);
  std::string GetToolTipText(const CPoint& pt) const override;
  void Paint(const CDrawInfo& info, pel::CDrawTools& tools) override;
  pel::FigureRole Role() const override { return pel::FigureRole::fupInputConnection; }
  bool IsInverted() const;
  bool IsConnected() const;
};

// The assignment with an explicit target; anchored at its left edge and
// bottom.
class CGrFupAssign : public CGrFupComposite {
 public:
  CGrFupAssign(int left, int bottom, IUnknown* element, CGraphicCreationInfo& info, IZemControl* control);
  void SetSize(int width, int height) override;
  void SetBottomRight(int right, int bottom) override;
  int GetConnectionY() const override { return y_ + height_ - height_ / 2; }
  void Paint(const CDrawInfo& info, pel::CDrawTools& tools) override;
  CGrOperand* Target() const { return target_; }
  CGrOperand* Operator() const { return operator_; }

 private:
  CGrOperand* target_ = nullptr;
  CGrOperand* operator_ = nullptr;
};

// The plain end of a condition without an explicit target.
class CGrFupTrue : public CGrFupObj {
 public:
  CGrFupTrue(int left, int bottom, IUnknown* element, IZemControl* control);
  int GetConnectionY() const override { return y_ + height_ / 2; }
  void Paint(const CDrawInfo& info, pel::CDrawTools& tools) override;
};

class CGraphicFactoryFup2 : public pel::CGraphicFactoryFup {
 public:
  explicit CGraphicFactoryFup2(IZemControl* control) : pel::CGraphicFactoryFup(control), zem_(control) {}
  std::unique_ptr<pel::CGraphic> Build(IUnknown* startElement, CGraphicCreationInfo& info) override;
  // Places one input with what feeds it; answers the y above it.
  int PlaceInput(IUnknown* connection, int x, int y, int& nextY, bool widen);
  // Places all inputs of a box upwards from y; answers the lowest top.
  int PlaceBoxInputs(ICondInputs* inputs, int x, int y, pel::CGraphicObj& box);

 private:
  IZemControl* zem_ = nullptr;
  int depth_ = 0;
};

}  // namespace pel2
