#include "platform/ui/splitter.h"

#include <wx/aui/auibook.h>
#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/wx.h>

#include <algorithm>
#include <vector>

#include "platform/ui/frame.h"
#include "platform/ui/plain_window.h"
#include "platform/ui/view.h"
#include "platform/ui/wx_access.h"

// ---- CSplitterWnd ---------------------------------------------------------------------

CSplitterWnd::CSplitterWnd() = default;
CSplitterWnd::~CSplitterWnd() = default;

BOOL CSplitterWnd::CreateStatic(CWnd* parent, int rows, int cols, UINT id) {
  if (tk::ui::WxOf(this) != nullptr || parent == nullptr || tk::ui::WxOf(parent) == nullptr) return FALSE;
  if (rows < 1 || cols < 1 || rows > kMaxTracks || cols > kMaxTracks) return FALSE;
  rows_.assign(static_cast<size_t>(rows), tk::ui::SplitTrack{});
  cols_.assign(static_cast<size_t>(cols), tk::ui::SplitTrack{});
  panes_.clear();
  panes_.resize(static_cast<size_t>(rows * cols));
  auto* w = new tk::ui::PlainWindow(tk::ui::WxOf(parent), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxFULL_REPAINT_ON_RESIZE | wxCLIP_CHILDREN);  // owned by its parent
  // The panes cover the window but for the bars, which its paint draws; the
  // toolkit makes no erase context for the background that nobody clears.
  w->SetBackgroundStyle(wxBG_STYLE_SYSTEM);
  tk::ui::WxAccess::Attach(*this, w, id, WS_CHILD | WS_VISIBLE);
  BindMouse();
  return TRUE;
}

CSplitterWnd::Pane* CSplitterWnd::At(int row, int col) {
  if (row < 0 || col < 0 || row >= GetRowCount() || col >= GetColumnCount()) return nullptr;
  return &panes_[static_cast<size_t>(row * GetColumnCount() + col)];
}

const CSplitterWnd::Pane* CSplitterWnd::At(int row, int col) const {
  return const_cast<CSplitterWnd*>(this)->At(row, col);
}

bool CSplitterWnd::FindPane(const CWnd* wnd, int* row, int* col) const {
  for (int r = 0; r < GetRowCount(); ++r)
    for (int c = 0; c < GetColumnCount(); ++c)
      if (wnd != nullptr && At(r, c)->wnd == wnd->m_hWnd) {
        if (row) *row = r;
        if (col) *col = c;
        return true;
      }
  return false;
}

BOOL CSplitterWnd::SetPane(int row, int col, CWnd* pane) {
  Pane* p = At(row, col);
  if (p == nullptr || pane == nullptr || tk::ui::WxOf(pane) == nullptr || tk::ui::WxOf(pane)->GetParent() != tk::ui::WxOf(this))
    return FALSE;
  if (p->wnd != pane->m_hWnd) p->owned.reset();
  p->wnd = pane->m_hWnd;
  RecalcLayout();
  return TRUE;
}

CWnd* CSplitterWnd::GetPane(int row, int col) const {
  const Pane* p = At(row, col);
  return p != nullptr ? p->Wnd() : nullptr;
}

BOOL CSplitterWnd::CreateView(int row, int col, const CRuntimeClass* viewClass, CSize initSize,
                              CCreateContext* context) {
  if (At(row, col) == nullptr || tk::ui::WxOf(this) == nullptr) return FALSE;
  DeleteView(row, col);
  tk::ui::WndPtr<CView> view = tk::ui::CreateViewFromClass(viewClass, this, CRect(0, 0, initSize.cx, initSize.cy),
                                                            IdFromRowCol(row, col), context);
  if (!view) return FALSE;
  if (cols_[static_cast<size_t>(col)].ideal < 0 && initSize.cx > 0) cols_[static_cast<size_t>(col)].ideal = initSize.cx;
  if (rows_[static_cast<size_t>(row)].ideal < 0 && initSize.cy > 0) rows_[static_cast<size_t>(row)].ideal = initSize.cy;
  Pane* p = At(row, col);
  p->wnd = view->m_hWnd;
  p->owned = std::move(view);
  RecalcLayout();
  return TRUE;
}

void CSplitterWnd::DeleteView(int row, int col) {
  Pane* p = At(row, col);
  if (p == nullptr || p->wnd == 0) return;
  p->owned.reset();  // its window goes first
  p->wnd = 0;
}

