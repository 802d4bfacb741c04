// The window table: every window gets a stable HWND id when it is created and
// loses it when it is destroyed. Ids are handed out in increasing order and
// are not reused while the process runs, so a stored handle of a destroyed
// window never names a newer one.
#pragma once

#include "platform/ui/messages.h"

// What a handle resolves to: the receiver of the window's messages.
class IMessageTarget {
 public:
  virtual ~IMessageTarget() = default;
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // Where every message for the window arrives: a window with hooks
  // (subclassing) lets them see it before its own WindowProc.
  virtual LRESULT ReceiveMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return WindowProc(message, wParam, lParam);
  }
};

namespace tk::ui {

HWND RegisterWindowHandle(IMessageTarget* target);
void UnregisterWindowHandle(HWND hwnd);  // unknown handles are ignored
// The target of a live handle, else null. Only the UI thread may call into it.
IMessageTarget* LookupWindowHandle(HWND hwnd);

}  // namespace tk::ui

BOOL IsWindow(HWND hwnd);
