/*
 * Puts list box, report list and tree classes with a Win32-style interface on top of toolkit
 * controls. Create makes the control, attaches it to the object and binds its events; after that,
 * calls go down to the control and its events go up to the parent window as messages. The list box
 * and the tree keep their items in the control, while the report list keeps its rows in rows_ and
 * the control asks for text when it needs it. Changes to rows_ and to the control's row count
 * therefore have to happen in a fixed order.
 */
#include "platform/ui/lists.h"

#include <cairo.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/imaglist.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/timer.h>
#include <wx/treectrl.h>
#include <wx/wx.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/draw/gdi_objects.h"
#include "platform/ui/wx_access.h"

namespace {

using tk::ui::TopLeftOf;
using tk::ui::Utf8Of;
wxSize SizeOf(const CRect& r) { return wxSize(r.Width(), r.Height()); }
// Strings are UTF-8 on the callers' side of these classes. Bytes that are not valid UTF-8 come out
// as an empty string.
wxString wx(const std::string& s) { return wxString::FromUTF8(s); }

// Sends a notification record to the control's parent; answers its result.
LRESULT notifyParent(CWnd* control, NMHDR& hdr, UINT code) {
  hdr.hwndFrom = control->m_hWnd;
  hdr.idFrom = control->GetDlgCtrlID();
  hdr.code = code;
  CWnd* parent = control->GetParent();
  // The record lives on the caller's stack, so it is sent and not posted: its address holds only
  // until the parent returns. Without a parent the result is 0, which the tree's event handlers
  // take as no objection.
  return parent != nullptr ? parent->SendMessage(WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr)) : 0;
}

// The toolkit's report list in its virtual form: the rows are the list
// control's, looked up by its handle when the toolkit shows or searches one.
class RowList final : public wxListCtrl {
 public:
  // The virtual style is forced here whatever the caller passes, because the control stores no row
  // text of its own: it knows a row count, set with SetItemCount, and calls OnGetItemText for the
  // rest.
  RowList(wxWindow* parent, const wxPoint& at, const wxSize& size, long style)
      : wxListCtrl(parent, wxID_ANY, at, size, style | wxLC_VIRTUAL) {}
  void SetOwner(HWND owner) { owner_ = owner; }
  wxString OnGetItemText(long item, long column) const override {
    // The lookup goes through the handle each time instead of a kept pointer, so a handle that no
    // longer leads to a CListCtrl gives empty cells.
    const auto* list = dynamic_cast<const CListCtrl*>(CWnd::FromHandle(owner_));
    return list != nullptr ? wx(list->GetItemText(static_cast<int>(item), static_cast<int>(column))) : wxString();
  }
  // Rows show no images (the header may have some).
  int OnGetItemImage(long) const override { return -1; }
  int OnGetItemColumnImage(long, long) const override { return -1; }

 private:
  HWND owner_ = 0;
};

}  // namespace

// ---- CListBox ------------------------------------------------------------------------------

wxListBox* CListBox::Box() const { return static_cast<wxListBox*>(tk::ui::WxOf(this)); }

BOOL CListBox::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  // An object holds one control at a time: a second Create fails while the first control is
  // attached, as does one whose parent has no toolkit window yet.
  if (tk::ui::WxOf(this) != nullptr || parent == nullptr || tk::ui::WxOf(parent) == nullptr) return FALSE;
  long wxStyle = (style & LBS_EXTENDEDSEL) ? wxLB_EXTENDED : wxLB_SINGLE;
  if (style & LBS_SORT) wxStyle |= wxLB_SORT;
  auto* box = new wxListBox(tk::ui::WxOf(parent), wxID_ANY, TopLeftOf(rect), SizeOf(rect), 0, nullptr,
                            wxStyle);  // owned by its parent
  tk::ui::WxAccess::Attach(*this, box, id, style | WS_CHILD);
  if (!(style & WS_VISIBLE)) box->Hide();
  // Without LBS_NOTIFY nothing is bound and the parent hears nothing of selections. The handlers
  // keep the this pointer, so the object must stay at its address while they are bound.
  if (style & LBS_NOTIFY) {
    auto notify = [this](UINT code) {
      if (CWnd* p = GetParent(); p != nullptr)
        p->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<int>(GetDlgCtrlID()), static_cast<int>(code)), m_hWnd);
    };
    tk::ui::EventsOf(this)->Bind(wxEVT_LISTBOX, [notify](wxCommandEvent&) { notify(LBN_SELCHANGE); });
    tk::ui::EventsOf(this)->Bind(wxEVT_LISTBOX_DCLICK, [notify](wxCommandEvent&) { notify(LBN_DBLCLK); });
  }
  return TRUE;
}

int CListBox::AddString(const std::string& text) {
  if (Box() == nullptr) return LB_ERR;
  // In a box made with LBS_SORT the new row lands at its sorted place, so callers must use the
  // returned index and not assume the last one.
  return Box()->Append(wx(text));
}

int CListBox::InsertString(int index, const std::string& text) {
  // An index equal to the count is valid and appends, as does a negative one. With 3 rows, 3 and
  // -1 both insert at 3, while 4 answers LB_ERR.
  if (Box() == nullptr || index > GetCount()) return LB_ERR;
  if (index < 0) index = GetCount();
  return Box()->Insert(wx(text), static_cast<unsigned>(index));
}

int CListBox::DeleteString(int index) {
  if (Box() == nullptr || index < 0 || index >= GetCount()) return LB_ERR;
  Box()->Delete(static_cast<unsigned>(index));
  // Success answers the number of rows left, so deleting the last remaining row answers 0, which
  // is not an error.
  return GetCount();
}

void CListBox::ResetContent() {
  if (Box() != nullptr) Box()->Clear();
}

int CListBox::GetCount() const { return Box() != nullptr ? static_cast<int>(Box()->GetCount()) : 0; }

int CListBox::GetCurSel() const {
  if (Box() == nullptr) return LB_ERR;
  const int sel = Box()->GetSelection();
  return sel == wxNOT_FOUND ? LB_ERR : sel;
}

int CListBox::SetCurSel(int index) {
  if (Box() == nullptr) return LB_ERR;
  // An index out of range clears the selection, but only -1 counts as asking for that. With 3
  // rows, -1 answers 0, 3 clears and answers LB_ERR, and 2 selects and answers 2. The toolkit
  // sends no selection event for changes made by code, so the parent gets no LBN_SELCHANGE.
  if (index < 0 || index >= GetCount()) {
    Box()->SetSelection(wxNOT_FOUND);
    return index == -1 ? 0 : LB_ERR;
  }
  Box()->SetSelection(index);
  return index;
}

int CListBox::GetText(int index, std::string& text) const {
  if (Box() == nullptr || index < 0 || index >= GetCount()) return LB_ERR;
  text = Utf8Of(Box()->GetString(static_cast<unsigned>(index)));
  // The length is in UTF-8 bytes, not characters: a one-letter text such as "é" answers 2. On
  // LB_ERR the caller's string is left as it was.
  return static_cast<int>(text.size());
}