BOOL CSplitterWnd::DeleteRow(int row) {
  if (row < 0 || row >= GetRowCount() || GetRowCount() == 1) return FALSE;
  for (int c = 0; c < GetColumnCount(); ++c) DeleteView(row, c);
  const auto first = panes_.begin() + row * GetColumnCount();
  panes_.erase(first, first + GetColumnCount());
  rows_.erase(rows_.begin() + row);
  RecalcLayout();
  return TRUE;
}

BOOL CSplitterWnd::DeleteColumn(int col) {
  if (col < 0 || col >= GetColumnCount() || GetColumnCount() == 1) return FALSE;
  for (int r = 0; r < GetRowCount(); ++r) DeleteView(r, col);
  for (int r = GetRowCount() - 1; r >= 0; --r) panes_.erase(panes_.begin() + r * GetColumnCount() + col);
  cols_.erase(cols_.begin() + col);
  RecalcLayout();
  return TRUE;
}

void CSplitterWnd::SetColumnInfo(int col, int ideal, int min) {
  if (col < 0 || col >= GetColumnCount()) return;
  cols_[static_cast<size_t>(col)] = tk::ui::SplitTrack{ideal, std::max(0, min)};
  RecalcLayout();
}

void CSplitterWnd::SetRowInfo(int row, int ideal, int min) {
  if (row < 0 || row >= GetRowCount()) return;
  rows_[static_cast<size_t>(row)] = tk::ui::SplitTrack{ideal, std::max(0, min)};
  RecalcLayout();
}

void CSplitterWnd::GetColumnInfo(int col, int& current, int& min) const {
  const bool ok = col >= 0 && col < GetColumnCount();
  current = ok && col < static_cast<int>(colSizes_.size()) ? colSizes_[static_cast<size_t>(col)] : 0;
  min = ok ? cols_[static_cast<size_t>(col)].min : 0;
}

void CSplitterWnd::GetRowInfo(int row, int& current, int& min) const {
  const bool ok = row >= 0 && row < GetRowCount();
  current = ok && row < static_cast<int>(rowSizes_.size()) ? rowSizes_[static_cast<size_t>(row)] : 0;
  min = ok ? rows_[static_cast<size_t>(row)].min : 0;
}

void CSplitterWnd::RecalcLayout() {
  if (tk::ui::WxOf(this) == nullptr) return;
  const wxSize size = tk::ui::WxOf(this)->GetClientSize();
  colSizes_ = tk::ui::LayoutTracks(cols_, size.x, kBarSize);
  rowSizes_ = tk::ui::LayoutTracks(rows_, size.y, kBarSize);
  int y = 0;
  for (int r = 0; r < GetRowCount(); ++r) {
    const int h = rowSizes_[static_cast<size_t>(r)];
    int x = 0;
    for (int c = 0; c < GetColumnCount(); ++c) {
      const int w = colSizes_[static_cast<size_t>(c)];
      if (wxWindow* pane = tk::ui::WxOf(At(r, c)->Wnd()); pane != nullptr) {
        pane->Show(w > 0 && h > 0);
        if (w > 0 && h > 0) pane->SetSize(x, y, w, h);
      }
      if (w > 0) x += w + kBarSize;
    }
    if (h > 0) y += h + kBarSize;
  }
  tk::ui::WxOf(this)->Refresh();
}

CWnd* CSplitterWnd::GetActivePane(int* row, int* col) const {
  CWnd* pane = nullptr;
  if (auto* frame = dynamic_cast<CFrameWnd*>(GetParent()); frame != nullptr && FindPane(frame->GetActiveView(), row, col))
    pane = frame->GetActiveView();
  if (pane == nullptr) {
    for (CWnd* f = GetFocus(); f != nullptr && pane == nullptr; f = f->GetParent())
      if (FindPane(f, row, col)) pane = f;
  }
  return pane;
}

void CSplitterWnd::SetActivePane(int row, int col) {
  CWnd* pane = GetPane(row, col);
  if (pane == nullptr) return;
  if (auto* frame = dynamic_cast<CFrameWnd*>(GetParent()); frame != nullptr) frame->SetActiveView(pane);
  pane->SetFocus();
}

