// The go-to dialog of the chart views: the user types "S12" for a step,
// "T3" for a transition or any text to search for.
#pragma once

#include <string>

#include "platform/ui/dialog.h"

class CGotoDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = 157;
  static constexpr int kEntry = 1075;

  CGotoDlg();
  // An empty entry beeps and keeps the dialog open.
  void OnOK() override;
  // The entered text; the number after a first "S", "s", "T" or "t", 0
  // with another first character.
  const std::string& GetText() const { return m_text; }
  int GetNumber() const { return m_number; }

 private:
  std::string m_text;
  int m_number = 0;
};
