/*
 * Draws three small chain figures of fixed size: a jump, a jump destination and the end of a
 * chain. The jump shows its target's number beside an arrow down; the destination shows an arrow
 * from the side and the number of the transition above the jump that leads there. Only the jump is
 * edited: BeginInPlaceEdit checks the point against GetTargetRect, EditTarget opens the editor
 * over the digits, and BeginTargetEdit then asks the view for the change command.
 */
#include "graphics/figures/gr_jump.h"

#include "graphics/figures/gr_common.h"
#include "graphics/figures/gr_format.h"
#include "graphics/figures/gr_step.h"
#include "graphics/figures/gr_transition.h"
#include "model/step.h"

namespace {

using graphics_detail::kWalkLimit;

// The first transition upwards from a node, passing over branches; bounded.
CNode* TransitionAbove(CNode* node) {
  // Starts at the predecessor, so `node` itself is never the answer, and a null node gives null.
  CNode* n = node ? node->m_pred : nullptr;
  // The limit ends the walk even if the links form a ring.
  for (int guard = 0; n && guard < kWalkLimit; ++guard) {
    if (n->IsTransition()) return n;
    // A branch begin is left through its first sibling, and that node's m_pred is followed
    // upwards.
    if (n->IsBranchBegin()) n = n->GetFirstSibling();
    n = n->m_pred;
  }
  return nullptr;
}

}  // namespace

// The same height that the CGrJump constructor sets; the value stands in both places.
int GetJumpHeight() { return 80; }

// ---- jump ---------------------------------------------------------------------------------------

CGrJump::CGrJump(CNode* jump, int left, int top, CGrDrawInfo* info) : CGrNodeObj(jump, left, top, info) {
  SetSize(400, 80);
}

CJump* CGrJump::Jump() const {
  // The type is checked before the cast, so callers must expect null for a node of another kind.
  return m_node && m_node->GetType() == kTypeJump ? static_cast<CJump*>(m_node) : nullptr;
}

CLObject* CGrJump::GetDownLink() const {
  CJump* jump = Jump();
  return jump ? jump->GetDestination() : nullptr;
}

std::string CGrJump::TargetText(const CGrDrawInfo* info) const {
  const int target = m_node ? m_node->GetNumber() : -1;
  // A number of -1 means that the jump has no target yet.
  if (target == -1) return "S ???";
  return CGrStep::NumberText(info, target);
}

void CGrJump::PrepareDC(CDC* dc, CGrDrawInfo* info) {
  CGrNodeObj::PrepareDC(dc, info);
  // Must follow the base class call, whose pen and brush it replaces while the online display is
  // on.
  if (info->GetOnlineDisplay()) {
    dc->SelectObject(info->GetPen(kPenNormal));
    dc->SelectObject(info->GetBrush(kBrushForeground));
  }
}

void CGrJump::DrawContent(CDC* dc, CGrDrawInfo* info) {
  const int l = GetLeft(), t = GetTop(), b = GetBottom();
  SetCurrentPoint(l + 200, t);
  ClippedLineTo(dc, info, l + 200, b);
  // For a figure at left 0 with its bottom at 80, the tip is at (200, 80) and the base runs from
  // 190 to 210 at height 50. The text starts at 215, just right of the head.
  const POINT head[4] = {{l + 200, b}, {l + 210, b - 30}, {l + 190, b - 30}, {l + 200, b}};
  dc->Polygon(head, 4);
  const std::string text = TargetText(info);
  dc->TextOut(l + 215, b - dc->GetTextExtent(text).cy, text);
}

void CGrJump::GetTargetRect(CDC* dc, CGrDrawInfo* info, CRect& rect) {
  const int l = GetLeft(), b = GetBottom();
  const std::string text = TargetText(info);
  CSize size(0, 0);
  if (dc) {
    CDCStateGuard keep(*dc);
    dc->SelectObject(info->GetFont(kFontStepnumber));
    size = dc->GetTextExtent(text);
  }
  // Has to match the text position in DrawContent, as clicks and the editor rely on it. Without a
  // DC the size is zero and no point lies inside.
  rect = CRect(l + 215, b - size.cy, l + 215 + size.cx, b);
}

bool CGrJump::EditTarget(IGrView* view, CDC* dc, CGrDrawInfo* info, int kind) {
  if (!view || kind != 1) return false;
  CRect rect;
  GetTargetRect(dc, info, rect);
  const bool legible = info->IsTextLegible() != FALSE;
  if (legible && dc) {
    CDCStateGuard keep(*dc);
    dc->SelectObject(info->GetFont(kFontStepnumber));
    const std::string format = info->Text(kTextStepNumber, "S%d");
    rect.bottom -= 5;
    // The width is that of a four-digit number, whatever the present target. The right edge is set
    // before the left one moves, since it is counted from the old left: with left 215, "S1234" 100
    // wide and "S" 20 wide, the editor spans 235 to 315 and leaves the letter visible.
    rect.right = rect.left + dc->GetTextExtent(GrFormatNumber(format, 1234)).cx;
    rect.left += dc->GetTextExtent(grtext::Left(format, 1)).cx;
  }
  const int target = m_node ? m_node->GetNumber() : -1;
  const std::string digits = target == -1 ? std::string() : std::to_string(target);
  // Takes at most 3 characters and starts empty when there is no target. If the step names are too
  // small to read, the big number font is used over the unadjusted target rectangle.
  return view->BeginTextEdit(rect, digits, info->GetLogFont(legible ? kFontStepnumber : kFontBigNumber),
                             kEditChild | kEditVisible, 3, true,
                             info->GetColor(IsSelected() ? kColorSelected : kColorBody));
}

