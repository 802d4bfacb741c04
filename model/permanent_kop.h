// A permanent condition: a condition of the block's permanent instruction
// lists that runs in every cycle, with an assignment target in its head.
#pragma once

#include "model/kop.h"

class CBlock;

class CPermanentKop : public CKop {
 public:
  // Built on the block's document.
  explicit CPermanentKop(CBlock* block);

  CBlock* GetBlock() const { return m_block; }
  // The block whose list holds the condition (a block taking over the list).
  void SetBlock(CBlock* block) { m_block = block; }
  // Kinds 3, 4, 5 and 7 under the lock rules of a condition.
  BOOL CanPaste(int kind, int mode, int place) const override;
  void Accept(CModelVisitor* visitor) override;

 private:
  CBlock* m_block;
};
