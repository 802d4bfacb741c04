// Names, numbers and comments of the rebuilt steps and transitions, from
// the named instance records of the static area or the network titles, and
// the block comment from the block's title record.
#pragma once

#include <string>

#include "online/recompile.h"

DWORD AssignNamesAndNumbers(CRecompileRun& run);
// The name and number of network text element `element`; number 0 when the
// element has no title. 0 or a code.
DWORD ReadNetworkName(CRecompileRun& run, uint32_t element, WORD& number, std::string& name);
DWORD ReadStepComments(CRecompileRun& run);
DWORD ReadBlockComment(CRecompileRun& run);
// A text with every line feed turned into carriage return and line feed.
std::string WithCrLf(const std::string& text);
