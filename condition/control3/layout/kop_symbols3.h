// The LAD figures of the version-3 control with a body or a named symbol:
// the comparator and the edge with their input pins, the negation and the
// midline output, and the pin line that a comparator or an edge draws
// where its owner painted its pin.
#pragma once

#include <string>
#include <vector>

#include "condition/control3/layout/kop_figures3.h"

namespace pel3 {

// Common part of the figures with pin lines.
class CGrKopPinOwner3 : public CGrKopFigure3 {
 public:
  using CGrKopFigure3::CGrKopFigure3;
  // The left end of a pin line at the figure's body; (0, 0) for a pin the
  // figure does not have.
  virtual CPoint PinPoint(std::size_t index) const = 0;
  // The size of a pin line that does not keep its own; (0, 0) for one that
  // does.
  virtual CSize PinSize(std::size_t) const { return CSize(0, 0); }
  // Moves the operands with the figure.
  void Offset(int dx, int dy, bool withChildren) override;
  // Moves the operands and the attached join line with the figure.
  void MoveTo(int x, int y) override;
  // The bands left and right of the body and the body.
  void DrawSelectionFrame(const CDrawInfo& info, CDrawTools& tools) override;
  // After the selection frame the contour around band, body and pins;
  // on its own the band right of the body.
  void DrawOutline(const CDrawInfo& info, CDrawTools& tools) override;
  bool IntersectsRect(const CRect& rc) const override;

 protected:
  virtual CRect Body() const = 0;
  // The closed contour of band, body and pins, first point repeated last.
  virtual std::vector<CPoint> Contour() const = 0;
  // The operands that move with the figure.
  std::vector<CGrOperand*> parts_;
};

// Type 4: the comparator: two inputs left of a body titled "Cmp" with the
// operator inside.
class CGrKopCmp3 final : public CGrKopPinOwner3 {
 public:
  CGrKopCmp3(int x, int y, IUnknown* element, CGraphicCreationInfo& info, IKopHost* host);
  int GetRailY() const override { return y_ + 35; }
  void Paint(const CDrawInfo& info, CDrawTools& tools) override;
  bool HitTest(const CPoint& pt, bool alreadyFound) const override;
  CPoint PinPoint(std::size_t index) const override;

 private:
  CRect Body() const override;
  std::vector<CPoint> Contour() const override;
  CGrOperand* first_ = nullptr;
  CGrOperand* second_ = nullptr;
  CGrOperand* operator_ = nullptr;
  int bodyWidth_ = 0;
  int bodyOffset_ = 0;
  int pinLength_ = 0;
};

// Type 10: the edge: its input left of a body with the operator, the
// instance above.
class CGrKopEdge3 final : public CGrKopPinOwner3 {
 public:
  CGrKopEdge3(int x, int y, IUnknown* element, CGraphicCreationInfo& info, IKopHost* host);
  int GetRailY() const override { return y_ + railOffset_ + 25; }
  void Paint(const CDrawInfo& info, CDrawTools& tools) override;
  bool HitTest(const CPoint& pt, bool alreadyFound) const override;
  CPoint PinPoint(std::size_t index) const override;

 private:
  CRect Body() const override;
  std::vector<CPoint> Contour() const override;
  CGrOperand* instance_ = nullptr;
  CGrOperand* operator_ = nullptr;
  CGrOperand* input_ = nullptr;
  std::string inputName_;
  std::string lineOutName_;
  int bodyWidth_ = 0;
  int bodyLeft_ = 0;  // relative to the left edge
  int railOffset_ = 0;
  int pinLength_ = 0;
};

// Type 8: the negation: its identifier between two bars.
class CGrKopNegation3 final : public CGrKopFigure3 {
 public:
  CGrKopNegation3(int x, int y, IUnknown* element, CGraphicCreationInfo& info, IKopHost* host);
  int GetRailY() const override { return y_ + 25; }
  void Paint(const CDrawInfo& info, CDrawTools& tools) override;
  bool HitTest(const CPoint& pt, bool alreadyFound) const override;

 protected:
  // After the right bar.
  std::pair<int, int> OutlineSpan() const override;

 private:
  std::string identifier_;
  int textWidth_ = 0;
  int textHeight_ = 0;
  int symbolOffset_ = 0;
};

// Type 20: the midline output: the operator between coil brackets, the
// instance above.
class CGrKopMidline3 final : public CGrKopFigure3 {
 public:
  CGrKopMidline3(int x, int y, IUnknown* element, CGraphicCreationInfo& info, IKopHost* host);
  int GetRailY() const override { return y_ + InstanceHeight() + 25; }
  void Offset(int dx, int dy, bool withChildren) override;
  void MoveTo(int x, int y) override { Offset(x - x_, y - y_, true); }
  void Paint(const CDrawInfo& info, CDrawTools& tools) override;
  bool HitTest(const CPoint& pt, bool alreadyFound) const override;

 protected:
  // After the coil.
  std::pair<int, int> OutlineSpan() const override;

 private:
  int InstanceHeight() const;
  CGrOperand* operator_ = nullptr;
  CGrOperand* instance_ = nullptr;
  int symbolOffset_ = 0;
};

// One pin line of a comparator or an edge: it lies where its owner's pin
// is.
class CGrKopConnect3 final : public CGrKopFigure3 {
 public:
  CGrKopConnect3(int x, int y, IUnknown* element, CGraphicCreationInfo& info, IKopHost* host,
                 const CGrKopPinOwner3* owner, std::size_t pin);
  void Paint(const CDrawInfo& info, CDrawTools& tools) override;
  void DrawSelectionFrame(const CDrawInfo& info, CDrawTools& tools) override;
  bool HitTest(const CPoint& pt, bool alreadyFound) const override;
  bool IntersectsRect(const CRect& rc) const override;
  std::string GetToolTipText(const CPoint& pt) const override;
  // A pin line stays where its owner's pin is, however the groups of the
  // layout move it.
  void Offset(int, int, bool) override { FollowOwner(); }
  void MoveTo(int, int) override { FollowOwner(); }
  void MoveRailTo(int) override { FollowOwner(); }

 private:
  // The pin line's rectangle at its owner's pin.
  CRect Area() const;
  void FollowOwner();
  const CGrKopPinOwner3* owner_;
  std::size_t pin_;
};

}  // namespace pel3
