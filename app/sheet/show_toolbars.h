// The toolbar dialog (dialog 1289): one check box for each of the main
// frame's four toolbars. The main frame fills the boxes from its toolbars'
// visibility and shows or hides the toolbars after OK.
#pragma once

#include <array>

#include "platform/ui/dialog.h"

class CShowToolbars : public CDialog {
 public:
  static constexpr UINT kDialog = 1289;
  // The boxes, in the order of the main frame's toolbars.
  static constexpr std::array<int, 4> kBoxes = {1220, 1219, 1218, 1221};

  explicit CShowToolbars(CWnd* parent = nullptr);
  void DoDataExchange(CDataExchange* dx) override;
  // Over the parent given here unless another one is given.
  INT_PTR DoModal(CWnd* parent = nullptr) override { return CDialog::DoModal(parent ? parent : m_parent); }

  // 1 shown, 0 hidden, one for each toolbar.
  std::array<int, 4> m_show{};
  CWnd* m_parent;
};
