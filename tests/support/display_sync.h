// Waits, from outside, until the programs on a display have handled all the
// input a test sent and drawn what it changed: every program started with
// TK_INPUT_SYNC=1 owns a window "tk-input-sync <pid>" that answers a numbered
// request once it is idle (platform/ui/input_sync.h).
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace display_sync {

// The answering windows below the root of the display.
inline std::vector<Window> SyncWindows(Display* dpy) {
  std::vector<Window> found;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) return found;
  for (unsigned i = 0; i < n; ++i) {
    char* name = nullptr;
    if (XFetchName(dpy, children[i], &name) && name) {
      if (std::strncmp(name, "tk-input-sync ", 14) == 0) found.push_back(children[i]);
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

// The number a window answered last; -1 when it has none or is gone.
inline long Answered(Display* dpy, Window w, Atom done) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long value = -1;
  if (XGetWindowProperty(dpy, w, done, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr && format == 32 && count == 1)
    value = *reinterpret_cast<long*>(data);
  if (data) XFree(data);
  return value;
}

// A window manager on the display holds each button press on a window
// until it has looked at it (to focus and raise the window clicked): the
// press, and the pointer's events after it, reach the program only once
// the manager has let them go, which may be after a request to the program
// sent later (keys typed after a click then reach the window focused
// before it). The manager answers a request for a window's frame sizes in
// turn with the events it got before: once it has answered, it has let go
// of the press it held. True at once without a manager; false when it does
// not answer within `limitMs`.
inline bool ManagerRoundTrip(Display* dpy, int limitMs = 5000) {
  const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return true;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool managed = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data) == Success &&
                       count == 1;
  if (data) XFree(data);
  if (!managed) return true;
  const Atom extents = XInternAtom(dpy, "_NET_FRAME_EXTENTS", False);
  // A window never shown, asked about and gone again.
  const Window probe = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), -10, -10, 1, 1, 0, 0, 0);
  XSelectInput(dpy, probe, PropertyChangeMask);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = probe;
  e.xclient.message_type = XInternAtom(dpy, "_NET_REQUEST_FRAME_EXTENTS", False);
  e.xclient.format = 32;
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
  XSync(dpy, False);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  bool answered = false;
  while (!answered && std::chrono::steady_clock::now() < end) {
    XEvent got;
    while (!answered && XCheckTypedWindowEvent(dpy, probe, PropertyNotify, &got))
      answered = got.xproperty.atom == extents && got.xproperty.state == PropertyNewValue;
    if (answered) break;
    pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
    ::poll(&fd, 1, 20);
    XPending(dpy);
  }
  XDestroyWindow(dpy, probe);
  XSync(dpy, False);
  return answered;
}

// Sends every answering program of the display a request after the input
// sent so far and waits until each has answered it (or has gone). False
// when one did not answer within `limitMs` (a program that hangs; a print
// under the sanitizer on a loaded machine has taken over 20 s).
inline bool Sync(Display* dpy, int limitMs = 60000) {
  static long serial = 0;
  // The display server has taken every input event of this connection,
  // and a window manager has passed on the presses it held.
  XSync(dpy, False);
  ManagerRoundTrip(dpy);
  const Atom request = XInternAtom(dpy, "_TK_INPUT_SYNC", False);
  const Atom done = XInternAtom(dpy, "_TK_INPUT_SYNC_DONE", False);
  // A client message carries 32 bits.
  const long ask = ((static_cast<long>(::getpid()) << 12) + ++serial) & 0x7FFFFFFF;
  std::vector<Window> waiting = SyncWindows(dpy);
  for (Window w : waiting) {
    XSelectInput(dpy, w, PropertyChangeMask | StructureNotifyMask);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = request;
    e.xclient.format = 32;
    e.xclient.data.l[0] = ask;
    XSendEvent(dpy, w, False, NoEventMask, &e);
  }
  XSync(dpy, False);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!waiting.empty()) {
    for (auto it = waiting.begin(); it != waiting.end();) {
      const long got = Answered(dpy, *it, done);
      // A window that went (its program ended) answers nothing more.
      XWindowAttributes a{};
      const bool alive = XGetWindowAttributes(dpy, *it, &a) != 0;
      it = (!alive || got == ask) ? waiting.erase(it) : it + 1;
    }
    if (waiting.empty()) break;
    if (std::chrono::steady_clock::now() > end) return false;
    // The next property change or window event, or a look again soon.
    bool seen = false;
    while (XPending(dpy) > 0) {
      XEvent e;
      XNextEvent(dpy, &e);
      seen = true;
    }
    if (seen) continue;
    pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
    ::poll(&fd, 1, 50);
  }
  return true;
}

}  // namespace display_sync
