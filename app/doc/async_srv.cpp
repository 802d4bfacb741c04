#include "app/doc/async_srv.h"

#include "platform/ui/message_queue.h"
#include "platform/ui/registered_names.h"

UINT CAsyncSRV::StatusMessage() {
  static const UINT message = RegisterWindowMessage("cit_async_takro_status");
  return message;
}

bool CAsyncSRV::Create() {
  if (!m_hwnd) m_hwnd = tk::ui::RegisterWindowHandle(this);
  return m_hwnd != 0;
}

void CAsyncSRV::Destroy() {
  if (!m_hwnd) return;
  tk::ui::ThreadQueue().KillTimers(m_hwnd);
  tk::ui::UnregisterWindowHandle(m_hwnd);
  m_hwnd = 0;
}

bool CAsyncSRV::Post(WPARAM key) const {
  return m_hwnd && tk::ui::ThreadQueue().Post(m_hwnd, StatusMessage(), key, 0);
}

LRESULT CAsyncSRV::WindowProc(UINT message, WPARAM wParam, LPARAM) {
  if (message != StatusMessage() || !m_handler) return 0;
  return m_handler(wParam);
}
