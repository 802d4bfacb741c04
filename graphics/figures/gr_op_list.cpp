/*
 * Lays out the entries of one instruction list as a column of figures and works out the list's own
 * size from them. The constructor does all measuring and stacking; drawing, arrow-key navigation
 * and drop handling later read the vector of figures it filled. A hit test for a drop also stores
 * a marker line in the object, and the connector methods draw from that stored line, so they
 * depend on the hit test having run first.
 */
#include "graphics/figures/gr_op_list.h"

#include <algorithm>
#include <climits>

#include "graphics/figures/gr_function_call.h"
#include "model/block.h"
#include "model/function_call.h"
#include "model/op_list.h"
#include "platform/base/not_built.h"

namespace {

constexpr int kInset = 20;
constexpr int kGap = 20;
constexpr int kMinWidth = 1600;
constexpr int kMinHeight = 250;
constexpr unsigned kPreTitle = 50007;
constexpr unsigned kPostTitle = 50008;

// Measures with the font currently selected in the DC, so the caller selects its font first.
// DT_CALCRECT makes DrawText grow the rectangle instead of drawing.
CSize TextSize(CDC* dc, const std::string& text) {
  CRect r(0, 0, 0, 0);
  dc->DrawText(text, &r, DT_CALCRECT | DT_SINGLELINE);
  return CSize(r.Width(), r.Height());
}

}  // namespace

// Without drawing information or a DC the number width and title height stay 0, and the entries
// are still stacked, just without room for numbers or title.
CGrOpList::CGrOpList(COpList* list, int x, int y, CGrDrawInfo* info, BOOL frame, ConditionFigureMaker conditions)
    : CGrContainer(x, y), m_list(list), m_frame(frame) {
  SetLayer(1);
  CDC* dc = info ? info->GetDC() : nullptr;
  const int count = m_list ? m_list->GetCount() : 0;
  const int innerX = x + kInset, innerY = y + kInset;
  int minWidth = 0;
  if (dc) {
    CDCStateGuard keep(*dc);
    dc->SelectObject(info->GetFont(kFontKop));
    const CSize number = TextSize(dc, std::to_string(count));
    // The column is sized for the total count. The numbers drawn run from 1 up to at most that
    // count, so none has more digits.
    m_numberWidth = number.cx + 8;
    if (m_frame) {
      const bool atEnd = m_list && m_list->IsAtEnd();
      m_title = info->Text(atEnd ? kPostTitle : kPreTitle, atEnd ? "Nachbearbeitung" : "Vorbearbeitung");
      const CSize title = TextSize(dc, m_title);
      m_titleHeight = title.cy + 10;
      minWidth = m_numberWidth + title.cx + 4 + innerX;
    } else {
      minWidth = number.cx + 12;
    }
  }
  int top = innerY + m_titleHeight;
  int right = x, bottom = y;
  for (int i = 0; i < count; ++i) {
    CLObject* entry = m_list->GetAt(i);
    // A null entry, like one whose maker returns no figure, takes neither space nor a number.
    // Positions in m_operations can therefore differ from indices in the model list.
    if (!entry) continue;
    std::unique_ptr<CGrObj> figure;
    if (entry->GetType() == kTypeCall) {
      figure = std::make_unique<CGrFunctionCall>(static_cast<CFunctionCall*>(entry), innerX + m_numberWidth, top, info);
      // A call figure sits 40 further right and 20 lower than a condition would at the same place.
      // With x = y = 0 and no DC, a first call is made at (20, 20) and then shifted by (40, 20).
      figure->Offset(40, 20);
    } else if (conditions) {
      figure = conditions(entry, innerX + m_numberWidth, top, info);
    } else {
      NotBuilt("the condition figures of a permanent list");
    }
    if (!figure) continue;
    AddChild(figure.get());
    m_operations.push_back(figure.get());
    right = std::max(right, figure->GetRight());
    bottom = std::max(bottom, figure->GetBottom());
    // Read after the shift above, so the next entry clears the figure's final position.
    top = figure->GetBottom() + kGap;
    // Moved last because the lines above still use the pointer. Moving the unique_ptr leaves the
    // figure at its address, so the raw pointers already stored stay valid.
    m_owned.push_back(std::move(figure));
  }
  // The minimum applies before the inset is added. An empty list gets a height of 250 + 20 = 270,
  // and content 900 wide still gives at least 1600 + 20 = 1620.
  m_width = std::max({right - x, kMinWidth, minWidth}) + kInset;
  m_height = std::max(bottom - y, kMinHeight) + kInset;
}

CGrOpList::~CGrOpList() = default;

CLObject* CGrOpList::GetModelObject() const { return m_list; }

CLObject* CGrOpList::LeadOnUp() const {
  // From the begin of the list after the chains to the list before them.
  if (m_list && m_list->IsAtEnd() && m_list->GetBlock()) return m_list->GetBlock()->GetPermanentList(TRUE);
  return nullptr;
}

// Counterpart of LeadOnUp: the list before the chains leads to the one after them, and the latter
// leads nowhere further down.
CLObject* CGrOpList::LeadOnDown() const {
  if (m_list && !m_list->IsAtEnd() && m_list->GetBlock()) return m_list->GetBlock()->GetPermanentList(FALSE);
  return nullptr;
}

// Inside a parent container the parent's answer is final, even when it is null; the list's own
// lead is used only at top level.
CLObject* CGrOpList::GetUpLink() const {
  if (CGrContainer* parent = GetParent()) return parent->GetUpLink();
  return LeadOnUp();
}

CLObject* CGrOpList::GetDownLink() const {
  if (CGrContainer* parent = GetParent()) return parent->GetDownLink();
  return LeadOnDown();
}

