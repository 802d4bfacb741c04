// The name of a host object's type as the user reads it: in the language of
// the editor's resources for the types the editor shows, the host's own name
// for any other.
#pragma once

#include <string>

std::string HostTypeText(int type);
