// The text a window shows in place of a content it does not have: grey on
// white in its top left corner.
#pragma once

#include <string>

#include "platform/draw/dc.h"
#include "platform/ui/wnd.h"

inline void DrawPlaceholderText(CWnd& wnd, CDC& dc, const std::string& text) {
  CRect client;
  wnd.GetClientRect(&client);
  dc.FillSolidRect(&client, RGB(255, 255, 255));
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(RGB(96, 96, 96));
  dc.TextOut(8, 8, text);
}
