// The chart's part of the compiler's chart record, built from the chart
// model: the node network with its chain heads, the action tables, the
// condition statement lists and the permanent operations.
#pragma once

#include <string>

#include "front/compile_session.h"

class CBlock;
class CKop;
class CNode;
class CPermanentKop;
class CStep;

// Turns condition networks into statement lists (the conversions of the
// condition networks). Without one, a condition with content fails the
// build loudly (CNotBuiltError); an empty condition gives no list.
class ICondStatements {
 public:
  virtual ~ICondStatements() = default;
  // A transition condition, interlock or supervision.
  virtual gc_statement* ConditionStatements(CCompileRecords& records, CKop& condition) = 0;
  // A permanent condition with its coil (null for a network of one
  // element or none).
  virtual gc_statement* PermConditionStatements(CCompileRecords& records, CPermanentKop& condition) = 0;
};

class CModelRecordSource : public ICompileRecordSource {
 public:
  explicit CModelRecordSource(CBlock& block, ICondStatements* conditions = nullptr)
      : m_block(block), m_conditions(conditions) {}

  bool HasChain() override;
  void BuildNodeNetwork(CCompileRecords& records, gc_chart_node& headTransition) override;
  gc_perm_op* BuildPermOps(CCompileRecords& records, char which) override;

  // One step's action table (null after a failure).
  static gc_action_entry* BuildActionTable(CCompileRecords& records, CStep& step);
  // 1 for a transition whose condition holds the fault mark; 2 and 4 for a
  // step's interlock and supervision.
  static int32_t FaultBitsOf(CNode& node);

 private:
  gc_statement* Condition(CCompileRecords& records, CKop* kop);

  CBlock& m_block;
  ICondStatements* m_conditions;
};
