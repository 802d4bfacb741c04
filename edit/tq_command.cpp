#include "edit/tq_command.h"

#include "platform/base/not_built.h"

void CTqCommand::Do() { NotBuilt("this command"); }
