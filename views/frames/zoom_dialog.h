// The zoom dialog of the chart views' zoom command: a combo box with the
// zoom box's entries; OK accepts a special entry or a percent number.
#pragma once

#include <string>

#include "platform/ui/dialog.h"

class CZoomDialog : public CDialog {
 public:
  static constexpr UINT kTemplate = 136;
  static constexpr int kCombo = 1073;
  static constexpr LONG kBadZoomText = 7617;

  CZoomDialog();
  // The entry shown when the dialog opens.
  void SetInitialText(const std::string& text) { m_initial = text; }
  BOOL OnInitDialog() override;
  void OnOK() override;
  // The accepted text (at most 7 characters).
  const std::string& GetText() const { return m_text; }

 private:
  std::string m_initial;
  std::string m_text;
};
