/*
 * Gives the test bench its chain insertion, run as a kept command.
 */
#include "tests/edit/cmd_struct_support.h"

#include "edit/commands/cmd_insert.h"

namespace cmd_struct_support {

// Run's null result is dropped, so a failed insert shows only in history.
void CCmdBench::NewChain() { Run(std::make_unique<CCmdInsertNet>(&doc)); }

}  // namespace cmd_struct_support
