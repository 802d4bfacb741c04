/*
 * Offers the zoom box's entries and lets OK close the dialog only when IsValidZoomDialogText
 * accepts the entry; a refused text raises an error and returns the focus to the combo box.
 */
#include "views/frames/zoom_dialog.h"

#include "front/tq_error.h"
#include "views/frames/zoom_box.h"

CZoomDialog::CZoomDialog() : CDialog(kTemplate) {}

BOOL CZoomDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  SetComboItems(kCombo, ZoomEntries());
  if (!m_initial.empty()) SetDlgItemText(kCombo, m_initial);
  return TRUE;
}

void CZoomDialog::OnOK() {
  const std::string text = GetDlgItemText(kCombo).substr(0, 7);
  if (!IsValidZoomDialogText(text)) {
    CTqError(kBadZoomText, 0, 3, "TKR");
    FocusDlgItem(kCombo);
    return;
  }
  m_text = text;
  CDialog::OnOK();
}
