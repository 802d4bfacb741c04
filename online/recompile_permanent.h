// Reading one network of the permanent instruction lists: a permanent
// condition with its target and operation letter, or a block call (plain or
// in the bracketed form). RebuildPermanentInstructions in
// recompile_phases.h runs it over both lists.
#pragma once

#include <string>
#include <vector>

#include "online/recompile.h"
#include "online/recompile_operands_code.h"

struct CRecoPermanent {
  bool isCall = false;
  // A permanent condition: its expression, target operand and the letter
  // of its assignment ("", "S" or "R").
  std::string expression;
  std::string target;
  std::string letter;
  // A block call.
  std::string call;
  std::vector<CRecoCallParam> params;
};

// The instruction of a decoded network. *none: the network holds no
// statement (no instruction, 0). 0 or a code.
DWORD RecoReadPermanent(CRecompileRun& run, const CRecoNetwork& net, CRecoPermanent* out, bool* none);
// Reads element `element` and inserts its instruction at *position of the
// list (before the sequencer when atBegin); the position moves on. 0 or a
// code; a failing network inserts nothing.
DWORD RebuildPermanentInstruction(CRecompileRun& run, bool atBegin, uint32_t element, WORD* position);
