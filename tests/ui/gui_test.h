// The toolkit start-up the windowed tests share: it runs once per program,
// without its main loop; the tests pump events themselves.
#pragma once

#include "platform/ui/testing/ui_testing.h"

inline bool GuiUp() { return tk::ui::testing::ToolkitUp(); }
inline void Pump() { tk::ui::testing::Pump(); }
