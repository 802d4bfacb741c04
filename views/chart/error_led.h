// The state lamp: a sunken square, red for state 1 and green for any other.
#pragma once

#include "platform/ui/wnd.h"

class CDC;

class CErrorLED : public CWnd {
 public:
  void SetState(int state);
  int GetState() const { return m_state; }
  void OnPaint() override;
  // The lamp over a client rectangle.
  void Draw(CDC& dc, const CRect& client) const;

 private:
  int m_state = 0;
};