std::unique_ptr<ITqCommand> CGrJump::BeginTargetEdit(IGrView* view, CDC* dc, CGrDrawInfo* info, int kind) {
  const bool opened = EditTarget(view, dc, info, kind);
  // A null view makes EditTarget answer false, so the view is not touched here in that case.
  std::unique_ptr<ITqCommand> command = opened ? view->CreateTextEditCommand(m_node, 1) : nullptr;
  if (view) {
    // Covers the 16-bit coordinate range, so the whole chart is redrawn, even when the editor did
    // not open.
    CRect all(-32767, -32767, 32766, 32766);
    view->InvalidateLogical(all, true);
  }
  return command;
}

std::unique_ptr<ITqCommand> CGrJump::BeginInPlaceEdit(int kind, IGrView* view, CDC* dc, CGrDrawInfo* info, int x,
                                                      int y) {
  if (kind != 0 || !info) return nullptr;
  bool edit = false;
  if (x != -1) {
    CRect target;
    GetTargetRect(dc, info, target);
    edit = HitTest(x, y, FALSE) && target.PtInRect(CPoint(x, y));
  } else {
    // With x at -1, y is a part number, and the jump has only part 0, its target.
    edit = y == 0;
  }
  return edit ? BeginTargetEdit(view, dc, info, 1) : nullptr;
}

void CGrJump::GetToolTipText(std::string& text, CModelDoc*, int, int) {
  CJump* jump = Jump();
  CDestOfJump* destination = jump ? jump->GetDestination() : nullptr;
  CStep* next = destination ? destination->FindNextStep() : nullptr;
  // Needs the whole path from jump to destination to next step; if a link is missing, the plain
  // word remains.
  text = next ? GrJoin(CGrStep::NumberText(nullptr, next->GetNumber()), next->GetName()) : "Jump";
}

// ---- jump destination ----------------------------------------------------------------------------

CGrDestOfJump::CGrDestOfJump(CNode* destination, int left, int top, CGrDrawInfo* info)
    : CGrNodeObj(destination, left, top, info) {
  SetSize(400, 80);
}

CJump* CGrDestOfJump::JumpHere() const {
  CNode* right = m_node ? m_node->m_right : nullptr;
  // The jump is looked for as the right neighbour of the destination node, which may also be
  // absent or of another type.
  return right && right->GetType() == kTypeJump ? static_cast<CJump*>(right) : nullptr;
}

void CGrDestOfJump::PrepareDC(CDC* dc, CGrDrawInfo* info) {
  CGrNodeObj::PrepareDC(dc, info);
  if (info->GetOnlineDisplay()) {
    dc->SelectObject(info->GetPen(kPenNormal));
    dc->SelectObject(info->GetBrush(kBrushForeground));
  }
}

void CGrDestOfJump::DrawContent(CDC* dc, CGrDrawInfo* info) {
  const int l = GetLeft(), t = GetTop(), b = GetBottom();
  const int x = l + 200;
  const int ym = t + GetHeight() / 2;
  SetCurrentPoint(x, t);
  ClippedLineTo(dc, info, x, b);
  SetCurrentPoint(l + 250, ym);
  ClippedLineTo(dc, info, x, ym);
  // For left 0, top 0 and height 80 the tip touches the vertical line at (200, 40). The base
  // stands at 230, the tail ends at 250 and the label begins at 260.
  const POINT head[4] = {{x, ym}, {l + 230, ym + 10}, {l + 230, ym - 10}, {x, ym}};
  dc->Polygon(head, 4);
  CNode* transition = TransitionAbove(JumpHere());
  // Without a jump to the right, or without a transition above it, the arrow stays unlabelled.
  if (!transition) return;
  const std::string label = CGrTransition::NumberText(info, transition->GetNumber());
  dc->TextOut(l + 260, ym - dc->GetTextExtent(label).cy / 2, label);
}

void CGrDestOfJump::GetToolTipText(std::string& text, CModelDoc*, int, int) {
  CJump* jump = JumpHere();
  // Takes the direct predecessor of the jump, unlike DrawContent, which walks up to a transition.
  CNode* above = jump ? jump->m_pred : nullptr;
  if (!above) {
    text = "Jump Destination";
    return;
  }
  const std::string number = above->IsStep() ? CGrStep::NumberText(nullptr, above->GetNumber())
                                             : CGrTransition::NumberText(nullptr, above->GetNumber());
  text = GrJoin(number, above->GetName());
}

// ---- chain end -----------------------------------------------------------------------------------------

CGrPitTransition::CGrPitTransition(CNode* end, int left, int top, CGrDrawInfo* info)
    : CGrNodeObj(end, left, top, info) {
  SetSize(400, 40);
}

void CGrPitTransition::DrawContent(CDC* dc, CGrDrawInfo* info) {
  const int x = GetLeft() + GetWidth() / 2;
  const int t = GetTop();
  dc->MoveTo(x, t);
  dc->LineTo(x, t + 4);
  // A circle 32 across below a stem of 4 ends at 36, inside the figure's height of 40.
  dc->Ellipse(x - 16, t + 4, x + 16, t + 36);
}
