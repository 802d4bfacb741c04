// Requests to draw a window anew, heard by the window that keeps its own
// picture between paints (a bitmap it shows on each paint): such a window
// draws again only what was asked for, and shows the rest as it was when
// the toolkit alone asks for a paint (a window over it went away, a scroll).
#pragma once

#include <functional>

#include "platform/base/types.h"

namespace tk::ui {

// `rect`: the part of the client area asked for; nullptr: all of it.
using RedrawRequested = std::function<void(const RECT* rect)>;

// Invalidate, InvalidateRect, a repainting move of the window: each is told
// to `heard` until the window goes (or another watch takes its place).
void WatchRedrawRequests(HWND window, RedrawRequested heard);

}  // namespace tk::ui
