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

// A check box that takes a left click only inside the square at the left
// edge of its client area (as high and as wide as the client area); other
// clicks are ignored. A taken click toggles the box and tells its parent
// BN_CLICKED.
class CSpecialCheckBox : public CWnd {
 public:
  // Whether a click at `point` reaches the box.
  static bool TakesClick(const CRect& client, CPoint point);

  BOOL Create(const std::string& text, CWnd* parent, const CRect& rect, UINT id);
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT, CPoint) override {}
  void OnLButtonDblClk(UINT flags, CPoint point) override { OnLButtonDown(flags, point); }
  void OnDraw(CDC* dc) override;

  UINT GetCheck() const { return m_check; }
  void SetCheck(UINT check);

 private:
  using CWnd::Create;
  std::string m_text;
  UINT m_check = 0;
};
