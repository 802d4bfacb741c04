/*
 * Lays out, draws and hit-tests the lines of an action table: plain lines, two-line actions and
 * calls with a parameter table. GetTexts and GetTextRects are the backbone: both list qualifier,
 * operand or call text, and second operand in the same order, and measuring, drawing and hit tests
 * pair them by index. Constructors make a first size; a line in a table gets its final text from
 * RecomputeOperandText once its width is settled. The formatted text is kept in the figure, so a
 * change of text, width or display settings needs a new formatting before drawing.
 */
#include "graphics/figures/gr_act_item.h"

#include <algorithm>
#include <cstdio>

#include "front/compiler_front.h"
#include "front/tq_error.h"
#include "graphics/figures/gr_act_list.h"
#include "model/act_list.h"
#include "model/main_frame.h"
#include "model/model_doc.h"
#include "model/status_req_list.h"
#include "model/step.h"
#include "platform/base/not_built.h"
#include "platform/resources/language_resources.h"

namespace {

// Geometry of a line: the box runs from 30 right of the left edge to 50
// left of the right edge; the online status cell is the last 38.
constexpr int kBoxLeft = 30;
// Larger than the status cell on purpose of layout: with 50 and 38 a gap of 12 stays between the
// box and the cell.
constexpr int kBoxRight = 50;
constexpr int kStatusCell = 38;
// The two-line and call figures write these offsets as sums: 38 is 30 + 8, 22 is 30 - 8 and 58 is
// 50 + 8. Changing a constant here means changing those numbers too.
constexpr int kTextInset = 8;
constexpr int kTextTop = 3;
constexpr int kMinQualifierWidth = 100;

// The format must hold "%s" twice, else replace throws. The second search starts behind the
// inserted text, so a "%s" inside it is left alone: "x%s" put into "%s / %s" moves the search to
// index 3, past its own mark.
std::string Format(const char* format, const std::string& a, const std::string& b) {
  std::string out(format);
  const size_t first = out.find("%s");
  out.replace(first, 2, a);
  out.replace(out.find("%s", first + a.size()), 2, b);
  return out;
}

std::string Format4(const std::string& a, const std::string& b, const std::string& c, const std::string& d) {
  return a + " / " + b + " / " + c + " / " + d;
}

}  // namespace

// One place decides which form of a text is shown. Drawing, editing and parameter cells all come
// through here, so the editor opens with the same form the line displays.
std::string FormText(const CSyntaxString& s, const CGrDrawInfo* info) {
  return ActSettingsOf(info).showSymbols ? s.GetText() : s.GetDisplayText();
}

// The test for n > 0 matters: a negative count cast to size_t would ask for a gigantic string.
int WidthOfWs(CDC* dc, int n) { return n > 0 ? dc->GetTextExtent(std::string(static_cast<size_t>(n), 'W')).cx : 0; }

int GetActionLineHeight() { return 38; }

// ---- CGrActItem ---------------------------------------------------------------------------

CGrActItem::CGrActItem(CActItem* item, int x, int y, CGrActList* list, CGrDrawInfo* info)
    : CGrTextItem(x, y), m_list(list), m_item(item) {
  SetLayer(4);
  CDC* dc = info ? info->GetDC() : nullptr;
  // Without a device context nothing can be measured; the figure then exists without text layout.
  if (!dc || !m_item) return;
  m_qualWidth = MeasureQualifierWidth(dc, info, QualifierText());
  // The two-line kind and the call line size themselves in their own
  // constructors (a call has a second operand too).
  if (!m_item->HasOperand2()) FormatAlone(info);
}

void CGrActItem::FormatAlone(CGrDrawInfo* info) {
  // A line of a table is formatted once, to its exact text area, when the
  // table has sized all its lines (CGrActList::BuildRows); until then only
  // its width counts. A line on its own takes the characters per line.
  if (m_list != nullptr) {
    m_width = m_list->GetInnerWidth() + 30;
    return;
  }
  m_operandText = FormatOperandText(info, FALSE);
}

CGrActItem::~CGrActItem() = default;

// A text narrower than 76 gets the minimum of 100, and from 76 on the width is the text plus 24.
// The two rules meet at 76 + 24 = 100, so the column does not jump; 90 gives 114. DT_CALCRECT
// measures without drawing.
int CGrActItem::MeasureQualifierWidth(CDC* dc, CGrDrawInfo* info, const std::string& qualifier) {
  CDCStateGuard keep(*dc);
  dc->SelectObject(info->GetFont(kFontActitem));
  CRect r(0, 0, 0, 0);
  dc->DrawText(qualifier, &r, DT_CALCRECT);
  const int w = r.Width();
  return w >= 76 ? w + 24 : kMinQualifierWidth;
}

int CGrActItem::LineHeight(CDC* dc, CGrDrawInfo* info) {
  CDCStateGuard keep(*dc);
  dc->SelectObject(info->GetFont(kFontActitem));
  return dc->GetTextExtent("W").cy;
}

std::string CGrActItem::PartText(const CSyntaxString& s, const CGrDrawInfo* info) { return FormText(s, info); }

// An empty qualifier shows as a question mark, which leaves something to see and to click on.
std::string CGrActItem::QualifierText() const {
  const std::string q = m_item ? m_item->GetOperator().GetText() : std::string();
  return q.empty() ? "?" : q;
}

