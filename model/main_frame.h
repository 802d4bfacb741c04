// The main frame (CMainFrame) as the chart model uses it: the status bar's
// idle text and the active chart view. The frame belongs to the views above
// the model; the document hands it down (IDocNeighbours::GetMainFrame).
#pragma once

#include <string>

class CModelDoc;
class ITqView;

class IMainFrame {
 public:
  virtual ~IMainFrame() = default;
  // Loads the string resource as the status bar's idle text and shows it at
  // once; acts only when no document is given or it is the active one.
  virtual void SetIdleText(int stringId, CModelDoc* doc) = 0;
  // Shows a text (a message of the compiler library) as the idle text.
  virtual void SetIdleMessage(const std::string& text) = 0;
  // The chart view of the active block window; null when there is none.
  virtual ITqView* GetActiveTqView() = 0;
};
