// The modeless numbering dialog (CNumberDlg, resource 181) as the numbering
// and its command use it: start numbers of steps and transitions with their
// check boxes; its buttons call CNumbers. The dialog belongs to the views
// above the model; the document makes it (IDocNumbering::NewNumberDlg).
#pragma once

#include "platform/base/types.h"

class INumberDlg {
 public:
  virtual ~INumberDlg() = default;
  // Creates and shows the window; FALSE when it cannot be made.
  virtual BOOL Create() = 0;
  virtual void Activate() = 0;
  virtual void DestroyWindow() = 0;
  // What the numbering command reads.
  virtual int GetStepStart() = 0;
  virtual int GetTransitionStart() = 0;
  virtual BOOL IsStepNumbering() = 0;
  virtual BOOL IsTransitionNumbering() = 0;
  // Stores the next start numbers and shows them.
  virtual void SetStartNumbers(int step, int transition) = 0;
};
