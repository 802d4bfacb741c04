/*
 * Gives the figures their default answers and turns an element's online state into pens. LAD
 * figures keep three pens as members for their drawing code, while FBD figures select one pen
 * straight into the device context. Both run the shared preparation first and change a pen online
 * only when the state has one of its own.
 */
#include "condition/control2/layout/graphic_obj.h"

namespace pel2 {

// The pointer from AsElement is a temporary that ends with this initialiser, so the base has to
// take its own reference.
CGraphicObj::CGraphicObj(IUnknown* element, IZemControl* control, int x, int y)
    : pel::CGraphicObj(AsElement(element).Get(), control, x, y), control_(control) {}

std::string CGraphicObj::GetToolTipText(const CPoint&) const { return {}; }
bool CGraphicObj::QueryDragData(const IDropData&, DWORD, DWORD) const { return false; }
bool CGraphicObj::RenderDragData(const IDropData&, DWORD, DWORD) { return false; }

std::string ToolTipOf(const pel::CGraphicObj& figure, const CPoint& pt) {
  const auto* own = dynamic_cast<const CGraphicObj*>(&figure);
  return own ? own->GetToolTipText(pt) : std::string();
}

CPen* OnlinePen(pel::CDrawTools& tools, LONG state) {
  switch (state) {
    case zemStateActive: return tools.GetPen(pel::kPenOnlineActive);
    case zemStateInactive: return tools.GetPen(pel::kPenOnlineInactive);
    case zemStateUndefined: return tools.GetPen(pel::kPenOnlineUnknown);
    default: return nullptr;
  }
}

void CGrKopObj::PrepareDC(const CDrawInfo& info, pel::CDrawTools& tools) {
  CGraphicObj::PrepareDC(info, tools);
  CPen* fore = tools.GetPen(pel::kPenFore);
  if (!in_) in_ = fore;
  if (!self_) self_ = fore;
  if (!out_) out_ = fore;
  if (!tools.IsOnline()) {
    in_ = self_ = out_ = fore;
    return;
  }
  // A state without a pen leaves the pen of the previous call in place; it does not fall back to
  // the fore pen.
  if (CPen* p = OnlinePen(tools, OnlineState(Element(), StateOf::in))) in_ = p;
  if (CPen* p = OnlinePen(tools, OnlineState(Element(), StateOf::self))) self_ = p;
  if (CPen* p = OnlinePen(tools, OnlineState(Element(), StateOf::out))) out_ = p;
}

void CGrFupObj::PrepareDC(const CDrawInfo& info, pel::CDrawTools& tools) {
  CGraphicObj::PrepareDC(info, tools);
  if (!tools.IsOnline()) return;
  if (CPen* p = OnlinePen(tools, OnlineState(Element(), StateOf::self))) info.dc->SelectObject(p);
}

CRect RailBand(int left, int right, int rail) { return CRect(left, rail - 25, right, rail + 25); }

void ClosedLine(CDC& dc, const CRect& rc) {
  dc.MoveTo(rc.left, rc.top);
  dc.LineTo(rc.right, rc.top);
  dc.LineTo(rc.right, rc.bottom);
  dc.LineTo(rc.left, rc.bottom);
  dc.LineTo(rc.left, rc.top);
}

}  // namespace pel2
