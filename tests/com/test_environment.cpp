// Every test of this executable runs against a temporary registry store.
#include "tests/support/temp_registry.h"

TK_TEMP_REGISTRY_ENVIRONMENT("com");
