#include "compiler/gen/emitter.h"
