// A view of a document as the document drives it. The chart views, text
// views and message views belong to the window layers above; they attach
// themselves to their document.
#pragma once

#include "platform/base/types.h"

class CLObject;
struct CStatusParamBlock;
class ITreeOverView;
class CSelectionState;

class ITqDocView {
 public:
  virtual ~ITqDocView() = default;
  // A chain view (chart of one or all chains); a compile message view.
  virtual bool IsChainView() = 0;
  virtual bool IsMessageView() = 0;
  // The framework's update with the sender, a hint and a hint object.
  virtual void OnUpdate(ITqDocView* sender, LPARAM hint, void* hintObject) = 0;
  // Ends an in-place text edit (commit or discard, mode); false when the
  // view refuses.
  virtual bool EndTextEdit(bool commit, int mode) = 0;
  virtual bool HasFocus() = 0;
  virtual void SetFocus() = 0;
  // The view's window timers (the status display's refresh).
  virtual void KillTimer(UINT id) = 0;
  virtual void SetTimer(UINT id, UINT periodMs) = 0;

  // ---- following the active step of the status display ----
  // The view is the application's active view (the chart view of the
  // active block window).
  virtual bool IsActiveView() { return false; }
  // The view's block window is the active one.
  virtual bool IsInActiveFrame() { return IsActiveView(); }
  // Brings an object into view: unless `always`, only when it is not
  // wholly inside the client area; the view selects it, makes it current
  // and scrolls to it. True when it did.
  virtual bool FollowObject(CLObject* object, bool always) { return false; }
  // The timers of the view's block window.
  virtual void SetFrameTimer(UINT id, UINT periodMs) {}
  virtual void KillFrameTimer(UINT id) {}
  // Adds the status requests of what the view shows; the number added.
  virtual int BuildStatusRequest(CStatusParamBlock& params) { return 0; }
  // A chain view brings the objects of the state into view and selects
  // them (an undo or redo shows what it works on); false when it cannot.
  virtual bool ShowObjects(const CSelectionState& state) {
    (void)state;
    return false;
  }
  // A tree overview: what the model tells when a chain entry goes; null
  // for every other view.
  virtual ITreeOverView* GetTreeOverView() { return nullptr; }
};
