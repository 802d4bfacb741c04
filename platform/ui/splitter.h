// Split and tabbed windows. Pane and tab windows are created with the
// splitter or tab window as their parent, then handed to it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/splitter_layout.h"
#include "platform/ui/wnd.h"

class wxAuiNotebook;
struct CRuntimeClass;
struct CCreateContext;
class CView;

// Panes in rows and columns (up to 16 each) with bars between them that the
// user drags. Pane windows are children of the splitter: made by the caller
// and handed over with SetPane, or made and owned by the splitter with
// CreateView. Pane (row, col) has the child id IdFromRowCol(row, col).
class CSplitterWnd : public CWnd {
 public:
  static constexpr int kMaxTracks = 16;
  static constexpr int kBarSize = 5;  // pixels between panes

  CSplitterWnd();
  ~CSplitterWnd() override;

  BOOL CreateStatic(CWnd* parent, int rows, int cols, UINT id = 0xE900);
  // The pane at row/col (a child window of the splitter).
  BOOL SetPane(int row, int col, CWnd* pane);
  CWnd* GetPane(int row, int col) const;
  UINT IdFromRowCol(int row, int col) const { return 0xE900 + static_cast<UINT>(row * 16 + col); }
  // A view of `viewClass` in pane row/col, owned by the splitter (a view
  // already there goes first); `initSize` sets the pane's column width and
  // row height where those are not set yet.
  BOOL CreateView(int row, int col, const CRuntimeClass* viewClass, CSize initSize, CCreateContext* context);
  // Destroys the pane's window when the splitter owns it; the pane is empty.
  void DeleteView(int row, int col);
  // Removes a row or column (not the last one) with its panes.
  BOOL DeleteRow(int row);
  BOOL DeleteColumn(int col);

  int GetRowCount() const { return static_cast<int>(rows_.size()); }
  int GetColumnCount() const { return static_cast<int>(cols_.size()); }
  // Ideal size in pixels (the last column or row takes the rest); a pane
  // smaller than `min` is hidden.
  void SetColumnInfo(int col, int ideal, int min);
  void SetRowInfo(int row, int ideal, int min);
  void GetColumnInfo(int col, int& current, int& min) const;
  void GetRowInfo(int row, int& current, int& min) const;
  void RecalcLayout();

  // The frame's active view when it is a pane here, else the pane with the
  // focus; null when neither. Row and column of it when asked.
  CWnd* GetActivePane(int* row = nullptr, int* col = nullptr) const;
  void SetActivePane(int row, int col);

 protected:
  unsigned EventsWanted() const override { return kSize; }
  void OnSize(UINT type, int cx, int cy) override { RecalcLayout(); }

 private:
  struct Pane {
    HWND wnd = 0;  // a pane handed over by its owner may go first
    tk::ui::WndPtr<CWnd> owned;
    CWnd* Wnd() const { return CWnd::FromHandle(wnd); }
  };
  Pane* At(int row, int col);
  const Pane* At(int row, int col) const;
  bool FindPane(const CWnd* wnd, int* row, int* col) const;
  void BindMouse();
  std::vector<tk::ui::SplitTrack> rows_, cols_;
  std::vector<Pane> panes_;  // row-major
  std::vector<int> rowSizes_, colSizes_;
  int dragRow_ = -1, dragCol_ = -1;  // the bar being dragged (after this track)
};

// Tabs, each holding one window; activating a tab tells the window before and
// the window after (OnTabActivated), and command routing offers commands to
// the active tab's window first. A tab's window is told when it is hidden
// and shown as the tabs switch (WM_SHOWWINDOW), and a window added behind
// the active tab that it is hidden.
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
  // The tab whose header lies under a point of this window's client area;
  // -1 when none.
  int TabFromPoint(CPoint point) const;
  // A pointer the owner keeps per tab.
  void SetTabData(int index, void* data);
  void* GetTabData(int index) const;

  virtual void OnTabActivated(CWnd* deactivated, CWnd* activated) {}
  bool OnCmdMsg(UINT id, Query query, CCmdUI* ui) override;

 protected:
  unsigned EventsWanted() const override { return kSize | kFocus; }

 private:
  wxAuiNotebook* nb() const;
  // The shown tab's window is `now` from here on.
  void Switched(CWnd* now);
  std::vector<void*> data_;
  HWND shown_ = 0;
};
