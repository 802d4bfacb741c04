/*
 * Shows a comment as a shadowed sheet and opens the view's text editor over it. Measure wraps the
 * text that GetShownText gives and derives the height; DrawContent later draws that stored
 * wrapping, so a changed text needs a new measurement. The edit entry points end in the virtual
 * OpenEditor, where each kind chooses the object and fields to change before OpenEditorFor starts
 * the editor. A step comment shows and edits just the part before "@" and directs its edits to the
 * step, not to the comment object.
 */
#include "graphics/figures/gr_comment.h"

#include <algorithm>

#include "graphics/figures/gr_comment_text.h"
#include "model/comment.h"
#include "model/step.h"

namespace {

constexpr int kFrameInset = 10;
constexpr int kShadowOffset = 10;
constexpr int kCommentInset = 26;
constexpr int kTextShift = 8;
constexpr int kTabChars = 4;
constexpr int kScrollBarPixels = 16;
constexpr COLORREF kShadow = RGB(128, 128, 128);
constexpr COLORREF kText = RGB(0, 0, 0);
constexpr UINT kMeasureFormat = DT_CALCRECT | DT_EXPANDTABS | DT_WORDBREAK | DT_NOPREFIX;

constexpr int kCommentEditLimit = 2048;
// The step's fields a step comment's editor changes: the whole comment,
// or the part before "@" when the comment has one.
constexpr int kStepCommentWhole = 4;
constexpr int kStepCommentHead = 0x10;

}  // namespace

// ---- CGrComment ---------------------------------------------------------------------------

CGrComment::CGrComment(CComment* comment, int x, int y, CGrDrawInfo* info) : CGrComment(comment, x, y, info, true) {}

// A virtual call made in this constructor reaches CGrComment's own GetShownText, not an override.
// A class that shows another text therefore passes false and calls Measure from its own
// constructor.
CGrComment::CGrComment(CComment* comment, int x, int y, CGrDrawInfo* info, bool measure)
    : CGrObj(x, y), m_comment(comment) {
  m_width = kWidth;
  m_height = kMinHeight;
  if (measure) Measure(info);
}

CGrComment::~CGrComment() = default;

std::string CGrComment::GetShownText() const { return m_comment ? m_comment->GetText() : std::string(); }

void CGrComment::Measure(CGrDrawInfo* info) {
  CDC* dc = info ? info->GetDC() : nullptr;
  // Without a DC the figure keeps the size it has, 1652 by 150 after construction, and the wrapped
  // text is left as it was.
  if (!dc) return;
  CDCStateGuard keep(*dc);
  // The font must be selected before wrapping, as the line breaks depend on its text widths; the
  // guard puts the old state back.
  dc->SelectObject(info->GetFont(kFontComment));
  m_wrapped = gr_comment_text::WrapText(*dc, GetShownText(), kTextWidth);
  CRect r(0, 0, kTextWidth, 0);
  dc->DrawText(m_wrapped, &r, kMeasureFormat);
  // Adds 26 on each side, so a text 200 high gives a figure of 252; below 98 the minimum of 150
  // applies.
  r.InflateRect(kCommentInset, kCommentInset);
  m_width = kWidth;
  m_height = std::max(r.Height(), kMinHeight);
}

CRect CGrComment::GetTextArea() const {
  CRect area(GetLeft(), GetTop(), GetRight(), GetBottom());
  // For a figure at (0, 0) of 1652 by 150 this gives 26 to 1626 across, then 34 to 1634 after the
  // shift: exactly the 1600 the text was wrapped to.
  area.DeflateRect(kCommentInset, kCommentInset);
  area.OffsetRect(kTextShift, kTextShift);
  return area;
}

CLObject* CGrComment::GetModelObject() const { return m_comment; }

void CGrComment::DrawContent(CDC* dc, CGrDrawInfo* info) {
  CRect frame(GetLeft(), GetTop(), GetRight(), GetBottom());
  frame.DeflateRect(kFrameInset, kFrameInset);
  CRect shadow = frame;
  shadow.OffsetRect(kShadowOffset, kShadowOffset);
  // The shadow goes first, so that the sheet covers all of it but the strips at the right and
  // bottom.
  dc->FillSolidRect(&shadow, kShadow);
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  CBrush windowBrush(window);
  CBrush* old = dc->SelectObject(&windowBrush);
  dc->Rectangle(&frame);
  // The local brush must leave the DC before it is destroyed at the end of the method.
  dc->SelectObject(old);

  CRect area = GetTextArea();
  CSize bar(kScrollBarPixels, 0);
  // The scroll bar's width is given in pixels and has to be converted to the DC's logical units
  // before it is taken off the area.
  dc->DPtoLP(&bar);
  area.right -= bar.cx;
  dc->SelectObject(info->GetFont(kFontComment));
  dc->SetTextColor(kText);
  dc->SetBkColor(window);
  // There is no word break flag here: the lines are those Measure stored, and the narrower area
  // can clip them but not break them anew.
  dc->DrawText(gr_comment_text::ExpandTabs(m_wrapped, kTabChars), &area, DT_NOPREFIX);
}

