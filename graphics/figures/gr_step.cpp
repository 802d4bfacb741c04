/*
 * Draws a step as a rounded box with its number and name, and handles hit testing, drop positions
 * and in-place editing of those two texts. Fixed margins from the figure's edges give the box and
 * text area, and GetTextRects splits that area for drawing, hit testing and editing alike. When
 * the text is too small to be legible, only a large number remains and the name can be neither hit
 * nor edited. PrepareDC must run before DrawContent, which draws with the pen, brush and number
 * font it selected.
 */
#include "graphics/figures/gr_step.h"

#include <algorithm>

#include "graphics/figures/gr_common.h"
#include "graphics/figures/gr_format.h"
#include "model/step.h"
#include "platform/base/not_built.h"

namespace {

using graphics_detail::Contains;
using graphics_detail::kEditName;
using graphics_detail::kEditNumber;

}  // namespace

int GetNodeBoxHeight(int nodeType) {
  switch (nodeType) {
    case kTypeStep:
      return 53;
    case kTypeTransition:
      return 80;
    case kTypeJump:
      return 134;
    default:
      return 72;
  }
}

int GetNodeTextHeight(int nodeType) { return nodeType == kTypeStep || nodeType == kTypeTransition ? 62 : 72; }

CGrStep::CGrStep(CStep* step, int left, int top, BOOL initial, CGrDrawInfo* info)
    : CGrNodeObj(step, left, top, info), m_initial(initial) {
  SetSize(400, 180);
  // Without drawing information the flag stays TRUE, and GetTextRects falls back on it.
  if (info) m_legible = info->IsTextLegible();
}

// The unchecked cast rests on the constructor accepting nothing but a CStep for the node.
CStep* CGrStep::GetStep() const { return static_cast<CStep*>(m_node); }

std::string CGrStep::NumberText(const CGrDrawInfo* info, int number) {
  return GrFormatNumber(info ? info->Text(kTextStepNumber, "S%d") : std::string("S%d"), number);
}

// A figure 400 wide gives a box 270 wide; the margins leave room for the condition letters and the
// online marks.
CRect CGrStep::BoxRect() const { return CRect(GetLeft() + 65, GetTop(), GetRight() - 65, GetBottom()); }

// Lies 15 inside the box at each side. An initial step loses 7 more all round so that the text
// clears the inner outline: at a width of 400 that is 240, or 226 for an initial step.
CRect CGrStep::TextArea() const {
  CRect area(GetLeft() + 80, GetTop(), GetRight() - 80, GetBottom());
  if (m_initial) area.DeflateRect(7, 7);
  return area;
}

void CGrStep::GetFrameRect(CRect& rect) const {
  CStep* step = GetStep();
  // With an interlock or supervision the frame reaches further left to take in their letters,
  // which end 5 left of the box.
  const bool conditions = step && (step->HasInterlock() || step->HasSupervision());
  rect = CRect(GetLeft() + (conditions ? 22 : 55), GetTop() - 10, GetRight() - 55, GetBottom() + 10);
  rect.left = std::max<LONG>(rect.left, 0);
  rect.top = std::max<LONG>(rect.top, 0);
}

// Uses the frame's width but the figure's own height, so the 10 units the frame adds above and
// below do not count as a hit.
int CGrStep::GetHitRects(std::vector<CRect>& rects) const {
  CRect frame;
  GetFrameRect(frame);
  rects.assign(1, CRect(frame.left, GetTop(), frame.right, GetBottom()));
  return 1;
}

CPoint CGrStep::GetActionListAnchor() const {
  // Three quarters along the box's top edge: the box is the width less 130, and 3/4 of that is (3
  // * width - 390) / 4. For a width of 400 this is 202, plus the margin of 65, so 267 from the
  // left.
  return CPoint((3 * GetWidth() - 390) / 4 + GetLeft() + 65, GetTop());
}

CLObject* CGrStep::GetLeftLink() const {
  CStep* step = GetStep();
  return step ? static_cast<CLObject*>(step->GetSupervision()) : nullptr;
}