// The characters left for the operand once the qualifier has taken its share, which is at least 4.
// With a setting of 40, a qualifier of 2 characters leaves 36 and one of 6 leaves 34.
int CGrActItem::OperandChars(const CGrDrawInfo* info) const {
  const int qualifierChars = grtext::CharCount(m_item ? m_item->GetOperator().GetText() : std::string());
  return ActSettingsOf(info).alistWidth - std::max(qualifierChars, 4);
}

// Applies to the screen only; on paper the full text is laid out whatever the setting.
BOOL CGrActItem::SingleLineMode(CDC* dc, const CGrDrawInfo* info) {
  return !dc->IsPrinting() && ActSettingsOf(info).lines != 0;
}

// Shortens a wrapped text to its first line, the last three characters giving way to dots:
// "ABCDEFG" before the break becomes "ABCD...", again 7 long. A first line under three characters
// becomes just the dots. Text without a break, or starting with one, comes back unchanged. Lengths
// are taken with CharCount, as Left works in characters.
std::string CGrActItem::CutAtFirstBreak(const std::string& formatted) {
  const size_t lf = formatted.find('\n');
  if (lf == std::string::npos) return formatted;
  const size_t br = (lf > 0 && formatted[lf - 1] == '\r') ? lf - 1 : lf;
  const int p = grtext::CharCount(formatted.substr(0, br));
  if (p <= 0) return formatted;
  return grtext::Left(formatted, std::max(p - 3, 0)) + "...";
}

// A line feed at the very end starts no new line: "A\nB\n" counts 2. Empty text counts 1, so a
// height never comes out as zero lines.
int CGrActItem::CountLines(const std::string& formatted) {
  int lines = 1;
  for (size_t i = 0; i < formatted.size(); ++i)
    if (formatted[i] == '\n' && i + 1 < formatted.size()) ++lines;
  return lines;
}

std::vector<std::string> CGrActItem::GetTexts(const CGrDrawInfo* info) const {
  std::string operand = m_item ? PartText(m_item->GetOperand1(), info) : std::string();
  if (operand.empty()) operand = "???";
  return {QualifierText(), operand};
}

// The exact form uses the operand's real area and needs the final left, right and qualifier
// widths. The other form estimates from the characters per line, and its bottom edge carries the
// count n, not a height.
CRect CGrActItem::FormatRect(CDC* dc, CGrDrawInfo* info, BOOL exact) {
  if (exact) return GetTextRects(dc, info, FALSE)[1];
  const int n = OperandChars(info);
  return CRect(0, 0, WidthOfWs(dc, n), n);
}

// Wraps the text, then reports how many lines it takes. In single-line mode the count is 1 to
// match the cut text, otherwise the box would be higher than what it shows.
std::string CGrActItem::FormatPart(CDC* dc, CGrDrawInfo* info, const std::string& text, const CRect& rect,
                                   int& lines) {
  std::string formatted = FormatLines(dc, text, rect);
  if (!SingleLineMode(dc, info)) {
    lines = CountLines(formatted);
    return formatted;
  }
  lines = 1;
  return CutAtFirstBreak(formatted);
}

// Returns the formatted text but also sets the line count and the height: 3 lines of 16 give 3 *
// 16 + 6 = 54. The width is set only in the estimate, since the exact pass wraps to the width the
// line already has.
std::string CGrActItem::FormatOperandText(CGrDrawInfo* info, BOOL exact) {
  CDC* dc = info->GetDC();
  CDCStateGuard keep(*dc);
  dc->SelectObject(info->GetFont(kFontActitem));
  const int h = dc->GetTextExtent("W").cy;
  std::string formatted = FormatPart(dc, info, GetTexts(info)[1], FormatRect(dc, info, exact), m_lineCount);
  if (!exact) m_width = (m_list ? m_list->GetInnerWidth() : 0) + 30;
  m_height = m_lineCount * h + 6;
  return formatted;
}

// Call this after the line's width and qualifier width are final, since the breaks are made for
// the area as it is now.
void CGrActItem::RecomputeOperandText(CGrDrawInfo* info) { m_operandText = FormatOperandText(info, TRUE); }

// The line grows by the same amount as its qualifier column, so the operand area keeps its width:
// going from 100 to 130 moves both of its edges by 30. Returns the former width and does not
// format the text again.
int CGrActItem::SetQualifierWidth(int width) {
  const int old = m_qualWidth;
  m_qualWidth = width;
  m_width += width - old;
  return old;
}

// With left 0, right 600 and a qualifier width of 100, the qualifier runs from 38 to 122 and the
// operand from 138 to 550. With measure set, the rectangles are fitted to the text instead of
// filling the areas. Without it the context and drawing information may be null.
std::vector<CRect> CGrActItem::GetTextRects(CDC* dc, CGrDrawInfo* info, BOOL measure) {
  const int L = GetLeft(), T = GetTop(), R = GetRight(), B = GetBottom();
  std::vector<CRect> rects = {
      CRect(L + kTextInset + kBoxLeft, T + kTextTop, L + kBoxLeft + m_qualWidth - kTextInset, B),
      CRect(L + kBoxLeft + m_qualWidth + kTextInset, T + kTextTop, R - kBoxRight, B)};
  if (measure) MeasureRects(dc, info, rects);
  return rects;
}