std::string CListBox::GetText(int index) const {
  std::string t;
  // The error result is dropped: a bad index and an empty row both give an empty string. Callers
  // that must tell them apart use the other overload.
  GetText(index, t);
  return t;
}

int CListBox::FindStringExact(int startAfter, const std::string& text) const {
  const int n = GetCount();
  const wxString want = wx(text);
  for (int k = 1; k <= n; ++k) {
    // The search starts behind startAfter and wraps, testing that row last. With 4 rows and
    // startAfter 2 the order is 3, 0, 1, 2; with -1 it is 0, 1, 2, 3. An empty or missing box has
    // n = 0, so the loop, with its division by n and its use of Box(), is not entered. Case is
    // ignored.
    const int i = ((startAfter < 0 ? -1 : startAfter) + k) % n;
    if (Box()->GetString(static_cast<unsigned>(i)).IsSameAs(want, false)) return i;
  }
  return LB_ERR;
}

int CListBox::SetItemData(int index, DWORD_PTR data) {
  if (Box() == nullptr || index < 0 || index >= GetCount()) return LB_ERR;
  // The number travels as an untyped client pointer, which the toolkit neither follows nor frees.
  // When it stands for an object, the caller still owns that object.
  Box()->SetClientData(static_cast<unsigned>(index), reinterpret_cast<void*>(data));
  return 0;
}

DWORD_PTR CListBox::GetItemData(int index) const {
  if (Box() == nullptr || index < 0 || index >= GetCount()) return 0;
  return reinterpret_cast<DWORD_PTR>(Box()->GetClientData(static_cast<unsigned>(index)));
}

int CListBox::SetSel(int index, BOOL select) {
  if (Box() == nullptr || index < -1 || index >= GetCount()) return LB_ERR;
  // Here -1 means every row, unlike in SetCurSel, where it clears the selection. The range test
  // above lets it through for this reason.
  if (index == -1) {
    for (int i = 0; i < GetCount(); ++i) Box()->SetSelection(i, select != FALSE);
    return 0;
  }
  Box()->SetSelection(index, select != FALSE);
  return 0;
}

BOOL CListBox::GetSel(int index) const {
  return Box() != nullptr && index >= 0 && index < GetCount() && Box()->IsSelected(index) ? TRUE : FALSE;
}

void CListBox::SetCaretIndex(int index) {
  // Works by scrolling the row into view; the selection stays as it is, and an index out of range
  // is ignored.
  if (Box() != nullptr && index >= 0 && index < GetCount()) Box()->EnsureVisible(index);
}

int CListBox::ItemFromPoint(CPoint point) const {
  if (Box() == nullptr) return -1;
  const int item = Box()->HitTest(wxPoint(point.x, point.y));
  return item == wxNOT_FOUND ? -1 : item;
}

LRESULT CListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The cast goes through the signed INT_PTR so that a -1 sent as wParam arrives as -1 and keeps
  // its special meaning in SetCurSel, InsertString and FindStringExact.
  const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
  const char* text = reinterpret_cast<const char*>(lParam);
  switch (message) {
    case LB_ADDSTRING: return text != nullptr ? AddString(text) : LB_ERR;
    case LB_INSERTSTRING: return text != nullptr ? InsertString(index, text) : LB_ERR;
    case LB_DELETESTRING: return DeleteString(index);
    case LB_RESETCONTENT: ResetContent(); return 0;
    case LB_SETCURSEL: return SetCurSel(index);
    case LB_GETCURSEL: return GetCurSel();
    case LB_GETCOUNT: return GetCount();
    // The length leaves out the closing zero, so a caller has to add one byte when it sizes the
    // buffer for LB_GETTEXT.
    case LB_GETTEXTLEN: {
      std::string t;
      return GetText(index, t);
    }
    case LB_GETTEXT: {  // the caller's buffer holds LB_GETTEXTLEN + 1 bytes
      std::string t;
      const int n = GetText(index, t);
      // Copies one byte more than the text length, so the closing zero goes along: "abc" writes 4
      // bytes and answers 3. On an error the buffer is not touched.
      if (n != LB_ERR && lParam != 0) std::copy(t.c_str(), t.c_str() + t.size() + 1, reinterpret_cast<char*>(lParam));
      return n;
    }
    case LB_SETITEMDATA: return SetItemData(index, static_cast<DWORD_PTR>(lParam));
    // GetItemData answers 0 both for a bad index and for a row whose number is 0. The range is
    // tested here first so that the sender gets LB_ERR for the bad index.
    case LB_GETITEMDATA: return index >= 0 && index < GetCount() ? static_cast<LRESULT>(GetItemData(index)) : LB_ERR;
    case LB_FINDSTRINGEXACT: return text != nullptr ? FindStringExact(index, text) : LB_ERR;
    default: return CWnd::WindowProc(message, wParam, lParam);
  }
}

// ---- CListCtrl -----------------------------------------------------------------------------

wxListCtrl* CListCtrl::List() const { return static_cast<wxListCtrl*>(tk::ui::WxOf(this)); }

// Callers set hdr.code before they call; it is handed through unchanged, and notifyParent fills in
// the handle and the id.
LRESULT CListCtrl::Notify(NMHDR& hdr) { return notifyParent(this, hdr, hdr.code); }

