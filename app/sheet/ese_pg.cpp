/*
 * Shows a program list on a property page and forwards user actions to the logic object, which
 * holds the lines and edit texts. Texts move through DoDataExchange, and the list box is refilled
 * from the logic after a change.
 */
#include "app/sheet/ese_pg.h"

#include "platform/ui/messages.h"

namespace {

// The list box beside the entry edit (dialog units).
const CRect kListRect(8, 86, 180, 150);

}  // namespace

CEsePg::CEsePg(IProgramList& list) : CPropertyPage(CEsePgLogic::kDialog), m_logic(list) {
  AddListBox(CEsePgLogic::kList, kListRect, {});
}

BOOL CEsePg::OnInitDialog() {
  m_logic.Init();
  // Filling the edits can raise EN_CHANGE; the flag keeps NumbersEdited from taking that for user
  // input.
  m_filling = true;
  const BOOL ok = CPropertyPage::OnInitDialog();
  SetComboItems(CEsePgLogic::kList, m_logic.m_lines);
  m_filling = false;
  return ok;
}

void CEsePg::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, CEsePgLogic::kNewEntry, m_logic.m_newEntry);
  DDX_Text(dx, CEsePgLogic::kFbNumber, m_logic.m_fbText);
  DDX_Text(dx, CEsePgLogic::kDbNumber, m_logic.m_dbText);
}

BOOL CEsePg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  switch (id) {
    case CEsePgLogic::kAdd:
      // Brings the typed entry into the logic before Add uses it; the edit is then set from
      // m_newEntry again.
      UpdateData(TRUE);
      m_logic.Add();
      SetComboItems(CEsePgLogic::kList, m_logic.m_lines);
      SetDlgItemText(CEsePgLogic::kNewEntry, m_logic.m_newEntry);
      FocusDlgItem(CEsePgLogic::kNewEntry);
      return TRUE;
    case CEsePgLogic::kDelete:
      m_logic.Delete(GetComboSel(CEsePgLogic::kList));
      SetComboItems(CEsePgLogic::kList, m_logic.m_lines);
      return TRUE;
    case CEsePgLogic::kFbNumber:
    case CEsePgLogic::kDbNumber:
      if (code == EN_CHANGE && !m_filling) m_logic.NumbersEdited();
      return TRUE;
    default:
      break;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL CEsePg::OnKillActive() {
  // Returning FALSE keeps the page active, either because the exchange failed or because the logic
  // refuses the fields.
  if (!UpdateData(TRUE)) return FALSE;
  return m_logic.KillActive() ? TRUE : FALSE;
}

BOOL CEsePg::OnApply() {
  m_logic.Apply();
  return CPropertyPage::OnApply();
}

void CEsePg::OnCancel() { m_logic.Cancel(); }