// Leaves the rectangles at full size if there is nothing to measure with. Text and rectangle are
// paired by index, so the order in GetTexts must match.
void CGrActItem::MeasureRects(CDC* dc, CGrDrawInfo* info, std::vector<CRect>& rects) {
  if (!dc || !info) return;
  CDCStateGuard keep(*dc);
  dc->SelectObject(info->GetFont(kFontActitem));
  const std::vector<std::string> texts = GetTexts(info);
  for (size_t i = 0; i < rects.size() && i < texts.size(); ++i)
    DrawTextInRect(dc, texts[i], rects[i], DT_CALCRECT, kActWrapFormat);
}

// Online, selection and sensitivity do not show: the body brush and normal pen are used in any
// case. The brush chosen here is the one BeginBox fills with.
void PrepareBodyDC(CDC* dc, CGrDrawInfo* info, int font, BOOL selected, BOOL sensitive) {
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(info->GetColor(kColorForeground));
  dc->SelectObject(info->GetFont(font));
  if (info->GetOnlineDisplay()) {
    dc->SelectObject(info->GetBrush(kBrushBody));
    dc->SelectObject(info->GetPen(kPenNormal));
    return;
  }
  dc->SelectObject(info->GetBrush(selected ? kBrushSelected : kBrushBody));
  dc->SelectObject(info->GetPen(sensitive ? kPenSensitive : kPenNormal));
}

void CGrActItem::PrepareDC(CDC* dc, CGrDrawInfo* info) {
  PrepareBodyDC(dc, info, kFontActitem, IsSelected(), IsSensitive());
}

// Fills the box and tells the caller what to undo. A line that is not sensitive returns 0, nothing
// to restore; a sensitive one returns the saved state, clipped to the box on screen, and the
// caller must pass it to RestoreDC.
int CGrActItem::BeginBox(CDC* dc) {
  const CRect box(GetLeft() + kBoxLeft, GetTop(), GetRight() - kBoxRight, GetBottom());
  dc->FillRect(&box, dc->GetCurrentBrush());
  if (!IsSensitive()) {
    RestoreDrawDC(dc);
    return 0;
  }
  const int saved = dc->SaveDC();
  if (!dc->IsPrinting()) dc->IntersectClipRect(&box);
  return saved;
}

