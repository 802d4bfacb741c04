#include "views/dialogs/fb_nr_dialog.h"

#include "platform/ui/frame.h"

BOOL CFBNrDialog::OnInitDialog() {
  // The question belongs to the window it is asked for: that window shows,
  // restored when it was minimised, in front.
  if (m_parent != nullptr && m_parent->GetSafeHwnd() != 0) {
    WINDOWPLACEMENT placement{};
    const auto* frame = dynamic_cast<const CFrameWnd*>(m_parent);
    const bool minimised =
        frame != nullptr && frame->GetWindowPlacement(&placement) && placement.showCmd == 2;
    m_parent->ShowWindow(minimised ? SW_RESTORE : SW_SHOW);
  }
  const BOOL result = CTqDialogBase::OnInitDialog();
  FocusDlgItem(kNumber);
  return result;
}

void CFBNrDialog::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, kNumber, m_number);
  DDV_MinMaxInt(dx, m_number, 0, 65535);
}
