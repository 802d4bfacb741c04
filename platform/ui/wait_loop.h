// Waiting for an answer inside a command while the program goes on: the
// message loop runs (windows are drawn, timers and watched descriptors
// served, the program reaches idle) but no window takes input, so no second
// command runs inside the waiting one.
#pragma once

#include <functional>

namespace tk::ui {

// Runs the loop until `done` answers true; it is asked every `periodMs`
// milliseconds, never again while it runs (a box it shows). Without a
// running program it is asked as often.
void RunLoopUntil(const std::function<bool()>& done, int periodMs = 20);

}  // namespace tk::ui
