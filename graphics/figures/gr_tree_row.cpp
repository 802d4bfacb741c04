/*
 * Implements the rows of a tree view: a caption with button and icon, and below it the figures of
 * a chain or an operation list while the row is open. Layout measures the caption in pixels,
 * converts its size to logical units and lets ExpandChildren add the figures, then grows the row
 * around them. The caption rectangles stay in the pixels of that layout; drawing shifts them to
 * the row's present place and hit tests scale them to logical units. Derived constructors set
 * caption, icon and button before they call Layout. The open state belongs to the tree, keyed by
 * model object.
 */
#include "graphics/figures/gr_tree_row.h"

#include <algorithm>
#include <map>

#include "graphics/figures/gr_op_list.h"
#include "model/node.h"
#include "model/op_list.h"
#include "model/takro_net.h"
#include "platform/resources/language_resources.h"

namespace {

// Virtual keys the rows handle.
constexpr UINT kVkPageUp = 0x21;
constexpr UINT kVkPageDown = 0x22;
constexpr UINT kVkEnd = 0x23;
constexpr UINT kVkHome = 0x24;
constexpr UINT kVkLeft = 0x25;
constexpr UINT kVkRight = 0x27;
constexpr UINT kVkDown = 0x28;
constexpr UINT kVkMultiply = 0x6A;
constexpr UINT kVkAdd = 0x6B;
constexpr UINT kVkSubtract = 0x6D;

// Show modes of the view.
constexpr int kShowFirst = 1;
constexpr int kShowLast = 2;
constexpr int kShowChild = 3;

constexpr COLORREF kGrey = RGB(128, 128, 128);

// Device mapping for the caption part: pixels, origin at the device's.
void ToDevicePixels(CDC& dc) {
  dc.SetMapMode(MM_TEXT);
  dc.SetWindowOrg(0, 0);
  dc.SetViewportOrg(0, 0);
}

// The row icons from the language resources' folder, loaded once; a null
// icon when the resources have none.
const CIcon& RowIcon(int id) {
  // The map is never destroyed, so no icon is released during program exit. References handed out
  // stay valid, since a std::map does not move its entries.
  static std::map<int, CIcon>& icons = *new std::map<int, CIcon>;
  const auto found = icons.find(id);
  if (found != icons.end()) return found->second;
  // The entry is made before loading, so a missing or unreadable picture is remembered as a null
  // icon and not tried again.
  CIcon& icon = icons[id];
  const std::string path = tk::resources::AppResources().BitmapPath(static_cast<UINT>(id));
  if (!path.empty() && !icon.LoadPngFile(path)) icon = CIcon();
  return icon;
}

std::string FormatChainCaption(const std::string& format, int number) {
  // Replaces the first "%d": "N %d" with 3 gives "N 3". A format without it is used as it stands,
  // and an empty one gives just "3".
  if (format.find("%d") == std::string::npos) return format.empty() ? std::to_string(number) : format;
  std::string out = format;
  out.replace(out.find("%d"), 2, std::to_string(number));
  return out;
}

}  // namespace

// ---- CGrListItem ----------------------------------------------------------------------------

CGrListItem::CGrListItem(int x, int y, IGrTreeView* tree) : CGrContainer(x, y), m_tree(tree) {
  SetLayer(0);
  SetSize(0, 0);
  m_captionFont.lfHeight = -kCaptionFontHeight;
  m_captionFont.lfFaceName = "MS Sans Serif";
  // Registers the row while the derived class is not yet constructed, so a virtual call on it from
  // AddRow would not reach that class's overrides.
  if (m_tree != nullptr) m_tree->AddRow(this);
}

CGrListItem::~CGrListItem() = default;

bool CGrListItem::IsExpanded() const {
  const CLObject* object = GetModelObject();
  // The tree's record wins; the row's own flag counts when there is no tree or no model object.
  return m_tree != nullptr && object != nullptr ? m_tree->IsExpanded(object) : m_expandedNoView;
}

void CGrListItem::SetExpanded(bool expanded) {
  const CLObject* object = GetModelObject();
  if (m_tree != nullptr && object != nullptr) m_tree->SetExpanded(object, expanded);
  // Without a tree view the state lasts as long as the row.
  m_expandedNoView = expanded;
}

