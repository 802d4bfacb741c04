#include "platform/ui/splitter.h"

#include <wx/aui/auibook.h>
#include <wx/splitter.h>
#include <wx/wx.h>

// ---- CSplitterWnd ---------------------------------------------------------------------

wxSplitterWindow* CSplitterWnd::sp() const { return static_cast<wxSplitterWindow*>(GetWxWindow()); }

BOOL CSplitterWnd::CreateStatic(CWnd* parent, int rows, int cols, UINT id) {
  if (GetWxWindow() != nullptr || parent == nullptr || parent->GetWxWindow() == nullptr) return FALSE;
  if (!((rows == 1 && cols == 2) || (rows == 2 && cols == 1))) return FALSE;
  rows_ = rows;
  cols_ = cols;
  auto* s = new wxSplitterWindow(parent->GetWxWindow(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxSP_3D | wxSP_LIVE_UPDATE);  // owned by its parent
  s->SetMinimumPaneSize(min_);
  Attach(s, id, WS_CHILD | WS_VISIBLE);
  return TRUE;
}

BOOL CSplitterWnd::SetPane(int row, int col, CWnd* pane) {
  const int index = rows_ == 1 ? col : row;
  if (sp() == nullptr || pane == nullptr || pane->GetWxWindow() == nullptr || index < 0 || index > 1 ||
      (rows_ == 1 ? row : col) != 0 || pane->GetWxWindow()->GetParent() != sp())
    return FALSE;
  panes_[index] = pane;
  RecalcLayout();
  return TRUE;
}

CWnd* CSplitterWnd::GetPane(int row, int col) const {
  const int index = rows_ == 1 ? col : row;
  return index >= 0 && index <= 1 && (rows_ == 1 ? row : col) == 0 ? panes_[index] : nullptr;
}

void CSplitterWnd::SetColumnInfo(int col, int ideal, int min) {
  if (rows_ != 1 || col != 0) return;
  ideal_ = ideal;
  min_ = std::max(1, min);
  if (sp() != nullptr) sp()->SetMinimumPaneSize(min_);
  RecalcLayout();
}

void CSplitterWnd::SetRowInfo(int row, int ideal, int min) {
  if (cols_ != 1 || row != 0) return;
  ideal_ = ideal;
  min_ = std::max(1, min);
  if (sp() != nullptr) sp()->SetMinimumPaneSize(min_);
  RecalcLayout();
}

void CSplitterWnd::GetColumnInfo(int col, int& current, int& min) const {
  current = sp() != nullptr && sp()->IsSplit() && rows_ == 1 && col == 0 ? sp()->GetSashPosition() : 0;
  min = min_;
}

void CSplitterWnd::GetRowInfo(int row, int& current, int& min) const {
  current = sp() != nullptr && sp()->IsSplit() && cols_ == 1 && row == 0 ? sp()->GetSashPosition() : 0;
  min = min_;
}

void CSplitterWnd::RecalcLayout() {
  if (sp() == nullptr || panes_[0] == nullptr) return;
  wxWindow* a = panes_[0]->GetWxWindow();
  wxWindow* b = panes_[1] != nullptr ? panes_[1]->GetWxWindow() : nullptr;
  if (b == nullptr) {
    if (!sp()->IsSplit()) sp()->Initialize(a);
    return;
  }
  if (!sp()->IsSplit()) {
    if (rows_ == 1) sp()->SplitVertically(a, b, ideal_ > 0 ? ideal_ : 0);
    else sp()->SplitHorizontally(a, b, ideal_ > 0 ? ideal_ : 0);
  } else if (ideal_ > 0) {
    sp()->SetSashPosition(ideal_);
  }
}

// ---- CTabWnd --------------------------------------------------------------------------------

wxAuiNotebook* CTabWnd::nb() const { return static_cast<wxAuiNotebook*>(GetWxWindow()); }

BOOL CTabWnd::Create(CWnd* parent, const CRect& rect, UINT id) {
  if (GetWxWindow() != nullptr || parent == nullptr || parent->GetWxWindow() == nullptr) return FALSE;
  auto* n = new wxAuiNotebook(parent->GetWxWindow(), wxID_ANY, wxPoint(rect.left, rect.top),
                              wxSize(rect.Width(), rect.Height()),
                              wxAUI_NB_BOTTOM | wxAUI_NB_SCROLL_BUTTONS);  // owned by its parent
  Attach(n, id, WS_CHILD | WS_VISIBLE);
  Events()->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, [this](wxAuiNotebookEvent& e) {
    CWnd* before = shown_;
    shown_ = GetTabWnd(e.GetSelection());
    if (before != shown_) OnTabActivated(before, shown_);
  });
  return TRUE;
}

int CTabWnd::AddTab(CWnd* wnd, const std::string& label) {
  if (nb() == nullptr || wnd == nullptr || wnd->GetWxWindow() == nullptr || wnd->GetWxWindow()->GetParent() != nb())
    return -1;
  nb()->AddPage(wnd->GetWxWindow(), wxString::FromUTF8(label), false);
  data_.push_back(nullptr);
  const int index = static_cast<int>(nb()->GetPageCount()) - 1;
  if (GetActiveTab() == index && shown_ != wnd) {  // the first tab becomes active by itself
    CWnd* before = shown_;
    shown_ = wnd;
    OnTabActivated(before, wnd);
  }
  return static_cast<int>(nb()->GetPageCount()) - 1;
}

BOOL CTabWnd::RemoveTab(int index) {
  if (index < 0 || index >= GetTabCount()) return FALSE;
  CWnd* w = GetTabWnd(index);
  nb()->RemovePage(static_cast<size_t>(index));  // the window stays with its owner
  data_.erase(data_.begin() + index);
  if (w == shown_ && GetTabWnd(GetActiveTab()) != w) {
    shown_ = GetTabWnd(GetActiveTab());
    OnTabActivated(w, shown_);
  }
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
  if (CWnd* now = GetTabWnd(index); now != shown_) {
    CWnd* before = shown_;
    shown_ = now;
    OnTabActivated(before, now);
  }
  return TRUE;
}

void CTabWnd::SetTabLabel(int index, const std::string& label) {
  if (index >= 0 && index < GetTabCount()) nb()->SetPageText(static_cast<size_t>(index), wxString::FromUTF8(label));
}

std::string CTabWnd::GetTabLabel(int index) const {
  if (index < 0 || index >= GetTabCount()) return {};
  return std::string(nb()->GetPageText(static_cast<size_t>(index)).utf8_str());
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
