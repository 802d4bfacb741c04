/*
 * Draws the elements of a chart, one figure for each navigator node, with CreateFigure choosing
 * the class from the node's element type. Constructors fix the position and size and fetch the
 * step or transition interface; painting asks for numbers, names and states anew, so a figure
 * holds no copy that could go stale. A branch derives its lines from its neighbours in GetShape,
 * which painting, hit testing, selection and outline share. Jump figures also widen their ink
 * extent to take in the label, using the same text offsets as their Paint methods.
 */
#include "runtime/visu/figures.h"

#include <algorithm>

namespace qor::visu {

namespace {

bool FigIsTrue(VARIANT_BOOL b) { return b == VARIANT_TRUE; }

// The getter's result code is not looked at: the answer starts as false, so a call that fails
// without writing counts as no.
template <class Get>
bool FigAsk(Get get) {
  VARIANT_BOOL b = VARIANT_FALSE;
  get(&b);
  return FigIsTrue(b);
}

// Takes over the string and frees it after conversion, so the caller must not use or free it
// again.
std::string FigText(BSTR b) {
  std::string text = tk::com::BstrToUtf8(b);
  SysFreeString(b);
  return text;
}

// Whether a transition's neighbour makes the transition taller: missing, or
// without a left and a right neighbour.
bool FigLonelyNeighbour(ITqNodeNavigator* node, bool up) {
  ComPtr<ITqNodeNavigator> next;
  if (node == nullptr || FAILED(up ? node->GetUp(&next) : node->GetDown(&next)) || !next)
    return true;
  // Both questions must be answered with no; a neighbour with a branch partner on either side
  // needs no extra height.
  return !FigAsk([&](VARIANT_BOOL* b) { return next->HasLeft(b); }) &&
         !FigAsk([&](VARIANT_BOOL* b) { return next->HasRight(b); });
}

// Empty for a null node, a node that is not a jump, or a label that cannot be read.
std::string FigJumpLabel(ITqNodeNavigator* node) {
  ComPtr<ITqJump> jump;
  if (node == nullptr || FAILED(node->QueryInterface(ITqJump::iid, jump.PutVoid())))
    return {};
  BSTR label = nullptr;
  if (FAILED(jump->GetLabel(&label))) return {};
  return FigText(label);
}

}  // namespace

// ---- step ----------------------------------------------------------------------

CGrStep::CGrStep(ITqNodeNavigator* node, int x, int y) : CGraphicObj(node, x, y, kFigureWidth, kStepHeight) {
  // If the node is not a step, m_step stays empty and Paint draws the box with "S0" and no name.
  if (node) node->QueryInterface(ITqStep::iid, m_step.PutVoid());
}

void CGrStep::Paint(CDC& dc, CDrawTools& tools) {
  const int x = m_x, y = m_y, w = m_w, h = m_h;
  LONG state = 0, sync = 0, number = 0;
  bool initial = false;
  std::string name;
  if (m_step) {
    m_step->get_StepStateFlags(&state);
    m_step->get_StepSyncFlags(&sync);
    m_step->get_StepNumber(&number);
    initial = FigAsk([&](VARIANT_BOOL* b) { return m_step->get_InitialStep(b); });
    BSTR b = nullptr;
    if (SUCCEEDED(m_step->get_StepName(&b))) name = FigText(b);
  }
  // These fills come before the box, which later covers the middle from x + 50 to x + w - 50. What
  // stays visible is mainly the 25 units on either side.
  if (tools.monitoring) {
    if (sync & SyncPossible) {
      const CRect r(x + 25, y, x + w - 25, y + h);
      dc.FillRect(&r, tools.Brush(8));
    }
    // Drawn after the fill above, so a step with both flags shows the bars on top of it.
    if (sync & SyncSelect) {
      const CRect bars[4] = {{x + 25, y, x + 35, y + h},
                             {x + w - 35, y, x + w - 25, y + h},
                             {x + 25, y, x + w - 25, y + 10},
                             {x + 25, y + h - 10, x + w - 25, y + h}};
      for (const CRect& r : bars) dc.FillRect(&r, tools.Brush(9));
    }
  }
  if (state & StateFault) {
    // The member pointers let one loop serve both conditions: "C" at the top asks for the
    // interlock, "V" at the bottom for the supervision.
    struct Marker {
      const char* text;
      bool top;
      HRESULT (ITqStep::*valid)(VARIANT_BOOL*);
      HRESULT (ITqStep::*isTrue)(VARIANT_BOOL*);
    };
    const Marker markers[2] = {{"C", true, &ITqStep::get_IsInterlockValid, &ITqStep::get_IsStatInterlockTrue},
                               {"V", false, &ITqStep::get_IsSupervisionValid, &ITqStep::get_IsStatSupervisionTrue}};
    for (const Marker& m : markers) {
      // Taken anew for each marker, so that the colours and opaque mode set for one do not carry
      // over to the next or to the box.
      CDCStateGuard guard(dc);
      dc.SelectObject(tools.Font(1));
      CRect r(0, 0, 0, 0);
      // Only measures the text. The marker is then right-aligned at x + 45, 5 units before the
      // box: a width of 20 covers x + 25 to x + 45.
      dc.DrawText(m.text, &r, DT_CALCRECT);
      const int tw = r.Width(), th = r.Height();
      r = m.top ? CRect(x + 45 - tw, y, x + 45, y + th) : CRect(x + 45 - tw, y + h - th, x + 45, y + h);
      if (tools.monitoring && m_step) {
        const bool valid = FigAsk([&](VARIANT_BOOL* b) { return (m_step.Get()->*m.valid)(b); });
        const bool isTrue = FigAsk([&](VARIANT_BOOL* b) { return (m_step.Get()->*m.isTrue)(b); });
        // The condition's value is shown only when it is valid, as background 10 for true and 9
        // for false; otherwise just the text colour changes.
        if (!valid) {
          dc.SetTextColor(tools.Color(0));
        } else {
          dc.SetBkMode(OPAQUE);
          dc.SetBkColor(tools.Color(isTrue ? 10 : 9));
        }
      }
      dc.DrawText(m.text, &r, 0);
    }
  }
  int brush = 3;
  // A fault wins over active: a step with both flags gets brush 7. Outside monitoring the state
  // has no effect on the box.
  if (tools.monitoring) brush = (state & StateFault) ? 7 : (state & StateActive) ? 6 : 5;
  dc.SelectObject(tools.Brush(brush));
  CRect box(x + 50, y, x + w - 50, y + h);
  dc.RoundRect(box.left, box.top, box.right, box.bottom, h / 2, h / 2);
  CRect text = box;
  text.DeflateRect(15, 15);
  // An initial step has a second outline 7 units inside the first, so its text moves in by 7 as
  // well, 22 in all.
  if (initial) {
    CRect inner = box;
    inner.DeflateRect(7, 7);
    dc.RoundRect(inner.left, inner.top, inner.right, inner.bottom, inner.Height() / 2, inner.Height() / 2);
    text.DeflateRect(7, 7);
  }
  CRect numberRect = text;
  // The number gets the upper two fifths: of a text height of 100 it takes 40, and the name runs
  // from 42 to 102. Without names the number has the whole area.
  if (tools.ShowNames()) numberRect.bottom = text.top + text.Height() * 2 / 5;
  dc.SelectObject(tools.Font(0));
  dc.DrawText("S" + std::to_string(number), &numberRect, DT_CENTER | DT_SINGLELINE);
  if (tools.ShowNames()) {
    const CRect nameRect(text.left, numberRect.bottom + 2, text.right, text.bottom + 2);
    dc.SelectObject(tools.Font(1));
    DrawTextFitted(dc, name, nameRect, DT_CENTER, true);
  }
}

// ---- transition ----------------------------------------------------------------

CGrTransition::CGrTransition(ITqNodeNavigator* node, int x, int y) : CGraphicObj(node, x, y, kFigureWidth, 180) {
  if (node) node->QueryInterface(ITqTransition::iid, m_transition.PutVoid());
  // Each such side adds 60 to the base height of 180, giving 180, 240 or 300. Paint puts the bar
  // at half the height, so one added side shifts it by 30.
  if (FigLonelyNeighbour(node, true)) m_h += 60;
  if (FigLonelyNeighbour(node, false)) m_h += 60;
}

void CGrTransition::Paint(CDC& dc, CDrawTools& tools) {
  const int x = m_x, y = m_y, w = m_w, h = m_h, cx = x + 200, ym = y + h / 2;
  LONG number = 0;
  std::string name;
  bool valid = false, isTrue = false;
  if (m_transition) {
    m_transition->get_TransitionNumber(&number);
    BSTR b = nullptr;
    if (SUCCEEDED(m_transition->get_TransitionName(&b))) name = FigText(b);
    VARIANT_BOOL v = VARIANT_FALSE;
    if (SUCCEEDED(m_transition->get_IsTransitionStateValid(&v))) valid = v != 0;
    v = VARIANT_FALSE;
    if (SUCCEEDED(m_transition->get_IsTransitionStateTrue(&v))) isTrue = v != 0;
  }
  // With both cleared, the lines below keep the pen the caller selected.
  if (!tools.monitoring) valid = isTrue = false;
  dc.SelectObject(tools.Font(0));
  const int th = dc.GetTextExtent("T123").cy;
  // The number ends 9 above the bar but starts no higher than y + 4. At height 180, a text height
  // of 60 starts at 90 - 60 - 9 = 21; one of 80 would start at 1 and is moved to 4.
  const int top = std::max(ym - th - 9, y + 4);
  CRect numberRect(cx + 4, top, x + w - 4, top + th);
  const CRect nameRect(cx + 4, ym + 9, x + w - 4, y + h - 4);

  // Remembered so that pen 8 can be limited to part of the figure. A valid transition that is not
  // true has only its upper line in pen 8; one that is valid and true has the bar and lower line
  // in it too.
  CPen* prepared = dc.GetCurrentPen();
  if (valid || isTrue) dc.SelectObject(tools.Pen(8));
  dc.MoveTo(cx, y);
  dc.LineTo(cx, ym);
  if (valid && !isTrue) dc.SelectObject(prepared);
  dc.Rectangle(cx - 40, ym - 5, cx + 40, ym + 5);
  dc.MoveTo(cx, ym);
  dc.LineTo(cx, y + h);
  if (valid && isTrue) dc.SelectObject(prepared);

  dc.DrawText("T" + std::to_string(number), &numberRect, 0);
  dc.SelectObject(tools.Font(1));
  DrawTextFitted(dc, name, nameRect, DT_LEFT, true);
}

// ---- branch element ------------------------------------------------------------

CGrBranch::Shape CGrBranch::GetShape() const {
  Shape s{};
  const bool hasLeft = m_node && FigAsk([&](VARIANT_BOOL* b) { return m_node->HasLeft(b); });
  const bool hasRight = m_node && FigAsk([&](VARIANT_BOOL* b) { return m_node->HasRight(b); });
  s.leftmost = !hasLeft;
  s.rightmost = hasLeft && !hasRight;
  s.f = s.leftmost ? m_x + 200 : m_x + m_w - 200;
  const LONG type = ElementType();
  const bool open = type == tqAltBranchOpen || type == tqSimBranchOpen;
  // An opening branch has its bar 30 below the top, a closing one 30 above the bottom. Only the
  // leftmost line runs the full height; the others start at the opening bar or stop at the closing
  // one.
  if (open) {
    s.yb = m_y + 30;
    s.lineTop = s.leftmost ? m_y : s.yb;
    s.lineBottom = m_y + m_h;
  } else {
    s.yb = m_y + m_h - 30;
    s.lineTop = m_y;
    s.lineBottom = s.leftmost ? m_y + m_h : s.yb;
  }
  s.barFrom = s.leftmost ? s.f : m_x;
  s.barTo = s.rightmost ? s.f : m_x + m_w;
  return s;
}

void CGrBranch::Paint(CDC& dc, CDrawTools&) {
  const Shape s = GetShape();
  dc.MoveTo(s.f, s.lineTop);
  dc.LineTo(s.f, s.lineBottom);
  dc.MoveTo(s.barFrom, s.yb);
  dc.LineTo(s.barTo, s.yb);
  const LONG type = ElementType();
  if (type == tqSimBranchOpen || type == tqSimBranchClose) {
    // The second line of a simultaneous branch lies 15 beyond the bar, away from the branches.
    const int y2 = type == tqSimBranchOpen ? s.yb - 15 : s.yb + 15;
    dc.MoveTo(s.barFrom, y2);
    dc.LineTo(s.barTo, y2);
    // The rightmost vertical line ends at the bar, so this short piece joins the two lines there.
    if (s.rightmost) {
      dc.MoveTo(s.f, s.yb);
      dc.LineTo(s.f, y2);
    }
  }
}

// An object found earlier keeps the hit. Otherwise only the two bands count, 400 wide around the
// vertical line and 60 high around the bar; the rest of the rectangle is left to other figures.
bool CGrBranch::HitTest(CPoint pt, const CGraphicObj* foundBefore) const {
  if (foundBefore != nullptr) return false;
  const Shape s = GetShape();
  const CRect vertical(s.f - 200, m_y, s.f + 200, m_y + m_h);
  const CRect horizontal(m_x, s.yb - 30, m_x + m_w, s.yb + 30);
  return vertical.PtInRect(pt) || horizontal.PtInRect(pt);
}

// Fills the same two bands that HitTest accepts, so a change to one belongs in the other too.
void CGrBranch::DrawSelectionFrame(CDC& dc, CDrawTools& tools) {
  const Shape s = GetShape();
  const CRect vertical(s.f - 200, m_y, s.f + 200, m_y + m_h);
  const CRect horizontal(m_x, s.yb - 30, m_x + m_w, s.yb + 30);
  dc.FillRect(&vertical, tools.Brush(4));
  dc.FillRect(&horizontal, tools.Brush(4));
}

void CGrBranch::DrawOutline(CDC& dc, CDrawTools& tools) {
  const Shape s = GetShape();
  // The lines may end at the bar or at f, inside the bands, so the limits are widened to the band
  // edges. For a leftmost element barFrom is f, and hl becomes f - 200, which is m_x.
  const int vt = std::min(s.lineTop, s.yb - 30), vb = std::max(s.lineBottom, s.yb + 30);
  const int hl = std::min(s.barFrom, s.f - 200), hr = std::max(s.barTo, s.f + 200);
  const int l = s.f - 200, r = s.f + 200, t = s.yb - 30, b = s.yb + 30;
  // The outline of the union of the two bands, clockwise from the top left.
  const POINT pts[] = {{l, vt}, {r, vt}, {r, t}, {hr, t}, {hr, b}, {r, b}, {r, vb},
                       {l, vb}, {l, b},  {hl, b}, {hl, t}, {l, t}, {l, vt}};
  // The first point is repeated as the last because Polyline does not close the shape by itself.
  dc.SelectObject(tools.Pen(7));
  dc.Polyline(pts, static_cast<int>(std::size(pts)));
  dc.SelectObject(tools.Pen(0));
}

// ---- jumps and chain end -------------------------------------------------------

namespace {

// A jump's rectangle widened to the end of its label, written from `x`.
CRect JumpInk(CDC& dc, CDrawTools& tools, CRect ink, int x, ITqNodeNavigator* node) {
  // The label is measured in the font that the Paint methods write it in, and the former font is
  // put back. With ink.right at 400 and x at 215, a label 200 wide widens it to 445, while one 100
  // wide leaves it at 400.
  CFont* old = dc.SelectObject(tools.Font(0));
  const int right = x + dc.GetTextExtent(FigJumpLabel(node)).cx;
  dc.SelectObject(old);
  ink.right = std::max<int>(ink.right, right + 30);
  return ink;
}

}  // namespace

// The offset 215 is where Paint starts the label; for the destination below it is 260. Each pair
// must stay equal, or the extent no longer covers the text.
CRect CGrJumpSource::InkExtent(CDC& dc, CDrawTools& tools) {
  return JumpInk(dc, tools, CGraphicObj::InkExtent(dc, tools), m_x + 215, m_node.Get());
}

CRect CGrJumpDestination::InkExtent(CDC& dc, CDrawTools& tools) {
  return JumpInk(dc, tools, CGraphicObj::InkExtent(dc, tools), m_x + 260, m_node.Get());
}

void CGrJumpSource::Paint(CDC& dc, CDrawTools& tools) {
  const int x = m_x, yb = m_y + m_h;
  dc.MoveTo(x + 200, m_y);
  dc.LineTo(x + 200, yb);
  const POINT head[] = {{x + 200, yb}, {x + 210, yb - 30}, {x + 190, yb - 30}, {x + 200, yb}};
  dc.Polygon(head, 4);
  dc.SelectObject(tools.Font(0));
  const std::string label = FigJumpLabel(m_node.Get());
  // The label's lower edge rests on the arrow's tip. An empty label is measured as "X" but still
  // written empty.
  dc.TextOut(x + 215, yb - dc.GetTextExtent(label.empty() ? "X" : label).cy, label);
}

void CGrJumpDestination::Paint(CDC& dc, CDrawTools& tools) {
  const int x = m_x, ym = m_y + m_h / 2;
  dc.MoveTo(x + 200, m_y);
  dc.LineTo(x + 200, m_y + m_h);
  dc.MoveTo(x + 250, ym);
  dc.LineTo(x + 200, ym);
  const POINT head[] = {{x + 200, ym}, {x + 230, ym + 10}, {x + 230, ym - 10}, {x + 200, ym}};
  dc.Polygon(head, 4);
  dc.SelectObject(tools.Font(0));
  const std::string label = FigJumpLabel(m_node.Get());
  // Centred on the arrow: a text height of 40 starts 20 above ym.
  dc.TextOut(x + 260, ym - dc.GetTextExtent(label.empty() ? "X" : label).cy / 2, label);
}

// A stem of 4 units leads into a circle 32 across, centred on half the figure's width.
void CGrChainEnd::Paint(CDC& dc, CDrawTools&) {
  const int cx = m_x + m_w / 2;
  dc.MoveTo(cx, m_y);
  dc.LineTo(cx, m_y + 4);
  dc.Ellipse(cx - 16, m_y + 4, cx + 16, m_y + 36);
}

// Null for a null node, an unreadable type or a type without a figure, so callers must check the
// result. The four branch types share one class, which asks for its type again when it draws.
std::unique_ptr<CGraphicObj> CreateFigure(ITqNodeNavigator* node, int x, int y) {
  LONG type = tqUnknown;
  if (node == nullptr || FAILED(node->GetElementType(&type))) return nullptr;
  switch (type) {
    case tqStep:
      return std::make_unique<CGrStep>(node, x, y);
    case tqTransition:
      return std::make_unique<CGrTransition>(node, x, y);
    case tqAltBranchOpen:
    case tqAltBranchClose:
    case tqSimBranchOpen:
    case tqSimBranchClose:
      return std::make_unique<CGrBranch>(node, x, y);
    case tqJumpSource:
      return std::make_unique<CGrJumpSource>(node, x, y);
    case tqJumpDestination:
      return std::make_unique<CGrJumpDestination>(node, x, y);
    case tqChainEnd:
      return std::make_unique<CGrChainEnd>(node, x, y);
    default:
      return nullptr;
  }
}

}  // namespace qor::visu