CLObject* CGrStep::GetRightLink() const {
  CStep* step = GetStep();
  return step ? static_cast<CLObject*>(step->GetActList()) : nullptr;
}

void CGrStep::GetTextRects(CDC* dc, CGrDrawInfo* info, CRect& number, CRect& name, BOOL measure) {
  const BOOL legible = info ? info->IsTextLegible() : m_legible;
  const CRect area = TextArea();
  if (legible) {
    // The number gets the upper two fifths, the name the rest. For a height of 180, h is 72, so
    // the number spans 7 to 65 and the name 67 to 175 below the top.
    const int h = (area.Height() * 2) / 5;
    number = CRect(area.left, area.top + 7, area.right, area.top + h - 7);
    name = CRect(area.left, area.top + h - 5, area.right, area.bottom - 5);
  } else {
    number = area;
    // An empty rectangle contains no point, so the name cannot be hit while it is not shown.
    name = CRect(0, 0, 0, 0);
  }
  // Everything below shrinks the layout rectangles to the actual texts, which needs a DC and
  // fonts. Without measuring, the DC is left untouched.
  if (!measure || !dc || !info) return;
  CStep* step = GetStep();
  const int n = step ? step->GetNumber() : -1;
  CDCStateGuard keep(*dc);
  if (legible) {
    dc->SelectObject(info->GetFont(kFontStepnumber));
    DrawTextInRect(dc, NumberText(info, n), number, DT_CENTER | DT_CALCRECT, 0);
    dc->SelectObject(info->GetFont(kFontStepname));
    DrawTextInRect(dc, step ? step->GetName() : std::string(), name, DT_CENTER | DT_CALCRECT, 0);
  } else {
    dc->SelectObject(info->GetFont(kFontBigNumber));
    DrawTextInRect(dc, std::to_string(n), number, DT_CENTER | DT_SINGLELINE | DT_CALCRECT, 0);
  }
}

void CGrStep::PrepareDC(CDC* dc, CGrDrawInfo* info) {
  // Remembered for later calls of GetTextRects that come without drawing information.
  m_legible = info->IsTextLegible();
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(info->GetColor(kColorForeground));
  dc->SelectObject(info->GetFont(m_legible ? kFontStepnumber : kFontBigNumber));
  const CStep* step = GetStep();
  // In online display the brush shows the step's state, and selection and sensitivity do not
  // affect the colours chosen here.
  if (info->GetOnlineDisplay()) {
    dc->SelectObject(info->GetPen(kPenNormal));
    int brush = kBrushError;
    // The error brush stays when there is no step or its online state is 0; the online value
    // counts only for a nonzero state.
    if (step && step->GetOnlineState() != 0) brush = step->GetOnlineValue() != 0 ? kBrushActive : kBrushInactive;
    dc->SelectObject(info->GetBrush(brush));
  } else {
    dc->SelectObject(info->GetBrush(IsSelected() ? kBrushSelected : kBrushBody));
    dc->SelectObject(info->GetPen(IsSensitive() ? kPenSensitive : kPenNormal));
  }
  // Selected last so that the dotted pen of a deleted step replaces whichever pen was chosen
  // above.
  if (IsDeleted()) dc->SelectObject(info->GetPen(kPenDotted));
}

namespace {

// The letter of an interlock or supervision left of the box, with the
// condition's online colours.
void DrawConditionLetter(CDC* dc, CGrDrawInfo* info, CKop* kop, const std::string& letter, int right, int top,
                         int bottom, bool atTop) {
  CDCStateGuard keep(*dc);
  if (info->GetOnlineDisplay() && kop) {
    // The colours run opposite to the step's own: a nonzero value gives the error colour and zero
    // the active one. The background is made opaque, as the colour would not show behind
    // transparent text.
    if (kop->GetOnlineState() != 0) {
      dc->SetBkMode(OPAQUE);
      dc->SetBkColor(info->GetColor(kop->GetOnlineValue() != 0 ? kColorError : kColorActive));
    } else {
      dc->SetTextColor(info->GetColor(kColorKopUnknown));
    }
  }
  dc->SelectObject(info->GetFont(kFontDefault));
  // Measured after the font is selected, since the extent depends on it. The letter ends at the
  // given right edge and hangs from the top or stands on the bottom, so both letters can share the
  // same column.
  const CSize size = dc->GetTextExtent(letter);
  CRect rect = atTop ? CRect(right - size.cx, top, right, top + size.cy)
                     : CRect(right - size.cx, bottom - size.cy, right, bottom);
  dc->DrawText(letter, &rect, 0);
}

}  // namespace

