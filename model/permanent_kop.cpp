/*
 * Ties a condition to its block, with its own paste rules and visitor call.
 */
#include "model/permanent_kop.h"

#include "model/block.h"
#include "model/visitor.h"

CPermanentKop::CPermanentKop(CBlock* block) : CKop(block ? block->GetDocument() : nullptr), m_block(block) {}

BOOL CPermanentKop::CanPaste(int kind, int mode, int place) const {
  if (!AcceptsPasteType(kind) || (mode & 3) == 0) return FALSE;
  // When locked, mode 1 passes unless place is 2; mode 3 fails everywhere.
  if (IsLocked() && ((mode & 6) != 0 || ((mode & 1) != 0 && place == 2))) return FALSE;
  return TRUE;
}

void CPermanentKop::Accept(CModelVisitor* visitor) {
  if (visitor) visitor->VisitPermanentKop(this);
}