// The status cell appears only online and only if statusBottom lies below the top, so a caller can
// suppress it by passing the top.
void CGrActItem::DrawBox(CDC* dc, CGrDrawInfo* info, int statusBottom) {
  const int L = GetLeft(), T = GetTop(), R = GetRight(), B = GetBottom();
  const POINT outline[] = {{L + kBoxLeft, T}, {L + kBoxLeft, B}, {R - kBoxRight, B}, {R - kBoxRight, T},
                           {L + kBoxLeft, T}};
  dc->Polyline(outline, 5);
  dc->MoveTo(L + kBoxLeft + m_qualWidth, T);
  dc->LineTo(L + kBoxLeft + m_qualWidth, B);
  if (info->GetOnlineDisplay() && statusBottom > T) {
    // The dash stands for an online state of 0; otherwise the value is shown as 1 or 0.
    const char* text = "-";
    if (m_item && m_item->GetOnlineState() != 0) text = m_item->GetOnlineValue() != 0 ? "1" : "0";
    dc->Rectangle(R - kStatusCell, T, R, statusBottom);
    CRect cell(R - kStatusCell, T, R, statusBottom);
    dc->DrawText(text, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
}

void CGrActItem::DrawQualifier(CDC* dc, CGrDrawInfo* info, CRect area, const std::string& text) {
  dc->SetTextColor(info->GetColor(m_item->IsOperatorValid() ? kColorForeground : kColorError));
  DrawTextInRect(dc, text, area, 0, kActWrapFormat);
}

void CGrActItem::DrawPart(CDC* dc, CGrDrawInfo* info, const CRect& area, const std::string& raw,
                          const std::string& formatted, BOOL valid) {
  dc->SetTextColor(info->GetColor(valid ? kColorForeground : kColorError));
  // In single-line mode a text with more characters than fit is drawn from the raw string.
  // Otherwise the formatted string is drawn, with the same breaks that the height was computed
  // from.
  if (SingleLineMode(dc, info) && grtext::CharCount(raw) > OperandChars(info)) {
    CRect r = area;
    DrawTextInRect(dc, raw, r, 0, kActWrapFormat);
  } else {
    CRect r = area;
    dc->DrawText(formatted, &r, 0);
  }
}

void CGrActItem::DrawContent(CDC* dc, CGrDrawInfo* info) {
  if (!m_item) return;
  const int clipped = BeginBox(dc);
  // The box is filled and outlined before the texts, which the fill would otherwise cover.
  DrawBox(dc, info, GetBottom());
  const std::vector<CRect> areas = GetTextRects(dc, info, FALSE);
  const std::vector<std::string> texts = GetTexts(info);
  DrawQualifier(dc, info, areas[0], texts[0]);
  DrawPart(dc, info, areas[1], texts[1], m_operandText, m_item->IsOperand1Valid());
  if (clipped > 0) dc->RestoreDC(clipped);
}

// Lies 10 outside the box on every side: 30 - 10 = 20 from the left edge and 50 - 10 = 40 from the
// right. Left and top are held at 0 for a line at the edge of the sheet.
void CGrActItem::GetFrameRect(CRect& rect) const {
  rect = CRect(std::max(GetLeft() + 20, 0), std::max(GetTop() - 10, 0), GetRight() - 40, GetBottom() + 10);
}

int CGrActItem::AdjustHorzPageBreak(int pageLeft, int x) {
  // Cut only a line wider than a page.
  if (x - pageLeft >= GetWidth()) Offset(x - GetLeft(), 0);
  return x;
}

// The step number is entered before the item adds its requests, so the context already names the
// step they belong to.
int CGrActItem::AddStatusRequests(CStatusReqContext* requests) {
  if (!m_item) return 0;
  if (requests) {
    CStep* step = m_item->GetOwnerStep();
    if (step) requests->number = step->GetNumber();
  }
  return m_item->AddStatusRequests(requests);
}

DWORD CGrActItem::GetStatusWord() const { return 0; }

CLObject* CGrActItem::GetModelObject() const { return m_item; }

CLObject* CGrActItem::GetUpLink() const {
  if (!m_list || !m_item) return nullptr;
  CGrObj* row = m_list->GetRowBefore(m_item->GetLineNumber() - 1);
  return row ? row->GetModelObject() : nullptr;
}

CLObject* CGrActItem::GetDownLink() const {
  if (!m_list || !m_item) return nullptr;
  CGrObj* row = m_list->GetRowAfter(m_item->GetLineNumber() - 1);
  return row ? row->GetModelObject() : nullptr;
}

CLObject* CGrActItem::GetLeftLink() const { return m_list ? m_list->GetLeftLink() : nullptr; }

// Tests the full areas, so no device context is needed and empty space beside the text counts as a
// hit. IsEditablePointAt is narrower and tests the measured text.
int CGrActItem::GetTextIndexAt(int x, int y) {
  const std::vector<CRect> areas = GetTextRects(nullptr, nullptr, FALSE);
  for (size_t i = 0; i < areas.size(); ++i)
    if (areas[i].PtInRect(CPoint(x, y))) return static_cast<int>(i);
  return -1;
}

BOOL CGrActItem::IsEditablePointAt(CDC* dc, CGrDrawInfo* info, int x, int y) {
  for (const CRect& r : GetTextRects(dc, info, TRUE))
    if (r.PtInRect(CPoint(x, y))) return TRUE;
  return FALSE;
}

// Splits the line into an upper quarter, a middle half and a lower quarter. At height 40, c is (40
// / 4) * 3 = 30: the first 10 units mean above, from 30 on below, and between them onto. The
// rectangle is normalized first because PtInRect fails when its edges are swapped.
int CGrActItem::ZoneKindAt(int x, int y) const {
  std::vector<CRect> rects;
  if (GetHitRects(rects) < 1) return kDropNone;
  CRect r = rects[0];
  r.NormalizeRect();
  if (!r.PtInRect(CPoint(x, y))) return kDropNone;
  const int c = (r.Height() / 4) * 3;
  if (y < r.bottom - c) return kDropAbove;
  if (y >= r.top + c) return kDropBelow;
  return kDropOnto;
}

int CGrActItem::GetConnectorKindAt(int x, int y, int format, DWORD effect) {
  // Format 8 drops into the text. The qualifier has index 0 and takes no such drop, hence > 0.
  if (format == 8) return GetTextIndexAt(x, y) > 0 ? kDropText : kDropNone;
  return ZoneKindAt(x, y);
}

CPoint CGrActItem::GetConnectorLeftPoint() const {
  switch (GetConnectorKind()) {
    case kDropAbove: return CPoint(GetLeft() + kBoxLeft, GetTop());
    case kDropOnto: return CPoint(GetLeft() + kBoxLeft, GetTop() + GetHeight() / 2);
    case kDropBelow: return CPoint(GetLeft() + kBoxLeft, GetBottom());
    default: return CPoint(0, 0);
  }
}

CPoint CGrActItem::GetConnectorRightPoint() const {
  switch (GetConnectorKind()) {
    case kDropAbove: return CPoint(GetRight() - kBoxRight, GetTop());
    case kDropOnto: return CPoint(GetRight() - kBoxRight, GetTop() + GetHeight() / 2);
    case kDropBelow: return CPoint(GetRight() - kBoxRight, GetBottom());
    default: return CPoint(0, 0);
  }
}

// Hands on the formatted text, breaks included, because positions under the pointer refer to the
// text as laid out.
void CGrActItem::DrawTextMarker(CDC* dc, CGrDrawInfo* info, int x, int y, std::vector<CRect>& rects) {
  const CRect area = GetTextRects(dc, info, FALSE)[1];
  DrawMarkerSteps(dc, info, area, m_operandText, info->GetFont(kFontActitem), x, y, rects);
}

// Replaces the word at the given character position: "B" at 4 in "A + B" with "C" dropped gives "A
// + C". Line breaks are taken out of the word first, so its length counts characters of the
// unwrapped text. With no word the dropped text replaces the whole part.
std::string CGrActItem::ComposeDroppedText(const std::string& partText, std::string word, int position,
                                           const std::string& dropped) {
  for (size_t p = word.find("\r\n"); p != std::string::npos; p = word.find("\r\n")) word.erase(p, 2);
  if (word.empty()) return dropped;
  const int length = grtext::CharCount(word);
  return grtext::Left(partText, position) + dropped + grtext::Mid(partText, position + length);
}

std::unique_ptr<ITqCommand> CGrActItem::EditProperties(CModelDoc*, IGrView* view) {
  if (!view || !m_item) return nullptr;
  // A call whose parameters do not fit its callee is shown, not changed.
  const bool callLocked = m_item->IsCall() && m_item->GetMismatch() != 0;
  return view->EditActionProperties(m_item, callLocked);
}

// True while a later part remains on this line, which includes the state with no active part (-1).
// On the last part it depends on a following row.
BOOL CGrActItem::CanMoveInParts() const {
  if (m_activePart < GetPartCount()) return TRUE;
  return m_list && m_item && m_list->GetRowAfter(m_item->GetLineNumber() - 1) != nullptr;
}

CLObject* CGrActItem::GetActivePartObject() const {
  // The syntax strings of the parts are no model objects of their own.
  return nullptr;
}

// Gives an empty text if the line has no document or the document has no compiler.
std::string CGrActItem::GetMessageText(unsigned number) const {
  CModelDoc* doc = m_item ? m_item->GetDocument() : nullptr;
  if (!doc || !doc->Services().CompileFront().GetCompiler()) return {};
  return tk::online::GetHostMessageText(static_cast<LONG>(number));
}

void CGrActItem::ShowStatusText() {
  if (!m_item) return;
  // A line still blank in both fields shows no message at all. Below, the first invalid part in
  // reading order decides, so one error is reported at a time.
  if (m_item->GetOperator().GetText().empty() && m_item->GetOperand1().GetText().empty()) return;
  if (!m_item->IsOperatorValid())
    ShowMessage(GetMessageText(m_item->GetOperator().GetErrorNumber()));
  else if (!m_item->IsOperand1Valid())
    ShowMessage(GetMessageText(m_item->GetOperand1().GetErrorNumber()));
  else if (m_item->HasOperand2() && !m_item->IsOperand2Valid())
    ShowMessage(GetMessageText(m_item->GetOperand2().GetErrorNumber()));
  else
    CGrObj::ShowStatusText();
}

void CGrActItem::ShowMessage(const std::string& text) const {
  CModelDoc* doc = m_item ? m_item->GetDocument() : nullptr;
  if (IMainFrame* frame = doc ? doc->Services().Neighbours().GetMainFrame() : nullptr)
    frame->SetIdleMessage(text);
}

// An invalid qualifier shows its error instead of a description. Otherwise the event, if there is
// one, stands on a line above the qualifier's description.
std::string CGrActItem::QualifierToolTip() const {
  if (!m_item) return {};
  const CActOpString& op = m_item->GetOperator();
  if (!op.IsValid()) return GetMessageText(op.GetErrorNumber());
  std::string qualifier, event;
  op.GetDescription(tk::resources::AppResources(), qualifier, event);
  std::string tip;
  if (!event.empty()) tip = event + "\n";
  return tip + qualifier;
}

std::string CGrActItem::OperandToolTip(const CSyntaxString& s, CModelDoc* doc, BOOL second) const {
  if (!s.IsValid()) return GetMessageText(s.GetErrorNumber());
  std::string a, b, c, d;
  BOOL described = FALSE;
  if (second) {
    // The time value is always described in the compiler's mode 0.
    CCompiler* compiler = doc ? doc->Services().CompileFront().GetCompiler() : nullptr;
    CSignalDesc desc;
    // A result of 0 counts as found. Without a compiler or a hit, described stays FALSE and the
    // tip falls back to the two forms of the text.
    if (compiler && compiler->GetSignalListDesc(s.GetDisplayText(), 0, desc) == 0) {
      a = desc.absolute;
      b = desc.symbolic;
      c = desc.dataType;
      d = desc.comment;
      described = TRUE;
    }
  } else {
    described = const_cast<CGrActItem*>(this)->GetOperandDescription(doc, s.GetDisplayText(), a, b, c, d);
  }
  if (described) return Format4(a, c, b, d);
  return Format("%s / %s", s.GetDisplayText(), s.GetText());
}

void CGrActItem::GetToolTipText(std::string& text, CModelDoc* doc, int x, int y) {
  text.clear();
  if (!m_item) return;
  // Points outside the text areas leave the tip empty, as it was cleared above.
  switch (GetTextIndexAt(x, y)) {
    case 0: text = QualifierToolTip(); break;
    case 1: text = OperandToolTip(m_item->GetOperand1(), doc); break;
    default: break;
  }
}

// ---- CGr2LineActItem ----------------------------------------------------------------------

CGr2LineActItem::CGr2LineActItem(CActItem* item, int x, int y, CGrActList* list, CGrDrawInfo* info)
    : CGrActItem(item, x, y, list, info) {
  // The base constructor leaves an item with a second operand unformatted. It is done here because
  // virtual calls made while the base is being constructed would not reach this class's versions.
  if (info && info->GetDC() && item) FormatAlone(info);
}

std::vector<std::string> CGr2LineActItem::GetTexts(const CGrDrawInfo* info) const {
  std::vector<std::string> texts = CGrActItem::GetTexts(info);
  std::string second = m_item ? PartText(m_item->GetOperand2(), info) : std::string();
  if (second.empty()) second = "???";
  texts.push_back(second);
  return texts;
}

// Shares the height equally among the lines and places the separator below those of the first
// operand: with height 66, 3 lines and 2 of them in the first operand, 66 / 3 * 2 = 44 below the
// top. The minimum of 1 avoids a division by zero before formatting.
int CGr2LineActItem::SeparatorY() const {
  const int n = std::max(m_lineCount, 1);
  return GetTop() + (GetHeight() / n) * m_firstLines;
}

// The operands share the same left and right edges and are divided by the separator, so a wrong
// line count shifts both areas.
std::vector<CRect> CGr2LineActItem::GetTextRects(CDC* dc, CGrDrawInfo* info, BOOL measure) {
  const int L = GetLeft(), T = GetTop(), R = GetRight(), B = GetBottom();
  const int sep = SeparatorY();
  std::vector<CRect> rects = {CRect(L + 38, T + kTextTop, L + m_qualWidth + 22, B),
                              CRect(L + 38 + m_qualWidth, T + kTextTop, R - kBoxRight, sep),
                              CRect(L + 38 + m_qualWidth, sep + kTextTop, R - kBoxRight, B)};
  if (measure) MeasureRects(dc, info, rects);
  return rects;
}

// Returns the first operand's text and stores the second one itself. Both are wrapped to the first
// operand's rectangle, which is enough as their widths are equal. Here the extra 6 is added per
// line, which keeps the height divisible for SeparatorY: 3 lines of 16 give 22 * 3 = 66.
std::string CGr2LineActItem::FormatOperandText(CGrDrawInfo* info, BOOL exact) {
  CDC* dc = info->GetDC();
  CDCStateGuard keep(*dc);
  dc->SelectObject(info->GetFont(kFontActitem));
  const int h = dc->GetTextExtent("W").cy;
  const CRect rect = FormatRect(dc, info, exact);
  const std::vector<std::string> texts = GetTexts(info);
  int secondLines = 1;
  std::string first = FormatPart(dc, info, texts[1], rect, m_firstLines);
  m_secondText = FormatPart(dc, info, texts[2], rect, secondLines);
  m_lineCount = m_firstLines + secondLines;
  if (!exact) m_width = (m_list ? m_list->GetInnerWidth() : 0) + 30;
  m_height = (h + 6) * m_lineCount;
  return first;
}

void CGr2LineActItem::DrawContent(CDC* dc, CGrDrawInfo* info) {
  if (!m_item) return;
  const int clipped = BeginBox(dc);
  // Passing the middle of the line limits the status cell to its upper half.
  DrawBox(dc, info, GetTop() + GetHeight() / 2);
  const int sep = SeparatorY();
  dc->MoveTo(GetLeft() + kBoxLeft + m_qualWidth, sep);
  dc->LineTo(GetRight() - kBoxRight, sep);
  const std::vector<CRect> areas = GetTextRects(dc, info, FALSE);
  const std::vector<std::string> texts = GetTexts(info);
  DrawQualifier(dc, info, areas[0], texts[0]);
  DrawPart(dc, info, areas[1], texts[1], m_operandText, m_item->IsOperand1Valid());
  DrawPart(dc, info, areas[2], texts[2], m_secondText, m_item->IsOperand2Valid());
  if (clipped > 0) dc->RestoreDC(clipped);
}

int CGr2LineActItem::GetTextIndexAt(int x, int y) {
  const std::vector<CRect> areas = GetTextRects(nullptr, nullptr, FALSE);
  for (size_t i = 0; i < areas.size(); ++i)
    if (areas[i].PtInRect(CPoint(x, y))) return static_cast<int>(i);
  return -1;
}

BOOL CGr2LineActItem::IsEditablePointAt(CDC* dc, CGrDrawInfo* info, int x, int y) {
  for (const CRect& r : GetTextRects(dc, info, TRUE))
    if (r.PtInRect(CPoint(x, y))) return TRUE;
  return FALSE;
}

void CGr2LineActItem::DrawTextMarker(CDC* dc, CGrDrawInfo* info, int x, int y, std::vector<CRect>& rects) {
  const std::vector<CRect> areas = GetTextRects(dc, info, FALSE);
  // A point outside the second operand counts for the first, so a marker is drawn in one of the
  // two in any case.
  const bool second = areas[2].PtInRect(CPoint(x, y));
  DrawMarkerSteps(dc, info, second ? areas[2] : areas[1], second ? m_secondText : m_operandText,
                  info->GetFont(kFontActitem), x, y, rects);
}

void CGr2LineActItem::GetToolTipText(std::string& text, CModelDoc* doc, int x, int y) {
  text.clear();
  if (!m_item) return;
  switch (GetTextIndexAt(x, y)) {
    case 0: text = QualifierToolTip(); break;
    case 1: text = OperandToolTip(m_item->GetOperand1(), doc); break;
    case 2: text = OperandToolTip(m_item->GetOperand2(), doc, TRUE); break;
    default: break;
  }
}

// ---- CGrActCall ---------------------------------------------------------------------------

CGrActCall::CGrActCall(CActItem* item, int x, int y, CGrActList* list, CGrDrawInfo* info)
    : CGrActItem(item, x, y, list, info), m_info(info), m_ttp(this, item) {
  CDC* dc = info ? info->GetDC() : nullptr;
  if (!dc || !item) return;
  CDCStateGuard keep(*dc);
  dc->SelectObject(info->GetFont(kFontActitem));  // the cells are drawn in it too
  // The parameter table is laid out with four columns and one row per parameter before its size is
  // asked for below.
  m_table.Layout(4, ParamCount(), &m_ttp, info);
  CRect r(0, 0, 0, 0);
  dc->DrawText(GetTexts(info)[1], &r, DT_CALCRECT);
  // The call area is the text plus 8 on either side, but at least 500: a text of 300 gives 500,
  // one of 600 gives 616. A wider parameter table takes precedence.
  int callWidth = r.Width() + 16 > 499 ? r.Width() + 16 : 500;
  m_callRowHeight = std::max(56, r.Height() + 6);
  int tableWidth = 0, tableHeight = 0;
  m_table.GetSize(tableWidth, tableHeight);
  if (ParamCount() > 0 && tableWidth >= callWidth) callWidth = tableWidth;
  if (item->IsCall() && ParamCount() >= 1) {
    // The 80 is made up of the margins beside the box, 30 on the left and 50 on the right.
    m_width = m_qualWidth + callWidth + 80;
  } else {
    m_width = (list ? list->GetInnerWidth() : 0) + 30;
  }
  m_height = tableHeight + m_callRowHeight;
}

CGrActCall::~CGrActCall() = default;

int CGrActCall::ParamCount() const { return m_item ? m_item->GetParamCount() : 0; }

// The highest part number, as parts count from 0: qualifier 0, call text 1, parameters from 2.
int CGrActCall::GetPartCount() const { return ParamCount() + 1; }

// Unlike the other lines this one puts in no placeholder for empty text.
std::vector<std::string> CGrActCall::GetTexts(const CGrDrawInfo* info) const {
  if (!m_item) return {"", ""};
  return {m_item->GetOperator().GetText(), PartText(m_item->GetCallee(), info)};
}

// The call text ends with the call row; the space below it belongs to the parameter table. The
// qualifier runs the full height.
std::vector<CRect> CGrActCall::GetTextRects(CDC* dc, CGrDrawInfo* info, BOOL measure) {
  const int L = GetLeft(), T = GetTop(), R = GetRight(), B = GetBottom();
  std::vector<CRect> rects = {
      CRect(L + 38, T + kTextTop, L + m_qualWidth + 22, B - kTextTop),
      CRect(L + kBoxLeft + m_qualWidth + kTextInset, T + kTextTop, R - 58, T + m_callRowHeight - kTextTop)};
  if (measure) MeasureRects(dc, info, rects);
  return rects;
}

void CGrActCall::GetParamCellRects(CDC* dc, CGrDrawInfo* info, int param, CRect& name, CRect& value, BOOL text) {
  m_table.GetCellRect(0, param, dc, info, name, text);
  m_table.GetCellRect(1, param, dc, info, value, text);
}

// While a parameter is being edited, the figure's rectangle is that value's cell. Otherwise it is
// the whole line, or just the qualifier area if the qualifier is still empty.
BOOL CGrActCall::GetRect(CRect& rect) const {
  auto* self = const_cast<CGrActCall*>(this);
  const int n = m_activePart - 2;
  if (m_activePart >= 2 && n < ParamCount()) {
    CRect name;
    self->GetParamCellRects(nullptr, m_info, n, name, rect, FALSE);
    return TRUE;
  }
  if (m_item && !m_item->GetOperator().GetText().empty()) return CGrActItem::GetRect(rect);
  rect = self->GetTextRects(nullptr, nullptr, FALSE)[0];
  return TRUE;
}

// A row counts as hit from the left edge of its name cell onwards, with no limit on the right;
// points exactly on the upper or lower edge do not count.
int CGrActCall::ParamAt(int x, int y) {
  for (int n = 0; n < ParamCount(); ++n) {
    CRect name, value;
    GetParamCellRects(nullptr, m_info, n, name, value, FALSE);
    if (y > value.top && y < value.bottom && x > name.left) return n;
  }
  return -1;
}

// Gives a parameter number here, not an index into GetTextRects. Code that wants the qualifier or
// call text must name the base version.
int CGrActCall::GetTextIndexAt(int x, int y) { return ParamAt(x, y); }

BOOL CGrActCall::IsEditablePointAt(CDC* dc, CGrDrawInfo* info, int x, int y) {
  for (const CRect& r : GetTextRects(dc, info, TRUE))
    if (r.PtInRect(CPoint(x, y))) return TRUE;
  for (int n = 0; n < ParamCount(); ++n) {
    CRect name, value;
    GetParamCellRects(dc, info, n, name, value, FALSE);
    if (value.PtInRect(CPoint(x, y))) return TRUE;
  }
  return FALSE;
}

int CGrActCall::GetConnectorKindAt(int x, int y, int format, DWORD effect) {
  // Parameter 0 is a proper target, so the test is >= 0, where the other lines exclude index 0.
  if (format == 8) return ParamAt(x, y) >= 0 ? kDropText : kDropNone;
  return ZoneKindAt(x, y);
}

void CGrActCall::DrawContent(CDC* dc, CGrDrawInfo* info) {
  if (!m_item) return;
  const int clipped = BeginBox(dc);
  DrawBox(dc, info, GetTop());  // no status cell
  const std::vector<CRect> areas = GetTextRects(dc, info, FALSE);
  const std::vector<std::string> texts = GetTexts(info);
  DrawQualifier(dc, info, areas[0], texts[0]);
  dc->SetTextColor(info->GetColor(m_item->IsCallValid() ? kColorForeground : kColorError));
  CRect call = areas[1];
  DrawTextInRect(dc, texts[1], call, 0, kActWrapFormat);
  if (m_item->IsCall() && ParamCount() > 0) m_table.Draw(dc, info, FALSE);
  if (clipped > 0) dc->RestoreDC(clipped);
}

void CGrActCall::DrawTextMarker(CDC* dc, CGrDrawInfo* info, int x, int y, std::vector<CRect>& rects) {
  const int n = ParamAt(x, y);
  if (n >= 0) {
    CRect name, value;
    // Asks for the text part of the cell rather than the whole cell, to match the text passed
    // below.
    GetParamCellRects(dc, info, n, name, value, TRUE);
    CCallParamString* param = m_item->GetParam(n);
    DrawMarkerSteps(dc, info, value, param ? PartText(*param, info) : std::string(), info->GetFont(kFontActitem), x,
                    y, rects);
    return;
  }
  DrawMarkerSteps(dc, info, GetTextRects(dc, info, FALSE)[1], GetTexts(info)[1], info->GetFont(kFontActitem), x,
                  y, rects);
}

void CGrActCall::ShowStatusText() {
  if (!m_item) return;
  int invalidParam = -1;
  // Finds the first parameter that is filled in and invalid; an empty one does not count as an
  // error here.
  for (int n = 0; n < ParamCount() && invalidParam < 0; ++n) {
    CCallParamString* param = m_item->GetParam(n);
    if (param && !param->GetText().empty() && !param->IsValid()) invalidParam = n;
  }
  if (m_item->IsOperatorValid() && m_item->IsCallValid() && invalidParam < 0) {
    CGrObj::ShowStatusText();
    return;
  }
  // The callee's error comes first, then the first parameter that has an error number; the loop
  // ends as soon as one is found.
  unsigned error = m_item->GetCallee().GetErrorNumber();
  for (int n = 0; error == 0 && n < ParamCount(); ++n)
    if (CCallParamString* param = m_item->GetParam(n)) error = param->GetErrorNumber();
  if (error != 0) ShowMessage(GetMessageText(error));
}

void CGrActCall::GetToolTipText(std::string& text, CModelDoc* doc, int x, int y) {
  text.clear();
  if (!m_item) return;
  const int n = ParamAt(x, y);
  // Anywhere outside the parameter rows, the call text included, the tip describes the qualifier.
  if (n < 0) {
    text = QualifierToolTip();
    return;
  }
  CCallParamString* param = m_item->GetParam(n);
  if (!param) return;
  if (!param->IsValid()) {
    text = GetMessageText(param->GetErrorNumber());
    return;
  }
  text = ParamValueToolTip(*this, *m_item, n, doc);
}

// The search index of a value is 2 * param + 3, so parameter 0 has 3 and parameter 1 has 5. The
// texts fetched with 0 and 1 are shown as they are if no description of the first is found.
std::string ParamValueToolTip(CGrTextItem& figure, const CLObject& owner, int param, CModelDoc* doc) {
  std::string first, second;
  owner.GetSearchText(2 * param + 3, first, 0);
  owner.GetSearchText(2 * param + 3, second, 1);
  std::string a, b, c, d;
  if (figure.GetOperandDescription(doc, first, a, b, c, d)) return Format4(a, b, c, d);
  return Format("%s / %s", first, second);
}

// Fills one cell: name, value, data type or section. FALSE means no such parameter or column, with
// the text empty and valid left TRUE.
BOOL ParamCellText(CCallParamString* param, int column, BOOL nameValid, const CGrDrawInfo* info, std::string& text,
                   BOOL& valid) {
  text.clear();
  valid = TRUE;
  if (!param) return FALSE;
  switch (column) {
    case 0:
      text = param->GetFormalName() + ":=";
      valid = nameValid;
      break;
    case 1:
      text = FormText(*param, info);
      valid = param->IsValid();
      break;
    case 2: text = "(" + param->GetDataType() + ")"; break;
    case 3: text = "(" + param->GetSection() + ")"; break;
    default: return FALSE;
  }
  return TRUE;
}

void CGrActCall::CGrActCallTtp::GetCellText(int column, int row, std::string& text, BOOL& valid,
                                            CGrDrawInfo* info) {
  // The row is checked against the item's present parameter count, so a row beyond it gives an
  // empty cell.
  CCallParamString* param = m_item && row >= 0 && row < m_item->GetParamCount() ? m_item->GetParam(row) : nullptr;
  // A mismatch of 1 marks the names as invalid; the values keep their own state.
  ParamCellText(param, column, m_item && m_item->GetMismatch() != 1, info, text, valid);
}

// The table starts right of the qualifier column and under the call row. It is taken from the
// figure at every call, so the table follows when the line moves.
void CGrActCall::CGrActCallTtp::GetOrigin(CPoint& origin) {
  origin = CPoint(m_figure->GetLeft() + m_figure->GetQualifierWidth() + 30,
                  m_figure->GetTop() + m_figure->GetCallRowHeight());
}

// Names are set to the right, which brings their ":=" up against the value column.
UINT CGrActCall::CGrActCallTtp::GetColumnFormat(int column) { return column == 0 ? DT_RIGHT : 0; }

// ---- creation -----------------------------------------------------------------------------

std::unique_ptr<CGrActItem> CreateGrActItem(CActItem* item, int x, int y, CGrActList* list, CGrDrawInfo* info) {
  if (!item) return nullptr;
  // The call must be tested first: it has a second operand as well and would otherwise become a
  // two-line action.
  if (item->IsCall()) return std::make_unique<CGrActCall>(item, x, y, list, info);
  if (item->HasOperand2()) return std::make_unique<CGr2LineActItem>(item, x, y, list, info);
  return std::make_unique<CGrActItem>(item, x, y, list, info);
}
