/*
 * Fills the zoom boxes, hands button clicks to m_logic and keeps the page open until its checks
 * pass.
 */
#include "app/sheet/print_opt.h"

#include "front/tq_error.h"

CPrintOpt::CPrintOpt(const CPrintOptData& data) : CPropertyPage(CPrintOptData::kDialog), m_data(data) {
  for (int id : {CPrintOptData::kOverviewZoom, CPrintOptData::kDetailZoom, CPrintOptData::kPermanentZoom,
                 CPrintOptData::kOperandZoom})
    SetComboItems(id, CPrintOptData::ZoomItems());
}

BOOL CPrintOpt::OnInitDialog() {
  const BOOL ok = CPropertyPage::OnInitDialog();
  m_logic.OnInit();
  return ok;
}

BOOL CPrintOpt::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED && m_logic.OnCommand(LOWORD(wParam))) return TRUE;
  return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL CPrintOpt::Validate() {
  // The controls go into m_data first, so the check sees what is on screen.
  if (!UpdateData(TRUE)) return FALSE;
  int focus = 0;
  const LONG error = m_logic.Validate(focus);
  if (error == 0) return TRUE;
  // The report runs with the sheet disabled, so that it is the only thing
  // the user can answer.
  CWnd* top = GetSheet() ? static_cast<CWnd*>(GetSheet()) : this;
  // A sheet that was already disabled stays so; otherwise it is enabled again before the focus
  // moves, since a disabled window cannot take it.
  const bool wasEnabled = top->IsWindowEnabled();
  top->EnableWindow(FALSE);
  CTqError(error, 0, 3);
  if (wasEnabled) top->EnableWindow(TRUE);
  FocusDlgItem(focus);
  return FALSE;
}
