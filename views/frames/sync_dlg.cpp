#include "views/frames/sync_dlg.h"

BOOL CSyncDlg::Create(CWnd* parent) { return CreateModeless(parent); }

void CSyncDlg1::OnOK() {
  // The readiness is awaited at the document's status ticks; this dialog
  // goes when the second one comes or the synchronisation ends.
  EnableDlgItem(IDOK, false);
  m_owner.Prepare();
}

void CSyncDlg1::OnCancel() {
  m_cancelled = true;
  m_owner.Close(false);
}

BOOL CSyncDlg2::OnInitDialog() {
  CSyncDlg::OnInitDialog();
  m_owner.Refresh();
  return TRUE;
}

BOOL CSyncDlg2::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == kRefresh && HIWORD(wParam) == BN_CLICKED) {
    // The instance data block read again, the points anew.
    m_owner.Start();
    return TRUE;
  }
  return CSyncDlg::OnCommand(wParam, lParam);
}
