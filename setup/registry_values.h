// String values written into existing registry keys for the components the
// installation selects, as the list in the Binary row "MBRegEntries" names
// them.
#pragma once

#include "platform/installer/msi.h"

namespace tk::setup {

// A component is selected when it is installed by this installation, or
// stays installed without action.
bool ComponentSelected(INSTALLSTATE installed, INSTALLSTATE action);

// The custom action; always 0.
UINT WriteRegistryValuesAction(MSIHANDLE install);

}  // namespace tk::setup
