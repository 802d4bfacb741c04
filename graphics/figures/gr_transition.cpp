/*
 * Lays out, draws and edits a transition: a vertical line crossed by a bar, with the number above
 * and the name below. The geometry hangs on the horizontal centre and on GetBarY, which adds the
 * shared bar offset to the figure's top, so bar, texts, hit areas and condition anchor move
 * together. The constructor derives the height from the wrapped name. For drawing, PrepareDC
 * chooses pens, brush and fonts by state and DrawContent uses them afterwards. BeginInPlaceEdit
 * remembers in m_lastEdited which text was opened, so that a later call can step to the other one.
 */
#include "graphics/figures/gr_transition.h"

#include <algorithm>
#include <atomic>

#include "graphics/figures/gr_common.h"
#include "graphics/figures/gr_format.h"
#include "model/transition.h"
#include "platform/base/not_built.h"

namespace {

constexpr int kMinBarOffset = 75;
// The name rectangle's distance below the bar and above the figure's bottom.
constexpr int kNameTop = 9;
constexpr int kNameBottom = 4;
// Written by the drawing information of whichever view measured last; read
// on the user-interface thread.
std::atomic<int> g_barOffset{kMinBarOffset};

using graphics_detail::Contains;
using graphics_detail::kEditName;
using graphics_detail::kEditNumber;

}  // namespace

// Set the offset before the figures are built: the constructor adds it to the height once, while
// GetBarY reads it anew on each call.
void CGrTransition::SetBarOffset(int offset) { g_barOffset = std::max(offset, kMinBarOffset); }

int CGrTransition::GetBarOffset() { return g_barOffset; }

std::string CGrTransition::NumberText(const CGrDrawInfo* info, int number) {
  return GrFormatNumber(info ? info->Text(kTextTransitionNumber, "T%d") : std::string("T%d"), number);
}

CGrTransition::CGrTransition(CTransition* transition, int left, int top, CGrDrawInfo* info)
    : CGrNodeObj(transition, left, top, info) {
  CDC* dc = info ? info->GetDC() : nullptr;
  if (!dc) {
    SetSize(400, 100);
    return;
  }
  m_legible = info->IsTextLegible();
  CDCStateGuard keep(*dc);
  dc->SelectObject(info->GetFont(kFontStepname));
  std::string name = transition ? transition->GetName() : std::string();
  // Wraps a copy to 192 units, the width of the name rectangle in GetTextRects: the centre is left
  // + 200, so the text runs from left + 204 to left + 396.
  WrapText(dc, name, CRect(left + 204, top, left + 396, top + 1000), 0);
  int lines = 1;
  if (name.find('\n') != std::string::npos)
    lines = std::min<int>(static_cast<int>(std::count(name.begin(), name.end(), '\n')) + 1, 3);
  const int textHeight = dc->GetTextExtent(name).cy;
  // The name rectangle starts kNameTop below the bar and ends kNameBottom
  // above the bottom: a single line needs more than the 8 per line, else
  // its descenders are cut off.
  const int nameHeight = std::max(lines * (textHeight + 8), lines * textHeight + kNameTop + kNameBottom);
  // With a text height of 20 and an offset of 75, one line needs max(28, 33) = 33 and gives a
  // height of 108; two lines need max(56, 53) = 56 and give 131.
  SetSize(400, nameHeight + GetBarOffset());
}

CTransition* CGrTransition::GetTransition() const { return static_cast<CTransition*>(m_node); }

int CGrTransition::GetBarY() const { return GetTop() + GetBarOffset(); }

CRect CGrTransition::GetBarRect() const {
  const int cx = CenterX();
  const int y = GetBarY();
  CRect bar(cx - 40, y - 5, cx + 40, y + 5);
  // The sensitive bar grows by one unit on each side, from 80 by 10 to 82 by 12.
  if (IsSensitive()) bar.InflateRect(1, 1);
  return bar;
}