BOOL CListCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  if (tk::ui::WxOf(this) != nullptr || parent == nullptr || tk::ui::WxOf(parent) == nullptr) return FALSE;
  long wxStyle = wxLC_REPORT;
  if (style & LVS_SINGLESEL) wxStyle |= wxLC_SINGLE_SEL;
  if (style & LVS_NOCOLUMNHEADER) wxStyle |= wxLC_NO_HEADER;
  if (style & WS_BORDER) wxStyle |= wxBORDER_SIMPLE;
  auto* list = new RowList(tk::ui::WxOf(parent), TopLeftOf(rect), SizeOf(rect), wxStyle);  // owned by its parent
  tk::ui::WxAccess::Attach(*this, list, id, style | WS_CHILD);
  // The handle is read after Attach. OnGetItemText finds the rows through it, so until it is set
  // the control can show only empty cells.
  list->SetOwner(m_hWnd);
  // The rows belong to this object and not to the control, so rows left from an earlier window
  // would otherwise still be counted by GetItemCount.
  rows_.clear();
  if (!(style & WS_VISIBLE)) list->Hide();
  if (style & LVS_OWNERDRAWFIXED) {
    // The rows' window is painted by DrawItem instead of the toolkit.
    wxWindow* rows = RowsWindow();
    rows->Bind(wxEVT_PAINT, [this, rows](wxPaintEvent&) { PaintRows(rows); });
  }

  // Makes one handler for each pair of state bit and direction. The record names only the bit that
  // changed: a selected row reports new LVIS_SELECTED and old 0, a deselected one the reverse. For
  // the focus only the gain is bound, so the parent is not told of a row losing it.
  auto state = [this](UINT code, UINT mask, bool on) {
    return [this, code, mask, on](wxListEvent& e) {
      e.Skip();
      // MoveStates sets quiet_ while it carries states over to new row numbers. To the parent
      // nothing changed then, and reports would name rows in the middle of the move. The event was
      // already skipped, so the toolkit still handles it.
      if (quiet_) return;
      NMLISTVIEW nm;
      nm.hdr.code = code;
      nm.iItem = static_cast<int>(e.GetIndex());
      nm.uChanged = LVIF_STATE;
      nm.uNewState = on ? mask : 0;
      nm.uOldState = on ? 0 : mask;
      nm.lParam = static_cast<LPARAM>(GetItemData(nm.iItem));
      Notify(nm.hdr);
    };
  };
  tk::ui::EventsOf(this)->Bind(wxEVT_LIST_ITEM_SELECTED, state(LVN_ITEMCHANGED, LVIS_SELECTED, true));
  tk::ui::EventsOf(this)->Bind(wxEVT_LIST_ITEM_DESELECTED, state(LVN_ITEMCHANGED, LVIS_SELECTED, false));
  tk::ui::EventsOf(this)->Bind(wxEVT_LIST_ITEM_FOCUSED, state(LVN_ITEMCHANGED, LVIS_FOCUSED, true));
  auto item = [this](UINT code) {
    return [this, code](wxListEvent& e) {
      NMITEMACTIVATE nm;
      nm.hdr.code = code;
      nm.iItem = static_cast<int>(e.GetIndex());
      // Events that concern no column carry a negative one, which is reported as column 0.
      nm.iSubItem = e.GetColumn() >= 0 ? e.GetColumn() : 0;
      nm.ptAction = POINT{e.GetPoint().x, e.GetPoint().y};
      // Some events, such as deleting all rows, name no row. lParam then keeps the value the
      // record started with.
      if (nm.iItem >= 0 && nm.iItem < GetItemCount()) nm.lParam = static_cast<LPARAM>(GetItemData(nm.iItem));
      Notify(nm.hdr);
      e.Skip();
    };
  };
  tk::ui::EventsOf(this)->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) {
    NMLISTVIEW nm;
    nm.hdr.code = LVN_COLUMNCLICK;
    nm.iItem = -1;
    nm.iSubItem = e.GetColumn();
    Notify(nm.hdr);
  });
  // The toolkit's header reports no divider double clicks itself. Its
  // own sizing takes the presses for a drag that settles the width it
  // tracked after the button comes up: the parent is told a moment later.
  if (wxWindow* header = HeaderWindow()) {
    header->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
      // Each plain press drops a column remembered from an earlier double click, so that only the
      // release belonging to the double click reports it.
      pendingDivider_ = -1;
      e.Skip();
    });
    header->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) {
      pendingDivider_ = DividerAt(e.GetX());
      // A double click on a divider is kept from the toolkit, which would otherwise start a sizing
      // drag with it. Elsewhere on the header it passes on.
      if (pendingDivider_ < 0) e.Skip();
    });
    header->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
      e.Skip();
      // Reads and clears in one step, so one double click leads to one report. A release after an
      // ordinary click or drag finds -1 and ends here.
      const int column = std::exchange(pendingDivider_, -1);
      if (column < 0) return;
      const HWND self = m_hWnd;
      // A moment later: the toolkit's own sizing may still settle the
      // width it tracked.
      auto timer = std::make_shared<wxTimer>();
      // The handler holds a shared pointer to the very timer it is bound to, which keeps the timer
      // alive after this function returns. The cycle lasts until the handler runs and gives its
      // pointer away.
      timer->Bind(wxEVT_TIMER, [this, self, column, timer](wxTimerEvent&) mutable {
        // Moves the last reference into a call made after this event. Dropping it here would
        // destroy the timer, and with it this running handler and its captures.
        wxTheApp->CallAfter([done = std::move(timer)] {});
        // The list may have gone during the wait. The pointer is only compared, not followed,
        // until the handle is seen to lead to this same object.
        if (CWnd::FromHandle(self) != this) return;
        NMHEADER nm;
        nm.hdr.code = HDN_DIVIDERDBLCLICK;
        nm.iItem = column;
        Notify(nm.hdr);
        List()->Refresh();
        if (wxWindow* h = HeaderWindow()) h->Refresh();
      });
      timer->StartOnce(150);
    });
  }
  tk::ui::EventsOf(this)->Bind(wxEVT_LIST_ITEM_ACTIVATED, item(NM_DBLCLK));
  tk::ui::EventsOf(this)->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, item(NM_RCLICK));
  tk::ui::EventsOf(this)->Bind(wxEVT_LIST_DELETE_ITEM, item(LVN_DELETEITEM));
  tk::ui::EventsOf(this)->Bind(wxEVT_LIST_DELETE_ALL_ITEMS, item(LVN_DELETEALLITEMS));
  tk::ui::EventsOf(this)->Bind(wxEVT_LIST_KEY_DOWN, [this](wxListEvent& e) {
    NMLVKEYDOWN nm;
    nm.hdr.code = LVN_KEYDOWN;
    nm.wVKey = static_cast<WORD>(VirtualKeyFromWx(e.GetKeyCode()));
    Notify(nm.hdr);
    e.Skip();
  });
  tk::ui::EventsOf(this)->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
    int flags = 0;
    NMITEMACTIVATE nm;
    nm.hdr.code = NM_CLICK;
    // A press below the last row hits none and gives a negative index; the parent still gets
    // NM_CLICK, with no item data. It is told before the event is passed on.
    nm.iItem = static_cast<int>(List()->HitTest(e.GetPosition(), flags));
    nm.ptAction = POINT{e.GetX(), e.GetY()};
    if (nm.iItem >= 0) nm.lParam = static_cast<LPARAM>(GetItemData(nm.iItem));
    Notify(nm.hdr);
    e.Skip();
  });
  return TRUE;
}

wxWindow* CListCtrl::HeaderWindow() const {
  const wxWindowList& children = List()->GetChildren();
  // Relies on the order in which the toolkit makes the children: the rows first, the header
  // second. A list without a header has one child and answers null, which callers must test.
  return children.size() > 1 ? children[1] : nullptr;
}

// Finds the column whose right edge lies within 4 pixels of x, a position in the header window.
// With widths 100 and 60 the edges are at 100 and 160: x = 97 answers 0, x = 164 answers 1 and x =
// 130 answers -1. Where two grips overlap, as beside a very narrow column, the left column wins.
int CListCtrl::DividerAt(int x) const {
  constexpr int kGrip = 4;
  int unscrolled = x, y = 0;
  // Column widths add up from the left end of the content, so a horizontally scrolled list needs x
  // shifted by the same amount before the comparison.
  List()->CalcUnscrolledPosition(x, 0, &unscrolled, &y);
  int right = 0;
  for (int col = 0; col < GetColumnCount(); ++col) {
    right += GetColumnWidth(col);
    if (unscrolled >= right - kGrip && unscrolled <= right + kGrip) return col;
  }
  return -1;
}

