#include "model/takro_net.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "front/message_numbers.h"
#include "model/block.h"
#include "model/branch_repair.h"
#include "model/model_doc.h"
#include "model/net_iterator.h"
#include "model/node.h"
#include "model/search_pos.h"
#include "model/step.h"
#include "model/transition.h"
#include "model/visitor.h"

namespace {

// The program-wide walk table: 256 entries, rails 0 to 254 walked.
struct CPositionTable {
  std::array<CNode*, 256> nodes{};
  int current = -1;
  std::mutex lock;

  void Clear() {
    nodes.fill(nullptr);
    current = -1;
  }
};

CPositionTable& Table() {
  static CPositionTable table;
  return table;
}

void CheckRail(int rail) {
  if (rail < 0 || rail >= kWalkRails)
    throw CModelLimitError("the chain has more than 255 columns open at once");
}

const int kInsertTable[9][9] = {
    {0, 1, 0, 1, 1, 0, 0, 1, 0}, {1, 0, 1, 0, 0, 1, 1, 0, 1}, {1, 0, 1, 0, 0, 0, 0, 0, 0},
    {0, 1, 0, 1, 1, 0, 0, 0, 0}, {0, 1, 0, 0, 1, 0, 0, 0, 0}, {1, 0, 1, 0, 0, 1, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0},
};

}  // namespace

void ClearWalkTable() {
  CPositionTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  t.Clear();
}

BOOL CTqNetwork::CanDelete() const {
  CModelDoc* doc = GetDocument() ? GetDocument() : GetActiveModelDoc();
  CBlock* block = doc ? doc->GetBlock() : nullptr;
  return block && block->GetChainCount() >= 2 ? TRUE : FALSE;
}

void CTqNetwork::Accept(CModelVisitor* visitor) {
  if (visitor) visitor->VisitNetwork(this);
}

void CTqNetwork::GetSearchPos(CSearchPos& pos) {
  pos = {};
  pos.kind = kSearchNode;
  pos.character = 0;
  pos.index = GetIndex();
}

int CTqNetwork::GetIndex() const {
  CBlock* block = m_chain ? m_chain->GetBlock() : nullptr;
  if (!block) return 0;
  int i = block->IndexOf(m_chain);
  return i < 0 ? static_cast<int>(block->GetChainCount()) : i;
}

CTakroNet::CTakroNet(CBlock* block, CNode* first) : m_block(block), m_first(first), m_last(first) {
  if (first && first->IsStep()) static_cast<CStep*>(first)->m_headBlock = block;
  m_network = std::make_unique<CTqNetwork>(block ? block->GetDocument() : nullptr, this);
}

CTakroNet::~CTakroNet() = default;

CNode* CTakroNet::SetTail(CNode* node) {
  CNode* old = m_last;
  m_last = node;
  return old;
}

void CTakroNet::SetHead(CNode* node) {
  if (node == m_first) return;
  // A walk from the chain's first node starts on the first rail, whatever
  // rail index a repair or an earlier walk left in the node.
  if (node) node->m_rail = 0;
  if (node && node->IsStep()) static_cast<CStep*>(node)->m_headBlock = m_block;
  if (m_first && m_first->IsStep()) static_cast<CStep*>(m_first)->m_headBlock = nullptr;
  m_first = node;
}

void CTakroNet::CreateDefault(CBlock* block) {
  ClearWalkTable();
  CBulkBuild bulk;
  CModelDoc* doc = block->GetDocument();
  int number = block->GetFirstFreeStepNumber();
  if (number < 1) number = 1;
  // The step's name is set right below; the transition comes from the
  // step's AppendSuccessor.
  CStep* step = block->Create<CStep>(doc, nullptr, nullptr, 0, TRUE, TRUE);
  step->SetNumber(number, FALSE);
  step->SetNameUnchecked("Step" + std::to_string(number));
  m_first = m_last = step;
  auto* trans = static_cast<CTransition*>(step->AppendSuccessor());
  m_last = trans;
  number = block->GetFirstFreeTransitionNumber();
  if (number < 1) number = 1;
  trans->SetNumber(number, FALSE);
  trans->SetNameUnchecked("Trans" + std::to_string(number));
  step->m_headBlock = block;
  // A chain built empty already has its entry; a second one would tell the
  // chain tree views that an entry goes that they never saw.
  if (!m_network) m_network = std::make_unique<CTqNetwork>(doc, this);
}

