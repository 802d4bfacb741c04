// In-place editing of the action lines: a click or a request opens the
// view's editor over one part of a line (qualifier, operands, call text, a
// parameter's value); Tab and the arrows move through the parts and on to
// the neighbouring line of the table.
#include <memory>

#include "graphics/figures/gr_act_item.h"
#include "graphics/figures/gr_act_list.h"
#include "model/act_list.h"

namespace {

// The length limit of an action line's editor.
constexpr int kActEditLimit = 512;

}  // namespace

// Kind 0 opens the part under the point, 1 steps to the next part and 2 to the previous one. The
// point counts for kind 0 alone.
std::unique_ptr<ITqCommand> CGrActItem::BeginInPlaceEdit(int kind, IGrView* view, CDC* dc, CGrDrawInfo* info,
                                                         int x, int y) {
  switch (kind) {
    case 0:
      return EditAt(view, dc, info, x, y);
    case 1:
      return MovePart(1, view, dc, info);
    case 2:
      return MovePart(-1, view, dc, info);
    default:
      return nullptr;
  }
}

// Passes the request in the place of y, with x = -1 as the sign that no point is meant.
std::unique_ptr<ITqCommand> CGrActItem::BeginDefaultEdit(IGrView* view, CDC* dc, CGrDrawInfo* info,
                                                         int request) {
  return EditAt(view, dc, info, -1, request);
}

// Serves two kinds of caller: with x = -1, y is a part number or kLastPart, otherwise x and y are
// a point. The active part is cleared first, so that a failed attempt leaves none behind.
std::unique_ptr<ITqCommand> CGrActItem::EditAt(IGrView* view, CDC* dc, CGrDrawInfo* info, int x, int y) {
  m_activePart = -1;
  if (!m_item || !view || !info) return nullptr;
  int part = -1;
  if (x == -1) {
    // GetPartCount() is the highest part number, not one past it, which is why the range test lets
    // it through. A call with three parameters returns 4, its parts being 0 to 4.
    part = y == kLastPart ? GetPartCount() : y;
    if (part < 0 || part > GetPartCount()) return nullptr;
  } else {
    if (!HitTest(x, y, FALSE)) return nullptr;
    part = EditablePartAt(dc, info, x, y);
    if (part < 0) return nullptr;
  }
  std::unique_ptr<ITqCommand> command = OpenPart(part, view, dc, info);
  // A click on the one-line operand puts the caret on the character clicked.
  const bool oneLine =
      dynamic_cast<CGr2LineActItem*>(this) == nullptr && dynamic_cast<CGrActCall*>(this) == nullptr;
  // The caret can be placed only after OpenPart has opened the editor. Opening by request has no
  // point to place it at.
  if (command && x != -1 && part == 1 && oneLine) view->PlaceCaretAt(x, y);
  return command;
}

// Tries the neighbouring part of this line first, and goes on to another line of the table only
// when the parts are used up and the line has a qualifier.
std::unique_ptr<ITqCommand> CGrActItem::MovePart(int direction, IGrView* view, CDC* dc, CGrDrawInfo* info) {
  if (!m_item) return nullptr;
  const bool plain =
      dynamic_cast<CGr2LineActItem*>(this) == nullptr && dynamic_cast<CGrActCall*>(this) == nullptr;
  int active = m_activePart;
  // A two-line action with no active part counts as standing on its qualifier, so a step forward
  // opens part 1 rather than part 0.
  if (dynamic_cast<CGr2LineActItem*>(this) != nullptr && active == -1) active = 0;
  const int part = active + direction;
  if (part >= 0 && part <= GetPartCount()) return OpenPart(part, view, dc, info);
  if (m_item->GetOperator().GetText().empty()) {
    // Without a qualifier the edit stays on this line.
    if (plain) return OpenPart(direction < 0 ? 1 : 0, view, dc, info);
    return OpenPart(0, view, dc, info);
  }
  const int position = m_item->GetLineNumber();
  m_activePart = -1;
  if (position < 1 || !m_list || !view) return nullptr;
  const int row = std::max(0, position - 1 + direction);
  const int target = direction < 0 && position >= 2 ? kLastPart : 0;
  return m_list->EditRow(view, dc, info, row, target);
}

