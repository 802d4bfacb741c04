#include "edit/cmd_numbers.h"

#include "platform/base/not_built.h"

void CCmdNumbers::Do() { NotBuilt("CCmdNumbers::Do"); }