// Places the row at (x, y) and computes its size. Without a DC the header keeps its previous size,
// and the children then start at y itself.
void CGrListItem::Layout(int x, int y, CGrDrawInfo* info) {
  // A row without a button could not be closed by the user, so it is closed before its children
  // would be laid out.
  if (!HasButton()) SetExpanded(false);
  CDC* dc = info != nullptr ? info->GetDC() : nullptr;
  CPoint point(x, y);
  if (dc != nullptr) {
    CPoint device(x, y);
    CSize header;
    {
      // The guard's block ends before the header is converted: DPtoLP needs the logical mapping
      // back, not the pixel one set here.
      CDCStateGuard guard(*dc);
      // The position must be converted before ToDevicePixels, which drops the mapping it depends
      // on.
      dc->LPtoDP(&device);
      ToDevicePixels(*dc);
      const int dx = device.x;
      const int left = device.x + 4;
      const int top = device.y;
      CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
      CFont font;
      font.CreateFontIndirect(&m_captionFont);
      dc->SelectObject(&pen);
      dc->SelectObject(&font);
      dc->SelectStockObject(HOLLOW_BRUSH);
      CRect text(0, 0, 0, 0);
      dc->DrawText(m_caption, &text, DT_CALCRECT);
      text.left -= 2;
      text.top -= 2;
      text.right += 2;
      text.bottom += 1;
      // The padding has put top at -2, so a low text ends up kMinCaptionHeight + 2 high. A text of
      // h pixels above that limit gets h + 4: 2 above, 1 below and 1 more here.
      if (text.Height() <= kMinCaptionHeight)
        text.bottom = kMinCaptionHeight;
      else
        text.top -= 1;
      const int th = text.Height();
      const int tw = text.Width();
      // Button, icon and text lie side by side without gaps. For a row at pixel 10 the button
      // spans 10 to 29, the icon 29 to 51, and the caption starts at 51.
      m_buttonRect = CRect(left - 4, top, left + 15, top + th);
      m_iconRect = CRect(left + 15, top, left + 37, top + th);
      m_captionRect = CRect(left + 37, top, left + 37 + tw, top + th);
      m_captionRight = m_captionRect.right;
      m_captionHeight = th;
      header = CSize(m_captionRight - dx, th);
    }
    // Back in logical units: the caption part's size, and the point below
    // it (taken from the size, so that rounding never lets the children
    // overlap the caption).
    dc->DPtoLP(&header);
    m_headerWidth = header.cx;
    m_headerHeight = header.cy;
    point.y = y + m_headerHeight;
  }
  // Reset to the bare header before the children are added, because ExpandChildren may add to
  // these sizes.
  m_width = m_headerWidth;
  m_height = m_headerHeight;
  if (IsExpanded()) ExpandChildren(point, info);
  // The row encloses its children.
  CRect box(m_left, m_top + m_headerHeight, m_left, m_top + m_headerHeight);
  bool any = false;
  for (CGrObj* child : Children()) {
    CRect r;
    child->GetBoundingRect(r);
    // Normalized first, since a rectangle with swapped edges counts as empty and UnionRect would
    // ignore it.
    r.NormalizeRect();
    if (!any)
      box = r;
    else
      box.UnionRect(&box, &r);
    any = true;
  }
  if (any) {
    // Grows but never shrinks, as ExpandChildren may have set a larger size. A header of 200 by 20
    // at (0, 0) with children reaching to (400, 300) gives a row of 400 by 300 and a children's
    // height of 280.
    m_width = std::max<int>(m_width, box.right - m_left);
    m_height = std::max<int>(m_height, box.bottom - m_top);
    m_childrenWidth = box.Width();
  }
  m_childrenHeight = m_height - m_headerHeight;
  m_width = std::max(m_width, m_headerWidth);
  m_height = std::max<int>(m_height, m_headerHeight);
}

