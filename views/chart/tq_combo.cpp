/*
 * Hooks the box's edit child to hand key releases to the owner. The hook lasts from OnCreate until
 * OnDestroy or the destructor.
 */
#include "views/chart/tq_combo.h"

CTqCombo::~CTqCombo() { Unhook(); }

int CTqCombo::OnCreate() {
  const int result = CComboBox::OnCreate();
  if (CWnd* edit = GetWindow(GW_CHILD)) {
    edit->AddWindowHook(this);
    m_edit = edit->m_hWnd;
  }
  return result;
}

void CTqCombo::OnDestroy() {
  Unhook();
  CComboBox::OnDestroy();
}

void CTqCombo::Unhook() {
  // Looked up by handle because the edit window may already be gone.
  if (CWnd* edit = CWnd::FromHandle(m_edit)) edit->RemoveWindowHook(this);
  m_edit = 0;
}

BOOL CTqCombo::HasFocus() const {
  const CWnd* focus = CWnd::GetFocus();
  return focus != nullptr && focus->GetParent() == this ? TRUE : FALSE;
}

BOOL CTqCombo::OnHookedMessage(CWnd*, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
  // Only the release is taken; the key press passes on.
  if (message != WM_KEYUP || (wParam != VK_TAB && wParam != VK_RETURN && wParam != VK_ESCAPE)) return FALSE;
  if (m_owner != nullptr) m_owner->OnComboKey(static_cast<UINT>(wParam), this);
  *result = 0;
  return TRUE;
}
