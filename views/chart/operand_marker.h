// The dotted marker of the operand that the in-place editor's completion
// works on when that operand is empty: a line of the caret's height at its
// place, dotted blue. The text control paints itself, so a small window of
// its own lies over the editor and draws the line.
#pragma once

#include "platform/ui/wnd.h"

class CDC;

class COperandMarker : public CWnd {
 public:
  // Shows the line from `top` down to `bottom` (client pixels of `edit`)
  // over the editor; false when the editor has no parent to hold it.
  bool Show(CWnd& edit, CPoint top, CPoint bottom);
  void Hide();
  bool IsShown() const { return m_shown; }
  void OnPaint() override;
  // The dotted line down the middle of a client rectangle.
  static void Draw(CDC& dc, const CRect& client);

 private:
  bool m_shown = false;
};
