/*
 * Lays out, draws and edits a block call as a header above a table of parameters. The constructor
 * measures the header first, because the table asks CGrFuncCallTtp for its origin and that lies
 * below the header. Editing works with part numbers: 0 is the callee, n is parameter n - 1, and -1
 * means none. BeginDefaultEdit and BeginInPlaceEdit turn a request or a point into a part, and
 * OpenPart opens the editor and records the part in m_activePart. GetRect and the steps to the
 * next or previous part start from that value.
 */
#include "graphics/figures/gr_function_call.h"

#include <algorithm>

#include "graphics/figures/gr_act_item.h"
#include "graphics/figures/gr_op_list.h"
#include "model/function_call.h"
#include "platform/base/not_built.h"

namespace {

constexpr unsigned kCallLabelText = 50137;
constexpr unsigned kCallToolTipText = 50292;

// The editor's length limit and the call's fields it changes.
constexpr int kCallEditLimit = 512;
constexpr int kCallEditName = 1;
constexpr int kCallEditParam = 2;

}  // namespace

CGrFunctionCall::CGrFunctionCall(CFunctionCall* call, int x, int y, CGrDrawInfo* info)
    : CGrTextItem(x, y), m_call(call), m_ttp(this, call), m_info(info) {
  CDC* dc = info ? info->GetDC() : nullptr;
  // Without a DC or a call nothing is measured: the header height stays 56, the label width 0 and
  // the table is not laid out.
  if (!dc || !m_call) return;
  CDCStateGuard keep(*dc);
  dc->SelectObject(info->GetFont(kFontKop));
  m_label = info->LoadText(kCallLabelText);
  CRect callee(0, 0, 0, 0);
  dc->DrawText(GetCalleeText(info), &callee, DT_CALCRECT);
  // The 16 units pay for the margins that GetNameRect takes off. A callee 600 wide gives 616, the
  // figure adds 8, and the name rectangle comes out 608 wide, enough for the text.
  const int nameWidth = std::max(callee.Width() + 16, 500);
  CRect label(0, 0, 0, 0);
  // An empty label keeps a zero rectangle, which leaves m_labelWidth at the 16 units of margin.
  if (!m_label.empty()) dc->DrawText(m_label, &label, DT_CALCRECT);
  m_labelWidth = label.Width() + 16;
  // The 6 units match the inset of 3 above and below in GetLabelRect and GetNameRect. A callee 60
  // high makes the header 66.
  m_headerHeight = std::max({56, callee.Height() + 6, label.Height() + 6});
  // The origin of the table depends on the header height.
  m_table.Layout(4, ParamCount(), &m_ttp, info);
  int tableWidth = 0, tableHeight = 0;
  m_table.GetSize(tableWidth, tableHeight);
  m_width = m_labelWidth + nameWidth + 8;
  // The wider of header and table decides the width. A label of 116 and a name of 500 give 624; a
  // table 900 wide raises that to 900. Without parameters the table's width is ignored.
  if (ParamCount() > 0 && tableWidth >= m_width) m_width = tableWidth;
  m_height = m_headerHeight + tableHeight;
}

CGrFunctionCall::~CGrFunctionCall() = default;

int CGrFunctionCall::ParamCount() const { return m_call ? m_call->GetParamCount() : 0; }

std::string CGrFunctionCall::GetCalleeText(const CGrDrawInfo* info) const {
  return m_call ? FormText(m_call->GetCallee(), info) : std::string();
}

CRect CGrFunctionCall::GetLabelRect() const {
  return CRect(GetLeft() + 8, GetTop() + 3, GetLeft() + m_labelWidth, GetTop() + m_headerHeight - 3);
}

CRect CGrFunctionCall::GetNameRect() const {
  return CRect(GetLeft() + m_labelWidth + 8, GetTop() + 3, GetRight() - 8, GetTop() + m_headerHeight - 3);
}

// Uses the drawing information kept from construction, because callers such as ParamAt have none
// to pass. The figure holds it as a plain pointer, so it has to outlive the figure.
CRect CGrFunctionCall::GetValueCell(int param) {
  CRect cell;
  m_table.GetCellRect(1, param, nullptr, m_info, cell, FALSE);
  return cell;
}

// Tests the value cells only, so a point on the header or in another column answers -1.
int CGrFunctionCall::ParamAt(int x, int y) {
  for (int n = 0; n < ParamCount(); ++n)
    if (GetValueCell(n).PtInRect(CPoint(x, y))) return n;
  return -1;
}