// Neighbours come from the order of the figures, not from the model list. A figure that is not an
// operation of this list gets null.
CLObject* CGrOpList::GetChildUpLink(const CGrObj* child) const {
  const auto it = std::find(m_operations.begin(), m_operations.end(), child);
  if (it == m_operations.end()) return nullptr;
  if (it != m_operations.begin()) return (*(it - 1))->GetModelObject();
  return GetUpLink();
}

CLObject* CGrOpList::GetChildDownLink(const CGrObj* child) const {
  const auto it = std::find(m_operations.begin(), m_operations.end(), child);
  if (it == m_operations.end()) return nullptr;
  if (it + 1 != m_operations.end()) return (*(it + 1))->GetModelObject();
  return GetDownLink();
}

// Besides answering, this stores the marker line that the connector methods use. Format and effect
// play no part in the answer.
int CGrOpList::GetConnectorKindAt(int x, int y, int format, DWORD effect) {
  std::vector<CRect> rects;
  GetHitRects(rects);
  bool inside = false;
  for (CRect r : rects) {
    // PtInRect fails for a rectangle whose edges are swapped, so the copy is normalized first.
    r.NormalizeRect();
    if (r.PtInRect(CPoint(x, y))) inside = true;
  }
  if (!inside) return kDropNone;
  // The nearest operation above the point (by its bottom) and below it (by its top).
  const CGrObj* above = nullptr;
  const CGrObj* below = nullptr;
  // An operation that spans the point's height counts as neither above nor below. With operations
  // at 100-200 and 240-300, y = 150 finds only the second as below, and the marker goes to 240 -
  // 15 = 225; y = 230 finds both, and the marker goes to the middle of the gap, 220.
  for (const CGrObj* op : m_operations) {
    if (op->GetBottom() <= y && (!above || op->GetBottom() > above->GetBottom())) above = op;
    if (op->GetTop() >= y && (!below || op->GetTop() < below->GetTop())) below = op;
  }
  int markerY = GetTop() + GetHeight() / 2;
  if (above && below) {
    markerY = above->GetBottom() + (below->GetTop() - above->GetBottom()) / 2;
  } else if (above) {
    markerY = above->GetBottom() + 5;
  } else if (below) {
    markerY = below->GetTop() - 15;
  }
  // The extreme start values let the first neighbour set both ends. With no neighbour they would
  // remain, so the figure's own edges replace them below.
  int left = INT_MAX, right = INT_MIN;
  for (const CGrObj* op : {above, below}) {
    if (!op) continue;
    left = std::min(left, op->GetLeft());
    right = std::max(right, op->GetRight());
  }
  if (!above && !below) {
    left = GetLeft();
    right = GetRight();
  }
  m_marker = CPoint(left, markerY);
  m_markerRight = right;
  return kDropText;
}

CPoint CGrOpList::GetConnectorLeftPoint() const {
  return GetConnectorKind() == kDropText ? m_marker : CGrContainer::GetConnectorLeftPoint();
}

CPoint CGrOpList::GetConnectorRightPoint() const {
  return GetConnectorKind() == kDropText ? CPoint(m_markerRight, m_marker.y) : CGrContainer::GetConnectorRightPoint();
}

void CGrOpList::DrawConnector(CDC* dc, CGrDrawInfo* info) {
  if (GetConnectorKind() == kDropText) {
    CPen* old = dc->SelectObject(info->GetPen(kPenDropTarget));
    dc->MoveTo(m_marker.x, m_marker.y);
    dc->LineTo(m_markerRight, m_marker.y);
    dc->SelectObject(old);
  }
  CGrContainer::DrawConnector(dc, info);
}

// The marker is held in absolute coordinates and must move with the figure. Both ends share one y,
// so the right end needs only dx.
void CGrOpList::Offset(int dx, int dy) {
  CGrContainer::Offset(dx, dy);
  m_marker.Offset(dx, dy);
  m_markerRight += dx;
}

void CGrOpList::DrawFocusFrame(CDC* dc, CGrDrawInfo* info, const CRect& rect) {
  if (m_frame) CGrContainer::DrawFocusFrame(dc, info, rect);
}

void CGrOpList::DrawSelectionFrame(CDC* dc, CGrDrawInfo* info) {
  if (m_frame) CGrContainer::DrawSelectionFrame(dc, info);
}

void CGrOpList::PrepareDC(CDC* dc, CGrDrawInfo* info) { dc->SetBkMode(TRANSPARENT); }

void CGrOpList::DrawContent(CDC* dc, CGrDrawInfo* info) {
  dc->SelectObject(info->GetPen(kPenNormal));
  // The null brush keeps the frame rectangle from filling the area it surrounds.
  dc->SelectStockObject(NULL_BRUSH);
  dc->SelectObject(info->GetFont(kFontKop));
  dc->SetTextColor(info->GetColor(kColorForeground));
  if (m_frame) {
    dc->Rectangle(GetLeft(), GetTop(), GetRight(), GetBottom());
    CRect title(GetLeft() + m_numberWidth, GetTop(), GetLeft() + m_numberWidth + GetWidth(),
                GetTop() + m_titleHeight);
    dc->DrawText(m_title, &title, 0);
  }
  int number = 0;
  for (const CGrObj* op : m_operations) {
    // Counted before the mark is tested, so skipped operations keep their number: with the second
    // of three unmarked, 1 and 3 are printed.
    ++number;
    if (!op->IsMarked()) continue;
    CRect cell(GetLeft() + 4, op->GetTop(), GetLeft() + m_numberWidth, op->GetBottom());
    dc->DrawText(std::to_string(number), &cell, DT_RIGHT);
  }
}
