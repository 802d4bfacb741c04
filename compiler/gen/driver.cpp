#include "compiler/gen/driver.h"
