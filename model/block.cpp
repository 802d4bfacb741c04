#include "model/block.h"

#include <algorithm>
#include <set>

#include "model/model_doc.h"
#include "model/net_iterator.h"
#include "model/operand_table.h"

CBlock::~CBlock() {
  m_chains.clear();
  m_nodes.clear();
}

size_t CBlock::GetChainCount() const {
  size_t n = 0;
  while (n < m_chains.size() && m_chains[n]) ++n;
  return n;
}

void CBlock::SetNetAt(size_t index, std::unique_ptr<CTakroNet> chain) {
  if (index >= kMaxChainSlots) throw CModelLimitError("too many chains in the block");
  if (index >= m_chains.size()) {
    if (!chain) return;
    m_chains.resize(index + 1);
  }
  m_chains[index] = std::move(chain);
}

int CBlock::IndexOf(const CTakroNet* chain) const {
  if (!chain) return -1;
  for (size_t i = 0; i < m_chains.size(); ++i)
    if (m_chains[i].get() == chain) return static_cast<int>(i);
  return -1;
}

CTakroNet* CBlock::AddChain(CNode* first) {
  while (!m_chains.empty() && !m_chains.back()) m_chains.pop_back();
  m_chains.push_back(std::make_unique<CTakroNet>(this, first));
  return m_chains.back().get();
}

CTakroNet* CBlock::NewChain() {
  CTakroNet* chain = AddChain(nullptr);
  chain->CreateDefault(this);
  return chain;
}

CTakroNet* CBlock::FindChainByHead(const CNode* first) const {
  if (!first) return nullptr;
  for (const auto& c : m_chains)
    if (c && c->GetHead() == first) return c.get();
  return nullptr;
}

void CBlock::RemoveChain(CTakroNet* chain) {
  if (!chain) return;
  auto it = std::find_if(m_chains.begin(), m_chains.end(), [&](const auto& c) { return c.get() == chain; });
  if (it != m_chains.end()) m_chains.erase(it);
}

int CBlock::FirstFree(int type, int start) const {
  std::set<int> used;
  CNetIterator it(const_cast<CBlock*>(this), type == kTypeStep ? kFilterSteps : kFilterTransitions,
                  kModeColumnFirst, nullptr);
  for (CNode* n : it) used.insert(n->GetNumber());
  if (start < 1 || start > 999) start = 1;
  for (int i = 0; i < 999; ++i) {
    int n = (start - 1 + i) % 999 + 1;
    if (!used.count(n)) return n;
  }
  return 0;
}

namespace {

// The table in the slot, made and filled on first use.
template <class FillFn>
COperandTable* TableOf(std::unique_ptr<COperandTable>& slot, FillFn fill) {
  if (!slot) {
    slot = std::make_unique<COperandTable>();
    fill(*slot);
  }
  return slot.get();
}

}  // namespace

COperandTable* CBlock::GetPreOperandTable(CModelDoc* doc) {
  return TableOf(m_preOperands, [&](COperandTable& t) { t.FillFromPreList(this, doc ? doc : m_doc); });
}

COperandTable* CBlock::GetPostOperandTable(CModelDoc* doc) {
  return TableOf(m_postOperands, [&](COperandTable& t) { t.FillFromPostList(this, doc ? doc : m_doc); });
}

COperandTable* CBlock::GetBlockOperandTable(CModelDoc* doc) {
  return TableOf(m_blockOperands, [&](COperandTable& t) { t.FillFromBlock(this, doc ? doc : m_doc); });
}

int CBlock::UpdateOperandTables(CModelDoc* doc) {
  if (doc && doc->IsOperandUpdatePending()) return 0;
  CModelDoc* use = doc ? doc : m_doc;
  int result = 0;
  if (m_preOperands) result = m_preOperands->FillFromPreList(this, use);
  if (m_postOperands) result = m_postOperands->FillFromPostList(this, use);
  if (m_blockOperands) result = m_blockOperands->FillFromBlock(this, use);
  return result;
}
