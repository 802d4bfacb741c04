// The document's status window: the hidden window to which the controller's
// answer notices of the online status display come, as the registered
// message "cit_async_takro_status" with the answering job's key in wParam.
// It lives in the window table without a display (control id 4711 below
// the main window); its owner handles the notices.
#pragma once

#include <functional>

#include "platform/ui/messages.h"
#include "platform/ui/window_table.h"

// The control id of a document's status window.
inline constexpr UINT kStatusWindowId = 4711;

class CAsyncSRV : public IMessageTarget {
 public:
  // The handler of a notice: its wParam; what the window answers.
  using Handler = std::function<LRESULT(WPARAM key)>;
  explicit CAsyncSRV(Handler handler) : m_handler(std::move(handler)) {}
  ~CAsyncSRV() override { Destroy(); }
  CAsyncSRV(const CAsyncSRV&) = delete;
  CAsyncSRV& operator=(const CAsyncSRV&) = delete;

  // The registered message of the notices.
  static UINT StatusMessage();
  // Makes the window (once); false when no handle could be had.
  bool Create();
  // The window goes: notices still on their way find no window.
  void Destroy();
  HWND GetSafeHwnd() const { return m_hwnd; }
  // Posts a notice to the window (the host's side); false without a window.
  bool Post(WPARAM key) const;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  Handler m_handler;
  HWND m_hwnd = 0;
};
