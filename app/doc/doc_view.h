// A view of a document as the document drives it. The chart views, text
// views and message views belong to the window layers above; they attach
// themselves to their document.
#pragma once

#include <array>

#include "platform/base/types.h"

class CLObject;
struct CStatusParamBlock;
class ITreeOverView;
class CSelectionState;
class ICmdEditorView;
class IViewSelSet;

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
  // The view's in-place editing as the document's edit recorder drives
  // it; null for a view without.
  virtual ICmdEditorView* GetEditorView() { return nullptr; }
  // The view's selection set as the commands record and apply it; null
  // for a view without.
  virtual IViewSelSet* GetSelSet() { return nullptr; }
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
  // ---- synchronisation with the process ----
  // A chain view starts (on) or removes its mark-for-activation tool.
  virtual void ToggleMarkActivate(bool on) { (void)on; }
  // A chain view activates the steps its mark tool marked (a missing mark
  // is reported); false when it did not.
  virtual bool ActivateMarkedSteps() { return false; }
  // A chain view brings the objects of the state into view and selects
  // them (an undo or redo shows what it works on); false when it cannot.
  virtual bool ShowObjects(const CSelectionState& state) {
    (void)state;
    return false;
  }

  // ---- going to objects and window numbering ----
  // The view kind (1 overview .. 5 permanent instructions, 6 to 8 the
  // text views); 0 for other views.
  virtual int GetViewKind() { return 0; }
  // The view's block window shows a view of `kind` (0: this view as it
  // is) opened for `openFor` (null: as it is), comes to the top, and that
  // view selects `object` and scrolls it into view. The view that shows
  // it; null when none could be opened. This view may be gone afterwards.
  virtual ITqDocView* ShowObjectAs(int kind, CLObject* openFor, CLObject* object) { return nullptr; }
  // The figure of a condition in this view refreshes its control at an
  // element; false when the view shows no figure of it.
  virtual bool RefreshConditionControl(CLObject* condition, int element) { return false; }
  // What the window numbering reads: the block window (its identity), the
  // step number a step detail view shows (0: none), the position + 1 of
  // the chain an overview or chain view shows (0: none).
  virtual const void* GetFrameId() { return nullptr; }
  virtual int GetShownStepNumber() { return 0; }
  virtual int GetShownChainIndex() { return 0; }
  // The window number of the view's block window, and its title drawn anew.
  virtual void SetFrameNumber(int number) {}
  virtual int GetFrameNumber() { return 0; }
  virtual void RefreshFrameTitle() {}
  // The settings dialog changed the program's settings: a chart view takes
  // its drawing settings and display options again.
  virtual void ApplySettings() {}
  // ---- host printing ----
  // A view of `kind` (1 to 5) in this view's block window, this view when
  // it is one; null when none can be opened. This view may be gone
  // afterwards.
  virtual ITqDocView* OpenViewOfKind(int kind) { return nullptr; }
  // A chart view takes the ten print options of a print description in
  // their order (its colours read again first).
  virtual void ApplyPrintOptions(const std::array<LONG, 10>& options) { (void)options; }
  // A tree overview: what the model tells when a chain entry goes; null
  // for every other view.
  virtual ITreeOverView* GetTreeOverView() { return nullptr; }
};
