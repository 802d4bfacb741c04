// The window table: every window gets a stable HWND id when it is created and
// loses it when it is destroyed. Ids are handed out in increasing order and
// are not reused while the process runs, so a stored handle of a destroyed
// window never names a newer one. One table serves the process (the shared
// library tk_ui_rt): a window made by a module the program loaded is reached
// by the program's handle like any other.
#pragma once

#include "platform/ui/messages.h"

#define TK_UI_RT_API __attribute__((visibility("default")))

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
  // The toolkit's window behind the handle (a wxWindow), null for a window
  // without a display. Code of another module's copy of the window layer
  // reaches a window through this, never through the window's own class.
  virtual void* NativeWindow() const { return nullptr; }
};

namespace tk::ui {

TK_UI_RT_API HWND RegisterWindowHandle(IMessageTarget* target);
TK_UI_RT_API void UnregisterWindowHandle(HWND hwnd);  // unknown handles are ignored
// The target of a live handle, else null. Only the UI thread may call into it.
TK_UI_RT_API IMessageTarget* LookupWindowHandle(HWND hwnd);

}  // namespace tk::ui

TK_UI_RT_API BOOL IsWindow(HWND hwnd);
