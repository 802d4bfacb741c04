/*
 * Gives the job manager a window to post job keys to and passes each such message back to it from
 * the window procedure.
 */
#include "app/doc/job_window.h"

#include "online/job_manager.h"
#include "platform/ui/registered_names.h"

CJobWindow::~CJobWindow() { Destroy(); }

UINT CJobWindow::JobMessage() {
  static const UINT message = RegisterWindowMessage("cit_async_takro_job");
  return message;
}

bool CJobWindow::Create() {
  if (!CreateHandle()) return false;
  CJobManager::Instance().SetMessageWindow(
      [this](DWORD key) { return Handle() && tk::ui::ThreadQueue().Post(Handle(), JobMessage(), key, 0); });
  return true;
}

void CJobWindow::Destroy() {
  if (!Handle()) return;
  // The callback captures this window, so it is withdrawn before the handle goes.
  CJobManager::Instance().SetMessageWindow(nullptr);
  DestroyHandle();
}

LRESULT CJobWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != JobMessage()) return 0;
  return CJobManager::Instance().OnJobMessage(wParam, lParam);
}
