// The check box of the sequencer control dialog.
#pragma once

#include <string>

#include "platform/ui/wnd.h"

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
  // The text in a bold copy of the font, or in the font again.
  void SetBold(bool bold);
  bool IsBold() const { return m_bold; }

 private:
  using CWnd::Create;
  std::string m_text;
  UINT m_check = 0;
  bool m_bold = false;
};
