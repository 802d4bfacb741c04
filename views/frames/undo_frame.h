// The drop-down lists of the undo and redo buttons: a small frame below the
// button with a list of the steps, newest first. Pointing or dragging
// chooses the steps from the first to the one under the mouse; releasing
// the button or Enter carries out that many steps, Escape or a click
// elsewhere closes the list.
#pragma once

#include <functional>
#include <memory>

#include "edit/commands/undo_list.h"
#include "platform/ui/lists.h"
#include "platform/ui/mini_frame.h"

class ICmdDocument;
class ICmdEditorView;

class CUndoListBox : public CListBox {
 public:
  static constexpr UINT kControlId = 32890;
  // Fills the list; the choice starts without an entry.
  void SetTexts(const std::vector<std::string>& texts);
  // The entries chosen (selected), from the first.
  int ChosenCount() const;

  void OnSetFocus(CWnd* oldWnd) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;

 private:
  // Sends the choice's notification to the frame.
  void Notify(WPARAM flags, LPARAM steps);
  // Shows the choice's selection in the list.
  void ShowChoice();
  std::unique_ptr<CUndoListChoice> m_choice;
};

class CUndoFrame : public CMiniFrameWnd {
 public:
  CUndoFrame();
  ~CUndoFrame() override;
  // Makes the hidden frame over `owner` (the main frame).
  BOOL CreateFrame(CWnd* owner);
  // Fills the list with the undo (57643) or redo texts of `doc` and sizes
  // the frame to the list.
  void ShowList(UINT commandId, ICmdDocument& doc);
  // Places the frame top-most at `at` (screen) and shows it.
  void ShowAt(CPoint at);
  UINT GetCommandId() const { return m_commandId; }
  CUndoListBox& GetListBox() { return *m_list; }

  // The document a chosen number of steps runs on (the active block's); null
  // without one. The main frame sets it.
  std::function<ICmdDocument*()> activeDocument;
  // The chart view of the active block whose in-place edit of a condition
  // has the focus (null: none); its edit is cancelled or its open change
  // undone before the chosen steps run.
  std::function<ICmdEditorView*()> inPlaceEdit;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Enter and Escape reach the list before the list box's own handling
  // takes them.
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnActivate(UINT state, CWnd* other, BOOL minimized) override;

 private:
  void OnListNotify(WPARAM flags, LPARAM steps);
  UINT m_commandId = 0;
  tk::ui::WndPtr<CUndoListBox> m_list;
};
