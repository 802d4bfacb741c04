// The figure bases of the version-1/2 condition control: the shared figure
// with a tooltip and the owning control, the LAD base that turns online
// states into the pens of the incoming line, the element and the outgoing
// line, and the FBD base that selects the pen of the element's own state.
#pragma once

#include <string>

#include "condition/common/graphic.h"
#include "condition/common/graphic_factory.h"
#include "condition/control2/layout/draw_tools.h"
#include "condition/control2/layout/element_access2.h"
#include "condition/control2/layout/zem_control.h"

namespace pel2 {

using pel::CDrawInfo;
using pel::CGraphic;
using pel::CGraphicCreationInfo;

// The data of a drag over the control, as the figures read it. The control
// implements it over the drop's data object.
class IDropData {
 public:
  virtual ~IDropData() = default;
  // Whether the data offer text (CF_TEXT, content aspect, global memory).
  virtual bool OffersText() const = 0;
  // The text's bytes in the ANSI code page, up to its terminating zero;
  // false when the data cannot be read or its memory cannot be locked.
  virtual bool ReadText(std::string& bytes) const = 0;
};

// The copy bit of a drop effect.
inline constexpr DWORD kDropEffectCopy = 1;

class CGraphicObj : public pel::CGraphicObj {
 public:
  using pel::CGraphicObj::QueryDragData;
  using pel::CGraphicObj::RenderDragData;
  // Holds a reference to the element; control may be null (no redraws).
  CGraphicObj(IUnknown* element, IZemControl* control, int x = 0, int y = 0);
  // The tooltip of the figure at the point; empty by default.
  virtual std::string GetToolTipText(const CPoint& pt) const;
  // Whether the figure would take the dragged data; false by default.
  virtual bool QueryDragData(const IDropData& data, DWORD keyState, DWORD effect) const;
  // Takes the dropped data; false by default.
  virtual bool RenderDragData(const IDropData& data, DWORD keyState, DWORD effect);
  IZemControl* Control() const { return control_; }
  // The element's type; -1 when it cannot be read.
  LONG ElementType() const { return TypeOf(Element()); }

 private:
  IZemControl* control_ = nullptr;
};

// The tooltip of any figure of the control (empty for a shared figure).
std::string ToolTipOf(const pel::CGraphicObj& figure, const CPoint& pt);

// The pen of an online state: 1 active, 2 inactive, 0 undefined; null for
// any other value.
CPen* OnlinePen(pel::CDrawTools& tools, LONG state);

class CGrKopObj : public CGraphicObj {
 public:
  using CGraphicObj::CGraphicObj;
  // y of the LAD connection line through the figure.
  virtual int GetRailY() const { return y_ + height_ - 35; }
  // Moves the figure and its text figures vertically so that the rail lies
  // at y.
  virtual void MoveRailTo(int y) { Offset(0, y - GetRailY(), true); }
  void PrepareDC(const CDrawInfo& info, pel::CDrawTools& tools) override;

 protected:
  CPen* InPen() const { return in_; }
  CPen* SelfPen() const { return self_; }
  CPen* OutPen() const { return out_; }

 private:
  CPen* in_ = nullptr;
  CPen* self_ = nullptr;
  CPen* out_ = nullptr;
};

class CGrFupObj : public CGraphicObj {
 public:
  using CGraphicObj::CGraphicObj;
  void PrepareDC(const CDrawInfo& info, pel::CDrawTools& tools) override;
};

// The band of a LAD figure around its rail: (left, rail - 25) to
// (right, rail + 25).
CRect RailBand(int left, int right, int rail);
// A closed line around the rectangle, from the top-left corner clockwise.
void ClosedLine(CDC& dc, const CRect& rc);

}  // namespace pel2