wxWindow* CListCtrl::RowsWindow() const {
  // The toolkit's report list is a rows' window (made first) and a header.
  const wxWindowList& children = List()->GetChildren();
  return children.empty() ? List() : children.front();
}

void CListCtrl::PaintRows(wxWindow* rows) {
  wxPaintDC paint(rows);
  // The drawing context below borrows the cairo context from gc. gc is declared first and so
  // destroyed last, after dc has finished with it; keep this order.
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(paint));
  if (!gc) return;
  DeviceInfo info;
  const wxSize client = rows->GetClientSize();
  info.widthPx = client.x;
  info.heightPx = client.y;
  CCairoDC dc(static_cast<cairo_t*>(gc->GetNativeContext()), info);
  dc.FillSolidRect(CRect(0, 0, client.x, client.y), GetSysColor(COLOR_WINDOW));
  const int top = GetTopIndex();
  // The page count may leave out a row that is only partly visible at the bottom, so two more are
  // drawn, up to the end of the list. With top 10, 8 rows to a page and 100 rows, last is 20 and
  // rows 10 to 19 are drawn.
  const int last = std::min(GetItemCount(), top + GetCountPerPage() + 2);
  const long focused = List()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
  // The keyboard focus can sit on the rows' window or on the control around it. Testing only one
  // would lose the focus mark in the other case.
  const bool hasFocus = wxWindow::FindFocus() == rows || wxWindow::FindFocus() == List();
  for (int i = top; i < last; ++i) {
    DRAWITEMSTRUCT d;
    d.CtlID = GetDlgCtrlID();
    d.itemID = static_cast<UINT>(i);
    d.hwndItem = m_hWnd;
    d.pDC = &dc;
    if (!GetItemRect(i, &d.rcItem, LVIR_BOUNDS)) continue;
    if (GetItemState(i, LVIS_SELECTED) != 0) d.itemState |= ODS_SELECTED;
    if (hasFocus && focused == i) d.itemState |= ODS_FOCUS;
    d.itemData = GetItemData(i);
    // The parent draws on the shared context and may leave its own clip, colours or font behind.
    // Saving and restoring around each row keeps them from reaching the next one.
    const int saved = dc.SaveDC();
    DrawItem(&d);
    dc.RestoreDC(saved);
  }
}

void CListCtrl::DrawItem(LPDRAWITEMSTRUCT item) {
  // An override can draw the row itself; this default passes the work to the parent. The record
  // and its drawing context live in PaintRows, so the parent must not keep the pointer.
  if (CWnd* p = GetParent(); p != nullptr) p->SendMessage(WM_DRAWITEM, GetDlgCtrlID(), reinterpret_cast<LPARAM>(item));
}

BOOL CListCtrl::SetColumnText(int col, const std::string& heading) {
  if (List() == nullptr || col < 0 || col >= GetColumnCount()) return FALSE;
  wxListItem c;
  // The mask limits the change to the heading, so the column's image, format and width stay as
  // they are.
  c.SetMask(wxLIST_MASK_TEXT);
  c.SetText(wxString::FromUTF8(heading));
  return List()->SetColumn(col, c) ? TRUE : FALSE;
}

std::string CListCtrl::GetColumnText(int col) const {
  if (List() == nullptr || col < 0 || col >= GetColumnCount()) return {};
  wxListItem c;
  c.SetMask(wxLIST_MASK_TEXT);
  return List()->GetColumn(col, c) ? std::string(c.GetText().utf8_str()) : std::string();
}

void CListCtrl::SetHeaderImageList(const CImageList* images) {
  if (List() == nullptr) return;
  if (images == nullptr || images->GetImageCount() == 0) {
    // Assigning null drops the former list along with its images, after which GetHeaderImageCount
    // answers 0 and SetColumnImage accepts only -1.
    List()->AssignImageList(nullptr, wxIMAGE_LIST_SMALL);
    return;
  }
  const CSize size = images->GetImageSize();
  auto list = std::make_unique<wxImageList>(size.cx, size.cy, true, images->GetImageCount());
  for (int i = 0; i < images->GetImageCount(); ++i) {
    wxImage img(size.cx, size.cy);
    img.InitAlpha();
    const CIcon icon = images->ExtractIcon(i);
    cairo_surface_t* s = icon.Surface() ? icon.Surface().get() : nullptr;
    // An icon without a surface in this format is not copied, yet an image is still added for it
    // below. Image numbers therefore stay the same as in the source list.
    if (s != nullptr && cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32) {
      cairo_surface_flush(s);
      const unsigned char* data = cairo_image_surface_get_data(s);
      // A surface row can be longer than its pixels need, so rows are stepped by stride and not by
      // width times 4.
      const int stride = cairo_image_surface_get_stride(s);
      const int w = std::min(size.cx, cairo_image_surface_get_width(s));
      const int h = std::min(size.cy, cairo_image_surface_get_height(s));
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          std::uint32_t px;
          // A pixel in this cairo format is one 32-bit word in the machine's byte order with alpha
          // on top, so it is read as a word and taken apart by shifts, which works for either byte
          // order.
          std::memcpy(&px, data + y * stride + x * 4, 4);
          const unsigned a = px >> 24;
          // Cairo stores colours already multiplied by alpha, while wxImage wants them plain. With
          // alpha 128 a stored 64 becomes 64 * 255 / 128 = 127. Alpha 0 gives 0 and avoids a
          // division by zero; the cap at 255 covers a colour larger than its alpha.
          auto un = [a](unsigned c) { return static_cast<unsigned char>(a == 0 ? 0 : std::min(255u, c * 255 / a)); };
          img.SetRGB(x, y, un((px >> 16) & 0xFF), un((px >> 8) & 0xFF), un(px & 0xFF));
          img.SetAlpha(x, y, static_cast<unsigned char>(a));
        }
      }
    }
    list->Add(wxBitmap(img));
  }
  List()->AssignImageList(list.release(), wxIMAGE_LIST_SMALL);  // the control owns it
}

int CListCtrl::GetHeaderImageCount() const {
  wxImageList* images = List() != nullptr ? List()->GetImageList(wxIMAGE_LIST_SMALL) : nullptr;
  return images != nullptr ? images->GetImageCount() : 0;
}

BOOL CListCtrl::SetColumnImage(int col, int image) {
  // -1 takes the image off the column. Other values must name an image already in the header's
  // list, so SetHeaderImageList has to come first: with 3 images, -1 to 2 are accepted.
  if (List() == nullptr || col < 0 || col >= GetColumnCount() || image < -1 || image >= GetHeaderImageCount())
    return FALSE;
  wxListItem c;
  c.SetMask(wxLIST_MASK_IMAGE);
  c.SetImage(image);
  return List()->SetColumn(col, c) ? TRUE : FALSE;
}

int CListCtrl::GetColumnImage(int col) const {
  if (List() == nullptr || col < 0 || col >= GetColumnCount()) return -1;
  wxListItem c;
  c.SetMask(wxLIST_MASK_IMAGE);
  return List()->GetColumn(col, c) ? c.GetImage() : -1;
}