void CGrStep::DrawContent(CDC* dc, CGrDrawInfo* info) {
  if (!IsDrawable()) return;
  CStep* step = GetStep();
  const int n = step ? step->GetNumber() : -1;
  const std::string number = NumberText(info, n);
  const std::string name = step ? step->GetName() : std::string();
  CRect numberRect, nameRect;
  GetTextRects(dc, info, numberRect, nameRect, FALSE);
  const int l = GetLeft(), t = GetTop(), r = GetRight(), b = GetBottom(), h = GetHeight();

  // The online marks are filled before the box, which is then drawn over them.
  if (info->GetOnlineDisplay() && step) {
    if (step->GetSyncPoint()) {
      const CRect sync(l + 15, t, r - 15, b);
      dc->FillRect(&sync, info->GetBrush(kBrushSyncPoints));
    }
    if (step->GetMarkActivate()) {
      // Four bars 10 thick form a frame 15 in from the left and right edges, outside the box at
      // the sides.
      const CRect bars[4] = {CRect(l + 15, t, l + 25, b), CRect(r - 25, t, r - 15, b), CRect(l + 15, t, r - 15, t + 10),
                             CRect(l + 15, b - 10, r - 15, b)};
      for (const CRect& bar : bars) dc->FillRect(&bar, info->GetBrush(kBrushActive));
    }
  }
  CRect box = BoxRect();
  if (step && step->HasInterlock())
    DrawConditionLetter(dc, info, step->GetInterlock(), info->Text(kTextInterlockLetter, "C"), box.left - 5, t, b,
                        true);
  if (step && step->HasSupervision())
    DrawConditionLetter(dc, info, step->GetSupervision(), info->Text(kTextSupervisionLetter, "V"), box.left - 5, t,
                        b, false);

  CPen* remembered = nullptr;
  // A sensitive step gets a second outline at the end. Its pen is noted now, while the one from
  // PrepareDC is still selected, and the box starts 2 lower.
  if (IsSensitive()) {
    remembered = dc->GetCurrentPen();
    box.top += 2;
  }
  dc->RoundRect(box.left, box.top, box.right, box.bottom, h / 2, h / 2);
  if (m_initial) {
    CPen* old = dc->SelectObject(info->GetPen(IsDeleted() ? kPenDotted : kPenNormal));
    // Taken afresh from BoxRect, so the shift for a sensitive step does not move the inner
    // outline. For a height of 180 the inner box is 166 high with corners of 83.
    CRect inner = BoxRect();
    inner.DeflateRect(7, 7);
    dc->RoundRect(inner.left, inner.top, inner.right, inner.bottom, inner.Height() / 2, inner.Height() / 2);
    dc->SelectObject(old);
  }

  const bool numberValid = !step || step->GetNameString().IsNumberValid();
  const bool nameValid = !step || step->GetNameString().IsNameValid();
  // The texts follow the boxes because those are filled. No font is selected for the number: the
  // one from PrepareDC still applies. A figure without a step counts as valid and shows -1.
  dc->SetTextColor(info->GetColor(numberValid ? kColorForeground : kColorError));
  if (info->IsTextLegible()) {
    DrawTextInRect(dc, number, numberRect, DT_CENTER, 0);
    dc->SelectObject(info->GetFont(kFontStepname));
    dc->SetTextColor(info->GetColor(nameValid ? kColorForeground : kColorError));
    DrawTextInRect(dc, name, nameRect, DT_CENTER, 0);
  } else {
    // The large form shows the bare number without the prefix.
    DrawTextInRect(dc, std::to_string(n), numberRect, DT_CENTER | DT_SINGLELINE, 0);
  }

  if (remembered) {
    // The outline once more, its width scaled back by the zoom.
    LOGPEN lp;
    remembered->GetLogPen(&lp);
    // A zoom of zero or less counts as 100, which also keeps the division below from failing. A
    // pen 6 wide at 200 percent becomes 3.
    const int zoom = info->GetZoomPercent() > 0 ? info->GetZoomPercent() : 100;
    CPen thin(static_cast<int>(lp.lopnStyle), static_cast<int>(lp.lopnWidth.x) * 100 / zoom, lp.lopnColor);
    CPen* old = dc->SelectObject(&thin);
    // The hollow brush is needed here, since a filled box would cover the text just drawn.
    CGdiObject* oldBrush = dc->SelectStockObject(HOLLOW_BRUSH);
    box.top += 3;
    dc->RoundRect(box.left, box.top, box.right, box.bottom, h / 2, h / 2);
    if (auto* brush = dynamic_cast<CBrush*>(oldBrush)) dc->SelectObject(brush);
    // The local pen must be out of the DC before it is destroyed at the end of this block.
    dc->SelectObject(old);
  }
}

