// Split and tabbed windows. Pane and tab windows are created with the
// splitter or tab window as their parent, then handed to it.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/wnd.h"

class wxSplitterWindow;
class wxAuiNotebook;

// Two panes side by side (1 row, 2 columns) or above each other (2 rows, 1 column).
class CSplitterWnd : public CWnd {
 public:
  BOOL CreateStatic(CWnd* parent, int rows, int cols, UINT id = 0xE900);
  // The pane at row/col; the other pane may follow later.
  BOOL SetPane(int row, int col, CWnd* pane);
  CWnd* GetPane(int row, int col) const;
  int GetRowCount() const { return rows_; }
  int GetColumnCount() const { return cols_; }
  // Size of the first pane in pixels (the second takes the rest); min: the least size of any pane.
  void SetColumnInfo(int col, int ideal, int min);
  void SetRowInfo(int row, int ideal, int min);
  void GetColumnInfo(int col, int& current, int& min) const;
  void GetRowInfo(int row, int& current, int& min) const;
  void RecalcLayout();

 protected:
  unsigned EventsWanted() const override { return kSize; }

 private:
  wxSplitterWindow* sp() const;
  int rows_ = 0, cols_ = 0;
  CWnd* panes_[2] = {nullptr, nullptr};
  int ideal_ = -1, min_ = 20;
};

// Tabs, each holding one window; activating a tab tells the window before and
// the window after (OnTabActivated), and command routing offers commands to
// the active tab's window first.
class CTabWnd : public CWnd {
 public:
  BOOL Create(CWnd* parent, const CRect& rect, UINT id);
  int AddTab(CWnd* wnd, const std::string& label);
  BOOL RemoveTab(int index);
  int GetTabCount() const;
  int GetActiveTab() const;
  CWnd* GetTabWnd(int index) const;
  BOOL ActivateTab(int index);
  void SetTabLabel(int index, const std::string& label);
  std::string GetTabLabel(int index) const;
  // A pointer the owner keeps per tab.
  void SetTabData(int index, void* data);
  void* GetTabData(int index) const;

  virtual void OnTabActivated(CWnd* deactivated, CWnd* activated) {}
  bool OnCmdMsg(UINT id, Query query, CCmdUI* ui) override;

 protected:
  unsigned EventsWanted() const override { return kSize | kFocus; }

 private:
  wxAuiNotebook* nb() const;
  std::vector<void*> data_;
  CWnd* shown_ = nullptr;
};
