#include "app/doc/async_srv.h"

#include "platform/ui/message_queue.h"
#include "platform/ui/registered_names.h"

UINT CAsyncSRV::StatusMessage() {
  static const UINT message = RegisterWindowMessage("cit_async_takro_status");
  return message;
}

bool CAsyncSRV::Post(WPARAM key) const {
  return Handle() && tk::ui::ThreadQueue().Post(Handle(), StatusMessage(), key, 0);
}

LRESULT CAsyncSRV::WindowProc(UINT message, WPARAM wParam, LPARAM) {
  if (message != StatusMessage() || !m_handler) return 0;
  return m_handler(wParam);
}