CPoint CGrTransition::GetConditionAnchor() const { return CPoint(CenterX() - 40, GetBarY()); }

CPoint CGrTransition::GetBottomCenter() const {
  const CPoint base = CGrNodeObj::GetBottomCenter();
  return CPoint(base.x, base.y - 2);
}

CLObject* CGrTransition::GetLeftLink() const {
  CTransition* t = GetTransition();
  return t ? static_cast<CLObject*>(t->GetCondition()) : nullptr;
}

int CGrTransition::GetHitRects(std::vector<CRect>& rects) const {
  const int cx = CenterX();
  const int y = GetBarY();
  // The first area covers the right half with both texts and starts at the bar's left end; the
  // second is a band of 160 by 50 around the bar. The return value must match the number of
  // entries.
  rects = {CRect(cx - 40, GetTop(), GetRight() - 4, GetBottom()), CRect(cx - 80, y - 25, cx + 80, y + 25)};
  return 2;
}

// Without measure the rectangles are the full columns the texts are drawn in; with it they are
// fitted to the actual texts, so that a click beside a short name does not count as a hit.
void CGrTransition::GetTextRects(CDC* dc, CGrDrawInfo* info, CRect& number, CRect& name, BOOL measure) {
  const int cx = CenterX();
  const int barY = GetBarY();
  LONG th = 0;
  if (dc && info) {
    CDCStateGuard keep(*dc);
    dc->SelectObject(info->GetFont(kFontStepnumber));
    th = dc->GetTextExtent("T123").cy;
  }
  // The number ends 9 above the bar's centre, which leaves 4 to the bar's upper edge. With top 0,
  // bar at 75 and th 30 it spans 36 to 66; a tall font is stopped 4 below the figure's top.
  const int top = std::max<int>(GetTop() + 4, barY - static_cast<int>(th) - 9);
  number = CRect(cx + 4, top, GetRight() - 4, top + static_cast<int>(th));
  name = CRect(cx + 4, barY + kNameTop, GetRight() - 4, GetBottom() - kNameBottom);
  if (!measure || !dc || !info) return;
  CTransition* t = GetTransition();
  CDCStateGuard keep(*dc);
  dc->SelectObject(info->GetFont(kFontStepnumber));
  DrawTextInRect(dc, NumberText(info, t ? t->GetNumber() : -1), number, DT_CALCRECT, 0);
  dc->SelectObject(info->GetFont(kFontStepname));
  DrawTextInRect(dc, t ? t->GetName() : std::string(), name, DT_CALCRECT, 0);
}

// The online display takes precedence over the selection, and the selection over the normal look.
// Info must not be null here.
void CGrTransition::PrepareDC(CDC* dc, CGrDrawInfo* info) {
  m_legible = info->IsTextLegible();
  dc->SetBkMode(TRANSPARENT);
  dc->SelectObject(info->GetFont(kFontStepnumber));
  m_nameFont = info->GetFont(kFontStepname);
  const CTransition* t = GetTransition();
  if (info->GetOnlineDisplay()) {
    dc->SetTextColor(info->GetColor(kColorForeground));
    const bool value = t && t->GetOnlineValue() != 0;
    // A nonzero state marks the line above the bar as active; the part below follows only when the
    // value is nonzero too. The bar's brush depends on the value alone.
    if (t && t->GetOnlineState() != 0) {
      m_upperPen = info->GetPen(kPenActive);
      m_lowerPen = info->GetPen(value ? kPenActive : kPenNormal);
    } else {
      m_upperPen = m_lowerPen = info->GetPen(kPenNormal);
    }
    m_barBrush = info->GetBrush(value ? kBrushActive : kBrushForeground);
  } else if (IsSelected()) {
    dc->SetTextColor(info->GetColor(kColorSelected));
    m_barBrush = info->GetBrush(kBrushSelected);
    m_upperPen = m_lowerPen = info->GetPen(IsSensitive() ? kPenSelectedSensitive : kPenSelected);
  } else {
    dc->SetTextColor(info->GetColor(kColorForeground));
    m_barBrush = info->GetBrush(kBrushForeground);
    m_upperPen = m_lowerPen = info->GetPen(IsSensitive() ? kPenSensitive : kPenNormal);
  }
  // Comes last because a deleted transition replaces the pens chosen above, whatever its state.
  if (IsDeleted()) m_upperPen = m_lowerPen = info->GetPen(kPenDotted);
}

