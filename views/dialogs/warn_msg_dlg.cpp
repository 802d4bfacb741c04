/*
 * Shows a warning until the user opts out, remembered in one flag for the whole process.
 */
#include "views/dialogs/warn_msg_dlg.h"

#include <atomic>

namespace {

std::atomic<bool> g_dismissed{false};

}  // namespace

void CWarnMsgDlg::DoDataExchange(CDataExchange* dx) { DDX_Check(dx, kDontShowAgain, m_dontShowAgain); }

void CWarnMsgDlg::ShowUnlessDismissed(CWnd* parent) {
  if (g_dismissed.load()) return;
  CWarnMsgDlg dialog;
  // The check box counts only with OK; cancelling with it set leaves the warning active.
  if (dialog.DoModal(parent) == IDOK && dialog.m_dontShowAgain) g_dismissed.store(true);
}

bool CWarnMsgDlg::IsDismissed() { return g_dismissed.load(); }
void CWarnMsgDlg::ResetDismissed() { g_dismissed.store(false); }
