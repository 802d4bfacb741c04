#include "compiler/gen/title_record.h"