int CListCtrl::GetColumnFormat(int col) const {
  if (List() == nullptr || col < 0 || col >= GetColumnCount()) return -1;
  wxListItem c;
  c.SetMask(wxLIST_MASK_FORMAT);
  // -1 stands for a column that does not exist or cannot be read, so it stays apart from
  // LVCFMT_LEFT, the answer for every alignment other than right and centre.
  if (!List()->GetColumn(col, c)) return -1;
  switch (c.GetAlign()) {
    case wxLIST_FORMAT_RIGHT: return LVCFMT_RIGHT;
    case wxLIST_FORMAT_CENTRE: return LVCFMT_CENTER;
    default: return LVCFMT_LEFT;
  }
}

BOOL CListCtrl::GetSubItemRect(int item, int subItem, UINT code, CRect& rect) const {
  if (List() == nullptr || item < 0 || item >= GetItemCount() || subItem < 0 || subItem >= GetColumnCount())
    return FALSE;
  wxRect r;
  if (!List()->GetSubItemRect(item, subItem, r, code == LVIR_ICON ? wxLIST_RECT_ICON : wxLIST_RECT_BOUNDS)) return FALSE;
  // The toolkit counts from the top of the control, header included; rows
  // are drawn in the rows' window.
  wxWindow* rows = RowsWindow();
  // Takes the header's height and one more pixel off, for each visible child besides the rows'
  // window. With a header 24 high, a first row the toolkit puts at y = 25 comes out at 0, the top
  // of the rows' window.
  for (wxWindow* child : List()->GetChildren())
    if (child != rows && child->IsShown() && !(GetStyle() & LVS_NOCOLUMNHEADER)) r.y -= child->GetSize().y + 1;
  rect = CRect(r.x, r.y, r.x + r.width, r.y + r.height);
  return TRUE;
}

BOOL CListCtrl::GetItemRect(int item, LPRECT rect, UINT code) const {
  if (rect == nullptr || GetColumnCount() == 0) return FALSE;
  CRect first;
  if (!GetSubItemRect(item, 0, code == LVIR_ICON ? LVIR_ICON : LVIR_BOUNDS, first)) return FALSE;
  // The rectangle of subitem 0 spans the first column only, so the full row is widened to the sum
  // of all columns: widths 100, 60 and 40 give right = left + 200. Any other code keeps the first
  // column's rectangle. Without columns there is no rectangle at all.
  if (code == LVIR_BOUNDS) {
    int width = 0;
    for (int c = 0; c < GetColumnCount(); ++c) width += GetColumnWidth(c);
    first.right = first.left + width;
  }
  *rect = first;
  return TRUE;
}

int CListCtrl::GetTopIndex() const { return List() != nullptr ? static_cast<int>(List()->GetTopItem()) : 0; }
int CListCtrl::GetCountPerPage() const { return List() != nullptr ? List()->GetCountPerPage() : 0; }

int CListCtrl::InsertColumn(int col, const std::string& heading, int format, int width) {
  if (List() == nullptr || col < 0) return -1;
  const wxListColumnFormat f = format == LVCFMT_RIGHT    ? wxLIST_FORMAT_RIGHT
                               : format == LVCFMT_CENTER ? wxLIST_FORMAT_CENTRE
                                                         : wxLIST_FORMAT_LEFT;
  // A position past the end is lowered to the column count and appends. A negative width lets the
  // toolkit fit the column to its heading.
  const int at = static_cast<int>(List()->InsertColumn(std::min(col, GetColumnCount()), wx(heading), f,
                                                      width < 0 ? wxLIST_AUTOSIZE_USEHEADER : width));
  // The cells behind the new column move right with it: inserting at 1 turns a, b, c into a,
  // empty, b, c. A row holding only a stays as it is, since GetItemText reads a missing cell as
  // empty anyway.
  if (at >= 0)
    for (Row& row : rows_)
      if (static_cast<size_t>(at) < row.texts.size()) row.texts.insert(row.texts.begin() + at, std::string());
  return at;
}

BOOL CListCtrl::DeleteColumn(int col) {
  if (List() == nullptr || !List()->DeleteColumn(col)) return FALSE;
  // The opposite of InsertColumn: the cells behind the column move left. Rows too short to have a
  // cell there need no change.
  for (Row& row : rows_)
    if (static_cast<size_t>(col) < row.texts.size()) row.texts.erase(row.texts.begin() + col);
  return TRUE;
}
int CListCtrl::GetColumnCount() const { return List() != nullptr ? List()->GetColumnCount() : 0; }
int CListCtrl::GetColumnWidth(int col) const { return List() != nullptr ? List()->GetColumnWidth(col) : 0; }
BOOL CListCtrl::SetColumnWidth(int col, int width) {
  return List() != nullptr && List()->SetColumnWidth(col, width) ? TRUE : FALSE;
}

int CListCtrl::InsertItem(int index, const std::string& text) {
  LVITEM item;
  item.mask = LVIF_TEXT;
  item.iItem = index;
  item.text = text;
  return InsertItem(item);
}

int CListCtrl::InsertItem(const LVITEM& item) {
  if (List() == nullptr) return -1;
  const int count = GetItemCount();
  // Any position is accepted and brought into range: in a list of 4 rows, -5 inserts at 0 and 99
  // at 4. Callers learn the real place from the result.
  const int at = std::clamp(item.iItem, 0, count);
  Row row;
  if (item.mask & LVIF_TEXT) row.texts.push_back(item.text);
  if (item.mask & LVIF_PARAM) row.data = static_cast<DWORD_PTR>(item.lParam);
  // A row added at the end moves no other row's state.
  std::vector<int> selected, moved;
  int focused = -1;
  if (at < count) {
    selected = SelectedRows();
    focused = GetNextItem(-1, LVNI_FOCUSED);
    moved.resize(static_cast<size_t>(count));
    // Maps each old row number to its new one. Inserting at 1 into 4 rows gives 0, 2, 3, 4, so a
    // selected row 3 is selected again as row 4. For an append the map stays empty and MoveStates
    // only raises the row count.
    for (int i = 0; i < count; ++i) moved[static_cast<size_t>(i)] = i < at ? i : i + 1;
  }
  // The row goes into rows_ before MoveStates raises the control's count, so the control does not
  // ask for a row that rows_ lacks.
  rows_.insert(rows_.begin() + at, std::move(row));
  MoveStates(selected, focused, moved);
  // Applied after the other rows' states have moved and quiet_ is back to its former value, so the
  // parent can be told about the new row under its final number.
  if (item.mask & LVIF_STATE) SetItemState(at, item.state, item.stateMask);
  return at;
}

