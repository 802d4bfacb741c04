// The command base lives with the commands.
#pragma once

#include "edit/commands/tq_command.h"
