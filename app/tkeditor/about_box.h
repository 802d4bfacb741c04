// The about box (dialog 100): the product's version texts and the user's
// name and company from the editor settings.
#pragma once

#include "platform/ui/dialog.h"

class CEditorSettings;

class CAboutDlg : public CDialog {
 public:
  static constexpr UINT kDialog = 100;
  static constexpr int kCompany = 1071;
  static constexpr int kUser = 1072;
  static constexpr int kVersion = 1068;
  static constexpr int kAdditional = 1015;
  static constexpr int kAdditionalLabel = 1139;
  static constexpr int kYears = 1314;
  static constexpr int kTechnicalVersion = 1315;
  // The texts of an unregistered company and user.
  static constexpr UINT kNoCompanyText = 51170;
  static constexpr UINT kNoUserNameText = 51171;

  explicit CAboutDlg(const CEditorSettings& settings);
  BOOL OnInitDialog() override;

 private:
  const CEditorSettings& m_settings;
};
