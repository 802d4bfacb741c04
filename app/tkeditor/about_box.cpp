#include "app/tkeditor/about_box.h"

#include "app/editor_settings.h"
#include "platform/resources/language_resources.h"

namespace {

// A user information the host left at its unregistered default, in the
// language of the resources.
std::string UserText(const std::string& value, const char* unregistered, UINT text) {
  if (value != unregistered) return value;
  return tk::resources::AppResources().LoadString(text).value_or(value);
}

}  // namespace

CAboutDlg::CAboutDlg(const CEditorSettings& settings) : CDialog(kDialog), m_settings(settings) {}

BOOL CAboutDlg::OnInitDialog() {
  const BOOL ok = CDialog::OnInitDialog();
  SetDlgItemText(kCompany, UserText(m_settings.m_userCompany, CEditorSettings::kNoCompany, kNoCompanyText));
  SetDlgItemText(kUser, UserText(m_settings.m_userName, CEditorSettings::kNoUserName, kNoUserNameText));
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
