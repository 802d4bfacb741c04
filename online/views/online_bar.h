// The online activity bar: a small window of the sequencer control dialog
// that shows that online data keep arriving. Every status update advances
// a green bar by one eighth of the width, wrapping after eight steps; the
// dialog's timer fills it. The window's text is drawn over the bar.
#pragma once

#include "platform/ui/wnd.h"

class COnlineBar : public CWnd {
 public:
  static constexpr int kPhases = 8;

  // The next phase (after the last, the first), drawn at once.
  void Step();
  // The whole width, drawn at once; the next step shows one eighth.
  void Fill();
  int GetPhase() const { return m_phase; }

  void OnDraw(CDC* dc) override;

 private:
  void RedrawNow();
  int m_phase = 0;
};
