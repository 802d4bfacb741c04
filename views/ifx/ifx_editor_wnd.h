// The block-interface editor's window: the five declaration sections with
// their variables, one row each, the selected row highlighted and the line
// the user types. Enter or F2 (or a double click) on a section starts a new
// variable, on a variable its declaration ("name : TYPE"); Enter takes the
// line, Escape drops it. What the window shows lives in its dispatch object.
#pragma once

#include "platform/ui/wnd.h"
#include "views/ifx/ifx_editor_control.h"

class CIfxEditorWnd : public CWnd {
 public:
  CIfxEditorWnd();
  ~CIfxEditorWnd() override;

  // The editor's dispatch object (the container's calls and events).
  CIfxEditorControl* Control() const { return m_control.Get(); }
  static int RowHeight();

  void OnDraw(CDC* dc) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
  void OnChar(UINT ch, UINT repeat, UINT flags) override;
  void OnSetFocus(CWnd* oldWnd) override;
  void OnKillFocus(CWnd* newWnd) override;
  void OnDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // Posted to itself when the sinks took a line in their own way: the
  // interface is read again once the work they posted is done.
  static constexpr UINT kMsgRefreshAfterSinks = WM_APP + 1;
  int RowAt(CPoint point) const;
  int VisibleRows() const;
  void KeepSelectionVisible();
  void StartTyping();

  tk::com::ComPtr<CIfxEditorControl> m_control;
};
