// The FBD figures of the version-3 control: boxes with their pin names,
// operator, instance and output operands (logic, edge, midline and
// comparator boxes, function boxes and the assignment that ends a
// network), the pin lines with negation circles and chevrons, the plain
// end of a network without an explicit target and the vertical join line.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "condition/common/gr_operand.h"
#include "condition/control3/layout/kop_figures3.h"

namespace pel3 {

using pel::CGrFupObj;

// The pin test of boxes: whether a parameter pin of the box is in use.
// connected tells whether an input pin is fed by a box, correct whether
// its operand is correct. A pin is in use unless its operand is one of the
// condition's placeholder texts.
bool IsPinUsed(int index, IUnknown* box, bool input, bool& connected, bool& correct, IKopHost* host);
// Whether a parameter pin is drawn: always for other elements than
// function boxes, for those by the control's ShowRequiredOnly. hiddenWrong
// is set when the pin is hidden and its operand is not correct.
bool IsPinShown(int index, IUnknown* box, LONG attributes, bool input, bool& hiddenWrong, IKopHost* host);

// FBD figures with the validity colouring: an invalid element is drawn in
// the invalid pen and text colour while not online.
class CGrFupFigure3 : public CGrFupObj {
 public:
  CGrFupFigure3(IUnknown* element, IKopHost* host, int x, int y);
  void PrepareDC(const CDrawInfo& info, CDrawTools& tools) override;
  // The element's own tooltip.
  std::string GetToolTipText(const CPoint& pt) const override;
  // The room the figure needs above itself for an instance operand.
  virtual int GetInstanceHeight() const { return 0; }

 protected:
  IKopHost* FupHost() const { return host_; }

 private:
  IKopHost* host_;
};

// Type 15: one pin line of a box.
class CGrFupConnect3 final : public CGrFupFigure3 {
 public:
  CGrFupConnect3(int x, int y, IUnknown* element, CGraphicCreationInfo& info, IKopHost* host);
  void Paint(const CDrawInfo& info, CDrawTools& tools) override;
  std::string GetToolTipText(const CPoint& pt) const override;
  pel::FigureRole Role() const override { return pel::FigureRole::fupInputConnection; }
  bool HasChevron() const { return chevron_ > 0; }

 private:
  int diameter_ = 0;
  int chevron_ = 0;
  bool inverted_ = false;
};

// Every box: function boxes and the base of the others.
class CGrFupBox3 : public CGrFupFigure3 {
 public:
  enum class Kind { function, logic, edge, midline, compare, assignment };
  // Reads the pin descriptions, measures and places the box with (x, y) as
  // the bottom-right corner of the box and its output area; the output pin
  // lines and the operator, instance and output operands go into the
  // graphic being built.
  CGrFupBox3(Kind kind, int x, int y, IUnknown* element, CGraphicCreationInfo& info, IKopHost* host);

  void MoveTo(int x, int y) override;
  void Offset(int dx, int dy, bool withChildren) override;
  void SetSize(int width, int height) override;
  void SetBottomRight(int right, int bottom) override;
  void Paint(const CDrawInfo& info, CDrawTools& tools) override;
  std::string GetToolTipText(const CPoint& pt) const override;

  int GetInstanceHeight() const override;
  // The online position of an input pin (from 0, the line input first),
  // 0 for the line input and outside the pins.
  LONG GetInputOnlinePosition(int index) const;
  // Remembers the pin line of an input (from 0); ignored outside the pins.
  void SetInputConnect(CGrFupConnect3* connect, int index);
  // The y from which input pins are placed.
  int GetFirstInputY() const;
  // Whether input pin index (from 1) is drawn.
  bool IsInputShown(int index) const;
  // The measured height of an input's name (from 0, the line-in pin
  // first); 0 when hidden or outside.
  int GetInputNameHeight(int index) const;

  Kind GetKind() const { return kind_; }
  int BoxWidth() const { return boxWidth_; }
  bool PinsHidden() const { return pinsHidden_; }
  void SetTarget(bool on) { target_ = on; }
  CGrOperand* OperatorOperand() const { return operator_; }
  CGrOperand* InstanceOperand() const { return instance_; }
  // The extra pin of an assignment: the second input when it is not fed.
  void SetExtraPin(CGraphicObj* line, CGrOperand* operand);
  pel::FigureRole Role() const override {
    return kind_ == Kind::compare ? pel::FigureRole::fupCompare : pel::FigureRole::other;
  }

 private:
  void ReadPinDescriptions(CDC* dc, CDrawTools& tools);
  void LayOutOutputs(CGraphicCreationInfo& info, int& areaHeight);
  void MoveParts(int dx, int dy, bool outputs);
  // The pin element at the point (its drawn name), null elsewhere.
  IUnknown* PinAt(const CPoint& pt) const;

  Kind kind_;
  int boxWidth_ = 0;
  int instanceHeight_ = 0;
  CGrOperand* instance_ = nullptr;
  CGrOperand* operator_ = nullptr;
  std::vector<CGrOperand*> outputOperands_;
  std::vector<LONG> inputOnline_;
  std::vector<LONG> outputOnline_;
  std::vector<CGrFupConnect3*> inputConnects_;
  std::vector<CGrFupConnect3*> outputConnects_;
  std::vector<bool> inputShown_;
  std::vector<bool> outputShown_;
  std::vector<std::string> inputNames_;
  std::vector<std::string> outputNames_;
  std::vector<int> inputNameHeights_;
  std::vector<int> outputNameHeights_;
  int inputCount_ = 0;
  mutable std::map<const CGraphicObj*, CRect> pinAreas_;
  std::string lineOutName_;
  LONG instanceOnline_ = 0;
  bool lineInNamed_ = false;
  bool lineInShown_ = false;
  bool hasLineIn_ = false;
  bool pinsHidden_ = false;
  bool pinHiddenWrong_ = false;
  bool target_ = false;
  CGraphicObj* extraLine_ = nullptr;
  CGrOperand* extraOperand_ = nullptr;
};

// The end of a network without an explicit target.
class CGrFupTrue3 final : public CGrFupFigure3 {
 public:
  CGrFupTrue3(int x, int y, IUnknown* element, IKopHost* host);
  int GetConnectionY() const override { return y_ + height_ / 2; }
  void Paint(const CDrawInfo& info, CDrawTools& tools) override;
};

// The vertical join line of intermediate assignments.
class CGrFupVerticalLine3 final : public CGrFupFigure3 {
 public:
  CGrFupVerticalLine3(int x, int y, IUnknown* element, CGraphicCreationInfo& info, IKopHost* host);
  std::string GetToolTipText(const CPoint&) const override { return {}; }
  void Paint(const CDrawInfo& info, CDrawTools& tools) override;
};

// The FBD figure of an element by its type; null for a type without one.
std::unique_ptr<CGraphicObj> CreateFupFigure(IUnknown* any, int x, int y, CGraphicCreationInfo& info,
                                             IKopHost* host);

}  // namespace pel3
