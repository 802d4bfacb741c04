#include "app/tkeditor/about_box.h"

#include "app/editor_settings.h"

CAboutDlg::CAboutDlg(const CEditorSettings& settings) : CDialog(kDialog), m_settings(settings) {}

BOOL CAboutDlg::OnInitDialog() {
  const BOOL ok = CDialog::OnInitDialog();
  SetDlgItemText(kCompany, m_settings.m_userCompany);
  SetDlgItemText(kUser, m_settings.m_userName);
  SetDlgItemText(kVersion, m_settings.m_productVersion);
  SetDlgItemText(kAdditional, m_settings.m_additionalText);
  SetDlgItemText(kYears, m_settings.m_productYears);
  SetDlgItemText(kTechnicalVersion, m_settings.m_technicalVersion);
  // Without an additional text its line stays hidden.
  const bool additional = !m_settings.m_additionalText.empty();
  ShowDlgItem(kAdditional, additional);
  ShowDlgItem(kAdditionalLabel, additional);
  return ok;
}
