#include "edit/cmd_numbers.h"

#include "model/model_doc.h"

void CCmdNumbers::Do() { throw CNotBuiltError("CCmdNumbers::Do is not built yet"); }