void CTakroNet::WalkBegin(CNode* start) {
  CPositionTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  t.Clear();
  if (!start) return;
  CheckRail(start->m_rail);
  t.nodes[start->m_rail] = start;
  t.current = start->m_rail;
}

CNode* CTakroNet::WalkNext() {
  CPositionTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  int rail = -1;
  for (int r = t.current < 0 ? 0 : t.current; r < kWalkRails; ++r)
    if (t.nodes[r]) { rail = r; break; }
  if (rail < 0)
    for (int r = kWalkRails - 1; r >= 0; --r)
      if (t.nodes[r]) { rail = r; break; }
  if (rail < 0) {
    t.current = -1;
    return nullptr;
  }
  CNode* node = t.nodes[rail];
  t.nodes[rail] = nullptr;
  node->m_rail = rail;
  if (node->IsBranchBegin() && node->m_right) {
    int at = rail + 1;
    int empty = at;
    while (empty < kWalkRails && t.nodes[empty]) ++empty;
    CheckRail(empty);
    for (int r = empty; r > at; --r) t.nodes[r] = t.nodes[r - 1];
    t.nodes[at] = node->m_right;
  }
  if (!node->IsBranchEnd()) {
    t.nodes[rail] = node->m_succ;
    t.current = rail;
  } else if (node->m_right || node->GetFirstSibling() == node) {
    // The leftmost end holds the node below the branch. When it is the only
    // end of its row (the other columns ended in a jump or chain end), it is
    // also the last: its successor still has to wait for the columns to the
    // right, or the nodes below the branch would never be visited.
    t.nodes[rail] = node->m_succ;
    CheckRail(rail + 1);
    t.current = rail + 1;
  } else {
    t.current = node->GetFirstSibling()->m_rail;
  }
  return node;
}

BOOL CTakroNet::Contains(CNode* start, CNode* node) {
  WalkBegin(start);
  for (CNode* n = WalkNext(); n; n = WalkNext())
    if (n == node) return TRUE;
  return FALSE;
}

CNode* CTakroNet::FindByNumber(int kind, int number) {
  if (kind != kTypeStep && kind != kTypeTransition) return nullptr;
  WalkBegin(m_first);
  for (CNode* n = WalkNext(); n; n = WalkNext())
    if (n->GetType() == kind && n->GetNumber() == number) return n;
  return nullptr;
}

void CTakroNet::NumberNodes() {
  int seq = 0;
  WalkBegin(m_first);
  for (CNode* n = WalkNext(); n; n = WalkNext()) n->m_walkSeq = ++seq;
}

int CTakroNet::CanInsertBelow(int above, int below) {
  if (above < 0 || above > 8 || below < 0 || below > 8) return 0;
  return kInsertTable[above][below];
}

int CTakroNet::CheckImported(std::vector<CNode*>& steps, std::vector<CNode*>& transitions) {
  CBranchRepair repair(m_first, 0);
  if (int msg = repair.Run()) {
    m_block->AddImportMessage(msg, 0, 100);
    return msg;
  }
  CNetIterator nodes(m_first, kFilterStepsAndTransitions, kModeColumnFirst);
  for (CNode* n : nodes) {
    bool step = n->IsStep();
    std::vector<CNode*>& imported = step ? steps : transitions;
    auto it = std::find(imported.begin(), imported.end(), n);
    if (it == imported.end()) {
      int msg = step ? kMsgStepNotImported : kMsgTransitionNotImported;
      m_block->AddImportMessage(msg, n->GetNumber(), step ? 200 : 300);
      return msg;
    }
    imported.erase(it);
  }
  return 0;
}
