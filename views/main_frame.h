// The main frame as the chart model uses it: the status bar's idle text and
// the active chart view. The document hands it to the model.
#pragma once

#include "model/main_frame.h"

class CMainFrame : public IMainFrame {
 public:
  // Not built yet: throws CNotBuiltError.
  void SetIdleText(int stringId, CModelDoc* doc = nullptr) override;
  // The view the window layer made active (CTqView::SetActiveTqView).
  ITqView* GetActiveTqView() override;
};
