// The plain toolkit window under the window layer's own windows, for
// platform/ui's own sources.
#pragma once

#include <wx/event.h>
#include <wx/window.h>

namespace tk::ui {

// No handler of a plain window takes the toolkit's idle event: the layer's
// idle work is the application's. The idle round lets the toolkit do its own
// idle work for the window and goes on to its children, without the event
// that would have searched the window's many bound handlers in vain and then
// gone on to the application.
class PlainWindow final : public wxWindow {
 public:
  using wxWindow::wxWindow;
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
