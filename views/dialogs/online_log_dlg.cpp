/*
 * Exchanges the log text given at construction with its field.
 */
#include "views/dialogs/online_log_dlg.h"

void COnlineLogDlg::DoDataExchange(CDataExchange* dx) { DDX_Text(dx, kText, m_text); }
