// Pictures of windows as they are on the screen (for screenshots that people
// look at; tests compare drawing records, not pixels).
#pragma once

#include <string>

class CWnd;

// Writes what the window shows on the screen (with its menu, tool and status
// bars; without the window manager's decoration) as a PNG file.
bool SaveWindowImage(CWnd* wnd, const std::string& path);
