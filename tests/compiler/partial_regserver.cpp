// A registry server library that lacks all but one of the functions the
// wrappers bind.
#include "platform/registry/registry.h"

extern "C" __attribute__((visibility("default"))) LONG Z9RegCloseKey(HKEY) { return ERROR_SUCCESS; }
