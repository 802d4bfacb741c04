// Local input loops and the input state window code asks for.
//
// A drag detection, rubber band or tracker runs its own loop inside a
// handler: it peeks messages and handles or dispatches them itself until
// the button goes up. Long work pumps waiting messages the same way, so
// that the windows keep painting:
//
//   MSG msg;
//   while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
//
// While PeekMessage lets the toolkit run, the mouse, key and character
// input that arrives for the layer's windows is queued for the loop instead
// of being handled, and retrieved in order of arrival (with its hwnd and
// range filter); paints, sizes and the toolkit's other events are handled
// meanwhile as usual. Input retrieved this way and dispatched reaches the
// window's handlers, not a native control's own typing. After the input,
// an unfiltered peek retrieves posted messages, WM_QUIT and timers as the
// thread queue orders them.
#pragma once

#include "platform/base/geometry.h"
#include "platform/ui/messages.h"

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// TRUE when a message was retrieved into *msg. `hwnd` 0: any window (else
// the window and the windows below it); first and last 0: any message.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove);
// Waits for a message; FALSE for WM_QUIT.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last);
// Characters come as messages of their own: nothing to translate.
inline BOOL TranslateMessage(const MSG*) { return FALSE; }
// Hands the message to its window's procedure; 0 for a thread message.
LRESULT DispatchMessage(const MSG* msg);

// The pointer in screen coordinates.
BOOL GetCursorPos(LPPOINT point);
// Milliseconds since the system started.
DWORD GetTickCount();
// The display's bell.
BOOL MessageBeep(UINT type);
