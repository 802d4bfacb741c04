#include "model/branch_store.h"

#include <algorithm>

#include "front/message_numbers.h"
#include "model/block.h"
#include "model/model_doc.h"
#include "model/node.h"
#include "model/step.h"
#include "model/transition.h"

namespace {

CNode* FindNode(int type, int number, const std::vector<CLObject*>& nodes) {
  for (CLObject* obj : nodes) {
    if (!obj || obj->GetType() != type) continue;
    auto* node = static_cast<CNode*>(obj);
    if (node->GetNumber() == number) return node;
  }
  return nullptr;
}

CBlock* BlockOf(CNode* node) {
  CModelDoc* doc = node->GetDocument();
  return doc ? doc->GetBlock() : nullptr;
}

void Hand(CStructureSink* reader, std::vector<CLObject*>& nodes, CLObject* obj) {
  nodes.push_back(obj);
  if (reader) reader->Register(obj);
}

void JoinRow(const std::vector<CNode*>& row) {
  for (size_t i = 0; i + 1 < row.size(); ++i) {
    row[i]->m_right = row[i + 1];
    row[i + 1]->m_left = row[i];
  }
}

// A row of new begins, one above each node, the first node below the
// leftmost begin.
template <class Begin>
BOOL BuildBegins(const std::vector<CNode*>& below, CStructureSink* reader, std::vector<CLObject*>& nodes) {
  if (below.size() < 2) return FALSE;
  for (CNode* n : below)
    if (n->m_pred) return FALSE;
  CBlock* block = BlockOf(below.front());
  if (!block) return FALSE;
  std::vector<CNode*> row;
  for (CNode* n : below) {
    // The begin's constructor makes the node point back at it.
    CNode* begin = block->Create<Begin>(n->GetDocument(), n, nullptr, nullptr, nullptr);
    row.push_back(begin);
  }
  JoinRow(row);
  for (CNode* begin : row) Hand(reader, nodes, begin);
  return TRUE;
}

std::vector<CNode*> Gather(const std::vector<int>& numbers, int type, const std::vector<CLObject*>& nodes) {
  std::vector<CNode*> out;
  for (int number : numbers) {
    CNode* n = FindNode(type, number, nodes);
    if (!n) return {};
    out.push_back(n);
  }
  return out;
}

}  // namespace

std::vector<CNode*> CBranchStore::Take(int type, const std::vector<CLObject*>& nodes) const {
  std::vector<CNode*> out = Gather(m_numbers, type, nodes);
  std::vector<CNode*> sorted = out;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return {};
  return out;
}

BOOL CSimBranchBeginStore::Build(CStructureSink* reader, std::vector<CLObject*>& nodes) {
  return BuildBegins<CSimBranchBegin>(Take(kTypeStep, nodes), reader, nodes);
}

BOOL CAltBranchBeginStore::Build(CStructureSink* reader, std::vector<CLObject*>& nodes) {
  return BuildBegins<CAltBranchBegin>(Take(kTypeTransition, nodes), reader, nodes);
}

BOOL CSimBranchEndStore::Build(CStructureSink* reader, std::vector<CLObject*>& nodes) {
  std::vector<CNode*> above = Take(kTypeStep, nodes);
  if (above.size() < 2) return FALSE;
  for (CNode* n : above)
    if (n->m_succ) return FALSE;
  std::vector<CNode*> row;
  for (CNode* step : above) {
    // The step links itself above a new end.
    CNode* end = step->CloseBranch(nullptr);
    if (!end) break;
    row.push_back(end);
  }
  JoinRow(row);
  for (CNode* end : row) Hand(reader, nodes, end);
  return row.size() == above.size() ? TRUE : FALSE;
}

BOOL CAltBranchEndStore::Build(CStructureSink* reader, std::vector<CLObject*>& nodes) {
  std::vector<CNode*> above = Take(kTypeTransition, nodes);
  if (above.size() < 2) return FALSE;
  for (CNode* n : above)
    if (n->m_succ) return FALSE;
  CBlock* block = BlockOf(above.front());
  if (!block) return FALSE;
  std::vector<CNode*> row;
  for (CNode* trans : above) {
    CNode* end = block->Create<CAltBranchEnd>(trans->GetDocument(), nullptr, trans);
    trans->m_succ = end;
    row.push_back(end);
  }
  JoinRow(row);
  for (CNode* end : row) Hand(reader, nodes, end);
  return TRUE;
}

namespace {

int LinkSteps(CTransition* trans, const std::vector<int>& numbers, bool above, CStructureSink* reader,
              std::vector<CLObject*>& nodes) {
  if (!trans || numbers.empty()) return 0;
  std::vector<CNode*> steps = Gather(numbers, kTypeStep, nodes);
  if (steps.empty()) return kMsgBranchMismatch;
  std::vector<CNode*> created;
  int msg = above ? trans->LinkSources(steps, created) : trans->LinkTargets(steps, created);
  for (CNode* n : created) Hand(reader, nodes, n);
  return msg;
}

}  // namespace

int CTransLinkRecord::LinkAbove(CStructureSink* reader, std::vector<CLObject*>& nodes) {
  return LinkSteps(trans, from, true, reader, nodes);
}

int CTransLinkRecord::LinkBelow(CStructureSink* reader, std::vector<CLObject*>& nodes) {
  return LinkSteps(trans, to, false, reader, nodes);
}

int CTransLinkRecord::LinkJump(CStructureSink* reader, std::vector<CLObject*>& nodes) {
  if (!trans || jumpTarget == -1) return 0;
  CNode* target = FindNode(kTypeStep, jumpTarget, nodes);
  if (!target || trans->m_succ) return kMsgBranchMismatch;
  CNode* jump = trans->AppendJump();
  if (!jump) return kMsgBranchMismatch;
  Hand(reader, nodes, jump);
  if (CNode* dest = target->AttachJump(static_cast<CJump*>(jump), nullptr)) Hand(reader, nodes, dest);
  return 0;
}
