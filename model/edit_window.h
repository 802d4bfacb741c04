// An edit window whose text an operand analysis reads (the in-place text
// editor CTqEdit, the operand field of the condition control). The windows
// belong to the layers above the model and implement this. Positions count
// characters, as the window shows them.
#pragma once

#include <string>

class IEditWindow {
 public:
  virtual ~IEditWindow() = default;
  // The window's text (UTF-8).
  virtual std::string GetWindowText() = 0;
  // The selection as the window holds it (EM_EXGETSEL): anchor and end,
  // not necessarily ordered.
  virtual void GetSelection(long& start, long& end) = 0;
  // The character index at the caret (caret position, then EM_CHARFROMPOS).
  virtual long GetCaretCharIndex() = 0;
  // Selects the characters [start, end) (EM_SETSEL).
  virtual void SetSelection(long start, long end) = 0;
};
