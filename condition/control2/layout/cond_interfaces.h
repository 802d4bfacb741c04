#include "condition/model/include/cond_legacy_interfaces.h"  // IWYU pragma: export
