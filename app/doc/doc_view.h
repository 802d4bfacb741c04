// A view of a document as the document drives it. The chart views, text
// views and message views belong to the window layers above; they attach
// themselves to their document.
#pragma once

#include "platform/base/types.h"

struct CStatusParamBlock;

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
  // Adds the status requests of what the view shows to the status
  // display's list; the number added, -1 for a view that shows no status.
  virtual int BuildStatusRequest(CStatusParamBlock& params) { return -1; }
};