std::unique_ptr<ITqCommand> CGrActItem::OpenPart(int part, IGrView* view, CDC* dc, CGrDrawInfo* info) {
  switch (part) {
    case 0:
      return EditPart(view, dc, info, kPartQualifier, m_item->GetOperator(), 0);
    case 1:
      return EditPart(view, dc, info, kPartOperand1, m_item->GetOperand1(), 1);
    default:
      return nullptr;
  }
}

// Uses the measured text rectangles, so a click beside the text in the same area opens nothing.
// The index of a rectangle is also its part number.
int CGrActItem::EditablePartAt(CDC* dc, CGrDrawInfo* info, int x, int y) {
  const std::vector<CRect> areas = GetTextRects(dc, info, TRUE);
  for (size_t i = 0; i < areas.size(); ++i)
    if (areas[i].PtInRect(CPoint(x, y))) return static_cast<int>(i);
  return -1;
}

std::unique_ptr<ITqCommand> CGrActItem::EditPart(IGrView* view, CDC* dc, CGrDrawInfo* info, int partKind,
                                                 const CSyntaxString& s, int part, int param) {
  return OpenEditor(view, dc, info, partKind, PartText(s, info), part, param);
}

// Unlike the click test this takes the full area, which gives the editor more room than the
// present text. A part out of range yields an empty rectangle, and OpenEditor then gives up.
CRect CGrActItem::PartRect(CDC* dc, CGrDrawInfo* info, int part) {
  const std::vector<CRect> areas = GetTextRects(dc, info, FALSE);
  return part >= 0 && part < static_cast<int>(areas.size()) ? areas[static_cast<size_t>(part)] : CRect();
}

// The qualifier is edited in upper case on one line; the operand may run over several lines.
DWORD CGrActItem::PartStyle(int partKind, int) const {
  if (partKind == kPartQualifier) return kEditChild | kEditVisible | kEditAutoHScroll | kEditUpperCase;
  return kEditChild | kEditVisible | kEditVScroll | kEditMultiLine | kEditAutoVScroll;
}

// The order matters: the part becomes active only once the view has really opened the editor, and
// the command is created after that. Any earlier exit returns null and leaves the active part as
// it was.
std::unique_ptr<ITqCommand> CGrActItem::OpenEditor(IGrView* view, CDC* dc, CGrDrawInfo* info, int partKind,
                                                   const std::string& text, int part, int param) {
  if (!view || !info || !m_item) return nullptr;
  const CRect area = PartRect(dc, info, part);
  if (area.IsRectEmpty()) return nullptr;
  const bool opened =
      view->BeginTextEdit(area, text, info->GetLogFont(kFontActitem), PartStyle(partKind, param),
                          kActEditLimit, true, info->GetColor(kColorSelected));
  if (!opened) return nullptr;
  m_activePart = part;
  return view->CreatePartEditCommand(m_item, partKind, param);
}

// ---- text drops ------------------------------------------------------------------------------

BOOL CGrActItem::ReplaceTextAt(const std::string& text, int x, int y, IGrView* view) {
  const int index = m_item ? GetTextIndexAt(x, y) : -1;
  if (index == -1 || !view) return FALSE;
  // Index 2 means the second operand only if the item has one; other hits go to operand 1. The
  // cast below gives both branches of the choice the same type.
  const bool second = index == 2 && m_item->HasOperand2();
  return ReplacePart(
      view, second ? kPartOperand2 : kPartOperand1,
      second ? m_item->GetOperand2() : static_cast<const CSyntaxString&>(m_item->GetOperand1()), 0, text);
}

// Reads the word marked for the drop, puts the dropped text in its place and lets the view store
// the result. The word is cleared after use, so the next drop cannot replace text at an old
// position.
BOOL CGrActItem::ReplacePart(IGrView* view, int partKind, const CSyntaxString& s, int param,
                             const std::string& dropped) {
  int position = 0;
  const std::string word = GetDropWord(position);
  const std::string composed =
      ComposeDroppedText(PartText(s, view->GetGrDrawInfo()), word, position, dropped);
  SetDropWord(std::string(), 0);
  return view->ReplacePartText(m_item, partKind, param, composed) ? TRUE : FALSE;
}

// ---- two-line actions ------------------------------------------------------------------------

