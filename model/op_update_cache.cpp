/*
 * Collects refills of operand tables while an operand update is open and runs them when the
 * outermost one ends. The DeferFill calls build a request and pass it to Defer, which files it by
 * kind. End empties the lists and then calls the matching fill of each kept table. Requests hold
 * bare pointers, so tables and scopes must live until End or Clear.
 */
#include "model/op_update_cache.h"

#include <algorithm>

#include "model/operand_table.h"

namespace {

int Slot(COperandFillKind kind) {
  // A kind outside 0 to 4, such as 7, is filed with the whole-block refills and later run as one.
  const int slot = static_cast<int>(kind);
  return slot >= 0 && slot < 5 ? slot : static_cast<int>(kFillBlock);
}

}  // namespace

const COperandFillRequest* COpUpdateCache::Defer(const COperandFillRequest& request) {
  if (m_nesting <= 0 || request.table == nullptr) return nullptr;
  std::vector<COperandFillRequest>& kept = m_maps[Slot(request.kind)];
  auto same = [&](const COperandFillRequest& r) { return r.table == request.table; };
  auto at = std::find_if(kept.begin(), kept.end(), same);
  // The first request wins, even if this one names another scope. The pointer goes into the
  // vector, so a later push_back for the same kind can invalidate it.
  if (at != kept.end()) return &*at;
  kept.push_back(request);
  return &kept.back();
}

const COperandFillRequest* COpUpdateCache::DeferFillFromPreList(CBlock* block, COperandTable* table) {
  return Defer({kFillPreList, block, nullptr, nullptr, table});
}
const COperandFillRequest* COpUpdateCache::DeferFillFromPostList(CBlock* block, COperandTable* table) {
  return Defer({kFillPostList, block, nullptr, nullptr, table});
}
const COperandFillRequest* COpUpdateCache::DeferFillFromBlock(CBlock* block, COperandTable* table) {
  return Defer({kFillBlock, block, nullptr, nullptr, table});
}
const COperandFillRequest* COpUpdateCache::DeferFillFromTransition(CTransition* transition,
                                                                   COperandTable* table) {
  return Defer({kFillTransition, nullptr, nullptr, transition, table});
}
const COperandFillRequest* COpUpdateCache::DeferFillFromStep(CStep* step, COperandTable* table) {
  return Defer({kFillStep, nullptr, step, nullptr, table});
}

const std::vector<COperandFillRequest>& COpUpdateCache::Kept(COperandFillKind kind) const {
  return m_maps[Slot(kind)];
}

void COpUpdateCache::Clear() {
  for (auto& kept : m_maps) kept.clear();
}

void COpUpdateCache::End() {
  // An End without a Begin does nothing. The count reaches 0 before the refills run, so Defer does
  // not keep them a second time.
  if (m_nesting <= 0 || --m_nesting > 0) return;
  // Taken out first: a refill may open an update of its own.
  std::vector<COperandFillRequest> taken[kKinds];
  for (int i = 0; i < kKinds; ++i) taken[i] = std::move(m_maps[i]);
  // A moved-from vector has no guaranteed content; clearing makes sure the cache starts empty.
  Clear();
  static constexpr COperandFillKind kOrder[] = {kFillStep, kFillPreList, kFillPostList, kFillBlock,
                                                kFillTransition};
  for (COperandFillKind kind : kOrder) {
    for (const COperandFillRequest& r : taken[Slot(kind)]) {
      switch (kind) {
        case kFillPreList:
          r.table->FillFromPreList(r.block, m_owner);
          break;
        case kFillPostList:
          r.table->FillFromPostList(r.block, m_owner);
          break;
        case kFillBlock:
          r.table->FillFromBlock(r.block, m_owner);
          break;
        case kFillStep:
          r.table->FillFromStep(r.step, m_owner);
          break;
        case kFillTransition:
          r.table->FillFromTransition(r.transition, m_owner);
          break;
      }
    }
  }
}
