// Changes the program makes to its own windows' properties, kept from
// coming back to it as events where nothing takes them.
#pragma once

namespace tk::ui {

// At the toolkit's start, before the first event is dispatched: the toolkit
// stamps the time of every press of a key or button on the pressed window's
// top-level window (_NET_WM_USER_TIME, for the window manager's focus rules)
// where the window manager has no separate window for it. The display
// reports each such change back, and each report woke a whole idle pass of
// the loop, though no part of the program reads that property. They are
// dropped before the toolkit dispatches them. Without an X display nothing
// is done.
void DropOwnUserTimeChanges();

}  // namespace tk::ui
