// The activity bar of the sequencer control dialog: every status update
// advances a green bar by one eighth of its width, wrapping after eight
// steps; the dialog's timer fills it when no update came. Its own window
// text is drawn over the bar.
#pragma once

#include "platform/ui/wnd.h"

class CDC;

class COnlineBar : public CWnd {
 public:
  void Step();
  void Fill();
  int GetPhase() const { return m_phase; }
  void OnPaint() override;
  void Draw(CDC& dc, const CRect& client);

 private:
  void Redraw();
  int m_phase = 0;
  int m_reserved = 0;
};
