// The online job manager's window: the hidden window to which the host
// posts the completion messages of its jobs, as the registered message
// "cit_async_takro_job" with the host job handle in wParam. It lives in
// the window table without a display (control id 4712 below the main
// window); the message loop hands each message to the job manager.
#pragma once

#include "platform/ui/message_queue.h"

// The control id of the job manager's window.
inline constexpr UINT kJobWindowId = 4712;

class CJobWindow : public tk::ui::CMessageWindow {
 public:
  CJobWindow() = default;
  // The manager takes its messages back into its queue.
  ~CJobWindow() override;

  // The registered message of the completions.
  static UINT JobMessage();
  // Makes the window and gives it to the job manager; false when no
  // handle could be had.
  bool Create();
  // The window goes: later completions wait in the manager's queue.
  void Destroy();
  HWND GetSafeHwnd() const { return Handle(); }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
