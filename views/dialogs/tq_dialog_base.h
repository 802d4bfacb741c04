// The editor's dialog base and the helper of read-only dialogs.
#pragma once

#include <initializer_list>

#include "platform/ui/dialog.h"

// A dialog of the editor: its modal run leaves the mouse cursor as it
// found it.
class CTqDialogBase : public CDialog {
 public:
  CTqDialogBase(UINT templateId, CWnd* parent) : CDialog(templateId), m_dialogParent(parent) {}
  // Without a parent of its own the dialog opens over the one it was made for.
  INT_PTR DoModal(CWnd* parent = nullptr) override;

 private:
  CWnd* m_dialogParent;
};

// Disables every control of the dialog's tab order (the controls with the
// tab-stop style) but those listed; the list ends at its first 0. TRUE.
BOOL DisableDlgItemsExcept(CDialogControls& dialog, std::initializer_list<int> keep);
