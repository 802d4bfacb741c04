/*
 * Accepts the go-to entry on OK and splits off its number.
 */
#include "views/chart/goto_dialog.h"

#include <cstdlib>

#include "platform/ui/input.h"

CGotoDlg::CGotoDlg() : CDialog(kTemplate) {}

void CGotoDlg::OnOK() {
  const std::string text = GetDlgItemText(kEntry);
  if (text.empty()) {
    ::MessageBeep(static_cast<UINT>(-1));
    FocusDlgItem(kEntry);
    return;
  }
  m_text = text;
  const char first = text[0];
  const bool numbered = first == 'S' || first == 's' || first == 'T' || first == 't';
  // Without digits after the letter atoi gives 0: "S12" yields 12, "Start" yields 0.
  m_number = numbered ? std::atoi(text.c_str() + 1) : 0;
  CDialog::OnOK();
}