std::unique_ptr<ITqCommand> CGr2LineActItem::OpenPart(int part, IGrView* view, CDC* dc, CGrDrawInfo* info) {
  // Adds the second operand as part 2; the base class opens parts 0 and 1.
  if (part == 2) return EditPart(view, dc, info, kPartOperand2, m_item->GetOperand2(), 2);
  return CGrActItem::OpenPart(part, view, dc, info);
}

// Each operand has one formatted area of its own, and its editor gets neither the multi-line nor
// the scroll styles of a plain line.
DWORD CGr2LineActItem::PartStyle(int partKind, int param) const {
  if (partKind == kPartQualifier) return CGrActItem::PartStyle(partKind, param);
  return kEditChild | kEditVisible;
}

// ---- call lines ------------------------------------------------------------------------------

std::unique_ptr<ITqCommand> CGrActCall::BeginDefaultEdit(IGrView* view, CDC* dc, CGrDrawInfo* info,
                                                         int request) {
  // Requests 0, 1 and kLastPart are part numbers already. Above that two requests share one part:
  // 2 and 3 give (2 + 2) / 2 = 2 and (3 + 2) / 2 = 2, the first parameter, while 4 and 5 give 3.
  int part = request;
  if (request > 1 && request != kLastPart) {
    // Requests count name and value of each parameter.
    part = (request + 2) / 2;
    if (part > GetPartCount()) return nullptr;
  }
  return EditAt(view, dc, info, -1, part);
}

std::unique_ptr<ITqCommand> CGrActCall::OpenPart(int part, IGrView* view, CDC* dc, CGrDrawInfo* info) {
  // A call whose parameters do not fit its callee opens no editor.
  if (m_item->GetMismatch() != 0) return nullptr;
  if (part == 0) return CGrActItem::OpenPart(0, view, dc, info);
  if (part == 1) return EditPart(view, dc, info, kPartCall, m_item->GetCallee(), 1);
  // Parameters follow the qualifier and the call text, so part 2 is parameter 0.
  const int param = part - 2;
  CCallParamString* value = m_item->GetParam(param);
  if (!value) return nullptr;
  return EditPart(view, dc, info, kPartParam, *value, part, param);
}

// Looks at the qualifier and the call text first, then at the value cells. A click on a
// parameter's name finds no part.
int CGrActCall::EditablePartAt(CDC* dc, CGrDrawInfo* info, int x, int y) {
  const int part = CGrActItem::EditablePartAt(dc, info, x, y);
  if (part >= 0) return part;
  for (int n = 0; n < ParamCount(); ++n) {
    CRect name, value;
    GetParamCellRects(dc, info, n, name, value, FALSE);
    if (value.PtInRect(CPoint(x, y))) return n + 2;
  }
  return -1;
}

BOOL CGrActCall::ReplaceTextAt(const std::string& text, int x, int y, IGrView* view) {
  if (!m_item || !view) return FALSE;
  const int param = ParamAt(x, y);
  if (param >= 0) {
    CCallParamString* value = m_item->GetParam(param);
    return value ? ReplacePart(view, kPartParam, *value, param, text) : FALSE;
  }
  // The base version is named outright, because this class's own GetTextIndexAt answers with
  // parameter numbers and would report -1 for the call text.
  if (CGrActItem::GetTextIndexAt(x, y) == -1) return FALSE;
  return ReplacePart(view, kPartCall, m_item->GetCallee(), 0, text);
}

// For a parameter the editor covers the value cell, leaving the name visible beside it.
CRect CGrActCall::PartRect(CDC* dc, CGrDrawInfo* info, int part) {
  if (part < 2) return CGrActItem::PartRect(dc, info, part);
  CRect name, value;
  GetParamCellRects(dc, info, part - 2, name, value, FALSE);
  return value;
}

// Call text and parameter values are edited on one line. A value whose data type is SYSTEM can be
// looked at in the editor but not changed.
DWORD CGrActCall::PartStyle(int partKind, int param) const {
  if (partKind == kPartQualifier) return CGrActItem::PartStyle(partKind, param);
  DWORD style = kEditChild | kEditVisible | kEditAutoHScroll;
  if (partKind == kPartParam) {
    CCallParamString* value = m_item ? m_item->GetParam(param) : nullptr;
    if (value && value->GetDataType() == "SYSTEM") style |= kEditReadOnly;
  }
  return style;
}