void CGrTransition::DrawContent(CDC* dc, CGrDrawInfo* info) {
  CTransition* t = GetTransition();
  const std::string number = NumberText(info, t ? t->GetNumber() : -1);
  const std::string name = t ? t->GetName() : std::string();
  CRect numberRect, nameRect;
  GetTextRects(dc, info, numberRect, nameRect, FALSE);
  const CRect bar = GetBarRect();
  const int cx = CenterX();
  const int barY = GetBarY();
  const bool deleted = IsDeleted() != FALSE;

  // The solid selection line goes beneath the dotted one, so that the selection shows through the
  // gaps.
  if (deleted && IsSelected()) {
    CPen* old = dc->SelectObject(info->GetPen(kPenSelected));
    SetCurrentPoint(cx, GetTop());
    ClippedLineTo(dc, info, cx, barY);
    ClippedLineTo(dc, info, cx, GetBottom());
    dc->SelectObject(old);
  }
  CPen* old = dc->SelectObject(m_upperPen ? m_upperPen : info->GetPen(kPenNormal));
  SetCurrentPoint(cx, GetTop());
  ClippedLineTo(dc, info, cx, barY);
  dc->SelectObject(m_lowerPen ? m_lowerPen : info->GetPen(kPenNormal));
  ClippedLineTo(dc, info, cx, GetBottom());
  dc->SelectObject(old);
  // A figure that is not drawable still shows its line, so the chain stays connected; bar and
  // texts are left out.
  if (!IsDrawable()) return;

  if (deleted) {
    CPen* oldPen = dc->SelectObject(info->GetPen(kPenDotted));
    CBrush* oldBrush = nullptr;
    if (IsSelected())
      oldBrush = dc->SelectObject(info->GetBrush(kBrushSelected));
    else
      oldBrush = dynamic_cast<CBrush*>(dc->SelectStockObject(HOLLOW_BRUSH));
    dc->Rectangle(bar.left, bar.top, bar.right, bar.bottom);
    if (oldBrush) dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
  } else {
    dc->FillRect(&bar, m_barBrush ? m_barBrush : info->GetBrush(kBrushForeground));
  }
  const bool numberValid = !t || t->GetNameString().IsNumberValid();
  const bool nameValid = !t || t->GetNameString().IsNameValid();
  dc->SetTextColor(info->GetColor(numberValid ? kColorForeground : kColorError));
  // Drawn in the number font that PrepareDC left selected, so PrepareDC has to run first.
  DrawTextInRect(dc, number, numberRect, 0, 0);
  if (info->IsTextLegible()) {
    dc->SelectObject(m_nameFont ? m_nameFont : info->GetFont(kFontStepname));
    dc->SetTextColor(info->GetColor(nameValid ? kColorForeground : kColorError));
    DrawTextInRect(dc, name, nameRect, 0, 0);
  }
}

int CGrTransition::GetConnectorKindAt(int x, int y, int format, DWORD effect) {
  // For a link the format alone fixes the side, wherever the pointer is; other drops go by the
  // quarter of the figure under it.
  if (effect == kDropEffectLink) {
    if (format == 2) return kDropBelow;
    if (format == 1) return kDropAbove;
  }
  return DropKindByQuarters(x, y);
}

CPoint CGrTransition::GetConnectorLeftPoint() const {
  if (m_connectorKind == kDropOnto) return CPoint(CenterX() - 40, GetBarY());
  return CGrNodeObj::GetConnectorLeftPoint();
}

