// The operand edit box of a hosted condition control as the chart view
// watches it: the first change in the box opens the document's edit
// command over the condition's change command, later ones give it the
// text, so that undo and redo act on the box's text while it is open. The
// control's change when the box ends is the command's one step of the
// history; a box that ends without one leaves no step behind.
#pragma once

#include <string>

#include "edit/commands/edit_cmd_helper.h"
#include "platform/ui/wnd.h"

class CGrCondition;
class CModelDoc;

class CZemEditCtrl : public CWnd::IWindowHook, public ICmdEditWindow {
 public:
  // Watches the box `hwnd` that the figure's control opened for editing.
  CZemEditCtrl(CGrCondition* figure, HWND hwnd, CModelDoc* doc);
  ~CZemEditCtrl() override;
  CZemEditCtrl(const CZemEditCtrl&) = delete;
  CZemEditCtrl& operator=(const CZemEditCtrl&) = delete;

  HWND GetHwnd() const { return m_hwnd; }
  // The box is still open.
  bool IsActive() const { return m_active; }
  // The box's text changed (its EN_CHANGE).
  void OnChange();
  // Undo and redo of the typing in the open box: whether there is one to
  // run, and running it (false when there is none).
  bool CanUndoRedo(bool redo) const;
  bool UndoRedo(bool redo);

  // ---- CWnd::IWindowHook
  BOOL OnHookedMessage(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // ---- ICmdEditWindow
  void SetWindowText(const std::string& text) override;
  void GetSelection(long& start, long& end) override;
  void SetSelection(long start, long end) override;

 private:
  CEditCmdHelper* Helper() const;
  // The document's open edit command when it is this box's.
  CCmdChangeEditCtrl* OwnCommand() const;
  CWnd* Box() const;
  std::string BoxText() const;
  // The box goes: an edit the control did not take leaves the history.
  void Detach();

  CGrCondition* m_figure;
  HWND m_hwnd;
  CModelDoc* m_doc;
  std::string m_last;
  bool m_active = false;
  bool m_setting = false;
  CCmdChangeEditCtrl* m_command = nullptr;
};