int CGrFunctionCall::AddStatusRequests(CStatusReqContext* requests) {
  return m_call ? m_call->AddStatusRequests(requests) : 0;
}

CLObject* CGrFunctionCall::GetModelObject() const { return m_call; }

// The neighbours are known to the list that holds this figure; under another kind of parent there
// is no link.
CLObject* CGrFunctionCall::GetUpLink() const {
  const auto* list = dynamic_cast<const CGrOpList*>(GetParent());
  return list ? list->GetChildUpLink(this) : nullptr;
}

CLObject* CGrFunctionCall::GetDownLink() const {
  const auto* list = dynamic_cast<const CGrOpList*>(GetParent());
  return list ? list->GetChildDownLink(this) : nullptr;
}

// Answers the area of the active part: part 2 gives the value cell of parameter 1. With no active
// part, or one beyond the current parameters, the base class decides. The cast is needed because
// GetValueCell is not const.
BOOL CGrFunctionCall::GetRect(CRect& rect) const {
  auto* self = const_cast<CGrFunctionCall*>(this);
  if (m_activePart == 0) {
    rect = GetNameRect();
    return TRUE;
  }
  if (m_activePart >= 1 && m_activePart <= ParamCount()) {
    rect = self->GetValueCell(m_activePart - 1);
    return TRUE;
  }
  return CGrTextItem::GetRect(rect);
}

int CGrFunctionCall::GetTextIndexAt(int x, int y) { return ParamAt(x, y); }

BOOL CGrFunctionCall::IsEditablePointAt(CDC* dc, CGrDrawInfo* info, int x, int y) {
  return GetNameRect().PtInRect(CPoint(x, y)) || ParamAt(x, y) >= 0;
}

// For format 8 only a value cell accepts the drop, as in ReplaceTextAt; other formats fall onto
// the call as a whole, wherever the point is.
int CGrFunctionCall::GetConnectorKindAt(int x, int y, int format, DWORD effect) {
  if (format == 8) return ParamAt(x, y) >= 0 ? kDropText : kDropNone;
  return kDropOnto;
}

void CGrFunctionCall::DrawTextMarker(CDC* dc, CGrDrawInfo* info, int x, int y, std::vector<CRect>& rects) {
  const int n = ParamAt(x, y);
  // Away from the value cells the marker goes into the callee text.
  if (n < 0) {
    DrawMarkerSteps(dc, info, GetNameRect(), GetCalleeText(info), info->GetFont(kFontKop), x, y, rects);
    return;
  }
  CRect cell;
  m_table.GetCellRect(1, n, dc, info, cell, TRUE);
  CCallParamString* param = m_call->GetParam(n);
  DrawMarkerSteps(dc, info, cell, param ? FormText(*param, info) : std::string(), info->GetFont(kFontKop), x, y,
                  rects);
}

BOOL CGrFunctionCall::ReplaceTextAt(const std::string& text, int x, int y, IGrView* view) {
  const int param = m_call ? ParamAt(x, y) : -1;
  // A text dropped on the callee or the label changes nothing, since ParamAt finds no parameter
  // there.
  if (param < 0 || !view) return FALSE;
  return view->ReplacePartText(m_call, kCallEditParam, param, text) ? TRUE : FALSE;
}

std::unique_ptr<ITqCommand> CGrFunctionCall::BeginInPlaceEdit(int kind, IGrView* view, CDC* dc,
                                                              CGrDrawInfo* info, int x, int y) {
  if (!m_call) return nullptr;
  switch (kind) {
    case 0:
      // With x at -1 there is no point, and y carries the part number instead.
      if (x == -1) return OpenPart(y, view, info);
      if (!HitTest(x, y, FALSE)) return nullptr;
      if (GetNameRect().PtInRect(CPoint(x, y))) return OpenPart(0, view, info);
      if (const int n = ParamAt(x, y); n >= 0) return OpenPart(n + 1, view, info);
      return nullptr;
    case 1:
    case 2: {
      // Kind 1 steps forward and kind 2 back. With two parameters, going forward from part 2 gives
      // 3, which ends the walk and resets the active part to -1; the next forward step then starts
      // at the callee.
      const int part = m_activePart + (kind == 1 ? 1 : -1);
      if (part < 0 || part > ParamCount()) {
        m_activePart = -1;
        return nullptr;
      }
      return OpenPart(part, view, info);
    }
    default:
      return nullptr;
  }
}