void CSplitterWnd::BindMouse() {
  wxWindow* w = tk::ui::WxOf(this);
  // The bar under a point: the track before it, per direction (-1: none).
  auto hit = [this](const wxPoint& p, int& row, int& col) {
    row = col = -1;
    for (int i = 0; i + 1 < GetColumnCount(); ++i)
      if (int at = tk::ui::BarPosition(colSizes_, i, kBarSize); at >= 0 && p.x >= at && p.x < at + kBarSize) col = i;
    for (int i = 0; i + 1 < GetRowCount(); ++i)
      if (int at = tk::ui::BarPosition(rowSizes_, i, kBarSize); at >= 0 && p.y >= at && p.y < at + kBarSize) row = i;
  };
  tk::ui::EventsOf(this)->Bind(wxEVT_PAINT, [this, w](wxPaintEvent&) {
    // Only the bars are the splitter's own: damage under the panes alone (a
    // scrolled view) draws nothing.
    const wxSize size = w->GetClientSize();
    std::vector<wxRect> bars;
    for (int i = 0; i + 1 < GetColumnCount(); ++i)
      if (int at = tk::ui::BarPosition(colSizes_, i, kBarSize); at >= 0) bars.emplace_back(at, 0, kBarSize, size.y);
    for (int i = 0; i + 1 < GetRowCount(); ++i)
      if (int at = tk::ui::BarPosition(rowSizes_, i, kBarSize); at >= 0) bars.emplace_back(0, at, size.x, kBarSize);
    const wxRegion& damage = w->GetUpdateRegion();
    if (std::none_of(bars.begin(), bars.end(), [&](const wxRect& bar) { return damage.Contains(bar) != wxOutRegion; }))
      return;
    wxPaintDC dc(w);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_3DFACE)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (const wxRect& bar : bars) dc.DrawRectangle(bar);
  });
  tk::ui::EventsOf(this)->Bind(wxEVT_LEFT_DOWN, [this, w, hit](wxMouseEvent& e) {
    hit(e.GetPosition(), dragRow_, dragCol_);
    if ((dragRow_ >= 0 || dragCol_ >= 0) && !w->HasCapture()) w->CaptureMouse();
  });
  auto endDrag = [this, w] {
    dragRow_ = dragCol_ = -1;
    if (w->HasCapture()) w->ReleaseMouse();
  };
  tk::ui::EventsOf(this)->Bind(wxEVT_LEFT_UP, [endDrag](wxMouseEvent&) { endDrag(); });
  tk::ui::EventsOf(this)->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { dragRow_ = dragCol_ = -1; });
  tk::ui::EventsOf(this)->Bind(wxEVT_MOTION, [this, w, hit](wxMouseEvent& e) {
    int row = dragRow_, col = dragCol_;
    if (row < 0 && col < 0) hit(e.GetPosition(), row, col);
    w->SetCursor(col >= 0 ? wxCursor(wxCURSOR_SIZEWE) : row >= 0 ? wxCursor(wxCURSOR_SIZENS) : wxNullCursor);
    if (!e.Dragging() || (dragRow_ < 0 && dragCol_ < 0)) return;
    // The track before the bar takes the bar's new place.
    if (dragCol_ >= 0) {
      const int start = tk::ui::BarPosition(colSizes_, dragCol_, kBarSize) - colSizes_[static_cast<size_t>(dragCol_)];
      cols_[static_cast<size_t>(dragCol_)].ideal = std::max(0, e.GetX() - start);
    }
    if (dragRow_ >= 0) {
      const int start = tk::ui::BarPosition(rowSizes_, dragRow_, kBarSize) - rowSizes_[static_cast<size_t>(dragRow_)];
      rows_[static_cast<size_t>(dragRow_)].ideal = std::max(0, e.GetY() - start);
    }
    RecalcLayout();
  });
}

// ---- CTabWnd --------------------------------------------------------------------------------

wxAuiNotebook* CTabWnd::nb() const { return static_cast<wxAuiNotebook*>(tk::ui::WxOf(this)); }

BOOL CTabWnd::Create(CWnd* parent, const CRect& rect, UINT id) {
  if (tk::ui::WxOf(this) != nullptr || parent == nullptr || tk::ui::WxOf(parent) == nullptr) return FALSE;
  auto* n = new wxAuiNotebook(tk::ui::WxOf(parent), wxID_ANY, wxPoint(rect.left, rect.top),
                              wxSize(rect.Width(), rect.Height()),
                              wxAUI_NB_BOTTOM | wxAUI_NB_SCROLL_BUTTONS);  // owned by its parent
  tk::ui::WxAccess::Attach(*this, n, id, WS_CHILD | WS_VISIBLE);
  tk::ui::EventsOf(this)->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED,
                               [this](wxAuiNotebookEvent& e) { Switched(GetTabWnd(e.GetSelection())); });
  return TRUE;
}