int CGrStep::GetConnectorKindAt(int x, int y, int format, DWORD effect) {
  // For a link the format alone decides the side, wherever the pointer is; other formats and
  // effects go by the position within the figure.
  if (effect == kDropEffectLink) {
    if (format == 2) return kDropAbove;
    if (format == 1) return kDropBelow;
  }
  return DropKindByQuarters(x, y);
}

CPoint CGrStep::GetConnectorLeftPoint() const {
  // A drop onto the step ties the connector to the middle of the box's side, 65 in from the
  // figure's edge, not to the base class's point.
  if (m_connectorKind == kDropOnto) return CPoint(GetLeft() + 65, GetTop() + GetHeight() / 2);
  return CGrNodeObj::GetConnectorLeftPoint();
}

CPoint CGrStep::GetConnectorRightPoint() const {
  if (m_connectorKind == kDropOnto) return CPoint(GetRight() - 65, GetTop() + GetHeight() / 2);
  return CGrNodeObj::GetConnectorRightPoint();
}

// Asks for the tight rectangles, so only the texts themselves are editable points, not the blank
// space around them in the box.
BOOL CGrStep::IsEditablePointAt(CDC* dc, CGrDrawInfo* info, int x, int y) {
  CRect number, name;
  GetTextRects(dc, info, number, name, TRUE);
  return Contains(number, x, y) || (info && info->IsTextLegible() && Contains(name, x, y));
}

// Opens an editor for the digits alone, leaving the prefix on screen. Yields a command only if the
// view really opened the editor.
std::unique_ptr<ITqCommand> CGrStep::EditNumber(IGrView* view, CDC* dc, CGrDrawInfo* info) {
  CStep* step = GetStep();
  if (!view || !step) return nullptr;
  const bool legible = info->IsTextLegible() != FALSE;
  CRect number, name;
  GetTextRects(dc, info, number, name, FALSE);
  const std::string digits = std::to_string(step->GetNumber());
  if (legible && dc) {
    CDCStateGuard keep(*dc);
    dc->SelectObject(info->GetFont(kFontStepnumber));
    const std::string text = NumberText(info, step->GetNumber());
    // The drawn text is centred, so its left edge lies half the spare width in; the first
    // character's width is then skipped as the prefix. With a rectangle 240 wide, a text of 60 and
    // a prefix of 20, the editor starts 90 + 20 = 110 from the left.
    number.left = number.left + (number.Width() - dc->GetTextExtent(text).cx) / 2 +
                  dc->GetTextExtent(grtext::Left(text, 1)).cx;
  }
  const LOGFONT& font = info->GetLogFont(legible ? kFontStepnumber : kFontBigNumber);
  // Set even if the editor fails to open; BeginInPlaceEdit uses it to move between number and
  // name.
  m_lastEdited = 0;
  const bool opened = view->BeginTextEdit(number, digits, font, kEditChild | kEditVisible, 3, true,
                                          info->GetColor(IsSelected() ? kColorSelected : kColorBody));
  return opened ? view->CreateTextEditCommand(step, kEditNumber) : nullptr;
}

