// The block call comparison's dialog: the old call (read-only, red) and
// the new call side by side as instruction-list text; in the new call the
// user copies, pastes, cuts and clears actual parameters row by row, with
// the keys or from the old call by the clipboard.
#pragma once

#include <string>

#include "platform/ui/dialog.h"
#include "views/dialogs_core/call_compare.h"

class CLObject;

// One side: the rows of a call drawn in a fixed-pitch font.
class CAwlAbgleichCtrl : public CWnd {
 public:
  CCallCompareRows& Rows() { return m_rows; }
  void SetZoom(int percent) { m_zoom = percent; }
  // Copy (Ctrl+C), cut (Ctrl+X), paste (Ctrl+V) and clear (Delete) of the
  // caret row; true when done (copied, or the call changed).
  bool Copy();
  bool Paste();
  bool Cut();
  bool Clear();

  void OnDraw(CDC* dc) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
  void OnSetFocus(CWnd* oldWnd) override { Invalidate(); }
  void OnKillFocus(CWnd* newWnd) override { Invalidate(); }

 private:
  int LineHeight();
  CCallCompareRows m_rows;
  int m_zoom = 100;
  int m_lineHeight = 0;
  int m_charWidth = 0;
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
