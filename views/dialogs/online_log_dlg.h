// The log of online actions (command 32973): its last lines, oldest first,
// in a read-only field; a log that cannot be read says so in the field.
#pragma once

#include <string>
#include <utility>

#include "platform/ui/dialog.h"

class COnlineLogDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = 1544;
  static constexpr int kText = 1001;

  explicit COnlineLogDlg(std::string text) : CDialog(kTemplate), m_text(std::move(text)) {}

  void DoDataExchange(CDataExchange* dx) override;
  std::string m_text;
};
