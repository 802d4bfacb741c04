// Process-wide registration of message and clipboard format names. The same
// name (compared without regard to ASCII case) always gives the same id, in
// the range REGISTERED_ID_FIRST..REGISTERED_ID_LAST; message names and format
// names share that range, so an id names exactly one registered name.
#pragma once

#include <string>

#include "platform/ui/messages.h"

// 0 when the name is empty or the range is used up.
UINT RegisterWindowMessage(const std::string& name);
UINT RegisterClipboardFormat(const std::string& name);

// The name registered for `id`; false for predefined and unknown ids.
bool GetRegisteredName(UINT id, std::string& name);
