/*
 * Copies the chart model into the linked records the compiler reads. BuildNodeNetwork gathers the
 * nodes of all chains, takes one array for them, fills each record with its action table and
 * conditions, and only then sets the links between records. BuildPermOps makes a separate linked
 * list from a permanent list of the block. Record memory is requested from the CCompileRecords
 * object, which also carries the failure status back to the caller.
 */
#include "online/compile_records.h"

#include <unordered_map>
#include <vector>

#include "front/message_numbers.h"
#include "front/tq_error.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/function_call.h"
#include "model/kop.h"
#include "model/net_iterator.h"
#include "model/permanent_kop.h"
#include "model/step.h"
#include "model/transition.h"
#include "platform/base/not_built.h"

namespace {

// Reports the number and marks the records as failed, but does not stop the build; each caller
// decides whether to return or to go on with the next object.
void Failed(CCompileRecords& records, LONG number) {
  CTqError(number, 0, 3);
  records.status = 2;
}

bool HasFaultMark(CKop* kop) { return kop && kop->HasPlaceholder(); }

}  // namespace

bool CModelRecordSource::HasChain() { return m_block.GetChainCount() > 0; }

// The bits add up: a step with placeholders in both interlock and supervision gives 2 | 4 = 6.
// Nodes that are neither step nor transition give 0.
int32_t CModelRecordSource::FaultBitsOf(CNode& node) {
  if (node.IsTransition()) return HasFaultMark(static_cast<CTransition&>(node).GetCondition()) ? 1 : 0;
  if (!node.IsStep()) return 0;
  CStep& step = static_cast<CStep&>(node);
  return (HasFaultMark(step.GetInterlock()) ? 2 : 0) | (HasFaultMark(step.GetSupervision()) ? 4 : 0);
}

gc_statement* CModelRecordSource::Condition(CCompileRecords& records, CKop* kop) {
  if (!kop || kop->IsEmpty()) return nullptr;
  // NotBuilt must not return here, since the next line uses m_conditions.
  if (!m_conditions) NotBuilt("condition networks as statement lists");
  return m_conditions->ConditionStatements(records, *kop);
}

void CModelRecordSource::BuildNodeNetwork(CCompileRecords& records, gc_chart_node& headTransition) {
  // Cleared first, so the link stays null when there are no chains or the array cannot be had.
  headTransition.down = nullptr;
  // Count: the chains up to the first empty slot, and every node of each
  // chain in its iterator's order.
  const size_t chains = m_block.GetChainCount();
  std::vector<std::vector<CNode*>> nodesOf(chains);
  size_t total = 0;
  for (size_t c = 0; c < chains; ++c) {
    CTakroNet* chain = m_block.GetChain(c);
    // A chain without nodes adds nothing to the total but keeps its head record.
    if (!chain || !chain->GetHead()) continue;
    CNetIterator it(chain->GetHead(), kFilterAll, kModeColumnFirst);
    for (CNode* n = it.First(); n; n = it.Next()) nodesOf[c].push_back(n);
    total += nodesOf[c].size();
  }
  // Chain heads come first, then the nodes chain by chain. Two chains with 3 and 2 nodes need 7
  // records: heads at 0 and 1, nodes at 2 to 4 and 5 to 6.
  gc_chart_node* array = records.NewNodes(chains + total);
  if (!array) {
    Failed(records, GC_E_MEMORY);
    return;
  }
  records.chainCount = static_cast<int32_t>(chains);
  records.nodeCount = static_cast<int32_t>(total);

  for (size_t c = 0; c < chains; ++c) {
    gc_chart_node& head = array[c];
    head.kind = GC_NODE_CHAIN_HEAD;
    // Only the first head hangs below the head transition; the others are reached through the
    // right links.
    if (c == 0) {
      head.up = &headTransition;
      headTransition.down = &head;
    } else {
      head.left = &array[c - 1];
      array[c - 1].right = &head;
    }
  }

  // Fill, with the running index of every model node for the links.
  std::unordered_map<const CNode*, size_t> indexOf;
  size_t index = chains;
  for (size_t c = 0; c < chains; ++c) {
    for (CNode* n : nodesOf[c]) {
      gc_chart_node& r = array[index];
      indexOf.emplace(n, index);
      r.kind = tk::online::NodeKindOf(n->GetType());
      r.fault_bits = FaultBitsOf(*n);
      if (n->IsStep() || n->IsTransition()) {
        r.number = n->GetNumber();
        CCompileRecords::Put(r.name, n->GetName());
        r.deleted = n->IsDeleted() ? 1 : 0;
      }
      if (n->IsStep()) {
        CStep& step = static_cast<CStep&>(*n);
        r.initial = step.m_initial ? 1 : 0;
        r.actions = BuildActionTable(records, step);
        r.interlock = Condition(records, step.GetInterlock());
        r.supervision = Condition(records, step.GetSupervision());
        r.comment = records.CopyText(step.GetComment());
      } else if (n->IsTransition()) {
        r.condition = Condition(records, static_cast<CTransition&>(*n).GetCondition());
      }
      ++index;
    }
  }

  // A neighbour can lie further on in the array, so links are made in a second pass, once every
  // node has its index. A neighbour that was not gathered becomes a null link.
  auto link = [&](const CNode* n) -> gc_chart_node* {
    if (!n) return nullptr;
    auto found = indexOf.find(n);
    return found == indexOf.end() ? nullptr : &array[found->second];
  };
  index = chains;
  for (size_t c = 0; c < chains; ++c) {
    for (CNode* n : nodesOf[c]) {
      gc_chart_node& r = array[index++];
      r.up = link(n->m_pred);
      r.down = link(n->m_succ);
      r.right = link(n->m_right);
      r.left = link(n->m_left);
    }
  }
  // Joins each head to the first node of its chain. This runs after the general link pass, which
  // would otherwise overwrite that node's up link with its model predecessor. In the example
  // above, the second chain starts at 2 + 3 = 5.
  index = chains;
  for (size_t c = 0; c < chains; ++c) {
    if (!nodesOf[c].empty()) {
      array[c].down = &array[index];
      array[index].up = &array[c];
    }
    index += nodesOf[c].size();
  }
}

