// The warning before the sequencer control dialog shows its extended part
// (template 196): its check box stops the warning for the rest of the
// program's run. The warning's answer never stops the switch.
#pragma once

#include "platform/ui/dialog.h"

class CWarnMsgDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = 196;
  static constexpr int kDontShowAgain = 1257;

  CWarnMsgDlg() : CDialog(kTemplate) {}

  // Shows the warning over `parent` unless the user asked not to see it
  // again in this run.
  static void ShowUnlessDismissed(CWnd* parent);
  // Whether the user asked not to see it again (for the tests).
  static bool IsDismissed();
  static void ResetDismissed();

  void DoDataExchange(CDataExchange* dx) override;
  int m_dontShowAgain = 0;
};