// Scales by the ratio of logical to pixel header size. If 82 pixels correspond to 410 units, the
// button's right edge at pixel 19 lies 95 units from m_left. The result follows m_left and m_top,
// so it holds after Offset too.
CRect CGrListItem::LogicalPart(const CRect& deviceRect) const {
  // The caption part is measured in pixels from the row's device left edge
  // (the button starts there) and scaled like the header.
  const int originX = m_buttonRect.left;
  const int originY = m_buttonRect.top;
  // At least 1, so that a row that was never measured does not cause a division by zero.
  const LONG pxW = std::max<LONG>(1, m_captionRight - originX);
  const LONG pxH = std::max<LONG>(1, m_captionHeight);
  auto sx = [&](LONG v) {
    return m_left + static_cast<int>((v - originX) * static_cast<long long>(m_headerWidth) / pxW);
  };
  auto sy = [&](LONG v) {
    return m_top + static_cast<int>((v - originY) * static_cast<long long>(m_headerHeight) / pxH);
  };
  return CRect(sx(deviceRect.left), sy(deviceRect.top), sx(deviceRect.right), sy(deviceRect.bottom));
}

// Leaves the DC in pixel mapping, so the caller must hold a CDCStateGuard. Both corners are
// converted first, while the logical mapping still applies.
CRect CGrListItem::ToRowPixels(CDC& dc) const {
  CPoint topLeft(m_left, m_top);
  CPoint bottomRight(m_left + m_width, m_top + m_height);
  dc.LPtoDP(&topLeft);
  dc.LPtoDP(&bottomRight);
  ToDevicePixels(dc);
  return CRect(topLeft, bottomRight);
}

// The button's corner is where the row stood at layout, so the difference is how far it has moved
// since. A row laid out at pixel 10 and now at -40 shifts its caption by -50, with no new layout.
CRect CGrListItem::CaptionPixels(const CRect& row) const {
  return m_captionRect + CPoint(row.left - m_buttonRect.left, row.top - m_buttonRect.top);
}

CRect CGrListItem::CaptionPart() const {
  return CRect(m_left, m_top, m_left + m_headerWidth, m_top + m_headerHeight);
}

bool CGrListItem::HitPart(const CPoint& point, int parts) const {
  if ((parts & kRowCaption) && LogicalPart(m_captionRect).PtInRect(point)) return true;
  if ((parts & kRowButton) && LogicalPart(m_buttonRect).PtInRect(point)) return true;
  if ((parts & kRowIcon) && LogicalPart(m_iconRect).PtInRect(point)) return true;
  // The whole area below the header counts, including free space between and beside the children.
  if (parts & kRowChildren) {
    const CRect children(m_left, m_top + m_headerHeight, m_left + m_width, m_top + m_height);
    if (children.PtInRect(point)) return true;
  }
  return false;
}

int CGrListItem::GetRowIndex(const CLObject* object) const {
  return m_tree != nullptr ? m_tree->IndexOfRoot(object) : -1;
}

CGrListItem* CGrListItem::GetRow(int index) const {
  return m_tree != nullptr ? m_tree->GetRow(index) : nullptr;
}

int CGrListItem::GetRowCount() const { return m_tree != nullptr ? m_tree->GetRowCount() : 0; }

void CGrListItem::SetCurrent(bool current) {
  if (current == m_current) return;
  if (m_tree != nullptr) {
    // The whole row has to be redrawn, because DrawContent fills its background differently and
    // may frame it when it is current.
    CRect frame;
    GetFrameRect(frame);
    m_tree->InvalidateLogical(frame);
  }
  m_current = current;
}

void CGrListItem::Toggle(int hint) {
  // In CGrOpListItem this reaches the override, which also drops the list figure on closing.
  SetExpanded(!IsExpanded());
  if (m_tree != nullptr) m_tree->UpdateOrInvalidate(hint);
}

