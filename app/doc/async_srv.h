// The document's status window: the hidden window to which the controller's
// answer notices of the online status display come, as the registered
// message "cit_async_takro_status" with the answering job's key in wParam.
// It lives in the window table without a display (control id 4711 below
// the main window); its owner handles the notices.
#pragma once

#include <functional>

#include "platform/ui/message_queue.h"

// The control id of a document's status window.
inline constexpr UINT kStatusWindowId = 4711;

class CAsyncSRV : public tk::ui::CMessageWindow {
 public:
  // The handler of a notice: its wParam; what the window answers.
  using Handler = std::function<LRESULT(WPARAM key)>;
  explicit CAsyncSRV(Handler handler) : m_handler(std::move(handler)) {}

  // The registered message of the notices.
  static UINT StatusMessage();
  // Makes the window (once); false when no handle could be had.
  bool Create() { return CreateHandle(); }
  // The window goes: notices still on their way find no window.
  void Destroy() { DestroyHandle(); }
  HWND GetSafeHwnd() const { return Handle(); }
  // Posts a notice to the window (the host's side); false without a window.
  bool Post(WPARAM key) const;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  Handler m_handler;
};
