// The main frame as the chart model uses it: the status bar's idle text.
#pragma once

class CModelDoc;

class CMainFrame {
 public:
  virtual ~CMainFrame();
  // The application's main frame; null while there is none. Set by the
  // application when it makes and destroys the frame.
  static CMainFrame* GetMainFrame();
  static void SetMainFrame(CMainFrame* frame);
  // Loads the string resource as the status bar's idle text and shows it at
  // once; acts only when no document is given or it is the active one.
  // Not built yet: throws CNotBuiltError.
  virtual void SetIdleText(int stringId, CModelDoc* doc = nullptr);
};