std::unique_ptr<ITqCommand> CGrStep::EditName(IGrView* view, CDC* dc, CGrDrawInfo* info) {
  CStep* step = GetStep();
  // The name has no rectangle when it is not legible, so there is nowhere to put an editor.
  if (!view || !step || !info->IsTextLegible()) return nullptr;
  CRect number, name;
  GetTextRects(dc, info, number, name, FALSE);
  m_lastEdited = 1;
  const bool opened = view->BeginTextEdit(
      name, step->GetName(), info->GetLogFont(kFontStepname),
      kEditChild | kEditVisible | kEditMultiLine | kEditAutoVScroll | kEditCenter, 24, true,
      info->GetColor(IsSelected() ? kColorSelected : kColorBody));
  return opened ? view->CreateTextEditCommand(step, kEditName) : nullptr;
}

// Kind 0 starts an edit, kind 1 goes on from the number to the name, and kind 2 goes back from the
// name to the number. Kinds 1 and 2 give null unless the matching text was edited last, so neither
// works before a first edit.
std::unique_ptr<ITqCommand> CGrStep::BeginInPlaceEdit(int kind, IGrView* view, CDC* dc, CGrDrawInfo* info, int x,
                                                      int y) {
  if (!info) return nullptr;
  const bool legible = info->IsTextLegible() != FALSE;
  switch (kind) {
    case 0:
      // An x of -1 means there is no point, and y then selects the text: 0 for the number, 1 for
      // the name.
      if (x != -1) {
        if (!HitTest(x, y, FALSE)) return nullptr;
        CRect number, name;
        GetTextRects(dc, info, number, name, TRUE);
        if (Contains(number, x, y)) return EditNumber(view, dc, info);
        if (legible && Contains(name, x, y)) return EditName(view, dc, info);
        return nullptr;
      }
      if (y == 0) return EditNumber(view, dc, info);
      if (y == 1 && legible) return EditName(view, dc, info);
      return nullptr;
    case 1:
      return legible && m_lastEdited == 0 ? EditName(view, dc, info) : nullptr;
    case 2:
      return m_lastEdited == 1 ? EditNumber(view, dc, info) : nullptr;
    default:
      return nullptr;
  }
}

std::unique_ptr<ITqCommand> CGrStep::BeginDefaultEdit(IGrView* view, CDC* dc, CGrDrawInfo* info, int) {
  // No point and y = 1: the default edit is the name, and nothing opens while names are not
  // legible.
  return BeginInPlaceEdit(0, view, dc, info, -1, 1);
}

std::unique_ptr<ITqCommand> CGrStep::EditProperties(CModelDoc*, IGrView* view) {
  CStep* step = GetStep();
  return view && step ? view->EditStepProperties(step, false) : nullptr;
}

void CGrStep::GetToolTipText(std::string& text, CModelDoc*, int, int) {
  CStep* step = GetStep();
  if (!step) {
    text.clear();
    return;
  }
  // No drawing information here: the built-in texts.
  const std::string interlock = "C: Interlock";
  const std::string supervision = "V: Supervision";
  // Begins with its own slash so that it can be left out entirely when the step has neither
  // condition.
  std::string suffix;
  const bool hasInterlock = step->HasInterlock() != FALSE;
  const bool hasSupervision = step->HasSupervision() != FALSE;
  if (hasInterlock && hasSupervision)
    suffix = "/ " + interlock + " / " + supervision;
  else if (hasSupervision)
    suffix = "/ " + supervision;
  else if (hasInterlock)
    suffix = "/ " + interlock;
  // Step 5 named Fill with both conditions reads "S5 / Fill / C: Interlock / V: Supervision".
  // Passing null makes NumberText use its built-in format.
  text = NumberText(nullptr, step->GetNumber()) + " / " + step->GetName() + " " + suffix;
}