CPoint CGrTransition::GetConnectorRightPoint() const {
  if (m_connectorKind == kDropOnto) return CPoint(CenterX() + 40, GetBarY());
  return CGrNodeObj::GetConnectorRightPoint();
}

BOOL CGrTransition::IsEditablePointAt(CDC* dc, CGrDrawInfo* info, int x, int y) {
  CRect number, name;
  GetTextRects(dc, info, number, name, TRUE);
  return Contains(number, x, y) || (info && info->IsTextLegible() && Contains(name, x, y));
}

// Kind 0 opens the text at the point or, with x = -1, the number for y = 0 and the name for y = 1.
// Kind 1 goes on from the number to the name, and kind 2 back from the name to the number. Since
// m_lastEdited starts at -1, kinds 1 and 2 do nothing before a first edit.
std::unique_ptr<ITqCommand> CGrTransition::BeginInPlaceEdit(int kind, IGrView* view, CDC* dc, CGrDrawInfo* info,
                                                            int x, int y) {
  CTransition* t = GetTransition();
  if (!info || !view || !t) return nullptr;
  const bool legible = info->IsTextLegible() != FALSE;
  bool number = false;
  bool name = false;
  switch (kind) {
    case 0:
      if (x != -1) {
        if (!HitTest(x, y, FALSE)) return nullptr;
        CRect n, m;
        GetTextRects(dc, info, n, m, TRUE);
        number = Contains(n, x, y);
        name = !number && legible && Contains(m, x, y);
      } else {
        number = y == 0;
        name = y == 1 && legible;
      }
      break;
    case 1:
      name = legible && m_lastEdited == 0;
      break;
    case 2:
      number = m_lastEdited == 1;
      break;
    default:
      break;
  }
  CRect numberRect, nameRect;
  // The editor gets the full column, not the measured text, so there is room to type.
  GetTextRects(dc, info, numberRect, nameRect, FALSE);
  if (number) {
    if (dc) {
      CDCStateGuard keep(*dc);
      dc->SelectObject(info->GetFont(kFontStepnumber));
      // Only the digits are edited, so the field starts behind the format's first character: with
      // "T%d" the T stays visible on its left.
      numberRect.left += dc->GetTextExtent(grtext::Left(info->Text(kTextTransitionNumber, "T%d"), 1)).cx;
    }
    m_lastEdited = 0;
    const bool opened = view->BeginTextEdit(numberRect, std::to_string(t->GetNumber()),
                                            info->GetLogFont(kFontStepnumber),
                                            kEditChild | kEditVisible | kEditAutoVScroll, 3, false, 0);
    return opened ? view->CreateTextEditCommand(t, kEditNumber) : nullptr;
  }
  if (name) {
    m_lastEdited = 1;
    const bool opened =
        view->BeginTextEdit(nameRect, t->GetName(), info->GetLogFont(kFontStepname),
                            kEditChild | kEditVisible | kEditMultiLine | kEditAutoVScroll, 24, false, 0);
    return opened ? view->CreateTextEditCommand(t, kEditName) : nullptr;
  }
  return nullptr;
}

std::unique_ptr<ITqCommand> CGrTransition::BeginDefaultEdit(IGrView* view, CDC* dc, CGrDrawInfo* info, int) {
  // The pair -1, 1 stands for the name, so this yields null while the text is too small to read.
  return BeginInPlaceEdit(0, view, dc, info, -1, 1);
}

std::unique_ptr<ITqCommand> CGrTransition::EditProperties(CModelDoc*, IGrView* view) {
  CTransition* transition = GetTransition();
  return view && transition ? view->EditTransitionProperties(transition, false) : nullptr;
}

void CGrTransition::GetToolTipText(std::string& text, CModelDoc*, int, int) {
  CTransition* t = GetTransition();
  text = t ? GrJoin(NumberText(nullptr, t->GetNumber()), t->GetName()) : std::string();
}
