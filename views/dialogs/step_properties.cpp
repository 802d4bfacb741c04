/*
 * Edits the name and number of a step or transition, checking each change as it is typed. A change
 * notification reaches CNodeProperties::OnCommand, which hands the text to m_check, sends any
 * reason to the idle text callback and then sets the OK button. Values move between `data` and the
 * controls in DoDataExchange, so the caller must fill `data` before the dialog runs.
 */
#include "views/dialogs/step_properties.h"

#include "model/step.h"
#include "model/transition.h"
#include "platform/ui/messages.h"
#include "views/dialogs/tq_dialog_base.h"

namespace {

// The number field's exchange: 1 to 999.
void ExchangeNumber(CDataExchange* dx, int id, unsigned& value) {
  // The exchange works on a copy, so `value` is written only after the range check has run.
  UINT number = value;
  DDX_Text(dx, id, number);
  DDV_MinMaxUInt(dx, number, 1, kMaxNodeNumber);
  value = number;
}

}  // namespace

// ---- CNodeProperties ------------------------------------------------------------------------

void CNodeProperties::InitFields() {
  // Filling the edit fields raises EN_CHANGE just as typing does; the flag keeps OnCommand from
  // checking those texts and touching the status text.
  m_filling = true;
  CDialog::OnInitDialog();
  m_filling = false;
  if (m_readOnly) {
    DisableDlgItemsExcept(*this, {IDCANCEL, kHelpButton, 0});
  } else {
    LimitDlgItemText(m_nameId, kNameChars);
    LimitDlgItemText(m_numberId, kNumberChars);
  }
  FocusDlgItem(m_numberId);
}

void CNodeProperties::IdleText(UINT id) {
  // The callback is optional; without one the reasons are not shown.
  if (onIdleText) onIdleText(id);
}

void CNodeProperties::EnableOk() { EnableDlgItem(IDOK, !m_readOnly && m_check.CanConfirm()); }

BOOL CNodeProperties::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  // Only the two edit codes are dealt with here. EN_KILLFOCUS is swallowed without a check, since
  // the text was checked on each change.
  if (code != EN_CHANGE && code != EN_KILLFOCUS) return CDialog::OnCommand(wParam, lParam);
  if (code == EN_CHANGE && !m_filling && !m_readOnly) {
    if (id == m_nameId || id == m_numberId) {
      // The old reason is cleared first, so a text that passes leaves the status bar empty. A
      // result of 0 from the check means there is nothing to report.
      IdleText(0);
      const std::string text = GetDlgItemText(id);
      const UINT shown = id == m_nameId ? m_check.CheckName(text) : m_check.CheckNumber(text);
      if (shown != 0) IdleText(shown);
    }
    // This must follow the check, because CanConfirm answers from what m_check was last given.
    // Changes in other edit fields come here too.
    EnableOk();
  }
  return TRUE;
}

// ---- CStepProperties ------------------------------------------------------------------------

CStepProperties::CStepProperties(CStep& step, CCompiler* compiler, bool readOnly)
    : CNodeProperties(kTemplate, CNodeFieldCheck::ForStep(step, compiler), readOnly, kName, kNumber) {}

BOOL CStepProperties::OnInitDialog() {
  InitFields();
  return TRUE;
}

void CStepProperties::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, kBody, data.body);
  DDV_MaxChars(dx, data.body, kCommentBodyChars);
  int initial = data.initial ? 1 : 0;
  DDX_Check(dx, kInitial, initial);
  data.initial = initial ? TRUE : FALSE;
  DDX_Text(dx, kName, data.name);
  DDV_MaxChars(dx, data.name, kNameChars);
  ExchangeNumber(dx, kNumber, data.number);
  DDX_Text(dx, kHead, data.head);
}

BOOL CStepProperties::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kInitial) {
    // The check box raises no EN_CHANGE, so its click has to refresh the OK button itself.
    EnableOk();
    return TRUE;
  }
  return CNodeProperties::OnCommand(wParam, lParam);
}

void CStepProperties::OnOK() {
  // Returning without the base call keeps the dialog open.
  if (!m_check.CanConfirm()) {
    IdleText(m_check.InvalidText());
    return;
  }
  IdleText(0);
  CDialog::OnOK();
}

// ---- CTransProperties -----------------------------------------------------------------------

CTransProperties::CTransProperties(CTransition& transition, CCompiler* compiler, bool readOnly)
    : CNodeProperties(kTemplate, CNodeFieldCheck::ForTransition(transition, compiler), readOnly, kName,
                      kNumber) {}

BOOL CTransProperties::OnInitDialog() {
  InitFields();
  return TRUE;
}

void CTransProperties::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, kName, data.name);
  DDV_MaxChars(dx, data.name, kNameChars);
  ExchangeNumber(dx, kNumber, data.number);
}