std::unique_ptr<ITqCommand> CGrFunctionCall::BeginDefaultEdit(IGrView* view, CDC* dc, CGrDrawInfo* info,
                                                              int request) {
  if (request == 0) return nullptr;
  if (request == 1) return BeginInPlaceEdit(0, view, dc, info, -1, 0);
  // Requests count name and value of each parameter.
  if (request / 2 > ParamCount()) return nullptr;
  // The halving maps both requests of a parameter to its value: 2 and 3 open part 1, 4 and 5 open
  // part 2.
  return BeginInPlaceEdit(0, view, dc, info, -1, request / 2);
}

std::unique_ptr<ITqCommand> CGrFunctionCall::OpenPart(int part, IGrView* view, CGrDrawInfo* info) {
  // m_call is used unchecked here; BeginInPlaceEdit has already returned when there is no call.
  // Any nonzero mismatch bars editing.
  if (!view || !info || m_call->GetMismatch() != 0 || part < 0 || part > ParamCount()) return nullptr;
  DWORD style = kEditChild | kEditVisible | kEditAutoHScroll;
  CRect area;
  std::string text;
  if (part == 0) {
    area = GetNameRect();
    text = GetCalleeText(info);
  } else {
    CCallParamString* param = m_call->GetParam(part - 1);
    if (!param) return nullptr;
    area = GetValueCell(part - 1);
    text = FormText(*param, info);
    // The value can still be opened, but only to be read.
    if (param->GetDataType() == "SYSTEM") style |= kEditReadOnly;
  }
  const bool opened =
      view->BeginTextEdit(area, text, info->GetLogFont(kFontKop), style, kCallEditLimit, false, 0);
  if (!opened) return nullptr;
  // Set only after the editor has opened, so a refused part leaves the former one active.
  m_activePart = part;
  return view->CreatePartEditCommand(m_call, part == 0 ? kCallEditName : kCallEditParam,
                                     part == 0 ? 0 : part - 1);
}

void CGrFunctionCall::GetToolTipText(std::string& text, CModelDoc* doc, int x, int y) {
  text.clear();
  const int n = m_call ? ParamAt(x, y) : -1;
  CCallParamString* param = n >= 0 ? m_call->GetParam(n) : nullptr;
  // The general text serves points outside the value cells as well as absent or invalid
  // parameters.
  if (!param || !param->IsValid()) {
    text = m_info ? m_info->LoadText(kCallToolTipText) : std::string();
    return;
  }
  text = ParamValueToolTip(*this, *m_call, n, doc);
}

void CGrFunctionCall::PrepareDC(CDC* dc, CGrDrawInfo* info) {
  PrepareBodyDC(dc, info, kFontKop, IsSelected(), IsSensitive());
}

void CGrFunctionCall::DrawContent(CDC* dc, CGrDrawInfo* info) {
  if (!m_call) return;
  dc->Rectangle(GetLeft(), GetTop(), GetRight(), GetBottom());
  dc->SetTextColor(info->GetColor(kColorForeground));
  CRect label = GetLabelRect();
  dc->DrawText(m_label, &label, 0);
  // Chosen after the label is drawn, so an invalid callee does not colour the label as an error.
  dc->SetTextColor(info->GetColor(m_call->IsCalleeValid() ? kColorForeground : kColorError));
  CRect name = GetNameRect();
  dc->DrawText(GetCalleeText(info), &name, 0);
  m_table.Draw(dc, info, FALSE);
}

void CGrFunctionCall::CGrFuncCallTtp::GetCellText(int column, int row, std::string& text, BOOL& valid,
                                                  CGrDrawInfo* info) {
  // A row out of range becomes a null parameter, which ParamCellText receives like any other. The
  // flag after the column is cleared by a mismatch of 1 alone or by a missing call, whereas
  // OpenPart refuses every nonzero mismatch.
  CCallParamString* param = m_call && row >= 0 && row < m_call->GetParamCount() ? m_call->GetParam(row) : nullptr;
  ParamCellText(param, column, m_call && m_call->GetMismatch() != 1, info, text, valid);
}

void CGrFunctionCall::CGrFuncCallTtp::GetOrigin(CPoint& origin) {
  // Read from the figure at each call, so it follows a move. A figure at top 100 with a header of
  // 56 starts its table at 156.
  origin = CPoint(m_figure->GetLeft(), m_figure->GetTop() + m_figure->GetHeaderHeight());
}
