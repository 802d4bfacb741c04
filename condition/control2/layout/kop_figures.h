// The LAD figures: the left rail piece, contacts, comparators, branch
// openings and closings, open branches, the coil and the plain end. They are
// placed left to right on a common rail line (the LAD connection line).
#pragma once

#include <optional>
#include <vector>

#include "condition/control2/layout/element_access2.h"
#include "condition/control2/layout/zem_control.h"

namespace pel2 {

// A LAD figure whose operand texts move with it (they are figures of the
// graphic in their own right).
class CGrKopComposite : public CGrKopObj {
 public:
  using CGrKopObj::CGrKopObj;
  void MoveTo(int x, int y) override;
  void Offset(int dx, int dy, bool withChildren) override;
  const std::vector<CGrOperand*>& Parts() const { return parts_; }

 protected:
  // Makes an operand figure and keeps it as a part; AddParts hands the
  // parts to the graphic (they are drawn before this figure).
  CGrOperand* MakePart(int x, int y, IUnknown* element, UINT format, bool minimumWidth, bool noWrap,
                       bool registerIfEditable);
  void AddParts();
  // The band selection frame and outline of contacts, coils and open
  // branches.
  void BandFrame(CDC& dc, pel::CDrawTools& tools, const CRect& band) const;
  void BandOutline(CDC& dc, pel::CDrawTools& tools, const CRect& band) const;

  CGraphicCreationInfo* info_ = nullptr;
  std::vector<CGrOperand*> parts_;
  std::vector<std::unique_ptr<CGrOperand>> pending_;
};

// Raster trims of a contact or comparator from its LAD neighbours.
struct RasterTrims {
  int left = 0;
  int right = 0;
};
RasterTrims KopRasterTrims(IUnknown* element, bool comparator, int column);

class CGrKopStart : public CGrKopObj {
 public:
  CGrKopStart(IUnknown* element, IZemControl* control, int x, int y);
  void Paint(const CDrawInfo& info, pel::CDrawTools& tools) override;
};

class CGrKopContact : public CGrKopComposite {
 public:
  CGrKopContact(int x, int y, IUnknown* element, CGraphicCreationInfo& info, IZemControl* control);
  void SetSize(int width, int height) override;
  void SetBottomRight(int right, int bottom) override;
  void DrawOutline(const CDrawInfo& info, pel::CDrawTools& tools) override;
  void DrawSelectionFrame(const CDrawInfo& info, pel::CDrawTools& tools) override;
  std::string GetToolTipText(const CPoint& pt) const override;
  bool HitTest(const CPoint& pt, bool alreadyFound) const override;
  bool IntersectsRect(const CRect& rc) const override;
  void Paint(const CDrawInfo& info, pel::CDrawTools& tools) override;
  CGrOperand* Operand() const { return operand_; }
  RasterTrims Trims() const { return trims_; }
  bool IsNegated() const;

 private:
  CRect Band() const { return RailBand(x_, Right(), GetRailY()); }
  CGrOperand* operand_ = nullptr;
  RasterTrims trims_;
};

class CGrKopCmp : public CGrKopComposite {
 public:
  CGrKopCmp(int x, int y, IUnknown* element, CGraphicCreationInfo& info, IZemControl* control);
  void DrawOutline(const CDrawInfo& info, pel::CDrawTools& tools) override;
  void DrawSelectionFrame(const CDrawInfo& info, pel::CDrawTools& tools) override;
  bool HitTest(const CPoint& pt, bool alreadyFound) const override;
  bool IntersectsRect(const CRect& rc) const override;
  void Paint(const CDrawInfo& info, pel::CDrawTools& tools) override;
  int GetRailY() const override { return y_ + 35; }
  void MoveRailTo(int y) override { MoveTo(x_, y - 35); }
  // Left edge of the box.
  int BoxLeft() const;
  int BoxWidth() const { return boxWidth_; }
  CRect BoxRect() const;
  CGrOperand* FirstInput() const { return first_; }
  CGrOperand* SecondInput() const { return second_; }
  CGrOperand* Operator() const { return operator_; }
  RasterTrims Trims() const { return trims_; }

