#include "edit/cmd_numbers.h"

#include "model/model_doc.h"

void CCmdNumbers::Do() { NotBuilt("CCmdNumbers::Do"); }
