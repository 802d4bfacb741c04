#include "compiler/gen/decl_writer.h"
