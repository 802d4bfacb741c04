// The text views of a block window by view kind.
#pragma once

#include "platform/ui/wnd.h"
#include "views/text/text_view.h"

// A new text view of `kind` (6 block properties, 7 compile options, 8
// interface), without its window; null for another kind.
tk::ui::WndPtr<CTqTextView> MakeTextView(int kind);
