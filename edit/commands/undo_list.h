// The drop-down lists of the undo and redo toolbar buttons, without their
// windows: the texts they show, the choice the user makes in the list (the
// list box's pointing, mouse and keys) and carrying out a choice of n steps.
// The mini frame and list box windows put these on the screen.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "edit/commands/cmd_document.h"
#include "platform/base/types.h"

class CUndoManager;
class ICmdEditorView;

inline constexpr UINT kCmdEditUndo = 57643;
inline constexpr UINT kCmdEditRedo = 57644;
// The registered message the list box sends its frame.
inline constexpr const char* kUndoListNotifyMessage = "TqUndoListboxNotify";
// Flags of the notification's wParam; lParam is the number of steps.
enum : WPARAM {
  kUndoListCleared = 1,
  kUndoListClose = 2,
  kUndoListExecute = 4,
};

// The texts of the list opened for the command: the undo texts for 57643,
// else the redo texts.
std::vector<std::string> UndoListTexts(CUndoManager& manager, UINT commandId);

// The list box's choice: the entries from the first to the one pointed at
// are selected; the frame hears about every change and about the end.
class CUndoListChoice {
 public:
  using Notify = std::function<void(WPARAM flags, LPARAM steps)>;
  CUndoListChoice(int count, Notify notify);

  // The list got the focus: the first entry is the choice.
  void OnSetFocus();
  // Points at entry i (-1: none).
  void PointAt(int i);
  // Mouse: item is the entry under the mouse, -1 outside the entries.
  void OnLButtonDown(int item);
  void OnMouseMove(bool leftHeld, int item);
  void OnLButtonUp(int item);
  // VK_RETURN, VK_ESCAPE, VK_UP, VK_DOWN.
  void OnKey(int key);

  int GetCount() const { return static_cast<int>(m_selected.size()); }
  int GetCurrent() const { return m_current; }
  int GetCaret() const { return m_caret; }
  bool IsSelected(int i) const { return i >= 0 && i < GetCount() && m_selected[i]; }

 private:
  std::vector<bool> m_selected;
  int m_current = -1;
  int m_caret = -1;
  Notify m_notify;
};

// What the frame does with the list box's notification: without the close
// and execute flags nothing; else steps (lParam) undo (commandId 57643) or
// redo steps of the document, the first through its undo (redo) command,
// all inside one operand update, then the object of the last step shown.
// conditionView is the active chart view when a condition control in it has
// the focus, else null. 1 when the choice was carried out, 0 when the
// notification asks for nothing (or there is no document).
int RunUndoListChoice(ICmdDocument* doc, UINT commandId, WPARAM flags, LPARAM steps,
                      ICmdEditorView* conditionView);
