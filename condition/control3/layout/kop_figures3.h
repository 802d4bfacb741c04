// The LAD figures of the version-3 control: the power rail, contacts, the
// bars that open and close parallel branches, the arrow of a branch left
// open, the coil with its operands, the plain end of a network without an
// explicit target and the join line in front of a symbol.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "condition/common/gr_operand.h"
#include "condition/model/include/zem_interfaces.h"

namespace pel3 {

using pel::CDrawInfo;
using pel::CDrawTools;
using pel::CGraphicCreationInfo;
using pel::CGraphicObj;
using pel::CGrKopObj;
using pel::CGrOperand;
using pel::IFigureHost;
using tk::com::ComPtr;

// What the LAD and FBD figures read of the control beyond the figure host.
class IKopHost : public IFigureHost {
 public:
  // The bound condition, null without one (no reference added).
  virtual ICondition3* Condition3() = 0;
  virtual LONG GraphicSettings() = 0;
  // Which parameter pins of function boxes are drawn (ShowRequiredOnly).
  virtual LONG ShowRequiredOnly() { return 0; }
  // The element type catalogue of the control (no reference added); null
  // when it cannot be had.
  virtual IZemMetaDescription* MetaDescription() { return nullptr; }
};

// The neighbour of a LAD element by a step (null when there is none; a
// null step gives the element's own navigator) and its type (0 for null or
// when it cannot be read).
ComPtr<IKopNavigator> KopStep(IUnknown* element, HRESULT (IKopNavigator::*step)(IKopNavigator**));
LONG KopTypeOf(IUnknown* element);
ComPtr<IUnknown> ElementOf(IUnknown* any);

// Common part: the selection frame, outline and hit area is the band
// around the rail between two x positions the figure names. An outline
// drawn right after the selection frame marks the whole figure; on its own
// it marks the span the figure names for it (by default the whole band).
class CGrKopFigure3 : public CGrKopObj {
 public:
  CGrKopFigure3(IUnknown* element, IKopHost* host, int x, int y)
      : CGrKopObj(element, host, x, y), host_(host) {}
  void DrawSelectionFrame(const CDrawInfo& info, CDrawTools& tools) override;
  void DrawOutline(const CDrawInfo& info, CDrawTools& tools) override;
  bool HitTest(const CPoint& pt, bool alreadyFound) const override;
  bool IntersectsRect(const CRect& rc) const override;

 protected:
  // The band (x range at the rail) that frame, outline and hit test use.
  virtual std::pair<int, int> BandSpan() const { return {x_, Right()}; }
  // The band an outline marks when no selection frame came before it.
  virtual std::pair<int, int> OutlineSpan() const { return BandSpan(); }
  // The selection frame was drawn; the next outline reads and clears it.
  void MarkFrameDrawn() { frameDrawn_ = true; }
  bool TakeFrameDrawn() { return std::exchange(frameDrawn_, false); }
  IKopHost* KopHost() const { return host_; }
  // Whether the element's left neighbour exists and is not an open, the
  // right one exists and is not a close.
  bool JoinLeft() const;
  bool JoinRight() const;
  // Widens the figure for its joins and sets the symbol offset; the result
  // is the join line's length from join.
  int MakeJoins(int join, int& symbolOffset);
  // The round brackets of a coil around l and r at the rail.
  void DrawCoilBrackets(CDC& dc, CDrawTools& tools, int l, int r) const;

 private:
  IKopHost* host_;
  bool frameDrawn_ = false;
};

// Type 5: the power rail.
class CGrKopStart3 final : public CGrKopFigure3 {
 public:
  CGrKopStart3(int x, int y, IUnknown* element, IKopHost* host);
  void Paint(const CDrawInfo& info, CDrawTools& tools) override;
};

// A line from the owner's left edge towards its symbol.
class CGrKopJoinLine3 final : public CGrKopFigure3 {
 public:
  CGrKopJoinLine3(int length, int x, int y, IUnknown* element, IKopHost* host);
  void Paint(const CDrawInfo& info, CDrawTools& tools) override;
  bool IsInRect(const CRect& rc) const override;
  bool IntersectsRect(const CRect&) const override { return false; }
  void DrawSelectionFrame(const CDrawInfo&, CDrawTools&) override {}
  pel::FigureRole Role() const override { return pel::FigureRole::ladJoinLine; }
  int Length() const { return length_; }

