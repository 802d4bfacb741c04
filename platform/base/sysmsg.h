// English texts of the Win32 error codes the system reports.
#pragma once

#include <string>

#include "platform/base/types.h"

namespace tk {

// The text of a Win32 error code (as in types.h); "" when the code is unknown.
std::string SystemMessageText(LONG win32Code);

}  // namespace tk