// A false answer does not mean that nothing happened: End, Home and the keys that open or close a
// row act and still return false.
bool CGrListItem::OnKeyDown(UINT key) {
  if (m_tree == nullptr) return false;
  switch (key) {
    case kVkPageUp:
    case kVkPageDown:
      m_tree->ScrollPage(key == kVkPageDown);
      return true;
    case kVkEnd: {
      CGrListItem* last = GetRow(GetRowCount() - 1);
      if (last == nullptr) return false;
      // End goes to the last visible object: the last child of an open row, else the row itself.
      CLObject* target = last->IsExpanded() && last->GetLastChild() != nullptr ? last->GetLastChild()
                                                                               : last->GetModelObject();
      m_tree->ShowModelObject(target, kShowLast);
      m_tree->SelectObject(target);
      return false;
    }
    case kVkHome: {
      CGrListItem* first = GetRow(0);
      if (first == nullptr) return false;
      m_tree->ShowModelObject(first->GetModelObject(), kShowFirst);
      m_tree->SelectObject(first->GetModelObject());
      return false;
    }
    case kVkLeft:
    case kVkSubtract:
      if (IsExpanded() && GetFocusFlag()) Toggle(2);
      return false;
    case kVkRight:
      // On an open row with the focus, Right steps to the first child. A closed one falls through
      // and is opened like with the plus key.
      if (IsExpanded() && GetFocusFlag()) {
        if (CLObject* child = GetFirstChild()) {
          m_tree->ShowModelObject(child, kShowChild);
          m_tree->SelectObject(child);
        }
        return true;
      }
      [[fallthrough]];
    case kVkAdd:
    case kVkMultiply:
      if (!IsExpanded() && GetFocusFlag() && HasButton()) Toggle(2);
      return false;
    case kVkDown:
      // Down is handled here just for the step from the last child to the next row. Behind the
      // last row there is no target, yet the key counts as handled.
      if (GetLastChild() != nullptr && GetLastChild() == m_tree->GetFocusObject()) {
        const int index = GetRowIndex(GetModelObject());
        if (CGrListItem* next = GetRow(index + 1)) {
          m_tree->ShowModelObject(next->GetModelObject(), kShowLast);
          m_tree->SelectObject(next->GetModelObject());
        }
        return true;
      }
      return false;
    default:
      return false;
  }
}

CLObject* CGrListItem::GetUpLinkFor(const CGrObj* asking) const {
  const int index = GetRowIndex(GetModelObject());
  CGrListItem* previous = index > 0 ? GetRow(index - 1) : nullptr;
  if (previous == nullptr) return nullptr;
  // Going up enters an open row from below, at its last child; a closed row is reached at its
  // caption.
  if (previous->IsExpanded() && previous->GetLastChild() != nullptr) return previous->GetLastChild();
  return previous->GetModelObject();
}

CLObject* CGrListItem::GetDownLinkFor(const CGrObj* asking) const {
  const int index = GetRowIndex(GetModelObject());
  // Without the test an index of -1, for an object that is no root, would lead to row 0.
  CGrListItem* next = index >= 0 ? GetRow(index + 1) : nullptr;
  return next != nullptr ? next->GetModelObject() : nullptr;
}

void CGrListItem::GetFrameRect(CRect& rect) const {
  rect = CRect(std::max(0, m_left), std::max<int>(0, m_top), m_left + m_width, m_top + m_height);
}

BOOL CGrListItem::GetRect(CRect& rect) const {
  rect = CaptionPart();
  return FALSE;
}

void CGrListItem::Offset(int dx, int dy) {
  // Calls the CGrObj version, and the children are moved by the loop. The pixel rectangles are
  // left alone, as CaptionPixels makes up for the move.
  CGrObj::Offset(dx, dy);
  for (CGrObj* child : Children()) child->Offset(dx, dy);
}

BOOL CGrListItem::IsBackgroundAt(CDC* dc, CGrDrawInfo* info, int x, int y) {
  return m_current && !HitPart(CPoint(x, y), kRowCaption | kRowIcon | kRowButton) ? TRUE : FALSE;
}

BOOL CGrListItem::IsSelectableAt(CDC* dc, CGrDrawInfo* info, int x, int y) {
  return HitPart(CPoint(x, y), kRowCaption | kRowIcon) ? TRUE : FALSE;
}

BOOL CGrListItem::IsButtonAt(int x, int y) {
  return HasButton() && HitPart(CPoint(x, y), kRowButton) ? TRUE : FALSE;
}

void CGrListItem::SetConnector(int x, int y, BOOL show, DWORD effect, IGrView* view, int format) {
  // The marker only while the point lies in the caption part.
  const bool inCaption = CaptionPart().PtInRect(CPoint(x, y));
  // Outside the caption show becomes FALSE, so moving the pointer down into the children takes the
  // marker away.
  CGrObj::SetConnector(x, y, show && inCaption ? TRUE : FALSE, effect, view, format);
}

