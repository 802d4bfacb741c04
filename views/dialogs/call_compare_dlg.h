// The block call comparison's dialog: the old call (read-only, red) and
// the new call side by side as instruction-list text; in the new call the
// user copies, pastes, cuts and clears actual parameters row by row, with
// the keys or from the old call by the clipboard.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/dialog.h"
#include "platform/ui/drag_drop.h"
#include "platform/ui/frame.h"
#include "platform/ui/messages.h"
#include "platform/ui/tooltip.h"
#include "views/dialogs_core/call_compare.h"

class CLObject;
class CAwlAbgleichCtrl;

// A pane as a drop target: a row of the other call dropped on a row of a
// pane that takes changes copies its actual parameter there.
class CAwlAbgleichDropTarget : public COleDropTarget {
 public:
  explicit CAwlAbgleichDropTarget(CAwlAbgleichCtrl& pane) : m_pane(pane) {}
  DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
  BOOL OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT effect, CPoint point) override;

 private:
  CAwlAbgleichCtrl& m_pane;
};

// One side: the rows of a call drawn in a fixed-pitch font, scrolled by
// its bars when they do not fit.
class CAwlAbgleichCtrl : public CWnd {
 public:
  static constexpr UINT kContextMenu = 243;

  CCallCompareRows& Rows() { return m_rows; }
  CAwlAbgleichCtrl() : m_dropTarget(*this) {}
  void SetZoom(int percent) { m_zoom = percent; }
  // The dialog's tooltip control, which shows the hover row's text.
  void SetToolTips(CToolTipCtrl* tips) { m_tips = tips; }
  // The section and data type of the parameter row under the pointer
  // (empty beyond the longest line).
  const std::string& GetHoverText() const { return m_hoverText; }
  // Registers the pane as a drop target (once its window is made).
  void RegisterDropTarget();
  // The transfer block of the caret row (empty without one).
  std::vector<BYTE> CaretTransfer();
  // A drag over or a drop at `point`: the row under it is selected; the
  // copy effect when the pane takes the data there.
  DROPEFFECT DragOver(const COleDataObject& data, CPoint point);
  bool Drop(const COleDataObject& data, CPoint point);
  // The rectangle 0, 0, width, height of all lines (the font measured when
  // needed).
  CRect GetExtent();
  // The bars follow the extent: a bar shows only while the lines exceed
  // the pane; the caret row is then scrolled into view.
  void UpdateScrollBars();
  // The scroll offsets in pixels (0 or negative).
  CPoint GetOffset() const { return CPoint(m_offsetX, m_offsetY); }
  // The pane's context menu with what the caret row and the clipboard
  // allow; `menu` receives its items. TRUE when it has any.
  BOOL BuildContextMenu(CMenu& menu);
  // The pane's commands: delete 32783, copy 57634, cut 57635, paste 57637.
  bool RunCommand(UINT id);
  // Copy (Ctrl+C), cut (Ctrl+X), paste (Ctrl+V) and clear (Delete) of the
  // caret row; true when done (copied, or the call changed).
  bool Copy();
  bool Paste();
  bool Cut();
  bool Clear();

  void OnDraw(CDC* dc) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnRButtonDown(UINT flags, CPoint point) override;
  void OnContextMenu(CWnd* wnd, CPoint screenPoint) override;
  void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnHScroll(UINT code, UINT pos, CWnd* scrollBar) override {
    Scroll(SB_HORZ, code, static_cast<int>(pos));
  }
  void OnVScroll(UINT code, UINT pos, CWnd* scrollBar) override {
    Scroll(SB_VERT, code, static_cast<int>(pos));
  }
  void OnSize(UINT type, int cx, int cy) override { UpdateScrollBars(); }
  void OnSetFocus(CWnd* oldWnd) override { Invalidate(); }
  void OnKillFocus(CWnd* newWnd) override { Invalidate(); }

 private:
  int LineHeight();
  void Measure(CDC& dc);
  void SelectAt(CPoint point);
  void ShowContextMenu(CPoint screen);
  void ScrollCaretIntoView();
  // The keys of the pane; true when the key was one of them.
  bool HandleKey(UINT vk);
  void Scroll(int bar, UINT code, int trackPos);
  // The pointer near a border of the client area scrolls a line that way.
  void ScrollAtBorder(CPoint point);
  void UpdateHover(CPoint point);
  CCallCompareRows m_rows;
  CAwlAbgleichDropTarget m_dropTarget;
  CToolTipCtrl* m_tips = nullptr;
  CPoint m_press;
  bool m_buttonDown = false;
  bool m_dragStarted = false;
  int m_hoverRow = -1;
  std::string m_hoverText;
  int m_zoom = 100;
  int m_lineHeight = 0;
  int m_charWidth = 0;
  int m_offsetX = 0;
  int m_offsetY = 0;
};

class CFBAbgleichDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = 242;
  static constexpr int kOldPane = 1325, kNewPane = 1326;
  // The old call is shown read-only; the new one takes the user's changes.
  CFBAbgleichDlg(int zoom, CLObject* oldCall, CLObject* newCall);

  BOOL OnInitDialog() override;
  CAwlAbgleichCtrl& OldPane() { return m_old; }
  CAwlAbgleichCtrl& NewPane() { return m_new; }
  CToolTipCtrl& ToolTips() { return m_tips; }

 private:
  int m_zoom;
  CLObject* m_oldCall;
  CLObject* m_newCall;
  CAwlAbgleichCtrl m_old;
  CAwlAbgleichCtrl m_new;
  CToolTipCtrl m_tips;
};
