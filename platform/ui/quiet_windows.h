// Toolkit windows of the window layer's own kinds, kept out of the toolkit's
// idle round where nothing takes part in it. For platform/ui's own sources.
//
// The layer brings the states of its commands and windows up to date itself
// (command updates when something they depend on changed), and no handler
// answers the toolkit's update event of these windows. Left to itself, the
// toolkit's idle round would send one for each of them on every pass, and
// each would travel up through every parent to the main frame and over to
// its active child.
#pragma once

#include <wx/event.h>
#include <wx/window.h>

namespace tk::ui {

template <class Window>
class NoUpdateEvents : public Window {
 public:
  using Window::Window;
  void UpdateWindowUI(long flags) override {
    // An explicit update of a whole tree (a dialog's start) still reaches
    // the children, whose own kinds may answer it.
    if (flags & wxUPDATE_UI_RECURSE)
      for (wxWindow* child : this->GetChildren()) child->UpdateWindowUI(flags);
  }
};

// A plain window of the layer: its idle events reach no handler either (the
// layer's idle work is the application's), so the idle round only lets the
// toolkit do its own idle work for it and goes on to its children.
class PlainWindow final : public NoUpdateEvents<wxWindow> {
 public:
  using NoUpdateEvents<wxWindow>::NoUpdateEvents;
  bool SendIdleEvents(wxIdleEvent& event) override {
    OnInternalIdle();
    bool more = false;
    if (HasExtraStyle(wxWS_EX_PROCESS_IDLE)) {
      event.SetEventObject(this);
      HandleWindowEvent(event);
      more = event.MoreRequested();
    }
    for (wxWindow* child : GetChildren())
      if (child->SendIdleEvents(event)) more = true;
    return more;
  }
};

}  // namespace tk::ui