void CTabWnd::Switched(CWnd* now) {
  CWnd* before = CWnd::FromHandle(shown_);
  if (before == now) return;
  shown_ = now != nullptr ? now->m_hWnd : 0;
  if (before != nullptr && before->GetSafeHwnd() != 0) before->SendMessage(WM_SHOWWINDOW, FALSE, 0);
  if (now != nullptr && now->GetSafeHwnd() != 0) now->SendMessage(WM_SHOWWINDOW, TRUE, 0);
  OnTabActivated(before, now);
}

int CTabWnd::AddTab(CWnd* wnd, const std::string& label) {
  if (nb() == nullptr || wnd == nullptr || tk::ui::WxOf(wnd) == nullptr || tk::ui::WxOf(wnd)->GetParent() != nb())
    return -1;
  nb()->AddPage(tk::ui::WxOf(wnd), wxString::FromUTF8(label), false);
  data_.push_back(nullptr);
  const int index = static_cast<int>(nb()->GetPageCount()) - 1;
  if (GetActiveTab() == index)  // the first tab becomes active by itself
    Switched(wnd);
  else
    wnd->SendMessage(WM_SHOWWINDOW, FALSE, 0);  // the notebook hid it
  return index;
}

BOOL CTabWnd::RemoveTab(int index) {
  if (index < 0 || index >= GetTabCount()) return FALSE;
  CWnd* w = GetTabWnd(index);
  nb()->RemovePage(static_cast<size_t>(index));  // the window stays with its owner
  data_.erase(data_.begin() + index);
  if (w != nullptr && w->m_hWnd == shown_ && GetTabWnd(GetActiveTab()) != w) Switched(GetTabWnd(GetActiveTab()));
  return TRUE;
}

int CTabWnd::GetTabCount() const { return nb() != nullptr ? static_cast<int>(nb()->GetPageCount()) : 0; }
int CTabWnd::GetActiveTab() const { return nb() != nullptr ? nb()->GetSelection() : -1; }

CWnd* CTabWnd::GetTabWnd(int index) const {
  if (index < 0 || index >= GetTabCount()) return nullptr;
  return static_cast<CWnd*>(nb()->GetPage(static_cast<size_t>(index))->GetClientData());
}

BOOL CTabWnd::ActivateTab(int index) {
  if (index < 0 || index >= GetTabCount()) return FALSE;
  nb()->SetSelection(static_cast<size_t>(index));  // may tell the change itself
  Switched(GetTabWnd(index));
  return TRUE;
}

void CTabWnd::SetTabLabel(int index, const std::string& label) {
  if (index >= 0 && index < GetTabCount()) nb()->SetPageText(static_cast<size_t>(index), wxString::FromUTF8(label));
}

std::string CTabWnd::GetTabLabel(int index) const {
  if (index < 0 || index >= GetTabCount()) return {};
  return std::string(nb()->GetPageText(static_cast<size_t>(index)).utf8_str());
}

int CTabWnd::TabFromPoint(CPoint point) const {
  if (nb() == nullptr) return -1;
  long where = wxBK_HITTEST_NOWHERE;
  const int hit = nb()->HitTest(wxPoint(point.x, point.y), &where);
  // Over the page of the active tab is over no tab.
  return hit == wxNOT_FOUND || (where & wxBK_HITTEST_ONITEM) == 0 ? -1 : hit;
}

void CTabWnd::SetTabData(int index, void* data) {
  if (index >= 0 && index < static_cast<int>(data_.size())) data_[static_cast<std::size_t>(index)] = data;
}

void* CTabWnd::GetTabData(int index) const {
  return index >= 0 && index < static_cast<int>(data_.size()) ? data_[static_cast<std::size_t>(index)] : nullptr;
}

bool CTabWnd::OnCmdMsg(UINT id, Query query, CCmdUI* ui) {
  if (CWnd* w = GetTabWnd(GetActiveTab()); w != nullptr && w->OnCmdMsg(id, query, ui)) return true;
  return CWnd::OnCmdMsg(id, query, ui);
}
