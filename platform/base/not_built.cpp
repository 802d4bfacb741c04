#include "platform/base/not_built.h"

void NotBuilt(const std::string& what) { throw CNotBuiltError(what + ": not built yet"); }
