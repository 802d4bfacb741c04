// The document's operand update cache: while an operand update is open
// (the document's begin and end nest), refills of operand tables are kept
// here instead of running at once, one per table and kind of scope, and
// run when the outermost update ends: the steps' tables first, then the
// tables of the two permanent lists and of the whole block, then the
// transitions'.
#pragma once

#include <utility>
#include <vector>

#include "model/model_doc_services.h"

class COpUpdateCache {
 public:
  explicit COpUpdateCache(CModelDoc* owner) : m_owner(owner) {}
  ~COpUpdateCache() { Clear(); }
  COpUpdateCache(const COpUpdateCache&) = delete;
  COpUpdateCache& operator=(const COpUpdateCache&) = delete;

  // Nesting of the operand update; the end of the outermost one delivers
  // the kept refills and empties the cache.
  void Begin() { ++m_nesting; }
  void End();
  bool IsPending() const { return m_nesting > 0; }
  int GetNesting() const { return m_nesting; }

  // Keeps the refill while an update is open and answers its entry (a
  // table already kept for that kind keeps its first entry); null when no
  // update is open: the table then refills at once.
  const COperandFillRequest* DeferFillFromPreList(CBlock* block, COperandTable* table);
  const COperandFillRequest* DeferFillFromPostList(CBlock* block, COperandTable* table);
  const COperandFillRequest* DeferFillFromBlock(CBlock* block, COperandTable* table);
  const COperandFillRequest* DeferFillFromTransition(CTransition* transition, COperandTable* table);
  const COperandFillRequest* DeferFillFromStep(CStep* step, COperandTable* table);
  // The request's own kind decides.
  const COperandFillRequest* Defer(const COperandFillRequest& request);

  // The kept refills of one kind, in the order they came.
  const std::vector<COperandFillRequest>& Kept(COperandFillKind kind) const;
  // Forgets every kept refill.
  void Clear();

 private:
  static constexpr int kKinds = 5;
  CModelDoc* m_owner;
  int m_nesting = 0;
  std::vector<COperandFillRequest> m_maps[kKinds];
};
