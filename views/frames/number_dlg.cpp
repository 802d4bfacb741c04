#include "views/frames/number_dlg.h"

#include "front/compiler_front.h"
#include "model/block.h"
#include "model/model_doc.h"
#include "model/numbers.h"
#include "views/chart/cursor_switch.h"
#include "views/chart/tq_view.h"
#include "views/dialogs_core/prop_data.h"

CNumberDlg::CNumberDlg(CTqView& view, CMainFrame* main) : CNonModalDlg(kTemplate, main), m_view(view) {}

void CNumberDlg::SetStartNumbers(int step, int transition) {
  m_stepStart = step;
  m_transitionStart = transition;
  if (!GetSafeHwnd()) return;
  SetDlgItemText(kStepEdit, std::to_string(step));
  SetDlgItemText(kTransitionEdit, std::to_string(transition));
}

BOOL CNumberDlg::OnInitDialog() {
  // The first step or transition from the focused object on is shown
  // selected; its number (and the next one of the other kind) starts the
  // numbering unless a start is known already.
  CModelDoc* doc = m_view.GetDocument();
  CBlock* block = doc ? doc->GetBlock() : nullptr;
  const CNumberStart start = FindNumberStart(m_view.Core().Selection().GetCurrentObject(), m_stepStart,
                                             m_transitionStart, block ? block->GetNodeCount() : 0);
  if (start.shown) m_view.ShowModelObject(start.shown, 0, 1, 1);
  m_stepStart = start.step;
  m_transitionStart = start.transition;
  const BOOL result = CNonModalDlg::OnInitDialog();
  EnableEdits();
  FocusDlgItem(m_checks.FirstEdit());
  return result;
}

void CNumberDlg::DoDataExchange(CDataExchange* dx) {
  int steps = m_checks.Steps() ? 1 : 0;
  int transitions = m_checks.Transitions() ? 1 : 0;
  DDX_Check(dx, kTransitionBox, transitions);
  DDX_Check(dx, kStepBox, steps);
  m_checks.Set(steps != 0, transitions != 0);
  // A number whose kind is not numbered is not asked for: its edit is
  // disabled and the user could not mend it.
  DDX_Text(dx, kStepEdit, m_stepStart);
  if (m_checks.Steps()) DDV_MinMaxInt(dx, m_stepStart, 1, kMaxNodeNumber);
  DDX_Text(dx, kTransitionEdit, m_transitionStart);
  if (m_checks.Transitions()) DDV_MinMaxInt(dx, m_transitionStart, 1, kMaxNodeNumber);
}

void CNumberDlg::EnableEdits() {
  CheckDlgButton(kStepBox, m_checks.Steps() ? 1 : 0);
  CheckDlgButton(kTransitionBox, m_checks.Transitions() ? 1 : 0);
  EnableDlgItem(kStepEdit, m_checks.Steps());
  EnableDlgItem(kTransitionEdit, m_checks.Transitions());
}

BOOL CNumberDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (code == BN_CLICKED || code == 1) {
    switch (id) {
      case kStepBox:
      case kTransitionBox: {
        const int edit = m_checks.Clicked(id, IsDlgButtonChecked(id) != 0);
        EnableEdits();
        FocusDlgItem(edit);
        return TRUE;
      }
      case kNumberSequence:
      case kNumberChain:
      case kNumberAll:
        Run(id);
        return TRUE;
      default:
        break;
    }
  }
  return CNonModalDlg::OnCommand(wParam, lParam);
}

void CNumberDlg::Run(int button) {
  if (m_numbers == nullptr || !UpdateData(TRUE)) return;
  CNumbers* numbers = m_numbers;
  CModelDoc* doc = m_view.GetDocument();
  CCompiler* front = doc ? doc->Services().CompileFront().GetCompiler() : nullptr;
  CCursorSwitch wait;
  // The interface editor is not told of every renumbered step on the way.
  CIfcUpdateSuspend suspend(front ? front->GetInterfaceUpdater() : nullptr);
  // The numbering may close this dialog: nothing of it is touched after.
  if (button == kNumberSequence)
    numbers->NumberSequence();
  else if (button == kNumberChain)
    numbers->NumberChain();
  else
    numbers->NumberAll();
}

void CNumberDlg::OnCancel() {
  // The view lets go of the numbering and this window after this message.
  if (m_numbers) m_numbers->CloseDialog();
}

// ---- the handle ------------------------------------------------------------------------

CNumberDlgHandle::CNumberDlgHandle(CTqView& view, CMainFrame* main, CNumbers* numbers)
    : m_view(view), m_main(main), m_dialog(tk::ui::MakeWnd<CNumberDlg>(view, main)) {
  m_dialog->SetNumbers(numbers);
}

CNumberDlgHandle::~CNumberDlgHandle() {
  m_dialog->SetNumbers(nullptr);
  m_view.RetireWindow(tk::ui::WndPtr<CWnd>(m_dialog.release()));
}

BOOL CNumberDlgHandle::Create() {
  return m_dialog->CreateModeless(m_main ? static_cast<CWnd*>(m_main) : static_cast<CWnd*>(&m_view));
}

void CNumberDlgHandle::Activate() {
  if (!m_dialog->GetSafeHwnd()) return;
  m_dialog->ShowWindow(SW_SHOW);
  m_dialog->FocusDlgItem(m_dialog->Steps() ? CNumberDlg::kStepEdit : CNumberDlg::kTransitionEdit);
}

void CNumberDlgHandle::DestroyWindow() {
  if (m_dialog->GetSafeHwnd()) m_dialog->ShowWindow(SW_HIDE);
}
