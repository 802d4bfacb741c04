// The condition networks of the chart model as statement lists for the
// chart record: the conversion of front/cond_statements.h on each
// condition's compiler-form text, copied into the build's records.
#pragma once

#include "online/compile_records.h"

class CKopStatements : public ICondStatements {
 public:
  // A transition condition, interlock or supervision: null for an empty
  // network (at most two elements); a failed conversion sets the build's
  // status to 2 and gives null.
  gc_statement* ConditionStatements(CCompileRecords& records, CKop& condition) override;
  // A permanent condition ends with its coil (operand, "NO_OP" when empty;
  // kind "=", "S", "R", or "?" for any other). Without logic: the list of
  // the criterion "NIL" (3 records in the low-memory form, 7 otherwise);
  // without logic and coil: null.
  gc_statement* PermConditionStatements(CCompileRecords& records, CPermanentKop& condition) override;
};