gc_action_entry* CModelRecordSource::BuildActionTable(CCompileRecords& records, CStep& step) {
  CActList* list = step.GetActList();
  if (!list) return nullptr;
  // Counts an upper bound: a plain action and a call with 2 parameters need 1 + 3 = 4 rows. Both
  // loops end at the first missing item, so the fill cannot pass the count; blank entries are
  // skipped and leave unused rows at the end.
  size_t rows = 0;
  for (int i = 0; i < list->GetCount(); ++i) {
    CActItem* item = list->GetItem(i);
    if (!item) break;
    rows += item->IsCall() ? 1 + static_cast<size_t>(item->GetParamCount()) : 1;
  }
  gc_action_entry* table = records.NewActions(rows);
  if (!table) {
    Failed(records, GC_E_MEMORY);
    return nullptr;
  }
  size_t row = 0;
  for (int i = 0; i < list->GetCount() && row < rows + 1; ++i) {
    CActItem* item = list->GetItem(i);
    if (!item) break;
    const std::string event = item->GetOperator().GetText();
    if (item->IsCall()) {
      const std::string call = item->GetCallee().GetText();
      // A call with neither event nor callee gets no row of its own, yet its parameters are still
      // written.
      if (!event.empty() || !call.empty()) {
        CCompileRecords::Put(table[row].event, event);
        CCompileRecords::Put(table[row].operand, call);
        ++row;
      }
      for (int p = 0; p < item->GetParamCount(); ++p) {
        CCallParamString* param = item->GetParam(p);
        if (!param) continue;
        const std::string formal = param->GetFormalName();
        const std::string actual = param->GetText();
        if (formal.empty() && actual.empty()) continue;
        // Parameter rows follow their call and are told apart by this word in the event column.
        CCompileRecords::Put(table[row].event, "PARAM");
        CCompileRecords::Put(table[row].operand, formal);
        CCompileRecords::Put(table[row].operand2, actual);
        ++row;
      }
      continue;
    }
    const std::string operand = item->GetOperand1().GetText();
    const std::string operand2 = item->GetOperand2().GetText();
    if (event.empty() && operand.empty() && operand2.empty()) continue;
    CCompileRecords::Put(table[row].event, event);
    CCompileRecords::Put(table[row].operand, operand);
    CCompileRecords::Put(table[row].operand2, operand2);
    ++row;
    // Set by the first plain action that needs it and not cleared here, so one such action marks
    // the whole build. Call rows never get this far.
    if (!records.extendedActions &&
        (tk::online::IsExtendedActionEvent(event) || tk::online::HasAssignment(operand)))
      records.extendedActions = true;
  }
  return table;
}

// Letter P reads the list fetched with TRUE and Q the one fetched with FALSE; any other letter is
// a failure.
gc_perm_op* CModelRecordSource::BuildPermOps(CCompileRecords& records, char which) {
  if (which != 'P' && which != 'Q') {
    Failed(records, kMsgPermanentKind);
    return nullptr;
  }
  COpList* list = m_block.GetPermanentList(which == 'P' ? TRUE : FALSE);
  gc_perm_op* first = nullptr;
  gc_perm_op* last = nullptr;
  for (int i = 0; list && i < list->GetCount(); ++i) {
    CLObject* object = list->GetAt(i);
    if (!object) {
      // A gap is reported and skipped so that the remaining entries are still built, whereas
      // running out of memory ends the list with what it has so far.
      Failed(records, kMsgPermanentMissing);
      continue;
    }
    gc_perm_op* op = records.NewPermOp();
    if (!op) {
      Failed(records, GC_E_MEMORY);
      return first;
    }
    if (auto* kop = dynamic_cast<CPermanentKop*>(object)) {
      op->kind = 1;
      if (!kop->IsEmpty()) {
        if (!m_conditions) NotBuilt("permanent conditions as statement lists");
        op->statements = m_conditions->PermConditionStatements(records, *kop);
      }
      // An empty condition still gets its operation record, just without statements.
      op->flags = kop->HasPlaceholder() ? 8 : 0;
    } else if (auto* call = dynamic_cast<CFunctionCall*>(object)) {
      op->kind = 2;
      std::vector<std::string> params;
      for (int p = 0; p < call->GetParamCount(); ++p) {
        CCallParamString* param = call->GetParam(p);
        // A missing parameter becomes an empty text so that those after it keep their position.
        params.push_back(param ? param->GetText() : std::string());
      }
      op->statements = tk::online::CallStatements(records, call->GetCallee().GetText(), params);
    } else {
      // The record already taken is left out of the list, because linking happens only below.
      Failed(records, kMsgPermanentKind);
      continue;
    }
    (last ? last->next : first) = op;
    // Moves on only for a linked operation, so skipped objects leave no gap and the list order is
    // kept.
    last = op;
  }
  return first;
}
