// The modeless numbering dialog (resource 181): start numbers of steps and
// transitions with their check boxes; its buttons call the numbering. The
// document makes it for the numbering (IDocNumbering::NewNumberDlg).
#pragma once

#include "model/number_dlg.h"

class CNumbers;
class ITqView;

class CNumberDlg : public INumberDlg {
 public:
  CNumberDlg(ITqView* view, CNumbers* numbers) : m_view(view), m_numbers(numbers) {}

  ITqView* GetView() const { return m_view; }
  CNumbers* GetNumbers() const { return m_numbers; }

  // The operations below are not built yet: they throw CNotBuiltError.
  BOOL Create() override;
  void Activate() override;
  void DestroyWindow() override;
  int GetStepStart() override;
  int GetTransitionStart() override;
  BOOL IsStepNumbering() override;
  BOOL IsTransitionNumbering() override;
  void SetStartNumbers(int step, int transition) override;

 private:
  ITqView* m_view;
  CNumbers* m_numbers;
};
