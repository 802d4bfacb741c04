// The modeless numbering dialog (resource 181): start numbers of steps and
// transitions with their check boxes; its buttons call the numbering.
#pragma once

#include "platform/base/types.h"

class CNumbers;
class CTqView;

class CNumberDlg {
 public:
  CNumberDlg(CTqView* view, CNumbers* numbers) : m_view(view), m_numbers(numbers) {}
  virtual ~CNumberDlg() = default;
  CNumberDlg(const CNumberDlg&) = delete;
  CNumberDlg& operator=(const CNumberDlg&) = delete;

  CTqView* GetView() const { return m_view; }
  CNumbers* GetNumbers() const { return m_numbers; }

  // The operations below are not built yet: they throw CNotBuiltError.
  // Creates and shows the window; FALSE when it cannot be made.
  virtual BOOL Create();
  virtual void Activate();
  virtual void DestroyWindow();
  virtual int GetStepStart();
  virtual int GetTransitionStart();
  virtual BOOL IsStepNumbering();
  virtual BOOL IsTransitionNumbering();
  // Stores the next start numbers and shows them.
  virtual void SetStartNumbers(int step, int transition);

 private:
  CTqView* m_view;
  CNumbers* m_numbers;
};
