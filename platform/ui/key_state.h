// Keyboard and mouse-button state as window code queries it. The window layer
// records every key and button change it sees; queries answer from that
// record, with the high bit (0x8000) set for a key that is down and the low
// bit set for a toggle key (caps, num and scroll lock) that is on.
#pragma once

#include "platform/ui/messages.h"

namespace tk::ui {
void RecordKey(UINT vk, bool down);
void ResetKeyState();  // all up, toggles off
}  // namespace tk::ui

SHORT GetKeyState(int vk);
SHORT GetAsyncKeyState(int vk);
