// The block call comparison's dialog: the old call (read-only, red) and
// the new call side by side as instruction-list text; in the new call the
// user copies, pastes, cuts and clears actual parameters row by row, with
// the keys or from the old call by the clipboard.
#pragma once

#include <string>

#include "platform/ui/dialog.h"
#include "platform/ui/frame.h"
#include "platform/ui/messages.h"
#include "views/dialogs_core/call_compare.h"

class CLObject;

// One side: the rows of a call drawn in a fixed-pitch font, scrolled by
// its bars when they do not fit.
class CAwlAbgleichCtrl : public CWnd {
 public:
  static constexpr UINT kContextMenu = 243;

  CCallCompareRows& Rows() { return m_rows; }
  void SetZoom(int percent) { m_zoom = percent; }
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
  CCallCompareRows m_rows;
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

 private:
  int m_zoom;
  CLObject* m_oldCall;
  CLObject* m_newCall;
  CAwlAbgleichCtrl m_old;
  CAwlAbgleichCtrl m_new;
};