 protected:
  std::pair<int, int> BandSpan() const override { return {x_, x_ + length_}; }

 private:
  int length_;
};

// Types 2 and 3: a contact with its operand above it.
class CGrKopContact3 final : public CGrKopFigure3 {
 public:
  CGrKopContact3(int x, int y, IUnknown* element, CGraphicCreationInfo& info, IKopHost* host);
  void MoveTo(int x, int y) override;
  void Offset(int dx, int dy, bool withChildren) override;
  void SetSize(int width, int height) override;
  void SetBottomRight(int right, int bottom) override;
  void Paint(const CDrawInfo& info, CDrawTools& tools) override;
  bool HitTest(const CPoint& pt, bool alreadyFound) const override;

 protected:
  // After the contact's bars.
  std::pair<int, int> OutlineSpan() const override { return {x_ + symbolOffset_ + 20, Right()}; }

 private:
  CGrOperand* operand_ = nullptr;
  bool negated_ = false;
  int symbolOffset_ = 0;
};

// Types 6 and 7: the bar that opens or closes parallel branches.
class CGrKopOr3 final : public CGrKopFigure3 {
 public:
  CGrKopOr3(int x, int y, IUnknown* element, IKopHost* host);
  int GetRailY() const override { return railOffset_ != 0 ? y_ + railOffset_ : CGrKopObj::GetRailY(); }
  void MoveRailTo(int y) override;
  void Paint(const CDrawInfo& info, CDrawTools& tools) override;
  bool IsOpen() const { return open_; }
  int BarX() const { return open_ ? x_ + 10 : Right() - 10; }

 protected:
  std::pair<int, int> BandSpan() const override;

 private:
  bool Down() const;
  bool open_ = false;
  int railOffset_ = 0;
};

// Type 9: the arrow of a branch that is not closed.
class CGrKopOpenBranch3 final : public CGrKopFigure3 {
 public:
  CGrKopOpenBranch3(int x, int y, IUnknown* element, IKopHost* host);
  pel::FigureRole Role() const override { return pel::FigureRole::ladOpenBranch; }
  void Paint(const CDrawInfo& info, CDrawTools& tools) override;
};

// Type 17 with an explicit target: the coil with its operator between the
// brackets, the instance above and the second operand below.
class CGrKopTarget3 final : public CGrKopFigure3 {
 public:
  CGrKopTarget3(int x, int y, IUnknown* element, CGraphicCreationInfo& info, IKopHost* host);
  void MoveTo(int x, int y) override;
  void Offset(int dx, int dy, bool withChildren) override;
  int GetRailY() const override;
  void MoveRailTo(int y) override { Offset(0, y - GetRailY(), true); }
  int GetConnectionY() const override { return GetRailY(); }
  void Paint(const CDrawInfo& info, CDrawTools& tools) override;

 protected:
  std::pair<int, int> BandSpan() const override { return {x_, x_ + coilWidth_}; }
  // The place before the coil.
  std::pair<int, int> OutlineSpan() const override;

 private:
  CGrOperand* operator_ = nullptr;
  CGrOperand* instance_ = nullptr;
  CGrOperand* second_ = nullptr;
  int coilWidth_ = 0;
};

// Type 17 without an explicit target: the plain end of the network.
class CGrKopTrue3 final : public CGrKopFigure3 {
 public:
  CGrKopTrue3(int x, int y, IUnknown* element, IKopHost* host);
  int GetConnectionY() const override { return GetRailY(); }
  void Paint(const CDrawInfo& info, CDrawTools& tools) override;
};

// The gap at which the line into a coil starts: 50 for an empty expression
// that does not count as connected, else 0.
int EmptyExpressionGap(IKopHost* host);

// The LAD figure of an element by its type; null for a type without one.
std::unique_ptr<CGraphicObj> CreateKopFigure(IUnknown* any, int x, int y, CGraphicCreationInfo& info,
                                             IKopHost* host);

}  // namespace pel3