 private:
  CGrOperand* first_ = nullptr;
  CGrOperand* second_ = nullptr;
  CGrOperand* operator_ = nullptr;
  RasterTrims trims_;
  int boxWidth_ = 0;
  int extraLeft_ = 0;
  int lineHeight_ = 0;
};

// A branch opening (type 6) or closing (type 7).
class CGrKopOr : public CGrKopObj {
 public:
  CGrKopOr(IUnknown* element, IZemControl* control, int x, int y);
  void DrawOutline(const CDrawInfo& info, pel::CDrawTools& tools) override;
  void DrawSelectionFrame(const CDrawInfo& info, pel::CDrawTools& tools) override;
  bool HitTest(const CPoint& pt, bool alreadyFound) const override;
  bool IntersectsRect(const CRect& rc) const override;
  void Paint(const CDrawInfo& info, pel::CDrawTools& tools) override;
  int GetRailY() const override { return railOffset_ ? y_ + *railOffset_ : y_ + height_ - 35; }
  // Records the rail without moving the figure.
  void MoveRailTo(int y) override { railOffset_ = y - y_; }
  bool IsOpening() const { return TypeOf(Element()) == zemKOPOpenElement; }
  // x of the vertical line.
  int LineX() const { return IsOpening() ? x_ + 10 : Right() - 10; }
  // The vertical bar and, with a left neighbour, the band.
  CRect Bar() const;
  std::optional<CRect> BandPart() const;
  // The vertical line goes on below the rail.
  bool ContinuesDown() const;
  // The corners of the outline around bar and band, clockwise from the
  // top-left corner of the shape's left part.
  std::vector<CPoint> OutlinePoints() const;

 private:
  std::optional<int> railOffset_;
};

class CGrKopOpenBranch : public CGrKopObj {
 public:
  CGrKopOpenBranch(IUnknown* element, IZemControl* control, int x, int y);
  void DrawOutline(const CDrawInfo& info, pel::CDrawTools& tools) override;
  void DrawSelectionFrame(const CDrawInfo& info, pel::CDrawTools& tools) override;
  bool HitTest(const CPoint& pt, bool alreadyFound) const override;
  void Paint(const CDrawInfo& info, pel::CDrawTools& tools) override;
};

// The coil of a condition with an explicit target.
class CGrKopTarget : public CGrKopComposite {
 public:
  CGrKopTarget(int x, int y, IUnknown* element, CGraphicCreationInfo& info, IZemControl* control);
  void DrawOutline(const CDrawInfo& info, pel::CDrawTools& tools) override;
  void DrawSelectionFrame(const CDrawInfo& info, pel::CDrawTools& tools) override;
  bool HitTest(const CPoint& pt, bool alreadyFound) const override;
  bool IntersectsRect(const CRect& rc) const override;
  int GetConnectionY() const override { return GetRailY(); }
  void Paint(const CDrawInfo& info, pel::CDrawTools& tools) override;
  CGrOperand* Target() const { return target_; }
  CGrOperand* Operator() const { return operator_; }

 private:
  CRect Band() const { return RailBand(x_, Right(), GetRailY()); }
  IZemControl* control_ = nullptr;
  CGrOperand* target_ = nullptr;
  CGrOperand* operator_ = nullptr;
};

// The plain end of a condition without an explicit target.
class CGrKopTrue : public CGrKopObj {
 public:
  CGrKopTrue(IUnknown* element, IZemControl* control, int x, int y);
  void DrawOutline(const CDrawInfo& info, pel::CDrawTools& tools) override;
  void DrawSelectionFrame(const CDrawInfo& info, pel::CDrawTools& tools) override;
  int GetConnectionY() const override { return GetRailY(); }
  void Paint(const CDrawInfo& info, pel::CDrawTools& tools) override;

 private:
  IZemControl* control_ = nullptr;
};

}  // namespace pel2
