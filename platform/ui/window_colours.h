// Colours of windows as the toolkit paints them.
#pragma once

#include "platform/base/types.h"

class CWnd;

// The background colour of the window's parent: a control that paints
// itself fills with it to sit on a dialog. COLOR_BTNFACE without a parent.
COLORREF ParentBackgroundColor(const CWnd& wnd);
