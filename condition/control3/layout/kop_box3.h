// The LAD function box of the version-3 control: a body with the box name
// inside and the instance above, the parameter pins with their names on
// both sides, and the rail entering the body on the left and leaving it on
// the right. An input is either an operand pin or a line input fed by a
// lower branch of the rung.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "condition/control3/layout/kop_symbols3.h"
#include "condition/control3/layout/layout_detail.h"

namespace pel3 {

// Type 19 in LAD.
class CGrKopBox3 final : public CGrKopPinOwner3 {
 public:
  CGrKopBox3(int x, int y, IUnknown* element, CGraphicCreationInfo& info, IKopHost* host);

  int GetRailY() const override { return y_ + railOffset_ + 25; }
  void MoveRailTo(int y) override { Offset(0, y - GetRailY(), true); }
  void Paint(const CDrawInfo& info, CDrawTools& tools) override;
  bool HitTest(const CPoint& pt, bool alreadyFound) const override;
  bool IntersectsRect(const CRect& rc) const override;
  std::string GetToolTipText(const CPoint& pt) const override;
  // Pins are numbered over the shown inputs (operand pins and line
  // inputs), then the output pins.
  CPoint PinPoint(std::size_t index) const override;
  // A line input's pin line reaches from the box's left edge to the body.
  CSize PinSize(std::size_t index) const override;

  // x of the body's left edge.
  int GetBodyLeft() const { return x_ + bodyLeft_; }
  // Moves the n-th line input (from 0) and the inputs below it down so
  // that its line lies at y relative to the rail. A y not below the line
  // leaves every input in place; the answer is then how far the caller
  // must move its branch down instead, else 0.
  int AdjustInputs(int lineInput, int y);
  // The pin lines of the box's shown inputs, in input order.
  void AddConnect(CGraphicObj* connect) { connects_.push_back(connect); }
  // The number of shown inputs, operand pins and line inputs.
  std::size_t ShownInputs() const { return inputIsPin_.size(); }
  // The top of a line input's slot (from 0) relative to the rail, its
  // line half a pin below; 0 outside.
  int LineInputOffset(int lineInput) const;
  // The element of pin index (numbered as for PinPoint); null outside.
  IUnknown* PinElement(std::size_t index) const {
    return index < pinElements_.size() ? pinElements_[index].Get() : nullptr;
  }

 private:
  CRect Body() const override;
  std::vector<CPoint> Contour() const override;
  int BodyRight() const { return GetBodyLeft() + bodyWidth_; }
  int InstanceBottom() const;
  // Height from the lowest pin bottom a (0 without pins).
  void FixHeight(int a);
  // The position among the shown inputs of the n-th line input, -1 when
  // there is none.
  int LineInputPosition(int lineInput) const;
  // The n-th shown input's operand pin, null for a line input.
  CGrOperand* InputPinAt(std::size_t shown) const;

  int bodyWidth_ = 0;
  int bodyLeft_ = 0;  // relative to the left edge
  int railOffset_ = 0;
  CGrOperand* instance_ = nullptr;
  CGrOperand* operator_ = nullptr;
  std::vector<CGrOperand*> inputPins_;
  std::vector<CGrOperand*> outputPins_;
  // The parameter pins: shown flags, online positions, names.
  detail::PinParams params_;
  mutable std::map<const CGraphicObj*, CRect> nameAreas_;
  int pinLength_ = 0;
  std::vector<bool> inputIsPin_;   // per shown input: operand pin or line input
  std::vector<int> inputOffsets_;  // per shown input, relative to the rail
  std::vector<int> inputNameHeights_;
  int boxTitleHeight_ = 0;
  int outputDepth_ = 0;  // below the top; 0 without output pins
  std::vector<CGraphicObj*> connects_;
  std::vector<ComPtr<IUnknown>> pinElements_;
};

}  // namespace pel3