void CGrListItem::GetConnectorRect(CRect& rect) const {
  rect = CaptionPart();
  rect.InflateRect(1, 1);
}

void CGrListItem::DrawConnector(CDC* dc, CGrDrawInfo* info) {
  if (GetConnectorKind() == kDropNone) return;
  CDCStateGuard guard(*dc);
  // ToRowPixels switches the mapping, so what is drawn from here on is in pixels, until the guard
  // restores the DC.
  const CRect caption = CaptionPixels(ToRowPixels(*dc));
  CBrush highlight(GetSysColor(COLOR_HIGHLIGHT));
  dc->FillRect(&caption, &highlight);
  CFont font;
  font.CreateFontIndirect(&m_captionFont);
  dc->SelectObject(&font);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
  CRect text = caption;
  dc->DrawText(m_caption, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

BOOL CGrListItem::ClickAt(UINT keyFlags, int x, int y, IGrView* view) {
  if (!HasButton()) return FALSE;
  const CPoint point(x, y);
  if (!HitPart(point, kRowButton)) {
    // On icon or caption a click without key flags is left to the caller; with flags it opens or
    // closes the row like the button.
    if (keyFlags == 0 || !HitPart(point, kRowIcon | kRowCaption)) return FALSE;
    Toggle(2);
    return TRUE;
  }
  CGrListItem* current = m_tree != nullptr ? m_tree->GetCurrentRow() : nullptr;
  if (current != nullptr) {
    CLObject* object = current->GetModelObject();
    const bool selected = m_tree->IsSelected(object);
    // The click is used up by selecting the current row's object if that is not yet selected and
    // the current row is this one or a closed one. While the selection is busy the click is still
    // swallowed, and the row does not toggle.
    if ((current == this && !selected) || (current != this && !current->IsExpanded() && !selected)) {
      if (!m_tree->IsSelectionBusy()) m_tree->SelectObject(object);
      return TRUE;
    }
  }
  Toggle(0);
  return TRUE;
}

void CGrListItem::PrepareDC(CDC* dc, CGrDrawInfo* info) {
  dc->SetBkMode(TRANSPARENT);
  dc->SelectObject(info->GetBrush(m_current ? kBrushBackgroundInactive : kBrushBackground));
  dc->SelectObject(info->GetPen(kPenNormal));
}

void CGrListItem::DrawContent(CDC* dc, CGrDrawInfo* info) {
  CDCStateGuard guard(*dc);
  CPen black(PS_SOLID, 1, RGB(0, 0, 0));
  CPen grey(PS_SOLID, 1, kGrey);
  CFont font;
  font.CreateFontIndirect(&m_captionFont);
  CBrush* fill = info->GetBrush(m_current ? kBrushBackgroundInactive : kBrushBackground);
  // Everything below is in pixels, because ToRowPixels has replaced the mapping.
  const CRect whole = ToRowPixels(*dc);
  dc->SelectObject(&black);
  if (m_current) dc->FillRect(&whole, fill);
  // The caption rectangles from the device position.
  const CRect caption = CaptionPixels(whole);
  const int x = whole.left;
  const int y = whole.top;
  const int th = m_captionHeight;
  // Centres the button's box of 9 pixels: with a caption height of 17 it starts 4 below the top,
  // and its middle line r lies 8 below.
  const int ym = y + (th - 9) / 2;
  const int r = ym + 4;
  if (HasButton()) {
    CBrush frame(kGrey);
    const CRect box(x + 4, ym, x + 13, ym + 9);
    dc->FrameRect(&box, &frame);
    dc->MoveTo(x + 6, r);
    dc->LineTo(x + 11, r);
    // The upright stroke turns the minus of an open row into a plus. LineTo leaves out its end
    // point, so both strokes are five pixels long and cross at (x + 8, r).
    if (!IsExpanded()) {
      dc->MoveTo(x + 8, ym + 2);
      dc->LineTo(x + 8, ym + 7);
    }
  }
  dc->SelectObject(&grey);
  // The connecting line begins right of the button's box, or at the box's left edge when there is
  // no button.
  dc->MoveTo(HasButton() ? x + 14 : x + 4, r);
  dc->LineTo(x + 19, r);
  // The icon's background (the icon itself comes from the resources).
  CBrush* iconBrush = fill;
  const CLObject* object = GetModelObject();
  if (info->GetOnlineDisplay() && object != nullptr) {
    // State 0 shows as an error before the value is looked at; a nonzero state with value 0 keeps
    // the row's normal background.
    if (object->GetOnlineState() == 0)
      iconBrush = info->GetBrush(kBrushError);
    else if (object->GetOnlineValue() != 0)
      iconBrush = info->GetBrush(kBrushActive);
  }
  const CRect iconBox(x + 19, y + (th - 16) / 2, x + 35, y + (th - 16) / 2 + 16);
  dc->FillRect(&iconBox, iconBrush);
  if (const CIcon& icon = RowIcon(m_icon); !icon.IsNull())
    dc->DrawIconEx(iconBox.left, iconBox.top, icon, 16, 16, iconBrush, DI_NORMAL);
  if (HasMarker(info)) {
    dc->SelectObject(&black);
    dc->SelectObject(info->GetBrush(kBrushSyncPoints));
    // Covers the lower right corner of the 16-pixel icon, so it has to be drawn after it.
    dc->Rectangle(iconBox.left + 9, iconBox.top + 9, iconBox.left + 16, iconBox.top + 16);
  }
  dc->SelectObject(&font);
  dc->SelectStockObject(HOLLOW_BRUSH);
  dc->SetTextColor(info->GetColor(kColorForeground));
  CRect text = caption;
  dc->DrawText(m_caption, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (m_current) {
    // Framed even when no child is fully visible.
    bool childVisible = false;
    for (CGrObj* child : Children()) {
      CRect box;
      child->GetBoundingRect(box);
      CRect inter;
      // The intersection equals the child's box only if the child lies wholly inside the drawn
      // area. The frame is then left to EndChildDraw, which draws it over the children.
      if (inter.IntersectRect(&box, &info->GetDrawRect()) && inter == box) childVisible = true;
    }
    if (!childVisible) {
      dc->SelectObject(&black);
      dc->SelectStockObject(HOLLOW_BRUSH);
      dc->Rectangle(&whole);
    }
  }
}

void CGrListItem::DrawSelectionFrame(CDC* dc, CGrDrawInfo* info) {
  // Redraws the caption for the focused row. In an active view a selected row gets the highlight
  // colours; in an inactive one the band is a pixel lower at top and bottom and uses a muted
  // colour. A focused but unselected row keeps the normal background.
  if (!GetFocusFlag()) return;
  CDCStateGuard guard(*dc);
  CRect caption = CaptionPixels(ToRowPixels(*dc));
  CFont font;
  font.CreateFontIndirect(&m_captionFont);
  dc->SelectObject(&font);
  dc->SelectStockObject(HOLLOW_BRUSH);
  COLORREF back;
  COLORREF textColor = info->GetColor(kColorForeground);
  if (IsSelected() && info->IsActive()) {
    back = GetSysColor(COLOR_HIGHLIGHT);
    textColor = GetSysColor(COLOR_HIGHLIGHTTEXT);
  } else {
    caption.DeflateRect(0, 1);
    back = IsSelected() ? GetSysColor(COLOR_INACTIVECAPTIONTEXT) : info->GetColor(kColorBackground);
  }
  CBrush brush(back);
  dc->FillRect(&caption, &brush);
  dc->SetBkColor(back);
  dc->SetTextColor(textColor);
  CRect text = caption;
  dc->DrawText(m_caption, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (info->IsActive()) dc->DrawFocusRect(&caption);
}

bool CGrListItem::BeginChildDraw(CGrObj* child, CDC* dc, CGrDrawInfo* info) {
  return CGrContainer::BeginChildDraw(child, dc, info);
}

bool CGrListItem::EndChildDraw(CGrObj* child, CDC* dc, CGrDrawInfo* info) {
  // When the base class answers true, the frame is skipped and the answer passed on.
  if (CGrContainer::EndChildDraw(child, dc, info)) return true;
  if (m_current) {
    // The frame of the current row stays on top of its children.
    CDCStateGuard guard(*dc);
    const CRect whole = ToRowPixels(*dc);
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    dc->SelectObject(&black);
    dc->SelectStockObject(HOLLOW_BRUSH);
    dc->Rectangle(&whole);
  }
  return false;
}

// ---- CGrNetListItem ---------------------------------------------------------------------------

CGrNetListItem::CGrNetListItem(CTqNetwork* chain, int x, int y, CGrDrawInfo* info, IGrTreeView* tree)
    : CGrListItem(x, y, tree), m_chain(chain), m_index(chain != nullptr ? chain->GetIndex() : -1) {
  m_icon = kIconChain;
  m_hasButton = true;
  const std::string format = info != nullptr ? info->Text(kCaptionText, "") : std::string();
  // Indexes count from 0 and captions from 1, so the chain with index 0 is shown as 1.
  m_caption = FormatChainCaption(format, m_index + 1);
  // Called here and not in the base constructor, because ExpandChildren and the other overrides of
  // this class are not reachable before this point.
  Layout(x, y, info);
}

CLObject* CGrNetListItem::GetModelObject() const { return m_chain; }

bool CGrNetListItem::Contains(const CLObject* object) const {
  if (object == nullptr || m_chain == nullptr) return false;
  if (object == m_chain) return true;
  const int type = object->GetType();
  // Guards the cast below: objects outside this range of types are no nodes and must not be
  // treated as CNode.
  if (type < kTypeStep || type > kTypeChainEnd) return false;
  CTakroNet* chain = m_chain->GetChain();
  return chain != nullptr &&
         chain->Contains(chain->GetHead(), const_cast<CNode*>(static_cast<const CNode*>(object))) != FALSE;
}

CLObject* CGrNetListItem::GetFirstChild() const {
  CTakroNet* chain = m_chain != nullptr ? m_chain->GetChain() : nullptr;
  return chain != nullptr ? chain->GetHead() : nullptr;
}

CLObject* CGrNetListItem::GetLastChild() const {
  CTakroNet* chain = m_chain != nullptr ? m_chain->GetChain() : nullptr;
  return chain != nullptr ? chain->GetTail() : nullptr;
}

bool CGrNetListItem::HasMarker(const CGrDrawInfo* info) const {
  return info != nullptr && info->GetOnlineDisplay() && m_chain != nullptr && m_chain->m_syncPoints != 0;
}

void CGrNetListItem::ExpandChildren(CPoint& point, CGrDrawInfo* info) {
  if (m_tree == nullptr || m_chain == nullptr) return;
  std::vector<CGrObj*> figures;
  CSize size(0, 0);
  // If the tree cannot lay out the chain, the row stays as high as its header.
  if (!m_tree->LayOutChain(m_chain, point, figures, size)) return;
  for (CGrObj* figure : figures) AddChild(figure);
  m_width = std::max<int>(m_width, size.cx);
  // m_height holds just the header here, so the sum is header plus chain. Layout afterwards raises
  // it further if a figure reaches lower.
  m_height += size.cy;
  point.y = m_top + m_height;
}

bool CGrNetListItem::IsOwnFigure(const CGrObj* figure) const {
  return figure != nullptr && figure->GetModelObject() != nullptr && Contains(figure->GetModelObject());
}

CLObject* CGrNetListItem::GetUpLinkFor(const CGrObj* asking) const {
  // A figure of the chain is led to the chain's own row, not to the row before it.
  if (IsOwnFigure(asking)) return m_chain;
  return CGrListItem::GetUpLinkFor(asking);
}

CLObject* CGrNetListItem::GetDownLinkFor(const CGrObj* asking) const {
  if (IsOwnFigure(asking)) {
    // The figure's own successor comes first; behind the last one the next row follows. The base
    // version is called on purpose, since this override reads a null asker as the row itself and
    // would lead back to the first child.
    if (CLObject* own = asking->GetDownLink()) return own;
    return CGrListItem::GetDownLinkFor(nullptr);
  }
  if (asking == nullptr && IsExpanded() && GetFirstChild() != nullptr) return GetFirstChild();
  return CGrListItem::GetDownLinkFor(asking);
}

// ---- CGrOpListItem ----------------------------------------------------------------------------

CGrOpListItem::CGrOpListItem(COpList* list, int x, int y, CGrDrawInfo* info, IGrTreeView* tree,
                             CGrOpList::ConditionFigureMaker conditions)
    : CGrListItem(x, y, tree), m_list(list), m_conditions(std::move(conditions)) {
  const bool entries = list != nullptr && list->GetCount() > 0;
  m_icon = entries ? kIconList : kIconEmptyList;
  // Without a maker of condition figures a list that holds a condition
  // does not open.
  bool holdsCondition = false;
  // An entry of a type other than kTypeCall counts as a condition. With a null or empty list the
  // loop does not run.
  for (int i = 0; entries && i < list->GetCount(); ++i)
    if (CLObject* entry = list->GetAt(i); entry != nullptr && entry->GetType() != kTypeCall)
      holdsCondition = true;
  // Without a button the row cannot open, as Layout and SetExpanded both close it.
  m_hasButton = entries && (!holdsCondition || m_conditions != nullptr);
  const bool atEnd = list != nullptr && list->IsAtEnd();
  if (info != nullptr)
    m_caption = atEnd ? info->Text(kPostText, "Nachbearbeitung") : info->Text(kPreText, "Vorbearbeitung");
  else
    m_caption = atEnd ? "Nachbearbeitung" : "Vorbearbeitung";
  // Must stay last: an open row builds its list figure in here and needs m_conditions and the
  // button flag.
  Layout(x, y, info);
}

CGrOpListItem::~CGrOpListItem() = default;

CLObject* CGrOpListItem::GetModelObject() const { return m_list; }

bool CGrOpListItem::Contains(const CLObject* object) const {
  if (object == nullptr || m_list == nullptr) return false;
  int index = 0;
  return object == m_list || m_list->Find(object, index) != FALSE;
}

CLObject* CGrOpListItem::GetFirstChild() const { return m_list != nullptr ? m_list->GetAt(0) : nullptr; }

CLObject* CGrOpListItem::GetLastChild() const {
  return m_list != nullptr ? m_list->GetAt(m_list->GetCount() - 1) : nullptr;
}

void CGrOpListItem::SetExpanded(bool expanded) {
  // A list without entries always collapses; collapsing forgets the figure.
  if (!HasButton()) expanded = false;
  CGrListItem::SetExpanded(expanded);
  // Releases the list figure; it is built anew when the row is next laid out open.
  if (!expanded) m_listFigure.reset();
}

void CGrOpListItem::ExpandChildren(CPoint& point, CGrDrawInfo* info) {
  if (m_list == nullptr) return;
  m_listFigure = std::make_unique<CGrOpList>(m_list, point.x, point.y, info, FALSE, m_conditions);
  // m_listFigure stays the owner and the container receives a plain pointer, so the figure must
  // live as long as it is listed as a child.
  AddChild(m_listFigure.get());
  point.y = m_listFigure->GetBottom();
}

CLObject* CGrOpListItem::GetUpLinkFor(const CGrObj* asking) const {
  int index = 0;
  if (asking != nullptr && m_list != nullptr && m_list->Find(asking->GetModelObject(), index)) {
    // From entry 2 the way up leads to entry 1, and from entry 0 to the list's own row.
    return index > 0 ? m_list->GetAt(index - 1) : m_list;
  }
  return CGrListItem::GetUpLinkFor(asking);
}

CLObject* CGrOpListItem::GetDownLinkFor(const CGrObj* asking) const {
  int index = 0;
  if (asking != nullptr && m_list != nullptr && m_list->Find(asking->GetModelObject(), index)) {
    if (index + 1 < m_list->GetCount()) return m_list->GetAt(index + 1);
    // Behind the last entry comes the next row. Calling the base version avoids the test below,
    // which would return to the first entry.
    return CGrListItem::GetDownLinkFor(nullptr);
  }
  if (asking == nullptr && IsExpanded() && GetFirstChild() != nullptr) return GetFirstChild();
  return CGrListItem::GetDownLinkFor(asking);
}

int CGrOpListItem::GetConnectorKindAt(int x, int y, int format, DWORD effect) {
  const CRect row(m_left, m_top, m_left + m_width, m_top + m_height);
  // The whole row accepts the drop, children included, though SetConnector shows the marker just
  // over the caption.
  return row.PtInRect(CPoint(x, y)) ? kDropText : kDropNone;
}
