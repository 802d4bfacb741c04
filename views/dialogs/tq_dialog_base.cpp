/*
 * Restores the cursor after a modal run and disables the controls of read-only dialogs. A parent
 * passed to DoModal wins over the one given at construction.
 */
#include "views/dialogs/tq_dialog_base.h"

#include <algorithm>
#include <vector>

INT_PTR CTqDialogBase::DoModal(CWnd* parent) {
  const HCURSOR before = ::GetCursor();
  const INT_PTR result = CDialog::DoModal(parent != nullptr ? parent : m_dialogParent);
  ::SetCursor(before);
  return result;
}

BOOL DisableDlgItemsExcept(CDialogControls& dialog, std::initializer_list<int> keep) {
  std::vector<int> exempt;
  for (const int id : keep) {
    // With {IDCANCEL, kHelpButton, 0} two controls stay enabled; ids after the 0 are ignored.
    if (id == 0) break;
    exempt.push_back(id);
  }
  for (const int id : dialog.GetTabStopItems())
    if (std::find(exempt.begin(), exempt.end(), id) == exempt.end()) dialog.EnableDlgItem(id, false);
  return TRUE;
}
