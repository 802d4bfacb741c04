/*
 * Runs the print dialog and keeps its choices in public members that the caller reads afterwards.
 * OnInitDialog fills the controls, sets their enabling and has the host keep a copy of the printer
 * settings. OnCommand then adjusts the enabling click by click, and DoDataExchange carries the
 * choices back. The dialog can also end through the settings button, with its own result and
 * without restoring the printer settings.
 */
#include "views/dialogs/x_prnt_dlg.h"

#include "platform/resources/language_resources.h"
#include "platform/ui/data_exchange.h"

namespace {

// Two radio buttons of one group whose ids are not neighbours: 0 the first
// checked, 1 the second.
void ExchangeRadioPair(CDataExchange* dx, int first, int second, int& value) {
  // Saving gives 0 unless the second button is checked, and filling checks the first for a value
  // other than 1, so one of the two ends up checked.
  if (dx->m_bSaveAndValidate) {
    value = dx->m_pDlgItems->IsDlgButtonChecked(second) == BST_CHECKED ? 1 : 0;
  } else {
    dx->m_pDlgItems->CheckDlgButton(first, value == 1 ? BST_UNCHECKED : BST_CHECKED);
    dx->m_pDlgItems->CheckDlgButton(second, value == 1 ? BST_CHECKED : BST_UNCHECKED);
  }
}

}  // namespace

// The base is constructed anew, so only the choices are copied, not a window. Both dialogs use the
// same host.
CXPrntDlg::CXPrntDlg(const CXPrntDlg& other)
    : CDialog(kTemplate),
      m_range(other.m_range),
      m_what(other.m_what),
      m_fromPage(other.m_fromPage),
      m_toPage(other.m_toPage),
      m_option(other.m_option),
      m_fileName(other.m_fileName),
      m_settingsRequested(other.m_settingsRequested),
      m_host(other.m_host),
      m_hidePrintToFile(other.m_hidePrintToFile),
      m_caption(other.m_caption) {}

BOOL CXPrntDlg::OnInitDialog() {
  // The template's caption for printing, another one for the preview.
  if (m_caption.empty()) m_caption = GetWindowText();
  // The kept caption lets a later run for printing put the title back after a preview replaced it.
  if (m_host->IsPreviewMode()) {
    SetWindowText(tk::resources::AppResources().LoadString(kPreviewTitle).value_or("Seitenansicht"));
    // Cleared before the base fills the controls, so the file check box appears unchecked in a
    // preview.
    m_option = 0;
  } else {
    SetWindowText(m_caption);
  }
  const BOOL result = CDialog::OnInitDialog();
  ShowDlgItem(kToFile, !m_hidePrintToFile);
  ShowDlgItem(kFileName, !m_hidePrintToFile);
  SetComboSel(kPrinter, 0);
  // Reads the check states, so it must come after the base has filled the controls.
  UpdateEnabling();
  m_settingsRequested = 0;
  m_host->KeepPrinterSettings();
  // The settings button has nothing to keep at first; OnCommand enables it after a change.
  EnableDlgItem(kSettings, false);
  return result;
}

void CXPrntDlg::UpdateEnabling() {
  const bool byOptions = IsDlgButtonChecked(kByOptions) != 0;
  const bool pages = IsDlgButtonChecked(kPages) != 0;
  EnableDlgItem(kOptions, byOptions);
  EnableDlgItem(kAllPages, !byOptions);
  EnableDlgItem(kPages, !byOptions);
  EnableDlgItem(kFromPage, pages && !byOptions);
  EnableDlgItem(kToPage, pages && !byOptions);
  EnableDlgItem(kFileName, IsDlgButtonChecked(kToFile) != 0);
}

void CXPrntDlg::DoDataExchange(CDataExchange* dx) {
  // Both radio pairs go first because the page check below depends on them. With all pages chosen,
  // the default page numbers of 0 are not checked.
  ExchangeRadioPair(dx, kAllPages, kPages, m_range);
  ExchangeRadioPair(dx, kCurrentView, kByOptions, m_what);
  DDX_Text(dx, kFromPage, m_fromPage);
  DDX_Text(dx, kToPage, m_toPage);
  // A page range is pages 1 to 65535 when it is asked for.
  if (m_range == 1 && m_what == 0) {
    DDV_MinMaxInt(dx, m_fromPage, kMinPage, kMaxPage);
    DDV_MinMaxInt(dx, m_toPage, kMinPage, kMaxPage);
  }
  DDX_Check(dx, kToFile, m_option);
  DDX_Text(dx, kFileName, m_fileName);
}

BOOL CXPrntDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (id == kPrinter && code == 1) {
    EnableDlgItem(kSettings, true);
    return TRUE;
  }
  if (code != BN_CLICKED) return CDialog::OnCommand(wParam, lParam);
  switch (id) {
    case kAllPages:
      EnableDlgItem(kFromPage, false);
      EnableDlgItem(kToPage, false);
      return TRUE;
    case kPages:
      EnableDlgItem(kFromPage, true);
      EnableDlgItem(kToPage, true);
      FocusDlgItem(kFromPage);
      return TRUE;
    case kCurrentView:
      EnableDlgItem(kOptions, false);
      EnableDlgItem(kAllPages, true);
      EnableDlgItem(kPages, true);
      // Coming from the print options, Pages has been unchecked, so the page fields stay disabled
      // until it is clicked.
      if (IsDlgButtonChecked(kPages)) {
        EnableDlgItem(kFromPage, true);
        EnableDlgItem(kToPage, true);
      }
      EnableDlgItem(kSettings, true);
      return TRUE;
    case kByOptions:
      // The print options print whole views: every page.
      EnableDlgItem(kOptions, true);
      CheckDlgButton(kAllPages, 1);
      CheckDlgButton(kPages, 0);
      // Follows the check boxes just changed, so that the member does not keep a page range until
      // the next exchange.
      m_range = 0;
      for (int item : {kAllPages, kPages, kFromPage, kToPage}) EnableDlgItem(item, false);
      EnableDlgItem(kSettings, true);
      return TRUE;
    case kOptions:
      if (m_host->RunPrinterOptions() != 0) EnableDlgItem(kSettings, true);
      return TRUE;
    case kToFile:
      EnableDlgItem(kFileName, IsDlgButtonChecked(kToFile) != 0);
      EnableDlgItem(kSettings, true);
      return TRUE;
    case kSettings:
      // Input that fails its check keeps the dialog open.
      if (!UpdateData(TRUE)) return TRUE;
      // Must follow UpdateData, which would read the range back from the radio buttons. The kept
      // choices therefore hold no page range.
      m_range = 0;
      m_settingsRequested = 1;
      EndDialog(kSettingsResult);
      return TRUE;
    default:
      return CDialog::OnCommand(wParam, lParam);
  }
}

void CXPrntDlg::OnCancel() {
  // Only this way out restores the copy taken in OnInitDialog.
  m_host->RestorePrinterSettings();
  CDialog::OnCancel();
}