BOOL CGrComment::IsEditablePointAt(CDC* dc, CGrDrawInfo* info, int x, int y) {
  return CRect(GetLeft(), GetTop(), GetRight(), GetBottom()).PtInRect(CPoint(x, y));
}

std::unique_ptr<ITqCommand> CGrComment::BeginInPlaceEdit(int kind, IGrView* view, CDC* dc, CGrDrawInfo* info,
                                                         int x, int y) {
  if (kind != 0) return nullptr;
  // An x of -1 means that no point was given, so the hit test is skipped.
  if (x != -1 && !HitTest(x, y, FALSE)) return nullptr;
  return OpenEditor(view, dc, info);
}

std::unique_ptr<ITqCommand> CGrComment::BeginDefaultEdit(IGrView* view, CDC* dc, CGrDrawInfo* info, int request) {
  return OpenEditor(view, dc, info);
}

std::unique_ptr<ITqCommand> CGrComment::OpenEditor(IGrView* view, CDC* dc, CGrDrawInfo* info) {
  return OpenEditorFor(view, info, m_comment, 0);
}

std::unique_ptr<ITqCommand> CGrComment::OpenEditorFor(IGrView* view, CGrDrawInfo* info, CLObject* target,
                                                      int fields) {
  if (!view || !info || !target) return nullptr;
  const bool opened = view->BeginTextEdit(
      GetTextArea(), GetShownText(), info->GetLogFont(kFontComment),
      kEditChild | kEditVisible | kEditVScroll | kEditMultiLine | kEditAutoVScroll | kEditWantReturn,
      kCommentEditLimit, false, 0);
  // The command is created only once the editor is open; a null result means that no edit has
  // begun.
  return opened ? view->CreatePartEditCommand(target, fields, 0) : nullptr;
}

// ---- CGrStepComment -----------------------------------------------------------------------

CGrStepComment::CGrStepComment(CStepComment* comment, int x, int y, CGrDrawInfo* info)
    : CGrComment(comment, x, y, info, false) {
  Measure(info);  // the head only
}

CStep* CGrStepComment::GetStep() const {
  // The cast relies on the constructor, which accepts nothing but a CStepComment.
  auto* comment = static_cast<CStepComment*>(m_comment);
  return comment ? comment->GetOwnerStep() : nullptr;
}

std::string CGrStepComment::GetShownText() const {
  const std::string text = CGrComment::GetShownText();
  // "Check pump@details" is shown as "Check pump"; a text without "@" is shown whole.
  const size_t at = text.find('@');
  return at == std::string::npos ? text : text.substr(0, at);
}

std::unique_ptr<ITqCommand> CGrStepComment::OpenEditor(IGrView* view, CDC* dc, CGrDrawInfo* info) {
  // The editor shows what the figure shows; the rest of the comment stays.
  const bool headed = m_comment && m_comment->GetText().find('@') != std::string::npos;
  // Without an owner step the target is null and no editor opens.
  return OpenEditorFor(view, info, GetStep(), headed ? kStepCommentHead : kStepCommentWhole);
}

std::unique_ptr<ITqCommand> CGrStepComment::EditProperties(CModelDoc*, IGrView* view) {
  CStep* step = GetStep();
  return view && step ? view->EditStepProperties(step, false) : nullptr;
}

CLObject* CGrStepComment::GetUpLink() const { return GetStep(); }
CLObject* CGrStepComment::GetDownLink() const { return GetStep(); }
CLObject* CGrStepComment::GetLeftLink() const { return GetStep(); }
CLObject* CGrStepComment::GetRightLink() const { return GetStep(); }

// ---- CGrBlockComment ----------------------------------------------------------------------

CGrBlockComment::CGrBlockComment(CBlockComment* comment, int x, int y, CGrDrawInfo* info)
    : CGrComment(comment, x, y, info) {}

std::unique_ptr<ITqCommand> CGrBlockComment::OpenEditor(IGrView* view, CDC* dc, CGrDrawInfo* info) {
  return OpenEditorFor(view, info, m_comment, 0);
}

std::unique_ptr<ITqCommand> CGrBlockComment::EditProperties(CModelDoc*, IGrView* view) {
  if (view) view->EditBlockProperties();
  return nullptr;
}