BOOL CListCtrl::SetItemText(int item, int subItem, const std::string& text) {
  // Column 0 is allowed even before any column exists, matching InsertItem, which stores a row's
  // first text without looking at the columns.
  if (List() == nullptr || item < 0 || item >= GetItemCount() || subItem < 0 || subItem >= std::max(1, GetColumnCount()))
    return FALSE;
  std::vector<std::string>& texts = rows_[static_cast<size_t>(item)].texts;
  if (static_cast<size_t>(subItem) >= texts.size()) {
    // A missing cell already reads as empty, so nothing is stored for it. Other text lengthens the
    // row: setting column 3 of a row with one cell makes 4 cells, with 1 and 2 empty.
    if (text.empty()) return TRUE;
    texts.resize(static_cast<size_t>(subItem) + 1);
  }
  // Writing the same text again ends here and causes no redraw, which matters for callers that
  // refresh whole lists often.
  if (texts[static_cast<size_t>(subItem)] == text) return TRUE;
  texts[static_cast<size_t>(subItem)] = text;
  List()->RefreshItem(item);
  return TRUE;
}

std::string CListCtrl::GetItemText(int item, int subItem) const {
  if (List() == nullptr || item < 0 || item >= GetItemCount() || subItem < 0) return {};
  const std::vector<std::string>& texts = rows_[static_cast<size_t>(item)].texts;
  return static_cast<size_t>(subItem) < texts.size() ? texts[static_cast<size_t>(subItem)] : std::string();
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
  if (List() == nullptr || item < 0 || item >= GetItemCount()) return FALSE;
  rows_[static_cast<size_t>(item)].data = data;
  return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
  if (List() == nullptr || item < 0 || item >= GetItemCount()) return 0;
  return rows_[static_cast<size_t>(item)].data;
}

// mask says which bits to change and state gives their new values; a state bit outside mask is
// ignored. With both bits in mask and only LVIS_SELECTED in state, the row is selected and loses
// the focus.
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
  if (List() == nullptr || item < -1 || item >= GetItemCount()) return FALSE;
  long wxState = 0, wxMask = 0;
  if (mask & LVIS_SELECTED) {
    wxMask |= wxLIST_STATE_SELECTED;
    if (state & LVIS_SELECTED) wxState |= wxLIST_STATE_SELECTED;
  }
  if (mask & LVIS_FOCUSED) {
    wxMask |= wxLIST_STATE_FOCUSED;
    if (state & LVIS_FOCUSED) wxState |= wxLIST_STATE_FOCUSED;
  }
  // For every row the answer is TRUE whatever the single calls return, also when the list is
  // empty.
  if (item == -1) {  // every row
    for (int i = 0; i < GetItemCount(); ++i) List()->SetItemState(i, wxState, wxMask);
    return TRUE;
  }
  return List()->SetItemState(item, wxState, wxMask) ? TRUE : FALSE;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const {
  if (List() == nullptr || item < 0 || item >= GetItemCount()) return 0;
  const long s = List()->GetItemState(item, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  UINT out = 0;
  if (s & wxLIST_STATE_SELECTED) out |= LVIS_SELECTED;
  if (s & wxLIST_STATE_FOCUSED) out |= LVIS_FOCUSED;
  return out & mask;
}

// Counts rows_ and not the control's own number, since the two differ in the middle of a change.
// While one of 5 rows is being deleted, the control may already be at 4 and this still answers 5,
// so the row's data can be read.
int CListCtrl::GetItemCount() const { return List() != nullptr ? static_cast<int>(rows_.size()) : 0; }
UINT CListCtrl::GetSelectedCount() const { return List() != nullptr ? static_cast<UINT>(List()->GetSelectedItemCount()) : 0; }

int CListCtrl::GetNextItem(int start, int flags) const {
  if (List() == nullptr) return -1;
  long state = wxLIST_STATE_DONTCARE;
  // When both flags are given, selected wins. With neither, any row matches. The search begins
  // behind start, so -1 begins at row 0, and it does not wrap.
  if (flags & LVNI_SELECTED) state = wxLIST_STATE_SELECTED;
  else if (flags & LVNI_FOCUSED) state = wxLIST_STATE_FOCUSED;
  return static_cast<int>(List()->GetNextItem(start, wxLIST_NEXT_ALL, state));
}

int CListCtrl::FindItem(const LVFINDINFO& find, int start) const {
  // Begins behind start, does not wrap, and takes the first row that meets either of the requested
  // tests. The text test compares column 0 and ignores case.
  for (int i = start + 1; i < GetItemCount(); ++i) {
    if ((find.flags & LVFI_PARAM) && GetItemData(i) == static_cast<DWORD_PTR>(find.lParam)) return i;
    if ((find.flags & LVFI_STRING) && wx(GetItemText(i, 0)).IsSameAs(wx(find.psz), false)) return i;
  }
  return -1;
}

BOOL CListCtrl::DeleteItem(int item) {
  if (List() == nullptr || item < 0 || item >= GetItemCount()) return FALSE;
  // The toolkit moves the states of the rows below and tells the parent
  // while the row is still there.
  if (!List()->DeleteItem(item)) return FALSE;
  rows_.erase(rows_.begin() + item);
  return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
  if (List() == nullptr) return FALSE;
  // The control goes first, as in DeleteItem: while the parent handles LVN_DELETEALLITEMS, rows_
  // still holds every row, and the parent can walk through them to release what their data stands
  // for.
  List()->DeleteAllItems();
  rows_.clear();
  List()->SetItemCount(0);
  return TRUE;
}

BOOL CListCtrl::EnsureVisible(int item, BOOL) {
  if (List() == nullptr || item < 0 || item >= GetItemCount()) return FALSE;
  return List()->EnsureVisible(item) ? TRUE : FALSE;
}

BOOL CListCtrl::SortItems(PFNLVCOMPARE compare, DWORD_PTR data) {
  if (List() == nullptr || compare == nullptr) return FALSE;
  const int count = GetItemCount();
  std::vector<int> order(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) order[static_cast<size_t>(i)] = i;
  // Sorts row numbers and leaves rows_ alone, so compare can still look rows up by number. Data
  // 30, 10, 20 gives the order 1, 2, 0. Rows that compare equal keep their order. compare must be
  // consistent, as the standard sort requires, with a negative answer meaning that the first row
  // comes first.
  std::stable_sort(order.begin(), order.end(), [this, compare, data](int a, int b) {
    return compare(static_cast<LPARAM>(rows_[static_cast<size_t>(a)].data),
                   static_cast<LPARAM>(rows_[static_cast<size_t>(b)].data), static_cast<LPARAM>(data)) < 0;
  });
  std::vector<Row> sorted;
  sorted.reserve(rows_.size());
  for (const int from : order) sorted.push_back(std::move(rows_[static_cast<size_t>(from)]));
  // A sorted list has no row selected or focused: the parent is told of
  // each row that loses its selection.
  for (const int row : SelectedRows()) List()->SetItemState(row, 0, wxLIST_STATE_SELECTED);
  if (const int focused = GetNextItem(-1, LVNI_FOCUSED); focused >= 0)
    List()->SetItemState(focused, 0, wxLIST_STATE_FOCUSED);
  rows_ = std::move(sorted);
  List()->Refresh();
  return TRUE;
}

// Gives a copy of the selected row numbers in ascending order, so callers can change selections
// while they go through it.
std::vector<int> CListCtrl::SelectedRows() const {
  std::vector<int> selected;
  for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0; row = GetNextItem(row, LVNI_SELECTED))
    selected.push_back(row);
  return selected;
}

