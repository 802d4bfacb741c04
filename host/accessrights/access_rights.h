// The host's access-rights server, an outside COM server: its class id, by
// which the editor and the runtime visualisation create it. A host without
// it enforces no access rights.
#pragma once

#include "platform/com/guid.h"

inline constexpr CLSID CLSID_HostAccessRights = tk::com::MakeGuid("{82618DC0-2F8B-4A52-9809-5AD1E1CF0366}");
