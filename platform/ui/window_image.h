// Pictures of windows as they are on the screen (for screenshots that people
// look at; tests compare drawing records, not pixels).
#pragma once

#include <string>

class CWnd;

// Writes what the window shows (with its menu, tool and status bars; without
// the window manager's decoration) as a PNG file: drawn by the toolkit into
// an image, so that windows covering it and a screen that has not caught up
// do not show; read from the screen where the toolkit cannot draw it.
bool SaveWindowImage(CWnd* wnd, const std::string& path);
