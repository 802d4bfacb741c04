// The modeless numbering dialog (template 181): the start numbers of steps
// and transitions with their check boxes; its buttons number the sequence,
// the current chain (then the next one) or all chains through the view's
// numbering object. The numbering holds the dialog through `CNumberDlg`'s
// handle; the window object itself belongs to the view, which deletes it
// after the message that closed it.
#pragma once

#include <memory>

#include "model/number_dlg.h"
#include "views/dialogs_core/number_choice.h"
#include "views/frames/non_modal_dlg.h"

class CNumbers;
class CTqView;

class CNumberDlg : public CNonModalDlg {
 public:
  static constexpr UINT kTemplate = 181;
  static constexpr int kStepEdit = CNumberChecks::kStepEdit, kTransitionEdit = CNumberChecks::kTransitionEdit,
                       kStepBox = CNumberChecks::kStepBox, kTransitionBox = CNumberChecks::kTransitionBox,
                       kNumberSequence = 1284, kNumberChain = 1250, kNumberAll = 1253;

  CNumberDlg(CTqView& view, CMainFrame* main);
  void SetNumbers(CNumbers* numbers) { m_numbers = numbers; }

  // The values as the controls hold them (read when a button was pressed).
  int StepStart() const { return m_stepStart; }
  int TransitionStart() const { return m_transitionStart; }
  bool Steps() const { return m_checks.Steps(); }
  bool Transitions() const { return m_checks.Transitions(); }
  void SetStartNumbers(int step, int transition);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override;

 private:
  void EnableEdits();
  void Run(int button);

  CTqView& m_view;
  CNumbers* m_numbers = nullptr;
  int m_stepStart = 0;
  int m_transitionStart = 0;
  CNumberChecks m_checks;
};

// What the numbering holds of its dialog. Letting go of it closes the
// window and hands the window object to the view.
class CNumberDlgHandle : public INumberDlg {
 public:
  CNumberDlgHandle(CTqView& view, CMainFrame* main, CNumbers* numbers);
  ~CNumberDlgHandle() override;

  CNumberDlg& Dialog() { return *m_dialog; }

  BOOL Create() override;
  void Activate() override;
  void DestroyWindow() override;
  int GetStepStart() override { return m_dialog->StepStart(); }
  int GetTransitionStart() override { return m_dialog->TransitionStart(); }
  BOOL IsStepNumbering() override { return m_dialog->Steps() ? TRUE : FALSE; }
  BOOL IsTransitionNumbering() override { return m_dialog->Transitions() ? TRUE : FALSE; }
  void SetStartNumbers(int step, int transition) override { m_dialog->SetStartNumbers(step, transition); }

 private:
  CTqView& m_view;
  CMainFrame* m_main;
  tk::ui::WndPtr<CNumberDlg> m_dialog;
};
