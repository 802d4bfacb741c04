// Real input of the display server for windowed tests: the pointer's moves
// and button presses through the server's test extension, each queued with
// a delay, so that a whole gesture runs while the test's thread sits in a
// loop of the window layer (a drag loop, a modal box).
#pragma once

#include <dlfcn.h>

#include "platform/base/geometry.h"

namespace tk::ui::testing {

class DisplayPointer {
 public:
  DisplayPointer() {
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    void* xtst = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr || xtst == nullptr) return;
    using Open = void* (*)(const char*);
    display_ = reinterpret_cast<Open>(::dlsym(x11, "XOpenDisplay"))(nullptr);
    flush_ = reinterpret_cast<Flush>(::dlsym(x11, "XFlush"));
    motion_ = reinterpret_cast<Motion>(::dlsym(xtst, "XTestFakeMotionEvent"));
    button_ = reinterpret_cast<Button>(::dlsym(xtst, "XTestFakeButtonEvent"));
    close_ = reinterpret_cast<Flush>(::dlsym(x11, "XCloseDisplay"));
  }
  ~DisplayPointer() {
    if (display_ != nullptr && close_ != nullptr) close_(display_);
  }
  DisplayPointer(const DisplayPointer&) = delete;
  DisplayPointer& operator=(const DisplayPointer&) = delete;
  bool Usable() const { return display_ != nullptr && flush_ && motion_ && button_; }
  void MoveTo(CPoint p, unsigned long delayMs) { motion_(display_, -1, p.x, p.y, delayMs); }
  void Button1(bool down, unsigned long delayMs) { button_(display_, 1, down ? 1 : 0, delayMs); }
  // One notch of the wheel, towards the user (the fifth button) or away.
  void WheelNotch(bool towardsUser) {
    const unsigned button = towardsUser ? 5 : 4;
    button_(display_, button, 1, 0);
    button_(display_, button, 0, 0);
    Send();
  }
  void Send() { flush_(display_); }
  // A click of the first button at `at`.
  void Click(CPoint at) {
    MoveTo(at, 0);
    Button1(true, 100);
    Button1(false, 50);
    Send();
  }
  // From where the pointer stands, `from`: a press (late enough after a
  // click not to make a double click), a pull in steps to `to` and the
  // release there.
  void PressAndPull(CPoint from, CPoint to) {
    Button1(true, 800);
    constexpr int kSteps = 12;
    for (int i = 1; i <= kSteps; ++i)
      MoveTo(CPoint(from.x + (to.x - from.x) * i / kSteps, from.y + 4 + (to.y - from.y) * i / kSteps), 60);
    MoveTo(to, 200);
    Button1(false, 300);
    Send();
  }

 private:
  using Flush = int (*)(void*);
  using Motion = int (*)(void*, int, int, int, unsigned long);
  using Button = int (*)(void*, unsigned, int, unsigned long);
  void* display_ = nullptr;
  Flush flush_ = nullptr;
  Flush close_ = nullptr;
  Motion motion_ = nullptr;
  Button button_ = nullptr;
};

}  // namespace tk::ui::testing