// Carries selection and focus over to new row numbers after rows_ has changed. A row whose number
// is not in moved maps to -1 and gets nothing back.
void CListCtrl::MoveStates(const std::vector<int>& selected, int focused, const std::vector<int>& moved) {
  // The former value is kept and put back at the end, so a call made while the list is already
  // quiet does not turn reports on again.
  const bool wasQuiet = std::exchange(quiet_, true);
  const auto to = [&moved](int row) {
    return row >= 0 && static_cast<size_t>(row) < moved.size() ? moved[static_cast<size_t>(row)] : -1;
  };
  // The selection is taken off under the old numbers before the count changes, and put back
  // afterwards under the new ones. Otherwise the control would keep row 1 selected although its
  // content is now in row 2.
  for (const int row : selected) List()->SetItemState(row, 0, wxLIST_STATE_SELECTED);
  List()->SetItemCount(static_cast<long>(rows_.size()));
  if (to(focused) >= 0) List()->SetItemState(to(focused), wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
  for (const int row : selected)
    if (to(row) >= 0) List()->SetItemState(to(row), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  quiet_ = wasQuiet;
}

DWORD CListCtrl::SetExtendedStyle(DWORD exStyle) {
  const DWORD old = exStyle_;
  exStyle_ = exStyle;
  if (List() != nullptr) {
    // Both line flags are cleared first, so a style without LVS_EX_GRIDLINES removes lines set
    // earlier. The other bits have no effect on the control; they are only kept, and handed back
    // as the old style by the next call.
    long flags = List()->GetWindowStyleFlag() & ~(wxLC_HRULES | wxLC_VRULES);
    if (exStyle & LVS_EX_GRIDLINES) flags |= wxLC_HRULES | wxLC_VRULES;
    List()->SetWindowStyleFlag(flags);
  }
  return old;
}

// ---- CTreeCtrl -----------------------------------------------------------------------------

namespace {

// The toolkit attaches objects to tree items, not plain numbers, and deletes them with the item.
// This wrapper carries the caller's number; what the number may point to is not freed with it.
struct TreeData : wxTreeItemData {
  explicit TreeData(DWORD_PTR v) : value(v) {}
  DWORD_PTR value;
};

// A handle is the toolkit's own item pointer, so no table is needed in either direction. It goes
// stale when the item is deleted, and nothing here can detect that.
HTREEITEM handle(const wxTreeItemId& id) { return id.IsOk() ? id.GetID() : nullptr; }
wxTreeItemId itemId(HTREEITEM h) { return wxTreeItemId(h); }

}  // namespace

wxTreeCtrl* CTreeCtrl::Tree() const { return static_cast<wxTreeCtrl*>(tk::ui::WxOf(this)); }

LRESULT CTreeCtrl::Notify(NMHDR& hdr) { return notifyParent(this, hdr, hdr.code); }

void* CTreeCtrl::Real(HTREEITEM item) const {
  // Null and TVI_ROOT both stand for the hidden root. Tree() is used unchecked, so callers test it
  // first, as InsertItem and GetChildItem do.
  if (item == TVI_ROOT || item == nullptr) return Tree()->GetRootItem().GetID();
  return item;
}

BOOL CTreeCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  if (tk::ui::WxOf(this) != nullptr || parent == nullptr || tk::ui::WxOf(parent) == nullptr) return FALSE;
  long wxStyle = wxTR_HIDE_ROOT | wxTR_SINGLE;
  wxStyle |= (style & TVS_HASBUTTONS) ? wxTR_HAS_BUTTONS : wxTR_NO_BUTTONS;
  wxStyle |= (style & TVS_HASLINES) ? 0 : wxTR_NO_LINES;
  if (style & TVS_LINESATROOT) wxStyle |= wxTR_LINES_AT_ROOT;
  if (style & TVS_EDITLABELS) wxStyle |= wxTR_EDIT_LABELS;
  auto* tree = new wxTreeCtrl(tk::ui::WxOf(parent), wxID_ANY, TopLeftOf(rect), SizeOf(rect),
                              wxStyle);  // owned by its parent
  tree->AddRoot(wxEmptyString);  // hidden: the top-level items are its children
  tk::ui::WxAccess::Attach(*this, tree, id, style | WS_CHILD);
  if (!(style & WS_VISIBLE)) tree->Hide();

  // The hidden root is reported as no item, so the parent does not get a handle to it. This also
  // covers events without an old item, such as a first selection.
  auto fill = [this](TVITEM& item, const wxTreeItemId& id) {
    item.hItem = handle(id);
    if (id.IsOk() && id != Tree()->GetRootItem()) {
      item.mask = 0x0004 /* param */ | 0x0008 /* state */;
      item.lParam = static_cast<LPARAM>(GetItemData(item.hItem));
      item.state = GetItemState(item.hItem, TVIS_SELECTED | TVIS_EXPANDED);
    } else {
      item.hItem = nullptr;
    }
  };
  auto tree_event = [this, fill](UINT code, UINT action, bool canVeto) {
    return [this, fill, code, action, canVeto](wxTreeEvent& e) {
      NMTREEVIEW nm;
      nm.hdr.code = code;
      nm.action = action;
      fill(nm.itemNew, e.GetItem());
      fill(nm.itemOld, e.GetOldItem());
      nm.ptDrag = POINT{e.GetPoint().x, e.GetPoint().y};
      // Only the events that come before a change can be refused: a nonzero answer to
      // TVN_ITEMEXPANDING leaves the branch as it was. For the others the answer is ignored and
      // the event passes on.
      if (Notify(nm.hdr) != 0 && canVeto) e.Veto();
      else e.Skip();
    };
  };
  tk::ui::EventsOf(this)->Bind(wxEVT_TREE_SEL_CHANGING, tree_event(TVN_SELCHANGING, TVC_UNKNOWN, true));
  tk::ui::EventsOf(this)->Bind(wxEVT_TREE_SEL_CHANGED, tree_event(TVN_SELCHANGED, TVC_UNKNOWN, false));
  // Expanding and collapsing share one code, so the parent has to look at action to tell them
  // apart; the same holds for the pair after the change.
  tk::ui::EventsOf(this)->Bind(wxEVT_TREE_ITEM_EXPANDING, tree_event(TVN_ITEMEXPANDING, TVE_EXPAND, true));
  tk::ui::EventsOf(this)->Bind(wxEVT_TREE_ITEM_COLLAPSING, tree_event(TVN_ITEMEXPANDING, TVE_COLLAPSE, true));
  tk::ui::EventsOf(this)->Bind(wxEVT_TREE_ITEM_EXPANDED, tree_event(TVN_ITEMEXPANDED, TVE_EXPAND, false));
  tk::ui::EventsOf(this)->Bind(wxEVT_TREE_ITEM_COLLAPSED, tree_event(TVN_ITEMEXPANDED, TVE_COLLAPSE, false));
  tk::ui::EventsOf(this)->Bind(wxEVT_TREE_DELETE_ITEM, tree_event(TVN_DELETEITEM, 0, false));
  tk::ui::EventsOf(this)->Bind(wxEVT_TREE_ITEM_ACTIVATED, tree_event(NM_DBLCLK, 0, false));
  tk::ui::EventsOf(this)->Bind(wxEVT_TREE_ITEM_RIGHT_CLICK, tree_event(NM_RCLICK, 0, false));
  tk::ui::EventsOf(this)->Bind(wxEVT_TREE_KEY_DOWN, [this](wxTreeEvent& e) {
    NMLVKEYDOWN nm;  // same layout as the tree's key record
    nm.hdr.code = TVN_KEYDOWN;
    nm.wVKey = static_cast<WORD>(VirtualKeyFromWx(e.GetKeyCode()));
    Notify(nm.hdr);
    e.Skip();
  });
  return TRUE;
}

HTREEITEM CTreeCtrl::InsertItem(const std::string& text, HTREEITEM parent, HTREEITEM after) {
  if (Tree() == nullptr) return nullptr;
  const wxTreeItemId p = itemId(Real(parent));
  // Items need a valid parent, and for top-level ones that is the hidden root made in Create.
  if (!p.IsOk()) return nullptr;
  wxTreeItemId made;
  if (after == TVI_FIRST) {
    made = Tree()->PrependItem(p, wx(text));
  } else if (after == TVI_LAST || after == nullptr) {
    made = Tree()->AppendItem(p, wx(text));
  } else if (after == TVI_SORT) {
    // before the first sibling whose text sorts after the new one
    size_t index = 0;
    wxTreeItemIdValue cookie;
    // index counts the siblings passed. Among apple and Cherry, banana stops at Cherry and goes in
    // at 1, since case is ignored; a second apple also goes in at 1, behind its equal. If none
    // sorts after it, index is the number of children and the item goes last. The place is right
    // only if the siblings are sorted already.
    for (wxTreeItemId c = Tree()->GetFirstChild(p, cookie); c.IsOk(); c = Tree()->GetNextChild(p, cookie), ++index)
      if (Tree()->GetItemText(c).CmpNoCase(wx(text)) > 0) break;
    made = Tree()->InsertItem(p, index, wx(text));
  } else {
    // An item to insert behind must be a direct child of the same parent; otherwise nothing is
    // inserted and the answer is null.
    if (Tree()->GetItemParent(itemId(after)) != p) return nullptr;
    made = Tree()->InsertItem(p, itemId(after), wx(text));
  }
  return handle(made);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item) {
  if (Tree() == nullptr || item == nullptr) return FALSE;
  if (item == TVI_ROOT) return DeleteAllItems();
  Tree()->Delete(itemId(item));
  return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems() {
  if (Tree() == nullptr) return FALSE;
  // Deletes below the hidden root and keeps the root itself, since later InsertItem calls need it
  // as the parent.
  Tree()->DeleteChildren(Tree()->GetRootItem());
  return TRUE;
}

// Answers the first top-level item, not the hidden root, and null for an empty tree.
HTREEITEM CTreeCtrl::GetRootItem() const { return GetChildItem(TVI_ROOT); }

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const {
  if (Tree() == nullptr) return nullptr;
  wxTreeItemIdValue cookie;
  return handle(Tree()->GetFirstChild(itemId(Real(item)), cookie));
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
  return Tree() != nullptr && item != nullptr ? handle(Tree()->GetNextSibling(itemId(item))) : nullptr;
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const {
  return Tree() != nullptr && item != nullptr ? handle(Tree()->GetPrevSibling(itemId(item))) : nullptr;
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const {
  if (Tree() == nullptr || item == nullptr) return nullptr;
  const wxTreeItemId p = Tree()->GetItemParent(itemId(item));
  // A top-level item answers null, as if it had no parent, so a walk upwards ends before the
  // hidden root.
  return p == Tree()->GetRootItem() ? nullptr : handle(p);
}

HTREEITEM CTreeCtrl::GetSelectedItem() const { return Tree() != nullptr ? handle(Tree()->GetSelection()) : nullptr; }

BOOL CTreeCtrl::SelectItem(HTREEITEM item) {
  if (Tree() == nullptr) return FALSE;
  if (item == nullptr) Tree()->Unselect();
  else Tree()->SelectItem(itemId(item));
  return TRUE;
}

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code) {
  if (Tree() == nullptr || item == nullptr) return FALSE;
  const wxTreeItemId id = itemId(item);
  // Only the two lowest bits choose the action, so further flags in code are accepted and have no
  // effect. A code with neither bit set answers FALSE.
  switch (code & 0x3) {
    case TVE_EXPAND: Tree()->Expand(id); break;
    case TVE_COLLAPSE: Tree()->Collapse(id); break;
    case TVE_TOGGLE: Tree()->Toggle(id); break;
    default: return FALSE;
  }
  return TRUE;
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
  return Tree() != nullptr && item != nullptr && Tree()->ItemHasChildren(itemId(item)) ? TRUE : FALSE;
}

UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const {
  if (Tree() == nullptr || item == nullptr) return 0;
  UINT s = 0;
  if (Tree()->IsSelected(itemId(item))) s |= TVIS_SELECTED;
  // An item without children does not count as expanded, whatever the toolkit answers for it.
  if (Tree()->ItemHasChildren(itemId(item)) && Tree()->IsExpanded(itemId(item))) s |= TVIS_EXPANDED;
  return s & mask;
}

std::string CTreeCtrl::GetItemText(HTREEITEM item) const {
  return Tree() != nullptr && item != nullptr ? Utf8Of(Tree()->GetItemText(itemId(item))) : std::string();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, const std::string& text) {
  if (Tree() == nullptr || item == nullptr) return FALSE;
  Tree()->SetItemText(itemId(item), wx(text));
  return TRUE;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
  if (Tree() == nullptr || item == nullptr) return FALSE;
  // An item that already has a wrapper gets the new number in place; otherwise one is made. The
  // cast here and in GetItemData holds only as long as nothing but TreeData is attached to this
  // tree's items.
  if (auto* d = static_cast<TreeData*>(Tree()->GetItemData(itemId(item))); d != nullptr) d->value = data;
  else Tree()->SetItemData(itemId(item), new TreeData(data));  // the tree owns it
  return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
  if (Tree() == nullptr || item == nullptr) return 0;
  auto* d = static_cast<TreeData*>(Tree()->GetItemData(itemId(item)));
  // An item that was given no number answers 0, the same as one given 0.
  return d != nullptr ? d->value : 0;
}

UINT CTreeCtrl::GetCount() const {
  // Counts items at every depth and leaves the hidden root out: two top-level items with three
  // children each give 8.
  return Tree() != nullptr ? static_cast<UINT>(Tree()->GetChildrenCount(Tree()->GetRootItem(), true)) : 0;
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM item) {
  if (Tree() == nullptr || item == nullptr) return FALSE;
  Tree()->EnsureVisible(itemId(item));
  return TRUE;
}
