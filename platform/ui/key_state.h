// Keyboard and mouse-button state as window code queries it. The window layer
// records every key and button change it sees; queries answer from that
// record, with the high bit (0x8000) set for a key that is down and the low
// bit set for a toggle key (caps, num and scroll lock) that is on.
// GetAsyncKeyState also asks the display for what is physically down now
// (the modifier keys and the mouse buttons), once the window layer installed
// that query: a key is down when either says so.
#pragma once

#include "platform/ui/messages.h"

namespace tk::ui {
void RecordKey(UINT vk, bool down);
void ResetKeyState();  // all up, toggles off
// What the display says is down now (true: down); null: the record only.
void SetPhysicalKeyQuery(bool (*query)(int vk));
}  // namespace tk::ui

SHORT GetKeyState(int vk);
SHORT GetAsyncKeyState(int vk);
