#include "views/number_dlg.h"

#include "platform/base/not_built.h"

BOOL CNumberDlg::Create() { NotBuilt("CNumberDlg::Create"); }
void CNumberDlg::Activate() { NotBuilt("CNumberDlg::Activate"); }
void CNumberDlg::DestroyWindow() { NotBuilt("CNumberDlg::DestroyWindow"); }
int CNumberDlg::GetStepStart() { NotBuilt("CNumberDlg::GetStepStart"); }
int CNumberDlg::GetTransitionStart() { NotBuilt("CNumberDlg::GetTransitionStart"); }
BOOL CNumberDlg::IsStepNumbering() { NotBuilt("CNumberDlg::IsStepNumbering"); }
BOOL CNumberDlg::IsTransitionNumbering() { NotBuilt("CNumberDlg::IsTransitionNumbering"); }
void CNumberDlg::SetStartNumbers(int, int) { NotBuilt("CNumberDlg::SetStartNumbers"); }
